// See cell_text.h.
#include "cell_text.h"

#include "link/link.h"

#include <cwchar>

namespace {

// Tells whether a UTF-16 unit is the first of a surrogate pair, and so means nothing without the
// one after it.
bool IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

void FormatRowNumber(int number, wchar_t* buffer, std::size_t capacity)
{
    // Two digits are a minimum, not a limit: 7 gives "07" and 100 stays "100".
    std::swprintf(buffer, capacity, L"   %02d", number);
}

bool FormatVerdictText(unsigned kind, int probability, wchar_t* buffer, std::size_t capacity)
{
    // Emptied first, so that an unknown kind leaves an empty text behind.
    buffer[0] = L'\0';
    switch (kind)
    {
    case VERDICT_CDDA:
        // The number is padded to three places so that the percent signs line up: 7 gives "CDDA:
        // 7%".
        std::swprintf(buffer, capacity, L"CDDA: %3d%%", probability);
        return true;
    case VERDICT_MPEG:
        std::swprintf(buffer, capacity, L"MPEG: %3d%%", probability);
        return true;
    case VERDICT_UNQUALIFIED:
    case VERDICT_NONE:
        std::swprintf(buffer, capacity, L"unknown");
        return true;
    default:
        return false;
    }
}

void FormatTrackTitle(const wchar_t* fileName, wchar_t* buffer, std::size_t capacity)
{
    const wchar_t prefix[] = MONITOR_TITLE L" - ";
    // Leaves out the terminator, which sizeof counts.
    std::size_t prefixLength = sizeof prefix / sizeof prefix[0] - 1;
    if (capacity <= prefixLength)
    {
        buffer[0] = L'\0';
        return;
    }
    // One unit is kept back for the terminator. The prefix takes 13 units, so a capacity of 20
    // leaves room for 6 of the name.
    std::size_t room = capacity - prefixLength - 1;
    std::size_t nameLength = std::wcslen(fileName);
    if (nameLength > room)
    {
        nameLength = room;
        // Never half a character: a high surrogate without its partner
        // would show as a broken glyph.
        if (nameLength > 0 && IsHighSurrogate(fileName[nameLength - 1]))
            --nameLength;
    }
    std::wmemcpy(buffer, prefix, prefixLength);
    std::wmemcpy(buffer + prefixLength, fileName, nameLength);
    buffer[prefixLength + nameLength] = L'\0';
}

bool MailboxUnitsToTake(long announced, long available, std::size_t* units)
{
    // Must come before the cast, which would turn a negative number into a huge one. `units` is
    // not written in this case.
    if (announced < 0)
        return false;
    // Announcing 80 with 500 units available takes 81; with 40 available it takes 40.
    std::size_t bound = static_cast<std::size_t>(announced) + 1;
    std::size_t present = available > 0 ? static_cast<std::size_t>(available) : 0;
    *units = present < bound ? present : bound;
    return true;
}

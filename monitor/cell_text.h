// The texts the monitor makes for its table, its title and its log, and the
// room a mailbox line needs. Window-free, tested natively as well.
#pragma once

#include <cstddef>

enum : std::size_t
{
    ROW_NUMBER_CAPACITY = 100,
    MONITOR_TEXT_CAPACITY = 1000,
};

#define MONITOR_TITLE L"TrellvaneG"

// "   01", "   02", ... "   100": the number of a row counted from 1.
void FormatRowNumber(int number, wchar_t* buffer, std::size_t capacity);

// The Type cell for a verdict kind; false, leaving the buffer empty, for a
// kind that gets no row.
bool FormatVerdictText(unsigned kind, int probability, wchar_t* buffer, std::size_t capacity);

// "TrellvaneG - name", with the name cut at its end if the whole does not
// fit, never between the two units of a surrogate pair.
void FormatTrackTitle(const wchar_t* fileName, wchar_t* buffer, std::size_t capacity);

// How many units of the mailbox text to take for a LINK_LINE_READY that
// announces `announced` bytes while the mailbox holds `available` units: at
// most announced + 1, never more than there are. False for a negative
// announcement, which no runner sends.
bool MailboxUnitsToTake(long announced, long available, std::size_t* units);

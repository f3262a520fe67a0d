// See path_text.h.
#include "path_text.h"

#include <cstdio>

namespace {

// Length of the valid UTF-8 sequence at `at`, 0 if there is none (overlong
// forms, surrogates and code points past U+10FFFF are invalid).
std::size_t SequenceLength(const std::string& text, std::size_t at)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned min;
    unsigned code;
    // The lead byte gives the length and the smallest code point that needs it. 0x80 to 0xBF can
    // only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and leads above
    // 0xF4 pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000, code = lead & 0x07u;
    else
        return 0;
    // Checked before the loop so that a sequence cut off by the end of the text is refused without
    // reading past it.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes 0xE9.
        code = (code << 6) | (next & 0x3Fu);
    }
    // The bytes E0 80 AF decode to 0x2F, below the 0x800 minimum for three bytes, so they are
    // refused.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

bool IsValidUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();)
    {
        std::size_t length = SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ShownPath(const std::string& path, bool* escaped)
{
    // The whole path is scanned first, because backslashes are doubled only when some other byte
    // needs escaping. A valid name holding just a backslash comes back unchanged, with `escaped`
    // false.
    bool needed = !IsValidUtf8(path);
    for (char c : path)
        needed = needed || IsControl(static_cast<unsigned char>(c));
    *escaped = needed;
    if (!needed)
        return path;
    std::string shown;
    for (std::size_t at = 0; at < path.size();)
    {
        std::size_t length = SequenceLength(path, at);
        unsigned char byte = static_cast<unsigned char>(path[at]);
        if (length == 0 || IsControl(byte))
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
            // Moves on by one byte, so decoding resumes right after the bad one: the bytes 61 FF
            // 62 give "a\xFFb".
            ++at;
        }
        else if (byte == '\\')
        {
            shown += "\\\\";
            ++at;
        }
        else
        {
            shown.append(path, at, length);
            at += length;
        }
    }
    return shown;
}

// See ansi_text.h.
#include "ansi_text.h"

#include <windows.h>

#include <climits>

namespace {

// With UTF-8 as the ANSI code page the system takes no best-fit flag and
// reports no default character: there every character converts but a lone
// surrogate, which fails the conversion instead.
bool AnsiIsUtf8()
{
    return GetACP() == CP_UTF8;
}

int CapacityAsInt(std::size_t capacity)
{
    return capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
}

} // namespace

AnsiPathConversion ConvertToAnsi(const wchar_t* text, char* buffer, std::size_t capacity)
{
    AnsiPathConversion result = {false, false, 0};
    if (capacity == 0)
        return result;
    bool utf8 = AnsiIsUtf8();
    BOOL usedDefault = FALSE;
    int size = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, text, -1, buffer,
                                   CapacityAsInt(capacity), nullptr, utf8 ? nullptr : &usedDefault);
    if (size <= 0)
    {
        buffer[0] = '\0';
        return result;
    }
    result.made = true;
    result.lossless = usedDefault == FALSE;
    result.size = static_cast<std::size_t>(size) - 1;
    return result;
}

void ConvertToAnsiReplacing(const wchar_t* text, char* buffer, std::size_t capacity)
{
    if (capacity == 0)
        return;
    int size = WideCharToMultiByte(CP_ACP, AnsiIsUtf8() ? 0 : WC_NO_BEST_FIT_CHARS, text, -1, buffer,
                                   CapacityAsInt(capacity), nullptr, nullptr);
    if (size <= 0)
        buffer[0] = '\0';
}

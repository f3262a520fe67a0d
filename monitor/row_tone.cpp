// See row_tone.h.
#include "row_tone.h"

#include <cwchar>

RowTone RowToneOfType(const wchar_t* typeText)
{
    // The Type cells are the monitor's own texts: "MPEG: %3d%%", "CDDA: ..."
    // and "unknown".
    if (std::wcsncmp(typeText, L"MPEG:", 5) == 0)
        return ROW_TONE_WARNING;
    if (std::wcscmp(typeText, L"unknown") == 0)
        return ROW_TONE_MUTED;
    return ROW_TONE_PLAIN;
}

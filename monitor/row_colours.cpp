// Colours of the results table's rows, so that the lossy tracks stand out
// in a long table: MPEG rows in a warning colour on a light tint, "unknown"
// rows in the system's grey text. In high-contrast mode the user's colours
// are left alone, and highlighted rows keep the selection's colours.
#include "monitor.h"

#include "row_tone.h"

namespace {

const COLORREF WARNING_TEXT = RGB(0xB0, 0x00, 0x00);
const COLORREF WARNING_BACKGROUND = RGB(0xFF, 0xE8, 0xE0);

enum : int
{
    TYPE_COLUMN = 2,
    // "MPEG:" or "unknown" decide the tone; a longer cell is still neither.
    TONE_TEXT_CAPACITY = 16,
};

bool HighContrastIsOn()
{
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

RowTone ToneOfRow(int row)
{
    wchar_t type[TONE_TEXT_CAPACITY] = L"";
    ReadResultCell(row, TYPE_COLUMN, type, TONE_TEXT_CAPACITY);
    type[TONE_TEXT_CAPACITY - 1] = L'\0';
    return RowToneOfType(type);
}

// A selected row in the focused table is drawn in the selection's colours,
// which a tone would spoil; without the focus it looks like any other row.
bool RowShowsSelection(int row)
{
    return GetFocus() == g_resultsTable &&
           SendMessageW(g_resultsTable, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
}

// Sets the row's colours; false when it keeps the table's own.
bool ColourRow(NMLVCUSTOMDRAW* draw)
{
    int row = static_cast<int>(draw->nmcd.dwItemSpec);
    if (RowShowsSelection(row))
        return false;
    switch (ToneOfRow(row))
    {
    case ROW_TONE_WARNING:
        draw->clrText = WARNING_TEXT;
        draw->clrTextBk = WARNING_BACKGROUND;
        return true;
    case ROW_TONE_MUTED:
        draw->clrText = GetSysColor(COLOR_GRAYTEXT);
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT OnResultsTableCustomDraw(NMLVCUSTOMDRAW* draw)
{
    switch (draw->nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
        // Asked once per painting; in high contrast no row is told apart by
        // colour.
        return HighContrastIsOn() ? CDRF_DODEFAULT : CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return ColourRow(draw) ? CDRF_NEWFONT : CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

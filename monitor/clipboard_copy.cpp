// Copying rows of the results table to the clipboard as Unicode text, one
// line per row in the form Save Result writes.
#include "monitor.h"

#include "result_line.h"

#include <cwchar>

namespace {

enum : std::size_t
{
    // Three cells of at most 999 units, two separators, CR LF, terminator.
    COPY_LINE_CAPACITY = 3 * (MONITOR_TEXT_CAPACITY - 1) + 2 * 3 + 2 + 1,
};

enum : DWORD
{
    // Another program (a clipboard viewer, a history tool) may hold the
    // clipboard open for a moment, often just as it changes; the copy waits
    // up to half a second for it rather than being lost.
    COPY_OPEN_TRIES = 25,
    COPY_OPEN_PAUSE_MS = 20,
};

// The row as a line in `line`; returns its length.
std::size_t FormatRowLine(int row, wchar_t* line)
{
    wchar_t cells[3][MONITOR_TEXT_CAPACITY];
    for (int column = 0; column < 3; ++column)
    {
        cells[column][0] = L'\0';
        ReadResultCell(row, column, cells[column], MONITOR_TEXT_CAPACITY);
        cells[column][MONITOR_TEXT_CAPACITY - 1] = L'\0';
    }
    return FormatResultLine(cells[0], cells[1], cells[2], line, COPY_LINE_CAPACITY);
}

int NextSelectedRow(int after)
{
    return static_cast<int>(SendMessageW(g_resultsTable, LVM_GETNEXTITEM, static_cast<WPARAM>(after), LVNI_SELECTED));
}

// Writes the selected rows' lines to `text` (when not null) and returns the
// number of units they take, terminator excluded.
std::size_t WriteSelectedLines(wchar_t* text)
{
    static wchar_t line[COPY_LINE_CAPACITY];
    std::size_t total = 0;
    for (int row = NextSelectedRow(-1); row >= 0; row = NextSelectedRow(row))
    {
        std::size_t length = FormatRowLine(row, line);
        if (text != nullptr)
            std::wmemcpy(text + total, line, length);
        total += length;
    }
    return total;
}

bool OpenClipboardPatiently()
{
    for (DWORD attempt = 1; attempt <= COPY_OPEN_TRIES; ++attempt)
    {
        if (OpenClipboard(g_mainWindow))
            return true;
        if (attempt < COPY_OPEN_TRIES)
            Sleep(COPY_OPEN_PAUSE_MS);
    }
    return false;
}

void PutOnClipboard(HGLOBAL memory)
{
    if (!OpenClipboardPatiently())
    {
        // The user hears that nothing was copied.
        MessageBeep(MB_ICONWARNING);
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // The clipboard owns the memory once it has taken it.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        GlobalFree(memory);
    CloseClipboard();
}

} // namespace

void SelectAllRows()
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED;
    item.state = LVIS_SELECTED;
    SendMessageW(g_resultsTable, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

void CopySelectedRows()
{
    // The rows are read twice, first to size the text; no message comes
    // between, so the table cannot change meanwhile.
    std::size_t units = WriteSelectedLines(nullptr);
    if (units == 0)
        return;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(wchar_t));
    if (memory == nullptr)
        return;
    wchar_t* text = static_cast<wchar_t*>(GlobalLock(memory));
    if (text == nullptr)
    {
        GlobalFree(memory);
        return;
    }
    WriteSelectedLines(text);
    text[units] = L'\0';
    GlobalUnlock(memory);
    PutOnClipboard(memory);
}

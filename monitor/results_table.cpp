// The results table: a list view of numbered rows, one per verdict, each
// holding its track's register index as its item data. Its columns share
// the list view's own client width, which leaves out its border and, once
// the rows overflow, its vertical scroll bar, so that they fit without a
// horizontal one.
#include "monitor.h"

#include "layout.h"

#include <commctrl.h>

namespace {

void InsertColumn(int index, const wchar_t* heading, int format, int width)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(heading);
    SendMessageW(g_resultsTable, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

void SetColumnWidth(int index, int width)
{
    SendMessageW(g_resultsTable, LVM_SETCOLUMNWIDTH, index, MAKELPARAM(width, 0));
}

// The client width the columns were last fitted to; a row that does not
// bring in the vertical scroll bar leaves the columns as they are.
int g_fittedWidth = -1;

void FitColumnsToTable()
{
    RECT client;
    if (!GetClientRect(g_resultsTable, &client) || client.right == g_fittedWidth)
        return;
    g_fittedWidth = client.right;
    ColumnWidths widths = ComputeColumnWidths(client.right, CurrentDpi());
    SetColumnWidth(0, widths.number);
    SetColumnWidth(1, widths.name);
    SetColumnWidth(2, widths.type);
}

} // namespace

// Several rows can be selected, so that they can be copied together.
void CreateResultsTable(HWND parent)
{
    g_resultsTable = CreateWindowExW(0, WC_LISTVIEWW, L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER |
                                         LVS_REPORT | LVS_NOSORTHEADER,
                                     0, 0, 50, 50, parent, nullptr, g_instance, nullptr);
    SendMessageW(g_resultsTable, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    int dpi = CurrentDpi();
    InsertColumn(0, L"N", LVCFMT_LEFT, ScaledPixels(NUMBER_COLUMN_WIDTH, dpi));
    InsertColumn(1, L"Track name", LVCFMT_LEFT, ScaledPixels(NAME_COLUMN_FIRST_WIDTH, dpi));
    InsertColumn(2, L"Type", LVCFMT_CENTER, ScaledPixels(TYPE_COLUMN_FIRST_WIDTH, dpi));
}

// `width` is the client width, which the table takes whole; `height` what
// the status bar leaves of the client height.
void LayoutResultsTable(int width, int height)
{
    SetWindowPos(g_resultsTable, HWND_TOP, 0, 0, width, height, SWP_NOMOVE);
    // The DPI may have changed with the size: the columns are fitted anew.
    g_fittedWidth = -1;
    FitColumnsToTable();
}

void AddResultRow(const wchar_t* name, const wchar_t* type, LPARAM track)
{
    int row = ResultRowCount();
    wchar_t number[ROW_NUMBER_CAPACITY];
    FormatRowNumber(row + 1, number, ROW_NUMBER_CAPACITY);
    LVITEMW item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = 0;
    item.pszText = number;
    item.lParam = track;
    SendMessageW(g_resultsTable, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    SetResultCellText(row, 1, name);
    SetResultCellText(row, 2, type);
    // The row may have brought in the vertical scroll bar.
    FitColumnsToTable();
}

int ResultRowCount()
{
    return static_cast<int>(SendMessageW(g_resultsTable, LVM_GETITEMCOUNT, 0, 0));
}

LPARAM ResultRowTrack(int row)
{
    LVITEMW item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = NO_TRACK_ENTRY;
    if (!SendMessageW(g_resultsTable, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return NO_TRACK_ENTRY;
    return item.lParam;
}

void SetResultCellText(int row, int column, const wchar_t* text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text);
    SendMessageW(g_resultsTable, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int ReadResultCell(int row, int column, wchar_t* buffer, int capacity)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    return static_cast<int>(SendMessageW(g_resultsTable, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
}

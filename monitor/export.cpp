// Saving the results table (UTF-16) and the log (ANSI code page) as text
// files, each through the common save dialog.
#include "monitor.h"

#include "link/long_path_win.h"

#include <commdlg.h>

#include <cstdlib>
#include <cwchar>

namespace {

enum : int
{
    // Three cells of at most 999 units, two separators, CR LF, terminator.
    RESULT_LINE_CAPACITY = 3 * (MONITOR_TEXT_CAPACITY - 1) + 2 * 3 + 2 + 1,
};

// Writing is all an export does; asking for more (FILE_ALL_ACCESS takes in
// the rights to change permissions and owner) would fail where the user may
// replace a file but not own it.
const DWORD EXPORT_FILE_ACCESS = GENERIC_WRITE;

const wchar_t RESULT_FILTER[] = L"Unicode Text Files(*.txt)\0*.txt\0";
const wchar_t LOG_FILTER[] = L"Text Files(*.txt)\0*.txt\0";

// Asks for the file name, starting from `suggested`; false when cancelled.
bool AskSaveFileName(const wchar_t* filter, const wchar_t* suggested, wchar_t* fileName)
{
    std::wcscpy(fileName, suggested);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = g_mainWindow; // disabled while the dialog is open
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = MONITOR_TEXT_CAPACITY;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
    dialog.lpstrDefExt = L"txt";
    return GetSaveFileNameW(&dialog) != FALSE;
}

// Asks for the file name and creates the file, replacing one that exists;
// says "Error" if it cannot. INVALID_HANDLE_VALUE when cancelled or failed.
HANDLE OpenExportFile(const wchar_t* filter, const wchar_t* suggested)
{
    wchar_t fileName[MONITOR_TEXT_CAPACITY];
    if (!AskSaveFileName(filter, suggested, fileName))
        return INVALID_HANDLE_VALUE;
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(fileName, usable, LONG_PATH_CAPACITY);
    HANDLE file = CreateFileW(usable, EXPORT_FILE_ACCESS, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        MessageBoxW(g_mainWindow, L"Error", nullptr, MB_OK);
    return file;
}

// Appends one cell of a row.
void AppendCell(wchar_t* line, int row, int column)
{
    wchar_t cell[MONITOR_TEXT_CAPACITY];
    int length = ReadResultCell(row, column, cell, MONITOR_TEXT_CAPACITY);
    if (length < 0 || length >= static_cast<int>(MONITOR_TEXT_CAPACITY))
        length = 0;
    cell[length] = L'\0';
    std::wcscat(line, cell);
}

bool WriteResultLine(HANDLE file, int row)
{
    wchar_t line[RESULT_LINE_CAPACITY] = L"";
    AppendCell(line, row, 0);
    std::wcscat(line, L" | ");
    AppendCell(line, row, 1);
    std::wcscat(line, L" | ");
    AppendCell(line, row, 2);
    std::wcscat(line, L"\r\n");
    DWORD bytes = static_cast<DWORD>(std::wcslen(line) * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(file, line, bytes, &written, nullptr) != FALSE;
}

void WriteLogText(HANDLE file)
{
    int length = GetWindowTextLengthW(g_logView);
    wchar_t* text = static_cast<wchar_t*>(std::malloc((static_cast<std::size_t>(length) + 2) * sizeof(wchar_t)));
    if (text == nullptr)
        return;
    GetWindowTextW(g_logView, text, length + 1);
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    char* converted = size > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    if (converted != nullptr)
    {
        WideCharToMultiByte(CP_ACP, 0, text, -1, converted, size, nullptr, nullptr);
        DWORD written = 0;
        WriteFile(file, converted, static_cast<DWORD>(size - 1), &written, nullptr);
    }
    std::free(converted);
    std::free(text);
}

} // namespace

void SaveResult()
{
    HANDLE file = OpenExportFile(RESULT_FILTER, L"Result.txt");
    if (file == INVALID_HANDLE_VALUE)
        return;
    int rows = ResultRowCount();
    for (int row = 0; row < rows; ++row)
    {
        if (!WriteResultLine(file, row))
            break;
    }
    CloseHandle(file);
}

void SaveLog()
{
    HANDLE file = OpenExportFile(LOG_FILTER, L"aucdtect log.txt");
    if (file == INVALID_HANDLE_VALUE)
        return;
    WriteLogText(file);
    CloseHandle(file);
}

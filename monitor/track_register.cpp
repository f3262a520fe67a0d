// The register of destination files, one entry per track start at which a
// path was read: from the mailbox, where the runner names its track, or else
// from the converter's dialog. Entry i goes with row i of the table. It
// grows with the conversion and is released, deleting the report files if
// Delete Files is checked, when the monitor ends.
#include "monitor.h"

#include "link/link.h"
#include "report_form.h"
#include "resource.h"
#include "link/long_path_win.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cwchar>

namespace {

wchar_t** g_entries = nullptr;
int g_entryCount = 0;
int g_entryCapacity = 0;
// Set once the registered files have been dealt with, at the session's end
// or at exit, so that they are never looked at twice.
bool g_filesReleased = false;

bool MakeRoomForEntry()
{
    if (g_entryCount < g_entryCapacity)
        return true;
    int capacity = g_entryCapacity == 0 ? 256 : g_entryCapacity * 2;
    void* grown = std::realloc(g_entries, static_cast<std::size_t>(capacity) * sizeof(wchar_t*));
    if (grown == nullptr)
        return false;
    g_entries = static_cast<wchar_t**>(grown);
    g_entryCapacity = capacity;
    return true;
}

wchar_t* CopyText(const wchar_t* text)
{
    std::size_t units = std::wcslen(text) + 1;
    wchar_t* copy = static_cast<wchar_t*>(std::malloc(units * sizeof(wchar_t)));
    if (copy != nullptr)
        std::wmemcpy(copy, text, units);
    return copy;
}

// Reads the file through; false for a file that is not a report, or that
// cannot be read. `path` is ready for the file calls (PathForFileCalls).
bool HasReportForm(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ReportFormCheck check;
    StartReportFormCheck(&check);
    char buffer[4096];
    DWORD count = 0;
    bool readFailed = false;
    while (check.matches)
    {
        if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr))
        {
            readFailed = true;
            break;
        }
        if (count == 0)
            break;
        FeedReportFormCheck(&check, buffer, count);
    }
    CloseHandle(file);
    return !readFailed && FinishReportFormCheck(&check);
}

// Long paths are opened in their long form, as the runner created them.
void DeleteReportFile(const wchar_t* path)
{
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(path, usable, LONG_PATH_CAPACITY);
    if (HasReportForm(usable))
        DeleteFileW(usable);
}

// The path a runner that names its track put into the mailbox.
bool ReadMailboxPath(wchar_t* buffer, int capacity)
{
    buffer[0] = L'\0';
    return GetWindowTextW(g_mailbox, buffer, capacity) > 0;
}

} // namespace

int TrackRegisterCount()
{
    return g_entryCount;
}

void OnTrackStart(WPARAM wParam)
{
    // A runner that names its track is believed over the dialog, which shows
    // only one of the tracks under way when several are converted at once.
    wchar_t path[MONITOR_TEXT_CAPACITY];
    bool read = wParam == LINK_TRACK_NAMED ? ReadMailboxPath(path, MONITOR_TEXT_CAPACITY)
                                            : ReadConverterDestination(path, MONITOR_TEXT_CAPACITY);
    if (!read)
        return;
    // Without room for the copy the track start is passed over as a failed
    // read, so that the log, the title and the register stay in step.
    wchar_t* copy = CopyText(path);
    if (copy == nullptr || !MakeRoomForEntry())
    {
        std::free(copy);
        return;
    }
    AppendWindowText(g_logView, path);
    AppendWindowText(g_logView, L"\r\n");
    std::wcscpy(g_currentTrackPath, path);
    g_entries[g_entryCount++] = copy;

    wchar_t title[MONITOR_TEXT_CAPACITY];
    FormatTrackTitle(PathFindFileNameW(path), title, MONITOR_TEXT_CAPACITY);
    SetWindowTextW(g_mainWindow, title);
}

void RefreshTrackNames()
{
    bool fullPath = IsMenuItemChecked(IDM_FULL_PATH);
    for (int i = 0; i < g_entryCount; ++i)
        SetResultCellText(i, 1, fullPath ? g_entries[i] : PathFindFileNameW(g_entries[i]));
}

void DeleteRegisteredFiles()
{
    if (g_filesReleased)
        return;
    g_filesReleased = true;
    if (!IsMenuItemChecked(IDM_DELETE_FILES))
        return;
    for (int i = 0; i < g_entryCount; ++i)
    {
        // Only files the runner could have written: another program's dialog
        // may have shown a path that is not ours.
        DeleteReportFile(g_entries[i]);
    }
}

void ReleaseTrackRegister()
{
    DeleteRegisteredFiles();
    for (int i = 0; i < g_entryCount; ++i)
        std::free(g_entries[i]);
    std::free(g_entries);
    g_entries = nullptr;
    g_entryCount = 0;
    g_entryCapacity = 0;
    g_filesReleased = false;
}

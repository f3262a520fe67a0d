// The monitor's tracks: which track a run under way belongs to, the row each
// verdict gives it, and the register of the report files to delete at exit.
//
// A track start reads the run's destination path (from the mailbox, where
// the runner names its track, or else from the converter's dialog) and
// registers it; the run's verdict then makes a row that keeps the register
// index of its own track in the row's item data. So a run killed before its
// verdict leaves a registered file but no row, a start whose path could not
// be read gives a row with an empty name, and no row ever takes another
// track's path. The register grows with the conversion and is released,
// deleting the report files if Delete Files is checked, when the monitor
// ends.
#include "monitor.h"

#include "link/link.h"
#include "resource.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cwchar>

namespace {

wchar_t** g_entries = nullptr;
int g_entryCount = 0;
int g_entryCapacity = 0;
// The register index of the run whose block is coming in, from its track
// start to its verdict; NO_TRACK_ENTRY while there is none, or when its path
// could not be read.
LPARAM g_blockEntry = NO_TRACK_ENTRY;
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

// The index of the new entry, or NO_TRACK_ENTRY without room for it.
LPARAM RegisterPath(const wchar_t* path)
{
    wchar_t* copy = CopyText(path);
    if (copy == nullptr || !MakeRoomForEntry())
    {
        std::free(copy);
        return NO_TRACK_ENTRY;
    }
    g_entries[g_entryCount] = copy;
    return g_entryCount++;
}

// The path a runner that names its track put into the mailbox.
bool ReadMailboxPath(wchar_t* buffer, int capacity)
{
    buffer[0] = L'\0';
    return GetWindowTextW(g_mailbox, buffer, capacity) > 0;
}

// An entry's path, or an empty text for a row without one.
const wchar_t* EntryPath(LPARAM entry)
{
    return entry >= 0 && entry < g_entryCount ? g_entries[entry] : L"";
}

// The Track name cell for a path, whole or its file name, cut to a cell.
void MakeTrackName(const wchar_t* path, bool fullPath, wchar_t* name)
{
    const wchar_t* shown = fullPath ? path : PathFindFileNameW(path);
    std::wcsncpy(name, shown, MONITOR_TEXT_CAPACITY - 1);
    name[MONITOR_TEXT_CAPACITY - 1] = L'\0';
}

} // namespace

void ShowTrackInTitle(const wchar_t* path)
{
    wchar_t title[MONITOR_TEXT_CAPACITY];
    FormatTrackTitle(PathFindFileNameW(path), title, MONITOR_TEXT_CAPACITY);
    SetWindowTextW(g_mainWindow, title);
}

void ShowNoTrackInTitle()
{
    SetWindowTextW(g_mainWindow, MONITOR_TITLE);
}

void OnTrackStart(WPARAM wParam)
{
    // Whatever this start reads, the path of an earlier run that never got
    // its verdict is not this run's.
    g_blockEntry = NO_TRACK_ENTRY;
    // A runner that names its track is believed over the dialog, which shows
    // only one of the tracks under way when several are converted at once.
    wchar_t path[MONITOR_TEXT_CAPACITY];
    bool read = wParam == LINK_TRACK_NAMED ? ReadMailboxPath(path, MONITOR_TEXT_CAPACITY)
                                            : ReadConverterDestination(path, MONITOR_TEXT_CAPACITY);
    if (!read)
        return;
    // Without room for the copy the track start is passed over as a failed
    // read, so that the log, the title and the register stay in step.
    LPARAM entry = RegisterPath(path);
    if (entry == NO_TRACK_ENTRY)
        return;
    g_blockEntry = entry;
    AppendWindowText(g_logView, path);
    AppendWindowText(g_logView, L"\r\n");
    ShowTrackInTitle(path);
}

void OnVerdict(WPARAM wParam, LPARAM lParam)
{
    LPARAM entry = g_blockEntry;
    g_blockEntry = NO_TRACK_ENTRY;
    wchar_t type[MONITOR_TEXT_CAPACITY];
    if (FormatVerdictText(static_cast<unsigned>(wParam), static_cast<int>(lParam), type, MONITOR_TEXT_CAPACITY))
    {
        wchar_t name[MONITOR_TEXT_CAPACITY];
        MakeTrackName(EntryPath(entry), IsMenuItemChecked(IDM_FULL_PATH), name);
        AddResultRow(name, type, entry);
    }
    ShowNoTrackInTitle();
}

int TrackRegisterCount()
{
    return g_entryCount;
}

void RefreshTrackNames()
{
    bool fullPath = IsMenuItemChecked(IDM_FULL_PATH);
    int rows = ResultRowCount();
    for (int row = 0; row < rows; ++row)
    {
        wchar_t name[MONITOR_TEXT_CAPACITY];
        MakeTrackName(EntryPath(ResultRowTrack(row)), fullPath, name);
        SetResultCellText(row, 1, name);
    }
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
    g_blockEntry = NO_TRACK_ENTRY;
    g_filesReleased = false;
}

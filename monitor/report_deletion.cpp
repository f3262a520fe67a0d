// Deleting a report file at the monitor's exit. The file is opened once,
// its form is checked on that handle and it is deleted through the same
// handle, which shares reading only: between the check and the deletion no
// one can write the file, rename it, or put another file in its place, so
// the file deleted is always the file checked.
#include "monitor.h"

#include "link/long_path_win.h"
#include "report_form.h"

namespace {

// Reads the open file through from its start; false for a file that is not
// a report, or that cannot be read.
bool HasReportForm(HANDLE file)
{
    ReportFormCheck check;
    StartReportFormCheck(&check);
    char buffer[4096];
    DWORD count = 0;
    while (check.matches)
    {
        if (!ReadFile(file, buffer, sizeof buffer, &count, nullptr))
            return false;
        if (count == 0)
            break;
        FeedReportFormCheck(&check, buffer, count);
    }
    return FinishReportFormCheck(&check);
}

} // namespace

HANDLE OpenReportForDeletion(const wchar_t* usablePath)
{
    // A file someone else has open for writing or deleting is refused here:
    // it is in use, or about to be replaced.
    HANDLE file = CreateFileW(usablePath, DELETE | GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    if (!HasReportForm(file))
    {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool DeleteThroughHandle(HANDLE file)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    bool marked = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    // The file goes when its last handle closes, which is this one.
    CloseHandle(file);
    return marked;
}

void DeleteReportFile(const wchar_t* path)
{
    // A relative path names a file of the runner's current folder, which the
    // monitor does not know: resolved here, it would name some other file.
    if (!IsFullPath(path))
        return;
    // Long paths are opened in their long form, as the runner created them.
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(path, usable, LONG_PATH_CAPACITY);
    HANDLE file = OpenReportForDeletion(usable);
    if (file != INVALID_HANDLE_VALUE)
        DeleteThroughHandle(file);
}

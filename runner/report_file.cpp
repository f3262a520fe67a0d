// See report_file.h.
#include "report_file.h"

#include <cstdio>

void StartReportFile(ReportFile* report, HANDLE handle)
{
    report->handle = handle;
    report->wholeBytes = 0;
    report->failed = false;
    report->error = 0;
}

namespace {

// A write that failed part-way may have left the start of the line behind.
void CutBackToWholeLines(const ReportFile& report)
{
    LARGE_INTEGER end;
    end.QuadPart = report.wholeBytes;
    if (SetFilePointerEx(report.handle, end, nullptr, FILE_BEGIN))
        SetEndOfFile(report.handle);
}

} // namespace

bool WriteReportBytes(ReportFile* report, const char* bytes, DWORD size)
{
    if (report->failed)
        return false;
    DWORD written = 0;
    bool succeeded = WriteFile(report->handle, bytes, size, &written, nullptr) != FALSE;
    if (succeeded && written == size)
    {
        report->wholeBytes += size;
        return true;
    }
    report->failed = true;
    // A write that succeeds short is what a volume that has just filled
    // gives; the last error is then an older one, not this write's.
    report->error = succeeded ? ERROR_DISK_FULL : GetLastError();
    CutBackToWholeLines(*report);
    return false;
}

void DescribeUnwrittenReport(const ReportFile& report, char* line, std::size_t capacity)
{
    std::snprintf(line, capacity,
                  "TrellvaneP: the report file could not be written (system error %lu%s); it holds only the "
                  "lines before that, and the track counts as failed.",
                  static_cast<unsigned long>(report.error),
                  report.error == ERROR_DISK_FULL || report.error == ERROR_HANDLE_DISK_FULL ? ", the disk is full"
                                                                                            : "");
}

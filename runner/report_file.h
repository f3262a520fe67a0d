// Writing the report file, with every write checked. A report that could
// not be written whole must not pass for a finished one: the first failed
// write (a full volume, a lost share) stops the writing, the file is cut
// back to its last whole line, so that it keeps the report's form and the
// monitor still recognises and deletes it, and the run ends with exit
// code 10.
#pragma once

#include <windows.h>

#include <cstddef>

struct ReportFile
{
    HANDLE handle;
    // Bytes of whole lines written so far: where the file is cut back to.
    LONGLONG wholeBytes;
    bool failed;
    DWORD error; // the platform's code of the failed write
};

void StartReportFile(ReportFile* report, HANDLE handle);

// Writes one whole line, line end included, in one write. Once a write has
// failed nothing more is written. Returns whether the line is in the file.
bool WriteReportBytes(ReportFile* report, const char* bytes, DWORD size);

// The runner's line for the monitor's log when the report could not be
// written whole, in `line` (`capacity` bytes).
void DescribeUnwrittenReport(const ReportFile& report, char* line, std::size_t capacity);

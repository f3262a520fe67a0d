// When the source path has no form that the 8-bit analyser can read (a name
// outside the ANSI code page on a volume without short names, or a path too
// long even in its short form), the runner does not guess: starting the
// analyser with a mangled path would give a verdict on nothing, or on
// another file. It says so in the track's report instead, and the track is
// counted as not qualified.
#include "unreadable_source.h"

#include "analyser_run.h"
#include "ansi_text.h"
#include "bounded_text.h"
#include "link/link.h"
#include "monitor_link.h"
#include "named_lock.h"
#include "report_file.h"
#include "run_limits.h"
#include "scoped_handle.h"
#include "unbiased_clock.h"

#include <cstring>
#include <cwchar>

namespace {

const wchar_t UNREADABLE_LINE_START[] = L"          The analyser could not be given a path it can read: [";

enum : std::size_t
{
    // The indented line, the path of up to 999 units, "]" and CR LF.
    UNREADABLE_LINE_CAPACITY = sizeof UNREADABLE_LINE_START / sizeof(wchar_t) + LINK_TEXT_CAPACITY + 3,
    // Up to four bytes per unit in the ANSI code page.
    UNREADABLE_ANSI_CAPACITY = 4 * UNREADABLE_LINE_CAPACITY,
};

enum : DWORD
{
    LINK_LOOK_MS = 250,
};

// The wait for the link is measured by the clock that leaves out time
// asleep, in short waits, like every wait of the runner.
bool AcquireLinkWithinLimit(NamedLock* link)
{
    ULONGLONG started = UnbiasedMs();
    while (!link->Acquire(LINK_LOOK_MS))
    {
        if (UnbiasedMs() - started >= LINK_WAIT_LIMIT_MS)
            return false;
    }
    return true;
}

} // namespace

int ReportUnreadableSource(const wchar_t* sourcePath, const wchar_t* destinationPath)
{
    ScopedHandle reportFile(CreateReportFile(destinationPath));
    if (!reportFile.IsValid())
        return EXIT_REPORT_NOT_CREATED;

    wchar_t line[UNREADABLE_LINE_CAPACITY] = L"";
    AppendBounded(line, UNREADABLE_LINE_CAPACITY, UNREADABLE_LINE_START);
    AppendBounded(line, UNREADABLE_LINE_CAPACITY, sourcePath);
    AppendBounded(line, UNREADABLE_LINE_CAPACITY, L"]");

    // The report file holds ANSI text like every other report; a character
    // the code page lacks shows as its default character there, while the
    // monitor's log has the path whole. It is written first, so that the
    // monitor can be told when it could not be.
    wchar_t lineWithEnd[UNREADABLE_LINE_CAPACITY];
    std::wcscpy(lineWithEnd, line);
    AppendBounded(lineWithEnd, UNREADABLE_LINE_CAPACITY, L"\r\n");
    char bytes[UNREADABLE_ANSI_CAPACITY];
    ConvertToAnsiReplacing(lineWithEnd, bytes, sizeof bytes);
    ReportFile report;
    StartReportFile(&report, reportFile.Get());
    WriteReportBytes(&report, bytes, static_cast<DWORD>(std::strlen(bytes)));

    // A whole block under the link lock, as for an analysed track, and the
    // live run told that its track is no longer the monitor's current one.
    NamedLock link(LINK_LOCK_NAME);
    if (AcquireLinkWithinLimit(&link))
    {
        NamedFlag(BLOCK_INTERRUPTED_EVENT_NAME).Raise();
        SendTrackName(destinationPath);
        SendOwnReportLine(line);
        if (report.failed)
        {
            char note[LINK_TEXT_CAPACITY];
            DescribeUnwrittenReport(report, note, sizeof note);
            SendReportLine(note);
        }
        SendVerdict(VERDICT_UNQUALIFIED, 0);
    }
    return report.failed ? EXIT_REPORT_NOT_WRITTEN : EXIT_ANALYSED;
}

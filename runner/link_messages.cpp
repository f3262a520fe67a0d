// The messages a run sends to the monitor once it is attached.
#include "monitor_link.h"

#include "analyser_output.h"
#include "link/link.h"

#include <cstring>
#include <cwchar>

void SendTrackName(const wchar_t* destinationPath)
{
    ReattachIfMonitorGone();
    // Wide, so that the path reaches the monitor whole whatever the code page.
    SendWideTextToMonitor(g_mailboxWindow, destinationPath);
    SendToMonitor(g_monitorWindow, LINK_TRACK_START, LINK_TRACK_NAMED, 0);
}

void SendProgress(long percent)
{
    SendToMonitor(g_monitorWindow, LINK_PROGRESS, 0, static_cast<LPARAM>(percent));
}

void RelayProgress(const char* line)
{
    if (IsProgressLine(line))
        SendProgress(ExtractDigits(line));
}

void SendReportLine(const char* line)
{
    // The platform copies the text into the monitor's process; the length in
    // bytes is an upper bound on its length in UTF-16 units there.
    SendTextToMonitor(g_mailboxWindow, line);
    SendToMonitor(g_monitorWindow, LINK_LINE_READY, 0, static_cast<LPARAM>(std::strlen(line)));
}

bool DetectVerdict(const char* line)
{
    int kind = FindVerdictKind(line);
    if (kind == 0)
        return false;
    SendVerdict(kind, VerdictProbability(kind, line));
    return true;
}

void SendNoVerdict()
{
    SendVerdict(VERDICT_NONE, 0);
}

void SendOwnReportLine(const wchar_t* line)
{
    // The monitor takes the announced length as a bound on the units to
    // read from the mailbox, as it does for the analyser's lines.
    SendWideTextToMonitor(g_mailboxWindow, line);
    SendToMonitor(g_monitorWindow, LINK_LINE_READY, 0, static_cast<LPARAM>(std::wcslen(line)));
}

void SendVerdict(int kind, long probability)
{
    SendToMonitor(g_monitorWindow, LINK_VERDICT, static_cast<WPARAM>(kind), static_cast<LPARAM>(probability));
}

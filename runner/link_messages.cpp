// The messages a run sends to the monitor once it is attached.
#include "monitor_link.h"

#include "analyser_output.h"
#include "link/link.h"

#include <cstring>

void SendTrackName(const wchar_t* destinationPath)
{
    // Wide, so that the path reaches the monitor whole whatever the code page.
    SendMessageW(g_mailboxWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(destinationPath));
    SendMessageA(g_monitorWindow, LINK_TRACK_START, LINK_TRACK_NAMED, 0);
}

void SendProgress(long percent)
{
    SendMessageA(g_monitorWindow, LINK_PROGRESS, 0, static_cast<LPARAM>(percent));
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
    SendMessageA(g_mailboxWindow, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line));
    SendMessageA(g_monitorWindow, LINK_LINE_READY, 0, static_cast<LPARAM>(std::strlen(line)));
}

bool DetectVerdict(const char* line)
{
    int kind = FindVerdictKind(line);
    if (kind == 0)
        return false;
    SendMessageA(g_monitorWindow, LINK_VERDICT, static_cast<WPARAM>(kind),
                 static_cast<LPARAM>(VerdictProbability(kind, line)));
    return true;
}

void SendNoVerdict()
{
    SendMessageA(g_monitorWindow, LINK_VERDICT, VERDICT_NONE, 0);
}

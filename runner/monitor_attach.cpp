// Making sure the monitor runs and getting hold of its mailbox.
#include "monitor_link.h"

#include "link/link.h"

HWND g_monitorWindow = nullptr;
HWND g_mailboxWindow = nullptr;

namespace {

enum : int
{
    MONITOR_LOOKS = 11,
    MONITOR_LOOK_PAUSE_MS = 1000,
};

HWND FindMonitorWindow()
{
    return FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
}

} // namespace

bool MonitorWindowExists()
{
    return FindMonitorWindow() != nullptr;
}

DWORD EnsureMonitor()
{
    if (FindMonitorWindow() != nullptr)
        return 0;

    // By bare name, so the monitor is looked for beside the runner first.
    char commandLine[] = LINK_MONITOR_EXE_A;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return GetLastError();
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}

bool WaitForMonitor()
{
    for (int look = 0; look < MONITOR_LOOKS; ++look)
    {
        HWND monitor = FindMonitorWindow();
        if (monitor != nullptr)
        {
            g_monitorWindow = monitor;
            g_mailboxWindow = reinterpret_cast<HWND>(SendMessageA(monitor, LINK_GET_MAILBOX, 0, 0));
            return true;
        }
        Sleep(MONITOR_LOOK_PAUSE_MS);
    }
    return false;
}

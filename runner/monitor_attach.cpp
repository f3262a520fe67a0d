// Making sure the monitor runs and getting hold of its mailbox.
#include "monitor_link.h"

#include "named_lock.h"
#include "own_folder.h"
#include "program_search.h"
#include "link/link.h"

HWND g_monitorWindow = nullptr;
HWND g_mailboxWindow = nullptr;

namespace {

enum : int
{
    MONITOR_LOOKS = 11,
    MONITOR_LOOK_PAUSE_MS = 1000,
    MONITOR_START_PAUSE_MS = 100,
};

HWND FindMonitorWindow()
{
    return FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
}

// The monitor is found beside the runner or on PATH (program_search.h) and
// started by its full path; its command line is its bare name, as ever.
bool StartMonitorProcess(DWORD flags, const wchar_t* folder, PROCESS_INFORMATION* process)
{
    wchar_t application[LINK_TEXT_CAPACITY];
    if (!FindProgram(LINK_MONITOR_EXE_W, application, LINK_TEXT_CAPACITY))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    wchar_t commandLine[] = LINK_MONITOR_EXE_W;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Standard handles given as none, so that nothing of the converter's
    // reaches the monitor even where the platform would pass the standard
    // handles on without inheritance.
    startup.dwFlags = STARTF_USESTDHANDLES;
    return CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, flags, nullptr, folder, &startup,
                          process) != FALSE;
}

} // namespace

// The monitor lives on after this runner, for the whole conversion and
// beyond, so it must take nothing of the runner's with it: no inherited
// handle (a converter that reads the runner's output to its end would wait
// for the monitor to close), not the runner's working folder (the
// converter's destination, which could not be renamed meanwhile), and not
// the job the converter may have put the runner in (ending that job would
// end the monitor). A job that forbids leaving it refuses the start; the
// monitor then starts inside it.
DWORD StartMonitorDetached()
{
    // A working folder must be shorter than MAX_PATH; past that the monitor
    // sets its own folder itself at start-up.
    wchar_t folder[MAX_PATH];
    const wchar_t* workingFolder = GetRunnerFolder(folder, MAX_PATH) ? folder : nullptr;
    PROCESS_INFORMATION process = {};
    if (!StartMonitorProcess(CREATE_BREAKAWAY_FROM_JOB, workingFolder, &process))
    {
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED || !StartMonitorProcess(0, workingFolder, &process))
            return error == ERROR_ACCESS_DENIED ? GetLastError() : error;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}

bool MonitorWindowExists()
{
    return FindMonitorWindow() != nullptr;
}

DWORD EnsureMonitor()
{
    if (FindMonitorWindow() != nullptr)
        return 0;
    return StartMonitorDetached();
}

bool WaitForMonitor()
{
    for (int look = 0; look < MONITOR_LOOKS; ++look)
    {
        HWND monitor = FindMonitorWindow();
        if (monitor != nullptr)
        {
            g_monitorWindow = monitor;
            g_mailboxWindow = reinterpret_cast<HWND>(SendToMonitor(monitor, LINK_GET_MAILBOX, 0, 0));
            return true;
        }
        Sleep(MONITOR_LOOK_PAUSE_MS);
    }
    return false;
}

bool AttachMonitor()
{
    NamedLock attach(ATTACH_LOCK_NAME);
    attach.Acquire(INFINITE);
    if (EnsureMonitor() != 0)
        return false;
    // Once the window is there nobody can start a second monitor: the next
    // runner need not wait through this one's pause.
    if (MonitorWindowExists())
        attach.Release();
    Sleep(MONITOR_START_PAUSE_MS);
    return WaitForMonitor();
}

namespace {

// The window the run attached to is still the monitor's: a closed window's
// handle may in time be given to another window.
bool IsAttachedMonitorThere()
{
    if (g_monitorWindow == nullptr || !IsWindow(g_monitorWindow))
        return false;
    char className[sizeof LINK_MONITOR_CLASS_A + 1] = "";
    GetClassNameA(g_monitorWindow, className, sizeof className);
    return lstrcmpiA(className, LINK_MONITOR_CLASS_A) == 0;
}

} // namespace

void ReattachIfMonitorGone()
{
    if (IsAttachedMonitorThere())
        return;
    if (!AttachMonitor())
    {
        // Nothing to send to: the run goes on and writes its report.
        g_monitorWindow = nullptr;
        g_mailboxWindow = nullptr;
    }
}

// TrellvaneG: the window that collects, track by track, what the runners
// relay from the analyser. Started by the first runner that finds no monitor;
// one monitor serves the whole session, so a second start brings the first
// forward and leaves.
#include "monitor.h"

#include "link/link.h"

#include <commctrl.h>
#include <shlwapi.h>

namespace {

enum : DWORD
{
    // How long a start waits for another monitor's start to finish making
    // its window: long, since a start that gives up too soon makes a second
    // window on a slow machine; not for ever, since that start may be hung.
    START_LOCK_TIMEOUT_MS = 60000,
};

// Named in the session's own namespace: each logged-on user has a monitor.
const wchar_t MONITOR_START_LOCK[] = L"Local\\TrellvaneG.start";

// Holds the lock that makes looking for a monitor and making one a single
// step across processes, so that two monitors started at the same moment
// cannot both find none. An abandoned lock (a monitor that died while
// starting) is taken over.
class StartLock
{
public:
    StartLock() : mutex_(CreateMutexW(nullptr, FALSE, MONITOR_START_LOCK))
    {
        if (mutex_ == nullptr)
            return;
        DWORD wait = WaitForSingleObject(mutex_, START_LOCK_TIMEOUT_MS);
        held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~StartLock()
    {
        if (held_)
            ReleaseMutex(mutex_);
        if (mutex_ != nullptr)
            CloseHandle(mutex_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    HANDLE mutex_;
    bool held_ = false;
};

// Shows a monitor that is already running to the user, restored if it was
// minimised: the user who started this one is looking for it.
void BringForward(HWND monitor)
{
    if (IsIconic(monitor))
        ShowWindow(monitor, SW_RESTORE);
    SetForegroundWindow(monitor);
}

// The monitor outlives the runner that started it, and a process holds its
// working folder open: left in the runner's folder (the converter's
// destination), it would keep that folder from being renamed or deleted
// until the monitor closes. Its own folder is one it holds anyway.
void WorkInOwnFolder()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    wchar_t* name = PathFindFileNameW(path);
    if (name == path)
        return;
    *name = L'\0';
    SetCurrentDirectoryW(path);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    WorkInOwnFolder();
    InitCommonControls();
    {
        StartLock lock;
        HWND running = FindWindowW(LINK_MONITOR_CLASS_W, nullptr);
        if (running != nullptr)
        {
            BringForward(running);
            return 0;
        }
        RegisterMonitorClass(instance);
        if (!CreateMonitorWindow(instance, showCommand))
            return 0;
    }

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

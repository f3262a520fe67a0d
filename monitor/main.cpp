// TrellvaneG: the window that collects, track by track, what the runners
// relay from the analyser. Started by the first runner that finds no monitor.
#include "monitor.h"

#include <commctrl.h>
#include <shlwapi.h>

namespace {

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
    RegisterMonitorClass(instance);
    if (!CreateMonitorWindow(instance, showCommand))
        return 0;

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

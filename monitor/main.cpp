// TrellvaneG: the window that collects, track by track, what the runners
// relay from the analyser. Started by the first runner that finds no monitor.
#include "monitor.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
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

// Works the running monitor's menu for the demo, as a user would:
//
//   DemoDriver.exe save-result FILE   File > Save Result, FILE typed into the
//                                     save dialog, Save pressed
//   DemoDriver.exe close              closes the monitor and waits for it
#include "window_driver.h"

#include "link/link.h"
#include "monitor/resource.h"

#include <cstdio>
#include <cwchar>

namespace {

const DWORD DIALOG_WAIT_MS = 15000;

int Fail(const char* why)
{
    std::fprintf(stderr, "DemoDriver: %s\n", why);
    return 1;
}

int SaveResult(HWND monitor, const wchar_t* fileName)
{
    PostMessageW(monitor, WM_COMMAND, IDM_SAVE_RESULT, 0);
    HWND dialog = WaitForDialogOf(monitor, DIALOG_WAIT_MS);
    if (dialog == nullptr)
        return Fail("the save dialog did not open");
    if (TypeNameAndSave(monitor, dialog, fileName, DIALOG_WAIT_MS) != nullptr)
        return Fail("the monitor asked something after Save");
    return GetFileAttributesW(fileName) == INVALID_FILE_ATTRIBUTES ? Fail("no file was saved") : 0;
}

int CloseMonitor(HWND monitor)
{
    return CloseAndWaitForExit(monitor, DIALOG_WAIT_MS) ? 0 : Fail("the monitor did not end");
}

} // namespace

int wmain(int argumentCount, wchar_t** arguments)
{
    HWND monitor = FindWindowW(LINK_MONITOR_CLASS_W, nullptr);
    if (argumentCount < 2)
        return Fail("usage: DemoDriver save-result FILE | close");
    if (monitor == nullptr)
        return Fail("no monitor is running");
    if (std::wcscmp(arguments[1], L"save-result") == 0 && argumentCount == 3)
        return SaveResult(monitor, arguments[2]);
    if (std::wcscmp(arguments[1], L"close") == 0)
        return CloseMonitor(monitor);
    return Fail("usage: DemoDriver save-result FILE | close");
}

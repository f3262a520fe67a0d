// Makes and destroys one window, so that Wine starts its desktop process
// before the tests do: the first window of a fresh prefix takes seconds, and
// the desktop would otherwise keep the standard streams of the first test.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    HWND window = CreateWindowExW(0, L"Static", L"warm-up", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                  nullptr, nullptr, instance, nullptr);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    DestroyWindow(window);
    return 0;
}

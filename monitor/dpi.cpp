// The DPI the monitor draws at, and its fonts for it. Every size of the
// window is a size at 96 DPI scaled to its window's DPI; the monitor is
// aware of the DPI per monitor and follows a move to a monitor with another
// one. The per-monitor calls exist from Windows 10 on and are looked up at
// run time; before, a window starts at the system's DPI, which on Windows 7
// and 8 is the only one, and on 8.1 WM_DPICHANGED tells a monitor's own.
#include "monitor.h"

#include "layout.h"

namespace {

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiCall = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

// The DPI the window is drawn at: its own when it is made, then the one
// each WM_DPICHANGED gives (on Windows 8.1 only that message knows a
// monitor's own DPI).
int g_windowDpi = BASE_DPI;
HFONT g_tableFont = nullptr;
HFONT g_logFont = nullptr;

// A user32 function that older systems lack; null there.
template <typename Call>
Call User32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr)
        return nullptr;
    // The cast between function pointer types is the documented way to use
    // GetProcAddress; the signature is the one the system declares.
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : BASE_DPI;
}

// The system's message font (the one dialogs use), at `dpi`.
HFONT CreateMessageFont(int dpi)
{
    static const auto forDpi = User32Function<SystemParametersInfoForDpiCall>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)))
        return CreateFontIndirectW(&metrics.lfMessageFont);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    // Older systems give the font for the system's DPI.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, ScreenDpi());
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// A fixed-pitch font for the log, whose reports are columns of figures.
HFONT CreateLogFont(int dpi)
{
    return CreateFontW(-MulDiv(LOG_FONT_POINTS, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN,
                       L"Consolas");
}

void ReplaceFont(HWND control, HFONT* held, HFONT font)
{
    if (font == nullptr)
        return;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (*held != nullptr)
        DeleteObject(*held);
    *held = font;
}

// The window's DPI as the system gives it; the system's own before
// Windows 10.
int DetectWindowDpi(HWND window)
{
    static const auto forWindow = User32Function<GetDpiForWindowCall>("GetDpiForWindow");
    if (forWindow != nullptr)
    {
        UINT dpi = forWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

} // namespace

int SystemDpi()
{
    return ScreenDpi();
}

int TakeWindowDpi(HWND window)
{
    g_windowDpi = DetectWindowDpi(window);
    return g_windowDpi;
}

int CurrentDpi()
{
    return g_windowDpi;
}

void ApplyFontsForDpi(int dpi)
{
    HFONT messageFont = CreateMessageFont(dpi);
    // The status bar shares the table's font, and its height follows it; it
    // takes the new one before the old one goes.
    if (messageFont != nullptr)
        SendMessageW(g_statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(messageFont), TRUE);
    ReplaceFont(g_resultsTable, &g_tableFont, messageFont);
    ReplaceFont(g_logView, &g_logFont, CreateLogFont(dpi));
}

void OnDpiChanged(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) > 0)
        g_windowDpi = HIWORD(wParam);
    ApplyFontsForDpi(g_windowDpi);
    // The system suggests the rectangle that keeps the window's look at the
    // new DPI. The controls are laid out again afterwards, also when the
    // window keeps its size.
    const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
    SetWindowPos(g_mainWindow, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

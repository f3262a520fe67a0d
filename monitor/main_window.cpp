// The monitor's window class, its main window with the child controls, their
// layout, and the window procedure, which only dispatches.
#include "monitor.h"

#include "layout.h"
#include "link/link.h"
#include "resource.h"

#include <commctrl.h>

HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;
HWND g_resultsTable = nullptr;
HWND g_statusBar = nullptr;
HWND g_progressBar = nullptr;
HWND g_logView = nullptr;
HWND g_mailbox = nullptr;

namespace {

HMENU ControlId(int id)
{
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

void CreateStatusArea(HWND parent)
{
    g_statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, L"", parent, IDC_STATUS);
    g_progressBar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0,
                                    ScaledPixels(PROGRESS_TOP, CurrentDpi()), 0, 0, g_statusBar, ControlId(0),
                                    g_instance, nullptr);
    SendMessageW(g_progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
}

void CreateLogView(HWND parent)
{
    g_logView = CreateWindowExW(0, L"Edit", L" ",
                                WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY, 0, 0,
                                100, 25, parent, ControlId(0), g_instance, nullptr);
    // The log has no length limit; text added by EM_REPLACESEL would be cut
    // silently at the default one.
    SendMessageW(g_logView, EM_SETLIMITTEXT, 0, 0);
}

void CreateMailbox(HWND parent)
{
    g_mailbox = CreateWindowExW(0, L"Static", L"", WS_CHILD, 10, 10, 10, 10, parent, ControlId(IDC_MAILBOX),
                                g_instance, nullptr);
}

void ResizeTo(HWND control, int width, int height)
{
    SetWindowPos(control, HWND_TOP, 0, 0, width, height, SWP_NOMOVE);
}

// The height the status bar gives itself (it depends on its font and on the
// version of the common controls), once it has placed itself for `width`.
int MeasureStatusBar(int width, int height)
{
    SetWindowPos(g_statusBar, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    RECT status;
    GetWindowRect(g_statusBar, &status);
    return status.bottom - status.top;
}

void LayoutChildren()
{
    if (g_resultsTable == nullptr || g_logView == nullptr || g_statusBar == nullptr || g_progressBar == nullptr)
        return;
    RECT client;
    GetClientRect(g_mainWindow, &client);
    int width = client.right;
    int height = client.bottom;
    int dpi = CurrentDpi();
    int statusRoom = StatusBarRoom(MeasureStatusBar(width, height), dpi);
    if (!LayoutFits(width, height, statusRoom, dpi))
        return;
    ResizeTo(g_logView, width, height - statusRoom);
    LayoutResultsTable(width, height - statusRoom);
    // The status bar places itself along the bottom edge when it is resized;
    // this raises it above the table.
    SetWindowPos(g_statusBar, HWND_TOP, 0, height - statusRoom, width, height, SWP_NOMOVE);
    RECT status;
    GetClientRect(g_statusBar, &status);
    int progressTop = ScaledPixels(PROGRESS_TOP, dpi);
    SetWindowPos(g_progressBar, HWND_TOP, 0, progressTop, status.right - ScaledPixels(PROGRESS_GRIP_ROOM, dpi),
                 status.bottom - progressTop, 0);
}

void OnDestroy()
{
    ReleaseTrackRegister();
    PostQuitMessage(0);
}

// A session that ends takes the process down without WM_DESTROY, so the
// report files go now, as they would at a normal exit.
void OnEndSession(WPARAM ending)
{
    if (ending)
        DeleteRegisteredFiles();
}

// Closing waits while a modal box of the monitor (About, a save dialog, an
// error) is open and has disabled the window: the box's command still runs
// and uses the window. The box is brought forward instead.
void OnClose(HWND window)
{
    if (!IsWindowEnabled(window))
    {
        SetForegroundWindow(GetLastActivePopup(window));
        return;
    }
    DestroyWindow(window);
}

} // namespace

void RegisterMonitorClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MonitorWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAIN_ICON));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAIN_ICON), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                        LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.lpszClassName = LINK_MONITOR_CLASS_W;
    RegisterClassExW(&windowClass);
}

bool CreateMonitorWindow(HINSTANCE instance, int showCommand)
{
    g_instance = instance;
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    // The window does not exist yet: its position is reckoned at the DPI of
    // the system, which is that of the main display, where it appears.
    WindowOrigin origin = CentredOrigin(desktop.right, desktop.bottom, SystemDpi());
    HWND window = CreateWindowExW(0, LINK_MONITOR_CLASS_W, MONITOR_TITLE,
                                  WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, origin.x, origin.y,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return false;
    g_mainWindow = window;
    int dpi = TakeWindowDpi(window);
    CheckMenuItem(GetMenu(window), IDM_DELETE_FILES, MF_BYCOMMAND | MF_CHECKED);

    CreateResultsTable(window);
    CreateStatusArea(window);
    CreateLogView(window);
    CreateMailbox(window);
    ApplyFontsForDpi(dpi);

    SetWindowPos(window, HWND_TOP, 0, 0, ScaledPixels(MONITOR_WIDTH, dpi), ScaledPixels(MONITOR_HEIGHT, dpi),
                 SWP_NOMOVE);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    FocusVisibleView();
    return true;
}

LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_ENDSESSION:
        OnEndSession(wParam);
        return 0;
    case WM_CLOSE:
        OnClose(window);
        return 0;
    case WM_SIZE:
        LayoutChildren();
        return 0;
    case WM_SETFOCUS:
        FocusVisibleView();
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(wParam, lParam);
        LayoutChildren();
        return 0;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case LINK_PROGRESS:
        OnProgress(lParam);
        return 0;
    case LINK_GET_MAILBOX:
        return reinterpret_cast<LRESULT>(g_mailbox);
    case LINK_LINE_READY:
        OnLineReady(lParam);
        return 0;
    case LINK_VERDICT:
        OnVerdict(wParam, lParam);
        return 0;
    case LINK_TRACK_START:
        OnTrackStart(wParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

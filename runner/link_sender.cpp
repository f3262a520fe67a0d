// Sends the runner's messages to the monitor from a thread of their own, so
// that the run can stop waiting for a monitor that hangs.
//
// A plain SendMessage waits for ever for a thread that stopped taking
// messages; a send with a time-out can drop a message that a merely busy
// monitor had not taken yet, which would break a live link. Here each message
// is sent plainly, on the sender thread, while the run's thread waits for it
// and looks at the monitor each second: as long as the monitor's thread
// takes messages (it may be busy, in a menu or in a dialog) the wait goes on;
// when the system sees it hung, or its window is gone, the run gives up the
// link and goes on alone. The sender thread is then left waiting; it ends
// with the process.
#include "monitor_link.h"

#include "link/link.h"

#include <cstring>
#include <cwchar>

namespace {

enum : DWORD
{
    LINK_LOOK_INTERVAL_MS = 1000,
};

enum : std::size_t
{
    // The runner's own wide lines: a path of up to 999 units and some words.
    LINK_WIDE_SEND_CAPACITY = 2 * LINK_TEXT_CAPACITY,
};

// One message at a time; the run's thread fills it in, the sender thread
// sends it and stores the answer.
struct LinkSend
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    bool wide; // sent with SendMessageW
    char text[LINK_TEXT_CAPACITY];
    wchar_t wideText[LINK_WIDE_SEND_CAPACITY];
};

LinkSend g_send = {};
HANDLE g_sendRequested = nullptr;
HANDLE g_sendDone = nullptr;
HANDLE g_senderThread = nullptr;
bool g_monitorGivenUp = false;

LRESULT SendRequested()
{
    if (g_send.wide)
        return SendMessageW(g_send.window, g_send.message, g_send.wParam, g_send.lParam);
    return SendMessageA(g_send.window, g_send.message, g_send.wParam, g_send.lParam);
}

DWORD WINAPI SendRequestedMessages(void*)
{
    for (;;)
    {
        if (WaitForSingleObject(g_sendRequested, INFINITE) != WAIT_OBJECT_0)
            return 0;
        g_send.result = SendRequested();
        SetEvent(g_sendDone);
    }
}

bool StartSender()
{
    if (g_senderThread != nullptr)
        return true;
    g_sendRequested = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_sendDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (g_sendRequested == nullptr || g_sendDone == nullptr)
        return false;
    g_senderThread = CreateThread(nullptr, 0, SendRequestedMessages, nullptr, 0, nullptr);
    return g_senderThread != nullptr;
}

bool IsMonitorGone(HWND window)
{
    return !IsWindow(window) || IsHungAppWindow(window);
}

// Sends what g_send holds and waits for the answer or for the monitor to hang.
LRESULT SendThroughSender()
{
    if (!StartSender())
        return SendRequested();
    SetEvent(g_sendRequested);
    while (WaitForSingleObject(g_sendDone, LINK_LOOK_INTERVAL_MS) == WAIT_TIMEOUT)
    {
        if (IsMonitorGone(g_send.window))
        {
            g_monitorGivenUp = true;
            return 0;
        }
    }
    return g_send.result;
}

} // namespace

LRESULT SendToMonitor(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_monitorGivenUp)
        return 0;
    g_send.wide = false;
    g_send.window = window;
    g_send.message = message;
    g_send.wParam = wParam;
    g_send.lParam = lParam;
    return SendThroughSender();
}

void SendTextToMonitor(HWND window, const char* text)
{
    if (g_monitorGivenUp)
        return;
    std::strncpy(g_send.text, text, sizeof g_send.text - 1);
    g_send.text[sizeof g_send.text - 1] = '\0';
    g_send.wide = false;
    g_send.window = window;
    g_send.message = WM_SETTEXT;
    g_send.wParam = 0;
    g_send.lParam = reinterpret_cast<LPARAM>(g_send.text);
    SendThroughSender();
}

void SendWideTextToMonitor(HWND window, const wchar_t* text)
{
    if (g_monitorGivenUp)
        return;
    std::wcsncpy(g_send.wideText, text, LINK_WIDE_SEND_CAPACITY - 1);
    g_send.wideText[LINK_WIDE_SEND_CAPACITY - 1] = L'\0';
    g_send.wide = true;
    g_send.window = window;
    g_send.message = WM_SETTEXT;
    g_send.wParam = 0;
    g_send.lParam = reinterpret_cast<LPARAM>(g_send.wideText);
    SendThroughSender();
}

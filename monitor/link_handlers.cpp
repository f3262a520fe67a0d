// What the monitor does with the runner's link messages: the progress bar
// and the report lines in the log view. Track starts and verdicts belong to
// the track state (track_state.cpp).
#include "monitor.h"


#include <commctrl.h>

#include <cstdlib>
#include <cwchar>

namespace {

enum : int
{
    PROGRESS_SHOWN_MAX = 99,
};

} // namespace

void AppendWindowText(HWND window, const wchar_t* text)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return;
    // Inserting at the end keeps each line's cost nearly independent of the
    // log's length; replacing the whole text would make a long conversion
    // crawl. The caret normally sits at the end already, after the last
    // insertion, and moving it costs a walk over the lines.
    DWORD start = 0, end = 0;
    SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != static_cast<DWORD>(length) || end != static_cast<DWORD>(length))
        SendMessageW(window, EM_SETSEL, length, length);
    SendMessageW(window, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void OnProgress(LPARAM lParam)
{
    int value = static_cast<int>(lParam);
    if (value > PROGRESS_SHOWN_MAX)
        value = PROGRESS_SHOWN_MAX;
    SendMessageW(g_progressBar, PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

void OnLineReady(LPARAM lParam)
{
    // The bound comes from another process: size the buffer from what the
    // mailbox really holds, never from the bound alone.
    std::size_t units = 0;
    if (!MailboxUnitsToTake(static_cast<long>(static_cast<int>(lParam)), GetWindowTextLengthW(g_mailbox), &units))
        return;
    wchar_t* line = static_cast<wchar_t*>(std::malloc((units + 3) * sizeof(wchar_t)));
    if (line == nullptr)
        return;
    int copied = GetWindowTextW(g_mailbox, line, static_cast<int>(units + 1));
    std::wcscpy(line + (copied > 0 ? copied : 0), L"\r\n");
    AppendWindowText(g_logView, line);
    std::free(line);
}

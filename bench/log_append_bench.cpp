// How the cost of one report line in the monitor's log grows with the log.
//
// Runs 1,000, 4,000 and 16,000 lines through the real link (WM_SETTEXT into
// the mailbox, then LINK_LINE_READY) to a freshly started TrellvaneG.exe
// beside this program, and prints the time per line over the first and the
// last thousand lines. For comparison it then appends the same lines to an
// edit control of its own by replacing the whole text at each line, for at
// most a minute, and prints how far that got.
#include "bench_support.h"
#include "link/link.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int BLOCK = 1000;
const DWORD REPLACE_BUDGET_MS = 60000;

std::string ReportLine(int index)
{
    char line[128];
    std::snprintf(line, sizeof line, "          Upper edge of the spectrum, on average: 21035.46 Hz, spread 148.2 Hz (%d)", index);
    return line;
}

HWND StartMonitor(PROCESS_INFORMATION* process)
{
    std::string commandLine = "\"" + BesideThisProgram(LINK_MONITOR_EXE_A) + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process))
        return nullptr;
    for (int i = 0; i < 300; ++i, Sleep(50))
    {
        HWND window = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        if (window != nullptr)
            return window;
    }
    return nullptr;
}

void StopMonitor(HWND window, PROCESS_INFORMATION* process)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process->hProcess, 30000);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
}

// Milliseconds per line over the first and the last block of a run.
void RunThroughLink(int lineCount)
{
    PROCESS_INFORMATION process = {};
    HWND monitor = StartMonitor(&process);
    if (monitor == nullptr)
    {
        std::printf("link  %6d lines: the monitor did not start\n", lineCount);
        return;
    }
    HWND mailbox = reinterpret_cast<HWND>(SendMessageA(monitor, LINK_GET_MAILBOX, 0, 0));
    LARGE_INTEGER start, blockStart, now;
    QueryPerformanceCounter(&start);
    blockStart = start;
    double firstBlock = 0, lastBlock = 0;
    for (int i = 1; i <= lineCount; ++i)
    {
        std::string line = ReportLine(i);
        SendMessageA(mailbox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(line.c_str()));
        SendMessageA(monitor, LINK_LINE_READY, 0, static_cast<LPARAM>(line.size()));
        if (i % BLOCK == 0)
        {
            QueryPerformanceCounter(&now);
            double ms = Seconds(blockStart, now) * 1000.0 / BLOCK;
            if (i == BLOCK)
                firstBlock = ms;
            lastBlock = ms;
            blockStart = now;
        }
    }
    QueryPerformanceCounter(&now);
    std::printf("link     %6d lines: first 1000 %.3f ms/line, last 1000 %.3f ms/line, total %.1f s\n", lineCount,
                firstBlock, lastBlock, Seconds(start, now));
    StopMonitor(monitor, &process);
}

// The whole text read out and written back at each line.
void AppendByReplacing(HWND edit, const wchar_t* text)
{
    int length = GetWindowTextLengthW(edit);
    size_t added = wcslen(text);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + added + 2);
    GetWindowTextW(edit, buffer.data(), length + 1);
    wcscpy(buffer.data() + length, text);
    SetWindowTextW(edit, buffer.data());
}

void RunReplacingWholeText(int lineCount)
{
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 575, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HWND edit = CreateWindowExW(0, L"Edit", L" ",
                                WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY, 0, 0,
                                567, 240, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    LARGE_INTEGER start, blockStart, now;
    QueryPerformanceCounter(&start);
    blockStart = start;
    double firstBlock = 0, lastBlock = 0;
    int done = 0;
    for (int i = 1; i <= lineCount; ++i)
    {
        std::string line = ReportLine(i) + "\r\n";
        std::wstring wide(line.begin(), line.end());
        AppendByReplacing(edit, wide.c_str());
        done = i;
        QueryPerformanceCounter(&now);
        if (i % BLOCK == 0)
        {
            double ms = Seconds(blockStart, now) * 1000.0 / BLOCK;
            if (i == BLOCK)
                firstBlock = ms;
            lastBlock = ms;
            blockStart = now;
        }
        if (Seconds(start, now) * 1000.0 > REPLACE_BUDGET_MS)
            break;
    }
    std::printf("replace  %6d lines: reached %d in %.1f s; first 1000 %.3f ms/line, last full 1000 %.3f ms/line\n",
                lineCount, done, Seconds(start, now), firstBlock, lastBlock);
    DestroyWindow(parent);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    bool replaceToo = !(argumentCount > 1 && std::string(arguments[1]) == "--link-only");
    for (int count : {1000, 4000, 16000})
        RunThroughLink(count);
    if (replaceToo)
        RunReplacingWholeText(16000);
    return 0;
}

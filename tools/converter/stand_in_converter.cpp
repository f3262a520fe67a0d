// A stand-in for the foobar2000 converter, for tests, the demo and the
// benchmarks. For each pair of source and destination paths it starts the
// runner as a command-line encoder with -i and -o, and prints the runner's
// exit code. Like the real converter it runs up to N runners at once (one
// by default). Each running track has its progress dialog of the shape the
// monitor reads (class "#32770", a title with "Converting", WS_POPUP and
// WS_EX_TOOLWINDOW, two edit fields, the lower one holding the track's
// destination) for as long as its runner runs, so with several threads
// several such dialogs are up at once, and which one a reader meets first is
// left to chance, as it is with the real converter. It keeps answering
// messages while it waits for the runners.
//
//   StandInConverter.exe RUNNER [--threads N] [--pass "OPTIONS"]
//                        SOURCE DEST [SOURCE DEST ...]
//
// OPTIONS (such as -v -m2) go before -i. For each track it prints, as the
// track ends, the runner's exit code and how long the runner took; at the
// end, how long the whole conversion took. Exit code: 0 when every track
// ended with 0, else 1; 2 on a bad command line.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

enum : int
{
    THREADS_MAX = 32,
};

struct ProgressDialog
{
    HWND window;
    HWND sourceField;
    HWND destinationField;
};

// One thread of the conversion: its dialog and the runner it waits for.
struct ConversionSlot
{
    ProgressDialog dialog;
    HANDLE runner;
    int track;
    LARGE_INTEGER started;
};

HWND CreateField(HWND parent, int y)
{
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 10,
                           y, 560, 22, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

ProgressDialog CreateProgressDialog(int slot)
{
    ProgressDialog dialog = {};
    int offset = 30 * slot;
    dialog.window = CreateWindowExW(WS_EX_TOOLWINDOW, L"#32770", L"Converting...",
                                    WS_POPUP | WS_CAPTION | WS_VISIBLE, 40 + offset, 40 + offset, 590, 110, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
    dialog.sourceField = CreateField(dialog.window, 10);
    dialog.destinationField = CreateField(dialog.window, 40);
    return dialog;
}

void PumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

struct Conversion
{
    std::wstring runner;
    std::wstring options;
    const wchar_t* const* pairs; // source, destination, source, ...
    int count;
};

// Shows the track in the slot's dialog and starts its runner; returns the
// runner's process, or null with `failure` set to a code above 1000000.
HANDLE StartTrack(const Conversion& conversion, const ProgressDialog& dialog, int index, DWORD* failure)
{
    const wchar_t* source = conversion.pairs[2 * index];
    const wchar_t* destination = conversion.pairs[2 * index + 1];
    wchar_t title[128];
    swprintf(title, 128, L"Converting track %d of %d", index + 1, conversion.count);
    SetWindowTextW(dialog.window, title);
    SetWindowTextW(dialog.sourceField, source);
    SetWindowTextW(dialog.destinationField, destination);
    PumpMessages();

    std::wstring line = Quoted(conversion.runner) + L" " +
                        (conversion.options.empty() ? L"" : conversion.options + L" ") + L"-i " + Quoted(source) +
                        L" -o " + Quoted(destination);
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
    {
        *failure = GetLastError() + 1000000;
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

double MillisecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER end, frequency;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER g_conversionStart;

// The track's time, and when it started counted from the conversion's
// start, so that the gaps between tracks show.
void PrintTrack(int index, DWORD exitCode, double milliseconds)
{
    std::printf("track %d: exit code %lu after %.1f ms, ended at %.1f ms\n", index + 1,
                static_cast<unsigned long>(exitCode), milliseconds, MillisecondsSince(g_conversionStart));
    std::fflush(stdout);
}

// Runs the tracks, up to `threads` at once, each in a slot of its own, and
// returns how many did not end with 0.
int Convert(const Conversion& conversion, int threads)
{
    std::vector<ConversionSlot> slots(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        slots[i].dialog = CreateProgressDialog(i);
    int next = 0, failures = 0;
    for (;;)
    {
        // Every free slot takes the next track.
        for (ConversionSlot& slot : slots)
        {
            while (slot.runner == nullptr && next < conversion.count)
            {
                DWORD failure = 0;
                slot.track = next++;
                QueryPerformanceCounter(&slot.started);
                slot.runner = StartTrack(conversion, slot.dialog, slot.track, &failure);
                if (slot.runner == nullptr)
                {
                    PrintTrack(slot.track, failure, MillisecondsSince(slot.started));
                    ++failures;
                }
            }
        }
        std::vector<HANDLE> running;
        std::vector<ConversionSlot*> runningSlots;
        for (ConversionSlot& slot : slots)
        {
            if (slot.runner != nullptr)
            {
                running.push_back(slot.runner);
                runningSlots.push_back(&slot);
            }
            else if (slot.dialog.window != nullptr)
            {
                // No track left for this thread: its dialog goes.
                DestroyWindow(slot.dialog.window);
                slot.dialog = ProgressDialog();
            }
        }
        if (running.empty())
            return failures;
        DWORD woken = MsgWaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE, INFINITE,
                                                QS_ALLINPUT);
        if (woken >= WAIT_OBJECT_0 + running.size())
        {
            PumpMessages();
            continue;
        }
        ConversionSlot* ended = runningSlots[woken - WAIT_OBJECT_0];
        DWORD exitCode = 0;
        GetExitCodeProcess(ended->runner, &exitCode);
        CloseHandle(ended->runner);
        ended->runner = nullptr;
        PrintTrack(ended->track, exitCode, MillisecondsSince(ended->started));
        failures += exitCode != 0;
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: StandInConverter RUNNER [--threads N] [--pass \"OPTIONS\"] SOURCE DEST ...\n");
    return 2;
}

} // namespace

int wmain(int argumentCount, wchar_t** arguments)
{
    if (argumentCount < 2)
        return Usage();
    Conversion conversion;
    conversion.runner = arguments[1];
    int next = 2;
    int threads = 1;
    if (next + 1 < argumentCount && std::wstring(arguments[next]) == L"--threads")
    {
        threads = static_cast<int>(std::wcstol(arguments[next + 1], nullptr, 10));
        if (threads < 1 || threads > THREADS_MAX)
            return Usage();
        next += 2;
    }
    if (next + 1 < argumentCount && std::wstring(arguments[next]) == L"--pass")
    {
        conversion.options = arguments[next + 1];
        next += 2;
    }
    conversion.pairs = arguments + next;
    conversion.count = (argumentCount - next) / 2;

    QueryPerformanceCounter(&g_conversionStart);
    int failures = Convert(conversion, threads);
    std::printf("conversion: %d tracks, %d at once, in %.1f ms\n", conversion.count, threads,
                MillisecondsSince(g_conversionStart));
    return failures == 0 ? 0 : 1;
}

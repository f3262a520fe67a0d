// A stand-in for the foobar2000 converter, for tests and the demo. For each
// pair of source and destination paths it shows the progress dialog the
// monitor reads (class "#32770", a title with "Converting", WS_POPUP and
// WS_EX_TOOLWINDOW, two edit fields, the lower one holding the destination),
// starts the runner as a command-line encoder with -i and -o, waits for it
// while it keeps answering messages, and prints the runner's exit code.
//
//   StandInConverter.exe RUNNER [--pass "OPTIONS"] SOURCE DEST [SOURCE DEST ...]
//
// OPTIONS (such as -v -m2) go before -i. For each track it prints the
// runner's exit code and how long the runner took. Exit code: 0 when every
// track ended with 0, else 1.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ProgressDialog
{
    HWND window;
    HWND sourceField;
    HWND destinationField;
};

HWND CreateField(HWND parent, int y)
{
    return CreateWindowExW(WS_EX_CLIENTEDGE, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 10,
                           y, 560, 22, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

ProgressDialog CreateProgressDialog()
{
    ProgressDialog dialog = {};
    dialog.window = CreateWindowExW(WS_EX_TOOLWINDOW, L"#32770", L"Converting...",
                                    WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 590, 110, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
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

// Waits for the process while answering messages sent to the dialog.
DWORD WaitAnswering(HANDLE process)
{
    for (;;)
    {
        DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            break;
        PumpMessages();
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    return exitCode;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

DWORD ConvertTrack(const ProgressDialog& dialog, const std::wstring& runner, const std::wstring& options,
                   const std::wstring& source, const std::wstring& destination, int index, int count)
{
    wchar_t title[128];
    swprintf(title, 128, L"Converting track %d of %d", index, count);
    SetWindowTextW(dialog.window, title);
    SetWindowTextW(dialog.sourceField, source.c_str());
    SetWindowTextW(dialog.destinationField, destination.c_str());
    PumpMessages();

    std::wstring line = Quoted(runner) + L" " + (options.empty() ? L"" : options + L" ") + L"-i " + Quoted(source) +
                        L" -o " + Quoted(destination);
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return GetLastError() + 1000000;
    CloseHandle(process.hThread);
    DWORD exitCode = WaitAnswering(process.hProcess);
    CloseHandle(process.hProcess);
    return exitCode;
}

} // namespace

int wmain(int argumentCount, wchar_t** arguments)
{
    if (argumentCount < 2)
    {
        std::fprintf(stderr, "usage: StandInConverter RUNNER [--pass \"OPTIONS\"] SOURCE DEST ...\n");
        return 2;
    }
    std::wstring runner = arguments[1];
    int next = 2;
    std::wstring options;
    if (next + 1 < argumentCount && std::wstring(arguments[next]) == L"--pass")
    {
        options = arguments[next + 1];
        next += 2;
    }
    int count = (argumentCount - next) / 2;
    ProgressDialog dialog = CreateProgressDialog();
    int failures = 0;
    for (int index = 0; index < count; ++index)
    {
        const wchar_t* source = arguments[next + 2 * index];
        const wchar_t* destination = arguments[next + 2 * index + 1];
        LARGE_INTEGER start, end, frequency;
        QueryPerformanceCounter(&start);
        DWORD exitCode = ConvertTrack(dialog, runner, options, source, destination, index + 1, count);
        QueryPerformanceCounter(&end);
        QueryPerformanceFrequency(&frequency);
        double milliseconds = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                              static_cast<double>(frequency.QuadPart);
        std::printf("track %d: exit code %lu after %.1f ms\n", index + 1, static_cast<unsigned long>(exitCode),
                    milliseconds);
        std::fflush(stdout);
        failures += exitCode != 0;
    }
    DestroyWindow(dialog.window);
    return failures == 0 ? 0 : 1;
}

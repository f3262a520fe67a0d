// See processes.h.
#include "support/processes.h"

#include "link/link.h"
#include "support/test_folder.h"

#include <vector>

// In characters: room for the longest path Windows allows, with its terminator.
enum : DWORD
{
    LONG_PATH_TEXT = 32768,
};

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// An empty `workingFolder` means the program's own folder. Returns null if the start fails;
// otherwise the caller must close the handle.
HANDLE StartProgramWide(const std::wstring& folder, const std::wstring& exe, const std::wstring& arguments,
                        const std::wstring& workingFolder)
{
    // Quoting keeps a folder with spaces in one piece: C:\a b, x.exe and -v give "C:\a b\x.exe"
    // -v. The arguments are passed on unquoted, so the caller quotes them where needed.
    std::wstring line = Quoted(folder + L"\\" + exe) + (arguments.empty() ? L"" : L" " + arguments);
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy
    // instead of the string's own storage.
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const std::wstring& current = workingFolder.empty() ? folder : workingFolder;
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, current.c_str(), &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

HANDLE StartProgram(const std::string& folder, const std::string& exe, const std::string& arguments)
{
    std::string line = Quoted(JoinPath(folder, exe)) + (arguments.empty() ? "" : " " + arguments);
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// `startTick` is read by the caller before the launch, so the elapsed time includes starting the
// program. The handle stays the caller's to close.
ProcessResult WaitForProgram(HANDLE process, DWORD startTick, DWORD timeoutMs)
{
    ProcessResult result = {};
    result.finished = WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    // Taken before any forced end, so it measures the run or the time-out alone.
    result.elapsedMs = GetTickCount() - startTick;
    if (!result.finished)
        TerminateProcess(process, 999);
    GetExitCodeProcess(process, &result.exitCode);
    return result;
}

ProcessResult RunRunner(const std::string& folder, const std::string& arguments, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    HANDLE process = StartProgram(folder, "TrellvaneP.exe", arguments);
    // A failed start also reports `finished` as false; its elapsed time of 0 marks it off from a
    // run that timed out.
    if (process == nullptr)
        return ProcessResult{999, 0, false};
    ProcessResult result = WaitForProgram(process, start, timeoutMs);
    CloseHandle(process);
    return result;
}

ProcessResult RunRunnerWide(const std::string& folder, const std::wstring& arguments,
                            const std::wstring& workingFolder, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    HANDLE process = StartProgramWide(Wide(folder), L"TrellvaneP.exe", arguments, workingFolder);
    if (process == nullptr)
        return ProcessResult{999, 0, false};
    ProcessResult result = WaitForProgram(process, start, timeoutMs);
    CloseHandle(process);
    return result;
}

// Looks before checking the clock, so a window already there is returned even with a time-out of
// 0. Null means that none appeared in time.
HWND WaitForMonitorWindow(DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        HWND window = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        if (window != nullptr || GetTickCount() - start > timeoutMs)
            return window;
        Sleep(50);
    }
}

void CloseMonitors()
{
    // Each pass deals with one window, so several monitors are closed in turn; the limit of 20
    // keeps a window that will not go from looping forever.
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        HWND window = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        if (window == nullptr)
            return;
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        // Opened before WM_CLOSE is posted: once the monitor exits, its id may no longer lead to
        // it, whereas an open handle still does.
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, processId);
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (process != nullptr)
        {
            if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0)
                TerminateProcess(process, 999);
            // Returns at once after a normal exit. After TerminateProcess, which does not wait, it
            // gives the process time to be really gone before the next search.
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
}

namespace {

// Process ids are reused: an id written down earlier may by now belong to
// any program, such as a test running beside this one.
bool RunsImage(HANDLE process, const std::wstring& image)
{
    wchar_t path[LONG_PATH_TEXT];
    // In characters; the call replaces the buffer's size with the path's length, which the
    // comparison then uses.
    DWORD length = LONG_PATH_TEXT;
    if (!QueryFullProcessImageNameW(process, 0, path, &length))
        return false;
    // Compares the full path without regard to case, so `image` must be a whole path; a bare file
    // name never matches.
    return CompareStringOrdinal(path, static_cast<int>(length), image.c_str(), static_cast<int>(image.size()), TRUE) ==
           CSTR_EQUAL;
}

} // namespace

void EndProcessById(DWORD processId, const std::wstring& image)
{
    // The open handle keeps the id from being reused between the image check and the termination,
    // so the process checked is the one ended.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return;
    if (RunsImage(process, image))
    {
        TerminateProcess(process, 999);
        // Termination completes later than the call, so this waits up to 5 seconds for the process
        // to be gone before returning.
        WaitForSingleObject(process, 5000);
    }
    CloseHandle(process);
}

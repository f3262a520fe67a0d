// See bench_support.h.
#include "bench_support.h"

#include <algorithm>

std::string BesideThisProgram(const char* name)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

// Ticks divided by ticks per second: 5,000,000 ticks at 10 MHz give 0.5.
double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Keeps a path with spaces together as one argument; the text must hold no quote of its own.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Runs a command line to its end with standard output into the file
// `outputPath` if given, else, like standard error, to nowhere. A file
// rather than a pipe: the monitor that the runner starts may inherit the
// handle and would keep a pipe open after the converter has ended.
bool Run(const std::string& folder, std::string commandLine, const std::string& outputPath)
{
    // TRUE lets the child inherit the handles opened with this; the startup handles would be of no
    // use to it otherwise.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE nowhere = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    // CREATE_ALWAYS empties the file first, so no output of an earlier run is left in it.
    HANDLE output = outputPath.empty() ? nowhere
                                       : CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = nowhere;
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  folder.c_str(), &startup, &process) != FALSE;
    // Without an output path both names hold the same handle, which must be closed only once.
    if (output != nowhere)
        CloseHandle(output);
    CloseHandle(nowhere);
    if (!started)
        return false;
    // Waits for this process alone, not for those it starts. The exit code is not looked at, so
    // true means only that it started and ended.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    char buffer[4096];
    DWORD count = 0;
    // The end of the file shows as a successful read of 0 bytes. A file that can't be opened gives
    // an empty string, like an empty one.
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return bytes;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    // Needs at least one value. Four values give middle = 2, hence the mean of sorted items 1 and
    // 2.
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

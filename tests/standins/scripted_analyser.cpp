// A stand-in for auCDtect.exe that keeps the analyser's contract and does
// what a script tells it. The script is the "track": the file named by the
// last argument, so a test controls the analyser through the source path the
// runner passes on. One directive per line:
//
//   err TEXT          write TEXT to standard error, in one write
//   out TEXT          write TEXT to standard output, in one write
//   outrep N TEXT     write TEXT to standard output N times, one write each
//   progress          progress lines for 0 to 100 per cent on standard error
//   report KIND [P]   a report of the real analyser's shape on standard
//                     output; KIND is cdda, mpeg, unqualified or none
//   args              write "Command line: " and the command line received
//   args-utf8         the same, from the UTF-16 command line, in UTF-8
//   argc              write "Arguments: " and the number of arguments
//   title             write "Monitor title: " and the monitor's window title
//   title-utf8        the same, from the UTF-16 title, in UTF-8
//   pid FILE          write the analyser's process id into FILE
//   exe               write "Program: " and the full path of this program
//   hold MS FILE      start a child of this program that keeps both output
//                     streams open for MS milliseconds, writing nothing, and
//                     write the child's process id into FILE
//   holds VALUE NAME  write "Holds VALUE: yes" when the handle VALUE (decimal)
//                     of this process is the named event NAME, ": no" when
//                     it is not, ": unknown" when that cannot be told
//   sleep MS          pause
//   await MS FILE     pause until FILE exists, at most MS milliseconds: a
//                     test holds a track open until it has seen what it
//                     waits for, whatever the machine's speed
//   cpu MS            compute until this process has used MS of processor
//                     time, as a real analysis does
//   close err|out     close that stream
//   exit CODE         end with that code
//
// TEXT takes the escapes \r \n \t \\ and \xHH. Without a script it writes a
// CDDA report for the named file.
//
// Installed as auCDtect.exe it is an 8-bit program like the real one: it
// opens the script by its ANSI argument. Installed as TrellvaneA.exe it
// stands in for our own analyser, which reads its command line in UTF-16,
// and opens the script by its UTF-16 argument.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

HANDLE g_output = nullptr;
HANDLE g_error = nullptr;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Unescape(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            bytes += text[i];
            continue;
        }
        char next = text[++i];
        if (next == 'r')
            bytes += '\r';
        else if (next == 'n')
            bytes += '\n';
        else if (next == 't')
            bytes += '\t';
        else if (next == 'x' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            bytes += next;
    }
    return bytes;
}

void Write(HANDLE stream, const std::string& bytes)
{
    DWORD written = 0;
    if (stream != nullptr)
        WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void WriteProgress()
{
    for (int percent = 0; percent <= 100; percent += 10)
        Write(g_error, "Track analysis: " + std::to_string(percent) + "%\r\n");
}

std::string FileName(const std::string& path)
{
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void WriteReport(const std::string& kind, int probability, const std::string& source)
{
    std::string report =
        "Scripted analyser, a Trellvane test stand-in\r\n"
        "\r\n"
        "Processing file: [" + FileName(source) + "]\r\n"
        "\r\n"
        "Upper edge of the spectrum, on average: 21035 Hz\r\n"
        "Spread of that edge: 148 Hz\r\n"
        "Samples read: 11907000\r\n" +
        std::string(60, '-') + "\r\n";
    if (kind == "cdda")
        report += "This track looks like CDDA with probability " + std::to_string(probability) + "%\r\n";
    else if (kind == "mpeg")
        report += "This track looks like MPEG with probability " + std::to_string(probability) + "%\r\n";
    else if (kind == "unqualified")
        report += "Could not qualify the source of this track.\r\n";
    Write(g_output, report);
}

std::string Utf8(const wchar_t* text)
{
    char bytes[4000] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    return bytes;
}

// The last argument in UTF-16, as our own analyser reads it.
std::wstring WideLastArgument()
{
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring last = words != nullptr && count > 1 ? words[count - 1] : L"";
    LocalFree(words);
    return last;
}

bool IsOwnAnalyser()
{
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = std::wcsrchr(path, L'\\');
    return name != nullptr && lstrcmpiW(name + 1, L"TrellvaneA.exe") == 0;
}

// Whether the handle "VALUE NAME" names stands for the named event NAME.
std::string HoldsEvent(const std::string& rest)
{
    std::size_t split = rest.find(' ');
    if (split == std::string::npos)
        return "unknown";
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(std::atoll(rest.substr(0, split).c_str())));
    typedef BOOL(WINAPI * CompareHandles)(HANDLE, HANDLE);
    CompareHandles compare = reinterpret_cast<CompareHandles>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CompareObjectHandles")));
    HANDLE own = OpenEventA(SYNCHRONIZE, FALSE, rest.substr(split + 1).c_str());
    if (compare == nullptr || own == nullptr)
        return "unknown";
    bool same = compare(own, handle) != FALSE;
    CloseHandle(own);
    return same ? "yes" : "no";
}

// Processor time this process has used, in milliseconds.
ULONGLONG ProcessorMs()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (k.QuadPart + u.QuadPart) / 10000;
}

// The clock is read only every few tens of milliseconds of work: under Wine
// each reading is a call to the Wine server, which all processes share, and
// frequent calls would tie analysers that run side by side to each other.
void Compute(ULONGLONG milliseconds)
{
    ULONGLONG until = ProcessorMs() + milliseconds;
    volatile unsigned sum = 0;
    while (ProcessorMs() < until)
    {
        for (unsigned i = 0; i < 20000000; ++i)
            sum = sum * 31 + i;
    }
}

void AwaitFile(const std::string& rest)
{
    std::size_t split = rest.find(' ');
    if (split == std::string::npos)
        return;
    DWORD limit = static_cast<DWORD>(std::atol(rest.substr(0, split).c_str()));
    std::string file = rest.substr(split + 1);
    DWORD start = GetTickCount();
    while (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < limit)
        Sleep(50);
}

void CloseStream(HANDLE* stream)
{
    if (*stream != nullptr)
        CloseHandle(*stream);
    *stream = nullptr;
}

void WriteProcessId(const std::string& file, DWORD id)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out != nullptr)
    {
        std::fprintf(out, "%lu", static_cast<unsigned long>(id));
        std::fclose(out);
    }
}

// A child that inherits this program's standard streams and only waits, as
// a helper process an analyser leaves behind would.
void StartHoldingChild(const std::string& rest)
{
    std::size_t split = rest.find(' ');
    std::string milliseconds = rest.substr(0, split);
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = std::string("\"") + self + "\" --hold " + milliseconds;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = g_output;
    startup.hStdError = g_error;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessA(self, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &child))
        return;
    if (split != std::string::npos)
        WriteProcessId(rest.substr(split + 1), child.dwProcessId);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

// Runs one directive; returns false when the script ends the program.
bool RunDirective(const std::string& line, const std::string& source, int* exitCode)
{
    std::size_t blank = line.find(' ');
    std::string verb = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (verb == "err")
        Write(g_error, Unescape(rest));
    else if (verb == "out")
        Write(g_output, Unescape(rest));
    else if (verb == "outrep")
    {
        std::size_t split = rest.find(' ');
        long count = std::atol(rest.substr(0, split).c_str());
        std::string text = Unescape(split == std::string::npos ? std::string() : rest.substr(split + 1));
        for (long i = 0; i < count; ++i)
            Write(g_output, text);
    }
    else if (verb == "progress")
        WriteProgress();
    else if (verb == "report")
    {
        std::size_t split = rest.find(' ');
        int probability = split == std::string::npos ? 0 : std::atoi(rest.substr(split + 1).c_str());
        WriteReport(rest.substr(0, split), probability, source);
    }
    else if (verb == "args")
        Write(g_output, std::string("Command line: ") + GetCommandLineA() + "\r\n");
    else if (verb == "args-utf8")
        Write(g_output, "Command line: " + Utf8(GetCommandLineW()) + "\r\n");
    else if (verb == "argc")
        Write(g_output, "Arguments: " + std::to_string(__argc) + "\r\n");
    else if (verb == "title")
    {
        char title[1000] = "";
        GetWindowTextA(FindWindowA("TRELLVANEG", nullptr), title, sizeof title);
        Write(g_output, std::string("Monitor title: ") + title + "\r\n");
    }
    else if (verb == "title-utf8")
    {
        wchar_t title[1000] = L"";
        GetWindowTextW(FindWindowW(L"TRELLVANEG", nullptr), title, 1000);
        Write(g_output, "Monitor title: " + Utf8(title) + "\r\n");
    }
    else if (verb == "pid")
        WriteProcessId(rest, GetCurrentProcessId());
    else if (verb == "exe")
    {
        char self[MAX_PATH] = "";
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        Write(g_output, std::string("Program: ") + self + "\r\n");
    }
    else if (verb == "hold")
        StartHoldingChild(rest);
    else if (verb == "holds")
        Write(g_output, "Holds " + rest.substr(0, rest.find(' ')) + ": " + HoldsEvent(rest) + "\r\n");
    else if (verb == "sleep")
        Sleep(static_cast<DWORD>(std::atol(rest.c_str())));
    else if (verb == "await")
        AwaitFile(rest);
    else if (verb == "cpu")
        Compute(static_cast<ULONGLONG>(std::atol(rest.c_str())));
    else if (verb == "close")
        CloseStream(rest == "err" ? &g_error : &g_output);
    else if (verb == "exit")
    {
        *exitCode = std::atoi(rest.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    g_output = GetStdHandle(STD_OUTPUT_HANDLE);
    g_error = GetStdHandle(STD_ERROR_HANDLE);
    if (argumentCount == 3 && std::strcmp(arguments[1], "--hold") == 0)
    {
        Sleep(static_cast<DWORD>(std::atol(arguments[2])));
        return 0;
    }
    std::string source = argumentCount > 1 ? arguments[argumentCount - 1] : "";
    int exitCode = 0;

    FILE* script = IsOwnAnalyser() ? _wfopen(WideLastArgument().c_str(), L"rb") : std::fopen(source.c_str(), "rb");
    if (script == nullptr)
    {
        WriteProgress();
        WriteReport("cdda", 97, source);
        return 0;
    }
    char buffer[70000];
    while (std::fgets(buffer, sizeof buffer, script) != nullptr)
    {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!RunDirective(line, source, &exitCode))
            break;
    }
    std::fclose(script);
    return exitCode;
}

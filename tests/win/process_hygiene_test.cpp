// What the runner leaves behind in the host's world: the monitor it starts
// holds none of the converter's handles, folders or jobs, and no analyser
// outlives its runner, however the runner ends.
#include "support/runner_fixture.h"

#include "common/case_name.h"
#include "link/link.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cwctype>
#include <string>

namespace {

// Starts the runner as a converter does: with its own standard handles, in
// its own working folder, and suspended, so that the caller can put it in a
// job first. The caller resumes it and closes the handles.
PROCESS_INFORMATION StartRunnerAsHost(const std::string& folder, const std::string& arguments,
                                      const std::string& workingFolder, HANDLE input, HANDLE output)
{
    std::string line = Quoted(JoinPath(folder, "TrellvaneP.exe")) + " " + arguments;
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                   workingFolder.c_str(), &startup, &process);
    return process;
}

// A pipe whose `childEnd` is inheritable and whose other end is not.
void MakeHostPipe(HANDLE* readEnd, HANDLE* writeEnd, bool childReads)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    ASSERT_TRUE(CreatePipe(readEnd, writeEnd, &inheritable, 0));
    SetHandleInformation(childReads ? *writeEnd : *readEnd, HANDLE_FLAG_INHERIT, 0);
}

// Whether the pipe has lost every writer, waiting up to `timeoutMs` for it.
bool PipeEndsWithin(HANDLE readEnd, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            return GetLastError() == ERROR_BROKEN_PIPE;
        if (available > 0)
        {
            char drained[256];
            DWORD count = 0;
            ReadFile(readEnd, drained, sizeof drained, &count, nullptr);
        }
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
}

// The working folder of another process, read from its process parameters.
std::wstring WorkingFolderOf(HANDLE process)
{
    PROCESS_BASIC_INFORMATION basic = {};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0)
        return L"?";
    // Offsets of the process parameters in the PEB, and of the current
    // folder's path in them; the monitor has the test's own width.
    const bool wide = sizeof(void*) == 8;
    const SIZE_T PARAMETERS_OFFSET = wide ? 0x20 : 0x10, CURRENT_FOLDER_OFFSET = wide ? 0x38 : 0x24;
    char* parameters = nullptr;
    UNICODE_STRING folder = {};
    SIZE_T count = 0;
    if (!ReadProcessMemory(process, static_cast<char*>(static_cast<void*>(basic.PebBaseAddress)) + PARAMETERS_OFFSET,
                           &parameters, sizeof parameters, &count) ||
        !ReadProcessMemory(process, parameters + CURRENT_FOLDER_OFFSET, &folder, sizeof folder, &count))
        return L"?";
    std::wstring text(folder.Length / sizeof(wchar_t), L'\0');
    if (!text.empty() && !ReadProcessMemory(process, folder.Buffer, &text[0], folder.Length, &count))
        return L"?";
    return text;
}

std::wstring FolderKey(std::wstring folder)
{
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    for (wchar_t& c : folder)
        c = static_cast<wchar_t>(std::towlower(c));
    return folder;
}

HANDLE OpenMonitorProcess(DWORD access)
{
    HWND monitor = WaitForMonitorWindow(15000);
    DWORD processId = 0;
    GetWindowThreadProcessId(monitor, &processId);
    return monitor == nullptr ? nullptr : OpenProcess(access, FALSE, processId);
}

// How many analysers started by this runner still run.
int AnalysersOf(DWORD runnerId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    {
        if (entry.th32ParentProcessID == runnerId && lstrcmpiA(entry.szExeFile, "auCDtect.exe") == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

TEST_F(RunnerTest, MonitorHoldsNoneOfTheHostsPipesNorItsFolder)
{
    PrepareTrack("progress\nreport cdda 97\n", WITH_MONITOR | WITH_ANALYSER);
    const std::string destination = JoinPath(folder_, "destination");
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    MakeHostPipe(&inputRead, &inputWrite, true);
    MakeHostPipe(&outputRead, &outputWrite, false);

    PROCESS_INFORMATION runner = StartRunnerAsHost(
        folder_, "-i " + Quoted(Track()) + " -o " + Quoted(JoinPath(destination, "report.out")), destination,
        inputRead, outputWrite);
    ASSERT_NE(runner.hProcess, nullptr);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    ResumeThread(runner.hThread);
    ProcessResult result = WaitForProgram(runner.hProcess, GetTickCount(), 60000);
    CloseHandle(runner.hThread);
    CloseHandle(runner.hProcess);
    ASSERT_EQ(result.exitCode, 0u);

    HANDLE monitor = OpenMonitorProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
    ASSERT_NE(monitor, nullptr) << "the runner started the monitor";
    EXPECT_TRUE(PipeEndsWithin(outputRead, 1000)) << "the monitor holds the host's output pipe";
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(inputWrite, "x", 1, &written, nullptr)) << "the monitor holds the host's input pipe";
    EXPECT_EQ(FolderKey(WorkingFolderOf(monitor)), FolderKey(Wide(folder_)));
    EXPECT_TRUE(MoveFileA(destination.c_str(), (destination + "-renamed").c_str())) << GetLastError();
    CloseHandle(monitor);
    CloseHandle(inputWrite);
    CloseHandle(outputRead);
}

// A handle the converter lets the runner inherit (here a signalled event)
// does not reach the analyser, which gets its two pipe ends only.
TEST_F(RunnerTest, AnalyserInheritsOnlyItsPipeEnds)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    const std::string name = "Local\\TrellvaneInheritProbe" + std::to_string(GetCurrentProcessId());
    HANDLE hostHandle = CreateEventA(&inheritable, TRUE, TRUE, name.c_str());
    ASSERT_NE(hostHandle, nullptr);
    const std::string value = std::to_string(reinterpret_cast<INT_PTR>(hostHandle));
    PrepareTrack("holds " + value + " " + name + "\nreport cdda 97\n");

    PROCESS_INFORMATION runner = StartRunnerAsHost(folder_, TrackArguments(), folder_, nullptr, nullptr);
    ASSERT_NE(runner.hProcess, nullptr);
    ResumeThread(runner.hThread);
    ProcessResult result = WaitForProgram(runner.hProcess, GetTickCount(), 60000);
    CloseHandle(runner.hThread);
    CloseHandle(runner.hProcess);
    CloseHandle(hostHandle);

    ASSERT_EQ(result.exitCode, 0u);
    const std::string report = ReadBytes(Report());
    if (report.rfind("          Holds " + value + ": unknown", 0) == 0)
        GTEST_SKIP() << "the platform cannot compare handles";
    EXPECT_EQ(report.rfind("          Holds " + value + ": no\r\n", 0), 0u) << report;
}

struct JobCase
{
    const char* label;
    bool breakawayAllowed;
};

void PrintTo(const JobCase& c, std::ostream* out)
{
    *out << c.label;
}

const JobCase JOB_CASES[] = {
    {"breakaway allowed", true},
    {"breakaway refused", false},
};

class MonitorJobTest : public RunnerTest, public testing::WithParamInterface<JobCase>
{
};

// The host runs the runner in a job that ends everything in it when the host
// closes it. The monitor leaves that job where the job lets it, and then
// lives on; where the job keeps it, it still starts, inside.
TEST_P(MonitorJobTest, MonitorLeavesTheHostsJobWhereAllowed)
{
    const JobCase& c = GetParam();
    PrepareTrack("progress\nreport cdda 97\n", WITH_MONITOR | WITH_ANALYSER);
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (c.breakawayAllowed ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : 0);
    ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));

    PROCESS_INFORMATION runner = StartRunnerAsHost(folder_, TrackArguments(), folder_, nullptr, nullptr);
    ASSERT_NE(runner.hProcess, nullptr);
    ASSERT_TRUE(AssignProcessToJobObject(job, runner.hProcess));
    ResumeThread(runner.hThread);
    ProcessResult result = WaitForProgram(runner.hProcess, GetTickCount(), 60000);
    CloseHandle(runner.hThread);
    CloseHandle(runner.hProcess);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_NE(ReadBytes(Report()).find("CDDA with probability 97%"), std::string::npos);

    HANDLE monitor = OpenMonitorProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE);
    ASSERT_NE(monitor, nullptr) << "the runner started the monitor";
    BOOL inJob = TRUE;
    ASSERT_TRUE(IsProcessInJob(monitor, job, &inJob)) << GetLastError();
    EXPECT_EQ(inJob != FALSE, !c.breakawayAllowed);

    CloseHandle(job);
    EXPECT_EQ(WaitForSingleObject(monitor, 2000) == WAIT_TIMEOUT, c.breakawayAllowed)
        << "the monitor lives on exactly when it left the job";
    CloseHandle(monitor);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonitorJobTest, testing::ValuesIn(JOB_CASES), LabelName());

struct AnalyserEndCase
{
    const char* label;
    bool reportFolderMissing; // the runner ends with exit code 10
    bool killRunner;          // the test ends the runner during the run
    DWORD exitCode;
};

void PrintTo(const AnalyserEndCase& c, std::ostream* out)
{
    *out << c.label;
}

const AnalyserEndCase ANALYSER_END_CASES[] = {
    {"report file not created", true, false, 10},
    {"runner ended from outside", false, true, 999},
};

class AnalyserEndTest : public RunnerTest, public testing::WithParamInterface<AnalyserEndCase>
{
};

// The analyser would run for 15 s; it must not outlive its runner.
TEST_P(AnalyserEndTest, NoAnalyserOutlivesItsRunner)
{
    const AnalyserEndCase& c = GetParam();
    PrepareTrack("");
    const std::string pidFile = JoinPath(folder_, "analyser-pid.txt");
    WriteBytes(Track(), "pid " + pidFile + "\nprogress\nsleep 15000\nreport cdda 97\n");
    const std::string report = c.reportFolderMissing ? JoinPath(folder_, "missing\\report.out") : Report();

    PROCESS_INFORMATION runner =
        StartRunnerAsHost(folder_, "-i " + Quoted(Track()) + " -o " + Quoted(report), folder_, nullptr, nullptr);
    ASSERT_NE(runner.hProcess, nullptr);
    ResumeThread(runner.hThread);
    CloseHandle(runner.hThread);
    if (c.killRunner)
    {
        for (int wait = 0; wait < 300 && !FileExists(pidFile); ++wait)
            Sleep(50);
        ASSERT_TRUE(FileExists(pidFile)) << "the analyser started";
        ASSERT_EQ(AnalysersOf(runner.dwProcessId), 1) << "the analyser is seen while it runs";
        TerminateProcess(runner.hProcess, 999);
    }
    ProcessResult result = WaitForProgram(runner.hProcess, GetTickCount(), 60000);
    CloseHandle(runner.hProcess);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, c.exitCode);

    Sleep(1000);
    EXPECT_EQ(AnalysersOf(runner.dwProcessId), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnalyserEndTest, testing::ValuesIn(ANALYSER_END_CASES), LabelName());

} // namespace

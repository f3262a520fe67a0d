// Starts the analyser on pipes and its report file; the relay of what it
// writes, to the monitor and into the report file, is in run_relay.h.
#include "analyser_run.h"

#include "analyser_process.h"
#include "analyser_watchdog.h"
#include "report_file.h"
#include "run_relay.h"
#include "scoped_handle.h"
#include "link/link.h"
#include "link/long_path_win.h"

#include <cstring>
#include <cwchar>

namespace {

// The runner only writes the report file. FILE_ALL_ACCESS would ask for the
// rights to change its permissions and owner too, which a user who may
// replace a file in a folder need not have.
const DWORD REPORT_FILE_ACCESS = GENERIC_WRITE;

// Only the ends the analyser writes to are inheritable: were the read ends
// inherited too, the analyser would hold a reader of its own output and
// block instead of failing once the runner is gone.
bool CreateOutputPipe(ScopedHandle* readEnd, ScopedHandle* writeEnd)
{
    if (!CreatePipe(readEnd->Receive(), writeEnd->Receive(), nullptr, 0))
        return false;
    return SetHandleInformation(writeEnd->Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != FALSE;
}

// The analyser's start-up record: its two pipe ends as standard output and
// error, no standard input, and the list of the only handles it inherits. Of
// the runner's inheritable handles, among them whatever the converter handed
// the runner, only the two pipe ends go to it. Returns the creation flags:
// started suspended, so that it is in its job before it runs (see
// PutAnalyserInJob), and without a console: its output goes to the pipes
// only, and a console of its own would cost a console host process per track
// (under Wine a whole process start, a tenth of a second of processor time).
template <typename StartupInfoEx>
DWORD PrepareAnalyserStartup(StartupInfoEx* startup, HANDLE output, HANDLE error, const InheritedHandleList& inherited)
{
    startup->StartupInfo.cb = sizeof *startup;
    startup->StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup->StartupInfo.hStdInput = nullptr;
    startup->StartupInfo.hStdOutput = output;
    startup->StartupInfo.hStdError = error;
    startup->lpAttributeList = inherited.Get();
    DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED;
    if (startup->lpAttributeList != nullptr)
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    else
        startup->StartupInfo.cb = sizeof startup->StartupInfo;
    return flags;
}

// Either analyser is named by its full path, so that no other program of
// that name is ever started in its place. The outside analyser's 8-bit
// command line was widened from the ANSI code page, as CreateProcessA would
// have done, and it reads it back in that code page.
bool StartAnalyser(const AnalyserCommand& command, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
{
    if (command.applicationPath[0] == L'\0')
        return false;
    wchar_t commandLine[LINK_TEXT_CAPACITY];
    std::wcscpy(commandLine, command.wideCommandLine);
    InheritedHandleList inherited(output, error);
    STARTUPINFOEXW startup = {};
    DWORD flags = PrepareAnalyserStartup(&startup, output, error, inherited);
    return CreateProcessW(command.applicationPath, commandLine, nullptr, nullptr, TRUE, flags, nullptr, L".",
                          &startup.StartupInfo, process) != FALSE;
}

} // namespace

HANDLE CreateReportFile(const wchar_t* destinationPath)
{
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(destinationPath, usable, LONG_PATH_CAPACITY);
    return CreateFileW(usable, REPORT_FILE_ACCESS, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int RunAnalyser(const AnalyserCommand& command, const wchar_t* destinationPath)
{
    ScopedHandle outputRead, outputWrite, errorRead, errorWrite;
    if (!CreateOutputPipe(&outputRead, &outputWrite) || !CreateOutputPipe(&errorRead, &errorWrite))
        return EXIT_FAILED;

    // Held to the end of the run: closing it, here or by the runner's end of
    // any kind, ends an analyser that still runs.
    ScopedHandle analyserJob(CreateAnalyserJob());
    PROCESS_INFORMATION process = {};
    if (!StartAnalyser(command, outputWrite.Get(), errorWrite.Get(), &process))
        return EXIT_ANALYSER_NOT_STARTED;
    ScopedHandle analyserProcess(process.hProcess);
    ScopedHandle analyserThread(process.hThread);
    PutAnalyserInJob(analyserJob.Get(), process);
    // From here on only the analyser holds the write ends, so each pipe ends
    // when the analyser closes it or ends.
    errorWrite.Close();
    outputWrite.Close();

    ScopedHandle reportFile(CreateReportFile(destinationPath));
    if (!reportFile.IsValid())
        return EXIT_REPORT_NOT_CREATED;

    ReportFile report;
    StartReportFile(&report, reportFile.Get());
    StartAnalyserWatchdog(analyserProcess.Get(), analyserJob.Get());

    RelayRun(RunPipes{&report, errorRead.Get(), outputRead.Get()}, destinationPath);
    return report.failed ? EXIT_REPORT_NOT_WRITTEN : EXIT_ANALYSED;
}

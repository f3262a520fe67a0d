// Starts the analyser on pipes, relays what it writes to the monitor and
// writes its report into the destination file.
//
// Standard error is read to its end before any report line is relayed, so
// that the monitor gets every progress message first. Standard output is read
// meanwhile on another thread (output_queue.h) and held until then.
#include "analyser_run.h"

#include "analyser_output.h"
#include "analyser_process.h"
#include "line_splitter.h"
#include "monitor_link.h"
#include "output_queue.h"
#include "scoped_handle.h"
#include "link/long_path_win.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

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
// PutAnalyserInJob).
template <typename StartupInfoEx>
DWORD PrepareAnalyserStartup(StartupInfoEx* startup, HANDLE output, HANDLE error, const InheritedHandleList& inherited)
{
    startup->StartupInfo.cb = sizeof *startup;
    startup->StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup->StartupInfo.hStdInput = nullptr;
    startup->StartupInfo.hStdOutput = output;
    startup->StartupInfo.hStdError = error;
    startup->lpAttributeList = inherited.Get();
    DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED;
    if (startup->lpAttributeList != nullptr)
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    else
        startup->StartupInfo.cb = sizeof startup->StartupInfo;
    return flags;
}

// Our own analyser reads its command line in UTF-16 and is named by its full
// path, so that no other program of that name is ever started in its place.
bool StartOwnAnalyser(const AnalyserCommand& command, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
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

bool StartAnalyser(const AnalyserCommand& command, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
{
    if (command.ownAnalyser)
        return StartOwnAnalyser(command, output, error, process);
    char commandLine[LINK_TEXT_CAPACITY];
    std::strcpy(commandLine, command.ansiCommandLine);
    InheritedHandleList inherited(output, error);
    STARTUPINFOEXA startup = {};
    DWORD flags = PrepareAnalyserStartup(&startup, output, error, inherited);
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, flags, nullptr, ".", &startup.StartupInfo,
                          process) != FALSE;
}

void HandleErrorLine(char* line, void*)
{
    RelayProgress(line);
}

struct ReportState
{
    HANDLE reportFile;
    bool verdictFound;
};

void HandleReportLine(char* line, void* context)
{
    ReportState* report = static_cast<ReportState*>(context);
    IndentLine(line);
    SendReportLine(line);
    if (!report->verdictFound)
        report->verdictFound = DetectVerdict(line);
    AppendLineEnd(line);
    DWORD written = 0;
    WriteFile(report->reportFile, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

void DrainPipe(HANDLE pipe, LineSplitter* splitter)
{
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr))
        FeedLineSplitter(splitter, buffer, count);
}

// One line of the runner's own in the monitor's log, after the last line
// relayed; it goes neither into the report file nor to the verdict search.
void ReportDroppedOutput(unsigned long long dropped)
{
    char line[LINK_TEXT_CAPACITY];
    std::snprintf(line, sizeof line,
                  "TrellvaneP: more than %u bytes of the analyser's output waited to be relayed; the last %llu "
                  "bytes were dropped and are not in the report file.",
                  static_cast<unsigned>(OUTPUT_HELD_MAX), dropped);
    SendReportLine(line);
}

void DrainQueue(OutputQueue* queue, LineSplitter* splitter)
{
    std::string chunk;
    while (TakeOutputChunk(queue, &chunk))
        FeedLineSplitter(splitter, chunk.data(), chunk.size());
    unsigned long long dropped = FinishOutputQueue(queue);
    if (dropped > 0)
        ReportDroppedOutput(dropped);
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

    OutputQueue queue;
    bool outputQueued = StartOutputQueue(&queue, outputRead.Get());

    SendTrackStart();

    LineSplitter splitter;
    StartLineSplitter(&splitter, STDERR_LINE_MAX, HandleErrorLine, nullptr);
    DrainPipe(errorRead.Get(), &splitter);

    ReportState report = {reportFile.Get(), false};
    StartLineSplitter(&splitter, STDOUT_LINE_MAX, HandleReportLine, &report);
    if (outputQueued)
        DrainQueue(&queue, &splitter);
    else
        DrainPipe(outputRead.Get(), &splitter);

    if (!report.verdictFound)
        SendNoVerdict();
    return EXIT_ANALYSED;
}

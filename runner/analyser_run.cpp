// Starts the analyser on pipes, relays what it writes to the monitor and
// writes its report into the destination file.
//
// Standard error is read to its end before any report line is relayed, so
// that the monitor gets every progress message first. Standard output is read
// meanwhile on another thread (output_queue.h) and held until then.
#include "analyser_run.h"

#include "analyser_output.h"
#include "line_splitter.h"
#include "monitor_link.h"
#include "output_queue.h"
#include "scoped_handle.h"
#include "link/long_path_win.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Only the ends the analyser writes to are inheritable: were the read ends
// inherited too, the analyser would hold a reader of its own output and
// block instead of failing once the runner is gone.
bool CreateOutputPipe(ScopedHandle* readEnd, ScopedHandle* writeEnd)
{
    if (!CreatePipe(readEnd->Receive(), writeEnd->Receive(), nullptr, 0))
        return false;
    return SetHandleInformation(writeEnd->Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != FALSE;
}

// Our own analyser reads its command line in UTF-16 and is named by its full
// path, so that no other program of that name is ever started in its place.
bool StartOwnAnalyser(const AnalyserCommand& command, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
{
    if (command.applicationPath[0] == L'\0')
        return false;
    wchar_t commandLine[LINK_TEXT_CAPACITY];
    std::wcscpy(commandLine, command.wideCommandLine);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessW(command.applicationPath, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          L".", &startup, process) != FALSE;
}

bool StartAnalyser(const AnalyserCommand& command, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
{
    if (command.ownAnalyser)
        return StartOwnAnalyser(command, output, error, process);
    char commandLine[LINK_TEXT_CAPACITY];
    std::strcpy(commandLine, command.ansiCommandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, ".", &startup,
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

void DrainQueue(OutputQueue* queue, LineSplitter* splitter)
{
    std::string chunk;
    while (TakeOutputChunk(queue, &chunk))
        FeedLineSplitter(splitter, chunk.data(), chunk.size());
    FinishOutputQueue(queue);
}

} // namespace

HANDLE CreateReportFile(const wchar_t* destinationPath)
{
    wchar_t usable[LONG_PATH_CAPACITY];
    PathForFileCalls(destinationPath, usable, LONG_PATH_CAPACITY);
    return CreateFileW(usable, FILE_ALL_ACCESS, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int RunAnalyser(const AnalyserCommand& command, const wchar_t* destinationPath)
{
    ScopedHandle outputRead, outputWrite, errorRead, errorWrite;
    if (!CreateOutputPipe(&outputRead, &outputWrite) || !CreateOutputPipe(&errorRead, &errorWrite))
        return EXIT_FAILED;

    PROCESS_INFORMATION process = {};
    if (!StartAnalyser(command, outputWrite.Get(), errorWrite.Get(), &process))
        return EXIT_ANALYSER_NOT_STARTED;
    ScopedHandle analyserProcess(process.hProcess);
    ScopedHandle analyserThread(process.hThread);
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

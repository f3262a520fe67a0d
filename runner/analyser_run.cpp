// Starts the analyser on pipes, relays what it writes to the monitor and
// writes its report into the destination file.
//
// The converter may run several runners at once. Their analysers work side
// by side, but only one run at a time talks to the monitor (named_lock.h).
// While a run waits for the link it keeps reading both of its analyser's
// streams, so that the analyser never stalls on a full pipe, writes each
// report line to the report file as it comes, and holds what it will relay.
// Once it holds the link it sends the track's start, the held progress, the
// rest of standard error live, then the held report lines and the rest of
// standard output live: the monitor gets the messages of a run alone, in the
// same order, every progress message before the first report line. A run
// that waits too long for the link relays nothing and only writes its report.
//
// Standard output is read meanwhile on another thread (output_queue.h) and
// held there until standard error has ended.
#include "analyser_run.h"

#include "analyser_output.h"
#include "analyser_process.h"
#include "analyser_watchdog.h"
#include "line_splitter.h"
#include "monitor_link.h"
#include "named_lock.h"
#include "output_queue.h"
#include "report_file.h"
#include "scoped_handle.h"
#include "unbiased_clock.h"
#include "link/long_path_win.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

enum : DWORD
{
    // While waiting for the link, the streams are looked at this often.
    LINK_POLL_MS = 50,
};

// Where the lines of the run go.
enum RelayStage
{
    RELAY_HOLDING,  // waiting for the link: held, report lines also written
    RELAY_PROGRESS, // holding the link, standard error still open
    RELAY_LIVE,     // holding the link, standard error ended
    RELAY_NOTHING,  // gave up on the link: report lines are only written
};

struct RunRelay
{
    ReportFile* report;
    RelayStage stage;
    bool verdictFound;
    bool unwrittenSaid; // the monitor was told the report could not be written
    std::vector<long> heldProgress;
    std::vector<std::string> heldLines; // indented, already in the report file
    std::size_t heldBytes;
    // Past the bound on what is held, the rest of the report is dropped, as
    // the output queue drops it: neither relayed nor written.
    bool dropping;
    unsigned long long droppedBytes;
};

void HandleErrorLine(char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    if (relay->stage == RELAY_HOLDING)
    {
        if (IsProgressLine(line))
            relay->heldProgress.push_back(ExtractDigits(line));
    }
    else if (relay->stage != RELAY_NOTHING)
        RelayProgress(line);
}

// Tells the monitor, once, that the report file could not be written whole:
// before the verdict where it can, so that the line is part of the track's
// block in the log.
void SayIfReportUnwritten(RunRelay* relay)
{
    if (!relay->report->failed || relay->unwrittenSaid)
        return;
    char line[LINK_TEXT_CAPACITY];
    DescribeUnwrittenReport(*relay->report, line, sizeof line);
    SendReportLine(line);
    relay->unwrittenSaid = true;
}

void RelayReportLine(RunRelay* relay, const char* line)
{
    SendReportLine(line);
    if (relay->verdictFound)
        return;
    if (FindVerdictKind(line) != 0)
        SayIfReportUnwritten(relay);
    relay->verdictFound = DetectVerdict(line);
}

// Whether a line read while waiting for the link still fits the bound; the
// first that does not starts the drop.
bool HoldsWithinBound(RunRelay* relay, const char* line)
{
    std::size_t length = std::strlen(line);
    if (!relay->dropping && relay->heldBytes + length <= OUTPUT_HELD_MAX)
    {
        relay->heldBytes += length;
        return true;
    }
    relay->dropping = true;
    relay->droppedBytes += length + 2; // the analyser's line and its line end
    return false;
}

void HandleReportLine(char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    if ((relay->stage == RELAY_HOLDING || relay->dropping) && !HoldsWithinBound(relay, line))
        return;
    IndentLine(line);
    if (relay->stage == RELAY_HOLDING)
        relay->heldLines.emplace_back(line);
    // Written before it is relayed live, so that a failed write is known
    // before the verdict goes out.
    std::size_t length = std::strlen(line);
    AppendLineEnd(line);
    WriteReportBytes(relay->report, line, static_cast<DWORD>(std::strlen(line)));
    line[length] = '\0';
    if (relay->stage == RELAY_LIVE)
        RelayReportLine(relay, line);
}

// One of the analyser's two streams: read from its pipe here, or from the
// queue that a thread of its own fills.
struct AnalyserStream
{
    HANDLE pipe;
    OutputQueue* queue; // null: the pipe is read here
    LineSplitter splitter;
    bool ended;
    unsigned long long dropped; // by the queue, once it has ended
};

void DrainPipe(HANDLE pipe, LineSplitter* splitter)
{
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr))
    {
        NoteAnalyserOutput();
        FeedLineSplitter(splitter, buffer, count);
    }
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

// Reads the stream to its end.
void DrainStream(AnalyserStream* stream)
{
    if (stream->ended)
        return;
    if (stream->queue != nullptr)
    {
        std::string chunk;
        while (TakeOutputChunk(stream->queue, &chunk))
            FeedLineSplitter(&stream->splitter, chunk.data(), chunk.size());
        stream->dropped = FinishOutputQueue(stream->queue);
    }
    else
        DrainPipe(stream->pipe, &stream->splitter);
    stream->ended = true;
}

// Reads what the stream holds now, without waiting for more.
void PollStream(AnalyserStream* stream)
{
    if (stream->ended)
        return;
    if (stream->queue != nullptr)
    {
        std::string chunk;
        bool ended = false;
        while (PollOutputChunk(stream->queue, &chunk, &ended))
            FeedLineSplitter(&stream->splitter, chunk.data(), chunk.size());
        if (ended)
        {
            stream->dropped = FinishOutputQueue(stream->queue);
            stream->ended = true;
        }
        return;
    }
    for (;;)
    {
        DWORD available = 0;
        // A pipe that cannot be looked into has normally ended; reading it
        // through takes what is left and returns at once then.
        if (!PeekNamedPipe(stream->pipe, nullptr, 0, nullptr, &available, nullptr))
        {
            DrainStream(stream);
            return;
        }
        if (available == 0)
            return;
        char buffer[PIPE_READ_SIZE];
        DWORD count = 0;
        if (!ReadFile(stream->pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &count, nullptr))
        {
            stream->ended = true;
            return;
        }
        NoteAnalyserOutput();
        FeedLineSplitter(&stream->splitter, buffer, count);
    }
}

// Waits for the link, reading both streams meanwhile. False when the wait
// limit passed first.
bool WaitForLink(NamedLock* link, AnalyserStream* error, AnalyserStream* output)
{
    ULONGLONG started = UnbiasedMs();
    while (!link->Acquire(LINK_POLL_MS))
    {
        PollStream(error);
        PollStream(output);
        if (UnbiasedMs() - started >= LINK_WAIT_LIMIT_MS)
            return false;
    }
    return true;
}

// The runner's own line in the report when the watchdog had to end a silent
// analyser: written like a report line and, with the link held, relayed.
void ReportSilentAnalyser(RunRelay* relay)
{
    char line[LINK_TEXT_CAPACITY];
    std::snprintf(line, sizeof line,
                  "          TrellvaneP: the analyser wrote nothing for %lu seconds and was ended as hung; its "
                  "report is incomplete.",
                  static_cast<unsigned long>(ANALYSER_SILENCE_LIMIT_MS / 1000));
    if (relay->stage == RELAY_LIVE)
        SendReportLine(line);
    AppendLineEnd(line);
    WriteReportBytes(relay->report, line, static_cast<DWORD>(std::strlen(line)));
}

// What the runner itself has to say once both streams have ended.
void FinishReport(RunRelay* relay)
{
    if (StopAnalyserWatchdog() == ANALYSER_ENDED_SILENT)
        ReportSilentAnalyser(relay);
}

// With the link held: the whole run, in the order of a run alone.
void RelayRun(RunRelay* relay, AnalyserStream* error, AnalyserStream* output, const wchar_t* trackName)
{
    SendTrackName(trackName);
    for (long percent : relay->heldProgress)
        SendProgress(percent);
    relay->heldProgress.clear();
    relay->stage = RELAY_PROGRESS;
    DrainStream(error);

    for (const std::string& line : relay->heldLines)
        RelayReportLine(relay, line.c_str());
    relay->heldLines.clear();
    relay->stage = RELAY_LIVE;
    DrainStream(output);
    FinishReport(relay);
    unsigned long long dropped = relay->droppedBytes + output->dropped;
    if (dropped > 0)
        ReportDroppedOutput(dropped);
    SayIfReportUnwritten(relay);

    if (!relay->verdictFound)
        SendNoVerdict();
}

// Without the link: the report file is still written to its end.
void WriteReportOnly(RunRelay* relay, AnalyserStream* error, AnalyserStream* output)
{
    relay->stage = RELAY_NOTHING;
    relay->heldProgress.clear();
    relay->heldLines.clear();
    DrainStream(error);
    DrainStream(output);
    FinishReport(relay);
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

    OutputQueue queue;
    bool outputQueued = StartOutputQueue(&queue, outputRead.Get());
    RunRelay relay = {&report, RELAY_HOLDING, false, false, {}, {}, 0, false, 0};
    AnalyserStream error = {errorRead.Get(), nullptr, {}, false, 0};
    AnalyserStream output = {outputRead.Get(), outputQueued ? &queue : nullptr, {}, false, 0};
    StartLineSplitter(&error.splitter, STDERR_LINE_MAX, HandleErrorLine, &relay);
    StartLineSplitter(&output.splitter, STDOUT_LINE_MAX, HandleReportLine, &relay);

    NamedLock link(LINK_LOCK_NAME);
    if (WaitForLink(&link, &error, &output))
        RelayRun(&relay, &error, &output, destinationPath);
    else
        WriteReportOnly(&relay, &error, &output);
    return report.failed ? EXIT_REPORT_NOT_WRITTEN : EXIT_ANALYSED;
}

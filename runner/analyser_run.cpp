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
#include "line_splitter.h"
#include "monitor_link.h"
#include "named_lock.h"
#include "output_queue.h"
#include "scoped_handle.h"

#include <cstring>
#include <string>
#include <vector>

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

bool StartAnalyser(const char* analyserCommandLine, HANDLE output, HANDLE error, PROCESS_INFORMATION* process)
{
    char commandLine[LINK_TEXT_CAPACITY];
    std::strcpy(commandLine, analyserCommandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output;
    startup.hStdError = error;
    return CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, ".", &startup,
                          process) != FALSE;
}

HANDLE CreateReportFile(const char* destinationPath)
{
    return CreateFileA(destinationPath, FILE_ALL_ACCESS, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// How long a run waits for the link before it gives up relaying. The run
// ahead of it holds the link for as long as its own analysis takes, so the
// limit is far above any one track's analysis, a whole disc image in one file
// included; yet a run hung while it holds the link stops each waiting track
// for this long only, not for ever. A test build sets a shorter limit.
#ifndef RUNNER_LINK_WAIT_LIMIT_MS
#define RUNNER_LINK_WAIT_LIMIT_MS (30 * 60 * 1000)
#endif

enum : DWORD
{
    LINK_WAIT_LIMIT_MS = RUNNER_LINK_WAIT_LIMIT_MS,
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
    HANDLE reportFile;
    RelayStage stage;
    bool verdictFound;
    std::vector<long> heldProgress;
    std::vector<std::string> heldLines; // indented, already in the report file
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

void RelayReportLine(RunRelay* relay, const char* line)
{
    SendReportLine(line);
    if (!relay->verdictFound)
        relay->verdictFound = DetectVerdict(line);
}

void HandleReportLine(char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    IndentLine(line);
    // Live, a line reaches the monitor before it is written.
    if (relay->stage == RELAY_LIVE)
        RelayReportLine(relay, line);
    else if (relay->stage == RELAY_HOLDING)
        relay->heldLines.emplace_back(line);
    AppendLineEnd(line);
    DWORD written = 0;
    WriteFile(relay->reportFile, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
}

// One of the analyser's two streams: read from its pipe here, or from the
// queue that a thread of its own fills.
struct AnalyserStream
{
    HANDLE pipe;
    OutputQueue* queue; // null: the pipe is read here
    LineSplitter splitter;
    bool ended;
};

void DrainPipe(HANDLE pipe, LineSplitter* splitter)
{
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr))
        FeedLineSplitter(splitter, buffer, count);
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
        FinishOutputQueue(stream->queue);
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
            FinishOutputQueue(stream->queue);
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
        FeedLineSplitter(&stream->splitter, buffer, count);
    }
}

// Waits for the link, reading both streams meanwhile. False when the wait
// limit passed first.
bool WaitForLink(NamedLock* link, AnalyserStream* error, AnalyserStream* output)
{
    DWORD started = GetTickCount();
    while (!link->Acquire(LINK_POLL_MS))
    {
        PollStream(error);
        PollStream(output);
        if (GetTickCount() - started >= LINK_WAIT_LIMIT_MS)
            return false;
    }
    return true;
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
}

// TODO(after the UTF-16 arguments are merged): the destination path arrives
// wide; pass it to SendTrackName as it is and drop this conversion.
void WidenPath(const char* path, wchar_t* wide)
{
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, LINK_TEXT_CAPACITY) == 0)
        wide[0] = L'\0';
}

} // namespace

int RunAnalyser(const char* analyserCommandLine, const char* destinationPath)
{
    ScopedHandle outputRead, outputWrite, errorRead, errorWrite;
    if (!CreateOutputPipe(&outputRead, &outputWrite) || !CreateOutputPipe(&errorRead, &errorWrite))
        return EXIT_FAILED;

    PROCESS_INFORMATION process = {};
    if (!StartAnalyser(analyserCommandLine, outputWrite.Get(), errorWrite.Get(), &process))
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
    RunRelay relay = {reportFile.Get(), RELAY_HOLDING, false, {}, {}};
    AnalyserStream error = {errorRead.Get(), nullptr, {}, false};
    AnalyserStream output = {outputRead.Get(), outputQueued ? &queue : nullptr, {}, false};
    StartLineSplitter(&error.splitter, STDERR_LINE_MAX, HandleErrorLine, &relay);
    StartLineSplitter(&output.splitter, STDOUT_LINE_MAX, HandleReportLine, &relay);

    wchar_t trackName[LINK_TEXT_CAPACITY];
    WidenPath(destinationPath, trackName); // TODO(UTF-16 arguments): see WidenPath

    NamedLock link(LINK_LOCK_NAME);
    if (WaitForLink(&link, &error, &output))
        RelayRun(&relay, &error, &output, trackName);
    else
        WriteReportOnly(&relay, &error, &output);
    return EXIT_ANALYSED;
}

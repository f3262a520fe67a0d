// See run_relay.h.
#include "run_relay.h"

#include "analyser_output.h"
#include "analyser_watchdog.h"
#include "held_lines.h"
#include "line_splitter.h"
#include "link/link.h"
#include "monitor_link.h"
#include "named_lock.h"
#include "output_queue.h"
#include "report_file.h"
#include "run_limits.h"
#include "scoped_handle.h"
#include "unbiased_clock.h"

#include <cstdio>
#include <cstring>

namespace {

enum : DWORD
{
    // While the analyser runs, the run looks at standard error, the link
    // and the live lock this often, and at once when standard output brings
    // something.
    RELAY_LOOK_MS = 50,
};

struct RunRelay
{
    ReportFile* report;
    const wchar_t* trackName;
    NamedLock* link;
    NamedLock* live;
    NamedFlag* interrupted;
    bool trackShown;      // live, and the monitor's current track is ours
    bool progressWaiting; // a progress value not yet shown
    long progress;
    HeldLines held;
    bool verdictFound;
    bool endedSilent;   // the watchdog ended the analyser as hung
    bool unwrittenSaid; // the monitor was told the report could not be written
};

// Tells the monitor this run's track, if it no longer shows it. Only with
// the link held.
void ShowTrack(RunRelay* relay)
{
    if (relay->trackShown && !relay->interrupted->IsRaised())
        return;
    relay->interrupted->Lower();
    SendTrackName(relay->trackName);
    relay->trackShown = true;
}

// The live run's messages while it analyses: its track start, again after
// another run's block, and its progress. Never waits for the link: a run
// sending its block holds it only briefly, and what could not be sent now is
// sent at the next look, only the latest progress value being kept.
void ShowLive(RunRelay* relay)
{
    if (!relay->live->IsHeld())
        return;
    bool due = !relay->trackShown || relay->progressWaiting || relay->interrupted->IsRaised();
    if (!due || !relay->link->Acquire(0))
        return;
    ShowTrack(relay);
    if (relay->progressWaiting)
        SendProgress(relay->progress);
    relay->progressWaiting = false;
    relay->link->Release();
}

void HandleErrorLine(char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    if (!IsProgressLine(line))
        return;
    // A run that is not live keeps only the latest value, for the moment it
    // may become live: the bar follows one run and never jumps back.
    relay->progress = ExtractDigits(line);
    relay->progressWaiting = true;
    ShowLive(relay);
}

void HandleReportLine(char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    // Past the bound the rest of the report is dropped: neither relayed nor
    // written.
    if (!HoldLine(&relay->held, line))
        return;
    IndentLine(line);
    AppendLineEnd(line);
    WriteReportBytes(relay->report, line, static_cast<DWORD>(std::strlen(line)));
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

void DrainPipe(AnalyserStream* stream)
{
    char buffer[PIPE_READ_SIZE];
    DWORD count = 0;
    while (ReadFile(stream->pipe, buffer, sizeof buffer, &count, nullptr))
    {
        NoteAnalyserOutput();
        FeedLineSplitter(&stream->splitter, buffer, count);
    }
    stream->ended = true;
}

// Reads what the stream holds now, without waiting for more.
void PollStream(AnalyserStream* stream)
{
    if (stream->ended)
        return;
    if (stream->queue != nullptr)
    {
        char buffer[4096];
        bool ended = false;
        std::size_t count = 0;
        while ((count = TakeOutput(stream->queue, buffer, sizeof buffer, false, &ended)) > 0)
            FeedLineSplitter(&stream->splitter, buffer, count);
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
            DrainPipe(stream);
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

// Reads both streams to their end, taking the live lock as soon as it is
// free and showing the run meanwhile when it is live. Without the
// interruption flag a live run could not know that its track had stopped
// being the monitor's current one: such a run never goes live, and only
// sends its block.
void ReadStreams(RunRelay* relay, AnalyserStream* error, AnalyserStream* output, HANDLE arrived)
{
    for (;;)
    {
        if (!relay->live->IsHeld() && relay->interrupted->IsAvailable())
            relay->live->Acquire(0);
        ShowLive(relay);
        PollStream(error);
        PollStream(output);
        if (error->ended && output->ended)
            return;
        if (arrived != nullptr)
            WaitForSingleObject(arrived, RELAY_LOOK_MS);
        else
            Sleep(RELAY_LOOK_MS);
    }
}

// One line of the runner's own in the monitor's log, after the last line
// relayed; it goes neither into the report file nor to the verdict search.
void ReportDroppedLines(unsigned long long dropped)
{
    char line[LINK_TEXT_CAPACITY];
    std::snprintf(line, sizeof line,
                  "TrellvaneP: the analyser's output that waited to be relayed filled the %u bytes held for it; "
                  "the last %llu lines were dropped and are not in the report file.",
                  static_cast<unsigned>(RUN_HELD_MAX), dropped);
    SendReportLine(line);
}

// The runner's own line when the watchdog had to end a silent analyser,
// indented like a report line, in `line` (LINK_TEXT_CAPACITY bytes).
void DescribeSilentAnalyser(char* line)
{
    std::snprintf(line, LINK_TEXT_CAPACITY,
                  "          TrellvaneP: the analyser wrote nothing for %lu seconds and was ended as hung; its "
                  "report is incomplete.",
                  static_cast<unsigned long>(ANALYSER_SILENCE_LIMIT_MS / 1000));
}

// Written once both streams have ended, after the analyser's lines.
void WriteSilentAnalyserLine(RunRelay* relay)
{
    char line[LINK_TEXT_CAPACITY];
    DescribeSilentAnalyser(line);
    AppendLineEnd(line);
    WriteReportBytes(relay->report, line, static_cast<DWORD>(std::strlen(line)));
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

void RelayHeldLine(const char* line, void* context)
{
    RunRelay* relay = static_cast<RunRelay*>(context);
    char indented[LINK_TEXT_CAPACITY];
    std::strcpy(indented, line);
    IndentLine(indented);
    SendReportLine(indented);
    if (relay->verdictFound)
        return;
    if (FindVerdictKind(indented) != 0)
        SayIfReportUnwritten(relay);
    relay->verdictFound = DetectVerdict(indented);
}

// The run's block, with the link held: its track start unless the monitor
// still shows its track, its report lines with the verdict, and the verdict
// of none if no line held one.
void SendBlock(RunRelay* relay)
{
    if (relay->live->IsHeld())
        ShowTrack(relay);
    else
    {
        // A live run's track is no longer the monitor's current one.
        relay->interrupted->Raise();
        SendTrackName(relay->trackName);
    }
    VisitHeldLines(&relay->held, RelayHeldLine, relay);
    if (relay->endedSilent)
    {
        char line[LINK_TEXT_CAPACITY];
        DescribeSilentAnalyser(line);
        SendReportLine(line);
    }
    if (relay->held.droppedLines > 0)
        ReportDroppedLines(relay->held.droppedLines);
    SayIfReportUnwritten(relay);
    if (!relay->verdictFound)
        SendNoVerdict();
}

// The wait for the link at the run's end, measured by the clock that leaves
// out time asleep, in short waits, like every wait of the runner.
bool AcquireLinkWithinLimit(NamedLock* link)
{
    ULONGLONG started = UnbiasedMs();
    while (!link->Acquire(RELAY_LOOK_MS))
    {
        if (UnbiasedMs() - started >= LINK_WAIT_LIMIT_MS)
            return false;
    }
    return true;
}

} // namespace

void RelayRun(const RunPipes& pipes, const wchar_t* trackName)
{
    NamedLock link(LINK_LOCK_NAME);
    NamedLock live(LIVE_LOCK_NAME);
    NamedFlag interrupted(BLOCK_INTERRUPTED_EVENT_NAME);
    static RunRelay relay; // its held lines' list of blocks is large for a stack
    relay.report = pipes.report;
    relay.trackName = trackName;
    relay.link = &link;
    relay.live = &live;
    relay.interrupted = &interrupted;
    relay.trackShown = false;
    relay.progressWaiting = false;
    relay.progress = 0;
    relay.verdictFound = false;
    relay.endedSilent = false;
    relay.unwrittenSaid = false;
    StartHeldLines(&relay.held, RUN_HELD_MAX - OUTPUT_QUEUE_SIZE);

    static OutputQueue queue;
    ScopedHandle arrived(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    bool outputQueued = StartOutputQueue(&queue, pipes.outputRead, arrived.Get());
    AnalyserStream error = {pipes.errorRead, nullptr, {}, false};
    AnalyserStream output = {pipes.outputRead, outputQueued ? &queue : nullptr, {}, false};
    StartLineSplitter(&error.splitter, STDERR_LINE_MAX, HandleErrorLine, &relay);
    StartLineSplitter(&output.splitter, STDOUT_LINE_MAX, HandleReportLine, &relay);

    ReadStreams(&relay, &error, &output, outputQueued ? arrived.Get() : nullptr);
    relay.endedSilent = StopAnalyserWatchdog() == ANALYSER_ENDED_SILENT;
    if (relay.endedSilent)
        WriteSilentAnalyserLine(&relay);
    // A run that cannot get the link within the limit relays nothing; its
    // report file is written all the same.
    if (AcquireLinkWithinLimit(&link))
        SendBlock(&relay);
    link.Release();
    live.Release();
    ReleaseHeldLines(&relay.held);
}

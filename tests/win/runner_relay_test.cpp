// What the runner relays to the monitor and writes to the report file, and
// how it copes with a chatty analyser and with runs that overlap.
#include "support/link_lock.h"
#include "support/runner_fixture.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const std::string INDENT(10, ' ');

// The record line of a report line as the monitor receives it.
std::string LineReady(const std::string& analyserLine)
{
    return "LINE_READY 0 " + std::to_string(INDENT.size() + analyserLine.size()) + " |" + INDENT + analyserLine + "|";
}

// The report file for these analyser lines.
std::string ReportOf(const Lines& analyserLines)
{
    std::string bytes;
    for (const std::string& line : analyserLines)
        bytes += INDENT + line + "\r\n";
    return bytes;
}

// How the monitor's UTF-16 mailbox shows an ANSI line, in the record's UTF-8.
std::string AnsiAsRecorded(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                                    static_cast<int>(wide.size()));
    std::string utf8(4 * wide.size(), '\0');
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], static_cast<int>(utf8.size()),
                                    nullptr, nullptr);
    utf8.resize(bytes > 0 ? bytes : 0);
    return utf8;
}

// The record line of a track start at which the runner names its track.
std::string TrackStart(const std::string& destination)
{
    return "TRACK_START 1 0 |" + AnsiAsRecorded(destination) + "|";
}

TEST_F(RunnerTest, RelaysProgressLinesAndVerdictInOrder)
{
    PrepareTrack("err Track analysis: 0%\\r\\n\n"
                 "err Track Analysis: 50%\\r\\n\n"
                 "err This track looks like CDDA with probability 99%\\r\\n\n"
                 "err 4 analysis 5\\r\\n\n"
                 "err no trigger 77\\r\\n\n"
                 "out analysis 30%\\r\\n\n"
                 "out Report line one\\r\\n\n"
                 "out \\r\\n\n"
                 "out This track looks like MPEG with probability 88%\\r\\n\n"
                 "out This track looks like CDDA with probability 97%\\r\\n\n"
                 "out last line\\r\\n\n"
                 "out unfinished\n");

    ProcessResult result = RunRunner(folder_, TrackArguments());

    ASSERT_EQ(result.exitCode, 0u);
    EXPECT_EQ(LinkMessages(), (Lines{
                                  "GET_MAILBOX 0 0",
                                  TrackStart(Report()),
                                  "PROGRESS 0 0",
                                  "PROGRESS 0 45",
                                  LineReady("analysis 30%"),
                                  LineReady("Report line one"),
                                  LineReady(""),
                                  LineReady("This track looks like MPEG with probability 88%"),
                                  "VERDICT 2 88",
                                  LineReady("This track looks like CDDA with probability 97%"),
                                  LineReady("last line"),
                              }));
    EXPECT_EQ(ReadBytes(Report()), ReportOf({"analysis 30%", "Report line one", "",
                                             "This track looks like MPEG with probability 88%",
                                             "This track looks like CDDA with probability 97%", "last line"}));
}

TEST_F(RunnerTest, SplitsLinesByTheLineRule)
{
    const std::string longest(987, 'x');
    const std::string longer(988, 'y');
    PrepareTrack("out A\\r\nsleep 300\nout \\nB\\n\n"  // CR LF split across two reads
                 "out C\\rxD\\n\n"                      // CR then a letter: the letter is lost
                 "out \\n\\n\n"                         // empty lines
                 "out E\\r\nsleep 300\nout yF\\r\\n\n"  // CR at the end of a read
                 "out caf\\xE9\\r\\n\n"                  // a byte above 127
                 "out " + longest + "\\r\\n\n"
                 "out " + longer + "\\r\\n\n"
                 "out no line end\n");

    ProcessResult result = RunRunner(folder_, TrackArguments());

    ASSERT_EQ(result.exitCode, 0u);
    const Lines lines = {"A", "B", "C", "D", "", "", "E", "F", "caf\xE9", longest, std::string(987, 'y'), "y"};
    Lines expected = {"GET_MAILBOX 0 0", TrackStart(Report())};
    for (const std::string& line : lines)
        expected.push_back("LINE_READY 0 " + std::to_string(10 + line.size()) + " |" + INDENT +
                           AnsiAsRecorded(line) + "|");
    expected.push_back("VERDICT 4 0");
    EXPECT_EQ(LinkMessages(), expected);
    EXPECT_EQ(ReadBytes(Report()), ReportOf(lines));
    EXPECT_NE(std::find(expected.begin(), expected.end(), LineReady(longest)), expected.end())
        << "the longest line is relayed with 997";
}

TEST_F(RunnerTest, EmptyOutputGivesEmptyReportAndNoVerdict)
{
    PrepareTrack("progress\n");
    WriteBytes(Report(), "an older file that is replaced");

    ProcessResult result = RunRunner(folder_, TrackArguments());

    ASSERT_EQ(result.exitCode, 0u);
    Lines messages = LinkMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "VERDICT 4 0");
    EXPECT_EQ(ReadBytes(Report()), "");
}

TEST_F(RunnerTest, HandsOptionsToTheAnalyserBeforeTheQuotedSource)
{
    PrepareTrack("args\nreport unqualified\n");

    ProcessResult result = RunRunner(folder_, "-v -m2 " + TrackArguments());

    ASSERT_EQ(result.exitCode, 0u);
    Lines messages = LinkMessages();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[2], LineReady("Command line: auCDtect.exe -v -m2 " + Quoted(Track())));
    EXPECT_EQ(messages.back(), "VERDICT 3 0");
}

TEST_F(RunnerTest, MegabyteOfOutputBeforeStandardErrorEndsDoesNotBlock)
{
    const int lineCount = 1100;
    const std::string line(950, 'm');
    PrepareTrack("err analysis 10%\\r\\n\n"
                 "outrep " + std::to_string(lineCount) + " " + line + "\\r\\n\n"
                 "err analysis 100%\\r\\n\n"
                 "close err\n"
                 "out This track looks like CDDA with probability 97%\\r\\n\n");

    ProcessResult result = RunRunner(folder_, TrackArguments(), 110000);

    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0u);
    Lines messages = LinkMessages();
    ASSERT_EQ(messages.size(), 2u + 2u + lineCount + 2u);
    EXPECT_EQ(messages[2], "PROGRESS 0 10");
    EXPECT_EQ(messages[3], "PROGRESS 0 100");
    EXPECT_EQ(messages[4], LineReady(line));
    EXPECT_EQ(messages.back(), "VERDICT 1 97");
    EXPECT_EQ(ReadBytes(Report()).size(), lineCount * (10 + line.size() + 2) + 10 + 47 + 2);
}

TEST_F(RunnerTest, OutputPastTheBoundIsDroppedAndSaidSo)
{
    // More than the runner holds: 4 MiB in all, of which its 16 KiB queue
    // leaves 510 blocks of 8 KiB for lines. A line of 950 bytes takes 951
    // there, so 8 fit a block: 4080 lines are held and relayed, and the
    // remaining 520 and the verdict line are dropped.
    const int lineCount = 4600;
    const std::size_t heldLines = 510 * 8;
    const std::string line(950, 'b');
    const std::string verdict = "This track looks like CDDA with probability 97%";
    PrepareTrack("err analysis 10%\\r\\n\n"
                 "outrep " + std::to_string(lineCount) + " " + line + "\\r\\n\n"
                 "close err\n"
                 "out " + verdict + "\\r\\n\n");

    // Over 4,000 lines reach the monitor: slow on a loaded machine.
    ProcessResult result = RunRunner(folder_, TrackArguments(), 170000);

    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.exitCode, 0u);
    Lines messages = LinkMessages();
    ASSERT_EQ(messages.size(), 2u + 1u + heldLines + 1u + 1u);
    EXPECT_EQ(messages[3], LineReady(line));
    EXPECT_EQ(messages[2 + heldLines], LineReady(line));
    const std::string note = "TrellvaneP: the analyser's output that waited to be relayed filled the 4194304 bytes "
                             "held for it; the last 521 lines were dropped and are not in the report file.";
    EXPECT_EQ(messages[3 + heldLines], "LINE_READY 0 " + std::to_string(note.size()) + " |" + note + "|");
    EXPECT_EQ(messages.back(), "VERDICT 4 0") << "the verdict line was dropped with the rest";
    EXPECT_EQ(ReadBytes(Report()), ReportOf(Lines(heldLines, line)));
}

// Splits a record into runs, each from its TRACK_START to the message before
// the next one; the GET_MAILBOX of each runner, sent while attaching, is
// left out.
std::vector<Lines> SplitIntoRuns(const Lines& messages)
{
    std::vector<Lines> runs;
    for (const std::string& message : messages)
    {
        if (message.rfind("TRACK_START ", 0) == 0)
            runs.emplace_back();
        if (!runs.empty() && message != "GET_MAILBOX 0 0")
            runs.back().push_back(message);
    }
    return runs;
}

struct OverlapCase
{
    const char* name;
    int pauseMs;          // between the analyser's writes
    const char* verdict;  // its verdict line
    const char* verdictMessage;
};

// Each analyser writes a report line before its last progress lines, so a
// run that holds its output must still relay all progress first.
const OverlapCase OVERLAP_CASES[] = {
    {"alpha", 900, "This track looks like CDDA with probability 97%", "VERDICT 1 97"},
    {"bravo", 100, "This track looks like MPEG with probability 80%", "VERDICT 2 80"},
    {"charlie", 500, "Could not qualify the source of this track.", "VERDICT 3 0"},
    {"delta", 0, "no verdict here", "VERDICT 4 0"},
};

std::string OverlapScript(const OverlapCase& c)
{
    std::string pause = "sleep " + std::to_string(c.pauseMs) + "\n";
    return "err analysis 10%\\r\\n\n" + pause + "out " + c.name + " begins\\r\\n\n" + pause +
           "err analysis 60%\\r\\n\n" + pause + "out " + c.verdict + "\\r\\n\n" + "err analysis 100%\\r\\n\n" +
           pause + "out " + c.name + " ends\\r\\n\n";
}

// What the monitor gets of the run in its block: its track start, its
// report lines and its verdict. Progress is shown only for the live run and
// is checked apart.
Lines OverlapBlock(const OverlapCase& c, const std::string& destination)
{
    Lines run = {TrackStart(destination), LineReady(std::string(c.name) + " begins"), LineReady(c.verdict)};
    if (std::string(c.verdictMessage) != "VERDICT 4 0")
        run.push_back(c.verdictMessage);
    run.push_back(LineReady(std::string(c.name) + " ends"));
    if (std::string(c.verdictMessage) == "VERDICT 4 0")
        run.push_back(c.verdictMessage);
    return run;
}

bool IsProgress(const std::string& message)
{
    return message.rfind("PROGRESS ", 0) == 0;
}

Lines WithoutProgress(Lines messages)
{
    messages.erase(std::remove_if(messages.begin(), messages.end(), IsProgress), messages.end());
    return messages;
}

// Every run's block reaches the monitor whole: the last of its track starts
// is followed by its report lines and its verdict, with nothing of another
// run between them. An earlier track start of the same run (the live run's,
// before another run's block came) holds progress only. Every progress
// message follows a track start of its own run and moves the bar forward.
template <std::size_t N>
void ExpectWholeBlocks(const Lines& messages, const std::string& folder, const OverlapCase (&cases)[N])
{
    std::vector<Lines> runs = SplitIntoRuns(messages);
    for (const OverlapCase& c : cases)
    {
        std::string destination = JoinPath(folder, std::string(c.name) + ".out");
        std::vector<const Lines*> ofThisRun;
        for (const Lines& run : runs)
            if (run.front() == TrackStart(destination))
                ofThisRun.push_back(&run);
        ASSERT_FALSE(ofThisRun.empty()) << c.name;
        EXPECT_EQ(WithoutProgress(*ofThisRun.back()), OverlapBlock(c, destination)) << c.name;
        std::vector<long> progress;
        for (const Lines* run : ofThisRun)
        {
            if (run != ofThisRun.back())
            {
                EXPECT_EQ(WithoutProgress(*run), Lines{TrackStart(destination)}) << c.name;
            }
            for (const std::string& message : *run)
                if (IsProgress(message))
                    progress.push_back(std::stol(message.substr(11)));
        }
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << c.name;
        EXPECT_EQ(ReadBytes(destination),
                  ReportOf({std::string(c.name) + " begins", c.verdict, std::string(c.name) + " ends"}))
            << c.name;
    }
}

TEST_F(RunnerTest, RunnersStartedTogetherEachReachTheMonitorWhole)
{
    PrepareTrack("");
    std::vector<HANDLE> runners;
    DWORD start = GetTickCount();
    for (const OverlapCase& c : OVERLAP_CASES)
    {
        std::string track = JoinPath(folder_, std::string(c.name) + ".txt");
        WriteBytes(track, OverlapScript(c));
        runners.push_back(StartProgram(folder_, "TrellvaneP.exe",
                                       "-i " + Quoted(track) + " -o " +
                                           Quoted(JoinPath(folder_, std::string(c.name) + ".out"))));
    }
    for (HANDLE runner : runners)
    {
        EXPECT_EQ(WaitForProgram(runner, start, 60000).exitCode, 0u);
        CloseHandle(runner);
    }

    Lines record = ReadRecord(folder_);
    EXPECT_EQ(std::count_if(record.begin(), record.end(),
                            [](const std::string& line) { return line.rfind("START ", 0) == 0; }),
              1);
    Lines messages = LinkMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "GET_MAILBOX 0 0"), 4);
    ExpectWholeBlocks(messages, folder_, OVERLAP_CASES);
}

TEST_F(RunnerTest, RunnerThatWaitsTooLongForTheLinkOnlyWritesItsReport)
{
    // The link is held here, as by a runner stuck in a send; the impatient
    // build gives up on it after 3 s.
    PrepareTrack("progress\nout second line\\r\\n\n"
                 "out This track looks like CDDA with probability 97%\\r\\n\n");
    CopyFileA(JoinPath(BuildFolder(), "TrellvanePImpatient.exe").c_str(),
              JoinPath(folder_, "TrellvanePImpatient.exe").c_str(), FALSE);
    HeldLinkLock link;

    DWORD start = GetTickCount();
    HANDLE impatient = StartProgram(folder_, "TrellvanePImpatient.exe", TrackArguments());
    ProcessResult result = WaitForProgram(impatient, start, 60000);
    CloseHandle(impatient);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_GE(result.elapsedMs, 3000u);
    EXPECT_EQ(ReadBytes(Report()), ReportOf({"second line", "This track looks like CDDA with probability 97%"}));
    // The monitor saw the runner attach, and nothing else of it.
    EXPECT_EQ(LinkMessages(), Lines{"GET_MAILBOX 0 0"});
}

// An album of one long track and three short ones, converted on two
// threads. The long one is held open, after its first report line, until
// the test has seen the short ones' verdicts (or given up on them): timed
// pauses alone proved nothing on a loaded machine, where the short tracks'
// process starts can outlast any pause.
const OverlapCase ALBUM_CASES[] = {
    {"long", 100, "This track looks like CDDA with probability 97%", "VERDICT 1 97"},
    {"short1", 100, "This track looks like MPEG with probability 80%", "VERDICT 2 80"},
    {"short2", 100, "Could not qualify the source of this track.", "VERDICT 3 0"},
    {"short3", 100, "no verdict here", "VERDICT 4 0"},
};

std::string HeldOpenScript(const OverlapCase& c, const std::string& gate)
{
    std::string script = OverlapScript(c);
    std::string begins = std::string("out ") + c.name + " begins\\r\\n\n";
    return script.insert(script.find(begins) + begins.size(), "await 120000 " + gate + "\n");
}

bool HasVerdictsOfShortTracks(const Lines& messages)
{
    for (std::size_t i = 1; i < 4; ++i)
        if (std::count(messages.begin(), messages.end(), ALBUM_CASES[i].verdictMessage) == 0)
            return false;
    return true;
}

TEST_F(RunnerTest, ShortTracksReachTheMonitorWhileALongOneStillRuns)
{
    PrepareTrack("", WITH_RECORDING_MONITOR | WITH_ANALYSER | WITH_CONVERTER);
    std::string gate = JoinPath(folder_, "long.gate");
    std::string arguments = Quoted(JoinPath(folder_, "TrellvaneP.exe")) + " --threads 2";
    for (const OverlapCase& c : ALBUM_CASES)
    {
        std::string track = JoinPath(folder_, std::string(c.name) + ".txt");
        WriteBytes(track, &c == &ALBUM_CASES[0] ? HeldOpenScript(c, gate) : OverlapScript(c));
        arguments += " " + Quoted(track) + " " + Quoted(JoinPath(folder_, std::string(c.name) + ".out"));
    }
    DWORD start = GetTickCount();
    HANDLE converter = StartProgram(folder_, "StandInConverter.exe", arguments);
    // Watch the record until the short tracks' verdicts are all there, then
    // let the long track go on.
    Lines seen;
    while (!HasVerdictsOfShortTracks(seen) && GetTickCount() - start < 90000 &&
           WaitForSingleObject(converter, 100) == WAIT_TIMEOUT)
        seen = LinkMessages();
    seen = LinkMessages();
    WriteBytes(gate, "");
    ProcessResult result = WaitForProgram(converter, start, 180000);
    CloseHandle(converter);

    ASSERT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(HasVerdictsOfShortTracks(seen)) << "the short tracks' rows waited for the long track";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "VERDICT 1 97"), 0);
    ExpectWholeBlocks(LinkMessages(), folder_, ALBUM_CASES);
}

TEST_F(RunnerTest, RunnerKilledWhileSendingItsBlockDoesNotHoldUpTheNext)
{
    // The first run's block is long enough to be caught under way; the next
    // runner, the impatient build, would give up after 3 s if the lock its
    // killed predecessor held were not its at once.
    const std::string line(100, 'k');
    PrepareTrack("outrep 3000 " + line + "\\r\\n\n");
    CopyFileA(JoinPath(BuildFolder(), "TrellvanePImpatient.exe").c_str(),
              JoinPath(folder_, "TrellvanePImpatient.exe").c_str(), FALSE);
    const std::string second = JoinPath(folder_, "second.txt");
    const std::string secondReport = JoinPath(folder_, "second.out");
    WriteBytes(second, "out second line\\r\\n\nout This track looks like CDDA with probability 97%\\r\\n\n");

    DWORD start = GetTickCount();
    HANDLE first = StartProgram(folder_, "TrellvaneP.exe", TrackArguments());
    Lines messages;
    while (std::find(messages.begin(), messages.end(), LineReady(line)) == messages.end() &&
           GetTickCount() - start < 60000)
    {
        Sleep(20);
        messages = LinkMessages();
    }
    TerminateProcess(first, 9);
    WaitForSingleObject(first, 10000);
    CloseHandle(first);
    ASSERT_NE(std::find(messages.begin(), messages.end(), LineReady(line)), messages.end());
    ASSERT_EQ(std::count(messages.begin(), messages.end(), "VERDICT 4 0"), 0) << "the first block ended too soon";

    DWORD secondStart = GetTickCount();
    HANDLE impatient = StartProgram(folder_, "TrellvanePImpatient.exe",
                                    "-i " + Quoted(second) + " -o " + Quoted(secondReport));
    ProcessResult secondResult = WaitForProgram(impatient, secondStart, 60000);
    CloseHandle(impatient);

    ASSERT_TRUE(secondResult.finished);
    EXPECT_EQ(secondResult.exitCode, 0u);
    std::vector<Lines> runs = SplitIntoRuns(LinkMessages());
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back(), (Lines{TrackStart(secondReport), LineReady("second line"),
                                  LineReady("This track looks like CDDA with probability 97%"), "VERDICT 1 97"}));
}

// Peak private bytes of a running process, sampled until it ends.
struct MemoryWatch
{
    SIZE_T peakPrivate = 0;
    void Sample(HANDLE process)
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process, &counters, sizeof counters))
            peakPrivate = std::max(peakPrivate, std::max(counters.PeakPagefileUsage, counters.PagefileUsage));
    }
};

// Runs the small-hold runner on the track while the link is held here
// until the analyser has written its process id, last thing in its script.
ProcessResult RunWaitingForTheLink(const std::string& folder, const std::string& arguments,
                                   const std::string& pidFile, MemoryWatch* watch)
{
    HeldLinkLock link;
    DWORD start = GetTickCount();
    HANDLE runner = StartProgram(folder, "TrellvanePSmallHold.exe", arguments);
    while (GetFileAttributesA(pidFile.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 120000 &&
           WaitForSingleObject(runner, 50) == WAIT_TIMEOUT)
        watch->Sample(runner);
    watch->Sample(runner);
    link.Release();
    ProcessResult result = WaitForProgram(runner, start, 120000);
    CloseHandle(runner);
    return result;
}

TEST_F(RunnerTest, NewlineFloodWhileWaitingForTheLinkStaysWithinTheBound)
{
    // The small-hold build holds 24 KiB: its 16 KiB queue and one 8 KiB
    // block of lines. Eight lines of 987 bytes take 7904 bytes of the block,
    // so 288 of the 300,000 empty lines that follow fit beside them. Held
    // one string each, as they once were, those lines took megabytes; more
    // of them only make the test slower, as the runner reads its pipes 80
    // bytes at a time.
    const std::string longLine(987, 'f');
    const std::string pidFile = JoinPath(PrepareTrack(""), "analyser.pid");
    CopyFileA(JoinPath(BuildFolder(), "TrellvanePSmallHold.exe").c_str(),
              JoinPath(folder_, "TrellvanePSmallHold.exe").c_str(), FALSE);
    std::string thousandEmptyLines;
    for (int i = 0; i < 1000; ++i)
        thousandEmptyLines += "\\n";
    WriteBytes(Track(), "outrep 8 " + longLine + "\\r\\n\n"
                        "outrep 300 " + thousandEmptyLines + "\n"
                        "pid " + pidFile + "\n");
    // The same runner on a short report, for its memory without a flood.
    const std::string quiet = JoinPath(folder_, "quiet.txt");
    const std::string quietPid = JoinPath(folder_, "quiet.pid");
    WriteBytes(quiet, "outrep 8 " + longLine + "\\r\\n\npid " + quietPid + "\n");

    MemoryWatch quietWatch;
    ProcessResult quietResult = RunWaitingForTheLink(
        folder_, "-i " + Quoted(quiet) + " -o " + Quoted(JoinPath(folder_, "quiet.out")), quietPid, &quietWatch);
    MemoryWatch floodWatch;
    ProcessResult result = RunWaitingForTheLink(folder_, TrackArguments(), pidFile, &floodWatch);

    ASSERT_EQ(quietResult.exitCode, 0u);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_GT(quietWatch.peakPrivate, 0u) << "no memory figures from this system";
    std::printf("peak private bytes: %zu without the flood, %zu with it\n", static_cast<std::size_t>(quietWatch.peakPrivate),
                static_cast<std::size_t>(floodWatch.peakPrivate));
    // Allowing for the heap's own rounding, far below what the lines would
    // take held one by one.
    EXPECT_LT(floodWatch.peakPrivate, quietWatch.peakPrivate + 1024 * 1024);

    Lines expected = {"GET_MAILBOX 0 0", TrackStart(Report())};
    for (int i = 0; i < 8; ++i)
        expected.push_back(LineReady(longLine));
    for (int i = 0; i < 288; ++i)
        expected.push_back(LineReady(""));
    const std::string note = "TrellvaneP: the analyser's output that waited to be relayed filled the 24576 bytes "
                             "held for it; the last 299712 lines were dropped and are not in the report file.";
    expected.push_back("LINE_READY 0 " + std::to_string(note.size()) + " |" + note + "|");
    expected.push_back("VERDICT 4 0");
    Lines messages = LinkMessages();
    // The quiet run came first.
    ASSERT_GT(messages.size(), expected.size());
    EXPECT_EQ(Lines(messages.end() - static_cast<std::ptrdiff_t>(expected.size()), messages.end()), expected);
    EXPECT_EQ(ReadBytes(Report()), ReportOf(Lines(8, longLine)) + ReportOf(Lines(288, "")));
}

} // namespace

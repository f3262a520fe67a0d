// What the runner relays to the monitor and writes to the report file, and
// how it copes with a chatty analyser and with runs that overlap.
#include "support/runner_fixture.h"

#include <windows.h>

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
                                  "TRACK_START 0 0",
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
    Lines expected = {"GET_MAILBOX 0 0", "TRACK_START 0 0"};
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
    // More than the runner holds (4 MiB), all written while standard error is
    // still open, so that none of it can be relayed yet.
    const std::size_t bound = 4 * 1024 * 1024;
    const int lineCount = 4600;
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
    // The first 4 MiB are relayed: the lines that lie wholly in them.
    const std::size_t written = lineCount * (line.size() + 2) + verdict.size() + 2;
    const std::size_t relayedLines = bound / (line.size() + 2);
    Lines messages = LinkMessages();
    ASSERT_EQ(messages.size(), 2u + 1u + relayedLines + 1u + 1u);
    EXPECT_EQ(messages[3], LineReady(line));
    EXPECT_EQ(messages[2 + relayedLines], LineReady(line));
    const std::string note = "TrellvaneP: more than " + std::to_string(bound) +
                             " bytes of the analyser's output waited to be relayed; the last " +
                             std::to_string(written - bound) + " bytes were dropped and are not in the report file.";
    EXPECT_EQ(messages[3 + relayedLines], "LINE_READY 0 " + std::to_string(note.size()) + " |" + note + "|");
    EXPECT_EQ(messages.back(), "VERDICT 4 0") << "the verdict line was dropped with the rest";
    EXPECT_EQ(ReadBytes(Report()), ReportOf(Lines(relayedLines, line)));
}

// Splits a record into runs, each from GET_MAILBOX to its VERDICT.
std::vector<Lines> SplitIntoRuns(const Lines& messages)
{
    std::vector<Lines> runs;
    for (const std::string& message : messages)
    {
        if (message == "GET_MAILBOX 0 0")
            runs.emplace_back();
        if (!runs.empty())
            runs.back().push_back(message);
    }
    return runs;
}

TEST_F(RunnerTest, OverlappingRunsShareOneMonitorAndDoNotMix)
{
    PrepareTrack("");
    const std::string first = JoinPath(folder_, "first.txt");
    const std::string second = JoinPath(folder_, "second.txt");
    WriteBytes(first, "progress\nout first 1\\r\\n\nsleep 200\nout first 2\\r\\n\nreport cdda 97\n");
    WriteBytes(second, "progress\nout second 1\\r\\n\nsleep 200\nout second 2\\r\\n\nreport mpeg 80\n");

    DWORD start = GetTickCount();
    HANDLE one = StartProgram(folder_, "TrellvaneP.exe",
                              "-i " + Quoted(first) + " -o " + Quoted(JoinPath(folder_, "first.out")));
    HANDLE two = StartProgram(folder_, "TrellvaneP.exe",
                              "-i " + Quoted(second) + " -o " + Quoted(JoinPath(folder_, "second.out")));
    ProcessResult oneResult = WaitForProgram(one, start, 60000);
    ProcessResult twoResult = WaitForProgram(two, start, 60000);
    CloseHandle(one);
    CloseHandle(two);

    EXPECT_EQ(oneResult.exitCode, 0u);
    EXPECT_EQ(twoResult.exitCode, 0u);
    Lines record = ReadRecord(folder_);
    EXPECT_EQ(std::count_if(record.begin(), record.end(),
                            [](const std::string& line) { return line.rfind("START ", 0) == 0; }),
              1);
    std::vector<Lines> runs = SplitIntoRuns(LinkMessages());
    ASSERT_EQ(runs.size(), 2u);
    for (const Lines& run : runs)
    {
        bool isFirst = std::find(run.begin(), run.end(), LineReady("first 1")) != run.end();
        const char* other = isFirst ? "second" : "first";
        EXPECT_EQ(run.back(), isFirst ? "VERDICT 1 97" : "VERDICT 2 80");
        EXPECT_EQ(std::count(run.begin(), run.end(), "VERDICT 1 97") +
                      std::count(run.begin(), run.end(), "VERDICT 2 80"),
                  1);
        for (const std::string& message : run)
            EXPECT_EQ(message.find(std::string(" ") + other + " "), std::string::npos) << message;
        EXPECT_EQ(run[1], "TRACK_START 0 0");
    }
}

} // namespace

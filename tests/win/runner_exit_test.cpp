// The runner's exit codes, each from its real cause.
#include "support/runner_fixture.h"

#include "common/case_name.h"

namespace {

enum Arguments
{
    TRACK,          // -i track -o report, as the converter passes them
    NONE,
    SEVEN,          // seven arguments that would parse
    UPPER_CASE_I,   // -I track -o report
    MISSING_FOLDER, // the report in a folder that does not exist
};

struct ExitCase
{
    const char* label;
    unsigned contents;
    const char* monitorConfig; // written beside the recording monitor
    Arguments arguments;
    DWORD exitCode;
    const char* record;        // what the monitor saw, without START/WINDOW
    DWORD minMs, maxMs;        // how long the run may take
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << c.label;
}

const ExitCase EXIT_CASES[] = {
    {"analysed", WITH_RECORDING_MONITOR | WITH_ANALYSER, "", TRACK, 0, "GET_MAILBOX,TRACK_START,PROGRESS,LINE_READY,VERDICT", 0, 60000},
    {"no arguments", WITH_RECORDING_MONITOR | WITH_ANALYSER, "", NONE, 1, "", 0, 5000},
    {"seven arguments", WITH_RECORDING_MONITOR | WITH_ANALYSER, "", SEVEN, 1, "", 0, 5000},
    {"bad option", WITH_RECORDING_MONITOR | WITH_ANALYSER, "", UPPER_CASE_I, 1, "", 0, 5000},
    {"monitor exe missing", WITH_ANALYSER, "", TRACK, 1, "", 0, 5000},
    {"analyser missing", WITH_RECORDING_MONITOR, "", TRACK, 2, "GET_MAILBOX", 0, 60000},
    {"report folder missing", WITH_RECORDING_MONITOR | WITH_ANALYSER, "", MISSING_FOLDER, 10, "GET_MAILBOX", 0, 60000},
    {"monitor window late", WITH_RECORDING_MONITOR | WITH_ANALYSER, "window-delay 3000", TRACK, 0,
     "GET_MAILBOX,TRACK_START,PROGRESS,LINE_READY,VERDICT", 3000, 60000},
    {"monitor window never", WITH_RECORDING_MONITOR | WITH_ANALYSER, "no-window", TRACK, 1, "", 11000, 60000},
    // A monitor that is slow over a message is waited for; one that stops
    // taking messages is left, and the track still ends well.
    {"monitor busy", WITH_RECORDING_MONITOR | WITH_ANALYSER, "track-start-delay 3000", TRACK, 0,
     "GET_MAILBOX,TRACK_START,PROGRESS,LINE_READY,VERDICT", 3000, 60000},
    {"monitor hung", WITH_RECORDING_MONITOR | WITH_ANALYSER, "track-start-delay 90000", TRACK, 0,
     "GET_MAILBOX,TRACK_START", 5000, 30000},
};

class RunnerExitTest : public RunnerTest, public testing::WithParamInterface<ExitCase>
{
protected:
    std::string ArgumentText(Arguments arguments) const
    {
        switch (arguments)
        {
        case NONE:
            return "";
        case SEVEN:
            return TrackArguments() + " -v -m2 -x";
        case UPPER_CASE_I:
            return "-I " + Quoted(Track()) + " -o " + Quoted(Report());
        case MISSING_FOLDER:
            return "-i " + Quoted(Track()) + " -o " + Quoted(JoinPath(folder_, "missing\\report.out"));
        case TRACK:
        default:
            return TrackArguments();
        }
    }
};

// The kinds of message recorded, in order, repeated kinds folded into one.
std::string MessageKinds(const std::vector<std::string>& messages)
{
    std::string kinds;
    for (const std::string& message : messages)
    {
        std::string kind = message.substr(0, message.find(' '));
        if (kinds.size() >= kind.size() && kinds.compare(kinds.size() - kind.size(), kind.size(), kind) == 0)
            continue;
        kinds += (kinds.empty() ? "" : ",") + kind;
    }
    return kinds;
}

TEST_P(RunnerExitTest, EndsWithItsExitCode)
{
    const ExitCase& c = GetParam();
    PrepareTrack("progress\nreport cdda 97\n", c.contents);
    if (*c.monitorConfig != '\0')
        WriteBytes(JoinPath(folder_, "monitor-config.txt"), c.monitorConfig);

    ProcessResult result = RunRunner(folder_, ArgumentText(c.arguments));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(MessageKinds(LinkMessages()), c.record);
    EXPECT_EQ(FileExists(Report()), c.exitCode == 0);
    if (c.exitCode == 0)
    {
        EXPECT_NE(ReadBytes(Report()).find("          This track looks like CDDA with probability 97%\r\n"),
                  std::string::npos);
    }
    EXPECT_GE(result.elapsedMs, c.minMs);
    EXPECT_LE(result.elapsedMs, c.maxMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerExitTest, testing::ValuesIn(EXIT_CASES), LabelName());

} // namespace

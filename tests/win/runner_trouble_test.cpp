// What the runner does when things around it go wrong: an analyser that
// hangs or leaves a child holding its pipes, a report file that cannot be
// written, a monitor closed while a run waits, programs planted in the
// converter's current folder, a relative destination.
#include "support/monitor_fixture.h"
#include "support/runner_fixture.h"

#include "common/case_name.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const std::string INDENT(10, ' ');

std::string LineReady(const std::string& line)
{
    return "LINE_READY 0 " + std::to_string(line.size()) + " |" + line + "|";
}

std::string AnalyserLineReady(const std::string& analyserLine)
{
    return LineReady(INDENT + analyserLine);
}

std::string TrackStart(const std::string& destination)
{
    return "TRACK_START 1 0 |" + destination + "|";
}

std::string ReportOf(const Lines& analyserLines)
{
    std::string bytes;
    for (const std::string& line : analyserLines)
        bytes += INDENT + line + "\r\n";
    return bytes;
}

bool IsRunning(DWORD processId)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (process == nullptr)
        return false;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

DWORD ProcessIdIn(const std::string& file)
{
    return static_cast<DWORD>(std::strtoul(ReadBytes(file).c_str(), nullptr, 10));
}

// ---------------------------------------------------------------------------
// The watchdog on the analyser

const char SILENT_LINE[] = "TrellvaneP: the analyser wrote nothing for 3 seconds and was ended as hung; its report "
                           "is incomplete.";

struct WatchCase
{
    const char* label;
    const char* runner;      // TrellvanePWatchful takes 3 s of silence for a hang
    const char* scriptTail;  // after the analyser has written its pid
    bool hung;               // the watchdog's line and no verdict, else a CDDA report
    DWORD minMs, maxMs;
};

void PrintTo(const WatchCase& c, std::ostream* out)
{
    *out << c.label;
}

const WatchCase WATCH_CASES[] = {
    // Writes a line, then nothing for ten minutes.
    {"hung analyser", "TrellvanePWatchful.exe", "err analysis 10%\\r\\n\nout first line\\r\\n\nsleep 600000\n", true,
     3000, 40000},
    // Writes its whole report and ends; its child keeps both pipes open for
    // ten minutes. The ordinary runner waits a grace of seconds, no more.
    {"child holds the pipes", "TrellvaneP.exe", "hold 600000 CHILD\nerr analysis 10%\\r\\n\nout first line\\r\\n\n"
     "out This track looks like CDDA with probability 97%\\r\\n\nexit 0\n", false, 0, 30000},
};

class RunnerWatchTest : public RunnerTest, public testing::WithParamInterface<WatchCase>
{
};

TEST_P(RunnerWatchTest, RunEndsWithWhatTheAnalyserWroteAndNothingIsLeftRunning)
{
    const WatchCase& c = GetParam();
    PrepareTrack("");
    const std::string analyserPid = JoinPath(folder_, "analyser-pid.txt");
    const std::string childPid = JoinPath(folder_, "child-pid.txt");
    std::string tail = c.scriptTail;
    std::size_t child = tail.find("CHILD");
    if (child != std::string::npos)
        tail.replace(child, 5, childPid);
    WriteBytes(Track(), "pid " + analyserPid + "\n" + tail);
    ASSERT_TRUE(CopyFileA(JoinPath(BuildFolder(), c.runner).c_str(), JoinPath(folder_, c.runner).c_str(), FALSE));

    DWORD start = GetTickCount();
    HANDLE runner = StartProgram(folder_, c.runner, TrackArguments());
    ASSERT_NE(runner, nullptr);
    ProcessResult result = WaitForProgram(runner, start, c.maxMs);
    CloseHandle(runner);

    ASSERT_TRUE(result.finished) << "still running after " << c.maxMs << " ms";
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_GE(result.elapsedMs, c.minMs);
    Lines expected = {"GET_MAILBOX 0 0", TrackStart(Report()), "PROGRESS 0 10", AnalyserLineReady("first line")};
    if (c.hung)
    {
        expected.push_back(AnalyserLineReady(SILENT_LINE));
        expected.push_back("VERDICT 4 0");
        EXPECT_EQ(ReadBytes(Report()), ReportOf({"first line", SILENT_LINE}));
    }
    else
    {
        expected.push_back(AnalyserLineReady("This track looks like CDDA with probability 97%"));
        expected.push_back("VERDICT 1 97");
        EXPECT_EQ(ReadBytes(Report()), ReportOf({"first line", "This track looks like CDDA with probability 97%"}));
    }
    EXPECT_EQ(LinkMessages(), expected);

    Sleep(500);
    EXPECT_FALSE(IsRunning(ProcessIdIn(analyserPid))) << "the analyser";
    if (FileExists(childPid))
    {
        DWORD childId = ProcessIdIn(childPid);
        EXPECT_FALSE(IsRunning(childId)) << "the analyser's child";
        EndProcessById(childId, Wide(JoinPath(folder_, "auCDtect.exe")));
    }
    else if (!c.hung)
    {
        ADD_FAILURE() << "the analyser's child was not started";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerWatchTest, testing::ValuesIn(WATCH_CASES), LabelName());

// ---------------------------------------------------------------------------
// The report file

// A volume that is full from the first byte: Wine's drive Z: is the Unix
// root, and /dev/full refuses every write with "no space left".
TEST_F(RunnerTest, ReportOnAFullVolumeEndsWithExitCode10AndTheLogSaysSo)
{
    const std::string full = "Z:\\dev\\full";
    HANDLE probe = CreateFileA(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool refused = probe != INVALID_HANDLE_VALUE && !WriteFile(probe, "x", 1, &written, nullptr) &&
                   GetLastError() == ERROR_DISK_FULL;
    DWORD probeError = GetLastError();
    if (probe != INVALID_HANDLE_VALUE)
        CloseHandle(probe);
    if (!refused)
        GTEST_SKIP() << "no full device at " << full << " on this system (error " << probeError << ")";
    PrepareTrack("progress\nout first line\\r\\n\nout This track looks like CDDA with probability 97%\\r\\n\n");

    ProcessResult result = RunRunner(folder_, "-i " + Quoted(Track()) + " -o " + Quoted(full));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 10u);
    Lines messages = LinkMessages();
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages.back(), "VERDICT 1 97") << "the track still gets its row";
    const std::string note = messages[messages.size() - 2];
    EXPECT_EQ(note.rfind("LINE_READY 0 ", 0), 0u) << note;
    EXPECT_NE(note.find("|TrellvaneP: the report file could not be written (system error 112, the disk is full);"),
              std::string::npos)
        << note;
    EXPECT_EQ(messages[messages.size() - 3], AnalyserLineReady("This track looks like CDDA with probability 97%"));
}

// The monitor registers the destination for deletion and runs in another
// folder: a relative destination reaches it as the full path of the file
// the runner wrote.
TEST_F(RunnerTest, RelativeDestinationIsNamedByItsFullPath)
{
    PrepareTrack("report cdda 97\n");

    ProcessResult result = RunRunner(folder_, "-i " + Quoted(Track()) + " -o report.out");

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    ASSERT_TRUE(FileExists(Report()));
    Lines messages = LinkMessages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[1], TrackStart(Report()));
}

// ---------------------------------------------------------------------------
// The monitor closed while a run waits for the link

TEST_F(RunnerTest, RunWhoseMonitorClosedBeforeItsTrackStartFindsANewOne)
{
    // The first run shows its track for about ten seconds; the second
    // attaches meanwhile and sends its block once its three-second analysis
    // has ended. The monitor is closed before that.
    PrepareTrack("err analysis 10%\\r\\n\nsleep 10000\nreport cdda 97\n");
    const std::string second = JoinPath(folder_, "second.txt");
    const std::string secondReport = JoinPath(folder_, "second.out");
    WriteBytes(second, "sleep 3000\nreport mpeg 80\n");

    DWORD start = GetTickCount();
    HANDLE first = StartProgram(folder_, "TrellvaneP.exe", TrackArguments());
    while (LinkMessages().size() < 3 && GetTickCount() - start < 30000)
        Sleep(50);
    HANDLE waiting = StartProgram(folder_, "TrellvaneP.exe", "-i " + Quoted(second) + " -o " + Quoted(secondReport));
    while (LinkMessages().size() < 4 && GetTickCount() - start < 30000)
        Sleep(50);
    ASSERT_EQ(LinkMessages().size(), 4u) << "the second runner attached";
    CloseMonitors();

    ProcessResult firstResult = WaitForProgram(first, start, 60000);
    ProcessResult secondResult = WaitForProgram(waiting, start, 60000);
    CloseHandle(first);
    CloseHandle(waiting);

    // The first run lost its monitor mid-run and still wrote its report.
    ASSERT_TRUE(firstResult.finished);
    EXPECT_EQ(firstResult.exitCode, 0u);
    EXPECT_NE(ReadBytes(Report()).find("This track looks like CDDA with probability 97%"), std::string::npos);
    ASSERT_TRUE(secondResult.finished);
    EXPECT_EQ(secondResult.exitCode, 0u);
    // A second monitor was started, and the second run reached it whole.
    // (The first run, whose track stopped being the current one then,
    // names its track again there and may send its block after it.)
    Lines record = ReadRecord(folder_);
    auto secondMonitor = std::find_if(record.begin() + 1, record.end(),
                                      [](const std::string& line) { return line.rfind("START ", 0) == 0; });
    ASSERT_NE(secondMonitor, record.end()) << "a new monitor was started";
    Lines afterward(secondMonitor, record.end());
    ASSERT_GE(afterward.size(), 4u);
    EXPECT_EQ(afterward[1], "WINDOW");
    EXPECT_EQ(afterward[2], "GET_MAILBOX 0 0");
    EXPECT_EQ(afterward[3], TrackStart(secondReport));
    auto secondVerdict = std::find(afterward.begin(), afterward.end(), "VERDICT 2 80");
    ASSERT_NE(secondVerdict, afterward.end());
    EXPECT_EQ(std::find_if(afterward.begin() + 4, secondVerdict,
                           [](const std::string& line) { return line.rfind("LINE_READY ", 0) != 0; }),
              secondVerdict)
        << "only the second run's report lines before its verdict";
}

// The same with the real monitor: the new one shows the waiting run's row,
// and there is never more than one monitor window.
TEST_F(RealMonitorTest, MonitorClosedMidConversionIsStartedAgainForTheNextTrack)
{
    WriteBytes(Track(), "err analysis 10%\\r\\n\nsleep 15000\nreport cdda 97\n");
    const std::string second = JoinPath(folder_, "second.txt");
    const std::string secondReport = JoinPath(folder_, "second.out");
    // The second run's analysis takes six seconds, so that its block comes
    // after the monitor has been closed (a closing monitor's window is still
    // there while it deletes its files, and a block sent then is lost with
    // it), and before the first run's.
    WriteBytes(second, "sleep 6000\nreport mpeg 80\n");
    HWND firstTable = ResultsTableOf(monitor_.window);

    DWORD start = GetTickCount();
    HANDLE first = StartProgram(folder_, "TrellvaneP.exe", TrackArguments());
    // The first run has started its track once the title names it.
    char title[256] = "";
    while (std::string(title).find("report.out") == std::string::npos && GetTickCount() - start < 30000)
    {
        Sleep(50);
        GetWindowTextA(monitor_.window, title, sizeof title);
    }
    HANDLE waiting = StartProgram(folder_, "TrellvaneP.exe", "-i " + Quoted(second) + " -o " + Quoted(secondReport));
    Sleep(2000); // the second runner attaches and analyses
    EXPECT_EQ(RowCount(firstTable), 0);
    CloseMonitor(&monitor_);
    EXPECT_EQ(MonitorWindowCount(), 0);

    // Watched while either run lives: the second may start the new monitor,
    // send its block and end between two looks.
    int mostWindows = 0;
    HANDLE runs[] = {first, waiting};
    while (WaitForMultipleObjects(2, runs, TRUE, 50) == WAIT_TIMEOUT && GetTickCount() - start < 60000)
        mostWindows = std::max(mostWindows, MonitorWindowCount());
    ProcessResult firstResult = WaitForProgram(first, start, 60000);
    ProcessResult secondResult = WaitForProgram(waiting, start, 60000);
    CloseHandle(first);
    CloseHandle(waiting);

    EXPECT_EQ(firstResult.exitCode, 0u);
    EXPECT_EQ(secondResult.exitCode, 0u);
    EXPECT_EQ(mostWindows, 1);
    HWND monitor = WaitForMonitorWindow(10000);
    ASSERT_NE(monitor, nullptr) << "a new monitor was started";
    HWND table = ResultsTableOf(monitor);
    // The second run's block starts the new monitor; the first run, live
    // while its monitor was closed, names its track there once that block
    // has been shown, and its row follows.
    ASSERT_EQ(RowCount(table), 2);
    EXPECT_EQ(CellText(table, 0, 1), L"second.out");
    EXPECT_EQ(CellText(table, 0, 2), L"MPEG:  80%");
    EXPECT_EQ(CellText(table, 1, 1), L"report.out");
    EXPECT_EQ(CellText(table, 1, 2), L"CDDA:  97%");
}

// ---------------------------------------------------------------------------
// Programs found beside the runner or on PATH, never in the current folder

// Sets PATH for the programs this test starts, and puts it back.
class ScopedPath
{
public:
    explicit ScopedPath(const std::string& path)
    {
        DWORD length = GetEnvironmentVariableA("PATH", nullptr, 0);
        saved_.resize(length);
        GetEnvironmentVariableA("PATH", &saved_[0], length);
        saved_.resize(length > 0 ? length - 1 : 0);
        SetEnvironmentVariableA("PATH", path.c_str());
    }
    ~ScopedPath() { SetEnvironmentVariableA("PATH", saved_.c_str()); }

private:
    std::string saved_;
};

struct LookupCase
{
    const char* label;
    bool analyserOnPath;
    bool monitorOnPath;
    DWORD exitCode;
    const char* analyserFolder; // where the analyser that ran lies; "" for none
};

void PrintTo(const LookupCase& c, std::ostream* out)
{
    *out << c.label;
}

// A planted analyser and monitor lie in the converter's current folder in
// every case; neither is ever started.
const LookupCase LOOKUP_CASES[] = {
    {"both on PATH", true, true, 0, "onpath"},
    {"monitor only in the current folder", true, false, 1, ""},
    {"analyser only in the current folder", false, true, 2, ""},
};

class RunnerLookupTest : public RunnerTest, public testing::WithParamInterface<LookupCase>
{
};

TEST_P(RunnerLookupTest, PlantedProgramsInTheCurrentFolderAreNeverStarted)
{
    const LookupCase& c = GetParam();
    PrepareTrack("exe\nreport cdda 97\n", 0);
    const std::string current = JoinPath(folder_, "current");
    const std::string onPath = JoinPath(folder_, "onpath");
    CreateDirectoryA(current.c_str(), nullptr);
    CreateDirectoryA(onPath.c_str(), nullptr);
    const std::string analyser = JoinPath(BuildFolder(), "ScriptedAnalyser.exe");
    const std::string monitor = JoinPath(BuildFolder(), "RecordingMonitor.exe");
    ASSERT_TRUE(CopyFileA(analyser.c_str(), JoinPath(current, "auCDtect.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(monitor.c_str(), JoinPath(current, "TrellvaneG.exe").c_str(), FALSE));
    if (c.analyserOnPath)
    {
        ASSERT_TRUE(CopyFileA(analyser.c_str(), JoinPath(onPath, "auCDtect.exe").c_str(), FALSE));
    }
    if (c.monitorOnPath)
    {
        ASSERT_TRUE(CopyFileA(monitor.c_str(), JoinPath(onPath, "TrellvaneG.exe").c_str(), FALSE));
    }

    ProcessResult result;
    {
        // Relative entries name folders below the current one and are passed
        // over; a quoted entry counts without its quotation marks.
        ScopedPath path("current;.;\"" + onPath + "\"");
        result = RunRunnerWide(folder_, Wide(TrackArguments()), Wide(current));
    }

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_FALSE(FileExists(JoinPath(current, "monitor-record.txt"))) << "the planted monitor was started";
    if (*c.analyserFolder != '\0')
    {
        EXPECT_NE(ReadBytes(Report()).find("Program: " + JoinPath(JoinPath(folder_, c.analyserFolder), "auCDtect.exe")),
                  std::string::npos)
            << ReadBytes(Report());
    }
    else if (c.monitorOnPath)
    {
        EXPECT_EQ(ReadRecord(onPath).size(), 3u) << "the monitor was attached to; nothing was relayed";
    }
    if (c.monitorOnPath)
    {
        for (const std::string& line : ReadRecord(onPath))
        {
            if (line.rfind("START ", 0) == 0)
                EndProcessById(static_cast<DWORD>(std::strtoul(line.c_str() + 6, nullptr, 10)),
                               Wide(JoinPath(onPath, "TrellvaneG.exe")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerLookupTest, testing::ValuesIn(LOOKUP_CASES), LabelName());

} // namespace

// Each row of the real monitor belongs to its own track: runs that never get
// their verdict, starts that read no path and verdicts that come without a
// start leave no row with another track's name, in the table, with View Full
// Path, and in Save Result; every registered report file still goes at exit,
// deleted through the handle it was checked on.
#include "window_driver.h"
#include "support/monitor_fixture.h"

#include "common/case_name.h"
#include "link/link.h"
#include "monitor/resource.h"

#include <string>
#include <vector>

namespace {

const char REPORT_BYTES[] = "          Report\r\n";

class TrackOwnershipTest : public RealMonitorTest
{
protected:
    std::string Path(const std::string& name) const { return JoinPath(folder_, name); }
    // A track start as a runner that names its track sends it; an empty name
    // is a start whose path cannot be read.
    void StartTrack(const std::string& name)
    {
        SetWindowTextW(MailboxOf(monitor_.window), name.empty() ? L"" : Wide(Path(name)).c_str());
        SendMessageW(monitor_.window, LINK_TRACK_START, LINK_TRACK_NAMED, 0);
    }
    void Verdict() { SendMessageW(monitor_.window, LINK_VERDICT, VERDICT_CDDA, 97); }
    HWND Table() const { return ResultsTableOf(monitor_.window); }
    std::string SaveResult()
    {
        PostMessageW(monitor_.window, WM_COMMAND, IDM_SAVE_RESULT, 0);
        HWND dialog = WaitForDialogOf(monitor_.window, 15000);
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr)
            return "";
        EXPECT_EQ(TypeNameAndSave(monitor_.window, dialog, Wide(Path("result.txt")), 15000), nullptr);
        return ReadBytes(Path("result.txt"));
    }
};

// One step of what the runners send: a start naming a file of the test
// folder ("" for a start that reads no path), or a verdict ("!").
struct OwnershipCase
{
    const char* label;
    std::vector<std::string> steps;
    std::vector<std::string> rowNames; // "" for a row without a track
};

void PrintTo(const OwnershipCase& c, std::ostream* out)
{
    *out << c.label;
}

const OwnershipCase OWNERSHIP_CASES[] = {
    {"run killed before its verdict", {"a.txt", "b.txt", "!", "c.txt", "!"}, {"b.txt", "c.txt"}},
    {"start that reads no path after a killed run", {"a.txt", "", "!", "c.txt", "!"}, {"", "c.txt"}},
    {"start that reads no path after a finished run", {"a.txt", "!", "", "!"}, {"a.txt", ""}},
    {"verdict without a start", {"!", "b.txt", "!"}, {"", "b.txt"}},
    {"second verdict of one run", {"a.txt", "!", "!"}, {"a.txt", ""}},
};

class RowOwnershipTest : public TrackOwnershipTest, public testing::WithParamInterface<OwnershipCase>
{
};

TEST_P(RowOwnershipTest, RowsNameOnlyTheirOwnTracksAndEveryReportGoes)
{
    const OwnershipCase& c = GetParam();
    std::vector<std::string> registered;
    for (const std::string& step : c.steps)
    {
        if (step == "!")
        {
            Verdict();
            continue;
        }
        if (!step.empty())
        {
            WriteBytes(Path(step), REPORT_BYTES);
            registered.push_back(step);
        }
        StartTrack(step);
    }

    ASSERT_EQ(RowCount(Table()), static_cast<int>(c.rowNames.size()));
    std::wstring expectedResult;
    for (size_t row = 0; row < c.rowNames.size(); ++row)
    {
        EXPECT_EQ(CellText(Table(), static_cast<int>(row), 1), Wide(c.rowNames[row])) << row;
        expectedResult += L"   0" + std::to_wstring(row + 1) + L" | " + Wide(c.rowNames[row]) + L" | CDDA:  97%\r\n";
    }
    SendMessageW(monitor_.window, WM_COMMAND, IDM_FULL_PATH, 0);
    for (size_t row = 0; row < c.rowNames.size(); ++row)
    {
        std::wstring full = c.rowNames[row].empty() ? L"" : Wide(Path(c.rowNames[row]));
        EXPECT_EQ(CellText(Table(), static_cast<int>(row), 1), full) << row;
    }
    SendMessageW(monitor_.window, WM_COMMAND, IDM_FULL_PATH, 0);
    EXPECT_EQ(SaveResult(), Utf16Bytes(expectedResult));

    // Runs without a row are registered all the same.
    EXPECT_EQ(CloseMonitor(&monitor_), 0u);
    for (const std::string& name : registered)
        EXPECT_FALSE(FileExists(Path(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RowOwnershipTest, testing::ValuesIn(OWNERSHIP_CASES), LabelName());

// Waits until the monitor's log holds `text`.
bool WaitForLogText(HWND monitor, const std::wstring& text, DWORD timeoutMs)
{
    for (DWORD waited = 0; waited < timeoutMs; waited += 100, Sleep(100))
    {
        if (WindowText(LogViewOf(monitor)).find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// The real runner killed mid-run, then two more tracks: each row is its own
// track, and the killed run's report goes at exit with the others.
TEST_F(TrackOwnershipTest, RunnerKilledMidRunLeavesNoRowAndItsReportGoes)
{
    const std::string killed = Path("killed.aucdtect.txt");
    WriteBytes(Path("killed.src"), "sleep 30000\n");
    HANDLE runner = StartProgram(folder_, "TrellvaneP.exe", "-i " + Quoted(Path("killed.src")) + " -o " + Quoted(killed));
    ASSERT_NE(runner, nullptr);
    bool started = WaitForLogText(monitor_.window, Wide(killed), 30000);
    TerminateProcess(runner, 1);
    WaitForSingleObject(runner, 15000);
    CloseHandle(runner);
    ASSERT_TRUE(started) << "the killed run's track start reached the monitor";

    const struct
    {
        const char* name;
        const char* script;
        const wchar_t* type;
    } tracks[] = {{"second", "progress\nreport cdda 97\n", L"CDDA:  97%"}, {"third", "report mpeg 100\n", L"MPEG: 100%"}};
    std::wstring expectedResult;
    int row = 0;
    for (const auto& track : tracks)
    {
        std::string source = Path(std::string(track.name) + ".src");
        WriteBytes(source, track.script);
        std::string destination = Path(std::string(track.name) + ".aucdtect.txt");
        ProcessResult result = RunRunner(folder_, "-i " + Quoted(source) + " -o " + Quoted(destination), 60000);
        ASSERT_TRUE(result.finished) << track.name;
        EXPECT_EQ(result.exitCode, 0u) << track.name;
        expectedResult += L"   0" + std::to_wstring(++row) + L" | " + Wide(destination) + L" | " + track.type + L"\r\n";
    }

    HWND table = Table();
    ASSERT_EQ(RowCount(table), 2);
    EXPECT_EQ(CellText(table, 0, 1), L"second.aucdtect.txt");
    EXPECT_EQ(CellText(table, 1, 1), L"third.aucdtect.txt");
    SendMessageW(monitor_.window, WM_COMMAND, IDM_FULL_PATH, 0);
    EXPECT_EQ(CellText(table, 0, 1), Wide(Path("second.aucdtect.txt")));
    EXPECT_EQ(CellText(table, 1, 1), Wide(Path("third.aucdtect.txt")));
    EXPECT_EQ(SaveResult(), Utf16Bytes(expectedResult));

    ASSERT_TRUE(FileExists(killed));
    EXPECT_EQ(CloseMonitor(&monitor_), 0u);
    EXPECT_FALSE(FileExists(killed));
    EXPECT_FALSE(FileExists(Path("second.aucdtect.txt")));
    EXPECT_FALSE(FileExists(Path("third.aucdtect.txt")));
}

// A file that another program has open for writing at a registered path
// (about to be written, or to be put in the report's place) is not deleted;
// nor is a report-like file in the monitor's own folder under a relative
// path, which named a file of some other folder.
TEST_F(TrackOwnershipTest, FilesInUseAndRelativePathsAreNotDeleted)
{
    WriteBytes(Path("held.txt"), REPORT_BYTES);
    WriteBytes(Path("relative.txt"), REPORT_BYTES);
    WriteBytes(Path("free.txt"), REPORT_BYTES);
    StartTrack("held.txt");
    Verdict();
    SetWindowTextW(MailboxOf(monitor_.window), L"relative.txt");
    SendMessageW(monitor_.window, LINK_TRACK_START, LINK_TRACK_NAMED, 0);
    Verdict();
    StartTrack("free.txt");
    Verdict();
    HANDLE held = CreateFileW(Wide(Path("held.txt")).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE |
                              FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    EXPECT_EQ(CloseMonitor(&monitor_), 0u);
    CloseHandle(held);

    EXPECT_EQ(ReadBytes(Path("held.txt")), REPORT_BYTES);
    EXPECT_EQ(ReadBytes(Path("relative.txt")), REPORT_BYTES);
    EXPECT_FALSE(FileExists(Path("free.txt")));
}

} // namespace

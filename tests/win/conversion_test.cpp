// Whole conversions through the stand-in converter, the real runner, the
// scripted analyser and the real monitor: names, verdicts, the register,
// View Full Path and the deletion of report files at exit.
#include "support/monitor_probe.h"
#include "support/runner_fixture.h"

#include "link/link.h"
#include "monitor/resource.h"

#include <string>
#include <vector>

namespace {

struct TrackCase
{
    const char* script;
    const char* destination; // file name in the output folder
    const wchar_t* type;
};

const TrackCase TRACKS[] = {
    {"progress\ntitle\nreport cdda 97\n", "01 - Intro.aucdtect.txt", L"CDDA:  97%"},
    {"progress\nreport mpeg 100\n", "02 - Song.aucdtect.txt", L"MPEG: 100%"},
    {"progress\nreport unqualified\n", "03 - Noise.aucdtect.txt", L"unknown"},
    {"progress\nreport none\n", "04 - Silence.aucdtect.txt", L"unknown"},
    {"progress\nreport cdda 5\n", "05 - Outro.aucdtect.txt", L"CDDA:   5%"},
};

class ConversionTest : public RunnerTest
{
protected:
    // Converts the tracks and returns the converter's exit code.
    DWORD Convert()
    {
        PrepareTrack("", WITH_MONITOR | WITH_ANALYSER | WITH_CONVERTER);
        CreateDirectoryA(OutputFolder().c_str(), nullptr);
        std::string arguments = Quoted(JoinPath(folder_, "TrellvaneP.exe"));
        int index = 0;
        for (const TrackCase& track : TRACKS)
        {
            std::string source = JoinPath(folder_, "source" + std::to_string(++index) + ".txt");
            WriteBytes(source, track.script);
            arguments += " " + Quoted(source) + " " + Quoted(Destination(track));
        }
        DWORD start = GetTickCount();
        HANDLE converter = StartProgram(folder_, "StandInConverter.exe", arguments);
        ProcessResult result = WaitForProgram(converter, start, 90000);
        CloseHandle(converter);
        monitor_ = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        return result.exitCode;
    }
    std::string OutputFolder() const { return JoinPath(folder_, "out"); }
    std::string Destination(const TrackCase& track) const { return JoinPath(OutputFolder(), track.destination); }

    // Closes the monitor as the user does and waits for it to end.
    void CloseMonitorWindow() { CloseAndWaitForExit(monitor_, 15000); }

    HWND monitor_ = nullptr;
};

TEST_F(ConversionTest, FiveTracksGetNamedRowsAndTheirVerdicts)
{
    ASSERT_EQ(Convert(), 0u);
    ASSERT_NE(monitor_, nullptr);
    HWND table = ResultsTableOf(monitor_);
    ASSERT_EQ(RowCount(table), 5);
    std::wstring log = WindowText(LogViewOf(monitor_));
    for (int row = 0; row < 5; ++row)
    {
        wchar_t number[16];
        swprintf(number, 16, L"   %02d", row + 1);
        EXPECT_EQ(CellText(table, row, 0), number);
        EXPECT_EQ(CellText(table, row, 1), Wide(TRACKS[row].destination));
        EXPECT_EQ(CellText(table, row, 2), TRACKS[row].type);
        EXPECT_NE(log.find(Wide(Destination(TRACKS[row])) + L"\r\n"), std::wstring::npos) << row;
    }
    EXPECT_NE(log.find(L"          Monitor title: TrellvaneG - 01 - Intro.aucdtect.txt\r\n"), std::wstring::npos);
    EXPECT_EQ(WindowText(monitor_), L"TrellvaneG");

    SendMessageW(monitor_, WM_COMMAND, IDM_FULL_PATH, 0);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(CellText(table, row, 1), Wide(Destination(TRACKS[row])));
    EXPECT_EQ(CellText(table, 2, 2), L"unknown");
    SendMessageW(monitor_, WM_COMMAND, IDM_FULL_PATH, 0);
    EXPECT_EQ(CellText(table, 4, 1), Wide(TRACKS[4].destination));
}

TEST_F(ConversionTest, ReportFilesAreDeletedAtExitButNoOtherFile)
{
    ASSERT_EQ(Convert(), 0u);
    ASSERT_NE(monitor_, nullptr);
    // A file of another form at a registered path, as when the dialog shows
    // some other program's path.
    WriteBytes(Destination(TRACKS[1]), "my own notes\r\n");
    WriteBytes(Destination(TRACKS[3]), "");

    CloseMonitorWindow();

    EXPECT_FALSE(FileExists(Destination(TRACKS[0])));
    EXPECT_TRUE(FileExists(Destination(TRACKS[1])));
    EXPECT_EQ(ReadBytes(Destination(TRACKS[1])), "my own notes\r\n");
    EXPECT_FALSE(FileExists(Destination(TRACKS[2])));
    EXPECT_FALSE(FileExists(Destination(TRACKS[3])));
    EXPECT_FALSE(FileExists(Destination(TRACKS[4])));
}

TEST_F(ConversionTest, ReportFilesStayWhenDeleteFilesIsOff)
{
    ASSERT_EQ(Convert(), 0u);
    ASSERT_NE(monitor_, nullptr);
    SendMessageW(monitor_, WM_COMMAND, IDM_DELETE_FILES, 0);

    CloseMonitorWindow();

    for (const TrackCase& track : TRACKS)
        EXPECT_TRUE(FileExists(Destination(track))) << track.destination;
    EXPECT_EQ(ReadBytes(Destination(TRACKS[1])).rfind("          Scripted analyser", 0), 0u);
}

} // namespace

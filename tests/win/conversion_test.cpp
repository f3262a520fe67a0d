// Whole conversions through the stand-in converter, the real runner, the
// scripted analyser and the real monitor: names in any script, verdicts, the
// register, View Full Path, Save Result and the deletion of report files at
// exit.
#include "window_driver.h"
#include "support/monitor_probe.h"
#include "support/runner_fixture.h"

#include "link/link.h"
#include "monitor/resource.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs whole conversions in separate programs and checks what the monitor and the report files
// show afterwards. Convert writes each track's script to a source file, hands pairs of source and
// destination to the converter, waits for it to end and then keeps the monitor's window in
// monitor_. The tests read that window's table, log and title, send it menu commands, and close it
// to see which reports remain. The parallel test builds its own command line but fills the same
// monitor_, so CloseMonitorWindow serves it too.
struct TrackCase
{
    const char* script;
    const wchar_t* destination; // file name in the output folder
    const wchar_t* type;
};

// The percentage is right-aligned in three places: 5 gives "CDDA:   5%", 97 gives "CDDA:  97%" and
// 100 fills the field. The scripts with unqualified and none must both end as unknown. Only the
// first script writes the title, so the title line expected in the log can come from that track
// alone.
const TrackCase TRACKS[] = {
    {"progress\ntitle\nreport cdda 97\n", L"01 - Intro.aucdtect.txt", L"CDDA:  97%"},
    {"progress\nreport mpeg 100\n", L"02 - Song.aucdtect.txt", L"MPEG: 100%"},
    {"progress\nreport unqualified\n", L"03 - Noise.aucdtect.txt", L"unknown"},
    {"progress\nreport none\n", L"04 - Silence.aucdtect.txt", L"unknown"},
    {"progress\nreport cdda 5\n", L"05 - Outro.aucdtect.txt", L"CDDA:   5%"},
};

// Names outside the ANSI code page (a double-byte one included), a
// surrogate pair, and a destination of more than 300 characters. Each
// script writes the monitor's title during its track, in UTF-8.
const wchar_t LONG_NAME_MARK[] = L"long";
const TrackCase TRACKS_IN_ANY_SCRIPT[] = {
    {"progress\ntitle-utf8\nreport cdda 97\n", L"01 - \u65e5\u672c\u8a9e\u306e\u6b4c.txt", L"CDDA:  97%"},
    {"progress\ntitle-utf8\nreport mpeg 100\n", L"02 - \u041f\u0440\u0438\u0432\u0435\u0442.txt", L"MPEG: 100%"},
    {"progress\ntitle-utf8\nreport cdda 88\n", L"03 - \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5.txt", L"CDDA:  88%"},
    {"progress\ntitle-utf8\nreport mpeg 61\n", L"04 - \U0001F3B5\U0001F3B6 Song.txt", L"MPEG:  61%"},
    {"progress\ntitle-utf8\nreport cdda 70\n", LONG_NAME_MARK, L"CDDA:  70%"},
};

// A test has to run a conversion before it touches monitor_, and asserts that the handle is not
// null before reading from the window.
class ConversionTest : public RunnerTest
{
protected:
    // Converts the tracks and returns the converter's exit code.
    template <std::size_t N> DWORD Convert(const TrackCase (&tracks)[N])
    {
        PrepareTrack("", WITH_MONITOR | WITH_ANALYSER | WITH_CONVERTER);
        CreateDirectoryA(OutputFolder().c_str(), nullptr);
        // The command line starts with the runner's path, followed by a quoted source and
        // destination for each track. Wide strings are needed throughout because the destinations
        // hold characters outside the ANSI code page.
        std::wstring arguments = Quoted(Wide(JoinPath(folder_, "TrellvaneP.exe")));
        int index = 0;
        for (const TrackCase& track : tracks)
        {
            // The index is raised before use, so the sources are source1.txt, source2.txt and so
            // on. Plain source names keep the special characters in the destinations only.
            std::string source = JoinPath(folder_, "source" + std::to_string(++index) + ".txt");
            WriteBytes(source, track.script);
            arguments += L" " + Quoted(Wide(source)) + L" " + Quoted(Destination(track));
        }
        DWORD start = GetTickCount();
        HANDLE converter = StartProgramWide(Wide(folder_), L"StandInConverter.exe", arguments);
        ProcessResult result = WaitForProgram(converter, start, 90000);
        CloseHandle(converter);
        // The monitor is still open after the converter has ended, so its window can be looked up
        // here. FindWindowA gives null if there is none.
        monitor_ = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
        return result.exitCode;
    }
    std::string OutputFolder() const { return JoinPath(folder_, "out"); }
    std::wstring Destination(const TrackCase& track) const
    {
        std::wstring path = Wide(OutputFolder()) + L"\\" + FileName(track);
        return path;
    }
    // The long name fills the destination path to 310 characters.
    std::wstring FileName(const TrackCase& track) const
    {
        // The comparison is by content, through std::wstring, as comparing the two pointers would
        // say nothing reliable about the text.
        if (std::wstring(track.destination) != LONG_NAME_MARK)
            return track.destination;
        std::size_t folderLength = OutputFolder().size() + 1;
        // The 14 stands for the 10 characters of "05 - long " and the 4 of ".txt". With an output
        // folder of 60 characters, folderLength is 61 with the backslash, 235 letters are added,
        // and 61 + 10 + 235 + 4 = 310. The subtraction is unsigned, so folderLength must not
        // exceed 296.
        return L"05 - long " + std::wstring(310 - folderLength - 14, L'n') + L".txt";
    }

    // Closes the monitor as the user does and waits for it to end.
    void CloseMonitorWindow() { CloseAndWaitForExit(monitor_, 15000); }

    // Null until a conversion has ended with a monitor window open.
    HWND monitor_ = nullptr;
};

TEST_F(ConversionTest, FiveTracksGetNamedRowsAndTheirVerdicts)
{
    ASSERT_EQ(Convert(TRACKS), 0u);
    ASSERT_NE(monitor_, nullptr);
    HWND table = ResultsTableOf(monitor_);
    ASSERT_EQ(RowCount(table), 5);
    std::wstring log = WindowText(LogViewOf(monitor_));
    for (int row = 0; row < 5; ++row)
    {
        wchar_t number[16];
        // Row 0 becomes three blanks and "01", the form the first column must show.
        swprintf(number, 16, L"   %02d", row + 1);
        EXPECT_EQ(CellText(table, row, 0), number);
        EXPECT_EQ(CellText(table, row, 1), TRACKS[row].destination);
        EXPECT_EQ(CellText(table, row, 2), TRACKS[row].type);
        // The line end is part of the search, so a longer path that merely begins with this one
        // does not match.
        EXPECT_NE(log.find(Destination(TRACKS[row]) + L"\r\n"), std::wstring::npos) << row;
    }
    EXPECT_NE(log.find(L"          Monitor title: TrellvaneG - 01 - Intro.aucdtect.txt\r\n"), std::wstring::npos);
    EXPECT_EQ(WindowText(monitor_), L"TrellvaneG");

    // SendMessageW returns once the command has been handled, so the table can be read at once.
    // The same command sent again further down must bring the short names back.
    SendMessageW(monitor_, WM_COMMAND, IDM_FULL_PATH, 0);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(CellText(table, row, 1), Destination(TRACKS[row]));
    EXPECT_EQ(CellText(table, 2, 2), L"unknown");
    SendMessageW(monitor_, WM_COMMAND, IDM_FULL_PATH, 0);
    EXPECT_EQ(CellText(table, 4, 1), TRACKS[4].destination);
}

// The files are overwritten after the conversion, when their paths are already registered, and
// before the monitor closes. This shows that the content at exit counts, and not just the path.
TEST_F(ConversionTest, ReportFilesAreDeletedAtExitButNoOtherFile)
{
    ASSERT_EQ(Convert(TRACKS), 0u);
    ASSERT_NE(monitor_, nullptr);
    // A file of another form at a registered path, as when the dialog shows
    // some other program's path.
    WriteBytes(Destination(TRACKS[1]), "my own notes\r\n");
    // An empty file is expected to go like a report, in contrast to the notes written above.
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
    ASSERT_EQ(Convert(TRACKS), 0u);
    ASSERT_NE(monitor_, nullptr);
    // The deletion test above shows that deleting is on at the start, so one command turns it off.
    SendMessageW(monitor_, WM_COMMAND, IDM_DELETE_FILES, 0);

    CloseMonitorWindow();

    for (const TrackCase& track : TRACKS)
        EXPECT_TRUE(FileExists(Destination(track))) << Utf8(track.destination);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the file begins with the analyser's heading.
    EXPECT_EQ(ReadBytes(Destination(TRACKS[1])).rfind("          Scripted analyser", 0), 0u);
}

TEST_F(ConversionTest, TracksNamedInAnyScriptAreReportedSavedAndDeleted)
{
    ASSERT_EQ(Convert(TRACKS_IN_ANY_SCRIPT), 0u);
    ASSERT_NE(monitor_, nullptr);
    HWND table = ResultsTableOf(monitor_);
    ASSERT_EQ(RowCount(table), 5);
    std::wstring log = WindowText(LogViewOf(monitor_));
    std::wstring expectedResult;
    for (int row = 0; row < 5; ++row)
    {
        const TrackCase& track = TRACKS_IN_ANY_SCRIPT[row];
        std::wstring name = FileName(track);
        EXPECT_EQ(CellText(table, row, 1), name);
        EXPECT_EQ(CellText(table, row, 2), track.type);
        EXPECT_NE(log.find(Destination(track) + L"\r\n"), std::wstring::npos) << row;
        // The report at exactly that name, with the title the track had.
        std::string report = ReadBytes(Destination(track));
        EXPECT_NE(report.find("          Scripted analyser, a Trellvane test stand-in\r\n"), std::string::npos) << row;
        EXPECT_NE(report.find("          Monitor title: " + Utf8(L"TrellvaneG - " + name) + "\r\n"),
                  std::string::npos)
            << row;
        wchar_t number[16];
        swprintf(number, 16, L"   %02d", row + 1);
        // The brackets make a std::wstring before number is added, since two plain character
        // arrays cannot be joined with +. The first line becomes "   01 | ", the track's name, " |
        // CDDA:  97%" and a line end.
        expectedResult += number + (L" | " + name + L" | ") + track.type + L"\r\n";
    }
    EXPECT_EQ(Destination(TRACKS_IN_ANY_SCRIPT[4]).size(), 310u);
    // Exactly five names means that no track also left a file under a converted or shortened name.
    EXPECT_EQ(FolderNames(Wide(OutputFolder())).size(), 5u);

    // Save Result through the monitor's own dialog: the exact UTF-16 names.
    PostMessageW(monitor_, WM_COMMAND, IDM_SAVE_RESULT, 0);
    // The command above is posted because a sent one would not return while the modal dialog is
    // open, and the test could never fill it in.
    HWND dialog = WaitForDialogOf(monitor_, 15000);
    ASSERT_NE(dialog, nullptr);
    std::string saved = JoinPath(folder_, "saved.txt");
    // Null means that no confirmation or error box followed the save.
    EXPECT_EQ(TypeNameAndSave(monitor_, dialog, Wide(saved), 15000), nullptr);
    EXPECT_EQ(ReadBytes(saved), Utf16Bytes(expectedResult));

    CloseMonitorWindow();
    for (const TrackCase& track : TRACKS_IN_ANY_SCRIPT)
        EXPECT_FALSE(FileExists(Destination(track))) << Utf8(FileName(track));
}

struct ParallelTrack
{
    const char* name;
    int pauseMs; // between the analyser's writes: the tracks end in another order than they start
    const char* verdictLine;
    const wchar_t* type;
};

// Each script sleeps four times, so the pauses add up to 3200, 0, 1600 and 400 ms. By the pauses
// alone the tracks end in the order p2, p4, p3, p1.
const ParallelTrack PARALLEL_TRACKS[] = {
    {"p1 - Long", 800, "This track looks like CDDA with probability 97%", L"CDDA:  97%"},
    {"p2 - Short", 0, "This track looks like MPEG with probability 100%", L"MPEG: 100%"},
    {"p3 - Middle", 400, "Could not qualify the source of this track.", L"unknown"},
    {"p4 - Brief", 100, "This track looks like CDDA with probability 5%", L"CDDA:   5%"},
};

// Both the script and the expected results are built from these lines, so they cannot drift apart.
// The track's name in the first and last line reveals a report mixed with another track's.
std::vector<std::string> ParallelReportLines(const ParallelTrack& track)
{
    return {std::string(track.name) + " report", track.verdictLine, std::string(track.name) + " ends"};
}

std::string ParallelScript(const ParallelTrack& track)
{
    std::string pause = "sleep " + std::to_string(track.pauseMs) + "\n";
    // The doubled backslashes put the characters \r\n into the script as text, while the single \n
    // ends the script line. The err lines are missing from the expected log and file, so progress
    // text that got into either would fail the test.
    std::string script = "err analysis 10%\\r\\n\n" + pause;
    for (const std::string& line : ParallelReportLines(track))
        script += "out " + line + "\\r\\n\n" + pause + "err analysis 50%\\r\\n\n";
    return script;
}

// Four runners at once through the converter, each analyser with its own
// duration and verdict; the converter's dialogs cannot tell them apart.
TEST_F(ConversionTest, FourTracksAtOnceAreEachNamedAfterTheirOwnRunner)
{
    PrepareTrack("", WITH_MONITOR | WITH_ANALYSER | WITH_CONVERTER);
    CreateDirectoryA(OutputFolder().c_str(), nullptr);
    std::string arguments = Quoted(JoinPath(folder_, "TrellvaneP.exe")) + " --threads 4";
    std::vector<std::string> destinations;
    for (const ParallelTrack& track : PARALLEL_TRACKS)
    {
        std::string source = JoinPath(folder_, std::string(track.name) + ".src");
        WriteBytes(source, ParallelScript(track));
        // Destinations are kept in the order of PARALLEL_TRACKS, as the checks below use one index
        // for both.
        destinations.push_back(JoinPath(OutputFolder(), std::string(track.name) + ".txt"));
        arguments += " " + Quoted(source) + " " + Quoted(destinations.back());
    }
    DWORD start = GetTickCount();
    HANDLE converter = StartProgram(folder_, "StandInConverter.exe", arguments);
    ProcessResult result = WaitForProgram(converter, start, 90000);
    CloseHandle(converter);
    monitor_ = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);

    ASSERT_EQ(result.exitCode, 0u);
    ASSERT_NE(monitor_, nullptr);
    // Four runners starting together must still share a single monitor.
    EXPECT_EQ(MonitorWindowCount(), 1);
    HWND table = ResultsTableOf(monitor_);
    ASSERT_EQ(RowCount(table), 4);
    std::wstring log = WindowText(LogViewOf(monitor_));
    // The order of the rows depends on timing, so the names are read first and each track is then
    // looked up by name.
    std::vector<std::wstring> shortNames;
    for (int row = 0; row < 4; ++row)
        shortNames.push_back(CellText(table, row, 1));
    for (size_t i = 0; i < destinations.size(); ++i)
    {
        const ParallelTrack& track = PARALLEL_TRACKS[i];
        std::wstring name = Wide(std::string(track.name) + ".txt");
        auto row = std::find(shortNames.begin(), shortNames.end(), name);
        ASSERT_NE(row, shortNames.end()) << track.name;
        EXPECT_EQ(std::count(shortNames.begin(), shortNames.end(), name), 1) << track.name;
        // The distance from the first name is the row number, which is valid because the assertion
        // above has ruled out end().
        EXPECT_EQ(CellText(table, static_cast<int>(row - shortNames.begin()), 2), track.type) << track.name;

        // The track's block in the log: its path, then its whole report,
        // then the next track's path or the end.
        std::wstring block = Wide(destinations[i]) + L"\r\n";
        std::string report;
        for (const std::string& line : ParallelReportLines(track))
        {
            block += L"          " + Wide(line) + L"\r\n";
            report += "          " + line + "\r\n";
        }
        size_t at = log.find(block);
        ASSERT_NE(at, std::wstring::npos) << track.name;
        size_t after = at + block.size();
        EXPECT_TRUE(after == log.size() || log.compare(after, Wide(OutputFolder()).size(), Wide(OutputFolder())) == 0)
            << track.name;
        EXPECT_EQ(ReadBytes(destinations[i]), report) << track.name;
    }

    // Four register entries, each with its own row.
    SendMessageW(monitor_, WM_COMMAND, IDM_FULL_PATH, 0);
    // shortNames was filled row by row, so the same index gives the full path expected in that
    // row.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(CellText(table, row, 1), Wide(OutputFolder()) + L"\\" + shortNames[row]);

    CloseMonitorWindow();
    for (const std::string& destination : destinations)
        EXPECT_FALSE(FileExists(destination)) << destination;
}

} // namespace

// How the monitor finds the converter's dialog and which field it reads, with
// dialogs made by the test itself.
#include "support/fake_dialogs.h"
#include "support/monitor_fixture.h"

#include "common/case_name.h"
#include "link/link.h"

#include <string>
#include <vector>

namespace {

// Puts made-up converter dialogs on the screen, announces a track to the real monitor and checks
// which path it picked up. Each table entry describes the dialogs and the path expected, and the
// parameterised test compares that with the monitor's title, log and first row. Two further tests
// cover named track starts, where a readable dialog is present only as a decoy and its path must
// not appear.
struct DiscoveryCase
{
    const char* label;
    std::vector<DialogLayout> dialogs; // made in this order; the last is met first
    const wchar_t* read;             // null: no path read
};

// The entries for a missing style leave out one of these two and keep the rest valid, so only that
// style can cause the refusal.
const DWORD POPUP = WS_POPUP | WS_VISIBLE;
const DWORD TOOL = WS_EX_TOOLWINDOW;

// A path is read only from a visible #32770 popup with the tool window style, "Converting" in that
// case within its title, and exactly two fields, nested ones counted. The field with the greater
// top wins, and the second wins a tie. In the last entry the dialog made last is met first and has
// one field; the search must stop there and not go on to C:\h.txt.
const DiscoveryCase DISCOVERY_CASES[] = {
    {"lower field second", {{L"#32770", L"Converting", POPUP, TOOL, {{10, L"C:\\src.flac", false}, {40, L"C:\\out\\a.txt", false}}}}, L"C:\\out\\a.txt"},
    {"lower field first", {{L"#32770", L"Converting", POPUP, TOOL, {{40, L"C:\\out\\b.txt", false}, {10, L"C:\\src.flac", false}}}}, L"C:\\out\\b.txt"},
    {"equal tops take the second", {{L"#32770", L"Converting", POPUP, TOOL, {{20, L"C:\\first.txt", false}, {20, L"C:\\second.txt", false}}}}, L"C:\\second.txt"},
    {"words around the title", {{L"#32770", L"Now Converting 3 of 9", POPUP, TOOL, {{10, L"x", false}, {40, L"C:\\c.txt", false}}}}, L"C:\\c.txt"},
    {"one field", {{L"#32770", L"Converting", POPUP, TOOL, {{40, L"C:\\out\\d.txt", false}}}}, nullptr},
    {"three fields, one nested", {{L"#32770", L"Converting", POPUP, TOOL, {{10, L"a", false}, {40, L"C:\\e.txt", false}, {70, L"b", true}}}}, nullptr},
    {"lower-case title", {{L"#32770", L"converting", POPUP, TOOL, {{10, L"a", false}, {40, L"C:\\f.txt", false}}}}, nullptr},
    {"no tool window style", {{L"#32770", L"Converting", POPUP, 0, {{10, L"a", false}, {40, L"C:\\g.txt", false}}}}, nullptr},
    {"no popup style", {{L"#32770", L"Converting", WS_VISIBLE, TOOL, {{10, L"a", false}, {40, L"C:\\j.txt", false}}}}, nullptr},
    {"another class", {{L"Static", L"Converting", POPUP, TOOL, {{10, L"a", false}, {40, L"C:\\k.txt", false}}}}, nullptr},
    {"empty field", {{L"#32770", L"Converting", POPUP, TOOL, {{10, L"a", false}, {40, L"", false}}}}, nullptr},
    {"first candidate wrong",
     {{L"#32770", L"Converting", POPUP, TOOL, {{10, L"a", false}, {40, L"C:\\h.txt", false}}},
      {L"#32770", L"Converting", POPUP, TOOL, {{40, L"C:\\i.txt", false}}}},
     nullptr},
};

// GoogleTest finds this by the argument's type and prints the label in place of the raw bytes of
// the struct.
void PrintTo(const DiscoveryCase& c, std::ostream* out)
{
    *out << c.label;
}

class DialogDiscoveryTest : public RealMonitorTest, public testing::WithParamInterface<DiscoveryCase>
{
protected:
    // The dialogs go before the base class cleans up, so none is left to be found by the next
    // case's monitor.
    void TearDown() override
    {
        for (HWND dialog : dialogs_)
            DestroyWindow(dialog);
        RealMonitorTest::TearDown();
    }
    std::vector<HWND> dialogs_;
};

TEST_P(DialogDiscoveryTest, ReadsTheLowerFieldOfTheFirstDialog)
{
    const DiscoveryCase& c = GetParam();
    for (const DialogLayout& layout : c.dialogs)
        dialogs_.push_back(MakeDialog(layout));

    // While SendMessageW waits, this thread still answers messages sent to its own windows, so the
    // dialogs made here can respond to the monitor.
    SendMessageW(monitor_.window, LINK_TRACK_START, 0, 0);
    // The title has to be read between start and verdict, as the verdict sets it back to the bare
    // name.
    std::wstring titleDuring = WindowText(monitor_.window);
    SendMessageW(monitor_.window, LINK_VERDICT, VERDICT_CDDA, 97);

    HWND table = ResultsTableOf(monitor_.window);
    std::wstring log = WindowText(LogViewOf(monitor_.window));
    // Without a path the log keeps only its initial blank, yet the verdict still adds a row.
    if (c.read == nullptr)
    {
        EXPECT_EQ(titleDuring, L"TrellvaneG");
        EXPECT_EQ(log, L" ");
        EXPECT_EQ(CellText(table, 0, 1), L""); // no track read yet: an empty name
        return;
    }
    std::wstring path = c.read;
    // For C:\out\a.txt the last backslash is at 6, so the name starts at 7 and is a.txt.
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    EXPECT_EQ(titleDuring, L"TrellvaneG - " + name);
    EXPECT_EQ(log, L" " + path + L"\r\n");
    EXPECT_EQ(CellText(table, 0, 1), name);
    EXPECT_EQ(WindowText(monitor_.window), L"TrellvaneG");
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogDiscoveryTest, testing::ValuesIn(DISCOVERY_CASES), LabelName());

// A runner that names its track is believed over the converter's dialog,
// which with several tracks under way may show another one.
TEST_F(RealMonitorTest, RowCarriesTheNameTheRunnerGives)
{
    HWND converter = MakeConverterDialog();
    // The decoy is a valid path, so its absence below shows that the runner's name was preferred.
    SetWindowTextW(DestinationFieldOf(converter), L"C:\\elsewhere\\other.txt");
    WriteBytes(Track(), "progress\nreport mpeg 88\n");

    ProcessResult result = RunRunner(folder_, TrackArguments());

    EXPECT_EQ(result.exitCode, 0u);
    HWND table = ResultsTableOf(monitor_.window);
    ASSERT_EQ(RowCount(table), 1);
    EXPECT_EQ(CellText(table, 0, 1), L"report.out");
    EXPECT_EQ(CellText(table, 0, 2), L"MPEG:  88%");
    std::wstring log = WindowText(LogViewOf(monitor_.window));
    // The match must be at position 0, so the runner's path is the first thing in the log after
    // the blank.
    EXPECT_EQ(log.rfind(L" " + Wide(Report()) + L"\r\n", 0), 0u);
    EXPECT_EQ(log.find(L"other.txt"), std::wstring::npos);
    DestroyWindow(converter);
}

// A named track start with nothing in the mailbox reads no path, and does
// not fall back on the dialog.
TEST_F(RealMonitorTest, NamedTrackStartWithAnEmptyMailboxReadsNoPath)
{
    HWND converter = MakeConverterDialog();
    SetWindowTextW(DestinationFieldOf(converter), L"C:\\elsewhere\\other.txt");

    // The dialog could be read here, so an empty result means that the named start did not turn to
    // it.
    SendMessageW(monitor_.window, LINK_TRACK_START, LINK_TRACK_NAMED, 0);
    std::wstring titleDuring = WindowText(monitor_.window);

    EXPECT_EQ(titleDuring, L"TrellvaneG");
    EXPECT_EQ(WindowText(LogViewOf(monitor_.window)), L" ");
    DestroyWindow(converter);
}

} // namespace

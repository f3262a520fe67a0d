// The real monitor, driven from another process as the runner drives it.
#include "support/monitor_fixture.h"

#include "common/case_name.h"

#include "link/link.h"
#include "monitor/resource.h"

#include <commctrl.h>

#include <string>

namespace {

// Drives a running monitor with window messages from the test's process and checks what its
// controls then show. The small helpers wrap the window held by the fixture. Most checks send a
// message, which returns once the monitor has handled it, and then read the table, log or progress
// bar without waiting. Messages that open a modal box or end the monitor are posted instead, and
// the test then waits for the box or for the process. The last tests start the programs
// themselves, to cover two monitors at once and the whole way from the runner to the table.
class MonitorTest : public RealMonitorTest
{
protected:
    HWND Window() const { return monitor_.window; }
    HWND Table() const { return ResultsTableOf(monitor_.window); }
    std::wstring Log() const { return WindowText(LogViewOf(monitor_.window)); }
    int Progress() const { return static_cast<int>(SendMessageW(ProgressBarOf(Window()), PBM_GETPOS, 0, 0)); }
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendMessageW(Window(), message, wParam, lParam);
    }
};

TEST_F(MonitorTest, StartsCentredWithTheResultsView)
{
    EXPECT_EQ(ClassName(Window()), L"TRELLVANEG");
    EXPECT_EQ(WindowText(Window()), L"TrellvaneG");
    RECT desktop, frame;
    GetClientRect(GetDesktopWindow(), &desktop);
    GetWindowRect(Window(), &frame);
    // Whole-number division drops the half pixel: on a desktop of 1024 by 768 the window starts at
    // (1024 - 575) / 2 = 224 and (768 - 300) / 2 = 234.
    EXPECT_EQ(frame.left, (desktop.right - 575) / 2);
    EXPECT_EQ(frame.top, (desktop.bottom - 300) / 2);
    EXPECT_EQ(frame.right - frame.left, 575);
    EXPECT_EQ(frame.bottom - frame.top, 300);

    EXPECT_TRUE(IsWindowVisible(Table()));
    EXPECT_FALSE(IsWindowVisible(LogViewOf(Window())));
    EXPECT_FALSE(IsWindowVisible(MailboxOf(Window())));
    // The log starts with a single space, which the expected log texts in the other tests
    // therefore begin with.
    EXPECT_EQ(WindowText(LogViewOf(Window())), L" ");
    EXPECT_EQ(ColumnHeading(Table(), 0), L"N");
    EXPECT_EQ(ColumnHeading(Table(), 1), L"Track name");
    EXPECT_EQ(ColumnHeading(Table(), 2), L"Type");
    EXPECT_EQ(ColumnHeading(Table(), 3), L"<none>");
    // Window handles are valid across processes, so the monitor can simply return its mailbox's
    // handle for others to write to.
    EXPECT_EQ(Send(LINK_GET_MAILBOX), reinterpret_cast<LRESULT>(MailboxOf(Window())));
}

// The columns share the table's own client width, inside its border of a
// pixel on each side: 35 for N, then four fifths and a fifth of the rest.
TEST_F(MonitorTest, ColumnsFollowTheClientWidth)
{
    RECT frame, client;
    GetWindowRect(Window(), &frame);
    GetClientRect(Window(), &client);
    // SetWindowPos takes the outer width, so the width of the frame is measured once and added to
    // each client width wanted.
    int frameExtra = (frame.right - frame.left) - client.right;
    // For 535 the border and N leave 535 - 2 - 35 = 498, of which four fifths are 398 and a fifth
    // 99, both rounded down. For 537 the 500 left divide evenly into 400 and 100.
    const struct
    {
        int clientWidth;
        int name;
        int type;
    } cases[] = {{535, 398, 99}, {537, 400, 100}, {600, 450, 112}};
    for (const auto& c : cases)
    {
        SetWindowPos(Window(), nullptr, 0, 0, c.clientWidth + frameExtra, 300, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(Window(), &client);
        // If the client width came out differently, the column widths below would not apply.
        ASSERT_EQ(client.right, c.clientWidth);
        EXPECT_EQ(SendMessageW(Table(), LVM_GETCOLUMNWIDTH, 0, 0), 35) << c.clientWidth;
        EXPECT_EQ(SendMessageW(Table(), LVM_GETCOLUMNWIDTH, 1, 0), c.name) << c.clientWidth;
        EXPECT_EQ(SendMessageW(Table(), LVM_GETCOLUMNWIDTH, 2, 0), c.type) << c.clientWidth;
        RECT table;
        GetWindowRect(Table(), &table);
        EXPECT_EQ(table.right - table.left, c.clientWidth);
        // The status bar takes the remaining 20 pixels.
        EXPECT_EQ(table.bottom - table.top, client.bottom - 20);
    }
}

TEST_F(MonitorTest, ProgressIsShownUpTo99)
{
    // Values above 99 are shown as 99 and negative ones as 0, up to the largest 32-bit integer.
    const struct
    {
        LPARAM sent;
        int shown;
    } cases[] = {{45, 45}, {99, 99}, {100, 99}, {150, 99}, {-5, 0}, {0x7FFFFFFF, 99}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Send(LINK_PROGRESS, 0, c.sent), 0);
        EXPECT_EQ(Progress(), c.shown) << c.sent;
    }
}

TEST_F(MonitorTest, AppendsEachAnnouncedLineToTheLog)
{
    SendLine(Window(), "          first line");
    SendLine(Window(), "          ");
    // These are single bytes of the ANSI code page. They have to reach the log as the code points
    // U+00E9, U+00FC and U+00DF.
    SendLine(Window(), "          caf\xE9 \xFC\xDF");
    std::wstring accented = L"          caf\u00E9 \u00FC\u00DF";
    // The first literal is the space the log starts with. A line of blanks still gets its own line
    // break.
    EXPECT_EQ(Log(), L" " L"          first line\r\n" L"          \r\n" + accented + L"\r\n");
    EXPECT_FALSE(IsWindowVisible(LogViewOf(Window())));
}

TEST_F(MonitorTest, LineBoundsFromOutsideAreChecked)
{
    HWND mailbox = MailboxOf(Window());
    SendMessageA(mailbox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abcdef"));
    Send(LINK_LINE_READY, 0, -1);          // ignored
    Send(LINK_LINE_READY, 0, 0x7FFFFFFF);  // whole text, no huge buffer
    Send(LINK_LINE_READY, 0, 2);           // cut after three units
    // The number sent is the index of the last unit to take, so 2 gives the three units abc. The
    // -1 adds nothing, not even a line break.
    EXPECT_EQ(Log(), L" abcdef\r\nabc\r\n");
}

TEST_F(MonitorTest, LogHasNoLengthLimit)
{
    // Each line has 1000 characters and gains a line break of two, so 80 of them and the starting
    // space make 80161. That is well past the 32767 characters an edit control accepts by default.
    const std::string line = "          " + std::string(990, 'L');
    for (int i = 0; i < 80; ++i)
        SendLine(Window(), line);
    EXPECT_EQ(Log().size(), 1u + 80u * (line.size() + 2));
}

TEST_F(MonitorTest, VerdictsAddNumberedRowsAndRestoreTheTitle)
{
    // Kinds 1 to 4 add a row, while 0, 5 and the largest WPARAM add none. The percentage is padded
    // to three places, so 5 is shown with two more spaces than 100.
    const struct
    {
        WPARAM kind;
        LPARAM probability;
        const wchar_t* type; // null: no row
    } cases[] = {{0, 50, nullptr},       {1, 97, L"CDDA:  97%"}, {2, 100, L"MPEG: 100%"}, {1, 5, L"CDDA:   5%"},
                 {3, 0, L"unknown"},     {4, 0, L"unknown"},     {5, 0, nullptr},
                 {static_cast<WPARAM>(-1), 0, nullptr}};
    int rows = 0;
    for (const auto& c : cases)
    {
        // The title is changed before each verdict, so the check below proves that it is restored
        // even by a verdict that adds no row.
        SetWindowTextW(Window(), L"TrellvaneG - track.wav");
        EXPECT_EQ(Send(LINK_VERDICT, c.kind, c.probability), 0);
        EXPECT_EQ(WindowText(Window()), L"TrellvaneG") << c.kind;
        if (c.type == nullptr)
        {
            EXPECT_EQ(RowCount(Table()), rows) << c.kind;
            continue;
        }
        // The count goes up before the comparison, so `rows` is then the number shown in the new
        // row, and its index is one less.
        ASSERT_EQ(RowCount(Table()), ++rows) << c.kind;
        wchar_t number[16];
        swprintf(number, 16, L"   %02d", rows);
        EXPECT_EQ(CellText(Table(), rows - 1, 0), number);
        EXPECT_EQ(CellText(Table(), rows - 1, 1), L""); // no track start yet
        EXPECT_EQ(CellText(Table(), rows - 1, 2), c.type);
    }
    // Going on to 100 rows shows that two digits are the least and not the most: row 9 is 09 and
    // row 100 has all three digits.
    while (RowCount(Table()) < 100)
        Send(LINK_VERDICT, VERDICT_CDDA, 90);
    EXPECT_EQ(CellText(Table(), 8, 0), L"   09");
    EXPECT_EQ(CellText(Table(), 99, 0), L"   100");
}

TEST_F(MonitorTest, MenuSwitchesViews)
{
    HWND log = LogViewOf(Window());
    Send(WM_COMMAND, IDM_VIEW_LOG);
    EXPECT_FALSE(IsWindowVisible(Table()));
    EXPECT_TRUE(IsWindowVisible(log));
    // Choosing the view already shown keeps it, so the command selects a view and does not toggle.
    Send(WM_COMMAND, IDM_VIEW_LOG);
    EXPECT_TRUE(IsWindowVisible(log));
    Send(WM_COMMAND, IDM_VIEW_RESULT);
    EXPECT_TRUE(IsWindowVisible(Table()));
    EXPECT_FALSE(IsWindowVisible(log));
    // An unknown command number is answered with 0 and leaves the view alone.
    EXPECT_EQ(Send(WM_COMMAND, 12345), 0);
    EXPECT_TRUE(IsWindowVisible(Table()));
}

TEST_F(MonitorTest, AboutBoxKeepsTheLinkServed)
{
    // Posted, because a sent command would not return until the box was closed.
    PostMessageW(Window(), WM_COMMAND, IDM_ABOUT, 0);
    HWND about = nullptr;
    // The box appears some time after the post, so it is looked for up to 100 times, 50 ms apart,
    // which is about five seconds. #32770 is the system's class for dialogs.
    for (int i = 0; i < 100 && about == nullptr; ++i, Sleep(50))
        about = FindWindowW(L"#32770", L"About ...");
    ASSERT_NE(about, nullptr);
    HWND text = FindChildOfClass(about, L"Static");
    std::wstring shown;
    // The texts of all direct children are joined, so the check does not depend on which control
    // holds the line. The bar keeps neighbouring texts from running together.
    for (HWND child = GetWindow(about, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        shown += WindowText(child) + L"|";
    EXPECT_NE(text, nullptr);
    EXPECT_NE(shown.find(L"auCDtect-foobar2000 GUI by Quillmoth"), std::wstring::npos) << shown;

    // The box runs its own message loop in the monitor's thread, and messages from the link still
    // have to be handled there.
    Send(LINK_PROGRESS, 0, 42);
    EXPECT_EQ(Progress(), 42);
    SendLine(Window(), "          during about");
    EXPECT_EQ(Log(), L"           during about\r\n");
    PostMessageW(about, WM_COMMAND, IDOK, 0);
}

struct EndCase
{
    const char* label;
    UINT message;
    WPARAM wParam;
};

// GoogleTest finds this overload by the argument's type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.label;
}

class MonitorEndTest : public MonitorTest, public testing::WithParamInterface<EndCase>
{
};

TEST_P(MonitorEndTest, EndsWithExitCodeZero)
{
    PostMessageW(Window(), GetParam().message, GetParam().wParam, 0);
    // The exit code means something only once the process has ended, so a timeout stops the test
    // here.
    ASSERT_EQ(WaitForSingleObject(monitor_.process, 15000), WAIT_OBJECT_0);
    // Starts at a value that cannot pass for success if the exit code is not read.
    DWORD exitCode = 999;
    GetExitCodeProcess(monitor_.process, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(FindWindowA(LINK_MONITOR_CLASS_A, nullptr), nullptr);
}

const EndCase END_CASES[] = {
    {"Exit command", WM_COMMAND, IDM_EXIT},
    {"close box", WM_SYSCOMMAND, SC_CLOSE},
    {"close message", WM_CLOSE, 0},
};

INSTANTIATE_TEST_SUITE_P(Ways, MonitorEndTest, testing::ValuesIn(END_CASES), LabelName());

// One monitor serves the session: a second start shows the first one,
// restored from the taskbar, and leaves.
TEST_F(MonitorTest, SecondStartBringsTheFirstForwardAndLeaves)
{
    ShowWindow(Window(), SW_MINIMIZE);
    // Without a minimised window to begin with, the later check that it is restored would prove
    // nothing.
    ASSERT_TRUE(IsIconic(Window()));

    // Taken before the start, so that the time measured from it includes the launch.
    DWORD start = GetTickCount();
    HANDLE process = StartProgram(folder_, "TrellvaneG.exe", "");
    ASSERT_NE(process, nullptr);
    ProcessResult second = WaitForProgram(process, start, 15000);
    CloseHandle(process);

    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_EQ(MonitorWindowCount(), 1);
    EXPECT_FALSE(IsIconic(Window()));
    EXPECT_TRUE(IsWindowVisible(Window()));
}

// Two starts at the same moment, neither finding a monitor yet: one of them
// makes the window, the other finds it and leaves.
TEST_F(RunnerTest, MonitorsStartedTogetherMakeOneWindow)
{
    PrepareTrack("", WITH_MONITOR);
    // Both are launched before either is waited for, so that their starts overlap.
    HANDLE starts[] = {StartProgram(folder_, "TrellvaneG.exe", ""), StartProgram(folder_, "TrellvaneG.exe", "")};
    ASSERT_NE(starts[0], nullptr);
    ASSERT_NE(starts[1], nullptr);

    // Generous: under an emulated Wine a monitor takes many seconds to start.
    DWORD ended = WaitForMultipleObjects(2, starts, FALSE, 60000);
    HWND window = WaitForMonitorWindow(60000);

    // WAIT_OBJECT_0 + 0 or + 1 names the process that ended. A timeout is 258 and fails the
    // comparison.
    EXPECT_LT(ended, WAIT_OBJECT_0 + 2) << "one of the two left";
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(MonitorWindowCount(), 1);
    // Closing a process handle does not end the process, so the monitor that stayed goes on
    // running.
    for (HANDLE start : starts)
        CloseHandle(start);
}

// The runner, unchanged, against the real monitor, which it starts itself.
TEST_F(RunnerTest, RunnerStartsTheRealMonitorAndTheTrackShowsThere)
{
    PrepareTrack("progress\nreport cdda 97\n", WITH_MONITOR | WITH_ANALYSER);
    // No monitor may be running yet, or the one found afterwards might not be the one the runner
    // started.
    ASSERT_EQ(FindWindowA(LINK_MONITOR_CLASS_A, nullptr), nullptr);

    ProcessResult result = RunRunner(folder_, TrackArguments());

    ASSERT_EQ(result.exitCode, 0u);
    HWND monitor = FindWindowA(LINK_MONITOR_CLASS_A, nullptr);
    ASSERT_NE(monitor, nullptr);
    HWND table = ResultsTableOf(monitor);
    ASSERT_EQ(RowCount(table), 1);
    EXPECT_EQ(CellText(table, 0, 0), L"   01");
    EXPECT_EQ(CellText(table, 0, 2), L"CDDA:  97%");
    // The progress bar stops at 99 even when the track is finished.
    EXPECT_EQ(SendMessageW(ProgressBarOf(monitor), PBM_GETPOS, 0, 0), 99);
    std::wstring log = WindowText(LogViewOf(monitor));
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // log's first character.
    EXPECT_EQ(log.rfind(L" ", 0), 0u);
    EXPECT_NE(log.find(L"          Processing file: [track.txt]\r\n"), std::wstring::npos);
    EXPECT_NE(log.find(L"          This track looks like CDDA with probability 97%\r\n"), std::wstring::npos);
    EXPECT_EQ(WindowText(monitor), L"TrellvaneG");
}

} // namespace

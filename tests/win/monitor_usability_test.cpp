// The real monitor as a Windows user meets it: its icon, boxes that belong
// to its window, the keyboard, the colours that mark lossy rows, and its
// sizes on a display of 144 DPI.
#include "window_driver.h"
#include "support/monitor_fixture.h"

#include "common/case_name.h"

#include "link/link.h"
#include "monitor/resource.h"

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

const DWORD WAIT_MS = 15000;

class UsabilityTest : public RealMonitorTest
{
protected:
    HWND Window() const { return monitor_.window; }
    HWND Table() const { return ResultsTableOf(monitor_.window); }
    void Verdict(unsigned kind, int probability) { SendMessageW(Window(), LINK_VERDICT, kind, probability); }
    // Whether the monitor still answers (it has not ended).
    bool Answers() const
    {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(Window(), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    }
};

// The window that has the keyboard focus in the monitor's thread.
HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

struct ModalCase
{
    const char* label;
    int command;
    int dismiss; // the button that closes the box
};

void PrintTo(const ModalCase& c, std::ostream* out)
{
    *out << c.label;
}

class ModalBoxTest : public UsabilityTest, public testing::WithParamInterface<ModalCase>
{
};

TEST_P(ModalBoxTest, IsOwnedByTheWindowWhichWaitsAndStillServesTheLink)
{
    PostMessageW(Window(), WM_COMMAND, GetParam().command, 0);
    HWND box = WaitForDialogOf(Window(), WAIT_MS);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), Window());
    EXPECT_FALSE(IsWindowEnabled(Window()));

    // Closing is refused while the box is open; the link goes on.
    PostMessageW(Window(), WM_CLOSE, 0, 0);
    SendMessageW(Window(), LINK_PROGRESS, 0, 42);
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(SendMessageW(ProgressBarOf(Window()), PBM_GETPOS, 0, 0), 42);

    PressButton(box, GetParam().dismiss);
    EXPECT_EQ(AwaitNextDialog(Window(), {box}, WAIT_MS), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Window()));
    EXPECT_TRUE(Answers());
}

const ModalCase MODAL_CASES[] = {
    {"About box", IDM_ABOUT, IDOK},
    {"Save Result dialog", IDM_SAVE_RESULT, IDCANCEL},
    {"Save Log dialog", IDM_SAVE_LOG, IDCANCEL},
};

INSTANTIATE_TEST_SUITE_P(Boxes, ModalBoxTest, testing::ValuesIn(MODAL_CASES), LabelName());

TEST_F(UsabilityTest, ErrorBoxAndOverwriteQuestionBelongToTheWindow)
{
    // Held open without sharing, the file cannot be created anew.
    std::string locked = JoinPath(folder_, "locked.txt");
    WriteBytes(locked, "kept");
    HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    PostMessageW(Window(), WM_COMMAND, IDM_SAVE_LOG, 0);
    HWND dialog = WaitForDialogOf(Window(), WAIT_MS);
    ASSERT_NE(dialog, nullptr);
    HWND question = TypeNameAndSave(Window(), dialog, Wide(locked), WAIT_MS);
    ASSERT_NE(question, nullptr);
    // The save dialog asks, and it belongs to the window.
    EXPECT_EQ(GetWindow(question, GW_OWNER), dialog);
    EXPECT_FALSE(IsWindowEnabled(Window()));
    PressButton(question, IDYES);
    HWND error = AwaitNextDialog(Window(), {dialog, question}, WAIT_MS);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(HasStaticText(error, L"Error"));
    EXPECT_EQ(GetWindow(error, GW_OWNER), Window());
    EXPECT_FALSE(IsWindowEnabled(Window()));
    PressButton(error, IDOK);
    EXPECT_EQ(AwaitNextDialog(Window(), {dialog, question, error}, WAIT_MS), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Window()));
    CloseHandle(lock);
}

TEST_F(UsabilityTest, VisibleViewHasTheFocus)
{
    EXPECT_EQ(FocusOf(Window()), Table());
    SendMessageW(Window(), WM_COMMAND, IDM_VIEW_LOG, 0);
    EXPECT_EQ(FocusOf(Window()), LogViewOf(Window()));
    SendMessageW(Window(), WM_COMMAND, IDM_VIEW_RESULT, 0);
    EXPECT_EQ(FocusOf(Window()), Table());
}

// Presses the key with Ctrl held, as the user's keyboard does, in the
// foreground window.
void PressWithControl(WORD key)
{
    INPUT keys[4] = {};
    const WORD codes[4] = {VK_CONTROL, key, key, VK_CONTROL};
    for (int i = 0; i < 4; ++i)
    {
        keys[i].type = INPUT_KEYBOARD;
        keys[i].ki.wVk = codes[i];
        keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, keys, sizeof(INPUT));
}

// What ClipboardText reads while another window has the clipboard open.
const wchar_t CLIPBOARD_BUSY[] = L"<clipboard busy>";

std::wstring ClipboardText()
{
    std::wstring text = L"<no text>";
    if (!OpenClipboard(nullptr))
        return CLIPBOARD_BUSY;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* units = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (units != nullptr)
    {
        text = units;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::wmemcpy(static_cast<wchar_t*>(GlobalLock(memory)), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Waits for the clipboard to hold something other than `before`. While the
// monitor has it open for writing there is nothing to read yet.
std::wstring AwaitClipboardChange(const std::wstring& before)
{
    std::wstring text = ClipboardText();
    for (int i = 0; i < 100 && (text == before || text == CLIPBOARD_BUSY); ++i, Sleep(50))
        text = ClipboardText();
    return text;
}

TEST_F(UsabilityTest, CtrlCCopiesTheSelectedRowsAndCtrlASelectsAll)
{
    Verdict(VERDICT_CDDA, 97);
    Verdict(VERDICT_MPEG, 100);
    Verdict(VERDICT_NONE, 0);
    Verdict(VERDICT_CDDA, 5);
    SetForegroundWindow(Window());
    if (GetForegroundWindow() != Window())
        GTEST_SKIP() << "the monitor cannot be brought to the foreground for keyboard input here";

    PutOnClipboard(L"before");
    SelectRows(Table(), {1, 2});
    PressWithControl('C');
    EXPECT_EQ(AwaitClipboardChange(L"before"), L"   02 |  | MPEG: 100%\r\n"
                                                L"   03 |  | unknown\r\n");

    PutOnClipboard(L"before");
    PressWithControl('A');
    PressWithControl('C');
    EXPECT_EQ(AwaitClipboardChange(L"before"), L"   01 |  | CDDA:  97%\r\n"
                                                L"   02 |  | MPEG: 100%\r\n"
                                                L"   03 |  | unknown\r\n"
                                                L"   04 |  | CDDA:   5%\r\n");

    // With nothing selected the clipboard is left alone.
    PutOnClipboard(L"before");
    SelectRows(Table(), {});
    PressWithControl('C');
    Sleep(300);
    EXPECT_TRUE(Answers());
    EXPECT_EQ(ClipboardText(), L"before");
}

// Clipboard viewers open the clipboard whenever it changes; a copy made
// while another program holds it open waits for it instead of being lost.
TEST_F(UsabilityTest, CtrlCWaitsForAClipboardAnotherProgramHoldsOpen)
{
    Verdict(VERDICT_MPEG, 88);
    SetForegroundWindow(Window());
    if (GetForegroundWindow() != Window())
        GTEST_SKIP() << "the monitor cannot be brought to the foreground for keyboard input here";

    PutOnClipboard(L"before");
    SelectRows(Table(), {0});
    ASSERT_TRUE(OpenClipboard(nullptr));
    PressWithControl('C');
    Sleep(200);
    CloseClipboard();
    EXPECT_EQ(AwaitClipboardChange(L"before"), L"   01 |  | MPEG:  88%\r\n");
}

// The pixels of a part of the screen, as 0xRRGGBB values row by row.
std::vector<unsigned> ScreenPixels(const RECT& area)
{
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    std::vector<unsigned> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const unsigned* source = static_cast<const unsigned*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = source[i] & 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

int Red(unsigned pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(unsigned pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(unsigned pixel) { return static_cast<int>(pixel & 0xFF); }
int Brightness(unsigned pixel) { return Red(pixel) + Green(pixel) + Blue(pixel); }

struct RowLook
{
    int reddish;    // pixels where red clearly leads
    int darkest;    // the lowest brightness (r + g + b) of any pixel
};

RowLook LookOfRow(HWND table, int row)
{
    RECT rect = RowScreenRect(table, row);
    // Inside the grid lines.
    rect.top += 1;
    rect.bottom -= 1;
    RowLook look = {0, 3 * 255};
    for (unsigned pixel : ScreenPixels(rect))
    {
        if (Red(pixel) - (Green(pixel) > Blue(pixel) ? Green(pixel) : Blue(pixel)) > 80)
            ++look.reddish;
        if (Brightness(pixel) < look.darkest)
            look.darkest = Brightness(pixel);
    }
    return look;
}

TEST_F(UsabilityTest, MpegRowsWarnAndUnknownRowsAreGrey)
{
    Verdict(VERDICT_MPEG, 100);
    Verdict(VERDICT_CDDA, 97);
    Verdict(VERDICT_NONE, 0);
    SetWindowPos(Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RedrawWindow(Table(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Sleep(300);

    RowLook mpeg = LookOfRow(Table(), 0);
    RowLook cdda = LookOfRow(Table(), 1);
    RowLook unknown = LookOfRow(Table(), 2);
    EXPECT_GT(mpeg.reddish, 20);
    EXPECT_EQ(cdda.reddish, 0);
    EXPECT_EQ(unknown.reddish, 0);
    // Plain rows have the window's (dark) text; unknown rows nothing darker
    // than the system's grey text.
    int grey = Brightness(GetSysColor(COLOR_GRAYTEXT) & 0xFFFFFF);
    EXPECT_LT(cdda.darkest, grey - 150);
    EXPECT_GE(unknown.darkest, grey - 40); // the edges of smoothed letters

}

// Sets the DPI that the Wine prefix gives to programs started from now on,
// and puts the old setting back.
class PrefixDpi
{
public:
    explicit PrefixDpi(DWORD dpi)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr);
        DWORD size = sizeof old_;
        hadOld_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
                  ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }
    ~PrefixDpi()
    {
        if (hadOld_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool hadOld_ = false;
};

RECT WindowRectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

TEST_F(RunnerTest, At144DpiTheMonitorScalesItsSizes)
{
    PrepareTrack("", WITH_MONITOR | WITH_ANALYSER);
    RunningMonitor monitor = {};
    {
        PrefixDpi dpi(144);
        monitor = StartMonitor(folder_);
    }
    ASSERT_NE(monitor.window, nullptr);
    RECT frame = WindowRectOf(monitor.window);
    HWND table = ResultsTableOf(monitor.window);
    RECT tableRect = WindowRectOf(table);
    RECT status = WindowRectOf(FindChildOfClass(monitor.window, L"msctls_statusbar32"));
    RECT client;
    GetClientRect(monitor.window, &client);
    // 575 x 300 and 35 at 96 DPI, times 1.5, rounded.
    EXPECT_EQ(frame.right - frame.left, 863);
    EXPECT_EQ(frame.bottom - frame.top, 450);
    EXPECT_EQ(SendMessageW(table, LVM_GETCOLUMNWIDTH, 0, 0), 53);
    // The table ends where the status bar, at its own height, begins.
    EXPECT_EQ(tableRect.bottom, status.top);
    EXPECT_EQ(status.bottom, frame.bottom - (frame.right - frame.left - client.right) / 2);
    EXPECT_EQ(CloseMonitor(&monitor), 0u);
}

struct TableFitCase
{
    const char* label;
    DWORD dpi;
};

void PrintTo(const TableFitCase& c, std::ostream* out)
{
    *out << c.label;
}

const TableFitCase TABLE_FIT_CASES[] = {
    {"96 DPI", 96},
    {"144 DPI", 144},
};

class TableFitTest : public RunnerTest, public testing::WithParamInterface<TableFitCase>
{
};

bool HasStyle(HWND window, LONG style)
{
    return (GetWindowLongW(window, GWL_STYLE) & style) != 0;
}

// The columns fill the table's client width, less what the fractions of
// the two wide columns round away, without passing it.
void ExpectColumnsFit(HWND table, const char* when)
{
    RECT client;
    GetClientRect(table, &client);
    int columns = 0;
    for (int column = 0; column < 3; ++column)
        columns += static_cast<int>(SendMessageW(table, LVM_GETCOLUMNWIDTH, column, 0));
    EXPECT_LE(columns, client.right) << when;
    EXPECT_GE(columns, client.right - 2) << when;
    EXPECT_FALSE(HasStyle(table, WS_HSCROLL)) << when;
}

// No horizontal scroll bar at the first size, at another, nor once the rows
// overflow and the vertical scroll bar takes its room.
TEST_P(TableFitTest, ColumnsFitTheTableWithoutAHorizontalScrollBar)
{
    PrepareTrack("", WITH_MONITOR | WITH_ANALYSER);
    RunningMonitor monitor = {};
    {
        PrefixDpi dpi(GetParam().dpi);
        monitor = StartMonitor(folder_);
    }
    ASSERT_NE(monitor.window, nullptr);
    HWND table = ResultsTableOf(monitor.window);
    ExpectColumnsFit(table, "at the first size");
    RECT frame = WindowRectOf(monitor.window);
    SetWindowPos(monitor.window, nullptr, 0, 0, frame.right - frame.left + 77, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ExpectColumnsFit(table, "wider");

    for (int row = 0; row < 40; ++row)
        SendMessageW(monitor.window, LINK_VERDICT, VERDICT_CDDA, row);
    ASSERT_TRUE(HasStyle(table, WS_VSCROLL));
    ExpectColumnsFit(table, "with the vertical scroll bar");
    SetWindowPos(monitor.window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    ExpectColumnsFit(table, "narrower again");
    EXPECT_EQ(CloseMonitor(&monitor), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dpis, TableFitTest, testing::ValuesIn(TABLE_FIT_CASES), LabelName());

} // namespace

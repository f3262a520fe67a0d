// The monitor's window made inside the test's own process, where its menu
// and check marks can be read (Wine keeps menus per process).
#include "monitor.h"
#include "resource.h"

#include "link/link.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Creates one monitor window for the whole suite and checks its menu, styles, icon, font, layout
// and option handling by calling the monitor's functions directly and asking the controls what
// they hold. The tests reach the window and its controls through shared globals such as
// g_mainWindow and g_resultsTable, so what one test changes the next one sees. Tests that switch
// an option or resize the window therefore set it back, while rows added to the table stay. The
// deletion test at the end works on files of its own in a temporary folder.
class MonitorShellTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The common control classes have to be registered before the window creates its list
        // view, status bar and progress bar, and the window's own class before the window itself.
        InitCommonControls();
        HINSTANCE instance = GetModuleHandleW(nullptr);
        RegisterMonitorClass(instance);
        ASSERT_TRUE(CreateMonitorWindow(instance, SW_SHOWNORMAL));
    }
    static void TearDownTestSuite() { DestroyWindow(g_mainWindow); }
};

std::wstring MenuText(HMENU menu, UINT position)
{
    // The buffer starts empty, so a position without an item gives an empty string. Longer texts
    // are cut at 99 characters, and the & of the access key is kept.
    wchar_t text[100] = L"";
    GetMenuStringW(menu, position, text, 100, MF_BYPOSITION);
    return text;
}

TEST_F(MonitorShellTest, OptionsStartAsFullPathOffAndDeleteFilesOn)
{
    EXPECT_EQ(QueryMenuState(IDM_FULL_PATH), static_cast<UINT>(MF_UNCHECKED));
    EXPECT_EQ(QueryMenuState(IDM_DELETE_FILES), static_cast<UINT>(MF_CHECKED));

    // Two choices of the same command switch the option and switch it back, which also leaves the
    // shared window as the other tests expect it.
    OnCommand(IDM_DELETE_FILES);
    EXPECT_EQ(QueryMenuState(IDM_DELETE_FILES), static_cast<UINT>(MF_UNCHECKED));
    OnCommand(IDM_DELETE_FILES);
    EXPECT_EQ(QueryMenuState(IDM_DELETE_FILES), static_cast<UINT>(MF_CHECKED));

    OnCommand(IDM_FULL_PATH);
    EXPECT_TRUE(IsMenuItemChecked(IDM_FULL_PATH));
    OnCommand(IDM_FULL_PATH);
    EXPECT_FALSE(IsMenuItemChecked(IDM_FULL_PATH));
}

TEST_F(MonitorShellTest, MenuBarHasTheCommandsInOrder)
{
    HMENU bar = GetMenu(g_mainWindow);
    // An assertion rather than an expectation, because the positions used below mean nothing if
    // the count is wrong.
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    EXPECT_EQ(MenuText(bar, 0), L"&File");
    EXPECT_EQ(MenuText(bar, 1), L"&Misc");
    EXPECT_EQ(MenuText(bar, 2), L"&Result");
    // Result and Log are commands on the bar itself. An item that opens a submenu would give
    // (UINT)-1 here instead of a command number.
    EXPECT_EQ(GetMenuItemID(bar, 2), static_cast<UINT>(IDM_VIEW_RESULT));
    EXPECT_EQ(MenuText(bar, 3), L"&Log");
    EXPECT_EQ(GetMenuItemID(bar, 3), static_cast<UINT>(IDM_VIEW_LOG));
    EXPECT_EQ(MenuText(bar, 4), L"&Help");

    HMENU file = GetSubMenu(bar, 0);
    EXPECT_EQ(MenuText(file, 0), L"Save &Result");
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(IDM_SAVE_RESULT));
    EXPECT_EQ(MenuText(file, 1), L"Save &Log");
    EXPECT_EQ(GetMenuItemID(file, 1), static_cast<UINT>(IDM_SAVE_LOG));
    EXPECT_EQ(MenuText(file, 2), L"E&xit");
    EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(IDM_EXIT));
    HMENU misc = GetSubMenu(bar, 1);
    EXPECT_EQ(MenuText(misc, 0), L"View &Full Path");
    EXPECT_EQ(MenuText(misc, 1), L"&Delete Files");
    HMENU help = GetSubMenu(bar, 4);
    EXPECT_EQ(MenuText(help, 0), L"&About ...");
    EXPECT_EQ(GetMenuItemID(help, 0), static_cast<UINT>(IDM_ABOUT));
}

TEST_F(MonitorShellTest, ClassAndControlsHaveTheirStyles)
{
    // A class brush given as a system colour is stored as the colour's index plus one.
    // COLOR_SCROLLBAR is 0, so without the one it would read as no brush at all.
    EXPECT_EQ(GetClassLongPtrW(g_mainWindow, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_SCROLLBAR + 1));
    EXPECT_EQ(GetClassLongPtrW(g_mainWindow, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    LONG_PTR mainStyle = GetWindowLongPtrW(g_mainWindow, GWL_STYLE);
    // The mask keeps other bits out of the comparison, such as WS_VISIBLE.
    EXPECT_EQ(mainStyle & (WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    const LONG_PTR tableStyle =
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | LVS_REPORT | LVS_NOSORTHEADER;
    // LVS_SINGLESEL is in the mask but not in the expected value, so this also proves that the bit
    // is clear and several rows can be selected.
    EXPECT_EQ(GetWindowLongPtrW(g_resultsTable, GWL_STYLE) & (tableStyle | LVS_SINGLESEL), tableStyle);
    EXPECT_EQ(SendMessageW(g_resultsTable, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

    // The edit control takes WS_BORDER over and draws the border itself.
    const LONG_PTR logStyle = WS_CHILD | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY;
    // WS_VISIBLE is masked in but not expected, in the same way: the log has to be hidden.
    EXPECT_EQ(GetWindowLongPtrW(g_logView, GWL_STYLE) & (logStyle | WS_VISIBLE), logStyle);
    EXPECT_EQ(GetDlgCtrlID(g_mailbox), IDC_MAILBOX);
    EXPECT_EQ(GetWindowLongPtrW(g_mailbox, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(GetDlgCtrlID(g_statusBar), IDC_STATUS);
    EXPECT_EQ(GetParent(g_progressBar), g_statusBar);
    // With FALSE the message returns the upper end of the range, with TRUE the lower.
    EXPECT_EQ(SendMessageW(g_progressBar, PBM_GETRANGE, FALSE, 0), 100);
}

// The size of the icon image that the system picks for a requested size.
int IconSize(int requested)
{
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAIN_ICON), IMAGE_ICON, requested, requested, 0));
    // No requested size is 0, so an icon that fails to load fails the comparison.
    if (icon == nullptr)
        return 0;
    ICONINFO info = {};
    // GetIconInfo makes new bitmaps for the caller, so both are deleted below in addition to the
    // icon.
    GetIconInfo(icon, &info);
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return bitmap.bmWidth;
}

TEST_F(MonitorShellTest, WindowClassHasTheIconInEverySize)
{
    EXPECT_NE(GetClassLongPtrW(g_mainWindow, GCLP_HICON), 0u);
    EXPECT_NE(GetClassLongPtrW(g_mainWindow, GCLP_HICONSM), 0u);
    // 16, 32 and 48 pixels and their sizes at 150 % and 200 %, each drawn
    // for itself (none stretched from another).
    for (int size : {16, 24, 32, 48, 64, 72, 96})
        EXPECT_EQ(IconSize(size), size);
}

TEST_F(MonitorShellTest, LogViewHasAFixedPitchFont)
{
    // The answer is null while a control uses the system font, so the assertion below also shows
    // that a font was set.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(g_logView, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(g_logView);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    // The old font goes back into the device context before it is released.
    SelectObject(dc, old);
    ReleaseDC(g_logView, dc);
    // The flag is set for a variable pitch, despite its name.
    EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    // A negative lfHeight gives the height of the characters without the internal leading. Nine
    // points at 96 DPI are 9 * 96 / 72 = 12 pixels, so -12 is expected.
    LOGFONTW described = {};
    GetObjectW(font, sizeof described, &described);
    EXPECT_EQ(described.lfHeight, -MulDiv(9, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY), 72));
}

TEST_F(MonitorShellTest, DpiChangeTakesTheSuggestedRectangleAndLaysOutAgain)
{
    // Kept to undo the resize at the end, since the window is shared.
    RECT before;
    GetWindowRect(g_mainWindow, &before);
    int dpi = GetDeviceCaps(GetDC(nullptr), LOGPIXELSY);
    RECT suggested = {40, 30, 40 + 700, 30 + 420};
    // The DPI sent is the present one, so the rectangle is what changes. The system would pass a
    // pointer to it in the same way, which works here because the window lives in this process.
    SendMessageW(g_mainWindow, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT frame, client, table, status;
    GetWindowRect(g_mainWindow, &frame);
    GetClientRect(g_mainWindow, &client);
    GetWindowRect(g_resultsTable, &table);
    GetWindowRect(g_statusBar, &status);
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 30);
    EXPECT_EQ(frame.right - frame.left, 700);
    EXPECT_EQ(frame.bottom - frame.top, 420);
    EXPECT_EQ(table.right - table.left, client.right);
    // Both rectangles are in screen coordinates, so the edges can be compared directly.
    EXPECT_EQ(table.bottom, status.top);
    // Four fifths of what N leaves of the table's client width, inside its
    // border of a pixel on each side.
    EXPECT_EQ(SendMessageW(g_resultsTable, LVM_GETCOLUMNWIDTH, 1, 0), (client.right - 2 - 35) * 4 / 5);
    SetWindowPos(g_mainWindow, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                 SWP_NOZORDER);
}

TEST_F(MonitorShellTest, LayoutStacksStatusBarOverTableOverLog)
{
    // The message carries a width and height of 0, while the sizes expected below come from the
    // real client rectangle of the status bar.
    SendMessageW(g_mainWindow, WM_SIZE, 0, 0);
    RECT client, status, progress;
    GetClientRect(g_mainWindow, &client);
    GetClientRect(g_statusBar, &status);
    GetWindowRect(g_progressBar, &progress);
    // A status bar of 560 by 20 pixels would need a progress bar of 545 by 17.
    EXPECT_EQ(progress.right - progress.left, status.right - 15);
    EXPECT_EQ(progress.bottom - progress.top, status.bottom - 3);
    // GW_HWNDFIRST and GW_HWNDNEXT walk the siblings from the top of the Z order down, so this is
    // about which control covers which, not about their places on the screen.
    EXPECT_EQ(GetWindow(g_statusBar, GW_HWNDFIRST), g_statusBar);
    EXPECT_EQ(GetWindow(g_statusBar, GW_HWNDNEXT), g_resultsTable);
    EXPECT_EQ(GetWindow(g_resultsTable, GW_HWNDNEXT), g_logView);
}

// Gives the item the state it has while the user's pointer rests on it.
void SetMenuItemStateBits(UINT commandId, UINT state)
{
    // MIIM_STATE limits the change to the state, which is replaced as a whole: bits left out of
    // `state` are cleared. FALSE makes the search go by command number, which also reaches items
    // in submenus.
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    item.fState = state;
    SetMenuItemInfoW(GetMenu(g_mainWindow), commandId, FALSE, &item);
}

TEST_F(MonitorShellTest, HighlightedItemStillCountsAsChecked)
{
    SetMenuItemStateBits(IDM_FULL_PATH, MFS_CHECKED | MFS_HILITE);
    // Shows that the highlight really is part of the state read back, so comparing the whole state
    // with MF_CHECKED would fail here.
    ASSERT_EQ(QueryMenuState(IDM_FULL_PATH), static_cast<UINT>(MF_CHECKED | MF_HILITE));
    SetWindowTextW(g_mailbox, L"C:\\out\\highlighted.txt");
    OnTrackStart(LINK_TRACK_NAMED);
    // Earlier tests may have left rows, so the count before the verdict serves as the index of the
    // row it adds.
    int row = static_cast<int>(SendMessageW(g_resultsTable, LVM_GETITEMCOUNT, 0, 0));

    OnVerdict(VERDICT_CDDA, 97);

    wchar_t name[MONITOR_TEXT_CAPACITY] = L"";
    ReadResultCell(row, 1, name, MONITOR_TEXT_CAPACITY);
    EXPECT_STREQ(name, L"C:\\out\\highlighted.txt");

    // Choosing it then takes the check mark away, as without the highlight.
    OnCommand(IDM_FULL_PATH);
    EXPECT_EQ(QueryMenuState(IDM_FULL_PATH) & MF_CHECKED, 0u);
    // MFS_UNCHECKED is 0, so this removes the highlight as well as any check mark.
    SetMenuItemStateBits(IDM_FULL_PATH, MFS_UNCHECKED);
}

std::wstring TempFolderForTest()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so none is added. The process number keeps
    // simultaneous runs apart.
    std::wstring folder = std::wstring(temp) + L"trellvane shell " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteFileBytes(const std::wstring& path, const char* bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The length comes from strlen, so the content ends at the first zero byte, which is not
    // written.
    WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
    CloseHandle(file);
}

bool Exists(const std::wstring& path)
{
    // Folders count as existing too, and any failure to read the attributes counts as absent.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// From the check of a report file to its deletion no other file can take
// its place, nor can the checked one be changed or moved away: the file
// deleted is the file checked.
TEST_F(MonitorShellTest, CheckedReportCannotBeSwappedBeforeItsDeletion)
{
    std::wstring folder = TempFolderForTest();
    std::wstring report = folder + L"\\report.txt";
    std::wstring other = folder + L"\\notes.txt";
    std::wstring moved = folder + L"\\moved.txt";
    // The two files differ in their text: this one starts with the indented Report heading, the
    // other does not and has to be refused.
    WriteFileBytes(report, "          Report\r\n");
    WriteFileBytes(other, "my notes\r\n");
    EXPECT_EQ(OpenReportForDeletion(other.c_str()), INVALID_HANDLE_VALUE) << "not a report";

    HANDLE checked = OpenReportForDeletion(report.c_str());
    ASSERT_NE(checked, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(MoveFileExW(other.c_str(), report.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";
    EXPECT_FALSE(MoveFileExW(report.c_str(), moved.c_str(), 0)) << "moved away";
    EXPECT_FALSE(DeleteFileW(report.c_str())) << "deleted by another";
    // This request shares everything, so if it is refused, the cause is what the checked handle
    // denies to others and not a demand made here.
    HANDLE writer = CreateFileW(report.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing";
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);

    // The handle is handed over here, and the test does not use it again.
    EXPECT_TRUE(DeleteThroughHandle(checked));
    EXPECT_FALSE(Exists(report));
    EXPECT_FALSE(Exists(moved));
    EXPECT_TRUE(Exists(other));
    // A folder can be removed only when it is empty, so the remaining file goes first.
    DeleteFileW(other.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace

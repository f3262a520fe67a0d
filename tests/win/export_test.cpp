// Save Result and Save Log on the real monitor, driven through the common
// save dialog as a user does it: the dialog is found among the monitor's
// windows, a name typed into it and Save pressed. Tracks are announced by
// the test over the link, with a converter dialog of its own.
#include "window_driver.h"
#include "support/fake_dialogs.h"
#include "support/monitor_fixture.h"

#include "link/link.h"
#include "monitor/cell_text.h"
#include "monitor/resource.h"

#include <string>
#include <vector>

namespace {

class ExportTest : public RealMonitorTest
{
protected:
    void SetUp() override
    {
        RealMonitorTest::SetUp();
        converter_ = MakeConverterDialog();
    }
    void TearDown() override
    {
        DestroyWindow(converter_);
        RealMonitorTest::TearDown();
    }

    // A track start as the runner sends it, with `path` in the converter's
    // destination field (empty: a start at which no path can be read).
    void StartTrack(const std::wstring& path)
    {
        SetWindowTextW(DestinationFieldOf(converter_), path.c_str());
        SendMessageW(monitor_.window, LINK_TRACK_START, 0, 0);
    }
    void Verdict(unsigned kind, int probability)
    {
        SendMessageW(monitor_.window, LINK_VERDICT, kind, probability);
    }
    void Command(int id) { SendMessageW(monitor_.window, WM_COMMAND, id, 0); }

    // Chooses a menu command that opens the save dialog, and returns the
    // dialog.
    HWND OpenSaveDialog(int command)
    {
        PostMessageW(monitor_.window, WM_COMMAND, command, 0);
        return WaitForDialogOf(monitor_.window, 15000);
    }
    // Types the name and presses Save; returns what the monitor opened next
    // (a confirmation or an error box), or null once the export is done.
    HWND TypeAndSave(HWND saveDialog, const std::wstring& name)
    {
        return TypeNameAndSave(monitor_.window, saveDialog, name, 15000);
    }
    HWND AwaitNextWindow(const std::vector<HWND>& answered)
    {
        return AwaitNextDialog(monitor_.window, answered, 15000);
    }
    // Saves through the dialog to a new file of the test folder and returns
    // the file's bytes.
    std::string SaveAs(int command, const std::string& name)
    {
        HWND dialog = OpenSaveDialog(command);
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr)
            return "";
        EXPECT_EQ(TypeAndSave(dialog, Wide(Path(name))), nullptr);
        return ReadBytes(Path(name));
    }
    std::string Path(const std::string& name) const { return JoinPath(folder_, name); }

    HWND converter_ = nullptr;
};

TEST_F(ExportTest, ResultLinesHoldTheTableAsShownInUtf16)
{
    StartTrack(L"C:\\out\\01 - Intro.txt");
    Verdict(VERDICT_CDDA, 97);
    StartTrack(L"C:\\out\\02 - \u03a9mega.txt");
    Verdict(VERDICT_MPEG, 100);
    StartTrack(L"C:\\out\\03 - Noise.txt");
    Verdict(VERDICT_UNQUALIFIED, 0);

    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "names.txt"), Utf16Bytes(L"   01 | 01 - Intro.txt | CDDA:  97%\r\n"
                                                               L"   02 | 02 - \u03a9mega.txt | MPEG: 100%\r\n"
                                                               L"   03 | 03 - Noise.txt | unknown\r\n"));
    Command(IDM_FULL_PATH);
    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "paths.txt"),
              Utf16Bytes(L"   01 | C:\\out\\01 - Intro.txt | CDDA:  97%\r\n"
                         L"   02 | C:\\out\\02 - \u03a9mega.txt | MPEG: 100%\r\n"
                         L"   03 | C:\\out\\03 - Noise.txt | unknown\r\n"));
}

TEST_F(ExportTest, DialogsSuggestTheirNamesAndFiltersAndCancelWritesNothing)
{
    struct
    {
        int command;
        const wchar_t* name;
        const wchar_t* filter;
        const char* file;
    } const dialogs[] = {
        {IDM_SAVE_RESULT, L"Result.txt", L"Unicode Text Files(*.txt)", "Result.txt"},
        {IDM_SAVE_LOG, L"aucdtect log.txt", L"Text Files(*.txt)", "aucdtect log.txt"},
    };
    for (const auto& expected : dialogs)
    {
        HWND dialog = OpenSaveDialog(expected.command);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(WindowText(FileNameFieldOf(dialog)), expected.name);
        EXPECT_EQ(WindowText(FilterListOf(dialog)), expected.filter);
        PressButton(dialog, IDCANCEL);
        EXPECT_EQ(AwaitNextWindow({dialog}), nullptr);
        EXPECT_FALSE(FileExists(Path(expected.file)));
    }
}

TEST_F(ExportTest, EmptyTableGivesAnEmptyFile)
{
    StartTrack(L"C:\\out\\a.txt"); // its runner stopped before the verdict
    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "empty.txt"), "");
}

TEST_F(ExportTest, RowsWithoutAPathAreSavedWithAnEmptyName)
{
    // Verdicts whose track starts read no path.
    Verdict(VERDICT_CDDA, 90);
    Verdict(VERDICT_MPEG, 80);
    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "nameless.txt"),
              Utf16Bytes(L"   01 |  | CDDA:  90%\r\n   02 |  | MPEG:  80%\r\n"));
}

TEST_F(ExportTest, OneLinePerRowEachWithItsOwnTrack)
{
    StartTrack(L"C:\\out\\a.txt");
    Verdict(VERDICT_CDDA, 99);
    StartTrack(L""); // no path read: a row without a name, never a.txt
    Verdict(VERDICT_MPEG, 98);
    StartTrack(L"C:\\out\\c.txt"); // its runner stopped before the verdict
    StartTrack(L"C:\\out\\d.txt");
    Verdict(VERDICT_UNQUALIFIED, 0);
    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "rows.txt"),
              Utf16Bytes(L"   01 | a.txt | CDDA:  99%\r\n   02 |  | MPEG:  98%\r\n   03 | d.txt | unknown\r\n"));
}

TEST_F(ExportTest, BareNameGetsTheTxtExtension)
{
    StartTrack(L"C:\\out\\a.txt");
    Verdict(VERDICT_CDDA, 99);
    HWND dialog = OpenSaveDialog(IDM_SAVE_RESULT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(TypeAndSave(dialog, Wide(Path("bare"))), nullptr);
    EXPECT_FALSE(FileExists(Path("bare")));
    EXPECT_EQ(ReadBytes(Path("bare.txt")), Utf16Bytes(L"   01 | a.txt | CDDA:  99%\r\n"));
}

TEST_F(ExportTest, ExistingFileIsReplacedAfterConfirmation)
{
    WriteBytes(Path("old.txt"), "an older result, longer than the new one");
    HWND dialog = OpenSaveDialog(IDM_SAVE_RESULT);
    ASSERT_NE(dialog, nullptr);
    HWND confirmation = TypeAndSave(dialog, Wide(Path("old.txt")));
    ASSERT_NE(confirmation, nullptr);
    PressButton(confirmation, IDYES);
    EXPECT_EQ(AwaitNextWindow({dialog, confirmation}), nullptr);
    EXPECT_EQ(ReadBytes(Path("old.txt")), "");
}

TEST_F(ExportTest, FileThatCannotBeCreatedShowsError)
{
    // Held open without sharing, the file cannot be created anew.
    WriteBytes(Path("locked.txt"), "kept");
    HANDLE lock = CreateFileA(Path("locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    HWND dialog = OpenSaveDialog(IDM_SAVE_LOG);
    ASSERT_NE(dialog, nullptr);
    HWND confirmation = TypeAndSave(dialog, Wide(Path("locked.txt")));
    ASSERT_NE(confirmation, nullptr);
    PressButton(confirmation, IDYES);
    HWND error = AwaitNextWindow({dialog, confirmation});
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(HasStaticText(error, L"Error"));
    PressButton(error, IDOK);
    EXPECT_EQ(AwaitNextWindow({dialog, confirmation, error}), nullptr);
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(Path("locked.txt")), "kept");
}

TEST_F(ExportTest, MissingFolderIsRefusedByTheDialog)
{
    HWND dialog = OpenSaveDialog(IDM_SAVE_RESULT);
    ASSERT_NE(dialog, nullptr);
    HWND refusal = TypeAndSave(dialog, Wide(Path("no such folder\\r.txt")));
    ASSERT_NE(refusal, nullptr);
    EXPECT_FALSE(HasStaticText(refusal, L"Error"));
    PressButton(refusal, IDOK);
    EXPECT_TRUE(WaitForWindowGone(refusal, 15000));
    PressButton(dialog, IDCANCEL);
    EXPECT_EQ(AwaitNextWindow({dialog}), nullptr);
    EXPECT_FALSE(FileExists(Path("no such folder")));
}

TEST_F(ExportTest, LogRightAfterStartIsOneBlank)
{
    EXPECT_EQ(SaveAs(IDM_SAVE_LOG, "start.txt"), " ");
}

TEST_F(ExportTest, LogIsSavedInTheAnsiCodePage)
{
    StartTrack(L"C:\\out\\\u97f3.txt");
    SendLine(monitor_.window, "   Verdict line");
    Verdict(VERDICT_CDDA, 97);
    std::string saved = SaveAs(IDM_SAVE_LOG, "log.txt");
    UINT codePage = GetACP();
    if (codePage == CP_UTF8 || (codePage >= 932 && codePage <= 950))
        GTEST_SKIP() << "the code page " << codePage << " holds the test's character";
    // A character that a single-byte code page lacks becomes '?'.
    EXPECT_EQ(saved, " C:\\out\\?.txt\r\n   Verdict line\r\n");
}

TEST_F(ExportTest, TwelveHundredTracksAreRegisteredSavedAndDeleted)
{
    const int TRACKS = 1200;
    CreateDirectoryA(Path("out").c_str(), nullptr);
    // Minimised, the monitor adds the rows without the repaint after each,
    // which costs tens of milliseconds under Wine.
    ShowWindow(monitor_.window, SW_MINIMIZE);
    std::wstring expected;
    for (int i = 1; i <= TRACKS; ++i)
    {
        std::string name = "track " + std::to_string(i) + ".txt";
        WriteBytes(Path("out\\" + name), ""); // a report with no lines
        StartTrack(Wide(Path("out\\" + name)));
        Verdict(i % 2 != 0 ? VERDICT_CDDA : VERDICT_MPEG, i % 101);
        wchar_t number[ROW_NUMBER_CAPACITY];
        wchar_t type[MONITOR_TEXT_CAPACITY];
        FormatRowNumber(i, number, ROW_NUMBER_CAPACITY);
        FormatVerdictText(i % 2 != 0 ? VERDICT_CDDA : VERDICT_MPEG, i % 101, type, MONITOR_TEXT_CAPACITY);
        expected += std::wstring(number) + L" | " + Wide(name) + L" | " + type + L"\r\n";
    }
    ASSERT_EQ(RowCount(ResultsTableOf(monitor_.window)), TRACKS);
    EXPECT_EQ(SaveAs(IDM_SAVE_RESULT, "all.txt"), Utf16Bytes(expected));

    ASSERT_EQ(CloseMonitor(&monitor_), 0u);
    for (int i = 1; i <= TRACKS; ++i)
        ASSERT_FALSE(FileExists(Path("out\\track " + std::to_string(i) + ".txt"))) << i;
}

} // namespace

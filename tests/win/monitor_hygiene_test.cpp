// The monitor among other programs: a converter whose window thread stops
// answering does not stop it, and a session that ends does not leave the
// report files behind.
#include "support/fake_dialogs.h"
#include "support/monitor_fixture.h"

#include "common/case_name.h"
#include "link/link.h"

#include <string>

namespace {

// A converter dialog on a thread of its own, which stops taking messages as
// soon as the dialog is made, until the test lets it go.
class HungDialog
{
public:
    explicit HungDialog(const std::wstring& destination) : destination_(destination)
    {
        made_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        WaitForSingleObject(made_, 10000);
    }
    ~HungDialog()
    {
        SetEvent(release_);
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
        CloseHandle(made_);
        CloseHandle(release_);
    }
    HungDialog(const HungDialog&) = delete;
    HungDialog& operator=(const HungDialog&) = delete;

private:
    static DWORD WINAPI Run(void* parameter)
    {
        HungDialog* self = static_cast<HungDialog*>(parameter);
        HWND dialog = MakeConverterDialog();
        SetWindowTextW(DestinationFieldOf(dialog), self->destination_.c_str());
        SetEvent(self->made_);
        WaitForSingleObject(self->release_, INFINITE);
        DestroyWindow(dialog);
        return 0;
    }

    std::wstring destination_;
    HANDLE made_;
    HANDLE release_;
    HANDLE thread_;
};

// A runner that names its track never needs the dialog: the run completes
// and the row carries the runner's own path.
TEST_F(RealMonitorTest, HungConverterDialogDoesNotStopANamedRun)
{
    WriteBytes(Track(), "progress\nreport cdda 97\n");
    HungDialog dialog(L"C:\\out\\never read.txt");

    ProcessResult result = RunRunner(folder_, TrackArguments(), 30000);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u);
    std::wstring log = WindowText(LogViewOf(monitor_.window));
    EXPECT_EQ(log.find(L"never read"), std::wstring::npos);
    EXPECT_NE(log.find(L"          This track looks like CDDA with probability 97%\r\n"), std::wstring::npos);
    HWND table = ResultsTableOf(monitor_.window);
    ASSERT_EQ(RowCount(table), 1);
    EXPECT_EQ(CellText(table, 0, 1), L"report.out");
    EXPECT_EQ(CellText(table, 0, 2), L"CDDA:  97%");
}

// A track start that leaves the path to the dialog: the read gives up on a
// dialog whose thread does not answer, and the track is passed over as one
// whose path could not be read.
TEST_F(RealMonitorTest, HungConverterDialogIsPassedOver)
{
    HungDialog dialog(L"C:\\out\\never read.txt");

    DWORD started = GetTickCount();
    DWORD_PTR answer = 0;
    ASSERT_NE(SendMessageTimeoutW(monitor_.window, LINK_TRACK_START, LINK_TRACK_UNNAMED, 0, SMTO_NORMAL, 20000,
                                  &answer),
              0)
        << "the track start came back";
    EXPECT_LT(GetTickCount() - started, 10000u);
    DWORD_PTR ignored = 0;
    EXPECT_NE(SendMessageTimeoutW(monitor_.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored), 0)
        << "the monitor still takes messages";
    SendMessageW(monitor_.window, LINK_VERDICT, VERDICT_CDDA, 97);

    EXPECT_EQ(WindowText(LogViewOf(monitor_.window)).find(L"never read"), std::wstring::npos);
    HWND table = ResultsTableOf(monitor_.window);
    ASSERT_EQ(RowCount(table), 1);
    EXPECT_EQ(CellText(table, 0, 1), L"");
    EXPECT_EQ(CellText(table, 0, 2), L"CDDA:  97%");
}

struct SessionEndCase
{
    const char* label;
    WPARAM ending;
    bool filesRemain;
};

void PrintTo(const SessionEndCase& c, std::ostream* out)
{
    *out << c.label;
}

const SessionEndCase SESSION_END_CASES[] = {
    {"session ends", TRUE, false},
    {"session goes on", FALSE, true},
};

class SessionEndTest : public RealMonitorTest, public testing::WithParamInterface<SessionEndCase>
{
};

TEST_P(SessionEndTest, ReportFilesGoWithTheSession)
{
    const SessionEndCase& c = GetParam();
    HWND converter = MakeConverterDialog();
    const std::string files[] = {JoinPath(folder_, "one.aucdtect.txt"), JoinPath(folder_, "two.aucdtect.txt")};
    for (const std::string& file : files)
    {
        WriteBytes(file, "          Report\r\n");
        SetWindowTextW(DestinationFieldOf(converter), Wide(file).c_str());
        SendMessageW(monitor_.window, LINK_TRACK_START, 0, 0);
        SendMessageW(monitor_.window, LINK_VERDICT, VERDICT_CDDA, 97);
    }

    SendMessageW(monitor_.window, WM_ENDSESSION, c.ending, 0);

    for (const std::string& file : files)
        EXPECT_EQ(FileExists(file), c.filesRemain) << file;
    // A session that goes on ends later as usual, deleting them then.
    EXPECT_EQ(CloseMonitor(&monitor_), 0u);
    for (const std::string& file : files)
        EXPECT_FALSE(FileExists(file)) << file;
    DestroyWindow(converter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionEndTest, testing::ValuesIn(SESSION_END_CASES), LabelName());

} // namespace

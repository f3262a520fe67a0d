// Track names in any script and paths of any length: the runner takes its
// arguments in UTF-16, creates the report at exactly the name it was given,
// and gives the 8-bit analyser a source path it can read, or none at all.
// These tests also run with Wine in a double-byte code page (tools/test.sh),
// so what the analyser is expected to get is worked out for the code page at
// hand.
#include "support/runner_fixture.h"

#include "common/case_name.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string INDENT(10, ' ');

// The UTF-16 command line for these paths, as the converter writes it.
std::wstring TrackArgumentsFor(const std::wstring& source, const std::wstring& destination)
{
    return L"-i " + Quoted(source) + L" -o " + Quoted(destination);
}

// A folder inside the test folder, one level per "\\"-separated step of
// `steps`, made in the long form so that it can be deep.
std::wstring MakeSubfolder(const std::wstring& parent, const std::wstring& steps)
{
    std::wstring folder = parent;
    std::size_t start = 0;
    while (start <= steps.size())
    {
        std::size_t end = steps.find(L'\\', start);
        if (end == std::wstring::npos)
            end = steps.size();
        folder += L"\\" + steps.substr(start, end - start);
        CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr);
        start = end + 1;
    }
    return folder;
}

// Thirty folders named outside the code page: even in short form (under Wine
// "____~UFO" for each) the path passes 259 bytes.
std::wstring DeepFoldersOutsideTheCodePage()
{
    std::wstring steps;
    for (int level = 0; level < 30; ++level)
        steps += (level == 0 ? L"" : L"\\") + std::wstring(L"\u65e5\u672c\u8a9e\u306e\u30d5\u30a9\u30eb\u30c0");
    return steps;
}

std::vector<std::wstring> Sorted(std::vector<std::wstring> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The bytes the 8-bit analyser can read for this path in the current ANSI
// code page: the path itself when it converts without loss and is shorter
// than 260 bytes, else its short form on the same terms. False when neither
// will do.
bool ReadableAnsiForm(const std::wstring& path, std::string* bytes)
{
    auto convert = [](const std::wstring& text, std::string* out) {
        char buffer[2000];
        BOOL lost = FALSE;
        int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, buffer, sizeof buffer,
                                       nullptr, &lost);
        if (size <= 0 || lost || size - 1 >= MAX_PATH)
            return false;
        *out = std::string(buffer, size - 1);
        return true;
    };
    if (convert(path, bytes))
        return true;
    wchar_t shortForm[2000];
    DWORD length = GetShortPathNameW((L"\\\\?\\" + path).c_str(), shortForm, 2000);
    if (length == 0 || length >= 2000)
        return false;
    return convert(std::wstring(shortForm).substr(4), bytes);
}

// tools/test.sh runs these tests once more in a double-byte code page; this
// makes sure that run really had it.
TEST(RunnerCodePage, IsTheOneTheRunAskedFor)
{
    const char* wanted = std::getenv("TRELLVANE_TEST_CODE_PAGE");
    testing::Test::RecordProperty("ansi_code_page", static_cast<int>(GetACP()));
    if (wanted == nullptr)
        GTEST_SKIP() << "no code page asked for; this run has " << GetACP();
    EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(wanted)));
}

// ---------------------------------------------------------------------------
// Destinations

struct DestinationCase
{
    const char* label;
    const wchar_t* subfolder; // made inside the test folder; may be empty
    const wchar_t* name;
};

void PrintTo(const DestinationCase& c, std::ostream* out)
{
    *out << c.label;
}

const DestinationCase DESTINATION_CASES[] = {
    {"Japanese", L"", L"02 - \u65e5\u672c\u8a9e.txt"},
    {"Cyrillic", L"", L"03 - \u041f\u0440\u0438\u0432\u0435\u0442.txt"},
    {"Greek", L"", L"04 - \u0393\u03b5\u03b9\u03ac \u03c3\u03bf\u03c5.txt"},
    {"emoji, a surrogate pair", L"", L"05 - \U0001F3B5 Song.txt"},
    // Best fit would make this "Dvorak.txt" or "Dvor\u00e1k.txt".
    {"best-fit look-alike", L"", L"Dvo\u0159\u00e1k.txt"},
    // Padded below to 300 characters in all.
    {"300 characters", L"a folder with a long name, deeper than MAX_PATH allows", L"long"},
};

class RunnerDestinationTest : public RunnerTest, public testing::WithParamInterface<DestinationCase>
{
protected:
    std::wstring Destination(const DestinationCase& c)
    {
        std::wstring folder = Wide(folder_);
        if (*c.subfolder != L'\0')
            folder = MakeSubfolder(folder, c.subfolder);
        std::wstring path = folder + L"\\" + c.name;
        if (std::wstring(c.name) == L"long")
            path += std::wstring(300 - path.size() - 4, L'n') + L".txt";
        return path;
    }
};

TEST_P(RunnerDestinationTest, ReportLandsAtExactlyThatNameAndNowhereElse)
{
    const DestinationCase& c = GetParam();
    PrepareTrack("progress\nreport cdda 97\n");
    std::wstring destination = Destination(c);
    if (std::wstring(c.name) == L"long")
    {
        ASSERT_EQ(destination.size(), 300u);
    }
    std::vector<std::wstring> expectedNames = FolderNames(Wide(folder_));
    expectedNames.push_back(L"monitor-record.txt");
    if (*c.subfolder == L'\0')
        expectedNames.push_back(c.name);

    ASSERT_NO_FATAL_FAILURE(StartMonitorFirst());
    ProcessResult result = RunRunnerWide(folder_, TrackArgumentsFor(Wide(Track()), destination));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u) << "after " << result.elapsedMs << " ms";
    std::string report = ReadBytes(destination);
    EXPECT_EQ(report.rfind(INDENT + "Scripted analyser", 0), 0u);
    EXPECT_TRUE(Contains(report, INDENT + "This track looks like CDDA with probability 97%\r\n"));
    std::vector<std::string> messages = LinkMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "VERDICT 1 97");
    // No file under a best-fit name, nor any other.
    EXPECT_EQ(Sorted(FolderNames(Wide(folder_))), Sorted(expectedNames));
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerDestinationTest, testing::ValuesIn(DESTINATION_CASES), LabelName());

// ---------------------------------------------------------------------------
// Sources

enum SourceKind
{
    READABLE,   // the analyser must be started with a form it can open
    UNREADABLE, // under Wine no form will do (skipped where one does)
};

struct SourceCase
{
    const char* label;
    const wchar_t* subfolder; // null: DeepFoldersOutsideTheCodePage()
    const wchar_t* name;
    bool created;
    SourceKind kind;
};

void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.label;
}

const SourceCase SOURCE_CASES[] = {
    {"Western name", L"", L"01 - Caf\u00e9.txt", true, READABLE},
    {"Korean name with blanks", L"", L"02 - \ud55c\uad6d\uc5b4 \ub178\ub798.txt", true, READABLE},
    // Best fit turns U+FF02 into a real quotation mark, which would split
    // the analyser's command line into other words.
    {"full-width quotation marks", L"", L"a\uff02 -o \uff02victim.txt\uff02 b.txt", true, READABLE},
    {"ASCII path of 260 bytes and more", L"a folder whose name is long enough to push the path past two hundred "
                                         L"and sixty bytes, which the eight-bit file calls cannot take",
     L"and a track name that is long as well, as converters make them from tags.txt", true, READABLE},
    // Wine gives every name outside ASCII a short form of ASCII only, so a
    // file whose path has no readable form must lie deep.
    {"too deep even in short form", nullptr, L"\ud55c\uad6d\uc5b4.txt", true, UNREADABLE},
    {"missing file outside the code page", L"", L"\U0001F3B5 gone.txt", false, UNREADABLE},
};

class RunnerSourceTest : public RunnerTest, public testing::WithParamInterface<SourceCase>
{
};

TEST_P(RunnerSourceTest, AnalyserGetsAPathItCanOpenOrNone)
{
    const SourceCase& c = GetParam();
    PrepareTrack("");
    std::wstring folder = Wide(folder_);
    if (c.subfolder == nullptr)
        folder = MakeSubfolder(folder, DeepFoldersOutsideTheCodePage());
    else if (*c.subfolder != L'\0')
        folder = MakeSubfolder(folder, c.subfolder);
    std::wstring source = folder + L"\\" + c.name;
    if (c.created)
        WriteBytes(source, "args\nargc\nreport mpeg 42\n");
    std::string ansiSource;
    bool readable = ReadableAnsiForm(source, &ansiSource);
    if (readable != (c.kind == READABLE))
        GTEST_SKIP() << "this system gives the file a form the analyser can read";
    std::vector<std::wstring> expectedNames = FolderNames(Wide(folder_));
    expectedNames.push_back(L"monitor-record.txt");
    expectedNames.push_back(L"report.out");

    ASSERT_NO_FATAL_FAILURE(StartMonitorFirst());
    ProcessResult result = RunRunnerWide(folder_, TrackArgumentsFor(source, Wide(Report())));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0u) << "after " << result.elapsedMs << " ms";
    std::string report = ReadBytes(Report());
    std::vector<std::string> messages = LinkMessages();
    ASSERT_GE(messages.size(), 3u);
    if (readable)
    {
        // Byte for byte, one word, and the script was read: its verdict.
        EXPECT_TRUE(Contains(report, INDENT + "Command line: auCDtect.exe \"" + ansiSource + "\"\r\n")) << report;
        EXPECT_TRUE(Contains(report, INDENT + "Arguments: 2\r\n")) << report;
        EXPECT_EQ(messages.back(), "VERDICT 2 42");
    }
    else
    {
        std::wstring line = L"          The analyser could not be given a path it can read: [" + source + L"]";
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "GET_MAILBOX 0 0", "TRACK_START 1 0 |" + Utf8(Wide(Report())) + "|",
                                "LINE_READY 0 " + std::to_string(line.size()) + " |" + Utf8(line) + "|",
                                "VERDICT 3 0"}));
        char ansi[2000];
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, (line + L"\r\n").c_str(), -1, ansi, sizeof ansi, nullptr,
                            nullptr);
        EXPECT_EQ(report, ansi);
    }
    EXPECT_EQ(Sorted(FolderNames(Wide(folder_))), Sorted(expectedNames));
}

INSTANTIATE_TEST_SUITE_P(Cases, RunnerSourceTest, testing::ValuesIn(SOURCE_CASES), LabelName());

TEST_F(RunnerTest, WildcardsReachTheAnalyserUnexpanded)
{
    PrepareTrack("");
    WriteBytes(JoinPath(folder_, "track-two.txt"), "report mpeg 50\n");

    ASSERT_NO_FATAL_FAILURE(StartMonitorFirst());
    ProcessResult result = RunRunnerWide(folder_, TrackArgumentsFor(Wide(JoinPath(folder_, "tr*.txt")), Wide(Report())));

    ASSERT_EQ(result.exitCode, 0u) << "after " << result.elapsedMs << " ms";
    // No script has that name, so the stand-in reports on the name it got.
    EXPECT_TRUE(Contains(ReadBytes(Report()), INDENT + "Processing file: [tr*.txt]\r\n"));
    EXPECT_EQ(LinkMessages().back(), "VERDICT 1 97");
}

// An option is handed on to the 8-bit analyser unchanged or not at all.
TEST_F(RunnerTest, OptionOutsideTheCodePageIsRefused)
{
    PrepareTrack("report cdda 97\n");

    ProcessResult result = RunRunnerWide(folder_, L"-m\U0001F3B5 " + TrackArgumentsFor(Wide(Track()), Wide(Report())));

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_TRUE(LinkMessages().empty());
    EXPECT_FALSE(FileExists(Report()));
}

// ---------------------------------------------------------------------------
// Our own analyser (-a)

TEST_F(RunnerTest, OwnAnalyserGetsTheSourcePathInUtf16Exactly)
{
    PrepareTrack("", WITH_RECORDING_MONITOR | WITH_OWN_ANALYSER);
    std::wstring source = Wide(folder_) + L"\\\u65e5\u672c\u8a9e \uff02\U0001F3B5\uff02 Dvo\u0159\u00e1k.txt";
    WriteBytes(source, "args-utf8\nreport cdda 91\n");

    ASSERT_NO_FATAL_FAILURE(StartMonitorFirst());
    ProcessResult result = RunRunnerWide(folder_, L"-a -v " + TrackArgumentsFor(source, Wide(Report())));

    ASSERT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(Contains(ReadBytes(Report()),
                         INDENT + "Command line: TrellvaneA.exe -v " + Utf8(Quoted(source)) + "\r\n"));
    EXPECT_EQ(LinkMessages().back(), "VERDICT 1 91");
}

// Our own analyser is taken from the runner's folder only: one in the
// current folder is never started, and the outside one is not used instead.
TEST_F(RunnerTest, OwnAnalyserIsStartedFromTheRunnersFolderOnly)
{
    PrepareTrack("report cdda 97\n");
    std::wstring elsewhere = MakeSubfolder(Wide(folder_), L"current");
    ASSERT_TRUE(CopyFileW(Wide(JoinPath(BuildFolder(), "ScriptedAnalyser.exe")).c_str(),
                          (elsewhere + L"\\TrellvaneA.exe").c_str(), FALSE));

    ASSERT_NO_FATAL_FAILURE(StartMonitorFirst());
    ProcessResult result = RunRunnerWide(folder_, L"-a " + TrackArgumentsFor(Wide(Track()), Wide(Report())), elsewhere);

    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(LinkMessages(), std::vector<std::string>{"GET_MAILBOX 0 0"});
}

} // namespace

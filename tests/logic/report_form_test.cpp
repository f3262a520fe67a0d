// Which files count as report files, and so may be deleted at exit.
#include "analyser_output.h"
#include "line_splitter.h"
#include "report_form.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct FormCase
{
    const char* label;
    std::string bytes;
    bool matches;
};

const FormCase FORM_CASES[] = {
    {"empty file", "", true},
    {"one line", "          Report\r\n", true},
    {"empty report line", "          \r\n", true},
    {"several lines", "          a\r\n          \r\n          b c\r\n", true},
    {"byte above 127", "          caf\xE9\r\n", true},
    {"line without line end", "          a", false},
    {"nine blanks", "         a\r\n", false},
    {"lone LF", "          a\n", false},
    {"CR without LF", "          a\rb\r\n", false},
    {"zero byte", std::string("          a\0b\r\n", 15), false},
    {"audio data", "RIFF\x24\x08\x00\x00WAVEfmt ", false},
    {"text file", "my notes\r\n", false},
};

void PrintTo(const FormCase& c, std::ostream* out)
{
    *out << c.label;
}

class ReportFormTest : public testing::TestWithParam<FormCase>
{
};

TEST_P(ReportFormTest, RecognisesTheRunnersForm)
{
    const FormCase& c = GetParam();
    ReportFormCheck check;
    StartReportFormCheck(&check);
    FeedReportFormCheck(&check, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(FinishReportFormCheck(&check), c.matches);

    // The same bytes fed one at a time, as reads of any size deliver them.
    StartReportFormCheck(&check);
    for (char byte : c.bytes)
        FeedReportFormCheck(&check, &byte, 1);
    EXPECT_EQ(FinishReportFormCheck(&check), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportFormTest, testing::ValuesIn(FORM_CASES), LabelName());

// Only paths that name one file wherever the monitor runs are deleted.
TEST(FullPath, IsTheDriveOrShareFormOnly)
{
    const struct
    {
        const wchar_t* path;
        bool full;
    } cases[] = {
        {L"C:\\out\\a.txt", true},
        {L"c:/out/a.txt", true},
        {L"\\\\server\\share\\a.txt", true},
        {L"\\\\?\\C:\\out\\a.txt", true},
        {L"a.txt", false},
        {L"out\\a.txt", false},
        {L"..\\a.txt", false},
        {L"\\out\\a.txt", false}, // the current drive's root
        {L"C:a.txt", false},      // the drive's current folder
        {L"", false},
        {L"1:\\a.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFullPath(c.path), c.full) << testing::PrintToString(std::wstring(c.path));
}

} // namespace

// What the runner writes for an analyser's lines is what the monitor accepts:
// the two sides agree on the form, line by line, the longest line included.
TEST(ReportFormAgreement, RunnersLinesAreRecognised)
{
    const std::string lines[] = {"", "Report", "caf\xE9 au lait", std::string(STDOUT_LINE_MAX, 'x')};
    ReportFormCheck check;
    StartReportFormCheck(&check);
    std::string file;
    for (const std::string& text : lines)
    {
        char line[LINK_TEXT_CAPACITY];
        std::strcpy(line, text.c_str());
        IndentLine(line);
        AppendLineEnd(line);
        FeedReportFormCheck(&check, line, std::strlen(line));
        file += line;
    }
    EXPECT_TRUE(FinishReportFormCheck(&check));
    EXPECT_EQ(file.substr(0, 12), "          \r\n");
}

// The line rule: how pipe bytes, in whatever reads they arrive, become lines.
#include "line_splitter.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds byte strings to a LineSplitter as a pipe might deliver them and compares the lines it
// hands on. The splitter calls back once for each line, and the callback copies the text into the
// vector behind `context`, so the lines outlast the splitter's own buffer. The tables cover line
// ends and how reads are cut; the limit tests cover lines at and beyond the length given at the
// start.
void CollectLine(char* line, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

// Feeds each read in turn and returns the lines handed on.
std::vector<std::string> Split(const std::vector<std::string>& reads, std::size_t maxLength = STDOUT_LINE_MAX)
{
    std::vector<std::string> lines;
    LineSplitter splitter;
    StartLineSplitter(&splitter, maxLength, CollectLine, &lines);
    for (const std::string& read : reads)
        FeedLineSplitter(&splitter, read.data(), read.size());
    // Nothing is flushed after the last read, so text without a line end never reaches `lines`.
    return lines;
}

using Lines = std::vector<std::string>;

struct SplitCase
{
    const char* label;
    std::vector<std::string> reads;
    Lines lines;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.label;
}

// A CR ends the line and swallows the next byte whatever it is, even when that byte comes in the
// next read. The zero byte row gives its length, 6, because the string would otherwise stop at the
// zero.
const SplitCase SPLIT_CASES[] = {
    {"CR LF", {"A\r\nB\r\n"}, {"A", "B"}},
    {"LF alone", {"A\nB\n"}, {"A", "B"}},
    {"CR LF split across reads", {"A\r", "\nB\r\n"}, {"A", "B"}},
    {"CR then letter loses the letter", {"A\rBC\n"}, {"A", "C"}},
    {"CR at end of read drops first byte of next read", {"A\r", "BC\n"}, {"A", "C"}},
    {"empty lines", {"\r\n\n\r\n"}, {"", "", ""}},
    {"final line without line end is dropped", {"A\nunfinished"}, {"A"}},
    {"line spans many reads", {"ab", "cd", "ef\n"}, {"abcdef"}},
    {"zero byte cuts the line", {std::string("ab\0cd\n", 6)}, {"ab"}},
    {"nothing at all", {}, {}},
};

class LineSplitterTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(LineSplitterTest, HandsOnLines)
{
    EXPECT_EQ(Split(GetParam().reads), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSplitterTest, testing::ValuesIn(SPLIT_CASES), LabelName());

TEST(LineSplitterLimits, LongestStandardOutputLineIsWhole)
{
    std::string line(STDOUT_LINE_MAX, 'x');
    EXPECT_EQ(Split({line + "\r\n"}), (Lines{line}));
}

TEST(LineSplitterLimits, LongerLinesAreSplitWithoutLosingBytes)
{
    std::string first(STDOUT_LINE_MAX, 'a');
    EXPECT_EQ(Split({first + "bc\r\n"}), (Lines{first, "bc"}));
    std::string twice(2 * STDOUT_LINE_MAX, 'z');
    // The line end arrives after exactly two full lines and must not add an empty third one.
    EXPECT_EQ(Split({twice, "\n"}), (Lines{std::string(STDOUT_LINE_MAX, 'z'), std::string(STDOUT_LINE_MAX, 'z')}));
}

TEST(LineSplitterLimits, StandardErrorLinesHold999Bytes)
{
    std::string line(STDERR_LINE_MAX, 'e');
    EXPECT_EQ(Split({line + "\n"}, STDERR_LINE_MAX), (Lines{line}));
    EXPECT_EQ(Split({line + "f\n"}, STDERR_LINE_MAX), (Lines{line, "f"}));
}

} // namespace

// Digits, progress lines, verdict phrases and the indent of report lines.
#include "analyser_output.h"

#include "link/link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the text handling around an analyser's output: pulling a number out of a line, spotting
// progress lines, sorting verdict phrases and framing report lines. The number and verdict tests
// walk tables and stream the input line into each failure message, so a failing row can be told
// apart. In the verdict test the kind found in a line is handed on to the probability lookup, so
// the two are checked as a pair. The indent tests change a buffer of LINK_TEXT_CAPACITY characters
// in place, blanks first and line end second.
struct DigitCase
{
    const char* line;
    long number;
};

TEST(ExtractDigits, FormsNumberFromAllDigitsInOrder)
{
    const DigitCase cases[] = {
        {"Track analysis: 45%", 45},
        {"4 analysis 5", 45},
        {"no digits", 0},
        {"", 0},
        {"probability 12.5%", 125},
        {"probability 07%", 7},
        {"-3", 3},
        {"123456789", 123456789},
        {"1234567890123", 123456789}, // only the first nine digits are kept
        {"99999999999999999999", 999999999},
    };
    for (const DigitCase& c : cases)
        EXPECT_EQ(ExtractDigits(c.line), c.number) << c.line;
}

TEST(IsProgressLine, WantsTheExactLowerCaseWord)
{
    EXPECT_TRUE(IsProgressLine("Track analysis: 45%"));
    EXPECT_TRUE(IsProgressLine("analysis"));
    EXPECT_FALSE(IsProgressLine("Track Analysis: 45%"));
    EXPECT_FALSE(IsProgressLine("analysi s"));
    EXPECT_FALSE(IsProgressLine(""));
}

struct VerdictCase
{
    const char* line;
    int kind;
    long probability;
};

TEST(FindVerdictKind, ReadsPhrasesAndProbability)
{
    // Unqualified wins over an earlier CDDA phrase and gives probability 0 even when digits stand
    // in the line. Digits are joined across a decimal point, so 12.5 reads as 125.
    const VerdictCase cases[] = {
        {"          This track looks like CDDA with probability 97%", VERDICT_CDDA, 97},
        {"This track looks like MPEG with probability 100%", VERDICT_MPEG, 100},
        {"This track looks like CDDA with probability 12.5", VERDICT_CDDA, 125},
        {"This track looks like CDDA with probability 07%", VERDICT_CDDA, 7},
        {"Could not qualify the source of this track 42", VERDICT_UNQUALIFIED, 0},
        {"This track looks like MPEG with probability 80% This track looks like CDDA with probability",
         VERDICT_MPEG, 80},
        {"This track looks like CDDA with probability 9% Could not qualify the source of this track",
         VERDICT_UNQUALIFIED, 0},
        {"this track looks like CDDA with probability 97%", 0, 0},
        {"This track looks like CDDA with", 0, 0},
        {"analysis 50%", 0, 0},
        {"", 0, 0},
    };
    for (const VerdictCase& c : cases)
    {
        int kind = FindVerdictKind(c.line);
        EXPECT_EQ(kind, c.kind) << c.line;
        EXPECT_EQ(VerdictProbability(kind, c.line), c.probability) << c.line;
    }
}

TEST(IndentLine, PutsTenBlanksInFrontAndLineEndBehind)
{
    char line[LINK_TEXT_CAPACITY] = "Report";
    IndentLine(line);
    EXPECT_STREQ(line, "          Report");
    AppendLineEnd(line);
    EXPECT_STREQ(line, "          Report\r\n");

    char empty[LINK_TEXT_CAPACITY] = "";
    IndentLine(empty);
    EXPECT_STREQ(empty, "          ");
}

TEST(IndentLine, LongestLineFillsTheBufferExactly)
{
    char line[LINK_TEXT_CAPACITY];
    // 987 characters, 10 blanks and 2 for the line end make 999, which leaves one place for the
    // terminator.
    std::memset(line, 'x', 987);
    line[987] = '\0';
    IndentLine(line);
    AppendLineEnd(line);
    EXPECT_EQ(std::strlen(line), 999u);
    EXPECT_EQ(std::string(line, 10), std::string(10, ' '));
    EXPECT_EQ(std::string(line + 997), "\r\n");
}

} // namespace

// The runner's command line: what reaches the analyser and which lines fail.
#include "arguments.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ParseCase
{
    const char* label;
    std::vector<std::string> arguments; // after the program name
    bool accepted;
    const char* commandLine;            // checked when accepted
    const char* destination;            // checked when accepted
};

bool Parse(const std::vector<std::string>& words, RunnerArguments* parsed)
{
    std::vector<const char*> argv{"TrellvaneP.exe"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return ParseArguments(static_cast<int>(argv.size()), argv.data(), parsed);
}

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.label;
}

const ParseCase PARSE_CASES[] = {
    {"plain", {"-i", "S", "-o", "D"}, true, "auCDtect.exe \"S\"", "D"},
    {"options before -i", {"-v", "-m2", "-i", "S", "-o", "D"}, true, "auCDtect.exe -v -m2 \"S\"", "D"},
    {"options after -o", {"-i", "S", "-o", "D", "-m2", "-v"}, true, "auCDtect.exe \"S\"-m2 -v ", "D"},
    {"-m value is a plain word", {"-m", "2", "-i", "S", "-o", "D"}, true, "auCDtect.exe -m \"S\"", "D"},
    {"-verbose and -mode", {"-verbose", "-mode", "-i", "S", "-o", "D"}, true, "auCDtect.exe -v -mode \"S\"", "D"},
    {"unknown option skipped", {"-o", "D", "-i", "S", "-x"}, true, "auCDtect.exe \"S\"", "D"},
    {"plain words and lone dash skipped", {"word", "-", "-o", "D", "-i", "S"}, true, "auCDtect.exe \"S\"", "D"},
    {"blanks stay in one word", {"-i", "C:\\My Music\\a b.flac", "-o", "D"}, true,
     "auCDtect.exe \"C:\\My Music\\a b.flac\"", "D"},
    {"empty source", {"-i", "", "-o", "D"}, true, "auCDtect.exe \"\"", "D"},
    {"-o twice, later wins, no source", {"-o", "A", "-o", "B"}, true, "auCDtect.exe ", "B"},
    {"rest of -i argument ignored", {"-input", "S", "-out", "D"}, true, "auCDtect.exe \"S\"", "D"},
    {"no arguments", {}, false, nullptr, nullptr},
    {"upper-case -I skipped", {"-I", "S", "-o", "D"}, false, nullptr, nullptr},
    {"-i value is an option", {"-i", "-o", "D"}, false, nullptr, nullptr},
    {"-o without value", {"-i", "S", "-o"}, false, nullptr, nullptr},
    {"-i twice without -o", {"-i", "S", "-i", "T"}, false, nullptr, nullptr},
    {"three path options", {"-i", "S", "-o", "D", "-o", "E"}, false, nullptr, nullptr},
    {"quotation mark in source", {"-i", "a\" -m9 \"b", "-o", "D"}, false, nullptr, nullptr},
};

class ParseArgumentsTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseArgumentsTest, BuildsAnalyserCommandLine)
{
    const ParseCase& c = GetParam();
    RunnerArguments parsed;
    ASSERT_EQ(Parse(c.arguments, &parsed), c.accepted);
    if (c.accepted)
    {
        EXPECT_STREQ(parsed.analyserCommandLine, c.commandLine);
        EXPECT_STREQ(parsed.destinationPath, c.destination);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseArgumentsTest, testing::ValuesIn(PARSE_CASES), LabelName());

// The buffers hold 999 characters; one more is refused, never written past.
TEST(ParseArgumentsLimits, CommandLineOf999CharactersFitsAndOneMoreIsRefused)
{
    RunnerArguments parsed;
    // "auCDtect.exe " (13) + two quotation marks leave 984 for the source.
    std::string source(984, 's');
    ASSERT_TRUE(Parse({"-i", source, "-o", "D"}, &parsed));
    EXPECT_EQ(std::string(parsed.analyserCommandLine).size(), 999u);
    EXPECT_FALSE(Parse({"-i", source + "s", "-o", "D"}, &parsed));
    EXPECT_FALSE(Parse({"-m" + std::string(990, 'm'), "-i", "S", "-o", "D"}, &parsed));
}

TEST(ParseArgumentsLimits, DestinationOf999CharactersFitsAndOneMoreIsRefused)
{
    RunnerArguments parsed;
    std::string destination(999, 'd');
    ASSERT_TRUE(Parse({"-i", "S", "-o", destination}, &parsed));
    EXPECT_EQ(parsed.destinationPath, destination);
    EXPECT_FALSE(Parse({"-i", "S", "-o", destination + "d"}, &parsed));
}

} // namespace

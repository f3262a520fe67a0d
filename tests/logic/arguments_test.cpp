// The runner's command line: what reaches the analyser and which lines fail.
#include "arguments.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs argument words through ParseArguments and, for the table cases, joins the result into the
// command line the analyser would get, so parsing and joining are checked together. The words go
// in wide, as the program's entry gets them, and ASCII tables are widened first. For the outside
// analyser the parsed text is narrowed again before joining, while the line for our own analyser
// stays wide. The limit tests at the end check the joined line and the parsed paths separately,
// since each has its own bound.
struct ParseCase
{
    const char* label;
    std::vector<std::string> arguments; // after the program name, ASCII
    bool accepted;
    // Null in rows that must fail. The test reads it only after checking `accepted`, because
    // comparing a string with a null pointer is undefined.
    const char* commandLine;            // checked when accepted
    const char* destination;            // checked when accepted
};

// The words as the runner's wide entry receives them.
bool Parse(const std::vector<std::wstring>& words, RunnerArguments* parsed)
{
    // These pointers borrow from `words` and are good only while it lives. The tests read `parsed`
    // after the words are gone, so they count on the result holding its own text.
    std::vector<const wchar_t*> argv{L"TrellvaneP.exe"};
    for (const std::wstring& word : words)
        argv.push_back(word.c_str());
    return ParseArguments(static_cast<int>(argv.size()), argv.data(), parsed);
}

std::wstring Widen(const std::string& ascii)
{
    // One wide unit per byte, which is right for ASCII only; a byte above 0x7F would not become
    // the character it stands for.
    return std::wstring(ascii.begin(), ascii.end());
}

bool Parse(const std::vector<std::string>& words, RunnerArguments* parsed)
{
    std::vector<std::wstring> wide;
    for (const std::string& word : words)
        wide.push_back(Widen(word));
    return Parse(wide, parsed);
}

// ASCII text is the same bytes in every ANSI code page.
std::string Narrow(const wchar_t* ascii)
{
    std::string narrow;
    for (const wchar_t* c = ascii; *c != L'\0'; ++c)
    {
        // A failed check is recorded but does not stop the loop, so a non-ASCII unit fails the
        // test and is then cut to one byte.
        EXPECT_LT(static_cast<unsigned>(*c), 0x80u);
        narrow += static_cast<char>(*c);
    }
    return narrow;
}

// The outside analyser's command line for parsed ASCII arguments.
std::string OutsideCommandLine(const RunnerArguments& parsed)
{
    // Kept in a named variable because its pointer is chosen in a conditional below. A null source
    // means none was given and leaves out the quotation marks, while an empty one that was given
    // still yields a pair of them.
    std::string source = Narrow(parsed.sourcePath);
    char line[LINK_TEXT_CAPACITY];
    EXPECT_TRUE(JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, Narrow(parsed.optionsBeforeSource).c_str(),
                                        parsed.sourceGiven ? source.c_str() : nullptr,
                                        Narrow(parsed.optionsAfterSource).c_str(), line, sizeof line));
    return line;
}

std::wstring OwnCommandLine(const RunnerArguments& parsed)
{
    wchar_t line[LINK_TEXT_CAPACITY];
    // The capacity is counted in wide units here, so `sizeof line` would overstate the room.
    EXPECT_TRUE(JoinAnalyserCommandLine(OWN_ANALYSER_COMMAND_PREFIX_W, parsed.optionsBeforeSource,
                                        parsed.sourceGiven ? parsed.sourcePath : nullptr, parsed.optionsAfterSource,
                                        line, LINK_TEXT_CAPACITY));
    return line;
}

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// case.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.label;
}

// Each option kept carries a blank behind it, and nothing is put after the closing quotation mark,
// hence "S"-m2 -v with a blank at the end. The plain word 2 after -m is skipped, not taken as its
// value. Two path options are needed: -o twice passes without a source, but -i twice fails for
// want of a destination and three fail too. A quotation mark in the source is refused because it
// would close the quoted path early: a" -m9 "b would come out as "a" -m9 "b", with an extra option
// between two words.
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
    {"-a is no path option", {"-a", "-i", "S"}, false, nullptr, nullptr},
};

class ParseArgumentsTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseArgumentsTest, BuildsAnalyserCommandLine)
{
    const ParseCase& c = GetParam();
    RunnerArguments parsed;
    // An assertion, not an expectation, because after a wrong result the parsed fields below would
    // say nothing useful.
    ASSERT_EQ(Parse(c.arguments, &parsed), c.accepted);
    if (c.accepted)
    {
        EXPECT_EQ(OutsideCommandLine(parsed), c.commandLine);
        EXPECT_EQ(parsed.destinationPath, Widen(c.destination));
        EXPECT_FALSE(parsed.ownAnalyser);
    }
}

// LabelName turns every character that is not a letter or digit into an underscore, so "-a last"
// becomes _a_last. Labels must still differ after that, since GoogleTest wants unique names within
// a suite.
INSTANTIATE_TEST_SUITE_P(Cases, ParseArgumentsTest, testing::ValuesIn(PARSE_CASES), LabelName());

// Names in any script arrive as the converter wrote them, units and all.
TEST(ParseArgumentsWide, KeepsPathsOutsideEveryCodePageExactly)
{
    const std::wstring japanese = L"C:\\\u97f3\u697d\\02 - \u65e5\u672c\u8a9e.txt";
    // Where wchar_t has 16 bits, as on Windows, the first character after the dash and blank takes
    // two units, a surrogate pair, and both must survive.
    const std::wstring emoji = L"C:\\out\\04 - \U0001F3B5 \u0393\u03b5\u03b9\u03ac.txt";
    // A full-width quotation mark is a character of the name, not a quote.
    const std::wstring fullWidth = L"C:\\in\\a\uff02 -o \uff02victim.txt\uff02 b.flac";
    RunnerArguments parsed;

    // The -o inside the file name stands within one argument, so it must not be taken as an
    // option.
    ASSERT_TRUE(Parse({L"-i", fullWidth, L"-o", japanese}, &parsed));
    EXPECT_EQ(parsed.sourcePath, fullWidth);
    EXPECT_EQ(parsed.destinationPath, japanese);
    ASSERT_TRUE(Parse({L"-i", L"S", L"-o", emoji}, &parsed));
    EXPECT_EQ(parsed.destinationPath, emoji);
    EXPECT_EQ(std::wstring(parsed.destinationPath).size(), emoji.size());
    // The ASCII quotation mark is still refused when the rest of the name is outside ASCII.
    EXPECT_FALSE(Parse({L"-i", L"a\"b\u00e9", L"-o", japanese}, &parsed));
}

TEST(ParseArgumentsWide, OptionsAreSplitAroundTheSourcePath)
{
    RunnerArguments parsed;
    // The split falls at -i, not at the first path option: -o comes earlier here, yet only -m2
    // counts as after the source.
    ASSERT_TRUE(Parse({L"-v", L"-m\u00e9", L"-o", L"D", L"-i", L"S", L"-m2"}, &parsed));
    EXPECT_EQ(parsed.optionsBeforeSource, std::wstring(L"-v -m\u00e9 "));
    EXPECT_EQ(parsed.optionsAfterSource, std::wstring(L"-m2 "));
    EXPECT_TRUE(parsed.sourceGiven);
    // The same object held a source from the parse before, so this also checks that a new parse
    // clears the flag.
    ASSERT_TRUE(Parse({L"-v", L"-o", L"A", L"-o", L"B"}, &parsed));
    EXPECT_EQ(parsed.optionsBeforeSource, std::wstring(L"-v "));
    EXPECT_FALSE(parsed.sourceGiven);
}

// A case for our own analyser. It has no `accepted` field because every row must parse, and its
// text is wide from the start.
struct OwnAnalyserCase
{
    const char* label;
    std::vector<std::wstring> arguments;
    const wchar_t* commandLine;
};

void PrintTo(const OwnAnalyserCase& c, std::ostream* out)
{
    *out << c.label;
}

// The -a option picks the analyser wherever it stands and is not passed on in the command line. As
// with -i and -o, only its first letter counts, so -auto does the same.
const OwnAnalyserCase OWN_ANALYSER_CASES[] = {
    {"-a first", {L"-a", L"-i", L"S", L"-o", L"D"}, L"TrellvaneA.exe \"S\""},
    {"-a last", {L"-i", L"S", L"-o", L"D", L"-a"}, L"TrellvaneA.exe \"S\""},
    {"-a with options", {L"-a", L"-v", L"-m2", L"-i", L"S", L"-o", L"D"}, L"TrellvaneA.exe -v -m2 \"S\""},
    {"rest of -a ignored", {L"-auto", L"-i", L"S", L"-o", L"D", L"-v"}, L"TrellvaneA.exe \"S\"-v "},
    {"source outside code pages", {L"-a", L"-i", L"\u65e5\uff02\U0001F3B5", L"-o", L"D"},
     L"TrellvaneA.exe \"\u65e5\uff02\U0001F3B5\""},
};

class OwnAnalyserTest : public testing::TestWithParam<OwnAnalyserCase>
{
};

TEST_P(OwnAnalyserTest, BuildsWideCommandLine)
{
    const OwnAnalyserCase& c = GetParam();
    RunnerArguments parsed;
    ASSERT_TRUE(Parse(c.arguments, &parsed));
    EXPECT_TRUE(parsed.ownAnalyser);
    EXPECT_EQ(OwnCommandLine(parsed), c.commandLine);
    EXPECT_EQ(parsed.destinationPath, std::wstring(L"D"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnAnalyserTest, testing::ValuesIn(OWN_ANALYSER_CASES), LabelName());

// The command line holds 999 characters; one more is refused, never written
// past: bytes for the outside analyser, UTF-16 units for our own.
TEST(JoinAnalyserCommandLineLimits, CommandLineOf999CharactersFitsAndOneMoreIsRefused)
{
    // "auCDtect.exe " (13) + two quotation marks leave 984 for the source.
    std::string source(984, 's');
    char line[LINK_TEXT_CAPACITY];
    ASSERT_TRUE(JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, "", source.c_str(), "", line, sizeof line));
    EXPECT_EQ(std::string(line).size(), 999u);
    // 985 characters of source make a line of 1000, which leaves no place for the terminator.
    EXPECT_FALSE(JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, "", (source + "s").c_str(), "", line, sizeof line));
    // 993 characters of options, with the 13 of the prefix and 3 for the quoted S, come to 1009.
    // They are too many on either side of the source, so both positions are tried.
    std::string options = "-m" + std::string(990, 'm') + " ";
    EXPECT_FALSE(JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, options.c_str(), "S", "", line, sizeof line));
    EXPECT_FALSE(JoinAnalyserCommandLine(ANALYSER_COMMAND_PREFIX, "", "S", options.c_str(), line, sizeof line));

    // "TrellvaneA.exe " (15) + two quotation marks leave 982 units.
    std::wstring wideSource(981, L'\u65e5');
    // The source now has 982 units, all outside ASCII. A limit counted in encoded bytes would
    // refuse it, so this shows that units are counted.
    wideSource += L'\u00e9';
    wchar_t wide[LINK_TEXT_CAPACITY];
    ASSERT_TRUE(JoinAnalyserCommandLine(OWN_ANALYSER_COMMAND_PREFIX_W, L"", wideSource.c_str(), L"", wide,
                                        LINK_TEXT_CAPACITY));
    EXPECT_EQ(std::wstring(wide).size(), 999u);
    EXPECT_FALSE(JoinAnalyserCommandLine(OWN_ANALYSER_COMMAND_PREFIX_W, L"", (wideSource + L"s").c_str(), L"", wide,
                                         LINK_TEXT_CAPACITY));
}

TEST(ParseArgumentsLimits, PathsOf999UnitsFitAndOneMoreIsRefused)
{
    RunnerArguments parsed;
    // The bound here is for each path alone. A source this long parses, but with a program name
    // and quotation marks around it the joined line would pass 999 and be refused there.
    std::wstring path(999, L'\u65e5');
    ASSERT_TRUE(Parse({L"-i", path, L"-o", path}, &parsed));
    EXPECT_EQ(parsed.destinationPath, path);
    EXPECT_EQ(parsed.sourcePath, path);
    EXPECT_FALSE(Parse({L"-i", L"S", L"-o", path + L"d"}, &parsed));
    EXPECT_FALSE(Parse({L"-i", path + L"s", L"-o", L"D"}, &parsed));
    // Options have a bound of their own: this one is 1000 units long before its blank is added,
    // and the whole parse fails although both paths are short.
    EXPECT_FALSE(Parse({L"-m" + std::wstring(998, L'm'), L"-i", L"S", L"-o", L"D"}, &parsed));
}

} // namespace

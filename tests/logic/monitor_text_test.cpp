// The monitor's window-free arithmetic and texts.
#include "cell_text.h"
#include "layout.h"
#include "result_line.h"
#include "row_tone.h"

#include "link/link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScaledPixels, RoundsToTheNearestPixel)
{
    const struct
    {
        int pixels, dpi, scaled;
    } cases[] = {{575, 96, 575}, {575, 144, 863}, {300, 144, 450}, {35, 144, 53}, {35, 120, 44},
                 {20, 192, 40},  {3, 144, 5},     {15, 168, 26},   {0, 144, 0},   {-35, 144, -53}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaledPixels(c.pixels, c.dpi), c.scaled) << c.pixels << " at " << c.dpi;
}

// The window is 575 by 300 pixels at 96 dpi and is scaled before it is centred: at 144 dpi it is
// 863 by 450, so x is (1920 - 863) / 2 = 528.
TEST(CentredOrigin, CentresTheWindowAtItsSizeForTheDpi)
{
    const struct
    {
        // An area smaller than the window gives a negative origin, not 0, and the halving
        // truncates toward zero: 500 - 575 = -75 becomes -37, but 574 - 575 = -1 becomes 0.
        int right, bottom, dpi, x, y;
    } cases[] = {{1024, 768, 96, 224, 234}, {800, 600, 96, 112, 150}, {500, 300, 96, -37, 0},
                 {574, 299, 96, 0, 0},      {1920, 1080, 144, 528, 315}};
    for (const auto& c : cases)
    {
        WindowOrigin origin = CentredOrigin(c.right, c.bottom, c.dpi);
        EXPECT_EQ(origin.x, c.x) << c.right << " at " << c.dpi;
        EXPECT_EQ(origin.y, c.y) << c.bottom << " at " << c.dpi;
    }
}

// The number column takes its 35 scaled pixels first; name and type get four fifths and one fifth
// of the rest, each rounded down by itself. The sum can fall a pixel short: 537 leaves 502, split
// into 401 and 100.
TEST(ComputeColumnWidths, SplitsTheRestFourToOne)
{
    const struct
    {
        int width, dpi, number, name, type;
    } cases[] = {{535, 96, 35, 400, 100}, {537, 96, 35, 401, 100}, {600, 96, 35, 452, 113}, {35, 96, 35, 0, 0},
                 {36, 96, 35, 0, 0},      {40, 96, 35, 4, 1},       {846, 144, 53, 634, 158}, {53, 144, 53, 0, 0}};
    for (const auto& c : cases)
    {
        ColumnWidths widths = ComputeColumnWidths(c.width, c.dpi);
        EXPECT_EQ(widths.number, c.number) << c.width << " at " << c.dpi;
        EXPECT_EQ(widths.name, c.name) << c.width << " at " << c.dpi;
        EXPECT_EQ(widths.type, c.type) << c.width << " at " << c.dpi;
    }
}

// Height 0 selects a default of 20 pixels scaled to the dpi, 30 at 144. Other heights come back
// unscaled, even 28 at 144, which is below that default.
TEST(StatusBarRoom, IsTheBarsOwnHeightOnceItHasOne)
{
    EXPECT_EQ(StatusBarRoom(20, 96), 20);
    EXPECT_EQ(StatusBarRoom(23, 96), 23);
    EXPECT_EQ(StatusBarRoom(0, 96), 20); // not yet placed
    EXPECT_EQ(StatusBarRoom(0, 144), 30);
    EXPECT_EQ(StatusBarRoom(28, 144), 28);
}

// The width must hold the scaled number column, 35 at 96 dpi and 53 at 144, and the height the bar
// passed as third argument. Both limits are inclusive.
TEST(LayoutFits, SkipsAreasTooSmallToLayOut)
{
    EXPECT_TRUE(LayoutFits(35, 20, 20, 96));
    EXPECT_FALSE(LayoutFits(34, 200, 20, 96));
    EXPECT_FALSE(LayoutFits(600, 19, 20, 96));
    EXPECT_FALSE(LayoutFits(600, 22, 23, 96));
    EXPECT_FALSE(LayoutFits(0, 0, 20, 96));
    EXPECT_FALSE(LayoutFits(52, 200, 30, 144));
    EXPECT_TRUE(LayoutFits(53, 30, 30, 144));
}

// Two digits are a minimum, not a field width: 100 and 1200 keep all three blanks and make the
// text longer.
TEST(FormatRowNumber, HasThreeBlanksAndAtLeastTwoDigits)
{
    wchar_t buffer[ROW_NUMBER_CAPACITY];
    const struct
    {
        int number;
        const wchar_t* text;
    } cases[] = {{1, L"   01"}, {9, L"   09"}, {10, L"   10"}, {99, L"   99"}, {100, L"   100"}, {1200, L"   1200"}};
    for (const auto& c : cases)
    {
        FormatRowNumber(c.number, buffer, ROW_NUMBER_CAPACITY);
        EXPECT_EQ(std::wstring(buffer), c.text) << c.number;
    }
}

// The probability is padded with blanks to three places, and a wider one such as 1234 is written
// whole, neither clamped nor cut.
TEST(FormatVerdictText, NamesEachKind)
{
    wchar_t buffer[MONITOR_TEXT_CAPACITY];
    const struct
    {
        unsigned kind;
        int probability;
        const wchar_t* text; // null: no row
    } cases[] = {
        {VERDICT_CDDA, 97, L"CDDA:  97%"},  {VERDICT_CDDA, 100, L"CDDA: 100%"}, {VERDICT_CDDA, 5, L"CDDA:   5%"},
        {VERDICT_MPEG, 100, L"MPEG: 100%"}, {VERDICT_MPEG, 1234, L"MPEG: 1234%"},
        {VERDICT_UNQUALIFIED, 0, L"unknown"}, {VERDICT_NONE, 0, L"unknown"},
        {0, 50, nullptr}, {5, 0, nullptr}, {0xFFFFFFFFu, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        bool row = FormatVerdictText(c.kind, c.probability, buffer, MONITOR_TEXT_CAPACITY);
        EXPECT_EQ(row, c.text != nullptr) << c.kind;
        // The cases share one buffer, so a rejected kind must also clear it: kind 0 comes right
        // after a case that left "unknown" there.
        EXPECT_EQ(std::wstring(buffer), c.text != nullptr ? c.text : L"") << c.kind;
    }
}

TEST(FormatTrackTitle, KeepsTheStartOfANameTooLongToFit)
{
    wchar_t buffer[MONITOR_TEXT_CAPACITY];
    FormatTrackTitle(L"01 - Intro.wav", buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer), L"TrellvaneG - 01 - Intro.wav");

    // The prefix takes 13 units, so 986 more make 999, which with the terminator just fill the
    // buffer.
    std::wstring longest(986, L'n');
    FormatTrackTitle(longest.c_str(), buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer), L"TrellvaneG - " + longest);

    std::wstring longer = L"start" + std::wstring(2000, L'x');
    FormatTrackTitle(longer.c_str(), buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer).size(), MONITOR_TEXT_CAPACITY - 1);
    EXPECT_EQ(std::wstring(buffer).substr(0, 18), L"TrellvaneG - start");

    // A surrogate pair (as UTF-16 units) that would be cut in two is left out
    // whole; names outside the code page come through otherwise untouched.
    std::wstring pairAtCut = std::wstring(985, L'p') + wchar_t(0xD83C) + wchar_t(0xDFB5) + L"tail";
    // The first half of the pair would be unit 986 of the name, the last that fits. Dropping it
    // too leaves the title one unit shorter than the buffer allows.
    FormatTrackTitle(pairAtCut.c_str(), buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer), L"TrellvaneG - " + std::wstring(985, L'p'));
    std::wstring pairFits = std::wstring(984, L'p') + wchar_t(0xD83C) + wchar_t(0xDFB5) + L"tail";
    FormatTrackTitle(pairFits.c_str(), buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer), L"TrellvaneG - " + pairFits.substr(0, 986));
    FormatTrackTitle(L"\u65e5\u672c\u8a9e.txt", buffer, MONITOR_TEXT_CAPACITY);
    EXPECT_EQ(std::wstring(buffer), L"TrellvaneG - \u65e5\u672c\u8a9e.txt");
}

// The result is the smaller of the available units and the bound plus one, and a negative bound is
// refused. For 0x7FFFFFFF that plus one would overflow a 32-bit long, so the order of the
// arithmetic matters.
TEST(MailboxUnitsToTake, NeverTrustsTheBoundAlone)
{
    const struct
    {
        long announced, available;
        bool taken;
        std::size_t units;
    } cases[] = {
        {10, 10, true, 10},         // a line as the runner announces it
        {14, 11, true, 11},         // double-byte characters: fewer units than bytes
        {2, 6, true, 3},            // a longer text is cut after bound + 1 units
        {0, 0, true, 0},
        {0x7FFFFFFF, 6, true, 6},   // an absurd bound costs nothing
        {-1, 6, false, 0},
        {-2147483647L - 1, 6, false, 0},
    };
    for (const auto& c : cases)
    {
        std::size_t units = 0;
        EXPECT_EQ(MailboxUnitsToTake(c.announced, c.available, &units), c.taken) << c.announced;
        if (c.taken)
        {
            EXPECT_EQ(units, c.units) << c.announced;
        }
    }
}

TEST(FormatResultLine, JoinsTheCellsAndCutsAtTheCapacity)
{
    wchar_t line[64];
    EXPECT_EQ(FormatResultLine(L"   02", L"b.txt", L"MPEG: 100%", line, 64), 28u);
    EXPECT_EQ(std::wstring(line), L"   02 | b.txt | MPEG: 100%\r\n");
    EXPECT_EQ(FormatResultLine(L"A", L"", L"C", line, 64), 10u);
    EXPECT_EQ(std::wstring(line), L"A |  | C\r\n");

    // A line that does not fit is cut, never written past the buffer.
    wchar_t small[9];
    // The array is one unit longer than the capacity passed below, so the mark in small[8] shows
    // whether the function wrote past its 8 units.
    for (wchar_t& unit : small)
        unit = L'#';
    EXPECT_EQ(FormatResultLine(L"   01", L"long name", L"CDDA:  97%", small, 8), 7u);
    EXPECT_EQ(std::wstring(small), L"   01 |");
    EXPECT_EQ(small[8], L'#');
    // Capacity 0 leaves no room even for a terminator, so small[0] must still hold the first blank
    // of the line before.
    EXPECT_EQ(FormatResultLine(L"x", L"y", L"z", small, 0), 0u);
    EXPECT_EQ(small[0], L' ');
}

// "MPEG:" counts as a prefix, colon included, while "unknown" must match as a whole, so "MPEG" and
// "unknownish" both stay plain.
TEST(RowToneOfType, WarnsOfMpegAndMutesUnknown)
{
    const struct
    {
        const wchar_t* type;
        RowTone tone;
    } cases[] = {{L"MPEG: 100%", ROW_TONE_WARNING}, {L"MPEG:   5%", ROW_TONE_WARNING}, {L"CDDA:  97%", ROW_TONE_PLAIN},
                 {L"unknown", ROW_TONE_MUTED},      {L"", ROW_TONE_PLAIN},            {L"MPEG", ROW_TONE_PLAIN},
                 {L"unknownish", ROW_TONE_PLAIN}};
    for (const auto& c : cases)
        EXPECT_EQ(RowToneOfType(c.type), c.tone) << std::wstring(c.type).size();
}

} // namespace

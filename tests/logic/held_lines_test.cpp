// The bound on the report lines a run holds: memory, not text, is what
// counts, so a flood of empty lines stops at the bound like long lines do.
#include "held_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

void Collect(const char* line, void* context)
{
    static_cast<Lines*>(context)->push_back(line);
}

Lines HeldOf(const HeldLines& held)
{
    Lines lines;
    VisitHeldLines(&held, Collect, &lines);
    return lines;
}

class HeldLinesTest : public testing::Test
{
protected:
    void TearDown() override { ReleaseHeldLines(&held_); }
    HeldLines held_;
};

TEST_F(HeldLinesTest, GivesBackEveryLineInOrderAcrossBlocks)
{
    StartHeldLines(&held_, 4 * HELD_BLOCK_SIZE);
    // 999-byte lines take 1000 bytes each: eight fit a block of 8192, the
    // ninth starts the next one.
    Lines lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back(std::string(999, static_cast<char>('a' + i)));
    lines.push_back("");
    lines.push_back("last");
    for (const std::string& line : lines)
        ASSERT_TRUE(HoldLine(&held_, line.c_str()));
    EXPECT_EQ(HeldOf(held_), lines);
    EXPECT_EQ(held_.blockCount, 3u);
    EXPECT_EQ(HeldLinesMemory(&held_), 3u * 8192u);
}

struct FloodCase
{
    const char* name;
    std::string line;
    std::size_t heldPerBlock; // lines of this length that fit a block of 8192
};

class HeldLinesFloodTest : public testing::TestWithParam<FloodCase>
{
protected:
    void TearDown() override { ReleaseHeldLines(&held_); }
    HeldLines held_;
};

// Four megabytes less the output queue's 16 KiB, as the runner sets it: 510
// blocks of 8 KiB.
TEST_P(HeldLinesFloodTest, StopsAtTheBoundInMemoryAndCountsTheRest)
{
    const std::size_t budget = 4 * 1024 * 1024 - 16 * 1024;
    StartHeldLines(&held_, budget);
    const FloodCase& c = GetParam();
    const std::size_t held = 510 * c.heldPerBlock;
    const std::size_t offered = held + 1000;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < offered; ++i)
        kept += HoldLine(&held_, c.line.c_str());
    EXPECT_EQ(kept, held);
    EXPECT_EQ(held_.droppedLines, 1000u);
    EXPECT_LE(HeldLinesMemory(&held_), budget);
    EXPECT_EQ(HeldLinesMemory(&held_), 510u * 8192u);
    EXPECT_EQ(held_.lineCount, held);
}

const FloodCase FLOOD_CASES[] = {
    {"EmptyLines", "", 8192},              // one byte each, the terminator
    {"ShortLines", "analysis", 910},        // 9 bytes each: 8190 of 8192 used
    {"LongLines", std::string(950, 'x'), 8}, // 951 bytes each: 7608 used
};

INSTANTIATE_TEST_SUITE_P(Lines, HeldLinesFloodTest, testing::ValuesIn(FLOOD_CASES),
                         [](const testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

TEST_F(HeldLinesTest, OnceALineIsDroppedEveryLaterLineIsDroppedToo)
{
    // One block: a 5000-byte line fits, a second does not, and a short line
    // after it, which would fit, is dropped so that no line goes missing
    // from the middle of what is relayed.
    StartHeldLines(&held_, HELD_BLOCK_SIZE);
    const std::string big(4999, 'b');
    EXPECT_TRUE(HoldLine(&held_, big.c_str()));
    EXPECT_FALSE(HoldLine(&held_, big.c_str()));
    EXPECT_FALSE(HoldLine(&held_, "short"));
    EXPECT_EQ(HeldOf(held_), Lines{big});
    EXPECT_EQ(held_.droppedLines, 2u);
}

TEST_F(HeldLinesTest, BudgetBelowOneBlockHoldsNothing)
{
    StartHeldLines(&held_, HELD_BLOCK_SIZE - 1);
    EXPECT_FALSE(HoldLine(&held_, ""));
    EXPECT_EQ(HeldLinesMemory(&held_), 0u);
    EXPECT_TRUE(HeldOf(held_).empty());
}

} // namespace

// Level steps: a track whose gain jumps once per block is found with its
// block and phase from the snippets the keeper takes, steady audio is not,
// and a grid lies on the steps only where the periods they share line up.
#include "level_steps.h"

#include "analyser/test_signals.h"
#include "common/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The snippets the keeper takes of a track given as one channel, on both.
FrameSet KeptFrom(const std::vector<float>& signal, int rate)
{
    std::vector<float> interleaved(2 * signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i)
        interleaved[2 * i] = interleaved[2 * i + 1] = signal[i];
    SnippetKeeper keeper;
    StartKeeping(&keeper, 2, static_cast<long long>(signal.size()), SNIPPET_LENGTH);
    const std::size_t block = 4000;
    for (std::size_t at = 0; at < signal.size(); at += block)
        KeepFrom(&keeper, interleaved.data() + 2 * at, std::min(block, signal.size() - at));
    FrameSet set;
    set.sampleRate = rate;
    set.channels = 2;
    set.snippets = FinishKeeping(&keeper);
    return set;
}

struct StepCase
{
    const char* label;
    std::vector<float> (*track)();
    int rate;
    int block; // 0: none to find
    int phase;
};

class FindLevelStepsTest : public testing::TestWithParam<StepCase>
{
};

TEST_P(FindLevelStepsTest, FindsTheBlockAndWhereItStarts)
{
    const StepCase& c = GetParam();
    LevelSteps steps = FindLevelSteps(KeptFrom(c.track(), c.rate));
    EXPECT_EQ(c.block, steps.block) << steps.agreeing << " of " << steps.voting;
    if (c.block > 0)
    {
        int off = ((steps.phase - c.phase) % c.block + c.block) % c.block;
        EXPECT_LE(std::min(off, c.block - off), 1) << "found at " << steps.phase;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, FindLevelStepsTest,
    testing::Values(StepCase{"96 kHz, every 256 from 100, 1 dB", [] { return SteppedChordAt(96000, 256, 100, 1.0); }, 96000, 256, 100},
                    StepCase{"96 kHz, every 1024 from 321, half a dB", [] { return SteppedChordAt(96000, 1024, 321, 0.5); }, 96000, 1024, 321},
                    StepCase{"96 kHz, every 128 from 7, a fifth of a dB", [] { return SteppedChordAt(96000, 128, 7, 0.2); }, 96000, 128, 7},
                    StepCase{"44.1 kHz, every 512 from 50, 1 dB", [] { return SteppedChordAt(44100, 512, 50, 1.0); }, 44100, 512, 50},
                    StepCase{"96 kHz, steady", [] { return SteppedChordAt(96000, 256, 0, 0); }, 96000, 0, 0},
                    StepCase{"44.1 kHz noise and tones, steady", [] { return MusicLike(12 * 44100, 44100); }, 44100, 0, 0},
                    StepCase{"decaying notes, steady", [] { return DecayingNotes(12 * 44100, 44100); }, 44100, 0, 0}),
    LabelName());

struct OnStepsCase
{
    const char* label;
    int block;
    int phase;
    int alignment;
    int span;
    bool on;
};

class GridOnLevelStepsTest : public testing::TestWithParam<OnStepsCase>
{
};

TEST_P(GridOnLevelStepsTest, LinesUpOnTheSharedPeriod)
{
    const OnStepsCase& c = GetParam();
    LevelSteps steps;
    steps.block = c.block;
    steps.phase = c.phase;
    EXPECT_EQ(c.on, GridOnLevelSteps(steps, c.alignment, c.span));
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridOnLevelStepsTest,
    testing::Values(OnStepsCase{"no steps", 0, 0, 0, 128, false},
                    OnStepsCase{"moving grid on the steps", 256, 100, 100, 128, true},
                    OnStepsCase{"moving grid an eighth of its step off", 256, 100, 116, 128, true},
                    OnStepsCase{"moving grid further off", 256, 100, 120, 128, false},
                    OnStepsCase{"steps modulo the moving grid's step", 256, 228, 100, 128, true},
                    OnStepsCase{"frame of 1024 on every fourth step", 256, 100, 356, 1024, true},
                    OnStepsCase{"frame of 1024 between steps", 256, 100, 228, 1024, false},
                    OnStepsCase{"frame of 1024 after a block of 1024", 1024, 572, 600, 1024, true},
                    OnStepsCase{"frame of 1024 farther after it", 1024, 572, 610, 1024, false},
                    OnStepsCase{"frame of 960 on the 64 they share", 256, 100, 36 + 640, 960, true},
                    OnStepsCase{"frame of 960 off them", 256, 100, 50, 960, false}),
    LabelName());

} // namespace

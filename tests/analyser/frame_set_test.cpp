// The snippet keeper: what it keeps of a streamed track is bounded and spread
// over the whole track, whether the length is known beforehand or not; and it
// tells fit snippets (steady or smoothly decaying) from those with an onset,
// clipping or silence.
#include "frame_set.h"

#include "analyser/test_signals.h"
#include "common/case_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const long long RATE = 44100;

struct SpreadCase
{
    const char* label;
    long long frames;
    bool lengthKnown;
};

class KeeperSpreadTest : public testing::TestWithParam<SpreadCase>
{
};

TEST_P(KeeperSpreadTest, KeepsABoundedSetFromAllOverTheTrack)
{
    const SpreadCase& c = GetParam();
    // One second of stereo noise, fed again and again in blocks of odd size.
    std::vector<float> second = WhiteNoise(2 * RATE, 0.3f, 5);
    SnippetKeeper keeper;
    StartKeeping(&keeper, 2, c.lengthKnown ? c.frames : 0, SNIPPET_LENGTH);
    const std::size_t block = 1000;
    for (long long fed = 0; fed < c.frames;)
    {
        std::size_t at = static_cast<std::size_t>(fed % RATE);
        std::size_t count = std::min<std::size_t>({block, static_cast<std::size_t>(RATE) - at, static_cast<std::size_t>(c.frames - fed)});
        KeepFrom(&keeper, second.data() + 2 * at, count);
        fed += static_cast<long long>(count);
    }
    EXPECT_EQ(c.frames, keeper.framesSeen);
    std::vector<Snippet> kept = FinishKeeping(&keeper);
    // Candidates follow one another with gaps under SNIPPET_GAP.
    long long candidates = c.frames / (SNIPPET_LENGTH + SNIPPET_GAP);
    ASSERT_LE(kept.size(), static_cast<std::size_t>(SNIPPET_SLOTS));
    EXPECT_GE(kept.size(), static_cast<std::size_t>(std::min<long long>(candidates, SNIPPET_SLOTS / 2)));
    long long widest = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        ASSERT_EQ(static_cast<std::size_t>(SNIPPET_LENGTH), kept[i].left.size());
        EXPECT_TRUE(kept[i].usable);
        // The snippet holds the track from its start on, each channel its own.
        for (long long j : {0LL, 1LL, SNIPPET_LENGTH - 1LL})
        {
            std::size_t track = static_cast<std::size_t>((kept[i].start + j) % RATE);
            ASSERT_EQ(second[2 * track], kept[i].left[static_cast<std::size_t>(j)]) << i << " " << j;
            ASSERT_EQ(second[2 * track + 1], kept[i].right[static_cast<std::size_t>(j)]) << i << " " << j;
        }
        long long previousEnd = i == 0 ? 0 : kept[i - 1].start + SNIPPET_LENGTH;
        ASSERT_GE(kept[i].start, previousEnd);
        widest = std::max(widest, kept[i].start - previousEnd);
    }
    // No stretch of the track is left out by more than a few slots' length.
    widest = std::max(widest, c.frames - (kept.back().start + SNIPPET_LENGTH));
    EXPECT_LE(widest, 4 * c.frames / SNIPPET_SLOTS + 2 * SNIPPET_LENGTH);
}

INSTANTIATE_TEST_SUITE_P(Tracks, KeeperSpreadTest,
                         testing::Values(SpreadCase{"half a minute, length known", 30 * RATE, true},
                                         SpreadCase{"ten minutes, length known", 600 * RATE, true},
                                         SpreadCase{"ten minutes, length unknown", 600 * RATE, false},
                                         SpreadCase{"three seconds, length unknown", 3 * RATE, false}),
                         LabelName());

// Where a snippet starts must not follow any frame grid of the track: fit
// snippets have their changes outside them, so a grid tied to the snippets'
// ends makes one alignment special in audio that never met a codec.
TEST(KeeperPlaces, SnippetStartsFollowNoFrameGrid)
{
    std::vector<float> second = WhiteNoise(2 * RATE, 0.3f, 5);
    SnippetKeeper keeper;
    StartKeeping(&keeper, 2, 30 * RATE, SNIPPET_LENGTH);
    for (int s = 0; s < 30; ++s)
        KeepFrom(&keeper, second.data(), RATE);
    std::vector<Snippet> kept = FinishKeeping(&keeper);
    ASSERT_GE(kept.size(), 100u);
    for (long long hop : {576LL, 1024LL, 1152LL})
    {
        std::set<long long> phases;
        for (const Snippet& snippet : kept)
            phases.insert(snippet.start % hop);
        EXPECT_GE(phases.size(), kept.size() / 2) << "hop " << hop;
    }
}

struct FitCase
{
    const char* label;
    std::vector<float> (*signal)();
    bool usable;
};

std::vector<float> Steady()
{
    return WhiteNoise(SNIPPET_LENGTH, 0.3f, 6);
}

std::vector<float> Onset()
{
    std::vector<float> signal = WhiteNoise(SNIPPET_LENGTH, 0.3f, 6);
    std::fill(signal.begin(), signal.begin() + SNIPPET_LENGTH / 2, 0.0f);
    return signal;
}

// White noise whose level falls by `db` over the snippet, smoothly; with
// `jumpDb`, it leaps up by that much halfway through (a new note struck).
std::vector<float> Decay(double db, double jumpDb)
{
    std::vector<float> signal = WhiteNoise(SNIPPET_LENGTH, 0.3f, 6);
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        double level = -db * static_cast<double>(i) / SNIPPET_LENGTH + (i >= SNIPPET_LENGTH / 2 ? jumpDb : 0);
        signal[i] *= static_cast<float>(std::pow(10.0, level / 20));
    }
    return signal;
}

// A struck note fading 10 dB within the snippet: the parts differ by about
// 7 times in energy, more than a steady snippet's 4.
std::vector<float> Fading()
{
    return Decay(10, 0);
}

// 30 dB: falling to silence within the snippet, as sharp as a cut.
std::vector<float> FadingFast()
{
    return Decay(30, 0);
}

// Falling 10 dB and struck 10 dB louder halfway: the parts span about 10
// times in energy, but one of them rises over the one before.
std::vector<float> StruckWhileFading()
{
    return Decay(10, 10);
}

std::vector<float> Clipped()
{
    std::vector<float> signal = WhiteNoise(SNIPPET_LENGTH, 0.3f, 6);
    signal[100] = 1.0f;
    return signal;
}

// -85 dB of full scale (uniform noise of peak 1e-4).
std::vector<float> Silent()
{
    return WhiteNoise(SNIPPET_LENGTH, 1e-4f, 6);
}

// -70 dB: quiet music, not silence.
std::vector<float> Quiet()
{
    return WhiteNoise(SNIPPET_LENGTH, 5.5e-4f, 6);
}

class KeeperFitTest : public testing::TestWithParam<FitCase>
{
};

TEST_P(KeeperFitTest, TellsFitSnippets)
{
    const FitCase& c = GetParam();
    std::vector<float> mono = c.signal();
    SnippetKeeper keeper;
    StartKeeping(&keeper, 1, SNIPPET_LENGTH, SNIPPET_LENGTH);
    KeepFrom(&keeper, mono.data(), mono.size());
    std::vector<Snippet> kept = FinishKeeping(&keeper);
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ(c.usable, kept[0].usable);
    EXPECT_EQ(kept[0].left, kept[0].right); // mono: both sides the same
}

INSTANTIATE_TEST_SUITE_P(Snippets, KeeperFitTest,
                         testing::Values(FitCase{"steady noise", Steady, true}, FitCase{"onset after silence", Onset, false},
                                         FitCase{"one clipped sample", Clipped, false},
                                         FitCase{"near silence", Silent, false},
                                         FitCase{"quiet music", Quiet, true},
                                         FitCase{"a smooth decay", Fading, true},
                                         FitCase{"a decay to silence", FadingFast, false},
                                         FitCase{"a note struck while one fades", StruckWhileFading, false}),
                         LabelName());

} // namespace

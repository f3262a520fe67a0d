// Reading 48 kHz audio back at 44.1 kHz: tones in the band come out as the
// same tones sampled at 44.1 kHz, whatever stretch of the track they are read
// from, and what would fold back from above 22.05 kHz does not.
#include "rate_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// One channel: a tone of `hz`.
std::vector<float> Tone(double hz, double rate, std::size_t frames)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * PI * hz * static_cast<double>(i) / rate + 0.3));
    return samples;
}

// As many outputs as the input holds from its start (index 0 of the track);
// `first` is set to the first one's index.
std::vector<float> ReadBack(const RateChange& change, const std::vector<float>& input, long long* first)
{
    *first = FirstOutputFrom(0);
    std::size_t count = 0;
    while (InputSpanOf(count + 1) <= input.size())
        ++count;
    std::vector<float> out(count);
    EXPECT_TRUE(ReadBackStretch(change, input.data(), 0, input.size(), *first, count, out.data()));
    return out;
}

// The largest difference from the tone sampled at 44.1 kHz.
double LargestError(const std::vector<float>& out, long long first, double hz)
{
    double error = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        double m = static_cast<double>(first) + static_cast<double>(i);
        double wanted = 0.5 * std::sin(2 * PI * hz * m / 44100 + 0.3);
        error = std::fmax(error, std::fabs(out[i] - wanted));
    }
    return error;
}

class RateChangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartRateChange(&change);
    }
    RateChange change;
};

TEST_F(RateChangeTest, TonesInTheBandComeOutAsAt44100)
{
    // 18 kHz is above the low-pass of every MP3 bitrate up to 256 kbps.
    for (double hz : {100.0, 1000.0, 5000.0, 12000.0, 18000.0})
    {
        long long first = 0;
        std::vector<float> out = ReadBack(change, Tone(hz, 48000, 48000), &first);
        // One second in: 44,100 out, less the reach at either end.
        EXPECT_NEAR(static_cast<double>(out.size()), 44100, 2 * RATE_CHANGE_REACH + 2) << hz;
        // Flat within 1e-4 of the tone's amplitude (0.5): even at full
        // scale under the 16-bit step (3e-5 at full scale 1).
        EXPECT_LT(LargestError(out, first, hz), 0.5 * 1e-4) << hz;
    }
}

// Snippets are read back one by one from stretches cut anywhere in the
// track: a stretch of InputSpanOf(count) samples always holds the reach of
// `count` outputs from FirstOutputFrom(its start), and they are the same
// samples as those read back from the whole track.
TEST_F(RateChangeTest, StretchesCutAnywhereGiveTheSameSamples)
{
    std::vector<float> input = Tone(3000, 48000, 20000);
    long long wholeFirst = 0;
    std::vector<float> whole = ReadBack(change, input, &wholeFirst);
    const std::size_t count = 4096;
    for (long long start = 0; start < 200; ++start)
    {
        long long first = FirstOutputFrom(start);
        ASSERT_GE(first, wholeFirst);
        std::size_t span = InputSpanOf(count);
        std::vector<float> out(count);
        ASSERT_TRUE(ReadBackStretch(change, input.data() + start, start, span, first, count, out.data())) << start;
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(whole[static_cast<std::size_t>(first - wholeFirst) + i], out[i]) << start << " at " << i;
        // One output earlier reaches before the stretch.
        EXPECT_FALSE(ReadBackStretch(change, input.data() + start, start, span, first - 1, count, out.data())) << start;
    }
}

TEST_F(RateChangeTest, AStretchTooShortForItsOutputsIsRefused)
{
    std::vector<float> input = Tone(3000, 48000, 1000);
    std::vector<float> out(2000, 7.0f);
    // 1000 inputs cannot hold the reach of 1000 outputs.
    EXPECT_FALSE(ReadBackStretch(change, input.data(), 0, input.size(), FirstOutputFrom(0), 1000, out.data()));
    EXPECT_EQ(7.0f, out[0]); // nothing written
    // Nor can a stretch that starts after the first output's reach.
    EXPECT_FALSE(ReadBackStretch(change, input.data(), 50, input.size(), FirstOutputFrom(0), 10, out.data()));
}

TEST_F(RateChangeTest, WhatLiesAboveTheNewBandDoesNotFoldBack)
{
    // 23.9 kHz would come back as a tone of 20.2 kHz.
    long long first = 0;
    std::vector<float> out = ReadBack(change, Tone(23900, 48000, 48000), &first);
    double largest = 0;
    for (float value : out)
        largest = std::fmax(largest, std::fabs(value));
    EXPECT_LT(largest, 0.5 * 1e-3);
}

} // namespace

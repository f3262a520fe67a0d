// Reading 48 kHz audio back at 44.1 kHz: tones in the band come out as the
// same tones sampled at 44.1 kHz, whatever blocks the audio arrives in, and
// what would fold back from above 22.05 kHz does not.
#include "rate_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Two channels: a tone of `hz` on the left, its negative on the right.
std::vector<float> Tone(double hz, double rate, std::size_t frames)
{
    std::vector<float> samples(2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        double value = 0.5 * std::sin(2 * PI * hz * static_cast<double>(i) / rate + 0.3);
        samples[2 * i] = static_cast<float>(value);
        samples[2 * i + 1] = static_cast<float>(-value);
    }
    return samples;
}

// The input fed in blocks of `block` frames.
std::vector<float> ReadBack(const std::vector<float>& input, std::size_t block)
{
    RateChange change;
    StartRateChange(&change, 2);
    std::vector<float> out;
    for (std::size_t at = 0; at < input.size() / 2; at += block)
    {
        std::size_t frames = std::min(block, input.size() / 2 - at);
        ChangeRate(&change, &input[2 * at], frames, &out);
    }
    return out;
}

// The largest difference from the tone sampled at 44.1 kHz, away from the
// ends (the filter's reach leans on silence at the start).
double LargestError(const std::vector<float>& out, double hz)
{
    double error = 0;
    std::size_t frames = out.size() / 2;
    for (std::size_t m = 100; m + 100 < frames; ++m)
    {
        double wanted = 0.5 * std::sin(2 * PI * hz * static_cast<double>(m) / 44100 + 0.3);
        error = std::fmax(error, std::fabs(out[2 * m] - wanted));
        error = std::fmax(error, std::fabs(out[2 * m + 1] + wanted));
    }
    return error;
}

TEST(RateChange, TonesInTheBandComeOutAsAt44100)
{
    // 18 kHz is above the low-pass of every MP3 bitrate up to 256 kbps.
    for (double hz : {100.0, 1000.0, 5000.0, 12000.0, 18000.0})
    {
        std::vector<float> out = ReadBack(Tone(hz, 48000, 48000), 48000);
        // One second in: 44,100 out, less the few the reach holds back.
        EXPECT_NEAR(static_cast<double>(out.size()) / 2, 44100, RATE_CHANGE_REACH + 1) << hz;
        // Flat within 1e-4 of the tone's amplitude (0.5): even at full
        // scale under the 16-bit step (3e-5 at full scale 1).
        EXPECT_LT(LargestError(out, hz), 0.5 * 1e-4) << hz;
    }
}

TEST(RateChange, BlocksOfAnySizeGiveTheSameSamples)
{
    std::vector<float> input = Tone(3000, 48000, 20000);
    std::vector<float> whole = ReadBack(input, 20000);
    for (std::size_t block : {1, 7, 160, 4096})
    {
        std::vector<float> pieces = ReadBack(input, block);
        ASSERT_EQ(whole.size(), pieces.size()) << block;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(whole[i], pieces[i]) << block << " at " << i;
    }
}

TEST(RateChange, WhatLiesAboveTheNewBandDoesNotFoldBack)
{
    // 23.9 kHz would come back as a tone of 20.2 kHz.
    std::vector<float> out = ReadBack(Tone(23900, 48000, 48000), 48000);
    double largest = 0;
    for (std::size_t i = 200; i + 200 < out.size(); ++i)
        largest = std::fmax(largest, std::fabs(out[i]));
    EXPECT_LT(largest, 0.5 * 1e-3);
}

} // namespace

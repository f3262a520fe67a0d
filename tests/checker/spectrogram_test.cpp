// The spectrogram: a tone lands in its frequency row, time fills the columns
// in order, and a stream far longer than its header said stays within the
// fixed number of columns.
#include "spectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int RATE = 44100;

// Stereo, the same tone in both channels; silent where `silentFrom` <= frame.
std::vector<float> Tone(double hz, long frames, long silentFrom)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (long i = 0; i < frames; ++i)
    {
        float value = i < silentFrom ? static_cast<float>(0.5 * std::sin(2 * 3.14159265358979 * hz * i / RATE)) : 0.0f;
        samples[static_cast<std::size_t>(i) * 2] = value;
        samples[static_cast<std::size_t>(i) * 2 + 1] = value;
    }
    return samples;
}

Spectrogram Build(const std::vector<float>& samples, long long expectedFrames, std::size_t block)
{
    SpectrogramBuilder builder;
    StartSpectrogram(&builder, RATE, 2, expectedFrames);
    std::size_t frames = samples.size() / 2;
    for (std::size_t at = 0; at < frames; at += block)
        FeedSpectrogram(&builder, &samples[at * 2], std::min(block, frames - at));
    return FinishSpectrogram(builder);
}

int LoudestRow(const Spectrogram& spectrogram, int column)
{
    const float* rows = &spectrogram.power[static_cast<std::size_t>(column) * SPECTROGRAM_ROWS];
    return static_cast<int>(std::max_element(rows, rows + SPECTROGRAM_ROWS) - rows);
}

TEST(Spectrogram, ToneLandsInItsRow)
{
    const double tones[] = {1000, 5000, 16000};
    for (double hz : tones)
    {
        Spectrogram spectrogram = Build(Tone(hz, RATE * 10, RATE * 10), RATE * 10, 4096);
        ASSERT_GT(spectrogram.columns, 0);
        int expected = static_cast<int>(hz / (RATE / 2.0) * SPECTROGRAM_ROWS);
        EXPECT_NEAR(expected, LoudestRow(spectrogram, spectrogram.columns / 2), 1) << hz;
    }
}

TEST(Spectrogram, TimeRunsAcrossInOrder)
{
    // A tone for the first half, then silence: the left half of the columns
    // carries it, the right half does not.
    long frames = RATE * 20;
    Spectrogram spectrogram = Build(Tone(3000, frames, frames / 2), frames, 1152);
    ASSERT_GT(spectrogram.columns, SPECTROGRAM_COLUMNS / 2);
    int row = LoudestRow(spectrogram, 0);
    float early = spectrogram.power[static_cast<std::size_t>(spectrogram.columns / 4) * SPECTROGRAM_ROWS + row];
    float late = spectrogram.power[static_cast<std::size_t>(3 * spectrogram.columns / 4) * SPECTROGRAM_ROWS + row];
    EXPECT_GT(early, 1e6f * std::max(late, 1e-20f));
}

TEST(Spectrogram, LongerThanSaidStaysWithinItsColumns)
{
    // The header said one second (or nothing); ten minutes come.
    const long long said[] = {RATE, 0};
    for (long long expected : said)
    {
        long frames = RATE * 600L;
        Spectrogram spectrogram = Build(Tone(2000, frames, frames / 2), expected, 4096);
        EXPECT_LE(spectrogram.columns, SPECTROGRAM_COLUMNS);
        EXPECT_GE(spectrogram.columns, SPECTROGRAM_COLUMNS / 2);
        EXPECT_EQ(static_cast<std::size_t>(spectrogram.columns) * SPECTROGRAM_ROWS, spectrogram.power.size());
        // The tone's end falls near the middle of the picture.
        int row = LoudestRow(spectrogram, 0);
        int lastLoud = 0;
        for (int column = 0; column < spectrogram.columns; ++column)
            if (spectrogram.power[static_cast<std::size_t>(column) * SPECTROGRAM_ROWS + row] > 1.0f)
                lastLoud = column;
        EXPECT_NEAR(spectrogram.columns / 2, lastLoud, spectrogram.columns / 50 + 1) << expected;
    }
}

} // namespace

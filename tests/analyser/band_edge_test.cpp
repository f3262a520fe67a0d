// The band-edge measure on synthetic signals: a brick-wall low-pass, full-band
// noise, a top band switched on and off granule by granule, and silence.
#include "band_edge.h"

#include "analyser/test_signals.h"

#include <gtest/gtest.h>

namespace {

const double RATE = 44100;
const std::size_t THREE_SECONDS = 3 * 44100;

BandEdge Measure(const std::vector<float>& signal)
{
    return MeasureBandEdge(signal, static_cast<int>(RATE), [](int) {});
}

TEST(BandEdge, FindsASteadyLowPass)
{
    BandEdge edge = Measure(LowPass(WhiteNoise(THREE_SECONDS, 0.5f, 1), 16000, RATE));
    ASSERT_TRUE(edge.measured);
    EXPECT_NEAR(16000, edge.edgeHz, 600);
    EXPECT_GT(edge.dropDb, 30);
    EXPECT_GT(edge.steadyShare, 0.9);
    EXPECT_LT(edge.floorDb, -40);
}

TEST(BandEdge, FullBandNoiseHasNoWall)
{
    BandEdge edge = Measure(WhiteNoise(THREE_SECONDS, 0.5f, 2));
    ASSERT_TRUE(edge.measured);
    EXPECT_LT(edge.dropDb, 6);
}

// Noise up to 16 kHz throughout, and 16-19 kHz noise either in every granule
// of 576 samples or in every other one.
std::vector<float> TopBand(bool switching)
{
    std::vector<float> low = LowPass(WhiteNoise(THREE_SECONDS, 0.5f, 3), 16000, RATE);
    std::vector<float> wide = WhiteNoise(THREE_SECONDS, 0.5f, 4);
    std::vector<float> upTo19 = LowPass(wide, 19000, RATE);
    std::vector<float> upTo16 = LowPass(wide, 16000, RATE);
    for (std::size_t i = 0; i < low.size(); ++i)
    {
        bool on = !switching || (i / 576) % 2 == 0;
        low[i] += on ? upTo19[i] - upTo16[i] : 0.0f;
    }
    return low;
}

TEST(BandEdge, CountsTopBandSwitchingPerGranule)
{
    BandEdge switching = Measure(TopBand(true));
    BandEdge steady = Measure(TopBand(false));
    ASSERT_TRUE(switching.measured);
    ASSERT_TRUE(steady.measured);
    EXPECT_NEAR(19000, steady.edgeHz, 600);
    EXPECT_GT(switching.switchingRate, 0.3);
    EXPECT_LT(steady.switchingRate, 0.05);
}

TEST(BandEdge, SilenceIsNotMeasured)
{
    EXPECT_FALSE(Measure(std::vector<float>(THREE_SECONDS, 0.0f)).measured);
    EXPECT_FALSE(Measure(std::vector<float>(100, 0.1f)).measured);
}

} // namespace

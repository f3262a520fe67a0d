// The quantisers' lattices. The MP2 lattice test on hand-made parts of 12 band samples: values a
// Layer II quantiser could give back (integer multiples of one step, with
// rounding noise well inside a tenth of the step, or inside the fit's reach
// of the rounding) are on a lattice; values off it by more, lone values and
// values lost in the noise are not.
#include "mp2_grid.h"
#include "mp3_lattice.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The least step the rounding noise allows (in the units of the values),
// and no reach beyond a tenth of the step.
const LatticeFit COARSE = {5.0, 0.0, 64};

// `multiples` times `step`, each plus the matching `noise` (0 when absent).
std::vector<float> Part(const std::vector<int>& multiples, double step, const std::vector<double>& noise = {})
{
    std::vector<float> values;
    for (std::size_t i = 0; i < multiples.size(); ++i)
        values.push_back(static_cast<float>(multiples[i] * step + (i < noise.size() ? noise[i] : 0)));
    return values;
}

struct LatticeCase
{
    const char* label;
    std::vector<float> values;
    bool onLattice;
    LatticeFit fit = COARSE;
};

// The tested frames' kind of fit: smaller steps (down to 3), every value
// within a reach of 1.2 where a tenth of the step is less, peaks at up to
// 256 steps.
const LatticeFit FINE = {3.0, 1.2, 256};
// Noise of up to 0.9 either way: within the fine reach, past a tenth of a step of 6.
const std::vector<double> WIDE_NOISE = {0.9, -0.7, 0.5, -0.9, 0.8, -0.3, 0.6, -0.8, 0.2, 0.9, -0.6, 0.4};

class LatticeTest : public testing::TestWithParam<LatticeCase>
{
};

TEST_P(LatticeTest, TellsAQuantisersValuesFromOthers)
{
    const LatticeCase& c = GetParam();
    ASSERT_EQ(static_cast<std::size_t>(MP2_PART), c.values.size());
    EXPECT_EQ(c.onLattice, OnLattice(c.values.data(), MP2_PART, c.fit));
}

const std::vector<double> SMALL_NOISE = {0.3, -0.2, 0.1, 0.4, -0.4, 0.0, 0.2, -0.1, 0.3, -0.3, 0.1, -0.2};

INSTANTIATE_TEST_SUITE_P(
    Parts, LatticeTest,
    testing::Values(
        // Three levels (-1, 0, 1): the coarsest quantiser.
        LatticeCase{"three levels", Part({1, 0, -1, -1, 0, 1, 0, 0, 1, -1, 0, 1}, 20, SMALL_NOISE), true},
        LatticeCase{"fifteen levels, peak not at the top level",
                    Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 12, SMALL_NOISE), true},
        // A step of 12 gives a tolerance of 1.2: one value 3 off breaks it
        // (the finer lattice of step 3 it would sit on is under the least step).
        LatticeCase{"one value off the lattice",
                    Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 12, {0, 0, 0, 0, 0, 3.0}), false},
        LatticeCase{"values of music", {37.1f, -12.9f, 55.3f, 8.2f, -41.7f, 23.9f, -3.4f, 61.0f, -27.6f, 14.8f, -50.2f, 33.3f}, false},
        // One or two values in a part of zeros fit any lattice.
        LatticeCase{"two lone values", Part({0, 0, 4, 0, 0, 0, 0, -3, 0, 0, 0, 0}, 15), false},
        LatticeCase{"three values are enough", Part({0, 0, 4, 0, 0, 0, 0, -3, 0, 0, 2, 0}, 15), true},
        // Audio repeating every 32 or 64 samples gives such parts in every band.
        LatticeCase{"equal values", Part({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 30, SMALL_NOISE), false},
        LatticeCase{"one value and its negative", Part({1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1}, 30, SMALL_NOISE), false},
        LatticeCase{"all in the noise", Part({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, SMALL_NOISE), false},
        LatticeCase{"silence", Part({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1), false},
        // A step under the least the noise allows is not taken, however well the values fit.
        LatticeCase{"step below the noise's reach", Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 3), false},
        // A finer fit: a step of a few deviations, values strayed within the reach.
        LatticeCase{"wide noise", Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 6, WIDE_NOISE), false},
        LatticeCase{"wide noise, fine fit", Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 6, WIDE_NOISE),
                    true, FINE},
        // A peak at 150 steps: past the coarse fit's 64, within the fine one's 256.
        LatticeCase{"peak at many steps", Part({150, -71, 12, 88, -130, 40, 3, -99, 61, -20, 117, -5}, 6, SMALL_NOISE),
                    false},
        LatticeCase{"peak at many steps, fine fit", Part({150, -71, 12, 88, -130, 40, 3, -99, 61, -20, 117, -5}, 6, SMALL_NOISE),
                    true, FINE},
        LatticeCase{"values of music, fine fit",
                    {37.1f, -12.9f, 55.3f, 8.2f, -41.7f, 23.9f, -3.4f, 61.0f, -27.6f, 14.8f, -50.2f, 33.3f}, false, FINE},
        LatticeCase{"step below the fine fit's least", Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 2.5), false, FINE}),
    LabelName());

} // namespace

// The MP3 lattice test on hand-made scale-factor bands: lines a Layer III
// quantiser gives back (+-|q|^(4/3) * A, with rounding noise well inside a
// tenth of the spacing) are on a lattice, even at an A so small that only the
// large |q| stand clear of the noise; lines off it, bands with too few lines
// off zero for the levels their peak allows, and bands lost in the noise are
// not.
namespace {

std::vector<float> Mp3Band(const std::vector<int>& multiples, double step, const std::vector<double>& noise = {})
{
    std::vector<float> values;
    for (std::size_t i = 0; i < multiples.size(); ++i)
    {
        double magnitude = std::pow(std::abs(multiples[i]), 4.0 / 3.0) * step;
        values.push_back(static_cast<float>((multiples[i] < 0 ? -magnitude : magnitude) + (i < noise.size() ? noise[i] : 0)));
    }
    return values;
}

struct Mp3LatticeCase
{
    const char* label;
    std::vector<float> values;
    bool onLattice;
};

class Mp3LatticeTest : public testing::TestWithParam<Mp3LatticeCase>
{
};

// The rounding noise's standard deviation in the lines: a tenth of A is four
// of them at A = 5.
const double LINE_ROUNDING = 0.125;

TEST_P(Mp3LatticeTest, TellsAQuantisersLinesFromOthers)
{
    const Mp3LatticeCase& c = GetParam();
    EXPECT_EQ(c.onLattice, OnMp3Lattice(c.values.data(), static_cast<int>(c.values.size()), LINE_ROUNDING));
}

const std::vector<int> SIXTEEN_LINES = {7, -3, 0, 12, -1, 5, 0, 2, -9, 4, 1, 0, -6, 3, 8, -2};
const std::vector<double> LINE_NOISE = {0.3, -0.2, 0.1, 0.4, -0.4, 0.0, 0.2, -0.1, 0.3, -0.3, 0.1, -0.2, 0.4, -0.1, 0.2, 0.0};

INSTANTIATE_TEST_SUITE_P(
    Bands, Mp3LatticeTest,
    testing::Values(
        Mp3LatticeCase{"sixteen lines", Mp3Band(SIXTEEN_LINES, 8, LINE_NOISE), true},
        // The spacing grows as |q|^(1/3): large |q| stay apart at the same A.
        Mp3LatticeCase{"large multiples", Mp3Band({90, -41, 17, 63, -5, 28, 0, -77}, 6, LINE_NOISE), true},
        // A of 8 deviations: a tenth of the spacing at |q| = 90 is 0.6.
        Mp3LatticeCase{"large multiples at a small step",
                       Mp3Band({200, -150, 120, 180, 90, -170, 140, 110}, 1, LINE_NOISE), true},
        Mp3LatticeCase{"one line off", [] {
                           std::vector<float> band = Mp3Band(SIXTEEN_LINES, 8);
                           band[3] += 6; // between 12 and 13 times the step's 4/3 power
                           return band;
                       }(),
                       false},
        // A uniform quantiser's values (MP2's, or any evenly spaced set) are
        // not on the 4/3 power's lattice.
        Mp3LatticeCase{"evenly spaced values", [] {
                           std::vector<float> band;
                           for (int m : SIXTEEN_LINES)
                               band.push_back(static_cast<float>(m * 40));
                           return band;
                       }(),
                       false},
        Mp3LatticeCase{"values of music",
                       {37.1f, -12.9f, 55.3f, 8.2f, -41.7f, 23.9f, -3.4f, 61.0f, -27.6f, 14.8f, -50.2f, 33.3f}, false},
        // Four lines fit some lattice of the many a large peak allows too often.
        Mp3LatticeCase{"four lines under a large peak", Mp3Band({40, 17, -9, 3}, 6), false},
        Mp3LatticeCase{"a small band, coarsely quantised", Mp3Band({3, 2, -1, 2}, 5.5), true},
        Mp3LatticeCase{"two values only", Mp3Band({5, 0, 0, -5, 5, 0, 0, 0}, 10), false},
        Mp3LatticeCase{"all in the noise", Mp3Band({0, 0, 0, 0, 0, 0, 0, 0}, 1, LINE_NOISE), false},
        // At A = 2 only |q| of 7 and more are clear of the noise: three lines
        // besides the peak are too few.
        Mp3LatticeCase{"most lines under the noise's reach", Mp3Band(SIXTEEN_LINES, 2), false}),
    LabelName());

} // namespace

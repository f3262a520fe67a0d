// The MP2 lattice test on hand-made parts of 12 band samples: values a
// Layer II quantiser could give back (integer multiples of one step, with
// rounding noise well inside a tenth of the step) are on a lattice; values
// off it by more, lone values and values lost in the noise are not.
#include "mp2_grid.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The least step the rounding noise allows (in the units of the values).
const double MIN_STEP = 5.0;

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
};

class LatticeTest : public testing::TestWithParam<LatticeCase>
{
};

TEST_P(LatticeTest, TellsAQuantisersValuesFromOthers)
{
    const LatticeCase& c = GetParam();
    ASSERT_EQ(static_cast<std::size_t>(MP2_PART), c.values.size());
    EXPECT_EQ(c.onLattice, OnLattice(c.values.data(), MP2_PART, MIN_STEP));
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
        LatticeCase{"step below the noise's reach", Part({3, -5, 6, 2, 0, -6, 4, 1, -2, 5, -3, 6}, 3), false}),
    LabelName());

} // namespace

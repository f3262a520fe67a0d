// The FFT and the MDCT against their definitions, summed directly in double
// precision, for the sizes the measures use and the small ones each pass
// kind (4, 2, 3, 5) is built from.
#include "transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

const double PI = 3.14159265358979323846;

// Values that are neither smooth nor periodic in any of the sizes.
double TestValue(std::size_t i, double phase)
{
    return std::sin(0.7 * static_cast<double>(i) * static_cast<double>(i) + phase) +
           0.3 * std::cos(2.3 * static_cast<double>(i) + phase);
}

// The largest difference between `got` and `wanted`, against the largest
// value wanted.
double RelativeError(const std::vector<double>& got, const std::vector<double>& wanted)
{
    double error = 0, largest = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i)
    {
        error = std::fmax(error, std::fabs(got[i] - wanted[i]));
        largest = std::fmax(largest, std::fabs(wanted[i]));
    }
    return error / largest;
}

TEST(Fft, MatchesTheDftForEveryKindOfSize)
{
    // 9 for MP3's granule, 32, 64 and 256 for the MDCTs, 480 for Opus's,
    // 576 for the band edge; the rest try each pass kind and their mixtures.
    for (std::size_t size : {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15, 18, 24, 25, 27, 32, 48, 60, 64, 96, 125, 256, 480, 576})
    {
        FftPlan plan;
        ASSERT_TRUE(MakeFftPlan(size, &plan)) << size;
        std::vector<Complex> data(size);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = Complex(static_cast<float>(TestValue(i, 0.1)), static_cast<float>(TestValue(i, 1.9)));
        std::vector<double> wanted, got;
        for (std::size_t k = 0; k < size; ++k)
        {
            double re = 0, im = 0;
            for (std::size_t j = 0; j < size; ++j)
            {
                double angle = -2 * PI * static_cast<double>(j * k % size) / static_cast<double>(size);
                re += data[j].real() * std::cos(angle) - data[j].imag() * std::sin(angle);
                im += data[j].real() * std::sin(angle) + data[j].imag() * std::cos(angle);
            }
            wanted.push_back(re);
            wanted.push_back(im);
        }
        RunFft(&plan, data.data());
        for (const Complex& value : data)
        {
            got.push_back(value.real());
            got.push_back(value.imag());
        }
        EXPECT_LT(RelativeError(got, wanted), 2e-6) << "size " << size;
    }
}

TEST(Fft, RefusesSizesWithOtherFactors)
{
    FftPlan plan;
    for (std::size_t size : {0, 7, 11 * 5, 7 * 64})
        EXPECT_FALSE(MakeFftPlan(size, &plan)) << size;
}

TEST(Mdct, MatchesItsDefinitionForTheCodecsSizes)
{
    // MP3's 18 lines, the short blocks' 128, Opus's 960 (in its own
    // window, zero at both ends), the long blocks' 1024.
    for (std::size_t half : {18, 128, 960, 1024})
    {
        std::vector<float> window = half == 960 ? CeltWindow(half, 120) : SineWindow(half);
        MdctPlan plan;
        ASSERT_TRUE(MakeMdctPlan(window, &plan)) << half;
        std::vector<float> input(2 * half), coefficients(half);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<float>(TestValue(i, 0.4));
        RunMdct(&plan, input.data(), coefficients.data());
        double n = static_cast<double>(half);
        std::vector<double> wanted, got(coefficients.begin(), coefficients.end());
        for (std::size_t k = 0; k < half; ++k)
        {
            double sum = 0;
            for (std::size_t i = 0; i < input.size(); ++i)
                sum += window[i] * input[i] *
                       std::cos(PI / n * (static_cast<double>(i) + 0.5 + n / 2) * (static_cast<double>(k) + 0.5));
            wanted.push_back(std::sqrt(2 / n) * sum);
        }
        EXPECT_LT(RelativeError(got, wanted), 2e-6) << "N " << half;
    }
}

// Every window the grids read with lets the MDCT reconstruct (w[n]^2 +
// w[n + N]^2 = 1); Opus's is also zero outside its frame and overlaps, flat
// between, and rises as RFC 6716 gives it.
TEST(Windows, MeetThePrincenBradleyConditionAndOpusKeepsItsShape)
{
    struct Case
    {
        const char* label;
        std::vector<float> window;
    } cases[] = {{"sine 1024", SineWindow(1024)},
                 {"KBD 1024", KbdWindow(1024, 4)},
                 {"Vorbis 1024", VorbisWindow(1024)},
                 {"CELT 960/120", CeltWindow(960, 120)}};
    for (const Case& c : cases)
    {
        std::size_t half = c.window.size() / 2;
        for (std::size_t n = 0; n < half; ++n)
            ASSERT_NEAR(c.window[n] * c.window[n] + c.window[n + half] * c.window[n + half], 1.0, 1e-6) << c.label << " " << n;
    }
    std::vector<float> celt = CeltWindow(960, 120);
    EXPECT_EQ(celt[0], 0.0f);
    EXPECT_EQ(celt[419], 0.0f);
    EXPECT_EQ(celt[540], 1.0f);
    EXPECT_EQ(celt[1379], 1.0f);
    EXPECT_EQ(celt[1500], 0.0f);
    for (std::size_t i : {0, 37, 119})
    {
        double s = std::sin(PI / 2 * (static_cast<double>(i) + 0.5) / 120);
        EXPECT_NEAR(celt[420 + i], std::sin(PI / 2 * s * s), 1e-7) << i;
        EXPECT_NEAR(celt[1499 - i], std::sin(PI / 2 * s * s), 1e-7) << i;
    }
}

} // namespace

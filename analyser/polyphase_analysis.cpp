// See polyphase_analysis.h.
#include "polyphase_analysis.h"

#include "polyphase_window.h"

#include <cmath>
#include <cstddef>

namespace {

const double PI = 3.14159265358979323846;

} // namespace

void PreparePolyphase(PolyphaseAnalyser* analyser, int lowBand, int highBand)
{
    analyser->lowBand = lowBand;
    analyser->highBand = highBand;
    int bands = highBand - lowBand;
    analyser->matrix.resize(static_cast<std::size_t>(64 * bands));
    for (int i = 0; i < 64; ++i)
        for (int b = 0; b < bands; ++b)
            analyser->matrix[static_cast<std::size_t>(i * bands + b)] =
                static_cast<float>(std::cos((2 * (lowBand + b) + 1) * (i + 16) * PI / 64));
}

int PolyphaseReach(int steps)
{
    return (steps - 1) * POLYPHASE_BANDS + POLYPHASE_TAPS;
}

double PolyphaseRounding(double lsb)
{
    return (lsb > 0 ? lsb : std::ldexp(1.0, -23)) / std::sqrt(12.0) * std::sqrt(0.5);
}

// The loops run across independent sums (the 64 folded values, the bands),
// so that the compiler can do several at once without changing any sum's order.
void RunPolyphase(const PolyphaseAnalyser& analyser, const float* samples, int steps, std::vector<float>* out)
{
    int bands = analyser.highBand - analyser.lowBand;
    out->assign(static_cast<std::size_t>(bands * steps), 0.0f);
    float folded[64];
    float sums[POLYPHASE_BANDS];
    for (int m = 0; m < steps; ++m)
    {
        const float* x = samples + static_cast<std::size_t>(m) * POLYPHASE_BANDS;
        // cos((2k + 1)(n + 16) pi / 64) changes sign every 64 taps of n.
        for (int i = 0; i < 64; ++i)
            folded[i] = POLYPHASE_WINDOW[i] * x[i];
        for (int j = 1; j < POLYPHASE_TAPS / 64; ++j)
        {
            const float* w = POLYPHASE_WINDOW + 64 * j;
            const float* xj = x + 64 * j;
            if (j & 1)
                for (int i = 0; i < 64; ++i)
                    folded[i] -= w[i] * xj[i];
            else
                for (int i = 0; i < 64; ++i)
                    folded[i] += w[i] * xj[i];
        }
        for (int b = 0; b < bands; ++b)
            sums[b] = 0;
        for (int i = 0; i < 64; ++i)
        {
            const float* column = &analyser.matrix[static_cast<std::size_t>(i * bands)];
            for (int b = 0; b < bands; ++b)
                sums[b] += column[b] * folded[i];
        }
        for (int b = 0; b < bands; ++b)
            (*out)[static_cast<std::size_t>(b * steps + m)] = sums[b];
    }
}

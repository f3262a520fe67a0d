// See rate_change.h. A windowed-sinc low-pass evaluated at the 147 phases
// the output falls on. Its cut-off sits at 21.6 kHz with a Kaiser window
// (beta 9, about 90 dB down): flat within about 1e-4 up to about 19.4 kHz,
// above every low-pass a 44.1 kHz codec sets short of its band's top, and
// down in the stop band by 23.8 kHz. What lies between 22.05 and 24 kHz
// would fold back; audio that went through 44.1 kHz has next to nothing
// there.
#include "rate_change.h"

#include "transform.h"

#include <cmath>

namespace {

const double CUTOFF = 21600.0 / 24000.0; // of the input's half sample rate
const double KAISER_BETA = 9;
const double PI = 3.14159265358979323846;

// The filter's response at `t` input samples from its centre.
double Tap(double t)
{
    double reach = RATE_CHANGE_REACH;
    if (std::fabs(t) >= reach)
        return 0;
    double x = PI * CUTOFF * t;
    double sinc = t == 0 ? 1 : std::sin(x) / x;
    double r = t / reach;
    double window = BesselI0(KAISER_BETA * std::sqrt(1 - r * r)) / BesselI0(KAISER_BETA);
    return CUTOFF * sinc * window;
}

// One output sample of one channel. Four partial sums in float: the 64
// products of values under 1 add up with an error near 1e-7, far under the
// 16-bit step (3e-5), and the sums run side by side.
float FilterChannel(const float* row, const float* in)
{
    float sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < 2 * RATE_CHANGE_REACH; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += row[i + k] * in[i + k];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

} // namespace

void StartRateChange(RateChange* change)
{
    const int width = 2 * RATE_CHANGE_REACH;
    change->taps.resize(static_cast<std::size_t>(RATE_CHANGE_UP) * width);
    for (int phase = 0; phase < RATE_CHANGE_UP; ++phase)
    {
        // Output at input position base + phase / 147 takes input base + k
        // for k = -REACH + 1 .. REACH, at distance k - phase / 147.
        double fraction = static_cast<double>(phase) / RATE_CHANGE_UP;
        double sum = 0;
        float* row = &change->taps[static_cast<std::size_t>(phase) * width];
        for (int i = 0; i < width; ++i)
        {
            double tap = Tap(i - RATE_CHANGE_REACH + 1 - fraction);
            row[i] = static_cast<float>(tap);
            sum += tap;
        }
        // Each phase passes a constant unchanged.
        for (int i = 0; i < width; ++i)
            row[i] = static_cast<float>(row[i] / sum);
    }
}

long long FirstOutputFrom(long long inputStart)
{
    // The least m with m * 160 / 147 (rounded down) - REACH + 1 >= inputStart.
    long long reached = inputStart + RATE_CHANGE_REACH - 1;
    if (reached <= 0)
        return 0;
    return (reached * RATE_CHANGE_UP + RATE_CHANGE_DOWN - 1) / RATE_CHANGE_DOWN;
}

std::size_t InputSpanOf(std::size_t count)
{
    if (count == 0)
        return 0;
    // The first output's centre lies at most one input sample past the least
    // it could; each further output moves it 160 / 147 samples on.
    std::size_t moved = ((count - 1) * RATE_CHANGE_DOWN + RATE_CHANGE_UP - 1) / RATE_CHANGE_UP;
    return 2 * static_cast<std::size_t>(RATE_CHANGE_REACH) + 1 + moved;
}

bool ReadBackStretch(const RateChange& change, const float* input, long long inputStart, std::size_t inputCount,
                     long long first, std::size_t count, float* out)
{
    const int width = 2 * RATE_CHANGE_REACH;
    if (count == 0)
        return true;
    long long last = first + static_cast<long long>(count) - 1;
    long long from = first * RATE_CHANGE_DOWN / RATE_CHANGE_UP - RATE_CHANGE_REACH + 1;
    long long to = last * RATE_CHANGE_DOWN / RATE_CHANGE_UP + RATE_CHANGE_REACH; // the last input reached
    if (first < 0 || change.taps.empty() || from < inputStart || to >= inputStart + static_cast<long long>(inputCount))
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        long long position = (first + static_cast<long long>(i)) * RATE_CHANGE_DOWN;
        long long base = position / RATE_CHANGE_UP;
        int phase = static_cast<int>(position % RATE_CHANGE_UP);
        const float* row = &change.taps[static_cast<std::size_t>(phase) * width];
        out[i] = FilterChannel(row, input + (base - RATE_CHANGE_REACH + 1 - inputStart));
    }
    return true;
}

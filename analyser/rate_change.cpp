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
float FilterChannel(const float* row, const float* in, int stride)
{
    float sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < 2 * RATE_CHANGE_REACH; i += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += row[i + k] * in[static_cast<std::size_t>(i + k) * static_cast<std::size_t>(stride)];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Both channels of a stereo frame in one pass over the taps: about 2.4 times
// as fast as a pass per channel.
void FilterStereo(const float* row, const float* in, std::vector<float>* out)
{
    float left[4] = {0, 0, 0, 0};
    float right[4] = {0, 0, 0, 0};
    for (int i = 0; i < 2 * RATE_CHANGE_REACH; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            left[k] += row[i + k] * in[2 * (i + k)];
            right[k] += row[i + k] * in[2 * (i + k) + 1];
        }
    out->push_back((left[0] + left[1]) + (left[2] + left[3]));
    out->push_back((right[0] + right[1]) + (right[2] + right[3]));
}

} // namespace

void StartRateChange(RateChange* change, int channels)
{
    *change = RateChange();
    change->channels = channels;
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
    // Silence before the track, so the first outputs have their reach.
    change->pendingStart = -RATE_CHANGE_REACH;
    change->pending.assign(static_cast<std::size_t>(RATE_CHANGE_REACH) * static_cast<std::size_t>(channels), 0.0f);
}

void ChangeRate(RateChange* change, const float* interleaved, std::size_t frames, std::vector<float>* out)
{
    const int channels = change->channels;
    const int width = 2 * RATE_CHANGE_REACH;
    change->pending.insert(change->pending.end(), interleaved, interleaved + frames * static_cast<std::size_t>(channels));
    long long available = static_cast<long long>(change->pending.size() / static_cast<std::size_t>(channels));
    for (;;)
    {
        long long position = change->nextOutput * RATE_CHANGE_DOWN;
        long long base = position / RATE_CHANGE_UP;
        int phase = static_cast<int>(position % RATE_CHANGE_UP);
        long long first = base - RATE_CHANGE_REACH + 1 - change->pendingStart;
        if (first + width > available)
            break;
        const float* row = &change->taps[static_cast<std::size_t>(phase) * width];
        const float* in = &change->pending[static_cast<std::size_t>(first) * static_cast<std::size_t>(channels)];
        if (channels == 2)
            FilterStereo(row, in, out);
        else
            for (int c = 0; c < channels; ++c)
                out->push_back(FilterChannel(row, in + c, channels));
        ++change->nextOutput;
    }
    // Drop the input no later output reaches.
    long long position = change->nextOutput * RATE_CHANGE_DOWN;
    long long keepFrom = position / RATE_CHANGE_UP - RATE_CHANGE_REACH + 1 - change->pendingStart;
    if (keepFrom > 0)
    {
        change->pending.erase(change->pending.begin(), change->pending.begin() + keepFrom * channels);
        change->pendingStart += keepFrom;
    }
}

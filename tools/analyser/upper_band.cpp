// See upper_band.h. Frames of 4096 samples under a Hann window; silent frames
// are left out of the average, so that pauses do not pass for a low-pass.
#include "upper_band.h"

#include <cmath>
#include <complex>

namespace {

// Measures how much of a track's upper band is empty and turns that share into a verdict.
// MeasureUpperBand cuts the samples into frames, sums the power spectra of those that are not
// silent, and compares slices of the upper band with a floor taken from a lower reference band.
// JudgeSource then needs only the resulting measure. FRAME must stay a power of two, because
// Transform halves its input down to pairs.
const std::size_t FRAME = 4096;
const double PI = 3.14159265358979323846;
const double BAND_LOW_HZ = 16000;
const double BAND_HIGH_HZ = 20000;
const double REFERENCE_LOW_HZ = 1000;
const double REFERENCE_HIGH_HZ = 15000;
// The band is judged in slices of 500 Hz, so that the gaps between the
// partials of a tone are not taken for a missing band.
const double SLICE_HZ = 500;
// 60 dB under the reference band's mean power counts as nothing there.
const double CONTENT_FLOOR = 1e-6;
const double SILENT_FRAME_RMS = 1e-4;

// An in-place radix-2 Fourier transform: reorder the input, then merge ever longer blocks. The
// size must be a power of two.
void Transform(std::vector<std::complex<double>>* data)
{
    std::vector<std::complex<double>>& x = *data;
    std::size_t n = x.size();
    // Here j runs through the indexes with their bits reversed: for n = 8, i = 1 pairs with 4 and
    // 3 with 6. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Each pass joins two finished halves into one spectrum of `length` points, so the short
    // lengths must come first.
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        std::complex<double> step = std::polar(1.0, -2 * PI / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length)
        {
            std::complex<double> twiddle = 1;
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                std::complex<double> even = x[start + k];
                std::complex<double> odd = x[start + k + length / 2] * twiddle;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
}

bool IsSilent(const std::vector<float>& mono, std::size_t start)
{
    double sum = 0;
    for (std::size_t i = 0; i < FRAME; ++i)
        sum += static_cast<double>(mono[start + i]) * mono[start + i];
    return std::sqrt(sum / FRAME) < SILENT_FRAME_RMS;
}

void AddFramePower(const std::vector<float>& mono, std::size_t start, std::vector<double>* power)
{
    std::vector<std::complex<double>> frame(FRAME);
    for (std::size_t i = 0; i < FRAME; ++i)
    {
        // The window falls to zero at both ends of the frame, so the cut edges do not smear power
        // into the upper band.
        double window = 0.5 - 0.5 * std::cos(2 * PI * static_cast<double>(i) / (FRAME - 1));
        frame[i] = mono[start + i] * window;
    }
    Transform(&frame);
    // Real input gives a mirrored spectrum, so the first FRAME / 2 + 1 bins hold all of it.
    for (std::size_t bin = 0; bin < power->size(); ++bin)
        (*power)[bin] += std::norm(frame[bin]);
}

// Both ends are included, and `last` must not be below `first`.
double MeanPower(const std::vector<double>& power, std::size_t first, std::size_t last)
{
    double sum = 0;
    for (std::size_t bin = first; bin <= last; ++bin)
        sum += power[bin];
    return sum / static_cast<double>(last - first + 1);
}

} // namespace

UpperBandMeasure MeasureUpperBand(const std::vector<float>& mono, int sampleRate,
                                  const std::function<void(int)>& progress)
{
    UpperBandMeasure measure = {false, 0, 0};
    double binHz = static_cast<double>(sampleRate) / FRAME;
    // The band stops at 95% of half the sample rate. At 44100 Hz that is about 20947, so 20000
    // stands; at 32000 Hz it is 15200, too low for even one slice, and the track goes unmeasured.
    double bandHigh = std::fmin(BAND_HIGH_HZ, 0.95 * sampleRate / 2);
    std::size_t frames = mono.size() / FRAME;
    if (bandHigh < BAND_LOW_HZ + SLICE_HZ || frames == 0)
        return measure;

    std::vector<double> power(FRAME / 2 + 1, 0.0);
    std::size_t counted = 0;
    int reported = -1;
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        if (!IsSilent(mono, frame * FRAME))
        {
            AddFramePower(mono, frame * FRAME, &power);
            ++counted;
        }
        int percent = static_cast<int>((frame + 1) * 100 / frames);
        // Reports once per step of five per cent, silent frames included. As -1 / 5 is 0, nothing
        // below 5% is reported, while the last frame always brings 100.
        if (percent / 5 != reported / 5)
        {
            reported = percent;
            progress(percent);
        }
    }
    if (counted == 0)
        return measure;

    auto binOf = [binHz](double hz) { return static_cast<std::size_t>(hz / binHz); };
    // The sums are not divided by `counted`: the floor comes from the same frames, so the scale
    // cancels out.
    double floor = MeanPower(power, binOf(REFERENCE_LOW_HZ), binOf(REFERENCE_HIGH_HZ)) * CONTENT_FLOOR;
    // The full band gives (20000 - 16000) / 500 = 8 slices; the check at the top ensures at least
    // one, so the division below is sound.
    int slices = static_cast<int>((bandHigh - BAND_LOW_HZ) / SLICE_HZ);
    int missing = 0;
    for (int slice = 0; slice < slices; ++slice)
    {
        double low = BAND_LOW_HZ + slice * SLICE_HZ;
        // Ending one bin before the next slice begins keeps slices from overlapping: at 44100 Hz
        // the first covers bins 1486 to 1531.
        missing += MeanPower(power, binOf(low), binOf(low + SLICE_HZ) - 1) < floor;
    }
    // Walks down from half the sample rate to the first bin that reaches the floor.
    std::size_t cutoff = power.size() - 1;
    while (cutoff > 0 && power[cutoff] < floor)
        --cutoff;

    measure.measured = true;
    measure.missingShare = static_cast<double>(missing) / slices;
    measure.cutoffHz = static_cast<double>(cutoff) * binHz;
    return measure;
}

SourceJudgement JudgeSource(const UpperBandMeasure& measure)
{
    if (!measure.measured)
        return {SOURCE_UNKNOWN, 0};
    int missing = static_cast<int>(std::lround(measure.missingShare * 100));
    // With 4 of 8 slices missing this gives MPEG at 50%; with 3, 37.5 rounds to 38 and gives CDDA
    // at 62%. The split at 50 keeps either probability from falling below 50.
    if (missing >= 50)
        return {SOURCE_MPEG, missing};
    return {SOURCE_CDDA, 100 - missing};
}

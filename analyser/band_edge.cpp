// See band_edge.h. Spectra of one MP3 granule (576 samples) under a Hann
// window, side by side, so that granule-wise switching shows from frame to
// frame. Levels are compared in bins of about 153 Hz; frames quieter than
// 60 dB under the loudest are left out.
#include "band_edge.h"

#include "transform.h"

#include <algorithm>
#include <cmath>

namespace {

const double PI = 3.14159265358979323846;
const std::size_t FRAME = 576;
const std::size_t HOP = 576;
const std::size_t GROUP = 2;          // FFT bins summed into one level bin
const double EDGE_LOW_HZ = 10000;     // edges below this are left to the grid tests
const double SIDE_HZ = 1000;          // compared on each side of an edge
const double GAP_HZ = 200;            // left out around the edge itself
const double LOUD_DB = -60;
const double STEADY_DROP_DB = 25;     // a frame's own fall that counts as the wall
const double SWITCH_DB = 20;          // a band's change between granules that counts as a switch
const double TINY = 1e-20;

struct Spectra
{
    std::vector<std::vector<float>> frames; // level bins, dB
    std::vector<double> loudness;           // frame energy, dB
    std::vector<bool> follows;              // the frame directly follows the one before it
    double binHz = 0;
};

Spectra MakeSpectra(const std::vector<std::vector<float>>& stretches, int sampleRate,
                    const std::function<void(int)>& progress)
{
    Spectra spectra;
    FftPlan plan;
    MakeFftPlan(FRAME, &plan);
    std::vector<float> window(FRAME);
    for (std::size_t i = 0; i < FRAME; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * PI * (static_cast<double>(i) + 0.5) / FRAME));
    std::vector<Complex> data(FRAME);
    std::size_t bins = FRAME / 2 / GROUP;
    spectra.binHz = static_cast<double>(sampleRate) / FRAME * GROUP;
    std::size_t total = 0;
    for (const std::vector<float>& samples : stretches)
        total += samples.size() >= FRAME ? (samples.size() - FRAME) / HOP + 1 : 0;
    std::size_t done = 0;
    for (const std::vector<float>& samples : stretches)
    {
        std::size_t count = samples.size() >= FRAME ? (samples.size() - FRAME) / HOP + 1 : 0;
        for (std::size_t f = 0; f < count; ++f, ++done)
        {
            const float* x = samples.data() + f * HOP;
            double energy = 0;
            for (std::size_t i = 0; i < FRAME; ++i)
            {
                data[i] = Complex(x[i] * window[i], 0);
                energy += static_cast<double>(x[i]) * x[i];
            }
            RunFft(&plan, data.data());
            std::vector<float> levels(bins);
            for (std::size_t b = 0; b < bins; ++b)
            {
                double power = 0;
                for (std::size_t k = b * GROUP; k < (b + 1) * GROUP; ++k)
                    power += std::norm(data[k]);
                levels[b] = static_cast<float>(10 * std::log10(power + TINY));
            }
            spectra.frames.push_back(levels);
            spectra.loudness.push_back(10 * std::log10(energy / FRAME + TINY));
            spectra.follows.push_back(f > 0);
            if (done % 64 == 0)
                progress(static_cast<int>(100 * done / total));
        }
    }
    return spectra;
}

double MeanOver(const std::vector<float>& levels, double fromHz, double toHz, double binHz)
{
    std::size_t from = static_cast<std::size_t>(std::max(0.0, fromHz / binHz));
    std::size_t to = std::min(levels.size(), static_cast<std::size_t>(std::max(0.0, toHz / binHz)));
    if (to <= from)
        return 0;
    double sum = 0;
    for (std::size_t b = from; b < to; ++b)
        sum += levels[b];
    return sum / static_cast<double>(to - from);
}

double DropAt(const std::vector<float>& levels, double edgeHz, double binHz)
{
    return MeanOver(levels, edgeHz - SIDE_HZ, edgeHz - GAP_HZ, binHz) -
           MeanOver(levels, edgeHz + GAP_HZ, edgeHz + SIDE_HZ, binHz);
}

} // namespace

BandEdge MeasureBandEdge(const std::vector<float>& samples, int sampleRate, const std::function<void(int)>& progress)
{
    return MeasureBandEdgeOfStretches(std::vector<std::vector<float>>(1, samples), sampleRate, progress);
}

BandEdge MeasureBandEdgeOfStretches(const std::vector<std::vector<float>>& stretches, int sampleRate,
                                    const std::function<void(int)>& progress)
{
    BandEdge result;
    Spectra spectra = MakeSpectra(stretches, sampleRate, progress);
    if (spectra.frames.empty())
        return result;
    double loudest = *std::max_element(spectra.loudness.begin(), spectra.loudness.end());
    std::vector<std::size_t> loud;
    for (std::size_t f = 0; f < spectra.frames.size(); ++f)
        if (spectra.loudness[f] > loudest + LOUD_DB && spectra.loudness[f] > -90)
            loud.push_back(f);
    if (loud.empty())
        return result;
    std::size_t bins = spectra.frames[0].size();
    std::vector<float> mean(bins, 0.0f);
    for (std::size_t f : loud)
        for (std::size_t b = 0; b < bins; ++b)
            mean[b] += spectra.frames[f][b] / static_cast<float>(loud.size());

    double nyquist = sampleRate / 2.0;
    double binHz = spectra.binHz;
    double bestEdge = nyquist, bestDrop = 0;
    for (double edge = EDGE_LOW_HZ; edge + SIDE_HZ <= nyquist; edge += binHz / 2)
    {
        double drop = DropAt(mean, edge, binHz);
        if (drop > bestDrop)
        {
            bestDrop = drop;
            bestEdge = edge;
        }
    }
    result.measured = true;
    result.edgeHz = bestEdge;
    result.dropDb = bestDrop;
    if (bestEdge >= nyquist)
        return result;

    // How steady the wall is, what lies above it, and how often the band
    // just under it (up to 3 kHz, from 16 kHz at most) turns on or off.
    double topFrom = std::max(bestEdge - 3000, std::min(16000.0, bestEdge - 1000));
    std::size_t steady = 0, switches = 0, steps = 0;
    double floorSum = 0;
    double previous = 0;
    bool havePrevious = false;
    for (std::size_t f : loud)
    {
        const std::vector<float>& levels = spectra.frames[f];
        double drop = DropAt(levels, bestEdge, binHz);
        steady += drop > STEADY_DROP_DB ? 1 : 0;
        floorSum += MeanOver(levels, bestEdge + GAP_HZ, nyquist, binHz) - MeanOver(levels, 1000, bestEdge - GAP_HZ, binHz);
        double top = MeanOver(levels, topFrom, bestEdge - GAP_HZ, binHz) - MeanOver(levels, topFrom - 3000, topFrom, binHz);
        if (havePrevious && spectra.follows[f] && spectra.loudness[f - 1] > loudest + LOUD_DB)
        {
            ++steps;
            switches += std::fabs(top - previous) > SWITCH_DB ? 1 : 0;
        }
        previous = top;
        havePrevious = true;
    }
    result.steadyShare = static_cast<double>(steady) / static_cast<double>(loud.size());
    result.floorDb = floorSum / static_cast<double>(loud.size());
    result.switchingRate = steps > 0 ? static_cast<double>(switches) / static_cast<double>(steps) : 0;
    return result;
}

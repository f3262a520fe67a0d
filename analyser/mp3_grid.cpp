// See mp3_grid.h. The analysis is the adjoint of the decoder's synthesis: band
// k's sample at a step is the correlation of the next 512 input samples with
// the band's synthesis impulse response, the measured window times
// cos((2k + 1)(n + 16) pi / 64). For a filterbank this close to orthogonal
// that gives back the band samples the decoder started from.
#include "mp3_grid.h"

#include "polyphase_window.h"
#include "transform.h"

#include <algorithm>
#include <cmath>

namespace {

const double PI = 3.14159265358979323846;
const int BANDS = 32;              // polyphase bands
const int TAPS = POLYPHASE_TAPS;
const int LINES = 18;              // MDCT lines per band
const int GRANULE = BANDS * LINES; // 576 samples
const int SEGMENT_GRANULES = 6;
const int SEARCH_SEGMENTS = 1;
const int SCORE_SEGMENTS = 5;
const int REFERENCE_OFFSETS = 16;
#ifndef ALIAS_SIGN
#define ALIAS_SIGN 1
#endif
const int LOWEST_BAND = 6; // below about 4 kHz nearly every coefficient is kept

struct Analyser
{
    std::vector<float> matrix; // [band][64]: the modulation after folding by 64
    MdctPlan mdct;
    int lowBand = 0;
    int highBand = 0;
    double relativeFloor = 0;
    double absoluteFloor = 0;
    std::vector<float> bandSamples; // [band][time]
    std::vector<float> lines;
};

void PrepareAnalyser(Analyser* analyser)
{
    analyser->matrix.resize(BANDS * 64);
    for (int k = 0; k < BANDS; ++k)
        for (int i = 0; i < 64; ++i)
            analyser->matrix[static_cast<std::size_t>(k * 64 + i)] =
                static_cast<float>(std::cos((2 * k + 1) * (i + 16) * PI / 64));
    MakeMdctPlan(SineWindow(LINES), &analyser->mdct);
}

// Band samples for `count` steps of 32, the first one starting at sample `first`.
void RunPolyphase(Analyser* analyser, const std::vector<float>& samples, std::size_t first, int count)
{
    int bands = analyser->highBand - analyser->lowBand;
    analyser->bandSamples.assign(static_cast<std::size_t>(bands * count), 0.0f);
    float folded[64];
    for (int m = 0; m < count; ++m)
    {
        const float* x = samples.data() + first + static_cast<std::size_t>(m) * BANDS;
        // cos((2k + 1)(n + 16) pi / 64) changes sign every 64 taps of n.
        for (int i = 0; i < 64; ++i)
        {
            float sum = 0;
            for (int j = 0; j < TAPS / 64; ++j)
            {
                int n = i + 64 * j;
                float term = POLYPHASE_WINDOW[n] * x[n];
                sum += (j & 1) ? -term : term;
            }
            folded[i] = sum;
        }
        for (int b = 0; b < bands; ++b)
        {
            const float* row = &analyser->matrix[static_cast<std::size_t>((analyser->lowBand + b) * 64)];
            float sum = 0;
            for (int i = 0; i < 64; ++i)
                sum += row[i] * folded[i];
            analyser->bandSamples[static_cast<std::size_t>(b * count + m)] = sum;
        }
    }
}

// The alias-reduction butterflies the encoder applies between neighbouring
// bands after its MDCT, from the coefficients c_i of the standard:
// cs = 1 / sqrt(1 + c^2), ca = c / sqrt(1 + c^2).
const double ALIAS_C[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};

void ReduceAliasing(float* lines, int bands)
{
    for (int i = 0; i < 8; ++i)
    {
        float cs = static_cast<float>(1 / std::sqrt(1 + ALIAS_C[i] * ALIAS_C[i]));
        float ca = static_cast<float>(ALIAS_C[i] / std::sqrt(1 + ALIAS_C[i] * ALIAS_C[i]));
        for (int b = 0; b + 1 < bands; ++b)
        {
            float* upper = &lines[b * LINES + LINES - 1 - i];
            float* lower = &lines[(b + 1) * LINES + i];
            float u = *upper, l = *lower;
            *upper = u * cs + ALIAS_SIGN * l * ca;
            *lower = l * cs - ALIAS_SIGN * u * ca;
        }
    }
}

// Near-zero lines of the granule whose 36 band samples start at step `first`.
// The decoder turns every other sample of the odd bands upside down after its
// inverse MDCT (the polyphase bands alternate in spectral direction), so the
// same is done before the MDCT here.
void CountGranule(Analyser* analyser, int count, int first, long* zeros, long* total)
{
    int bands = analyser->highBand - analyser->lowBand;
    std::vector<float>& all = analyser->lines;
    all.resize(static_cast<std::size_t>(bands * LINES));
    float block[2 * LINES];
    for (int b = 0; b < bands; ++b)
    {
        const float* band = &analyser->bandSamples[static_cast<std::size_t>(b * count + first)];
        bool odd = ((analyser->lowBand + b) & 1) != 0;
        for (int i = 0; i < 2 * LINES; ++i)
            block[i] = odd && (i & 1) ? -band[i] : band[i];
        RunMdct(&analyser->mdct, block, &all[static_cast<std::size_t>(b * LINES)]);
    }
    ReduceAliasing(all.data(), bands);
    double energy = 0;
    for (float value : all)
        energy += static_cast<double>(value) * value;
    double floor = std::max(analyser->absoluteFloor, analyser->relativeFloor * std::sqrt(energy / static_cast<double>(all.size())));
    if (floor <= 0)
        return;
    for (float value : all)
        *zeros += std::fabs(value) < floor ? 1 : 0;
    *total += static_cast<long>(all.size());
}

// The near-zero share over the segments at one alignment (0 .. 575).
double ShareAt(Analyser* analyser, const std::vector<float>& samples, const std::vector<std::size_t>& segments, int offset)
{
    int steps = (SEGMENT_GRANULES + 2) * LINES;
    long zeros = 0, total = 0;
    for (std::size_t start : segments)
    {
        RunPolyphase(analyser, samples, start + static_cast<std::size_t>(offset % BANDS), steps);
        for (int g = 0; g < SEGMENT_GRANULES; ++g)
            CountGranule(analyser, steps, offset / BANDS + g * LINES, &zeros, &total);
    }
    return total > 0 ? static_cast<double>(zeros) / static_cast<double>(total) : 0;
}

// Segment starts (past the prototype's reach) ranked by upper-band energy.
std::vector<std::size_t> RankSegments(const std::vector<float>& samples)
{
    std::size_t span = static_cast<std::size_t>((SEGMENT_GRANULES + 2) * GRANULE);
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t start = 2 * GRANULE; start + span + TAPS <= samples.size(); start += span)
    {
        double energy = 0;
        for (std::size_t i = start + 1; i < start + span; ++i)
        {
            double d = static_cast<double>(samples[i]) - samples[i - 1];
            energy += d * d;
        }
        if (energy > 0)
            ranked.push_back({energy, start});
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                  return a.first > b.first || (a.first == b.first && a.second < b.second);
              });
    std::vector<std::size_t> segments;
    for (const auto& entry : ranked)
        segments.push_back(entry.second);
    return segments;
}

} // namespace

GridResult MeasureMp3Grid(const std::vector<float>& samples, int sampleRate, double edgeHz, double relativeFloor,
                          double absoluteFloor)
{
    GridResult result;
    if (sampleRate <= 0)
        return result;
    Analyser analyser;
    double bandHz = sampleRate / 2.0 / BANDS;
    analyser.lowBand = LOWEST_BAND;
    analyser.highBand = std::min(BANDS, static_cast<int>(std::ceil(edgeHz / bandHz)));
    analyser.relativeFloor = relativeFloor;
    analyser.absoluteFloor = absoluteFloor;
    if (analyser.highBand < analyser.lowBand + 4)
        return result;
    std::vector<std::size_t> segments = RankSegments(samples);
    if (segments.size() < static_cast<std::size_t>(SEARCH_SEGMENTS + 2))
        return result;
    PrepareAnalyser(&analyser);
    std::vector<std::size_t> search(segments.begin(), segments.begin() + SEARCH_SEGMENTS);
    std::size_t scoreEnd = std::min(segments.size(), static_cast<std::size_t>(SEARCH_SEGMENTS + SCORE_SEGMENTS));
    std::vector<std::size_t> scoring(segments.begin() + SEARCH_SEGMENTS, segments.begin() + static_cast<long>(scoreEnd));

    // Each polyphase phase once, then its 18 granule phases from the same band samples.
    int best = 0;
    double bestShare = -1;
    int steps = (SEGMENT_GRANULES + 2) * LINES;
    for (int phase = 0; phase < BANDS; ++phase)
    {
        std::vector<long> zeros(LINES, 0), total(LINES, 0);
        for (std::size_t start : search)
        {
            RunPolyphase(&analyser, samples, start + static_cast<std::size_t>(phase), steps);
            for (int shift = 0; shift < LINES; ++shift)
                for (int g = 0; g < SEGMENT_GRANULES; ++g)
                    CountGranule(&analyser, steps, shift + g * LINES, &zeros[static_cast<std::size_t>(shift)],
                                 &total[static_cast<std::size_t>(shift)]);
        }
        for (int shift = 0; shift < LINES; ++shift)
        {
            long counted = total[static_cast<std::size_t>(shift)];
            double share = counted > 0 ? static_cast<double>(zeros[static_cast<std::size_t>(shift)]) / static_cast<double>(counted) : 0;
            if (share > bestShare)
            {
                bestShare = share;
                best = shift * BANDS + phase;
            }
        }
    }
    double reference = 0;
    // In pairs on either side of the best alignment (see codec_grid.cpp).
    for (int i = 1; i <= REFERENCE_OFFSETS / 2; ++i)
    {
        int distance = GRANULE * i / (REFERENCE_OFFSETS + 2);
        reference += ShareAt(&analyser, samples, scoring, (best + distance) % GRANULE);
        reference += ShareAt(&analyser, samples, scoring, (best + GRANULE - distance) % GRANULE);
    }
    reference /= REFERENCE_OFFSETS;
    double share = ShareAt(&analyser, samples, scoring, best);
    double counted = static_cast<double>(scoring.size()) * SEGMENT_GRANULES * (analyser.highBand - analyser.lowBand) * LINES;
    double p = std::min(std::max(reference, 0.01), 0.99);
    result.measured = true;
    result.offset = best;
    result.zeroShare = share;
    result.referenceShare = reference;
    result.score = (share - reference) / std::sqrt(p * (1 - p) / counted);
    return result;
}

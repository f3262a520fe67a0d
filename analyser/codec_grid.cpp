// See codec_grid.h. The frames are chosen by their energy in the upper half of
// the band, where encoders drop coefficients first; the search frames and the
// scoring frames never overlap.
#include "codec_grid.h"

#include "transform.h"

#include <algorithm>
#include <cmath>

namespace {

const int SEARCH_FRAMES = 3;
const std::size_t SCORE_FRAMES = 24;
const int REFERENCE_OFFSETS = 16;
const std::size_t REFERENCE_BLOCK = 64;
// The most the quarters of a counted frame may differ in energy.
const double STEADY_RATIO = 3;
// The lowest bin counted, as a share of the band: below it nearly every codec
// keeps nearly every coefficient.
const double LOWEST_COUNTED = 0.15;

struct Counter
{
    MdctPlan plan;
    std::vector<float> coefficients;
    std::size_t low = 0;
    std::size_t high = 0;
    double absoluteFloor = 0;
    double relativeFloor = 0;
};

// Near-zero coefficients of the frame starting at `start`, and how many were looked at.
void CountZeros(Counter* counter, const float* start, long* zeros, long* total)
{
    RunMdct(&counter->plan, start, counter->coefficients.data());
    const float* x = counter->coefficients.data();
    double floor = counter->absoluteFloor;
    if (counter->relativeFloor > 0)
    {
        double energy = 0;
        for (std::size_t k = counter->low; k < counter->high; ++k)
            energy += static_cast<double>(x[k]) * x[k];
        double rms = std::sqrt(energy / static_cast<double>(counter->high - counter->low));
        floor = std::max(floor, rms * counter->relativeFloor);
    }
    long count = 0;
    for (std::size_t k = counter->low; k < counter->high; ++k)
        count += std::fabs(x[k]) < floor ? 1 : 0;
    *zeros += count;
    *total += static_cast<long>(counter->high - counter->low);
}

double ShareAt(Counter* counter, const std::vector<float>& samples, const std::vector<std::size_t>& frames,
               std::size_t offset)
{
    long zeros = 0, total = 0;
    for (std::size_t frame : frames)
        CountZeros(counter, samples.data() + frame + offset, &zeros, &total);
    return total > 0 ? static_cast<double>(zeros) / static_cast<double>(total) : 0;
}

// Frame starts on the grid of N, ranked by the energy of the signal's first
// difference (a cheap weight towards the upper band). Frames whose quarters
// differ much in energy are left out: silence before an onset gives
// near-zero coefficients at the alignments that keep the onset out of the
// frame's first half, a pattern that repeats wherever notes start on a
// regular beat and has nothing to do with a codec.
std::vector<std::size_t> RankFrames(const std::vector<float>& samples, std::size_t hop)
{
    std::vector<std::pair<double, std::size_t>> ranked;
    std::size_t quarter = hop / 2;
    for (std::size_t start = hop; start + 4 * hop <= samples.size(); start += hop)
    {
        double quarters[4] = {0, 0, 0, 0};
        for (std::size_t i = start + 1; i < start + 2 * hop; ++i)
        {
            double d = static_cast<double>(samples[i]) - samples[i - 1];
            quarters[(i - start) / quarter] += d * d;
        }
        double low = *std::min_element(quarters, quarters + 4);
        double high = *std::max_element(quarters, quarters + 4);
        if (high > STEADY_RATIO * low)
            continue;
        ranked.push_back({quarters[0] + quarters[1] + quarters[2] + quarters[3], start});
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                  return a.first > b.first || (a.first == b.first && a.second < b.second);
              });
    std::vector<std::size_t> frames;
    for (const auto& entry : ranked)
        if (entry.first > 0)
            frames.push_back(entry.second);
    return frames;
}

} // namespace

GridResult MeasureGrid(const std::vector<float>& samples, int sampleRate, const GridFamily& family, double edgeHz,
                       double absoluteFloor)
{
    GridResult result;
    Counter counter;
    if (!MakeMdctPlan(family.window, &counter.plan) || sampleRate <= 0)
        return result;
    std::size_t hop = counter.plan.half;
    counter.coefficients.resize(hop);
    double binHz = sampleRate / 2.0 / static_cast<double>(hop);
    counter.low = static_cast<std::size_t>(LOWEST_COUNTED * static_cast<double>(hop));
    counter.high = std::min(hop, static_cast<std::size_t>(std::max(0.0, edgeHz / binHz)));
    counter.absoluteFloor = absoluteFloor;
    counter.relativeFloor = family.relativeFloor;
    if (counter.high < counter.low + hop / 8)
        return result;

    std::vector<std::size_t> ranked = RankFrames(samples, hop);
    if (ranked.size() < static_cast<std::size_t>(SEARCH_FRAMES + 4))
        return result;
    // Scoring frames share no sample with a search frame, so that a chance
    // pattern of the search frames cannot be found again.
    std::vector<std::size_t> search(ranked.begin(), ranked.begin() + SEARCH_FRAMES);
    std::vector<std::size_t> scoring;
    for (std::size_t i = SEARCH_FRAMES; i < ranked.size() && scoring.size() < SCORE_FRAMES; ++i)
    {
        bool apart = true;
        for (std::size_t start : search)
            apart = apart && (ranked[i] + 3 * hop <= start || start + 3 * hop <= ranked[i]);
        if (apart)
            scoring.push_back(ranked[i]);
    }
    if (scoring.size() < SCORE_FRAMES / 3)
        return result;

    std::size_t best = 0;
    double bestShare = -1;
    for (std::size_t offset = 0; offset < hop; ++offset)
    {
        double share = ShareAt(&counter, samples, search, offset);
        if (share > bestShare)
        {
            bestShare = share;
            best = offset;
        }
    }
    double reference = 0;
    // In pairs on either side of the best alignment, so that a share drifting
    // with the alignment (frames running into a pause) cancels out; and at
    // multiples of 64 samples from it, so that audio made in blocks of 64
    // (as software synthesizers render) finds its block pattern again there
    // and scores nothing for it: only the codec's frame length is special.
    for (int i = 1; i <= REFERENCE_OFFSETS / 2; ++i)
    {
        std::size_t distance = std::min(hop / 2, REFERENCE_BLOCK * static_cast<std::size_t>(i));
        reference += ShareAt(&counter, samples, scoring, (best + distance) % hop);
        reference += ShareAt(&counter, samples, scoring, (best + hop - distance) % hop);
    }
    reference /= REFERENCE_OFFSETS;
    double share = ShareAt(&counter, samples, scoring, best);
    double counted = static_cast<double>(scoring.size() * (counter.high - counter.low));
    // The spread of a share measured on `counted` coefficients, kept from
    // vanishing where nearly nothing or nearly everything is zero.
    double p = std::min(std::max(reference, 0.01), 0.99);
    double spread = std::sqrt(p * (1 - p) / counted);
    result.measured = true;
    result.offset = static_cast<int>(best);
    result.zeroShare = share;
    result.referenceShare = reference;
    result.score = (share - reference) / spread;
    return result;
}

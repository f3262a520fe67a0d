// See opus_grid.h.
#include "opus_grid.h"

#include "transform.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;
// At 128 kbps and up CELT gives most bands pulses, so that most frames keep
// few zeros, and eight snippets missed the grid of items whose tested frames
// then passed at it by the hundred. Set on four of the corpus's sources
// (fgm, spi, sox, fp), 137 of their items coded by opusenc at 192 kbps
// outside the corpus: 124 caught against 120 with eight (123 with 16 or 24
// whatever the track's length), for about 4 % more time on a 48 kHz track;
// the largest Opus excess of their genuine 48 kHz items stayed at 2.5.
const std::size_t OPUS_SEARCHED = 16;

// x[n] = y[n] - 0.85 y[n - 1]: what the decoder had before its de-emphasis.
// The snippet's first sample has no sample before it, so the result starts
// one later.
std::vector<float> PreEmphasised(const std::vector<float>& samples)
{
    std::vector<float> out(samples.size() > 0 ? samples.size() - 1 : 0);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(samples[i + 1] - OPUS_DEEMPHASIS * samples[i]);
    return out;
}

// The pre-emphasis multiplies the rounding noise at bin k by
// |1 - a exp(-i w)|, w the bin's centre: its inverse makes the noise flat
// again, so that one floor fits every bin.
std::vector<float> NoiseFlattening(std::size_t half)
{
    std::vector<float> weight(half);
    for (std::size_t k = 0; k < half; ++k)
    {
        double w = PI * (static_cast<double>(k) + 0.5) / static_cast<double>(half);
        double re = 1 - OPUS_DEEMPHASIS * std::cos(w), im = OPUS_DEEMPHASIS * std::sin(w);
        weight[k] = static_cast<float>(1 / std::sqrt(re * re + im * im));
    }
    return weight;
}

} // namespace

GridResult MeasureOpusGrid(const FrameSet& set, double floor)
{
    if (set.sampleRate != OPUS_RATE || set.snippetLength < 2)
        return GridResult();
    // Only the snippets fit for the test are read (SplitSnippets).
    FrameSet emphasised;
    emphasised.sampleRate = set.sampleRate;
    emphasised.channels = set.channels;
    emphasised.bitsPerSample = set.bitsPerSample;
    emphasised.isFloat = set.isFloat;
    emphasised.lsb = set.lsb;
    emphasised.edgeHz = set.edgeHz;
    emphasised.snippetLength = set.snippetLength - 1;
    for (const Snippet& snippet : set.snippets)
    {
        if (!snippet.usable)
            continue;
        Snippet copy;
        copy.start = snippet.start + 1;
        copy.usable = true;
        copy.rank = snippet.rank;
        copy.level = snippet.level;
        copy.left = PreEmphasised(snippet.left);
        copy.right = set.channels > 1 ? PreEmphasised(snippet.right) : copy.left;
        emphasised.snippets.push_back(std::move(copy));
    }
    GridFamily celt;
    celt.name = "Opus";
    celt.window = CeltWindow(OPUS_FRAME, OPUS_OVERLAP);
    celt.binWeight = NoiseFlattening(OPUS_FRAME);
    // The same share of the floor as the other MDCT families: on four of
    // the corpus's sources (fgm, spi, sox, fp) 434 of 447 Opus items at 48
    // kHz were caught against 428 at the full floor, and the largest Opus
    // excess of their genuine items at 48 kHz stayed under 2.4.
    celt.floorShare = MDCT_ZERO_SHARE;
    celt.searchedMost = OPUS_SEARCHED;
    return MeasureGrid(emphasised, celt, floor);
}

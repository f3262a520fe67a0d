// See mp2_grid.h.
#include "mp2_grid.h"

#include "polyphase_analysis.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const int BANDS = POLYPHASE_BANDS;
const int ALIGNMENTS = MP2_PART * BANDS; // 384: a part's length in input samples
const int TEST_PARTS = 8;                // parts per band counted in each snippet
const int STEPS = TEST_PARTS * MP2_PART + MP2_PART - 1; // band samples for any part offset
const int SEARCH_PARTS = 3;              // ... in the search: one frame's worth
// The lowest band counted: below about 2 kHz Layer II keeps so many levels
// that the lattice's step drowns in the output's rounding.
const int LOWEST_BAND = 3;
// Tolerance of a lattice point: a tenth of the step, or the rounding noise's
// reach where that is wider.
const double LATTICE_TOLERANCE = 0.1;
// The alignment is searched on coarse lattices alone: a step of at least 40
// deviations of the rounding noise (a tenth of it four deviations), the
// peak at up to 64 steps (quantisers of up to 127 levels). They find the
// codec's alignment as well as finer ones do, and the search reads each
// snippet at all 384 alignments: finer lattices there took a third of the
// engine's time.
const double SEARCH_STEP_DEVIATIONS = 40;
const int SEARCH_LEVEL_CAP = 64;
// The tested frames also take finer lattices, down to a step of 12
// deviations with every value within 3.5 deviations of its point (decoders
// add a little noise of their own to the rounding), the peak at up to 256
// steps: at high bitrates Layer II gives most bands finer quantisers than the
// search's. Chance fits of such a lattice come at every alignment alike.
// Set on four of the corpus's sources (fgm, spi, sox, fp): of 137 of their
// genuine items through twolame 384 kbps (made outside the corpus), 135
// were caught instead of 131; the largest MP2 excess of their genuine items
// rose from -1.3 to 1.4, of the 948 items stepped in level from -1.3 to 3.2.
// (Counting parts all within the rounding, bands left unallocated, as on a
// lattice too caught no more and raised the stepped items' largest to 5.1.)
const double TEST_STEP_DEVIATIONS = 12;
const double TEST_REACH_DEVIATIONS = 3.5;
const int TEST_LEVEL_CAP = 256;
// References off the codec's phase (never a multiple of 32 samples away,
// where the same band samples would only be regrouped, nor nearer to one
// than 7), 15 of them, so that a frame passes by chance once in 16. On four
// of the corpus's sources (fgm, spi, sox, fp; 1,485 genuine items, stepped
// ones included, and 208 MP2 items) the genuine excess's spread narrowed
// (standard deviation 0.92 against 1.05 with the first 8), and the weakest
// lossy items' excess rose against the threshold a fit of it gives (the
// third to sixth lowest from 1.14-1.51 of it to 1.80-2.48); each of 16
// references was beaten as often as the others (36.9 to 37.1 % of the
// genuine frames). As many as MP3 reads: an MP3 shares MP2's filterbank,
// and where both pass nearly every frame, as on quiet synthesis through
// LAME, the family that passes more must have the larger excess (with 16
// here, 18 such MP3 items of the corpus were named MP2).
const int REFERENCE_OFFSETS[FILTERBANK_REFERENCES] = {7, -7, 11, -11, 16, -16, 24, -24, 9, -9, 13, -13, 14, -14, 20};

struct Analyser
{
    PolyphaseAnalyser polyphase;
    LatticeFit fit; // the search's, then the test's
    bool stereo = false;
    std::vector<float> bandSamples[2]; // per channel, [band][step]
};

// Band samples of the snippet for the track's alignment `alignment`; returns
// the step at which the first whole part starts.
int RunAlignment(Analyser* analyser, const Snippet& snippet, int alignment)
{
    int first = static_cast<int>(((static_cast<long long>(alignment) - snippet.start) % ALIGNMENTS + ALIGNMENTS) % ALIGNMENTS);
    int phase = first % BANDS;
    RunPolyphase(analyser->polyphase, snippet.left.data() + phase, STEPS, &analyser->bandSamples[0]);
    if (analyser->stereo)
        RunPolyphase(analyser->polyphase, snippet.right.data() + phase, STEPS, &analyser->bandSamples[1]);
    return first / BANDS;
}

// Parts on a lattice, `parts` per band from the band samples of
// RunAlignment, the first part starting at step `firstStep`; the count may
// stop once it reaches `enough`.
long CountParts(const Analyser& analyser, int firstStep, int parts, long enough = LONG_MAX)
{
    int bands = analyser.polyphase.highBand - analyser.polyphase.lowBand;
    long onLattice = 0;
    for (int channel = 0; channel < (analyser.stereo ? 2 : 1); ++channel)
        for (int b = 0; b < bands; ++b)
        {
            const float* band = &analyser.bandSamples[channel][static_cast<std::size_t>(b * STEPS)];
            for (int part = 0; part < parts && onLattice < enough; ++part)
                onLattice += OnLattice(band + firstStep + part * MP2_PART, MP2_PART, analyser.fit) ? 1 : 0;
        }
    return onLattice;
}

long CountFrame(Analyser* analyser, const Snippet& snippet, int alignment, long enough = LONG_MAX)
{
    return CountParts(*analyser, RunAlignment(analyser, snippet, alignment), TEST_PARTS, enough);
}

// The integer nearest to `units` (|units| stays within the lattice's few
// levels), without a library call: this runs in the engine's innermost loop.
long NearestMultiple(double units)
{
    return static_cast<long>(units < 0 ? units - 0.5 : units + 0.5);
}

// How many different multiples of the step the part's values take (at most
// three are told apart: that is all the test asks).
int DistinctMultiples(const float* values, int count, double perStep)
{
    long seen[MP2_LATTICE_DISTINCT];
    int distinct = 0;
    for (int i = 0; i < count && distinct < MP2_LATTICE_DISTINCT; ++i)
    {
        double units = values[i] * perStep;
        long multiple = NearestMultiple(units);
        if (std::find(seen, seen + distinct, multiple) == seen + distinct)
            seen[distinct++] = multiple;
    }
    return distinct;
}

} // namespace

bool OnLattice(const float* values, int count, const LatticeFit& fit)
{
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(values[i]) > std::fabs(values[top]))
            top = i;
    double peak = std::fabs(static_cast<double>(values[top]));
    if (!(fit.minStep > 0) || peak < fit.minStep)
        return false;
    // The peak sits on the lattice too, at some multiple n of the step; the
    // other values are tried in turn, in units of the step, and most n fail
    // at the first of them. This is the engine's innermost loop: no division
    // and no library call in it.
    int levels = static_cast<int>(std::min<double>(fit.levelCap, std::floor(peak / fit.minStep)));
    double perPeak = 1 / peak;
    for (int n = 1; n <= levels; ++n)
    {
        double perStep = n * perPeak;
        double tolerance = std::max(LATTICE_TOLERANCE, fit.reach * perStep); // in steps
        int nonzero = 1;
        int i = 0;
        for (; i < count; ++i)
        {
            if (i == top)
                continue;
            double units = values[i] * perStep; // |units| <= n
            long multiple = NearestMultiple(units);
            if (std::fabs(units - static_cast<double>(multiple)) > tolerance)
                break;
            nonzero += multiple != 0 ? 1 : 0;
        }
        if (i == count && nonzero >= MP2_LATTICE_NONZERO && DistinctMultiples(values, count, perStep) >= MP2_LATTICE_DISTINCT)
            return true;
    }
    return false;
}

GridResult MeasureMp2Grid(const FrameSet& set, double lsb)
{
    GridResult result;
    if (set.sampleRate <= 0 || set.snippetLength < PolyphaseReach(STEPS) + BANDS)
        return result;
    Analyser analyser;
    double bandHz = set.sampleRate / 2.0 / BANDS;
    int highBand = std::min(BANDS, static_cast<int>(std::ceil(set.edgeHz / bandHz)));
    if (highBand < LOWEST_BAND + 4)
        return result;
    double rounding = PolyphaseRounding(lsb);
    analyser.fit.minStep = SEARCH_STEP_DEVIATIONS * rounding;
    analyser.fit.levelCap = SEARCH_LEVEL_CAP;
    analyser.stereo = set.channels > 1;
    std::vector<const Snippet*> search, test;
    SplitSnippets(set, GRID_SEARCHED, &search, &test);
    if (search.size() < GRID_SEARCHED || test.empty())
        return result;
    PreparePolyphase(&analyser.polyphase, LOWEST_BAND, highBand);

    // Each phase once per snippet, then its 12 part offsets from the same band samples.
    AlignmentVotes votes;
    StartVotes(&votes, ALIGNMENTS);
    std::vector<double> counts(ALIGNMENTS);
    for (const Snippet* snippet : search)
    {
        for (int phase = 0; phase < BANDS; ++phase)
        {
            int firstStep = RunAlignment(&analyser, *snippet, phase);
            for (int offset = 0; offset < MP2_PART; ++offset)
            {
                // Grouping from step `offset` instead of `firstStep` moves the
                // alignment by whole steps.
                int alignment = (phase + (offset - firstStep + MP2_PART) % MP2_PART * BANDS) % ALIGNMENTS;
                counts[static_cast<std::size_t>(alignment)] = static_cast<double>(CountParts(analyser, offset, SEARCH_PARTS));
            }
        }
        AddVotes(&votes, counts);
    }
    int best = static_cast<int>(BestAlignment(votes));
    analyser.fit.minStep = TEST_STEP_DEVIATIONS * rounding;
    analyser.fit.reach = TEST_REACH_DEVIATIONS * rounding;
    analyser.fit.levelCap = TEST_LEVEL_CAP;

    std::vector<FrameCount> frames;
    int bands = highBand - LOWEST_BAND;
    long perFrame = static_cast<long>(TEST_PARTS * bands * (analyser.stereo ? 2 : 1));
    std::vector<TestedSnippet> tested = SnippetsToTest(votes, search, test);
    for (std::size_t index = 0; index < tested.size(); ++index)
    {
        const Snippet& snippet = *tested[index].snippet;
        int alignment = static_cast<int>(tested[index].alignment);
        bool every = CountsEveryReference(index);
        FrameCount frame;
        frame.counted = perFrame;
        frame.references = FILTERBANK_REFERENCES;
        frame.atGrid = CountFrame(&analyser, snippet, alignment);
        for (int i = 0; i < FILTERBANK_REFERENCES && (every || FramePasses(frame)); ++i)
            frame.reference[i] = CountFrame(&analyser, snippet, (alignment + REFERENCE_OFFSETS[i] + ALIGNMENTS) % ALIGNMENTS,
                                            every ? LONG_MAX : frame.atGrid);
        frames.push_back(frame);
    }
    result.measured = true;
    result.offset = best;
    SumUpFrames(frames, REFERENCE_SAMPLING, &result);
    return result;
}

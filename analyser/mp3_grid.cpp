// See mp3_grid.h. The band samples come from the polyphase analysis
// (polyphase_analysis.h); the rest is the encoder's own MDCT and butterflies.
#include "mp3_grid.h"

#include "mp3_lattice.h"
#include "polyphase_analysis.h"
#include "polyphase_window.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const int BANDS = POLYPHASE_BANDS;
const int TAPS = POLYPHASE_TAPS;
const int LINES = 18;              // MDCT lines per band
const int GRANULE = BANDS * LINES; // 576 samples
// A short block: three MDCTs of 12 band samples, 6 lines each, at steps 6, 12
// and 18 of the granule's 36. LAME codes onsets so, and sharp-edged waves
// throughout (the sox synthesis items it missed were 67-100 % short blocks).
const int SHORT_LINES = 6;
const int SHORT_WINDOWS = 3;
// Granules counted per snippet: four, as many as a snippet holds at any of
// the 18 shifts (3,936 of its 4,096 samples with the filterbank's reach).
// A frame of a weakly marked track (LAME 320, quiet or sparse music) passes
// more often on more lines, while a genuine frame still passes by chance
// once in 16. On four of the corpus's sources (fgm, spi, sox, fp) against
// three granules: the genuine items' largest excess fell from 3.6 to 3.0,
// the threshold a fit of them gives from 5.9 to 5.7, and of 2,214 LAME and
// shine items 9 stayed under twice that threshold (13 with three granules)
// and 39 under three times it (42).
const int FRAME_GRANULES = 4;
const int FRAME_STEPS = (FRAME_GRANULES + 1) * LINES + LINES - 1; // band samples for any of the 18 shifts
const std::size_t LATTICE_SEARCH_FRAMES = 2; // of the GRID_SEARCHED, the first two also searched on the lattice
const std::size_t SHORT_SEARCH_FRAMES = 4;   // ... and the first four also read as short blocks
// The references sit whole polyphase steps away (the same band samples),
// each at its own place modulo a granule's 18 steps (a frame d steps on and
// one 18 - d steps back are the same frame), and never a whole short
// window's 6 steps away (granules of short blocks read 6 steps later have
// all three windows on the codec's, and tie with it): that leaves 15
// places, and all are read, so that a frame passes by chance once in 16.
// A frame the codec marked beats them all as it beats 8, while the count a
// track needs above chance falls: on four of the corpus's sources (fgm,
// spi, sox, fp; 1,253 genuine items, stepped ones included, and 1,289 LAME
// and shine items) the genuine excess kept its spread (standard deviation
// 0.98 against 1.00), and the weakest lossy items' excess rose against the
// threshold a fit of it gives (the six lowest from 0.79-1.02 of it to
// 0.93-1.31). On those genuine items each place is beaten as often as the
// others (47.4 to 47.8 % of frames), the nearest (1 step) included. Two
// references on one place (2, 4, 8 and 10 steps) gave the grid one chance
// in 7: the genuine items' mean excess rose from -0.3 to +0.6.
const int REFERENCE_STEPS[FILTERBANK_REFERENCES] = {2, -2, 4, -4, 7, -7, 8, -8, 1, -1, 3, -3, 5, -5, 9};
#ifndef ALIAS_SIGN
#define ALIAS_SIGN 1
#endif
// Zeros are counted from here up: below about 4 kHz nearly every line is
// kept. The quantiser's lattice is looked for in every band.
const int LOWEST_BAND = 6;
// A line counts as zero under this share of the floor given (1.2 steps of
// the output's rounding), as for the MDCT families (MDCT_ZERO_SHARE): a line
// the codec zeroed comes back as the rounding alone, mostly within it, while
// in quiet music the lines at other alignments often fall under the full
// floor too. Set on four of the corpus's sources (fgm, spi, sox, fp) and on
// spi's drum samples played sparsely at -24 dB (outside the corpus): LAME
// 320 caught 37 of 40 of those against 28, LAME 128 40 against 37; the dev
// items caught 181 of 184 MP3 against 180; of 948 genuine dev items stepped
// in level once per block (+-0.05 to +-1 dB every 64 to 1,024 samples, 576
// among them) none is called MP3 (3 were), their largest MP3 excess 5.8
// against 9.5. The bits count keeps the full floor for its bands under the
// floor.
const double MP3_ZERO_SHARE = 0.3;

struct Analyser
{
    PolyphaseAnalyser polyphase;
    // The long and the short window's MDCT: the sine window, then the MDCT's
    // folding of 2N samples into N and an N-point DCT-IV as a table
    // (orthonormal, and symmetric in its two indices). At 18 and 6 points an
    // FFT's passes cost more than the table's products.
    float longWindow[2 * LINES] = {};
    float longTable[LINES][LINES] = {};
    float shortWindow[2 * SHORT_LINES] = {};
    float shortTable[SHORT_LINES][SHORT_LINES] = {};
    bool shortBlocks = true; // read each granule as a short block too
    int highBand = 0; // bands 0 .. highBand - 1 are analysed
    int zeroLine = 0; // the lowest line whose zeros count
    const int* bandEdges = nullptr; // scale-factor bands, or none at this rate
    double floor = 0;
    double noise = 0; // the output's rounding in each line
    bool lattice = false; // also count the lines of bands on the quantiser's lattice (needs bandEdges)
    bool stereo = false;
    std::vector<float> bandSamples[2]; // per channel, [band][step]
    std::vector<float> lines[2];
    std::vector<float> mid, side;
};

// The window and the DCT-IV table of an MDCT of N lines.
template <int N>
void MakeMdctTable(float (&window)[2 * N], float (&table)[N][N])
{
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < 2 * N; ++n)
        window[n] = static_cast<float>(std::sin(pi * (n + 0.5) / (2 * N)));
    for (int k = 0; k < N; ++k)
        for (int n = 0; n < N; ++n)
            table[k][n] = static_cast<float>(std::sqrt(2.0 / N) * std::cos(pi / N * (n + 0.5) * (k + 0.5)));
}

void PrepareAnalyser(Analyser* analyser)
{
    PreparePolyphase(&analyser->polyphase, 0, analyser->highBand);
    MakeMdctTable<LINES>(analyser->longWindow, analyser->longTable);
    MakeMdctTable<SHORT_LINES>(analyser->shortWindow, analyser->shortTable);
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

// Band b's 36 samples from step `first`, as the MDCT takes them. The decoder
// turns every other sample of the odd bands upside down after its inverse
// MDCT (the polyphase bands alternate in spectral direction), so the same is
// done before the MDCT here.
void BandBlock(const std::vector<float>& bandSamples, int b, int first, float (&block)[2 * LINES])
{
    const float* band = &bandSamples[static_cast<std::size_t>(b * FRAME_STEPS + first)];
    bool odd = (b & 1) != 0;
    for (int i = 0; i < 2 * LINES; ++i)
        block[i] = odd && (i & 1) ? -band[i] : band[i];
}

// The N lines of one window from its 2N band samples: the window, the MDCT's
// folding of quarters a b c d to (-c reversed - d, a - b reversed), then the
// DCT-IV, summed over the folded values with the lines in the inner loop.
template <int N>
void WindowLines(const float (&window)[2 * N], const float (&table)[N][N], const float* x, float* out)
{
    const int half = N / 2;
    float z[2 * N];
    for (int n = 0; n < 2 * N; ++n)
        z[n] = window[n] * x[n];
    float folded[N];
    for (int i = 0; i < half; ++i)
    {
        folded[i] = -z[N + half - 1 - i] - z[N + half + i];
        folded[half + i] = z[i] - z[N - 1 - i];
    }
    float sum[N] = {};
    for (int n = 0; n < N; ++n)
        for (int k = 0; k < N; ++k)
            sum[k] += table[n][k] * folded[n];
    for (int k = 0; k < N; ++k)
        out[k] = sum[k];
}

// The lines of one channel's granule whose 36 band samples start at step
// `first`, read as a long block.
void GranuleLines(Analyser* analyser, const std::vector<float>& bandSamples, int first, std::vector<float>* lines)
{
    int bands = analyser->highBand;
    lines->resize(static_cast<std::size_t>(bands * LINES));
    float block[2 * LINES];
    for (int b = 0; b < bands; ++b)
    {
        BandBlock(bandSamples, b, first, block);
        WindowLines<LINES>(analyser->longWindow, analyser->longTable, block,
                           &(*lines)[static_cast<std::size_t>(b * LINES)]);
    }
    ReduceAliasing(lines->data(), bands);
}

// The same granule read as a short block: no butterflies (the encoder
// applies none to short blocks). Only the bands whose zeros count are read;
// each band's three windows lie one after another in its 18 lines.
void ShortGranuleLines(Analyser* analyser, const std::vector<float>& bandSamples, int first, std::vector<float>* lines)
{
    int bands = analyser->highBand;
    lines->resize(static_cast<std::size_t>(bands * LINES));
    float block[2 * LINES];
    for (int b = LOWEST_BAND; b < bands; ++b)
    {
        BandBlock(bandSamples, b, first, block);
        for (int w = 0; w < SHORT_WINDOWS; ++w)
            WindowLines<SHORT_LINES>(analyser->shortWindow, analyser->shortTable, block + SHORT_LINES + w * SHORT_LINES,
                                     &(*lines)[static_cast<std::size_t>(b * LINES + w * SHORT_LINES)]);
    }
}

// The polyphase run of a snippet for the alignments of one phase (0 .. 31):
// the track's grid `phase` modulo 32.
void RunPhase(Analyser* analyser, const Snippet& snippet, int phase)
{
    long long at = ((static_cast<long long>(phase) - snippet.start) % BANDS + BANDS) % BANDS;
    RunPolyphase(analyser->polyphase, snippet.left.data() + at, FRAME_STEPS, &analyser->bandSamples[0]);
    if (analyser->stereo)
        RunPolyphase(analyser->polyphase, snippet.right.data() + at, FRAME_STEPS, &analyser->bandSamples[1]);
}

// Near-zero lines from `from` to `to` of one channel.
long ZerosBetween(const float* lines, int from, int to, double floor)
{
    long zeros = 0;
    for (int k = from; k < to; ++k)
        zeros += std::fabs(lines[k]) < floor ? 1 : 0;
    return zeros;
}

// The lines of one channel's granule the codec explains: every line of a
// scale-factor band on the quantiser's lattice, and elsewhere the zeros.
long ExplainedLines(const Analyser& analyser, const float* lines)
{
    int high = analyser.highBand * LINES;
    int done = 0;
    long explained = 0;
    for (int band = 0; analyser.lattice && band < MP3_LONG_BANDS; ++band)
    {
        int from = analyser.bandEdges[band], to = analyser.bandEdges[band + 1];
        if (to > high)
            break;
        if (OnMp3Lattice(lines + from, to - from, analyser.noise))
            explained += to - from;
        else if (to > analyser.zeroLine)
            explained += ZerosBetween(lines, std::max(from, analyser.zeroLine), to, analyser.floor);
        done = to;
    }
    return explained + ZerosBetween(lines, std::max(done, analyser.zeroLine), high, analyser.floor);
}

// Mid and side of the granule's lines, as an orthonormal pair (so the same
// floor and lattice step hold as for left and right).
void FormMidSide(Analyser* analyser)
{
    const std::vector<float>& left = analyser->lines[0];
    const std::vector<float>& right = analyser->lines[1];
    const float half = static_cast<float>(std::sqrt(0.5));
    analyser->mid.resize(left.size());
    analyser->side.resize(left.size());
    for (std::size_t k = 0; k < left.size(); ++k)
    {
        analyser->mid[k] = half * (left[k] + right[k]);
        analyser->side[k] = half * (left[k] - right[k]);
    }
}

// The same for a granule's channels, as left and right or as mid and side,
// whichever the codec explains more of.
long ExplainedGranule(Analyser* analyser)
{
    if (!analyser->stereo)
        return ExplainedLines(*analyser, analyser->lines[0].data());
    const std::vector<float>& left = analyser->lines[0];
    const std::vector<float>& right = analyser->lines[1];
    FormMidSide(analyser);
    long sided = ExplainedLines(*analyser, analyser->mid.data()) + ExplainedLines(*analyser, analyser->side.data());
    long split = ExplainedLines(*analyser, left.data()) + ExplainedLines(*analyser, right.data());
    return std::max(sided, split);
}

// The band sample at which the snippet's first granule on the track's grid
// `alignment` starts, in the band samples of its phase (RunPhase).
int FirstGranuleStep(const Snippet& snippet, int alignment)
{
    long long first = ((static_cast<long long>(alignment) - snippet.start) % GRANULE + GRANULE) % GRANULE;
    return static_cast<int>(first / BANDS);
}

// The lines of granule `g` of a frame starting at band sample `first`, for
// each channel, read as a long block or as a short one.
void ReadGranule(Analyser* analyser, int first, int g, bool shortBlock = false)
{
    auto read = shortBlock ? ShortGranuleLines : GranuleLines;
    read(analyser, analyser->bandSamples[0], first + g * LINES, &analyser->lines[0]);
    if (analyser->stereo)
        read(analyser, analyser->bandSamples[1], first + g * LINES, &analyser->lines[1]);
}

// Near-zero lines of one short window of one channel, in the bands whose zeros count.
long ShortWindowZeros(const Analyser& analyser, const float* lines, int w)
{
    long zeros = 0;
    for (int b = LOWEST_BAND; b < analyser.highBand; ++b)
        zeros += ZerosBetween(lines, b * LINES + w * SHORT_LINES, b * LINES + (w + 1) * SHORT_LINES, analyser.floor);
    return zeros;
}

// A channel pair's zeros as a short block: three times those of its poorest
// window. A codec's short block zeroes lines in all three; a genuine track
// whose level steps once per block of 384 or 576 samples spares near-zeros
// in the windows between two steps but not in the one across a step. Summed
// over the windows, the dev items stepped per block reached MP3 excesses of
// 5.3 and 5.1 (384 and 576); with the poorest window at most 4.1 (5.8 before
// short blocks were read).
long ShortPairZeros(const Analyser& analyser, const float* a, const float* b)
{
    long least = LONG_MAX;
    for (int w = 0; w < SHORT_WINDOWS; ++w)
        least = std::min(least, ShortWindowZeros(analyser, a, w) + (b != nullptr ? ShortWindowZeros(analyser, b, w) : 0));
    return SHORT_WINDOWS * least;
}

// The lines a short block explains, as left and right or as mid and side.
long ExplainedShortGranule(Analyser* analyser)
{
    if (!analyser->stereo)
        return ShortPairZeros(*analyser, analyser->lines[0].data(), nullptr);
    FormMidSide(analyser);
    return std::max(ShortPairZeros(*analyser, analyser->lines[0].data(), analyser->lines[1].data()),
                    ShortPairZeros(*analyser, analyser->mid.data(), analyser->side.data()));
}

// The lines the codec explains in the frame on the track's grid
// `alignment`, from the band samples of its phase (RunPhase).
long CountFrame(Analyser* analyser, const Snippet& snippet, int alignment)
{
    int first = FirstGranuleStep(snippet, alignment);
    long explained = 0;
    for (int g = 0; g < FRAME_GRANULES; ++g)
    {
        ReadGranule(analyser, first, g);
        long granule = ExplainedGranule(analyser);
        // Read as a short block too, by its zeros alone (the lattice is read
        // on long blocks' bands), whichever explains more: the same rule at
        // every alignment, so chance stays the same.
        if (analyser->shortBlocks)
        {
            ReadGranule(analyser, first, g, true);
            granule = std::max(granule, ExplainedShortGranule(analyser));
        }
        explained += granule;
    }
    return explained;
}

// The analyser for a set, false when the set has too short snippets or too little band.
bool SetUpAnalyser(const FrameSet& set, double absoluteFloor, Analyser* analyser)
{
    if (set.sampleRate <= 0 || set.snippetLength < (FRAME_STEPS - 1) * BANDS + TAPS + BANDS)
        return false;
    double bandHz = set.sampleRate / 2.0 / BANDS;
    analyser->highBand = std::min(BANDS, static_cast<int>(std::ceil(set.edgeHz / bandHz)));
    analyser->zeroLine = LOWEST_BAND * LINES;
    analyser->bandEdges = Mp3LongBandEdges(set.sampleRate);
    analyser->floor = absoluteFloor;
    analyser->noise = PolyphaseRounding(set.lsb);
    analyser->stereo = set.channels > 1;
    return analyser->highBand >= LOWEST_BAND + 4;
}

// The quantised lines of a granule, counted by |q| for the length of their
// codes. Layer III codes the lines up to the last one off zero in pairs and
// fours with Huffman tables chosen per region to suit them, so a line costs
// about the information of its |q| among those of the track (the lines
// above the last one off zero cost nothing), plus its sign; a |q| of
// LINE_ESCAPE or more is coded as the escape and the rest in linbits.
const int LINE_ESCAPE = 15;
struct LineCounts
{
    long level[LINE_ESCAPE + 1] = {}; // lines by |q|, the last for the escape
    double linbits = 0;               // the escaped lines' extra bits
    long signs = 0;                   // lines off zero
    int known = 0;   // bands under the floor, or on the lattice
    int unknown = 0; // bands above the floor on no lattice found
};

void AddCounts(const LineCounts& from, LineCounts* to)
{
    for (int i = 0; i <= LINE_ESCAPE; ++i)
        to->level[i] += from.level[i];
    to->linbits += from.linbits;
    to->signs += from.signs;
    to->known += from.known;
    to->unknown += from.unknown;
}

// The |q| of `count` lines of a band quantised with step `step`.
void QuantiseBand(const float* values, int count, double step, int* q)
{
    for (int i = 0; i < count; ++i)
        q[i] = static_cast<int>(std::min(1e6, std::floor(std::pow(std::fabs(values[i]) / step, 0.75) + 0.5)));
}

// One channel's granule. A band on the lattice gives its own step; a band
// whose step is not found (too fine for the output's rounding to show, or
// too few lines) is taken at the geometric mean of the steps found in the
// granule: the global gain is shared, and the scale factors move a band's
// step by a few quarter-powers of two only. Bands under the floor are zero.
LineCounts GranuleChannelCounts(const Analyser& analyser, const float* lines)
{
    LineCounts result;
    double logSteps = 0;
    int steps = 0;
    int unread[MP3_LONG_BANDS];
    int q[GRANULE] = {};
    int high = 0;
    for (int band = 0; band < MP3_LONG_BANDS; ++band)
    {
        int from = analyser.bandEdges[band], to = analyser.bandEdges[band + 1];
        if (to > analyser.highBand * LINES)
            break;
        high = to;
        double peak = 0;
        for (int k = from; k < to; ++k)
            peak = std::max(peak, static_cast<double>(std::fabs(lines[k])));
        if (peak < analyser.floor)
        {
            ++result.known;
            continue;
        }
        int level = Mp3LatticeLevel(lines + from, to - from, analyser.noise);
        if (level > 0)
        {
            double step = peak / std::pow(static_cast<double>(level), 4.0 / 3.0);
            logSteps += std::log(step);
            ++steps;
            QuantiseBand(lines + from, to - from, step, q + from);
            ++result.known;
        }
        else
            unread[result.unknown++] = band;
    }
    double step = steps > 0 ? std::exp(logSteps / steps) : 4 * analyser.noise;
    for (int i = 0; i < result.unknown; ++i)
    {
        int from = analyser.bandEdges[unread[i]], to = analyser.bandEdges[unread[i] + 1];
        QuantiseBand(lines + from, to - from, step, q + from);
    }
    int last = high;
    while (last > 0 && q[last - 1] == 0)
        --last;
    for (int k = 0; k < last; ++k)
    {
        int level = std::min(q[k], LINE_ESCAPE);
        ++result.level[level];
        result.signs += q[k] > 0 ? 1 : 0;
        if (q[k] >= LINE_ESCAPE)
            result.linbits += std::ceil(std::log2(static_cast<double>(q[k] - LINE_ESCAPE + 1)));
    }
    return result;
}

// A CBR frame pads what its lines do not need, and quiet music needs little:
// the bits are counted on stretches of -60 dB of full scale or more (the
// grid test also reads quieter ones), so that quiet stretches do not pull
// the median down.
const double BITS_LEVEL_MIN = 1e-3;

// The bits of a granule's lines, each |q| costing its information among the
// track's lines (`total`).
double GranuleBits(const LineCounts& granule, const LineCounts& total)
{
    long lines = 0;
    for (long count : total.level)
        lines += count;
    double bits = static_cast<double>(granule.signs) + granule.linbits;
    for (int i = 0; i <= LINE_ESCAPE; ++i)
        if (granule.level[i] > 0)
            bits += static_cast<double>(granule.level[i]) *
                    -std::log2((static_cast<double>(total.level[i]) + 0.5) / (static_cast<double>(lines) + 0.5 * (LINE_ESCAPE + 1)));
    return bits;
}

} // namespace

GridResult MeasureMp3Grid(const FrameSet& set, double absoluteFloor)
{
    GridResult result;
    Analyser analyser;
    if (!SetUpAnalyser(set, absoluteFloor, &analyser))
        return result;
    analyser.floor = absoluteFloor * MP3_ZERO_SHARE;
    std::vector<const Snippet*> search, test;
    SplitSnippets(set, GRID_SEARCHED, &search, &test);
    if (search.size() < GRID_SEARCHED || test.empty())
        return result;
    PrepareAnalyser(&analyser);

    // Each polyphase phase once per snippet, then its 18 granule shifts from
    // the same band samples. The first snippets count the lattice too (where
    // a codec left few zeros, only the lattice finds its alignment), the
    // others only their zeros: the lattice at all 576 alignments costs about
    // a tenth of a second per snippet, against about a second for the whole
    // analysis of a four-minute track. Half of them are also read as short
    // blocks (the search reads 576 alignments, so this is where short blocks
    // cost: on all eight they took a tenth of a 48 kHz track's time).
    AlignmentVotes votes;
    StartVotes(&votes, GRANULE);
    std::vector<double> counts(GRANULE);
    for (std::size_t index = 0; index < search.size(); ++index)
    {
        const Snippet& snippet = *search[index];
        analyser.lattice = analyser.bandEdges != nullptr && index < LATTICE_SEARCH_FRAMES;
        analyser.shortBlocks = index < SHORT_SEARCH_FRAMES;
        for (int phase = 0; phase < BANDS; ++phase)
        {
            RunPhase(&analyser, snippet, phase);
            for (int shift = 0; shift < LINES; ++shift)
                counts[static_cast<std::size_t>(phase + shift * BANDS)] =
                    static_cast<double>(CountFrame(&analyser, snippet, phase + shift * BANDS));
        }
        AddVotes(&votes, counts);
    }
    int best = static_cast<int>(BestAlignment(votes));

    analyser.lattice = analyser.bandEdges != nullptr;
    analyser.shortBlocks = true;
    std::vector<FrameCount> frames;
    long perFrame = static_cast<long>(FRAME_GRANULES * analyser.highBand * LINES * (analyser.stereo ? 2 : 1));
    std::vector<TestedSnippet> tested = SnippetsToTest(votes, search, test);
    for (std::size_t index = 0; index < tested.size(); ++index)
    {
        const Snippet& snippet = *tested[index].snippet;
        int alignment = static_cast<int>(tested[index].alignment);
        bool every = CountsEveryReference(index);
        RunPhase(&analyser, snippet, alignment % BANDS);
        FrameCount frame;
        frame.counted = perFrame;
        frame.references = FILTERBANK_REFERENCES;
        frame.atGrid = CountFrame(&analyser, snippet, alignment);
        for (int i = 0; i < FILTERBANK_REFERENCES && (every || FramePasses(frame)); ++i)
            frame.reference[i] = CountFrame(&analyser, snippet, (alignment + REFERENCE_STEPS[i] * BANDS + GRANULE) % GRANULE);
        frames.push_back(frame);
    }
    result.measured = true;
    result.offset = best;
    SumUpFrames(frames, REFERENCE_SAMPLING, &result);
    return result;
}

// Both channels of each granule, as left and right or as mid and side,
// whichever pair has more of its bands read (the codec coded the frame in
// one of them); the median over the granules, so that the bit reservoir's
// loans from one frame to the next even out.
Mp3Bits CountMp3Bits(const FrameSet& set, int alignment, double absoluteFloor)
{
    Mp3Bits result;
    Analyser analyser;
    if (!SetUpAnalyser(set, absoluteFloor, &analyser) || !analyser.stereo || analyser.bandEdges == nullptr)
        return result;
    std::vector<const Snippet*> search, test;
    SplitSnippets(set, GRID_SEARCHED, &search, &test);
    PrepareAnalyser(&analyser);
    std::vector<LineCounts> granules;
    LineCounts total;
    for (const Snippet* snippet : test)
    {
        if (snippet->level < BITS_LEVEL_MIN)
            continue;
        RunPhase(&analyser, *snippet, alignment % BANDS);
        int first = FirstGranuleStep(*snippet, alignment);
        for (int g = 0; g < FRAME_GRANULES; ++g)
        {
            ReadGranule(&analyser, first, g);
            FormMidSide(&analyser);
            LineCounts split = GranuleChannelCounts(analyser, analyser.lines[0].data());
            AddCounts(GranuleChannelCounts(analyser, analyser.lines[1].data()), &split);
            LineCounts sided = GranuleChannelCounts(analyser, analyser.mid.data());
            AddCounts(GranuleChannelCounts(analyser, analyser.side.data()), &sided);
            granules.push_back(sided.known > split.known ? sided : split);
            AddCounts(granules.back(), &total);
        }
    }
    long bands = total.known + total.unknown;
    if (granules.empty() || bands == 0)
        return result;
    std::vector<double> granuleBits;
    for (const LineCounts& granule : granules)
        granuleBits.push_back(GranuleBits(granule, total));
    std::size_t middle = granuleBits.size() / 2;
    std::nth_element(granuleBits.begin(), granuleBits.begin() + static_cast<long>(middle), granuleBits.end());
    result.granules = static_cast<int>(granuleBits.size());
    result.bitsPerGranule = granuleBits[middle];
    result.knownShare = static_cast<double>(total.known) / static_cast<double>(bands);
    return result;
}

// See mp2_bitrate.h. The allocation tables, the quantisers' codes and the
// bitrates are ISO/IEC 11172-3's (Layer II, Annex B).
#include "mp2_bitrate.h"

#include "mp2_grid.h"
#include "polyphase_analysis.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const int BANDS = POLYPHASE_BANDS;
const int PART_SAMPLES = MP2_PART * BANDS; // 384
const int FRAME_PARTS = 3;                 // a frame: 1152 samples
const int HEADER_BITS = 32;
const int SCALE_FACTOR_BITS = 6;
const int SELECTION_BITS = 2; // which of a frame's three scale factors are sent
// Multiples tried for a part's peak: quantisers of up to 8191 levels, far
// finer than a 16-bit output keeps apart from its rounding at most levels.
const int MULTIPLE_CAP = 4096;
// The codec's alignment is chosen on coarser quantisers alone (up to 255
// levels), and on a fifth of the snippets or so: reading every snippet to
// the finest quantiser at every place a frame can start took about a second.
const int CHOICE_CAP = 127;
const std::size_t CHOICE_SNIPPETS = 48; // about; spread over the track
// ... or where no frame has only those, on up to 2047 levels.
const int FALLBACK_CAP = 1023;
// A part of an unallocated band is the output's rounding alone.
const double ZERO_DEVIATIONS = 5;
// A value lies on its lattice point within a tenth of the step, or within
// six deviations of the output's rounding where that is wider (decoders add
// their own: on parts read whole the values stray about 1.4 deviations);
// the step must be at least four times that reach, or any values would fit.
const double TOLERANCE = 0.1;
const double REACH_DEVIATIONS = 6;
const double STEP_REACHES = 4;
// Two parts sent with one scale factor have the same step, to the rounding;
// the scale factors' ladder is 2^(1/3) (26 %) apart.
const double SAME_STEP = 0.03;
// A frame read a little too dear (a part's lattice read one level finer)
// still names the size it was.
const double COUNT_SLACK = 0.03;
// Counted at the least, frames read dearer still: where a value strays past
// its lattice point by more than the tolerance its part reads finer, and no
// longer shares its neighbour's scale factor (a 320 kbps stream's dearer
// frames read up to 330 kbps).
const double LEAST_COUNT_SLACK = 0.05;
const double LEAST_KBPS_PER_CHANNEL = 56;
// Frames read whole at other sizes than the most common one that make a
// bitrate variable: at least this many, and this share of those read. Of
// constant bitrates' frames read whole none were seen at another size.
const int VARIABLE_LEAST_FRAMES = 2;
const double VARIABLE_LEAST_SHARE = 0.03;
// Frames read whole, all at one size, that make it constant.
const int CONSTANT_LEAST_FRAMES = 8;
// Where frames are counted at the least their quantisers can be, the places
// a frame can start are those with nearly the most parts on a lattice.
const double LATTICE_SLACK = 0.05;
// Frames counted at the least their quantisers can be: the tenth dearest
// is taken for the size (see EstimateMp2Bitrate).
const std::size_t LEAST_TOP_SHARE = 10;
const int STANDARD_KBPS[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, MP2_TOP_KBPS};
// The allocation field's width and the quantisers it can choose, by band
// (Tables B.2a and b, for 56 kbps per channel and up: bands 0 to 26 at
// 48 kHz, to 29 at 44.1 and 32 kHz; at 44.1 and 32 kHz under 96 kbps per
// channel only bands 0 to 26 have a field, 12 bits a frame less in stereo,
// within the slack below).
const int LEVELS_LOW[] = {3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
const int LEVELS_MID[] = {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535};
const int LEVELS_HIGH[] = {3, 5, 7, 9, 15, 31, 65535};
const int LEVELS_TOP[] = {3, 5, 65535};

struct BandTable
{
    int allocationBits;
    const int* levels;
    int count;
};

BandTable TableOf(int band)
{
    if (band < 3)
        return {4, LEVELS_LOW, 15};
    if (band < 11)
        return {4, LEVELS_MID, 15};
    if (band < 23)
        return {3, LEVELS_HIGH, 7};
    return {2, LEVELS_TOP, 3};
}

// The bits of one part (12 samples) coded with `levels`: 3, 5 and 9 levels
// code three samples in one word of 5, 7 and 10 bits.
int PartBits(int levels)
{
    switch (levels)
    {
    case 3:
        return 4 * 5;
    case 5:
        return 4 * 7;
    case 9:
        return 4 * 10;
    default:
        return MP2_PART * static_cast<int>(std::lround(std::log2(levels + 1.0)));
    }
}

// A part as read back: unallocated, on a lattice (its step and its peak's
// multiple), finer than the output keeps apart from its rounding (its
// multiple then the least it can be), or none found.
const int PART_UNKNOWN = 0;
const int PART_ZERO = 1;
const int PART_LATTICE = 2;
const int PART_FINE = 3;
struct Part
{
    int kind = PART_UNKNOWN;
    int multiple = 0;
    double step = 0;
    short multiples[MP2_PART] = {}; // each value's, on the lattice
};

// The least quantiser of the band whose levels reach the peak's multiple:
// L levels run from -(L - 1) / 2 to (L - 1) / 2 steps.
int LevelsFor(int band, int multiple)
{
    BandTable table = TableOf(band);
    for (int i = 0; i < table.count; ++i)
        if ((table.levels[i] - 1) / 2 >= multiple)
            return table.levels[i];
    return 0;
}

// The largest multiple n of a lattice (peak = n steps) whose step stays
// four times the rounding's reach: finer lattices the output does not keep
// apart.
int FinestMultiple(double peak, double reach)
{
    return static_cast<int>(std::min<double>(INT_MAX / 2, std::floor(peak / (STEP_REACHES * reach))));
}

// The least multiple n of a lattice (peak = n steps) that every value lies
// on: within a tenth of the step, or within the rounding's reach where that
// is wider, as long as the step stays four times that reach. 0: none. The
// values are tried largest first: a small value fits any coarse lattice, so
// most n fail at once on the large ones. `most`: the largest n tried.
int LatticeOfPart(const float* values, double peak, double reach, int most)
{
    float ordered[MP2_PART];
    for (int i = 0; i < MP2_PART; ++i)
        ordered[i] = std::fabs(values[i]);
    std::sort(ordered, ordered + MP2_PART, [](float a, float b) { return a > b; });
    double perPeak = 1 / peak;
    for (int n = 1; n <= most; ++n)
    {
        double perStep = n * perPeak;
        double tolerance = std::max(TOLERANCE, reach * perStep);
        int i = 1; // the peak lies on its own lattice
        for (; i < MP2_PART; ++i)
        {
            double units = ordered[i] * perStep; // >= 0: rounded without a library call
            if (std::fabs(units - static_cast<double>(static_cast<long>(units + 0.5))) > tolerance)
                break;
        }
        if (i == MP2_PART)
            return n;
    }
    return 0;
}

Part ReadPart(const float* values, double rounding, int cap)
{
    Part part;
    double peak = 0;
    for (int i = 0; i < MP2_PART; ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(values[i])));
    if (peak <= ZERO_DEVIATIONS * rounding)
    {
        part.kind = PART_ZERO;
        return part;
    }
    double reach = REACH_DEVIATIONS * rounding;
    int finest = FinestMultiple(peak, reach);
    part.multiple = LatticeOfPart(values, peak, reach, std::min(cap, finest));
    // None found: where every lattice the output keeps apart was tried, the
    // part's is finer than that (or there is none: read off the codec's
    // place, a part mixes two).
    if (part.multiple == 0 && finest < cap)
    {
        part.kind = PART_FINE;
        part.multiple = finest + 1;
    }
    else if (part.multiple > 0)
    {
        part.kind = PART_LATTICE;
        part.step = peak / part.multiple;
        for (int i = 0; i < MP2_PART; ++i)
            part.multiples[i] = static_cast<short>(std::lround(values[i] / part.step));
    }
    return part;
}

bool SameStep(const Part& a, const Part& b)
{
    return a.kind == PART_LATTICE && b.kind == PART_LATTICE && std::fabs(a.step - b.step) <= SAME_STEP * std::max(a.step, b.step);
}

// Whether two parts may have been sent with one scale factor: their steps
// are the same, or both are too fine to tell (counted at the least, as
// shared). A part on a lattice never shares with one finer than the output
// shows: at its step the other would lie on a lattice too.
bool MayShareStep(const Part& a, const Part& b)
{
    return SameStep(a, b) || (a.kind == PART_FINE && b.kind == PART_FINE);
}

// The scale factors a band's frame sends: one where its three parts share
// one, two where two neighbours do; at the least where `bounds`.
int ScaleFactorsSent(const Part* parts, bool bounds)
{
    bool first = bounds ? MayShareStep(parts[0], parts[1]) : SameStep(parts[0], parts[1]);
    bool second = bounds ? MayShareStep(parts[1], parts[2]) : SameStep(parts[1], parts[2]);
    if (first && second)
        return 1;
    return first || second ? 2 : 3;
}

// The quantiser a band's frame was coded with, from its three parts (the
// largest multiple any of them reaches; the least it can be where a part is
// finer than the output shows and `bounds` allows that): 0 unallocated, -1
// not known.
int FrameLevels(int band, const Part* parts, bool bounds)
{
    int multiple = 0;
    bool fine = false, lattice = false;
    for (int p = 0; p < FRAME_PARTS; ++p)
    {
        if (parts[p].kind == PART_UNKNOWN || (parts[p].kind == PART_FINE && !bounds))
            return -1;
        fine = fine || parts[p].kind == PART_FINE;
        lattice = lattice || parts[p].kind == PART_LATTICE;
        multiple = std::max(multiple, parts[p].multiple);
    }
    if (multiple == 0)
        return 0;
    int levels = LevelsFor(band, multiple);
    // The band's finest quantiser is far finer than the one before it
    // (65535 levels after 31, say), and its parts are all finer than the
    // output shows. Where one of the three lies on a coarse lattice, a part
    // read as finer was more likely missed by a little (a stray value), and
    // the band is not known.
    BandTable table = TableOf(band);
    if (fine && lattice && levels == table.levels[table.count - 1])
        return -1;
    return levels > 0 ? levels : -1;
}

// The bits one channel's band spends in a frame of three parts; -1 where a
// part cannot be read.
int BandBits(int band, const Part* parts, bool bounds)
{
    int levels = FrameLevels(band, parts, bounds);
    if (levels < 0)
        return -1;
    int bits = TableOf(band).allocationBits;
    if (levels == 0)
        return bits;
    return bits + SELECTION_BITS + SCALE_FACTOR_BITS * ScaleFactorsSent(parts, bounds) + FRAME_PARTS * PartBits(levels);
}

// A band coded as intensity stereo sends one allocation and one set of
// samples for both channels, and each channel's scale factors.
int IntensityBandBits(int band, const Part* left, const Part* right, bool bounds)
{
    int leftLevels = FrameLevels(band, left, bounds), rightLevels = FrameLevels(band, right, bounds);
    if (leftLevels < 0 || rightLevels < 0)
        return -1;
    int levels = std::max(leftLevels, rightLevels);
    int bits = TableOf(band).allocationBits;
    if (levels == 0)
        return bits;
    return bits + 2 * SELECTION_BITS + SCALE_FACTOR_BITS * (ScaleFactorsSent(left, bounds) + ScaleFactorsSent(right, bounds)) +
           FRAME_PARTS * PartBits(levels);
}

// Whether both channels' parts hold the same samples: intensity stereo
// scales one set by each channel's own scale factor. Parts finer than the
// output shows cannot be told the same.
bool SameSamples(const Part* left, const Part* right)
{
    for (int p = 0; p < FRAME_PARTS; ++p)
    {
        if (left[p].kind == PART_UNKNOWN || left[p].kind == PART_FINE || left[p].kind != right[p].kind)
            return false;
        if (left[p].kind == PART_LATTICE && !std::equal(left[p].multiples, left[p].multiples + MP2_PART, right[p].multiples))
            return false;
    }
    return true;
}

struct Reader
{
    PolyphaseAnalyser polyphase;
    int bands = 0;
    int channels = 1;
    double rounding = 0;
    int cap = MULTIPLE_CAP; // the largest multiple tried for a part's peak
    // Whether a frame with parts finer than the output shows is counted, at
    // the least its quantisers can be.
    bool bounds = false;
    int steps = 0;          // band samples of the snippet run last
    int phase = 0;          // ... from this sample of it on
    std::vector<float> bandSamples[2]; // per channel, [band][step]
};

struct SnippetParts
{
    std::vector<Part> parts; // [channel][band][part]
    long long firstPart = 0; // the track's index of the first part
    int count = 0;
};

// The band samples of a snippet from its first sample on the alignment
// (modulo 32) on; returns the first whole part's step.
int RunSnippet(Reader* reader, const Snippet& snippet, int alignment)
{
    int first = static_cast<int>(((static_cast<long long>(alignment) - snippet.start) % PART_SAMPLES + PART_SAMPLES) %
                                 PART_SAMPLES);
    int phase = first % BANDS;
    int available = static_cast<int>(snippet.left.size()) - phase;
    reader->phase = phase;
    reader->steps = 0;
    while (PolyphaseReach(reader->steps + 1) <= available)
        ++reader->steps;
    for (int channel = 0; channel < reader->channels && reader->steps > 0; ++channel)
    {
        const std::vector<float>& samples = channel == 0 ? snippet.left : snippet.right;
        RunPolyphase(reader->polyphase, samples.data() + phase, reader->steps, &reader->bandSamples[channel]);
    }
    return first / BANDS;
}

// The parts of the snippet run last, grouped from band step `from` on:
// the alignment moved by whole band steps needs no new run.
SnippetParts ReadParts(const Reader& reader, const Snippet& snippet, int from)
{
    SnippetParts read;
    read.count = from < reader.steps ? (reader.steps - from) / MP2_PART : 0;
    read.firstPart = (snippet.start + reader.phase + static_cast<long long>(from) * BANDS) / PART_SAMPLES;
    read.parts.resize(static_cast<std::size_t>(reader.channels * reader.bands * read.count));
    for (int channel = 0; channel < reader.channels; ++channel)
        for (int b = 0; b < reader.bands; ++b)
            for (int p = 0; p < read.count; ++p)
                read.parts[static_cast<std::size_t>((channel * reader.bands + b) * read.count + p)] =
                    ReadPart(&reader.bandSamples[channel][static_cast<std::size_t>(b * reader.steps + from + p * MP2_PART)],
                             reader.rounding, reader.cap);
    return read;
}

// Frames read at one place a frame can start, summed over the snippets.
struct Reading
{
    int shift = 0; // band steps after the alignment the parts start at
    int phase = 0; // where frames start: the track's part index modulo 3
    int seen = 0;
    std::vector<int> frameBits; // of each frame counted
    long latticeParts = 0;      // parts of the frames seen that lie on a lattice
};

int Counted(const Reading& reading)
{
    return static_cast<int>(reading.frameBits.size());
}

// What the counted frames spend on average; 0 where none was counted.
double MeanBits(const Reading& reading)
{
    double bits = 0;
    for (int frame : reading.frameBits)
        bits += frame;
    return reading.frameBits.empty() ? 0 : bits / static_cast<double>(reading.frameBits.size());
}

// Adds the frames of one snippet's parts whose every band can be read, with
// frames starting at the parts whose track index is `reading->phase` modulo 3.
// Joint stereo codes the bands from a bound (4, 8, 12 or 16) up as
// intensity stereo, frame by frame. The frame's bound is the lowest from
// which every band's channels hold the same samples; where they also hold
// them at the same scale (one channel's audio in both) the frame cannot
// tell intensity from plain stereo, and is not counted (-1). `bands`: none
// (or nothing above the bound is allocated).
int IntensityBound(const Reader& reader, const SnippetParts& s, int p)
{
    const int BOUNDS[] = {4, 8, 12, 16};
    for (int bound : BOUNDS)
    {
        bool same = true, allocated = false, scaled = false;
        for (int b = bound; b < reader.bands && same; ++b)
        {
            const Part* left = &s.parts[static_cast<std::size_t>(b * s.count + p)];
            const Part* right = &s.parts[static_cast<std::size_t>((reader.bands + b) * s.count + p)];
            same = SameSamples(left, right);
            for (int q = 0; q < FRAME_PARTS && same; ++q)
            {
                allocated = allocated || left[q].kind == PART_LATTICE;
                scaled = scaled || (left[q].kind == PART_LATTICE && !SameStep(left[q], right[q]));
            }
        }
        // Bands all unallocated in both channels differ only by their
        // allocation fields, a few bits either way.
        if (same && !allocated)
            return reader.bands;
        if (same)
            return scaled ? bound : -1;
    }
    return reader.bands;
}

// The bits one frame spends, from its first part `p`; -1 where it cannot
// be read whole.
int FrameBits(const Reader& reader, const SnippetParts& s, int p)
{
    int bound = reader.channels > 1 ? IntensityBound(reader, s, p) : reader.bands;
    if (bound < 0)
        return -1;
    int frameBits = HEADER_BITS;
    for (int b = 0; b < reader.bands; ++b)
    {
        const Part* left = &s.parts[static_cast<std::size_t>(b * s.count + p)];
        int band = 0;
        if (reader.channels == 1)
            band = BandBits(b, left, reader.bounds);
        else
        {
            const Part* right = &s.parts[static_cast<std::size_t>((reader.bands + b) * s.count + p)];
            if (b >= bound)
                band = IntensityBandBits(b, left, right, reader.bounds);
            else
            {
                int leftBits = BandBits(b, left, reader.bounds), rightBits = BandBits(b, right, reader.bounds);
                band = leftBits < 0 || rightBits < 0 ? -1 : leftBits + rightBits;
            }
        }
        if (band < 0)
            return -1;
        frameBits += band;
    }
    return frameBits;
}

// Adds the frames of one snippet's parts that can be read whole, with
// frames starting at the parts whose track index is `reading->phase` modulo 3.
void CountFrames(const Reader& reader, const SnippetParts& s, Reading* reading)
{
    int skip = static_cast<int>(((reading->phase - s.firstPart) % FRAME_PARTS + FRAME_PARTS) % FRAME_PARTS);
    for (int p = skip; p + FRAME_PARTS <= s.count; p += FRAME_PARTS)
    {
        ++reading->seen;
        for (int channelBand = 0; channelBand < reader.channels * reader.bands; ++channelBand)
            for (int q = 0; q < FRAME_PARTS; ++q)
                reading->latticeParts += s.parts[static_cast<std::size_t>(channelBand * s.count + p + q)].kind == PART_LATTICE ? 1 : 0;
        int frameBits = FrameBits(reader, s, p);
        if (frameBits < 0)
            continue;
        reading->frameBits.push_back(frameBits);
    }
}

// Every `every`-th usable snippet read at each of `readings`' places, a band
// step apart from `alignment`: one polyphase run per snippet serves them all.
void ReadFrames(Reader* reader, const FrameSet& set, int alignment, std::size_t every, std::vector<Reading>* readings)
{
    std::size_t usable = 0;
    for (const Snippet& snippet : set.snippets)
    {
        if (!snippet.usable || usable++ % every != 0)
            continue;
        int firstStep = RunSnippet(reader, snippet, alignment);
        int lastShift = -1;
        SnippetParts parts;
        for (Reading& reading : *readings)
        {
            if (reading.shift != lastShift)
            {
                parts = ReadParts(*reader, snippet, (firstStep + reading.shift) % MP2_PART);
                lastShift = reading.shift;
            }
            CountFrames(*reader, parts, &reading);
        }
    }
}

// The grid test may settle a band step or more off the parts' own
// alignment (parts sent with one scale factor still lie on one lattice
// across their border), and it does not know where frames start. Read
// anywhere else, a part mixes two parts' samples and needs a finer lattice
// than either, or none: so of the 36 places a frame can start, the codec's
// is the one whose frames spend least, among those where about as many
// frames can be read whole as anywhere.
Reading ChooseReading(Reader* reader, const FrameSet& set, int alignment, int cap)
{
    reader->cap = cap;
    std::vector<Reading> readings;
    for (int shift = 0; shift < MP2_PART; ++shift)
        for (int phase = 0; phase < FRAME_PARTS; ++phase)
        {
            Reading reading;
            reading.shift = shift;
            reading.phase = phase;
            readings.push_back(reading);
        }
    std::size_t usable = 0;
    for (const Snippet& snippet : set.snippets)
        usable += snippet.usable ? 1 : 0;
    ReadFrames(reader, set, alignment, std::max<std::size_t>(1, usable / CHOICE_SNIPPETS), &readings);
    int mostCounted = 0;
    long mostOnLattice = 0;
    for (const Reading& reading : readings)
    {
        mostCounted = std::max(mostCounted, Counted(reading));
        mostOnLattice = std::max(mostOnLattice, reading.latticeParts);
    }
    Reading best;
    for (const Reading& reading : readings)
    {
        // Counted at the least their quantisers can be, frames can be
        // counted anywhere: the places are those where about as many parts
        // lie on a lattice as anywhere.
        bool suits = reader->bounds ? reading.latticeParts >= (1 - LATTICE_SLACK) * mostOnLattice
                                    : Counted(reading) * 2 >= mostCounted;
        if (Counted(reading) > 0 && suits && (Counted(best) == 0 || MeanBits(reading) < MeanBits(best)))
            best = reading;
    }
    return best;
}

// The least standard bitrate whose frames hold `kbps`, read `slack` dear.
int SizeHolding(double kbps, double slack)
{
    for (int standard : STANDARD_KBPS)
        if (standard >= (1 - slack) * kbps)
            return standard;
    return MP2_TOP_KBPS;
}

// A constant bitrate fills every frame to one size; a variable one (twolame
// can make it) takes for each frame the least size that holds what it
// needs. Each frame read whole is of the least size that holds what it
// spends: where more than a few lie at other sizes than the most common,
// the bitrate was variable, and the estimate becomes the frames' mean size.
void TellConstantOrVariable(const std::vector<int>& frameBits, double frameSeconds, Mp2Bitrate* estimate)
{
    const std::size_t SIZES = sizeof STANDARD_KBPS / sizeof STANDARD_KBPS[0];
    int atSize[SIZES] = {};
    double sizes = 0;
    for (int bits : frameBits)
    {
        int kbps = SizeHolding(bits / frameSeconds / 1000, COUNT_SLACK);
        sizes += kbps;
        for (std::size_t i = 0; i < SIZES; ++i)
            atSize[i] += STANDARD_KBPS[i] == kbps ? 1 : 0;
    }
    int counted = static_cast<int>(frameBits.size());
    int mostAtOne = *std::max_element(atSize, atSize + SIZES);
    int elsewhere = counted - mostAtOne;
    if (elsewhere >= VARIABLE_LEAST_FRAMES && elsewhere >= VARIABLE_LEAST_SHARE * counted)
    {
        estimate->variable = 1;
        estimate->kbps = static_cast<int>(std::lround(sizes / counted));
        std::size_t low = 0, high = SIZES - 1;
        while (atSize[low] == 0)
            ++low;
        while (atSize[high] == 0)
            --high;
        estimate->lowKbps = STANDARD_KBPS[low];
        estimate->highKbps = STANDARD_KBPS[high];
    }
    else if (counted >= CONSTANT_LEAST_FRAMES)
        estimate->variable = 0;
}

// The frames read at the place a frame starts that suits them best.
Reading ReadAtChosenPlace(Reader* reader, const FrameSet& set, int alignment)
{
    // The place is chosen on the coarser quantisers alone, then its frames
    // are read with every quantiser. Counted at the least, frames are
    // compared on every quantiser: on the coarser alone each place would
    // count other frames (those whose parts all reach no finer).
    Reading best = ChooseReading(reader, set, alignment, reader->bounds ? MULTIPLE_CAP : CHOICE_CAP);
    if (Counted(best) == 0 && !reader->bounds)
        best = ChooseReading(reader, set, alignment, FALLBACK_CAP);
    if (Counted(best) == 0)
        return best;
    reader->cap = MULTIPLE_CAP;
    std::vector<Reading> chosen(1);
    chosen[0].shift = best.shift;
    chosen[0].phase = best.phase;
    ReadFrames(reader, set, alignment, 1, &chosen);
    return chosen[0];
}

} // namespace

Mp2Bitrate EstimateMp2Bitrate(const FrameSet& set, int alignment, double lsb)
{
    Mp2Bitrate estimate;
    if (set.sampleRate != 32000 && set.sampleRate != 44100 && set.sampleRate != 48000)
        return estimate;
    Reader reader;
    reader.bands = set.sampleRate == 48000 ? 27 : 30;
    reader.channels = set.channels > 1 ? 2 : 1;
    reader.rounding = PolyphaseRounding(lsb);
    PreparePolyphase(&reader.polyphase, 0, reader.bands);

    Reading chosen = ReadAtChosenPlace(&reader, set, alignment);
    // At the highest bitrates the lowest bands' quantisers are often finer
    // than the output keeps apart from its rounding, and no frame reads
    // whole: such frames are counted at the least those quantisers can be.
    if (Counted(chosen) == 0)
    {
        reader.bounds = true;
        chosen = ReadAtChosenPlace(&reader, set, alignment);
        estimate.leastOnly = true;
    }
    estimate.framesCounted = Counted(chosen);
    estimate.framesSeen = chosen.seen;
    if (estimate.framesCounted == 0)
        return estimate;
    double frameSeconds = FRAME_PARTS * PART_SAMPLES / static_cast<double>(set.sampleRate);
    double bits = MeanBits(chosen);
    if (estimate.leastOnly)
    {
        // Every frame is at least as large as what it spends at least, and
        // some have few parts too fine to read: the size is read off the
        // dearer frames, all but the dearest tenth (where a misread part
        // may lie).
        std::vector<int>& frames = chosen.frameBits;
        std::size_t at = frames.size() - 1 - frames.size() / LEAST_TOP_SHARE;
        std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(at), frames.end());
        bits = frames[at];
    }
    estimate.countedKbps = bits / frameSeconds / 1000;
    // An encoder fills its frames but for less than one more band's step
    // (and the header's check word, if any), so the frames were of the least
    // standard size that holds what they spend.
    estimate.kbps = SizeHolding(estimate.countedKbps, estimate.leastOnly ? LEAST_COUNT_SLACK : COUNT_SLACK);
    // Only a least bitrate was read: the frames may be any size from it up.
    estimate.lowKbps = estimate.kbps;
    estimate.highKbps = estimate.leastOnly ? MP2_TOP_KBPS : estimate.kbps;
    if (!estimate.leastOnly)
        TellConstantOrVariable(chosen.frameBits, frameSeconds, &estimate);
    // Under 56 kbps per channel Layer II takes other tables (fewer bands).
    estimate.found = estimate.kbps >= LEAST_KBPS_PER_CHANNEL * reader.channels;
    return estimate;
}

// See frame_set.h. A candidate is judged on eight equal parts: the energy of
// its first difference in each (how much is happening in the upper band),
// its peak and its level. Silence before an onset gives near-zero
// coefficients at the alignments that keep the onset out of a frame, a
// pattern with nothing to do with a codec; clipping bends the spectrum the
// same way in every frame. Such candidates are unfit. A smooth decay is
// not: a struck or plucked note fades within a snippet, and frames over it
// have fewer near-zero coefficients the later they lie, which favours no
// alignment of the track's grid (a snippet's place in it is drawn by lot).
// Sparse music is mostly such decays, and with only steady snippets fit it
// had too few frames to show its codec.
#include "frame_set.h"

#include <algorithm>
#include <cmath>

namespace {

const int PARTS = 8;
const double STEADY_RATIO = 4;     // the most the parts may differ in first-difference energy
// ... unless they fall part after part (a decay): then no part may rise
// above the one before it by more than DECAY_RISE (that is an onset), and
// the loudest may be at most DECAY_RATIO times the quietest (a fall to
// silence within the snippet is a cut, as sharp as an onset). Set on four
// of the corpus's sources (fgm, spi, sox, fp), with the two-frame count of
// codec_grid.cpp: 714 of 742 lossy items were caught, against 709 before
// either change (sparse music 28 of 40 against 26, isolated hits 49 of 52
// against 48), and no genuine item's excess rose above 3.9.
const double DECAY_RISE = 1.25;
const double DECAY_RATIO = 16;
const float CLIPPED = 0.999f;      // a sample this close to full scale is taken as clipped
// A stretch quieter than -80 dB of full scale (about 3 steps of a 16-bit
// track) is silent. Quiet music is not: with zeros counted under a share of
// the floor its stretches pass at the codec's alignment as loud ones do.
// Set on four of the corpus's sources (fgm, spi, sox, fp) and on spi's drum
// samples played sparsely 24 dB down (outside the corpus), against -60 dB:
// those through AAC 128, LAME 320 and Vorbis q2 with gain -3 dB and dither
// after decoding were caught 40, 37 and 38 of 40 times against 37, 33 and
// 35; the dev lossy items 728 of 742 against 722 (sparse music 39 of 40
// against 33); no genuine dev item's excess rose above 5.8, block-stepped
// ones included.
const double SILENT_RMS = 1e-4;

// Whether the parts' energies fall as a decay does, `high` and `low` the
// largest and the smallest of them.
bool Decays(const double (&parts)[PARTS], double high, double low)
{
    for (int p = 1; p < PARTS; ++p)
        if (parts[p] > DECAY_RISE * parts[p - 1])
            return false;
    return high <= DECAY_RATIO * low;
}

} // namespace

// The mid signal's first difference, summed in squares over each part
// (the last takes the remainder), with the peak and the energy on the way.
void JudgeSnippet(Snippet* snippet)
{
    const std::size_t length = snippet->left.size();
    const std::size_t part = length / PARTS;
    const float* left = snippet->left.data();
    const float* right = snippet->right.data();
    double parts[PARTS] = {};
    double energy = 0;
    float peak = 0;
    double previous = 0;
    for (std::size_t p = 0; p < PARTS; ++p)
    {
        std::size_t from = p * part, to = p + 1 < PARTS ? from + part : length;
        for (std::size_t i = from; i < to; ++i)
        {
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
            double mid = 0.5 * (static_cast<double>(left[i]) + right[i]);
            energy += mid * mid;
            if (i > 0)
            {
                double d = mid - previous;
                parts[p] += d * d;
            }
            previous = mid;
        }
    }
    double low = *std::min_element(parts, parts + PARTS);
    double high = *std::max_element(parts, parts + PARTS);
    bool steady = low > 0 && (high <= STEADY_RATIO * low || Decays(parts, high, low));
    double rank = 0;
    for (double value : parts)
        rank += value;
    snippet->rank = rank;
    snippet->level = length == 0 ? 0 : std::sqrt(energy / static_cast<double>(length));
    bool silent = length == 0 || snippet->level < SILENT_RMS;
    snippet->usable = !silent && peak < CLIPPED && steady;
}

namespace {

// A number drawn from the snippet's place in the track alone (a 64-bit
// mixing function), never from its audio.
unsigned long long Lottery(long long start)
{
    unsigned long long x = static_cast<unsigned long long>(start) + 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Among fit candidates the choice is by lot, not by anything measured: a
// choice by level or brightness picks, in steady periodic audio, snippets
// that all start at the same phase of the period, and the frames of such
// snippets share a special alignment that no codec made.
bool Better(const Snippet& a, const Snippet& b)
{
    if (a.usable != b.usable)
        return a.usable;
    return Lottery(a.start) > Lottery(b.start);
}

void Offer(SnippetKeeper* keeper, Snippet* candidate)
{
    JudgeSnippet(candidate);
    std::size_t slot = static_cast<std::size_t>(candidate->start / keeper->slotLength);
    while (slot >= static_cast<std::size_t>(SNIPPET_SLOTS))
    {
        // Twice as long a stretch per slot: each pair keeps one of its snippets by the same rule.
        std::vector<Snippet>& slots = keeper->slots;
        for (std::size_t i = 0; i < slots.size(); i += 2)
        {
            std::size_t keep = i;
            if (i + 1 < slots.size() && !slots[i + 1].left.empty() && (slots[i].left.empty() || Better(slots[i + 1], slots[i])))
                keep = i + 1;
            slots[i / 2] = std::move(slots[keep]);
        }
        slots.resize((slots.size() + 1) / 2);
        keeper->slotLength *= 2;
        slot = static_cast<std::size_t>(candidate->start / keeper->slotLength);
    }
    if (keeper->slots.size() <= slot)
        keeper->slots.resize(slot + 1);
    Snippet& kept = keeper->slots[slot];
    if (kept.left.empty() || Better(*candidate, kept))
        std::swap(kept, *candidate);
}

} // namespace

void StartKeeping(SnippetKeeper* keeper, int channels, long long expectedFrames, int length)
{
    keeper->channels = channels;
    keeper->length = std::max(length, PARTS);
    keeper->framesSeen = 0;
    keeper->skip = 0;
    long long perSlot = expectedFrames > 0 ? (expectedFrames + SNIPPET_SLOTS - 1) / SNIPPET_SLOTS : 0;
    long long snippets = std::max(1LL, (perSlot + keeper->length - 1) / keeper->length);
    keeper->slotLength = snippets * keeper->length;
    keeper->slots.clear();
    keeper->slots.reserve(SNIPPET_SLOTS + 1);
    keeper->candidate = Snippet();
}

// The stream is taken in runs: a gap passed at once, then as much of the
// candidate as the block holds. Every sample of the track passes through
// here, so the run's copy is the whole of the work.
void KeepFrom(SnippetKeeper* keeper, const float* interleaved, std::size_t frames)
{
    std::size_t channels = static_cast<std::size_t>(keeper->channels);
    if (channels < 1)
        return;
    const std::size_t length = static_cast<std::size_t>(keeper->length);
    Snippet& candidate = keeper->candidate;
    std::size_t frame = 0;
    while (frame < frames)
    {
        std::size_t remaining = frames - frame;
        if (candidate.left.empty() && keeper->skip > 0)
        {
            std::size_t passed = static_cast<std::size_t>(std::min<long long>(keeper->skip, static_cast<long long>(remaining)));
            keeper->skip -= static_cast<long long>(passed);
            keeper->framesSeen += static_cast<long long>(passed);
            frame += passed;
            continue;
        }
        if (candidate.left.empty())
        {
            candidate.start = keeper->framesSeen;
            candidate.left.reserve(length);
            candidate.right.reserve(length);
        }
        std::size_t had = candidate.left.size();
        std::size_t taken = std::min(length - had, remaining);
        candidate.left.resize(had + taken);
        candidate.right.resize(had + taken);
        const float* at = interleaved + frame * channels;
        // Beyond two channels, the first two carry the front pair.
        std::size_t second = channels > 1 ? 1 : 0;
        for (std::size_t i = 0; i < taken; ++i)
        {
            candidate.left[had + i] = at[i * channels];
            candidate.right[had + i] = at[i * channels + second];
        }
        keeper->framesSeen += static_cast<long long>(taken);
        frame += taken;
        if (candidate.left.size() == length)
        {
            Offer(keeper, &candidate);
            keeper->skip = static_cast<long long>(Lottery(keeper->framesSeen) % SNIPPET_GAP);
            candidate.left.clear();
            candidate.right.clear();
        }
    }
}

std::vector<Snippet> FinishKeeping(SnippetKeeper* keeper)
{
    std::vector<Snippet> kept;
    for (Snippet& snippet : keeper->slots)
        if (!snippet.left.empty())
            kept.push_back(std::move(snippet));
    keeper->slots.clear();
    keeper->candidate = Snippet();
    return kept;
}

// See codec_grid.h.
#include "codec_grid.h"

#include "transform.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A tested snippet counts as one frame of evidence, made of this many of the
// codec's frames one after another (as many as the snippet holds at any
// alignment): their near-zeros at the alignment and at each reference are
// summed. The pass of a sum is steadier than one frame's, and the count of
// passes stays a count of snippets, which lie apart all over the track, so
// that the chance of a pass stays independent from one to the next. (Each
// frame counted as a pass of its own gave a few more items caught, but
// frames half overlapping are not independent, and genuine items stepped in
// level by 1 dB every 1,024 samples rose above the threshold.)
const std::size_t FRAMES_PER_TEST = 2;
// On a moving grid a frame passes only where its count at the alignment
// stands above every reference's by more than this many square roots of
// that count. A frame is read at all the alignment's moves, and blocks of
// 256 or 512 samples (see ReferenceDistance) fold best at a move that no
// reference can share: their gain is a few per cent of the count, a codec's
// zeros many times that. Set on four of the corpus's sources: genuine items
// given gain steps of +-0.05 to +-1 dB every 64 to 1,024 samples (948 of
// them) were called Vorbis once instead of 90 times (the once: +-1 dB steps
// every 256 samples, harsh enough to buzz), with these references and this
// margin together; of 437 Vorbis items 399 were caught instead of 405.
const double MOVING_GRID_MARGIN = 2;
const std::size_t REFERENCE_BLOCK = 64;
// The lowest bin counted, as a share of the band: below it nearly every codec
// keeps nearly every coefficient.
const double LOWEST_COUNTED = 0.15;
struct Counter
{
    MdctPlan plan;
    std::vector<float> left;
    std::vector<float> right;
    std::size_t low = 0;
    std::size_t high = 0;
    double floor = 0;
    bool stereo = false;
    std::size_t moveStep = 0;
    const std::vector<float>* binWeight = nullptr;
};

void WeighBins(const Counter& counter, float* coefficients)
{
    const std::vector<float>& weight = *counter.binWeight;
    for (std::size_t k = counter.low; k < counter.high; ++k)
        coefficients[k] *= weight[k];
}

// Near-zero coefficients of a frame of `snippet` on the track's grid
// `alignment`: the first that starts in the snippet, or `later` frames after it.
long CountFrame(Counter* counter, const Snippet& snippet, std::size_t alignment, std::size_t later = 0)
{
    long long hop = static_cast<long long>(counter->plan.half);
    std::size_t at = static_cast<std::size_t>(((static_cast<long long>(alignment) - snippet.start) % hop + hop) % hop) +
                     later * counter->plan.half;
    RunMdct(&counter->plan, snippet.left.data() + at, counter->left.data());
    if (counter->stereo)
        RunMdct(&counter->plan, snippet.right.data() + at, counter->right.data());
    if (counter->binWeight != nullptr)
    {
        WeighBins(*counter, counter->left.data());
        if (counter->stereo)
            WeighBins(*counter, counter->right.data());
    }
    std::size_t count = counter->high - counter->low;
    return CountZeros(counter->left.data() + counter->low, counter->stereo ? counter->right.data() + counter->low : nullptr,
                      count, counter->floor);
}

// The same, at the alignment or at any move of it by the family's step,
// whichever has most zeros; it may stop once the most reaches `enough`.
long CountMovedFrame(Counter* counter, const Snippet& snippet, std::size_t alignment, std::size_t later = 0,
                     long enough = LONG_MAX)
{
    if (counter->moveStep == 0)
        return CountFrame(counter, snippet, alignment, later);
    long most = 0;
    for (std::size_t moved = alignment % counter->moveStep; moved < counter->plan.half && most < enough;
         moved += counter->moveStep)
        most = std::max(most, CountFrame(counter, snippet, moved, later));
    return most;
}

// The sum over a tested snippet's `frames` frames one after another (each
// at its own move of the grid); it may stop once the sum reaches `enough`.
long CountTestFrames(Counter* counter, const Snippet& snippet, std::size_t alignment, std::size_t frames,
                     long enough = LONG_MAX)
{
    long sum = 0;
    for (std::size_t later = 0; later < frames && sum < enough; ++later)
        sum += CountMovedFrame(counter, snippet, alignment, later, enough == LONG_MAX ? LONG_MAX : enough - sum);
    return sum;
}

// How many of the set's usable snippets the family searches its alignment on.
std::size_t SearchedCount(const FrameSet& set, const GridFamily& family)
{
    std::size_t usable = 0;
    for (const Snippet& snippet : set.snippets)
        usable += snippet.usable ? 1 : 0;
    return std::max(GRID_SEARCHED, std::min(family.searchedMost, usable / GRID_SEARCHED_SHARE));
}

// How many frames one after another a snippet of `length` holds at every
// alignment, at most FRAMES_PER_TEST (the first starts within a hop of its start).
std::size_t FramesPerTest(std::size_t hop, std::size_t length)
{
    std::size_t frames = 0;
    while (frames < FRAMES_PER_TEST && (frames + 3) * hop <= length)
        ++frames;
    return frames;
}

// How far reference `i` lies from the alignment. On a fixed grid the
// references lie in pairs on either side of it, so that a count drifting
// with the alignment cancels out, and at multiples of 64 samples from it, so
// that audio made in blocks of 64 (as software synthesizers render) finds its
// block pattern there too and gains nothing from it: only the codec's frame
// length is special. On a moving grid every move of a reference is read as
// well, so a reference stands for all alignments at its distance modulo the
// step: they lie at every sixteenth of the step between the alignment's
// moves (and one at a thirty-second). Audio whose level steps from one block
// of B samples to the next (a gain, an envelope or automation changed once
// per block and not smoothed) gives an MDCT more near-zero coefficients
// where its steps fold onto each other, at alignments B / 2 apart: with B a
// multiple of 64 those include the alignment's moves and, for B of 64 or
// 128, the references at a quarter and a half of the step as well, which
// share the gain. (With references only at odd sixteenths, genuine items
// given gain steps of +-0.2 dB every 64 to 256 samples were called Vorbis
// 15 times in 158.)
std::size_t ReferenceDistance(const Counter& counter, int i)
{
    std::size_t hop = counter.plan.half;
    if (counter.moveStep != 0)
        return i + 1 < GRID_REFERENCES ? static_cast<std::size_t>(i + 1) * counter.moveStep / 8 : counter.moveStep / 16;
    std::size_t distance = std::min(hop / 2, REFERENCE_BLOCK * static_cast<std::size_t>(i / 2 + 1));
    return i % 2 == 0 ? distance : hop - distance;
}

// A searched snippet's vote: its counts at every alignment in standard
// deviations from their mean, so that each snippet weighs the same. Summed
// as they are, the counts of a stretch with many values near the floor
// (quiet, or dithered) swing by more from one alignment to the next
// than a codec's zeros add in a loud one, and outvote the grid. Set on four
// of the corpus's sources (fgm, spi, sox, fp): of 137 of their genuine items
// through ffmpeg AAC at 128 and at 256 kbps with a gain of -3 dB and fresh
// dither (made outside the corpus), 135 and 132 were caught instead of 134
// and 131; no other AAC, Vorbis or Opus item changed, and the largest excess
// of 1,485 genuine items stayed 5.3.
std::vector<double> Standardised(const std::vector<long>& counts)
{
    std::vector<double> votes(counts.size(), 0.0);
    double mean = 0;
    for (long count : counts)
        mean += static_cast<double>(count);
    mean /= static_cast<double>(counts.size());
    double spread = 0;
    for (long count : counts)
        spread += (static_cast<double>(count) - mean) * (static_cast<double>(count) - mean);
    spread = std::sqrt(spread / static_cast<double>(counts.size()));
    if (!(spread > 0))
        return votes; // the same at every alignment: no vote
    for (std::size_t i = 0; i < counts.size(); ++i)
        votes[i] = (static_cast<double>(counts[i]) - mean) / spread;
    return votes;
}

// The excess of a share over the reference share, in standard deviations of
// a share measured on `counted` values.
double ShareScore(double share, double referenceShare, double counted)
{
    // The spread of a share measured on `counted` coefficients, kept from
    // vanishing where nearly nothing or nearly everything is zero.
    double p = std::min(std::max(referenceShare, 0.01), 0.99);
    return (share - referenceShare) / std::sqrt(p * (1 - p) / counted);
}

} // namespace

long CountZeros(const float* left, const float* right, std::size_t count, double floor)
{
    long zeros = 0;
    if (right == nullptr)
    {
        for (std::size_t k = 0; k < count; ++k)
            zeros += std::fabs(left[k]) < floor ? 1 : 0;
        return zeros;
    }
    // Mid and side scaled as an orthonormal pair: the rounding noise of each
    // is that of left and right, so the same floor holds.
    const float half = static_cast<float>(std::sqrt(0.5));
    long sided = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        zeros += (std::fabs(left[k]) < floor ? 1 : 0) + (std::fabs(right[k]) < floor ? 1 : 0);
        sided += (std::fabs(half * (left[k] + right[k])) < floor ? 1 : 0) +
                 (std::fabs(half * (left[k] - right[k])) < floor ? 1 : 0);
    }
    return std::max(zeros, sided);
}

bool FramePasses(const FrameCount& frame)
{
    for (int i = 0; i < frame.references; ++i)
    {
        double count = static_cast<double>(frame.reference[i]);
        if (static_cast<double>(frame.atGrid) <= count + frame.margin * std::sqrt(count))
            return false;
    }
    return true;
}

bool CountsEveryReference(std::size_t testedIndex)
{
    return testedIndex % REFERENCE_SAMPLING == 0;
}

void SumUpFrames(const std::vector<FrameCount>& frames, std::size_t sampling, GridResult* result)
{
    double atGrid = 0, counted = 0, reference = 0, referenceCounted = 0;
    result->framesTested = static_cast<int>(frames.size());
    if (!frames.empty())
        result->chance = 1.0 / (frames.front().references + 1);
    result->framesPassed = 0;
    for (std::size_t index = 0; index < frames.size(); ++index)
    {
        const FrameCount& frame = frames[index];
        atGrid += static_cast<double>(frame.atGrid);
        counted += static_cast<double>(frame.counted);
        result->framesPassed += FramePasses(frame) ? 1 : 0;
        if (index % sampling != 0)
            continue;
        for (int i = 0; i < frame.references; ++i)
            reference += static_cast<double>(frame.reference[i]) / frame.references;
        referenceCounted += static_cast<double>(frame.counted);
    }
    if (counted <= 0)
        return;
    result->zeroShare = atGrid / counted;
    result->referenceShare = reference / referenceCounted;
    result->score = ShareScore(result->zeroShare, result->referenceShare, counted);
}

void StartVotes(AlignmentVotes* votes, std::size_t alignments)
{
    votes->total.assign(alignments, 0.0);
    votes->bySnippet.clear();
}

void AddVotes(AlignmentVotes* votes, const std::vector<double>& snippetVotes)
{
    for (std::size_t i = 0; i < votes->total.size() && i < snippetVotes.size(); ++i)
        votes->total[i] += snippetVotes[i];
    votes->bySnippet.push_back(snippetVotes);
    votes->bySnippet.back().resize(votes->total.size(), 0.0);
}

std::size_t BestAlignment(const AlignmentVotes& votes, std::size_t leftOut)
{
    const std::vector<double>* own = leftOut < votes.bySnippet.size() ? &votes.bySnippet[leftOut] : nullptr;
    std::size_t best = 0;
    double most = 0;
    for (std::size_t i = 0; i < votes.total.size(); ++i)
    {
        double vote = votes.total[i] - (own != nullptr ? (*own)[i] : 0.0);
        if (i == 0 || vote > most)
        {
            best = i;
            most = vote;
        }
    }
    return best;
}

std::vector<TestedSnippet> SnippetsToTest(const AlignmentVotes& votes, const std::vector<const Snippet*>& search,
                                          const std::vector<const Snippet*>& test)
{
    std::size_t best = BestAlignment(votes);
    std::vector<TestedSnippet> tested;
    for (std::size_t i = 0; i < search.size(); ++i)
        tested.push_back({search[i], BestAlignment(votes, i)});
    for (const Snippet* snippet : test)
        tested.push_back({snippet, best});
    return tested;
}

void SplitSnippets(const FrameSet& set, std::size_t searched, std::vector<const Snippet*>* search,
                   std::vector<const Snippet*>* test)
{
    std::vector<const Snippet*> usable;
    for (const Snippet& snippet : set.snippets)
        if (snippet.usable)
            usable.push_back(&snippet);
    std::vector<const Snippet*> ranked = usable;
    std::sort(ranked.begin(), ranked.end(), [](const Snippet* a, const Snippet* b) {
        return a->rank > b->rank || (a->rank == b->rank && a->start < b->start);
    });
    if (ranked.size() > searched)
        ranked.resize(searched);
    search->assign(ranked.begin(), ranked.end());
    test->clear();
    for (const Snippet* snippet : usable)
        if (std::find(ranked.begin(), ranked.end(), snippet) == ranked.end())
            test->push_back(snippet);
}

GridResult MeasureGrid(const FrameSet& set, const GridFamily& family, double absoluteFloor)
{
    GridResult result;
    Counter counter;
    if (!MakeMdctPlan(family.window, &counter.plan) || set.sampleRate <= 0)
        return result;
    std::size_t hop = counter.plan.half;
    if (static_cast<std::size_t>(set.snippetLength) < 3 * hop)
        return result;
    counter.left.resize(hop);
    counter.right.resize(hop);
    double binHz = set.sampleRate / 2.0 / static_cast<double>(hop);
    counter.low = static_cast<std::size_t>(LOWEST_COUNTED * static_cast<double>(hop));
    counter.high = std::min(hop, static_cast<std::size_t>(std::max(0.0, set.edgeHz / binHz)));
    counter.floor = absoluteFloor * family.floorShare;
    counter.stereo = set.channels > 1;
    if (counter.high < counter.low + hop / 8)
        return result;
    if (!family.binWeight.empty())
    {
        if (family.binWeight.size() != hop)
            return result;
        counter.binWeight = &family.binWeight;
    }

    std::vector<const Snippet*> search, test;
    SplitSnippets(set, SearchedCount(set, family), &search, &test);
    if (search.size() < GRID_SEARCHED || test.empty())
        return result;
    counter.moveStep = family.moveStep < hop ? family.moveStep : 0;
    std::size_t span = counter.moveStep != 0 ? counter.moveStep : hop;
    AlignmentVotes votes;
    StartVotes(&votes, span);
    std::vector<long> counts(span);
    for (const Snippet* snippet : search)
    {
        for (std::size_t alignment = 0; alignment < span; ++alignment)
            counts[alignment] = CountMovedFrame(&counter, *snippet, alignment);
        AddVotes(&votes, Standardised(counts));
    }
    std::size_t best = BestAlignment(votes);
    std::vector<FrameCount> frames;
    std::size_t perTest = FramesPerTest(hop, static_cast<std::size_t>(set.snippetLength));
    long perFrame = static_cast<long>((counter.high - counter.low) * (counter.stereo ? 2 : 1) * perTest);
    std::vector<TestedSnippet> tested = SnippetsToTest(votes, search, test);
    for (std::size_t index = 0; index < tested.size(); ++index)
    {
        const Snippet& snippet = *tested[index].snippet;
        std::size_t alignment = tested[index].alignment;
        bool every = CountsEveryReference(index);
        FrameCount frame;
        frame.counted = perFrame;
        frame.margin = counter.moveStep != 0 ? MOVING_GRID_MARGIN : 0;
        frame.atGrid = CountTestFrames(&counter, snippet, alignment, perTest);
        for (int i = 0; i < GRID_REFERENCES && (every || FramePasses(frame)); ++i)
            frame.reference[i] = CountTestFrames(&counter, snippet, (alignment + ReferenceDistance(counter, i)) % hop, perTest,
                                                 every ? LONG_MAX : frame.atGrid);
        frames.push_back(frame);
    }
    result.measured = true;
    result.offset = static_cast<int>(best);
    SumUpFrames(frames, REFERENCE_SAMPLING, &result);
    return result;
}

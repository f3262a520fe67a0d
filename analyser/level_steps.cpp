// See level_steps.h. A jump between samples j - 1 and j lies in the third
// differences that start at j - 3, j - 2 and j - 1: smooth music keeps its
// third differences small (the more so the more the track is oversampled),
// a jump does not.
#include "level_steps.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The energy of each third difference of a snippet, both channels.
std::vector<double> JumpEnergy(const Snippet& snippet, bool stereo)
{
    std::vector<double> energy;
    std::size_t length = snippet.left.size();
    if (length < 4)
        return energy;
    energy.resize(length - 3);
    for (std::size_t i = 0; i + 3 < length; ++i)
    {
        const float* l = snippet.left.data() + i;
        double left = static_cast<double>(l[3]) - 3.0 * l[2] + 3.0 * l[1] - l[0];
        double sum = left * left;
        if (stereo)
        {
            const float* r = snippet.right.data() + i;
            double right = static_cast<double>(r[3]) - 3.0 * r[2] + 3.0 * r[1] - r[0];
            sum += right * right;
        }
        energy[i] = sum;
    }
    return energy;
}

// values[first] + values[first + 1] + values[first + 2], around the end.
template <typename T> T SumOfThree(const std::vector<T>& values, int first)
{
    int n = static_cast<int>(values.size());
    T sum = 0;
    for (int k = 0; k < 3; ++k)
        sum += values[static_cast<std::size_t>(((first + k) % n + n) % n)];
    return sum;
}

// The phase modulo `block` of the jump the energy shows most.
int VotedPhase(const std::vector<double>& energy, long long start, int block, std::vector<double>* profile)
{
    profile->assign(static_cast<std::size_t>(block), 0.0);
    long long b = block;
    for (std::size_t i = 0; i < energy.size(); ++i)
    {
        long long jump = start + static_cast<long long>(i) + 3;
        (*profile)[static_cast<std::size_t>(((jump % b) + b) % b)] += energy[i];
    }
    int best = 0;
    double bestSum = -1;
    for (int p = 0; p < block; ++p)
    {
        double sum = SumOfThree(*profile, p);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = p;
        }
    }
    return best;
}

double Share(const LevelSteps& steps)
{
    return steps.voting > 0 ? static_cast<double>(steps.agreeing) / steps.voting : 0;
}

bool Agree(const LevelSteps& steps)
{
    return steps.agreeing >= LEVEL_STEP_VOTES_MIN && Share(steps) >= LEVEL_STEP_SHARE;
}

int CircularDistance(int a, int b, int period)
{
    int d = ((a - b) % period + period) % period;
    return std::min(d, period - d);
}

} // namespace

// Jumps once every B samples agree at B and at every length dividing it, and
// split between two phases or more at longer ones: the block is the longest
// length that agrees nearly as well as the best.
LevelSteps FindLevelSteps(const FrameSet& set)
{
    const std::size_t lengths = sizeof LEVEL_STEP_BLOCKS / sizeof LEVEL_STEP_BLOCKS[0];
    std::vector<std::vector<int>> votes(lengths);
    std::vector<LevelSteps> each(lengths);
    for (std::size_t b = 0; b < lengths; ++b)
    {
        votes[b].assign(static_cast<std::size_t>(LEVEL_STEP_BLOCKS[b]), 0);
        each[b].block = LEVEL_STEP_BLOCKS[b];
    }
    // One snippet's energies at a time: the votes are all that is kept.
    std::vector<double> profile;
    for (const Snippet& snippet : set.snippets)
    {
        if (!snippet.usable)
            continue;
        std::vector<double> energy = JumpEnergy(snippet, set.channels > 1);
        for (std::size_t b = 0; b < lengths; ++b)
        {
            int block = LEVEL_STEP_BLOCKS[b];
            if (energy.size() < static_cast<std::size_t>(2 * block))
                continue;
            ++votes[b][static_cast<std::size_t>(VotedPhase(energy, snippet.start, block, &profile))];
            ++each[b].voting;
        }
    }
    double bestShare = 0;
    for (std::size_t b = 0; b < lengths; ++b)
    {
        LevelSteps& steps = each[b];
        for (int p = 0; p < steps.block; ++p)
        {
            int agreeing = SumOfThree(votes[b], p - 1); // within a sample of p
            if (agreeing > steps.agreeing)
            {
                steps.agreeing = agreeing;
                steps.phase = p;
            }
        }
        if (Agree(steps))
            bestShare = std::max(bestShare, Share(steps));
    }
    LevelSteps found;
    for (const LevelSteps& steps : each)
        if (Agree(steps) && Share(steps) >= LEVEL_STEP_NEARLY * bestShare)
            found = steps;
    return found;
}

bool GridOnLevelSteps(const LevelSteps& steps, int alignment, int span)
{
    if (steps.block <= 0 || span <= 0)
        return false;
    // Within an eighth of the shared period at most, so that a short one
    // still says where the grid lies.
    int shared = std::gcd(steps.block, span);
    int reach = std::min(LEVEL_STEP_REACH, shared / 8);
    return CircularDistance(alignment % shared, steps.phase % shared, shared) <= reach;
}

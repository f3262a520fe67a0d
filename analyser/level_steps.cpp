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
        double sum = (*profile)[static_cast<std::size_t>(p)] + (*profile)[static_cast<std::size_t>((p + 1) % block)] +
                     (*profile)[static_cast<std::size_t>((p + 2) % block)];
        if (sum > bestSum)
        {
            bestSum = sum;
            best = p;
        }
    }
    return best;
}

int CircularDistance(int a, int b, int period)
{
    int d = ((a - b) % period + period) % period;
    return std::min(d, period - d);
}

} // namespace

// Where the jumps of one snippet's period B agree across the track, those
// of its multiples up to the true block agree as well, and those of longer
// ones split between two phases or more: the block is the longest length
// that agrees nearly as well as the best.
LevelSteps FindLevelSteps(const FrameSet& set)
{
    std::vector<std::vector<double>> energies;
    std::vector<long long> starts;
    for (const Snippet& snippet : set.snippets)
    {
        if (!snippet.usable)
            continue;
        energies.push_back(JumpEnergy(snippet, set.channels > 1));
        starts.push_back(snippet.start);
    }
    std::vector<LevelSteps> each;
    double bestShare = 0;
    std::vector<double> profile;
    for (int block : LEVEL_STEP_BLOCKS)
    {
        LevelSteps steps;
        steps.block = block;
        std::vector<int> votes(static_cast<std::size_t>(block), 0);
        for (std::size_t s = 0; s < energies.size(); ++s)
        {
            if (energies[s].size() < static_cast<std::size_t>(2 * block))
                continue;
            ++votes[static_cast<std::size_t>(VotedPhase(energies[s], starts[s], block, &profile))];
            ++steps.voting;
        }
        for (int p = 0; p < block; ++p)
        {
            int agreeing = votes[static_cast<std::size_t>((p + block - 1) % block)] + votes[static_cast<std::size_t>(p)] +
                           votes[static_cast<std::size_t>((p + 1) % block)];
            if (agreeing > steps.agreeing)
            {
                steps.agreeing = agreeing;
                steps.phase = p;
            }
        }
        if (steps.agreeing < LEVEL_STEP_VOTES_MIN || steps.agreeing < LEVEL_STEP_SHARE * steps.voting)
            continue;
        each.push_back(steps);
        bestShare = std::max(bestShare, static_cast<double>(steps.agreeing) / steps.voting);
    }
    LevelSteps found;
    for (const LevelSteps& steps : each)
        if (static_cast<double>(steps.agreeing) / steps.voting >= LEVEL_STEP_NEARLY * bestShare)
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

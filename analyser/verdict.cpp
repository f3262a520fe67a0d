// See verdict.h. The evidence of a family is its passing frames above chance:
// the excess of the count over its chance (see codec_grid.h) on the frames
// tested, in standard deviations of the binomial count. The track's evidence
// is the largest excess of its families.
//
// Both the threshold and the map to a probability are fitted by
// tools/fit_verdict.py on the accuracy corpus (tools/accuracy.sh), all eight
// sources together, by the same procedure whose held-out results the README
// reports (each source in turn fitted on the other seven):
// - VERDICT_EXCESS_THRESHOLD: where an extreme-value (Gumbel) fit of the
//   largest excess of genuine items predicts one track in 10,000 above it,
//   over all families together. Only genuine items set it.
// - P(lossy) = 1 / (1 + exp(-(VERDICT_SLOPE * (excess - threshold) +
//   VERDICT_WALL_WEIGHT * wall))), fitted by maximum likelihood with genuine
//   and lossy items weighed to a prior of one half. The map's midpoint sits
//   at the threshold, so "MPEG" is exactly P(lossy) >= 0.5 when there is no
//   wall; a wall (a steady steep band edge) raises P(lossy) but never makes
//   the verdict: below the threshold the verdict is lossless and its
//   probability at least one half.
// - A track on which no family tested as many frames as a verdict needs
//   passing is not judged: a per cent for it would claim what nothing
//   measured. tools/fit_verdict.py leaves such tracks out of the fit.
#include "verdict.h"

#include <algorithm>
#include <cmath>

namespace {

const int FRAMES_PASSED_MIN = 8;                // fewer passing frames are never a verdict
const double VERDICT_EXCESS_THRESHOLD = 6.003;  // fitted, see above
const double VERDICT_SLOPE = 0.768;             // fitted, see above
const double VERDICT_WALL_WEIGHT = 0.000;       // fitted, see above
// A track read on two time bases (a 48 kHz track also read back at 44.1
// kHz) has two chances to pass by chance: the threshold rises by the fitted
// null's Gumbel scale times ln 2 so the false alarms stay one in 10,000. The
// scale is the fit's own (tools/fit_verdict.py prints it beside the others).
const double VERDICT_NULL_SCALE = 0.644;
const double WALL_DROP_DB = 20;        // a fall this deep at the edge is a wall
const double WALL_CLEAR_HZ = 2000;     // ... if it is this far below the top of the band
const double WALL_STEADY_MIN = 0.5;    // ... and steady in this share of the loud frames

} // namespace

double PassedExcess(const GridResult& grid)
{
    if (!grid.measured || grid.framesTested <= 0 || grid.onLevelSteps)
        return 0;
    double tested = grid.framesTested;
    return (grid.framesPassed - tested * grid.chance) / std::sqrt(tested * grid.chance * (1 - grid.chance));
}

int CountedPasses(const GridResult& grid)
{
    return grid.onLevelSteps ? 0 : grid.framesPassed;
}

double WallEvidence(const BandEdge& edge, int sampleRate)
{
    if (!edge.measured || edge.dropDb < WALL_DROP_DB || edge.edgeHz > sampleRate / 2.0 - WALL_CLEAR_HZ)
        return 0;
    return edge.steadyShare;
}

double VerdictThreshold(int readings)
{
    return VERDICT_EXCESS_THRESHOLD + VERDICT_NULL_SCALE * std::log(std::max(1, readings));
}

bool GridCaught(const GridResult& grid, int readings)
{
    return grid.measured && grid.framesPassed >= FRAMES_PASSED_MIN && PassedExcess(grid) >= VerdictThreshold(readings);
}

double LossyProbability(double excess, double wall, int readings)
{
    return 1 / (1 + std::exp(-(VERDICT_SLOPE * (excess - VerdictThreshold(readings)) + VERDICT_WALL_WEIGHT * wall)));
}

bool AnyFamilyTested(const FamilyGrids& grids)
{
    for (const GridResult* grid : {&grids.mp3, &grids.mp2, &grids.aac, &grids.vorbis, &grids.opus})
        if (grid->measured && grid->framesTested >= FRAMES_PASSED_MIN)
            return true;
    return false;
}

Judgement JudgeSource(const BandEdge& edge, const FamilyGrids& grids, int sampleRate, int readings)
{
    if (!AnyFamilyTested(grids))
    {
        Judgement untested;
        untested.judged = false;
        untested.family = "none";
        untested.probability = 0;
        return untested;
    }
    // `transform`: families that count the same coefficients of the same
    // transform (AAC and Vorbis: an MDCT of 1024) share a number.
    struct Candidate
    {
        const char* name;
        const GridResult* grid;
        int transform;
    } candidates[] = {{"MP3", &grids.mp3, 0}, {"MP2", &grids.mp2, 1}, {"AAC", &grids.aac, 2}, {"Vorbis", &grids.vorbis, 2},
                      {"Opus", &grids.opus, 3}};
    const Candidate* strongest = nullptr;
    double strongestExcess = 0;
    double largestExcess = 0; // of every family measured, caught or not
    for (const Candidate& candidate : candidates)
    {
        double excess = PassedExcess(*candidate.grid);
        largestExcess = std::max(largestExcess, excess);
        if (!GridCaught(*candidate.grid, readings))
            continue;
        // Where both families of one transform are found (steady audio, where
        // Vorbis keeps to one grid and either window finds its zeros, passes
        // nearly every frame in both), the codec's own window is the one that
        // gives its zeros back whole, the other's only in part: their grid
        // scores, on the same coefficients, tell them apart.
        bool byScore = strongest != nullptr && candidate.transform == strongest->transform &&
                       candidate.grid->score != strongest->grid->score;
        bool stronger = strongest == nullptr ||
                        (byScore ? candidate.grid->score > strongest->grid->score : excess > strongestExcess);
        if (stronger)
        {
            strongest = &candidate;
            strongestExcess = excess;
        }
    }
    double wall = WallEvidence(edge, sampleRate);
    double lossy = LossyProbability(largestExcess, wall, readings);
    Judgement judgement;
    if (strongest != nullptr)
    {
        judgement.lossy = true;
        judgement.family = strongest->name;
        judgement.probability = std::min(99, std::max(50, static_cast<int>(std::lround(100 * lossy))));
        return judgement;
    }
    judgement.family = "none";
    judgement.bandLimited = wall >= WALL_STEADY_MIN;
    judgement.probability = std::min(99, std::max(50, static_cast<int>(std::lround(100 * (1 - lossy)))));
    return judgement;
}

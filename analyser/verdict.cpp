// See verdict.h. Evidence of each kind is turned into one logistic score. The
// grid scores are in standard deviations of a share counted on thousands of
// coefficients: audio that never met the codec stays within a few, so they
// enter through their logarithm above a small allowance. The band edge counts
// only as a steady brick wall below the top of the band, as MP2 and Opus
// leave it and genuine recordings rarely do. The weights were set by hand
// before the corpus existed and then checked against a logistic fit on the
// corpus's tuning part only (tools/fit_verdict.py: grid 2.5, wall 3.4,
// switching 0.2, bias -3.6), which gives the same calls within a few items;
// of the tracks shown at 90 % and more, about 97 % are called right.
#include "verdict.h"

#include <algorithm>
#include <cmath>

namespace {

const double GRID_ALLOWANCE = 4;    // grid scores up to this are no evidence
const double GRID_FAMILY_MIN = 8;   // a family is named from this score on
const double WALL_DROP_DB = 20;     // a fall this deep at the edge is a wall
const double WALL_CLEAR_HZ = 1000;  // ... if it is this far below the top of the band

// Logistic weights (see the comment at the top).
const double WEIGHT_GRID = 3.0;
const double WEIGHT_WALL = 6.0;
const double WEIGHT_SWITCHING = 40.0;
const double BIAS = -4.0;

double GridEvidence(const GridResult& grid)
{
    return grid.measured ? std::log1p(std::max(0.0, grid.score - GRID_ALLOWANCE)) : 0;
}

double WallEvidence(const BandEdge& edge, int sampleRate)
{
    if (!edge.measured || edge.dropDb < WALL_DROP_DB || edge.edgeHz > sampleRate / 2.0 - WALL_CLEAR_HZ)
        return 0;
    return edge.steadyShare;
}

} // namespace

Judgement JudgeSource(const BandEdge& edge, const GridResult& mp3, const GridResult& aac, const GridResult& vorbis,
                      int sampleRate)
{
    struct Candidate
    {
        const char* name;
        const GridResult* grid;
    } candidates[] = {{"MP3", &mp3}, {"AAC", &aac}, {"Vorbis", &vorbis}};
    double grid = 0;
    const Candidate* strongest = nullptr;
    for (const Candidate& candidate : candidates)
    {
        double evidence = GridEvidence(*candidate.grid);
        if (evidence > grid)
        {
            grid = evidence;
            strongest = &candidate;
        }
    }
    double wall = WallEvidence(edge, sampleRate);
    double switching = edge.measured ? edge.switchingRate : 0;
    double z = BIAS + WEIGHT_GRID * grid + WEIGHT_WALL * wall + WEIGHT_SWITCHING * switching;
    double lossy = 1 / (1 + std::exp(-z));

    Judgement judgement;
    judgement.lossy = lossy >= 0.5;
    double shown = judgement.lossy ? lossy : 1 - lossy;
    // Never certainty: 99 % at most, and at least the 50 % that decided.
    judgement.probability = std::min(99, std::max(50, static_cast<int>(std::lround(100 * shown))));
    if (strongest != nullptr && strongest->grid->score >= GRID_FAMILY_MIN)
        judgement.family = strongest->name;
    else if (judgement.lossy)
        judgement.family = "unknown (a steady low-pass, as MP2 or Opus leave)";
    else
        judgement.family = "none";
    return judgement;
}

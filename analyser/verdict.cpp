// See verdict.h. The thresholds come from the genuine side only: audio that
// never met a codec lets a frame pass at most by chance (GRID_CHANCE, see
// codec_grid.h), so a family needs a count of passing frames far above what
// that chance gives on the frames tested: PASSED_DEVIATIONS standard
// deviations of the binomial count. That is set well above what the genuine
// items made in the tests give (noise, synthetic music, low-passed,
// upsampled, 24-bit, sparse hits after silence), not yet fitted on a corpus.
// The probability shown is not calibrated: for a lossy verdict it rises with
// the excess of passing frames, for a lossless one it falls with the
// evidence short of a verdict.
#include "verdict.h"

#include <algorithm>
#include <cmath>

namespace {

const int FRAMES_PASSED_MIN = 8;        // fewer passing frames are never a verdict
const double PASSED_DEVIATIONS = 7;    // ... nor fewer above chance
const double WALL_DROP_DB = 20;        // a fall this deep at the edge is a wall
const double WALL_CLEAR_HZ = 2000;     // ... if it is this far below the top of the band
const double WALL_STEADY_MIN = 0.5;    // ... and steady in this share of the loud frames
const int LOSSLESS_PLAIN = 95;         // per cent for a lossless verdict with nothing against it

// Passing frames above chance, in standard deviations of the chance count.
double PassedExcess(const GridResult& grid)
{
    if (!grid.measured || grid.framesTested <= 0)
        return 0;
    double tested = grid.framesTested;
    return (grid.framesPassed - tested * GRID_CHANCE) / std::sqrt(tested * GRID_CHANCE * (1 - GRID_CHANCE));
}

double WallEvidence(const BandEdge& edge, int sampleRate)
{
    if (!edge.measured || edge.dropDb < WALL_DROP_DB || edge.edgeHz > sampleRate / 2.0 - WALL_CLEAR_HZ)
        return 0;
    return edge.steadyShare;
}

} // namespace

bool GridCaught(const GridResult& grid)
{
    return grid.measured && grid.framesPassed >= FRAMES_PASSED_MIN && PassedExcess(grid) >= PASSED_DEVIATIONS;
}

Judgement JudgeSource(const BandEdge& edge, const GridResult& mp3, const GridResult& aac, const GridResult& vorbis,
                      int sampleRate)
{
    struct Candidate
    {
        const char* name;
        const GridResult* grid;
    } candidates[] = {{"MP3", &mp3}, {"AAC", &aac}, {"Vorbis", &vorbis}};
    const Candidate* strongest = nullptr;
    double strongestExcess = 0;
    double shortExcess = 0; // the most passing frames of a family not caught
    for (const Candidate& candidate : candidates)
    {
        double excess = PassedExcess(*candidate.grid);
        if (!GridCaught(*candidate.grid))
            shortExcess = std::max(shortExcess, excess);
        else if (strongest == nullptr || excess > strongestExcess)
        {
            strongest = &candidate;
            strongestExcess = excess;
        }
    }
    Judgement judgement;
    double wall = WallEvidence(edge, sampleRate);
    if (strongest != nullptr)
    {
        judgement.lossy = true;
        judgement.family = strongest->name;
        double above = (strongestExcess - PASSED_DEVIATIONS) / PASSED_DEVIATIONS;
        judgement.probability = std::min(99, 75 + static_cast<int>(std::lround(24 * std::min(1.0, above))));
        return judgement;
    }
    judgement.family = "none";
    judgement.bandLimited = wall >= WALL_STEADY_MIN;
    double doubt = 0.5 * wall + std::min(1.0, std::max(0.0, shortExcess) / PASSED_DEVIATIONS) * 0.5 + (edge.measured ? edge.switchingRate : 0);
    judgement.probability = std::max(50, LOSSLESS_PLAIN - static_cast<int>(std::lround(45 * std::min(1.0, doubt))));
    return judgement;
}

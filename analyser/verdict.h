// From the measures to the verdict. Only a codec's own frame grid makes a
// lossy verdict: a family is caught when enough of the frames tested over the
// whole track pass at its alignment. A steep band edge alone is no proof (a
// recording may be low-passed, mastered or just dull); it is reported, and it
// only lowers the probability of a lossless verdict. Window-free.
#pragma once

#include "band_edge.h"
#include "codec_grid.h"

#include <string>

struct Judgement
{
    bool judged = true; // false when no family had frames enough to find its grid: nothing was measured
    bool lossy = false;
    int probability = 50; // per cent for the kind judged: lossy, or lossless
    std::string family;
    bool bandLimited = false; // a steady wall below the top of the band, without a codec grid
};

// A family's passing frames above chance, in standard deviations of the
// binomial count; 0 when not measured or on the track's level steps.
double PassedExcess(const GridResult& grid);
// The passing frames the verdict counts: none on the track's level steps.
int CountedPasses(const GridResult& grid);
// The steady share of a steep band edge well below the top of the band; 0
// when there is no such wall.
double WallEvidence(const BandEdge& edge, int sampleRate);
// The excess a family needs, for a track read on `readings` time bases.
double VerdictThreshold(int readings);
// Whether a family's frames show its grid.
bool GridCaught(const GridResult& grid, int readings);
// The calibrated probability that the track went through a codec, from the
// largest excess of its families and the wall (see verdict.cpp).
double LossyProbability(double excess, double wall, int readings);

// Each family's grid, in the order the report gives them; a family not
// measured on the track is left as it is made.
struct FamilyGrids
{
    GridResult mp3;
    GridResult mp2;
    GridResult aac;
    GridResult vorbis;
    GridResult opus;
};

// Whether some family tested frames enough that a codec's grid, had it been
// there, could have made a verdict.
bool AnyFamilyTested(const FamilyGrids& grids);

// `readings`: on how many time bases the track is read (see verdict.cpp).
Judgement JudgeSource(const BandEdge& edge, const FamilyGrids& grids, int sampleRate, int readings = 1);

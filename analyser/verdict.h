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
    bool lossy = false;
    int probability = 50; // per cent for the kind judged: lossy, or lossless
    std::string family;
    bool bandLimited = false; // a steady wall below the top of the band, without a codec grid
};

// Whether a family's frames show its grid.
bool GridCaught(const GridResult& grid);

Judgement JudgeSource(const BandEdge& edge, const GridResult& mp3, const GridResult& aac, const GridResult& vorbis,
                      int sampleRate);

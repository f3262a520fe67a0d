// From the measures to the verdict: which codec family's traces are strongest,
// and how likely a lossy history is, as a probability calibrated on the
// accuracy corpus (tools/bench.sh accuracy). Window-free.
#pragma once

#include "band_edge.h"
#include "codec_grid.h"

#include <string>

struct Judgement
{
    bool lossy = false;
    int probability = 50; // per cent for the kind judged: lossy, or lossless
    std::string family;
};

Judgement JudgeSource(const BandEdge& edge, const GridResult& mp3, const GridResult& aac, const GridResult& vorbis,
                      int sampleRate);

// The grid test for MPEG-1 Layer II (MP2). Layer II has no transform after
// the polyphase filterbank: it quantises the 32 bands' samples directly, in
// parts of 12 samples per band (384 input samples) that share one scale
// factor, with a uniform quantiser of 3 to 65535 levels chosen per band and
// frame. Re-analysed at the codec's alignment, the decoded audio gives back
// each part's 12 samples on one lattice m * step (m integer, one step per
// part), up to the output's rounding noise; at any other alignment, and in
// audio that never met the codec, 12 values fall on a lattice only by a rare
// chance. The evidence is the share of parts on a lattice, counted per frame
// against reference alignments as codec_grid.h describes. Window-free.
#pragma once

#include "codec_grid.h"

// Layer II's part: 12 samples per band share a scale factor and quantiser.
const int MP2_PART = 12;

// Whether `count` band samples lie on one lattice m * step with integer m:
// step no smaller than `fit.minStep`, the peak at most `fit.levelCap`
// steps, every value within a tenth of a step of its lattice point (or
// within `fit.reach` where that is wider), at least MP2_LATTICE_NONZERO of
// them off zero (one or two lone values fit any lattice) and at least
// MP2_LATTICE_DISTINCT different m: a part of equal values (or of one value
// and its negative), which audio repeating every 32 or 64 samples gives in
// every band, fits any lattice too. A decoder's output for digital silence
// can be such audio.
const int MP2_LATTICE_NONZERO = 3;
const int MP2_LATTICE_DISTINCT = 3;
struct LatticeFit
{
    double minStep = 0;
    double reach = 0;
    int levelCap = 64;
};
bool OnLattice(const float* values, int count, const LatticeFit& fit);

// `lsb` is one step of the source format at full scale 1 (0 for float).
GridResult MeasureMp2Grid(const FrameSet& set, double lsb);

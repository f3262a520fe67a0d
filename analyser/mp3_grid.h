// The grid test for MPEG-1 Layer III: the decoded audio re-analysed with the
// codec's hybrid filterbank (a 32-band cosine-modulated polyphase filterbank,
// then an 18-line MDCT per band over 36 band samples, granule 576) at every
// one of the 576 alignments. See codec_grid.h for the scoring. Window-free.
#pragma once

#include "codec_grid.h"

#include <vector>

// `relativeFloor`: coefficients under this share of the granule's RMS in the
// counted bands count as zero (the prototype filter here is our own design
// of the standard's kind, so zeros return as deep valleys, not as silence).
GridResult MeasureMp3Grid(const std::vector<float>& samples, int sampleRate, double edgeHz, double relativeFloor,
                          double absoluteFloor);

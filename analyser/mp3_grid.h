// The grid test for MPEG-1 Layer III: the decoded audio re-analysed with the
// codec's hybrid filterbank (a 32-band cosine-modulated polyphase filterbank,
// then an 18-line MDCT per band over 36 band samples, granule 576) at every
// one of the 576 alignments. A frame counts the lines the codec explains:
// every line of a scale-factor band that lies on Layer III's quantiser
// lattice (mp3_lattice.h), and elsewhere the near-zero lines above about
// 4 kHz; each granule read both as a long block and as a short one (three
// 6-line MDCTs per band), whichever explains more. See codec_grid.h for the
// scoring. Window-free.
#pragma once

#include "bitrate_estimate.h"
#include "codec_grid.h"

// Frames of four granules, tested as codec_grid.h describes; `absoluteFloor`
// is the output's rounding floor, and a line under a share of it is taken
// for zero (see mp3_grid.cpp). The lattice is looked
// for at 32, 44.1 and 48 kHz (MPEG-1's rates, whose band tables it needs).
GridResult MeasureMp3Grid(const FrameSet& set, double absoluteFloor);

// What the quantised lines of the frames on the grid `alignment` take, read
// back granule by granule on the same snippets the grid test counts (see
// bitrate_estimate.h). Stereo tracks at MPEG-1's rates only: nothing is
// counted elsewhere.
Mp3Bits CountMp3Bits(const FrameSet& set, int alignment, double absoluteFloor);

// The grid test for Opus's CELT layer, which codes music (RFC 6716, 4.3).
// CELT codes 20 ms frames of 960 samples at 48 kHz, each as an MDCT with a
// low-overlap window (120 samples; see CeltWindow), and gives each band's
// shape as a vector of pulses with a fixed sum: a band given few pulses
// keeps exact zeros, and bands where the mid and the side of a stereo pair
// are both zero leave zeros in left and right alike. Its decoder ends with
// two filters in the time domain: the pitch post-filter, a comb on the
// pitch period whose usual taps reach little above a few kHz, and the
// de-emphasis y[n] = x[n] + 0.85 y[n - 1]. The de-emphasis is undone exactly
// (a pre-emphasis) before the MDCT, and the coefficients are weighed so that
// its effect on the output's rounding noise is undone too; the post-filter
// is left, so frames where it is strong count fewer zeros. The zeros are
// then counted frame by frame against reference alignments as
// codec_grid.h describes. Decoders give Opus at 48 kHz only, so the test is
// made on 48 kHz tracks. Window-free.
#pragma once

#include "codec_grid.h"

const int OPUS_RATE = 48000;
const int OPUS_FRAME = 960;   // CELT's 20 ms frame, the one coders use for music
const int OPUS_OVERLAP = 120; // its window's overlap
// The de-emphasis coefficient, 0.85 as the decoder holds it (Q15 27853).
const double OPUS_DEEMPHASIS = 27853.0 / 32768.0;

// `floor` is the level under which a coefficient is taken for zero (the
// output's rounding noise, as for the other families).
GridResult MeasureOpusGrid(const FrameSet& set, double floor);

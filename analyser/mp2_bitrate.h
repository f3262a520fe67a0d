// The bitrate an MP2 was coded at, counted from its frames. Layer II codes
// no entropy: a frame spends a fixed number of bits on each band it
// allocates (the allocation, the scale factors it sends, and 36 samples of
// as many bits as its quantiser's levels need), and an encoder allocates
// until the frame is full. At the codec's alignment each part of 12 band
// samples gives back its quantiser's lattice (mp2_grid.h), so a frame's
// spending can be counted wherever every band of it is either unallocated
// (all zero) or on a lattice that tells its levels. At the highest bitrates
// the lowest bands' quantisers are often finer than a 16-bit output keeps
// apart from its rounding: where no frame reads whole, the frames are
// counted at the least their quantisers can be, and only a least bitrate is
// told. Window-free.
#pragma once

#include "frame_set.h"

// Layer II's highest bitrate.
const int MP2_TOP_KBPS = 384;

struct Mp2Bitrate
{
    bool found = false;
    int kbps = 0;               // the standard bitrate the counted frames fit
    double countedKbps = 0;     // what the counted frames spend, on average
    int framesCounted = 0;      // frames whose every band could be counted
    int framesSeen = 0;         // whole frames in the tested snippets
    // No frame could be read whole: the lowest bands' quantisers were finer
    // than the output keeps apart, and the frames were counted at the least
    // those can be (countedKbps is then a lower bound).
    bool leastOnly = false;
    // Told from the frames read whole: -1 not known (too few, or none read
    // whole), 0 constant, 1 variable. Where variable, kbps is the frames'
    // mean size.
    int variable = -1;
    // The sizes the frames may be: kbps alone; from kbps up to the top
    // bitrate where only a least was read; the sizes seen where variable.
    int lowKbps = 0;
    int highKbps = 0;
};

// `alignment`: the parts' grid the MP2 test found (track sample index modulo
// 384); `lsb` as for that test.
Mp2Bitrate EstimateMp2Bitrate(const FrameSet& set, int alignment, double lsb);

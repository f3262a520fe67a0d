// The bitrate an MP3 was most likely made at: read from what its frames
// spend (Mp3Bits, below) and from where its band ends (TakesMp3Lines). LAME, the
// encoder most MP3s come from, low-passes at a fixed frequency for the
// bitrate it aims at, and its VBR levels share the low-passes of the CBR
// settings of about their average bitrate; so the band edge tells the
// bitrate to within a standard step or two, but never whether the file was
// CBR or VBR. An edge where LAME never cuts (other encoders, or LAME's -V0
// and lowest levels, which do not low-pass) gives no estimate. Window-free.
#pragma once

#include "band_edge.h"

#include <string>

struct BitrateEstimate
{
    bool found = false;
    int lowKbps = 0;  // the estimate's range: one bitrate when both are equal
    int highKbps = 0;
};

// What an MP3's frames spend, read from its quantised lines (see
// mp3_grid.h): at the codec's alignment a band's lines give back their
// integers q and the band's step, and the codes for them take about so many
// bits. A frame of a constant bitrate holds bitrate * 1152 / rate bits, most
// of them spent on those codes, so the bits per granule tell the bitrate
// also where the band edge does not (music that ends below LAME's
// low-pass). Only the bands whose step is read, or that are all zero, are
// counted exactly; the others are taken at the steps found near them.
struct Mp3Bits
{
    int granules = 0;          // counted; 0: none could be
    double knownShare = 0;     // of the bands counted, those read exactly
    double bitsPerGranule = 0; // the median over the granules, both channels
};

// Only stereo tracks at 44.1 or 48 kHz: LAME's low-pass depends on the
// bitrate per channel, so a mono file's would read as twice its bitrate.
BitrateEstimate EstimateMp3Bitrate(const BandEdge& edge, int sampleRate, int channels);
// The standard bitrate nearest to what the granules spend, when enough of
// their bands were read exactly.
BitrateEstimate EstimateMp3BitrateFromBits(const Mp3Bits& bits, int sampleRate);
// Which reading an MP3's bitrate is taken from. Each mostly falls short of
// the bitrate: music can end below LAME's low-pass but never above it, and
// a CBR frame pads what quiet music does not need; so the higher of the two
// is taken, the lines' where they read above the band edge's whole range.
// But the lines can also read a step or two high (noise through LAME 128
// kbps reads 192), and a wall steady in nearly every loud frame where LAME
// cuts is most likely LAME's own: against such a wall (`edgeSteady`, see
// IsSteadyWall) the lines are taken only three steps or more above it
// (music low-passed by itself before it was coded).
bool TakesMp3Lines(const BitrateEstimate& fromLines, const BitrateEstimate& fromEdge, bool edgeSteady);
// Whether the band edge is a wall in nearly every loud frame, as a low-pass
// applied to every frame is (LAME's, or one of the music's own).
bool IsSteadyWall(const BandEdge& edge);
// "128 kbps" or "224-256 kbps"; "" when nothing was found.
std::string BitrateText(const BitrateEstimate& estimate);

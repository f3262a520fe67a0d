// The bitrate an MP3 was most likely made at, read from where its band ends.
// LAME, the encoder most MP3s come from, low-passes at a fixed frequency for
// the bitrate it aims at, and its VBR levels share the low-passes of the CBR
// settings of about their average bitrate; so the band edge tells the bitrate
// to within a standard step or two, but never whether the file was CBR or
// VBR. An edge where LAME never cuts (other encoders, or LAME's -V0 and
// lowest levels, which do not low-pass) gives no estimate. Window-free.
#pragma once

#include "band_edge.h"

#include <string>

struct BitrateEstimate
{
    bool found = false;
    int lowKbps = 0;  // the estimate's range: one bitrate when both are equal
    int highKbps = 0;
};

// Only stereo tracks at 44.1 or 48 kHz: LAME's low-pass depends on the
// bitrate per channel, so a mono file's would read as twice its bitrate.
BitrateEstimate EstimateMp3Bitrate(const BandEdge& edge, int sampleRate, int channels);
// "128 kbps" or "224-256 kbps"; "" when nothing was found.
std::string BitrateText(const BitrateEstimate& estimate);

// See bitrate_estimate.h. The transition bands are LAME 3.100's own, as
// `lame --verbose` prints them for stereo input at each setting (Debian's
// lame; the 48 kHz ones differ from 44.1 kHz in a few places because LAME
// places its low-pass on the polyphase bands of the output rate).
#include "bitrate_estimate.h"

#include <cmath>
#include <cstdio>

namespace {

struct LowPass
{
    double fromHz, toHz; // LAME's transition band
    int lowKbps, highKbps;
};

// Settings with the same low-pass share a line: 96 and 112 kbps overlap, 224
// and 256 kbps are the same, and -V3 (about 175 kbps) lies between 160 and 192.
const LowPass LOWPASS_44100[] = {
    {13548, 13935, 80, 80},    {15097, 15648, 96, 112},  {16538, 17071, 128, 128}, {17249, 17782, 160, 160},
    {17960, 18494, 160, 192},  {18671, 19205, 192, 192}, {19383, 19916, 224, 256}, {20094, 20627, 320, 320},
};
const LowPass LOWPASS_48000[] = {
    {13548, 13935, 80, 80},    {15097, 15648, 96, 112},  {16452, 17032, 128, 128}, {17226, 17806, 160, 160},
    {18000, 18581, 160, 192},  {18774, 19355, 192, 192}, {19548, 20129, 224, 256}, {20323, 20903, 320, 320},
};

// The band edge is measured in bins of about 150 Hz and lands at the steepest
// part of the fall, which need not be inside LAME's transition band; beyond
// this margin it is some other cut.
const double MATCH_MARGIN_HZ = 300;
// Too shallow a fall is a roll-off, not a low-pass.
const double LOWPASS_DROP_DB = 20;

template <std::size_t N>
BitrateEstimate Nearest(const LowPass (&table)[N], double edgeHz)
{
    BitrateEstimate estimate;
    double bestDistance = 0;
    for (const LowPass& lowPass : table)
    {
        double distance = edgeHz < lowPass.fromHz ? lowPass.fromHz - edgeHz
                          : edgeHz > lowPass.toHz ? edgeHz - lowPass.toHz
                                                  : 0;
        if (distance <= MATCH_MARGIN_HZ && (!estimate.found || distance < bestDistance))
        {
            bestDistance = distance;
            estimate.found = true;
            estimate.lowKbps = lowPass.lowKbps;
            estimate.highKbps = lowPass.highKbps;
        }
    }
    return estimate;
}

// MPEG-1 Layer III's bitrates, kbps.
const int LAYER3_KBPS[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
const int GRANULE = 576;
// The share of a frame's bits the lines' codes are taken to fill (the rest:
// side information and scale factors, less what coding the lines in pairs
// and fours saves over one at a time), and the least share of the bands that
// must be read exactly. Set on four of the corpus's sources (fgm, spi, sox,
// fp): of their 1,220 LAME CBR items named MP3 (128 to 320 kbps, the 192
// kbps ones also with gain, to float and 24-bit and decoded at 48 kHz),
// 1,172 were given a bitrate within one standard step as TakesMp3Lines
// chooses, against 1,084 where a steady band edge was always taken first
// and the lines needed 0.3 of their bands read, and 1,165 with the higher
// reading always taken (worked out from each item's two readings). The
// least share: 0.3 gave 1,125, 0.2 1,161, 0.1 1,172, none at all 1,173; a
// counted share of 1.0 gave 1,151 and 1.1 gave 1,129.
const double MP3_COUNTED_SHARE = 0.9;
const double KNOWN_SHARE_MIN = 0.1;
// A wall in this share of the loud frames is steady; against it the lines
// need STEADY_WALL_STEPS steps more (1,172 of the 1,220 above; 2 steps gave
// 1,165, the same as none, and a steady wall always taken 1,143).
const double EDGE_TRUSTED_STEADY = 0.9;
const int STEADY_WALL_STEPS = 3;
const double OUT_OF_RANGE = 1.25; // a ratio, about the widest step between two bitrates

// The place of a Layer III bitrate in the list, -1 for another.
int StepOf(int kbps)
{
    for (std::size_t i = 0; i < sizeof LAYER3_KBPS / sizeof LAYER3_KBPS[0]; ++i)
        if (LAYER3_KBPS[i] == kbps)
            return static_cast<int>(i);
    return -1;
}

} // namespace

BitrateEstimate EstimateMp3BitrateFromBits(const Mp3Bits& bits, int sampleRate)
{
    BitrateEstimate estimate;
    if (bits.granules <= 0 || bits.knownShare < KNOWN_SHARE_MIN || !(bits.bitsPerGranule > 0) || sampleRate <= 0)
        return estimate;
    double kbps = bits.bitsPerGranule / MP3_COUNTED_SHARE * sampleRate / GRANULE / 1000;
    // Beyond Layer III's bitrates by more than a step: the count went wrong
    // (lines whose steps were not found, taken far too finely).
    const int top = LAYER3_KBPS[sizeof LAYER3_KBPS / sizeof LAYER3_KBPS[0] - 1];
    if (kbps > top * OUT_OF_RANGE || kbps * OUT_OF_RANGE < LAYER3_KBPS[0])
        return estimate;
    int nearest = LAYER3_KBPS[0];
    for (int candidate : LAYER3_KBPS)
        if (std::fabs(std::log(candidate / kbps)) < std::fabs(std::log(nearest / kbps)))
            nearest = candidate;
    estimate.found = true;
    estimate.lowKbps = nearest;
    estimate.highKbps = nearest;
    return estimate;
}

BitrateEstimate EstimateMp3Bitrate(const BandEdge& edge, int sampleRate, int channels)
{
    if (!edge.measured || channels != 2 || edge.dropDb < LOWPASS_DROP_DB || edge.edgeHz >= sampleRate / 2.0)
        return BitrateEstimate();
    if (sampleRate == 44100)
        return Nearest(LOWPASS_44100, edge.edgeHz);
    if (sampleRate == 48000)
        return Nearest(LOWPASS_48000, edge.edgeHz);
    return BitrateEstimate();
}

bool TakesMp3Lines(const BitrateEstimate& fromLines, const BitrateEstimate& fromEdge, bool edgeSteady)
{
    if (!fromLines.found)
        return false;
    if (!fromEdge.found)
        return true;
    int above = StepOf(fromLines.lowKbps) - StepOf(fromEdge.highKbps);
    return above >= (edgeSteady ? STEADY_WALL_STEPS : 1);
}

bool IsSteadyWall(const BandEdge& edge)
{
    return edge.measured && edge.steadyShare >= EDGE_TRUSTED_STEADY;
}

std::string BitrateText(const BitrateEstimate& estimate)
{
    if (!estimate.found)
        return "";
    char text[32];
    if (estimate.lowKbps == estimate.highKbps)
        std::snprintf(text, sizeof text, "%d kbps", estimate.lowKbps);
    else
        std::snprintf(text, sizeof text, "%d-%d kbps", estimate.lowKbps, estimate.highKbps);
    return text;
}

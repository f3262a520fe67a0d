// Audio at 48 kHz read back at 44.1 kHz. A track coded at 44.1 kHz and
// decoded (or resampled) to 48 kHz keeps its codec's frame grid only on the
// 44.1 kHz time base: resampled back with a filter that is flat where the
// codec coded anything, the grid's zeros come back within the rounding of
// the output. Streaming, so a track is never held whole. Window-free.
#pragma once

#include <cstddef>
#include <vector>

// 44100 / 48000 = 147 / 160: output sample m lies at input position
// m * 160 / 147, one of 147 phases between two input samples.
const int RATE_CHANGE_UP = 147;
const int RATE_CHANGE_DOWN = 160;
const int RATE_CHANGE_REACH = 32; // input samples on each side of an output sample

struct RateChange
{
    int channels = 0;
    std::vector<float> taps;    // RATE_CHANGE_UP phases of 2 * RATE_CHANGE_REACH taps
    std::vector<float> pending; // interleaved input not yet wholly used
    long long pendingStart = 0; // input index of pending's first frame
    long long nextOutput = 0;   // index of the next output sample
};

void StartRateChange(RateChange* change, int channels);
// Appends to `out` (interleaved) every output sample whose reach the input
// fed so far covers. The first RATE_CHANGE_REACH output samples or so lean
// on silence before the track, as the last ones left out do after it.
void ChangeRate(RateChange* change, const float* interleaved, std::size_t frames, std::vector<float>* out);

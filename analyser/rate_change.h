// Audio at 48 kHz read back at 44.1 kHz. A track coded at 44.1 kHz and
// decoded (or resampled) to 48 kHz keeps its codec's frame grid only on the
// 44.1 kHz time base: resampled back with a filter that is flat where the
// codec coded anything, the grid's zeros come back within the rounding of
// the output. Only the stretches kept for the tests are read back, so a track
// is never held whole. Window-free.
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
    std::vector<float> taps; // RATE_CHANGE_UP phases of 2 * RATE_CHANGE_REACH taps
};

void StartRateChange(RateChange* change);
// The first output whose reach lies wholly at or after input index `inputStart`.
long long FirstOutputFrom(long long inputStart);
// Input samples that `count` outputs from FirstOutputFrom(s) reach, from s on.
std::size_t InputSpanOf(std::size_t count);
// `count` outputs of one channel from output index `first`, read from the
// input stretch `input` of `inputCount` samples that starts at input index
// `inputStart`. Output m lies at input position m * 160 / 147 and takes the
// input within RATE_CHANGE_REACH of it, so stretches cut anywhere from one
// track give the same samples for the same m. False, and nothing written,
// where an output's reach leaves the stretch.
bool ReadBackStretch(const RateChange& change, const float* input, long long inputStart, std::size_t inputCount,
                     long long first, std::size_t count, float* out);

// The analysis half of the MPEG audio polyphase filterbank (32 bands, a new
// band sample every 32 input samples), as the adjoint of the decoder's
// synthesis: band k's sample at a step is the correlation of the next 512
// input samples with the band's synthesis impulse response, the measured
// window times cos((2k + 1)(n + 16) pi / 64). For a filterbank this close to
// orthogonal that gives back the band samples the decoder started from, up
// to one common scale. MP3 (before its MDCT) and MP2 (directly) quantise
// those samples. Window-free.
#pragma once

#include <vector>

const int POLYPHASE_BANDS = 32;

struct PolyphaseAnalyser
{
    std::vector<float> matrix; // [64][band]: the modulation after folding by 64
    int lowBand = 0;           // the bands computed: lowBand .. highBand - 1
    int highBand = 0;
};

void PreparePolyphase(PolyphaseAnalyser* analyser, int lowBand, int highBand);
// Band samples of `steps` steps, the first one from samples[0 .. 511]; the
// input must hold (steps - 1) * 32 + 512 samples. `out` is laid out
// [band - lowBand][step].
void RunPolyphase(const PolyphaseAnalyser& analyser, const float* samples, int steps, std::vector<float>* out);
// Input samples RunPolyphase reads for `steps` steps.
int PolyphaseReach(int steps);
// The standard deviation of the output format's rounding in each band
// sample (and in each line of an orthonormal transform of them): a uniform
// error of one step `lsb` (float's 24-bit mantissa where `lsb` is 0), of
// which each band keeps half the power.
double PolyphaseRounding(double lsb);

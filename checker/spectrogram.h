// A track's spectrogram for the report page: time across, frequency up, made
// from the decoded samples as they stream by in a fixed amount of memory. The
// picture has at most SPECTROGRAM_COLUMNS columns, each the mean power of the
// transforms in its slice of time; when a track turns out longer than its
// header said (or said nothing), neighbouring columns are merged in pairs and
// each new column covers twice the time.
#pragma once

#include <cstddef>
#include <vector>

const int SPECTROGRAM_COLUMNS = 800;
const int SPECTROGRAM_ROWS = 256;             // linear frequency, 0 at the bottom .. Nyquist at the top
const std::size_t SPECTROGRAM_FFT = 2048;     // samples per transform (Hann window)
const int SPECTROGRAM_TRANSFORMS_PER_COLUMN = 8; // at most; further frames in a slice are skipped

struct Spectrogram
{
    int sampleRate = 0;
    int columns = 0;           // columns filled
    std::vector<float> power;  // SPECTROGRAM_ROWS per column, column after column; mean power per row
};

struct SpectrogramBuilder
{
    int sampleRate = 0;
    int channels = 0;
    long long hopsPerColumn = 1; // transform positions (hops of half a transform) per column
    long long hopStride = 1;     // every this many hops is transformed
    long long hop = 0;           // hops completed so far
    std::vector<float> frame;    // the current transform's mono samples
    std::size_t filled = 0;
    std::vector<float> window;
    std::vector<double> sums;    // per column and row
    std::vector<int> counts;     // transforms per column
    std::vector<float> real, imaginary; // the transform's work space
};

void StartSpectrogram(SpectrogramBuilder* builder, int sampleRate, int channels, long long expectedFrames);
void FeedSpectrogram(SpectrogramBuilder* builder, const float* interleaved, std::size_t frames);
Spectrogram FinishSpectrogram(const SpectrogramBuilder& builder);

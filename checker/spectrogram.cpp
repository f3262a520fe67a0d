// See spectrogram.h. Transforms overlap by half; each is a plain radix-2 FFT
// of the channels' mean, windowed by Hann, its bins summed into
// SPECTROGRAM_ROWS rows of equal width.
#include "spectrogram.h"

#include <cmath>
#include <utility>

namespace {

// Feeds both the FFT's twiddle factors and the Hann window.
const double SPECTROGRAM_PI = 3.14159265358979323846;
const std::size_t SPECTROGRAM_HOP = SPECTROGRAM_FFT / 2;

// In place, unnormalised, size a power of two.
void TransformInPlace(std::vector<float>* realPart, std::vector<float>* imaginaryPart)
{
    std::vector<float>& re = *realPart;
    std::vector<float>& im = *imaginaryPart;
    std::size_t size = re.size();
    // Puts the samples in bit-reversed order, which the butterflies below need to work in place. j
    // follows i with its bits mirrored: for size 8, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        std::size_t bit = size >> 1;
        // Adds one to j from the top bit downwards: leading ones are cleared as the carry passes,
        // then the first zero is set.
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair comes up twice, once from either side; swapping only when i is the smaller
        // keeps the second visit from undoing the first.
        if (i < j)
        {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Each stage joins neighbouring transforms of length / 2 into one of `length`, so the stages
    // must run from short to long.
    for (std::size_t length = 2; length <= size; length <<= 1)
    {
        double angle = -2 * SPECTROGRAM_PI / static_cast<double>(length);
        for (std::size_t k = 0; k < length / 2; ++k)
        {
            // The factor depends on k alone, so it is computed once and shared by all blocks of
            // the stage. Taking it from the angle each time, in double, avoids the rounding drift
            // of repeated multiplication.
            float wr = static_cast<float>(std::cos(angle * static_cast<double>(k)));
            float wi = static_cast<float>(std::sin(angle * static_cast<double>(k)));
            for (std::size_t start = 0; start < size; start += length)
            {
                std::size_t a = start + k;
                std::size_t b = a + length / 2;
                float tr = re[b] * wr - im[b] * wi;
                float ti = re[b] * wi + im[b] * wr;
                // The lower half is written first, because it needs re[a] and im[a] before the
                // sums overwrite them.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
}

// Halves the time resolution: columns 2i and 2i+1 become column i.
void MergeColumnPairs(SpectrogramBuilder* builder)
{
    // Works in place going upwards: column i is written only once its old contents have been read,
    // since its sources 2i and 2i+1 never lie before it.
    for (int column = 0; column < SPECTROGRAM_COLUMNS / 2; ++column)
    {
        for (int row = 0; row < SPECTROGRAM_ROWS; ++row)
        {
            std::size_t to = static_cast<std::size_t>(column) * SPECTROGRAM_ROWS + static_cast<std::size_t>(row);
            std::size_t from = static_cast<std::size_t>(2 * column) * SPECTROGRAM_ROWS + static_cast<std::size_t>(row);
            // Sums are added, not averaged; with the counts added too, the final mean still weighs
            // every transform equally.
            builder->sums[to] = builder->sums[from] + builder->sums[from + SPECTROGRAM_ROWS];
        }
        builder->counts[static_cast<std::size_t>(column)] =
            builder->counts[static_cast<std::size_t>(2 * column)] + builder->counts[static_cast<std::size_t>(2 * column + 1)];
    }
    // The upper half has already been folded into the lower one and must be zero, as later
    // transforms add onto it.
    for (std::size_t i = SPECTROGRAM_COLUMNS / 2 * SPECTROGRAM_ROWS; i < builder->sums.size(); ++i)
        builder->sums[i] = 0;
    for (std::size_t i = SPECTROGRAM_COLUMNS / 2; i < builder->counts.size(); ++i)
        builder->counts[i] = 0;
    // Both double together, so the limit of transforms per column still holds after a merge.
    builder->hopsPerColumn *= 2;
    builder->hopStride *= 2;
}

// Adds the power spectrum of the full frame to the column that the current hop falls in, merging
// columns first when that lies past the last one.
void AddTransform(SpectrogramBuilder* builder)
{
    long long column = builder->hop / builder->hopsPerColumn;
    // With one hop per column, hop 800 would land in column 800; after a merge there are two hops
    // per column and it lands in column 400, the first one cleared.
    while (column >= SPECTROGRAM_COLUMNS)
    {
        MergeColumnPairs(builder);
        column = builder->hop / builder->hopsPerColumn;
    }
    for (std::size_t i = 0; i < SPECTROGRAM_FFT; ++i)
    {
        // The windowed samples go into the work space and leave the frame itself untouched,
        // because its second half is used again by the next transform.
        builder->real[i] = builder->frame[i] * builder->window[i];
        // The previous transform left its output here; the input is real, so this part must start
        // at zero.
        builder->imaginary[i] = 0;
    }
    TransformInPlace(&builder->real, &builder->imaginary);
    // 2048 / 2 / 256 gives 4 bins per row: row 0 takes bins 0 to 3 and row 255 takes 1020 to 1023.
    // The bin at exactly Nyquist, 1024, is left out.
    std::size_t binsPerRow = SPECTROGRAM_FFT / 2 / SPECTROGRAM_ROWS;
    double* sums = &builder->sums[static_cast<std::size_t>(column) * SPECTROGRAM_ROWS];
    for (std::size_t row = 0; row < SPECTROGRAM_ROWS; ++row)
    {
        double power = 0;
        for (std::size_t bin = row * binsPerRow; bin < (row + 1) * binsPerRow; ++bin)
            power += static_cast<double>(builder->real[bin]) * builder->real[bin] +
                     static_cast<double>(builder->imaginary[bin]) * builder->imaginary[bin];
        sums[row] += power / static_cast<double>(binsPerRow);
    }
    ++builder->counts[static_cast<std::size_t>(column)];
}

} // namespace

// Resets the whole builder, so it must run before the first feed and may be used again for another
// track. The expected length only sets the starting resolution; a wrong one is made up for by
// merging.
void StartSpectrogram(SpectrogramBuilder* builder, int sampleRate, int channels, long long expectedFrames)
{
    builder->sampleRate = sampleRate;
    builder->channels = channels;
    // An unknown length counts as one hop, which gives the finest columns. For 10,000,000 frames
    // this is 9765 + 1 = 9766 hops.
    long long hops = expectedFrames > 0 ? expectedFrames / static_cast<long long>(SPECTROGRAM_HOP) + 1 : 1;
    // Rounded up so that the expected hops fit: (9766 + 799) / 800 = 13 hops per column.
    builder->hopsPerColumn = (hops + SPECTROGRAM_COLUMNS - 1) / SPECTROGRAM_COLUMNS;
    if (builder->hopsPerColumn < 1)
        builder->hopsPerColumn = 1;
    // Also rounded up, to keep within the limit: 13 hops give a stride of 2, so a column gets 6 or
    // 7 transforms.
    builder->hopStride = (builder->hopsPerColumn + SPECTROGRAM_TRANSFORMS_PER_COLUMN - 1) / SPECTROGRAM_TRANSFORMS_PER_COLUMN;
    builder->hop = 0;
    builder->frame.assign(SPECTROGRAM_FFT, 0.0f);
    builder->filled = 0;
    builder->window.resize(SPECTROGRAM_FFT);
    // Dividing by the full size rather than size - 1 makes the window periodic: it is 0 at i = 0
    // and 1 at the middle, and copies shifted by half add up to 1.
    for (std::size_t i = 0; i < SPECTROGRAM_FFT; ++i)
        builder->window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * SPECTROGRAM_PI * static_cast<double>(i) / SPECTROGRAM_FFT));
    builder->sums.assign(static_cast<std::size_t>(SPECTROGRAM_COLUMNS) * SPECTROGRAM_ROWS, 0.0);
    builder->counts.assign(SPECTROGRAM_COLUMNS, 0);
    builder->real.assign(SPECTROGRAM_FFT, 0.0f);
    builder->imaginary.assign(SPECTROGRAM_FFT, 0.0f);
}

// Takes blocks of any size, since a partly filled frame stays in the builder between calls. A
// frame here is one sample from each channel.
void FeedSpectrogram(SpectrogramBuilder* builder, const float* interleaved, std::size_t frames)
{
    if (builder->channels < 1)
        return;
    std::size_t channels = static_cast<std::size_t>(builder->channels);
    float scale = 1.0f / static_cast<float>(channels);
    for (std::size_t i = 0; i < frames; ++i)
    {
        float sum = 0;
        for (std::size_t channel = 0; channel < channels; ++channel)
            sum += interleaved[i * channels + channel];
        builder->frame[builder->filled++] = sum * scale;
        if (builder->filled < SPECTROGRAM_FFT)
            continue;
        // A skipped position still advances the hop and slides the frame, so the time axis stays
        // right.
        if (builder->hop % builder->hopStride == 0)
            AddTransform(builder);
        // Counted up only after the transform, which uses the hop as its position counted from
        // zero.
        ++builder->hop;
        // Keep the second half: the next transform overlaps this one by half.
        for (std::size_t k = 0; k < SPECTROGRAM_HOP; ++k)
            builder->frame[k] = builder->frame[k + SPECTROGRAM_HOP];
        builder->filled = SPECTROGRAM_HOP;
    }
}

// Turns sums into means without changing the builder. Samples that never filled a frame are not
// included, so a track shorter than one transform gives zero columns.
Spectrogram FinishSpectrogram(const SpectrogramBuilder& builder)
{
    Spectrogram spectrogram;
    spectrogram.sampleRate = builder.sampleRate;
    // Ends up one past the last column that holds a transform, which cuts off the unused tail.
    int columns = 0;
    for (int column = 0; column < SPECTROGRAM_COLUMNS; ++column)
        if (builder.counts[static_cast<std::size_t>(column)] > 0)
            columns = column + 1;
    spectrogram.columns = columns;
    spectrogram.power.assign(static_cast<std::size_t>(columns) * SPECTROGRAM_ROWS, 0.0f);
    for (int column = 0; column < columns; ++column)
    {
        int count = builder.counts[static_cast<std::size_t>(column)];
        for (int row = 0; row < SPECTROGRAM_ROWS; ++row)
        {
            std::size_t at = static_cast<std::size_t>(column) * SPECTROGRAM_ROWS + static_cast<std::size_t>(row);
            spectrogram.power[at] = count > 0 ? static_cast<float>(builder.sums[at] / count) : 0.0f;
        }
    }
    return spectrogram;
}

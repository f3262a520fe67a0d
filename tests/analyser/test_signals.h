// Synthetic signals for the analyser's tests, made without the analyser's own
// transforms: white noise from a fixed seed and windowed-sinc FIR filters.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

inline std::vector<float> WhiteNoise(std::size_t count, float level, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    std::vector<float> noise(count);
    for (float& value : noise)
        value = uniform(generator);
    return noise;
}

// Blackman-windowed sinc low-pass, 255 taps: about 1 kHz of transition at
// 44.1 kHz and more than 70 dB of stop band.
inline std::vector<float> LowPass(const std::vector<float>& input, double cutoffHz, double rate)
{
    const int taps = 255;
    const double pi = 3.14159265358979323846;
    std::vector<double> h(taps);
    double wc = 2 * pi * cutoffHz / rate;
    for (int n = 0; n < taps; ++n)
    {
        double t = n - (taps - 1) / 2.0;
        double sinc = t == 0 ? wc / pi : std::sin(wc * t) / (pi * t);
        double window = 0.42 - 0.5 * std::cos(2 * pi * n / (taps - 1)) + 0.08 * std::cos(4 * pi * n / (taps - 1));
        h[static_cast<std::size_t>(n)] = sinc * window;
    }
    std::vector<float> output(input.size(), 0.0f);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        double sum = 0;
        for (int n = 0; n < taps && static_cast<std::size_t>(n) <= i; ++n)
            sum += h[static_cast<std::size_t>(n)] * input[i - static_cast<std::size_t>(n)];
        output[i] = static_cast<float>(sum);
    }
    return output;
}

// Something like music for the codecs: full-band noise under a slow
// swell, with a few tones that come and go.
inline std::vector<float> MusicLike(std::size_t count, double rate)
{
    std::vector<float> signal = WhiteNoise(count, 0.5f, 7);
    const double pi = 3.14159265358979323846;
    const double tones[] = {220.0, 330.0, 495.0, 1210.0, 3300.0};
    for (std::size_t i = 0; i < count; ++i)
    {
        double t = static_cast<double>(i) / rate;
        double swell = 0.6 + 0.4 * std::sin(2 * pi * 0.7 * t);
        double sum = signal[i] * swell;
        for (std::size_t k = 0; k < 5; ++k)
            sum += 0.08 * std::sin(2 * pi * tones[k] * t) * (0.5 + 0.5 * std::sin(2 * pi * (0.3 + 0.2 * static_cast<double>(k)) * t));
        signal[i] = static_cast<float>(sum * 0.8);
    }
    return signal;
}

// Drum-like hits: a burst of noise decaying in about 40 ms, at irregular
// times, with digital silence between them.
inline std::vector<float> SparseHits(std::size_t count, double rate)
{
    std::vector<float> signal(count, 0.0f);
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::uniform_int_distribution<std::size_t> gap(static_cast<std::size_t>(0.3 * rate), static_cast<std::size_t>(0.9 * rate));
    std::size_t hitLength = static_cast<std::size_t>(0.25 * rate);
    for (std::size_t start = gap(generator); start + hitLength < count; start += gap(generator))
        for (std::size_t i = 0; i < hitLength; ++i)
        {
            double decay = std::exp(-static_cast<double>(i) / (0.04 * rate));
            signal[start + i] = static_cast<float>(0.7 * decay * uniform(generator));
        }
    return signal;
}

// Two square waves a fifth apart, as a plain oscillator makes them (no band
// limit, each edge a jump within one sample): steady, yet LAME codes nearly
// every granule of it as a short block (at 256 kbps 1,226 of 1,236).
inline std::vector<float> SquareChord(std::size_t count, double rate)
{
    const double pitches[] = {220.0, 330.0};
    std::vector<float> signal(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i)
    {
        double sum = 0;
        for (double pitch : pitches)
            sum += std::fmod(pitch * static_cast<double>(i) / rate, 1.0) < 0.5 ? 0.2 : -0.2;
        signal[i] = static_cast<float>(sum);
    }
    return signal;
}

// Plucked notes, partials up to 20 kHz each decaying the faster the higher it
// lies (in 0.3 s over the square root of its number), one after another
// without silence: every fit stretch of such a track lies in a decay, so the
// later a frame lies in its stretch the fewer of its upper coefficients stand
// above the rounding.
inline std::vector<float> DecayingNotes(std::size_t count, double rate)
{
    std::vector<float> signal(count, 0.0f);
    std::mt19937 generator(13);
    std::uniform_real_distribution<double> pitch(150.0, 900.0);
    std::uniform_int_distribution<std::size_t> gap(static_cast<std::size_t>(0.25 * rate), static_cast<std::size_t>(0.6 * rate));
    const double pi = 3.14159265358979323846;
    std::size_t noteLength = static_cast<std::size_t>(1.5 * rate);
    for (std::size_t start = 0; start < count; start += gap(generator))
    {
        double base = pitch(generator);
        for (int partial = 1; partial * base < 20000; ++partial)
        {
            // 0.2 / partial * exp(-t / tau) * sin(2 pi f t), by turning a
            // phasor one sample at a time: a library sine and exponential
            // per sample of each partial took minutes under the emulator.
            double tau = 0.3 / std::sqrt(static_cast<double>(partial));
            std::complex<double> turn = std::polar(std::exp(-1 / (tau * rate)), 2 * pi * base * partial / rate);
            std::complex<double> phasor(0.2 / partial, 0);
            for (std::size_t i = 0; i < noteLength && start + i < count; ++i, phasor *= turn)
                signal[start + i] += static_cast<float>(phasor.imag());
        }
    }
    return signal;
}

// A slow chord whose level steps at random once every `block` samples,
// from sample `phase` on, by up to `depth` dB either way (a gain applied per
// block of a plug-in's buffer without smoothing); depth 0 leaves it steady.
inline std::vector<float> SteppedChordAt(int rate, std::size_t block, std::size_t phase, double depth)
{
    const double pi = 3.14159265358979323846;
    const double tones[] = {220.0, 330.0, 495.0, 1210.0, 3300.0};
    std::mt19937 generator(21);
    std::uniform_real_distribution<double> step(-depth, depth);
    std::vector<float> chord(12 * static_cast<std::size_t>(rate));
    double gain = 1;
    for (std::size_t i = 0; i < chord.size(); ++i)
    {
        if (depth > 0 && i % block == phase % block)
            gain = std::pow(10.0, step(generator) / 20);
        double t = static_cast<double>(i) / rate, sum = 0;
        for (std::size_t k = 0; k < 5; ++k)
            sum += 0.05 * std::sin(2 * pi * tones[k] * t) * (0.6 + 0.4 * std::sin(2 * pi * (0.2 + 0.1 * static_cast<double>(k)) * t));
        chord[i] = static_cast<float>(gain * sum);
    }
    return chord;
}

// Small WAV files made in memory for the analyser's tests: chunks, format
// bodies and 16-bit stereo tracks from float samples.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

inline std::string LittleBytes(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string WavChunk(const std::string& id, const std::string& body)
{
    std::string chunk = id + LittleBytes(static_cast<std::uint32_t>(body.size()), 4) + body;
    return body.size() % 2 != 0 ? chunk + '\0' : chunk;
}

inline std::string FormatBody(int tag, int channels, int rate, int bits)
{
    int blockAlign = channels * bits / 8;
    return LittleBytes(static_cast<std::uint32_t>(tag), 2) + LittleBytes(static_cast<std::uint32_t>(channels), 2) +
           LittleBytes(static_cast<std::uint32_t>(rate), 4) + LittleBytes(static_cast<std::uint32_t>(rate * blockAlign), 4) +
           LittleBytes(static_cast<std::uint32_t>(blockAlign), 2) + LittleBytes(static_cast<std::uint32_t>(bits), 2);
}

inline std::string RiffWave(const std::string& chunks)
{
    return "RIFF" + LittleBytes(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

// A stereo WAV file of `bits`-bit integer samples (16 or 24) with the same
// signal in both channels.
inline std::string StereoWavInteger(const std::vector<float>& signal, int rate, int bits)
{
    const long top = (1L << (bits - 1)) - 1;
    std::string data;
    for (float value : signal)
    {
        long scaled = std::lround(value * static_cast<float>(top));
        scaled = scaled > top ? top : (scaled < -top - 1 ? -top - 1 : scaled);
        std::string sample = LittleBytes(static_cast<std::uint32_t>(scaled), bits / 8);
        data += sample + sample;
    }
    return RiffWave(WavChunk("fmt ", FormatBody(1, 2, rate, bits)) + WavChunk("data", data));
}

inline std::string StereoWav16(const std::vector<float>& signal, int rate)
{
    return StereoWavInteger(signal, rate, 16);
}

inline std::string StereoWav24(const std::vector<float>& signal, int rate)
{
    return StereoWavInteger(signal, rate, 24);
}

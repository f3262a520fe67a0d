// See wav_reader.h. Chunks are walked in order; an odd-sized chunk is followed
// by one pad byte, as RIFF lays them out. Every read is checked against the
// size handed in, so a truncated or lying header cannot lead past the end.
#include "wav_reader.h"

#include <cstdint>
#include <cstring>

namespace {

const std::uint16_t FORMAT_PCM = 1;
const std::uint16_t FORMAT_FLOAT = 3;
const std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
const int CHANNELS_MAX = 64;
const int RATE_MIN = 8000;
const int RATE_MAX = 384000;

std::uint32_t Little(const unsigned char* at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

struct Format
{
    bool found = false;
    std::uint16_t tag = 0;
    int channels = 0;
    long sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

bool Fail(std::string* problem, const char* reason)
{
    *problem = reason;
    return false;
}

// The format chunk; an extensible one names its real format in the first two
// bytes of its sub-format GUID.
bool ParseFormat(const unsigned char* body, std::size_t size, Format* format, std::string* problem)
{
    if (size < 16)
        return Fail(problem, "format chunk too short");
    format->found = true;
    format->tag = static_cast<std::uint16_t>(Little(body, 2));
    format->channels = static_cast<int>(Little(body + 2, 2));
    format->sampleRate = static_cast<long>(Little(body + 4, 4));
    format->blockAlign = static_cast<int>(Little(body + 12, 2));
    format->bitsPerSample = static_cast<int>(Little(body + 14, 2));
    if (format->tag == FORMAT_EXTENSIBLE)
    {
        if (size < 40)
            return Fail(problem, "extensible format chunk too short");
        format->tag = static_cast<std::uint16_t>(Little(body + 24, 2));
    }
    return true;
}

bool CheckFormat(const Format& format, std::string* problem)
{
    if (format.tag != FORMAT_PCM && format.tag != FORMAT_FLOAT)
        return Fail(problem, "not PCM or float audio");
    bool isFloat = format.tag == FORMAT_FLOAT;
    int bits = format.bitsPerSample;
    if (isFloat ? bits != 32 : (bits != 16 && bits != 24 && bits != 32))
        return Fail(problem, "unsupported sample size");
    if (format.channels < 1 || format.channels > CHANNELS_MAX)
        return Fail(problem, "implausible channel count");
    if (format.sampleRate < RATE_MIN || format.sampleRate > RATE_MAX)
        return Fail(problem, "implausible sample rate");
    if (format.blockAlign != format.channels * bits / 8)
        return Fail(problem, "inconsistent block size");
    return true;
}

float SampleAt(const unsigned char* at, int bits, bool isFloat)
{
    if (isFloat)
    {
        std::uint32_t raw = Little(at, 4);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        // Not-a-number and infinities would poison every sum after them.
        if (!(value >= -8.0f && value <= 8.0f))
            return 0.0f;
        return value;
    }
    std::uint32_t raw = Little(at, bits / 8);
    // Sign-extend through the top bits of a 32-bit word.
    std::int32_t value = static_cast<std::int32_t>(raw << (32 - bits));
    return static_cast<float>(value) / 2147483648.0f;
}

void MixDown(const unsigned char* data, std::size_t frames, const Format& format, std::vector<float>* mono)
{
    bool isFloat = format.tag == FORMAT_FLOAT;
    std::size_t sampleBytes = static_cast<std::size_t>(format.bitsPerSample / 8);
    std::size_t frameBytes = static_cast<std::size_t>(format.blockAlign);
    float scale = 1.0f / static_cast<float>(format.channels);
    mono->resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        const unsigned char* at = data + frame * frameBytes;
        float sum = 0;
        for (int channel = 0; channel < format.channels; ++channel)
            sum += SampleAt(at + static_cast<std::size_t>(channel) * sampleBytes, format.bitsPerSample, isFloat);
        (*mono)[frame] = sum * scale;
    }
}

} // namespace

bool ReadWavAudio(const unsigned char* bytes, std::size_t size, WavAudio* audio, std::string* problem)
{
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return Fail(problem, "not a WAV file");
    Format format;
    std::size_t at = 12;
    while (size - at >= 8)
    {
        const unsigned char* header = bytes + at;
        std::size_t chunkSize = Little(header + 4, 4);
        std::size_t available = size - at - 8;
        const unsigned char* body = header + 8;
        if (std::memcmp(header, "fmt ", 4) == 0)
        {
            if (format.found)
                return Fail(problem, "two format chunks");
            if (!ParseFormat(body, chunkSize < available ? chunkSize : available, &format, problem))
                return false;
        }
        else if (std::memcmp(header, "data", 4) == 0)
        {
            if (!format.found)
                return Fail(problem, "audio before its format");
            if (!CheckFormat(format, problem))
                return false;
            std::size_t length = chunkSize < available ? chunkSize : available;
            std::size_t frames = length / static_cast<std::size_t>(format.blockAlign);
            if (frames == 0)
                return Fail(problem, "no audio");
            audio->sampleRate = static_cast<int>(format.sampleRate);
            audio->channels = format.channels;
            audio->bitsPerSample = format.bitsPerSample;
            audio->isFloat = format.tag == FORMAT_FLOAT;
            MixDown(body, frames, format, &audio->mono);
            return true;
        }
        if (chunkSize > available)
            break;
        std::size_t step = chunkSize + (chunkSize & 1);
        if (step >= size - at - 8)
            break;
        at += 8 + step;
    }
    return Fail(problem, format.found ? "no audio chunk" : "no format chunk");
}

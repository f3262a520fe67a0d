// See wav_reader.h. Chunks are walked in order as their bytes arrive; an
// odd-sized chunk is followed by one pad byte, as RIFF lays them out. Only
// headers and at most one split frame are ever held between pieces, so no
// size in a header, however large it claims to be, makes the reader hold more.
#include "wav_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

const std::uint16_t FORMAT_PCM = 1;
const std::uint16_t FORMAT_FLOAT = 3;
const std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
const int CHANNELS_MAX = 64;
const int RATE_MIN = 8000;
const int RATE_MAX = 384000;
const std::size_t FORMAT_KEPT = 64;     // of the format chunk's body: all the fields read lie in it
const std::size_t BLOCK_FRAMES = 4096;  // frames handed to the sink at a time

std::uint32_t Little(const unsigned char* at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

struct Format
{
    std::uint16_t tag = 0;
    int channels = 0;
    long sampleRate = 0;
    int blockAlign = 0;
    int bitsPerSample = 0;
};

bool Fail(WavStream* stream, const char* reason)
{
    stream->problem = reason;
    stream->state = WAV_FAILED;
    return false;
}

// The format chunk; an extensible one names its real format in the first two
// bytes of its sub-format GUID.
bool ParseFormat(const unsigned char* body, std::size_t size, Format* format, const char** problem)
{
    if (size < 16)
    {
        *problem = "format chunk too short";
        return false;
    }
    format->tag = static_cast<std::uint16_t>(Little(body, 2));
    format->channels = static_cast<int>(Little(body + 2, 2));
    format->sampleRate = static_cast<long>(Little(body + 4, 4));
    format->blockAlign = static_cast<int>(Little(body + 12, 2));
    format->bitsPerSample = static_cast<int>(Little(body + 14, 2));
    if (format->tag == FORMAT_EXTENSIBLE)
    {
        if (size < 40)
        {
            *problem = "extensible format chunk too short";
            return false;
        }
        format->tag = static_cast<std::uint16_t>(Little(body + 24, 2));
    }
    return true;
}

const char* CheckFormat(const Format& format)
{
    if (format.tag != FORMAT_PCM && format.tag != FORMAT_FLOAT)
        return "not PCM or float audio";
    bool isFloat = format.tag == FORMAT_FLOAT;
    int bits = format.bitsPerSample;
    if (isFloat ? bits != 32 : (bits != 16 && bits != 24 && bits != 32))
        return "unsupported sample size";
    if (format.channels < 1 || format.channels > CHANNELS_MAX)
        return "implausible channel count";
    if (format.sampleRate < RATE_MIN || format.sampleRate > RATE_MAX)
        return "implausible sample rate";
    if (format.blockAlign != format.channels * bits / 8)
        return "inconsistent block size";
    return nullptr;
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

// Converts `frames` whole frames and hands them on.
void HandOn(WavStream* stream, const unsigned char* data, std::size_t frames, const WavSink& sink)
{
    std::size_t channels = static_cast<std::size_t>(stream->channels);
    std::size_t sampleBytes = static_cast<std::size_t>(stream->bitsPerSample / 8);
    while (frames > 0)
    {
        std::size_t count = std::min(frames, BLOCK_FRAMES);
        stream->block.resize(count * channels);
        for (std::size_t i = 0; i < count * channels; ++i)
            stream->block[i] = SampleAt(data + i * sampleBytes, stream->bitsPerSample, stream->isFloat);
        sink(stream->block.data(), count);
        stream->framesRead += count;
        data += count * channels * sampleBytes;
        frames -= count;
    }
}

void Expect(WavStream* stream, WavStreamState state, std::size_t wanted)
{
    stream->state = state;
    stream->pendingSize = 0;
    stream->pendingWanted = wanted;
}

// What follows a chunk's body: its pad byte if it has one, then the next chunk.
void EndChunk(WavStream* stream)
{
    if (stream->padded)
    {
        stream->padded = false;
        stream->left = 1;
        stream->state = WAV_SKIP;
        return;
    }
    Expect(stream, WAV_CHUNK_HEADER, 8);
}

bool StartChunk(WavStream* stream)
{
    const unsigned char* header = stream->pending;
    std::uint32_t size = Little(header + 4, 4);
    stream->left = size;
    stream->padded = (size & 1) != 0;
    if (std::memcmp(header, "fmt ", 4) == 0)
    {
        if (stream->formatFound)
            return Fail(stream, "two format chunks");
        Expect(stream, WAV_FORMAT_BODY, std::min<std::size_t>(size, FORMAT_KEPT));
        stream->formatFound = true;
        return size > 0 || Fail(stream, "format chunk too short");
    }
    if (std::memcmp(header, "data", 4) == 0)
    {
        if (!stream->formatFound)
            return Fail(stream, "audio before its format");
        if (stream->formatFault != nullptr)
            return Fail(stream, stream->formatFault);
        if (size < static_cast<std::uint32_t>(stream->blockAlign))
            return Fail(stream, "no audio");
        stream->dataBytes = size;
        Expect(stream, WAV_AUDIO, static_cast<std::size_t>(stream->blockAlign));
        return true;
    }
    stream->state = WAV_SKIP;
    if (size == 0)
        EndChunk(stream);
    return true;
}

bool FinishFormat(WavStream* stream)
{
    Format format;
    const char* problem = nullptr;
    if (!ParseFormat(stream->pending, stream->pendingSize, &format, &problem))
        return Fail(stream, problem);
    // Told only when audio follows, as a file without audio has a plainer fault.
    stream->formatFault = CheckFormat(format);
    if (stream->formatFault == nullptr)
    {
        stream->sampleRate = static_cast<int>(format.sampleRate);
        stream->channels = format.channels;
        stream->bitsPerSample = format.bitsPerSample;
        stream->isFloat = format.tag == FORMAT_FLOAT;
        stream->blockAlign = format.blockAlign;
    }
    stream->state = WAV_SKIP;
    if (stream->left == 0)
        EndChunk(stream);
    return true;
}

// Takes bytes into `pending` up to what is wanted; true once it is all there.
bool Gather(WavStream* stream, const unsigned char** bytes, std::size_t* size)
{
    std::size_t take = std::min(*size, stream->pendingWanted - stream->pendingSize);
    std::memcpy(stream->pending + stream->pendingSize, *bytes, take);
    stream->pendingSize += take;
    *bytes += take;
    *size -= take;
    return stream->pendingSize == stream->pendingWanted;
}

// The data chunk's bytes: a frame split between pieces is completed first,
// then all whole frames are converted straight from the piece.
void ReadAudio(WavStream* stream, const unsigned char** bytes, std::size_t* size, const WavSink& sink)
{
    std::size_t usable = static_cast<std::size_t>(std::min<unsigned long long>(*size, stream->left));
    std::size_t frameBytes = static_cast<std::size_t>(stream->blockAlign);
    const unsigned char* at = *bytes;
    std::size_t rest = usable;
    if (stream->pendingSize > 0)
    {
        std::size_t take = std::min(rest, frameBytes - stream->pendingSize);
        std::memcpy(stream->pending + stream->pendingSize, at, take);
        stream->pendingSize += take;
        at += take;
        rest -= take;
        if (stream->pendingSize == frameBytes)
        {
            HandOn(stream, stream->pending, 1, sink);
            stream->pendingSize = 0;
        }
    }
    std::size_t frames = rest / frameBytes;
    HandOn(stream, at, frames, sink);
    at += frames * frameBytes;
    rest -= frames * frameBytes;
    std::memcpy(stream->pending + stream->pendingSize, at, rest);
    stream->pendingSize += rest;
    stream->left -= usable;
    *bytes += usable;
    *size -= usable;
    if (stream->left == 0)
        stream->state = WAV_DONE;
}

} // namespace

bool PushWavBytes(WavStream* stream, const unsigned char* bytes, std::size_t size, const WavSink& sink)
{
    while (size > 0)
    {
        switch (stream->state)
        {
        case WAV_RIFF_HEADER:
            if (!Gather(stream, &bytes, &size))
                break;
            if (std::memcmp(stream->pending, "RIFF", 4) != 0 || std::memcmp(stream->pending + 8, "WAVE", 4) != 0)
                return Fail(stream, "not a WAV file");
            Expect(stream, WAV_CHUNK_HEADER, 8);
            break;
        case WAV_CHUNK_HEADER:
            if (Gather(stream, &bytes, &size) && !StartChunk(stream))
                return false;
            break;
        case WAV_FORMAT_BODY:
        {
            std::size_t before = size;
            bool complete = Gather(stream, &bytes, &size);
            stream->left -= before - size;
            if (complete && !FinishFormat(stream))
                return false;
            break;
        }
        case WAV_SKIP:
        {
            std::size_t skip = static_cast<std::size_t>(std::min<unsigned long long>(size, stream->left));
            bytes += skip;
            size -= skip;
            stream->left -= skip;
            if (stream->left == 0)
                EndChunk(stream);
            break;
        }
        case WAV_AUDIO:
            ReadAudio(stream, &bytes, &size, sink);
            break;
        case WAV_DONE:
            return true;
        case WAV_FAILED:
            return false;
        }
    }
    return stream->state != WAV_FAILED;
}

bool EndWavStream(WavStream* stream, std::string* problem)
{
    switch (stream->state)
    {
    case WAV_DONE:
        return true;
    case WAV_AUDIO:
        if (stream->framesRead > 0)
        {
            stream->state = WAV_DONE;
            return true;
        }
        Fail(stream, "no audio");
        break;
    case WAV_RIFF_HEADER:
        Fail(stream, "not a WAV file");
        break;
    case WAV_FORMAT_BODY:
    {
        Format format;
        const char* reason = nullptr;
        Fail(stream, ParseFormat(stream->pending, stream->pendingSize, &format, &reason) ? "no audio chunk" : reason);
        break;
    }
    case WAV_CHUNK_HEADER:
    case WAV_SKIP:
        Fail(stream, stream->formatFound ? "no audio chunk" : "no format chunk");
        break;
    case WAV_FAILED:
        break;
    }
    *problem = stream->problem;
    return false;
}

bool ReadWavAudio(const unsigned char* bytes, std::size_t size, WavAudio* audio, std::string* problem)
{
    WavStream stream;
    std::vector<float>& mono = audio->mono;
    PushWavBytes(&stream, bytes, size, [&stream, &mono](const float* interleaved, std::size_t frames) {
        std::size_t channels = static_cast<std::size_t>(stream.channels);
        float scale = 1.0f / static_cast<float>(channels);
        for (std::size_t frame = 0; frame < frames; ++frame)
        {
            float sum = 0;
            for (std::size_t channel = 0; channel < channels; ++channel)
                sum += interleaved[frame * channels + channel];
            mono.push_back(sum * scale);
        }
    });
    if (!EndWavStream(&stream, problem))
    {
        mono.clear();
        return false;
    }
    audio->sampleRate = stream.sampleRate;
    audio->channels = stream.channels;
    audio->bitsPerSample = stream.bitsPerSample;
    audio->isFloat = stream.isFloat;
    return true;
}

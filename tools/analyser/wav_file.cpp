// See wav_file.h. Chunks are walked in order; an odd-sized chunk is followed
// by one pad byte, as RIFF lays them out.
#include "wav_file.h"

#include <cstdint>

namespace {

// Turns the bytes of a WAV file into one float per frame, the average of its channels. ReadPcmWav
// checks the 12-byte header, then walks the chunks, keeping the latest format until the first data
// chunk settles the result. MixDown relies on the checks made there, and Fail pairs each reason
// with the false that is returned.
const std::uint16_t FORMAT_PCM = 1;
const std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// Does no bounds check, so callers make sure that `size` bytes exist at `at`. Bytes 44 AC 00 00
// give 0xAC44, which is 44100.
std::uint32_t ReadLittle(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // Starts at the highest byte. The unsigned cast keeps bytes from 0x80 up from spreading sign
    // bits over the value.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct Format
{
    bool found;
    std::uint16_t tag;
    int channels;
    int sampleRate;
    int bitsPerSample;
};

bool Fail(std::string* problem, const char* reason)
{
    *problem = reason;
    return false;
}

// `size` is in bytes, and `channels` must be at least 1 because it divides.
void MixDown(const std::string& bytes, std::size_t at, std::size_t size, int channels, std::vector<float>* mono)
{
    std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    // Rounds down, so an incomplete last frame is dropped: 10 bytes of stereo make 2 frames.
    std::size_t frames = size / frameBytes;
    mono->resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel)
        {
            std::size_t offset = at + frame * frameBytes + static_cast<std::size_t>(channel) * 2;
            // The signed cast restores negative samples: bytes 00 80 read as 32768, become -32768
            // and scale to -1.
            sum += static_cast<float>(static_cast<std::int16_t>(ReadLittle(bytes, offset, 2))) / 32768.0f;
        }
        (*mono)[frame] = sum / static_cast<float>(channels);
    }
}

} // namespace

bool ReadPcmWav(const std::string& bytes, WavAudio* audio, std::string* problem)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return Fail(problem, "not a WAV file");
    Format format = {};
    std::size_t at = 12;
    // A chunk header takes 8 bytes; with fewer left, the reads below would pass the end and
    // `available` would wrap.
    while (at + 8 <= bytes.size())
    {
        std::string id = bytes.substr(at, 4);
        std::size_t size = ReadLittle(bytes, at + 4, 4);
        std::size_t body = at + 8;
        std::size_t available = bytes.size() - body;
        if (id == "fmt ")
        {
            // Tests the stated size and the bytes present, since the last field read ends 16 bytes
            // into the body.
            if (size < 16 || available < 16)
                return Fail(problem, "format chunk too short");
            format.found = true;
            format.tag = static_cast<std::uint16_t>(ReadLittle(bytes, body, 2));
            format.channels = static_cast<int>(ReadLittle(bytes, body + 2, 2));
            format.sampleRate = static_cast<int>(ReadLittle(bytes, body + 4, 4));
            format.bitsPerSample = static_cast<int>(ReadLittle(bytes, body + 14, 2));
        }
        else if (id == "data")
        {
            if (!format.found)
                return Fail(problem, "audio before its format");
            if ((format.tag != FORMAT_PCM && format.tag != FORMAT_EXTENSIBLE) || format.bitsPerSample != 16)
                return Fail(problem, "not 16-bit PCM");
            if (format.channels < 1 || format.sampleRate < 8000)
                return Fail(problem, "implausible format");
            // A file cut short keeps the audio it has.
            std::size_t length = size < available ? size : available;
            audio->sampleRate = format.sampleRate;
            audio->channels = format.channels;
            MixDown(bytes, body, length, format.channels, &audio->mono);
            // Less than one whole frame leaves nothing, such as 3 bytes of stereo. The rate and
            // channel count are already set by then.
            if (audio->mono.empty())
                return Fail(problem, "no audio");
            return true;
        }
        if (size > available)
            break;
        // With a body at 20 and a size of 5, the next header is at 26.
        at = body + size + (size & 1);
    }
    return Fail(problem, "no audio");
}

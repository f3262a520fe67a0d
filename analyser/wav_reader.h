// Reading the audio of a RIFF WAVE file (plain or extensible): 16-, 24- and
// 32-bit integer PCM and 32-bit float, any channel count. The reader is fed
// the file's bytes in pieces of any size as they are read, and hands on whole
// frames of samples as soon as it has them, so a track of any length passes
// through a fixed amount of memory. Window-free; it never reads past the
// bytes handed in.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Whole frames of interleaved samples, full scale -1 .. 1.
typedef std::function<void(const float* interleaved, std::size_t frames)> WavSink;

enum WavStreamState
{
    WAV_RIFF_HEADER,  // the file's first 12 bytes
    WAV_CHUNK_HEADER, // a chunk's id and size
    WAV_FORMAT_BODY,  // the format chunk's body
    WAV_SKIP,         // a chunk (or pad byte) the reader has no use for
    WAV_AUDIO,        // the data chunk
    WAV_DONE,         // the data chunk has ended; the rest of the file is ignored
    WAV_FAILED
};

struct WavStream
{
    // The format, valid from the first frame handed on.
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    unsigned long long dataBytes = 0; // the data chunk's size as its header says
    unsigned long long framesRead = 0;

    WavStreamState state = WAV_RIFF_HEADER;
    std::string problem;
    unsigned char pending[256]; // a header, or a frame, split between pieces
    std::size_t pendingSize = 0;
    std::size_t pendingWanted = 12;
    unsigned long long left = 0; // bytes left of the current chunk's body
    bool padded = false;         // an odd-sized chunk is followed by a pad byte
    bool formatFound = false;
    const char* formatFault = nullptr; // told only if audio follows the format
    int blockAlign = 0;
    std::vector<float> block; // frames converted for the sink
};

// Feeds the next `size` bytes of the file. False once the file is known to be
// unusable, with the reason in stream->problem; later pieces are ignored.
bool PushWavBytes(WavStream* stream, const unsigned char* bytes, std::size_t size, const WavSink& sink);
// At the end of the file: true when audio was read, else false with the
// reason in `problem` (a short phrase for the report). A data chunk cut short
// keeps the whole frames it has.
bool EndWavStream(WavStream* stream, std::string* problem);

struct WavAudio
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    std::vector<float> mono; // the channels' mean, full scale -1 .. 1
};

// A whole file in memory, mixed down to one channel. False, with the reason
// in `problem`, for anything but a WAV file of a supported sample format with
// audio in it.
bool ReadWavAudio(const unsigned char* bytes, std::size_t size, WavAudio* audio, std::string* problem);

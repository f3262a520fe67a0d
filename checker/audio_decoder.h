// Decoding the audio of any file a music library holds through the FFmpeg
// libraries, block by block, to interleaved float samples (full scale -1 .. 1)
// for the engine. Only the bytes of the one file are read: demuxers that would
// open further files or addresses (playlists, references inside a container)
// are refused, and only the audio containers a library holds are probed.
#pragma once

#include "track_analysis.h"

#include <cstddef>
#include <functional>
#include <string>

struct DecodedStream
{
    std::string container;  // the demuxer's name: "flac", "mov,mp4,m4a,3gp,3g2,mj2", ...
    std::string codec;      // "flac", "alac", "mp3", "pcm_s16le", ...
    bool lossyCodec = false; // the codec can only code lossily (MP3, AAC, Vorbis, Opus, ...)
    AudioFormat format;
    long long expectedFrames = 0; // from the container's header; 0 when it does not say
    long long bitRate = 0;        // bits per second, as the stream or container says; 0 when neither does
};

// `start` learns the stream before any audio is decoded and returns whether
// its samples are wanted; `block` then receives them, a decoded frame at a
// time (the block is the decoder's own, never the whole track).
struct DecodeSink
{
    std::function<bool(const DecodedStream&)> start;
    std::function<void(const float* interleaved, std::size_t frames)> block;
};

struct DecodeOutcome
{
    bool opened = false;     // a stream was found and `start` was told of it
    std::string problem;     // why the file could not be read whole; empty when it was
    DecodedStream stream;
    long long framesDecoded = 0;
};

DecodeOutcome DecodeAudioFile(const std::string& path, const DecodeSink& sink);
// The same from bytes in memory (the fuzzer's entry).
DecodeOutcome DecodeAudioBytes(const unsigned char* bytes, std::size_t size, const DecodeSink& sink);

// The FFmpeg libraries print their complaints on standard error; the checker
// gives each file's problem in its row instead. Called once at start.
void SilenceDecoderLog();

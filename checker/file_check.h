// The whole check of one library file: decode it (or read it with the
// engine's own WAV reader where that takes it), feed the engine in blocks,
// and, when a report is wanted, draw its spectrogram. A pure function of the
// file; one worker does all of it.
#pragma once

#include "track_analysis.h"

#include <string>

enum CheckKind
{
    CHECK_GENUINE,     // judged lossless from the start (CDDA)
    CHECK_LOSSY,       // judged to have been through a lossy codec
    CHECK_LOSSY_CODEC, // the file itself is coded lossily (MP3, AAC, Vorbis, Opus, ...)
    CHECK_UNQUALIFIED, // read, but not judged (too short, silent, unusual sample rate, too few frames to test)
    CHECK_UNREADABLE   // could not be read whole: empty, truncated, damaged, not audio
};

struct FileCheck
{
    std::string path;        // as found, in the file system's bytes
    CheckKind kind = CHECK_UNREADABLE;
    std::string reason;      // why it is unreadable or unqualified
    std::string container;
    std::string codec;
    AudioFormat format;      // as read; sampleRate 0 when unknown, bitsPerSample 0 for lossy codecs
    double seconds = -1;     // the length, when known
    bool analysed = false;   // `analysis` holds the engine's measures
    TrackAnalysis analysis;
    // A lossily coded file's own bitrate (one value), or the engine's estimate
    // for audio judged to have been an MP3 (perhaps a range).
    BitrateEstimate bitrate;
    std::string picture;     // the spectrogram's file name inside the report folder; empty if none
    std::string thumbnail;
};

struct CheckSettings
{
    std::string pictureFolder; // where spectrograms go; empty for none
    std::string pictureStem;   // file name stem for this file's pictures
};

FileCheck CheckFile(const std::string& path, const CheckSettings& settings);

// The kind's fixed name in every output: "genuine", "lossy", "lossy-codec",
// "unqualified", "unreadable".
const char* CheckKindName(CheckKind kind);

// The whole analysis of one track, from the bytes of its WAV file to the
// measures and the verdict, and the report that shows them. Window-free: the
// programs around it only read the file and print.
#pragma once

#include "band_edge.h"
#include "bitrate_estimate.h"
#include "codec_grid.h"
#include "level_steps.h"
#include "mp2_bitrate.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

enum SourceKind
{
    SOURCE_UNQUALIFIED,
    SOURCE_CDDA,
    SOURCE_LOSSY
};

struct TrackAnalysis
{
    std::string problem; // why the track could not be judged; empty when it was
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    double seconds = 0;
    BandEdge edge;
    GridResult mp3;
    GridResult mp2;
    GridResult aac;
    GridResult vorbis;
    GridResult opus;     // measured on 48 kHz tracks only
    std::string family;  // the codec family believed in
    BitrateEstimate bitrate; // for an MP3 family: from its quantised lines or its band edge; for MP2: the counted one
    bool bitrateFromLines = false; // an MP3's bitrate is from its quantised lines (mp3Bits), not its band edge
    Mp3Bits mp3Bits;         // for an MP3 family: what its granules spend
    Mp2Bitrate mp2Bitrate;   // for an MP2 family: what its frames spend
    bool bandLimited = false; // a steady wall below the top of the band, and no codec grid
    int readAtRate = 0;       // the rate the measures were made at, when not the track's own
    int readings = 1;         // time bases the track was read on (its threshold rises with them)
    int snippetsKept = 0;     // stretches of the track the measures were made on
    int snippetsUsable = 0;   // ... of which fit for the codec tests
    LevelSteps levelSteps;    // the level stepped per block, if it was
    SourceKind kind = SOURCE_UNQUALIFIED;
    int probability = 0; // per cent, for the verdict's kind
};

// The track's sample format, as its reader (our WAV reader, or a decoder
// outside the engine) found it.
struct AudioFormat
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0; // of the source format: 16, 24, 32 ...
    bool isFloat = false;
};

// Streaming analysis: the audio is fed in blocks of interleaved samples, full
// scale -1 .. 1, and never needs to be held whole by the caller.
// `expectedFrames` is the track's length in frames when known (0 if not): it
// lets the whole-track pass spread what it keeps evenly.
struct TrackAnalyser;
struct TrackAnalyserDeleter
{
    void operator()(TrackAnalyser* analyser) const;
};
typedef std::unique_ptr<TrackAnalyser, TrackAnalyserDeleter> TrackAnalyserHandle;

TrackAnalyserHandle StartTrackAnalysis(const AudioFormat& format, long long expectedFrames);
void FeedTrackAudio(TrackAnalyser* analyser, const float* interleaved, std::size_t frames);
// Ends the track: the codec tests and the verdict. `progress` receives the per
// cent done of this last stage, rising, 0 .. 100.
TrackAnalysis FinishTrackAnalysis(TrackAnalyser* analyser, const std::function<void(int)>& progress);

// The whole analysis of a WAV file read in blocks: `read` fills up to `size`
// bytes and returns how many, 0 at the end of the file, -1 on a read error.
// `progress` receives the per cent done, rising, 0 .. 100.
TrackAnalysis AnalyseWavFile(const std::function<long(unsigned char* bytes, std::size_t size)>& read,
                             const std::function<void(int)>& progress);

// The whole analysis of a WAV file's bytes in memory. `progress` receives the per cent
// done, rising, 0 .. 100.
TrackAnalysis AnalyseTrack(const unsigned char* bytes, std::size_t size, const std::function<void(int)>& progress);

// The report's lines, each ending in a line feed: banner, file, measures,
// and exactly one verdict line.
std::string FormatReport(const std::string& shownPath, const TrackAnalysis& analysis);
// One line of the raw evidence the verdict was drawn from, for the accuracy
// benchmark and the fit of the verdict (tools/fit_verdict.py): per family the
// frames tested and passed, and the band edge's wall. Never part of the
// report the runner relays.
std::string FormatEvidence(const TrackAnalysis& analysis);

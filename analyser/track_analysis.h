// The whole analysis of one track, from the bytes of its WAV file to the
// measures and the verdict, and the report that shows them. Window-free: the
// programs around it only read the file and print.
#pragma once

#include "band_edge.h"
#include "codec_grid.h"

#include <cstddef>
#include <functional>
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
    GridResult aac;
    GridResult vorbis;
    std::string family;  // the codec family believed in
    SourceKind kind = SOURCE_UNQUALIFIED;
    int probability = 0; // per cent, for the verdict's kind
};

// `progress` receives the per cent done, rising, 0 .. 100.
TrackAnalysis AnalyseTrack(const unsigned char* bytes, std::size_t size, const std::function<void(int)>& progress);

// The report's lines, each ending in a line feed: banner, file, measures,
// and exactly one verdict line.
std::string FormatReport(const std::string& shownPath, const TrackAnalysis& analysis);

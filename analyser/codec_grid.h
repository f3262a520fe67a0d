// The grid test: a lossy codec quantises its transform's coefficients, and many
// of them to exactly zero. Re-analysed with the same transform at the
// encoder's frame alignment, the decoded audio gives those zeros back (up to
// the output's rounding noise); at any other alignment, and for audio that
// never went through the codec, no alignment is special. The test finds the
// alignment with the most near-zero coefficients on a few frames, then counts
// again on other frames at that alignment and at reference alignments, so the
// score is not inflated by the search: it is the excess of near-zero
// coefficients in standard deviations of the reference share. Window-free.
#pragma once

#include <string>
#include <vector>

struct GridFamily
{
    std::string name;          // for the report: "MP3", "AAC", ...
    std::vector<float> window; // 2N values; the hop (frame length) is N
    // Coefficients under this share of the frame's band RMS count as zero as
    // well: for a family whose filterbank is only approximated, zeros come
    // back as deep valleys rather than the rounding noise.
    double relativeFloor;
};

struct GridResult
{
    bool measured = false;
    int offset = 0;            // the best alignment, 0 .. N-1
    double zeroShare = 0;      // near-zero share there
    double referenceShare = 0; // near-zero share at the reference alignments
    double score = 0;          // excess in standard deviations
};

// `absoluteFloor` is the level under which a coefficient is taken for zero
// (about 3.5 times the rounding noise of the file's sample format); only bins
// below `edgeHz` are counted.
GridResult MeasureGrid(const std::vector<float>& samples, int sampleRate, const GridFamily& family, double edgeHz,
                       double absoluteFloor);

// Listening for the low-pass of a lossy MPEG encoder: how much of the band
// from 16 kHz up is missing from a track's average spectrum. Window-free,
// tested natively as well.
#pragma once

#include <functional>
#include <vector>

struct UpperBandMeasure
{
    bool measured;       // false: too short, silent, or sampled too low
    double missingShare; // 0..1: share of the band 16-20 kHz with no content
    double cutoffHz;     // highest frequency that still has content
};

enum SourceKind
{
    SOURCE_UNKNOWN,
    SOURCE_CDDA,
    SOURCE_MPEG,
};

struct SourceJudgement
{
    SourceKind kind;
    int probability; // per cent, 50..100 for CDDA and MPEG
};

// Averages the power spectrum of the track; `progress` hears the per cent
// done as the work goes on.
UpperBandMeasure MeasureUpperBand(const std::vector<float>& mono, int sampleRate,
                                  const std::function<void(int)>& progress);

// Mostly missing: MPEG; mostly there: CDDA; the probability grows with how
// clear the measure is.
SourceJudgement JudgeSource(const UpperBandMeasure& measure);

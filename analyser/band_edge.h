// The band edge and how it behaves over time. A lossy encoder's low-pass
// leaves a brick wall at the same frequency in every frame, with nothing but
// the output's rounding noise above it; MP3 encoders short of bits also drop
// the top scale-factor band (above about 16 kHz) granule by granule, so the
// top band switches on and off every 576 samples. Genuine recordings roll off
// gradually or wherever their instruments do. Window-free.
#pragma once

#include <functional>
#include <vector>

struct BandEdge
{
    bool measured = false;
    double edgeHz = 0;       // where the mean spectrum falls the most; the top of the band if it never falls
    double dropDb = 0;       // how far it falls across the edge (within 1 kHz either side)
    double steadyShare = 0;  // share of loud frames whose own spectrum falls at the same edge
    double floorDb = 0;      // level above the edge relative to below it, in the loud frames
    double switchingRate = 0; // share of granule steps on which the band just under the edge turns on or off
};

// `progress` is told the per cent done of this measure (0 .. 100).
BandEdge MeasureBandEdge(const std::vector<float>& samples, int sampleRate, const std::function<void(int)>& progress);
// The same over separate stretches of one track (granules never straddle two).
BandEdge MeasureBandEdgeOfStretches(const std::vector<std::vector<float>>& stretches, int sampleRate,
                                    const std::function<void(int)>& progress);

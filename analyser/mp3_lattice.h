// The quantiser of MPEG-1 Layer III. Every line of a scale-factor band comes
// back from the decoder as sign(q) * |q|^(4/3) * A, with q an integer and one
// A (2 to the power k / 4, from the global gain and the band's scale factor)
// for the whole band and granule. Re-analysed at the codec's alignment, the
// decoded audio gives those values back up to the output's rounding, so a
// band's lines lie on that lattice even where few of them are zero (high
// bitrates, the quiet low-frequency decay of a drum): audio that never met
// the codec, or the same audio at another alignment, fits one only by rare
// chance. Window-free.
#pragma once

// Scale-factor bands of a long block: MP3_LONG_BANDS bands, their edges in
// lines (MP3_LONG_BANDS + 1 values, 0 .. 576), for MPEG-1's three rates;
// nullptr for any other rate.
const int MP3_LONG_BANDS = 22;
const int* Mp3LongBandEdges(int sampleRate);

// Whether `count` lines lie on one lattice +-|q|^(4/3) * A. `noise` is the
// standard deviation of the output's rounding in the lines. A line is
// tested where a tenth of the lattice's spacing (a tenth of A for a zero)
// is at least four such deviations, and left out elsewhere: at a small A a
// high bitrate's large |q| are still told apart, its small ones are not. The
// band's peak must be tested; every tested line must lie within a tenth of
// the spacing of its point; the different |q| (zero included) must be at
// least three, and so many tested lines off zero that random values would
// fit one of the lattices tried at most about once in twenty bands: the more
// levels the band's peak allows, the more lines it takes.
bool OnMp3Lattice(const float* values, int count, double noise);
// The same, giving the |q| of the band's peak on the lattice found (its step
// A is then the peak over |q|^(4/3)), or 0 when the band is on none.
int Mp3LatticeLevel(const float* values, int count, double noise);

// See mp3_lattice.h.
#include "mp3_lattice.h"

#include <algorithm>
#include <cmath>

namespace {

// ISO/IEC 11172-3, the long blocks' scale-factor band table.
const int EDGES_32000[MP3_LONG_BANDS + 1] = {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
                                             82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576};
const int EDGES_44100[MP3_LONG_BANDS + 1] = {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
                                             74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576};
const int EDGES_48000[MP3_LONG_BANDS + 1] = {0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
                                             72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576};

// A line fits when |q| itself (the value's 3/4 power in units of A^(3/4))
// lies within this of an integer: in the values, a tenth of the spacing of
// the lattice's points there, which is A * 4/3 * |q|^(1/3).
const double TOLERANCE = 0.1;
// A zero fits when the value is within this share of A.
const double ZERO_REACH = 0.1;
// A line is tested only where its tolerance is at least this many standard
// deviations of the output's rounding: elsewhere the noise, not the lattice,
// would decide, and the line is left out (it neither fits nor fails).
const double NOISE_MARGIN = 4;
// The largest |q| tried for the band's peak.
const int LEVEL_CAP = 256;
// How often random values may fit some lattice tried.
const double CHANCE_PER_BAND = 0.05;
const int MAX_LINES = 576;
// Distinct |q| told apart: all the test asks for.
const int DISTINCT = 3;

// |value|^(3/4), the unit in which the lattice is evenly spaced.
double ThreeQuarterPower(double magnitude)
{
    return std::sqrt(magnitude * std::sqrt(magnitude));
}

long Nearest(double units)
{
    return static_cast<long>(units + 0.5);
}

// Per |q| = n of the band's peak (1 .. LEVEL_CAP): n and n^4 as floats, for
// the loop over every n; n^(4/3), the peak in units of A; and how many tested
// values off zero (besides the peak) a lattice must hold so that one of n
// candidate lattices fits random values at most CHANCE_PER_BAND of the time
// (each fits one with chance 2 TOLERANCE).
struct LevelTable
{
    float n[LEVEL_CAP + 1];
    float fourth[LEVEL_CAP + 1];
    double peakInSteps[LEVEL_CAP + 1];
    int nonzeroNeeded[LEVEL_CAP + 1];
};

const LevelTable& Levels()
{
    static const LevelTable table = [] {
        LevelTable made{};
        for (int n = 1; n <= LEVEL_CAP; ++n)
        {
            double real = n;
            made.n[n] = static_cast<float>(real);
            made.fourth[n] = static_cast<float>(real * real * real * real);
            made.peakInSteps[n] = std::pow(real, 4.0 / 3.0);
            made.nonzeroNeeded[n] = static_cast<int>(std::ceil(std::log(real / CHANCE_PER_BAND) / std::log(1 / (2 * TOLERANCE))));
        }
        return made;
    }();
    return table;
}

} // namespace

const int* Mp3LongBandEdges(int sampleRate)
{
    switch (sampleRate)
    {
    case 32000:
        return EDGES_32000;
    case 44100:
        return EDGES_44100;
    case 48000:
        return EDGES_48000;
    default:
        return nullptr;
    }
}

bool OnMp3Lattice(const float* values, int count, double noise)
{
    return Mp3LatticeLevel(values, count, noise) > 0;
}

int Mp3LatticeLevel(const float* values, int count, double noise)
{
    if (count < 2 || count > MAX_LINES || !(noise > 0))
        return 0;
    int top = 0;
    for (int i = 1; i < count; ++i)
        if (std::fabs(values[i]) > std::fabs(values[top]))
            top = i;
    double peak = std::fabs(static_cast<double>(values[top]));
    // The peak sets the lattice, A = peak / n^(4/3) for its |q| = n, and must
    // be tested itself: TOLERANCE * A * 4/3 * n^(1/3) >= NOISE_MARGIN * noise,
    // that is n <= peak * 4/3 * TOLERANCE / (NOISE_MARGIN * noise).
    double reach = 4.0 / 3.0 * TOLERANCE / (NOISE_MARGIN * noise); // per unit of value
    int levels = static_cast<int>(std::min<double>(LEVEL_CAP, std::floor(peak * reach)));
    if (levels < 2)
        return 0;
    const LevelTable& table = Levels();
    int needed = table.nonzeroNeeded[levels];
    if (needed >= count)
        return 0;
    // Another line is tested where its |q| = u has TOLERANCE * A * 4/3 *
    // u^(1/3) >= NOISE_MARGIN * noise, that is u >= (n^(4/3) / (peak *
    // reach))^3 = n^4 * perPeakCube; lines under that are left out. Lines
    // that are zero on every lattice tried always fit and are left out too,
    // and so is a band with too few others. In units of the 3/4 power the
    // lattice is evenly spaced: |q| = root / A^(3/4).
    double perPeakCube = 1 / (peak * reach * peak * reach * peak * reach);
    double alwaysZero = ZERO_REACH * peak / table.peakInSteps[levels];
    float roots[MAX_LINES];
    int tried = 0;
    bool zeros = false;
    for (int i = 0; i < count; ++i)
    {
        double magnitude = std::fabs(static_cast<double>(values[i]));
        if (i == top)
            continue;
        if (magnitude <= alwaysZero)
            zeros = true;
        else
            roots[tried++] = static_cast<float>(magnitude);
    }
    if (tried < needed)
        return 0;
    // The two largest first: they fail most lattices at once. Their roots
    // now, the others' only for a lattice they leave standing.
    for (int first = 0; first < 2; ++first)
    {
        int largest = first;
        for (int i = first + 1; i < tried; ++i)
            largest = roots[i] > roots[largest] ? i : largest;
        std::swap(roots[first], roots[largest]);
        roots[first] = static_cast<float>(ThreeQuarterPower(roots[first]));
    }
    static const double zeroRoot = std::pow(ZERO_REACH, 0.75);
    // A zero is tested where ZERO_REACH * A >= NOISE_MARGIN * noise, that is
    // for n up to zeroLevels.
    double zeroPeakInSteps = peak * ZERO_REACH / (NOISE_MARGIN * noise);
    int zeroLevels = 0;
    while (zeroLevels < levels && table.peakInSteps[zeroLevels + 1] <= zeroPeakInSteps)
        ++zeroLevels;
    double peakRoot = ThreeQuarterPower(peak);
    double perPeak = 1 / peakRoot;
    // The two largest lines alone first, for every n at once (a loop the
    // compiler runs four n at a time): nearly every n fails there, and only
    // the rest are tried on every line. This is the MP3 test's innermost
    // loop. n = 1 cannot give three different |q|.
    const float toleranceF = static_cast<float>(TOLERANCE);
    const float perPeakCubeF = static_cast<float>(perPeakCube);
    int firstFits[LEVEL_CAP + 1];
    for (int n = 2; n <= levels; ++n)
        firstFits[n] = 1;
    for (int first = 0; first < 2; ++first)
    {
        const float perN = static_cast<float>(roots[first] * perPeak);
        for (int n = 2; n <= levels; ++n)
        {
            float units = table.n[n] * perN;
            float off = std::fabs(units - static_cast<float>(static_cast<int>(units + 0.5f)));
            // Under 0.5 it may be a zero to test: the loop below sees to it.
            firstFits[n] &= (units < 0.5f) | (units < table.fourth[n] * perPeakCubeF) | (off <= toleranceF);
        }
    }
    int standing = 0;
    for (int n = 2; n <= levels; ++n)
        standing += firstFits[n];
    if (standing == 0)
        return 0;
    for (int i = 2; i < tried; ++i)
        roots[i] = static_cast<float>(ThreeQuarterPower(roots[i]));
    for (int n = 2; n <= levels; ++n)
    {
        if (!firstFits[n])
            continue;
        double perUnit = n * perPeak;
        double least = static_cast<double>(table.fourth[n]) * perPeakCube; // the least |q| tested
        bool testZeros = n <= zeroLevels;
        int nonzero = 0;
        long seen[DISTINCT] = {n, 0, 0};
        int distinct = zeros && testZeros ? 2 : 1;
        int i = 0;
        for (; i < tried; ++i)
        {
            double units = roots[i] * perUnit;
            long multiple = 0;
            if (units < 0.5)
            {
                if (!testZeros)
                    continue;
                if (units > zeroRoot)
                    break;
            }
            else
            {
                if (units < least)
                    continue;
                multiple = Nearest(units);
                if (std::fabs(units - static_cast<double>(multiple)) > TOLERANCE)
                    break;
                ++nonzero;
            }
            if (distinct < DISTINCT && std::find(seen, seen + distinct, multiple) == seen + distinct)
                seen[distinct++] = multiple;
        }
        if (i == tried && nonzero >= needed && distinct >= DISTINCT)
            return n;
    }
    return 0;
}

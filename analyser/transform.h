// The transforms the measures are made with: a complex FFT for lengths of the
// form 2^a * 3^b * 5^c (the codecs' frame lengths are all of that form: Opus's
// 960 has the 5), and the MDCT that MPEG audio, AAC, Vorbis and Opus code
// their spectra with. Window-free;
// each plan is made once and reused, no global state.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

typedef std::complex<float> Complex;

// A Stockham FFT: one pass per factor of the size (4, 2, 3 or 5), each from one
// buffer to the other, so that no pass reorders the data and the inner loops
// run over contiguous values.
struct FftPlan
{
    std::size_t size = 0;
    std::vector<std::size_t> radices;  // the factors, in the order of the passes
    std::vector<Complex> twiddles;     // each pass's, one after another
    std::vector<Complex> scratch;
};

// False when `size` is not 2^a * 3^b * 5^c.
bool MakeFftPlan(std::size_t size, FftPlan* plan);
// In place, unnormalised forward transform of plan.size values.
void RunFft(FftPlan* plan, Complex* data);

// MDCT of 2N windowed input samples to N coefficients, scaled so that the
// transform with a Princen-Bradley window is orthonormal:
//   X[k] = sqrt(2/N) * sum_n w[n] x[n] cos(pi/N (n + 1/2 + N/2)(k + 1/2))
struct MdctPlan
{
    std::size_t half = 0;         // N
    std::vector<float> window;    // 2N values
    std::vector<Complex> preRotate;  // N/2 values each
    std::vector<Complex> postRotate;
    std::vector<float> folded;    // N values
    std::vector<Complex> buffer;  // N/2 values
    FftPlan fft;
};

bool MakeMdctPlan(const std::vector<float>& window, MdctPlan* plan);
void RunMdct(MdctPlan* plan, const float* input, float* coefficients);

// Window shapes of the codecs, each 2N long and meeting w[n]^2 + w[n+N]^2 = 1.
std::vector<float> SineWindow(std::size_t half);
// AAC's Kaiser-Bessel-derived window (alpha 4 for the long block).
std::vector<float> KbdWindow(std::size_t half, double alpha);
// Vorbis: sin(pi/2 * sin^2(pi (n + 1/2) / 2N)).
std::vector<float> VorbisWindow(std::size_t half);
// Opus's CELT layer: a low-overlap window, Vorbis's shape over `overlap`
// samples at each end of the frame's N + overlap, flat between and zero
// outside (RFC 6716, 4.3.7), in 2N values centred like the others.
std::vector<float> CeltWindow(std::size_t half, std::size_t overlap);
// The modified Bessel function I0, by its power series (the Kaiser window's).
double BesselI0(double x);

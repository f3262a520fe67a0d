// See transform.h. The FFT makes one Stockham pass per factor of its size;
// the MDCT folds its 2N inputs to N and takes a DCT-IV through an FFT of N/2
// complex points between two rotations. Complex products are written out:
// std::complex's own checks every product for infinities, which the
// transforms never meet. (The recursive FFT before this one took about two
// thirds of the engine's time; this one is about twice as fast.)
#include "transform.h"

#include <cmath>
#include <utility>

namespace {

const double PI = 3.14159265358979323846;

inline Complex Times(Complex a, Complex b)
{
    return Complex(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// a * -i
inline Complex TimesMinusI(Complex a)
{
    return Complex(a.imag(), -a.real());
}

// One pass of radix p over sub-transforms of `length` points, `stride`
// interleaved ones of each: for each position j of the first length / p and
// each q, the p values length / p apart go through a DFT of p points, and
// output k, times exp(-2 pi i j k / length), lands at p j + k. One function
// per radix, so that the loop over q holds no branch and vectorises.
void Radix4(std::size_t m, std::size_t stride, const Complex* twiddles, const Complex* __restrict x, Complex* __restrict y)
{
    for (std::size_t j = 0; j < m; ++j)
    {
        const Complex w0 = twiddles[3 * j], w1 = twiddles[3 * j + 1], w2 = twiddles[3 * j + 2];
        const Complex* in = x + stride * j;
        Complex* out = y + stride * 4 * j;
        std::size_t quarter = stride * m;
        for (std::size_t q = 0; q < stride; ++q)
        {
            Complex a0 = in[q], a1 = in[q + quarter], a2 = in[q + 2 * quarter], a3 = in[q + 3 * quarter];
            Complex s02 = a0 + a2, d02 = a0 - a2, s13 = a1 + a3, d13 = TimesMinusI(a1 - a3);
            out[q] = s02 + s13;
            out[q + stride] = Times(d02 + d13, w0);
            out[q + 2 * stride] = Times(s02 - s13, w1);
            out[q + 3 * stride] = Times(d02 - d13, w2);
        }
    }
}

void Radix2(std::size_t m, std::size_t stride, const Complex* twiddles, const Complex* __restrict x, Complex* __restrict y)
{
    for (std::size_t j = 0; j < m; ++j)
    {
        const Complex w0 = twiddles[j];
        const Complex* in = x + stride * j;
        Complex* out = y + stride * 2 * j;
        std::size_t half = stride * m;
        for (std::size_t q = 0; q < stride; ++q)
        {
            Complex a0 = in[q], a1 = in[q + half];
            out[q] = a0 + a1;
            out[q + stride] = Times(a0 - a1, w0);
        }
    }
}

void Radix3(std::size_t m, std::size_t stride, const Complex* twiddles, const Complex* __restrict x, Complex* __restrict y)
{
    const Complex r3(-0.5f, -0.86602540378f); // exp(-2 pi i / 3)
    for (std::size_t j = 0; j < m; ++j)
    {
        const Complex w0 = twiddles[2 * j], w1 = twiddles[2 * j + 1];
        const Complex* in = x + stride * j;
        Complex* out = y + stride * 3 * j;
        std::size_t third = stride * m;
        for (std::size_t q = 0; q < stride; ++q)
        {
            Complex a0 = in[q], a1 = in[q + third], a2 = in[q + 2 * third];
            Complex b1 = a0 + Times(a1, r3) + Times(a2, std::conj(r3));
            Complex b2 = a0 + Times(a1, std::conj(r3)) + Times(a2, r3);
            out[q] = a0 + a1 + a2;
            out[q + stride] = Times(b1, w0);
            out[q + 2 * stride] = Times(b2, w1);
        }
    }
}

void Radix5(std::size_t m, std::size_t stride, const Complex* twiddles, const Complex* __restrict x, Complex* __restrict y)
{
    // X1 and X4, X2 and X3 share their real halves' sums and
    // differ in the sign of the imaginary one.
    const float c1 = 0.30901699437f, c2 = -0.80901699437f; // cos(2 pi / 5), cos(4 pi / 5)
    const float s1 = 0.95105651630f, s2 = 0.58778525229f;  // sin(2 pi / 5), sin(4 pi / 5)
    for (std::size_t j = 0; j < m; ++j)
    {
        const Complex* w = twiddles + 4 * j;
        const Complex w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
        const Complex* in = x + stride * j;
        Complex* out = y + stride * 5 * j;
        std::size_t fifth = stride * m;
        for (std::size_t q = 0; q < stride; ++q)
        {
            Complex a0 = in[q], a1 = in[q + fifth], a2 = in[q + 2 * fifth], a3 = in[q + 3 * fifth], a4 = in[q + 4 * fifth];
            Complex t1 = a1 + a4, t2 = a2 + a3, t3 = a1 - a4, t4 = a2 - a3;
            Complex m1 = a0 + c1 * t1 + c2 * t2, m2 = a0 + c2 * t1 + c1 * t2;
            Complex n1 = TimesMinusI(s1 * t3 + s2 * t4), n2 = TimesMinusI(s2 * t3 - s1 * t4);
            out[q] = a0 + t1 + t2;
            out[q + stride] = Times(m1 + n1, w0);
            out[q + 2 * stride] = Times(m2 + n2, w1);
            out[q + 3 * stride] = Times(m2 - n2, w2);
            out[q + 4 * stride] = Times(m1 - n1, w3);
        }
    }
}

void RadixPass(std::size_t p, std::size_t length, std::size_t stride, const Complex* twiddles, const Complex* x,
               Complex* y)
{
    std::size_t m = length / p;
    if (p == 4)
        Radix4(m, stride, twiddles, x, y);
    else if (p == 2)
        Radix2(m, stride, twiddles, x, y);
    else if (p == 3)
        Radix3(m, stride, twiddles, x, y);
    else
        Radix5(m, stride, twiddles, x, y);
}

} // namespace

bool MakeFftPlan(std::size_t size, FftPlan* plan)
{
    plan->radices.clear();
    std::size_t rest = size;
    while (rest > 1 && rest % 4 == 0)
    {
        plan->radices.push_back(4);
        rest /= 4;
    }
    if (rest > 1 && rest % 2 == 0)
    {
        plan->radices.push_back(2);
        rest /= 2;
    }
    while (rest > 1 && rest % 3 == 0)
    {
        plan->radices.push_back(3);
        rest /= 3;
    }
    while (rest > 1 && rest % 5 == 0)
    {
        plan->radices.push_back(5);
        rest /= 5;
    }
    if (size == 0 || rest != 1)
        return false;
    plan->size = size;
    plan->twiddles.clear();
    std::size_t length = size;
    for (std::size_t p : plan->radices)
    {
        for (std::size_t j = 0; j < length / p; ++j)
            for (std::size_t k = 1; k < p; ++k)
            {
                double angle = -2 * PI * static_cast<double>(j * k) / static_cast<double>(length);
                plan->twiddles.push_back(Complex(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))));
            }
        length /= p;
    }
    plan->scratch.resize(size);
    return true;
}

void RunFft(FftPlan* plan, Complex* data)
{
    Complex* x = data;
    Complex* y = plan->scratch.data();
    const Complex* twiddles = plan->twiddles.data();
    std::size_t length = plan->size, stride = 1;
    for (std::size_t p : plan->radices)
    {
        RadixPass(p, length, stride, twiddles, x, y);
        twiddles += (length / p) * (p - 1);
        length /= p;
        stride *= p;
        std::swap(x, y);
    }
    if (x != data)
        for (std::size_t k = 0; k < plan->size; ++k)
            data[k] = x[k];
}

bool MakeMdctPlan(const std::vector<float>& window, MdctPlan* plan)
{
    std::size_t half = window.size() / 2;
    if (half < 4 || half % 2 != 0 || !MakeFftPlan(half / 2, &plan->fft))
        return false;
    plan->half = half;
    plan->window = window;
    plan->preRotate.resize(half / 2);
    plan->postRotate.resize(half / 2);
    for (std::size_t n = 0; n < half / 2; ++n)
    {
        double at = static_cast<double>(n);
        double size = static_cast<double>(half);
        plan->preRotate[n] = std::polar(1.0f, static_cast<float>(-PI * at / size));
        plan->postRotate[n] = std::polar(1.0f, static_cast<float>(-PI * (at + 0.25) / size));
    }
    plan->folded.resize(half);
    plan->buffer.resize(half / 2);
    return true;
}

void RunMdct(MdctPlan* plan, const float* input, float* coefficients)
{
    std::size_t n = plan->half;
    std::size_t h = n / 2;
    const float* w = plan->window.data();
    float* v = plan->folded.data();
    // With the windowed input in quarters a b c d, the MDCT is the DCT-IV of
    // (-c reversed - d, a - b reversed).
    for (std::size_t i = 0; i < h; ++i)
    {
        std::size_t c = n + h - 1 - i;
        std::size_t d = n + h + i;
        v[i] = -w[c] * input[c] - w[d] * input[d];
        std::size_t a = i;
        std::size_t b = n - 1 - i;
        v[h + i] = w[a] * input[a] - w[b] * input[b];
    }
    Complex* z = plan->buffer.data();
    for (std::size_t i = 0; i < h; ++i)
        z[i] = Times(Complex(v[2 * i], v[n - 1 - 2 * i]), plan->preRotate[i]);
    RunFft(&plan->fft, z);
    float scale = std::sqrt(2.0f / static_cast<float>(n));
    for (std::size_t k = 0; k < h; ++k)
    {
        Complex y = Times(z[k], plan->postRotate[k]) * scale;
        coefficients[2 * k] = y.real();
        coefficients[n - 1 - 2 * k] = -y.imag();
    }
}

std::vector<float> SineWindow(std::size_t half)
{
    std::vector<float> window(2 * half);
    for (std::size_t i = 0; i < 2 * half; ++i)
        window[i] = static_cast<float>(std::sin(PI * (static_cast<double>(i) + 0.5) / static_cast<double>(2 * half)));
    return window;
}

double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k)
    {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

std::vector<float> KbdWindow(std::size_t half, double alpha)
{
    // Cumulative sums of a Kaiser window of N + 1 points, normalised.
    std::vector<double> kaiser(half + 1);
    for (std::size_t j = 0; j <= half; ++j)
    {
        double r = 2.0 * static_cast<double>(j) / static_cast<double>(half) - 1.0;
        kaiser[j] = BesselI0(PI * alpha * std::sqrt(1.0 - r * r));
    }
    double total = 0;
    for (double value : kaiser)
        total += value;
    std::vector<float> window(2 * half);
    double running = 0;
    for (std::size_t i = 0; i < half; ++i)
    {
        running += kaiser[i];
        float value = static_cast<float>(std::sqrt(running / total));
        window[i] = value;
        window[2 * half - 1 - i] = value;
    }
    return window;
}

std::vector<float> VorbisWindow(std::size_t half)
{
    std::vector<float> window(2 * half);
    for (std::size_t i = 0; i < 2 * half; ++i)
    {
        double s = std::sin(PI * (static_cast<double>(i) + 0.5) / static_cast<double>(2 * half));
        window[i] = static_cast<float>(std::sin(PI / 2 * s * s));
    }
    return window;
}

std::vector<float> CeltWindow(std::size_t half, std::size_t overlap)
{
    std::vector<float> window(2 * half, 0.0f);
    if (overlap == 0 || overlap > half || (half - overlap) % 2 != 0)
        return window;
    std::size_t zeros = (half - overlap) / 2;
    for (std::size_t i = 0; i < overlap; ++i)
    {
        double s = std::sin(PI / 2 * (static_cast<double>(i) + 0.5) / static_cast<double>(overlap));
        float value = static_cast<float>(std::sin(PI / 2 * s * s));
        window[zeros + i] = value;
        window[2 * half - 1 - zeros - i] = value;
    }
    for (std::size_t i = zeros + overlap; i < 2 * half - zeros - overlap; ++i)
        window[i] = 1.0f;
    return window;
}

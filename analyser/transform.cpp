// See transform.h. The FFT is a recursive decimation in time by radix 2 and 3;
// the MDCT folds its 2N inputs to N and takes a DCT-IV through an FFT of N/2
// complex points between two rotations.
#include "transform.h"

#include <cmath>

namespace {

const double PI = 3.14159265358979323846;

// out[k] = sum_j in[j * stride] W^(j k) over n points, W = exp(-2 pi i / n);
// `step` picks W from the full-size table, `work` holds n values.
void Transform(const Complex* in, std::size_t stride, Complex* out, std::size_t n, const Complex* twiddles,
               std::size_t step, Complex* work)
{
    if (n == 1)
    {
        out[0] = in[0];
        return;
    }
    std::size_t radix = n % 2 == 0 ? 2 : 3;
    std::size_t m = n / radix;
    for (std::size_t q = 0; q < radix; ++q)
        Transform(in + q * stride, stride * radix, work + q * m, m, twiddles, step * radix, out + q * m);
    for (std::size_t k = 0; k < m; ++k)
    {
        if (radix == 2)
        {
            Complex even = work[k];
            Complex odd = work[m + k] * twiddles[k * step];
            out[k] = even + odd;
            out[k + m] = even - odd;
        }
        else
        {
            Complex a = work[k];
            Complex b = work[m + k] * twiddles[k * step];
            Complex c = work[2 * m + k] * twiddles[2 * k * step];
            // The two non-trivial cube roots of unity.
            const Complex r1(-0.5f, -0.86602540378f);
            const Complex r2(-0.5f, 0.86602540378f);
            out[k] = a + b + c;
            out[k + m] = a + b * r1 + c * r2;
            out[k + 2 * m] = a + b * r2 + c * r1;
        }
    }
}

} // namespace

bool MakeFftPlan(std::size_t size, FftPlan* plan)
{
    std::size_t rest = size;
    while (rest > 1 && rest % 2 == 0)
        rest /= 2;
    while (rest > 1 && rest % 3 == 0)
        rest /= 3;
    if (size == 0 || rest != 1)
        return false;
    plan->size = size;
    plan->twiddles.resize(size);
    for (std::size_t k = 0; k < size; ++k)
        plan->twiddles[k] = std::polar(1.0f, static_cast<float>(-2 * PI * static_cast<double>(k) / static_cast<double>(size)));
    plan->scratch.resize(2 * size);
    return true;
}

void RunFft(FftPlan* plan, Complex* data)
{
    Complex* copy = plan->scratch.data();
    Complex* work = copy + plan->size;
    for (std::size_t k = 0; k < plan->size; ++k)
        copy[k] = data[k];
    Transform(copy, 1, data, plan->size, plan->twiddles.data(), 1, work);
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
        z[i] = Complex(v[2 * i], v[n - 1 - 2 * i]) * plan->preRotate[i];
    RunFft(&plan->fft, z);
    float scale = std::sqrt(2.0f / static_cast<float>(n));
    for (std::size_t k = 0; k < h; ++k)
    {
        Complex y = z[k] * plan->postRotate[k] * scale;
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

namespace {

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

} // namespace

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

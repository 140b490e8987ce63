// The eight-wide forms of the convolution's inner loops. Everything below the target
// switch is compiled for AVX2 and FMA and runs only after available() said the CPU has
// them; the header is read before the switch so that no shared inline code is built for
// the wider CPU.

#include "dsp/eq/ConvolutionWide.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>

bool convolutionwide::available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")

float convolutionwide::dotPartition (const float* a, const float* b) noexcept
{
    // Four accumulators keep four fused steps in flight, as the four-wide loop does.
    __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
    for (int j = 0; j < 512; j += 32)
    {
        s0 = _mm256_fmadd_ps (_mm256_loadu_ps (a + j),      _mm256_loadu_ps (b + j),      s0);
        s1 = _mm256_fmadd_ps (_mm256_loadu_ps (a + j + 8),  _mm256_loadu_ps (b + j + 8),  s1);
        s2 = _mm256_fmadd_ps (_mm256_loadu_ps (a + j + 16), _mm256_loadu_ps (b + j + 16), s2);
        s3 = _mm256_fmadd_ps (_mm256_loadu_ps (a + j + 24), _mm256_loadu_ps (b + j + 24), s3);
    }
    const __m256 s = _mm256_add_ps (_mm256_add_ps (s0, s1), _mm256_add_ps (s2, s3));
    const __m128 h = _mm_add_ps (_mm256_castps256_ps128 (s), _mm256_extractf128_ps (s, 1));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, h);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void convolutionwide::directRun (const float* h, const float* x, float* y) noexcept
{
    // Each tap's weight is loaded once for 32 outputs; even and odd taps sum apart, so
    // that eight fused steps are in flight and each sum is half as long.
    __m256 e0 = _mm256_setzero_ps(), e1 = _mm256_setzero_ps(), e2 = _mm256_setzero_ps(), e3 = _mm256_setzero_ps();
    __m256 o0 = _mm256_setzero_ps(), o1 = _mm256_setzero_ps(), o2 = _mm256_setzero_ps(), o3 = _mm256_setzero_ps();
    for (int j = 0; j < 512; j += 2)
    {
        const __m256 he = _mm256_broadcast_ss (h + j);
        const __m256 ho = _mm256_broadcast_ss (h + j + 1);
        const float* xe = x + j;
        e0 = _mm256_fmadd_ps (he, _mm256_loadu_ps (xe), e0);
        e1 = _mm256_fmadd_ps (he, _mm256_loadu_ps (xe + 8), e1);
        e2 = _mm256_fmadd_ps (he, _mm256_loadu_ps (xe + 16), e2);
        e3 = _mm256_fmadd_ps (he, _mm256_loadu_ps (xe + 24), e3);
        o0 = _mm256_fmadd_ps (ho, _mm256_loadu_ps (xe + 1), o0);
        o1 = _mm256_fmadd_ps (ho, _mm256_loadu_ps (xe + 9), o1);
        o2 = _mm256_fmadd_ps (ho, _mm256_loadu_ps (xe + 17), o2);
        o3 = _mm256_fmadd_ps (ho, _mm256_loadu_ps (xe + 25), o3);
    }
    _mm256_storeu_ps (y, _mm256_add_ps (e0, o0));
    _mm256_storeu_ps (y + 8, _mm256_add_ps (e1, o1));
    _mm256_storeu_ps (y + 16, _mm256_add_ps (e2, o2));
    _mm256_storeu_ps (y + 24, _mm256_add_ps (e3, o3));
}

void convolutionwide::multiplyAccumulate (float* acc, const float* x, const float* h) noexcept
{
    constexpr int bins = 513;
    int k = 0;
    for (; k + 4 <= bins; k += 4)
    {
        const __m256 xv = _mm256_loadu_ps (x + 2 * k);                     // xr0 xi0 ... xr3 xi3
        const __m256 hv = _mm256_loadu_ps (h + 2 * k);
        const __m256 hr = _mm256_moveldup_ps (hv);                          // hr hr per bin
        const __m256 hi = _mm256_movehdup_ps (hv);                          // hi hi per bin
        const __m256 xs = _mm256_permute_ps (xv, _MM_SHUFFLE (2, 3, 0, 1)); // xi xr per bin
        // (xr hr - xi hi, xi hr + xr hi): the odd lanes add, the even ones subtract.
        const __m256 p = _mm256_fmaddsub_ps (xv, hr, _mm256_mul_ps (xs, hi));
        _mm256_storeu_ps (acc + 2 * k, _mm256_add_ps (_mm256_loadu_ps (acc + 2 * k), p));
    }
    for (; k < bins; ++k)
    {
        const float xr = x[2 * k], xi = x[2 * k + 1], hr = h[2 * k], hi = h[2 * k + 1];
        acc[2 * k]     += xr * hr - xi * hi;
        acc[2 * k + 1] += xr * hi + xi * hr;
    }
}

 #pragma GCC pop_options

#else

bool convolutionwide::available() noexcept { return false; }
float convolutionwide::dotPartition (const float*, const float*) noexcept { return 0.0f; }
void convolutionwide::directRun (const float*, const float*, float*) noexcept
{
}
void convolutionwide::multiplyAccumulate (float*, const float*, const float*) noexcept {}

#endif

// The wide forms of the convolution's inner loops. Everything below the target switches
// is compiled for AVX2 and FMA (and, in its own part, AVX-512) and runs only after
// available() (and wideAvailable()) said the CPU has them; the header is read before the
// switches so that no shared inline code is built for the wider CPU.

#include "dsp/eq/ConvolutionWide.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>

bool convolutionwide::available() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}

bool convolutionwide::wideAvailable() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") != 0;
}

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")

namespace
{
namespace eight
{
    using Vec = __m256;
    using Mask = __m256i;
    constexpr int lanes = 8;
    inline Vec zero() noexcept { return _mm256_setzero_ps(); }
    inline Vec set1 (float v) noexcept { return _mm256_set1_ps (v); }
    inline Vec load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    inline Vec loadMasked (Mask m, const float* p) noexcept { return _mm256_maskload_ps (p, m); }
    inline Vec fma (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm256_add_ps (a, b); }
    inline void store (float* p, Vec v) noexcept { _mm256_storeu_ps (p, v); }
    inline void storeMasked (float* p, Mask m, Vec v) noexcept { _mm256_maskstore_ps (p, m, v); }
    inline Mask maskOf (int used) noexcept
    {
        // Lane i is in use when i < used: its mask word has the sign bit set.
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (used), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }

 #include "dsp/eq/ConvolutionWideSpan.inc"
}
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

void convolutionwide::directSpan (const float* g, int begin, int end, const float* f, int count, float* y, bool add) noexcept
{
    const float* fs[1] { f };
    float* ys[1] { y };
    eight::span<1> (g, begin, end, fs, ys, count, add);
}

void convolutionwide::directSpanPair (const float* g, int begin, int end, const float* f0, const float* f1, int count,
                                      float* y0, float* y1, bool add) noexcept
{
    const float* fs[2] { f0, f1 };
    float* ys[2] { y0, y1 };
    eight::span<2> (g, begin, end, fs, ys, count, add);
}

 #pragma GCC pop_options

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma,avx512f")

namespace
{
namespace sixteen
{
    using Vec = __m512;
    using Mask = __mmask16;
    constexpr int lanes = 16;
    inline Vec zero() noexcept { return _mm512_setzero_ps(); }
    inline Vec set1 (float v) noexcept { return _mm512_set1_ps (v); }
    inline Vec load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    inline Vec loadMasked (Mask m, const float* p) noexcept { return _mm512_maskz_loadu_ps (m, p); }
    inline Vec fma (Vec a, Vec b, Vec c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    inline Vec add (Vec a, Vec b) noexcept { return _mm512_add_ps (a, b); }
    inline void store (float* p, Vec v) noexcept { _mm512_storeu_ps (p, v); }
    inline void storeMasked (float* p, Mask m, Vec v) noexcept { _mm512_mask_storeu_ps (p, m, v); }
    inline Mask maskOf (int used) noexcept { return (Mask) ((1u << used) - 1u); }

 #include "dsp/eq/ConvolutionWideSpan.inc"
}
}

void convolutionwide::directSpanWide (const float* g, int begin, int end, const float* f, int count, float* y, bool add) noexcept
{
    const float* fs[1] { f };
    float* ys[1] { y };
    sixteen::span<1> (g, begin, end, fs, ys, count, add);
}

void convolutionwide::directSpanPairWide (const float* g, int begin, int end, const float* f0, const float* f1, int count,
                                          float* y0, float* y1, bool add) noexcept
{
    const float* fs[2] { f0, f1 };
    float* ys[2] { y0, y1 };
    sixteen::span<2> (g, begin, end, fs, ys, count, add);
}

 #pragma GCC pop_options

#else

bool convolutionwide::available() noexcept { return false; }
bool convolutionwide::wideAvailable() noexcept { return false; }
void convolutionwide::multiplyAccumulate (float*, const float*, const float*) noexcept {}
void convolutionwide::directSpan (const float*, int, int, const float*, int, float*, bool) noexcept {}
void convolutionwide::directSpanPair (const float*, int, int, const float*, const float*, int, float*, float*, bool) noexcept {}
void convolutionwide::directSpanWide (const float*, int, int, const float*, int, float*, bool) noexcept {}
void convolutionwide::directSpanPairWide (const float*, int, int, const float*, const float*, int, float*, float*, bool) noexcept {}

#endif

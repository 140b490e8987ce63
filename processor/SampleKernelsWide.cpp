// The eight-wide forms of the audio road's block loops. Everything below the target
// switch is compiled for AVX2 and FMA and runs only after available() said the CPU has
// them; the headers are read before the switch so that no shared inline code is built
// for the wider CPU.

#include "processor/SampleKernels.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 // With 1 the AVX2 and FMA loops are built; with 0 the definitions at the end of the file forward
 // to the four-wide forms, so callers link on either kind of target.
 #define TAVI_WIDE_KERNELS 1
#else
 #define TAVI_WIDE_KERNELS 0
#endif

#if TAVI_WIDE_KERNELS

bool samplekernels::wide::available() noexcept
{
    __builtin_cpu_init();   // the answer is asked for once, perhaps before the CPU model is read
    // Both features are required, since the target switch lets the compiler use either one
    // anywhere in the region it covers.
    return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
}

 #pragma GCC push_options
 #pragma GCC target ("avx2,fma")

namespace
{
    // The ordered compare is false for NaN, so that lane's mask is all zeros and the lane becomes
    // 0. With FLT_MAX as the limit, infinities fail in the same way. Lanes that pass keep every
    // bit, sign included.
    inline __m256 finite8 (__m256 v, __m256 magnitude, __m256 limit) noexcept
    {
        return _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitude), limit, _CMP_LE_OQ));
    }

    inline float finiteOne (float v) noexcept
    {
        // The scalar test of the four-wide loops' tails, written out so that nothing
        // outside this file is built for the wider CPU.
        return (__builtin_fabsf (v) <= FLT_MAX) ? v : 0.0f;
    }

    // Folds eight lanes to four, two, then one: 1 5 2 0 | 3 4 7 6 becomes 3 5 7 6, then 7 6 in the
    // low two lanes, then 7.
    inline float maxOf8 (__m256 v) noexcept
    {
        __m128 m = _mm_max_ps (_mm256_castps256_ps128 (v), _mm256_extractf128_ps (v, 1));
        m = _mm_max_ps (m, _mm_movehl_ps (m, m));
        m = _mm_max_ss (m, _mm_shuffle_ps (m, m, 1));
        return _mm_cvtss_f32 (m);
    }

    inline double sumOf4 (__m256d v) noexcept
    {
        __m128d s = _mm_add_pd (_mm256_castpd256_pd128 (v), _mm256_extractf128_pd (v, 1));
        return _mm_cvtsd_f64 (_mm_add_sd (s, _mm_unpackhi_pd (s, s)));
    }
}

void samplekernels::wide::zeroBeyond (float* x, int n, float bound) noexcept
{
    const __m256 limit = _mm256_set1_ps (bound);
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (x + i, finite8 (_mm256_loadu_ps (x + i), magnitude, limit));
    // The test is negated rather than written as > bound because any comparison with NaN is false,
    // and a plain > would leave NaN in place.
    for (; i < n; ++i)
        if (! (__builtin_fabsf (x[i]) <= bound))
            x[i] = 0.0f;
}

// Inputs are cleaned before mid and side are formed, so a NaN on the left with 0.5 on the right
// counts as 0 and 0.5, giving mid 0.25 and side -0.25. With n at 0 every level stays 0.
samplekernels::StereoLevels samplekernels::wide::stereoLevels (const float* left, const float* right, int n) noexcept
{
    StereoLevels out;
    const __m256 limit = _mm256_set1_ps (FLT_MAX);
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 half = _mm256_set1_ps (0.5f);
    __m256 pl = _mm256_setzero_ps(), pr = pl, pm = pl, ps = pl;
    // Low and high halves sum apart, so that no addition waits for the one before.
    __m256d el0 = _mm256_setzero_pd(), er0 = el0, em0 = el0, es0 = el0;
    __m256d el1 = el0, er1 = el0, em1 = el0, es1 = el0;
    // Widens to double before squaring, as a float square could overflow: 1e30f squared is far
    // beyond FLT_MAX but fits easily in a double.
    auto addSquares = [] (__m256d& lo, __m256d& hi, __m256 v)
    {
        const __m256d a = _mm256_cvtps_pd (_mm256_castps256_ps128 (v));
        const __m256d b = _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1));
        lo = _mm256_fmadd_pd (a, a, lo);
        hi = _mm256_fmadd_pd (b, b, hi);
    };
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 l = finite8 (_mm256_loadu_ps (left + i), magnitude, limit);
        const __m256 r = finite8 (_mm256_loadu_ps (right + i), magnitude, limit);
        const __m256 mid = _mm256_mul_ps (_mm256_add_ps (l, r), half);
        const __m256 side = _mm256_mul_ps (_mm256_sub_ps (l, r), half);
        pl = _mm256_max_ps (pl, _mm256_and_ps (l, magnitude));
        pr = _mm256_max_ps (pr, _mm256_and_ps (r, magnitude));
        pm = _mm256_max_ps (pm, _mm256_and_ps (mid, magnitude));
        ps = _mm256_max_ps (ps, _mm256_and_ps (side, magnitude));
        addSquares (el0, el1, l);
        addSquares (er0, er1, r);
        addSquares (em0, em1, mid);
        addSquares (es0, es1, side);
    }
    // The vector totals must reach out before the tail loop, which goes on from these values. For
    // n = 19 the vectors cover 16 samples and the tail adds the last 3.
    out.peakLeft = maxOf8 (pl);
    out.peakRight = maxOf8 (pr);
    out.peakMid = maxOf8 (pm);
    out.peakSide = maxOf8 (ps);
    out.energyLeft = sumOf4 (_mm256_add_pd (el0, el1));
    out.energyRight = sumOf4 (_mm256_add_pd (er0, er1));
    out.energyMid = sumOf4 (_mm256_add_pd (em0, em1));
    out.energySide = sumOf4 (_mm256_add_pd (es0, es1));
    for (; i < n; ++i)
    {
        const float l = finiteOne (left[i]), r = finiteOne (right[i]);
        const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
        // A plain conditional instead of std::max, for the reason given in finiteOne.
        out.peakLeft = out.peakLeft > __builtin_fabsf (l) ? out.peakLeft : __builtin_fabsf (l);
        out.peakRight = out.peakRight > __builtin_fabsf (r) ? out.peakRight : __builtin_fabsf (r);
        out.peakMid = out.peakMid > __builtin_fabsf (mid) ? out.peakMid : __builtin_fabsf (mid);
        out.peakSide = out.peakSide > __builtin_fabsf (side) ? out.peakSide : __builtin_fabsf (side);
        out.energyLeft += (double) l * l;
        out.energyRight += (double) r * r;
        out.energyMid += (double) mid * mid;
        out.energySide += (double) side * side;
    }
    return out;
}

void samplekernels::wide::streamStereoViews (float* mean, float* side, float* left, float* right,
                                             const float* l, const float* r, int n) noexcept
{
    const __m256 limit = _mm256_set1_ps (FLT_MAX);
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 half = _mm256_set1_ps (0.5f);
    auto one = [&] (int i)
    {
        // Here the filter follows the averaging, unlike in stereoLevels: a NaN in either channel
        // makes both mean and side 0, while the good channel's own view keeps its sample.
        mean[i] = finiteOne ((l[i] + r[i]) * 0.5f);
        side[i] = finiteOne ((l[i] - r[i]) * 0.5f);
        left[i] = finiteOne (l[i]);
        right[i] = finiteOne (r[i]);
    };
    int i = 0;
    // Single samples until mean reaches a 32-byte boundary; starting 12 bytes past one takes 5.
    // Only mean is tested, so the other outputs must share its offset, or the aligned stores below
    // would fault.
    for (; i < n && (reinterpret_cast<std::uintptr_t> (mean + i) & 31) != 0; ++i)
        one (i);
    for (; i + 8 <= n; i += 8)
    {
        // The inputs may have any alignment, hence the unaligned loads.
        const __m256 a = _mm256_loadu_ps (l + i), b = _mm256_loadu_ps (r + i);
        _mm256_store_ps (mean + i, finite8 (_mm256_mul_ps (_mm256_add_ps (a, b), half), magnitude, limit));
        _mm256_store_ps (side + i, finite8 (_mm256_mul_ps (_mm256_sub_ps (a, b), half), magnitude, limit));
        _mm256_store_ps (left + i, finite8 (a, magnitude, limit));
        _mm256_store_ps (right + i, finite8 (b, magnitude, limit));
    }
    for (; i < n; ++i)
        one (i);
}

 #pragma GCC pop_options

#else

// Returning false sends zeroBeyondBlock straight to the four-wide loop.
bool samplekernels::wide::available() noexcept { return false; }
// The qualified name matters in these forwards: a bare zeroBeyond would find this same function
// first and recurse without end.
void samplekernels::wide::zeroBeyond (float* x, int n, float bound) noexcept { samplekernels::zeroBeyond (x, n, bound); }
samplekernels::StereoLevels samplekernels::wide::stereoLevels (const float* left, const float* right, int n) noexcept
{
    return samplekernels::stereoLevels (left, right, n);
}
void samplekernels::wide::streamStereoViews (float* mean, float* side, float* left, float* right,
                                             const float* l, const float* r, int n) noexcept
{
    samplekernels::streamStereoViews (mean, side, left, right, l, r, n);
}

#endif

#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Small whole-block loops of the audio road, written so that they run four samples at a
// time: the guards that silence bad samples, a constant gain, and the block levels the
// meters add up. Each gives the plain per-sample result (up to the order in which the
// energy sums are added).

namespace samplekernels
{
    /** dst = src with every sample whose magnitude is not at most `bound` (NaN and
        infinities included) as 0; dst may be src. */
    inline void copyWithin (float* dst, const float* src, int n, float bound) noexcept
    {
        int i = 0;
       #if defined(__SSE2__)
        const __m128 limit = _mm_set1_ps (bound);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        for (; i + 4 <= n; i += 4)
        {
            const __m128 v = _mm_loadu_ps (src + i);
            _mm_storeu_ps (dst + i, _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, magnitude), limit)));
        }
       #endif
        for (; i < n; ++i)
            dst[i] = std::abs (src[i]) <= bound ? src[i] : 0.0f;
    }

    /** Every sample whose magnitude is not at most `bound` (NaN and infinities included)
        becomes 0. */
    inline void zeroBeyond (float* x, int n, float bound) noexcept { copyWithin (x, x, n, bound); }

    /** Non-finite samples become 0. */
    inline void zeroNonFinite (float* x, int n) noexcept { zeroBeyond (x, n, FLT_MAX); }

    /** dst = src with non-finite samples as 0. */
    inline void copyFinite (float* dst, const float* src, int n) noexcept { copyWithin (dst, src, n, FLT_MAX); }

    /** Writes n samples to dst (a ring another thread reads), four at a time where it
        can. vec (i) gives samples i .. i + 3 as a vector, one (i) sample i; both with
        non-finite samples as 0. The writer calls streamDone() before publishing.
        Ordinary stores: written past the caches, a ring cost the idle instance about as
        much again as all the rest of its block (the stores wait on memory, most of all
        on a busy machine), while the ring's recent part stays in the shared cache. */
    template <typename Vec, typename One>
    inline void streamWith (float* dst, int n, Vec&& vec, One&& one) noexcept
    {
        int i = 0;
       #if defined(__SSE2__)
        for (; i < n && (reinterpret_cast<std::uintptr_t> (dst + i) & 15) != 0; ++i)
            dst[i] = one (i);
        for (; i + 4 <= n; i += 4)
            _mm_store_ps (dst + i, vec (i));
       #endif
        for (; i < n; ++i)
            dst[i] = one (i);
    }

    /** Nothing left to do with ordinary stores: the release of the ring's write
        position publishes them. Kept so that every writer says where its run ends. */
    inline void streamDone() noexcept {}

   #if defined(__SSE2__)
    /** v with its non-finite lanes as 0. */
    inline __m128 finiteLanes (__m128 v) noexcept
    {
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        return _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, magnitude), _mm_set1_ps (FLT_MAX)));
    }
   #endif

    /** Writes one run of the four analyser views of a stereo block: (l + r) / 2,
        (l - r) / 2, l and r, non-finite results as 0. The four outputs lie at the same
        offset from 16-byte boundaries; the writer calls streamDone() before publishing. */
    inline void streamStereoViews (float* mean, float* side, float* left, float* right,
                                   const float* l, const float* r, int n) noexcept
    {
        auto finite = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
        auto one = [&] (int i)
        {
            mean[i] = finite ((l[i] + r[i]) * 0.5f);
            side[i] = finite ((l[i] - r[i]) * 0.5f);
            left[i] = finite (l[i]);
            right[i] = finite (r[i]);
        };
        int i = 0;
       #if defined(__SSE2__)
        for (; i < n && (reinterpret_cast<std::uintptr_t> (mean + i) & 15) != 0; ++i)
            one (i);
        const __m128 half = _mm_set1_ps (0.5f);
        for (; i + 4 <= n; i += 4)
        {
            const __m128 a = _mm_loadu_ps (l + i), b = _mm_loadu_ps (r + i);
            _mm_store_ps (mean + i, finiteLanes (_mm_mul_ps (_mm_add_ps (a, b), half)));
            _mm_store_ps (side + i, finiteLanes (_mm_mul_ps (_mm_sub_ps (a, b), half)));
            _mm_store_ps (left + i, finiteLanes (a));
            _mm_store_ps (right + i, finiteLanes (b));
        }
       #endif
        for (; i < n; ++i)
            one (i);
    }

    /** Peaks and energies of one stereo block, non-finite samples counted as 0. */
    struct StereoLevels
    {
        float peakLeft = 0.0f, peakRight = 0.0f, peakMid = 0.0f, peakSide = 0.0f;
        double energyLeft = 0.0, energyRight = 0.0, energyMid = 0.0, energySide = 0.0;
    };

    /** The same loops eight samples at a time, for CPUs with AVX2 and FMA (compiled for
        them alone, in SampleKernelsWide.cpp); each gives exactly what its four-wide form
        gives, the energy sums up to the order and rounding of their additions. Call them
        only when available() is true. */
    namespace wide
    {
        bool available() noexcept;
        void zeroBeyond (float* x, int n, float bound) noexcept;
        StereoLevels stereoLevels (const float* left, const float* right, int n) noexcept;

        /** streamStereoViews above; the four outputs lie at the same offset from
            32-byte boundaries. */
        void streamStereoViews (float* mean, float* side, float* left, float* right,
                                const float* l, const float* r, int n) noexcept;
    }

    /** Whether the wide loops run here, asked once. */
    inline bool wideAvailable() noexcept
    {
        static const bool has = wide::available();
        return has;
    }

    /** Every sample whose magnitude is not at most `bound` becomes 0, on the widest loop
        the CPU runs. */
    inline void zeroBeyondBlock (float* x, int n, float bound) noexcept
    {
        if (wideAvailable())
            return wide::zeroBeyond (x, n, bound);
        zeroBeyond (x, n, bound);
    }

    inline StereoLevels stereoLevels (const float* left, const float* right, int n) noexcept
    {
        StereoLevels out;
        int i = 0;
       #if defined(__SSE2__)
        const __m128 limit = _mm_set1_ps (FLT_MAX);
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 half = _mm_set1_ps (0.5f);
        __m128 pl = _mm_setzero_ps(), pr = pl, pm = pl, ps = pl;
        __m128d el = _mm_setzero_pd(), er = el, em = el, es = el;
        auto addSquares = [] (__m128d& sum, __m128 v)
        {
            const __m128d lo = _mm_cvtps_pd (v), hi = _mm_cvtps_pd (_mm_movehl_ps (v, v));
            sum = _mm_add_pd (sum, _mm_add_pd (_mm_mul_pd (lo, lo), _mm_mul_pd (hi, hi)));
        };
        for (; i + 4 <= n; i += 4)
        {
            __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
            l = _mm_and_ps (l, _mm_cmple_ps (_mm_and_ps (l, magnitude), limit));
            r = _mm_and_ps (r, _mm_cmple_ps (_mm_and_ps (r, magnitude), limit));
            const __m128 mid = _mm_mul_ps (_mm_add_ps (l, r), half), side = _mm_mul_ps (_mm_sub_ps (l, r), half);
            pl = _mm_max_ps (pl, _mm_and_ps (l, magnitude));
            pr = _mm_max_ps (pr, _mm_and_ps (r, magnitude));
            pm = _mm_max_ps (pm, _mm_and_ps (mid, magnitude));
            ps = _mm_max_ps (ps, _mm_and_ps (side, magnitude));
            addSquares (el, l);
            addSquares (er, r);
            addSquares (em, mid);
            addSquares (es, side);
        }
        auto maxOf = [] (__m128 v)
        {
            alignas (16) float f[4];
            _mm_store_ps (f, v);
            return std::max (std::max (f[0], f[1]), std::max (f[2], f[3]));
        };
        auto sumOf = [] (__m128d v)
        {
            alignas (16) double d[2];
            _mm_store_pd (d, v);
            return d[0] + d[1];
        };
        out.peakLeft = maxOf (pl);
        out.peakRight = maxOf (pr);
        out.peakMid = maxOf (pm);
        out.peakSide = maxOf (ps);
        out.energyLeft = sumOf (el);
        out.energyRight = sumOf (er);
        out.energyMid = sumOf (em);
        out.energySide = sumOf (es);
       #endif
        for (; i < n; ++i)
        {
            const float l = std::isfinite (left[i]) ? left[i] : 0.0f;
            const float r = std::isfinite (right[i]) ? right[i] : 0.0f;
            const float mid = (l + r) * 0.5f, side = (l - r) * 0.5f;
            out.peakLeft = std::max (out.peakLeft, std::abs (l));
            out.peakRight = std::max (out.peakRight, std::abs (r));
            out.peakMid = std::max (out.peakMid, std::abs (mid));
            out.peakSide = std::max (out.peakSide, std::abs (side));
            out.energyLeft += (double) l * l;
            out.energyRight += (double) r * r;
            out.energyMid += (double) mid * mid;
            out.energySide += (double) side * side;
        }
        return out;
    }

    /** Energies of the mid and side of one stereo block in double, non-finite samples as 0. */
    inline void midSideEnergies (const float* left, const float* right, int n, double& mid, double& side) noexcept
    {
        double m = 0.0, s = 0.0;
        int i = 0;
       #if defined(__SSE2__)
        const __m128d limit = _mm_set1_pd (FLT_MAX);
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const __m128d half = _mm_set1_pd (0.5);
        __m128d mv = _mm_setzero_pd(), sv = mv, mw = mv, sw = mv;
        auto load2 = [&] (const float* x) { return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)))); };
        auto finite = [&] (__m128d v) { return _mm_and_pd (v, _mm_cmple_pd (_mm_and_pd (v, magnitude), limit)); };
        for (; i + 4 <= n; i += 4)
        {
            const __m128d l0 = finite (load2 (left + i)), r0 = finite (load2 (right + i));
            const __m128d l1 = finite (load2 (left + i + 2)), r1 = finite (load2 (right + i + 2));
            const __m128d a0 = _mm_mul_pd (_mm_add_pd (l0, r0), half), b0 = _mm_mul_pd (_mm_sub_pd (l0, r0), half);
            const __m128d a1 = _mm_mul_pd (_mm_add_pd (l1, r1), half), b1 = _mm_mul_pd (_mm_sub_pd (l1, r1), half);
            mv = _mm_add_pd (mv, _mm_mul_pd (a0, a0));
            sv = _mm_add_pd (sv, _mm_mul_pd (b0, b0));
            mw = _mm_add_pd (mw, _mm_mul_pd (a1, a1));
            sw = _mm_add_pd (sw, _mm_mul_pd (b1, b1));
        }
        mv = _mm_add_pd (mv, mw);
        sv = _mm_add_pd (sv, sw);
        alignas (16) double d[2];
        _mm_store_pd (d, mv);
        m = d[0] + d[1];
        _mm_store_pd (d, sv);
        s = d[0] + d[1];
       #endif
        for (; i < n; ++i)
        {
            const double l = std::isfinite (left[i]) ? left[i] : 0.0;
            const double r = std::isfinite (right[i]) ? right[i] : 0.0;
            const double a = (l + r) * 0.5, b = (l - r) * 0.5;
            m += a * a;
            s += b * b;
        }
        mid = m;
        side = s;
    }
}

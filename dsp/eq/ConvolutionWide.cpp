// The wide forms of the convolution's inner loops. Everything below the target switches
// is compiled for AVX2 and FMA (and, in its own part, AVX-512) and runs only after
// available() (and wideAvailable()) said the CPU has them; the header is read before the
// switches so that no shared inline code is built for the wider CPU.

#include "dsp/eq/ConvolutionWide.h"

#include <cstdint>
#include <utility>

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
#pragma GCC target("avx2,fma")

namespace
{
    namespace eight
    {
        using Vec = __m256;
        using Mask = __m256i;
        constexpr int lanes = 8;
        inline Vec zero() noexcept
        {
            return _mm256_setzero_ps();
        }
        inline Vec set1 (float v) noexcept
        {
            return _mm256_set1_ps (v);
        }
        inline Vec load (const float* p) noexcept
        {
            return _mm256_loadu_ps (p);
        }
        inline Vec loadMasked (Mask m, const float* p) noexcept
        {
            return _mm256_maskload_ps (p, m);
        }
        inline Vec fma (Vec a, Vec b, Vec c) noexcept
        {
            return _mm256_fmadd_ps (a, b, c);
        }
        inline Vec add (Vec a, Vec b) noexcept
        {
            return _mm256_add_ps (a, b);
        }
        inline void store (float* p, Vec v) noexcept
        {
            _mm256_storeu_ps (p, v);
        }
        inline void storeMasked (float* p, Mask m, Vec v) noexcept
        {
            _mm256_maskstore_ps (p, m, v);
        }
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

void convolutionwide::directSpanPair (const float* g, int begin, int end, const float* f0, const float* f1, int count, float* y0,
                                      float* y1, bool add) noexcept
{
    const float* fs[2] { f0, f1 };
    float* ys[2] { y0, y1 };
    eight::span<2> (g, begin, end, fs, ys, count, add);
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,fma,avx512f")

namespace
{
    namespace sixteen
    {
        // Sixteen wide, the input is read in whole aligned vectors and the vector one tap
        // further on is cut from two neighbours (valignd) rather than loaded again: for taps
        // j = 16Q + R - a0 (a0 the input's offset from its aligned base P), output vector t
        // reads P[16 (Q + t) + R ...], the vectors F[t] = P[16 (Q + t)] and F[t + 1] shifted
        // by R lanes. The T + 1 loads serve sixteen taps.
        //
        //   P: | F[0] ............ | F[1] ............ | F[2] ...
        //          ^ a0 + j          output vector 0 of tap j = lanes R .. R + 15 of F[0] F[1]
        using Vec = __m512;

        template<int R>
        inline __attribute__ ((always_inline)) Vec shifted (Vec lo, Vec hi) noexcept
        {
            if constexpr (R == 0)
                return lo;
            else
                return _mm512_castsi512_ps (_mm512_alignr_epi32 (_mm512_castps_si512 (hi), _mm512_castps_si512 (lo), R));
        }

        template<int T, int C, int N, int R>
        inline __attribute__ ((always_inline)) void tap (const float* gq, const Vec (&F)[(unsigned) N][(unsigned) T + 1],
                                                         Vec (&acc)[(unsigned) N][(unsigned) C][(unsigned) T]) noexcept
        {
            const Vec h = _mm512_set1_ps (gq[R]);
            for (int k = 0; k < N; ++k)
                for (int t = 0; t < T; ++t)
                    acc[k][R % C][t] = _mm512_fmadd_ps (h, shifted<R> (F[k][t], F[k][t + 1]), acc[k][R % C][t]);
        }

        template<int T, int C, int N, int... R>
        inline __attribute__ ((always_inline)) void sixteenTaps (std::integer_sequence<int, R...>, const float* gq,
                                                                 const Vec (&F)[(unsigned) N][(unsigned) T + 1],
                                                                 Vec (&acc)[(unsigned) N][(unsigned) C][(unsigned) T]) noexcept
        {
            (tap<T, C, N, R> (gq, F, acc), ...);
        }

        template<int T, int C, int N, bool Masked>
        inline __attribute__ ((always_inline)) void tile (const float* g, int begin, int end, const float* const* f,
                                                          float* const* y, __mmask16 last, bool addTo) noexcept
        {
            static_assert (T * C * N == 8, "eight sums in flight");
            // The first input's offset from a 64-byte boundary sets the taps' phase; the
            // second input (a frame laid out alike) then reads aligned too.
            const int a0 = (int) ((reinterpret_cast<std::uintptr_t> (f[0]) / sizeof (float)) & 15u);
            const float* P[(unsigned) N];
            for (int k = 0; k < N; ++k)
                P[k] = f[k] - a0;

            Vec acc[(unsigned) N][(unsigned) C][(unsigned) T];
            for (int k = 0; k < N; ++k)
                for (int c = 0; c < C; ++c)
                    for (int t = 0; t < T; ++t)
                        acc[k][c][t] = _mm512_setzero_ps();

            const int firstQ = (a0 + begin) >> 4, lastQ = (a0 + end - 1) >> 4;
            for (int q = firstQ; q <= lastQ; ++q)
            {
                Vec F[(unsigned) N][(unsigned) T + 1];
                for (int k = 0; k < N; ++k)
                    for (int t = 0; t <= T; ++t)
                        F[k][t] = _mm512_loadu_ps (P[k] + 16 * (q + t));
                sixteenTaps<T, C, N> (std::make_integer_sequence<int, 16>(), g + 16 * q - a0, F, acc);
            }

            for (int k = 0; k < N; ++k)
                for (int t = 0; t < T; ++t)
                {
                    Vec v = acc[k][0][t];
                    for (int c = 1; c < C; ++c)
                        v = _mm512_add_ps (v, acc[k][c][t]);
                    float* dst = y[k] + 16 * t;
                    if (Masked && t == T - 1)
                    {
                        if (addTo)
                            v = _mm512_add_ps (v, _mm512_maskz_loadu_ps (last, dst));
                        _mm512_mask_storeu_ps (dst, last, v);
                    }
                    else
                    {
                        if (addTo)
                            v = _mm512_add_ps (v, _mm512_loadu_ps (dst));
                        _mm512_storeu_ps (dst, v);
                    }
                }
        }

        template<int T, int N>
        inline __attribute__ ((always_inline)) int tiles (const float* g, int begin, int end, const float* const* f,
                                                          float* const* y, int u, int count, bool addTo) noexcept
        {
            constexpr int C = 8 / (T * N);
            for (; u + 16 * T <= count; u += 16 * T)
            {
                const float* fs[(unsigned) N];
                float* ys[(unsigned) N];
                for (int k = 0; k < N; ++k)
                {
                    fs[k] = f[k] + u;
                    ys[k] = y[k] + u;
                }
                tile<T, C, N, false> (g, begin, end, fs, ys, 0xffff, addTo);
            }
            return u;
        }

        template<int N>
        void span (const float* g, int begin, int end, const float* const* f, float* const* y, int count, bool addTo) noexcept
        {
            if (count <= 0)
                return;
            if (begin >= end)
            {
                if (! addTo)
                    for (int k = 0; k < N; ++k)
                        for (int u = 0; u < count; ++u)
                            y[k][u] = 0.0f;
                return;
            }
            int u = 0;
            if constexpr (N == 1)
                u = tiles<8, 1> (g, begin, end, f, y, u, count, addTo);
            u = tiles<4, N> (g, begin, end, f, y, u, count, addTo);
            u = tiles<2, N> (g, begin, end, f, y, u, count, addTo);
            u = tiles<1, N> (g, begin, end, f, y, u, count, addTo);
            if (u < count)
            {
                const float* fs[(unsigned) N];
                float* ys[(unsigned) N];
                for (int k = 0; k < N; ++k)
                {
                    fs[k] = f[k] + u;
                    ys[k] = y[k] + u;
                }
                tile<1, 8 / N, N, true> (g, begin, end, fs, ys, (__mmask16) ((1u << (count - u)) - 1u), addTo);
            }
        }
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

bool convolutionwide::available() noexcept
{
    return false;
}
bool convolutionwide::wideAvailable() noexcept
{
    return false;
}
void convolutionwide::multiplyAccumulate (float*, const float*, const float*) noexcept {}
void convolutionwide::directSpan (const float*, int, int, const float*, int, float*, bool) noexcept
{
}
void convolutionwide::directSpanPair (const float*, int, int, const float*, const float*, int, float*, float*, bool) noexcept
{
}
void convolutionwide::directSpanWide (const float*, int, int, const float*, int, float*, bool) noexcept
{
}
void convolutionwide::directSpanPairWide (const float*, int, int, const float*, const float*, int, float*, float*, bool) noexcept
{
}

#endif

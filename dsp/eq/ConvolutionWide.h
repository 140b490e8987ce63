#pragma once

/** The convolution's inner loops in wide vectors with fused multiply-add: eight wide for
    CPUs with AVX2 and FMA, sixteen wide for CPUs with AVX-512 (each compiled for those
    CPUs alone, in ConvolutionWide.cpp). Each gives what the portable loop gives up to the
    rounding of its sums. Call them only when available() (or wideAvailable()) is true.

    The first partition plays as a correlation of its reversed taps with the input in time
    order, so that every output of a run reads the same contiguous samples one further on:

        g[j] = h[511 - j]                       the partition's taps reversed
        f[0] ...... f[510] f[511] ... f[510 + count]
        \_ 511 samples before the run _/\_ the run's own inputs _/
        y[u] = sum over j of g[j] x f[u + j]     = sum of h[i] x x[n - i] for output n = u

    [begin, end) is where g is not zero: the taps outside it are left out (a response's
    silent lead-in and tail cost nothing), and g must hold zeros there, from 16 before
    g[0] to 16 past g[511]. The sixteen-wide forms read the input in whole aligned
    vectors: up to 16 samples before f and 32 past the last it needs, which must be
    there and finite; they read fastest when f0 and f1 lie alike against 64 bytes. */
namespace convolutionwide
{
    bool available() noexcept;
    /** Whether the sixteen-wide forms run (AVX-512 foundation besides AVX2 and FMA). */
    bool wideAvailable() noexcept;

    /** acc[k] += x[k] x h[k] over 513 interleaved complex bins. */
    void multiplyAccumulate (float* acc, const float* x, const float* h) noexcept;

    /** y[u] = (or += when add) sum over begin <= j < end of g[j] x f[u + j], u < count
        (count at most 512; f holds count + end - 1 samples, and the margins above for
        the sixteen-wide forms). Nothing past y[count - 1] is written. */
    void directSpan (const float* g, int begin, int end, const float* f, int count, float* y, bool add) noexcept;

    /** The same taps over two inputs at once (one response on both channels). */
    void directSpanPair (const float* g, int begin, int end, const float* f0, const float* f1, int count, float* y0, float* y1,
                         bool add) noexcept;

    /** The sixteen-wide forms of the two above. */
    void directSpanWide (const float* g, int begin, int end, const float* f, int count, float* y, bool add) noexcept;
    void directSpanPairWide (const float* g, int begin, int end, const float* f0, const float* f1, int count, float* y0,
                             float* y1, bool add) noexcept;

    /** Whether the wide loops run here, asked once. */
    inline bool availableHere() noexcept
    {
        static const bool has = available();
        return has;
    }

    inline bool wideAvailableHere() noexcept
    {
        static const bool has = available() && wideAvailable();
        return has;
    }
}

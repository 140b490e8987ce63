#pragma once

/** The convolution's two inner loops eight wide with fused multiply-add, for CPUs with
    AVX2 and FMA (compiled for them alone, in ConvolutionWide.cpp). Each gives what the
    four-wide loop gives up to the rounding of its sums. Call them only when available()
    is true. */
namespace convolutionwide
{
    bool available() noexcept;

    /** Sum of a[j] x b[j] over j < 512. */
    float dotPartition (const float* a, const float* b) noexcept;

    /** The first partition over a run of up to 32 outputs at once: y[u] = sum of h[j] x
        x[u + j] over j < 512 for u < 32, with x newest first (x holds 543 samples). */
    void directRun (const float* h, const float* x, float* y) noexcept;

    /** acc[k] += x[k] x h[k] over 513 interleaved complex bins. */
    void multiplyAccumulate (float* acc, const float* x, const float* h) noexcept;

    /** Whether the wide loops run here, asked once. */
    inline bool availableHere() noexcept
    {
        static const bool has = available();
        return has;
    }
}

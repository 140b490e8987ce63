#pragma once

/** The PQ-1A's resampler and band-edge kernels, per four-rate class (0 near 48 kHz,
    1 near 44.1 kHz, 2 near 96 kHz, 3 near 88.2 kHz). All are linear-phase and sum to 1;
    they are computed once, on first use, into static storage (so the minimum-phase cache
    can key them by address). The first call computes (a few milliseconds); later calls
    return at once. Any thread. */
struct Pq1aClassKernels
{
    const double* stageA = nullptr;   // half-band at twice the host rate
    int stageATaps = 0;
    const double* stageB = nullptr;   // half-band at four times the host rate (factor 4 only)
    int stageBTaps = 0;
    const double* bandEdge = nullptr; // at the host rate
    int bandEdgeTaps = 0;
    int factor = 1;
    int resamplerDelay = 0;
    int latency = 0;
};

/** The kernels of a class; class -1 (or any other) gives factor 1, no kernels, no delay. */
const Pq1aClassKernels& pq1aClassKernels (int rateClass) noexcept;

/** Kaiser-windowed half-band sinc of n taps (n = 4q + 3), beta 12.81626, scaled to sum 1;
    the taps beside the centre at even distance from it are exactly 0. */
void pq1aHalfBandKernel (double* out, int n) noexcept;

/** The band-edge kernel of a class (taps as the class gives), by frequency sampling of
    the class's target magnitude and a Kaiser window, scaled to sum 1. */
void pq1aBandEdgeKernel (double* out, int n, int rateClass) noexcept;

/** The target magnitude the band-edge kernel of a class is designed to (linear). */
double pq1aBandEdgeTarget (int rateClass, double hz) noexcept;

#pragma once

#include "dsp/eq/PeakingBandBank.h"

#include <array>
#include <atomic>

/** Unmask: carves room in the programme for a side-chain signal. The side chain is
    measured in 32 bands between a low and a high edge; where it has energy, the
    programme is dipped in the same bands by a cascade of peaking filters. The dips
    follow the side chain with attack and release, spread to neighbouring bands, are
    weighted over frequency and never deeper than about 24.4 dB.

    prepare() belongs to preparation; everything else runs on the audio thread and
    allocates nothing. The editor polls the band gains, the deepest dip and the acting
    flag from the message thread (relaxed atomics, may lag by a block), and takes the
    band table its curve is drawn from (centres, peaking Q, overlap weights and gains)
    from a snapshot each processed block, range change and reset publishes. */
struct Unmask : PeakingBandBank<32>
{
    Unmask() noexcept
        : PeakingBandBank (16)
    {
    }

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** Automatic timing uses 8 ms attack and 60 ms release whatever is passed. */
    void setTiming (bool automatic, float attackMs, float releaseMs) noexcept;

    /** The edges may come in either order; the range is at least a quarter octave and
        ends at 0.45 times the sample rate. */
    void setRange (float lowHz, float highHz) noexcept;

    /** Filters up to two main channels in place against the side chain (null, or a count
        of 0, for none; two side-chain channels are averaged). A settled instance without
        side chain returns at once and leaves the samples untouched. */
    void process (float* const* main, int numChannels, int numSamples,
                  const float* const* sideChain, int sideChainChannels, float amount) noexcept;

    /** The deepest dip of any band (dB, 0 or positive). */
    float deepestDipDb() const noexcept { return deepestChange.load (std::memory_order_relaxed); }

private:
    void controlUpdate (bool sideChainUsed, float amount) noexcept;
    void clearIfNotFinite() noexcept;

    bool autoTiming = true;
    float attackMs = 5.0f, releaseMs = 30.0f;

    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float smoothingCoeff = 1.0f;
    float depthScale = 0.0f;

    std::array<float, numBands> bpB0 {}, bpA1 {}, bpA2 {}, weight {};
    std::array<std::array<float, numBands>, numBands> spread {};

    std::array<float, numBands> s1 {}, s2 {};
    std::array<float, numBands> envelope {}, smoothedDepth {};
};

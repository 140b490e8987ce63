#pragma once

#include "dsp/eq/BandTableSnapshot.h"
#include "dsp/eq/PeakingCascade.h"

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
struct Unmask
{
    static constexpr int numBands = 32;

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

    /** True while the instance has no effect and will have none until a side chain
        arrives: the moment at which the channel mode may change without a click. */
    bool isSettled() const noexcept { return settled; }

    float bandGainDb (int band) const noexcept { return bandGain[(size_t) band].load (std::memory_order_relaxed); }
    float deepestDipDb() const noexcept { return deepestDip.load (std::memory_order_relaxed); }
    bool isActing() const noexcept { return acting.load (std::memory_order_relaxed); }

    int hopSamples() const noexcept { return hop; }
    float bandCentreHz (int band) const noexcept { return centre[(size_t) band]; }
    /** The Q of a band's peaking filter, and the weight (0..1) its gain is scaled by so
        that overlapping bands do not add up to more than the asked-for dip. */
    float peakingQ (int band) const noexcept { return peakQ[(size_t) band]; }
    float overlapWeight (int band) const noexcept { return normalisation[(size_t) band]; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Any thread: copies the newest published band table; returns its version (0 when
        no whole copy could be made, out then unchanged). */
    uint32_t readBandTable (BandTable<numBands>& out) const noexcept { return table.read (out); }
    uint32_t bandTableVersion() const noexcept { return table.version(); }

private:
    void controlUpdate (bool sideChainUsed, float amount) noexcept;
    void publishTable() noexcept;
    void clearIfNotFinite() noexcept;

    double sampleRate = 48000.0;
    int hop = 16;
    int hopCounter = 0;
    bool settled = true;

    bool autoTiming = true;
    float attackMs = 5.0f, releaseMs = 30.0f;
    int cachedAuto = -1;
    float cachedAttack = 0.0f, cachedRelease = 0.0f;
    float cachedLow = -1.0f, cachedHigh = -1.0f;

    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float smoothingCoeff = 1.0f;
    float depthScale = 0.0f;

    std::array<float, numBands> centre {}, bpB0 {}, bpA1 {}, bpA2 {};
    std::array<float, numBands> cosW {}, peakAlpha {}, peakQ {}, weight {}, normalisation {};
    std::array<std::array<float, numBands>, numBands> spread {};

    std::array<float, numBands> s1 {}, s2 {};
    std::array<float, numBands> envelope {}, smoothedDepth {};
    std::array<std::atomic<float>, numBands> bandGain {};
    std::atomic<float> deepestDip { 0.0f };

    PeakingCascade<numBands> cascade;

    std::atomic<bool> acting { false };

    BandTableSnapshot<numBands> table;
};

inline bool isSettled (const Unmask& u) noexcept { return u.isSettled(); }

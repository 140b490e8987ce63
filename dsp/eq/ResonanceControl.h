#pragma once

#include "dsp/eq/PeakingBandBank.h"

#include <array>
#include <atomic>

/** Resonance control: tames harsh resonances of the programme itself. The level is
    measured in 64 narrow bands; a band that sticks out above its neighbours is cut by
    a peaking filter whose depth follows the excess with attack and release. Hearing
    threshold, loudness and frequency weightings keep it away from inaudible, quiet and
    low bands. Detection sees the input before this instance's own cuts.

    prepare() belongs to preparation; everything else runs on the audio thread and
    allocates nothing. The editor polls the band gains, the deepest cut and the acting
    flag from the message thread (relaxed atomics, may lag by a block), and takes the
    cut table its curve is drawn from (centres, peaking Q, overlap weights and gains)
    from a snapshot each processed block and reset publishes. */
struct ResonanceControl : PeakingBandBank<64>
{
    ResonanceControl() noexcept
        : PeakingBandBank (32)
    {
    }

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    void setTiming (bool automatic, float attackMs, float releaseMs) noexcept;

    /** The edges may come in either order; bands fade out over a third of an octave
        centred on each edge. */
    void setRange (float lowHz, float highHz) noexcept;

    /** Detects on and filters up to two channels in place. Amount 0 on a settled
        instance returns at once and leaves the samples untouched. */
    void process (float* const* channels, int numChannels, int numSamples, float amount) noexcept;

    /** The deepest cut of any band (dB, 0 or positive). */
    float deepestCutDb() const noexcept { return deepestChange.load (std::memory_order_relaxed); }

    float hearingThresholdDb (int band) const noexcept { return threshold[(size_t) band]; }
    float frequencyWeight (int band) const noexcept { return weight[(size_t) band]; }

private:
    void controlUpdate (bool active, float amount) noexcept;
    void clearIfNotFinite() noexcept;

    std::array<float, numBands> rangeWeight {};
    std::array<float, numBands> detB0 {}, detA1 {}, detA2 {};
    std::array<float, numBands> threshold {}, weight {}, levelAttack {}, levelRelease {};
    std::array<float, numBands> gainAttack {}, gainRelease {};

    // Detector: two band-pass sections in series per band.
    std::array<float, numBands> d1s1 {}, d1s2 {}, d2s1 {}, d2s2 {};
    std::array<float, numBands> energy {}, power {}, targetGain {}, currentGain {};
};

/** The cut each band asks for, from its level (dB) and those of its neighbours: bands
    c-5..c-2 and c+2..c+5 form the reference, gated by the loudest band (50 dB below it
    nothing cuts) and by the hearing threshold (10 dB above it nothing cuts), scaled by
    the frequency and range weights. Writes 64 targets (dB, 0 or negative) and returns
    whether any band passed the gates. */
bool resonanceBandTargets (const float* levelDb, const float* thresholdDb, const float* frequencyWeight, const float* rangeWeight,
                           float amount, float* targetDb) noexcept;

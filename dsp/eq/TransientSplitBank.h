#pragma once

#include "dsp/eq/DecibelGlide.h"
#include "dsp/eq/TransientSplitParams.h"

#include <array>
#include <cstddef>
#include <vector>

/** The tonal/transient split without delay, for the zero-latency phase mode. 32 bands
    (30 Hz up to min (0.42 fs, 16 kHz)) are watched by state-variable band-pass detectors;
    every 16 samples, or at once after an onset, each band's transient mask becomes the
    gain of a peaking section. The cascade of those 32 sections is the transient part T,
    the input minus T the tonal part R. The user's gain maps become two further sets of
    peaking sections, one on each part. An inverted band-interaction matrix makes the
    overlapping sections meet the wanted gain at each band centre.

    All peaking and detector filters are topology-preserving state-variable filters; a
    peaking section of gain G dB adds (A^2 - 1) k times its band-pass output to its input
    (A = 10^(G / 40), k = 1 / (2.5 A)), so a 0 dB section passes its input exactly.

    prepare() allocates and inverts the matrix: preparation only. reset() and process()
    run on the audio thread and allocate nothing. */
struct TransientSplitBank
{
    static constexpr int numBands = 32;
    static constexpr int controlPeriod = 16;
    static constexpr int mapBins = 513;

    /** One section's coefficients: a1, a2, a3 of the filter and the band-pass gain factor,
        its gain in dB, and the same filter as a state-space update that the audio loop runs:
        y = direct x + out1 ic1 + out2 ic2; ic1' = s11 ic1 + s12 ic2 + in1 x;
        ic2' = s21 ic1 + s22 ic2 + in2 x. */
    struct Section
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0, gain = 0.0, gainDb = 0.0;
        double s11 = 1.0, s12 = 0.0, s21 = 0.0, s22 = 1.0, in1 = 0.0, in2 = 0.0;
        double direct = 1.0, out1 = 0.0, out2 = 0.0;
    };

    /** One channel's filter states (ic1, ic2) of the split, transient and tonal sections. */
    struct ChannelState
    {
        std::array<double, numBands> split1 {}, split2 {}, transient1 {}, transient2 {}, tonal1 {}, tonal2 {};
    };

    void prepare (double newSampleRate);
    void reset() noexcept;
    static void clear (ChannelState& state) noexcept { state = ChannelState {}; }

    /** Processes min (max (numChannels, 1), 2) channels in place without delay; either map
        (513 linear gains) may be null. Returns at once while unprepared. */
    void process (float* const* channels, int numChannels, int numSamples, const TransientSplitParams& params,
                  const float* transientMap, const float* tonalMap) noexcept;

    /** Section gains (dB, clamped to -72..12) that make the cascade meet the band targets. */
    void solveSectionGains (const double* targetsDb, double* gainsDb) const noexcept;

    /** Energy-weighted share of the transient mask, smoothed over control updates. */
    float transientShare = 0.0f;

    double getSampleRate() const noexcept { return sampleRate; }
    double bandCentreHz (int band) const noexcept { return centre[(std::size_t) band]; }
    int transientSectionCount() const noexcept { return transientCount; }
    int tonalSectionCount() const noexcept { return tonalCount; }
    double transientSectionGainDb (int band) const noexcept { return transientGainsDb[(std::size_t) band]; }
    /** The smoothed transient mask of a band at the last control update. */
    double maskAt (int band) const noexcept { return smoothedMask[(std::size_t) band]; }

private:
    void updateUserSections (const float* transientMap, const float* tonalMap) noexcept;
    void updateUserSet (int which, const float* map) noexcept;
    void updateMasks (const TransientSplitParams& params) noexcept;
    void filterSegment (float* const* channels, int numChannels, int start, int length, bool neutral) noexcept;
    bool statesWithinBounds() const noexcept;
    Section peakingSection (double gainDb, double g) const noexcept;

    double sampleRate = 0.0;   // 0 until prepared
    double smoothedTransientGain = 1.0, smoothedTonalGain = 1.0;   // the gains of the stretch filtered now
    // The two parts' output gains glide in decibels over the input and output gains' time.
    DecibelGlide transientGlide, tonalGlide;
    std::array<double, 2> mapChecksum { -1.0, -1.0 };
    std::array<std::array<double, numBands>, numBands> inverse {}, inverseByColumn {};

    // Detectors 0..31 watch channel 0, 32..63 channel 1.
    std::array<float, 2 * numBands> detIc1 {}, detIc2 {}, detMagnitude {};
    std::array<float, 2 * numBands> detA1 {}, detA2 {}, detA3 {};
    std::array<float, numBands> onsetReference {};

    std::array<std::array<int, numBands>, 2> sectionList {};   // [transient, tonal]
    int transientCount = 0, tonalCount = 0;
    int controlCounter = 0;
    bool firstBlock = true;

    std::array<double, numBands> centre {}, warp {};
    std::array<float, numBands> fastDecay {}, slowRise {}, slowFall {};
    std::array<float, numBands> fastEnvelope {}, slowEnvelope {};
    std::array<double, numBands> maskHold {}, smoothedMask {};

    std::array<Section, numBands> splitSections {}, transientSections {}, tonalSections {};
    std::array<double, numBands> transientGainsDb {};
    std::array<ChannelState, 2> channelState {};

    // Which map bins each band averages, and the last maps seen (an unchanged map skips
    // its checksum); sized in prepare.
    std::array<int, numBands> firstBin {}, lastBin {};
    std::array<std::vector<float>, 2> lastMap;
    std::array<bool, 2> lastMapPresent {};
};

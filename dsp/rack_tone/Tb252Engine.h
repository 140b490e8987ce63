#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The TB-252 seven-band graphic equaliser: the input at twice the host rate through an
    asymmetric output-stage curve (the positive half limited, the negative half not), then
    seven proportional-Q bells and an automatic level trim, and back to the host rate.
    The half-band resampler delays by 31 samples at every rate; with "Rack Zero Delay" it
    runs on minimum-phase kernels without delay. Filters in single precision. */
struct Tb252Engine
{
    static constexpr int bandCount = 7, dryLength = 31, latency = 31;

    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct Channel
    {
        float in[128] {};     // base-rate input, a ring of 64 kept twice over
        float two[128] {};    // doubled-rate samples after the bands, a ring of 64 kept twice
        float dry[dryLength] {};
        int inPos = 0, twoPos = 0, dryPos = 0;
        float s1[bandCount] {}, s2[bandCount] {};

        bool finite() const noexcept;
    } channel[2];

    double sampleRate = 0.0;      // the bay rate of the last rate change; 0 before the first block
    double designRate = 48000.0;  // the host rate the bands are designed for
    float storedGain[bandCount] { 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f, 99.0f };   // rounded dB
    bool active[bandCount] {};
    Section section[bandCount];
    float trimGain = 1.0f;
    ToneMixGlide mixGlide;

    bool zeroLatency = false;
    const float* minimumUp = nullptr;     // the cache's minimum-phase copies (75 and 51 taps)
    const float* minimumDown = nullptr;
    float upPair[19] {};      // 2 x the even taps of the interpolator, paired by symmetry
    float downPair[13] {};    // the even taps of the decimator, paired by symmetry

    /** Redesigns the bands whose gain, rounded to 0.1 dB, changed, and then the trim.
        Returns how many bands were redesigned. */
    int designBands (const float (&gains)[bandCount]) noexcept;

    /** The slot dispatch's call; numChannels 1 or 2, processed in place. */
    void process (float* const* channels, int numChannels, int numSamples, const Tb252Params& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;

    /** Zeroes both channels (rings, positions, band states); designs and trim stay, the
        mix starts at its value again. */
    void reset() noexcept;
};

/** The band centres in Hz. */
extern const float tb252BandHz[Tb252Engine::bandCount];

/** Minus the mean of the gains (each clamped to -8..+8 and rounded to 0.1 dB, half away
    from zero), itself rounded to 0.1 dB. */
float tb252AutoTrimDb (const float (&gains)[Tb252Engine::bandCount]) noexcept;

/** The output stage for one sample: the curve at |v| (straight on above 6), negative
    for negative v, at most 1.567105532 for positive v. */
float tb252Shape (float v) noexcept;

/** A sub-block's seven gains in band order. */
void tb252Gains (const Tb252Params& params, float (&gains)[Tb252Engine::bandCount]) noexcept;

#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The MQ-4 stepped air equaliser: a fixed main chain and, beside it, five bands and one
    of five air sections, each fed from the input and added with a weight that the knob's
    step selects; then a level trim. Runs at the host rate without latency; the sections
    come from tables fitted at 44.1, 48, 88.2 and 96 kHz, warped to other rates. */
struct Mq4Engine
{
    static constexpr int mainCount = 10, bandCount = 5, bandSections = 3, airCount = 5;

    /** Sections at the current rate (a0 = 1). */
    ToneBiquad main[mainCount];
    ToneBiquad band[bandCount][bandSections];
    ToneBiquad air[airCount];

    /** Transposed direct form II states of one section. */
    struct Tdf2
    {
        double s1 = 0.0, s2 = 0.0;
    };

    struct Channel
    {
        Tdf2 main[mainCount];
        Tdf2 band[bandCount][bandSections];
        Tdf2 air[airCount];

        bool finite() const noexcept;
    } channel[2];

    double sampleRate = 0.0;     // the bay rate of the last prepare; 0 until the first block
    double designRate = 48000.0; // the rate the sections are warped to
    int fittedRate = -1;         // index of the fitted rate the sections come from
    bool warped = false;         // the sections were warped from the fitted rate

    double bandWeight[bandCount] {}, airWeight = 0.0, trimGain = 1.0;   // smoothed
    bool firstBlock = true;
    /** "EQ In" as the last block had it. While it is off the weights and trim glide
        unheard; switched on, they start at their targets as on a first block: gliding on
        from the unheard setting, a trim lowered from 0 to -12 dB with the switch played the
        first milliseconds up to 12 dB hot (6.5 dB over the input passed before). A lowered
        mix comes with the switch at once, as the equaliser does: on its 10 ms glide a mix
        lowered from 94 % to 8 % weighed the equalised wet, 8 dB over the input passed
        before, at nearly the old share. */
    bool lastEqIn = true;
    ToneMixGlide mixGlide;

    /** Takes the sections for a rate (warped when it is 1 Hz or more away from the
        nearest fitted rate), clears the states and sets the first-block flag. */
    void prepare (double rate) noexcept;

    /** The slot dispatch's call; numChannels 1 or 2, processed in place. outPeak is the
        peak of the equalised, trimmed signal (the input's while "EQ In" is off). */
    void process (float* const* channels, int numChannels, int numSamples, const Mq4Params& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;

    /** Zeroes both channels' states; the next block starts at its targets (the mix too). */
    void reset() noexcept;
};

/** A knob's step 0..20: floor (clamp (knob, 0, 1) x 20 + 0.5) in single precision, so
    0.475 up to (not including) 0.525 is step 10. */
int mq4KnobStep (float knob) noexcept;

/** The band weight targets of a sub-block (unsmoothed). */
double mq4BandWeightFor (int bandIndex, float knob) noexcept;
/** The air weight target: 0 while the air band is off. */
double mq4AirWeightFor (const Mq4Params& params) noexcept;
/** The air section a sub-block selects, 0..4. */
int mq4AirSection (int airBand) noexcept;

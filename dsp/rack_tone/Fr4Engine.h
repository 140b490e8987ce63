#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The FR-4 four-band equaliser: each band boosts or cuts symmetrically around its
    knob's centre; boosting bands are added in parallel (y = x + sum (H_k (x) - x)), and
    cutting bands are the exact inverse of the same structure, solved sample by sample.
    Then an output gain of -6..+6 dB. Runs at the host rate without latency. */
struct Fr4Engine
{
    static constexpr int bandCount = 4;

    struct Tdf2
    {
        double s1 = 0.0, s2 = 0.0;
    };

    struct Channel
    {
        Tdf2 band[bandCount][2];

        bool finite() const noexcept;
    } channel[2];

    double sampleRate = 0.0;     // the bay rate of the last rate change; 0 before the first block
    double designRate = 48000.0; // the rate the sections are warped to (48 kHz for a rate that is not positive)
    int fittedRate = 1;          // index into 44.1, 48, 88.2, 96 kHz
    bool exact = true;           // the rate lies within 1 Hz of the fitted rate

    double position[bandCount] { 0.5, 0.5, 0.5, 0.5 };   // smoothed knobs
    double outputGain = 1.0;                             // smoothed, in decibels
    bool firstBlock = true;
    ToneMixGlide mixGlide;

    ToneBiquad sections[bandCount][2];   // current normalised sections
    int sign[bandCount] {};              // +1 boost, -1 cut, 0 flat

    /** The slot dispatch's call; numChannels 1 or 2, processed in place. outPeak is the
        peak of the equalised signal after the output gain. */
    void process (float* const* channels, int numChannels, int numSamples, const Fr4Params& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;

    /** Zeroes both channels, sets the first-block flag (the mix starts at its value again)
        and forgets the band signs. */
    void reset() noexcept;
};

/** The two normalised sections of a band for a knob value at the engine's fitted rate,
    warped to its rate when that is not exact. The knob is folded about 0.5, so a cut
    has the sections of the mirrored boost. */
void fr4BandCoefficients (const Fr4Engine& engine, int band, double knob, ToneBiquad (&out)[2]) noexcept;

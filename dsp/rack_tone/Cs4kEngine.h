#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The CS-4K clean channel preamp: an input gain of -20..+20 dB with a polarity switch,
    and the low-frequency response of its coupling network (a second-order high-pass near
    2 Hz, then a first-order shelf). Runs at the host rate without latency. */
struct Cs4kEngine
{
    // High-pass (b0, b1, b2, a1, a2) and shelf (b0, b1, a1), both transposed direct form II.
    double hpB0 = 1.0, hpB1 = 0.0, hpB2 = 0.0, hpA1 = 0.0, hpA2 = 0.0;
    double shB0 = 1.0, shB1 = 0.0, shA1 = 0.0;

    struct Channel
    {
        double hp1 = 0.0, hp2 = 0.0, sh1 = 0.0, sh2 = 0.0;
    } channel[2];

    double sampleRate = 0.0;       // the rate the sections are designed for; 0 until the first block
    double requestedRate = 0.0;    // the bay rate that prepare was last called with
    bool prepared = false;
    double smoothing = 0.0;        // per-sample one-pole fraction, 10 ms
    double gain = 0.0;             // smoothed input gain (the wet level the meter shows)
    bool firstBlock = true;
    bool inverted = false;   // the polarity of the last block
    /** The dry share and the wet weight (the mix times the input gain with its polarity),
        gliding together on the input gain's curve. */
    ToneBlendGlide weights;

    /** Designs both sections for a rate (not positive: 48 kHz) and clears the states. */
    void prepare (double rate) noexcept;

    /** The slot dispatch's call: numChannels 1 or 2, processed in place; raises inPeak and
        outPeak to the block's input and wet peaks. */
    void process (float* const* channels, int numChannels, int numSamples, const Cs4kParams& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;

    /** Clears the section states; the next block starts at its gain without a glide. */
    void reset() noexcept;
};

/** 10^(clamp (dB, -20, 20) / 20) x 0.999852, negated with the phase switch on. */
double cs4kInputGain (const Cs4kParams& params) noexcept;

#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Ar4Sections.h"
#include "dsp/rack_tone/Ar4Tables.h"
#include "dsp/rack_tone/ToneFrame.h"

/** One design slot: both band sections and the four switch codes they were designed for. */
struct Ar4Design
{
    Ar4SectionA a {};
    Ar4SectionB b {};
    int highPassCode = 0, lowPassCode = 0, shelfCode = -1, midCode = -1;
};

/** One channel's state for one design slot: section A, section B, two states per
    high-pass section (up to four) and per low-pass section (up to two). */
struct Ar4SectionState
{
    double a[3];
    double b[4];
    double hp[4][2];
    double lp[2][2];
};

void ar4ClearSectionState (Ar4SectionState& s) noexcept;

/** Second-order sections in series, transposed direct form II; returns the last output. */
double ar4RunCascade (const Ar4Biquad* sections, int count, double (*states)[2], double x) noexcept;

/** One oversampled sample through the slot's switch cascades (table set 0: 192 kHz,
    1: 176.4 kHz) and both band sections. */
double ar4ModelTick (const Ar4Design& design, Ar4SectionState& state, double x, int tableSet) noexcept;

/** The pot position of a band gain: clamp (dB / 30 + 0.5, 0, 1), quantised to 1/32768. */
double ar4GainKnobPosition (float gainDb) noexcept;

/** The output level's gain: its pot quantised like the bands, a doubling per 6 dB from
    -24 dB (x 0.0625) to +12 dB (x 4). */
double ar4OutputGain (float outputDb) noexcept;

/** The AR-4 console equaliser: four console bands in two surface-fitted sections and the
    high- and low-pass switch cascades, run at 4x (2x near 88.2 and 96 kHz, 1x from 150 kHz)
    after a polyphase interpolator; every factor-th model output is kept (the model is
    linear, so no decimation filter is needed). A frequency-switch move designs the idle
    slot and crossfades to it over 25 ms; "EQ In" fades against the delayed dry signal over
    20 ms. */
struct Ar4Engine
{
    struct Channel
    {
        const double* kernel = nullptr;   // the linear-phase kernel of the class
        int taps = 0;
        int factor = 1;
        int phaseLength = 0;
        int writePos = 0;
        double line[2 * 65] {};
        Ar4SectionState state[2] {};
        float dry[32] {};
        int dryLength = 1;
        int dryIndex = 0;
    };

    Channel channel[2];
    Ar4Design design[2];
    int active = 0;

    double sampleRate = 0.0;          // host rate; 0: never prepared
    double oversampledRate = 0.0;
    int factor = 1;
    int latency = 0;
    int tableSet = 0;                 // 0: nearer 192 kHz, 1: nearer 176.4 kHz
    int rateClass = -1;

    double position[4] {};            // smoothed LF, HF, LMF, HMF pot positions
    double designedPosition[4] { -1.0, -1.0, -1.0, -1.0 };
    double outputSize = 1.0, outputSign = 1.0;   // the output gain is their product
    double crossfade = 1.0, crossfadeStep = 0.0;
    double eqInMix = 1.0;
    bool firstBlock = true;
    ToneMixGlide mixGlide;
    bool zeroLatency = false;
    const double* minimumKernel = nullptr;

    // The kernels split by phase: [linear, minimum][phase][tap], zero beyond the kernel
    // (padded to an even length).
    double phases[2][4][66] {};

    /** Derives the rate data (a rate not above 0 is 48 kHz), takes the class's kernels
        (the minimum-phase one from the process-wide cache, which may build it: allocates
        once per process), then resets. */
    void prepare (double rate);
    void reset() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Ar4Params& params,
                  const float* inRamp, float mix) noexcept;

private:
    void designSlot (Ar4Design& slot, int highPass, int lowPass, int shelf, int mid) noexcept;
    void clearChannel (Channel& c) noexcept;
    double modelOut (Channel& c, double x) noexcept;
};

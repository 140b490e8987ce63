#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <cstdint>

/** The row of ax102FitRows a setting plays through: 192 on the input path; otherwise
    96 for the repro head (and "Thru") + 24 speed + 12 for CCIR + 3 tape + head width. */
int ax102FitIndex (const Ax102Params& params) noexcept;

/** 60 samples below 60 kHz, else 56. */
int ax102LatencySamples (double sampleRate) noexcept;

/** A biquad in transposed direct form II. */
struct Ax102Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct Ax102SectionState
{
    double s1 = 0.0, s2 = 0.0;
};

inline double runAx102Section (const Ax102Section& f, Ax102SectionState& z, double x) noexcept
{
    const double y = f.b0 * x + z.s1;
    z.s1 = f.b1 * x - f.a1 * y + z.s2;
    z.s2 = f.b2 * x - f.a2 * y;
    return y;
}

/** The AX-102 mastering tape machine: oversampled into the tape's transfer curve with
    hiss, through the transport's wow and flutter, the head path's record/reproduce
    response, the output transformer, then aligned by a fractional head-gap delay so that
    the wet path sits exactly on the reported latency; crosstalk and mains hum at the
    base rate. Its readout is the tape drive. */
struct Ax102Engine
{
    static constexpr std::uint64_t hissSeed = 11400714819323198485ull;

    struct Channel
    {
        double wow[1024] {};
        int wowPos = 0;
        ToneDryLine<512> dry;
        Ax102SectionState fitted[13], fixed, h1, h2;
        double transformer = 0.0;
        std::uint64_t hiss = hissSeed;
    } channel[2];
    ToneChainState chain;        // both channels in lockstep
    ToneChainRing<64> headRing;  // the decimated values for the head-delay filter

    double rate = 0.0;           // the stored host rate (0: not prepared)
    int factor = 4, latency = 60;
    double osRate = 192000.0;

    Ax102Section sections[13], fixedSection, h1, h2;
    double rowGain = 1.0;
    int sectionCount = 0, row = -1;
    double headDelayTaps[33] {};
    double headReversed[33] {};
    const double* tapeCurve = nullptr;
    double clock = 0.0;
    double reproGain = 1.0, hissScale = 0.0;   // this sample's and this block's, for the tape model
    /** The record, calibration and reproduce levels as they glide (dB); gainsFresh until
        the first block after a reset takes them as they are. gainsTapeAuto: "Thru", the
        tape path and Auto Gain of the last block (Thru x 4 + tape x 2 + Auto Gain). */
    double recNowDb = 0.0, calNowDb = 0.0, reproNowDb = 0.0;
    bool gainsFresh = true;
    int gainsTapeAuto = -1;
    ToneMixGlide mixGlide;
    /** Host samples until the first wet of a path switched in from "Thru" reaches the
        output; the mix holds at none until then. */
    int thruWetDueIn = 0;

    int cachedPath = -1, cachedSpeed = -1, cachedTape = -1, cachedWidth = -1;
    bool cachedCcir = false, configured = false;
    float gainReadingDb = 0.0f;

    bool zeroLatency = false;
    const double* minimum87 = nullptr;
    const double* minimum17 = nullptr;
    ToneChainKernels linearChain, minimumChain;
    double wowMinimum[4] {}, wowMean[4] {};

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void configure (const Ax102Params& params) noexcept;

    /** One oversampled sample through the tape: curve and hiss, the wow line, the head
        path's sections, the transformer. */
    double tapeSample (Channel& c, double x, const Ax102Params& params, double drive, double postGain,
                       double wowDelay, double wowBase) noexcept;

    void process (float* const* channels, int numChannels, int numSamples, const Ax102Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;

private:
    template <int C>
    void run (float* const* channels, int numSamples, const Ax102Params& params, const float* inRamp,
              float& inPeak, float& outPeak, double mix) noexcept;
};

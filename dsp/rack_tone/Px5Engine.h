#pragma once

#include "dsp/rack/RackSlotParams.h"

/** One channel's filter chain of the PX-5: low section (order 0, 1 or 3), correction
    shelf, high boost bell, high attenuator shelf, pad gain and the analog stage, each a
    transposed direct form II section used only when switched on. */
struct Px5Sections
{
    int lowOrder = 0;
    double lowB[4] { 1.0, 0.0, 0.0, 0.0 };
    double lowA[4] { 1.0, 0.0, 0.0, 0.0 };
    double lowS[3] {};

    bool shelfOn = false;
    double shelfB0 = 1.0, shelfB1 = 0.0, shelfA1 = 0.0, shelfS = 0.0;

    bool bellOn = false;
    double bellB0 = 1.0, bellB1 = 0.0, bellB2 = 0.0, bellA0 = 1.0, bellA1 = 0.0, bellA2 = 0.0;
    double bellS[2] {};

    bool attenOn = false;
    double attenB0 = 1.0, attenB1 = 0.0, attenA1 = 0.0, attenS = 0.0;

    double padGain = 1.0;

    double analogB0 = 1.0, analogB1 = 0.0, analogB2 = 0.0, analogA0 = 1.0, analogA1 = 0.0, analogA2 = 0.0;
    double analogS[2] {};
    bool analogOn = true;

    void clearStates() noexcept;
    bool statesFinite() const noexcept;
    /** One sample through the switched-on sections. */
    double run (double x) noexcept;
};

/** The analog stage's output limit. */
constexpr double px5AnalogLimit = 2.192;

/** out[0..N] = sum over i of c[i] K^i (1 - z^-1)^i (1 + z^-1)^(N - i), in powers of z^-1. */
void px5BilinearPolynomial (const double* c, int order, double K, double* out) noexcept;

/** The low section from an analog numerator and denominator of order 1 or 3, normalised by
    the denominator's z^0 coefficient. */
void px5BilinearSection (Px5Sections& s, const double* num, const double* den, int order, double K) noexcept;

/** Designs the low section and the correction shelf (boost and attenuation 0..1); writes
    the section's high-frequency gain. */
void px5DesignLowSection (Px5Sections& s, int lowIndex, double boost, double atten, double rate, double& hfGain) noexcept;
void px5DesignHighBoost (Px5Sections& s, int highIndex, double boost, double bandwidth, double rate) noexcept;
void px5DesignHighAtten (Px5Sections& s, int attenIndex, double atten, double rate) noexcept;
void px5DesignAnalogStage (Px5Sections& s, double rate) noexcept;

/** The PX-5 passive program equaliser: per channel a chain of fitted low section, bell
    and attenuator with a pad and an analog stage, on left/right or (stereo only) on
    mid/side with the mid and side control sets. No latency; knobs smoothed per 16-sample
    chunk (12 ms); "EQ In" fades against the dry input over 20 ms. */
struct Px5Engine
{
    double sampleRate = 0.0;          // 0: never given a rate
    Px5Sections chain[2];
    double smoothed[2][5] {};         // lfBoost, lfAtten, hfBoost, hfBandwidth, hfAtten
    double smoothedPad[2] {};
    int designedSwitch[2][3] { { -1, -1, -1 }, { -1, -1, -1 } };   // low, high, atten frequency
    bool firstBlock = true;
    int midSideState = -1;            // -1 none recorded, 0 normal, 1 mid/side
    bool designedAnalog = true;
    double eqInMix = 1.0;
    double designedKnobs[2][5] {};
    double designedPad[2] {};

    /** Stores the rate (not above 0: 48 kHz) and resets: the wrapper's prepare. */
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Px5Params& params,
                  const float* inRamp, float mix) noexcept;

private:
    void designChannel (int c, bool analog) noexcept;
};

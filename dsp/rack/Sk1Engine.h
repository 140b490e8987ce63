#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** One channel of the SK-1: the oversampling filters' memories, the tone shelves', the
    grid-current bias of the tube and the dry delay line. A section memory is four doubles
    of a direct form I biquad: x[n-1], x[n-2], y[n-1], y[n-2]. */
struct Sk1Channel
{
    double up[5][4] {};
    double down[5][4] {};
    double shelf[2][4] {};
    double inverse[2][4] {};
    double biasA = 0.0, biasB = 0.0;    // grid-current shifts of the operating point
    double unused[2] {};
    float dryRing[8] {};
    int ringIndex = 0;
};

/** The SK-1 tube saturator (kind 16): a Saturation knob drives a tube stage with a
    matching output compensation; "Keep Low" and "Keep High" keep the lows or the highs out
    of the saturation with a shelf before the tube and its exact inverse after it. Below
    60 kHz the tube runs at twice the rate between fixed half-band filters, and the dry path
    is delayed by 4 samples to match unless "Rack Zero Delay" is on. It keeps running while
    its bay is switched out. One record per bay inside RackSlotState; audio thread only. */
struct Sk1Engine
{
    Sk1Channel channel[2];
    BiquadCoeffs halfBand[5];
    BiquadCoeffs toneShelf[2];
    BiquadCoeffs toneInverse[2];
    double preparedRate = 0.0;          // host rate prepared for; 0 = not prepared
    double period = 0.0;                // 1 / processing rate
    double biasDecayA = 0.0, biasDecayB = 0.0;
    double driveGain = -1.0, outputGain = -1.0;   // smoothed; negative = not yet set
    double driveLead = -1.0;                      // what a rising drive glides toward; negative = not yet set
    int lastType = -1;
    bool oversampling = true;

    /** Clears both channels and forgets the prepared rate, type and gains. */
    void reset() noexcept;

    /** One block of the bay in place on min (max (numChannels, 1), 2) channels. Reads the
        bay's rate and zero-latency flag, writes its three meters and returns the output
        level in dB. */
    static float process (Sk1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};

/** One sample of the tube stage of a channel at the processing rate: tone shelves, the
    tube curve with its grid-current bias, inverse shelves. */
double sk1TubeStage (Sk1Engine& engine, int channel, double x) noexcept;

/** The tube's transfer curve J(h), smooth through its 28 breakpoints. */
double sk1TubeCurve (double h) noexcept;

/** The drive and output compensation tapers in dB at Saturation 0..1 (101 points each,
    read with linear interpolation). */
double sk1DriveTaperDb (double saturation) noexcept;
double sk1OutputTaperDb (double saturation) noexcept;
extern const double sk1OutputTaper[101];

/** The fixed gain after the tube path (0.0424 dB). */
inline constexpr double sk1FixedGain = 1.0049;

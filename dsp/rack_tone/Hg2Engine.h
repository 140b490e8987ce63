#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** HG-2 latency: 36 samples below 120 kHz (the resamplers and the tone kernel), 16 from
    there (the tone kernel alone). Rates that are not positive count as 48 kHz. */
int hg2LatencySamples (double sampleRate) noexcept;

/** The pentode and triode gain offsets (dB) that "Density" trades between the stages,
    interpolated over -100, -50, 0, 50, 100. */
void hg2ShapeSegment (double density, double& pentodeOffsetDb, double& triodeOffsetDb) noexcept;

/** A 31-point curve at x by cubic Hermite interpolation; the ends hold beyond +-128. */
double hg2CurveLookup (double x, const double* curve) noexcept;

/** The same curve as one cubic per interval, made once from its 31 points: what the
    engine evaluates per sample (no divisions, a branch-free interval search). */
struct Hg2CurveSegments
{
    double c[30][4] {};     // value = c0 + d (c1 + d (c2 + d c3)), d = (x - X[i]) / h
    double inverseWidth[30] {};
    double first = 0.0, last = 0.0;

    explicit Hg2CurveSegments (const double* curve) noexcept;
    double at (double x) const noexcept;
};

/** One channel of the HG-2: resampler rings, the fixed sections' states, the three
    biases and every voicing, output, calibration and air section. Fixed size; all zero
    when fresh. */
struct Hg2ChannelState
{
    // Rings written twice, newest first from their index, so a kernel reads one run.
    double up[64] {};
    int upIndex = 0;
    double down[256] {};
    int downIndex = 0;
    double hp1x = 0, hp1y = 0, hp2x = 0, hp2y = 0;
    double peak[2] {};
    double pentodeBias = 0, triodeBias = 0, saturationBias = 0;
    double pentodeMean = 0;   // the pentode's output, low-passed: what a gentle catch takes out
    double saturation[6][2] {};
    double output[3][2] {};
    double calibration[6][2] {};
    double air[11][3][2] {};
    double tone[128] {};
    int toneIndex = 0;
    float dry[64] {};
    int dryIndex = 0;

    Hg2ChannelState() noexcept = default;
};

/** The HG-2 harmonic generator: a pentode and a triode stage, each a curve with a slowly
    moving bias, an optional parallel saturation with three voicings and an alternative
    curve, "Density" trading gain between the stages, then at the base rate a fitted
    output and tone stage, the "Cal" voicing and the eleven-position "Air" lift. 4x below
    60 kHz, 2x below 120 kHz, else 1x. Its readout is how far the triode stage
    compresses. Everything is fixed size: nothing allocates after the first prepare of
    the process fetched its minimum-phase kernels. */
struct Hg2Engine
{
    Hg2ChannelState channel[2];
    double sampleRate = 0.0, internalRate = 0.0;
    int factor = 4, rateIndex = 1, family = 0, latency = 36;
    const double* kernel = nullptr;
    int kernelLength = 81;
    const Hg2CurveSegments* pentodeCurve = nullptr;
    const Hg2CurveSegments* triodeCurve = nullptr;
    const Hg2CurveSegments* saturationCurve[2] {};   // plain, alternative
    const double* minimumKernel = nullptr;
    const double* minimumTone = nullptr;
    double kernelsRate = 0.0;           // the rate the minimum-phase kernels were fetched for

    double hp1b0 = 1, hp1a1 = 0, hp2b0 = 1, hp2a1 = 0;
    double hp2CatchB0 = 1, hp2CatchA1 = 0;   // the coupling high-pass while the stages catch a new drive
    int catchSamples = 0;                    // host-rate samples left of that catch
    bool gentleCatch = false;                // a small rise: the coupling high-pass kept, the mean taken out
    bool triodeWaits = false;                // a raised triode holds until the pentode's catch is over
    double pentodeMeanStep = 0;              // the one-pole step of that mean at the internal rate
    int biasCatchSamples = 0;                // host-rate samples left of a catch of the biases alone
    int returnSamples = 0;                   // host-rate samples left of a voicing's slow return
    double pkB0 = 1, pkB1 = 0, pkB2 = 0, pkA1 = 0, pkA2 = 0;
    double pentodeDown = 0, pentodeUp = 0, pentodeDecay = 0;
    double triodeDown = 0, triodeUp = 0, triodeDecay = 0;
    double saturationRates[2][3] {};   // [alt][below 0, at or above 0, decay]
    // How many sections of each fitted chain do anything (trailing pass sections are skipped).
    int outputInUse = 3, darkInUse = 3, brightInUse = 3, airInUse[11] {}, voicingInUse[6] {};

    struct Values
    {
        double input = 1, pentode = 1, triode = 1, output = 1, saturation = 0;
        double cal[3] { 0, 1, 0 };
        double airIn = 0, airPosition = 5;
    } target, now;
    int targetCode = 2, currentCode = -1;
    bool alt = false;

    float compression = 0.0f;
    bool firstBlock = true, zeroLatency = false;
    ToneMixGlide mixGlide;

    /** Sets the engine up for a rate (not positive: 48 kHz) and clears every state. Takes
        the minimum-phase store's lock when the rate is new to the engine. */
    void prepare (double rate);

    /** resetSlotEngines: every state cleared, the designs for the rate kept. Takes no
        lock and allocates nothing. */
    void reset() noexcept { if (sampleRate > 0.0) clear(); }
    void clear() noexcept;

    void hg2UpdateTargets (const Hg2Params& params) noexcept;

    /** The wrapped-engine call: in place, numChannels 1 or 2, mix 0..1. */
    void process (float* const* channels, int numChannels, int numSamples, const Hg2Params& params,
                  const float* inRamp, float mix) noexcept;

    /** One internal-rate sample through the saturation path and both tube stages. */
    double hg2TubeStage (Hg2ChannelState& c, double x, bool saturationActive, double& inPeak, double& outPeak) noexcept;
};

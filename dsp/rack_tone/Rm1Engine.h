#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** Value and slope of a knot curve at one point. */
struct CurvePoint
{
    double value, slope;
};

/** Cubic Hermite curve through count knots: tangents are the central differences at
    inner knots, `firstTangent` at the first knot and the last segment's slope at the
    last; from the last knot on, the last segment's straight line. Below the first knot
    the first knot's value. */
CurvePoint hermiteCurveAt (double x, const double* knots, const double* values, int count = 15, double firstTangent = 0.0) noexcept;

/** 24, 24, 48, 48, 96, 96 samples at the fitted rates 44.1 .. 192 kHz (not positive: 48 kHz). */
int rm1LatencySamples (double sampleRate) noexcept;

/** The RM-1 tube mic preamp: an input transformer whose core saturates at low
    frequencies, a tube stage whose bias shifts when driven into its curve, the response
    sections of its coupling and a linear-phase correction of the output stage, at the
    host rate. Its readout is the tube stage's compression. */
struct Rm1Engine
{
    struct Channel
    {
        double a = 0.0, u = 0.0;            // transformer core state and its last output
        double lcX1 = 0.0, lcY1 = 0.0;      // low cut
        double bias = 0.0;
        double hp1 = 0.0, hp2 = 0.0;        // high-pass section, transposed direct form II
        double shelf = 0.0;
        ToneDryRing dry;
        ToneDryRing dryShare;   // the input at the dry weight, aligned with the wet path
    } channel[2];

    double requestedRate = 0.0;             // the bay rate prepare was last called with
    double hostRate = 0.0;                  // the rate designed for
    bool prepared = false;
    int rateIndex = 1, latency = 24, kernelLength = 64;
    const double* linearKernel = nullptr;

    double coreCoeff = 0.0;
    const double* coreCurve = nullptr;
    bool lowCutOn = false;
    double lcB0 = 1.0, lcA1 = 0.0;
    double hpB0 = 1.0, hpB1 = 0.0, hpB2 = 0.0, hpA1 = 0.0, hpA2 = 0.0;
    double shB0 = 1.0, shB1 = 0.0, shA1 = 0.0, shelfGain1k = 1.0;
    double kDown = 0.0, kUp = 0.0, kDecay = 0.0;
    double padGain = 1.0, inTarget = 0.0, inNow = 0.0, outTarget = 0.0;
    /** The pad and input gains as they glide, in natural logs of their sizes; the pad's
        gain now. */
    double padLog = 0.0, inLog = 0.0, padNow = 1.0;
    double driveGainWas = 0.0;   // pad x input gain at the last sample
    int designKey = -1;
    bool fresh = true;
    /** The dry share and the wet path's gain (the drive times the mix times the output
        gain with its polarity), gliding together in dB. Both are applied where the input
        sample enters (the wet weight ahead of the sections after the tube), so that a
        change meets no memory the old weight filled. */
    ToneBlendGlide weights;
    /** The glide's wet gain includes the drive: the drive's logs and the weight after the
        tube where the glide began, the weight it goes to, and whether the drive moves on
        the glide's progress (while the wet gain keeps its sign, or falls through zero over
        a tube that plays as a plain gain); the weight now. */
    double padFromLog = 0.0, inFromLog = 0.0, weightFrom = 0.0, weightTo = 0.0, wetWeightNow = 0.0;
    bool driveTied = false;
    /** The tube's input peak over the last block (its bias aside); that peak where the
        glide began, and the tube's gains (natural logs) at the drives the glide goes from
        and to, for the weight's make-up on the way (run). */
    double driveLevel = 0.0, tubeLevelFrom = 0.0, tubeGainFrom = 0.0, tubeGainTo = 0.0;
    float compression = 0.0f;
    bool zeroLatency = false;
    const double* minimumKernel = nullptr;  // from the process-wide cache
    const double* minimumFrom = nullptr;    // the linear kernel it was made from

    // The kernels in use, reversed so the FIR reads its ring window oldest first.
    double linearReversed[288] {};
    double minimumReversed[288] {};
    ToneChainRing<512> ring;                // the sections' output, both channels in lockstep

    /** Sets up for a rate (not positive: 48 kHz) and clears every state. */
    void prepare (double sampleRate) noexcept;

    /** Once per block: the design (when its key changes) and the glide targets. */
    void setParams (const Rm1Params& params) noexcept;

    /** One sample through the saturating transformer (three Newton steps). */
    double transformerStage (Channel& c, double x) const noexcept;

    /** The slot dispatch's call; numChannels 1 or 2, in place; raises inPeak and outPeak
        to the block's input and wet peaks. */
    void process (float* const* channels, int numChannels, int numSamples, const Rm1Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;

    /** resetSlotEngines: a prepared engine prepares again at its rate. */
    void reset() noexcept;

private:
    template <int C>
    void run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept;
};

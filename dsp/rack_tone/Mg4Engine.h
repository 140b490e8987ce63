#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/FoldedResonatorBank.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The MG-4 tube equaliser: seven resonator banks (four bands, their interaction,
    aggression, tube blend) around a static tube curve with an optional compression
    blend, oversampled 4x below 60 kHz (then a 48-tap output correction), else 2x. */
struct Mg4Engine
{
    static constexpr int bankSections[7] { 16, 16, 16, 16, 12, 10, 10 };

    ResonatorBank banks[7];
    FoldedBank folded[7];
    FoldedBankState bankState[7];

    struct Channel
    {
        double dcZ = 0.0, dcW = 0.0;
        Df1State<double> out;
        ToneDryRing dry;
    } channel[2];
    ToneChainState chain;
    ToneChainRing<64> outRing;

    double sampleRate = 0.0;     // stored rate (0 until the first block)
    double designRate = 48000.0; // the rate designed for (a rate that is not positive: 48 kHz)
    int factor = 4, latency = 59;
    double oversampledRate = 192000.0;
    ToneBiquad outBiquad;
    double dcCoeff = 1.0, e0 = 0.0, normaliser = 1.0;

    enum Scalar { k1, k2, limit, blend, k3, inGain, outGain, scalarCount };
    double now[scalarCount] {}, target[scalarCount] {};
    /** The input and output gains as they glide, in natural logs of their sizes: a fall
        in 2 ms, a rise in 15 ms. */
    double inLog = 0.0, outLog = 0.0;
    /** The drive at which the tube stage's bend stops rising, either side (from the
        targets' curve and limit): the stage is held there beyond. */
    double turnPositive = 3.0, turnNegative = -3.0;
    bool firstBlock = true;
    ToneMixGlide mixGlide;
    bool zeroLatency = false;

    const double* minimum87 = nullptr;
    const double* minimum17 = nullptr;
    const double* minimumOutput = nullptr;
    ToneChainKernels linearChain, minimumChain;
    double outLinear[48] {}, outMinimum[48] {};   // reversed

    /** Allocates on the first call only (the banks); later calls reuse their storage. */
    void prepare (double rate) noexcept;
    void setTargets (const Mg4Params& params) noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Mg4Params& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;
    void reset() noexcept;

    /** One oversampled sample of C channels through the model, in place. */
    template <int C>
    void runModel (double* x) noexcept;

private:
    template <int C>
    void run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept;
};

/** The drive factor k1 for a calibration and aggression setting. */
double mg4DriveFactor (double cal, double agg) noexcept;
/** The trim taper in dB at a knob position (clamped to 0..1). */
double mg4TrimDb (double trim) noexcept;

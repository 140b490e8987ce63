#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The NV-73 transformer-coupled mic/line preamp with its three-band equaliser, high-pass
    and level stage, run oversampled (4x below 60 kHz, else 2x) in double precision: the
    input-transformer sections of the gain switch, a fixed transformer, three static
    curves each between an emphasis and a de-emphasis section, the equaliser sections and
    a non-linear output transformer solved per sample. Then a per-rate-class correction
    FIR at the base rate. */
struct Nv73Engine
{
    struct Channel
    {
        Df1State<double> input[3], inputFade[3], fixed[3], emphasis[3], deemphasis[3], eq[16];
        ToneFirstOrderState highPass1, highPass2, eqHighPass;
        double transformer = 0.0;   // output-transformer state s
        int curveHint[3] {};        // the knot interval each static curve used last
        ToneDryRing dry;
    };

    /** The sub-block the sections were last built from (with the glided knob positions). */
    struct Built
    {
        int input = -1, line = -1, mic = -1;
        bool loz = false, pad = false, phase = false, eqIn = false;
        int mfFreq = -1, lfFreq = -1, hpf = -1;
        double hf = -1.0, mf = -1.0, lf = -1.0;
    };

    Channel channel[2];
    ToneChainState chain;              // both channels' oversampling rings, in lockstep
    ToneChainRing<128> classRing;      // the class FIR's ring, both channels

    double sampleRate = 0.0;           // 0: never prepared
    double oversampledRate = 0.0;
    int factor = 4;
    int rateClass = 0;
    int latency = 0;
    bool zeroLatency = false;

    // Kernels: the linear-phase chain, the minimum-phase chain (copied from the process-
    // wide cache), and the class FIRs reversed for the ring window.
    ToneChainKernels linearChain, minimumChain;
    bool minimumAvailable = false;
    const double* minimumSource[6] {};   // cached minimum-phase copies of 87, 17 and the four class FIRs
    double classLinear[128] {}, classMinimum[128] {};
    int classLength = 48;

    // Sections.
    ToneBiquad input[3], inputFading[3], fixed[3], emphasis[3], deemphasis[3], eq[16];
    double inputGainTarget = 1.0, fixedGain = 1.0, eqGainTarget = 1.0;
    int eqCount = 0;
    int eqSplit = 0;                   // sections before the equaliser's own high-pass
    ToneFirstOrder highPass1, highPass2, eqHighPass;
    bool eqHighPassOn = false;
    int eqLayout = 0;
    double mixNow = 1.0;   // the glided mix   // which bands the equaliser's sections hold: see buildSections
    /** The mix settings of the last samples: the mix is due at the output when the wet
        the settings' gains shaped gets there. */
    static constexpr int mixRingLength = 128;
    double mixRing[mixRingLength] {};
    int mixRingPos = 0;
    double transformerK = 0.0;

    // Smoothed gains, -1 while unset.
    double inputGain = -1.0, eqGain = -1.0, levelGain = -1.0, outputGain = -1.0;
    int inputRow = -1;                         // the transformer row the input sections hold
    double inputCross = 1.0;                   // from the fading input sections to the new, 10 ms
    double eqBlend = 1.0;                      // the equaliser's share against its bypass, 10 ms in
    double inputSign = 1.0, inputSize = 1.0;   // the input gain's glided sign (-1..1) and size

    bool prepared = false;
    bool gainsSet = false;
    bool built = false;
    Built lastBuilt;
    float drive = 0.0f;                // readout, dB 0..12

    /** Derives the rate data, takes the kernels, designs the fixed sections and clears the
        channels. At the rate it already has it only clears (and allocates nothing). */
    void prepare (double rate) noexcept;

    void process (float* const* channels, int numChannels, int numSamples, const Nv73Params& params,
                  const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept;

    /** Zeroes both channels, clears the built flag and unsets the smoothed gains. */
    void reset() noexcept;

    /** Builds the input stage and the equaliser cascade from a sub-block whose hf, mf and
        lf hold the glided knob positions. */
    void buildSections (const Nv73Params& params) noexcept;

    /** One oversampled sample of the model. */
    double runModel (Channel& ch, double x, double inGain, double eqGainNow, double levelNow) noexcept;

private:
    /** The memories of the filters between the input gain and the level, scaled by r. */
    void scaleInputPast (Channel& ch, double r) const noexcept;

    template <int C>
    void processBlock (float* const* channels, int numSamples, const float* inRamp, float mix, bool passThrough,
                       bool minimum, double levelTarget, double outputTarget, float& inPeak, float& outPeak,
                       double& wetPeak) noexcept;
};

/** (fs < 60 kHz ? 47 : 43) + {12, 12, 64, 64}[splitRateClass4 (fs)]. */
int nv73LatencySamples (double sampleRate) noexcept;

/** 13 values for an equaliser band (0..11) at a fit knob position, interpolated between
    the rows of its fit set. */
void nv73InterpolateFit (int band, double knob, double* out) noexcept;

/** The output knob's gain in dB: -24..0 over 0..0.5, 0..+12 over 0.5..1. */
double nv73OutputDb (double knob) noexcept;

#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/FoldedResonatorBank.h"
#include "dsp/rack_tone/ToneFrame.h"

/** The host-rate correction kernels for a rate: A (every setting but one) and B (the
    Vision model's padded line input), their length and the delay of their main tap.
    Above 120 kHz there is none (null, length 0) and the wet path is delayed by 96. */
struct Vs212Kernels
{
    const double* kernelA = nullptr;
    const double* kernelB = nullptr;
    int length = 0;
    int latency = 96;
};

Vs212Kernels selectVs212Kernels (double sampleRate) noexcept;

/** Reported latency: the kernel's plus the resampling chain's (47 at 4x, 43 at 2x). A rate
    that is not positive is taken as 48 kHz. */
int vs212LatencySamples (double sampleRate) noexcept;

/** Subtracted from the mic taper on the Legacy model, and by the pads of the two inputs. */
constexpr double vs212LegacyOffsetDb = 36.5004997253418;
constexpr double vs212MicPadDb = 19.589536666870117;
constexpr double vs212LinePadDb = 6.0192461013793945;

/** The VS-212 mic / line preamp: a resonator bank whose weights follow the gain knob, an
    optional colour bank, fixed fitted filters, a soft knee, a clipping curve between a
    pre-emphasis and its inverse and a nonlinear coupling stage, at four or two times the
    host rate, then a fitted correction filter at the host rate. */
struct Vs212Engine
{
    ResonatorBank mainBank, colourBank;
    FoldedBank mainFolded, colourFolded;
    bool colourOn = false;

    double hostRate = 0.0, requestedRate = 0.0, osRate = 0.0, hpCoeff = 0.0, cutGain = 1.0, mainGain = 1.0, legacyGain = 1.0;
    int osFactor = 4, latency = 79;
    bool fresh = true;

    ToneBiquad cutFilter[3], mainFilter[3], legacyFilter[3];
    ToneBiquad visionEmphasis, visionDeemphasis, legacyEmphasis, legacyDeemphasis;

    double gainNow[2] {}, gainTarget[2] {};   // input (signed), output
    /** The gains glide in dB (a large fall of the input gain, from a knob, the pad or the
        model's offset, arrives as fast as the output gain's rise: glided linearly, the
        input would stay tens of dB hot for a tenth of a second while the output gain had
        already risen, a loud burst of the clipped wet). The polarity glides apart, through
        zero. */
    double logGainNow[2] {}, polarityNow = 1.0;
    /** The dry share and the wet weight (the mix times the output gain) glide on one curve,
        the wet weight in dB: a mix that jumped while the output gain still glided would
        play the old gain at the new mix, and a mix on a curve of its own beside the output
        gain's weighed the dry and a polarity-flipped wet in proportions neither setting
        has, far above both where the two nearly cancel. */
    ToneBlendGlide weights;
    /** A wet weight raised over an input gain lowered further, the curve playing as a plain
        gain, so that the wet as heard falls: the new pair waits for the dry delay, until
        the lowered input's wet reaches the output, and then moves at the falls' pace, as
        the lowered input does. Taken at once on the 15 ms of a rising weight, the dry share
        a flipped wet had cancelled stood near its old value once the lowered input's wet,
        fallen in 2 ms, had arrived (a padded Vision line at -4 dB to the padded Legacy
        mic's -18 dB, the mix raised from 35 % to 86 %: 6.7 dB over both settings). A hot
        drive deep in the curve is not what is heard (its wet falls far less than the
        gain), and keeps the rising weight's pace. */
    double waitingDry = 0.0, waitingWet = 0.0;
    int weightsWait = -1;       // samples until the waiting pair starts; -1: none waits
    bool weightsFall = false;   // the glide under way moves at the falls' pace
    double inputWas = 0.0;      // the input gain the last block set, with its sign
    /** The clipping curve's input and output peaks over a block, and the compression they
        measured over the last one (dB, from the curve's slope at rest). */
    double curveInPeak = 0.0, curveOutPeak = 0.0, curveCompressionDb = 0.0;
    /** The input gain is applied where the oversampled signal meets the soft knee, not
        where it enters: the resonator banks and fitted filters ahead of the knee are
        linear, so the steady result is the same, but a lowered gain then finds no memory
        the old, hot drive filled (those memories, tens of dB hot, kept the clipping and
        the coupling stage's charge going for tens of ms under an output gain raised as
        far). Each host sample's gain waits in driveRing for the upsampler's delay, so it
        meets the samples it was set for. */
    static constexpr int driveRingSize = 32;
    double driveRing[driveRingSize] {};
    int drivePos = 0, driveDelay = 0;
    double driveNow = 1.0;   // the gain of the samples now leaving the upsampler
    bool legacyOn = false, cutOn = false, useKernelB = false, zeroLatency = false;

    /** The kernels of the rate in use (linear) and their minimum-phase versions; the
        minimum-phase ones are looked up only when the rate's kernels change, so a
        re-prepare at the same rate takes no lock. */
    Vs212Kernels kernels;
    const double* minimum87 = nullptr;
    const double* minimum17 = nullptr;
    const double* minimumA = nullptr;
    const double* minimumB = nullptr;
    const double* minimumFrom = nullptr;   // kernel A of the rate the minimum-phase pair belongs to
    ToneChainKernels linearChain, minimumChain;
    double reversed[2][2][192] {};         // [linear, minimum][A, B], reversed for the ring window

    struct Channel
    {
        Df1State<double> cut[3], main[3], legacy[3], emphasis, deemphasis;
        double hpState = 0.0;
        ToneDryRing dry;
    } channel[2];
    FoldedBankState mainState, colourState;
    ToneChainState chain;
    ToneChainRing<256> ring;

    /** Allocates on the first call only (the banks); a re-prepare reuses their storage. */
    void prepare (double sampleRate) noexcept;
    void setParams (const Vs212Params& params) noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Vs212Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;
    /** Re-prepares at the stored rate once prepared. */
    void reset() noexcept;

    /** Small-signal gain in dB at a frequency; 0 before the first prepare. Reads only
        targets and switches: also callable from the message thread. */
    double gainDbAt (double frequencyHz) const noexcept;

    /** The oversampled model for C channels in place. */
    template <int C>
    void processSamples (double* u) noexcept;

private:
    /** Whether the minimum-phase chain plays (no dry delay). */
    bool minimumPhase() const noexcept;
    template<int C>
    void run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak) noexcept;
};

/** A clipping curve (122 knots with a value and a slope each): between knots the slope
    varies linearly, beyond the end knots the curve goes on as a straight line. */
double vs212CurveAt (const double (&curve)[3][122], double x) noexcept;

#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/FoldedResonatorBank.h"
#include "dsp/rack_tone/ToneFrame.h"

/** A stage curve: between knots a quadratic whose slope varies linearly from knot to
    knot; beyond an end knot the end value plus the end slope times the distance. */
struct TubeCurve
{
    int count = 0;
    const double* knots = nullptr;
    const double* slopes = nullptr;
    const double* values = nullptr;
};

/** How fast a stage's bias follows: kDown when the stage output is below its input,
    kUp otherwise, and kDecay back towards 0 (per processing-rate sample). */
struct BiasRates
{
    double kDown = 0.0, kUp = 0.0, kDecay = 0.0;
};

/** One sample through a tube stage: the curve at x + bias; the bias moves by the
    curve's excess and decays. */
double runTubeCurve (double x, const TubeCurve& curve, double& bias, const BiasRates& rates) noexcept;

/** The mix while a change of the wet path's gain reaches the output: the output blends
    the two settings' outputs, on the progress the wet's gain has made there. With the
    wet's gain at rho times its gain at the start (rho1 at the target), one mix m weighs
    the dry (1 - m) and the wet (m rho) as the blend s of the settings does when
    m = m0 + s (m1 - m0) and m rho = m0 + s (m1 rho1 - m0), that is
    s = m0 (1 - rho) / (rho (m1 - m0) - m1 rho1 + m0): from 0 at rho = 1 to 1 at rho1,
    with its pole beyond rho1. The progress only moves on: where the gains on their own
    paces take the wet's gain off its way and back, the mix waits. */
struct Tp610MixOnWet
{
    bool active = false;
    double fromMix = 0.0, toMix = 0.0, fromWet = 1.0, toWet = 1.0, progress = 0.0;

    /** Starts a blend from the mix and the wet's gain at the output now towards their
        targets where both mixes weigh a wet and the wet's gain moves more than 3 dB (or
        changes its sign); otherwise leaves the mix to its own glide. Returns active. */
    bool start (double mixNow, double mixTarget, double wetNow, double wetTarget) noexcept;
    /** The mix for the wet's gain now at the output; the blend ends at its target. */
    double next (double wetNow) noexcept;
};

/** 86 below 60 kHz (4x), 82 below 130 kHz (2x), else 39 (no resampling). */
int tp610LatencySamples (double sampleRate) noexcept;

/** The TP-610 tube mic / line preamp: input tube stage, equaliser bank chosen by the
    switches, output tube stage and a fixed colour bank at four, two or one times the
    host rate, then a fitted correction filter at the host rate. */
struct Tp610Engine
{
    double hostRate = 0.0, requestedRate = 0.0, osRate = 0.0;
    int osFactor = 4, latency = 86, rateFamily = 1, rateIndex = 1;
    bool fresh = true, prepared = false;

    ResonatorBank eqBank, colourBank;
    FoldedBank eqFolded, colourFolded;
    TubeCurve curves[6];
    BiasRates rates[6];
    double shB0 = 1.0, shB1 = 0.0, shA1 = 0.0;

    const double* kernel = nullptr;        // linear correction kernel in use
    int kernelLength = 96;
    const double* minimumKernel = nullptr; // the minimum-phase version of minimumFrom
    const double* minimumFrom = nullptr;
    const double* minimum87 = nullptr;
    const double* minimum17 = nullptr;
    ToneChainKernels linearChain, minimumChain;
    double linearReversed[192] {}, minimumReversed[192] {};

    double gainNow[4] {}, gainTarget[4] {};   // input, step, level, output (signed)
    double outputSign = 1.0, outputSize = 1.0;   // the output gain now: sign (-1..1) and size
    bool switchedOff = false, modelOnB = false, micOn = false, zeroLatency = false;
    ToneMixGlide mixGlide;
    /** Half host samples until the wet of curves switched in this block reaches the
        output, when the mix takes its setting at once; -1 with no switch under way. */
    int mixHalvesToCut = -1;
    /** The wet's gains before that switch (input, step x level, output), where the mix's
        tie from the cut starts. */
    double gainsBeforeSwitch[3] {};
    /** A change of the wet's gains with the mix: the mix moves as that change reaches the
        output, on the wet as heard there. The drives of the two stages (the input gain, and
        step x level) of each of the last host samples, for the wet at the output, made that
        many samples ago; the delay from the stages in half host samples of the last block. */
    Tp610MixOnWet mixOnWet;
    static constexpr int stageGainRingSize = 128;   // above the path's delay, 62.5 samples at most
    double stageGainRing[2][stageGainRingSize] {};
    int stageGainPos = 0;
    int wetHalves = 0;
    /** The plain gain product (input x step x level x output) the tie was last started
        towards: another target starts it again. */
    double tiedGainTarget = 1.0;
    /** What the stages were driven with: the peak swings into the input stage and into
        the output stage (after the level) over the block under way and over the last one,
        and the stages' drives at the last block's last sample. */
    double stagePeak[2] {}, lastStagePeak[2] {}, lastDrive[2] {};
    /** The swings the tie under way reads the stages' gains at: into the input stage per
        unit of input gain, and into the output stage per unit of the input stage's output
        peak and of step x level. */
    double tiedInSwing = 0.0, tiedOutSwing = 0.0;
    int eqKey = -1;
    /** The stages' curves of the last block (input x 6 + output), -1 fresh. Another model
        or input starts the equaliser from rest, under a crossfade from its old memories
        (eqFading) over eqFadeLength processing-rate samples; eqFade counts them down. */
    int stageCurves = -1;
    int eqFade = 0, eqFadeLength = 1;
    const double* colourRow = nullptr;

    struct Channel
    {
        double shX1 = 0.0, shY1 = 0.0, biasIn = 0.0, biasOut = 0.0;
        ToneDryRing dry;
    } channel[2];
    FoldedBankState eqState, colourState, eqFading;
    ToneChainState chain;
    ToneChainRing<256> ring;

    /** Allocates on the first call only (the banks); a re-prepare reuses their storage. */
    void prepare (double sampleRate) noexcept;
    void setParams (const Tp610Params& params) noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Tp610Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept;
    void reset() noexcept;

    /** Small-signal gain in dB at a frequency; 0 before the first prepare. Reads only
        targets and weights: also callable from the message thread. */
    double gainDbAt (double frequencyHz) const noexcept;

    /** The processing-rate model for C channels in place. */
    template <int C>
    void processSamples (double* u) noexcept;

private:
    enum Gain
    {
        inputGainSlot,
        stepGainSlot,
        levelGainSlot,
        outputGainSlot
    };
    enum Stage
    {
        inputStage,
        outputStage
    };
    /** The size of the gain into a stage: the input gain, or the step and level ahead of
        the output stage. */
    double stageDrive (Stage stage) const noexcept;
    /** The delay from the stages to the output in half host samples (linear phase). */
    int stagesToOutputHalves() const noexcept;
    /** The stages' gain as heard (their curves' peak out over peak in at the tied
        swings, times the gains) at an input gain and a step x level. */
    double heardStageGain (double inputGain, double stepLevel) const noexcept;
    /** The wet's whole gain as heard on the samples reaching the output now (`halves` the
        delay from the stages in half host samples), after this sample's drives are stored. */
    double wetHeardAtOutput (int halves) const noexcept;
    /** Starts the mix's tie to the wet's gains from where they stand at the output now (or
        from `fromGains`: input, step x level, output) towards the targets, at the last
        block's swings; returns whether it is on. */
    bool startMixOnWet (double mixTarget, const double* fromGains = nullptr) noexcept;
    /** Scales each stage's bias by how far its drive fell since inBefore / outBefore. */
    void followLoweredDrives (double inBefore, double outBefore) noexcept;

    template <int C>
    void run (float* const* channels, int numSamples, const float* inRamp, float& inPeak, float& outPeak, double mix) noexcept;
};

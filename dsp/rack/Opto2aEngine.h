#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/LimiterSections.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** Opto 2A leveler (kind 8): a light-dependent cell. A peak detector drives a cell level
    in dB that rises fast and falls with a level- and history-dependent release; the
    model's measured curve turns the cell level into gain reduction, and most models add
    an output colour stage (fixed filters, an all-pass and a measured saturation curve).
    No latency: the gain delay acts on the control signal only.

    One record per bay inside RackSlotState. It prepares itself from process, so a bay
    that becomes an Opto 2A never allocates; a reset only marks it unprepared, and the
    next block starts the cell from rest. */
struct Opto2aEngine
{
    int preparedModel = -1;          // -1: unprepared
    float preparedEmphasis = 0.0f;
    double preparedRate = 0.0;
    bool preparedLimit = false;

    // Per-sample coefficients.
    float hpCoeff = 0, lpCoeff = 0, envAttackCoeff = 0, envReleaseCoeff = 0, attackSmoothCoeff = 0,
          memoryRiseCoeff = 0, memoryFallCoeff = 0, ageRiseCoeff = 0, ageFallCoeff = 0;

    // Detector state per channel.
    float hpIn[2] {}, hpOut[2] {}, lpOut[2] {};

    float envelope = 0.0f;           // linear
    float cellLevel = -200.0f;       // dB
    float memory = 1.0f;             // 0..1
    float age = 1.0f;                // 0..1
    float rmsPower = 0.0f;
    float rmsCoeff = 0.0f;

    bool emphasisOn = false;
    BiquadCoeffs emphasisPeak, emphasisShelf, outHighPass, outShelf, outPeak;
    /** Per channel: emphasisPeak, emphasisShelf, outHighPass, outShelf, outPeak. */
    Df1State<double> sections[2][5] {};

    float allPassCoeff = 0.0f;
    float apIn[2] {}, apOut[2] {};
    float outputNorm = 1.0f;
    float dcLeakCoeff = 0.0f;
    float leakIn[2] {}, leakOut[2] {};
    /** Where the shaper reaches its most negative and its largest value: beyond them it
        holds that value instead of folding loud material back toward silence. */
    int shaperLowest = 0, shaperHighest = 0;
    int shaperIndex[2] {};           // per channel, where the last reading was found

    float gainRing[1024] {};         // gain in dB
    int ringWrite = 0;
    int delayWhole = 0;
    float delayFraction = 0.0f;

    float followSmoothCoeff = 0.0f;
    float attackPower = -200.0f;     // dB
    double attackLevel = 0.0;        // exp (attackPower x the response exponent), kept alongside
    float attackFollow = -200.0f;    // dB
    float slewGain = 0.0f;           // dB
    bool inAttack = false;
    /** Samples left in which deeper reduction is taken at once, after a new model or a
        raised detector gain or the Limit switch moved; what the last block ran with
        (model -1: none). */
    int catchSamples = 0;
    int playingModel = -1;
    bool playingLimit = false;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the detector and the cell stand still, so the switch's silence does not
        release them and the program comes back at the reduction it left with; a pending
        catch waits for the first block after the switch. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the detector and the
        cell rise at their attack as ever but do not release. */
    bool detectorRising = false;
    float playingDetectorGain = 0.0f;
    /** Set by the rack when the bay changes to the Opto 2A inside playing program: the first
        block that is not held catches the program's reduction as a new model does (with the
        cell at rest and nothing played before, there was nothing to catch from, and loud
        program passed at the makeup gain while the cell charged). A reset clears it. */
    bool settleOnStart = false;
    /** The output gain (linear) and the mix the last sample played (below 0: none since the
        reset, the next block starts at its settings). Both glide to a new setting: a
        lowered one falls in 2 ms, a raised one rises in 10 ms. Stepped, either cut a
        smooth program's wave at one sample, a click that a hot bay after this one lifted
        many times over; the faster fall lets a lowered gain be down before a raised mix
        weighs the wet path in, and a lowered mix be out before a raised gain lifts it.
        The output stage's filters and all-pass hold their past at the gain playing: as it
        falls they are rescaled with it, so that the past plays at the gain the glide has
        reached. Left as they were, a gain lowered 50 dB under a mix raised from a few
        percent let the stage ring at the old, hot gain. (A rising one leaves them: their
        past, under a lighter reduction, would play hotter than it did.) */
    float outGainNow = -1.0f;
    float mixNow = -1.0f;
    /** The linear gain of the reduction the last sample played (0: none since the state
        was cleared). A deeper reduction caught at once rescales the output stage as a
        lowered output gain does: Peak Reduction raised 13 to 87 under a mix raised from
        11 % to 90 %, the stage's filters and all-pass rang for a few samples with the
        past the old, 34 dB lighter reduction had given them (7 dB). */
    float playingReductionGain = 0.0f;

    /** Scales the output stage's filter and all-pass memories by r. */
    void rescaleOutputStage (double r) noexcept;

    /** One block in place on min (max (numChannels, 1), 2) channels; writes the bay's
        three meters and returns the output level in dB. */
    float process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                   const RackSlotParams& params, const float* ramp) noexcept;

    /** Designs every coefficient for the model at the bay's rate. Called from process. */
    void prepare (double sampleRate, int model, float emphasis, bool limit) noexcept;

    /** Marks the engine unprepared: the next block clears the state and prepares. */
    void markUnprepared() noexcept
    {
        preparedModel = -1;
        settleOnStart = false;
    }

    /** The cell, detector, filter, ring and shaper memories to rest. */
    void clearState() noexcept;
    /** The audio path's memories to rest (the output stage's filters, the all-pass and the
        DC leak); the detector (its emphasis included) and the cell keep theirs. */
    void clearAudioPath() noexcept;
};

/** The detector gain in dB of the Peak Reduction knob (0..100) for a model; -200 at the
    bottom of the knob where the unit stops compressing. The unit screen draws the
    transfer curve with it. */
float opto2aDetectorGain (int model, bool limit, float peakReduction) noexcept;

/** The output gain in dB of the Gain knob (0..100) for a model, before the colour stage's
    1 kHz normalisation; at or below -119 dB the wet signal is muted. */
float opto2aOutputGainDb (int model, float gainKnob) noexcept;

/** |H(e^jw)| of one section at w radians per sample. */
double biquadMagnitudeAt (const BiquadCoeffs& c, double w) noexcept;

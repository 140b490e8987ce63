#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/FeedbackLimiterCore.h"
#include "dsp/rack/LimiterSections.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** One FET 76 model ("Rev A", "Rev E", "AE", "Classic", "LN Legacy", "SE Legacy") as
    measured constants; the unit screen reads the same table. */
struct Fet76Model
{
    bool driveFlag;       // Headroom offset, sc filter and (without softAttack) the attack-off position
    bool softAttack;      // the lowest attack positions attack slowly instead of switching off
    const float* inputGain;          // 81 points over the Input knob
    const float* outputGain;         // 81 points over the Output knob
    float curveStart;                // dB
    const float (*ratioCurves)[41];  // 5 rows, gain reduction in dB at curveStart + 2 dB x index
    float feedback[5], attackScale[5];
    float attackLog[7], releaseLog[7];   // log10 seconds over knob positions 1..7
    float attackOffLog, releaseHold, slowFallLog, slowRiseLog, programRelease, asymmetry, holdFallLog, holdRiseLog;
    float blend[5], releaseScale[5];
    float drive2, drive3;
    bool saturate;
    feedbacklimiter::Stage stage1, stage2;
    int filterMode;                  // 1: one first-order high-pass; otherwise second-order ones
    float hp1Hz, hp1Q, hp2Hz, hp2Q, hp3Hz;
};

extern const Fet76Model fet76Models[6];

/** The model's ratio curve at a level (dB): flat below the curve's start, extended and
    capped at 0 above its top. */
float fet76GainReductionCurve (const Fet76Model& model, int ratio, float levelDb) noexcept;

/** An 81-point gain curve read at a knob position (clamped to 0..1). */
float fet76KnobGain (const float* points, float knob) noexcept;

/** FET 76 limiter (kind 9): a feedback-style peak limiter. The input knob drives the unit
    through a measured gain curve; the detector sees the driven signal plus part of the
    reduction already applied; fast and slow reduction states with a program-dependent
    release are blended, and the gain element adds level-dependent distortion ahead of two
    saturating transformer stages and coupling high-passes. No latency.

    Prepared from process; a reset marks it unprepared, so the next block clears it. */
struct Fet76Engine
{
    int preparedModel = -1;
    int preparedRatio = 0;
    int outputFilterCount = 0;
    double preparedRate = 0.0;

    float inverseCurve[feedbacklimiter::curvePoints] {};
    float settledCurve[feedbacklimiter::curvePoints] {};
    feedbacklimiter::GrState gr;
    float slowFallCoeff = 0, slowRiseCoeff = 0, holdFallCoeff = 0, holdRiseCoeff = 0;
    float scGain = 1.0f;
    /** Samples left in which deeper reduction is caught at once, after the curve changed
        or the drive rose; the side-chain filter's setting and the drive (dB against the
        input curve's reference) the last block ran with. */
    int catchSamples = 0;
    bool scWas = false;
    float driveWas = 0.0f;
    BiquadCoeffs outputFilters[3];
    BiquadCoeffs scShelf1, scShelf2;
    /** Per channel: slots 0..2 the output filters, 4 and 5 the sc filter shelves. */
    Df1State<double> sections[2][8] {};

    float process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                   const RackSlotParams& params, const float* ramp) noexcept;

    /** Builds the inverse curve and the coefficients for the bay's rate. Called from process. */
    void prepare (double sampleRate, int model, int ratio) noexcept;

    void markUnprepared() noexcept { preparedModel = -1; }

    /** The gain-reduction states and the filter memories to rest. */
    void clearState() noexcept;
};

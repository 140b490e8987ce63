#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/FeedbackLimiterCore.h"
#include "dsp/rack/LimiterSections.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** One TL-17 model ("175-B", "176") as measured constants; the unit screen reads it too. */
struct Tl17Model
{
    float inputGain[21];             // dB at the knob 0, 0.05, ..., 1; point 15 is the reference
    float outputGain[21];
    float curveStart;                // dB
    const float (*curves)[41];       // 4 rows (positions), gain reduction in dB 2 dB apart
    int positionCount;
    float inputOffset[4], feedback[4], attackScale[4];
    float attackLog[9];              // log10 seconds at the attack knob 0.25, 0.5, 1, 2, ..., 7
    float releaseLog[7];             // at the release knob 1..7
    float releaseHold, slowFallLog, slowRiseLog, programRelease, asymmetry, holdFallLog, holdRiseLog, blend;
    float drive2, drive3;
    feedbacklimiter::Stage stage1, stage2;
    float hp1Hz, hp1Q, hp2Hz, hp2Q, hp3Hz;
    float evenHarmonic, balanceScale, thumpHz, balanceCentre;
};

extern const Tl17Model tl17Models[2];

/** A 21-point knob curve: interpolated with Vernier on, else read at the nearest of its 21
    detents. */
float tl17KnobGain (const float (&points)[21], float knob, bool vernier) noexcept;

/** The position's gain-reduction curve at a level (dB), flat below its start and extended
    but capped at 0 above its top. */
float tl17GainReductionCurve (const Tl17Model& model, int position, float levelDb) noexcept;

/** TL-17 tube limiter (kind 23): the FET 76's feedback detector scheme with per-channel
    detection (linked with SC Link), detented knobs, a per-position curve and drive
    offset, an even-harmonic term and a Balance trim. No latency. */
struct Tl17Engine
{
    int preparedModel = -1;
    int preparedPosition = 0;
    int outputFilterCount = 2;
    double preparedRate = 0.0;

    float inverseCurve[feedbacklimiter::curvePoints] {};
    float settledCurve[feedbacklimiter::curvePoints] {};
    feedbacklimiter::GrState gr[2];
    float slowFallCoeff = 0, slowRiseCoeff = 0, holdFallCoeff = 0, holdRiseCoeff = 0;
    BiquadCoeffs outputFilters[3];
    BiquadCoeffs thumpHighPass;
    /** Per channel: slots 0..2 the output filters, 6 the thump filter. */
    Df1State<double> sections[2][8] {};
    /** A new model starts its reduction from rest, another position its curve, and a
        drive raised more than half a dB outruns the attack, as does an attack made
        faster, under which the reduction held is lighter than the new setting's: for
        5 ms after any of these the reduction takes deeper values at once, as the FET 76
        does (waiting for the attack, the new setting passed its first milliseconds
        nearly unreduced). */
    int catchSamples = 0;
    float driveWas = 0.0f;     // dB
    float attackWas = 0.0f;    // the last block's attack coefficient
    bool driveKnown = false;   // false after a reset until the first block

    float process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                   const RackSlotParams& params, const float* ramp) noexcept;

    void prepare (double sampleRate, int model, int position) noexcept;

    /** The gain-reduction states of both channels and every filter memory to rest. */
    void reset() noexcept;

    /** Marks the engine unprepared and resets it. */
    void markUnprepared() noexcept
    {
        preparedModel = -1;
        reset();
    }
};

#pragma once

/** The Opto 2A leveler's six models ("MK1", "Gray", "Silver", "TC", "Legacy", "LA-3A", in
    choice order) as tables of measured constants, read by the engine and the unit screen.

    Each model has a base record; with the Limit switch on, every model but "MK1" runs on
    a second set of cell dynamics (its limit variant) and on its limit curve. Everything
    outside the dynamics always comes from the base record. */

inline constexpr int opto2aModelCount = 6;

/** A gain-reduction curve: cell level in dB (ascending) to gain in dB (0 or negative). */
struct Opto2aCurve
{
    int count;
    const float* xs;
    const float* ys;
};

/** The cell dynamics: times in seconds, levels in dB; the release tables are natural
    logarithms of release speeds in dB per second at cell levels -45, -40, ..., +15 dB. */
struct Opto2aDynamics
{
    float envAttack, envRelease, detHighPassHz, detLowPassHz, attackSmooth, memoryRise, memoryFall,
          memoryDepth, releaseShape, attackExponent, ageRise, ageFall, cellOffset, cellSpan,
          gainDelay, gainSlew, followSmooth, followBlend, rmsBlend, rmsTime, detectorOffset;
    float releaseRateA[13];
    float releaseRateB[13];
};

struct Opto2aModel
{
    float detectorGainPoints[10];   // dB at the mapped knob 0.1, 0.2, ..., 1.0
    float limitOffset;              // dB added with the Limit switch on
    Opto2aCurve compressCurve, limitCurve;
    float outputGainPoints[21];     // dB at the mapped knob 0, 0.05, ..., 1

    bool hasOutputStage;
    float outHighPassHz, outHighPassQ, outShelfHz, outShelfDb, outShelfQ, outPeakHz, outPeakDb, outPeakQ, allPassAmount;
    int shaperCount;
    const float* shaperXs;
    const float* shaperYs;
    float dcLeakHz;

    bool hasEmphasis;
    float emphPeakHz, emphPeakQ, emphShelfHz;
    int emphCount;
    float emphXs[10], emphPeakDb[10], emphShelfDb[10];
};

extern const Opto2aModel opto2aModels[opto2aModelCount];

/** The dynamics records: 0..5 the base records in model order, 6 "MK1" again (it has no
    limit variant of its own), 7..11 the limit variants of "Gray" .. "LA-3A". */
extern const Opto2aDynamics opto2aDynamicsRecords[12];

/** The record the cell runs on: the limit variant when the Limit switch is on and the
    model is not "MK1", else the base record. The model is clamped to 0..5. */
const Opto2aDynamics& opto2aDynamicsFor (int model, bool limit) noexcept;

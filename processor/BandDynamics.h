#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <array>

struct BandStageView;
struct SubBlockContext;

/** Direct form I history of one detector section of one channel. */
struct Df1State
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

/** One sample through a section in direct form I: the detectors' filter. */
double biquadStepDf1 (const BiquadCoeffs& c, Df1State& s, double x) noexcept;

/** The level detector of a band's dynamics and side-chain source, and of each of its
    spectral parts: a filter around the band, a mean square over about one and a half
    periods of the band frequency, and the attack and release envelopes. */
struct LevelFollower
{
    BiquadCoeffs detector;
    std::array<Df1State, 2> detectorStates {};
    BiquadCoeffs second;                       // the low-pass of free mode
    std::array<Df1State, 2> secondStates {};
    bool freeMode = false;
    double freeLow = 0.0, freeHigh = 0.0;
    int shape = 0;                             // -2 in free mode
    double frequency = 0.0, q = 0.0;
    double levelDb = -120.0;
    double fast = 0.0, slow = 0.0;             // attack/release envelopes
    double meanSquare = 0.0;
    double programLevel = 0.0;                 // the auto threshold's programme level

    // The mean-square window's coefficient for the frequency and rate it was made for.
    double windowFrequency = -1.0, windowRate = -1.0, windowCoefficient = 0.0;
};

/** Clears the filter histories, the envelopes and the design, and rests the level at
    -120 dB; the next use designs the filter anew. */
void resetLevelFollower (LevelFollower&) noexcept;

void detectorDesign (LevelFollower&, int shapeCode, double sampleRate, double frequency, double q) noexcept;
void detectorDesignFree (LevelFollower&, double sampleRate, double low, double high) noexcept;

double softKnee (double x, double width) noexcept;
double dynGainComputer (double level, double threshold, double range) noexcept;
double releaseFastTime (double releaseMs) noexcept;
void dualRelease (double& fast, double& slow, double target, double attackMs, double releaseMs, double seconds) noexcept;
double specCurve (double over, double amount) noexcept;
double specSensOffset (double sensitivity) noexcept;
double specAttackMs (double speed) noexcept;
double specReleaseMs (double speed) noexcept;

/** A band's spectral parts: two to eight bells spread over the band's range whose gains
    follow the programme's spectral balance. */
struct BandSpectralParts
{
    static constexpr int maxParts = 8;

    int specParts = 0;
    std::array<float, maxParts> specPartFreq {}, specPartReduction {}, specPartGain {};
    float specPartQ = 0.0f;
    double specInverse[maxParts][maxParts] {};
    std::array<LevelFollower, maxParts> specPartFollowers {};
    std::array<BiquadCoeffs, maxParts> specPartBells {};
    SectionState specPartStates[2][maxParts] {};
    float specMean = 0.0f;
    bool specMeanValid = false;

    /** Runs the bells in series over one channel's samples. */
    void runBells (int channel, double* samples, int numSamples) noexcept;
    void clearBellStates() noexcept;
};

/** Everything band control keeps per band. */
struct BandDynamicsState
{
    LevelFollower follower;
    float bandDynGain = 0.0f;   // dB
    BandSpectralParts spectral;
};

/** The glide values a band's control step reads. */
struct BandGlideValues
{
    double frequency = 1000.0, q = 1.0, gainDb = 0.0;
};

/** Band control of one band in one sub-block: detector, dynamic gain and spectral parts.
    Writes the band's DYNAMICS, SIDE CHAIN and SPECTRAL sources and display values.
    Returns true when nothing of it runs (no detector, no spectral parts): the call only
    confirmed the band's control at rest, and another with the same settings would too. */
bool runBandControl (const BandStageView&, int band, const SubBlockContext&, BandDynamicsState&,
                     const BandGlideValues&) noexcept;

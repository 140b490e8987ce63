#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/Df1Section.h"

#include <array>
#include <cmath>

/** The level detector of a band's dynamics and side-chain source, and of each of its
    spectral parts, with the gain computer and envelopes of the band's dynamics. Plain
    records and free functions: the processor reads the band's parameters and hands the
    values in. */

/** A filter around the band, a mean square over about one and a half periods of the
    band frequency, and the attack and release envelopes. */
struct LevelFollower
{
    BiquadCoeffs detector;
    std::array<Df1State<double>, 2> detectorStates {};
    BiquadCoeffs second;                       // the low-pass of free mode
    std::array<Df1State<double>, 2> secondStates {};
    bool freeMode = false;
    double freeLow = 0.0, freeHigh = 0.0;
    int shape = 0;                             // -2 in free mode
    double frequency = 0.0, q = 0.0;
    double levelDb = -120.0;
    double fast = 0.0, slow = 0.0;             // attack/release envelopes
    double meanSquare = 0.0;
    double programLevel = 0.0;                 // the auto threshold's programme level
    double gainSign = 1.0;                     // the sign of the last range that was not 0

    // The mean-square window's coefficient for the frequency and rate it was made for.
    double windowFrequency = -1.0, windowRate = -1.0, windowCoefficient = 0.0;

    // The envelopes' shares of a step (attack, fast and slow release) for the step and
    // times they were taken for, and the auto threshold's (rising, falling) for its step.
    double envelopeSeconds = -1.0, envelopeAttackMs = -1.0, envelopeReleaseMs = -1.0;
    double attackShare = 0.0, fastShare = 0.0, slowShare = 0.0;
    double programSeconds = -1.0, programRiseShare = 0.0, programFallShare = 0.0;

    // Where the CPU has fused multiply-add the detection uses it, with the recursions
    // ordered so that each sample waits on one multiply-add (the same filter and window,
    // differing from the one-sample form only by rounding); true forces the one-sample
    // form's own operations (for the tests that compare both).
    bool plainArithmetic = false;
};

/** Clears the filter histories, the envelopes and the design, and rests the level at
    -120 dB; the next use designs the filter anew. */
void resetLevelFollower (LevelFollower&) noexcept;

/** The detector of a band of this shape code: a unit-peak band pass around the band, a
    low or high pass below or above a shelf, and the whole signal for the tilts. */
void detectorDesign (LevelFollower&, int shapeCode, double sampleRate, double frequency, double q) noexcept;

/** The free-range detector of the side chain: a high pass at `low`, a low pass at `high`. */
void detectorDesignFree (LevelFollower&, double sampleRate, double low, double high) noexcept;

/** Designs the detector anew for the band when its shape changed, it was in free mode, or
    its frequency or Q moved by more than 0.2 %. */
void followBandShape (LevelFollower&, int shapeCode, double sampleRate, double frequency, double q) noexcept;

/** Designs the free-range detector anew when it was not in free mode or its range moved. */
void followFreeRange (LevelFollower&, double sampleRate, double low, double high) noexcept;

/** One sub-block of mean-square detection of m samples of the band's input (a, b; b may
    equal a with one channel) by its placement, with a window of about 1.5 periods of
    `frequency`. Returns the level in dB, floored at -120 dB; a detector that ran away
    starts again. */
double detectLevel (LevelFollower&, const float* a, const float* b, int numChannels, int place, int m,
                    double frequency, double sampleRate) noexcept;

/** The detection of a run of sub-blocks worked out at once, ahead of the band's steps
    that take it up one by one: each sub-block's level and the follower's detection state
    after it, as detectLevel leaves them there. A band's detector depends on its input
    alone, so its sub-blocks run back to back here, with no wait on what the band's gain
    step and filter do with each level between them. */
struct DetectionAhead
{
    static constexpr int most = 32;   // sub-blocks worked out at once

    struct Step
    {
        std::array<Df1State<double>, 2> states;
        double meanSquare = 0.0, levelDb = -120.0;
        int start = 0, length = 0;   // the sub-block's place in its chunk
        // The gain step after it (stepDynamicsAhead): the envelopes and programme level
        // it leaves, and the gain it gives.
        bool dynamics = false;
        double fast = 0.0, slow = 0.0, programLevel = 0.0, gainSign = 1.0, gainDb = 0.0;
    };

    std::array<Step, most> steps {};
    int count = 0, next = 0;   // steps worked out, and the next to take up

    void forget() noexcept { count = next = 0; }
};

/** detectLevel over the sub-blocks of `length` samples of a, b (b may equal a with one
    channel), `total` samples from chunk position `start` on, up to DetectionAhead::most
    of them, into `ahead` (none in free mode). The follower keeps its state (it takes a
    step up with takeDetectionStep); the same detections, bit for bit. */
void detectLevelsAhead (LevelFollower&, DetectionAhead&, const float* a, const float* b, int numChannels, int place, int start,
                        int total, int length, double frequency, double sampleRate) noexcept;

/** The step of `ahead` worked out for the sub-block at `start` of `length` samples, taken
    up into the follower (its detection state and level as detectLevel would leave them),
    and its level in dB; with `gainDb` its gain step's too (the envelopes and programme
    level as bandDynamicsStep would leave them), and the gain. False, taking nothing, when
    `ahead` holds no such step next (or, asked for its gain, none with a gain step). */
bool takeDetectionStep (LevelFollower&, DetectionAhead&, int start, int length, double& levelDb,
                        double* gainDb = nullptr) noexcept;

/** True when `stored` is not a positive value yet or `value` lies more than `tolerance`
    (a share of `stored`) away from it: the detectors' redesign test. */
inline bool movedBeyond (double stored, double value, double tolerance) noexcept
{
    return ! (stored > 0.0) || std::abs (value - stored) > tolerance * std::abs (stored);
}

/** std::round (halves away from zero) for every input, the sign of a zero kept, inline:
    the build assumes no instruction that rounds, so std::round is a library call, and a
    dynamic band rounds its gain every sub-block. */
inline double roundHalfAway (double y) noexcept
{
    if (! (std::abs (y) < 4503599627370496.0))   // 2^52 and above are whole; not a number
        return std::round (y);
    const double whole = (double) (long long) y;   // toward zero, exactly
    const double rest = y - whole;                 // exact
    // Selected rather than branched on: the halves a level's noise falls on are a coin's
    // throw each sub-block. Whole plus or minus one is exact, and keeps the sign of y.
    const double up = rest >= 0.5 ? 1.0 : 0.0, down = rest <= -0.5 ? 1.0 : 0.0;
    return std::copysign ((whole + up) - down, y);
}

/** x rounded to a hundredth: gains move in steps the displays can show. */
inline double roundToHundredth (double x) noexcept
{
    return roundHalfAway (x * 100.0) / 100.0;
}

double softKnee (double x, double width) noexcept;
double dynGainComputer (double level, double threshold, double range) noexcept;
double releaseFastTime (double releaseMs) noexcept;
void dualRelease (double& fast, double& slow, double target, double attackMs, double releaseMs, double seconds) noexcept;

/** The settings of a band's dynamics for one sub-block, as the parameters give them. */
struct BandDynamicsSettings
{
    double rangeDb = -6.0;          // negative turns the band down, positive up
    double attackMs = 10.0, releaseMs = 120.0;
    bool autoThreshold = false;     // the threshold follows the programme level
    double thresholdDb = -24.0;     // read only without the auto threshold
};

/** One sub-block of the band's dynamics after `detectLevel`: the threshold (fixed, or
    following the programme level quickly up and slowly down), the gain computer and the
    two-stage release. Returns the band's dynamic gain in dB, signed by the range (by the
    last range not 0 while it is 0) and rounded to a hundredth. */
double bandDynamicsStep (LevelFollower&, double levelDb, const BandDynamicsSettings&, double seconds) noexcept;

/** bandDynamicsStep after each step of `ahead` not taken up yet, with its level and its
    sub-block's length, from the follower's envelopes on (which it keeps: takeDetectionStep
    takes each step's up). The same gains, bit for bit. */
void stepDynamicsAhead (LevelFollower&, DetectionAhead&, const BandDynamicsSettings&, double sampleRate) noexcept;

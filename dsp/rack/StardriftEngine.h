#pragma once

#include "dsp/rack/FittedDynamics.h"
#include "dsp/rack/RackBayContext.h"
#include "dsp/rack/StardriftTables.h"

struct RackSlotParams;

/** One channel of the STARDRIFT: detector filter histories, output high-pass histories
    and its two envelopes in dB of reduction. */
struct StardriftChannel
{
    fitted::Section detectorHighPass;
    fitted::Section emphasis[2];       // high shelf, low shelf
    fitted::Section outputHighPass[3];
    double envelopeA = 0.0, envelopeB = 0.0;
};

/** The STARDRIFT distortion compressor of a rack bay (two bays wide): a feed-forward
    compressor with seven fitted ratios, a polynomial-plus-soft-clip distortion with three
    characters, an asymmetric output clip, headroom, output high-pass and mix. */
struct StardriftEngine
{
    StardriftChannel channel[2];
    BiquadCoeffs outputHighPass[3];
    BiquadCoeffs detectorHighPass;
    BiquadCoeffs emphasis[2];
    double preparedRate = 0.0;   // 0: not prepared
    /** The detector's drive (input and headroom) in dB at the last block, the ratio it
        ran, and the samples left in which rises of the reduction are taken at once: a
        drive raised or a ratio changed under loud program catches its deeper reduction
        within the first samples instead of passing the program hot until the attack. */
    double driveDbWas = 1.0e30;
    int ratioWas = -1;
    int catchLeft = 0;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): both envelopes stand still, so the switch's silence does not release
        them and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the envelopes rise at
        their attack as ever but do not release. */
    bool detectorRising = false;
    /** Set by the rack when a kind change starts the engine inside playing program: the
        first block it is not held in catches the program's reduction, as a raised drive
        does, instead of passing the program hot until the attack has caught up. */
    bool settleOnStart = false;

    /** Back to silence and unprepared: the next block designs every filter. */
    void reset() noexcept;

    /** One block of the bay in place (numChannels clamped to 1..2); writes the bay's meters
        and returns the output level in dB. */
    static float process (StardriftEngine& e, const RackBayContext& state, float* const* channels, int numChannels,
                          int numSamples, const RackSlotParams& params, const float* ramp) noexcept;
};

/** The gain computer's knee for a level `over` dB above the ratio's threshold. */
double stardriftKneeCurve (const StardriftRatioFit& fit, double over) noexcept;

/** The distortion stage of one character ("Norm", "Dist 2", "Dist 3"), ready to run. */
struct StardriftShape
{
    double quadratic = 0.0, cubic = 0.0;
    double limit = 0.0;          // the cubic's turning point, where its slope reaches 0 (cubic < 0)
    double level = 1.0, sharpness = 1.0, inverseSharpness = 1.0, quietRatio = 0.0;
    bool squareWithReduction = false;   // "Dist 2"
};

StardriftShape stardriftShapeFor (int distortion) noexcept;

/** The distortion of a sample `x` that the gain `gain` (linear, 1 = no reduction) has
    already scaled: the polynomial (its input held at the turning point where the cubic
    bends back), the soft clip and, for "Dist 2", a square term that grows as the gain
    falls. */
double stardriftDistort (const StardriftShape& shape, double x, double gain) noexcept;

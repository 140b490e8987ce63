#pragma once

#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativeModelNames.h"

#include <array>

/** The catalogue of the creative filter models: which band knobs each one listens to,
    the steepness it can take, which ones run through a per-band runtime instead of
    their designed cascade, the ladder's output mixes and the drive stage's clip
    shapes. The editor shows or dims knobs by these tables, the designer and runtime
    read them for every decision. */

/** Model numbers by name, for readable dispatch. */
namespace CreativeModel
{
    enum : int
    {
        off = 0,
        lowPassResonant = 1, lowPassMultiResonant = 2, lowPassXpander = 3, lowPassSallenKey = 4,
        highPassResonant = 5, highPassMultiResonant = 6, highPassXpander = 7,
        bandPassResonant = 8, bandPassMultiResonant = 9,
        notchResonant = 10, notchMultiResonant = 11,
        lowShelfResonant = 12, lowShelfEq = 13, highShelfResonant = 14, highShelfEq = 15,
        peakResonant = 16, peakEq = 17,
        phaserNotchResonant = 18, phaserNotchMultiResonant = 19,
        phaserBandPassResonant = 20, phaserBandPassMultiResonant = 21,
        phaserTiltResonant = 22, phaserTiltEq = 23, phaserClassic = 24, phaserExtended = 25,
        combClassic = 26, combNotchResonant = 27, combBandPassResonant = 28,
        combNotchMultiResonant = 29, combBandPassMultiResonant = 30,
        combTiltResonant = 31, combTiltEq = 32,
        tilt = 33, xpander = 34, gain = 35,
        custom = 60
    };
}

/** Control bits of `creativeModelControls`. Bits 0 and 1 are the band's own "q" and
    "gain" knobs; bit 4 covers both "adv_qup" and "adv_qdown". */
namespace CreativeControl
{
    enum : int
    {
        q = 1 << 0,
        gain = 1 << 1,
        slope = 1 << 2,
        width = 1 << 3,
        qUpDown = 1 << 4,
        space = 1 << 5,
        repeats = 1 << 6,
        feedback = 1 << 7,
        mix = 1 << 8,
        drive = 1 << 9,
        driveType = 1 << 10,
        symmetry = 1 << 11,
        output = 1 << 12,
        mode = 1 << 13,
        thickness = 1 << 14
    };
}

/** Steepness range of a model in dB/oct; step 0 takes any value in the range. */
struct CreativeSlopeRange
{
    double minimum = 12.0, maximum = 12.0, step = 0.0;
};

/** The control bit set of a model; numbers that name no model give 0. */
int creativeModelControls (int model) noexcept;

/** True for the models whose sound comes from the per-band runtime: 3, 4, 7, 20, 21,
    26 to 32 and 34. */
bool isStatefulCreativeModel (int model) noexcept;

/** True for the models designed as a series of notches whose cascade the band runs as
    NotchStages (18 and 19): each notch's partial fractions rather than its sections. */
bool creativeModelRunsNotchStages (int model) noexcept;

/** The slope range of a model; every model outside 1..33 gives {12, 12, 0}. */
CreativeSlopeRange creativeSlopeRange (int model) noexcept;

/** Whether the model's comb structures need the band's delay lines (26 to 32). */
bool creativeModelUsesDelayLines (int model) noexcept;

/** Number of ladder modes: the 15 named ones of "adv_mode" and the unnamed four-pole
    high pass that the High Pass Xpander runs at its steepest slope. */
inline constexpr int ladderModeCount = 16;

/** Weights of the ladder input (after the drive stage) and of its four stage outputs
    for each ladder mode. */
const std::array<float, 5>& xpanderModeWeights (int mode) noexcept;

/** The drive stage's transfer curve for clip shape 0 "Soft", 1 "Hard", 2 "Asymmetric"
    or 3 "Diode" (other numbers are clamped), in single precision. */
float creativeClipShape (int shape, float v) noexcept;

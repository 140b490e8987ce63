#pragma once

#include "dsp/eq/CustomFilterDef.h"

#include <cstdint>

/** The design input of one band's creative filter: which model it runs (1 to 35, or
    60 for the band's drawn filter), the band's creative control values as the
    parameters hold them and, for the drawn filter, the band's drawn definition. The
    band's frequency, gain and Q travel beside it. A plain value of fixed size, built on
    the stack per band and per redesign; default-constructed it holds the defaults of
    every control. */
struct CreativeFilterSpec
{
    CustomFilterDef customFilter {};   // read only when model is 60
    std::int32_t model = 0;            // 0..35, or 60 for the drawn filter
    double slope = 24.0;               // dB/oct before snapping to the model's steps
    double width = 50.0;               // 0..100
    double qUp = 0.0;                  // 0..100
    double qDown = 0.0;                // 0..100
    double space = 1.0;                // octaves between repeated frequencies
    std::int32_t repeats = 4;          // 1..16
    double feedback = 0.0;             // percent, -99..99 once clamped
    double mix = 100.0;                // percent
    double drive = 0.0;                // 0..100
    std::int32_t driveType = 0;        // clip shape of the drive stage
    double symmetry = 0.0;             // -100..100
    double output = 0.0;               // -100..100
    std::int32_t mode = 0;             // Xpander mode
    double thickness = 0.0;            // 0..100

    /** The slope every design and runtime decision uses: clamped to the model's range
        and, where the model has a step, moved to the nearest step. */
    double snappedSlope() const noexcept;

    /** The ladder mode 0..15 the band runs: chosen by the slope for the Low and High
        Pass Xpanders, the "adv_mode" choice otherwise. */
    int xpanderMode() const noexcept;
};

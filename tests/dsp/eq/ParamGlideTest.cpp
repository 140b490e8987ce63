/*
 * Pins how ParamGlide ramps a value: how many samples a move in frequency, gain or Q takes, and
 * what advancing leaves in its fields. Each test places the value with jumpTo first; a target set
 * after that starts a ramp, which advance runs down until samplesLeft is zero. Uneven blocks, a
 * target changed midway and a NaN target are covered as well.
 */
#include "dsp/eq/ParamGlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // The natural log of 2: frequencies glide as ln(Hz), so an octave is the same distance from
    // any start.
    constexpr double octave = 0.69314718056;

    /** Samples a glide takes from current to target. */
    int rampLength (ParamGlide g)
    {
        // The glide came in by value, so counting it down leaves the caller's own untouched.
        int n = 0;
        while (g.samplesLeft > 0)
        {
            g.advance (1);
            ++n;
        }
        return n;
    }
}

struct GlideCase
{
    const char* what;
    int kind;   // 0 frequency (octaves), 1 gain (dB), 2 Q
    // For kind 0, from and to are natural logs, not octave counts.
    double from, to, fs;
    int samples;
};

class GlideRamp : public ::testing::TestWithParam<GlideCase> {};

TEST_P (GlideRamp, LengthFollowsTheRampTable)
{
    const auto c = GetParam();
    ParamGlide g;
    g.jumpTo (c.from);
    if (c.kind == 0)
        g.setFrequencyTarget (c.to, c.fs);
    else if (c.kind == 1)
        g.setGainTarget (c.to, c.fs);
    else
        g.setQTarget (c.to, c.fs);
    EXPECT_EQ (g.samplesLeft, c.samples) << c.what;
    // Counting single steps shows that the ramp really lasts as long as samplesLeft announced.
    EXPECT_EQ (rampLength (g), c.samples) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Tables, GlideRamp, ::testing::Values (
    GlideCase { "1 octave at 48 kHz: 98.5 ms", 0, std::log (1000.0), std::log (1000.0) + octave, 48000, 4728 },
    GlideCase { "0.1 octave: 131.6 ms", 0, 0.0, 0.1 * octave, 48000, 6317 },
    GlideCase { "20 octaves: 12 ms", 0, 0.0, 20 * octave, 48000, 576 },
    GlideCase { "6 octaves down: 12 ms", 0, 6 * octave, 0.0, 44100, 529 },
    GlideCase { "1.5 octaves: halfway 98.5..60.4", 0, 0.0, 1.5 * octave, 48000, 3814 },
    GlideCase { "3 dB: 112.3 ms", 1, 0.0, 3.0, 48000, 5390 },
    GlideCase { "100 dB: 21.5 ms", 1, -50.0, 50.0, 48000, 1032 },
    GlideCase { "tiny gain move: about 151 ms", 1, 0.0, 1e-9, 48000, 7248 },
    GlideCase { "Q 0.25: 141 ms", 2, 1.0, 1.25, 48000, 6768 },
    GlideCase { "Q 40 or more: 12 ms", 2, 0.1, 60.0, 96000, 1152 },
    GlideCase { "12 ms at 10 Hz is one sample", 0, 0.0, 20 * octave, 10, 1 }));

TEST (ParamGlide, ReachesTargetExactlyWhenSamplesRunOut)
{
    ParamGlide g;
    g.jumpTo (std::log (100.0));
    const double target = std::log (7123.0);
    g.setFrequencyTarget (target, 44100.0);
    double last = g.current;
    while (g.samplesLeft > 0)
    {
        g.advance (37);   // blocks that do not divide the ramp
        EXPECT_GE (g.current, last);
        last = g.current;
    }
    // Exact equality, since adding up steps alone could end a rounding error away from the target.
    EXPECT_EQ (g.current, target);
    EXPECT_EQ (g.samplesLeft, 0);
    g.advance (100);
    EXPECT_EQ (g.current, target);
}

TEST (ParamGlide, SameTargetDoesNotRestartAndNewTargetContinuesFromWhereItStands)
{
    ParamGlide g;
    g.jumpTo (0.0);
    g.setGainTarget (12.0, 48000.0);
    const int full = g.samplesLeft;
    g.advance (500);
    g.setGainTarget (12.0, 48000.0);
    // Only the 500 samples played are gone; a restart would have put the count back to a full
    // ramp.
    EXPECT_EQ (g.samplesLeft, full - 500);

    const double here = g.current;
    g.setGainTarget (-6.0, 48000.0);
    EXPECT_EQ (g.current, here);   // no jump at the change
    // The new step spans the distance from the present value, not from the old start or the old
    // target.
    EXPECT_NEAR (g.step * g.samplesLeft, -6.0 - here, 1e-12);
}

TEST (ParamGlide, JumpThenAdvanceStaysPut)
{
    ParamGlide g;
    g.jumpTo (3.5);
    g.advance (1000);
    EXPECT_EQ (g.current, 3.5);
    EXPECT_EQ (g.target, 3.5);
    EXPECT_EQ (g.step, 0.0);
}

TEST (ParamGlide, NaNTargetIsTakenAndAFiniteOneRecovers)
{
    ParamGlide g;
    g.jumpTo (1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    g.setQTarget (nan, 48000.0);
    // Even a distance that is not a number must give a usable ramp length.
    EXPECT_GT (g.samplesLeft, 0);
    g.setQTarget (2.0, 48000.0);   // the next real value ends up exact
    while (g.samplesLeft > 0)
        g.advance (256);
    // NaN equals nothing, so this holds only if none of it is left in current.
    EXPECT_EQ (g.current, 2.0);
}

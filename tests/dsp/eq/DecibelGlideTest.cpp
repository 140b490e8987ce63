// The decibel glide: a straight line in decibels over its set time, landing on the target,
// through its floor to and from silence.

#include "dsp/eq/DecibelGlide.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    double dbOf (double gain)
    {
        return 20.0 * std::log10 (gain);
    }
}

TEST (DecibelGlide, MovesInAStraightLineInDecibelsAndLandsOnTheTarget)
{
    DecibelGlide glide;
    glide.prepare (48000.0, 0.03);   // 1440 samples
    glide.jumpTo (std::pow (10.0, 12.0 / 20.0));
    glide.setTarget (std::pow (10.0, -12.0 / 20.0));
    for (int step = 1; step <= 4; ++step)
    {
        glide.advance (360);
        EXPECT_NEAR (dbOf (glide.gain()), 12.0 - 6.0 * step, 1.0e-9) << "after " << 360 * step << " samples";
    }
    EXPECT_FALSE (glide.isGliding());
    EXPECT_DOUBLE_EQ (glide.gain(), std::pow (10.0, -12.0 / 20.0));

    // The same target again goes on; a new one starts a whole glide from where it stands.
    glide.setTarget (1.0);
    glide.advance (720);
    glide.setTarget (1.0);
    glide.advance (360);
    EXPECT_NEAR (dbOf (glide.gain()), -3.0, 1.0e-9);
}

TEST (DecibelGlide, ReachesAndLeavesSilenceThroughItsFloor)
{
    DecibelGlide glide;
    glide.prepare (48000.0, 0.01);   // 480 samples
    glide.jumpTo (1.0);
    glide.setTarget (0.0);
    glide.advance (240);
    EXPECT_NEAR (dbOf (glide.gain()), -50.0, 1.0e-9);   // halfway to the -100 dB floor
    glide.advance (240);
    EXPECT_EQ (glide.gain(), 0.0);

    glide.setTarget (1.0);
    glide.advance (1);
    EXPECT_NEAR (dbOf (glide.gain()), -100.0 + 100.0 / 480.0, 1.0e-9);
    glide.advance (479);
    EXPECT_DOUBLE_EQ (glide.gain(), 1.0);
}

/*
 * Checks the tilt filter through the general band designer and through its own helper functions.
 * The helper that limits the requested gain comes first, since the level test builds its expected
 * value from the limited amount.
 */
#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/FlatTilt.h"

#include <gtest/gtest.h>

using namespace bandtest;

namespace
{
    BiquadCascade tilt (double fs, double f, double g) { return designBandFilter (BandShape::flatTilt, fs, f, g, 1.0, 0, nullptr); }
}

TEST (FlatTilt, FlatWhenNoTilt)
{
    EXPECT_TRUE (isReset (tilt (48000, 1000, 0.0)));
    EXPECT_TRUE (isReset (tilt (48000, 1000, 1e-8)));
    EXPECT_EQ (tilt (48000, 1000, 0.5).count, 3);
}

TEST (FlatTilt, AmountIsLimitedAtTheEndsOfTheAudioBand)
{
    bool negative = false;
    // A 100 Hz pivot allows 19.54 dB (3.9 dB/oct) before 20480 Hz would pass 30 dB.
    EXPECT_NEAR (flatTiltAmount (100, 30, negative), 30 * 1.505149978319906 / std::log10 (204.8), 1e-12);
    // The amount spans five octaves: 19.54 / 5 is 3.9 dB/oct, and the 7.68 octaves from 100 to
    // 20480 Hz then add up to 30 dB.
    EXPECT_NEAR (flatTiltAmount (100, 30, negative), 19.54, 0.005);
    EXPECT_FALSE (negative);
    EXPECT_NEAR (flatTiltAmount (1000, 30, negative), 30.0, 1e-12);
    // Falling from a 1 kHz pivot, the 30 dB limit applies at 20 Hz: 26.58 dB across the network.
    EXPECT_NEAR (flatTiltAmount (1000, -30, negative), 30 * 1.505149978319906 / std::log10 (50.0), 1e-12);
    EXPECT_TRUE (negative);
    // The result is a magnitude; the sign comes back only through the flag.
    EXPECT_NEAR (flatTiltAmount (1000, -12, negative), 12.0, 1e-12);
    EXPECT_NEAR (flatTiltAmount (10000, -45, negative), 30 * 1.505149978319906 / std::log10 (500.0), 1e-12);
}

TEST (FlatTilt, NegativeGainIsTheExactReciprocal)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The limit differs between rising and falling tilts, so the gain must stay below both for
        // the pair to mirror; 9 dB does at 800 Hz.
        const auto up = tilt (fs, 800, 9), down = tilt (fs, 800, -9);
        for (double x = 10; x < fs / 2; x *= 1.25)
            EXPECT_NEAR (digitalDb (up, x, fs) + digitalDb (down, x, fs), 0.0, 1e-8);
    }
}

TEST (FlatTilt, LevelAtOneHundredHertzIsThePivotShiftedNetwork)
{
    // The expected level does not depend on the sample rate, so all six rates must meet it.
    for (double fs : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (double f : { 50.0, 1000.0, 8000.0 })
            for (double g : { 0.1, 3.0, 17.0, 30.0 })
            {
                bool negative = false;
                // Uses the limited amount: at a 50 Hz pivot, 30 dB becomes about 17.3, while 17
                // still passes whole.
                const double d = flatTiltAmount (f, g, negative);
                const double k = std::pow (10.0, d / 80.0);
                // Tilt in dB per decade, 19.93 for d = 30; times log10 (f) it moves the zero
                // crossing to the pivot.
                const double mo = d * 20.0 / 30.102999566398118;
                const double expect = flatTiltNetworkDb (k, 100.0) - flatTiltNetworkOffset (k, d) - mo * std::log10 (f);
                EXPECT_NEAR (digitalDb (tilt (fs, f, g), 100.0, fs), expect, 1e-9) << fs << " " << f << " " << g;
            }
}

// The output's last-resort bound: above anything real gains make, a sample only a fault
// (or an absurd stack of gains) reaches is silenced before it leaves the plug-in.

#include "RenderHelpers.h"

#include "processor/OutputBound.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;

    /** Peak of the last half of a 1 kHz sine of `amplitude` through `bands` bells of +25 dB at 1 kHz. */
    float stackedPeak (int bands, float amplitude, bool& allFinite)
    {
        auto p = makeProcessor (fs, 512);
        for (int b = 0; b < bands; ++b)
            addBand (*p, b, 0, 1000.0f, 25.0f, 1.0f);
        const auto y = process (*p, sine (2, 48000, 1000.0, fs, amplitude), 512);
        allFinite = true;
        for (const auto& c : y)
            for (float v : c)
                allFinite = allFinite && std::isfinite (v);
        return std::max (peak (y[0], 24000, 48000), peak (y[1], 24000, 48000));
    }
}

TEST (OutputBound, LoudSettingsPassAndAbsurdLevelsAreSilenced)
{
    // The loudest this road makes of real gains stays below the bound: a full-scale
    // input through the input and output gains and a +25 dB band is some +50 dB.
    EXPECT_GT (maxOutputMagnitude, std::pow (10.0f, 50.0f / 20.0f));

    // Three stacked bands (+75 dB) on a quiet sine: 560, loud but below the bound, passes.
    bool finite = false;
    const float three = stackedPeak (3, 0.1f, finite);
    EXPECT_TRUE (finite);
    EXPECT_GT (three, 300.0f);
    EXPECT_LT (three, maxOutputMagnitude);

    // Five (+125 dB, a sine of 1.8e5): no sample above the bound leaves the plug-in; only
    // the few near the sine's zero crossings, below it, pass.
    const float five = stackedPeak (5, 0.1f, finite);
    EXPECT_TRUE (finite);
    EXPECT_LE (five, maxOutputMagnitude);
}

// The bay value readers, the Saturation transfer and its test-tone harmonics, and the
// Multiband band curves, as the unit screen reads them.

#include "editor/units/BayValueReaders.h"
#include "editor/units/UnitCurves.h"
#include "editor/units/UnitCurveSupport.h"

#include "dsp/rack/SaturationBay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace unitcurvetest;

namespace
{
    // Takes the value in the parameter's own units, since setValueNotifyingHost expects the 0 to 1
    // range. An unknown id fails the test but the ASSERT returns only from this helper, so the
    // calling test runs on.
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

TEST (BayReaders, MissingParametersReadZero)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    setPlain (*p, bayParamId (0, "s_drive"), 12.0f);
    EXPECT_FLOAT_EQ (readBayParamValue (*p, 0, "s_drive"), 12.0f);
    EXPECT_EQ (readBayParamValue (*p, 0, "no_such"), 0.0f);
    EXPECT_EQ (readBayParamValue (*p, 8, "s_drive"), 0.0f);
    // Bay 0 holds 12, so an index of -1 clamped to the first bay would read 12 here instead of 0.
    EXPECT_EQ (readBayParamValue (*p, -1, "s_drive"), 0.0f);
}

TEST (BayReaders, SaturationTransferFollowsTheBay)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    // With drive and output at 0 dB and the auto level off, every gain is 1, so the transfer must
    // equal the bare shape of each type.
    setPlain (*p, bayParamId (2, "s_drive"), 0.0f);
    setPlain (*p, bayParamId (2, "s_auto"), 0.0f);
    setPlain (*p, bayParamId (2, "s_out"), 0.0f);
    for (int type = 0; type < 4; ++type)
    {
        setPlain (*p, bayParamId (2, "s_type"), (float) type);
        for (float x : { -0.9f, -0.2f, 0.3f, 0.8f })
            EXPECT_FLOAT_EQ (saturationUnitTransfer (*p, 2, x), saturationShape (type, x)) << type;
    }
    setPlain (*p, bayParamId (2, "s_drive"), 6.0f);
    setPlain (*p, bayParamId (2, "s_out"), -3.0f);
    setPlain (*p, bayParamId (2, "s_auto"), 1.0f);
    // The loop above leaves the type at 3. 6 dB of drive is a gain of 10^(6/20), about 1.995, so
    // 0.4 enters the shape as about 0.798; the -3 dB output multiplies by 10^(-3/20), about 0.708.
    // The auto level is worked out from the drive gain, not from the input.
    const float d = std::pow (10.0f, 0.3f);
    EXPECT_NEAR (saturationUnitTransfer (*p, 2, 0.4f),
                 saturationShape (3, d * 0.4f) * saturationAutoLevel (3, d) * std::pow (10.0f, -0.15f), 1e-6f);
}

TEST (BayReaders, SaturationValueConversions)
{
    // "s_type" truncates and clamps: 3.9 is Velvet, a negative value Silk; "s_auto" at
    // exactly 0.5 is off.
    for (float x : { -0.7f, 0.25f, 0.9f })
    {
        EXPECT_FLOAT_EQ (saturationTransferFrom (3.9f, 0.0f, 0.0f, 0.0f, x), saturationShape (3, x));
        EXPECT_FLOAT_EQ (saturationTransferFrom (-2.0f, 0.0f, 0.0f, 0.0f, x), saturationShape (0, x));
        // 12 dB of drive is a gain of 10^0.6, about 3.98. Were 0.5 taken as on, the auto level
        // would scale the result as well.
        EXPECT_FLOAT_EQ (saturationTransferFrom (1.0f, 12.0f, 0.5f, 0.0f, x), saturationShape (1, std::pow (10.0f, 0.6f) * x));
    }
}

TEST (SaturationCurves, HarmonicsOfTheTestTone)
{
    const auto analyse = [] (float type, float drive)
    {
        FakeBay bay (ModuleKind::saturation);
        bay.set ("s_type", type).set ("s_drive", drive).set ("s_auto", 0.0f).set ("s_out", 0.0f);
        return unitcurves::analyseTestTone (bay.snapshot());
    };
    // Silk is odd-symmetric: its even harmonics sit on the floor; Glow's bias lifts them.
    const auto silk = analyse (0.0f, 12.0f), glow = analyse (1.0f, 12.0f);
    // Index 0 is the fundamental, so index n is harmonic n + 1 and the odd indices are the even
    // harmonics, 2 to 10.
    for (int n = 1; n < 10; n += 2)
    {
        EXPECT_DOUBLE_EQ (silk.barDb (n), -80.0) << n;
        EXPECT_GT (glow.barDb (n), -80.0) << n;
    }
    // Bars are relative to the fundamental, which therefore reads 0 dB whatever its amplitude.
    EXPECT_DOUBLE_EQ (silk.barDb (0), 0.0);
    EXPECT_GT (silk.barDb (2), -80.0);
    // Bite at 0 dB drive never reaches its clip at 0.5: a clean sine.
    const auto bite = analyse (2.0f, 0.0f);
    // harmonics holds linear amplitudes, unlike barDb.
    EXPECT_NEAR (bite.harmonics[0], 0.5, 1e-6);
    for (int n = 1; n < 10; ++n)
        EXPECT_DOUBLE_EQ (bite.barDb (n), -80.0) << n;
}

TEST (SaturationCurves, TransferCurveSpansMinusOneToOne)
{
    FakeBay bay (ModuleKind::saturation);
    bay.set ("s_type", 2.0f).set ("s_drive", 6.0f).set ("s_auto", 0.0f).set ("s_out", 0.0f);
    const auto y = unitcurves::saturationCurve (bay.snapshot());
    // Point i lies at x = -1 + i / 80, so 80 is the centre and 100 is x = 0.25. The drive gain of
    // about 1.995 takes both ends into the clip, while point 100 reaches only about 0.499 and
    // stays on the straight part.
    EXPECT_FLOAT_EQ (y[0], -1.0f);
    EXPECT_FLOAT_EQ (y[80], 0.0f);
    EXPECT_FLOAT_EQ (y[160], 1.0f);
    EXPECT_NEAR (y[100], std::pow (10.0f, 0.3f) * 0.25f, 1e-6f);
}

TEST (MultibandCurves, BandsMeetAtTheirCrossovers)
{
    FakeBay bay (ModuleKind::multiband);
    bay.set ("m_x1", 200.0f).set ("m_x2", 1000.0f).set ("m_x3", 5000.0f);
    const auto s = bay.snapshot (48000.0);
    // Half the amplitude is -6.021 dB. Band 1 reads slightly less at the same 200 Hz because its
    // upper crossover at 1000 Hz already takes off about 0.013 dB.
    EXPECT_NEAR (unitcurves::multibandBandLevelDb (s, 0, 200.0, 0.0), -6.021, 1e-3);
    EXPECT_NEAR (unitcurves::multibandBandLevelDb (s, 1, 200.0, 0.0), -6.034, 1e-3);
    // The four bands share the signal: their gains add to about one in each band's middle.
    double sum = 0.0;
    // The sum is of linear gains, not decibels, at a point near the geometric middle of band 2
    // (1000 to 5000 Hz, about 2236).
    for (int b = 0; b < 4; ++b)
        sum += unitcurves::multibandBandResponse (b, 2200.0, s.multiband.crossover, 48000.0);
    EXPECT_NEAR (sum, 1.0, 0.05);
    EXPECT_NEAR (unitcurves::multibandBandLevelDb (s, 3, 15000.0, -4.0), -4.0, 0.05);
    // Bands run from 0 to 3; an index beyond them gives the -120 dB floor.
    EXPECT_DOUBLE_EQ (unitcurves::multibandBandLevelDb (s, 9, 1000.0, 0.0), -120.0);
}

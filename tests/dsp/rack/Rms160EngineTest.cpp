// The RMS 160: its detector reading of a steady sine, its threshold and compression
// amount, the stereo detector, the weighting filter and what it does with bad input.

#include "EngineTestSupport.h"

#include "dsp/rack/Rms160Engine.h"
#include "dsp/rack/Rms160Tapers.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
    RackSlotParams rmsParams (float thresholdDb, float knob = 0.5f)
    {
        auto p = paramsFor (ModuleKind::rms160Compressor);
        p.threshold = thresholdDb;
        p.rms160.compAmount = rms160CompAmount (knob);
        return p;
    }

    /** Runs a steady sine long enough for the envelope to settle and returns the meter of
        the last block. */
    float settledReduction (RackSlotState& bay, const RackSlotParams& p, double amplitude, double rate = 48000.0)
    {
        Block b (4800);
        for (int k = 0; k < 20; ++k)
        {
            fillSine (b.left, amplitude, 1000.0, rate, (size_t) k * 4800);
            b.right = b.left;
            b.run (bay, p);
        }
        return bay.gainReduction.load();
    }
}

TEST (Rms160, FullScaleSineReadsOnTheDetectorCurve)
{
    // Mean square 0.5 reads -0.0131 dB, which the curve turns into 0.0773 dB; at threshold 0
    // and the default knob (amount 0.74948) that is 0.058 dB of reduction.
    EXPECT_NEAR (10.0 * std::log10 (0.5) + 2.9972, -0.0131, 5e-5);
    EXPECT_NEAR (rms160DetectorCurve (-0.0131f), 0.0773f, 5e-5f);
    EXPECT_NEAR (rms160CompAmount (0.5f), 0.74948f, 1e-6f);

    // Measured on the output against the same path without reduction, over the last
    // block (the meter shows the block's largest value, which rides the envelope ripple).
    double rms[2] {};
    for (int run = 0; run < 2; ++run)
    {
        auto bay = preparedBay (48000.0);
        Block b (4800);
        for (int k = 0; k < 20; ++k)
        {
            fillSine (b.left, 1.0, 1000.0, 48000.0, (size_t) k * 4800);
            b.right = b.left;
            b.run (*bay, rmsParams (run == 0 ? 0.0f : 10.0f));
        }
        for (float v : b.left)
            rms[run] += (double) v * v;
        if (run == 0)
            EXPECT_NEAR (bay->rms160.envelope, 0.5f, 0.002f);
    }
    // The attack and release differ by 1.3 %, so on a sine the envelope rides about 0.4 %
    // above the mean square: 0.013 dB more than the ideal 0.058.
    EXPECT_NEAR (10.0 * std::log10 (rms[1] / rms[0]), 0.058, 0.015);
}

struct ThresholdCase
{
    float thresholdDb, knob, amplitude;
};

class Rms160Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P (Rms160Threshold, ComparesAtOnePointZeroOneTimesTheThreshold)
{
    const auto c = GetParam();
    auto bay = preparedBay (48000.0);
    const float level = 10.0f * std::log10 (c.amplitude * c.amplitude * 0.5f) + 2.9972f;
    const float expected = std::max (rms160DetectorCurve (level) - 1.01f * c.thresholdDb, 0.0f) * rms160CompAmount (c.knob);
    EXPECT_NEAR (settledReduction (*bay, rmsParams (c.thresholdDb, c.knob), c.amplitude), expected, 0.01f + 0.002f * expected);
}

INSTANTIATE_TEST_SUITE_P (Table, Rms160Threshold, ::testing::Values (
    ThresholdCase { -27.0f, 0.5f, 0.5f },     // compares at -27.27 dB
    ThresholdCase { -55.0f, 1.0f, 0.01f },    // -55.55 dB, limiting
    ThresholdCase { -10.0f, 0.0f, 1.0f },     // amount 0.00007: barely touches it
    ThresholdCase { -20.0f, 0.25f, 0.05f }));

TEST (Rms160, NoReductionBelowTheEffectiveThreshold)
{
    // -27 dB compares at -27.27: a level just between the two stays untouched.
    auto bay = preparedBay (48000.0);
    float amplitude = 1.0f;
    for (int i = 0; i < 60; ++i)   // find the sine whose curve reading is -27.15 dB
    {
        const float level = 10.0f * std::log10 (amplitude * amplitude * 0.5f) + 2.9972f;
        amplitude *= std::pow (10.0f, (-27.15f - rms160DetectorCurve (level)) / 20.0f);
    }
    EXPECT_GT (settledReduction (*bay, rmsParams (-27.0f), amplitude), 0.05f);
}

TEST (Rms160, TheLouderChannelDetectsAndBothGetOneGain)
{
    auto p = rmsParams (-40.0f, 0.8f);
    for (bool loudLeft : { true, false })
    {
        auto bay = preparedBay (48000.0);
        Block b (4800);
        for (int k = 0; k < 10; ++k)
        {
            std::vector<float> loud (4800);
            fillSine (loud, 0.5, 300.0, 48000.0, (size_t) k * 4800);
            auto& hot = loudLeft ? b.left : b.right;
            auto& cold = loudLeft ? b.right : b.left;
            hot = loud;
            for (size_t i = 0; i < loud.size(); ++i)
                cold[i] = 0.01f * loud[i];
            b.run (*bay, p);
        }
        const auto& hot = loudLeft ? b.left : b.right;
        const auto& cold = loudLeft ? b.right : b.left;
        EXPECT_GT (bay->gainReduction.load(), 10.0f);
        for (size_t i = 0; i < hot.size(); i += 97)
            ASSERT_NEAR (cold[i], 0.01f * hot[i], 1e-6f) << i;
    }
}

TEST (Rms160, WeightingRowsRealiseOneCurve)
{
    const double hz[] { 20.0, 100.0, 1000.0, 10000.0, 20000.0 };
    const double expected[] { -11.4, -4.3, 5.5, 15.6, 18.4 };
    for (const auto& row : rms160ScWeighting)
    {
        Rms160Engine e;
        e.prepare (row.rate);
        for (int k = 0; k < 5; ++k)
        {
            std::complex<double> h = e.detectorGain;
            for (const auto& s : e.scWeighting)
                h *= sectionResponse (s, hz[k], row.rate);
            EXPECT_NEAR (db (std::abs (h)), expected[k], 0.15) << row.rate << " Hz rate, " << hz[k] << " Hz";
        }
    }
}

TEST (Rms160, WeightingRowIsTheNearestRateOnALogScale)
{
    EXPECT_EQ (rms160WeightingRowFor (44100.0), 0);
    EXPECT_EQ (rms160WeightingRowFor (46000.0), 0);
    EXPECT_EQ (rms160WeightingRowFor (47000.0), 1);
    EXPECT_EQ (rms160WeightingRowFor (64000.0), 1);
    EXPECT_EQ (rms160WeightingRowFor (96000.0), 3);
    EXPECT_EQ (rms160WeightingRowFor (384000.0), 5);
    EXPECT_EQ (rms160WeightingRowFor (0.0), 1);
}

TEST (Rms160, SwitchingTheWeightingOnResumesItsStates)
{
    auto bay = preparedBay (48000.0);
    auto p = rmsParams (-30.0f);
    p.rms160.r_sc = true;
    Block b (1024);
    fillSine (b.left, 0.3, 5000.0, 48000.0);
    b.right = b.left;
    b.run (*bay, p);

    double held[2][4][4];
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 4; ++k)
                held[c][s][k] = bay->rms160.sectionState[c][Rms160Engine::weighting1 + s][k];

    p.rms160.r_sc = false;
    fillSine (b.left, 0.3, 5000.0, 48000.0, 1024);
    b.right = b.left;
    b.run (*bay, p);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (bay->rms160.sectionState[c][Rms160Engine::weighting1 + s][k], held[c][s][k]);

    // The weighted detector reads a 5 kHz tone hotter.
    p.rms160.r_sc = true;
    const float plain = settledReduction (*bay, rmsParams (-30.0f), 0.3);
    const float weighted = settledReduction (*bay, p, 0.3);
    EXPECT_GT (weighted, plain + 3.0f);
}

TEST (Rms160, MixZeroIsTheDryInputAndMixOneKeepsTheColour)
{
    auto bay = preparedBay (48000.0);
    auto p = rmsParams (0.0f);
    p.mix = 0.0f;
    Block b (2048);
    fillSine (b.left, 0.1, 15000.0, 48000.0);
    b.right = b.left;
    const auto dry = b.left;
    b.run (*bay, p);
    EXPECT_EQ (b.left, dry);

    // With no reduction the colour filters still shape the path: +0.06 dB or so at 15 kHz.
    p.mix = 1.0f;
    b.left = dry;
    b.right = dry;
    b.run (*bay, p);
    EXPECT_EQ (bay->gainReduction.load(), 0.0f);
    EXPECT_NE (b.left, dry);
    EXPECT_NEAR (db (peakOf (b.left, 1024) / 0.1), 0.06, 0.06);
}

TEST (Rms160, EmptyBlockAndSilence)
{
    auto bay = preparedBay (48000.0);
    float* none[] { nullptr, nullptr };
    const auto p = rmsParams (-27.0f);
    EXPECT_EQ (Rms160Engine::process (bay->rms160, *bay, none, 2, 0, p, nullptr), -180.0f);
    EXPECT_EQ (bay->gainReduction.load(), 0.0f);
    EXPECT_EQ (bay->inputDb.load(), -180.0f);
    EXPECT_EQ (bay->outputDb.load(), -180.0f);

    Block b (512);
    b.run (*bay, p);
    for (float v : b.left)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (bay->outputDb.load(), -180.0f);
}

TEST (Rms160, MoreThanTwoChannelsProcessOnlyTheFirstTwo)
{
    auto bay = preparedBay (48000.0);
    std::vector<float> a (256, 0.5f), b2 (256, 0.5f), c (256, 0.5f);
    std::vector<float> ramp (256, 1.0f);
    float* ch[] { a.data(), b2.data(), c.data() };
    Rms160Engine::process (bay->rms160, *bay, ch, 3, 256, rmsParams (-40.0f), ramp.data());
    EXPECT_NE (a[200], 0.5f);
    EXPECT_EQ (c[200], 0.5f);
}

TEST (Rms160, ALighterRatioUnderALoweredMakeupStaysNearBothSettings)
{
    // Deep reduction at a heavy ratio under +17 dB of makeup, then a ratio near 1:1 with
    // the makeup lowered 20 dB: the reduction must not let go at once while the makeup
    // still glides down from its old value.
    auto bay = preparedBay (48000.0);
    auto p = rmsParams (-40.0f, 0.6f);
    p.makeup = 17.0f;
    p.mix = 1.0f;
    float steady = 0.0f, transition = 0.0f;
    for (int k = 0; k < 20; ++k)
    {
        Block b (4800);
        fillSine (b.left, 0.5, 1000.0, 48000.0, (size_t) k * 4800);
        b.right = b.left;
        if (k == 10)
        {
            p.threshold = -35.0f;
            p.rms160.compAmount = rms160CompAmount (0.03f);
            p.makeup = -3.0f;
        }
        b.run (*bay, p);
        const float peak = (float) peakOf (b.left);
        if (k == 9 || k == 19)
            steady = std::max (steady, peak);
        if (k == 10)
            transition = peak;
    }
    EXPECT_LE (transition, 2.0f * steady);
}

#include "dsp/rack/SaturationBay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    struct SaturationRig
    {
        SaturationSlotState state;
        SaturationChoiceParams params;
        std::vector<float> left, right, ramp;

        SaturationRig() { prepareSaturationSlot (state, fs); }

        void sine (double hz, float amplitude, int n)
        {
            left.resize ((size_t) n);
            for (int i = 0; i < n; ++i)
                left[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / fs);
            right = left;
        }

        void run (int channels = 2, float rampValue = 1.0f)
        {
            ramp.assign (left.size(), rampValue);
            for (size_t start = 0; start < left.size(); start += 512)
            {
                float* part[] { left.data() + start, right.data() + start };
                processSaturationChoice (state, part, channels, (int) std::min<size_t> (512, left.size() - start), params, ramp.data() + start);
            }
        }
    };

    double rms (const std::vector<float>& x, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) (x.size() - from));
    }

    double peakOf (const std::vector<float>& x, size_t from)
    {
        double p = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            p = std::max (p, (double) std::abs (x[i]));
        return p;
    }

    /** A second of uniform noise at half scale from a seeded generator. */
    std::vector<float> halfScaleNoise (unsigned seed)
    {
        std::vector<float> noise (48000);
        for (auto& v : noise)
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        return noise;
    }

    /** The peak of both channels over their last quarter second. */
    double steadyPeak (const std::vector<float>& left, const std::vector<float>& right)
    {
        return std::max (peakOf (left, 36000), peakOf (right, 36000));
    }

    /** The peak of both channels over their first tenth of a second. */
    double transitionPeak (const std::vector<float>& left, const std::vector<float>& right)
    {
        double p = 0.0;
        for (const auto* x : { &left, &right })
            for (size_t i = 0; i < 4800 && i < x->size(); ++i)
                p = std::max (p, (double) std::abs ((*x)[i]));
        return p;
    }

    /** Plays the noise through the rig as it stands and gives the steady peak. */
    double settledPeak (SaturationRig& rig, const std::vector<float>& noise)
    {
        rig.left = rig.right = noise;
        rig.run();
        return steadyPeak (rig.left, rig.right);
    }

    /** After a jump of the rig's settings: plays the noise again (its left channel reversed,
        so the channels differ) and gives the transition's and the new steady peak. */
    struct JumpPeaks
    {
        double transition, after;
    };

    JumpPeaks peaksAfterJump (SaturationRig& rig, const std::vector<float>& noise)
    {
        rig.left = rig.right = noise;
        std::reverse (rig.left.begin(), rig.left.end());
        rig.run();
        return { transitionPeak (rig.left, rig.right), steadyPeak (rig.left, rig.right) };
    }
}

TEST (SaturationBay, ShapeCurves)
{
    EXPECT_FLOAT_EQ (saturationShape (0, 0.5f), std::tanh (0.5f));
    EXPECT_FLOAT_EQ (saturationShape (1, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (saturationShape (1, 0.5f), std::tanh (0.85f) - std::tanh (0.35f));
    EXPECT_FLOAT_EQ (saturationShape (2, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ (saturationShape (2, -0.4f), -0.4f);
    EXPECT_FLOAT_EQ (saturationShape (3, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (saturationShape (7, 0.5f), std::tanh (0.5f));   // any other shape is "Silk"
}

TEST (SaturationBay, AutoLevelKeepsAQuarterAtAQuarter)
{
    EXPECT_FLOAT_EQ (saturationAutoLevel (2, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (saturationAutoLevel (0, 1.0f), 0.25f / std::tanh (0.25f));
    EXPECT_FLOAT_EQ (saturationAutoLevel (0, 0.0f), 1.0f);
    for (int shape = 0; shape < 4; ++shape)
        for (float g : { 1.0f, 4.0f, 30.0f })
        {
            const float a = saturationAutoLevel (shape, g);
            const float peak = 0.5f * (std::abs (saturationShape (shape, -0.25f * g)) + std::abs (saturationShape (shape, 0.25f * g)));
            EXPECT_NEAR (peak * a, 0.25f, 1e-6f) << shape << " " << g;
        }
}

TEST (SaturationBay, NoMixOrNoRampPassesTheInputExactly)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        SaturationRig rig;
        rig.params.shape = shape;
        rig.params.driveDb = 30.0f;
        rig.params.mix = 0.0f;
        rig.sine (440.0, 0.8f, 4096);
        const auto in = rig.left;
        rig.run();
        EXPECT_EQ (rig.left, in);

        SaturationRig out;
        out.params.shape = shape;
        out.sine (440.0, 0.8f, 4096);
        out.run (2, 0.0f);
        EXPECT_EQ (out.left, in);
        EXPECT_NE (out.state.lastDriven[0], 0.0f);   // the state still advances
    }
}

TEST (SaturationBay, NeutralSettingsPassALowLevelToneAtUnityGain)
{
    // "Bite" is linear below full scale; at 0 dB drive with auto level its gain is exactly
    // 1, the tone tilt is flat at 0 and the output gain 0 dB. What remains is the
    // anti-aliasing average of neighbouring samples and the 8 Hz DC blocker.
    SaturationRig rig;
    rig.params.shape = 2;
    rig.params.driveDb = 0.0f;
    rig.params.autoLevel = true;
    rig.sine (1000.0, 0.2f, 48000);
    const auto in = rig.left;
    rig.run();
    const double gainDb = 20.0 * std::log10 (rms (rig.left, 24000) / rms (in, 24000));
    EXPECT_NEAR (gainDb, 20.0 * std::log10 (std::cos (M_PI * 1000.0 / fs)), 0.01);
}

TEST (SaturationBay, ToneTiltsAroundTheSplit)
{
    // Against the analytic tilt: (1 - H) hi + H lo with H the 800 Hz one-pole low-pass.
    const double a = std::exp (-2.0 * M_PI * 800.0 / fs);
    const auto expectDb = [a] (float tone, double hz)
    {
        const std::complex<double> h = (1.0 - a) / (1.0 - a * std::polar (1.0, -2.0 * M_PI * hz / fs));
        const double hi = std::pow (10.0, 0.3 * tone), lo = std::pow (10.0, -0.3 * tone);
        return 20.0 * std::log10 (std::abs ((1.0 - h) * hi + h * lo));
    };

    for (float tone : { 1.0f, -1.0f, 0.5f })
        for (double hz : { 60.0, 800.0, 12000.0 })
        {
            SaturationRig flat, tilted;
            for (auto* rig : { &flat, &tilted })
            {
                rig->params.shape = 2;
                rig->params.driveDb = 0.0f;
                rig->sine (hz, 0.05f, 48000);
            }
            tilted.params.tone = tone;
            flat.run();
            tilted.run();
            const double db = 20.0 * std::log10 (rms (tilted.left, 24000) / rms (flat.left, 24000));
            EXPECT_NEAR (db, expectDb (tone, hz), 0.02) << tone << " at " << hz;
        }

    // Far from the split the tilt reaches its +-6 dB.
    EXPECT_NEAR (expectDb (1.0f, 20.0), -6.0, 0.1);
    EXPECT_NEAR (expectDb (1.0f, 23000.0), 6.0, 0.6);
}

TEST (SaturationBay, DriveSaturatesAndAutoLevelHoldsTheLevel)
{
    SaturationRig driven;
    driven.params.driveDb = 24.0f;
    driven.params.autoLevel = false;
    driven.sine (200.0, 0.5f, 9600);
    driven.run();
    float peak = 0.0f;
    for (size_t i = 4800; i < driven.left.size(); ++i)
        peak = std::max (peak, std::abs (driven.left[i]));
    EXPECT_LT (peak, 1.1f);    // tanh never passes 1 (plus the DC blocker's small overshoot)
    EXPECT_GT (peak, 0.9f);

    SaturationRig levelled;
    levelled.params.driveDb = 24.0f;
    levelled.sine (200.0, 0.25f, 9600);
    levelled.run();
    float peak2 = 0.0f;
    for (size_t i = 4800; i < levelled.left.size(); ++i)
        peak2 = std::max (peak2, std::abs (levelled.left[i]));
    EXPECT_NEAR (peak2, 0.25f, 0.02f);
}

TEST (SaturationBay, DriveGlidesAfterTheFirstBlock)
{
    SaturationRig rig;
    rig.params.driveDb = 12.0f;
    rig.left.assign (0, 0.0f);
    rig.right.assign (0, 0.0f);
    float* none[] { nullptr, nullptr };
    processSaturationChoice (rig.state, none, 2, 0, rig.params, nullptr);
    EXPECT_FLOAT_EQ (rig.state.lastDriveGain, std::pow (10.0f, 12.0f / 20.0f));
    EXPECT_FLOAT_EQ (rig.state.inputMeter.load(), -180.0f);
    EXPECT_FLOAT_EQ (rig.state.outputMeter.load(), -180.0f);

    // After a reset the first block jumps straight to the new drive.
    resetSaturationSlot (rig.state);
    EXPECT_LT (rig.state.lastDriveGain, 0.0f);
    EXPECT_EQ (rig.state.inputMeter.load(), -120.0f);

    // Later blocks glide from the previous block's drive and land on the new one.
    SaturationRig glide;
    glide.params.driveDb = 0.0f;
    glide.sine (100.0, 0.1f, 512);
    glide.run();
    EXPECT_FLOAT_EQ (glide.state.lastDriveGain, 1.0f);
    glide.params.driveDb = 24.0f;
    glide.sine (100.0, 0.1f, 512);
    const float lastInput = glide.left.back();
    glide.run();
    const float d = std::pow (10.0f, 24.0f / 20.0f);
    EXPECT_FLOAT_EQ (glide.state.lastDriveGain, d);
    // The block's last sample is driven by exactly the new gain.
    EXPECT_FLOAT_EQ (glide.state.lastDriven[0], lastInput * d);
}

TEST (SaturationBay, OutOfRangeShapeAndDriveAreClamped)
{
    SaturationRig a, b;
    a.params.shape = 7;
    a.params.driveDb = 60.0f;
    b.params.shape = 3;
    b.params.driveDb = 48.0f;
    a.sine (300.0, 0.3f, 2048);
    b.sine (300.0, 0.3f, 2048);
    a.run();
    b.run();
    EXPECT_EQ (a.left, b.left);
}

TEST (SaturationBay, MonoLeavesTheSecondChannelAlone)
{
    SaturationRig rig;
    rig.sine (300.0, 0.5f, 1024);
    rig.right.assign (1024, 0.7f);
    rig.run (1);
    EXPECT_EQ (rig.state.lastDriven[1], 0.0f);
    EXPECT_EQ (rig.state.toneState[1], 0.0f);
    for (float v : rig.right)
        ASSERT_EQ (v, 0.7f);
}

TEST (SaturationBay, SilenceAndExtremeInput)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        SaturationRig silent;
        silent.params.shape = shape;
        silent.left.assign (2048, 0.0f);
        silent.right = silent.left;
        silent.run();
        for (float v : silent.left)
            ASSERT_EQ (v, 0.0f) << shape;

        SaturationRig rig;
        rig.params.shape = shape;
        rig.params.driveDb = 36.0f;
        rig.left.resize (1024);
        const float extremes[] { 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.3f };
        for (size_t i = 0; i < rig.left.size(); ++i)
            rig.left[i] = extremes[i % 5];
        rig.right = rig.left;
        rig.run();
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v)) << shape;
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (std::isfinite (rig.state.lastDriven[c]) && std::isfinite (rig.state.dcState[c]) && std::isfinite (rig.state.toneState[c]));

        rig.sine (500.0, 0.5f, 2048);
        rig.run();
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v)) << shape;
    }
}

TEST (SaturationBay, LongSilenceLeavesNoDenormals)
{
    SaturationRig rig;
    rig.sine (50.0, 0.9f, 48000);
    rig.run();
    rig.left.assign (48000 * 20, 0.0f);
    rig.right = rig.left;
    rig.run();
    for (int c = 0; c < 2; ++c)
        for (float v : { rig.state.lastDriven[c], rig.state.toneState[c], rig.state.lastShaped[c], rig.state.dcState[c] })
            EXPECT_NE (std::fpclassify (v), FP_SUBNORMAL);
}

TEST (SaturationBay, AJumpOfSeveralSettingsAtOnceStaysNearBothSettings)
{
    // Noise at one setting, then a jump of several settings at once: the first tenth of a
    // second peaks within the allowance of the larger steady peak of the two.
    struct Setting
    {
        float driveDb;
        int shape;
        float tone, outputDb, mix;
        bool autoLevel;
    };
    struct Case
    {
        const char* what;
        Setting from, to;
        unsigned noiseSeed;
        double allowance;   // of the larger steady peak
    };
    const Case cases[] {
        // The output taken at once lifted the first samples, whose drive and automatic
        // level still moved as plain gains (the drive near its new value, its level near
        // its old one), 9 dB over.
        { "drive raised 30 dB with the output raised 38 dB under the automatic level",
          { 0.1f, 0, -0.03f, -24.0f, 0.42f, true },
          { 30.0f, 1, -0.87f, 14.0f, 0.585f, true },
          7u,
          2.0 },
        // The drive crosses its first block through the drives between, where the clipper
        // has begun and its level has not yet answered, and the mix taken at once weighed
        // all of it.
        { "\"Bite\": the mix raised from none to all over a drive raised 26 dB",
          { 0.3f, 2, 0.0f, 6.0f, 0.0f, true },
          { 26.1f, 2, 0.0f, 6.0f, 1.0f, true },
          5u,
          2.0 },
        // The level, taken at once, lifted the wet 12 dB in the first sample while the mix
        // still weighed nearly all of it (5.8 dB over the larger steady peak).
        { "\"Bite\": \"Auto\" off with the drive lowered to 18 dB and the mix to 15 %",
          { 24.7f, 2, -0.656f, 4.0f, 0.947f, true },
          { 18.2f, 2, -0.533f, 1.8f, 0.153f, false },
          3u,
          std::sqrt (2.0) },
        // "Glow" with the tone from -6 % to +86 % makes the wet some three times as loud:
        // the character and tone taken at once met the mix at the start of its way down
        // across the block, so the first samples weighed the new, hot wet at nearly the old
        // share (7.1 dB over).
        { "\"Velvet\" to \"Glow\" with the tone raised under a mix lowered from 80 % to 5 %",
          { 22.0f, 3, -0.06f, -1.9f, 0.804f, false },
          { 10.7f, 1, 0.858f, 7.4f, 0.05f, true },
          5u,
          std::sqrt (2.0) },
    };
    for (const auto& c : cases)
    {
        SaturationRig rig;
        auto apply = [&rig] (const Setting& s)
        {
            rig.params.driveDb = s.driveDb;
            rig.params.shape = s.shape;
            rig.params.tone = s.tone;
            rig.params.outputDb = s.outputDb;
            rig.params.mix = s.mix;
            rig.params.autoLevel = s.autoLevel;
        };
        apply (c.from);
        const auto noise = halfScaleNoise (c.noiseSeed);
        const double before = settledPeak (rig, noise);
        apply (c.to);
        const auto [transition, after] = peaksAfterJump (rig, noise);
        EXPECT_LE (transition, c.allowance * std::max (before, after)) << c.what << ": before " << before << ", after " << after;
    }
}

#include "dsp/rack/MultibandBay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    struct MultibandRig
    {
        MultibandSlotState state;
        MultibandChoiceParams params;
        std::vector<float> left, right, ramp;

        MultibandRig() { prepareMultibandSlot (state, fs); }

        void allBandsOff()
        {
            for (auto& b : params.band)
                b.on = false;
        }

        void impulse (int n)
        {
            left.assign ((size_t) n, 0.0f);
            left[0] = 1.0f;
            right = left;
        }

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
                processMultibandChoice (state, part, channels, (int) std::min<size_t> (512, left.size() - start), params, ramp.data() + start);
            }
        }
    };

    /** One crossover filter as the bands run it (a Butterworth section, twice) at hz. */
    std::complex<double> crossoverResponse (bool high, double f, double hz)
    {
        const double w = 2.0 * M_PI * f / fs, c = std::cos (w), alpha = std::sin (w) / std::sqrt (2.0), a0 = 1.0 + alpha;
        const double b0 = (high ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
        const double b1 = (high ? -(1.0 + c) : (1.0 - c)) / a0;
        const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * hz / fs);
        const auto num = b0 + b1 * z1 + b0 * z1 * z1;
        const auto den = 1.0 + (-2.0 * c / a0) * z1 + ((1.0 - alpha) / a0) * z1 * z1;
        const auto h = num / den;
        return h * h;
    }

    /** The analytic response of the four parallel band paths at a frequency. */
    std::complex<double> bandSumResponse (const double (&crossover)[3], double hz)
    {
        return crossoverResponse (false, crossover[0], hz)
             + crossoverResponse (true, crossover[0], hz) * crossoverResponse (false, crossover[1], hz)
             + crossoverResponse (true, crossover[1], hz) * crossoverResponse (false, crossover[2], hz)
             + crossoverResponse (true, crossover[2], hz);
    }

    double toneGainDb (MultibandRig& rig, double hz)
    {
        rig.sine (hz, 0.1f, 24000);
        const auto in = rig.left;
        rig.run();
        double si = 0.0, so = 0.0;
        for (size_t i = 12000; i < in.size(); ++i)
        {
            si += (double) in[i] * in[i];
            so += (double) rig.left[i] * rig.left[i];
        }
        return 10.0 * std::log10 (so / si);
    }
}

TEST (MultibandBay, CurveTableHoldsEveryMeasuredRow)
{
    struct Anchor { float threshold, knee; float values[13]; };
    const float levels[13] { -60, -48, -36, -30, -27, -24, -21, -18, -12, -6, 0, 6, 12 };
    const Anchor anchors[] {
        { -24, -10, { 0.10f, 0.50f, 1.91f, 3.49f, 4.61f, 5.98f, 7.61f, 9.48f, 13.90f, 18.97f, 24.04f, 29.33f, 34.96f } },
        { -24, -5, { 0, 0, 0, 0, 1.62f, 3.49f, 5.60f, 7.91f, 12.98f, 18.47f, 23.97f, 29.20f, 34.89f } },
        { -24, 0, { 0, 0, 0, 0, 0, 0.01f, 2.99f, 5.98f, 11.97f, 17.95f, 23.79f, 29.07f, 34.83f } },
        { -24, 5, { 0, 0, 0, 0, 0, 0, 1.50f, 4.16f, 10.85f, 17.69f, 23.79f, 29.07f, 34.83f } },
        { -24, 10, { 0, 0, 0, 0, 0, 0, 1.13f, 3.44f, 10.15f, 17.47f, 23.79f, 29.07f, 34.83f } },
        { -24, 15, { 0, 0, 0, 0, 0, 0, 1.03f, 3.11f, 8.99f, 14.10f, 15.56f, 20.60f, 26.35f } },
        { -48, 0, { 0, 0.11f, 12.10f, 18.10f, 21.10f, 24.10f, 27.10f, 30.10f, 36.10f, 42.09f, 47.66f, 53.16f, 58.93f } },
        { 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.01f, 5.76f, 11.28f } },
    };
    for (const auto& a : anchors)
        for (int i = 0; i < 13; ++i)
            EXPECT_NEAR (multibandStaticCurve (a.threshold, a.knee, levels[i]), a.values[i], 0.006f)
                << a.threshold << " / " << a.knee << " at " << levels[i];
}

TEST (MultibandBay, StaticCurveReadsRelativeToTheThresholdAndNeverGoesNegative)
{
    // Knee 0 stays within about 1.2 dB of a hard knee at every threshold.
    for (float thr = -48.0f; thr <= 0.0f; thr += 1.5f)
        for (float level = -72.0f; level <= 12.0f; level += 0.5f)
        {
            const float v = multibandStaticCurve (thr, 0.0f, level);
            EXPECT_NEAR (v, std::max (level - thr, 0.0f), 1.2f) << thr << " " << level;
        }

    for (float thr : { -60.0f, -30.5f, 3.0f })
        for (float knee : { -20.0f, -6.3f, 0.0f, 11.1f, 40.0f })
            for (float level : { -200.0f, -50.0f, 0.0f, 30.0f })
                EXPECT_GE (multibandStaticCurve (thr, knee, level), 0.0f);

    // Far above the table the last segment is extended.
    const float at12 = multibandStaticCurve (-24.0f, 0.0f, 12.0f);
    const float at11 = multibandStaticCurve (-24.0f, 0.0f, 11.0f);
    EXPECT_NEAR (multibandStaticCurve (-24.0f, 0.0f, 20.0f), at12 + 8.0f * (at12 - at11), 1e-3f);

    EXPECT_TRUE (std::isfinite (multibandStaticCurve (std::numeric_limits<float>::quiet_NaN(), 0.0f, -10.0f)));
}

TEST (MultibandBay, BandPathsSumToTheirAnalyticResponse)
{
    // With every band switched off and at 0 dB the output is the plain sum of the four
    // parallel band paths: close to flat, though not the input itself.
    const double crossover[3] { 100.0, 1000.0, 10000.0 };
    for (double hz : { 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 16000.0 })
    {
        MultibandRig rig;
        rig.allBandsOff();
        const double expectDb = 20.0 * std::log10 (std::abs (bandSumResponse (crossover, hz)));
        EXPECT_NEAR (toneGainDb (rig, hz), expectDb, 0.02) << hz;
        EXPECT_NEAR (expectDb, 0.0, 3.1) << hz;
    }
}

TEST (MultibandBay, SoloPicksBands)
{
    auto response = [] (std::initializer_list<int> soloed)
    {
        MultibandRig rig;
        rig.allBandsOff();
        for (int k : soloed)
            rig.params.band[k].solo = true;
        rig.impulse (2048);
        rig.run();
        return rig.left;
    };

    const auto none = response ({});
    const auto both = response ({ 1, 3 });
    const auto b1 = response ({ 0 }), b2 = response ({ 1 }), b3 = response ({ 2 }), b4 = response ({ 3 });
    for (size_t i = 0; i < none.size(); ++i)
    {
        ASSERT_NEAR (both[i], b2[i] + b4[i], 1e-6f) << i;
        ASSERT_NEAR (none[i], b1[i] + b2[i] + b3[i] + b4[i], 1e-6f) << i;
    }
}

TEST (MultibandBay, CompressedBandSettlesOnItsCurve)
{
    // A 2 kHz tone well inside band 3, 18 dB over its threshold at 4:1.
    MultibandRig rig;
    for (auto& b : rig.params.band)
        b.thresholdDb = 0.0f;
    auto& band = rig.params.band[2];
    band.thresholdDb = -24.0f;
    band.ratio = 4.0f;
    band.knee = 0.0f;
    band.releaseMode = 0;
    band.releaseMs = 1000.0f;
    rig.sine (2000.0, 0.25f, 48000);   // -12 dB peak
    rig.run();
    const double bandGainDb = 20.0 * std::log10 (std::abs (crossoverResponse (true, 1000.0, 2000.0)
                                                           * crossoverResponse (false, 10000.0, 2000.0)));
    const float expect = multibandStaticCurve (-24.0f, 0.0f, (float) (-12.0 + bandGainDb)) * 0.75f;
    EXPECT_NEAR (rig.state.bandReduction[2].load(), expect, 0.2f);
    EXPECT_EQ (rig.state.bandReduction[0].load(), 0.0f);

    // Switched off, the band shows no reduction.
    band.on = false;
    rig.run();
    EXPECT_EQ (rig.state.bandReduction[2].load(), 0.0f);
}

TEST (MultibandBay, BiteStagesFollowTheRoundedSetting)
{
    struct Case { float bite; int stagesUsed; };
    for (const auto c : { Case { 1.0f, 0 }, Case { 2.5f, 2 }, Case { 10.0f, 9 }, Case { 14.0f, 9 }, Case { 0.2f, 0 } })
    {
        MultibandRig rig;
        rig.params.band[1].bite = c.bite;
        rig.params.band[1].thresholdDb = -40.0f;
        rig.sine (500.0, 0.5f, 2048);
        rig.run();
        for (int j = 1; j < multibandEnvelopeStages; ++j)
            EXPECT_EQ (rig.state.envelope[1][j] != 0.0f, j <= c.stagesUsed) << c.bite << " stage " << j;
    }
}

TEST (MultibandBay, UnknownReleaseModeIsR1)
{
    MultibandRig a, b;
    for (auto* rig : { &a, &b })
    {
        rig->params.band[0].thresholdDb = -30.0f;
        rig->sine (60.0, 0.5f, 9600);
    }
    a.params.band[0].releaseMode = 5;
    b.params.band[0].releaseMode = 0;
    a.run();
    b.run();
    EXPECT_EQ (a.left, b.left);
}

TEST (MultibandBay, APhaseInvertSwitchedCrossesOverThroughSilence)
{
    // The same tone through two bays, one of which switches its left channel's phase
    // invert on after 2048 samples: that channel's output is the held bay's scaled by a
    // sign falling from +1 to -1 over 20 ms (960 samples) on a half sine, and -1 after;
    // the right channel is untouched. Flipped at once, the left output stepped by twice
    // its size in one sample.
    MultibandRig held, switched;
    for (auto* rig : { &held, &switched })
    {
        rig->sine (200.0, 0.5f, 2048);
        rig->run();
    }
    switched.params.invertLeft = true;
    for (auto* rig : { &held, &switched })
    {
        rig->sine (200.0, 0.5f, 2048);
        rig->run();
    }
    constexpr int fade = 960;
    double lastSign = 1.0, largestStep = 0.0, heldStep = 0.0;
    for (int i = 0; i < 2048; ++i)
    {
        const float h = held.left[(size_t) i], s = switched.left[(size_t) i];
        ASSERT_EQ (switched.right[(size_t) i], held.right[(size_t) i]) << i;
        if (i >= fade)
            ASSERT_NEAR (s, -h, 1.0e-6f) << i;
        else if (std::abs (h) > 0.01f)
        {
            const double sign = (double) s / (double) h;
            ASSERT_NEAR (sign, std::sin (M_PI / 2.0 * std::max (-1.0, 1.0 - 2.0 * (i + 1) / fade)), 1.0e-4) << i;
            ASSERT_LE (sign, lastSign + 1.0e-6) << i;
            lastSign = sign;
        }
        if (i > 0)
        {
            largestStep = std::max (largestStep, (double) std::abs (s - switched.left[(size_t) i - 1]));
            heldStep = std::max (heldStep, (double) std::abs (h - held.left[(size_t) i - 1]));
        }
    }
    // The fade adds at most its own steepest slope (pi / 960 of the peak a sample) to the
    // tone's.
    EXPECT_LE (largestStep, heldStep + M_PI * 0.5 / fade + 1.0e-4);
}

TEST (MultibandBay, ASwitchThatBringsABandInMovesItOver20MsAndOneThatTakesItOutActsAtOnce)
{
    // Three bays on the same tones: one always at the settings before, one always at the
    // settings after, one switched from the first to the second after 2048 samples. The
    // detectors run whatever a band's solo or dynamics switch, so only the switched band's
    // weight tells the bays apart: the switched output leaves the one before gradually and
    // is the one after once 20 ms (960 samples) have passed. Switched at once, a solo let
    // go stepped the whole program in within a sample, and the compressors after the bay
    // passed that step at their attack far over the level they settle at. A switch that
    // makes the bay quieter acts at once: faded, a band raised in the same change would
    // play louder than either side for the fade.
    struct Case
    {
        const char* what;
        int band;
        bool soloBefore, soloAfter, onBefore, onAfter;
        bool fades;
    };
    const Case cases[] {
        { "solo let go", 0, true, false, true, true, true },
        { "solo taken", 0, false, true, true, true, false },
        { "dynamics off", 1, false, false, true, false, true },
        { "dynamics on", 1, false, false, false, true, false },
    };
    constexpr int fade = 960, length = 2048;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MultibandRig before, after, switched;
        const auto settle = [&c] (MultibandRig& rig, bool solo, bool on)
        {
            for (auto& b : rig.params.band)
            {
                b.thresholdDb = -40.0f;
                b.ratio = 8.0f;
            }
            rig.params.band[c.band].solo = solo;
            rig.params.band[c.band].on = on;
        };
        settle (before, c.soloBefore, c.onBefore);
        settle (switched, c.soloBefore, c.onBefore);
        settle (after, c.soloAfter, c.onAfter);
        const auto play = [] (MultibandRig& rig)
        {
            rig.sine (60.0, 0.4f, length);
            std::vector<float> tone = rig.left;
            rig.sine (440.0, 0.4f, length);
            for (size_t i = 0; i < tone.size(); ++i)
                rig.left[i] = rig.right[i] = rig.left[i] + tone[i];
            rig.run();
        };
        for (auto* rig : { &before, &after, &switched })
            play (*rig);
        ASSERT_EQ (switched.left, before.left);
        settle (switched, c.soloAfter, c.onAfter);
        for (auto* rig : { &before, &after, &switched })
            play (*rig);

        double largestApart = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double b = before.left[(size_t) i], a = after.left[(size_t) i], s = switched.left[(size_t) i];
            largestApart = std::max (largestApart, std::abs (a - b));
            if (i >= fade || ! c.fades)
                ASSERT_NEAR (s, a, 1.0e-5) << i;
            else
            {
                ASSERT_GE (s, std::min (a, b) - 1.0e-5) << i;
                ASSERT_LE (s, std::max (a, b) + 1.0e-5) << i;
                if (i < fade / 10)
                    ASSERT_LE (std::abs (s - b), 0.5 * std::abs (a - b) + 1.0e-5) << i;
            }
        }
        EXPECT_GT (largestApart, 0.1) << "the switch changes what is heard";
    }
}

TEST (MultibandBay, PolarityMonoAndRamp)
{
    MultibandRig plain, inverted;
    plain.allBandsOff();
    inverted.allBandsOff();
    inverted.params.invertLeft = true;
    plain.impulse (256);
    inverted.impulse (256);
    plain.run();
    inverted.run();
    for (size_t i = 0; i < 256; ++i)
    {
        ASSERT_EQ (inverted.left[i], -plain.left[i]);
        ASSERT_EQ (inverted.right[i], plain.right[i]);
    }

    MultibandRig mono;
    mono.params.invertRight = true;
    mono.impulse (256);
    mono.right.assign (256, 0.3f);
    mono.run (1);
    for (float v : mono.right)
        ASSERT_EQ (v, 0.3f);
    EXPECT_EQ (mono.state.sections[1][0].s1, 0.0f);

    // With the IN fade at 0 the bay passes the incoming signal, before the input gain.
    MultibandRig out;
    out.params.inputDb = 12.0f;
    out.sine (440.0, 0.5f, 2048);
    const auto in = out.left;
    out.run (2, 0.0f);
    EXPECT_EQ (out.left, in);
}

TEST (MultibandBay, ResetForgetsTheDesign)
{
    MultibandRig rig;
    rig.sine (300.0, 0.2f, 512);
    rig.run();
    EXPECT_EQ (rig.state.designedCrossover[1], 1000.0f);
    resetMultibandState (rig.state);
    for (float x : rig.state.designedCrossover)
        EXPECT_EQ (x, -1.0f);
    EXPECT_EQ (rig.state.sections[0][3].b0, 1.0f);
    EXPECT_EQ (rig.state.sections[0][3].a1, 0.0f);
    EXPECT_EQ (rig.state.inputMeter.load(), -120.0f);

    // The next block designs again, with unchanged crossovers.
    rig.run();
    EXPECT_EQ (rig.state.designedCrossover[0], 100.0f);
    EXPECT_NE (rig.state.sections[0][3].a1, 0.0f);
}

TEST (MultibandBay, CrossoversOutOfOrderAreUsedAsSet)
{
    MultibandRig rig;
    rig.allBandsOff();
    rig.params.crossover[0] = 2000.0f;
    rig.params.crossover[1] = 500.0f;
    const double crossover[3] { 2000.0, 500.0, 10000.0 };
    const double expectDb = 20.0 * std::log10 (std::abs (bandSumResponse (crossover, 1000.0)));
    EXPECT_NEAR (toneGainDb (rig, 1000.0), expectDb, 0.02);
}

TEST (MultibandBay, SilenceAndExtremeInput)
{
    MultibandRig silent;
    silent.left.assign (4096, 0.0f);
    silent.right = silent.left;
    silent.run();
    for (float v : silent.left)
        ASSERT_EQ (v, 0.0f);
    EXPECT_FLOAT_EQ (silent.state.outputMeter.load(), -180.0f);

    for (bool finiteBursts : { false, true })
    {
        MultibandRig rig;
        rig.left.resize (1024);
        const float extremes[] { 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.3f };
        const float nonFinite[] { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
        for (size_t i = 0; i < rig.left.size(); ++i)
            rig.left[i] = finiteBursts ? extremes[i % 5] : nonFinite[i % 3];
        rig.right = rig.left;
        rig.run();
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v));
        for (auto& band : rig.state.envelope)
            for (float e : band)
                EXPECT_TRUE (std::isfinite (e));
        for (auto& channel : rig.state.sections)
            for (auto& section : channel)
                EXPECT_TRUE (std::isfinite (section.s1) && std::isfinite (section.s2));

        rig.sine (700.0, 0.5f, 4096);
        rig.run();
        float peak = 0.0f;
        for (size_t i = 2048; i < rig.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (rig.left[i]));
            peak = std::max (peak, std::abs (rig.left[i]));
        }
        // After samples that are not numbers at all the filters play again at once. (A
        // burst at 600 dB is compressed as the huge overshoot it is, and takes its
        // release time to recover.)
        if (! finiteBursts)
            EXPECT_GT (peak, 0.1f);
    }
}

TEST (MultibandBay, LongSilenceLeavesNoDenormals)
{
    MultibandRig rig;
    for (auto& b : rig.params.band)
        b.thresholdDb = -40.0f;
    rig.sine (150.0, 0.9f, 48000);
    rig.run();
    rig.left.assign (48000 * 20, 0.0f);
    rig.right = rig.left;
    rig.run();
    for (auto& channel : rig.state.sections)
        for (auto& s : channel)
        {
            EXPECT_NE (std::fpclassify (s.s1), FP_SUBNORMAL);
            EXPECT_NE (std::fpclassify (s.s2), FP_SUBNORMAL);
        }
    for (auto& band : rig.state.envelope)
        for (float e : band)
            EXPECT_NE (std::fpclassify (e), FP_SUBNORMAL);
}

// A crossover that jumps far (a band moved from most of the spectrum to a sliver of it)
// goes on from the state its new filters would hold had they always been set so: the
// band, boosted, plays its new sliver, not the old band's content that its filters held.
// The same input through a bay that held the new crossovers all along is the reference.
TEST (MultibandBay, ACrossoverJumpGoesOnAsIfItHadAlwaysBeenThere)
{
    auto setBands = [] (MultibandChoiceParams& p, float x3)
    {
        p.crossover[0] = 100.0f;
        p.crossover[1] = 1000.0f;
        p.crossover[2] = x3;
        for (auto& b : p.band)
        {
            b.on = false;   // no compression: only the split and the gains
            b.solo = false;
        }
        p.band[2].solo = true;   // band 3: high-pass 1 kHz, low-pass x3
        p.band[2].gainDb = 24.0f;
    };
    std::vector<float> noise (48000);
    std::uint32_t s = 1;
    for (auto& v : noise)
    {
        s = s * 1664525u + 1013904223u;
        v = 0.5f * ((float) (s >> 8) / 8388608.0f - 1.0f);
    }

    MultibandRig jumped, always;
    setBands (jumped.params, 18000.0f);
    setBands (always.params, 1100.0f);
    jumped.left.assign (noise.begin(), noise.begin() + 24064);
    jumped.right = jumped.left;
    always.left = jumped.left;
    always.right = jumped.left;
    jumped.run();
    always.run();

    setBands (jumped.params, 1100.0f);   // 18 kHz to 1.1 kHz in one block
    jumped.left.assign (noise.begin() + 24064, noise.end());
    jumped.right = jumped.left;
    always.left = jumped.left;
    always.right = jumped.left;
    jumped.run();
    always.run();

    float peakJumped = 0.0f, peakAlways = 0.0f, difference = 0.0f;
    for (size_t i = 0; i < 4800; ++i)
    {
        peakJumped = std::max (peakJumped, std::abs (jumped.left[i]));
        peakAlways = std::max (peakAlways, std::abs (always.left[i]));
        difference = std::max (difference, std::abs (jumped.left[i] - always.left[i]));
    }
    EXPECT_LT (peakJumped, 1.1f * peakAlways) << "the 100 ms after the jump, against the bay that was always so";
    EXPECT_LT (difference, 0.01f * peakAlways);
}

// A Multiband that starts (a new kind in a bay, a reset) inside a loud signal takes the
// reduction that signal calls for from its first block. It started with its envelopes at
// rest: a band at +20 dB over a threshold the input is 30 dB above, with a 40 ms attack,
// played its first blocks near its full gain, some 20 dB over where it settles.
TEST (MultibandBay, StartingInsideALoudSignalStaysNearWhereItSettles)
{
    struct Case
    {
        double hz;
        int band;
        float attackMs, gainDb;
    };
    for (const Case c : { Case { 2000.0, 2, 40.0f, 20.0f }, Case { 300.0, 1, 80.0f, 12.0f }, Case { 50.0, 0, 20.0f, 24.0f } })
    {
        MultibandRig rig;
        for (auto& b : rig.params.band)
            b.thresholdDb = 0.0f;
        auto& band = rig.params.band[(size_t) c.band];
        band.thresholdDb = -30.0f;
        band.ratio = 8.0f;
        band.knee = 0.0f;
        band.attackMs = c.attackMs;
        band.releaseMode = 0;
        band.releaseMs = 200.0f;
        band.gainDb = c.gainDb;
        rig.sine (c.hz, 1.0f, 48000);
        rig.run();
        float first = 0.0f, settled = 0.0f;
        for (size_t i = 0; i < 4800; ++i)   // the first 100 ms
            first = std::max (first, std::abs (rig.left[i]));
        for (size_t i = 24000; i < rig.left.size(); ++i)
            settled = std::max (settled, std::abs (rig.left[i]));
        ASSERT_GT (settled, 0.0f);
        EXPECT_LE (first, 2.0f * settled) << c.hz << " Hz: first 100 ms " << first << ", settled " << settled;
    }
}

TEST (MultibandBay, ASettingThatRaisesTheBandIsReducedFromItsFirstMilliseconds)
{
    // A 1 kHz tone held on its curve under a slow attack (100 ms), then the input gain
    // raises the band's level at once (with the threshold or ratio moved too). The envelope must not meet the
    // louder band at its attack: the first 50 ms stay within 6 dB of the level the new
    // setting holds a second later.
    struct Case
    {
        const char* what;
        float inputDb, thresholdDb, ratio;
    };
    const Case cases[] {
        { "input raised 25 dB", 25.0f, -20.0f, 8.0f },
        { "input raised 20 dB, threshold lowered 20 dB", 20.0f, -40.0f, 8.0f },
        { "input raised 20 dB, ratio 2 to 20", 20.0f, -20.0f, 20.0f },
    };
    for (const auto& c : cases)
    {
        MultibandRig rig;
        for (auto& b : rig.params.band)
        {
            b.attackMs = 100.0f;
            b.releaseMode = 0;
            b.releaseMs = 250.0f;
            b.thresholdDb = -20.0f;
            b.ratio = c.ratio == 20.0f ? 2.0f : c.ratio;
        }
        rig.sine (1000.0, 0.3f, 48000);
        rig.run();
        rig.params.inputDb = c.inputDb;
        for (auto& b : rig.params.band)
        {
            b.thresholdDb = c.thresholdDb;
            b.ratio = c.ratio;
        }
        rig.sine (1000.0, 0.3f, 96000);
        rig.run();
        float transition = 0.0f, steady = 0.0f;
        for (size_t i = 0; i < rig.left.size(); ++i)
        {
            if (i < 2400)
                transition = std::max (transition, std::abs (rig.left[i]));
            else if (i >= 48000)
                steady = std::max (steady, std::abs (rig.left[i]));
        }
        EXPECT_LE (transition, 2.0f * steady) << c.what;
    }
}

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/CoefficientRows.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Hx69Tables.h"
#include "dsp/rack_tone/Hx69Tapers.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::peakIndex;
    using toneTest::sine;

    Hx69Params defaults()
    {
        Hx69Params p;
        return defaultHx69Params (p);
    }

    /** All equaliser switches flat. */
    Hx69Params flat()
    {
        auto p = defaults();
        p.h_hi = 4, p.h_midtype = false, p.h_mid = 0.0f, p.h_bass = 4, p.h_bassg = 0.0f;
        return p;
    }

    std::unique_ptr<Hx69Engine> designed (const Hx69Params& p, double fs = 48000.0)
    {
        auto e = std::make_unique<Hx69Engine>();
        e->prepare (fs);
        e->design (p);
        return e;
    }

    struct Machine
    {
        std::unique_ptr<Hx69Engine> engine = std::make_unique<Hx69Engine>();
        double fs = 48000.0;
        float mix = 1.0f;

        void operator() (const Hx69Params& p, std::vector<float>& left, std::vector<float>& right, int block = 512)
        {
            toneTest::processInBlocks (*engine, p, left, right, fs, mix, 2, block);
        }

        std::vector<float> mono (const Hx69Params& p, std::vector<float> signal, int block = 512)
        {
            auto right = signal;
            (*this) (p, signal, right, block);
            return signal;
        }
    };

    /** The network's gain in dB at hz, by its impulse response at the model rate. */
    double networkGainDb (Hx69Engine& e, double hz)
    {
        Hx69Engine::Channel c;
        std::complex<double> sum = 0.0;
        const int n = 1 << 16;
        for (int i = 0; i < n; ++i)
            sum += e.network (c, i == 0 ? 1.0 : 0.0) * std::exp (std::complex<double> (0.0, -2.0 * M_PI * hz * i / e.osRate));
        return 20.0 * std::log10 (std::abs (sum));
    }
}

TEST (Hx69Tables, StatedValuesHold)
{
    EXPECT_EQ (hx69Settings[0][0], -24.508488657417594);
    EXPECT_EQ (hx69Clipper.x0, -8.4);
    EXPECT_NEAR (hx69Clipper.x0 + 160.0 * hx69Clipper.step, 8.4, 1e-12);
    EXPECT_EQ (hx69Clipper.value[160], 1.8000180188754544);
    EXPECT_EQ (hx69Clipper.value[0], -1.8000180188754544);
    EXPECT_EQ (hx69Clipper.slope[0], 1.0000000000000005e-09);
    EXPECT_EQ (hx69Clipper.slope[160], 1.0000000000000005e-09);
    // Every curve passes through 0 with slope 1, and its values are the integral of its slopes.
    std::vector<const Hx69Curve*> curves { &hx69Clipper, &hx69InputCurves[0], &hx69InputCurves[1], &hx69InputCurves[2] };
    for (const auto& c : hx69SagCurves)
        curves.push_back (&c);
    for (const auto* c : curves)
    {
        EXPECT_NEAR (hx69CurveAt (0.0, *c), 0.0, 1e-15);
        EXPECT_NEAR ((hx69CurveAt (1e-7, *c) - hx69CurveAt (-1e-7, *c)) / 2e-7, 1.0, 1e-6);
        for (int i = 0; i < 160; ++i)
            ASSERT_NEAR (c->value[i + 1] - c->value[i], 0.5 * c->step * (c->slope[i] + c->slope[i + 1]), 1e-12);
    }
    // Beyond the ends: the straight lines.
    EXPECT_NEAR (hx69CurveAt (100.0, hx69Clipper), 1.8000180188754544 + 1e-9 * 91.6, 1e-12);
    EXPECT_NEAR (hx69CurveAt (-100.0, hx69Clipper), -1.8000180188754544 - 1e-9 * 91.6, 1e-12);
}

TEST (Hx69Engine, LatencyByRateIsTheMeasuredDelay)
{
    const struct { double fs; int samples; } rates[] { { 44100, 79 }, { 48000, 79 }, { 64000, 75 }, { 88200, 139 }, { 96000, 139 }, { 192000, 139 } };
    for (const auto& r : rates)
    {
        EXPECT_EQ (hx69LatencySamples (r.fs), r.samples) << r.fs;
        Machine run;
        run.fs = r.fs;
        std::vector<float> impulse (4096, 0.0f);
        impulse[0] = 0.25f;
        EXPECT_EQ ((int) peakIndex (run.mono (defaults(), impulse)), r.samples) << r.fs;
    }
}

TEST (Hx69Engine, FlatEqualiserPassesTheNetworkInputToTheClipper)
{
    auto e = designed (flat());
    EXPECT_EQ (e->eqCount, 0);
    Hx69Engine::Channel c;
    for (double xn : { 0.0, 0.3, -0.9, 1.7, 5.0 })
        EXPECT_EQ (e->network (c, xn), xn);

    // The whole sample: with the equaliser in, the clipper of the network input; the same
    // states run without it give the high-pass chain's output.
    Hx69Engine::Channel in, out;
    for (int i = 0; i < 2000; ++i)
    {
        const double x = 3.0 * std::sin (0.01 * i);
        const double withEq = e->processSample (in, x, 0.7, true);
        const double bare = e->processSample (out, x, 1.0, false);
        double y = bare;
        for (int k = 0; k < 4; ++k)
            y = runSection2 (e->pre[k], out.pre[k], y);
        ASSERT_NEAR (withEq, hx69CurveAt (y * 1.1090461672233205, hx69Clipper) * 0.7, 1e-12) << i;
    }
}

TEST (Hx69Engine, EqOutUsesNoNetworkAndNoClipper)
{
    auto p = defaults();
    p.h_gain = 5;   // 70 dB: far past the clipper
    p.h_hi = 7, p.h_mid = 1.0f, p.h_bass = 0, p.h_bassg = 1.0f;
    auto e = designed (p);
    Hx69Engine::Channel in, out;
    double largestIn = 0.0, largestOut = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const double x = 0.5 * std::sin (2.0 * M_PI * 200.0 * i / e->osRate);
        largestIn = std::max (largestIn, std::abs (e->processSample (in, x, 1.0, true)));
        largestOut = std::max (largestOut, std::abs (e->processSample (out, x, 1.0, false)));
        ASSERT_EQ (out.eq[0].s[0], 0.0);      // the network's states never move
        ASSERT_EQ (out.feedback.s[0], 0.0);
    }
    EXPECT_LE (largestIn, 1.8000180188754544 + 1e-6);
    EXPECT_GT (largestOut, 2.5);
}

TEST (Hx69Engine, EqualiserSectionsPerSwitch)
{
    auto p = flat();
    p.h_midtype = true;   // the trough at amount 0 still has its three sections
    auto e = designed (p);
    ASSERT_EQ (e->eqCount, 3);
    EXPECT_EQ (e->eq[0].tag, 0);
    EXPECT_EQ (e->eq[1].tag, 1);
    EXPECT_EQ (e->eq[2].tag, 2);

    p = flat();
    p.h_bass = 2;   // a boost frequency at amount 0: nothing
    EXPECT_EQ (designed (p)->eqCount, 0);
    p.h_bass = 7;   // a cut
    e = designed (p);
    ASSERT_EQ (e->eqCount, 1);
    EXPECT_EQ (e->eq[0].tag, 3);
    p = flat();
    p.h_hi = 1;
    EXPECT_EQ (designed (p)->eq[0].tag, 1);
    p.h_hi = 6;
    EXPECT_EQ (designed (p)->eq[0].tag, 0);

    // The amounts reach their readouts at the centre frequency: peak and trough 15.3 dB,
    // bass 15 dB, all through the feedback network.
    p = flat();
    p.h_midf = 3, p.h_mid = 1.0f;
    EXPECT_NEAR (networkGainDb (*designed (p), 2000.0), 15.3, 0.3);
    p.h_midtype = true;
    EXPECT_NEAR (networkGainDb (*designed (p), 2000.0), -15.3, 0.5);
    p = flat();
    p.h_bass = 1, p.h_bassg = 1.0f;
    EXPECT_NEAR (networkGainDb (*designed (p), 250.0), 15.0, 0.3);
}

TEST (Hx69Engine, BassBoostGlidesUpFromTheSmallestKnot)
{
    Machine run;
    auto p = flat();
    p.h_bass = 3;
    std::vector<float> block (32, 0.0f), right (32, 0.0f);
    run (p, block, right, 32);
    EXPECT_EQ (run.engine->eqCount, 0);

    p.h_bassg = 1.0f;
    run (p, block, right, 32);
    ASSERT_EQ (run.engine->eqCount, 1);
    const float first = run.engine->applied.h_bassg;
    EXPECT_GT (first, 0.0f);
    EXPECT_LT (first, 0.05f);   // 32 samples of a 20 ms glide
    // Its section is then the blend just above the smallest knot: barely a boost.
    EXPECT_LT (networkGainDb (*run.engine, 60.0), 15.0 * 0.05);

    float previous = first;
    for (int i = 0; i < 400; ++i)
    {
        run (p, block, right, 32);
        ASSERT_GE (run.engine->applied.h_bassg, previous);
        previous = run.engine->applied.h_bassg;
    }
    EXPECT_EQ (run.engine->applied.h_bassg, 1.0f);   // snapped: the redesigns stop
}

TEST (Hx69Engine, PadActsOnlyOnTheMicInput)
{
    auto line = defaults(), linePad = defaults(), mic = defaults(), micPad = defaults();
    linePad.h_pad = true;
    mic.h_input = micPad.h_input = 1;
    micPad.h_pad = true;
    EXPECT_EQ (designed (line)->settingKey, designed (linePad)->settingKey);
    EXPECT_NE (designed (mic)->settingKey, designed (micPad)->settingKey);

    const auto in = sine (9600, 1000.0, 48000.0, 0.01f);
    Machine a, b, c, d;
    EXPECT_EQ (a.mono (line, in), b.mono (linePad, in));
    EXPECT_NE (c.mono (mic, in), d.mono (micPad, in));
}

TEST (Hx69Engine, DriveReadoutIsTheWetPeakOverTheLevelLessTwoDecibels)
{
    const double level = std::pow (10.0, hx69LevelToDb (0.799988) / 20.0);
    const struct { int gain; bool eq; float amplitude; float expectedAtLeast, expectedAtMost; } cases[] {
        { 0, true, 0.5f, 0.0f, 0.0f },     // under +2 dB over the level: 0
        { 2, true, 0.9f, 0.0f, 12.0f },
        { 5, true, 1.0f, 0.0f, 12.0f },    // the clipper holds the wet under +5.1 dB
        { 5, false, 1.0f, 12.0f, 12.0f },  // without it the curves' outer slopes pass: clamped
    };
    for (const auto& k : cases)
    {
        auto p = defaults();
        p.h_gain = k.gain;
        p.h_eq = k.eq;
        Machine run;
        std::vector<float> left = sine (4096, 1000.0, 48000.0, k.amplitude), right = left;
        run (p, left, right, 4096);
        double peak = 0.0;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max ({ peak, (double) std::abs (left[i]), (double) std::abs (right[i]) });
        const double expected = std::clamp (20.0 * std::log10 (peak / level) - 2.0, 0.0, 12.0);
        EXPECT_NEAR (run.engine->driveReadout, expected, 1e-3) << k.gain << " " << k.eq;
        EXPECT_GE (run.engine->driveReadout, k.expectedAtLeast) << k.gain << " " << k.eq;
        EXPECT_LE (run.engine->driveReadout, k.expectedAtMost) << k.gain << " " << k.eq;
    }
}

// The fitted sections sit in a delay-free loop: every switch position with every amount
// must leave its impulse response finite and decaying, at the 4x (48 kHz) and 2x
// (192 kHz) model rates.
// One test a rate and high switch position, so that they run side by side.
class Hx69FeedbackNetwork : public testing::TestWithParam<std::tuple<double, int>> {};

INSTANTIATE_TEST_SUITE_P (RatesAndHighSwitch, Hx69FeedbackNetwork,
                          testing::Combine (testing::Values (48000.0, 192000.0), testing::Range (0, 8)));

TEST_P (Hx69FeedbackNetwork, StaysStableForEverySwitchAndAmount)
{
    const auto [fs, hi] = GetParam();
    {
        auto e = std::make_unique<Hx69Engine>();
        e->prepare (fs);
        {
            for (int midf = 0; midf < 8; ++midf)
                for (bool trough : { false, true })
                    for (int bass = 0; bass < 10; ++bass)
                        for (float mid : { 0.0f, 0.3f, 1.0f })
                            for (float bassg : { 0.3f, 1.0f })
                            {
                                if (bass >= 4 && bassg < 1.0f)
                                    continue;   // the amount only acts on the boosts
                                auto p = flat();
                                p.h_hi = hi, p.h_midf = midf, p.h_midtype = trough, p.h_bass = bass, p.h_mid = mid, p.h_bassg = bassg;
                                e->buildEq (p, e->osRate);
                                Hx69Engine::Channel c;
                                constexpr int n = 1 << 14;
                                double early = 0.0, late = 0.0, peak = 0.0;
                                for (int i = 0; i < n; ++i)
                                {
                                    const double y = e->network (c, i == 0 ? 1.0 : 0.0) - (i == 0 ? 1.0 : 0.0);
                                    peak = std::max (peak, std::abs (y));
                                    if (i >= n / 2 && i < 3 * n / 4)
                                        early += y * y;
                                    else if (i >= 3 * n / 4)
                                        late += y * y;
                                }
                                ASSERT_TRUE (std::isfinite (peak) && peak < 1e3) << fs << " " << hi << " " << midf << " " << trough << " " << bass << " " << mid << " " << bassg;
                                ASSERT_LE (late, early * 0.999 + 1e-30) << fs << " " << hi << " " << midf << " " << trough << " " << bass << " " << mid << " " << bassg;
                            }
        }
    }
}

// Every setting, with the equaliser at its strongest, rings out after a loud burst.
TEST (Hx69Engine, EverySettingSettlesAfterABurst)
{
    for (int setting = 0; setting < 18; ++setting)
        for (int eq = 0; eq < 2; ++eq)
        {
            auto p = defaults();
            p.h_gain = setting % 6;
            p.h_input = setting / 6 > 0 ? 1 : 0;
            p.h_pad = setting / 6 == 2;
            p.h_hi = eq == 0 ? 7 : 0, p.h_midtype = eq == 1, p.h_mid = 1.0f, p.h_bass = eq == 0 ? 3 : 9, p.h_bassg = 1.0f;
            Machine run;
            std::vector<float> signal (24000, 0.0f);
            for (size_t i = 0; i < 2400; ++i)
                signal[i] = 0.8f * (float) std::sin (0.37 * (double) i) * (float) std::sin (0.011 * (double) i);
            const auto out = run.mono (p, signal);
            double tail = 0.0;
            for (size_t i = 19200; i < out.size(); ++i)
                tail = std::max (tail, (double) std::abs (out[i]));
            EXPECT_LT (tail, 1e-3) << setting << " " << eq;
        }
}

TEST (Hx69Engine, NonFiniteStatesClearTheChannel)
{
    Machine run;
    auto p = defaults();
    p.h_hi = 7, p.h_bass = 6;
    std::vector<float> left (512, 0.1f), right (512, 0.1f);
    left[200] = std::numeric_limits<float>::infinity();
    run (p, left, right);
    for (const auto& e : run.engine->channel[0].eq)
        EXPECT_TRUE (std::isfinite (e.s[0] + e.s[1] + e.s[2] + e.s[3]));
    EXPECT_TRUE (std::isfinite (run.engine->channel[0].hp[0].s1));

    const auto tone = sine (9600, 1000.0, 48000.0, 0.1f);
    auto l = tone, r = tone;
    run (p, l, r);
    Machine fresh;
    std::vector<float> cleanLeft (512, 0.1f), cleanRight (512, 0.1f);
    fresh (p, cleanLeft, cleanRight);
    auto fl = tone, fr = tone;
    fresh (p, fl, fr);
    for (size_t i = 4800; i < l.size(); ++i)
    {
        ASSERT_NEAR (l[i], fl[i], 1e-3f) << i;
        ASSERT_EQ (r[i], fr[i]) << i;   // the other channel never saw it
    }
}

TEST (Hx69Engine, ARaisedGainSettingMeetsTheSupplySagAtItsNewDepth)
{
    // Loud noise into the mic input with the pad in, the gain raised 30 dB at once: the
    // stage swings no wider in the first milliseconds than it settles at.
    auto p = flat();
    p.h_input = 1, p.h_pad = true, p.h_eq = false, p.h_gain = 1;   // 30 dB
    const double fs = 48000.0;
    const size_t half = 24576;   // 48 blocks
    std::vector<float> left (2 * half), right;
    unsigned seed = 7u;
    for (auto& x : left)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    right = left;
    auto e = std::make_unique<Hx69Engine>();
    std::vector<float> ramp (512, 1.0f);
    for (size_t start = 0; start < left.size(); start += 512)
    {
        if (start == half)
            p.h_gain = 4;   // 60 dB
        const int n = (int) std::min<size_t> (512, left.size() - start);
        float* ch[] { left.data() + start, right.data() + start };
        float in = 0.0f, out = 0.0f;
        e->process (ch, 2, n, p, ramp.data(), fs, in, out, 1.0f);
    }
    auto peak = [&left] (size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (left[i]));
        return m;
    };
    const float onset = peak (half, half + 960);              // the first 20 ms
    const float settled = peak (2 * half - 9600, 2 * half);   // the last 200 ms
    EXPECT_LE (onset, 1.12f * settled);                       // 1 dB; at its 5 ms attack the sag let 5.4 dB through
}

TEST (Hx69Engine, APolaritySwitchCrossesOverThroughSilence)
{
    // A low tone, the polarity switched between two blocks: the output moves from one
    // sample to the next no more than the tone itself does, and 100 ms later it plays as
    // an engine that started with the switch flipped.
    auto p = flat();
    p.h_eq = false;
    const double fs = 48000.0;
    const auto tone = sine (48000, 100.0, fs, 0.1f);
    const size_t switchAt = 24064;   // a block boundary, 47 blocks in
    auto left = tone, right = tone;
    auto e = std::make_unique<Hx69Engine>();
    std::vector<float> ramp (512, 1.0f);
    for (size_t start = 0; start < left.size(); start += 512)
    {
        p.h_phase = start >= switchAt;
        const int n = (int) std::min<size_t> (512, left.size() - start);
        float* ch[] { left.data() + start, right.data() + start };
        float in = 0.0f, out = 0.0f;
        e->process (ch, 2, n, p, ramp.data(), fs, in, out, 1.0f);
    }
    auto largestStep = [&left] (size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (left[i] - left[i - 1]));
        return m;
    };
    const float steady = largestStep (switchAt - 9600, switchAt);
    ASSERT_GT (steady, 0.0f);
    EXPECT_LE (largestStep (switchAt, switchAt + 4800), 1.3f * steady);   // flipped at once: many times it

    p.h_phase = true;
    Machine flipped;
    const auto reference = flipped.mono (p, tone);
    for (size_t i = switchAt + 4800; i < left.size(); ++i)
        ASSERT_NEAR (left[i], reference[i], 1e-4f) << i;
}

TEST (Hx69Engine, AMixRaisedWithTheWetPathsShapeMeetsTheDryWhereTheWetShareDoes)
{
    // A polarity-flipped wet cancelling much of the dry at a mix of 33 %, then another
    // gain, input and equaliser with the level down 36 dB and the mix at 99.9 %, all at
    // once. The wet share is taken inside the oversampled chain, 23.5 samples after the
    // input enters it; the dry share, a latency after the input, met the new, quiet wet
    // with the old, uncancelled dry for those samples.
    auto before = defaults();
    before.h_input = 1, before.h_gain = 2, before.h_pad = true, before.h_phase = true, before.h_eq = false;
    before.h_hi = 2, before.h_midf = 2, before.h_mid = 0.0663f, before.h_midtype = true, before.h_bass = 8;
    before.h_bassg = 0.1537f, before.h_level = 0.8733f;
    auto after = defaults();
    after.h_input = 0, after.h_gain = 4, after.h_pad = true, after.h_phase = false, after.h_eq = true;
    after.h_hi = 6, after.h_midf = 5, after.h_mid = 0.2018f, after.h_midtype = false, after.h_bass = 1;
    after.h_bassg = 0.238f, after.h_level = 0.2113f;

    const auto jump = toneTest::noiseJumpPeaks<Hx69Engine> (before, after, 2400, 0.332f, 0.999f);
    EXPECT_LE (jump.transition, 1.5 * jump.settled) << "settled " << jump.settled;
}

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Bt2Engine.h"
#include "dsp/rack_tone/Bt2Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::sine;
    using toneTest::toneLevelDb;

    constexpr double pi = 3.14159265358979323846;

    /** The gain in dB of a designed filter at a frequency. */
    double responseDb (const AnalogFilter& f, double hz, double fs)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / fs);
        std::complex<double> num = 0.0, den = 0.0, zk = 1.0;
        for (int k = 0; k <= f.order; ++k)
        {
            num += f.b[k] * zk;
            den += f.a[k] * zk;
            zk *= z1;
        }
        return 20.0 * std::log10 (std::abs (num / den));
    }

    /** The gain in dB of an analog prototype row (s in units of 2 pi x 1000 rad/s). */
    double prototypeDb (const double* num, const double* den, double hz)
    {
        const std::complex<double> s (0.0, hz / 1000.0);
        std::complex<double> n = 0.0, d = 0.0, sk = 1.0;
        for (int k = 0; k < 5; ++k)
        {
            n += num[k] * sk;
            d += den[k] * sk;
            sk *= s;
        }
        return 20.0 * std::log10 (std::abs (n / d));
    }

    Bt2Params linearSetting()
    {
        Bt2Params p;
        p.bt_xfmr = false;
        return p;
    }

    std::vector<float> render (Bt2Engine& e, const Bt2Params& p, std::vector<float> signal, float mix = 1.0f)
    {
        std::vector<float> right = signal, ramp (512, 1.0f);
        for (size_t start = 0; start < signal.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, signal.size() - start);
            float* ch[] { signal.data() + start, right.data() + start };
            e.process (ch, 2, n, p, ramp.data(), mix);
        }
        return signal;
    }
}

TEST (Bt2Engine, FactorKernelsAndLatencyFollowTheRate)
{
    struct Case { double rate; int factor, lengthA, lengthB, latency; };
    for (const auto& c : { Case { 44100.0, 4, 295, 295, 74 }, Case { 48000.0, 4, 295, 295, 74 }, Case { 88200.0, 2, 147, 149, 74 },
                           Case { 96000.0, 2, 147, 149, 74 }, Case { 192000.0, 1, 0, 0, 49 } })
    {
        auto e = std::make_unique<Bt2Engine>();
        e->prepare (c.rate);
        EXPECT_EQ (e->factor, c.factor) << c.rate;
        EXPECT_EQ ((int) e->kernelA.size(), c.lengthA) << c.rate;
        EXPECT_EQ ((int) e->kernelB.size(), c.lengthB) << c.rate;
        EXPECT_EQ (e->latency, c.latency) << c.rate;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::bt2, c.rate, Sx1Params {}), c.latency) << c.rate;
        if (c.factor > 1)
        {
            double sumA = 0, sumB = 0;
            for (double t : e->kernelA) sumA += t;
            for (double t : e->kernelB) sumB += t;
            EXPECT_NEAR (sumA, c.factor, 1e-12);   // interpolation makes up for the zero stuffing
            EXPECT_NEAR (sumB, 1.0, 1e-12);
        }
    }
    EXPECT_NEAR (besselI0 (0.0), 1.0, 1e-15);
    EXPECT_NEAR (besselI0 (9.0), 1093.588354511375, 1e-9);
}

TEST (Bt2Engine, ABandLimitedImpulseOnALinearSettingPeaksAtTheLatencyAndPartialMixDoesNotComb)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // A Hann-windowed sinc at 0.35 fs, centred at sample 200, at a level where the curve is straight.
        std::vector<float> pulse (4096, 0.0f);
        for (int i = -40; i <= 40; ++i)
        {
            const double w = 0.5 + 0.5 * std::cos (pi * i / 41.0);
            pulse[(size_t) (200 + i)] = (float) (0.01 * w * (i == 0 ? 0.7 : std::sin (0.7 * pi * i) / (pi * i)));
        }
        auto e = std::make_unique<Bt2Engine>();
        e->prepare (fs);
        const auto out = render (*e, linearSetting(), pulse);
        size_t peak = 0;
        for (size_t i = 1; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[peak]))
                peak = i;
        EXPECT_EQ ((int) peak - 200, e->latency) << fs;
        // Symmetric about the peak: no half-sample lean.
        EXPECT_NEAR (out[peak - 1], out[peak + 1], 2e-3 * std::abs (out[peak])) << fs;
    }

    // At 44.1 kHz and 20 kHz, half dry and half wet adds up in phase.
    const double fs = 44100.0;
    const auto tone = sine (22050, 20000.0, fs, 0.01f);
    auto wetEngine = std::make_unique<Bt2Engine>();
    wetEngine->prepare (fs);
    const double wetDb = toneLevelDb (render (*wetEngine, linearSetting(), tone, 1.0f), 4000) - toneLevelDb (tone, 4000);
    auto halfEngine = std::make_unique<Bt2Engine>();
    halfEngine->prepare (fs);
    const double halfDb = toneLevelDb (render (*halfEngine, linearSetting(), tone, 0.5f), 4000) - toneLevelDb (tone, 4000);
    EXPECT_NEAR (halfDb, 20.0 * std::log10 (0.5 * (1.0 + std::pow (10.0, wetDb / 20.0))), 0.1);
}

TEST (Bt2Curves, GridAnchorsAndGridPointsWithFractionZero)
{
    const auto& clean = bt2CurveGrid[0][0][0];
    EXPECT_NEAR (clean[660], 0.1003, 5e-5);     // x = 0.1
    EXPECT_NEAR (clean[1280], 1.416, 5e-4);
    EXPECT_NEAR (clean[0], -1.418, 5e-4);
    const auto& flat = bt2CurveGrid[0][6][6];
    EXPECT_NEAR (flat[1280], 0.24, 5e-3);
    EXPECT_NEAR (flat[0], -0.085, 5e-3);
    for (int t = 0; t < 2; ++t)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
            {
                ASSERT_EQ (bt2CurveGrid[t][r][c][640], 0.0f);
                for (int i = 1; i < 1281; ++i)
                    ASSERT_GE (bt2CurveGrid[t][r][c][i], bt2CurveGrid[t][r][c][i - 1]);   // monotone
            }

    EXPECT_NEAR (bt2BeautyAxis (0.5), 2.552, 1e-12);
    EXPECT_NEAR (bt2BeautyAxis (0.46), 0.5 * (2.185 + 2.389), 1e-12);
    EXPECT_EQ (bt2BeautyAxis (2.0), 6.9);
    float curve[1281];
    for (int type = 0; type < 2; ++type)
    {
        bt2BuildCurve (curve, 0.5, 0.5, type);
        for (int i = 0; i < 1281; ++i)
            ASSERT_EQ (curve[i], bt2CurveGrid[type][3][3][i]) << i;
        bt2BuildCurve (curve, 1.0, 1.0, type);
        EXPECT_EQ (curve[0], bt2CurveGrid[type][6][6][0]);
    }

    // Catmull-Rom through the points, the ends held outside.
    bt2BuildCurve (curve, 0.0, 0.0, 0);
    EXPECT_NEAR (bt2CurveAt (curve, 0.1), clean[660], 1e-6);
    EXPECT_EQ (bt2CurveAt (curve, 9.0), clean[1280]);
    EXPECT_EQ (bt2CurveAt (curve, -9.0), clean[0]);
    EXPECT_EQ (bt2CurveAt (curve, std::nan ("")), clean[0]);
}

TEST (Bt2Filters, TransformerAndReliefMeetTheirPoints)
{
    auto e = std::make_unique<Bt2Engine>();
    e->prepare (48000.0);
    Bt2Params p;   // transformer on by default
    render (*e, p, std::vector<float> (64, 0.0f));
    const auto& t = e->channel[0].transformer;
    ASSERT_TRUE (t.valid);
    struct Point { double hz, db; };
    for (const auto& pt : { Point { 5, -20.4 }, Point { 20, -5.0 }, Point { 30, -1.2 }, Point { 100, 1.7 },
                            Point { 500, 0.35 }, Point { 2500, 0.1 }, Point { 8000, 0.1 } })
        EXPECT_NEAR (responseDb (t, pt.hz, 48000.0), pt.db, 0.2) << pt.hz;

    // Rows 10 and 20 of the relief prototypes.
    for (const auto& [row, pre, de, net] : { std::tuple { 10, -7.0, 4.98, -2.0 }, std::tuple { 20, -14.0, 9.95, -4.1 } })
    {
        for (double hz : { 20.0, 60.0, 120.0, 200.0 })
        {
            const double preDb = prototypeDb (bt2ReliefPreNumerator[row], bt2ReliefPreDenominator[row], hz);
            const double deDb = prototypeDb (bt2ReliefDeNumerator[row], bt2ReliefDeDenominator[row], hz);
            EXPECT_NEAR (preDb, pre, 0.05) << row << " " << hz;
            EXPECT_NEAR (deDb, de, 0.05) << row << " " << hz;
            EXPECT_NEAR (preDb + deDb, net, 0.06) << row << " " << hz;
        }
        EXPECT_NEAR (prototypeDb (bt2ReliefPreNumerator[row], bt2ReliefPreDenominator[row], 500.0), pre / 2.0, 0.1) << row;
        for (double hz : { 2000.0, 5000.0, 15000.0 })
            EXPECT_LT (std::abs (prototypeDb (bt2ReliefPreNumerator[row], bt2ReliefPreDenominator[row], hz)), 0.1) << row;
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (bt2ReliefPreNumerator[0][k], k == 0 ? 1.0 : 0.0);

    // Relief 0 removes both filters; every small relief that is on is stable.
    EXPECT_FALSE (e->channel[0].reliefPre.valid);
    EXPECT_FALSE (e->channel[0].reliefDe.valid);
    for (float relief : { 0.001f, 0.003f, 0.01f, 0.03f, 0.5f, 1.0f })
    {
        auto r = std::make_unique<Bt2Engine>();
        r->prepare (48000.0);
        Bt2Params q;
        q.bt_relief = relief;
        render (*r, q, std::vector<float> (16, 0.0f));
        for (AnalogFilter f : { r->channel[0].reliefPre, r->channel[0].reliefDe })
        {
            ASSERT_TRUE (f.valid) << relief;
            double tail = 0.0;
            for (int i = 0; i < 96000; ++i)
            {
                const double y = f.run (i == 0 ? 1.0 : 0.0);
                if (i >= 90000)
                    tail = std::max (tail, std::abs (y));
            }
            EXPECT_LT (tail, 1e-6) << relief;
        }
    }
}

TEST (Bt2Engine, SensitivityDrivesTheCurveAndTheOutputUndoesIt)
{
    auto e = std::make_unique<Bt2Engine>();
    e->prepare (48000.0);
    Bt2Params p;
    p.bt_sens = 6.0f;
    render (*e, p, std::vector<float> (16, 0.0f));
    EXPECT_NEAR (20.0 * std::log10 (e->inputGain), 6.0, 1e-9);
    EXPECT_NEAR (20.0 * std::log10 (e->outputGain / e->inputGain), -6.0, 1e-9);

    // Loud enough to bend the curve: more drive, more flattening.
    const auto tone = sine (48000, 200.0, 48000.0, 0.8f);
    auto a = std::make_unique<Bt2Engine>(), b = std::make_unique<Bt2Engine>();
    a->prepare (48000.0);
    b->prepare (48000.0);
    Bt2Params plain;
    plain.bt_beauty = 0.6f;
    Bt2Params driven = plain;
    driven.bt_sens = 6.0f;
    const double plainDb = toneLevelDb (render (*a, plain, tone), 24000), drivenDb = toneLevelDb (render (*b, driven, tone), 24000);
    EXPECT_LT (drivenDb, plainDb - 1.0);
}

TEST (Bt2Engine, TransformerToggleRedesignsAtTheNextSubBlockAndClearsItsState)
{
    auto e = std::make_unique<Bt2Engine>();
    e->prepare (48000.0);
    Bt2Params p;
    render (*e, p, sine (1024, 50.0, 48000.0, 0.5f));
    EXPECT_TRUE (e->channel[0].transformer.valid);
    EXPECT_NE (e->channel[0].transformer.state[0], 0.0);
    p.bt_xfmr = false;
    render (*e, p, std::vector<float> (16, 0.0f));
    EXPECT_FALSE (e->channel[0].transformer.valid);
    p.bt_xfmr = true;
    std::vector<float> one (16, 0.0f);
    float* ch[] { one.data(), one.data() };
    std::vector<float> ramp (16, 1.0f);
    e->process (ch, 1, 16, p, ramp.data(), 1.0f);
    EXPECT_TRUE (e->channel[0].transformer.valid);
    for (double s : e->channel[0].transformer.state)
        EXPECT_EQ (s, 0.0);   // silence in after the clear
}

TEST (Bt2Engine, ADriveLoweredUnderARaisedOutputStaysNearTheSettingsAroundIt)
{
    // Driven 12 dB into a curve of little beauty and much beast, then the sensitivity
    // lowered 22 dB with more beauty and the output raised 9 dB: the output gain, which
    // undoes the drive, rises some 30 dB. The DC the hotter, more asymmetric curve had
    // left in the slow second DC blocker played at the new gain and settled over half a
    // second, above both settings; the filters after the curve now keep their past at the
    // gain it played at.
    Bt2Params hot;
    hot.bt_beauty = 0.04f;
    hot.bt_beast = 0.725f;
    hot.bt_type = 0;
    hot.bt_pre = 5.6f;
    hot.bt_post = -4.7f;
    hot.bt_relief = 0.029f;
    hot.bt_sens = 11.7f;
    hot.bt_out = -15.2f;
    hot.bt_xfmr = true;
    Bt2Params light = hot;
    light.bt_beauty = 0.698f;
    light.bt_beast = 0.433f;
    light.bt_pre = -4.3f;
    light.bt_post = -8.3f;
    light.bt_relief = 0.063f;
    light.bt_sens = -10.3f;
    light.bt_out = -6.5f;
    light.bt_xfmr = false;

    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    auto e = std::make_unique<Bt2Engine>();
    e->prepare (48000.0);
    const auto before = render (*e, hot, toneTest::noise (setting, 0.5f, 5u));
    const auto after = render (*e, light, toneTest::noise (setting, 0.5f, 6u));
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, half), 3.0);
}

TEST (Bt2Engine, AMixMovedAgainstTheOutputStaysNearTheSettingsAroundIt)
{
    // The mix and the gain after the curve moved in opposite directions, each on its own
    // glide: the moments between weighed the wet path more than either setting does.
    // Nearly dry under a hot output, the output lowered 24 dB while the mix rises to two
    // thirds (alone, and with the rest of a jump that also raises the drive): the mix's
    // 10 ms rise took the wet in while the output still stood near its old height on its
    // 12 ms fall (6.5 dB over both settings). Fully wet, the mix taken out under an output
    // raised 18 dB and a drive lowered 24 dB (whose undoing raises the gain with it): the
    // mix's 10 ms fall still weighed much of the wet when the gain had risen (6.3 dB).
    Bt2Params hot;
    hot.bt_beauty = 0.283f;
    hot.bt_beast = 0.439f;
    hot.bt_type = 1;
    hot.bt_pre = 5.3f;
    hot.bt_post = 6.2f;
    hot.bt_relief = 0.613f;
    hot.bt_sens = -3.2f;
    hot.bt_out = 13.7f;
    hot.bt_xfmr = true;
    Bt2Params lowered = hot;
    lowered.bt_out = -10.1f;
    Bt2Params jumped = lowered;
    jumped.bt_beauty = 0.091f;
    jumped.bt_beast = 0.242f;
    jumped.bt_type = 0;
    jumped.bt_pre = 4.1f;
    jumped.bt_post = 7.4f;
    jumped.bt_relief = 0.564f;
    jumped.bt_sens = 5.3f;
    Bt2Params driven;
    driven.bt_sens = 12.0f;
    driven.bt_out = 0.0f;
    driven.bt_xfmr = false;
    Bt2Params raised = driven;
    raised.bt_sens = -12.0f;
    raised.bt_out = 18.0f;

    struct Case
    {
        const char* name;
        Bt2Params before;
        float mixBefore;
        Bt2Params after;
        float mixAfter;
    };
    const Case cases[] {
        { "output lowered, mix raised", hot, 0.001f, lowered, 0.688f },
        { "output lowered, mix and drive raised", hot, 0.001f, jumped, 0.688f },
        { "output raised, drive lowered, mix taken out", driven, 1.0f, raised, 0.0f },
    };
    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    for (const auto& c : cases)
    {
        auto e = std::make_unique<Bt2Engine>();
        e->prepare (48000.0);
        const auto before = render (*e, c.before, toneTest::noise (setting, 0.5f, 5u), c.mixBefore);
        const auto played = render (*e, c.after, toneTest::noise (setting, 0.5f, 6u), c.mixAfter);
        EXPECT_LT (toneTest::jumpOvershootDb (before, played, half), 3.0) << c.name;
    }
}

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Te2Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::sine;

    using cd = std::complex<double>;

    /** The discrete program model's response at f: the states move as s' = A s + B x
        (A, B from the rows, gains and element kinds), the output is row 5. */
    double modelDb (const Te2ProgramModel& m, double f, double fs)
    {
        cd a[5][6];
        const cd z = std::polar (1.0, 2.0 * M_PI * f / fs);
        for (int k = 0; k < 5; ++k)
        {
            const double sign = m.inductor[k] ? -1.0 : 1.0;
            for (int j = 0; j < 5; ++j)
                a[k][j] = (k == j ? z : cd (0.0)) - sign * (2.0 * m.gains[k] * m.rows[k][j] - (k == j ? 1.0 : 0.0));
            a[k][5] = sign * 2.0 * m.gains[k] * m.rows[k][5];
        }
        for (int c = 0; c < 5; ++c)   // (zI - A) s = B, by elimination with pivoting
        {
            int p = c;
            for (int r = c + 1; r < 5; ++r)
                if (std::abs (a[r][c]) > std::abs (a[p][c]))
                    p = r;
            std::swap (a[p], a[c]);
            for (int r = c + 1; r < 5; ++r)
            {
                const cd f2 = a[r][c] / a[c][c];
                for (int k = c; k < 6; ++k)
                    a[r][k] -= f2 * a[c][k];
            }
        }
        cd s[5];
        for (int r = 4; r >= 0; --r)
        {
            cd v = a[r][5];
            for (int k = r + 1; k < 5; ++k)
                v -= a[r][k] * s[k];
            s[r] = v / a[r][r];
        }
        cd y = m.rows[5][5];
        for (int j = 0; j < 5; ++j)
            y += m.rows[5][j] * s[j];
        return 20.0 * std::log10 (std::abs (y));
    }

    /** The network itself at f: trapezoidal companions map the analog frequency
        fs / pi tan (pi f_d / fs) onto f_d exactly, so the analog response at f is the
        model's at the frequency that maps onto f. */
    double networkDb (const Te2ProgramModel& m, double f, double fs)
    {
        return modelDb (m, fs / M_PI * std::atan (M_PI * f / fs), fs);
    }

    struct Knobs
    {
        double lfb = 0, lfa = 0, hfb = 0, hfq = 0, hfa = 0;
        int lowFreq = 1, highFreq = 4, attenFreq = 1;   // "30 Hz", "4 kHz", "10 kHz"
    };

    Te2ProgramModel design (const Knobs& k, double fs = 192000.0)
    {
        Te2ProgramModel m;
        te2DesignProgramNetwork (m, k.lfb, k.lfa, k.hfb, k.hfq, k.hfa, k.lowFreq, k.highFreq, k.attenFreq, 1.0 / fs);
        return m;
    }

    double sectionDb (const Te2Section& s, double f, double fs)
    {
        const cd z = std::polar (1.0, -2.0 * M_PI * f / fs);
        return 20.0 * std::log10 (std::abs ((s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 + s.a1 * z + s.a2 * z * z)));
    }

    double bankDb (const double (&b)[4][5], double gain, double f, double fs)
    {
        double db = 20.0 * std::log10 (gain);
        for (const auto& s : b)
            db += sectionDb ({ s[0], s[1], s[2], s[3], s[4] }, f, fs);
        return db;
    }

    struct EngineRun
    {
        std::unique_ptr<Te2Engine> engine = std::make_unique<Te2Engine>();
        explicit EngineRun (double fs) { engine->prepare (fs); }

        void operator() (const Te2Params& p, std::vector<float>& signal, int block = 16, float mix = 1.0f)
        {
            std::vector<float> right = signal, ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < signal.size(); start += (size_t) block)
            {
                const int n = (int) std::min<size_t> ((size_t) block, signal.size() - start);
                float* ch[] { signal.data() + start, right.data() + start };
                engine->process (ch, 2, n, p, ramp.data(), mix);
            }
        }
    };

    float maxStep (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
            m = std::max (m, std::abs (v[i] - v[i - 1]));
        return m;
    }
}

TEST (Te2Tapers, PotFractionsMeetTheirEndsAndMiddles)
{
    const struct { int pot; double first, last, middle; } cases[] {
        { te2LowBoost, -18.37232818495306, -8.433975023653554, 4.380e-6 },
        { te2LowAtten, -9.674269526598968, -0.1216244554403454, 0.07878 },
        { te2HighBoost, -3.1206828009835172, -0.022336103342688055, 0.4932 },
        { te2HighBandwidth, -29.999999999, -0.03485839247602861, 0.3994 },
        { te2HighAtten, -3.9149024550921974, -0.023093353954474816, 0.4922 } };
    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (te2PotLog[c.pot][0], c.first);
        EXPECT_DOUBLE_EQ (te2PotLog[c.pot][21], c.last);
        EXPECT_NEAR (te2PotFraction (c.pot, 0.5), c.middle, 5e-5 * c.middle);
        EXPECT_EQ (te2PotFraction (c.pot, 0.0), 0.0);
        EXPECT_NEAR (te2PotFraction (c.pot, 1.0), 1.0, 1e-14);
        EXPECT_NEAR (te2PotFraction (c.pot, 0.005), 0.5 * std::exp (c.first), 1e-15);   // linear below 0.01
        EXPECT_NEAR (te2PotFraction (c.pot, 0.95), std::exp (c.last), 1e-12);
        double previous = -1.0;
        for (int i = 0; i <= 1000; ++i)
        {
            const double f = te2PotFraction (c.pot, i / 1000.0);
            ASSERT_GE (f, previous) << c.pot << " at " << i;
            previous = f;
        }
        EXPECT_EQ (te2PotFraction (c.pot, 7.0), te2PotFraction (c.pot, 1.0));
        EXPECT_EQ (te2PotFraction (c.pot, std::nan ("")), 0.0);
    }
}

TEST (Te2Network, ResponsesAtTheStatedSettings)
{
    struct Point { double hz, db; };
    struct Case { const char* name; Knobs k; std::vector<Point> points; };
    Knobs lfb60, lfa60, hfb, hfbWide, hfa, hfa60;
    lfb60.lfb = 1.0;
    lfb60.lowFreq = 2;
    lfa60.lfa = 1.0;
    lfa60.lowFreq = 2;
    hfb.hfb = 1.0;
    hfbWide = hfb;
    hfbWide.hfq = 1.0;
    hfa.hfa = 1.0;
    hfa60 = hfa;
    hfa60.lowFreq = 2;
    const Case cases[] {
        { "all knobs 0", Knobs {}, { { 1000.0, -0.05 }, { 10000.0, -0.18 } } },
        { "LF Boost 1, 60 Hz", lfb60, { { 20.0, 14.1 }, { 60.0, 12.4 }, { 1000.0, 0.4 } } },
        { "LF Atten 1, 60 Hz", lfa60, { { 60.0, -16.4 } } },
        { "HF Boost 1, 4 kHz, narrow", hfb, { { 3000.0, 15.7 }, { 5000.0, 16.2 } } },
        { "HF Boost 1, 4 kHz, wide", hfbWide, { { 3000.0, 10.1 }, { 5000.0, 10.1 } } },
        { "HF Atten 1, 10 kHz", hfa, { { 10000.0, -14.4 }, { 20000.0, -18.5 } } },
    };
    for (const auto& c : cases)
    {
        const auto m = design (c.k);
        for (const auto& p : c.points)
            EXPECT_NEAR (networkDb (m, p.hz, 192000.0), p.db, 0.1) << c.name << " at " << p.hz << " Hz";
    }
    // All knobs at 0 stays within 0.2 dB over the band.
    const auto flat = design (Knobs {});
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.1)
        EXPECT_LT (std::abs (networkDb (flat, hz, 192000.0)), 0.2) << hz;
    // HF Atten with "60 Hz" instead of "30 Hz": about half a dB shallower.
    const auto shallower = design (hfa60), deeper = design (hfa);
    for (double hz : { 10000.0, 20000.0 })
        EXPECT_NEAR (networkDb (shallower, hz, 192000.0) - networkDb (deeper, hz, 192000.0), 0.5, 0.15) << hz;
}

TEST (Te2Network, DiscreteModelAt192kFollowsTheNetwork)
{
    Knobs lfb, hfb, hfa, mixed;
    lfb.lfb = 1.0;
    hfb.hfb = 1.0;
    hfa.hfa = 1.0;
    mixed.lfb = 0.7;
    mixed.lfa = 0.3;
    mixed.hfb = 0.6;
    mixed.hfq = 0.4;
    mixed.hfa = 0.5;
    for (const auto& k : { Knobs {}, lfb, hfb, hfa, mixed })
    {
        const auto m = design (k);
        for (double hz = 20.0; hz <= 20000.0; hz *= 1.05)
            EXPECT_NEAR (modelDb (m, hz, 192000.0), networkDb (m, hz, 192000.0), hz <= 5000.0 ? 0.05 : 0.2) << hz;
    }
}

TEST (Te2Network, PotEndsStayFinite)
{
    // A pot at an end has one part of zero ohms: floored, so its conductance stays finite.
    for (double end : { 0.0, 1.0 })
    {
        Knobs k;
        k.hfb = k.hfa = k.hfq = k.lfa = k.lfb = end;
        for (int hf = 0; hf < 10; ++hf)
        {
            k.highFreq = hf;
            const auto m = design (k, 176400.0);
            for (const auto& row : m.rows)
                for (double v : row)
                    ASSERT_TRUE (std::isfinite (v)) << end << " " << hf;
            EXPECT_TRUE (std::isfinite (modelDb (m, 1000.0, 176400.0)));
        }
    }
}

TEST (Te2Mid, SectionsAtFullKnobReachTheirDampingRatio)
{
    Te2Section s[3];
    te2DesignSection (s, 1.0, 1.0, 1.0, 0, 0, 0, 192000.0);
    EXPECT_NEAR (sectionDb (s[0], te2LowPeakHz[0], 192000.0), 10.8, 0.1);
    EXPECT_NEAR (sectionDb (s[1], te2DipHz[0], 192000.0), -10.7, 0.1);
    EXPECT_NEAR (sectionDb (s[2], te2HighPeakHz[0], 192000.0), 9.2, 0.1);
    // Exactly dn / dd at the centre, whatever the rate.
    te2DesignSection (s, 1.0, 1.0, 1.0, 0, 0, 0, 44100.0);
    EXPECT_NEAR (sectionDb (s[0], te2LowPeakHz[0], 44100.0), 20.0 * std::log10 (3.493 / 1.006), 1e-9);

    // The telling rows' ends; at knob 0 every section is flat.
    EXPECT_NEAR (te2DampLowPeak[0][0][0], 0.1389, 1e-4);
    EXPECT_EQ (te2DampLowPeak[0][0][0], te2DampLowPeak[0][1][0]);
    EXPECT_DOUBLE_EQ (te2DampLowPeak[0][0][100], 3.493);
    EXPECT_DOUBLE_EQ (te2DampLowPeak[0][1][100], 1.006);
    EXPECT_DOUBLE_EQ (te2DampMidDip[0][0][0], 40.0);
    EXPECT_DOUBLE_EQ (te2DampMidDip[0][0][100], 0.957);
    EXPECT_DOUBLE_EQ (te2DampMidDip[0][1][100], 3.276);
    EXPECT_DOUBLE_EQ (te2DampHighPeak[0][0][0], 0.0246);
    EXPECT_DOUBLE_EQ (te2DampHighPeak[0][0][100], 2.040);
    EXPECT_DOUBLE_EQ (te2DampHighPeak[0][1][100], 0.704);
    for (int l = 0; l < 5; ++l)
        for (int d = 0; d < 11; ++d)
        {
            te2DesignSection (s, 0.0, 0.0, 0.0, l, d, l, 192000.0);
            for (const auto& q : s)
            {
                EXPECT_NEAR (q.b0, 1.0, 1e-15);
                EXPECT_NEAR (q.b1, q.a1, 1e-15);
                EXPECT_NEAR (q.b2, q.a2, 1e-15);
            }
        }
}

TEST (Te2Mid, TheInteractionFollowsTheDip)
{
    // With the Mid Dip flat the interaction terms vanish: peaks alone in series.
    Te2Section s[3];
    te2DesignSection (s, 0.8, 0.0, 0.6, 1, 3, 2, 192000.0);
    Te2MidState st;
    double plain[3][2] {};
    for (int n = 0; n < 256; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double expected = te2RunSection (s[2], plain[2], te2RunSection (s[0], plain[0], x));
        ASSERT_NEAR (te2MidEqTick (s, st, x), expected, 1e-15) << n;
    }
    // With the dip in, the peaks also shape the dip's own cut: the result is not the series.
    te2DesignSection (s, 0.8, 1.0, 0.6, 1, 1, 2, 192000.0);
    Te2MidState a;
    double series[3][2] {};
    double difference = 0.0;
    for (int n = 0; n < 256; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double serial = te2RunSection (s[2], series[2], te2RunSection (s[1], series[1], te2RunSection (s[0], series[0], x)));
        difference = std::max (difference, std::abs (te2MidEqTick (s, a, x) - serial));
    }
    EXPECT_GT (difference, 1e-4);
}

TEST (Te2Banks, ColourationAt48kHz)
{
    const double fs = 192000.0;   // 48 kHz runs at four times
    for (double hz = 200.0; hz <= 10000.0; hz *= 1.2)
        EXPECT_NEAR (bankDb (te2BankP[1], te2GainP[1], hz, fs), -0.33, 0.03) << hz;
    EXPECT_NEAR (bankDb (te2BankP[1], te2GainP[1], 50.0, fs), -0.38, 0.01);
    EXPECT_NEAR (bankDb (te2BankP[1], te2GainP[1], 10.0, fs), -0.11, 0.01);
    for (double hz = 50.0; hz <= 20000.0; hz *= 1.2)
        EXPECT_NEAR (bankDb (te2BankM[1], te2GainM[1], hz, fs), 0.18, 0.03) << hz;
    EXPECT_NEAR (bankDb (te2BankM[1], te2GainM[1], 10.0, fs), 0.41, 0.01);
    for (double hz = 20.0; hz <= 15000.0; hz *= 1.1)
        EXPECT_LT (std::abs (bankDb (te2BankO[1], te2GainO[1], hz, fs)), 0.01) << hz;
    // Every rate's bank with its gain is the same colouration.
    const double internal[6] { 176400.0, 192000.0, 176400.0, 192000.0, 176400.0, 192000.0 };
    for (int r = 0; r < 6; ++r)
        for (double hz : { 10.0, 50.0, 1000.0, 10000.0 })
        {
            EXPECT_NEAR (bankDb (te2BankP[r], te2GainP[r], hz, internal[r]), bankDb (te2BankP[1], te2GainP[1], hz, fs), 0.005) << r;
            EXPECT_NEAR (bankDb (te2BankM[r], te2GainM[r], hz, internal[r]), bankDb (te2BankM[1], te2GainM[1], hz, fs), 0.005) << r;
        }
}

TEST (Te2Engine, LatencyIsWholeSamplesAndMeasured)
{
    const struct { double fs; int latency, factor; } cases[] {
        { 0.0, 69, 4 }, { 44100.0, 69, 4 }, { 48000.0, 69, 4 }, { 74999.0, 69, 4 }, { 75000.0, 63, 2 },
        { 88200.0, 63, 2 }, { 96000.0, 63, 2 }, { 149999.0, 63, 2 }, { 150000.0, 0, 1 }, { 192000.0, 0, 1 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (te2LatencySamples (c.fs), c.latency) << c.fs;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::te2, c.fs, Sx1Params {}), c.latency) << c.fs;
        EngineRun run (c.fs);
        EXPECT_EQ (run.engine->factor, c.factor);
        EXPECT_EQ (run.engine->latency, c.latency);
        std::vector<float> impulse (1024, 0.0f);
        impulse[0] = 0.5f;
        run (Te2Params {}, impulse, 512);
        size_t peak = 0;
        for (size_t i = 1; i < impulse.size(); ++i)
            if (std::abs (impulse[i]) > std::abs (impulse[peak]))
                peak = i;
        EXPECT_EQ ((int) peak, c.latency) << c.fs;
        // Half a sample off would share the peak between two samples.
        const float beside = std::max (std::abs (impulse[peak + 1]), peak > 0 ? std::abs (impulse[peak - 1]) : 0.0f);
        EXPECT_GT (std::abs (impulse[peak]), 4.0f * beside) << c.fs;
    }
}

TEST (Te2Engine, HighFreqMovesCrossfadeWithoutAClickAndASecondMoveWaits)
{
    const double fs = 48000.0;
    Te2Params p;
    p.te_hfb = 1.0f;   // the boost makes "High Freq" audible
    EngineRun run (fs);
    const size_t settle = 24000, fade = (size_t) (0.025 * fs);
    auto before = sine (settle, 3000.0, fs, 0.05f);
    run (p, before);
    EXPECT_EQ (run.engine->crossfade, 1.0);
    const int first = run.engine->active;

    p.te_hff = 7;   // "10 kHz"
    auto during = sine (fade / 2, 3000.0, fs, 0.05f, settle);
    run (p, during);
    EXPECT_NE (run.engine->active, first);
    EXPECT_NEAR (run.engine->crossfade, 0.5, 0.05);

    p.te_hff = 2;   // a second move halfway: it waits for the first fade to settle
    auto rest = sine (fade / 2 - 48, 3000.0, fs, 0.05f, settle + fade / 2);
    run (p, rest);
    EXPECT_EQ (run.engine->lastSwitches[1], 7);
    EXPECT_LT (run.engine->crossfade, 1.0);
    auto after = sine (fade + 4800, 3000.0, fs, 0.05f, settle + fade - 48);
    run (p, after);
    EXPECT_EQ (run.engine->lastSwitches[1], 2);   // taken once the first fade settled
    EXPECT_EQ (run.engine->active, first);

    // No step in the output beyond what the tones themselves make.
    const float steady = std::max (maxStep (before, settle - 4800, settle), maxStep (after, after.size() - 2400, after.size()));
    EXPECT_LE (std::max ({ maxStep (during, 0, during.size()), maxStep (rest, 0, rest.size()), maxStep (after, 0, 2400) }), 1.3f * steady);
    EXPECT_LE (std::abs (during[0] - before.back()), 1.3f * steady);
}

TEST (Te2Engine, KnobsMovingDuringACrossfadeKeepEachSlotOnItsOwnSwitches)
{
    const double fs = 48000.0;
    Te2Params p;
    p.te_hfb = 1.0f;
    EngineRun run (fs);
    auto before = sine (24000, 3000.0, fs, 0.05f);
    run (p, before);

    // The switch and a knob move together: the knob glides on while the slots crossfade.
    p.te_hff = 7;
    p.te_hfb = 0.5f;
    auto during = sine (480, 3000.0, fs, 0.05f, 24000);
    run (p, during);
    auto& e = *run.engine;
    ASSERT_LT (e.crossfade, 1.0);
    EXPECT_EQ (e.slotSwitches[e.active][1], 7);
    EXPECT_EQ (e.slotSwitches[1 - e.active][1], 4);   // the fading slot still sounds "4 kHz"
    EXPECT_NEAR (e.lastValues[2], e.smoothed[2], 0.0);  // and follows the knob

    auto after = sine (9600, 3000.0, fs, 0.05f, 24480);
    run (p, after);
    const float steady = std::max (maxStep (before, 19200, 24000), maxStep (after, 4800, 9600));
    EXPECT_LE (std::max (maxStep (during, 0, during.size()), maxStep (after, 0, 2400)), 1.3f * steady);
}

TEST (Te2Engine, InSwitchesFadeTheirHalvesOver20ms)
{
    const double fs = 48000.0;
    for (int half = 0; half < 2; ++half)
    {
        Te2Params p;
        p.te_hfb = 1.0f;    // a loud program half at 3 kHz
        p.te_mhp = 1.0f;    // and a loud mid half
        EngineRun run (fs);
        auto tone = sine (9600, 3000.0, fs, 0.05f);
        run (p, tone);
        (half == 0 ? p.te_pin : p.te_min) = false;
        auto ten = sine (480, 3000.0, fs, 0.05f, 9600);
        run (p, ten);
        const double ramp = half == 0 ? run.engine->programRamp : run.engine->midRamp;
        EXPECT_NEAR (ramp, 0.5, 1e-9);   // linear: half way after 10 ms
        auto rest = sine (4800, 3000.0, fs, 0.05f, 10080);
        run (p, rest);
        EXPECT_EQ (half == 0 ? run.engine->programRamp : run.engine->midRamp, 0.0);
        EXPECT_EQ (half == 0 ? run.engine->midRamp : run.engine->programRamp, 1.0);

        // Once out, the half no longer shapes the sound: the tone comes out at the level of a
        // unit started with that half out.
        EngineRun reference (fs);
        auto ref = sine (14880, 3000.0, fs, 0.05f);
        Te2Params q = p;
        reference.engine->programRamp = half == 0 ? 0.0 : 1.0;
        reference.engine->midRamp = half == 1 ? 0.0 : 1.0;
        reference (q, ref);
        double a = 0.0, b = 0.0;
        for (size_t i = 2400; i < 4800; ++i)
        {
            a += (double) rest[i] * rest[i];
            b += (double) ref[i + 10080] * ref[i + 10080];
        }
        EXPECT_NEAR (10.0 * std::log10 (a / b), 0.0, 0.01) << half;
    }
}

TEST (Te2Engine, AMixRaisedAsAHalfSwitchesOutWaitsUntilItIsOut)
{
    // The program half at full low and high boost and +10 dB stands far above its input,
    // unheard under a mix of 1 %. Switched out with the mix raised to 70 %, the half
    // fades out over 20 ms still playing that loud wet: a mix risen over it on its own
    // 10 ms weighed it at the new share, far above both settings.
    EngineRun run (48000.0);
    Te2Params loud;
    loud.te_lfb = loud.te_hfb = loud.te_pout = 1.0f;
    loud.te_pin = true;
    loud.te_min = false;
    auto out = loud;
    out.te_pin = false;

    auto before = toneTest::noise (24000, 0.5f, 7u), after = toneTest::noise (24000, 0.5f, 8u);
    run (loud, before, 512, 0.01f);
    run (out, after, 512, 0.7f);
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 1.0);
}

TEST (Te2Engine, AHalfSwitchedOutWithItsGainAndBoostsRaisedPlaysOutItsOldSetting)
{
    // A half at a low output and light boosts, switched out with its output and boosts
    // raised at once: unheard once out, the new setting never sounds, but on their glides
    // the gain and knobs rose while the half faded out over 20 ms, so it played far
    // hotter than either setting (program half 5 dB, mid half 2 dB over the larger steady
    // peak). It plays out the setting it had.
    struct Case
    {
        const char* what;
        bool programHalf;
    };
    for (const Case c : { Case { "program half", true }, Case { "mid half", false } })
    {
        EngineRun run (48000.0);
        Te2Params on;
        on.te_pin = c.programHalf;
        on.te_min = ! c.programHalf;
        on.te_pout = on.te_mout = 0.1f;
        on.te_lfb = on.te_hfb = on.te_mlp = on.te_mhp = 0.2f;
        auto out = on;
        out.te_pin = out.te_min = false;
        out.te_pout = out.te_mout = 1.0f;
        out.te_lfb = out.te_hfb = out.te_mlp = out.te_mhp = 1.0f;

        auto before = toneTest::noise (24000, 0.5f, 7u), after = toneTest::noise (24000, 0.5f, 8u);
        run (on, before, 512);
        run (out, after, 512);
        EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 1.0) << c.what;
    }
}

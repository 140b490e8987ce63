#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hg2Tables.h"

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

    double firDb (const double* taps, int n, double f)   // f in cycles per sample
    {
        std::complex<double> s = 0.0;
        for (int i = 0; i < n; ++i)
            s += taps[i] * std::polar (1.0, -2.0 * pi * f * i);
        return 20.0 * std::log10 (std::abs (s));
    }

    double chainDb (const BiquadCoeffs* sections, int count, double hz, double fs)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * hz / fs);
        std::complex<double> h = 1.0;
        for (int i = 0; i < count; ++i)
        {
            const auto& s = sections[i];
            h *= (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
        }
        return 20.0 * std::log10 (std::abs (h));
    }

    std::vector<float> render (Hg2Engine& e, const Hg2Params& p, std::vector<float> signal, int block = 512, float mix = 1.0f)
    {
        std::vector<float> right = signal, ramp ((size_t) block, 1.0f);
        for (size_t start = 0; start < signal.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, signal.size() - start);
            float* ch[] { signal.data() + start, right.data() + start };
            e.process (ch, 2, n, p, ramp.data(), mix);
        }
        return signal;
    }
}

TEST (Hg2Engine, FactorKernelAndLatencyFollowTheRate)
{
    struct Case { double rate; int factor, kernel, latency, rateIndex, family; };
    for (const auto& c : { Case { 44100.0, 4, 81, 36, 0, 0 }, Case { 48000.0, 4, 81, 36, 1, 1 }, Case { 88200.0, 2, 41, 36, 2, 0 },
                           Case { 96000.0, 2, 41, 36, 3, 1 }, Case { 176400.0, 1, 41, 16, 4, 0 }, Case { 192000.0, 1, 41, 16, 5, 1 } })
    {
        auto e = std::make_unique<Hg2Engine>();
        e->prepare (c.rate);
        EXPECT_EQ (e->factor, c.factor) << c.rate;
        EXPECT_EQ (e->kernelLength, c.kernel) << c.rate;
        EXPECT_EQ (e->latency, c.latency) << c.rate;
        EXPECT_EQ (e->rateIndex, c.rateIndex) << c.rate;
        EXPECT_EQ (e->family, c.family) << c.rate;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::hg2, c.rate, Sx1Params {}), c.latency) << c.rate;
    }
    const int kinds[8] { ModuleKind::hg2, 0, 0, 0, 0, 0, 0, 0 };
    const Sx1Params sx1[8] {};
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, true, sx1), 0);
}

TEST (Hg2Tables, CurvesAndTapersMeetTheirPoints)
{
    struct Point { const double* curve; int index; double value; };
    for (const auto& p : { Point { hg2PentodeCurve, 0, -5.421 }, Point { hg2PentodeCurve, 15, 0.0 }, Point { hg2PentodeCurve, 16, 0.3435 },
                           Point { hg2PentodeCurve, 25, 14.26 }, Point { hg2PentodeCurve, 30, 19.32 },
                           Point { hg2TriodeCurve, 0, -298.0 }, Point { hg2TriodeCurve, 15, 0.0 }, Point { hg2TriodeCurve, 16, 0.06625 },
                           Point { hg2TriodeCurve, 25, 1.204 }, Point { hg2TriodeCurve, 30, 3653.0 },
                           Point { hg2SaturationCurve, 0, -4.281 }, Point { hg2SaturationCurve, 17, 0.311 }, Point { hg2SaturationCurve, 30, 26.0 },
                           Point { hg2SaturationAltCurve, 0, -142.9 }, Point { hg2SaturationAltCurve, 17, 0.354 }, Point { hg2SaturationAltCurve, 30, 141.4 } })
        EXPECT_NEAR (p.curve[p.index], p.value, 1e-6 * std::max (1.0, std::abs (p.value))) << p.index;
    for (const double* curve : { hg2PentodeCurve, hg2TriodeCurve, hg2SaturationCurve, hg2SaturationAltCurve })
        for (int i = 1; i < 31; ++i)
            ASSERT_GT (curve[i], curve[i - 1]) << i;   // rising throughout
    EXPECT_NEAR (hg2CurveLookup (0.01, hg2PentodeCurve) / 0.01, 2.3, 0.02);
    EXPECT_NEAR (hg2CurveLookup (0.01, hg2TriodeCurve) / 0.01, 0.44, 0.01);
    EXPECT_EQ (hg2CurveLookup (500.0, hg2TriodeCurve), 3653.0);
    EXPECT_EQ (hg2CurveLookup (-500.0, hg2TriodeCurve), -298.0);
    EXPECT_NEAR (hg2CurveLookup (7.0, hg2PentodeCurve), 14.26, 1e-9);

    // The engine's per-interval cubics are the same curves.
    for (const double* curve : { hg2PentodeCurve, hg2TriodeCurve, hg2SaturationCurve, hg2SaturationAltCurve })
    {
        const Hg2CurveSegments segments (curve);
        for (double x = -140.0; x <= 140.0; x += 0.0137)
            ASSERT_NEAR (segments.at (x), hg2CurveLookup (x, curve), 1e-9 * std::max (1.0, std::abs (hg2CurveLookup (x, curve)))) << x;
        for (int i = 0; i < 31; ++i)
            ASSERT_NEAR (segments.at (hg2Breakpoints[i]), curve[i], 1e-9 * std::max (1.0, std::abs (curve[i]))) << i;
    }

    struct Taper { const double* table; int index; double value; };
    for (const auto& t : { Taper { hg2PentodeTaper, 0, 0.0 }, Taper { hg2PentodeTaper, 50, 1.0 }, Taper { hg2PentodeTaper, 100, 6.172025 },
                           Taper { hg2TriodeTaper, 0, 0.0 }, Taper { hg2TriodeTaper, 50, 1.0 }, Taper { hg2TriodeTaper, 100, 1.96078 },
                           Taper { hg2OutputTaperDb, 0, -88.454034 }, Taper { hg2OutputTaperDb, 50, 0.0 }, Taper { hg2OutputTaperDb, 100, 5.96864 },
                           Taper { hg2SaturationTaper, 0, 0.0 }, Taper { hg2SaturationTaper, 25, 0.507008 }, Taper { hg2SaturationTaper, 50, 1.0 },
                           Taper { hg2DensityTaper, 0, 1.000123 }, Taper { hg2DensityTaper, 20, 1.0 }, Taper { hg2DensityTaper, 40, 1.258923 } })
        EXPECT_NEAR (t.table[t.index], t.value, 5e-6) << t.index;
}

TEST (Hg2Tables, ResamplerKernelsMeetTheirBands)
{
    struct Kernel { const double* taps; int n; double centre, half, flat, stop; };
    for (const auto& k : { Kernel { hg2Kernel81, 81, 0.25, 0.125, 0.098, 0.16 }, Kernel { hg2Kernel41, 41, 0.5, 0.25, 0.196, 0.32 } })
    {
        double sum = 0;
        for (int i = 0; i < k.n; ++i)
        {
            sum += k.taps[i];
            ASSERT_DOUBLE_EQ (k.taps[i], k.taps[k.n - 1 - i]);
        }
        EXPECT_NEAR (sum, 1.0, 1e-12);
        EXPECT_NEAR (k.taps[k.n / 2], k.centre, 2e-3);
        EXPECT_NEAR (firDb (k.taps, k.n, k.half), -6.02, 0.1);
        for (double f = 0.0; f <= k.flat; f += 0.002)
            ASSERT_LT (std::abs (firDb (k.taps, k.n, f)), 0.1) << f;
        for (double f = k.stop; f <= 0.5; f += 0.002)
            ASSERT_LT (firDb (k.taps, k.n, f), -60.0) << f;
    }
}

TEST (Hg2Tables, ToneOutputCalibrationAndAirAt48k)
{
    const double fs = 48000.0;
    const double* tone = hg2ToneKernels[1];
    double sum = 0;
    for (int i = 0; i < 33; ++i)
    {
        sum += tone[i];
        ASSERT_DOUBLE_EQ (tone[i], tone[32 - i]);
    }
    EXPECT_NEAR (sum, 1.0003, 1e-4);
    for (double hz : { 100.0, 1000.0, 2000.0 })
        EXPECT_NEAR (firDb (tone, 33, hz / fs), 0.0, 0.02) << hz;
    EXPECT_NEAR (firDb (tone, 33, 10000.0 / fs), -0.16, 0.05);
    EXPECT_NEAR (firDb (tone, 33, 15000.0 / fs), -0.68, 0.05);
    EXPECT_NEAR (firDb (tone, 33, 20000.0 / fs), -1.53, 0.05);

    for (double hz : { 50.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (chainDb (hg2OutputSections[1], 3, hz, fs), -0.17, 0.03) << hz;
    const auto* cal = hg2CalibrationSections[1];
    EXPECT_NEAR (chainDb (cal, 3, 5000.0, fs), -0.72, 0.05);
    for (double hz : { 10000.0, 15000.0, 20000.0 })
        EXPECT_NEAR (chainDb (cal, 3, hz, fs), -1.0, 0.05) << hz;
    EXPECT_NEAR (chainDb (cal + 3, 3, 8000.0, fs), 0.72, 0.05);
    EXPECT_NEAR (chainDb (cal + 3, 3, 10000.0, fs), 1.05, 0.05);
    EXPECT_NEAR (chainDb (cal + 3, 3, 20000.0, fs), 1.85, 0.05);

    const auto& air = hg2AirSections[1];
    for (double hz : { 5000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (chainDb (air[0], 3, hz, fs), 0.68, 0.05) << hz;
    EXPECT_NEAR (chainDb (air[5], 3, 10000.0, fs), 1.0, 0.05);
    EXPECT_NEAR (chainDb (air[10], 3, 8000.0, fs), 2.3, 0.1);
    EXPECT_NEAR (chainDb (air[10], 3, 10000.0, fs), 2.9, 0.1);
    EXPECT_NEAR (chainDb (air[10], 3, 20000.0, fs), 4.4, 0.1);
    for (int i = 1; i <= 10; ++i)
        for (double hz : { 10000.0, 20000.0 })
            EXPECT_GT (chainDb (air[i], 3, hz, fs), chainDb (air[i - 1], 3, hz, fs)) << i << " " << hz;   // rising with position
}

TEST (Hg2Engine, DensityTradesGainBetweenTheStagesAndTheOutputMakesUpForIt)
{
    double p = 0, t = 0;
    hg2ShapeSegment (-100.0, p, t);
    EXPECT_NEAR (p, -21.27, 0.005);
    EXPECT_NEAR (t, 2.57, 0.005);
    hg2ShapeSegment (25.0, p, t);
    EXPECT_NEAR (p, 0.5 * 3.228952055719916, 1e-12);

    auto e = std::make_unique<Hg2Engine>();
    e->prepare (48000.0);
    Hg2Params neutral;
    e->hg2UpdateTargets (neutral);
    const auto at0 = e->target;
    EXPECT_NEAR (at0.pentode, 1.0, 1e-12);   // density 0: the knob tapers alone
    EXPECT_NEAR (at0.triode, 1.0, 1e-12);
    Hg2Params dense = neutral;
    dense.hg_dens = -100.0f;
    e->hg2UpdateTargets (dense);
    EXPECT_NEAR (20.0 * std::log10 (e->target.pentode / at0.pentode), -21.273197316619402, 1e-9);
    EXPECT_NEAR (20.0 * std::log10 (e->target.triode / at0.triode), 2.572701063101599, 1e-9);
    EXPECT_NEAR (20.0 * std::log10 (e->target.output / at0.output),
                 21.273197316619402 - 2.572701063101599 + 20.0 * std::log10 (1.000123), 1e-4);
}

TEST (Hg2Engine, AirAtOneHundredIsChainTenAndCalSelectsItsChain)
{
    // A quiet 10 kHz tone stays in the curves' straight part: the lift is the chain's.
    const double fs = 48000.0;
    const auto tone = sine (24000, 10000.0, fs, 0.003f);
    auto levelWith = [&] (bool airIn, float air, int cal) {
        auto e = std::make_unique<Hg2Engine>();
        e->prepare (fs);
        Hg2Params p;
        p.hg_airin = airIn;
        p.hg_air = air;
        p.hg_cal = cal;
        return toneLevelDb (render (*e, p, tone), 8000);
    };
    const double plain = levelWith (false, 50.0f, 1);
    EXPECT_NEAR (levelWith (true, 100.0f, 1) - plain, chainDb (hg2AirSections[1][10], 3, 10000.0, fs), 0.02);
    EXPECT_NEAR (levelWith (true, 0.0f, 1) - plain, chainDb (hg2AirSections[1][0], 3, 10000.0, fs), 0.02);
    EXPECT_NEAR (levelWith (false, 50.0f, 0) - plain, chainDb (hg2CalibrationSections[1], 3, 10000.0, fs), 0.02);
    EXPECT_NEAR (levelWith (false, 50.0f, 2) - plain, chainDb (hg2CalibrationSections[1] + 3, 3, 10000.0, fs), 0.02);
}

TEST (Hg2Engine, SaturationVoicingChangesFadeOutAndBackInWithoutAStep)
{
    const double fs = 48000.0;
    auto e = std::make_unique<Hg2Engine>();
    e->prepare (fs);
    Hg2Params p;
    p.hg_satin = true;
    p.hg_sat = 80.0f;
    p.hg_pent = 70.0f;
    const auto before = render (*e, p, sine (24000, 220.0, fs, 0.5f), 64);
    const double settled = e->now.saturation;
    ASSERT_GT (settled, 0.1);

    p.hg_satf = 2;   // "High"
    p.hg_alt = true;
    std::vector<float> after (24000);
    for (size_t i = 0; i < after.size(); ++i)
        after[i] = 0.5f * (float) std::sin (2.0 * pi * 220.0 * (double) (i + 24000) / fs);
    double lowest = 1.0;
    std::vector<float> right = after, ramp (64, 1.0f);
    for (size_t start = 0; start < after.size(); start += 64)
    {
        float* ch[] { after.data() + start, right.data() + start };
        e->process (ch, 2, 64, p, ramp.data(), 1.0f);
        lowest = std::min (lowest, e->now.saturation);
    }
    EXPECT_LT (lowest, 1e-3);         // faded out and switched from rest
    EXPECT_EQ (e->currentCode, 5);
    EXPECT_GT (e->now.saturation, 0.9 * e->target.saturation);   // and back in

    auto maxStep = [] (const std::vector<float>& v, size_t from, size_t to) {
        float m = 0;
        for (size_t i = from + 1; i < to; ++i)
            m = std::max (m, std::abs (v[i] - v[i - 1]));
        return m;
    };
    const float steady = std::max (maxStep (before, 12000, 24000), maxStep (after, 12000, 24000));
    float join = std::abs (after[0] - before.back());
    EXPECT_LE (std::max (join, maxStep (after, 0, 12000)), 1.2f * steady);
}

TEST (Hg2Engine, TheMetersReadTheBlockNotTheTubeStage)
{
    // The tube stage's own peaks feed only the compression readout.
    auto state = std::make_unique<RackSlotState>();
    state->sampleRate = 48000.0;
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::hg2);
    params.mix = 1.0f;
    params.hg2.hg_pent = 70.0f;
    auto left = sine (4800, 100.0, 48000.0, 0.5f), right = left;
    std::vector<float> ramp (512, 1.0f);
    for (size_t start = 0; start < left.size(); start += 512)
    {
        float* ch[] { left.data() + start, right.data() + start };
        runSlotEngine (*state, ch, 2, (int) std::min<size_t> (512, left.size() - start), params, ramp.data());
    }
    float lastPeak = 0.0f;
    for (size_t i = left.size() / 512 * 512; i < left.size(); ++i)   // the last block's output
        lastPeak = std::max (lastPeak, std::abs (left[i]));
    EXPECT_NEAR (state->inputDb.load(), 20.0f * std::log10 (0.5f), 0.05f);
    EXPECT_NEAR (state->outputDb.load(), 20.0f * std::log10 (lastPeak), 1e-3f);
    EXPECT_GT (state->gainReduction.load(), 1.0f);
}

TEST (Hg2Engine, CompressionReadsZeroForSilenceAndRisesWithDrive)
{
    auto e = std::make_unique<Hg2Engine>();
    e->prepare (48000.0);
    Hg2Params p;
    render (*e, p, std::vector<float> (4096, 0.0f));
    EXPECT_EQ (e->compression, 0.0f);
    render (*e, p, sine (4800, 100.0, 48000.0, 0.001f));
    EXPECT_EQ (e->compression, 0.0f);   // too small to bend the triode
    p.hg_pent = 70.0f;   // drives the triode well into its bend, short of its far ends
    render (*e, p, sine (9600, 100.0, 48000.0, 0.9f));
    EXPECT_GT (e->compression, 1.0f);
    EXPECT_LE (e->compression, 24.0f);
}

namespace
{
    Hg2Params hg2Drives (float pentode, float triode, float density, float input, float output)
    {
        Hg2Params p;
        p.hg_pent = pentode;
        p.hg_tri = triode;
        p.hg_dens = density;
        p.hg_in = input;
        p.hg_out = output;
        return p;
    }

    /** The peak of a half second after a jump under noise, against the larger of the two
        settings' steady peaks (the last half second of each), in dB. */
    double hg2JumpOvershootDb (const Hg2Params& from, const Hg2Params& to, float fromMix = 1.0f, float toMix = 1.0f,
                               unsigned afterNoise = 6u)
    {
        constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
        auto e = std::make_unique<Hg2Engine>();
        e->prepare (48000.0);
        const auto before = render (*e, from, toneTest::noise (setting, 0.5f, 5u), 512, fromMix);
        const auto after = render (*e, to, toneTest::noise (setting, 0.5f, afterNoise), 512, toMix);
        return toneTest::jumpOvershootDb (before, after, half);
    }
}

// The stages' slow operating points (the pentode's offset through the coupling high-pass,
// both biases) after drives moved tens of decibels: the jump stands no more than 3 dB over
// the louder of the settings around it.
TEST (Hg2Engine, DriveJumpsStayNearTheSettingsAroundThem)
{
    struct Jump
    {
        const char* name;
        Hg2Params from, to;
        float fromMix = 1.0f, toMix = 1.0f;
        unsigned afterNoise = 6u;   // the noise after the jump, where its peaks meet the fault
    };
    auto withSaturation = [] (Hg2Params p, bool alt)
    {
        p.hg_satin = true;
        p.hg_sat = 82.0f;
        p.hg_alt = alt;
        return p;
    };
    auto withVoicing = [] (Hg2Params p, float amount, int voicing)
    {
        p.hg_satin = true;
        p.hg_sat = amount;
        p.hg_satf = voicing;
        return p;
    };
    auto withAlt = [] (Hg2Params p, int cal)
    {
        p.hg_alt = true;
        p.hg_cal = cal;
        return p;
    };
    const Jump jumps[] {
        { "pentode and triode raised, saturation in", hg2Drives (3.0f, 20.0f, -37.0f, 9.0f, 68.0f),
          withSaturation (hg2Drives (78.0f, 99.0f, 66.0f, 9.2f, 99.0f), false) },
        { "pentode and input lowered under a raised triode", hg2Drives (100.0f, 44.0f, 8.0f, 8.1f, 2.0f),
          hg2Drives (33.0f, 93.0f, -81.0f, -11.7f, 85.0f) },
        // Another voicing with the drives: the saturation path must not come back after
        // the stages have caught the drives.
        { "pentode and triode raised, saturation voicing changed",
          withVoicing (hg2Drives (3.1f, 11.6f, -16.5f, 10.7f, 74.3f), 7.8f, 2),
          withVoicing (hg2Drives (93.1f, 97.9f, 18.1f, 9.9f, 24.6f), 54.7f, 1) },
        // The mix lowered from 62 % to 3 % under a triode, input and output raised at once
        // and the saturation switched in: the lowered mix must not weigh the hotter wet
        // path at nearly its old share (on the 10 ms pace, 5 dB over).
        { "mix lowered under a raised triode and output", hg2Drives (83.0f, 10.0f, -84.0f, 3.3f, 37.0f),
          withVoicing (hg2Drives (98.0f, 62.0f, -23.0f, 6.2f, 92.0f), 69.0f, 2), 0.62f, 0.034f },
        // Another voicing with the triode, input and output raised: the stages must not
        // still run at the catch's pace once the raised output has arrived (6.6 dB over,
        // with a second catch armed where the path switched).
        { "triode, input and output raised, saturation voicing changed",
          withVoicing (hg2Drives (84.0f, 11.7f, 88.3f, 2.5f, 3.9f), 37.9f, 1),
          withVoicing (hg2Drives (96.6f, 99.0f, 74.3f, 9.8f, 95.6f), 76.6f, 0), 0.775f, 0.337f, 12u },
        // The pentode raised 40 dB with the input and triode, the saturation coming in on
        // "High": the catch's fast coupling widens the pentode's swing past its steady
        // range, and the raised triode must not meet it (8.6 dB over with the triode
        // rising under the catch).
        { "pentode, triode and input raised, saturation in on High", withAlt (hg2Drives (24.5f, 61.7f, -59.2f, -1.5f, 18.7f), 0),
          withAlt (withVoicing (hg2Drives (98.3f, 99.5f, 2.4f, 9.8f, 81.1f), 87.6f, 2), 2), 0.043f, 0.179f, 11u },
    };
    for (const auto& jump : jumps)
    {
        EXPECT_LT (hg2JumpOvershootDb (jump.from, jump.to, jump.fromMix, jump.toMix, jump.afterNoise), 3.0) << jump.name;
    }
}

// At hot drives the triode's input peaks stand near 30, where its curve steepens tenfold,
// so whatever pushes them further out for a moment is loud: the stages caught at their fast
// pace after a move that brings no new offset (9 to 10 dB over), or a new voicing back on
// the 10 ms pace before the triode's bias has moved to its point (7 to 9 dB), or a drive
// raised a few decibels whose new mean meets the triode (8 to 10 dB). One parameter
// moved away from such a setting, or back into it, over several noises: no move stands more
// than 6 dB over the louder of the settings around it.
TEST (Hg2Engine, SingleMovesAtHotDrivesStayNearTheSettingsAroundThem)
{
    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    constexpr float mix = 0.337f;
    Hg2Params hot = hg2Drives (96.6f, 99.0f, 74.3f, 9.8f, 95.6f);
    hot.hg_satin = true;
    hot.hg_sat = 76.6f;
    hot.hg_satf = 0;

    struct Move
    {
        const char* name;
        void (*apply) (Hg2Params&);
        bool intoHot;   // from the moved setting into the hot one rather than away from it
    };
    const Move moves[] {
        { "saturation 76.6 to 40", [] (Hg2Params& p) { p.hg_sat = 40.0f; }, false },
        { "voicing Low to Flat", [] (Hg2Params& p) { p.hg_satf = 1; }, false },
        { "alternative curve on", [] (Hg2Params& p) { p.hg_alt = true; }, false },
        { "saturation out", [] (Hg2Params& p) { p.hg_satin = false; }, false },
        { "pentode 96.6 to 80", [] (Hg2Params& p) { p.hg_pent = 80.0f; }, false },
        { "input lowered 4.8 dB", [] (Hg2Params& p) { p.hg_in = 5.0f; }, false },
        { "saturation 40 to 76.6", [] (Hg2Params& p) { p.hg_sat = 40.0f; }, true },
        { "voicing Flat to Low", [] (Hg2Params& p) { p.hg_satf = 1; }, true },
        { "alternative curve off", [] (Hg2Params& p) { p.hg_alt = true; }, true },
        { "saturation in", [] (Hg2Params& p) { p.hg_satin = false; }, true },
        { "pentode 80 to 96.6", [] (Hg2Params& p) { p.hg_pent = 80.0f; }, true },
        { "triode 80 to 99", [] (Hg2Params& p) { p.hg_tri = 80.0f; }, true },
        { "input raised 4.8 dB", [] (Hg2Params& p) { p.hg_in = 5.0f; }, true },
    };
    for (const auto& move : moves)
    {
        Hg2Params moved = hot;
        move.apply (moved);
        const Hg2Params& from = move.intoHot ? moved : hot;
        const Hg2Params& to = move.intoHot ? hot : moved;
        auto settled = std::make_unique<Hg2Engine>();
        settled->prepare (48000.0);
        const auto before = render (*settled, from, toneTest::noise (setting, 0.5f, 5u), 512, mix);
        double worst = -100.0;
        for (unsigned noiseSeed : { 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u })
        {
            auto e = std::make_unique<Hg2Engine> (*settled);
            const auto after = render (*e, to, toneTest::noise (setting, 0.5f, noiseSeed), 512, mix);
            worst = std::max (worst, toneTest::jumpOvershootDb (before, after, half));
        }
        EXPECT_LT (worst, 6.0) << move.name;
    }
}

// A pentode or triode at 0 passes nothing of its stage: the wet path stands silent. When
// another drive falls, the stages' memories are rescaled by how far each drive fell; a
// drive at nothing has not fallen. Taken as 0 / 0 it filled them with NaN, and the
// triode's curve played its end value into the output: at a mix of 11 %, 55 on the
// output after a quiet input, 102 dB over both settings.
TEST (Hg2Engine, AnotherDriveFallingLeavesADriveAtNothingSilent)
{
    auto voiced = [] (Hg2Params p)
    {
        p.hg_sat = 70.0f;
        p.hg_satf = 1;
        p.hg_alt = true;
        p.hg_airin = true;
        p.hg_air = 29.0f;
        p.hg_cal = 1;
        return p;
    };
    struct Move
    {
        const char* name;
        Hg2Params from, to;
    };
    const Move moves[] {
        { "triode at 0, density lowered", voiced (hg2Drives (48.0f, 0.0f, 56.0f, -11.3f, 82.0f)),
          voiced (hg2Drives (48.0f, 0.0f, 15.0f, -11.3f, 82.0f)) },
        { "triode at 0, input lowered", voiced (hg2Drives (48.0f, 0.0f, 56.0f, 6.0f, 82.0f)),
          voiced (hg2Drives (48.0f, 0.0f, 56.0f, -11.3f, 82.0f)) },
        { "pentode at 0, input lowered", voiced (hg2Drives (0.0f, 60.0f, 56.0f, 6.0f, 82.0f)),
          voiced (hg2Drives (0.0f, 60.0f, 56.0f, -11.3f, 82.0f)) },
        { "pentode at 0, triode lowered", voiced (hg2Drives (0.0f, 90.0f, 56.0f, 6.0f, 82.0f)),
          voiced (hg2Drives (0.0f, 20.0f, 56.0f, 6.0f, 82.0f)) },
    };
    constexpr size_t setting = 72000, half = 24000;   // 1.5 s, 0.5 s at 48 kHz
    for (const auto& move : moves)
    {
        for (float amplitude : { 0.0005f, 0.5f })
        {
            // The wet path alone: silent before the move and after it.
            auto e = std::make_unique<Hg2Engine>();
            e->prepare (48000.0);
            render (*e, move.from, toneTest::noise (setting, amplitude, 5u));
            const auto after = render (*e, move.to, toneTest::noise (setting, amplitude, 6u));
            float peak = 0.0f;
            for (float v : after)
                peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : INFINITY;
            EXPECT_LT (peak, 1.0e-6f) << move.name << " at " << amplitude;

            // Mixed in at 11 %: the dry share stays all there is.
            auto mixed = std::make_unique<Hg2Engine>();
            mixed->prepare (48000.0);
            const auto before = render (*mixed, move.from, toneTest::noise (setting, amplitude, 5u), 512, 0.113f);
            const auto afterMixed = render (*mixed, move.to, toneTest::noise (setting, amplitude, 6u), 512, 0.113f);
            EXPECT_LT (toneTest::jumpOvershootDb (before, afterMixed, half), 1.0) << move.name << " at " << amplitude;
        }
    }
}

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Tp610Engine.h"
#include "dsp/rack_tone/Tp610Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace toneHarness
{
    extern std::atomic<bool> countAllocations;
    extern std::atomic<long> allocations;
}

namespace
{
    using toneTest::rmsDb;
    using toneTest::sine;

    Tp610Params lineA()
    {
        return Tp610Params {};
    }

    Tp610Params lineB()
    {
        Tp610Params p;
        p.z_model = true;
        p.trim = 0.604889f;
        return p;
    }

    struct EngineRun
    {
        std::unique_ptr<Tp610Engine> engine = std::make_unique<Tp610Engine>();
        double fs;
        explicit EngineRun (double rate) : fs (rate) {}

        std::vector<float> operator() (const Tp610Params& p, std::vector<float> signal, float mix = 1.0f)
        {
            return toneTest::renderLeft (*engine, p, std::move (signal), fs, mix);
        }
    };

    std::vector<float> noise (size_t n, float amplitude) { return toneTest::noise (n, amplitude, 4242u); }
}

TEST (Tp610Tables, CurvesMeetTheirEndValuesAndPassZeroWithSlopeOne)
{
    const double ends[6][4] { { -3.85033, 3.85033, -2.40326, 0.617285 }, { -5.81436, 5.71008, -1.52704, 0.429418 },
                              { -5.45985, 5.45985, -1.17628, 0.653172 }, { -6.58446, 6.58446, -1.54898, 1.13136 },
                              { -80.0, 80.0, -2.95605, 6.045 },        { -6.16751, 6.16751, -1.47217, 0.768576 } };
    for (int c = 0; c < 6; ++c)
    {
        const int n = tp610CurveCounts[c];
        EXPECT_EQ (n, c == 4 ? 53 : 122);
        const double* x = tp610CurveData[c][0];
        const double* s = tp610CurveData[c][1];
        const double* v = tp610CurveData[c][2];
        EXPECT_DOUBLE_EQ (x[0], ends[c][0]);
        EXPECT_DOUBLE_EQ (x[n - 1], ends[c][1]);
        EXPECT_DOUBLE_EQ (v[0], ends[c][2]);
        EXPECT_DOUBLE_EQ (v[n - 1], ends[c][3]);

        TubeCurve curve { n, x, s, v };
        BiasRates still {};
        double bias = 0.0;
        EXPECT_EQ (runTubeCurve (0.0, curve, bias, still), 0.0);
        EXPECT_NEAR (runTubeCurve (1e-4, curve, bias, still), 1e-4, 1e-9);
        EXPECT_NEAR (runTubeCurve (ends[c][0], curve, bias, still), ends[c][2], 1e-12);
        EXPECT_NEAR (runTubeCurve (ends[c][1], curve, bias, still), ends[c][3], 1e-12);
        // The stored values are the integral of the slopes: the curve is continuous at
        // every knot and monotone.
        for (int i = 0; i + 1 < n; ++i)
        {
            EXPECT_NEAR (v[i + 1], v[i] + 0.5 * (s[i] + s[i + 1]) * (x[i + 1] - x[i]), 1e-9) << c << " " << i;
            EXPECT_GT (s[i], 0.0);
        }
    }
}

TEST (Tp610Tables, CorrectionKernelsAreSymmetricAboutTap39WithZerosBeyond)
{
    for (int model = 0; model < 2; ++model)
        for (int r = 0; r < 6; ++r)
        {
            const double* k = tp610Kernels[model][r];
            double dc = 0.0;
            for (int i = 0; i < tp610KernelLengths[r]; ++i)
                dc += k[i];
            EXPECT_NEAR (dc, 1.0, 1e-12);
            for (int i = 1; i <= 39; ++i)
                ASSERT_EQ (k[39 - i], k[39 + i]);
            for (int i = 79; i < 192; ++i)
                ASSERT_EQ (k[i], 0.0);
        }
}

TEST (Tp610Engine, LatencyAndRatesFollowTheHostRate)
{
    const struct { double fs; int latency, factor; } cases[] {
        { 0.0, 86, 4 }, { 44100.0, 86, 4 }, { 48000.0, 86, 4 }, { 96000.0, 82, 2 }, { 192000.0, 39, 1 } };
    for (const auto& c : cases)
    {
        Tp610Engine e;
        e.prepare (c.fs);
        EXPECT_EQ (e.latency, c.latency) << c.fs;
        EXPECT_EQ (e.osFactor, c.factor);
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::tp610, c.fs, Sx1Params {}), c.latency);
    }
    Tp610Engine e;
    e.prepare (192000.0);
    e.setParams (lineA());
    EXPECT_EQ (e.kernelLength, 192);
}

TEST (Tp610Engine, GainDbAtMatchesAQuietToneThroughTheEngine)
{
    Tp610Engine unprepared;
    EXPECT_EQ (unprepared.gainDbAt (1000.0), 0.0);

    auto eqB = lineB();
    eqB.z_lo = 10;
    eqB.z_hi = 1;
    eqB.z_lof = 2;
    auto eqA = lineA();
    eqA.z_loa = 2;
    eqA.z_hia = 3;
    auto micA = lineA();
    micA.z_input = 1;
    const Tp610Params settings[] { lineA(), eqA, micA, eqB };
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& p : settings)
            for (double hz : { 20.0, 100.0, 1000.0, 5000.0, 12000.0, 20000.0 })
            {
                EngineRun run (fs);
                const size_t n = (size_t) (fs * (hz < 50.0 ? 1.5 : 0.25));
                const auto out = run (p, sine (n, hz, fs, 0.001f));
                const double measured = rmsDb (out, n / 2) - 20.0 * std::log10 (0.001 / std::sqrt (2.0));
                EXPECT_NEAR (measured, run.engine->gainDbAt (hz), 0.1) << fs << " Hz rate, " << hz << " Hz, model " << p.z_model;
            }
}

TEST (Tp610Engine, ThirdReadoutIsTheGainAt1kLessTheMeteredGain)
{
    RackSlotState state;
    state.sampleRate = 48000.0;
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::tp610);
    params.mix = 1.0f;
    params.tp610.z_input = 2;   // Mic 500: driven into the curves
    for (float amplitude : { 0.001f, 0.5f })
    {
        auto left = sine (512 * 40, 1000.0, 48000.0, amplitude), right = left;
        toneTest::runSlotInBlocks (state, params, left, right);
        const double expected = std::clamp ((double) state.inputDb.load() + state.tone->tp610.gainDbAt (1000.0) - (double) state.outputDb.load(), 0.0, 24.0);
        EXPECT_NEAR (state.gainReduction.load(), expected, 1e-3);
        if (amplitude > 0.1f)
            EXPECT_GT (state.gainReduction.load(), 3.0f);
        else
            EXPECT_LT (state.gainReduction.load(), 0.5f);
    }
}

TEST (Tp610Engine, OffReadsZeroAndGivesTheDelayedDryBitExactly)
{
    auto p = lineA();
    p.gainStep = 1;
    for (float mix : { 1.0f, 0.3f })
    {
        EngineRun run (48000.0);
        const auto in = noise (8192, 0.7f);
        const auto out = run (p, in, mix);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i >= 86 ? in[i - 86] : 0.0f) << i;
        EXPECT_TRUE (run.engine->switchedOff);
    }

    RackSlotState state;
    state.sampleRate = 48000.0;
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::tp610);
    params.tp610.gainStep = 1;
    params.tp610.z_input = 2;
    auto left = sine (4096, 1000.0, 48000.0, 0.9f), right = left;
    toneTest::runSlotInBlocks (state, params, left, right);
    EXPECT_EQ (state.gainReduction.load(), 0.0f);
}

TEST (Tp610Engine, SwitchesAndGains)
{
    Tp610Engine e;
    e.prepare (48000.0);
    auto p = lineA();
    p.gainStep = 2;
    e.setParams (p);
    const double hi = e.gainDbAt (1000.0);
    p.gainStep = 0;
    e.setParams (p);
    EXPECT_NEAR (hi - e.gainDbAt (1000.0), 8.46, 0.001);
    EXPECT_DOUBLE_EQ (e.gainTarget[1], std::pow (10.0, -0.423));

    // The default level with the output at its centre: about 0 dB on the line input.
    for (const auto& q : { lineA(), lineB() })
    {
        e.setParams (q);
        EXPECT_NEAR (e.gainDbAt (1000.0), 0.0, 0.5) << q.z_model;
    }

    // The fitted low frequency index 2 is 100 Hz and 1 is 200 Hz: a +9 dB shelf reads half
    // its lift at its corner.
    auto b = lineB();
    b.z_lo = 10;
    for (const auto& c : { std::pair<int, double> { 2, 100.0 }, { 1, 200.0 }, { 0, 70.0 } })
    {
        Tp610Engine f;
        f.prepare (48000.0);
        b.z_lof = c.first;
        f.setParams (b);
        EXPECT_NEAR (f.gainDbAt (c.second) - f.gainDbAt (3000.0), 4.5, 0.3) << c.first;
    }
}

TEST (Tp610Engine, OnLineThePadDoesNothing)
{
    for (auto p : { lineA(), lineB() })
    {
        const auto in = sine (8192, 440.0, 48000.0, 0.3f);
        EngineRun a (48000.0), b (48000.0);
        const auto off = a (p, in);
        p.z_pad = true;
        EXPECT_EQ (b (p, in), off);
    }
}

TEST (Tp610Engine, ANonFiniteStateRePreparesWithoutAllocatingAndRecovers)
{
    EngineRun run (48000.0);
    const auto tone = sine (4096, 1000.0, 48000.0, 0.1f);
    run (lineA(), tone);
    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN()), badRight = bad, ramp (512, 1.0f);
    float* ch[] { bad.data(), badRight.data() };
    float inPeak = 0, outPeak = 0;
    const auto p = lineA();
    toneHarness::allocations = 0;
    toneHarness::countAllocations = true;
    run.engine->process (ch, 2, 512, p, ramp.data(), 48000.0, inPeak, outPeak, 1.0f);   // re-prepares at the end
    toneHarness::countAllocations = false;
    EXPECT_EQ (toneHarness::allocations.load(), 0);
    EXPECT_TRUE (std::isfinite (run.engine->channel[0].biasIn));
    const auto after = run (lineA(), sine (24000, 1000.0, 48000.0, 0.1f));
    EngineRun fresh (48000.0);
    EXPECT_NEAR (rmsDb (after, 12000), rmsDb (fresh (lineA(), sine (24000, 1000.0, 48000.0, 0.1f)), 12000), 0.01);
}

namespace
{
    /** The peak of the 200 ms after a switch under noise on both channels, against 2x the
        larger of the settings' steady peaks (their last 200 ms): above 1, the switch plays
        more than 6 dB louder than either setting. */
    float tp610SwitchOverBound (const Tp610Params& from, const Tp610Params& to, float fromMix, float toMix, double rate = 48000.0)
    {
        const size_t second = (size_t) std::lround (rate / 512.0) * 512, window = (size_t) (0.2 * rate);   // 1 s, 200 ms
        std::vector<float> signal = noise (2 * second, 0.5f), right = toneTest::noise (2 * second, 0.5f, 77u);
        auto e = std::make_unique<Tp610Engine>();
        e->prepare (rate);
        std::vector<float> ramp (512, 1.0f);
        for (size_t start = 0; start < signal.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, signal.size() - start);
            float* ch[] { signal.data() + start, right.data() + start };
            float in = 0.0f, out = 0.0f;
            const bool before = start < second;
            e->process (ch, 2, n, before ? from : to, ramp.data(), rate, in, out, before ? fromMix : toMix);
        }
        auto peak = [&signal] (size_t from, size_t to)
        {
            float m = 0.0f;
            for (size_t i = from; i < to; ++i)
                m = std::max (m, std::abs (signal[i]));
            return m;
        };
        const float steady = std::max (peak (second - window, second), peak (2 * second - window, 2 * second));
        return peak (second, second + window) / (2.0f * steady);
    }

    struct MixSwitchCase
    {
        const char* what;
        Tp610Params from, to;
        float fromMix, toMix;
    };

    /** Each switch at four rates plays at most 3 dB over the larger of its settings. */
    void expectEachSwitchWithin3Db (std::initializer_list<MixSwitchCase> cases)
    {
        for (const auto& c : cases)
            for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                const double overDb = 20.0 * std::log10 (2.0 * tp610SwitchOverBound (c.from, c.to, c.fromMix, c.toMix, rate));
                EXPECT_LE (overDb, 3.0) << c.what << " at " << rate << " Hz";
            }
    }
}

TEST (Tp610Engine, AMicrophoneToLineSwitchPlaysNoLouderThanEitherSetting)
{
    // The 610-B on "Mic 500" at +5 dB, its output low, then the 610-A on the line input
    // with its output raised 24 dB: the microphone stage's hot output still rang in the
    // equaliser's resonators under the raised output for a tenth of a second.
    Tp610Params mic;
    mic.z_model = true;
    mic.z_input = 2;
    mic.gainStep = 3;
    mic.z_phase = true;
    mic.z_hia = 2;
    mic.z_lof = 0;
    mic.z_lo = 10;
    mic.z_hif = 2;
    mic.z_hi = 9;
    mic.trim = 0.7072f;
    mic.z_out = 0.4554f;
    Tp610Params line = mic;
    line.z_model = false;
    line.z_input = 0;
    line.gainStep = 0;
    line.z_loa = 2;
    line.z_hia = 1;
    line.z_lof = 2;
    line.z_hi = 6;
    line.trim = 0.3653f;
    line.z_out = 0.7446f;
    EXPECT_LE (tp610SwitchOverBound (mic, line, 1.0f, 1.0f), 1.0f);

    // The 610-B on "Mic 2.0k" at +10 dB to the 610-A on the line input, the output raised
    // 20 dB and the mix from 46 % to 98 %: the output stage's bias, settled on the 610-B's
    // curve, moved off the 610-A's over some 100 ms.
    Tp610Params micB;
    micB.z_model = true;
    micB.z_input = 1;
    micB.gainStep = 4;
    micB.z_phase = true;
    micB.z_loa = 2;
    micB.z_hia = 0;
    micB.z_lof = 2;
    micB.z_lo = 7;
    micB.z_hif = 1;
    micB.z_hi = 4;
    micB.trim = 0.7878f;
    micB.z_out = 0.3156f;
    Tp610Params lineAHi = micB;
    lineAHi.z_model = false;
    lineAHi.z_input = 0;
    lineAHi.gainStep = 2;
    lineAHi.z_phase = false;
    lineAHi.z_loa = 0;
    lineAHi.z_hia = 1;
    lineAHi.z_lo = 2;
    lineAHi.z_hi = 0;
    lineAHi.trim = 0.2456f;
    lineAHi.z_out = 0.9245f;
    EXPECT_LE (tp610SwitchOverBound (micB, lineAHi, 0.464f, 0.981f), 1.0f);

    // The 610-A's "Mic 2.0k" at full level to its line input with the level lowered 76 dB
    // and the output raised 29 dB: the output stage's bias, settled far off rest under the
    // hot drive, decayed over some 100 ms and its offset played under the raised output.
    Tp610Params micA;
    micA.z_input = 1;
    micA.gainStep = 2;
    micA.z_loa = 2;
    micA.z_hia = 2;
    micA.trim = 0.9935f;
    micA.z_out = 0.456f;
    Tp610Params quietLine = micA;
    quietLine.z_input = 0;
    quietLine.z_pad = true;
    quietLine.gainStep = 0;
    quietLine.z_phase = true;
    quietLine.z_hia = 1;
    quietLine.trim = 0.0256f;
    quietLine.z_out = 0.9895f;
    EXPECT_LE (tp610SwitchOverBound (micA, quietLine, 0.831f, 0.80f), 1.0f);

    // The 610-B's "Mic 2.0k" inverted to its line input upright, the output raised 29 dB:
    // glided through zero as one plain gain, the output was past the zero within samples
    // and at half its new size within 10 ms, over the stages' old signal.
    Tp610Params micInverted;
    micInverted.z_model = true;
    micInverted.z_input = 1;
    micInverted.gainStep = 3;
    micInverted.z_phase = true;
    micInverted.z_hia = 2;
    micInverted.z_lo = 4;
    micInverted.z_hi = 4;
    micInverted.trim = 0.2795f;
    micInverted.z_out = 0.3849f;
    Tp610Params lineUpright = micInverted;
    lineUpright.z_input = 0;
    lineUpright.z_pad = true;
    lineUpright.gainStep = 1;
    lineUpright.z_phase = false;
    lineUpright.z_lof = 1;
    lineUpright.z_lo = 2;
    lineUpright.z_hif = 1;
    lineUpright.z_hi = 0;
    lineUpright.trim = 0.0138f;
    lineUpright.z_out = 0.8104f;
    EXPECT_LE (tp610SwitchOverBound (micInverted, lineUpright, 0.941f, 0.944f), 1.0f);

    // The 610-B's "Mic 500" inverted, its wet cancelling most of its 13 % dry share, to the
    // 610-A's line input with the level turned down to 0.02 and the mix raised to 97 %: the
    // wet's cut reached the output with the path's delay while the dry share fell on the
    // mix's 10 ms glide, so the old share played uncancelled.
    Tp610Params micCancelling;
    micCancelling.z_model = true;
    micCancelling.z_input = 2;
    micCancelling.z_pad = true;
    micCancelling.z_phase = true;
    micCancelling.gainStep = 1;
    micCancelling.z_loa = 2;
    micCancelling.z_hia = 1;
    micCancelling.z_lof = 0;
    micCancelling.z_lo = 0;
    micCancelling.z_hif = 0;
    micCancelling.z_hi = 6;
    micCancelling.trim = 0.3438f;
    micCancelling.z_out = 0.836f;
    Tp610Params lineNearlyShut = micCancelling;
    lineNearlyShut.z_model = false;
    lineNearlyShut.z_input = 0;
    lineNearlyShut.z_pad = false;
    lineNearlyShut.gainStep = 2;
    lineNearlyShut.z_loa = 0;
    lineNearlyShut.z_hia = 0;
    lineNearlyShut.z_lo = 2;
    lineNearlyShut.z_hif = 1;
    lineNearlyShut.z_hi = 4;
    lineNearlyShut.trim = 0.0217f;
    lineNearlyShut.z_out = 0.4007f;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        EXPECT_LE (tp610SwitchOverBound (micCancelling, lineNearlyShut, 0.869f, 0.971f, rate), 1.0f) << rate;

    // The 610-B's line input inverted, its hot wet cancelling most of an 80 % dry share, to
    // "Mic 2.0k" upright with the level turned down from 7.0 to 2.1 and the mix raised to
    // 96 %: the output gain, which acts at the output, fell and crossed towards its new sign
    // at once on the old curves' wet still on its way, while the mix held the old dry share
    // for it, so that share played uncancelled.
    Tp610Params lineCancelling;
    lineCancelling.z_model = true;
    lineCancelling.gainStep = 1;
    lineCancelling.z_phase = true;
    lineCancelling.z_lof = 2;
    lineCancelling.z_lo = 6;
    lineCancelling.z_hif = 2;
    lineCancelling.z_hi = 6;
    lineCancelling.trim = 0.7047f;
    lineCancelling.z_out = 0.7871f;
    Tp610Params micTurnedDown = lineCancelling;
    micTurnedDown.z_input = 1;
    micTurnedDown.z_phase = false;
    micTurnedDown.z_loa = 0;
    micTurnedDown.z_hia = 3;
    micTurnedDown.z_lo = 5;
    micTurnedDown.z_hi = 1;
    micTurnedDown.trim = 0.2093f;
    micTurnedDown.z_out = 0.8531f;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        EXPECT_LE (tp610SwitchOverBound (lineCancelling, micTurnedDown, 0.2f, 0.963f, rate), 1.0f) << rate;
}

TEST (Tp610Engine, AWetGainMovedWithTheMixKeepsAnInvertedWetCancellingTheDry)
{
    // The line input inverted, its wet cancelling most of the dry share; then the wet's
    // gain cut far (its level or its output) with the mix raised in the same block, or
    // the level raised back with the mix lowered. The wet's gains glide on their own paces
    // (a lowered one in 2 ms, the stages' with the path's delay) and the mix apart from
    // them over 10 ms, so the dry share stood uncancelled near its old weight after the
    // wet had left (or before it came): up to 11.5 dB above the louder setting at 44.1 and
    // 48 kHz, 7 dB at 96 kHz. Moved as the wet's gain reaches the output, every sample is
    // a blend of the two settings: it stays within 3 dB of the louder.
    Tp610Params cancellingB = lineB();
    cancellingB.z_phase = true;
    cancellingB.trim = 0.6f;
    cancellingB.z_out = 0.3f;
    Tp610Params levelCutB = cancellingB;
    levelCutB.trim = 0.02f;
    Tp610Params outputCutB = cancellingB;
    outputCutB.z_out = 0.0f;
    Tp610Params cancellingA = lineA();
    cancellingA.z_phase = true;
    cancellingA.z_out = 0.3f;
    Tp610Params outputCutA = cancellingA;
    outputCutA.z_out = 0.0f;
    expectEachSwitchWithin3Db ({
        { "610-B level cut, mix raised", cancellingB, levelCutB, 0.76f, 0.97f },
        { "610-B output cut, mix raised", cancellingB, outputCutB, 0.76f, 0.97f },
        { "610-B level raised, mix lowered", levelCutB, cancellingB, 0.97f, 0.76f },
        { "610-A output cut, mix raised", cancellingA, outputCutA, 0.755f, 0.97f },
    });
}

TEST (Tp610Engine, ALevelRaisedIntoTheStagesCurvesUnderALoweredMixPlaysNoLouderThanEitherSetting)
{
    // The 610-B's line input inverted at +5 dB with its level at 3.8 and a mix of 91 %,
    // then +10 dB with the level raised to 9.6, the output 11 dB and the mix lowered to
    // 9 %: the raised drive takes the stages into their curves, so the wet heard at the
    // output reaches its new, compressed size while the wet's plain gain has made a small
    // share of its rise. Tied to that plain gain, the mix still stood near its old weight
    // over a wet near its new size.
    Tp610Params before = lineB();
    before.z_phase = true;
    before.gainStep = 3;
    before.z_loa = 1;
    before.z_lof = 2;
    before.z_lo = 7;
    before.z_hif = 1;
    before.z_hi = 10;
    before.trim = 0.3834f;
    before.z_out = 0.5178f;
    Tp610Params raised = before;
    raised.gainStep = 4;
    raised.z_loa = 0;
    raised.z_lo = 8;
    raised.z_hif = 0;
    raised.z_hi = 6;
    raised.trim = 0.9612f;
    raised.z_out = 0.9562f;
    expectEachSwitchWithin3Db ({ { "610-B level raised into the curves, mix lowered", before, raised, 0.906f, 0.093f } });
}

TEST (Tp610Engine, ASwitchOfCurvesKeepsTheDryShareWithTheWetThatCancelsIt)
{
    // The 610-A's line input inverted with its level and output low and a mix of 94 %,
    // to the 610-B's line input at +5 dB with the level and the output raised some 30 and
    // 26 dB and the mix lowered to 46 %, its wet cancelling most of the dry share: the mix
    // took its setting at once as the new curves' wet reached the output, while the raised
    // gains still rose on their glides, so the dry share played without most of the wet
    // that cancels it.
    Tp610Params quietA = lineA();
    quietA.z_phase = true;
    quietA.gainStep = 0;
    quietA.z_lo = 7;
    quietA.z_hif = 1;
    quietA.z_hi = 9;
    quietA.trim = 0.3208f;
    quietA.z_out = 0.1952f;
    Tp610Params raisedB = quietA;
    raisedB.z_model = true;
    raisedB.gainStep = 3;
    raisedB.z_loa = 0;
    raisedB.z_hia = 0;
    raisedB.z_lof = 2;
    raisedB.z_hif = 0;
    raisedB.z_hi = 5;
    raisedB.trim = 0.4197f;
    raisedB.z_out = 0.8008f;
    // The 610-B's line input inverted with its output high, its wet cancelling much of a
    // 44 % dry share, to "Mic 2.0k" upright with the output lowered 36 dB and the mix
    // raised to 97 %: the lowered output is down as the new curves' wet arrives, so the
    // old mix held on from there weighs a dry share no wet cancels any more.
    Tp610Params lineHigh = lineB();
    lineHigh.z_pad = true;
    lineHigh.gainStep = 3;
    lineHigh.z_phase = true;
    lineHigh.z_lof = 1;
    lineHigh.z_lo = 3;
    lineHigh.z_hif = 0;
    lineHigh.z_hi = 5;
    lineHigh.trim = 0.3397f;
    lineHigh.z_out = 0.999f;
    Tp610Params micLow = lineHigh;
    micLow.z_input = 1;
    micLow.gainStep = 1;
    micLow.z_phase = false;
    micLow.z_hia = 2;
    micLow.z_lo = 1;
    micLow.z_hif = 1;
    micLow.z_hi = 7;
    micLow.trim = 0.9904f;
    micLow.z_out = 0.0907f;
    expectEachSwitchWithin3Db ({
        { "610-A to 610-B, level and output raised, mix lowered", quietA, raisedB, 0.939f, 0.459f },
        { "line to mic, output lowered and flipped, mix raised", lineHigh, micLow, 0.565f, 0.975f },
    });
}

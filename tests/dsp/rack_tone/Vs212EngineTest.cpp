#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/ResonatorBankResponse.h"
#include "dsp/rack_tone/Vs212Engine.h"
#include "dsp/rack_tone/Vs212Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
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

    Vs212Params line() { return Vs212Params {}; }

    Vs212Params mic (float knob = 0.6f)
    {
        Vs212Params p;
        p.p_input = true;
        p.p_mic = knob;
        return p;
    }

    struct EngineRun
    {
        std::unique_ptr<Vs212Engine> engine = std::make_unique<Vs212Engine>();
        double fs;
        explicit EngineRun (double rate) : fs (rate) {}

        std::vector<float> operator() (const Vs212Params& p, std::vector<float> signal, float mix = 1.0f)
        {
            return toneTest::renderLeft (*engine, p, std::move (signal), fs, mix);
        }
    };

    double db (double linear) { return 20.0 * std::log10 (std::abs (linear)); }
}

TEST (Vs212Tables, TapersMeetTheirStatedKnotsAndEnds)
{
    EXPECT_EQ (vs212MicKnots[0], 0.0);
    EXPECT_EQ (vs212MicKnots[399], 1.0);
    for (int i = 1; i < 400; ++i)
    {
        const double step = vs212MicKnots[i] - vs212MicKnots[i - 1];
        const bool wide = vs212MicKnots[i - 1] == 0.68;
        EXPECT_NEAR (step, wide ? 0.005 : 0.0025, 1e-12) << i;
        EXPECT_NE (vs212MicKnots[i], 0.6825);
        EXPECT_GT (vs212MicGainsDb[i], vs212MicGainsDb[i - 1]) << i;
    }
    EXPECT_NEAR (vs212MicKnots[273], 0.685, 1e-15);
    EXPECT_DOUBLE_EQ (vs212MicGainsDb[0], 26.0642204285);
    EXPECT_DOUBLE_EQ (vs212MicGainsDb[399], 61.2043037415);

    for (int i = 0; i < 21; ++i)
    {
        EXPECT_NEAR (vs212LineKnots[i], 0.05 * i, 1e-15);
        if (i > 0)
            EXPECT_GT (vs212LineGainsDb[i], vs212LineGainsDb[i - 1]);
    }
    EXPECT_DOUBLE_EQ (vs212LineGainsDb[0], 0.0513310730457);
    EXPECT_DOUBLE_EQ (vs212LineGainsDb[20], 12.0340862274);

    EXPECT_DOUBLE_EQ (vs212ColourLegacy[0], 0.968276386449);
    EXPECT_DOUBLE_EQ (vs212ColourVisionPad[0], 1.59519526875);
}

TEST (Vs212Tables, RowsFollowTheirAnalogShapes)
{
    // The bank as the engine designs it at 192 kHz, read through its own response.
    ResonatorBank bank;
    designResonatorBank (bank, 24, 2.0, 60000.0, 0.7, 192000.0);
    auto at = [&] (const double* row, double hz) {
        return 20.0 * std::log10 (std::abs (resonatorBankResponse (bank, row, std::polar (1.0, -2.0 * M_PI * hz / 192000.0))));
    };
    // Unity at 1 kHz; the coupling high-pass at the bottom (10 Hz for the mic, 6 Hz for the
    // line input); the top closes in as the gain rises (100 kHz at the lowest mic gain, 40 kHz
    // at the highest).
    for (const double* row : { vs212MicRows[0], vs212MicRows[200], vs212MicRows[399], vs212LineRows[0], vs212LineRows[20] })
        EXPECT_NEAR (at (row, 1000.0), 0.0, 0.02);
    EXPECT_NEAR (at (vs212MicRows[0], 20.0), 10.0 * std::log10 (1.0 / (1.0 + std::pow (10.0 / 20.0, 4.0))), 0.05);
    EXPECT_NEAR (at (vs212LineRows[0], 20.0), 10.0 * std::log10 (1.0 / (1.0 + std::pow (6.0 / 20.0, 4.0))), 0.05);
    EXPECT_NEAR (at (vs212MicRows[399], 16000.0) - at (vs212MicRows[0], 16000.0), -0.1, 0.06);
    EXPECT_LT (at (vs212MicRows[399], 20000.0), at (vs212MicRows[200], 20000.0));
    EXPECT_LT (at (vs212MicRows[200], 20000.0), at (vs212MicRows[0], 20000.0));
    // Colour: the Legacy row's low bump (+1.2 dB at 100 Hz) and the padded line input's rise
    // towards its direct weight on top.
    EXPECT_NEAR (at (vs212ColourLegacy, 100.0), 1.2, 0.1);
    EXPECT_NEAR (at (vs212ColourVisionPad, 1000.0), 0.0, 0.05);
    EXPECT_GT (at (vs212ColourVisionPad, 20000.0), 0.4);
}

TEST (Vs212Tables, CurvesPassZeroWithSlopeOneAndMeetTheirEnds)
{
    struct Ends { const double (*curve)[122]; double end, lowV, lowS, highV, highS, kneeLow, kneeHigh; };
    const Ends cases[] {
        { vs212CurveVision, 5.00733676008, -1.00246305535, 4.9151366468e-06, 0.992912412098, 0.00016911047349, 0.9, 1.1 },
        { vs212CurveLegacy, 10.3723932625, -2.79120113588, 9.97115818716e-05, 2.70035041255, 4.30734664358e-06, 2.5, 3.0 } };
    for (const auto& c : cases)
    {
        const double* x = c.curve[0];
        const double* v = c.curve[1];
        const double* s = c.curve[2];
        EXPECT_DOUBLE_EQ (x[0], -c.end);
        EXPECT_DOUBLE_EQ (x[121], c.end);
        EXPECT_DOUBLE_EQ (v[0], c.lowV);
        EXPECT_DOUBLE_EQ (s[0], c.lowS);
        EXPECT_DOUBLE_EQ (v[121], c.highV);
        EXPECT_DOUBLE_EQ (s[121], c.highS);

        const auto& curve = *reinterpret_cast<const double (*)[3][122]> (c.curve);
        EXPECT_EQ (vs212CurveAt (curve, 0.0), 0.0);
        EXPECT_NEAR (vs212CurveAt (curve, 1e-3), 1e-3, 1e-12);
        EXPECT_NEAR (vs212CurveAt (curve, -1e-3), -1e-3, 1e-12);
        // Straight on beyond the ends with the end slope.
        EXPECT_NEAR (vs212CurveAt (curve, c.end + 2.0), c.highV + 2.0 * c.highS, 1e-12);
        EXPECT_NEAR (vs212CurveAt (curve, -c.end - 2.0), c.lowV - 2.0 * c.lowS, 1e-12);

        // C1: each stored value is the integral of the linear slope up to it, so value and
        // slope are continuous at every knot; the slope stays positive (monotone).
        int zeroKnots = 0;
        for (int i = 0; i < 122; ++i)
        {
            EXPECT_GT (s[i], 0.0);
            if (x[i] == 0.0)
            {
                ++zeroKnots;
                EXPECT_EQ (v[i], 0.0);
                EXPECT_EQ (s[i], 1.0);
            }
            if (i + 1 < 122)
            {
                EXPECT_LT (x[i], x[i + 1]);
                EXPECT_NEAR (v[i + 1], v[i] + 0.5 * (s[i] + s[i + 1]) * (x[i + 1] - x[i]), 1e-9) << i;
                // Where the slope falls through one half: the knee, on both sides.
                if ((s[i] - 0.5) * (s[i + 1] - 0.5) < 0.0)
                    EXPECT_TRUE (std::abs (x[i]) > c.kneeLow && std::abs (x[i]) < c.kneeHigh) << x[i];
            }
        }
        EXPECT_EQ (zeroKnots, 1);

        // The segment the engine finds is the one a plain scan finds, everywhere.
        for (int n = 0; n <= 20000; ++n)
        {
            const double z = (c.end + 1.0) * (n / 10000.0 - 1.0);
            int i = 0;
            while (i < 120 && z >= x[i + 1])
                ++i;
            double expected;
            if (z <= x[0])
                expected = v[0] + s[0] * (z - x[0]);
            else if (z >= x[121])
                expected = v[121] + s[121] * (z - x[121]);
            else
            {
                const double d = z - x[i];
                expected = v[i] + s[i] * d + 0.5 * (s[i + 1] - s[i]) / (x[i + 1] - x[i]) * d * d;
            }
            ASSERT_EQ (vs212CurveAt (curve, z), expected) << z;
        }
    }
}

TEST (Vs212Tables, KernelsAreSymmetricAboutTheirMainTapWithZerosBeyond)
{
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
        {
            const double* h = vs212Kernels[r][k];
            const int centre = vs212KernelLatencies[r];
            const int half = std::min (centre, vs212KernelLengths[r] - 1 - centre);
            double dc = 0.0;
            for (int i = 0; i < 192; ++i)
                dc += h[i];
            EXPECT_NEAR (dc, 1.0, 1e-12);
            EXPECT_GT (h[centre], 0.5);
            for (int i = 1; i <= half; ++i)
                ASSERT_EQ (h[centre - i], h[centre + i]) << r << " " << i;
            for (int i = 0; i < 192; ++i)
                if (std::abs (i - centre) > half)
                    ASSERT_EQ (h[i], 0.0) << r << " " << i;
        }
}

TEST (Vs212Engine, KernelsLatencyAndRatesFollowTheHostRate)
{
    const struct { double fs; int latency, factor, length; } cases[] {
        { 0.0, 79, 4, 96 },        { 44100.0, 95, 4, 128 },   { 48000.0, 79, 4, 96 },  { 46000.0, 95, 4, 128 }, { 46050.0, 79, 4, 96 },
        { 88200.0, 139, 2, 192 },  { 96000.0, 139, 2, 192 },  { 120000.0, 139, 2, 192 }, { 192000.0, 139, 2, 0 } };
    for (const auto& c : cases)
    {
        auto e = std::make_unique<Vs212Engine>();
        e->prepare (c.fs);
        EXPECT_EQ (e->latency, c.latency) << c.fs;
        EXPECT_EQ (e->osFactor, c.factor) << c.fs;
        EXPECT_EQ (selectVs212Kernels (c.fs).length, c.length) << c.fs;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::vs212, c.fs, Sx1Params {}), c.latency) << c.fs;
    }
    const auto none = selectVs212Kernels (192000.0);
    EXPECT_EQ (none.kernelA, nullptr);
    EXPECT_EQ (none.kernelB, nullptr);
    EXPECT_EQ (none.latency, 96);
}

// One test a host rate, so that the rates run side by side.
class Vs212GainDbAt : public testing::TestWithParam<double> {};

INSTANTIATE_TEST_SUITE_P (Rates, Vs212GainDbAt, testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

TEST_P (Vs212GainDbAt, MatchesAQuietSweepThroughTheEngine)
{
    Vs212Engine unprepared;
    EXPECT_EQ (unprepared.gainDbAt (1000.0), 0.0);

    auto legacyLine = line();
    legacyLine.p_model = true;
    legacyLine.p_cut = true;
    auto visionPad = line();
    visionPad.p_pad = true;
    visionPad.p_line = 0.7f;
    auto micCut = mic (0.45f);
    micCut.p_cut = true;
    micCut.p_out = -3.0f;
    const Vs212Params settings[] { line(), mic(), legacyLine, visionPad, micCut };
    const double fs = GetParam();
    {
        for (const auto& p : settings)
            for (double hz : { 20.0, 100.0, 1000.0, 5000.0, 12000.0, 20000.0 })
            {
                EngineRun run (fs);
                const size_t n = (size_t) (fs * (hz < 50.0 ? 1.5 : 0.25));
                const auto out = run (p, sine (n, hz, fs, 0.001f));   // -60 dBFS
                const double measured = rmsDb (out, n / 2) - 20.0 * std::log10 (0.001 / std::sqrt (2.0));
                EXPECT_NEAR (measured, run.engine->gainDbAt (hz), 0.1)
                    << fs << " Hz rate, " << hz << " Hz, legacy " << p.p_model << " mic " << p.p_input << " pad " << p.p_pad;
            }
    }
}

TEST (Vs212Engine, ThirdReadoutIsTheGainAt1kLessTheMeteredGain)
{
    RackSlotState state;
    state.sampleRate = 48000.0;
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::vs212);
    params.mix = 1.0f;
    params.vs212.p_input = true;   // mic at its default gain: a loud input clips
    std::vector<float> ramp (512, 1.0f);
    for (float amplitude : { 0.0005f, 0.5f })
    {
        auto left = sine (512 * 40, 1000.0, 48000.0, amplitude), right = left;
        toneTest::runSlotInBlocks (state, params, left, right);
        const double expected = std::clamp ((double) state.inputDb.load() + state.tone->vs212.gainDbAt (1000.0) - (double) state.outputDb.load(), 0.0, 24.0);
        EXPECT_NEAR (state.gainReduction.load(), expected, 1e-3);
        if (amplitude > 0.1f)
            EXPECT_GT (state.gainReduction.load(), 20.0f);
        else
            EXPECT_LT (state.gainReduction.load(), 0.5f);
    }

    // Silence reads 0.
    std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
    float* ch[] { left.data(), right.data() };
    runSlotEngine (state, ch, 2, 512, params, ramp.data());
    EXPECT_EQ (state.gainReduction.load(), 0.0f);
}

TEST (Vs212Engine, LegacyOnLineUsesTheMicTaperLowerWithTheColourBank)
{
    auto e = std::make_unique<Vs212Engine>();
    e->prepare (48000.0);
    auto vision = mic (0.6f);
    e->setParams (vision);
    const double micInput = e->gainTarget[0];
    EXPECT_FALSE (e->colourOn);
    const std::vector<double> micWeights = e->mainBank.targetWeights;

    auto legacy = line();
    legacy.p_model = true;
    legacy.p_mic = 0.6f;
    legacy.p_line = 0.9f;   // not read on the Legacy model
    e->setParams (legacy);
    EXPECT_NEAR (db (micInput) - db (e->gainTarget[0]), vs212LegacyOffsetDb, 1e-9);
    EXPECT_NEAR (vs212LegacyOffsetDb, 36.5004997253418, 0.0);
    EXPECT_EQ (e->mainBank.targetWeights, micWeights);
    EXPECT_TRUE (e->colourOn);
    EXPECT_TRUE (e->legacyOn);
    EXPECT_FALSE (e->useKernelB);
    EXPECT_TRUE (std::equal (vs212ColourLegacy, vs212ColourLegacy + 49, e->colourBank.targetWeights.begin()));

    // The pad takes its mic amount off the Legacy model too.
    legacy.p_pad = true;
    const double unpadded = e->gainTarget[0];
    e->setParams (legacy);
    EXPECT_NEAR (db (unpadded) - db (e->gainTarget[0]), 19.589536666870117, 1e-9);
    EXPECT_FALSE (e->useKernelB);
}

TEST (Vs212Engine, VisionLinePadUsesKernelBThePadRowAndTheLinePad)
{
    auto e = std::make_unique<Vs212Engine>();
    e->prepare (44100.0);
    auto p = line();
    p.p_line = 0.35f;
    e->setParams (p);
    const double open = e->gainTarget[0];
    p.p_pad = true;
    e->setParams (p);
    EXPECT_NEAR (db (open) - db (e->gainTarget[0]), 6.0192461013793945, 1e-9);
    EXPECT_TRUE (e->useKernelB);
    EXPECT_TRUE (e->colourOn);
    EXPECT_TRUE (std::equal (vs212ColourVisionPad, vs212ColourVisionPad + 49, e->colourBank.targetWeights.begin()));
    // That the wet path plays kernel B (the gain curve reads it too) the sweep test measures.

    // The pad on the mic input is not the line pad: no colour, kernel A.
    auto m = mic();
    m.p_pad = true;
    e->setParams (m);
    EXPECT_FALSE (e->useKernelB);
    EXPECT_FALSE (e->colourOn);
}

TEST (Vs212Engine, MicKnobInsideTheWideStepInterpolatesBetweenItsKnots)
{
    auto e = std::make_unique<Vs212Engine>();
    e->prepare (48000.0);
    e->setParams (mic (0.6825f));
    const double t = (0.6825f - 0.68) / (0.685 - 0.68);   // the float knob, about one half
    EXPECT_NEAR (db (e->gainTarget[0]), vs212MicGainsDb[272] + t * (vs212MicGainsDb[273] - vs212MicGainsDb[272]), 1e-9);
    for (int i = 0; i < 49; ++i)
        EXPECT_NEAR (e->mainBank.targetWeights[(size_t) i], vs212MicRows[272][i] * (1.0 - t) + vs212MicRows[273][i] * t,
                     1e-9 * (1.0 + std::abs (vs212MicRows[272][i])));
    EXPECT_NEAR (t, 0.5, 1e-4);
}

TEST (Vs212Engine, InvertGlidesThroughZeroOverAbout15ms)
{
    const double fs = 48000.0;
    const size_t settle = 24576, tail = 9600;
    const auto tone = sine (settle + tail, 1000.0, fs, 0.01f);
    auto p = line();
    EngineRun plain (fs), flipped (fs);
    const auto reference = plain (p, tone);
    std::vector<float> first (tone.begin(), tone.begin() + (long) settle), second (tone.begin() + (long) settle, tone.end());
    flipped (p, first);
    p.p_phase = true;
    const auto after = flipped (p, second);

    // The ratio to the plain run over 1 ms windows, from the flip on (the input gain glides,
    // so the output follows it a latency later).
    const size_t latency = (size_t) plain.engine->latency;
    auto ratioAt = [&] (double ms) {
        const size_t from = latency + (size_t) (ms * 48.0);
        double xy = 0, yy = 0;
        for (size_t i = from; i < from + 48; ++i)
        {
            xy += (double) after[i] * reference[settle + i];
            yy += (double) reference[settle + i] * reference[settle + i];
        }
        return xy / yy;
    };
    EXPECT_GT (ratioAt (0.0), 0.9);            // no jump at the flip
    double crossing = -1.0;
    for (double ms = 0.0; ms < 100.0 && crossing < 0.0; ms += 0.25)
        if (ratioAt (ms) < 0.0)
            crossing = ms;
    EXPECT_NEAR (crossing, 15.0 * std::log (2.0), 1.5);   // through zero about 10 ms after the flip
    EXPECT_LT (ratioAt (150.0), -0.99);                   // fully inverted after a few time constants
}

TEST (Vs212Engine, ANonFiniteStateRePreparesWithoutAllocatingAndRecovers)
{
    EngineRun run (48000.0);
    const auto tone = sine (4096, 1000.0, 48000.0, 0.1f);
    run (mic(), tone);
    std::vector<float> bad (512, std::numeric_limits<float>::quiet_NaN()), badRight = bad, ramp (512, 1.0f);
    float* ch[] { bad.data(), badRight.data() };
    float inPeak = 0, outPeak = 0;
    const auto p = mic();
    toneHarness::allocations = 0;
    toneHarness::countAllocations = true;
    run.engine->process (ch, 2, 512, p, ramp.data(), 48000.0, inPeak, outPeak, 1.0f);   // re-prepares at the end
    toneHarness::countAllocations = false;
    EXPECT_EQ (toneHarness::allocations.load(), 0);
    for (float v : bad)
        ASSERT_EQ (v, 0.0f);
    EXPECT_TRUE (std::isfinite (run.engine->channel[0].hpState));
    const auto after = run (mic(), sine (24000, 1000.0, 48000.0, 0.1f));
    EngineRun fresh (48000.0);
    EXPECT_NEAR (rmsDb (after, 12000), rmsDb (fresh (mic(), sine (24000, 1000.0, 48000.0, 0.1f)), 12000), 0.01);
}

TEST (Vs212Engine, AJumpFromAHotMicToAPaddedLegacyStaysNearBothSettings)
{
    // The input gain falls by about 70 dB (knob, model offset and pad together) while the
    // output gain rises 12 dB and the mix opens: the input must not stay hot, clipping the
    // wet, while the output gain and the mix have already moved.
    const double fs = 48000.0;
    const size_t half = 24000;
    const auto loud = toneTest::noise (6 * half, 0.5f, 7u);
    auto hot = mic (0.95f);
    hot.p_cut = true;
    hot.p_out = -12.0f;
    auto padded = mic (0.35f);
    padded.p_model = true;
    padded.p_pad = true;
    padded.p_phase = true;
    padded.p_out = 0.0f;

    EngineRun run (fs);
    const auto before = run (hot, std::vector<float> (loud.begin(), loud.begin() + (long) (3 * half)), 0.38f);
    const auto after = run (padded, std::vector<float> (loud.begin() + (long) (3 * half), loud.end()), 0.89f);
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to) {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    const float steadyBefore = peak (before, 2 * half, 3 * half), steadyAfter = peak (after, 2 * half, 3 * half);
    const float transition = peak (after, 0, half);
    EXPECT_LE (transition, 2.0f * std::max (steadyBefore, steadyAfter))
        << "steady before " << steadyBefore << ", after " << steadyAfter;
}

TEST (Vs212Engine, AHotVisionMicTurnedToAQuietLegacyUnderARaisedOutputStaysNearBothSettings)
{
    // The Vision model's mic gain 50 to 60 dB hot, then the Legacy model's 30 dB and more
    // lower (its offset with the knob) under an output gain raised 16 to 28 dB and a mix
    // opened. The Legacy curve meeting the old emphasis memories, or the filters ahead of
    // the knee still ringing at the hot drive, charged the coupling stage, whose 35 ms of
    // memory the raised output lifted far above both settings.
    struct Case
    {
        float hotKnob, quietKnob, outBefore, outAfter, mixBefore, mixAfter;
        bool phaseAfter, cutAfter;
    };
    const Case cases[] {
        { 0.7726f, 0.2326f, -18.88f, 9.02f, 0.481f, 0.818f, false, false },
        { 0.9136f, 0.1917f, -7.69f, 8.16f, 0.076f, 0.819f, true, true },
    };
    const double fs = 48000.0;
    const size_t half = 24000;
    const auto loud = toneTest::noise (6 * half, 0.5f, 11u);
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    for (const auto& c : cases)
    {
        auto hot = mic (c.hotKnob);
        hot.p_phase = true;
        hot.p_cut = true;
        hot.p_out = c.outBefore;
        auto quiet = mic (c.quietKnob);
        quiet.p_model = true;
        quiet.p_phase = c.phaseAfter;
        quiet.p_cut = c.cutAfter;
        quiet.p_out = c.outAfter;

        EngineRun run (fs);
        const auto before = run (hot, std::vector<float> (loud.begin(), loud.begin() + (long) (3 * half)), c.mixBefore);
        const auto after = run (quiet, std::vector<float> (loud.begin() + (long) (3 * half), loud.end()), c.mixAfter);
        const float steadyBefore = peak (before, 2 * half, 3 * half), steadyAfter = peak (after, 2 * half, 3 * half);
        EXPECT_LE (peak (after, 0, half), 2.0f * std::max (steadyBefore, steadyAfter))
            << "knob " << c.hotKnob << " -> " << c.quietKnob << ": steady before " << steadyBefore << ", after " << steadyAfter;
    }
}

TEST (Vs212Engine, AnInputLoweredUnderARaisedMixTakesTheDryShareItCancelledAlong)
{
    // The Vision model's padded line, inverted, to the Legacy model's padded mic (its offset
    // and pad put the input some 14 dB lower) with the mix raised from 35 % to 86 %: the wet
    // weight rises 2 dB while the wet as heard falls 12 dB, and in both settings the flipped
    // wet cancels most of the dry. On the 15 ms of a rising weight the dry share stood near
    // its old value once the lowered input's wet, down in 2 ms, reached the output (6.7 dB
    // over both settings at 48 kHz).
    Vs212Params vision;
    vision.p_line = 0.1823f;
    vision.p_mic = 0.661f;
    vision.p_pad = vision.p_phase = true;
    vision.p_out = 9.91f;
    Vs212Params legacy = vision;
    legacy.p_model = legacy.p_cut = true;
    legacy.p_line = 0.2977f;
    legacy.p_mic = 0.3791f;
    legacy.p_out = 4.26f;

    for (const double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto half = (size_t) fs;
        const auto loud = toneTest::noise (2 * half, 0.5f, 11u);
        EngineRun run (fs);
        const auto before = run (vision, std::vector<float> (loud.begin(), loud.begin() + (long) half), 0.351f);
        const auto after = run (legacy, std::vector<float> (loud.begin() + (long) half, loud.end()), 0.856f);
        EXPECT_LT (toneTest::jumpOvershootDb (before, after, half / 2), 3.0) << fs << " Hz";
    }
}

TEST (Vs212Engine, AMixRaisedOverAFallingInputInShortBlocksMovesWhileTheChangesGoOn)
{
    // The padded line, inverted, its knob turned down and the mix raised a little in every
    // block of 16 samples: each block's change lowers the wet as heard under a raised
    // weight, and waits for the dry delay. Within a few dry delays the dry share must be on
    // its way, not held at the old setting's for as long as the changes go on.
    Vs212Params p;
    p.p_pad = p.p_phase = true;
    p.p_out = 9.91f;
    auto engine = std::make_unique<Vs212Engine>();
    const auto program = toneTest::noise (48000, 0.2f, 3u);   // where the curve plays as a plain gain
    std::vector<float> left (program), right (program);
    const std::vector<float> ramp (16, 1.0f);
    const int blocks = 400;   // 6,400 samples, some 45 dry delays
    float lowest = 1.0f;
    for (int b = 0; b < blocks + 1000; ++b)
    {
        const int k = std::min (b, blocks);
        p.p_line = 1.0f - (float) k / blocks;                   // 12 dB down
        const float mix = 0.35f + 0.25f * (float) k / blocks;   // the weight 4.7 dB up
        float* ch[] { left.data() + 16 * (b % 2000), right.data() + 16 * (b % 2000) };
        float inPeak = 0.0f, outPeak = 0.0f;
        engine->process (ch, 2, 16, p, ramp.data(), 48000.0, inPeak, outPeak, mix);
        if (b == blocks)
            lowest = (float) engine->weights.dry;
    }
    EXPECT_LT (lowest, 0.5f) << "the dry share when the changes stop (0.65 before them, 0.4 after)";
}

TEST (Vs212Engine, AnInvertWithALoweredMixCrossesOverOnOneCurve)
{
    // The Legacy model's padded line, quiet under a mix of 99 %, to the Vision model's line
    // inverted under a mix of 79 %, where the flipped wet cancels most of the dry. The
    // polarity glides through zero over some 15 ms; a mix fallen in 2 ms left the raised
    // dry share alone while the wet passed through zero, 6 dB above both settings.
    Vs212Params quiet;
    quiet.p_model = true;
    quiet.p_mic = 0.7713f;
    quiet.p_line = 0.2641f;
    quiet.p_pad = quiet.p_cut = true;
    quiet.p_out = -23.82f;
    Vs212Params inverted;
    inverted.p_line = 0.408f;
    inverted.p_phase = inverted.p_cut = true;
    inverted.p_out = -16.25f;

    EngineRun run (48000.0);
    const auto loud = toneTest::noise (72000, 0.5f, 5u);
    const auto before = run (quiet, std::vector<float> (loud.begin(), loud.begin() + 36000), 0.992f);
    const auto after = run (inverted, std::vector<float> (loud.begin() + 36000, loud.end()), 0.794f);
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 3.0);
}

TEST (Vs212Engine, AMixLoweredUnderARaisedOutputMovesWithItOverAFlippedWet)
{
    // The Vision model's padded line, inverted: the mix lowered from 99 % to 43 % while the
    // output rises 31 dB, where the flipped wet cancels much of the dry. A mix fallen in
    // 2 ms under an output rising over 15 ms played the raised dry share against a wet
    // still far too quiet to cancel it, 10 dB over both settings; the dry share and the
    // wet weight now move on one curve.
    Vs212Params quiet;
    quiet.p_line = 0.5203f;
    quiet.p_pad = quiet.p_phase = true;
    quiet.p_out = -22.48f;
    auto raised = quiet;
    raised.p_line = 0.048f;
    raised.p_out = 8.39f;

    EngineRun run (48000.0);
    const auto loud = toneTest::noise (72000, 0.5f, 9u);
    const auto before = run (quiet, std::vector<float> (loud.begin(), loud.begin() + 36000), 0.991f);
    const auto after = run (raised, std::vector<float> (loud.begin() + 36000, loud.end()), 0.432f);
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 3.0);
}

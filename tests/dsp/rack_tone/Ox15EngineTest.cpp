// The tape recorder: its latency against the measured delay at every host-rate family,
// the input monitor, the hiss and its stereo spread, click-free changes, mono bays, the
// zero-delay path and what a damaged table set does.

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

// The allocation counter of this test program (ToneEngineHarnessTest.cpp).
namespace toneHarness
{
    extern std::atomic<bool> countAllocations;
    extern std::atomic<long> allocations;
}

namespace
{
    using toneTest::peakIndex;
    using toneTest::sine;

    std::vector<float> noise (size_t n, float amplitude, unsigned seed = 4711u) { return toneTest::noise (n, amplitude, seed); }

    /** Default front panel: Repro, 15 IPS, NAB, noise reduction on. */
    Ox15Params tape (bool repro = true, bool fast = true, bool ccir = false, bool nr = true)
    {
        Ox15Params p;
        p.ox_in = p.ox_out = 0.0f;
        p.ox_path = repro;
        p.ox_ips = fast;
        p.ox_eq = ccir;
        p.ox_nr = nr;
        return p;
    }

    /** One bay of the kind, prepared as the processor prepares it, run through the dispatch. */
    struct Bay
    {
        std::unique_ptr<RackSlotState> state = std::make_unique<RackSlotState>();
        RackSlotParams params;

        explicit Bay (double fs, bool zeroDelay = false)
        {
            defaultSlotParams (params);
            params.engineType = moduleKindToDspType (ModuleKind::ox15);
            params.mix = 1.0f;
            params.zeroLatency = zeroDelay;
            state->sampleRate = fs;
            prepareSlotDelay (*state, fs);
            resetSlotEngines (*state);
        }

        std::vector<float> r = std::vector<float> (512, 1.0f);   // the IN ramp, sized ahead

        void run (std::vector<float>& left, std::vector<float>& right, int channels = 2, int block = 512)
        {
            if (r.size() < (size_t) block)
                r.assign ((size_t) block, 1.0f);
            for (size_t start = 0; start < left.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, left.size() - start);
                float* ch[] { left.data() + start, right.data() + start };
                runSlotEngine (*state, ch, channels, n, params, r.data());
            }
        }

        std::vector<float> runLeft (std::vector<float> signal, int block = 512)
        {
            auto right = signal;
            run (signal, right, 2, block);
            return signal;
        }
    };

    double correlation (const std::vector<float>& a, const std::vector<float>& b, size_t from)
    {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = from; i < a.size(); ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }
        return ab / std::sqrt (aa * bb);
    }
}

TEST (Ox15Engine, LatencyIsTheMeasuredDelayAndTheDryDelayAtEveryHostRateFamily)
{
    struct Case { double fs; int latency; };
    const Case cases[] {
        { 44100.0, 207 }, { 48000.0, 207 }, { 88200.0, 191 }, { 96000.0, 191 },
        { 176400.0, 509 }, { 192000.0, 509 }, { 352800.0, 1145 }, { 384000.0, 1145 },
        // Core rates of 60 to 65 kHz pick the 48 kHz set, whose 4x stage adds its delay.
        { 64000.0, 207 }, { 128000.0, 2 * 207 + 127 }, { 256000.0, 2 * (2 * 207 + 127) + 127 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ox15LatencySamples (c.fs), c.latency) << c.fs;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::ox15, c.fs, Sx1Params {}), c.latency) << c.fs;

        Bay bay (c.fs);
        std::vector<float> impulse ((size_t) c.latency + 2048, 0.0f);
        impulse[0] = 0.5f;
        EXPECT_EQ ((int) peakIndex (bay.runLeft (impulse)), c.latency) << c.fs;

        // Mix 0: the input, delayed by exactly the reported latency.
        Bay dry (c.fs);
        dry.params.mix = 0.0f;
        const auto input = noise (4096, 0.5f);
        const auto out = dry.runLeft (input);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], i >= (size_t) c.latency ? input[i - (size_t) c.latency] : 0.0f) << c.fs << " at " << i;
    }
}

TEST (Ox15Engine, InputMonitorPlaysBackThroughAPureDelayAndClipsOnlyFrom1point2)
{
    const auto& t = oxtbTables();
    ASSERT_TRUE (t.valid);
    for (double a : { 0.0, 0.3, -0.7, 1.0, 1.1999, -1.1999 })
        EXPECT_EQ (ox15TableCurveAt (t, a), a);
    for (int row = 0; row < t.tableRows; ++row)
        if (t.tableX[row] >= 1.2f)
        {
            EXPECT_NEAR (ox15TableCurveAt (t, t.tableX[row]), t.tableY[row], 1e-6) << row;
            EXPECT_NEAR (ox15TableCurveAt (t, -t.tableX[row]), -t.tableY[row], 1e-6) << row;
        }
    EXPECT_EQ (ox15TableCurveAt (t, 1000.0), ox15TableCurveAt (t, t.tableX[t.tableRows - 1]));

    Bay bay (48000.0);
    bay.params.ox15 = tape (false, true, false, false);   // noise reduction off: still no hiss
    std::vector<float> silence (8192, 0.0f), right = silence;
    bay.run (silence, right);
    for (size_t i = 0; i < silence.size(); ++i)
        ASSERT_TRUE (silence[i] == 0.0f && right[i] == 0.0f) << i;

    // The playback side holds a unit impulse at the bulk delay.
    Dl88Convolver playback = bay.state->tone->ox15.convolvers[1];
    playback.reset();
    for (int i = 0; i < 300; ++i)
    {
        const float y = playback.processSample (0, i == 0 ? 1.0f : 0.0f);
        playback.advance (1);
        ASSERT_EQ (y, i == t.sets[1].bulkDelay ? 1.0f : 0.0f) << i;
    }

    // Driven hard, the monitor reads no saturation.
    auto loud = sine (8192, 200.0, 48000.0, 4.0f);
    auto loudRight = loud;
    bay.run (loud, loudRight);
    EXPECT_EQ (bay.state->gainReduction.load(), 0.0f);
}

TEST (Ox15Engine, TapeCurvesAreOddAndTheirReadingRisesWithDrive)
{
    const auto& t = oxtbTables();
    for (const auto& c : t.curves)
    {
        EXPECT_NEAR (ox15CurveAt (c, 0.0), c.coefficients[0], 1e-7);
        EXPECT_NEAR (ox15CurveAt (c, c.domainEnd), c.coefficients[c.coefficientCount - 1], 1e-6);
        EXPECT_EQ (ox15CurveAt (c, 3.0 * c.domainEnd), ox15CurveAt (c, c.domainEnd));
        for (double a = 0.05; a < c.domainEnd; a += 0.173)
            ASSERT_EQ (ox15CurveAt (c, -a), -ox15CurveAt (c, a)) << a;
    }

    float previous = -1.0f;
    for (float inDb : { -12.0f, 6.0f, 18.0f })
    {
        Bay bay (48000.0);
        bay.params.ox15 = tape();
        bay.params.ox15.ox_in = inDb;
        auto l = sine (4800, 300.0, 48000.0, 0.5f), r = l;
        bay.run (l, r);
        const float reading = bay.state->gainReduction.load();
        EXPECT_GE (reading, 0.0f);
        EXPECT_GT (reading, previous) << inDb;
        previous = reading;
    }
}

TEST (Ox15Engine, NoiseReductionSilencesTheHissAndWithoutItTheSpreadFollowsTheMix)
{
    const auto& t = oxtbTables();
    for (int v = 0; v < 5; ++v)
    {
        Bay bay (48000.0);
        bay.params.ox15 = tape (v < 4, v < 2 || v == 4, v % 2 == 1, true);
        std::vector<float> l (6000, 0.0f), r = l;
        bay.run (l, r);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (l[i] == 0.0f && r[i] == 0.0f) << v << " at " << i;
    }

    for (int v = 0; v < 4; ++v)
    {
        Bay bay (48000.0);
        bay.params.ox15 = tape (true, v < 2, v % 2 == 1, false);
        const std::uint32_t before[2] { bay.state->tone->ox15.noiseState[0], bay.state->tone->ox15.noiseState[1] };
        std::vector<float> l (96000, 0.0f), r = l;
        bay.run (l, r);
        const auto& g = t.sets[1].noise[v];
        const double a2 = (double) g.mixA * g.mixA, b2 = (double) g.mixB * g.mixB;
        EXPECT_NEAR (correlation (l, r, 2048), (a2 - b2) / (a2 + b2), 0.03) << v;
        double power = 0.0;
        for (float x : l)
            power += (double) x * x;
        EXPECT_GT (power, 0.0) << v;

        // A reset leaves the generators where they are: the hiss goes on, it does not repeat.
        const std::uint32_t now = bay.state->tone->ox15.noiseState[0];
        EXPECT_NE (now, before[0]);
        resetSlotEngines (*bay.state);
        EXPECT_EQ (bay.state->tone->ox15.noiseState[0], now);
    }

    double sum = 0.0, squares = 0.0;
    std::uint32_t state = 74565u;
    const int draws = 400000;
    for (int i = 0; i < draws; ++i)
    {
        const double x = ox15Noise (state);
        sum += x;
        squares += x * x;
    }
    EXPECT_NEAR (sum / draws, 0.0, 0.01);
    EXPECT_NEAR (squares / draws, 1.0, 0.01);
}

TEST (Ox15Engine, PathSpeedAndEqChangesCrossfadeWithoutClicks)
{
    struct Change { const char* name; Ox15Params from, to; };
    const Change changes[] {
        { "path", tape (true), tape (false) },
        { "speed", tape (true, true), tape (true, false) },
        { "eq", tape (true, true, false), tape (true, true, true) },
        { "speed and eq", tape (true, false, true), tape (true, true, false) },
    };
    const double fs = 48000.0;
    const size_t settle = 24000, after = 12000;
    for (const auto& c : changes)
    {
        Bay bay (fs);
        bay.params.ox15 = c.from;
        bay.params.ox15.ox_in = 12.0f;   // driven: the variants differ in level and colour
        auto first = sine (settle, 100.0, fs, 0.5f), firstRight = first;
        bay.run (first, firstRight, 2, 64);
        bay.params.ox15.ox_path = c.to.ox_path;
        bay.params.ox15.ox_ips = c.to.ox_ips;
        bay.params.ox15.ox_eq = c.to.ox_eq;
        auto second = sine (after, 100.0, fs, 0.5f, settle), secondRight = second;
        bay.run (second, secondRight, 2, 64);
        EXPECT_TRUE (bay.state->tone->ox15.variant == (c.to.ox_path ? (c.to.ox_eq ? 1 : 0) + (c.to.ox_ips ? 0 : 2) : 4));

        // Largest sample-to-sample step: the steady tone before and after, and the change.
        auto maxStep = [] (const std::vector<float>& v, size_t from, size_t to, float prev) {
            float m = 0.0f;
            for (size_t i = from; i < to; ++i)
            {
                m = std::max (m, std::abs (v[i] - prev));
                prev = v[i];
            }
            return m;
        };
        const float before = maxStep (first, settle - 4800, settle, first[settle - 4801]);
        const float later = maxStep (second, after - 4800, after, second[after - 4801]);
        const float during = maxStep (second, 0, 2400, first.back());
        EXPECT_LE (during, 1.25f * std::max (before, later)) << c.name;
    }
}

TEST (Ox15Engine, MonoBaysRunChannelZeroOnlyWithTheHissOfChannelZero)
{
    const auto input = noise (8192, 0.3f);
    Bay stereo (48000.0), mono (48000.0);
    stereo.params.ox15 = mono.params.ox15 = tape (true, false, false, false);   // with hiss
    auto sl = input, sr = input;
    stereo.run (sl, sr, 2);
    auto ml = input, mr = noise (8192, 0.2f, 3u);
    const auto rightBefore = mr;
    mono.run (ml, mr, 1);
    EXPECT_EQ (mr, rightBefore);
    for (size_t i = 0; i < ml.size(); ++i)
        ASSERT_EQ (ml[i], sl[i]) << i;
}

TEST (Ox15Engine, ZeroDelayPathHasNoLatencyAndNoDryDelay)
{
    // All zero-delay cases in one test: the process builds the minimum-phase kernels once.
    const auto started = std::chrono::steady_clock::now();
    ox15PublishMinimumPhase();
    const double buildSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    RecordProperty ("kernelBuildSeconds", std::to_string (buildSeconds));

    const int kinds[8] { ModuleKind::ox15, ModuleKind::ox15, 0, 0, 0, 0, 0, 0 };
    const Sx1Params sx1[8] {};
    for (double fs : { 44100.0, 96000.0, 192000.0, 64000.0 })
    {
        EXPECT_EQ (rackLatencySamples (kinds, fs, true, sx1), 0) << fs;
        EXPECT_EQ (rackLatencySamples (kinds, fs, false, sx1), 2 * ox15LatencySamples (fs)) << fs;

        // The dry path is not delayed.
        Bay dry (fs, true);
        dry.params.mix = 0.0f;
        const auto input = noise (4096, 0.5f);
        auto on = input, onRight = input;
        toneHarness::allocations = 0;
        toneHarness::countAllocations = true;   // the switch happens in the first block
        dry.run (on, onRight);
        toneHarness::countAllocations = false;
        EXPECT_EQ (toneHarness::allocations.load(), 0) << fs;
        EXPECT_EQ (on, input) << fs;

        // The response starts at once and peaks within a few samples.
        Bay bay (fs, true);
        std::vector<float> impulse (4096, 0.0f);
        impulse[0] = 0.5f;
        const auto out = bay.runLeft (impulse);
        // At host rates halved in pairs, the pair answers one sample late and the
        // minimum-phase 2x stage of the halving runs both ways.
        const bool halved = fs >= 120000.0;
        size_t start = 0;
        while (out[start] == 0.0f)
            ++start;
        EXPECT_EQ (start, halved ? 1u : 0u) << fs;
        EXPECT_LE (peakIndex (out), halved ? 24u : 8u) << fs;

        // The input monitor's playback is a bare pass.
        Bay monitor (fs, true);
        monitor.params.ox15 = tape (false);
        std::vector<float> l (512, 0.0f), r = l;
        monitor.run (l, r);
        Dl88Convolver playback = monitor.state->tone->ox15.convolvers[1];
        playback.reset();
        EXPECT_EQ (playback.processSample (0, 1.0f), 1.0f) << fs;

        // Switching the zero delay off mid-stream goes back to the delayed path; with the
        // kernels published, neither the switch nor its first block allocates.
        dry.params.zeroLatency = false;
        auto later = input, laterRight = input;
        toneHarness::allocations = 0;
        toneHarness::countAllocations = true;
        dry.run (later, laterRight);
        toneHarness::countAllocations = false;
        EXPECT_EQ (toneHarness::allocations.load(), 0) << fs;
        const int latency = ox15LatencySamples (fs);
        for (size_t i = 0; i < later.size(); ++i)
            ASSERT_EQ (later[i], i >= (size_t) latency ? input[i - (size_t) latency] : 0.0f) << fs << " at " << i;
    }
}

TEST (Ox15Engine, AnInvalidTableSetPassesTheInputUntouchedAndReportsNoDelay)
{
    const unsigned char damaged[] { 'O', 'X', 'T', 'B', 3, 0, 0, 0, 0x7f, 0x7f, 0, 0 };
    const OxtbIndex invalid = parseOxtb (damaged, sizeof damaged);
    ASSERT_FALSE (invalid.valid);
    EXPECT_EQ (ox15LatencySamples (invalid, 48000.0), 0);

    auto engine = std::make_unique<Ox15Engine>();
    engine->prepare (48000.0, invalid);
    const auto input = noise (1024, 0.5f);
    auto l = input, r = input;
    std::vector<float> ramp (1024, 1.0f);
    float* ch[] { l.data(), r.data() };
    float inPeak = 0.0f, outPeak = 0.0f;
    engine->process (ch, 2, 1024, tape(), ramp.data(), inPeak, outPeak, 1.0f);
    EXPECT_EQ (l, input);
    EXPECT_EQ (r, input);
    EXPECT_EQ (engine->saturationDb, 0.0f);
    engine->setZeroLatency (true);   // nothing to switch: no crash, still untouched
    engine->process (ch, 2, 1024, tape(), ramp.data(), inPeak, outPeak, 1.0f);
    EXPECT_EQ (l, input);
}

TEST (Ox15Engine, AMixRaisedOverALoweredInputWeighsTheWetMadeWithIt)
{
    // The wet heard in the latency after a change was made from the input before it: a
    // mix raised at once over an input lowered 36 dB weighed the wet the hot input had
    // made, far over both settings. The mix follows the input through the delay.
    Bay bay (48000.0);
    auto hot = tape (false), cool = tape (false);
    hot.ox_in = 24.0f;
    cool.ox_in = -12.0f;
    hot.ox_out = cool.ox_out = 12.0f;
    const size_t length = 24000;
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    bay.params.ox15 = hot;
    bay.params.mix = 0.03f;
    const auto before = bay.runLeft (noise (length, 0.5f, 1u));
    bay.params.ox15 = cool;
    bay.params.mix = 0.82f;
    const auto after = bay.runLeft (noise (length, 0.5f, 2u));
    const float steady = std::max (peak (before, length - 4800, length), peak (after, length - 4800, length));
    EXPECT_LE (peak (after, 0, 2400), 2.0f * steady) << "steady " << steady;
}

TEST (Ox15Engine, APathChangeUnderLoudInputStaysNearBothPathsLevels)
{
    // The path's crossfade mixes the monitor's clipped output with the tape's saturated
    // one. Shaped as one mixed signal, the monitor's straight share let the unclipped
    // input through the tape stage mid-fade: from input at 200, 80 dB over both paths.
    // The 2x set (96 kHz), the 4x set (48 kHz) and a halved host rate (192 kHz), both ways.
    struct Case
    {
        double fs;
        bool fromRepro;
    };
    const Case cases[] { { 48000.0, false }, { 48000.0, true },   { 96000.0, false },
                         { 96000.0, true },  { 192000.0, false }, { 192000.0, true } };
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    for (const auto& c : cases)
    {
        Bay bay (c.fs);
        const auto length = (size_t) (0.5 * c.fs), tail = (size_t) (0.1 * c.fs);
        bay.params.ox15 = tape (c.fromRepro);
        const auto before = bay.runLeft (noise (length, 200.0f, 1u));
        bay.params.ox15 = tape (! c.fromRepro);
        const auto after = bay.runLeft (noise (length, 200.0f, 2u));
        const float steady = std::max (peak (before, length - tail, length), peak (after, length - tail, length));
        ASSERT_GT (steady, 0.01f) << c.fs;
        EXPECT_LE (peak (after, 0, tail), 2.0f * steady)
            << c.fs << (c.fromRepro ? " repro to input" : " input to repro") << ", steady " << steady;
    }
}

TEST (Ox15Engine, AnOutputAndAMixMovedAgainstEachOtherStayNearBothSettings)
{
    // The wet weight is the mix times the output gain: the two moved far in opposite
    // directions at once glide on one curve, so the wet passes no level above both
    // settings on its way. On curves of their own (the mix also a latency behind the
    // output gain) the output raised 21 dB stood near its new value while the mix still
    // stood near its old 73 %.
    const struct
    {
        bool repro;
        float outFrom, mixFrom, outTo, mixTo;
    } cases[] {
        { true, -13.0f, 0.733f, 8.4f, 0.014f },   // was 6 dB above both
        { false, -13.0f, 0.733f, 8.4f, 0.014f },
        { true, 8.4f, 0.014f, -13.0f, 0.733f },
        { false, -24.0f, 1.0f, 12.0f, 0.05f },
    };
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    const size_t length = 24000;
    for (const auto& c : cases)
    {
        Bay bay (48000.0);
        auto from = tape (c.repro), to = tape (c.repro);
        from.ox_in = to.ox_in = 12.0f;
        from.ox_out = c.outFrom;
        to.ox_out = c.outTo;
        bay.params.ox15 = from;
        bay.params.mix = c.mixFrom;
        const auto before = bay.runLeft (noise (length, 0.5f, 1u));
        bay.params.ox15 = to;
        bay.params.mix = c.mixTo;
        const auto after = bay.runLeft (noise (length, 0.5f, 2u));
        const float steady = std::max (peak (before, length - 4800, length), peak (after, length - 4800, length));
        EXPECT_LE (peak (after, 0, 2400), 1.2f * steady) << (c.repro ? "repro" : "input") << " " << c.outFrom << " dB at "
                                                         << c.mixFrom << " to " << c.outTo << " dB at " << c.mixTo;
    }
}

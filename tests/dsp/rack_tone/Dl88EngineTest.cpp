// The vintage colour unit: its plain path's level, the degrade stage, the response
// library (numbering, crossfades), the hum loop's level and position, the limiter and the
// meter it feeds.

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Dl88Engine.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    /** Every stage off: switches (hum too), blend 0, flat tilts, unity gains. */
    Dl88Params plainParams()
    {
        Dl88Params p;
        p.y_in = p.y_out = 0.0f;
        p.y_blend = 0.0f;
        p.y_lf = p.y_hf = 0.0f;
        p.y_sat = p.y_dirt = p.y_deg = p.y_lim = p.y_hum = p.y_hiss = p.y_mono = false;
        p.y_ir = 1;
        return p;
    }

    std::vector<float> noise (size_t n, float amplitude, unsigned seed = 4711u) { return toneTest::noise (n, amplitude, seed); }

    /** One engine prepared at a rate, run in blocks. */
    struct Unit
    {
        std::unique_ptr<Dl88Engine> e = std::make_unique<Dl88Engine>();
        float inPeak = 0.0f, outPeak = 0.0f;

        explicit Unit (double fs) { e->prepare (fs); }
        Unit (double fs, const DlirIndex& library, const DlnzHeader& loops) { e->prepare (fs, library, loops); }

        void run (std::vector<float>& left, std::vector<float>& right, const Dl88Params& p, int channels = 2,
                  float mix = 1.0f, int block = 512)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < left.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, left.size() - start);
                float* ch[] { left.data() + start, right.data() + start };
                inPeak = outPeak = 0.0f;
                e->process (ch, channels, n, p, ramp.data(), e->rate, inPeak, outPeak, mix);
            }
        }

        std::vector<float> runLeft (std::vector<float> signal, const Dl88Params& p, int block = 512)
        {
            auto right = signal;
            run (signal, right, p, 2, 1.0f, block);
            return signal;
        }
    };
}

TEST (Dl88Engine, PlainPathIsTheInputTimesTheRatesLevelConstant)
{
    struct Case { double fs, gain; };
    for (const auto& c : { Case { 48000.0, 0.976170838 }, Case { 44100.0, 0.976091743 },
                           Case { 88200.0, 0.976057708 }, Case { 96000.0, 0.976207733 } })
    {
        EXPECT_EQ (dl88IrGain (c.fs), c.gain) << c.fs;
        Unit u (c.fs);
        const auto left = noise (4096, 0.7f), right = noise (4096, 0.6f, 99u);
        auto l = left, r = right;
        u.run (l, r, plainParams());
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_NEAR (l[i], left[i] * c.gain, 1e-6) << c.fs << " at " << i;
            ASSERT_NEAR (r[i], right[i] * c.gain, 1e-6) << c.fs << " at " << i;
        }
    }
}

TEST (Dl88Engine, DegradeHalvesAt50PercentAndBendsOneOrBothHalvesAtTheEnds)
{
    const double q = std::pow (10.0, -3.0 / 20.0);   // the bend at 0 % and at 100 %
    auto truncated = [] (double v) { return std::trunc (v * 16384.0) / 16384.0; };
    struct Case { double v, h, expected; };
    const Case cases[] {
        { 0.3, 0.5, 0.5 * truncated (0.3) }, { -0.3, 0.5, -0.5 * truncated (0.3) },
        { 0.123456789, 0.5, 0.5 * truncated (0.123456789) },          // 14-bit truncation towards zero
        { -0.123456789, 0.5, 0.5 * truncated (-0.123456789) },
        { -0.3, 0.0, -0.5 * truncated (0.3) },                        // at 0 % the negative half stays straight
        { 0.3, 0.0, std::pow (0.5 * truncated (0.3), q) },            // and the positive half bends
        { -0.3, 1.0, -std::pow (0.5 * truncated (0.3), q) },          // at 100 % both bend
        { 0.3, 1.0, std::pow (0.5 * truncated (0.3), q) },
        { 50.0, 0.5, 0.5011872 }, { -50.0, 1.0, -0.5011872 }, { 1.0e6, 0.0, 0.5011872 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (dl88DegradeShape (c.v, c.h), c.expected, 1e-12) << c.v << " " << c.h;
    for (double h = 0.0; h <= 1.0; h += 0.125)
        for (double v = -4.0; v <= 4.0; v += 0.0137)
            ASSERT_LE (std::abs (dl88DegradeShape (v, h)), 0.5011872) << v << " " << h;

    // Through the unit: a steady level settles inverted behind the smoothers.
    Unit u (48000.0);
    auto p = plainParams();
    p.y_deg = true;
    p.y_harm = 0.5f;
    const auto out = u.runLeft (std::vector<float> (9600, 0.4f), p);
    EXPECT_NEAR (out.back(), -0.5 * truncated (0.4) * dl88IrGain (48000.0), 1e-6);
    EXPECT_GT (out[0], out.back());   // the smoothers take a moment to get there
}

TEST (Dl88Engine, IrNumbersOutsideTheLibraryClampAndThePlayedResponseIsTheFetchedOne)
{
    const auto& lib = dlirLibrary();
    ASSERT_GT (lib.setCount, 0);
    auto p = plainParams();
    p.y_blend = 1.0f;
    std::vector<float> impulse (3000, 0.0f);
    impulse[0] = 1.0f;

    auto responseOf = [&] (int ir) {
        Unit u (48000.0);
        p.y_ir = ir;
        return u.runLeft (impulse, p);
    };
    struct Case { int asked, played; };
    for (const auto& c : { Case { 0, 1 }, Case { -5, 1 }, Case { 200, 126 }, Case { 127, 126 }, Case { 45, 45 } })
    {
        std::vector<float> left (20000), right (20000);
        bool stereo = false;
        const int count = fetchDl88Ir (lib, c.played, 48000.0, left.data(), right.data(), 20000, stereo);
        ASSERT_GT (count, 0);
        const auto out = responseOf (c.asked);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], i < (size_t) count ? left[i] : 0.0f, 2e-6) << c.asked << " at " << i;
    }
    EXPECT_NE (responseOf (1), responseOf (2));
}

TEST (Dl88Engine, IrChangeCrossfadesOver20msButSwitchesAtOnceAfterPrepareOrReset)
{
    auto p = plainParams();
    p.y_blend = 1.0f;
    const auto input = noise (4096, 0.5f);
    const size_t change = 1024;   // a block boundary

    auto runWith = [&] (Unit& u, int firstIr, int secondIr) {
        std::vector<float> l (input.begin(), input.begin() + (long) change), r = l;
        p.y_ir = firstIr;
        u.run (l, r, p);
        std::vector<float> l2 (input.begin() + (long) change, input.end()), r2 = l2;
        p.y_ir = secondIr;
        u.run (l2, r2, p);
        l.insert (l.end(), l2.begin(), l2.end());
        return l;
    };
    Unit changing (48000.0), stayOld (48000.0), stayNew (48000.0);
    const auto out = runWith (changing, 3, 7);
    const auto oldOut = runWith (stayOld, 3, 3);
    std::vector<float> newOut;
    {
        // The new response over the same history: the unit that had it from the start.
        auto l = input, r = input;
        p.y_ir = 7;
        stayNew.run (l, r, p);
        newOut = l;
    }
    const int fade = (int) (48000.0 * 0.02);
    ASSERT_EQ (fade, 960);
    for (size_t i = 0; i < change; ++i)
        ASSERT_EQ (out[i], oldOut[i]) << i;
    for (int k = 0; k < fade; ++k)
    {
        const size_t i = change + (size_t) k;
        const double t = (double) k / fade;
        ASSERT_NEAR (out[i], oldOut[i] + (newOut[i] - oldOut[i]) * t, 1e-4) << k;
    }
    for (size_t i = change + (size_t) fade + 2; i < out.size(); ++i)
        ASSERT_NEAR (out[i], newOut[i], 1e-6) << i;

    // After a reset the first block takes the new response at once.
    changing.e->reset();
    auto l = input, r = input;
    p.y_ir = 12;
    changing.run (l, r, p);
    Unit fresh (48000.0);
    auto fl = input, fr = input;
    fresh.run (fl, fr, p);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_NEAR (l[i], fl[i], 1e-6) << i;
}

TEST (Dl88Engine, HumFollowsItsLevelKnobButNotTheOutputKnob)
{
    const auto& loops = dl88NoiseLoops();
    ASSERT_GT (loops.frames, 4096);
    ASSERT_EQ (loops.nativeRate, 48000.0);
    auto p = plainParams();
    p.y_hum = true;
    p.y_hiss = false;
    const double irGain = dl88IrGain (48000.0);

    for (float humDb : { -4.8f, 6.0f })
        for (float outDb : { 0.0f, 12.0f })
        {
            p.y_humv = humDb;
            p.y_out = outDb;
            Unit u (48000.0);
            std::vector<float> l (2048, 0.0f), r (2048, 0.0f);
            u.run (l, r, p);
            const double gain = std::pow (10.0, humDb / 20.0) * loops.humScale / 0.976170838 * irGain;
            for (size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_NEAR (l[i], loops.hum[i] * gain, 1e-9) << humDb << " " << outDb << " at " << i;
                ASSERT_NEAR (r[i], loops.hum[(size_t) loops.frames + i] * gain, 1e-9) << humDb << " " << outDb << " at " << i;
            }
        }
}

TEST (Dl88Engine, NoisePositionStaysInsideATinyLoopWhateverTheStep)
{
    // Three frames played with a step of 4.5 frames per sample: a single wrap by one
    // loop length would leave the position past the end.
    const int16_t humFrames[6] { 1000, -2000, 3000, 500, 600, 700 };
    const int16_t hissFrames[6] {};
    DlnzHeader tiny;
    tiny.nativeRate = 4.5 * 48000.0;
    tiny.frames = 3;
    tiny.humScale = 1.0f / 32768.0f;
    tiny.hissScale = 1.0f / 32768.0f;
    tiny.hum = humFrames;
    tiny.hiss = hissFrames;

    auto p = plainParams();
    p.y_hum = true;
    p.y_humv = 0.0f;
    Unit u (48000.0, dlirLibrary(), tiny);
    std::vector<float> l (700, 0.0f), r (700, 0.0f);
    u.run (l, r, p, 2, 1.0f, 100);
    const double gain = tiny.humScale / 0.976170838 * dl88IrGain (48000.0);
    for (size_t i = 0; i < l.size(); ++i)
    {
        const double position = std::fmod (4.5 * (double) i, 3.0);
        const int j = (int) position, j1 = (j + 1) % 3;
        const double f = position - j;
        const double expected = (humFrames[j] + (humFrames[j1] - humFrames[j]) * f) * gain;
        ASSERT_NEAR (l[i], expected, 1e-7) << i;
        const double expectedRight = (humFrames[3 + j] + (humFrames[3 + j1] - humFrames[3 + j]) * f) * gain;
        ASSERT_NEAR (r[i], expectedRight, 1e-7) << i;
    }
    EXPECT_GE (u.e->noisePosition, 0.0);
    EXPECT_LT (u.e->noisePosition, 3.0);

    // A loop without frames adds nothing and its position never moves.
    DlnzHeader empty = tiny;
    empty.frames = 0;
    Unit none (48000.0, dlirLibrary(), empty);
    std::vector<float> l2 (512, 0.0f), r2 (512, 0.0f);
    none.run (l2, r2, p);
    for (float v : l2)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (none.e->noisePosition, 0.0);
}

TEST (Dl88Engine, LimiterHolds12dBOverToAbout0point375dBOver)
{
    auto p = plainParams();
    p.y_lim = true;
    const double irGain = dl88IrGain (48000.0);
    const double threshold = std::pow (10.0, -0.010997);
    struct Case { double overDb, settledOverDb; };
    for (const auto& c : { Case { 12.0, 12.0 / 32.0 }, Case { 24.0, 24.0 / 32.0 }, Case { -6.0, -6.0 } })
    {
        const float level = (float) (threshold * std::pow (10.0, c.overDb / 20.0) / irGain);
        Unit u (48000.0);
        const auto out = u.runLeft (std::vector<float> (48000, level), p);
        EXPECT_NEAR (20.0 * std::log10 (out.back() / threshold), c.settledOverDb, 0.01) << c.overDb;
        EXPECT_NEAR (u.e->gainReductionDb, c.overDb > 0.0 ? c.overDb - c.settledOverDb : 0.0, 0.01) << c.overDb;
    }
}

TEST (Dl88Engine, MeterShowsTheLimitedWetOutputNotTheMix)
{
    RackSlotState state;
    prepareSlotDelay (state, 48000.0);
    resetSlotEngines (state);
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::dl88);
    params.dl88 = plainParams();
    params.dl88.y_lim = true;
    params.dl88.y_in = 12.0f;
    params.mix = 0.0f;

    const float level = 0.9f;
    std::vector<float> l (4096, level), r = l, ramp (512, 1.0f);
    for (size_t start = 0; start < l.size(); start += 512)
    {
        float* ch[] { l.data() + start, r.data() + start };
        runSlotEngine (state, ch, 2, 512, params, ramp.data());
    }
    EXPECT_EQ (l.back(), level);   // mix 0: the dry signal
    const double threshold = std::pow (10.0, -0.010997);
    const double wet = level * std::pow (10.0, 12.0 / 20.0) * dl88IrGain (48000.0);
    const double limited = threshold * std::pow (wet / threshold, 1.0 / 32.0);
    EXPECT_NEAR (state.outputDb.load(), 20.0 * std::log10 (limited), 0.02);
    EXPECT_NEAR (state.inputDb.load(), 20.0 * std::log10 (level), 1e-4);
    EXPECT_NEAR (state.gainReduction.load(), 20.0 * std::log10 (wet / limited), 0.02);
}

TEST (Dl88Engine, AnEmptyLibraryConvolvesSilence)
{
    const DlirIndex empty {};
    auto p = plainParams();
    const auto input = noise (2048, 0.5f);
    for (float blend : { 1.0f, 0.25f })
    {
        p.y_blend = blend;
        Unit u (48000.0, empty, dl88NoiseLoops());
        EXPECT_GE (u.e->convolver.partitions(), 1);
        const auto out = u.runLeft (input, p);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR (out[i], (1.0f - blend) * input[i] * dl88IrGain (48000.0), 1e-6) << blend << " at " << i;
    }
}

TEST (Dl88Engine, ANonFiniteSampleRestartsTheStatesInsteadOfSilencingTheUnit)
{
    // Every stage off: only the shelves and the response hold the bad sample.
    auto p = plainParams();
    p.y_blend = 0.5f;
    p.y_hf = 6.0f;
    Unit u (48000.0);
    std::vector<float> bad (512, 0.1f), badRight (512, 0.1f);
    bad[100] = std::numeric_limits<float>::quiet_NaN();
    badRight[200] = std::numeric_limits<float>::infinity();
    u.run (bad, badRight, p);
    for (size_t i = 0; i < bad.size(); ++i)
        ASSERT_TRUE (std::isfinite (bad[i]) && std::isfinite (badRight[i])) << i;

    const auto tone = noise (4096, 0.3f, 5u);
    Unit fresh (48000.0);
    const auto a = u.runLeft (tone, p), b = fresh.runLeft (tone, p);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1e-6) << i;
}

TEST (Dl88Engine, ASwitchedStageTakesALoweredGainAtOnceAndStillGlidesARaisedOne)
{
    // Degrade, saturate, dirt or mono switched changes the wet path's level at once: a
    // lowered output (or input) comes with it at once, or the louder path a switch lets in
    // plays for milliseconds at the old, hot gain. A raised gain still glides up (10 ms),
    // over the memories of the old, quieter setting. Both channels carry the same signal,
    // so mono switched leaves the plain path's samples as they are: out = x x gains x the
    // rate's level constant.
    struct Case
    {
        float outBefore, outAfter;
        bool atOnce;
    };
    const double fs = 48000.0;
    const double k = dl88IrGain (fs);
    for (const auto c : { Case { 12.0f, -12.0f, true }, Case { -12.0f, 12.0f, false } })
    {
        Unit u (fs);
        auto p = plainParams();
        p.y_out = c.outBefore;
        auto first = noise (4096, 0.25f), second = noise (4096, 0.25f, 99u);
        auto firstRight = first;
        u.run (first, firstRight, p);
        p.y_out = c.outAfter;
        p.y_mono = true;
        const auto in = second;
        auto secondRight = second;
        u.run (second, secondRight, p);
        const double after = std::pow (10.0, c.outAfter / 20.0) * k, before = std::pow (10.0, c.outBefore / 20.0) * k;
        for (size_t i = 0; i < 64; ++i)
        {
            if (c.atOnce)
                ASSERT_NEAR (second[i], in[i] * after, 1.0e-5) << "sample " << i;
            else if (std::abs (in[i]) > 0.05f)
                ASSERT_LT (std::abs (second[i]), std::abs (in[i]) * 0.5 * (before + after)) << "sample " << i;
        }
    }
}

TEST (Dl88Engine, TheLimiterSwitchedOffHoldsWhileTheResponseStillPlaysTheAudioItLimited)
{
    // A hot input held down by the limiter, then the input lowered 42 dB, the output raised
    // 23 dB and the limiter switched off: the response still rings with the hot input for
    // its length, and under the raised output only the limiter keeps that tail near the
    // level either setting plays at.
    const double fs = 48000.0;
    Unit u (fs);
    auto hot = plainParams();
    hot.y_in = 20.0f;
    hot.y_out = -8.0f;
    hot.y_blend = 1.0f;
    hot.y_ir = 37;
    hot.y_lim = true;
    auto quiet = hot;
    quiet.y_in = -22.0f;
    quiet.y_out = 15.0f;
    quiet.y_lim = false;

    const size_t second = 48000, window = 14400;   // 300 ms
    auto before = noise (second, 0.5f), beforeRight = before;
    u.run (before, beforeRight, hot);
    auto after = noise (2 * second, 0.5f, 99u), afterRight = after;
    u.run (after, afterRight, quiet);

    const float steadyBefore = toneTest::peak (before, second - window, second);
    const float steadyAfter = toneTest::peak (after, 2 * second - window, 2 * second);
    const float transition = toneTest::peak (after, 0, window);
    EXPECT_LE (transition, 1.41f * std::max (steadyBefore, steadyAfter))
        << "steady before " << steadyBefore << ", after " << steadyAfter;
}

TEST (Dl88Engine, ASwitchedStageTakesALoweredMixAtOnce)
{
    // Saturate and degrade hold a hot input's wet near full scale; switched off, the wet
    // path passes the input's full 18 dB at once. A mix lowered from 96 % to 2 % with that
    // switch comes with it at once: on its 10 ms glide it weighed the louder wet at nearly
    // the old share for milliseconds.
    Unit u (48000.0);
    auto held = plainParams();
    held.y_in = 18.0f;
    held.y_sat = held.y_deg = true;
    auto open = held;
    open.y_sat = open.y_deg = false;

    auto before = noise (24000, 0.5f), beforeRight = before;
    u.run (before, beforeRight, held, 2, 0.96f);
    auto after = noise (24000, 0.5f, 99u), afterRight = after;
    u.run (after, afterRight, open, 2, 0.02f);
    EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 1.0);
}

TEST (Dl88Engine, ARaisedTiltRisesWithTheGainsUnderALoweredOutput)
{
    // The HF tilt raised 24 dB while the output falls as far: white noise holds most of its
    // peak above the shelf, so a tilt taken at once played the top octave at both changes'
    // sum over the old output for milliseconds. A raised tilt rises in 10 ms as a raised
    // gain does.
    Unit u (48000.0);
    auto before = plainParams();
    before.y_hf = -12.0f;
    before.y_out = 12.0f;
    auto after = before;
    after.y_hf = 12.0f;
    after.y_out = -12.0f;
    auto first = noise (24000, 0.25f), firstRight = first;
    u.run (first, firstRight, before);
    auto second = noise (24000, 0.25f, 99u), secondRight = second;
    u.run (second, secondRight, after);
    EXPECT_LT (toneTest::jumpOvershootDb (first, second, 4800), 1.0);
}

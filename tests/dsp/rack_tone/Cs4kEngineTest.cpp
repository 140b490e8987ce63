/*
 * Tests an engine that applies an input gain with phase flip, a second-order high-pass and a
 * first-order shelf, and can blend the result with the dry input. The steady response is computed
 * from the engine's own coefficients and confirmed with a measured tone. Other tests run several
 * blocks through one engine, because gain glides and filter state carry over between process
 * calls.
 */
#include "dsp/rack_tone/Cs4kEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    // Covers both filters and the input gain; 0.999852 is the magnitude cs4kInputGain gives at
    // j_in 0. The engine must be prepared first, since its coefficients and sample rate are read
    // here.
    double responseDb (const Cs4kEngine& e, double hz)
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / e.sampleRate);
        const auto hp = (e.hpB0 + e.hpB1 * z1 + e.hpB2 * z1 * z1) / (1.0 + e.hpA1 * z1 + e.hpA2 * z1 * z1);
        const auto sh = (e.shB0 + e.shB1 * z1) / (1.0 + e.shA1 * z1);
        return 20.0 * std::log10 (std::abs (hp * sh) * 0.999852);
    }

    // Engine and parameters persist between calls, so a test can change a setting and watch the
    // next block react. The input is taken by value and processed in place, which leaves the
    // caller's samples intact for comparison.
    struct Cs4kRun
    {
        Cs4kEngine engine;
        Cs4kParams params;
        float inPeak = 0, outPeak = 0;

        std::vector<float> process (std::vector<float> x, double fs = 48000.0)
        {
            std::vector<float> ramp (x.size(), 1.0f);
            float* ch[] { x.data() };
            engine.process (ch, 1, (int) x.size(), params, ramp.data(), fs, inPeak, outPeak, 1.0f);
            return x;
        }
    };
}

TEST (Cs4k, InputGain)
{
    Cs4kParams p;
    p.j_in = 0.0f;
    p.j_phase = false;
    EXPECT_DOUBLE_EQ (cs4kInputGain (p), 0.999852);
    p.j_phase = true;
    EXPECT_DOUBLE_EQ (cs4kInputGain (p), -0.999852);
    p.j_phase = false;
    p.j_in = 35.0f;
    EXPECT_DOUBLE_EQ (cs4kInputGain (p), 10.0 * 0.999852);
    p.j_in = -35.0f;
    EXPECT_DOUBLE_EQ (cs4kInputGain (p), 0.1 * 0.999852);
}

TEST (Cs4k, LowFrequencyResponseAt48k)
{
    Cs4kEngine e;
    e.prepare (48000.0);
    EXPECT_NEAR (responseDb (e, 2.0), -5.19, 0.02);
    EXPECT_NEAR (responseDb (e, 5.0), -0.78, 0.02);
    EXPECT_NEAR (responseDb (e, 20.0), -0.05, 0.02);
    EXPECT_NEAR (responseDb (e, 1000.0), 20.0 * std::log10 (0.999852), 1e-4);
    EXPECT_LT (responseDb (e, 0.01), -80.0);   // DC is removed

    // A measured 20 Hz tone agrees with the design.
    Cs4kRun r;
    r.params.j_in = 0.0f;
    std::vector<float> tone (96000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (2.0 * M_PI * 20.0 * (double) i / 48000.0);
    const auto out = r.process (tone);
    double a = 0, b = 0;
    // Skips the first second so that the start-up transient has died away; the other 48000 samples
    // hold 20 whole periods. The sums are energies, hence 10 * log10.
    for (size_t i = 48000; i < out.size(); ++i)
    {
        a += (double) out[i] * out[i];
        b += (double) tone[i] * tone[i];
    }
    EXPECT_NEAR (10.0 * std::log10 (a / b), -0.05, 0.02);
}

TEST (Cs4k, RateZeroDesignsFor48kOnceAndKeepsItsState)
{
    Cs4kEngine a, b;
    a.prepare (0.0);
    b.prepare (48000.0);
    EXPECT_EQ (a.hpB0, b.hpB0);
    EXPECT_EQ (a.shA1, b.shA1);
    EXPECT_EQ (a.sampleRate, 48000.0);

    Cs4kRun r;
    // The rate passed is 0 while the engine stores 48000. Taking that difference for a rate change
    // would reset the filters at each call.
    r.process (std::vector<float> (64, 0.5f), 0.0);
    const double state = r.engine.channel[0].hp1;
    ASSERT_NE (state, 0.0);
    r.process (std::vector<float> (1, 0.5f), 0.0);   // no re-prepare: the state carries on
    EXPECT_NE (r.engine.channel[0].hp1, 0.0);
    EXPECT_NE (r.engine.channel[0].hp1, state);
    EXPECT_FALSE (r.engine.firstBlock);
}

TEST (Cs4k, PhaseFlipsAtOnceOtherChangesGlideOver10ms)
{
    Cs4kRun r;
    r.params.j_in = 0.0f;
    r.process (std::vector<float> (4800, 0.25f));
    const double settled = r.engine.gain;
    EXPECT_DOUBLE_EQ (settled, 0.999852);

    r.params.j_phase = true;
    // One sample is enough to tell a jump from a glide: with a 10 ms time constant the gain would
    // have covered about 0.2 % of the way.
    r.process (std::vector<float> (1, 0.25f));
    EXPECT_NEAR (r.engine.gain, -0.999852, 1e-12);   // no glide through zero

    // +6 dB: 63 % of the way after 10 ms.
    r.params.j_phase = false;
    r.process (std::vector<float> (1, 0.25f));
    r.params.j_in = 6.0f;
    // 480 samples are 10 ms at 48 kHz, one time constant. Dividing by the full step makes the
    // expected 0.632 independent of the target gain.
    r.process (std::vector<float> (480, 0.25f));
    const double target = cs4kInputGain (r.params);
    EXPECT_NEAR ((r.engine.gain - settled) / (target - settled), 1.0 - std::exp (-1.0), 0.01);
}

TEST (Cs4k, NonFiniteStateIsClearedAfterTheBlock)
{
    Cs4kRun r;
    std::vector<float> bad (16, 0.1f);
    bad[3] = std::numeric_limits<float>::quiet_NaN();
    const auto out = r.process (bad);
    // Recovery is judged on the following block, because the state is cleared after the block that
    // held the NaN.
    EXPECT_EQ (out[3], 0.0f);
    EXPECT_EQ (r.engine.channel[0].hp1, 0.0);
    EXPECT_EQ (r.engine.channel[0].sh1, 0.0);
    EXPECT_TRUE (std::isfinite (r.process (std::vector<float> (16, 0.1f))[15]));
}

TEST (Cs4k, AJumpBetweenSettingsWhereDryAndFlippedWetCancelStaysNearBoth)
{
    // Flipped, at the mix 1 / (1 + gain) the wet cancels the dry at 1 kHz: both settings
    // play far below the input. The mix and the gain glide on one curve, so the moments of
    // the jump are blends of the two settings' outputs; on curves of their own they
    // weighed the dry and the wet in proportions neither setting has.
    constexpr size_t half = 24000;
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    Cs4kEngine engine;
    Cs4kParams p;
    p.j_phase = true;
    std::vector<float> out[2];
    const float inputDb[2] { -12.0f, 12.0f };
    for (int side = 0; side < 2; ++side)
    {
        p.j_in = inputDb[side];
        // With gain g the dry part weighs 1 - mix = g / (1 + g), and the flipped wet part mix * g,
        // the same amount with opposite sign.
        const float mix = (float) (1.0 / (1.0 + std::abs (cs4kInputGain (p))));
        std::vector<float> x (half);
        for (size_t i = 0; i < half; ++i)
            x[i] = 0.2f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) (i + side * half) / 48000.0);
        std::vector<float> ramp (512, 1.0f);
        float inPeak = 0.0f, outPeak = 0.0f;
        for (size_t start = 0; start < half; start += 512)
        {
            float* ch[] { x.data() + start };
            engine.process (ch, 1, (int) std::min<size_t> (512, half - start), p, ramp.data(), 48000.0, inPeak, outPeak, mix);
        }
        out[side] = x;
    }
    const float steady = std::max (peak (out[0], half - 4800, half), peak (out[1], half - 4800, half));
    // Without real cancellation steady would be large, and the limit below, which scales with it,
    // would prove nothing.
    ASSERT_LT (steady, 0.2f * 0.01f);   // the settings do cancel
    EXPECT_LE (peak (out[1], 0, 2400), 2.0f * steady + 1.0e-6f) << "steady " << steady;
}

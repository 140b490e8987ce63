/*
 * Pins the Mg4 tables to known values, then drives the engine from its control targets up to whole
 * blocks of audio. The table and target tests read numbers directly, calling prepare and then
 * setTargets with no audio. The audio tests push 512-sample stereo blocks through process by way
 * of a small helper. Filter and coupling state lives in the engine between blocks, so recovery and
 * decay are judged over a run of calls on one engine.
 */
#include "dsp/rack_tone/Mg4Engine.h"
#include "ToneTestSupport.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Mg4Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace toneHarness
{
    // Shared with the test harness: the count is zeroed before the flag goes up, and the flag
    // comes down before any expectation runs, so only the engine call in between is counted.
    extern std::atomic<bool> countAllocations;
    extern std::atomic<long> allocations;
}

namespace
{
    struct Block
    {
        std::vector<float> left, right, ramp;
        explicit Block (float value) : left (512, value), right (512, value), ramp (512, 1.0f) {}

        // Processing is in place: afterwards left and right hold the output, so a caller that
        // needs a known input builds a new Block for each call.
        void run (Mg4Engine& e, const Mg4Params& p, double fs)
        {
            float* ch[] { left.data(), right.data() };
            float inPeak = 0, outPeak = 0;
            e.process (ch, 2, 512, p, ramp.data(), fs, inPeak, outPeak, 1.0f);
        }
    };
}

TEST (Mg4Tables, AnchorsOfTheGeneratedTables)
{
    EXPECT_DOUBLE_EQ (mg4TrimTaper[0], -44.5922046);
    EXPECT_DOUBLE_EQ (mg4TrimTaper[50], -17.2731833);
    EXPECT_DOUBLE_EQ (mg4TrimTaper[100], 0.0);
    // Strictly rising, so a higher trim position always means less attenuation.
    for (int i = 0; i < 100; ++i)
        ASSERT_LT (mg4TrimTaper[i], mg4TrimTaper[i + 1]) << i;
    EXPECT_NEAR (mg4TrimDb (0.0), -44.5922046, 1e-12);
    EXPECT_NEAR (mg4TrimDb (0.5), -17.2731833, 1e-12);
    EXPECT_NEAR (mg4TrimDb (1.0), 0.0, 1e-12);

    const double direct[5] { 0.9884, 1.5922, 2.0107, 2.3216, 2.6794 };
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ (mg4AggWeights[i][0], direct[i]);

    EXPECT_DOUBLE_EQ (mg4BandKnots[18], 0.45);
    EXPECT_DOUBLE_EQ (mg4BandKnots[38], 0.55);
    EXPECT_DOUBLE_EQ (mg4BandKnots[56], 1.0);

    // The taps sum to the kernel's gain at DC, so 1 means a constant level passes unchanged.
    double dc = 0.0;
    for (int i = 0; i < 48; ++i)
        dc += mg4OutputKernel[i];
    EXPECT_NEAR (dc, 1.0, 1e-12);
    // Mirror symmetry about tap 12 makes the kernel linear phase, with a delay of 12 samples at
    // the rate it runs at.
    for (int i = 1; i <= 12; ++i)
        ASSERT_EQ (mg4OutputKernel[12 - i], mg4OutputKernel[12 + i]);
    // Only taps 0 to 24 carry the response; the rest of the 48 are padding.
    for (int i = 25; i < 48; ++i)
        ASSERT_EQ (mg4OutputKernel[i], 0.0);
}

TEST (Mg4Engine, DriveTrimAndBlendSettings)
{
    EXPECT_EQ (mg4DriveFactor (0.5, 0.0), 1.0);

    Mg4Engine e;
    e.prepare (48000.0);
    Mg4Params p;
    // Trim at the top of its taper is 0 dB, so with g_out at 0 the output gain target is exactly
    // 1.
    p.g_trim = 1.0f;
    p.g_out = 0.0f;
    p.g_bl = 0.0f;
    e.setTargets (p);
    EXPECT_DOUBLE_EQ (e.target[Mg4Engine::outGain], 1.0);
    EXPECT_EQ (e.target[Mg4Engine::blend], 0.0);
    EXPECT_EQ (e.banks[6].targetWeights[0], 1.0);
    for (size_t i = 1; i < e.banks[6].targetWeights.size(); ++i)
        EXPECT_EQ (e.banks[6].targetWeights[i], 0.0);
    p.g_trim = 0.0f;
    e.setTargets (p);
    // The tolerance covers the rounded figure: the taper's first entry is -44.5922, 0.0022 from
    // -44.59.
    EXPECT_NEAR (20.0 * std::log10 (e.target[Mg4Engine::outGain]), -44.59, 0.005);
}

TEST (Mg4Engine, RatesAndLatency)
{
    // A rate of 0 must behave as 44.1 kHz does, with factor 4 and latency 59.
    const struct { double fs; int factor, latency; } cases[] { { 0.0, 4, 59 }, { 44100.0, 4, 59 }, { 96000.0, 2, 55 }, { 192000.0, 2, 55 } };
    for (const auto& c : cases)
    {
        Mg4Engine e;
        e.prepare (c.fs);
        EXPECT_EQ (e.factor, c.factor);
        EXPECT_EQ (e.latency, c.latency);
        // The rack's latency lookup has to agree with the engine's own figure, or the two would
        // drift apart unnoticed.
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::mg4, c.fs, Sx1Params {}), c.latency);
    }
}

TEST (Mg4Engine, ANonFiniteInputRePreparesWithoutAllocatingAndNeverSticks)
{
    auto e = std::make_unique<Mg4Engine>();
    Mg4Params p;
    // Both blocks are built before counting starts, since their vectors allocate; the tone block
    // also gets the engine's first-time setup out of the way.
    Block tone (0.1f), bad (std::numeric_limits<float>::quiet_NaN());
    tone.run (*e, p, 48000.0);
    toneHarness::allocations = 0;
    toneHarness::countAllocations = true;
    bad.run (*e, p, 48000.0);
    toneHarness::countAllocations = false;
    EXPECT_EQ (toneHarness::allocations.load(), 0);
    // Checked straight after the bad block: the state must already be finite when that same call
    // returns.
    EXPECT_TRUE (std::isfinite (e->channel[0].dcZ));
    for (int i = 0; i < 20; ++i)
    {
        Block b (0.1f);
        b.run (*e, p, 48000.0);
        // Only the last of 20 blocks is judged, which gives the engine about 200 ms at 48 kHz to
        // recover.
        if (i == 19)
            for (float v : b.left)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 1.0f);
    }
}

TEST (Mg4Engine, ExtremeSettingsUnderLoudNoiseStayBoundedAndFallSilent)
{
    // Noise at 15 (+24 dB full scale) into every corner of the drive and the equaliser: the
    // tube stage's cubic turns back beyond its peak, and read past it the stage grew as the
    // cube of the drive (3e16 out of an input of 15). Held at its peak it limits, so the
    // output stays within the gain the bands and the output stage can add.
    struct Corner
    {
        float in, cal, agg, tc, bl, band, out;
    };
    const Corner corners[] {
        { 20.0f, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f, 20.0f }, { 20.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 20.0f },
        { 20.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 20.0f }, { 20.0f, 1.0f, 0.5f, 1.0f, 1.0f, 1.0f, 20.0f },
        { 20.0f, 1.0f, 0.5f, 0.5f, 0.5f, 1.0f, 20.0f }, { -20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -20.0f },
    };
    for (const auto& c : corners)
        for (bool shifts : { false, true })
        {
            Mg4Params p;
            p.g_in = c.in;
            p.g_cal = c.cal;
            p.g_agg = c.agg;
            p.g_tc = c.tc;
            p.g_bl = c.bl;
            p.g_low = p.g_mid = p.g_high = p.g_air = c.band;
            p.g_lsh = p.g_msh = p.g_hsh = p.g_ash = shifts;
            p.g_out = c.out;
            p.g_trim = 1.0f;
            // A new engine for each combination keeps one corner's leftover state out of the next.
            auto e = std::make_unique<Mg4Engine>();
            const auto loud = toneTest::noise (48000, 15.0f, 3);
            float peak = 0.0f;
            // Only whole blocks are run: 93 of them, 47616 of the 48000 samples.
            for (size_t start = 0; start + 512 <= loud.size(); start += 512)
            {
                Block b (0.0f);
                std::copy (loud.begin() + (long) start, loud.begin() + (long) start + 512, b.left.begin());
                std::copy (loud.begin() + (long) start, loud.begin() + (long) start + 512, b.right.begin());
                b.run (*e, p, 48000.0);
                for (float v : b.left)
                {
                    // Needed before the peak is taken: std::max (peak, NaN) returns peak, so a NaN
                    // would otherwise vanish from the result.
                    ASSERT_TRUE (std::isfinite (v)) << c.in << " " << c.cal;
                    peak = std::max (peak, std::abs (v));
                }
            }
            EXPECT_LT (peak, 1000.0f) << "in " << c.in << " cal " << c.cal << " agg " << c.agg << " tc " << c.tc << " blend "
                                      << c.bl << " bands " << c.band << " shifts " << shifts;
            // Silence: the output coupling (half a second's time constant) lets go of the
            // offset the loud asymmetric clipping left within five seconds.
            float tail = 0.0f;
            // 94 blocks are about one second at 48 kHz. The tail is taken from the fifth second
            // only, by when a half-second time constant has run eight times and shrunk an offset
            // to about 0.0003 of its size.
            for (int i = 0; i < 94 * 5; ++i)
            {
                Block b (0.0f);
                b.run (*e, p, 48000.0);
                if (i >= 94 * 4)
                    for (float v : b.left)
                        tail = std::max (tail, std::abs (v));
            }
            EXPECT_LT (tail, 1.0e-4f) << "in " << c.in << " cal " << c.cal;
        }
}

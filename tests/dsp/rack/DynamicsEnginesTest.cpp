// What the RMS 160, Tube 1B, SK-1 and GB-4K share: they run at every host rate, survive
// infinite, NaN and huge input and play normally in the next block, start clean after a
// kind change or a "Rack Zero Delay" switch, fall back to defaults for non-finite
// settings and never allocate or lock on the audio thread.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
    /** Each kind with settings that make it work hard. */
    RackSlotParams workingParams (int kind)
    {
        auto p = paramsFor (kind);
        switch (kind)
        {
            case ModuleKind::rms160Compressor: p.threshold = -40.0f; p.rms160.r_sc = true; break;
            case ModuleKind::tube1b:           p.tube1b.t_thr = 0.7f; p.tube1b.t_mode = 1; p.tube1b.t_lc = 2; break;
            case ModuleKind::sk1:              p.sk1.n_sat = 0.8f; p.sk1.n_type = 0; break;
            case ModuleKind::gb4k:             p.gb4k.b_thr = -5.0f; p.gb4k.b_scf = 0.5f; break;
            default: break;
        }
        return p;
    }

    void fillProgram (Block& b, double rate, size_t start = 0)
    {
        fillSine (b.left, 0.5, 220.0, rate, start);
        fillSine (b.right, 0.3, 3100.0, rate, start);
    }

    class DynamicsEngines : public ::testing::TestWithParam<int> {};
}

TEST_P (DynamicsEngines, RunAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto bay = preparedBay (rate);
        const auto p = workingParams (GetParam());
        double level = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            Block b (1024);
            fillProgram (b, rate, (size_t) k * 1024);
            b.run (*bay, p);
            ASSERT_TRUE (allFinite (b.left) && allFinite (b.right)) << rate;
            level = peakOf (b.left);
        }
        EXPECT_GT (level, 0.01) << rate;
        EXPECT_LT (level, 4.0) << rate;
        EXPECT_TRUE (std::isfinite (bay->gainReduction.load()));
        EXPECT_GE (bay->gainReduction.load(), 0.0f);

        // The bay's rate changes under it (a new host rate before the processor prepares):
        // the engine follows without a glitch in finiteness.
        bay->sampleRate = rate == 48000.0 ? 96000.0 : 48000.0;
        Block b (1024);
        fillProgram (b, bay->sampleRate);
        b.run (*bay, p);
        ASSERT_TRUE (allFinite (b.left)) << rate;
    }
}

TEST_P (DynamicsEngines, ExtremeInputStaysFiniteAndTheNextBlockPlays)
{
    for (int channels : { 1, 2, -2 })   // -2: stereo, huge but finite samples only
    {
        auto bay = preparedBay (48000.0);
        const auto p = workingParams (GetParam());
        Block bad (2048);
        fillExtremes (bad.left);
        fillExtremes (bad.right);
        if (channels < 0)
        {
            for (size_t i = 0; i < bad.left.size(); ++i)
                bad.left[i] = bad.right[i] = i % 2 == 0 ? 1.0e30f : -3.0e38f;
            channels = 2;
        }
        bad.run (*bay, p, channels);
        ASSERT_TRUE (allFinite (bad.left) && (channels == 1 || allFinite (bad.right))) << channels;

        Block good (4096);
        fillProgram (good, 48000.0);
        good.run (*bay, p, channels);
        ASSERT_TRUE (allFinite (good.left) && allFinite (good.right)) << channels;
        const double level = peakOf (good.left, 2048);
        EXPECT_GT (level, 0.5 * 0.01) << channels;   // heard again, at most some 40 dB down
        EXPECT_LT (level, 4.0) << channels;
        EXPECT_TRUE (std::isfinite (bay->gainReduction.load()));
        EXPECT_TRUE (std::isfinite (bay->outputDb.load()));
    }
}

TEST_P (DynamicsEngines, KindChangeAndRackZeroSwitchStartFromSilence)
{
    auto bay = preparedBay (48000.0);
    auto p = workingParams (GetParam());
    Block loud (4096);
    fillProgram (loud, 48000.0);
    loud.run (*bay, p);

    // A kind change resets the bay: silence in is silence out at once, no tail.
    resetSlotEngines (*bay);
    Block quiet (1024);
    quiet.run (*bay, p);
    EXPECT_EQ (peakOf (quiet.left) + peakOf (quiet.right), 0.0);
    EXPECT_EQ (bay->gainReduction.load(), 0.0f);

    // So does a switch of "Rack Zero Delay", either way.
    for (bool zero : { true, false })
    {
        loud.run (*bay, p);
        p.zeroLatency = zero;
        Block after (1024);
        after.run (*bay, p);
        EXPECT_EQ (peakOf (after.left) + peakOf (after.right), 0.0) << zero;
        EXPECT_EQ (bay->zeroLatencyMode, zero);
    }
}

TEST_P (DynamicsEngines, NonFiniteSettingsFallBackToTheDefaults)
{
    const int kind = GetParam();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto broken = paramsFor (kind);
    broken.threshold = broken.makeup = broken.mix = nan;
    broken.rms160.compAmount = nan;
    broken.tube1b.t_thr = broken.tube1b.t_ratio = broken.tube1b.t_att = broken.tube1b.t_rel = broken.tube1b.t_gain = nan;
    broken.sk1.n_sat = std::numeric_limits<float>::infinity();
    broken.gb4k.b_thr = broken.gb4k.b_makeup = broken.gb4k.b_scf = nan;
    auto defaults = paramsFor (kind);
    if (kind == ModuleKind::rms160Compressor)
    {
        defaults.threshold = -27.0f;   // the RMS 160's own threshold default
        defaults.rms160.compAmount = Rms160Params {}.compAmount;
    }

    Block a (4096), b (4096);
    fillProgram (a, 48000.0);
    fillProgram (b, 48000.0);
    auto bayA = preparedBay (48000.0), bayB = preparedBay (48000.0);
    a.run (*bayA, broken);
    b.run (*bayB, defaults);
    ASSERT_TRUE (allFinite (a.left));
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST_P (DynamicsEngines, ProcessNeitherAllocatesNorLocks)
{
    auto bay = preparedBay (44100.0);
    auto p = workingParams (GetParam());
    Block b (512);
    fillProgram (b, 44100.0);

    RealTimeProbe::start();
    b.run (*bay, p);
    bay->sampleRate = 96000.0;
    b.run (*bay, p);
    p.zeroLatency = true;
    b.run (*bay, p);
    RealTimeProbe::stop();
    EXPECT_EQ (RealTimeProbe::allocations(), 0);
    EXPECT_EQ (RealTimeProbe::locks(), 0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, DynamicsEngines, ::testing::Values (ModuleKind::rms160Compressor, ModuleKind::tube1b,
                                                                   ModuleKind::sk1, ModuleKind::gb4k),
                          [] (const auto& info) { return std::string (moduleKindChoiceText (info.param)).substr (0, 4) == "RMS "
                                                             ? std::string ("Rms160") : std::string ("Kind") + std::to_string (info.param); });

#include "FittedBay.h"

#include "dsp/rack/SlotDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    struct Block
    {
        std::vector<float> left, right, ramp;

        explicit Block (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value), ramp ((size_t) n, 1.0f) {}

        void run (RackSlotState& state, const RackSlotParams& params)
        {
            float* channels[] { left.data(), right.data() };
            runSlotEngine (state, channels, 2, (int) left.size(), params, ramp.data());
        }
    };

    RackSlotParams paramsFor (int kind)
    {
        RackSlotParams p;
        defaultSlotParams (p);
        p.engineType = moduleKindToDspType (kind);
        return p;
    }
}

TEST (SlotDispatch, RackZeroChangeResetsTheBayAndIsRemembered)
{
    RackSlotState state;
    auto p = paramsFor (1);
    Block loud (4800, 0.9f);
    loud.run (state, p);
    ASSERT_LT (state.channelComp.envelope, -1.0f);
    state.dualReduction[0] = 4.0f;

    // The flag changes: the bay starts over from silence, even on a plain compressor.
    p.zeroLatency = true;
    Block quiet (1);
    quiet.run (state, p);
    EXPECT_TRUE (state.zeroLatencyMode);
    EXPECT_EQ (state.channelComp.envelope, 0.0f);
    EXPECT_EQ (state.dualReduction[0], 4.0f);   // the Dual Comp readouts are not meters of this bay's reset

    // No change: nothing is reset.
    loud.run (state, p);
    const float envelope = state.channelComp.envelope;
    quiet.run (state, p);
    EXPECT_LT (state.channelComp.envelope, envelope + 0.5f);
    EXPECT_LT (state.channelComp.envelope, -1.0f);
}

namespace
{
    /** Noise peaking at `level`: a second of the jump tests' input, scaled. */
    std::vector<float> loudNoise (unsigned seed, float level)
    {
        auto noise = fittedtest::jumpNoise (seed);
        for (auto& v : noise)
            v *= 2.0f * level;
        return noise;
    }
}

// Compressors holding noise far over full scale down at their defaults, while "Rack Zero
// Delay" changes: the change restarts the bay, and the units whose detectors it cleared
// passed the program at full makeup until their attack caught up (the XC-8 some 11 dB
// over both steady levels, the STARDRIFT 9 dB, the Dual Comp 7.6 dB). The XC-8 also cleared
// the levels put back, taking the reset's unprepared filters for a new rate. The first
// 100 ms after the change now peak within 6 dB of the larger steady peak.
TEST (SlotDispatch, ARackZeroRestartKeepsTheCompressorsHoldingLoudNoiseDown)
{
    for (int kind : { (int) ModuleKind::xc8, (int) ModuleKind::stardrift, (int) ModuleKind::dualComp, (int) ModuleKind::vodidu,
                      (int) ModuleKind::gb4k })
    {
        fittedtest::Bay bay (kind);
        const auto noise = loudNoise (7, 30.0f);
        const auto jump = fittedtest::jumpPeaks (bay, noise, false, true, [&bay] (bool zero) { bay.params.zeroLatency = zero; });
        EXPECT_LE (jump.transition, 2.0 * std::max (jump.before, jump.after))
            << moduleKindChoiceText (kind) << ": before " << jump.before << ", after " << jump.after << ", transition "
            << jump.transition;
    }
}

// The GB-4K and VODIDU started by a kind change inside noise peaking at +66 dBFS: from
// rest, the GB-4K passed the program's first milliseconds at full makeup before its attack
// caught up (45 dB over its steady peak), and the VODIDU's first unreduced samples charged
// its colour stage's emphasis, which swelled some 40 ms later (15 dB). They now take the
// program's reduction at once; a start on silence stays silent. Measured from the first
// sample the detector reads: the GB-4K's band limiting rings ahead of its delayed path,
// under the IN fade that brings a new kind in.
TEST (SlotDispatch, AKindStartedInsideLoudNoiseIsReducedFromItsFirstBlock)
{
    for (int kind : { (int) ModuleKind::gb4k, (int) ModuleKind::vodidu })
    {
        SCOPED_TRACE (moduleKindChoiceText (kind));
        fittedtest::Bay bay (kind);
        Block silence (512);
        resetSlotEngines (*bay.state);
        settleSlotEnginesOnStart (*bay.state);
        silence.run (*bay.state, bay.params);
        EXPECT_EQ (fittedtest::peakOf (silence.left), 0.0);

        resetSlotEngines (*bay.state);
        settleSlotEnginesOnStart (*bay.state);
        auto left = loudNoise (11, 2000.0f), right = left;
        std::reverse (right.begin(), right.end());
        bay.run (left, right);
        const double steady = std::max (fittedtest::peakOf (left, 36000), fittedtest::peakOf (right, 36000));
        const size_t read = kind == ModuleKind::gb4k ? (size_t) bay.state->gb4k.latency : 0;
        left.resize (4800);
        right.resize (4800);
        const double start = std::max (fittedtest::peakOf (left, read), fittedtest::peakOf (right, read));
        EXPECT_LE (start, 2.0 * steady) << "start " << start << ", steady " << steady;
    }
}

TEST (SlotDispatch, OutOfRangeEngineTypesRunTheNearestCompressorMode)
{
    // VARI-MU's DC blocker makes a constant input die away; the VCA leaves it alone.
    for (const auto& [type, decays] : { std::pair { 41, true }, std::pair { 3, true }, std::pair { -1, false }, std::pair { 0, false } })
    {
        RackSlotState state;
        auto p = paramsFor (1);
        p.engineType = EngineType (type);
        p.threshold = 0.0f;
        Block b (48000, 0.01f);
        b.run (state, p);
        if (decays)
            EXPECT_LT (std::abs (b.left.back()), 1e-4f) << type;
        else
            EXPECT_FLOAT_EQ (b.left.back(), 0.01f) << type;
    }
}

TEST (SlotDispatch, KindsWithoutAnEngineYetPassTheirAudio)
{
    for (int kind = ModuleKind::rms160Compressor; kind <= lastModuleKind; ++kind)
    {
        // Kinds whose engines are part of the bay have tests of their own.
        static constexpr int built[] { ModuleKind::rms160Compressor, ModuleKind::tube1b, ModuleKind::sk1, ModuleKind::gb4k,
                                         ModuleKind::opto2a, ModuleKind::fet76, ModuleKind::tl17, ModuleKind::fc670,
                                         ModuleKind::dualComp, ModuleKind::stardrift, ModuleKind::vodidu, ModuleKind::xc8,
                                         ModuleKind::nv73, ModuleKind::cs4k, ModuleKind::pq1a,
                                         ModuleKind::rm1, ModuleKind::tp610, ModuleKind::mg4, ModuleKind::sx1, ModuleKind::cx3,
                                         ModuleKind::bt2, ModuleKind::hg2, ModuleKind::ax102, ModuleKind::hx69,
                                         ModuleKind::mq4, ModuleKind::fr4, ModuleKind::tb252, ModuleKind::vs212, ModuleKind::te2,
                                         ModuleKind::ar4, ModuleKind::px5, ModuleKind::dl88, ModuleKind::ox15 };   // the tone kinds: tests/dsp/rack_tone
        if (std::find (std::begin (built), std::end (built), kind) != std::end (built))
            continue;
        RackSlotState state;
        state.gainReduction = 5.0f;
        Block b (256);
        for (size_t i = 0; i < b.left.size(); ++i)
        {
            b.left[i] = 0.25f * (float) std::sin (0.1 * (double) i);
            b.right[i] = -0.5f * b.left[i];
        }
        const auto left = b.left, right = b.right;
        b.run (state, paramsFor (kind));
        EXPECT_EQ (b.left, left) << kind;
        EXPECT_EQ (b.right, right) << kind;
        EXPECT_EQ (state.gainReduction.load(), 0.0f) << kind;
        EXPECT_NEAR (state.inputDb.load(), 20.0f * std::log10 (0.25f), 0.01f) << kind;
        EXPECT_NEAR (state.outputDb.load(), state.inputDb.load(), 1e-6f) << kind;
    }
}

TEST (SlotDispatch, SilenceReadsMinus180)
{
    for (int kind : { ModuleKind::compressor, ModuleKind::fetCompressor, ModuleKind::optoCompressor,
                      ModuleKind::variMuCompressor, ModuleKind::nv73, ModuleKind::pq1a, ModuleKind::cm5511 })
    {
        RackSlotState state;
        Block b (512);
        b.run (state, paramsFor (kind));
        for (float v : b.left)
            ASSERT_EQ (v, 0.0f);
        EXPECT_FLOAT_EQ (state.inputDb.load(), -180.0f) << kind;
        EXPECT_FLOAT_EQ (state.outputDb.load(), -180.0f) << kind;
        EXPECT_EQ (state.gainReduction.load(), 0.0f) << kind;
    }
}

TEST (SlotDispatch, ConstructionAndResetMeters)
{
    RackSlotState state;
    EXPECT_EQ (state.gainReduction.load(), 0.0f);
    EXPECT_EQ (state.inputDb.load(), -120.0f);
    EXPECT_EQ (state.outputDb.load(), -120.0f);
    EXPECT_EQ (state.sampleRate, 48000.0);
    EXPECT_FALSE (state.zeroLatencyMode);

    state.gainReduction = 3.0f;
    state.inputDb = -4.0f;
    state.outputDb = -5.0f;
    state.dualReduction[1] = 2.0f;
    resetSlotEngines (state);
    EXPECT_EQ (state.gainReduction.load(), 0.0f);
    EXPECT_EQ (state.inputDb.load(), -120.0f);
    EXPECT_EQ (state.outputDb.load(), -120.0f);
    EXPECT_EQ (state.dualReduction[1], 2.0f);
}

// The dynamic global blocks inside the audio road: renders with unmask, resonance control
// and the zero-latency split on match the engines run alone, mode switches wait for both
// instances to settle without a click, and the split's gain maps follow the bands.

#include "RenderHelpers.h"

#include "processor/BandStage.h"
#include "processor/ModulationServices.h"
#include "processor/PhaseModeServices.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;

    // Uniform noise within plus or minus amplitude. The fixed seed makes it repeatable, so a
    // render and its reference can be fed the same samples, and different seeds give unrelated
    // channels.
    std::vector<float> noiseChannel (int n, unsigned seed, float amplitude)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> d (-amplitude, amplitude);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = d (rng);
        return v;
    }

    /** Tones at 2.5 and 6 kHz over quiet noise, different in the two channels. */
    Signal harshMaterial (int n)
    {
        Signal x { noiseChannel (n, 1, 0.02f), noiseChannel (n, 2, 0.02f) };
        for (int i = 0; i < n; ++i)
        {
            const double t = i / fs;
            // Peaks of 0.3 and 0.2 stand far above noise of at most 0.02, which gives the engines
            // something clear to act on.
            x[0][(size_t) i] += (float) (0.3 * std::sin (2.0 * M_PI * 2500.0 * t));
            x[1][(size_t) i] += (float) (0.2 * std::sin (2.0 * M_PI * 6000.0 * t + 1.0));
        }
        return x;
    }

    /** A stereo processor with an enabled stereo side-chain bus. */
    std::unique_ptr<TAVIAudioProcessor> makeSideChainProcessor()
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // The layout has to be accepted before prepareToPlay, so that the preparation already sees
        // the side-chain bus. Throwing makes the calling test fail instead of rendering without
        // one.
        if (! p->setBusesLayout (layout))
            throw std::runtime_error ("no side-chain layout");
        p->prepareToPlay (fs, block);
        return p;
    }

    /** Renders main (2 channels) with a 2-channel side chain through processBlock. */
    Signal processWithSideChain (TAVIAudioProcessor& p, const Signal& main, const Signal& sc, int blockSize)
    {
        Signal out = main;
        juce::MidiBuffer midi;
        const int n = (int) main[0].size();
        for (int start = 0; start < n; start += blockSize)
        {
            const int m = std::min (blockSize, n - start);
            // JUCE places the input buses one after the other: channels 0 and 1 carry the main
            // signal, 2 and 3 the side chain. The output comes back in place in the first two.
            juce::AudioBuffer<float> buffer (4, m);
            for (int c = 0; c < 2; ++c)
            {
                buffer.copyFrom (c, 0, main[(size_t) c].data() + start, m);
                buffer.copyFrom (c + 2, 0, sc[(size_t) c].data() + start, m);
            }
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + m, out[(size_t) c].data() + start);
        }
        return out;
    }

    // Root mean square of n samples; n must be above zero because the sum is divided by it.
    double rms (const float* x, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / n);
    }

    // Largest absolute difference over the channels of a, starting at sample from. Only a's sizes
    // bound the loops, so b must have at least as many channels and samples.
    double maxDifference (const Signal& a, const Signal& b, size_t from = 0)
    {
        double m = 0.0;
        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = from; i < a[c].size(); ++i)
                m = std::max (m, (double) std::abs (a[c][i] - b[c][i]));
        return m;
    }

    /** The largest second difference: a step or kink stands far out of a smooth signal's. */
    double largestCurvature (const std::vector<float>& x, size_t from, size_t to)
    {
        double m = 0.0;
        // Both neighbours are read, so the first and last samples are left out. A straight ramp
        // gives 0, while the step 0, 0, 1 gives 1.
        for (size_t i = std::max<size_t> (from, 1); i + 1 < to; ++i)
            m = std::max (m, (double) std::abs (x[i + 1] - 2.0f * x[i] + x[i - 1]));
        return m;
    }
}

//==============================================================================
TEST (GlobalBlocks, ResonanceRenderMatchesTheEngineAlone)
{
    auto p = makeProcessor (fs, block);
    set (*p, "res_on", 1.0f);
    set (*p, "res_amount", 80.0f);
    const auto in = harshMaterial (48000);
    const auto out = process (*p, in, block);

    ResonanceControl alone;
    // The timing and range given here have to equal what the processor uses with those parameters
    // left untouched; only the amount is set, 80 percent there and 0.8 here.
    alone.prepare (fs);
    alone.setTiming (true, 5.0f, 80.0f);
    alone.setRange (20.0f, 20000.0f);
    auto expect = in;
    // Pieces of 300 samples against the processor's 512: the match also requires that the engine's
    // result does not depend on the block size.
    for (int start = 0; start < 48000; start += 300)
    {
        float* ch[2] { expect[0].data() + start, expect[1].data() + start };
        alone.process (ch, 2, std::min (300, 48000 - start), 0.8f);
    }
    // Without a real cut both signals would simply equal the input, and the comparison below would
    // prove nothing.
    EXPECT_GT (alone.deepestCutDb(), 3.0f);
    EXPECT_LT (maxDifference (out, expect), 5.0e-5);   // float rounding of the road's unity gains
    EXPECT_NEAR (resonanceReduction (*p), alone.deepestCutDb(), 1.0e-4);
}

TEST (GlobalBlocks, UnmaskRenderMatchesTheEngineAlone)
{
    auto p = makeSideChainProcessor();
    set (*p, "mask_on", 1.0f);
    set (*p, "mask_amount", 70.0f);
    const Signal main { noiseChannel (48000, 1, 0.4f), noiseChannel (48000, 2, 0.4f) };
    // The tones go into the side chain and plain noise into the main signal, so the dips follow
    // from the side chain.
    const auto sc = harshMaterial (48000);
    const auto out = processWithSideChain (*p, main, sc, block);

    Unmask alone;
    alone.prepare (fs);
    alone.setTiming (true, 10.0f, 150.0f);
    alone.setRange (20.0f, 20000.0f);
    auto expect = main;
    // 48000 is not a multiple of 256, so the last piece has 128 samples; std::min keeps the
    // pointers inside the signal.
    for (int start = 0; start < 48000; start += 256)
    {
        float* ch[2] { expect[0].data() + start, expect[1].data() + start };
        const float* side[2] { sc[0].data() + start, sc[1].data() + start };
        alone.process (ch, 2, std::min (256, 48000 - start), side, 2, 0.7f);
    }
    EXPECT_GT (alone.deepestDipDb(), 3.0f);
    EXPECT_LT (maxDifference (out, expect), 1.0e-5);
    EXPECT_NEAR (unmaskReduction (*p), alone.deepestDipDb(), 1.0e-4);
}

TEST (GlobalBlocks, ZeroLatencySplitRenderMatchesTheBankAlone)
{
    auto p = makeProcessor (fs, block);
    set (*p, "tt_on", 1.0f);
    set (*p, "tt_out_t", -12.0f);
    set (*p, "tt_sep", 70.0f);
    // The engine switch fades out, holds silence and fades back in first.
    process (*p, silence (2, 8192), block);
    // The comparison is valid only once the switch is complete: the split must be active in its
    // zero-latency form and no reconfiguration may be running.
    ASSERT_TRUE (ProcessorTestHook::road (*p).ttActive && ProcessorTestHook::road (*p).ttZeroLatency);
    ASSERT_EQ (ProcessorTestHook::road (*p).reconfigState, 0);

    // The silence has already run through the processor's bank. Resetting it gives both banks the
    // same starting state.
    ProcessorTestHook::transientBank (*p).reset();
    TransientSplitBank alone;
    alone.prepare (fs);
    const auto in = harshMaterial (24000);
    const auto out = process (*p, in, block);

    // Percentages become fractions and decibels become factors: 70 gives 0.7, and -12 dB gives
    // 10^(-0.6), about 0.25. The remaining values have to equal the processor's untouched
    // parameters.
    TransientSplitParams params;
    params.separation = 0.7f;
    params.decay = 0.3f;
    params.smoothingMs = 10.0f;
    params.transientGain = std::pow (10.0f, -12.0f / 20.0f);
    params.tonalGain = 1.0f;
    auto expect = in;
    for (int start = 0; start < 24000; start += block)
    {
        float* ch[2] { expect[0].data() + start, expect[1].data() + start };
        alone.process (ch, 2, std::min (block, 24000 - start), params, nullptr, nullptr);
    }
    EXPECT_GT (maxDifference (expect, in), 1.0e-3);   // the split acted
    EXPECT_LT (maxDifference (out, expect), 1.0e-5);
    EXPECT_NEAR (p->modulation.splitMeter.load(), alone.transientShare, 1.0e-6);
}

// The lone engine delays its output by the same amount as the one inside the processor, so the two
// are compared sample by sample without a shift.
TEST (GlobalBlocks, StftSplitRenderMatchesTheEngineAloneAndReportsItsDelay)
{
    auto p = makeProcessor (fs, block);
    set (*p, "phase_mode", 1.0f);   // "Natural phase": no band needs a correction here
    set (*p, "tt_on", 1.0f);
    set (*p, "tt_out_n", -12.0f);
    process (*p, silence (2, 8192), block);
    ASSERT_TRUE (ProcessorTestHook::road (*p).ttActive && ! ProcessorTestHook::road (*p).ttZeroLatency);
    ASSERT_EQ (ProcessorTestHook::road (*p).reconfigState, 0);
    EXPECT_GE (totalLatency (*p), TransientSplitFft::latencySamples);   // the split's frame is part of the report

    // As with the bank, the silence has moved the engine's state on, so it is reset to start level
    // with a fresh one.
    ProcessorTestHook::transientFft (*p).reset();
    TransientSplitFft alone;
    alone.prepare (fs);
    const auto in = harshMaterial (24000);
    const auto out = process (*p, in, block);

    TransientSplitParams params;
    params.tonalGain = std::pow (10.0f, -12.0f / 20.0f);
    auto expect = in;
    for (int start = 0; start < 24000; start += 300)
    {
        float* ch[2] { expect[0].data() + start, expect[1].data() + start };
        alone.process (ch, 2, std::min (300, 24000 - start), params, nullptr, nullptr);
    }
    EXPECT_LT (maxDifference (out, expect), 1.0e-5);
    // The tones dominate the input and are turned down to about a quarter, so the level falls
    // clearly below half. Measuring the second half leaves out the delay and the engine's start.
    EXPECT_LT (rms (out[0].data() + 12000, 12000), 0.5 * rms (in[0].data() + 12000, 12000));   // the tones went down
}

//==============================================================================
struct SwitchCase { const char* what; const char* onId; const char* amountId; const char* modeId; bool sideChain; };

class GlobalModeSwitch : public ::testing::TestWithParam<SwitchCase> {};

// Changes the stereo mode while both instances are working, one second into four, and notes the
// first block in which the new mode is in effect. The processor is rendered block by block so that
// its state can be read in between.
TEST_P (GlobalModeSwitch, WaitsForBothInstancesToSettleAndNeverClicks)
{
    const auto c = GetParam();
    auto p = c.sideChain ? makeSideChainProcessor() : makeProcessor (fs, block);
    set (*p, c.onId, 1.0f);
    set (*p, c.amountId, 100.0f);
    const int n = 4 * 48000;
    const auto in = harshMaterial (n);
    const Signal sc = c.sideChain ? Signal { noiseChannel (n, 5, 0.5f), noiseChannel (n, 6, 0.5f) } : Signal {};
    // Reads the mode the audio road is running, which lags behind the parameter while the switch
    // waits.
    auto mode
        = [&] { return c.sideChain ? ProcessorTestHook::road (*p).unmaskMode : ProcessorTestHook::road (*p).resonanceMode; };
    auto settled = [&]
    {
        return c.sideChain ? isSettled (p->unmask[0]) && isSettled (p->unmask[1])
                           : isSettled (p->resonance[0]) && isSettled (p->resonance[1]);
    };

    Signal out = in;
    int switchedAt = -1, askedAt = -1;
    // 192000 samples are exactly 375 blocks of 512, so the copies below can take a full block each
    // time.
    for (int start = 0; start < n; start += block)
    {
        // The integer division rounds one second down to a block start: 93 * 512 = 47616.
        // Comparing with 48000 itself would never match, as it is not a multiple of 512.
        if (start == 48000 / block * block)
        {
            ASSERT_FALSE (settled());   // the instances are acting when the switch is asked for
            set (*p, c.modeId, 1.0f);   // Mid / Side
            askedAt = start;
        }
        Signal part { std::vector<float> (in[0].begin() + start, in[0].begin() + start + block),
                      std::vector<float> (in[1].begin() + start, in[1].begin() + start + block) };
        if (c.sideChain)
        {
            const Signal scPart { std::vector<float> (sc[0].begin() + start, sc[0].begin() + start + block),
                                  std::vector<float> (sc[1].begin() + start, sc[1].begin() + start + block) };
            part = processWithSideChain (*p, part, scPart, block);
        }
        else
            part = process (*p, part, block);
        for (int ch = 0; ch < 2; ++ch)
            std::copy (part[(size_t) ch].begin(), part[(size_t) ch].end(), out[(size_t) ch].begin() + start);
        // Keeps only the first block after whose render the new mode is seen.
        if (askedAt >= 0 && switchedAt < 0 && mode() == 1)
            switchedAt = start;
    }

    ASSERT_GT (switchedAt, askedAt) << c.what;   // not in the block that asked
    // Both positions are block starts, so more than two blocks means at least three, 1536 samples
    // or 32 ms.
    EXPECT_GT (switchedAt - askedAt, 2 * block) << c.what;

    // No step or kink anywhere: the output's curvature stays within what the input's own
    // tones and noise produce.
    for (int ch = 0; ch < 2; ++ch)
    {
        // The input's own largest curvature is the yardstick, with 20 percent to spare; the output
        // is examined from the request to the end, which covers the wait, the switch and the time
        // after it.
        const double inCurvature = largestCurvature (in[(size_t) ch], 0, (size_t) n);
        EXPECT_LT (largestCurvature (out[(size_t) ch], (size_t) askedAt, (size_t) n), 1.2 * inCurvature) << c.what << " " << ch;
    }

    // In the new mode the instances act again.
    if (c.sideChain)
        EXPECT_GT (unmaskReduction (*p), 1.0f) << c.what;
    else
        EXPECT_GT (resonanceReduction (*p), 1.0f) << c.what;
}

// The flag selects the side-chain processor and, throughout the test, which pair of instances,
// mode and meter is looked at.
INSTANTIATE_TEST_SUITE_P (Blocks, GlobalModeSwitch, ::testing::Values (
    SwitchCase { "resonance control", "res_on", "res_amount", "res_mode", false },
    SwitchCase { "unmask", "mask_on", "mask_amount", "mask_mode", true }));

//==============================================================================
TEST (SplitGainMaps, ABandLeavingAPartAloneKeepsThatPartsMapAtUnity)
{
    auto p = makeProcessor (fs, block);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);   // a +6 dB bell at 1 kHz
    setBand (*p, 0, "tt_mode", 2.0f);          // "Tonal"
    // Both parts are raised by the same 6 dB, so the mode alone decides which map moves. If it
    // were ignored, the transient map would rise too.
    setBand (*p, 0, "tt_t", 6.0f);
    setBand (*p, 0, "tt_n", 6.0f);
    // The maps are computed directly from the band settings; no audio has to be rendered.
    updateSplitGainCurves (bandStageView (*p));

    // 1000 * 1024 / 48000 = 21.3, so bin 21, whose centre is about 984 Hz. That is close enough to
    // the bell's peak for the 0.3 dB tolerance.
    const int bin1k = (int) std::lround (1000.0 * 1024.0 / fs);
    for (int k = 0; k < AudioBlockState::numSplitBins; ++k)
        ASSERT_NEAR (ProcessorTestHook::road (*p).transientCurve[(size_t) k], 1.0f, 1.0e-5f) << k;
    // The tonal part's map is the band raised by 6 dB against the band as it is: +6 dB at 1 kHz.
    EXPECT_NEAR (20.0 * std::log10 (ProcessorTestHook::road (*p).tonalCurve[(size_t) bin1k]), 6.0, 0.3);
    // Bin 1 lies at about 47 Hz, where the bell hardly acts.
    EXPECT_NEAR (ProcessorTestHook::road (*p).tonalCurve[1], 1.0f, 0.01f);   // far below the band

    // The second update must also bring the tonal map back to unity in each bin, not leave the +6
    // dB from the first one.
    setBand (*p, 0, "tt_mode", 1.0f);          // "Transient": now the tonal map stays at unity
    updateSplitGainCurves (bandStageView (*p));
    EXPECT_NEAR (20.0 * std::log10 (ProcessorTestHook::road (*p).transientCurve[(size_t) bin1k]), 6.0, 0.3);
    for (int k = 0; k < AudioBlockState::numSplitBins; ++k)
        ASSERT_NEAR (ProcessorTestHook::road (*p).tonalCurve[(size_t) k], 1.0f, 1.0e-5f) << k;
}

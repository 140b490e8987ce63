// The processor's timer: change detection of the phase-mode kernels, the kernels it
// builds for each channel layout, the latency it reports, and its hand-over to the
// engines when loads are refused or the processor is prepared anew.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace phasedrive;

namespace
{
    constexpr double fs = 48000.0;

    /** The kernel's response at bin k of the 512-point correction grid, its delay removed. */
    std::complex<double> kernelBin (const std::vector<float>& kernel, int k, int delay)
    {
        std::complex<double> sum = 0.0;
        for (size_t n = 0; n < kernel.size(); ++n)
            sum += (double) kernel[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * ((double) n - delay) / 512.0);
        return sum;
    }

    // Compares sample by sample within 1.0e-5, so it proves both the position and the silence
    // around it. The index must lie inside the kernel, since the 1.0 is looked for at that sample
    // alone.
    bool isUnitImpulseAt (const std::vector<float>& kernel, size_t at)
    {
        for (size_t n = 0; n < kernel.size(); ++n)
            if (std::abs (kernel[n] - (n == at ? 1.0f : 0.0f)) > 1.0e-5f)
                return false;
        return true;
    }

    // Builds straight from the current parameters with the processor's own correction grid,
    // without the timer or the engine. The check is an EXPECT because gtest's ASSERT macros need a
    // function returning void; after a failed build the caller still receives the set and goes on.
    PhaseKernelSet naturalKernels (TAVIAudioProcessor& p)
    {
        PhaseKernelSet set;
        EXPECT_TRUE (
            buildNaturalPhaseKernels (makeNaturalCorrectionRequest (p), ProcessorTestHook::kernelTables (p).correctionGrid, set));
        return set;
    }

    /** Counts the host's latency notifications. */
    struct LatencyListener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // A callback about other details leaves the count alone; only one with latencyChanged set
        // adds 1.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { changes += d.latencyChanged ? 1 : 0; }
    };
}

//==============================================================================
TEST (TimerTables, NothingIsBuiltInZeroLatencyWithoutBands)
{
    auto p = makeProcessor (fs);
    settleTimer (*p);
    EXPECT_FALSE (ProcessorTestHook::linearKernelReady (*p).load());
    EXPECT_FALSE (ProcessorTestHook::naturalKernelReady (*p).load());
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 0);
    EXPECT_EQ (p->getLatencySamples(), 0);
    EXPECT_EQ (ProcessorTestHook::reportedLatency (*p), 0);
}

TEST (TimerTables, BeforePreparationOnlyTheRackAndCreativeStepsRun)
{
    // Constructed directly rather than through makeProcessor, so prepareToPlay has not run. Phase
    // mode 2 would otherwise make the timer start a linear build, as the next test shows.
    auto p = std::make_unique<TAVIAudioProcessor>();
    set (*p, "phase_mode", 2.0f);
    settleTimer (*p);
    EXPECT_FALSE (ProcessorTestHook::linearKernelReady (*p).load());
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 0);
}

TEST (TimerTables, KernelIsRebuiltOnlyWhenAHashedInputChanges)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    addBand (*p, 0, 0, 1000.0f, 4.0f, 1.0f);
    settleTimer (*p);
    ASSERT_TRUE (ProcessorTestHook::linearKernelReady (*p).load());
    // The mode and the band were both set before the timer ran, so one build covers them together.
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 1);

    // Ticks with nothing changed, and a change the kernel does not hear, build nothing.
    settleTimer (*p);
    set (*p, "out_gain", -3.0f);
    set (*p, "bypass", 1.0f);
    settleTimer (*p);
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 1);

    // The gain is part of the hash, so this one change brings exactly one more build, from 1 to 2.
    setBand (*p, 0, "gain", 5.0f);
    settleTimer (*p);
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 2);

    // No audio has taken the first kernel yet, so the engine refuses the second: it is
    // kept and offered again on later ticks, not built again.
    ASSERT_NE (ProcessorTestHook::kernelTables (*p).linearToLoad, nullptr);
    // The second kernel is still waiting in linearToLoad. If the timer judged by the loaded
    // kernel's hash alone, it would see a difference on each tick and the count would climb past
    // 2.
    settleTimer (*p);
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 2);
    ASSERT_GE (engage (*p), 0);
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearWorker.completedBuilds(), 2);
    // Once the waiting kernel is accepted, the stored hash matches the current parameters and the
    // slot is empty, so the timer has nothing left to do.
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearKernelHash, linearKernelConfigHash (*p));
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearToLoad, nullptr);
}

namespace
{
    // One band parameter and the value to move it to. The value must differ from what addBand and
    // the defaults leave behind, or the two hashes would be equal: "freq" goes from 1000 to 1200,
    // "q" from 1 to 2.
    struct HashedInput
    {
        const char* suffix;
        float value;
    };
    class BandHashInput : public ::testing::TestWithParam<HashedInput> {};
}

TEST_P (BandHashInput, ChangesTheBandsHash)
{
    const auto c = GetParam();
    auto p = makeProcessor (fs);
    addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
    // The constant is just the starting value. Both calls begin from the same one, so a different
    // result can come only from the band's own parameter.
    const auto before = mixBandIntoKernelHash (*p, 0x14650fb0739d0383ull, 0);
    setBand (*p, 0, c.suffix, c.value);
    EXPECT_NE (mixBandIntoKernelHash (*p, 0x14650fb0739d0383ull, 0), before);
}

// The suffix also becomes the test's name, so it must be unique in this list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Inputs, BandHashInput, ::testing::Values (
    HashedInput { "type", 1.0f }, HashedInput { "freq", 1200.0f }, HashedInput { "gain", 3.0f },
    HashedInput { "q", 2.0f }, HashedInput { "slope", 4.0f }, HashedInput { "place", 1.0f },
    HashedInput { "on", 0.0f }, HashedInput { "bphase", 2.0f }, HashedInput { "adv", 5.0f },
    HashedInput { "adv_slope", 36.0f }, HashedInput { "adv_width", 20.0f }, HashedInput { "adv_rep", 6.0f },
    HashedInput { "adv_fb", 10.0f }, HashedInput { "adv_mix", 50.0f }, HashedInput { "adv_thick", 10.0f },
    HashedInput { "lfo", 1.0f }),   // an LFO makes the band time-varying
    [] (const auto& testInfo) { return std::string (testInfo.param.suffix); });

TEST (TimerTables, GlobalInputsOfEachKernelHash)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    const auto linear = linearKernelConfigHash (*p);
    const auto natural = naturalKernelConfigHash (*p);

    set (*p, "lin_res", 3.0f);
    EXPECT_NE (linearKernelConfigHash (*p), linear);
    EXPECT_EQ (naturalKernelConfigHash (*p), natural);   // the correction does not depend on it

    set (*p, "ms_side_off", 1.0f);
    // The comparison with the first natural hash still isolates this parameter, because the
    // resolution change above left that hash as it was.
    EXPECT_NE (naturalKernelConfigHash (*p), natural);

    // Read afresh, since the linear hash has already moved with the resolution. From here on only
    // the sample rate differs.
    const auto atThisRate = linearKernelConfigHash (*p);
    p->prepareToPlay (96000.0, 512);
    EXPECT_NE (linearKernelConfigHash (*p), atThisRate);
}

//==============================================================================
namespace
{
    struct NaturalLayoutCase
    {
        const char* name;
        int channels;
        // As the case names show, 0 is left, 2 is stereo and 3 is mid.
        std::vector<int> placements;   // one Natural-phase bell per entry
        // Routing 0 uses one kernel for all channels, 1 uses one each for left and right, and 2
        // uses four, because a mid band makes each output depend on both inputs (2 x 2). Length
        // and latency are in samples.
        int routing, count, length, latency;
    };
    class NaturalLayout : public ::testing::TestWithParam<NaturalLayoutCase> {};
}

TEST_P (NaturalLayout, KernelsFollowThePlacements)
{
    const auto c = GetParam();
    auto p = makeProcessor (fs, 512, c.channels);
    set (*p, "phase_mode", 1.0f);
    for (int band = 0; band < (int) c.placements.size(); ++band)
        addBand (*p, band, 0, 5000.0f + 2000.0f * (float) band, 6.0f, 1.0f, c.placements[(size_t) band]);

    const auto set = naturalKernels (*p);
    EXPECT_EQ (set.routing, c.routing);
    EXPECT_EQ (set.count, c.count);
    EXPECT_EQ (set.length, c.length);
    for (int k = 0; k < set.count; ++k)
        EXPECT_EQ ((int) set.kernels[(size_t) k].size(), c.length);
    // No timer tick runs in this test: the latency follows from the parameters, and has to agree
    // with the kernels built directly above.
    EXPECT_EQ (totalLatency (*p), c.latency);
}

// Left and mid bands together double both figures: 576 becomes 1152 and 320 becomes 640. On a mono
// bus a left band needs no separate channels, so it falls back to routing 0 with a single kernel.
INSTANTIATE_TEST_SUITE_P (Placements, NaturalLayout, ::testing::Values (
    NaturalLayoutCase { "Stereo", 2, { 2 }, 0, 1, 576, 320 },
    NaturalLayoutCase { "Left", 2, { 0 }, 1, 2, 576, 320 },
    NaturalLayoutCase { "Mid", 2, { 3 }, 2, 4, 576, 320 },
    NaturalLayoutCase { "LeftAndMid", 2, { 0, 3 }, 2, 4, 1152, 640 },
    NaturalLayoutCase { "LeftOnAMonoBus", 1, { 0 }, 0, 1, 576, 320 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (TimerTables, LeftBandLeavesTheRightKernelNeutral)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 1.0f);
    addBand (*p, 0, 0, 9000.0f, 6.0f, 1.0f, 0);
    const auto set = naturalKernels (*p);
    ASSERT_EQ (set.count, 2);
    EXPECT_FALSE (isUnitImpulseAt (set.kernels[0], 320));
    // Neutral means a pure delay, not an empty kernel: the right channel must be held back by the
    // same 320 samples or it would run ahead of the left.
    EXPECT_TRUE (isUnitImpulseAt (set.kernels[1], 320));
}

TEST (TimerTables, SteepestCutIsNotCorrectedAndBrickwallOnlyInItsPassBand)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 1.0f);
    addBand (*p, 0, 3, 1000.0f, 0.0f, 0.7f, 2, 7);   // Low cut "96 dB/oct"
    auto request = makeNaturalCorrectionRequest (*p);
    ASSERT_EQ (request.bands.size(), 1u);
    EXPECT_FALSE (request.bands[0].corrected);
    EXPECT_TRUE (isUnitImpulseAt (naturalKernels (*p).kernels[0], 320));

    setBand (*p, 0, "slope", 17.0f);                  // "Brickwall"
    // The request is a snapshot of the parameters, so it has to be made again after the slope
    // change.
    request = makeNaturalCorrectionRequest (*p);
    ASSERT_TRUE (request.bands[0].corrected);
    const auto kernel = naturalKernels (*p).kernels[0];
    const auto& band = request.bands[0];
    const auto cascade = designBandFilter (band.shape, fs, band.frequency, 0.0, band.q, band.slope, nullptr);
    BandAnalogModel model;
    model.setup (band.shape, fs, band.frequency, 0.0, band.q, band.slope);

    int stopBins = 0, passBins = 0;
    // Bins 1 to 247 span 93.75 Hz to 23156.25 Hz at this rate.
    for (int k = 1; k < 248; ++k)   // below the tapered top bins
    {
        const double f = k * fs / 512.0;
        const auto digital = cascadeAt (cascade, f, fs);
        const auto measured = kernelBin (kernel, k, 320);
        // Where the digital filter is at or below 0.01 (-40 dB), dividing by it would ask for an
        // enormous gain, so the correction is expected to stay at 1.
        if (std::abs (digital) <= 0.01)
        {
            ++stopBins;
            EXPECT_NEAR (std::abs (measured - 1.0), 0.0, 1.0e-4) << "bin " << k;
        }
        else
        {
            ++passBins;
            // The correction is the analog response over the digital one. Above the cap only its
            // magnitude is scaled down and its phase is kept: a value at twice the cap is halved.
            auto expected = model.responseAt (f) / digital;
            if (std::abs (expected) > naturalCorrectionCap)
                expected *= naturalCorrectionCap / std::abs (expected);
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-4) << "bin " << k;
        }
    }
    // Guards against a loop that checked just one branch. Ten bins lie below the 1 kHz cutoff, and
    // at least six of them must count as stop band.
    EXPECT_GT (stopBins, 5);
    EXPECT_GT (passBins, 100);
}

TEST (TimerTables, MutedPlacementAddsNothing)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lr_left_off", 1.0f);
    addBand (*p, 0, 0, 1000.0f, 9.0f, 1.0f, 0);
    auto job = makeLinearKernelJob (*p);
    ASSERT_EQ (job->request.bands.size(), 1u);
    // The band is placed left and the left side is switched off, so it is muted. It then asks for
    // no separate left kernel either, which is why the routing below is 0.
    EXPECT_TRUE (job->request.bands[0].muted);
    EXPECT_TRUE (job->inKernel[0]);   // listed among the kernel's bands all the same

    LinearPhaseKernelBuilder builder;
    PhaseKernelSet set;
    ASSERT_TRUE (builder.build (job->request, set));
    EXPECT_EQ (set.routing, 0);
    // The impulse sits at 1024 + 4096 = 5120: half of the default 8192-sample design length plus
    // 1024 at 48 kHz.
    EXPECT_TRUE (isUnitImpulseAt (set.kernels[0], 1024 + 2048 * 2));
}

TEST (TimerTables, MaximumResolutionAt96kHz)
{
    auto p = makeProcessor (96000.0);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 4.0f);
    auto job = makeLinearKernelJob (*p);
    EXPECT_EQ (job->request.length, 262144);
    LinearPhaseKernelBuilder builder;
    PhaseKernelSet set;
    ASSERT_TRUE (builder.build (job->request, set));
    EXPECT_EQ (set.length, 262144 + 2048);
    // Half the design length, 262144 / 2 = 131072, plus 2048 gives 133120 samples. The builder,
    // the processor and the impulse position must all agree on it, or the reported latency would
    // not match the audio.
    EXPECT_EQ (LinearPhaseKernelBuilder::latencyOf (job->request), 2 * 1024 + 131072);
    EXPECT_EQ (totalLatency (*p), 2 * 1024 + 131072);
    EXPECT_TRUE (isUnitImpulseAt (set.kernels[0], 2048 + 131072));
}

//==============================================================================
TEST (TimerTables, HostHearsOfALatencyChangeOnce)
{
    auto p = makeProcessor (fs);
    LatencyListener listener;
    // Added after makeProcessor, so notifications from the first preparation are not counted.
    p->addListener (&listener);

    for (int i = 0; i < 3; ++i)
        settleTimer (*p);
    EXPECT_EQ (listener.changes, 0);

    set (*p, "phase_mode", 1.0f);
    for (int i = 0; i < 3; ++i)
        settleTimer (*p);
    EXPECT_EQ (listener.changes, 1);
    EXPECT_EQ (p->getLatencySamples(), 320);

    // A second preparation at the same settings has nothing new to tell.
    p->prepareToPlay (fs, 512);
    EXPECT_EQ (listener.changes, 1);
    p->prepareToPlay (96000.0, 512);
    EXPECT_EQ (listener.changes, 1);   // 320 at every rate

    set (*p, "phase_mode", 2.0f);
    settleTimer (*p);
    EXPECT_EQ (listener.changes, 2);
    // The rate is 96 kHz by now, so both parts are twice their 48 kHz values: 2048 + 8192 = 10240
    // instead of 1024 + 4096 = 5120.
    EXPECT_EQ (p->getLatencySamples(), 2048 + 8192);
    // The listener is a local declared after the processor and is destroyed first, so the
    // processor must not keep a pointer to it.
    p->removeListener (&listener);
}

TEST (TimerTables, LinearPhaseEngagesAfterAnEarlierKernelWasNeverTakenUp)
{
    // A kernel loaded while the engine is out of the signal path waits in the engine until
    // the audio thread takes it; loads meanwhile are refused. The timer must not wait for
    // a hand-over that only its own ready flag can start.
    auto p = makeProcessor (fs);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    set (*p, "phase_mode", 2.0f);
    settleTimer (*p);
    ASSERT_TRUE (ProcessorTestHook::linearKernelReady (*p).load());
    set (*p, "phase_mode", 0.0f);
    settleTimer (*p);
    EXPECT_FALSE (ProcessorTestHook::linearKernelReady (*p).load());

    // The kernel still waiting in the engine was built for +6 dB. Turning the gain to -6 dB makes
    // the two kernels 12 dB apart at 1 kHz, so the response check below can tell which one plays.
    setBand (*p, 0, "gain", -6.0f);
    set (*p, "phase_mode", 2.0f);
    ASSERT_GE (engage (*p), 0);

    const int latency = p->getLatencySamples();
    EXPECT_EQ (latency, 1024 + 4096);
    const auto y = impulseResponse (*p, 16384);
    EXPECT_EQ ((int) peakIndex (y[0]), latency);
    BandAnalogModel model;
    model.setup (0, fs, 1000.0, -6.0, 1.0, 1);
    for (double f : { 300.0, 1000.0, 4000.0 })
        EXPECT_NEAR (db (std::abs (alignedResponse (y[0], f, fs, latency))), db (std::abs (model.responseAt (f))), 0.05) << f;
}

TEST (TimerTables, BuildOfAnEarlierPreparationIsNeverLoaded)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    set (*p, "lin_res", 4.0f);
    runTimerTick (*p);                 // a 48 kHz build starts in the background
    p->prepareToPlay (96000.0, 512);   // and the host changes the rate meanwhile
    // Lets the earlier build finish first, so that the next tick really meets a completed result
    // of the old rate.
    ProcessorTestHook::kernelTables (*p).linearWorker.waitUntilIdle();
    runTimerTick (*p);
    EXPECT_NE (ProcessorTestHook::linearKernelLength (*p).load(), 131072);
    // One tick need not be enough to have the new kernel ready. If it is, it must be the 96 kHz
    // one, 262144 samples rather than 131072.
    if (ProcessorTestHook::linearKernelReady (*p).load())
    {
        EXPECT_EQ (ProcessorTestHook::linearKernelLength (*p).load(), 262144);
    }

    ASSERT_GE (engage (*p), 0);
    EXPECT_EQ (ProcessorTestHook::linearKernelLength (*p).load(), 262144);
    // The engine holds the full kernel, 264192 samples, while linearKernelLength gives the design
    // length without the extra 2048.
    EXPECT_EQ (ProcessorTestHook::linearPhaseEngine (*p).activeIrLength(), 262144 + 2048);
}

TEST (TimerTables, BandAddedWhileLinearPhasePlaysJoinsTheKernel)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    addBand (*p, 0, 0, 800.0f, 5.0f, 1.0f);
    ASSERT_GE (engage (*p), 0);
    EXPECT_TRUE (ProcessorTestHook::bandStage (*p).bandInLinearKernel[0].load());
    EXPECT_FALSE (ProcessorTestHook::bandStage (*p).bandInLinearKernel[1].load());

    // Joining needs a new kernel while the first one is playing. Both flags must follow: the band
    // is in the kernel, and it is handled in the linear path.
    addBand (*p, 1, 2, 8000.0f, -6.0f, 0.7f);
    ASSERT_GE (engage (*p), 0);
    EXPECT_TRUE (ProcessorTestHook::bandStage (*p).bandInLinearKernel[1].load());
    EXPECT_TRUE (ProcessorTestHook::bandStage (*p).bandInLinearPath[1].load());

    const int latency = p->getLatencySamples();
    const auto y = impulseResponse (*p, 16384);
    BandAnalogModel bell, shelf;
    bell.setup (0, fs, 800.0, 5.0, 1.0, 1);
    shelf.setup (2, fs, 8000.0, -6.0, 0.7, 1);
    for (double f : { 200.0, 800.0, 3000.0, 8000.0, 15000.0 })
    {
        const auto measured = alignedResponse (y[0], f, fs, latency);
        // Bands in series multiply, so the expected curve is the product of the two analog
        // magnitudes. A band missing from the kernel, or applied twice, would show here.
        EXPECT_NEAR (db (std::abs (measured)), db (std::abs (bell.responseAt (f) * shelf.responseAt (f))), 0.05) << f;
        // With the latency removed, a linear-phase response is real. The limit allows a phase of
        // about 0.001 radian, far less than a minimum-phase shelf or bell would add near its
        // frequency.
        EXPECT_LT (std::abs (measured.imag()), 1.0e-3 * std::abs (measured)) << f;
    }
}

TEST (TimerTables, DirectBuildsLoadAndARefusedLoadChangesNothing)
{
    auto p = makeProcessor (fs);
    set (*p, "phase_mode", 2.0f);
    addBand (*p, 0, 0, 1000.0f, 4.0f, 1.0f);
    // Builds and loads in one call, without a timer tick, so the ready flag, hash and length can
    // be checked at once.
    ASSERT_TRUE (buildLinearPhaseKernel (*p));
    EXPECT_TRUE (ProcessorTestHook::linearKernelReady (*p).load());
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearKernelHash, linearKernelConfigHash (*p));
    EXPECT_EQ (ProcessorTestHook::linearKernelLength (*p).load(), 8192);

    // The first kernel still waits for the audio thread: a second is refused.
    const auto hashBefore = ProcessorTestHook::kernelTables (*p).linearKernelHash;
    setBand (*p, 0, "gain", -4.0f);
    EXPECT_FALSE (buildLinearPhaseKernel (*p));
    // The hash still describes the kernel that was loaded, so the new gain keeps showing as a
    // difference from the current parameters.
    EXPECT_EQ (ProcessorTestHook::kernelTables (*p).linearKernelHash, hashBefore);

    set (*p, "phase_mode", 1.0f);
    // The natural correction loads although a linear kernel is still waiting, so the two do not
    // block each other. Its own second load is refused, with no audio run in between to take the
    // first.
    EXPECT_TRUE (buildNaturalPhaseCorrection (*p));
    EXPECT_FALSE (buildNaturalPhaseCorrection (*p));
}

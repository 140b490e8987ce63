#include "processor/RackStage.h"

#include "dsp/rack/ModuleKinds.h"
#include "tests/processor/RackStageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int fadeSamples = 960;   // 20 ms at 48 kHz

    class RackStageTest : public RackStageFixture
    {
    protected:
        /** A plain VCA stage that only applies its makeup gain to quiet signals. */
        void gainBay (int bay, float makeupDb)
        {
            setBay (bay, "type", 1.0f);
            setBay (bay, "c_thr", 0.0f);
            setBay (bay, "c_knee", 0.0f);
            setBay (bay, "c_makeup", makeupDb);
        }

        /** Runs a stereo signal in blocks of `block` samples and returns the left channel. */
        std::vector<float> run (std::vector<float> signal, int block = 512, int solo = -1, int channels = 2)
        {
            auto right = signal;
            for (size_t start = 0; start < signal.size(); start += (size_t) block)
            {
                float* part[] { signal.data() + start, right.data() + start };
                stage->process (part, channels, (int) std::min<size_t> ((size_t) block, signal.size() - start), solo);
            }
            return signal;
        }

        static std::vector<float> constant (size_t n, float v = 0.1f) { return std::vector<float> (n, v); }
        static float gainOf (float db) { return std::pow (10.0f, db / 20.0f); }
    };
}

TEST_F (RackStageTest, EveryBayIsPreparedAtTheHostRate)
{
    float silence[4] {};
    float* channels[] { silence, silence };
    stage->process (channels, 2, 4, -1);   // before any prepare: nothing runs, nothing breaks

    stage->prepare (96000.0, 256);
    for (int bay = 0; bay < 8; ++bay)
    {
        EXPECT_TRUE (stage->bayPrepared[(size_t) bay]) << bay;
        EXPECT_EQ (stage->rackSlots[(size_t) bay].sampleRate, 96000.0);
        EXPECT_EQ (stage->saturationSlots[(size_t) bay].sampleRate, 96000.0);
        EXPECT_EQ (stage->bayUnits[(size_t) bay].sampleRate, 96000.0);
    }
    EXPECT_EQ (stage->rampBuffer.size(), 512u);

    stage->prepare (0.0, 4096);
    EXPECT_EQ (stage->rackSlots[0].sampleRate, 48000.0);
    EXPECT_EQ (stage->rampBuffer.size(), 4096u);
}

TEST_F (RackStageTest, InSwitchFadesLinearlyOverTwentyMilliseconds)
{
    gainBay (0, 6.0f);
    stage->prepare (fs, 512);
    const float g = gainOf (6.0f);

    auto out = run (constant (512));
    EXPECT_NEAR (out[0], 0.1f * g, 1e-6f);   // switched in at prepare: no fade

    setBay (0, "on", 0.0f);
    out = run (constant (2048));
    for (int i : { 0, 1, 239, 479, 958, 959, 1000, 2047 })
    {
        const float ramp = (out[(size_t) i] / 0.1f - 1.0f) / (g - 1.0f);
        const float expect = std::max (0.0f, 1.0f - (float) (i + 1) / (float) fadeSamples);
        EXPECT_NEAR (ramp, expect, 2e-5f) << i;
    }
    EXPECT_EQ (stage->rackSlots[0].gainReduction.load(), 0.0f);

    // Switched out and settled: the bay is skipped and the audio passes exactly.
    out = run (constant (512));
    for (float v : out)
        ASSERT_EQ (v, 0.1f);

    setBay (0, "on", 1.0f);
    out = run (constant (1024));
    EXPECT_NEAR ((out[479] / 0.1f - 1.0f) / (g - 1.0f), 0.5f, 2e-5f);
    EXPECT_NEAR (out[1000], 0.1f * g, 1e-6f);
}

TEST_F (RackStageTest, LongBlocksRunInPiecesWithoutLosingTheFade)
{
    gainBay (0, 6.0f);
    stage->prepare (fs, 256);   // ramp buffer of 512
    const float g = gainOf (6.0f);

    auto out = run (constant (3000), 3000);
    EXPECT_NEAR (out[2999], 0.1f * g, 1e-6f);

    setBay (0, "on", 0.0f);
    out = run (constant (3000), 3000);
    EXPECT_NEAR ((out[700] / 0.1f - 1.0f) / (g - 1.0f), 1.0f - 701.0f / fadeSamples, 2e-5f);
    EXPECT_EQ (out[2999], 0.1f);
}

TEST_F (RackStageTest, BypassFadesEveryBayOut)
{
    gainBay (0, 6.0f);
    gainBay (1, 6.0f);
    stage->prepare (fs, 512);
    const float g = gainOf (6.0f);
    EXPECT_NEAR (run (constant (512))[100], 0.1f * g * g, 1e-6f);

    // They go out in turn, first to last: while the first fades the second plays on, and
    // the second starts with the block after the first has gone.
    set ("bypass", 1.0f);
    const auto out = run (constant (3072));
    const float ramp = 1.0f - 480.0f / fadeSamples;
    EXPECT_NEAR (out[479], 0.1f * (1.0f + ramp * (g - 1.0f)) * g, 1e-5f);
    EXPECT_NEAR (out[1023], 0.1f * g, 1e-5f);
    EXPECT_NEAR (out[1024 + 479], 0.1f * (1.0f + ramp * (g - 1.0f)), 1e-5f);
    EXPECT_EQ (out.back(), 0.1f);

    // Back in the other way round: the last bay first.
    set ("bypass", 0.0f);
    const auto back = run (constant (3072));
    EXPECT_NEAR (back[479], 0.1f * (1.0f + (1.0f - ramp) * (g - 1.0f)), 1e-5f);
    EXPECT_NEAR (back.back(), 0.1f * g * g, 1e-5f);
}

TEST_F (RackStageTest, SoloBayIsHeardAlone)
{
    gainBay (0, 6.0f);
    gainBay (1, 12.0f);
    stage->prepare (fs, 512);
    const float g0 = gainOf (6.0f), g1 = gainOf (12.0f);

    EXPECT_NEAR (run (constant (1024), 512, 1).back(), 0.1f * g1, 1e-6f);
    EXPECT_NEAR (run (constant (1024), 512, 0).back(), 0.1f * g0, 1e-6f);

    // A solo on an empty bay or outside the rack is no solo: both play.
    EXPECT_NEAR (run (constant (1024), 512, 3).back(), 0.1f * g0 * g1, 1e-5f);
    EXPECT_NEAR (run (constant (1024), 512, 9).back(), 0.1f * g0 * g1, 1e-5f);
}

TEST_F (RackStageTest, KindChangeResetsTheBayAndFadesItInFromSilence)
{
    gainBay (0, 6.0f);
    stage->prepare (fs, 512);
    const float g = gainOf (6.0f);
    run (constant (512, 2.0f));   // 6 dB over its threshold
    EXPECT_GT (stage->rackSlots[0].gainReduction.load(), 0.0f);

    setBay (0, "type", 4.0f);   // the FET variant with the same settings
    EXPECT_TRUE (stage->serviceBays());   // the timer's exchange of the bay's engines
    const auto out = run (constant (1024));
    EXPECT_EQ (stage->bayKinds[0], 4);
    EXPECT_NEAR (out[0], 0.1f * (1.0f + (g - 1.0f) / fadeSamples), 1e-3f);
    EXPECT_GT (out[1023], 0.1f * (1.0f + 0.9f * (g - 1.0f)));
}

TEST_F (RackStageTest, ModuleInsertedAfterPrepareSoundsOnceItsEnginesAreHere)
{
    stage->prepare (fs, 512);   // every bay empty now
    gainBay (5, 6.0f);
    EXPECT_FALSE (stage->bayEnginesReady (5));
    const auto waiting = run (constant (512));
    for (float v : waiting)
        ASSERT_EQ (v, 0.1f);   // the input passes until the message thread brings the engines

    EXPECT_TRUE (stage->serviceBays());
    EXPECT_TRUE (stage->bayEnginesReady (5));
    const auto out = run (constant (1536));
    EXPECT_NEAR (out[1535], 0.1f * gainOf (6.0f), 1e-6f);
    EXPECT_NEAR ((out[479] / 0.1f - 1.0f) / (gainOf (6.0f) - 1.0f), 0.5f, 2e-5f);
}

TEST_F (RackStageTest, RackZeroReachesEveryDispatchedBay)
{
    gainBay (2, 0.0f);
    stage->prepare (fs, 512);
    run (constant (64));
    EXPECT_FALSE (stage->rackSlots[2].zeroLatencyMode);
    set ("rack_zero", 1.0f);
    run (constant (64));
    EXPECT_TRUE (stage->rackSlots[2].zeroLatencyMode);
}

TEST_F (RackStageTest, LatencyCountsEveryBayWhateverItsSwitch)
{
    setBay (0, "type", 31.0f);   // CL-13
    setBay (1, "type", 24.0f);   // TP-610, two bays
    setBay (3, "type", 35.0f);   // MM-1
    setBay (4, "type", 40.0f);   // PX-5: keeps running, but no latency
    setBay (5, "type", 1.0f);
    setBay (0, "on", 0.0f);
    stage->prepare (fs, 512);
    EXPECT_EQ (stage->latencySamples(), 66 + 86 + 4028);

    set ("rack_zero", 1.0f);
    EXPECT_EQ (stage->latencySamples(), 0);

    set ("rack_zero", 0.0f);
    stage->prepare (96000.0, 512);
    EXPECT_EQ (stage->latencySamples(), 66 + 82 + 7544);
}

TEST_F (RackStageTest, SplitterLatencyFollowsItsWindowCrossfadeAndSRange)
{
    setBay (2, "type", (float) ModuleKind::sx1);
    stage->prepare (fs, 512);
    EXPECT_EQ (stage->latencySamples(), 1400);
    setBay (2, "w_window", 1.0f);   // 20 ms
    EXPECT_EQ (stage->latencySamples(), 1880);
    setBay (2, "w_srange", 1.0f);
    EXPECT_EQ (stage->latencySamples(), 6680);
    set ("rack_zero", 1.0f);
    EXPECT_EQ (stage->latencySamples(), 0);
}

TEST_F (RackStageTest, ReportedLatencyIsTheMeasuredDelay)
{
    // The kinds that play now: the compressors, Saturation, Multiband, and the kinds whose
    // engines are still to come and pass their audio (those report no latency either).
    for (int kind : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 23, 25, 27, 40 })
    {
        SetUp();
        setBay (0, "type", (float) kind);
        stage->prepare (fs, 512);
        EXPECT_EQ (stage->latencySamples(), 0) << kind;

        std::vector<float> impulse (512, 0.0f);
        impulse[0] = 0.5f;
        const auto out = run (impulse);
        size_t peak = 0;
        for (size_t i = 1; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[peak]))
                peak = i;
        EXPECT_NE (out[0], 0.0f) << kind;   // the response starts at once
        if (kind != 3)                       // the crossover filters spread the impulse over a few samples
            EXPECT_EQ (peak, 0u) << kind;
        else
            EXPECT_LE (peak, 8u) << kind;
    }
}

TEST_F (RackStageTest, LatencyKindsDelayWhatTheyReport)
{
    // Every kind that reports latency must play with exactly that delay, at each rate,
    // and with "Rack Zero Delay" on neither report nor delay anything.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int kind = 1; kind <= 43; ++kind)
        {
            if (! isLatencyKind (kind))
                continue;
            for (bool zeroDelay : { false, true })
            {
                SetUp();
                set ("rack_zero", zeroDelay ? 1.0f : 0.0f);
                setBay (0, "type", (float) kind);
                stage->prepare (rate, 512);
                const int reported = stage->latencySamples();
                if (zeroDelay)
                    EXPECT_EQ (reported, 0) << kind;

                std::vector<float> impulse ((size_t) reported + 2048, 0.0f);
                impulse[0] = 0.5f;
                const auto out = run (impulse);
                size_t peak = 0;
                for (size_t i = 1; i < out.size(); ++i)
                    if (std::abs (out[i]) > std::abs (out[peak]))
                        peak = i;
                if (zeroDelay)
                {
                    // The zero-delay paths are minimum-phase (the GB-4K's and CM-5511's kernels,
                    // the SK-1's, CL-13's and the tone kinds' oversampling filters): the response starts at once, spread over a few samples.
                    // The AX-102's tape transport keeps one oversampled sample of delay even
                    // then, so its first output sample is still silent.
                    const size_t first = kind == 29 ? 1 : 0;
                    EXPECT_NE (out[first], 0.0f) << "kind " << kind << " at " << rate << " Hz";
                    EXPECT_LE ((int) peak, 8) << "kind " << kind << " at " << rate << " Hz";
                }
                else
                    EXPECT_EQ ((int) peak, reported) << "kind " << kind << " at " << rate << " Hz";
            }
        }
    }
}

TEST_F (RackStageTest, SilenceInGivesSilenceOutForEveryKind)
{
    for (int kind = 0; kind <= lastModuleKind; ++kind)
    {
        SetUp();
        setBay (0, "type", (float) kind);
        setBay (0, "y_hum", 0.0f);   // the DL-88's hum loop is on by default: a noise of its own
        stage->prepare (fs, 512);
        for (float v : run (constant (1024, 0.0f)))
            ASSERT_EQ (v, 0.0f) << kind;
    }
}

TEST_F (RackStageTest, ExtremeInputStaysFinite)
{
    setBay (0, "type", 1.0f);
    setBay (1, "type", 2.0f);
    setBay (2, "type", 3.0f);   // two bays
    setBay (4, "type", 6.0f);
    setBay (5, "type", 5.0f);
    stage->prepare (fs, 512);

    std::vector<float> signal (2048);
    const float extremes[] { 1.0e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.5f };
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = extremes[i % 4];
    for (float v : run (signal))
        ASSERT_TRUE (std::isfinite (v));
    for (float v : run (constant (2048, 0.2f)))
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (RackStageTest, MonoRunsTheFirstChannelOnly)
{
    gainBay (0, 6.0f);
    stage->prepare (fs, 512);
    std::vector<float> left (256, 0.1f), right (256, 0.1f);
    float* channels[] { left.data(), right.data() };
    stage->process (channels, 1, 256, -1);
    EXPECT_NEAR (left[10], 0.1f * gainOf (6.0f), 1e-6f);
    EXPECT_EQ (right[10], 0.1f);
}

TEST_F (RackStageTest, SxSnapshotReadsTheBay)
{
    setBay (6, "w_lvln", 0.25f);
    EXPECT_NEAR (stage->readSx1Params (6).w_lvln, 0.25f, 1e-4f);
    EXPECT_NEAR (stage->readSx1Params (6).w_lvls, 0.7f, 1e-4f);
    EXPECT_NEAR (stage->readSx1Params (12).w_lvln, 0.7f, 1e-4f);   // clamps to the last bay
}

namespace
{
    /** Plays stereo noise at `level` through the rack in blocks of 512; the peak of each. */
    std::vector<float> playNoiseBlocks (RackStage& rack, juce::Random& noise, int blocks, float level)
    {
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> left (512), right (512);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = level * (2.0f * noise.nextFloat() - 1.0f);
                right[i] = level * (2.0f * noise.nextFloat() - 1.0f);
            }
            float* channels[] { left.data(), right.data() };
            rack.process (channels, 2, 512, -1);
            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
                peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            peaks.push_back (peak);
        }
        return peaks;
    }

    /** A bay that takes a new kind in the same block as another bay's setting moves the
        other way. */
    struct SameBlockCase
    {
        int changingBay;             // takes a kind whose engines come later
        int otherBay;                // a Multiband whose level moves in the same block
        int delayBay;                // a DS-1 (a look-ahead line) between them, or -1
        bool newKindRaises;          // the new kind lifts the program and the other bay lowers it
        int blocksBeforeTimer = 4;   // blocks played before the message thread brings the engines
    };
}

// Either way round, the two settings of the block lift the program only together: the
// saturator holds a program 24 dB over full scale near unity while the Multiband after it
// rises 48 dB, or a compressor's makeup lifts it 24 dB while the Multiband takes 48 dB
// off. Until the new kind's engines come from the message thread the bay passes its input
// at the level its old kind held; heard with the other bay's new setting (or the new kind
// with the other bay's old one), the pair would play some 48 dB over both. The changes of
// the block are heard together, after the old sound has passed the bays between, and no
// block stands more than 6 dB above the settings either side.
TEST_F (RackStageTest, AKindChangeAndAnotherBaysChangeOfTheSameBlockAreHeardTogether)
{
    const SameBlockCase cases[] {
        { 0, 7, -1, false },      // the raised bay after the changing one
        { 4, 1, -1, false },      // ... before it
        { 0, 6, 3, false },       // after it, behind a delaying bay
        { 2, 5, 4, false },       // ... with the raised bay before the delaying one
        { 0, 7, -1, false, 0 },   // the engines here before the next block
        { 0, 7, -1, true },       // the new kind raising, the bay after it lowering
        { 4, 1, -1, true },       // ... the lowering bay before it
        { 0, 6, 3, true },        // ... after it, behind a delaying bay
        { 0, 7, -1, true, 0 },
    };
    constexpr float input = 16.0f;
    constexpr int afterBlocks = 280;   // the Multiband's release after the saturator lowered its input
    for (const auto& c : cases)
    {
        SetUp();
        if (c.newKindRaises)
        {
            setBay (c.changingBay, "type", (float) ModuleKind::multiband);
            setBay (c.changingBay, "m_in", -24.0f);
            setBay (c.changingBay, "m_out", -24.0f);
        }
        else
        {
            setBay (c.changingBay, "type", (float) ModuleKind::compressor);
            setBay (c.changingBay, "on", 0.0f);
            setBay (c.otherBay, "m_out", -24.0f);
        }
        setBay (c.otherBay, "type", (float) ModuleKind::multiband);
        if (c.delayBay >= 0)
            setBay (c.delayBay, "type", (float) ModuleKind::ds1);
        stage->prepare (fs, 512);

        juce::Random noise (7);
        auto playBlocks = [&] (RackStage& rack, int blocks) { return playNoiseBlocks (rack, noise, blocks, input); };
        auto peakOf = [] (const std::vector<float>& peaks, size_t from, size_t to)
        { return *std::max_element (peaks.begin() + (long) from, peaks.begin() + (long) to); };

        const auto before = playBlocks (*stage, 40);
        const float heldBefore = peakOf (before, 20, 40);

        if (c.newKindRaises)
        {
            setBay (c.changingBay, "type", (float) ModuleKind::compressor);
            setBay (c.changingBay, "c_thr", 0.0f);
            setBay (c.changingBay, "c_ratio", 1.0f);
            setBay (c.changingBay, "c_makeup", 24.0f);
            setBay (c.otherBay, "m_in", -24.0f);
            setBay (c.otherBay, "m_out", -24.0f);
        }
        else
        {
            setBay (c.changingBay, "type", (float) ModuleKind::sk1);
            setBay (c.changingBay, "n_sat", 10.0f);
            setBay (c.changingBay, "on", 1.0f);
            setBay (c.otherBay, "m_out", 24.0f);
        }
        auto after = playBlocks (*stage, c.blocksBeforeTimer);
        EXPECT_TRUE (stage->serviceBays());
        const auto rest = playBlocks (*stage, afterBlocks - c.blocksBeforeTimer);
        after.insert (after.end(), rest.begin(), rest.end());
        const float heldAfter = peakOf (after, afterBlocks - 20, afterBlocks);
        const float transition = peakOf (after, 0, afterBlocks - 20);

        // The new settings as a rack that held them from the start plays them: the other
        // bay did take its change.
        auto fresh = std::make_unique<RackStage>();
        fresh->bind (host.state);
        fresh->prepare (fs, 512);
        noise = juce::Random (7);
        playBlocks (*fresh, 40);
        const auto freshAfter = playBlocks (*fresh, afterBlocks);
        const float freshLevel = peakOf (freshAfter, afterBlocks - 20, afterBlocks);

        const auto where = ::testing::Message()
                           << "changing bay " << c.changingBay << ", other bay " << c.otherBay << ", delay bay " << c.delayBay
                           << (c.newKindRaises ? ", raising" : ", lowering") << ", timer after " << c.blocksBeforeTimer;
        // One bay's new setting with the other's old one lifts the program 24 dB over full scale
        // and then 24 dB more; neither setting of the pair comes near it.
        const float mixed = input * gainOf (24.0f) * gainOf (24.0f) / 16.0f;
        EXPECT_LT (std::max (heldBefore, heldAfter), 0.1f * mixed) << where;
        EXPECT_NEAR (20.0f * std::log10 (heldAfter / freshLevel), 0.0f, 1.0f)
            << where << ": " << heldAfter << " against " << freshLevel;
        EXPECT_LE (transition, 2.0f * std::max (heldBefore, heldAfter))
            << where << ": held before " << heldBefore << ", after " << heldAfter;
    }
}

// A compressor switched on while a bay before it waits for its new kind's engines comes
// in with that bay at the bottom of its dip. A rise that a bay between them makes just
// after meets the compressor in full: fading in from the silence, it let the rise through
// at its fade's dry share, far over both the level before the switch and the level the
// compressor holds the raised program at.
TEST_F (RackStageTest, ACompressorSwitchedOnBesideAKindChangeHoldsARiseJustAfterTheArrival)
{
    constexpr float input = 0.1f;
    gainBay (0, 0.0f);   // takes a new kind, whose engines the timer brings
    gainBay (2, 0.0f);   // raised just after the arrival, with the next
    gainBay (3, 0.0f);
    setBay (5, "type", (float) ModuleKind::compressor);
    setBay (5, "c_thr", -40.0f);
    setBay (5, "c_ratio", 20.0f);
    setBay (5, "c_att", 0.1f);
    setBay (5, "on", 0.0f);
    stage->prepare (fs, 512);

    juce::Random noise (3);
    const auto before = playNoiseBlocks (*stage, noise, 40, input);
    const float heldBefore = *std::max_element (before.begin() + 20, before.end());

    setBay (0, "type", (float) ModuleKind::fetCompressor);
    setBay (5, "on", 1.0f);
    auto after = playNoiseBlocks (*stage, noise, 2, input);
    EXPECT_TRUE (stage->serviceBays());
    while (stage->bayInRamps[5].getCurrentValue() <= 0.0f && after.size() < 40)
        after.push_back (playNoiseBlocks (*stage, noise, 1, input).front());
    ASSERT_LT (after.size(), 40u) << "the compressor never came in";
    setBay (2, "c_makeup", 24.0f);
    setBay (3, "c_makeup", 24.0f);
    const auto rest = playNoiseBlocks (*stage, noise, 60, input);
    after.insert (after.end(), rest.begin(), rest.end());
    const float heldAfter = *std::max_element (after.end() - 20, after.end());
    const float transition = *std::max_element (after.begin(), after.end());

    EXPECT_LT (heldAfter, input);   // the compressor holds the raised program down
    EXPECT_LE (transition, 2.0f * std::max (heldBefore, heldAfter)) << "held before " << heldBefore << ", after " << heldAfter;
}

// A host that changes a bay's kind block after block keeps its engines from ever being
// ready; another bay's change made beside the first kind change still comes through once
// the wait's bound has passed, and not before the kind change has had its chance.
TEST_F (RackStageTest, AnotherBaysChangeWaitsForAKindChangeNoLongerThanItsBound)
{
    gainBay (0, 0.0f);
    gainBay (5, 0.0f);
    stage->prepare (fs, 512);
    run (constant (2048));

    setBay (5, "c_makeup", 6.0f);
    const int bound = (int) std::lround (RackStage::kindHoldSeconds * fs);
    std::vector<float> out;
    for (int block = 0; block * 512 < 2 * bound; ++block)
    {
        setBay (0, "type", block % 2 == 0 ? 4.0f : 1.0f);   // never serviced: its engines never come
        const auto part = run (constant (512));
        out.insert (out.end(), part.begin(), part.end());
    }
    const auto heard = std::find_if (out.begin(), out.end(), [] (float v) { return v > 0.1f * gainOf (0.1f); });
    ASSERT_NE (heard, out.end());
    const auto at = (int) (heard - out.begin());
    EXPECT_GT (at, 512);   // it waits with the kind change
    // ... for no longer than the bound: then it goes through, and is heard as the rack,
    // silent for the wait, comes back over one dip's fade.
    const int fadeBack = (int) std::floor (RackStage::dipSeconds * fs);
    EXPECT_LE (at, bound + 512 + fadeBack);
    EXPECT_LE (*std::max_element (out.begin(), out.begin() + bound), 0.1f + 1e-6f);   // nothing louder meanwhile
    EXPECT_NEAR (out.back(), 0.1f * gainOf (6.0f), 1e-4f);
}

// A bay switched out takes a new kind: nothing of it is heard, and another bay's change
// of the same block neither waits for its engines nor goes through a silence. It plays as
// it does with no kind change beside it.
TEST_F (RackStageTest, AKindChangeOfABaySwitchedOutKeepsNoOtherBayWaiting)
{
    auto play = [this] (bool kindChanges)
    {
        SetUp();
        gainBay (0, 0.0f);
        setBay (0, "on", 0.0f);
        gainBay (5, 0.0f);
        stage->prepare (fs, 512);
        run (constant (2048));
        if (kindChanges)
            setBay (0, "type", 4.0f);   // never serviced: its engines never come
        setBay (5, "c_makeup", 6.0f);
        return run (constant (8 * 512));
    };
    const auto alone = play (false);
    const auto beside = play (true);
    ASSERT_GT (alone.back(), 0.15f);   // the makeup is heard
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_NEAR (beside[i], alone[i], 1e-6f) << i;
}

// However kind changes and other bays' changes meet, with the engines coming late or
// early, nothing stays held: once the settings rest, the rack plays what a rack prepared
// with them plays.
TEST_F (RackStageTest, AfterChangesMeetingKindChangesTheRackSettlesToItsSettings)
{
    const int kinds[] { ModuleKind::empty, ModuleKind::compressor, 4, ModuleKind::sk1, ModuleKind::multiband, ModuleKind::ds1 };
    juce::Random choice (11);
    stage->prepare (fs, 512);
    auto play = [] (RackStage& rack, int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> left (512, 0.0f), right (512, 0.0f);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = 0.5f * std::sin (0.05f * (float) i);
            float* channels[] { left.data(), right.data() };
            rack.process (channels, 2, 512, -1);
            peak = 0.0f;
            for (float v : left)
                peak = std::max (peak, std::abs (v));
        }
        return peak;
    };
    for (int round = 0; round < 6; ++round)
    {
        for (int block = 0; block < 40; ++block)
        {
            const int bay = choice.nextInt (8);
            if (choice.nextInt (3) == 0)
                setBay (bay, "type", (float) kinds[choice.nextInt (6)]);
            setBay (choice.nextInt (8), "c_makeup", (float) choice.nextInt (25));
            setBay (choice.nextInt (8), "m_out", (float) (choice.nextInt (49) - 24));
            setBay (choice.nextInt (8), "on", choice.nextInt (4) == 0 ? 0.0f : 1.0f);
            play (*stage, 1);
            if (choice.nextInt (4) == 0)
                stage->serviceBays();
        }
        stage->serviceBays();
        const float settled = play (*stage, 200);
        auto fresh = std::make_unique<RackStage>();
        fresh->bind (host.state);
        fresh->prepare (fs, 512);
        const float freshLevel = play (*fresh, 200);
        EXPECT_NEAR (20.0f * std::log10 (std::max (settled, 1e-9f) / std::max (freshLevel, 1e-9f)), 0.0f, 0.5f)
            << "round " << round << ": " << settled << " against " << freshLevel;
    }
}

// The program comes back from silence while a bay takes a kind whose engines come later,
// and in the block of the kind change either a raised bay is brought down or, the raise
// kept, another bay arrives in a kind that cuts as much (a switch-in elsewhere waiting
// with them). Held through the wait, the raise would meet the returning program at a
// gain that only ever stood over silence or with the cut, the bays taking new kinds
// passing it as no setting plays it: 48 dB over what the new settings give. Until the
// changes come in together nothing is heard above the level the new settings settle to.
TEST_F (RackStageTest, AProgramReturningWhileAKindChangeWaitsMeetsNoHeldRaise)
{
    struct Case
    {
        int changingBay;             // takes a kind whose engines come later
        int raisedBay;               // a Multiband at +24 dB over the silence, -24 dB after
        int delayBay;                // a DS-1 (a look-ahead line) between them, or -1
        int blocksBeforeTimer = 4;   // blocks played before the message thread brings the engines
        int cuttingBay = -1;         // arrives in a Multiband 48 dB down, the raise kept, or -1
        int switchedBay = -1;        // a unity bay switched in beside them, or -1
    };
    const Case cases[] {
        { 0, 7, -1 },            // the raised bay after the changing one
        { 4, 1, -1 },            // ... before it
        { 0, 6, 3 },             // after it, behind a delaying bay
        { 0, 7, -1, 0 },         // the engines here before the next block
        { 0, 7, -1, 4, 2, 4 },   // the raise kept, cut by a bay arriving in a kind of its own
        { 0, 6, -1, 4, 2, 5 },   // ... the switch-in after the cut, just before the raise
    };
    constexpr float input = 0.25f;
    constexpr int silentBlocks = 2;   // the program comes back two blocks after the changes
    constexpr int afterBlocks = 120;
    for (const auto& c : cases)
    {
        SetUp();
        gainBay (c.changingBay, 0.0f);
        setBay (c.raisedBay, "type", (float) ModuleKind::multiband);
        setBay (c.raisedBay, "m_out", 24.0f);
        if (c.delayBay >= 0)
            setBay (c.delayBay, "type", (float) ModuleKind::ds1);
        if (c.switchedBay >= 0)
        {
            gainBay (c.switchedBay, 0.0f);
            setBay (c.switchedBay, "on", 0.0f);
        }
        stage->prepare (fs, 512);

        juce::Random noise (3);
        auto playBlocks = [&] (RackStage& rack, int blocks, float level) { return playNoiseBlocks (rack, noise, blocks, level); };
        playBlocks (*stage, 40, 0.0f);

        setBay (c.changingBay, "type", (float) ModuleKind::sk1);
        if (c.cuttingBay >= 0)
        {
            setBay (c.cuttingBay, "type", (float) ModuleKind::multiband);
            setBay (c.cuttingBay, "m_in", -24.0f);
            setBay (c.cuttingBay, "m_out", -24.0f);
            setBay (c.switchedBay, "on", 1.0f);
        }
        else
            setBay (c.raisedBay, "m_out", -24.0f);
        std::vector<float> after;
        for (int block = 0; block < afterBlocks; ++block)
        {
            if (block == c.blocksBeforeTimer)
            {
                EXPECT_TRUE (stage->serviceBays());
            }
            const auto peak = playBlocks (*stage, 1, block < silentBlocks ? 0.0f : input);
            after.push_back (peak[0]);
        }
        const float heldAfter = *std::max_element (after.end() - 20, after.end());
        const float transition = *std::max_element (after.begin(), after.end() - 20);

        const auto where = ::testing::Message() << "changing bay " << c.changingBay << ", raised bay " << c.raisedBay
                                                << ", delay bay " << c.delayBay << ", timer after " << c.blocksBeforeTimer
                                                << ", cutting bay " << c.cuttingBay << ", switched bay " << c.switchedBay;
        // The new settings do hold the program down, far under the old raise on it.
        EXPECT_LT (heldAfter, 0.1f * input * gainOf (24.0f)) << where;
        EXPECT_LE (transition, 2.0f * heldAfter) << where << ": held after " << heldAfter;
    }
}

// One bay's kind changes block after block (its engines never ready), so another bay's
// change, made with the first kind change, waits out the whole bound with the rack
// silent. Just before the bound a third bay, which left the program alone, takes a kind
// that cuts it: the waiting change lifts the program 48 dB and the new kind takes some
// 40 dB off again. Heard again at the bound, the rack let the lift through with the new
// kind still to come or warming, that bay passing its input or fading in from it: some
// 35 dB over both settings. The rack stays silent until the new kind is here and warm,
// within its own bound; then every change is heard together.
TEST_F (RackStageTest, ABayArrivingInACuttingKindJustBeforeTheBoundIsHeardWarm)
{
    struct Case
    {
        int oldKind;     // the cutting bay's kind before, at unity
        int newKind;     // ... and after: a Multiband 48 dB down, or a compressor at 20:1 from -60 dB
        bool serviced;   // its engines come from the message thread the block after its change
    };
    const Case cases[] {
        { ModuleKind::compressor, ModuleKind::multiband, false },   // on a record of its own, once the old engines go
        { ModuleKind::fetCompressor, ModuleKind::compressor, true },
    };
    constexpr int toggling = 0, cutting = 4, lifted = 6;
    constexpr float input = 0.25f;
    const int boundBlocks = (int) std::ceil (RackStage::kindHoldSeconds * fs / 512.0);
    const int cutBlock = boundBlocks - 1;   // the cutting bay's kind change: one block before the bound
    constexpr int afterBlocks = 160, toggleBlocks = 16;
    for (const auto& c : cases)
    {
        SetUp();
        gainBay (toggling, 0.0f);
        gainBay (cutting, 0.0f);
        setBay (cutting, "type", (float) c.oldKind);
        setBay (lifted, "type", (float) ModuleKind::multiband);
        setBay (lifted, "m_in", -24.0f);
        setBay (lifted, "m_out", -24.0f);
        stage->prepare (fs, 512);

        juce::Random noise (5);
        const auto before = playNoiseBlocks (*stage, noise, 40, input);
        const float heldBefore = *std::max_element (before.begin() + 20, before.end());

        setBay (lifted, "m_in", 0.0f);   // waits with the first kind change
        setBay (lifted, "m_out", 0.0f);
        std::vector<float> after;
        for (int block = 0; block < afterBlocks; ++block)
        {
            if (block < toggleBlocks)
                setBay (toggling, "type", block % 2 == 0 ? 4.0f : 1.0f);   // never ready meanwhile
            if (block == cutBlock)
            {
                setBay (cutting, "type", (float) c.newKind);
                if (c.newKind == ModuleKind::multiband)
                {
                    setBay (cutting, "m_in", -24.0f);
                    setBay (cutting, "m_out", -24.0f);
                }
                else
                {
                    setBay (cutting, "c_thr", -60.0f);
                    setBay (cutting, "c_ratio", 20.0f);
                }
            }
            if ((c.serviced && block == cutBlock + 1) || block == toggleBlocks)
                stage->serviceBays();
            after.push_back (playNoiseBlocks (*stage, noise, 1, input)[0]);
        }
        const float heldAfter = *std::max_element (after.end() - 20, after.end());
        const float transition = *std::max_element (after.begin(), after.end() - 20);

        auto fresh = std::make_unique<RackStage>();
        fresh->bind (host.state);
        fresh->prepare (fs, 512);
        const auto freshPeaks = playNoiseBlocks (*fresh, noise, afterBlocks, input);
        const float freshLevel = *std::max_element (freshPeaks.end() - 20, freshPeaks.end());

        const auto where = ::testing::Message() << "new kind " << c.newKind << ", serviced " << c.serviced;
        // Both settings hold the program far under what the lift alone gives it.
        EXPECT_LT (std::max (heldBefore, heldAfter), 0.3f * input) << where;
        EXPECT_NEAR (20.0f * std::log10 (heldAfter / freshLevel), 0.0f, 1.0f)
            << where << ": " << heldAfter << " against " << freshLevel;
        EXPECT_LE (transition, 2.0f * std::max (heldBefore, heldAfter))
            << where << ": held before " << heldBefore << ", after " << heldAfter;
        // ... and the rack is heard again within the cutting bay's own bound.
        const auto heard = std::find_if (after.begin() + cutBlock, after.end(), [&] (float v) { return v > 0.5f * heldAfter; });
        EXPECT_LE (heard - after.begin(), cutBlock + boundBlocks + 2) << where;
    }
}

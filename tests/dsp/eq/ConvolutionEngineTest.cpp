#include "dsp/eq/ConvolutionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

/** Reaches the hand-over state that the audio thread publishes, to check which slots
    it holds and to recreate the instant between taking a slot and publishing the mask. */
struct ConvolutionEngineTestAccess
{
    static int inUseMask (const ConvolutionEngine& e) { return e.inUseMask.load(); }
    static void setInUseMask (ConvolutionEngine& e, int mask) { e.inUseMask.store (mask); }
};

namespace
{
constexpr int partition = ConvolutionEngine::partitionLength;

using Signal = std::vector<float>;

Signal randomSignal (int n, unsigned seed, float scale = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    Signal s ((size_t) n);
    for (auto& v : s)
        v = dist (rng);
    return s;
}

/** y = x * h in double precision, x.size() samples long. */
std::vector<double> directConvolution (const Signal& x, const Signal& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        double acc = 0.0;
        const size_t taps = std::min (h.size(), n + 1);
        for (size_t j = 0; j < taps; ++j)
            acc += (double) h[j] * (double) x[n - j];
        y[n] = acc;
    }
    return y;
}

/** Runs channels through the engine in blocks of blockSize samples. */
void processInBlocks (ConvolutionEngine& engine, std::vector<Signal>& channels, int blockSize)
{
    const int total = (int) channels[0].size();
    std::vector<float*> ptrs (channels.size());
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        for (size_t c = 0; c < channels.size(); ++c)
            ptrs[c] = channels[c].data() + start;
        engine.process (ptrs.data(), (int) channels.size(), n);
    }
}

/** Processes one partition of silence so that a loaded response is taken. */
void takeLoadedResponse (ConvolutionEngine& engine, int numChannels = 2)
{
    std::vector<Signal> silence ((size_t) numChannels, Signal ((size_t) partition, 0.0f));
    processInBlocks (engine, silence, partition);
}

bool loadMono (ConvolutionEngine& engine, const Signal& ir)
{
    const float* paths[] = { ir.data() };
    return engine.loadImpulseResponse (0, paths, (int) ir.size());
}
} // namespace

//==============================================================================
TEST (ConvolutionEngineImpulse, ZeroLatencyUnitImpulsePassesInputUnchanged)
{
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (4096);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));
    takeLoadedResponse (engine);
    EXPECT_EQ (engine.activeIrLength(), 1);

    std::vector<Signal> io { randomSignal (3000, 1), randomSignal (3000, 2) };
    const auto input = io;
    processInBlocks (engine, io, 100);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input[c].size(); ++i)
            ASSERT_NEAR (io[c][i], input[c][i], 1e-6f) << "channel " << c << " sample " << i;
}

TEST (ConvolutionEngineImpulse, BlockLatencyUnitImpulseDelaysByExactlyOnePartition)
{
    ConvolutionEngine engine (false);
    engine.setRampLength (1);
    engine.prepare (4096);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));
    takeLoadedResponse (engine);

    std::vector<Signal> io { randomSignal (3000, 3), randomSignal (3000, 4) };
    const auto input = io;
    processInBlocks (engine, io, 77);

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < input[c].size(); ++i)
        {
            const float expected = i >= (size_t) partition ? input[c][i - (size_t) partition] : 0.0f;
            ASSERT_NEAR (io[c][i], expected, 1e-6f) << "channel " << c << " sample " << i;
        }
}

TEST (ConvolutionEngineImpulse, OutputIsSilentUntilAResponseIsTaken)
{
    for (bool zeroLatency : { true, false })
    {
        ConvolutionEngine engine (zeroLatency);
        engine.setRampLength (1);
        engine.prepare (2048);
        std::vector<Signal> io { Signal (1500, 1.0f), Signal (1500, -1.0f) };
        processInBlocks (engine, io, 64);
        for (const auto& ch : io)
            for (float v : ch)
                ASSERT_EQ (v, 0.0f);
        EXPECT_EQ (engine.activeIrLength(), 0);
    }
}

TEST (ConvolutionEngineImpulse, InputRampAfterResetScalesSampleRByRampLength)
{
    ConvolutionEngine engine (true);
    engine.setRampLength (480);
    engine.prepare (1024);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));
    takeLoadedResponse (engine);
    engine.reset();

    std::vector<Signal> io { Signal (1000, 1.0f) };
    processInBlocks (engine, io, 128);
    for (int r = 0; r < 1000; ++r)
        ASSERT_NEAR (io[0][(size_t) r], std::min (1.0f, (float) r / 480.0f), 1e-6f) << r;
}

//==============================================================================
struct ExactCase
{
    int routing;
    int blockSize;
    bool zeroLatency;
    int numChannels;
};

class ConvolutionEngineExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P (ConvolutionEngineExact, MatchesDirectConvolution)
{
    const auto c = GetParam();
    constexpr int irLength = 1700;   // four partitions, the last one partly filled
    constexpr int signalLength = 5000;

    ConvolutionEngine engine (c.zeroLatency);
    engine.setRampLength (1);
    engine.prepare (2048);

    const int pathCount = irPathCount (c.routing);
    std::vector<Signal> irs;
    for (int p = 0; p < pathCount; ++p)
        irs.push_back (randomSignal (irLength, 100u + (unsigned) p, 1.0f / std::sqrt ((float) irLength)));
    std::vector<const float*> paths;
    for (auto& ir : irs)
        paths.push_back (ir.data());
    ASSERT_TRUE (engine.loadImpulseResponse (c.routing, paths.data(), irLength));
    takeLoadedResponse (engine, c.numChannels);

    std::vector<Signal> io;
    for (int ch = 0; ch < c.numChannels; ++ch)
        io.push_back (randomSignal (signalLength, 200u + (unsigned) ch));
    const auto input = io;
    processInBlocks (engine, io, c.blockSize);

    const int delay = c.zeroLatency ? 0 : partition;
    const int convolved = std::min (2, c.numChannels);
    for (int out = 0; out < convolved; ++out)
    {
        std::vector<double> expected ((size_t) signalLength, 0.0);
        for (int in = 0; in < convolved; ++in)
        {
            const int p = irPathFor (c.routing, out, in);
            if (p < 0)
                continue;
            const auto y = directConvolution (input[(size_t) in], irs[(size_t) p]);
            for (size_t i = 0; i < y.size(); ++i)
                expected[i] += y[i];
        }
        for (int i = 0; i < signalLength; ++i)
        {
            const double e = i >= delay ? expected[(size_t) (i - delay)] : 0.0;
            ASSERT_NEAR (io[(size_t) out][(size_t) i], e, 2e-5) << "output " << out << " sample " << i;
        }
    }

    for (int ch = 2; ch < c.numChannels; ++ch)
        EXPECT_EQ (io[(size_t) ch], input[(size_t) ch]) << "channel " << ch << " must pass untouched";
}

static std::vector<ExactCase> exactCases()
{
    std::vector<ExactCase> cases;
    for (int routing : { 0, 1, 2 })
        for (int block : { 1, 37, 512, 4096 })
            for (bool zeroLatency : { true, false })
                cases.push_back ({ routing, block, zeroLatency, 2 });
    cases.push_back ({ 2, 37, true, 1 });    // true stereo on one channel: path 0 only
    cases.push_back ({ 1, 300, false, 1 });
    cases.push_back ({ 0, 129, true, 3 });   // a third channel passes untouched
    cases.push_back ({ 2, 700, false, 3 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Routings, ConvolutionEngineExact, ::testing::ValuesIn (exactCases()),
    [] (const ::testing::TestParamInfo<ExactCase>& caseInfo)
    {
        const auto& c = caseInfo.param;
        return std::string ("routing") + std::to_string (c.routing) + "_block" + std::to_string (c.blockSize)
             + (c.zeroLatency ? "_zeroLatency" : "_blockLatency") + "_ch" + std::to_string (c.numChannels);
    });

//==============================================================================
// Responses whose first partition is silent at one end or throughout: the time-domain
// part leaves those taps out, and the output must still be the whole convolution.
struct SparseHeadCase
{
    const char* name;
    int leadingZeros;   // zeros before the response's taps
    int taps;           // random taps after them; zeros to the end of the response
    int length;         // the response's length as loaded
    int routing;
    int blockSize;
};

class ConvolutionEngineSparseHead : public ::testing::TestWithParam<SparseHeadCase>
{
};

TEST_P (ConvolutionEngineSparseHead, MatchesDirectConvolution)
{
    const auto c = GetParam();
    constexpr int signalLength = 3000;
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (2048);

    std::vector<Signal> irs;
    std::vector<const float*> paths;
    for (int p = 0; p < irPathCount (c.routing); ++p)
    {
        Signal ir ((size_t) c.length, 0.0f);
        const auto taps = randomSignal (c.taps, 300u + (unsigned) p, 0.05f);
        std::copy (taps.begin(), taps.end(), ir.begin() + c.leadingZeros);
        irs.push_back (ir);
    }
    for (auto& ir : irs)
        paths.push_back (ir.data());
    ASSERT_TRUE (engine.loadImpulseResponse (c.routing, paths.data(), c.length));
    takeLoadedResponse (engine);

    std::vector<Signal> io { randomSignal (signalLength, 400), randomSignal (signalLength, 401) };
    const auto input = io;
    processInBlocks (engine, io, c.blockSize);

    for (int out = 0; out < 2; ++out)
    {
        std::vector<double> expected ((size_t) signalLength, 0.0);
        for (int in = 0; in < 2; ++in)
            if (const int p = irPathFor (c.routing, out, in); p >= 0)
            {
                const auto y = directConvolution (input[(size_t) in], irs[(size_t) p]);
                for (size_t i = 0; i < y.size(); ++i)
                    expected[i] += y[i];
            }
        for (int i = 0; i < signalLength; ++i)
            ASSERT_NEAR (io[(size_t) out][(size_t) i], expected[(size_t) i], 2e-6) << "output " << out << " sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Responses, ConvolutionEngineSparseHead,
    ::testing::Values (SparseHeadCase { "leadIn64Mono", 64, 512, 576, 0, 512 },   // a correction kernel's shape
                       SparseHeadCase { "leadIn64Stereo", 64, 512, 576, 1, 37 },
                       SparseHeadCase { "leadIn128TrueStereo", 128, 1024, 1152, 2, 100 },
                       SparseHeadCase { "lastTapOnly", 511, 1, 600, 0, 129 },   // one tap at the partition's end
                       SparseHeadCase { "firstTapOnly", 0, 1, 1, 1, 1 },
                       SparseHeadCase { "shortTail", 3, 40, 1300, 0, 300 },      // zeros after the taps
                       SparseHeadCase { "silentHead", 700, 300, 1000, 0, 64 },   // the first partition all zero
                       SparseHeadCase { "silentHeadTrueStereo", 512, 100, 612, 2, 512 }),
    [] (const ::testing::TestParamInfo<SparseHeadCase>& info) { return std::string (info.param.name); });

//==============================================================================
TEST (ConvolutionEngineLength, ResponseLongerThanCapacityIsCutToWholePartitions)
{
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (1000);   // rounds up to two partitions
    EXPECT_EQ (engine.capacity(), 1024);

    const auto ir = randomSignal (3000, 7, 0.05f);
    ASSERT_TRUE (loadMono (engine, ir));
    takeLoadedResponse (engine, 1);
    EXPECT_EQ (engine.activeIrLength(), 1024);

    std::vector<Signal> io { randomSignal (4000, 8) };
    const auto input = io;
    processInBlocks (engine, io, 256);
    const auto expected = directConvolution (input[0], Signal (ir.begin(), ir.begin() + 1024));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (io[0][i], expected[i], 2e-5) << i;
}

TEST (ConvolutionEngineLength, LengthBelowOneKeepsTheFirstSample)
{
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (512);
    const Signal ir { 0.5f, 0.25f, 0.125f };
    const float* paths[] = { ir.data() };
    ASSERT_TRUE (engine.loadImpulseResponse (0, paths, 0));
    takeLoadedResponse (engine, 1);
    EXPECT_EQ (engine.activeIrLength(), 1);

    std::vector<Signal> io { Signal (600, 1.0f) };
    processInBlocks (engine, io, 600);
    for (float v : io[0])
        ASSERT_NEAR (v, 0.5f, 1e-7f);
}

TEST (ConvolutionEngineLength, NonFiniteTapsAndInputNeverReachTheOutput)
{
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (2048);
    Signal ir = randomSignal (1500, 9, 0.05f);
    ir[3] = std::numeric_limits<float>::quiet_NaN();
    ir[900] = std::numeric_limits<float>::infinity();
    ASSERT_TRUE (loadMono (engine, ir));
    takeLoadedResponse (engine, 1);

    std::vector<Signal> io { randomSignal (4000, 10) };
    io[0][50] = std::numeric_limits<float>::quiet_NaN();
    io[0][2000] = -std::numeric_limits<float>::infinity();
    processInBlocks (engine, io, 333);
    for (float v : io[0])
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
class ConvolutionEngineSwap : public ::testing::TestWithParam<bool> {};

TEST_P (ConvolutionEngineSwap, CrossfadesOverExactly2048SamplesFromThePartitionBoundary)
{
    // DC through scaled unit impulses: the output level shows the mix of the two responses.
    ConvolutionEngine engine (GetParam());
    engine.setRampLength (1);
    engine.prepare (2048);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));
    takeLoadedResponse (engine, 1);

    constexpr int total = 6 * 1024;
    Signal out ((size_t) total, 1.0f);
    float* ptr = nullptr;
    int activeAtBoundary = -1;
    for (int start = 0; start < total; start += 37)
    {
        const int n = std::min (37, total - start);
        ptr = out.data() + start;
        engine.process (&ptr, 1, n);
        const int done = start + n;
        if (start < 700 && done >= 700)
        {
            // Mid-partition: the swap must wait for the boundary at 1024.
            ASSERT_TRUE (loadMono (engine, Signal { 0.25f, 0.0f }));
        }
        if (start < 1024 + 512 && done >= 1024 + 512 && activeAtBoundary < 0)
        {
            activeAtBoundary = engine.activeIrLength();
            // Loaded during the crossfade: waits for its end at 1024 + 2048.
            ASSERT_TRUE (loadMono (engine, Signal { 0.5f, 0.0f, 0.0f }));
        }
    }
    EXPECT_EQ (activeAtBoundary, 2);
    EXPECT_EQ (engine.activeIrLength(), 3);

    // In block-latency mode the output is one partition late, but DC hides the delay,
    // and the crossfade still starts on the first sample after the boundary.
    for (int t = 0; t < total; ++t)
    {
        double expected;
        if (! GetParam() && t < partition)
            expected = 0.0;   // the one-partition delay of block-latency mode
        else if (t < 1024)
            expected = 1.0;
        else if (t < 1024 + 2048)
            expected = 1.0 + (0.25 - 1.0) * (t - 1024) / 2048.0;
        else if (t < 1024 + 4096)
            expected = 0.25 + (0.5 - 0.25) * (t - 1024 - 2048) / 2048.0;
        else
            expected = 0.5;
        ASSERT_NEAR (out[(size_t) t], expected, 1e-6) << "sample " << t;
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, ConvolutionEngineSwap, ::testing::Values (true, false),
    [] (const ::testing::TestParamInfo<bool>& modeInfo) { return modeInfo.param ? "zeroLatency" : "blockLatency"; });

//==============================================================================
TEST (ConvolutionEngineLoad, RefusedBeforePreparation)
{
    ConvolutionEngine engine;
    EXPECT_FALSE (loadMono (engine, Signal { 1.0f }));
    EXPECT_EQ (engine.capacity(), 0);

    // Processing an engine that was never prepared leaves the audio alone.
    Signal io { 0.5f, -0.5f };
    float* ptr = io.data();
    engine.process (&ptr, 1, 2);
    EXPECT_EQ (io, (Signal { 0.5f, -0.5f }));
}

TEST (ConvolutionEngineLoad, RefusedWhileAnEarlierResponseIsPending)
{
    ConvolutionEngine engine;
    engine.setRampLength (1);
    engine.prepare (1024);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));
    EXPECT_FALSE (loadMono (engine, Signal { 0.5f, 0.5f }));

    takeLoadedResponse (engine, 1);
    EXPECT_EQ (engine.activeIrLength(), 1);   // the refused load changed nothing
    EXPECT_TRUE (loadMono (engine, Signal { 0.5f, 0.5f }));
}

TEST (ConvolutionEngineLoad, RefusedWhenNoSlotIsFreeUntilTheMaskIsPublishedAgain)
{
    ConvolutionEngine engine;
    engine.setRampLength (1);
    engine.prepare (1024);
    ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));   // slot 0
    takeLoadedResponse (engine, 1);
    EXPECT_EQ (ConvolutionEngineTestAccess::inUseMask (engine), 0b001);

    // The audio thread holds slots 1 and 2 in its last published mask and slot 0 was
    // loaded last: nothing may be written.
    ConvolutionEngineTestAccess::setInUseMask (engine, 0b110);
    EXPECT_FALSE (loadMono (engine, Signal { 0.5f }));

    // The next boundary publishes the slots really in use and the load goes through.
    takeLoadedResponse (engine, 1);
    EXPECT_EQ (ConvolutionEngineTestAccess::inUseMask (engine), 0b001);
    EXPECT_TRUE (loadMono (engine, Signal { 0.5f }));
}

TEST (ConvolutionEngineLoad, FadingSlotStaysInUseUntilTheAudioThreadHasLeftIt)
{
    for (bool zeroLatency : { true, false })
    {
        SCOPED_TRACE (zeroLatency ? "zero latency" : "block latency");
        ConvolutionEngine engine (zeroLatency);
        engine.setRampLength (1);
        engine.prepare (1024);
        ASSERT_TRUE (loadMono (engine, Signal { 1.0f }));   // slot 0
        takeLoadedResponse (engine, 1);
        ASSERT_TRUE (loadMono (engine, Signal { 0.5f }));   // slot 1
        takeLoadedResponse (engine, 1);                     // crossfade 0 -> 1 starts

        std::vector<int> masks;
        for (int b = 0; b < 5; ++b)
        {
            masks.push_back (ConvolutionEngineTestAccess::inUseMask (engine));
            takeLoadedResponse (engine, 1);
        }

        // Zero-latency mode still plays the first partition of the fading response for
        // one partition after the frequency-domain part has finished with it.
        const std::vector<int> expected = zeroLatency ? std::vector<int> { 0b011, 0b011, 0b011, 0b011, 0b010 }
                                                      : std::vector<int> { 0b011, 0b011, 0b011, 0b010, 0b010 };
        EXPECT_EQ (masks, expected);

        // Slot 0 is free again: the next response goes there and fades in from slot 1.
        ASSERT_TRUE (loadMono (engine, Signal { 0.25f }));
        takeLoadedResponse (engine, 1);
        EXPECT_EQ (ConvolutionEngineTestAccess::inUseMask (engine), 0b011);
    }
}

//==============================================================================
class ConvolutionEngineStress : public ::testing::TestWithParam<bool> {};

TEST_P (ConvolutionEngineStress, LoadsWhileProcessingGiveOneOfTheExpectedConvolutions)
{
    const bool zeroLatency = GetParam();
    constexpr int blocks = 400;
    constexpr int total = blocks * partition;

    // Three stereo responses told apart by their lengths.
    const int lengths[3] = { 100, 600, 1100 };
    std::vector<Signal> irs[3];
    for (int r = 0; r < 3; ++r)
        for (int ch = 0; ch < 2; ++ch)
            irs[r].push_back (randomSignal (lengths[r], 300u + (unsigned) (r * 2 + ch), 0.08f));

    std::vector<Signal> input { randomSignal (total, 11), randomSignal (total, 12) };
    input[0][0] = input[1][0] = 0.0f;   // what the one-sample ramp does to the first sample

    ConvolutionEngine engine (zeroLatency);
    engine.setRampLength (1);
    engine.prepare (2048);

    std::atomic<bool> audioDone { false };
    std::atomic<int> accepted { 0 };
    std::thread loader ([&]
    {
        int next = 0;
        while (! audioDone.load())
        {
            const float* paths[] = { irs[next][0].data(), irs[next][1].data() };
            if (engine.loadImpulseResponse (1, paths, lengths[next]))
            {
                ++accepted;
                next = (next + 1) % 3;
            }
            else
                std::this_thread::yield();
        }
    });

    std::vector<Signal> output = input;
    std::vector<int> activeAfterBlock (blocks);
    std::thread audio ([&]
    {
        // Paced like a device callback, so the loader gets to run between blocks; the
        // first block waits for the first load so the run is not over before it starts.
        while (accepted.load() == 0)
            std::this_thread::yield();
        int acceptedAtCheckpoint = accepted.load();
        for (int b = 0; b < blocks; ++b)
        {
            float* ptrs[] = { output[0].data() + b * partition, output[1].data() + b * partition };
            engine.process (ptrs, 2, partition);
            activeAfterBlock[(size_t) b] = engine.activeIrLength();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (40);
            while (std::chrono::steady_clock::now() < until) {}

            // On a loaded machine the loader may be starved: every 20 blocks, give it
            // (boundedly) the chance to land one more response.
            if (b % 20 == 19)
            {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (50);
                while (accepted.load() == acceptedAtCheckpoint && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                acceptedAtCheckpoint = accepted.load();
            }
        }
        audioDone.store (true);
    });
    audio.join();
    loader.join();

    EXPECT_GE (accepted.load(), 20) << "the loader must have swapped responses many times";

    auto responseOf = [&] (int length) { return length == lengths[0] ? 0 : (length == lengths[1] ? 1 : 2); };
    std::vector<double> expected[3][2];
    for (int r = 0; r < 3; ++r)
        for (int ch = 0; ch < 2; ++ch)
            expected[r][ch] = directConvolution (input[(size_t) ch], irs[r][(size_t) ch]);

    const int delay = zeroLatency ? 0 : partition;
    int crossfades = 0;
    for (int b = 1; b < blocks; ++b)
    {
        // The response taken at the end of block b - 1 plays from block b on.
        const int playing = activeAfterBlock[(size_t) b - 1];
        int fadingFrom = -1, fadeBlock = 0;
        for (int back = 1; back <= 4 && b - back >= 0; ++back)
        {
            const int before = b - back - 1 >= 0 ? activeAfterBlock[(size_t) (b - back - 1)] : 0;
            if (activeAfterBlock[(size_t) (b - back)] != before)
            {
                if (before != 0)
                {
                    fadingFrom = before;
                    fadeBlock = back - 1;
                }
                break;
            }
        }
        if (fadingFrom > 0)
            ++crossfades;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < partition; ++i)
            {
                const int t = b * partition + i;
                const float y = output[(size_t) ch][(size_t) t];
                ASSERT_TRUE (std::isfinite (y));
                const int src = t - delay;
                double e = 0.0;
                if (playing != 0 && src >= 0)
                {
                    e = expected[responseOf (playing)][ch][(size_t) src];
                    if (fadingFrom > 0)
                    {
                        const double old = expected[responseOf (fadingFrom)][ch][(size_t) src];
                        e = old + (e - old) * (fadeBlock * partition + i) / 2048.0;
                    }
                }
                ASSERT_NEAR (y, e, 1e-4) << "block " << b << " sample " << i << " channel " << ch;
            }
    }
    EXPECT_GT (crossfades, 0);
}

INSTANTIATE_TEST_SUITE_P (Modes, ConvolutionEngineStress, ::testing::Values (true, false),
    [] (const ::testing::TestParamInfo<bool>& modeInfo) { return modeInfo.param ? "zeroLatency" : "blockLatency"; });

//==============================================================================
namespace
{
/** A stereo response whose paths differ, decaying over its length. */
std::vector<Signal> decayingStereo (int length, unsigned seed)
{
    std::vector<Signal> paths { randomSignal (length, seed), randomSignal (length, seed + 1) };
    for (auto& path : paths)
        for (int i = 0; i < length; ++i)
            path[(size_t) i] *= std::exp (-4.0f * (float) i / (float) length);
    return paths;
}

bool loadStereo (ConvolutionEngine& engine, const std::vector<Signal>& paths)
{
    const float* p[] = { paths[0].data(), paths[1].data() };
    return engine.loadImpulseResponse (1, p, (int) paths[0].size());
}
} // namespace

TEST (ConvolutionEngineHistory, AHistoryKeptForTheResponseInUsePlaysAsTheWholeCapacity)
{
    // One engine keeps its input history for the whole capacity, the other for the
    // response in use, growing it for longer ones (at the load, or reserved ahead of it).
    // Fed the same input with the same loads and resets, they play the same samples at
    // the same delay.
    constexpr int capacity = 40 * partition;
    for (bool zeroLatency : { true, false })
    {
        SCOPED_TRACE (zeroLatency ? "zero latency" : "block latency");
        ConvolutionEngine whole (zeroLatency), kept (zeroLatency);
        for (auto* e : { &whole, &kept })
            e->setRampLength (64);
        whole.prepare (capacity);
        kept.prepare (capacity, 1);
        EXPECT_EQ (whole.historyLength(), capacity);
        EXPECT_EQ (kept.historyLength(), partition);

        std::vector<Signal> all { {}, {} }, allKept { {}, {} };
        unsigned seed = 100;
        auto play = [&] (int blocks, int size)
        {
            for (int b = 0; b < blocks; ++b)
            {
                std::vector<Signal> io { randomSignal (size, seed), randomSignal (size, seed + 1) };
                seed += 2;
                auto ioKept = io;
                processInBlocks (whole, io, size);
                processInBlocks (kept, ioKept, size);
                for (size_t c = 0; c < 2; ++c)
                {
                    all[c].insert (all[c].end(), io[c].begin(), io[c].end());
                    allKept[c].insert (allKept[c].end(), ioKept[c].begin(), ioKept[c].end());
                }
            }
        };
        auto loadBoth = [&] (const std::vector<Signal>& paths)
        {
            ASSERT_TRUE (loadStereo (whole, paths));
            ASSERT_TRUE (loadStereo (kept, paths));
        };

        loadBoth (decayingStereo (1500, 1));      // 3 partitions
        play (30, 300);
        EXPECT_EQ (kept.historyLength(), 3 * partition);
        loadBoth (decayingStereo (1000, 3));      // shorter: the history stays
        play (30, 333);
        EXPECT_EQ (kept.historyLength(), 3 * partition);

        // A longer response loaded right after a reset, as a new configuration comes in.
        whole.reset();
        kept.reset();
        loadBoth (decayingStereo (9000, 5));      // 18 partitions
        play (40, 256);
        EXPECT_EQ (kept.historyLength(), 18 * partition);

        // A longer one loaded a little after a reset: the input since the reset moves over
        // into the longer history and meets the new response's partitions.
        whole.reset();
        kept.reset();
        play (20, 256);                           // 10 partitions
        loadBoth (decayingStereo (15000, 11));    // 30 partitions
        play (40, 256);
        EXPECT_EQ (kept.historyLength(), 30 * partition);

        // The longest, its history reserved at the reset and the response loaded long after.
        whole.reset();
        kept.reset();
        ASSERT_TRUE (kept.reserveHistory (capacity));
        play (60, 500);
        EXPECT_EQ (kept.historyLength(), capacity);
        loadBoth (decayingStereo (capacity, 7));
        play (80, 512);
        loadBoth (decayingStereo (700, 9));
        play (20, 128);

        double level = 0.0;
        for (size_t c = 0; c < 2; ++c)
        {
            ASSERT_EQ (allKept[c].size(), all[c].size());
            for (size_t i = 0; i < all[c].size(); ++i)
            {
                ASSERT_EQ (allKept[c][i], all[c][i]) << "channel " << c << " sample " << i;
                level = std::max (level, (double) std::abs (all[c][i]));
            }
        }
        EXPECT_GT (level, 0.1);   // the responses really played
        EXPECT_EQ (whole.historyLength(), capacity);
    }
}

TEST (ConvolutionEngineHistory, AHistoryReservedWhileTheAudioThreadPlaysArrivesWhole)
{
    // The loader grows the history again and again while another thread plays: every
    // response is taken with its history, and the output stays finite.
    ConvolutionEngine engine (true);
    engine.setRampLength (1);
    engine.prepare (64 * partition, 1);
    std::atomic<bool> stop { false }, finite { true };
    std::thread audio ([&]
    {
        std::vector<Signal> io { randomSignal (256, 1), randomSignal (256, 2) };
        while (! stop.load())
        {
            auto block = io;
            processInBlocks (engine, block, 256);
            for (const auto& c : block)
                for (float v : c)
                    if (! std::isfinite (v))
                        finite = false;
        }
    });
    for (int length = partition; length <= 64 * partition; length += 3 * partition)
    {
        const auto paths = decayingStereo (length, (unsigned) length);
        while (! loadStereo (engine, paths))
            std::this_thread::yield();
        while (engine.activeIrLength() != length)
            std::this_thread::yield();
        EXPECT_GE (engine.historyLength(), length);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE (finite.load());
}

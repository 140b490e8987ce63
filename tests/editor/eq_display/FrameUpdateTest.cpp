// The frame update: its step, the adaptive repaint divider, the statistics line, and a
// frame with the analyser and gliding bands that allocates nothing.

#include "DisplayTestSupport.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace displaytest;

// --- A counting allocator for this test program: counts what the counting thread asks for.
namespace
{
    thread_local bool countAllocations = false;
    std::atomic<long> allocationCount { 0 };
}

void* operator new (std::size_t size)
{
    if (countAllocations)
        allocationCount.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    /** What the audio thread does to a ring: appends a block and counts it. */
    template <typename Fn>
    void pushRing (AnalysisRing& ring, int n, Fn&& sampleAt)
    {
        for (int i = 0; i < n; ++i)
        {
            ring.samples[(size_t) ring.writeIndex] = sampleAt (i);
            ring.writeIndex = (ring.writeIndex + 1) & AnalysisRing::mask;
        }
        ring.written.fetch_add (n);
    }

    // The step the update took, seen through the range easing (tau 60 ms).
    double stepSeen (EqDisplay& d, double nowMs)
    {
        d.model().dbRange = 25.0f;
        d.model().dbRangeTarget = 5.0f;
        d.tick (nowMs);
        const double moved = (25.0 - d.model().dbRange) / 20.0;
        return -0.06 * std::log (1.0 - moved);
    }
}

TEST (FrameUpdate, StepIsClamped)
{
    Rig rig;
    auto& d = *rig.display;
    EXPECT_NEAR (stepSeen (d, 5000.0), 1.0 / 60.0, 1e-5);    // first frame
    EXPECT_NEAR (stepSeen (d, 5000.2), 0.001, 1e-5);
    EXPECT_NEAR (stepSeen (d, 5020.2), 0.020, 1e-5);
    EXPECT_NEAR (stepSeen (d, 9000.0), 0.050, 1e-5);         // a long pause
}

TEST (FrameUpdate, RepaintDividerFollowsRefreshAndPaintCost)
{
    struct Case { double frameMs; int every; };
    for (const auto& c : { Case { 16.7, 1 }, Case { 6.9, 2 }, Case { 1.0, 6 } })
    {
        Rig rig;
        auto& d = *rig.display;
        double t = 1000.0;
        for (int i = 0; i < 400; ++i)
            d.tick (t += c.frameMs);
        EXPECT_EQ (d.frame().repaintEvery, c.every) << c.frameMs;
    }

    // Painting 10 ms on a 60 Hz display: the divider rises at once and comes back only
    // after more than 30 frames of cheap paints.
    Rig rig;
    auto& d = *rig.display;
    double t = 1000.0;
    for (int i = 0; i < 200; ++i)
        d.tick (t += 16.7);
    ASSERT_EQ (d.frame().repaintEvery, 1);
    d.painter().paintMsAverage = 10.0;
    d.tick (t += 16.7);
    EXPECT_EQ (d.frame().repaintEvery, 2);
    d.painter().paintMsAverage = 7.5;
    for (int i = 0; i < 30; ++i)
    {
        d.tick (t += 16.7);
        EXPECT_EQ (d.frame().repaintEvery, 2) << i;
    }
    d.tick (t += 16.7);
    EXPECT_EQ (d.frame().repaintEvery, 1);
}

TEST (FrameUpdate, RepaintsFollowChanges)
{
    Rig rig;
    auto& d = *rig.display;
    d.setAnalyzerOn (false);
    double t = 1000.0;
    for (int i = 0; i < 100; ++i)
        d.tick (t += 16.7);
    EXPECT_GT (d.frame().framesSinceRepaint, 6);   // nothing moves: idle
    EXPECT_TRUE (d.isRepaintIdle());
    d.needsRepaint = true;
    d.tick (t += 16.7);
    EXPECT_EQ (d.frame().framesSinceRepaint, 0);
    EXPECT_TRUE (d.isRepaintIdle());
    d.tick (t += 16.7);
    EXPECT_FALSE (d.isRepaintIdle());
}

TEST (FrameUpdate, StatisticsLine)
{
    const auto file = juce::File::createTempFile (".log");
    Rig rig;
    auto& d = *rig.display;
    d.frame().perfLogPath = file.getFullPathName();
    double t = 10000.0;
    d.tick (t);                                    // opens the first window
    for (int i = 0; i < 124; ++i)                  // up to 11,984 ms
        d.tick (t += 16.0);
    EXPECT_FALSE (file.existsAsFile() && file.getSize() > 0);
    d.tick (t += 16.0);                            // 2000 ms after the first frame
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("ticks/s 63.0  repaints/s 0.0  paint 0.00 ms  vblank 16.00 ms")) << text;
    EXPECT_TRUE (text.endsWith ("rescut 0\r\n"));
    EXPECT_EQ (text.indexOfChar ('\n'), text.length() - 1);
    EXPECT_TRUE (text.contains ("every 1   full-why: state "));
    EXPECT_EQ (d.frame().perfTicks, 0);
    file.deleteFile();

    // A path that cannot be opened is skipped; the display keeps counting.
    Rig other;
    other.display->frame().perfLogPath = "/proc/no-such-folder/perf.log";
    double u = 1000.0;
    for (int i = 0; i < 200; ++i)
        other.display->tick (u += 16.0);
    EXPECT_LT (other.display->frame().perfTicks, 130);     // the window was closed and restarted
    EXPECT_FALSE (juce::File ("/proc/no-such-folder/perf.log").exists());
}

TEST (FrameUpdate, FrameWithAnalyserAndGlidingBandsAllocatesNothing)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    d.setAnalyzerSpeed (2);
    d.setAnalyzerSmoothing (1);
    d.setAnalyzerOn (true);
    for (int b = 0; b < 24; ++b)
        addBand (p, b, b % 5, 100.0f * (float) (b + 1), 3.0f, 1.0f);

    double t = 1000.0;
    double phase = 0.0;
    auto feed = [&]
    {
        for (int c = 0; c < 4; ++c)
        {
            double ph = phase;
            pushRing (p.analysis.postRings[(size_t) c], 800, [&] (int) { ph += 0.07; return (float) std::sin (ph); });
        }
        phase += 800 * 0.07;
    };
    for (int i = 0; i < 10; ++i)
    {
        feed();
        d.tick (t += 16.7);
    }

    std::array<std::atomic<float>*, 24> freqs {};
    for (int b = 0; b < 24; ++b)
        freqs[(size_t) b] = p.parameters.getRawParameterValue (bandParamId (b, "freq"));

    countAllocations = true;
    allocationCount = 0;
    for (int i = 0; i < 60; ++i)
    {
        for (int b = 0; b < 24; ++b)
            freqs[(size_t) b]->store (100.0f * (float) (b + 1) * (1.0f + 0.5f * (float) (i % 2)));
        feed();
        d.tick (t += 16.7);
    }
    countAllocations = false;
    EXPECT_EQ (allocationCount.load(), 0);
    EXPECT_GT (d.analyser().levelDb[0][(size_t) std::lround (0.07 / (2.0 * 3.14159265358979) * d.analyser().fftSize)], -30.0f);
}

// The side chain's silence, which the strip's UNMASK status waits on: it grows with the
// frames up to 10 s while neither unmask instance hears side-chain signal, and drops to 0
// while one does.
TEST (FrameUpdate, SideChainSilenceGrowsUntilAnUnmaskInstanceHearsItsSideChain)
{
    Rig rig;
    auto& d = *rig.display;
    auto& unmask = rig.processor->unmask[1];
    unmask.prepare (48000.0);
    double t = 1000.0;
    d.tick (t);
    for (int i = 0; i < 150; ++i)                       // 3 s at 50 frames a second
        d.tick (t += 20.0);
    EXPECT_NEAR (d.sideChainSilence, 150 * 0.02 + 1.0 / 60.0, 1e-3);
    for (int i = 0; i < 600; ++i)
        d.tick (t += 20.0);
    EXPECT_FLOAT_EQ (d.sideChainSilence, 10.0f);

    // A side chain of noise against a quiet programme: the instance hears it.
    std::vector<float> main (4800, 0.0f), side (4800);
    juce::Random random (3);
    for (auto& s : side)
        s = random.nextFloat() - 0.5f;
    for (size_t i = 0; i < main.size(); ++i)
        main[i] = 0.01f * std::sin (0.05f * (float) i);
    float* mainChannels[] { main.data() };
    const float* sideChannels[] { side.data() };
    unmask.process (mainChannels, 1, (int) main.size(), sideChannels, 1, 1.0f);
    ASSERT_TRUE (unmask.isActing());
    d.tick (t += 20.0);
    EXPECT_EQ (d.sideChainSilence, 0.0f);
}

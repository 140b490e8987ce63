// The background video's decoder on clips the tests encode: opening, frame size and
// opacity, order and looping, pacing, damaged files, stopping, bottom-up pictures.

#include "platform/VideoDecoder.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/TestClips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    using Clock = std::chrono::steady_clock;

    /** A sink that keeps what it was handed: each frame's size, whether every pixel was
        opaque, its centre colour, and the decoder's time at the hand-over. */
    struct RecordingSink : VideoFrameSink
    {
        explicit RecordingSink (int wantedWidth = 0) : wanted (wantedWidth) {}

        struct Frame
        {
            int width = 0, height = 0;
            bool opaque = true;
            juce::Colour centre;
            double atMs = 0.0;
        };

        int wantedFrameWidth() const noexcept override { return wanted; }
        void setFrame (juce::Image& image) override
        {
            Frame f;
            f.width = image.getWidth();
            f.height = image.getHeight();
            for (int y = 0; y < f.height; ++y)
                for (int x = 0; x < f.width; ++x)
                    f.opaque = f.opaque && image.getPixelAt (x, y).getAlpha() == 255;
            f.centre = image.getPixelAt (f.width / 2, f.height / 2);
            f.atMs = clockNow ? clockNow() : 0.0;
            std::lock_guard<std::mutex> l (mutex);
            frames.push_back (f);
            changed.notify_all();
        }

        bool waitForFrames (size_t n, int timeoutMs = 10000)
        {
            std::unique_lock<std::mutex> l (mutex);
            return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return frames.size() >= n; });
        }
        std::vector<Frame> taken()
        {
            std::lock_guard<std::mutex> l (mutex);
            return frames;
        }

        int wanted = 0;
        std::function<double()> clockNow;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Frame> frames;
    };

    /** A clock that jumps a second at every read: every frame is late, so the decoder
        never waits and hands over frames as fast as it decodes them. */
    std::function<double()> racingClock()
    {
        auto t = std::make_shared<std::atomic<std::int64_t>> (0);
        return [t] { return (double) (t->fetch_add (1000) + 1000); };
    }

    bool waitUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! done())
        {
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    struct ClipFolder
    {
        juce::File folder = testfolders::makeTempFolder ("tavi-test-clips");
        ClipFolder() { EXPECT_TRUE (folder.isDirectory()); }
        ~ClipFolder() { folder.deleteRecursively(); }
        juce::File clip (const testclips::ClipSpec& spec, const juce::String& name)
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (testclips::encode (f, spec)) << name;
            return f;
        }
    };

    struct Container { const char* muxer; AVCodecID codec; const char* name; };
    void PrintTo (const Container& c, std::ostream* os) { *os << c.name; }
    class DecoderClips : public ::testing::TestWithParam<Container> {};
}

TEST_P (DecoderClips, OpensOpaqueAndPlaysEveryFrameInOrderThenLoops)
{
    ClipFolder clips;
    testclips::ClipSpec spec;
    spec.container = GetParam().muxer;
    spec.codec = GetParam().codec;
    const auto file = clips.clip (spec, GetParam().name);

    RecordingSink sink;
    VideoDecoderThread decoder (sink, file.getFullPathName(), racingClock());
    ASSERT_TRUE (decoder.startThread());
    EXPECT_TRUE (waitUntil ([&] { return decoder.openDone.load(); }, 2000));
    EXPECT_FALSE (decoder.openFailed.load());
    ASSERT_TRUE (sink.waitForFrames (14));
    decoder.stopAndWait();

    const auto frames = sink.taken();
    for (size_t i = 0; i < 14; ++i)
    {
        EXPECT_EQ (frames[i].width, 64);
        EXPECT_EQ (frames[i].height, 48);
        EXPECT_TRUE (frames[i].opaque) << i;
        // The first frame again right after the last one.
        EXPECT_EQ (testclips::nearestSolid (frames[i].centre), (int) (i % 12)) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Containers, DecoderClips, ::testing::Values (
    Container { "mp4", AV_CODEC_ID_MPEG4, "solid.mp4" },
    Container { "avi", AV_CODEC_ID_MJPEG, "solid.avi" }),
    [] (const ::testing::TestParamInfo<Container>& info) { return std::string (info.param.muxer) == "mp4" ? std::string ("Mpeg4InMp4") : std::string ("MjpegInAvi"); });

TEST (VideoDecoder, FramesAtTheWantedWidth)
{
    ClipFolder clips;
    const auto file = clips.clip ({}, "solid.mp4");
    struct Case { int wanted, width, height; };
    for (const auto c : { Case { 0, 64, 48 }, Case { -1, 64, 48 }, Case { 64, 64, 48 }, Case { 200, 64, 48 },
                          Case { 32, 32, 24 }, Case { 1, 1, 1 } })
    {
        RecordingSink sink (c.wanted);
        VideoDecoderThread decoder (sink, file.getFullPathName(), racingClock());
        decoder.startThread();
        ASSERT_TRUE (sink.waitForFrames (1)) << c.wanted;
        decoder.stopAndWait();
        const auto first = sink.taken().front();
        EXPECT_EQ (first.width, c.width) << "wanted " << c.wanted;
        EXPECT_EQ (first.height, c.height) << "wanted " << c.wanted;
        EXPECT_TRUE (first.opaque);
    }
}

TEST (VideoDecoder, PacingFollowsTheStampsAndResyncsWhenFarBehind)
{
    FramePacer pacer;
    // The first frame sets the base: due at once.
    EXPECT_DOUBLE_EQ (pacer.dueTime (0.0, 1000.0), 1000.0);
    // On time.
    EXPECT_DOUBLE_EQ (pacer.dueTime (40.0, 1010.0), 1040.0);
    // 100 ms late keeps the base: the frame is due when its stamp says.
    EXPECT_DOUBLE_EQ (pacer.dueTime (80.0, 1180.0), 1080.0);
    EXPECT_DOUBLE_EQ (pacer.baseTimeMs, 1000.0);
    // 300 ms late drops the base: this frame now, the next one a frame later.
    EXPECT_DOUBLE_EQ (pacer.dueTime (120.0, 1420.0), 1420.0);
    EXPECT_DOUBLE_EQ (pacer.dueTime (160.0, 1421.0), 1460.0);
    // After a rewind the first frame is due at once again.
    pacer.reset();
    EXPECT_DOUBLE_EQ (pacer.dueTime (0.0, 5000.0), 5000.0);

    // Waits: none within 1 ms of the due time, never longer than 10 ms.
    struct Wait { double due, now; int slice; };
    for (const auto w : { Wait { 100.0, 100.0, 0 }, Wait { 100.0, 99.0, 0 }, Wait { 100.0, 150.0, 0 },
                          Wait { 100.0, 98.5, 1 }, Wait { 100.0, 95.0, 5 }, Wait { 100.0, 50.0, 10 } })
        EXPECT_EQ (FramePacer::waitSlice (w.due, w.now), w.slice) << w.due - w.now;
}

TEST (VideoDecoder, NeverHandsAFrameOverMoreThan1msEarly)
{
    ClipFolder clips;
    const auto file = clips.clip ({}, "solid.mp4");
    // A clock that moves 4 ms at every read: the decoder waits through it frame by frame.
    auto t = std::make_shared<std::atomic<std::int64_t>> (0);
    auto clock = [t] { return (double) (t->fetch_add (4) + 4); };
    RecordingSink sink;
    sink.clockNow = [t] { return (double) t->load(); };
    VideoDecoderThread decoder (sink, file.getFullPathName(), clock);
    decoder.startThread();
    ASSERT_TRUE (sink.waitForFrames (6));
    decoder.stopAndWait();
    const auto frames = sink.taken();
    // 25 frames per second: frame k is due 40 k ms after the first, which was handed over
    // one clock read (4 ms) after it was due.
    const double firstDue = frames[0].atMs - 4.0;
    for (size_t k = 1; k < 6; ++k)
    {
        EXPECT_GE (frames[k].atMs, firstDue + 40.0 * (double) k - 1.0) << k;
        EXPECT_LE (frames[k].atMs, firstDue + 40.0 * (double) k + 8.0) << k;
    }
}

TEST (VideoDecoder, FilesThatAreNoVideoFailToOpenAndDeliverNothing)
{
    ClipFolder clips;
    auto empty = clips.folder.getChildFile ("empty.mp4");
    empty.create();
    auto zeros = clips.folder.getChildFile ("zeros.mp4");
    juce::MemoryBlock z (65536, true);
    zeros.replaceWithData (z.getData(), z.getSize());
    auto cut = clips.clip ({}, "cut.mp4");   // the index at the end: cut off with the second half
    ASSERT_TRUE (testclips::cutInHalf (cut));

    for (const auto& f : { empty, zeros, cut })
    {
        RecordingSink sink;
        VideoDecoderThread decoder (sink, f.getFullPathName(), racingClock());
        decoder.startThread();
        ASSERT_TRUE (waitUntil ([&] { return ! decoder.isThreadRunning(); }, 5000)) << f.getFileName();
        EXPECT_TRUE (decoder.openDone.load()) << f.getFileName();
        EXPECT_TRUE (decoder.openFailed.load()) << f.getFileName();
        EXPECT_TRUE (sink.taken().empty()) << f.getFileName();
    }
}

TEST (VideoDecoder, ACutWithTheIndexFirstOpensAndEndsAtTheCut)
{
    ClipFolder clips;
    testclips::ClipSpec spec;
    spec.indexFirst = true;
    spec.frames = 24;
    auto cut = clips.clip (spec, "cut-indexed.mp4");
    ASSERT_TRUE (testclips::cutInHalf (cut));

    RecordingSink sink;
    VideoDecoderThread decoder (sink, cut.getFullPathName(), racingClock());
    decoder.startThread();
    // The cut is a read error: the thread ends by itself instead of looping.
    ASSERT_TRUE (waitUntil ([&] { return ! decoder.isThreadRunning(); }, 5000));
    EXPECT_TRUE (decoder.openDone.load());
    EXPECT_FALSE (decoder.openFailed.load());
    const auto frames = sink.taken();
    EXPECT_GT (frames.size(), 0u);
    EXPECT_LT (frames.size(), 24u);
}

TEST (VideoDecoder, StopDuringAWaitIsServedSoonAndHandsTheAwaitedFrameOver)
{
    ClipFolder clips;
    const auto file = clips.clip ({}, "solid.mp4");
    // A clock that stands still: the second frame is never due, the decoder waits on.
    std::atomic<int> reads { 0 };
    RecordingSink sink;
    VideoDecoderThread decoder (sink, file.getFullPathName(), [&reads] { ++reads; return 1000.0; });
    decoder.startThread();
    ASSERT_TRUE (sink.waitForFrames (1));
    const int readsAtFirst = reads.load();
    ASSERT_TRUE (waitUntil ([&] { return reads.load() > readsAtFirst + 3; }, 2000));   // waiting in slices
    EXPECT_EQ (sink.taken().size(), 1u);

    const auto start = Clock::now();
    decoder.stopAndWait();
    const auto tookMs = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    EXPECT_LT (tookMs, 50.0);
    const auto frames = sink.taken();
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (testclips::nearestSolid (frames[1].centre), 1);
}

TEST (VideoDecoder, BottomUpPicturesComeOutUpright)
{
    // A 4 x 3 BGRA picture stored bottom-up: its top row red, the rest blue. FFmpeg points
    // at the top row, at the end of the memory, with a negative line size.
    constexpr int w = 4, h = 3, stride = w * 4;
    std::vector<std::uint8_t> memory ((size_t) (stride * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* px = memory.data() + (h - 1 - y) * stride + 4 * x;
            const bool top = y == 0;
            px[0] = top ? 0 : 255;   // B
            px[1] = 0;               // G
            px[2] = top ? 255 : 0;   // R
            px[3] = 7;               // a fourth byte that is not opaque
        }
    const std::uint8_t* planes[4] = { memory.data() + (h - 1) * stride, nullptr, nullptr, nullptr };
    const int lineSizes[4] = { -stride, 0, 0, 0 };
    SwsContext* cache = nullptr;
    const auto image = convertVideoFrame (planes, lineSizes, w, h, AV_PIX_FMT_BGRA, 0, &cache);
    freeVideoScaler (&cache);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), 0xffff0000u);
    EXPECT_EQ (image.getPixelAt (1, 2).getARGB(), 0xff0000ffu);
}

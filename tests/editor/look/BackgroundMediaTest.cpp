// The background holder: still pictures (refused by their header when huge, scaled down
// when wide), videos started and stopped on their own thread, the wanted frame width,
// and the hand-over of frames while the message thread draws them.

#include "editor/look/BackgroundMedia.h"
#include "editor/support/PictureFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using editortest::MediaFolder;

namespace
{
    // Exercises BackgroundMedia through its public calls: a picture or a video is given to a
    // holder, and mode, path, frame counter and current frame are read back. A picture is there as
    // soon as loadImage returns, while video frames come from a decoder thread, so the video tests
    // poll the counter with a timeout instead of sleeping for a fixed time. Where a test has both,
    // the media folder is declared ahead of the holder, so the holder and its thread are gone
    // before the folder is.
    bool waitUntil (const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! done())
        {
            // The deadline is looked at only after done() has said no, so the condition is tested
            // at least once even with a timeout of 0, and one that came true during the last sleep
            // still counts.
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }
}

TEST (BackgroundMedia, PicturesLoadOnceAndWideOnesAreScaledTo3840)
{
    MediaFolder files;
    BackgroundMedia media;
    const auto red = files.solidPicture ("red.png", 8, 6, juce::Colours::red);
    ASSERT_TRUE (media.loadImage (red.getFullPathName()));
    EXPECT_EQ (media.mode(), BackgroundMedia::image);
    EXPECT_EQ (media.path(), red.getFullPathName());
    EXPECT_EQ (media.frameCounter(), 1);
    EXPECT_EQ (media.currentFrame().getPixelAt (3, 3).getARGB(), 0xffff0000u);
    EXPECT_FALSE (media.hasDecoder());

    const auto wide = files.solidPicture ("wide.png", 5000, 10, juce::Colours::blue);
    ASSERT_TRUE (media.loadImage (wide.getFullPathName()));
    EXPECT_EQ (media.currentFrame().getWidth(), 3840);
    EXPECT_EQ (media.currentFrame().getHeight(), 7);   // 3840 * 10 / 5000, rounded down
}

TEST (BackgroundMedia, HugePicturesAreRefusedByTheirHeaderBeforeDecoding)
{
    MediaFolder files;
    BackgroundMedia media;
    const auto kept = files.solidPicture ("kept.png", 4, 4, juce::Colours::green);
    ASSERT_TRUE (media.loadImage (kept.getFullPathName()));

    // A header claiming 30000 x 20000 (2.4 GB of pixels) and nothing behind it.
    const auto claim = editortest::pngHeaderClaiming (30000, 20000);
    // Only the header bytes are written, so the size found below cannot come from decoded pixels.
    const auto huge = files.bytes ("huge.png", claim.getData(), claim.getSize());
    EXPECT_EQ (BackgroundMedia::pictureSize (huge), std::optional<juce::Point<int>> ({ 30000, 20000 }));
    EXPECT_FALSE (media.loadImage (huge.getFullPathName()));

    // A real picture, small in bytes, that JUCE would decode: refused by its height alone.
    const auto tall = files.solidPicture ("tall.png", 2, 16385, juce::Colours::white);
    // The pair 16385 and 16384 pins the limit to the pixel: 16384 itself is still accepted. At 2
    // pixels wide the refused picture has just 32770 pixels, so its area cannot be the reason.
    EXPECT_FALSE (media.loadImage (tall.getFullPathName()));
    const auto tallest = files.solidPicture ("tallest.png", 2, 16384, juce::Colours::white);
    EXPECT_TRUE (media.loadImage (tallest.getFullPathName()));

    EXPECT_EQ (media.path(), tallest.getFullPathName());
}

TEST (BackgroundMedia, PictureSizesFromTheirHeaders)
{
    MediaFolder files;
    // 33 x 21 is no multiple of JPEG's 8 pixel blocks, so a size rounded up to whole blocks, 40 x
    // 24, would fail the check.
    juce::Image image (juce::Image::RGB, 33, 21, true);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (image, jpeg);
    const auto j = files.bytes ("a.jpg", jpeg.getData(), jpeg.getDataSize());
    EXPECT_EQ (BackgroundMedia::pictureSize (j), std::optional<juce::Point<int>> ({ 33, 21 }));

    const std::uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xf0, 0x00, 0, 0, 0 };
    EXPECT_EQ (BackgroundMedia::pictureSize (files.bytes ("a.gif", gif, sizeof (gif))), std::optional<juce::Point<int>> ({ 320, 240 }));

    const char text[] = "not a picture at all";
    // The name ends in .png, so the answer has to come from the content and not from the
    // extension.
    EXPECT_FALSE (BackgroundMedia::pictureSize (files.bytes ("text.png", text, sizeof (text))).has_value());
    EXPECT_FALSE (BackgroundMedia::pictureSize (files.folder.getChildFile ("missing.png")).has_value());
}

TEST (BackgroundMedia, TheWantedWidthFollowsTheDisplayUpTo3840)
{
    BackgroundMedia media;
    struct Case { int width, wanted; };
    // One holder takes all the widths in turn, so 0 after 5000 also shows that no earlier maximum
    // is remembered.
    for (const auto c : { Case { 980, 980 }, Case { 3840, 3840 }, Case { 5000, 3840 }, Case { 0, 0 }, Case { -5, 0 } })
    {
        media.setDisplayWidth (c.width);
        EXPECT_EQ (media.wantedFrameWidth(), c.wanted) << c.width;
    }
}

TEST (BackgroundMedia, AMissingPathStartsNoThread)
{
    MediaFolder files;
    BackgroundMedia media;
    // An empty path, a file that does not exist, and a folder, which exists but is no file.
    for (const auto& path : { juce::String(), files.folder.getChildFile ("gone.mp4").getFullPathName(), files.folder.getFullPathName() })
    {
        EXPECT_FALSE (startBackgroundDecoder (media, path)) << path;
        EXPECT_FALSE (media.hasDecoder());
        EXPECT_EQ (media.mode(), BackgroundMedia::none);
    }
}

TEST (BackgroundMedia, AVideoPlaysAndClearingEndsItsThread)
{
    MediaFolder files;
    const auto clip = files.clip ("clip.mp4");
    BackgroundMedia media;
    // Set before the start, so that the frame checked below was made for a display 32 wide.
    media.setDisplayWidth (32);
    ASSERT_TRUE (startBackgroundDecoder (media, clip.getFullPathName()));
    EXPECT_EQ (media.mode(), BackgroundMedia::video);
    EXPECT_EQ (media.path(), clip.getFullPathName());
    ASSERT_TRUE (media.hasDecoder());
    ASSERT_TRUE (waitUntil ([&] { return media.frameCounter() >= 2; }, 5000));
    EXPECT_EQ (media.currentFrame().getWidth(), 32);

    media.clear();
    EXPECT_FALSE (media.hasDecoder());
    EXPECT_EQ (media.mode(), BackgroundMedia::none);
    EXPECT_TRUE (media.path().isEmpty());
    EXPECT_FALSE (media.currentFrame().isValid());
}

TEST (BackgroundMedia, ASecondVideoStopsTheFirstBeforeItStarts)
{
    MediaFolder files;
    const auto first = files.clip ("first.mp4");
    // The file exists, so it gets past the check for a missing path and fails only when it is
    // opened as a video.
    juce::MemoryBlock zeros (4096, true);
    const auto broken = files.bytes ("broken.mp4", zeros.getData(), zeros.getSize());
    BackgroundMedia media;
    ASSERT_TRUE (startBackgroundDecoder (media, first.getFullPathName()));
    // Without this wait there might be no frame yet, and the check for a frozen last frame would
    // have nothing to find.
    ASSERT_TRUE (waitUntil ([&] { return media.frameCounter() >= 1; }, 5000));

    // The broken one does not open: the first video was stopped all the same, and its last
    // frame stays, frozen, with the mode and the path it had.
    EXPECT_FALSE (startBackgroundDecoder (media, broken.getFullPathName()));
    EXPECT_FALSE (media.hasDecoder());
    EXPECT_EQ (media.mode(), BackgroundMedia::video);
    EXPECT_EQ (media.path(), first.getFullPathName());
    EXPECT_TRUE (media.currentFrame().isValid());

    // A good second one plays in its place.
    const auto second = files.clip ("second.avi", { "avi", AV_CODEC_ID_MJPEG });
    ASSERT_TRUE (startBackgroundDecoder (media, second.getFullPathName()));
    EXPECT_EQ (media.path(), second.getFullPathName());
    EXPECT_TRUE (media.hasDecoder());
}

TEST (BackgroundMediaThreads, FramesHandedOverWhileTheMessageThreadDraws)
{
    // Start, hand-over, draw and stop at full speed: run under ThreadSanitizer too.
    MediaFolder files;
    testclips::ClipSpec spec;
    // At 200 frames a second a frame is due every 5 ms, so hand-overs fall between and during the
    // draws below.
    spec.fps = 200;
    spec.frames = 24;
    const auto clip = files.clip ("fast.mp4", spec);
    juce::Image canvas (juce::Image::ARGB, 64, 48, true);
    for (int round = 0; round < 3; ++round)
    {
        BackgroundMedia media;
        ASSERT_TRUE (startBackgroundDecoder (media, clip.getFullPathName()));
        const auto startCount = media.frameCounter();
        // Thirty more frames exceed the clip's 24, so that count needs playback to go on past the
        // clip's end. The 200 passes bound the loop if it is not reached.
        for (int i = 0; i < 200 && media.frameCounter() < startCount + 30; ++i)
        {
            // The local image holds a reference to its pixels, which keeps them alive through the
            // draw even when the decoder hands over the next frame meanwhile.
            const auto frame = media.currentFrame();
            if (frame.isValid())
            {
                juce::Graphics g (canvas);
                g.drawImageAt (frame, 0, 0);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // After this stop the destructor meets a holder whose decoder has already ended, the other
        // way a holder can go.
        if (round == 1)
            media.stopDecoder();
        // Round 0 and 2 leave the running thread to the destructor.
    }
    // Nothing is compared here: the test passes by getting through all rounds without a crash, a
    // hang or a reported data race.
    SUCCEED();
}

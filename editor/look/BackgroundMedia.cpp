// The background picture's holder: still images, the video decoder's start and stop, and
// the hand-over of frames between the decoder's thread and the message thread.

#include "editor/look/BackgroundMedia.h"

#include <algorithm>

BackgroundMedia::~BackgroundMedia()
{
    stopDecoder();
    juce::Image empty;
    setFrame (empty);
}

// Swaps rather than copies: the caller's reference comes back holding the previous picture, so
// when that was the last reference its pixels are freed by the caller, outside the lock. The
// counter moves after the swap, so a reader that sees the new count finds this frame or a later
// one.
void BackgroundMedia::setFrame (juce::Image& newFrame)
{
    {
        const juce::ScopedLock sl (lock);
        std::swap (frame, newFrame);
    }
    counter.fetch_add (1, std::memory_order_acq_rel);
}

juce::Image BackgroundMedia::currentFrame() const
{
    const juce::ScopedLock sl (lock);
    // The copy shares the pixels by reference count. It is made before the lock is released, so a
    // swap on the decoder's thread cannot fall in the middle of it.
    return frame;
}

void BackgroundMedia::setDisplayWidth (int width) noexcept
{
    // Negative widths are stored as 0, which is also the starting value; 1200 stays 1200 and 5000
    // becomes 3840.
    wanted.exchange (width < 0 ? 0 : std::min (width, widestFrame));
}

void BackgroundMedia::stopDecoder()
{
    if (decoder != nullptr)
    {
        // The thread must have ended before reset() deletes the object it runs in. Without a
        // decoder the call does nothing.
        decoder->stopAndWait();
        decoder.reset();
    }
}

void BackgroundMedia::clear()
{
    // Stopped first, or a late video frame could land after the empty one.
    stopDecoder();
    currentMode = none;
    currentPath = {};
    juce::Image gone;
    setFrame (gone);
}

namespace
{
    // Most significant byte first: 0x01, 0x2c gives 300. Four bytes with the top bit set come out
    // negative, which is why pictureSize casts the result to unsigned before it clamps.
    int bigEndian (const std::uint8_t* p, int bytes)
    {
        int v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    std::optional<juce::Point<int>> jpegSize (juce::InputStream& in)
    {
        // Walk the segments up to the first frame header; a picture that hides its size
        // further than this is not one to trust.
        constexpr juce::int64 searchLimit = 1 << 20;
        while (! in.isExhausted() && in.getPosition() < searchLimit)
        {
            if (in.readByte() != (char) 0xff)
                return std::nullopt;
            int marker = (std::uint8_t) in.readByte();
            // Any number of 0xff fill bytes may stand before the marker code.
            while (marker == 0xff && ! in.isExhausted())
                marker = (std::uint8_t) in.readByte();
            // These markers stand alone, with no length field to read.
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9))
                continue;
            std::uint8_t lengthBytes[2];
            if (in.read (lengthBytes, 2) != 2)
                return std::nullopt;
            const int length = bigEndian (lengthBytes, 2);
            // The length counts its own two bytes; a smaller one would send the skip below
            // backwards.
            if (length < 2)
                return std::nullopt;
            // The three codes left out lie in the same range but do not start a frame.
            const bool frameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (frameHeader)
            {
                std::uint8_t sof[5];
                if (in.read (sof, 5) != 5)
                    return std::nullopt;
                // One byte of sample precision, then height before width: 08 04 38 07 80 is 1920
                // by 1080.
                return juce::Point<int> (bigEndian (sof + 3, 2), bigEndian (sof + 1, 2));
            }
            if (! in.setPosition (in.getPosition() + length - 2))
                return std::nullopt;
        }
        return std::nullopt;
    }
}

std::optional<juce::Point<int>> BackgroundMedia::pictureSize (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;
    std::uint8_t head[24] = {};
    const int got = in.read (head, (int) sizeof (head));

    static constexpr std::uint8_t pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (got >= 24 && std::equal (pngSignature, pngSignature + 8, head) && std::equal (head + 12, head + 16, "IHDR"))
    {
        const auto w = (std::uint32_t) bigEndian (head + 16, 4), h = (std::uint32_t) bigEndian (head + 20, 4);
        // The largest side PNG allows is 2^31 - 1: clamp into int.
        return juce::Point<int> ((int) std::min<std::uint32_t> (w, 0x7fffffffu), (int) std::min<std::uint32_t> (h, 0x7fffffffu));
    }
    // GIF keeps its sides low byte first: 0x40, 0x01 is 320.
    if (got >= 10 && (std::equal (head, head + 6, "GIF87a") || std::equal (head, head + 6, "GIF89a")))
        return juce::Point<int> (head[6] | (head[7] << 8), head[8] | (head[9] << 8));
    if (got >= 2 && head[0] == 0xff && head[1] == 0xd8)
    {
        // The header read went past the first segments; go back to just after the two opening
        // bytes.
        in.setPosition (2);
        return jpegSize (in);
    }
    return std::nullopt;
}

bool BackgroundMedia::loadImage (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;

    // A picture is kept at any size and restored at every opening: one whose header claims
    // a huge size is refused before anything is decoded or allocated for it.
    const auto size = pictureSize (file);
    if (! size || size->x <= 0 || size->y <= 0 || size->x > largestPictureSide || size->y > largestPictureSide)
        return false;

    auto picture = juce::ImageFileFormat::loadFrom (file);
    if (! picture.isValid())
        return false;
    if (picture.getWidth() > widestFrame)
    {
        // 7680 by 4320 becomes 3840 by 2160. The floor of 1 keeps a very flat picture from
        // rounding to no height.
        const int h = std::max ((int) ((juce::int64) widestFrame * picture.getHeight() / picture.getWidth()), 1);
        picture = picture.rescaled (widestFrame, h, juce::Graphics::highResamplingQuality);
    }

    // Each failure has returned by now, so a bad file leaves a running video alone. The decoder
    // stops before setFrame, or its next frame could replace the still.
    stopDecoder();
    currentMode = image;
    currentPath = path;
    setFrame (picture);
    return true;
}

bool startBackgroundDecoder (BackgroundMedia& media, const juce::String& path, std::function<double()> clock)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return false;

    // A bad path has returned above with the old video still running; from here on it is gone even
    // if the new file fails to open.
    media.stopDecoder();
    auto decoder = std::make_unique<BackgroundMedia::Decoder> (media, path, std::move (clock));
    if (! decoder->startThread())
        return false;

    // Poll the opening every 5 ms, 2 s at most.
    constexpr int pollMs = 5;
    for (int waited = 0; ! decoder->openDone.load() && waited < BackgroundMedia::openTimeoutMs; waited += pollMs)
        juce::Thread::sleep (pollMs);

    // A timeout leaves openDone false and ends as a failure, like a file that reports one.
    if (decoder->openDone.load() && ! decoder->openFailed.load())
    {
        media.currentMode = BackgroundMedia::video;
        media.currentPath = path;
        media.decoder = std::move (decoder);
        return true;
    }
    // The thread holds a reference to media and must end before the local pointer deletes it.
    decoder->stopAndWait();
    return false;
}

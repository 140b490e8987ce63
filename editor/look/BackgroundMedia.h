#pragma once

#include "platform/VideoDecoder.h"

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace editortest { struct PartProbe; }

/** The picture behind the equaliser display: nothing, a still image decoded once on the
    message thread, or a looping video whose decoder thread ("TAVI video") hands finished
    frames over. The lock guards only the exchange of the frame reference: decoding,
    scaling and drawing happen outside it, and a frame once handed over is never changed.
    Message thread, except setFrame and wantedFrameWidth (the decoder's thread). */
class BackgroundMedia : public VideoFrameSink
{
public:
    enum Mode : std::int32_t { none = 0, image = 1, video = 2 };

    /** The decoder thread of one video; used once, deleted after it stopped. */
    class Decoder : public VideoDecoderThread
    {
    public:
        using VideoDecoderThread::VideoDecoderThread;
    };

    /** Pictures whose header says more than this on a side are refused before decoding. */
    static constexpr int largestPictureSide = 16384;
    /** Wider pictures are scaled to this width when loaded, as video frames are. */
    static constexpr int widestFrame = 3840;
    /** How long a video may take to open before it counts as failed. */
    static constexpr int openTimeoutMs = 2000;

    BackgroundMedia() = default;
    ~BackgroundMedia() override;

    /** Decodes a still image; false (and nothing changed) when it is none, or its header
        says it is larger than largestPictureSide. Stops any video. */
    bool loadImage (const juce::String& path);
    /** Stops and deletes the decoder, if any (waiting for it, never killing it). */
    void stopDecoder();
    /** Stops any video; no mode, no path, no frame. */
    void clear();

    void setFrame (juce::Image& frame) override;
    juce::Image currentFrame() const;
    int wantedFrameWidth() const noexcept override { return wanted.load (std::memory_order_relaxed); }
    /** The display's width: frames are asked for at min(width, 3840), full size for a
        negative width. */
    void setDisplayWidth (int width) noexcept;

    Mode mode() const noexcept { return currentMode; }
    const juce::String& path() const noexcept { return currentPath; }
    /** Moves with every frame handed over (read without the lock). */
    std::int32_t frameCounter() const noexcept { return counter.load (std::memory_order_acquire); }
    bool hasDecoder() const noexcept { return decoder != nullptr; }

    /** The size a picture file's header states (PNG, JPEG, GIF), without decoding it. */
    static std::optional<juce::Point<int>> pictureSize (const juce::File&);

private:
    friend bool startBackgroundDecoder (BackgroundMedia&, const juce::String&, std::function<double()>);
    friend struct editortest::PartProbe;

    Mode currentMode = none;
    juce::String currentPath;
    juce::CriticalSection lock;
    juce::Image frame;
    std::atomic<std::int32_t> counter { 0 };
    std::atomic<int> wanted { 0 };
    std::unique_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE (BackgroundMedia)
};

/** Plays a video file behind the display: stops any running video first, starts a new
    decoder and waits up to 2 s for it to open. True when it plays (mode video, the path
    kept); false for an empty path, a missing file or folder, or a file that does not open
    as video, with mode and path as they were (a video stopped by the call keeps its last
    frame). clock: the decoder's time in ms (the high-resolution counter when empty). */
bool startBackgroundDecoder (BackgroundMedia&, const juce::String& path, std::function<double()> clock = {});

#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>
#include <functional>

struct SwsContext;

/** Where a video decoder hands its frames: the width it should aim for (read once per
    frame, from the decoder's thread) and the hand-over itself. */
struct VideoFrameSink
{
    virtual ~VideoFrameSink() = default;
    /** Width to scale frames down to; 0 or less means the video's own size. */
    virtual int wantedFrameWidth() const noexcept = 0;
    /** Takes the frame; the argument receives the previous one, released by the caller. */
    virtual void setFrame (juce::Image& frame) = 0;
};

/** When each frame of a video is due, from its time stamp: the first frame (and the first
    after a rewind) sets the base, later ones follow it by their stamps. A frame found more
    than 250 ms late drops the base and starts a new one at once, so that a decoder that
    was starved or suspended goes on from the current frame instead of racing through the
    ones it missed. All times in ms. */
struct FramePacer
{
    static constexpr double resyncAfterMs = 250.0;
    static constexpr double earlinessMs = 1.0;
    static constexpr int longestWaitMs = 10;

    bool set = false;
    double baseStampMs = 0.0, baseTimeMs = 0.0;

    void reset() noexcept { set = false; }
    /** The time at which the frame stamped stampMs should show, seen at nowMs. */
    double dueTime (double stampMs, double nowMs) noexcept;
    /** How long to wait before handing over a frame due at dueMs, seen at nowMs: 0 once it
        is at most 1 ms away, else at most 10 ms, so that an exit request is served soon. */
    static int waitSlice (double dueMs, double nowMs) noexcept;
};

/** Converts one decoded picture (FFmpeg planes and line sizes, which may be negative for a
    picture stored bottom-up, and its pixel format) to an opaque JUCE ARGB image, scaled
    down to wantedWidth when 0 < wantedWidth < width (the height following, at least 1).
    cache keeps the scaler between calls (free it with freeVideoScaler). An invalid image
    when the picture cannot be converted. */
juce::Image convertVideoFrame (const std::uint8_t* const planes[4], const int lineSizes[4],
                               int width, int height, int pixelFormat, int wantedWidth, SwsContext** cache);
void freeVideoScaler (SwsContext** cache) noexcept;

/** The thread that plays a video file into a sink: opens it, decodes every frame of its
    first video stream, converts it (convertVideoFrame), paces it by its time stamp and
    hands it over; loops at the end of the file. openDone is set once opening finished,
    openFailed with it when the file is no video it can play. A read error ends the thread
    quietly, the last frame staying with the sink.

    Stopping is cooperative only: the exit request is tested before every read, during
    every wait (none longer than 10 ms) and inside FFmpeg's own blocking reads through its
    interrupt callback; the destructor asks the thread to exit and waits for it, however
    long, and never kills it (a thread killed inside FFmpeg or while handing over a frame
    would leave its locks taken). */
class VideoDecoderThread : public juce::Thread
{
public:
    /** clock: the time in ms (the high-resolution counter when empty). */
    VideoDecoderThread (VideoFrameSink& sink, juce::String path, std::function<double()> clock = {});
    ~VideoDecoderThread() override;

    /** Asks the thread to exit, wakes any wait and waits until it has. */
    void stopAndWait();

    void run() override;

    std::atomic<bool> openDone { false }, openFailed { false };

private:
    double now() const;

    VideoFrameSink& sink;
    const juce::String path;
    const std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE (VideoDecoderThread)
};

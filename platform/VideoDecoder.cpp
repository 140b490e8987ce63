// The background video's decoder thread on FFmpeg: demuxing, decoding, conversion to
// opaque ARGB at the wanted width, pacing by time stamp and looping.

#include "platform/VideoDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

// --- Pacing ---------------------------------------------------------------------------------

double FramePacer::dueTime (double stampMs, double nowMs) noexcept
{
    if (! set)
    {
        baseStampMs = stampMs;
        baseTimeMs = nowMs;
        set = true;
    }
    double due = baseTimeMs + (stampMs - baseStampMs);
    if (nowMs - due > resyncAfterMs)
    {
        baseStampMs = stampMs;
        baseTimeMs = due = nowMs;
    }
    return due;
}

int FramePacer::waitSlice (double dueMs, double nowMs) noexcept
{
    const double remaining = dueMs - nowMs;
    if (! (remaining > earlinessMs))
        return 0;
    return (int) std::min (remaining, (double) longestWaitMs);
}

// --- Conversion -----------------------------------------------------------------------------

juce::Image convertVideoFrame (const std::uint8_t* const planes[4], const int lineSizes[4],
                               int width, int height, int pixelFormat, int wantedWidth, SwsContext** cache)
{
    if (width <= 0 || height <= 0 || planes == nullptr || planes[0] == nullptr || pixelFormat < 0)
        return {};

    int outW = width, outH = height;
    if (wantedWidth > 0 && wantedWidth < width)
    {
        outW = wantedWidth;
        outH = std::max ((int) ((std::int64_t) wantedWidth * height / width), 1);
    }

    *cache = sws_getCachedContext (*cache, width, height, (AVPixelFormat) pixelFormat,
                                   outW, outH, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (*cache == nullptr)
        return {};

    // JUCE's ARGB pixels are B, G, R, A in memory on the machines this runs on: FFmpeg's
    // BGRA. The scaler writes straight into the image.
    juce::Image image (juce::Image::ARGB, outW, outH, false);
    {
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
        std::uint8_t* dst[4] = { bits.data, nullptr, nullptr, nullptr };
        int dstStride[4] = { bits.lineStride, 0, 0, 0 };
        if (sws_scale (*cache, planes, lineSizes, 0, height, dst, dstStride) != outH)
            return {};

        // Whatever the source's fourth byte said, the picture is opaque.
        for (int y = 0; y < outH; ++y)
        {
            auto* row = bits.getLinePointer (y);
            for (int x = 0; x < outW; ++x)
                row[4 * x + 3] = 255;
        }
    }
    return image;
}

void freeVideoScaler (SwsContext** cache) noexcept
{
    if (cache != nullptr && *cache != nullptr)
    {
        sws_freeContext (*cache);
        *cache = nullptr;
    }
}

// --- Thread ---------------------------------------------------------------------------------

VideoDecoderThread::VideoDecoderThread (VideoFrameSink& s, juce::String p, std::function<double()> c)
    : juce::Thread ("TAVI video"), sink (s), path (std::move (p)), clock (std::move (c))
{
}

VideoDecoderThread::~VideoDecoderThread()
{
    stopAndWait();
}

void VideoDecoderThread::stopAndWait()
{
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

double VideoDecoderThread::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

namespace
{
    // FFmpeg asks this during every blocking read: a true answer ends the read with an error.
    int exitRequested (void* thread)
    {
        return static_cast<juce::Thread*> (thread)->threadShouldExit() ? 1 : 0;
    }

    /** What one open file holds; released in reverse on leaving. */
    struct OpenVideo
    {
        AVFormatContext* format = nullptr;
        AVCodecContext* codec = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        SwsContext* scaler = nullptr;
        int stream = -1;

        ~OpenVideo()
        {
            freeVideoScaler (&scaler);
            av_frame_free (&frame);
            av_packet_free (&packet);
            avcodec_free_context (&codec);
            avformat_close_input (&format);
        }

        bool open (const juce::String& path, juce::Thread& thread)
        {
            format = avformat_alloc_context();
            if (format == nullptr)
                return false;
            format->interrupt_callback.callback = exitRequested;
            format->interrupt_callback.opaque = &thread;
            if (avformat_open_input (&format, path.toRawUTF8(), nullptr, nullptr) < 0)
                return false;   // FFmpeg freed the context
            if (avformat_find_stream_info (format, nullptr) < 0)
                return false;

            const AVCodec* decoder = nullptr;
            stream = av_find_best_stream (format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
            if (stream < 0 || decoder == nullptr)
                return false;
            codec = avcodec_alloc_context3 (decoder);
            if (codec == nullptr || avcodec_parameters_to_context (codec, format->streams[stream]->codecpar) < 0)
                return false;
            // One thread: a 1080p frame decodes and scales in about 10 ms, well within a
            // frame's time, and the hand-over stays the only crossing between threads
            // (FFmpeg's own frame threads would pass buffers in ways no race checker sees).
            codec->thread_count = 1;
            if (avcodec_open2 (codec, decoder, nullptr) < 0)
                return false;
            packet = av_packet_alloc();
            frame = av_frame_alloc();
            return packet != nullptr && frame != nullptr && codec->width > 0 && codec->height > 0;
        }

        AVStream* videoStream() const { return format->streams[stream]; }

        bool rewind()
        {
            const auto* s = videoStream();
            const auto start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
            if (av_seek_frame (format, stream, start, AVSEEK_FLAG_BACKWARD) < 0
                && avformat_seek_file (format, -1, std::numeric_limits<std::int64_t>::min(), 0, 0, 0) < 0)
                return false;
            avcodec_flush_buffers (codec);
            return true;
        }
    };
}

void VideoDecoderThread::run()
{
    // FFmpeg's own messages about odd files would go to the console; the program keeps no
    // general log.
    static std::once_flag quiet;
    std::call_once (quiet, [] { av_log_set_level (AV_LOG_QUIET); });

    OpenVideo video;
    if (! video.open (path, *this))
    {
        openFailed.store (true);
        openDone.store (true);
        return;
    }
    openDone.store (true);

    FramePacer pacer;
    const auto timeBase = video.videoStream()->time_base;
    const double msPerTick = timeBase.den != 0 ? 1000.0 * timeBase.num / timeBase.den : 0.0;
    const auto promisedFrames = video.videoStream()->nb_frames;
    std::int64_t packetsThisPass = 0;
    double lastStampMs = 0.0;

    auto handOver = [&] {
        const int wanted = sink.wantedFrameWidth();
        auto image = convertVideoFrame (video.frame->data, video.frame->linesize, video.frame->width,
                                        video.frame->height, video.frame->format, wanted, &video.scaler);
        const auto pts = video.frame->best_effort_timestamp;
        const double stampMs = pts != AV_NOPTS_VALUE ? (double) pts * msPerTick : lastStampMs;
        lastStampMs = stampMs;
        const double due = pacer.dueTime (stampMs, now());
        while (! threadShouldExit())
        {
            const int slice = FramePacer::waitSlice (due, now());
            if (slice <= 0)
                break;
            wait (slice);
        }
        // Also when the exit request ended the wait: the frame waited for is shown.
        if (image.isValid())
            sink.setFrame (image);
        av_frame_unref (video.frame);
    };

    auto drain = [&] {
        while (avcodec_receive_frame (video.codec, video.frame) == 0)
            handOver();
    };

    while (! threadShouldExit())
    {
        const int read = av_read_frame (video.format, video.packet);
        if (read == AVERROR_EOF)
        {
            // The frames the decoder still holds, then the start again; a file that ends
            // before the frames its index promised is damaged, not finished.
            avcodec_send_packet (video.codec, nullptr);
            drain();
            if (promisedFrames > 0 && packetsThisPass < promisedFrames)
                break;
            if (threadShouldExit() || ! video.rewind())
                break;
            packetsThisPass = 0;
            pacer.reset();
            continue;
        }
        if (read == AVERROR (EAGAIN))
        {
            wait (1);
            continue;
        }
        if (read < 0)
            break;
        if (video.packet->stream_index == video.stream)
        {
            ++packetsThisPass;
            // A packet the decoder refuses delivers nothing; the next one may.
            if (avcodec_send_packet (video.codec, video.packet) == 0)
                drain();
        }
        av_packet_unref (video.packet);
    }
}

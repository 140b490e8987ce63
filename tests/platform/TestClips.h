#pragma once

// Small video clips that tests and benchmarks encode for themselves with FFmpeg's
// libraries: each frame painted by a function into a JUCE image, then converted and
// encoded. No clip is kept in the repository and no command-line tool is needed.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <array>
#include <functional>

namespace testclips
{
    /** The colour of frame i of the solid clips: twelve colours far apart. */
    inline juce::Colour solidColour (int i)
    {
        static const std::array<std::uint32_t, 12> colours {
            0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff,
            0xffffffff, 0xff000000, 0xff808080, 0xffff8000, 0xff8000ff, 0xff008080 };
        return juce::Colour (colours[(size_t) (((i % 12) + 12) % 12)]);
    }

    /** The index of the solid colour nearest to c. */
    inline int nearestSolid (juce::Colour c)
    {
        int best = 0;
        double bestDistance = 1.0e30;
        for (int i = 0; i < 12; ++i)
        {
            const auto s = solidColour (i);
            const double dr = c.getRed() - s.getRed(), dg = c.getGreen() - s.getGreen(), db = c.getBlue() - s.getBlue();
            const double d = dr * dr + dg * dg + db * db;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }

    struct ClipSpec
    {
        const char* container = "mp4";          // FFmpeg's muxer name: "mp4", "avi"
        AVCodecID codec = AV_CODEC_ID_MPEG4;     // or AV_CODEC_ID_MJPEG
        int width = 64, height = 48, frames = 12, fps = 25;
        bool indexFirst = false;                 // MP4: the index before the media data
        std::function<void (juce::Image&, int frame)> paint = [] (juce::Image& image, int i) {
            image.clear (image.getBounds(), solidColour (i));
        };
    };

    /** Encodes the clip into file; false (with the reason on stderr) on any failure. */
    inline bool encode (const juce::File& file, const ClipSpec& spec)
    {
        file.deleteFile();
        const auto path = file.getFullPathName();
        AVFormatContext* out = nullptr;
        if (avformat_alloc_output_context2 (&out, nullptr, spec.container, path.toRawUTF8()) < 0 || out == nullptr)
            return false;
        bool ok = false;
        const AVCodec* codec = avcodec_find_encoder (spec.codec);
        AVCodecContext* enc = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;
        AVStream* stream = avformat_new_stream (out, nullptr);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* sws = nullptr;
        if (enc != nullptr && stream != nullptr && frame != nullptr && packet != nullptr)
        {
            enc->width = spec.width;
            enc->height = spec.height;
            enc->time_base = { 1, spec.fps };
            enc->framerate = { spec.fps, 1 };
            enc->gop_size = 12;
            enc->max_b_frames = 0;
            enc->pix_fmt = spec.codec == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
            // A fine quantiser keeps the solid colours recognisable.
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = FF_QP2LAMBDA * 2;
            if (out->oformat->flags & AVFMT_GLOBALHEADER)
                enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            AVDictionary* muxOptions = nullptr;
            if (spec.indexFirst)
                av_dict_set (&muxOptions, "movflags", "faststart", 0);

            if (avcodec_open2 (enc, codec, nullptr) >= 0
                && avcodec_parameters_from_context (stream->codecpar, enc) >= 0
                && (stream->time_base = enc->time_base, avio_open (&out->pb, path.toRawUTF8(), AVIO_FLAG_WRITE) >= 0)
                && avformat_write_header (out, &muxOptions) >= 0)
            {
                frame->format = enc->pix_fmt;
                frame->width = spec.width;
                frame->height = spec.height;
                ok = av_frame_get_buffer (frame, 0) >= 0;
                sws = sws_getContext (spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height, enc->pix_fmt,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
                ok = ok && sws != nullptr;

                auto drain = [&] {
                    while (avcodec_receive_packet (enc, packet) == 0)
                    {
                        // Each frame lasts one frame: the muxer's edit list then keeps the last one.
                        packet->duration = 1;
                        av_packet_rescale_ts (packet, enc->time_base, stream->time_base);
                        packet->stream_index = stream->index;
                        ok = ok && av_interleaved_write_frame (out, packet) >= 0;
                    }
                };
                juce::Image picture (juce::Image::ARGB, spec.width, spec.height, true, juce::SoftwareImageType());
                for (int i = 0; ok && i < spec.frames; ++i)
                {
                    spec.paint (picture, i);
                    ok = av_frame_make_writable (frame) >= 0;
                    juce::Image::BitmapData bits (picture, juce::Image::BitmapData::readOnly);
                    const std::uint8_t* src[4] = { bits.data, nullptr, nullptr, nullptr };
                    const int srcStride[4] = { bits.lineStride, 0, 0, 0 };
                    sws_scale (sws, src, srcStride, 0, spec.height, frame->data, frame->linesize);
                    frame->pts = i;
                    ok = ok && avcodec_send_frame (enc, frame) >= 0;
                    drain();
                }
                avcodec_send_frame (enc, nullptr);
                drain();
                ok = ok && av_write_trailer (out) >= 0;
            }
            av_dict_free (&muxOptions);
        }
        sws_freeContext (sws);
        av_packet_free (&packet);
        av_frame_free (&frame);
        avcodec_free_context (&enc);
        if (out->pb != nullptr)
            avio_closep (&out->pb);
        avformat_free_context (out);
        return ok && file.getSize() > 0;
    }

    /** Keeps the first half of a file's bytes. */
    inline bool cutInHalf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;
        bytes.setSize (bytes.getSize() / 2);
        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }
}

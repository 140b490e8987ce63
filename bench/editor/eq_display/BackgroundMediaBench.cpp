// The background's costs: one frame of a 1920 x 1080 video decoded and scaled to the
// display's 980 px on the decoder's thread (within a 30 fps frame: under 33 ms), the
// analysis of a 3840 x 2160 frame (under 1 ms), and what a new video frame costs the
// message thread: the tint's analysis and the display's backdrop layer drawn again.

#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/EqDisplay.h"
#include "editor/look/BackgroundMedia.h"
#include "tests/editor/support/PartProbe.h"
#include "processor/TAVIAudioProcessor.h"
#include "tests/platform/TestClips.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    /** A 1920 x 1080 clip of moving gradients and stripes, encoded once per run. */
    const juce::File& fullHdClip()
    {
        static const juce::File file = [] {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavi-bench-1080p.mp4");
            testclips::ClipSpec spec;
            spec.width = 1920;
            spec.height = 1080;
            spec.frames = 30;
            spec.paint = [] (juce::Image& image, int i) {
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / 30.0f, 0.7f, 0.9f, 1.0f), 0, 0,
                                                         juce::Colour::fromHSV ((float) i / 30.0f + 0.5f, 0.7f, 0.3f, 1.0f), 1920, 1080, false));
                g.fillAll();
                g.setColour (juce::Colours::white.withAlpha (0.3f));
                for (int x = (i * 17) % 64; x < 1920; x += 64)
                    g.fillRect (x, 0, 8, 1080);
            };
            testclips::encode (f, spec);
            return f;
        }();
        return file;
    }

    /** Counts the frames handed over and keeps none. */
    struct CountingSink : VideoFrameSink
    {
        int wantedFrameWidth() const noexcept override { return 980; }
        void setFrame (juce::Image&) override
        {
            std::lock_guard<std::mutex> l (mutex);
            ++frames;
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        long frames = 0;
    };

    void BM_DecodeAndScale1080pTo980 (benchmark::State& state)
    {
        const auto& clip = fullHdClip();
        CountingSink sink;
        // Every frame is late on this clock: the thread never waits, so the time between
        // hand-overs is the decoding and scaling alone.
        auto t = std::make_shared<std::atomic<std::int64_t>> (0);
        VideoDecoderThread decoder (sink, clip.getFullPathName(), [t] { return (double) (t->fetch_add (1000) + 1000); });
        decoder.startThread();
        {
            std::unique_lock<std::mutex> l (sink.mutex);
            sink.changed.wait (l, [&] { return sink.frames >= 1; });
        }
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            std::unique_lock<std::mutex> l (sink.mutex);
            const long target = sink.frames + 1;
            sink.changed.wait (l, [&] { return sink.frames >= target; });
            state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        decoder.stopAndWait();
    }
    BENCHMARK (BM_DecodeAndScale1080pTo980)->UseManualTime()->Unit (benchmark::kMillisecond);

    juce::Image busyFrame (int w, int h)
    {
        juce::Image frame (juce::Image::ARGB, w, h, false);
        juce::Graphics g (frame);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::darkblue, (float) w, (float) h, false));
        g.fillAll();
        return frame;
    }

    void BM_AnalyseFrame3840x2160 (benchmark::State& state)
    {
        const auto frame = busyFrame (3840, 2160);
        BackdropTint tint;
        for (auto _ : state)
        {
            tint.analyseFrame (frame, 980.0f / 460.0f);
            benchmark::DoNotOptimize (tint.targetHue);
        }
    }
    BENCHMARK (BM_AnalyseFrame3840x2160)->Unit (benchmark::kMicrosecond);

    void BM_NewVideoFrameOnTheMessageThread (benchmark::State& state)
    {
        // A frame as the decoder hands it over (980 px wide) to a display in video mode,
        // then one display frame: its tick (the tint's analysis) and its paint, whose
        // backdrop layer is drawn again with the new frame. Against it, the same frame
        // and paint with no new frame.
        auto processor = std::make_unique<TAVIAudioProcessor>();
        auto display = std::make_unique<EqDisplay> (*processor);
        display->setSize (980, 460);
        editortest::PartProbe::mediaMode (display->backgroundMedia) = BackgroundMedia::video;
        juce::Image canvas (juce::Image::RGB, 980, 460, false);
        const auto frame = busyFrame (980, 551);
        const bool newFrames = state.range (0) != 0;
        double now = 1000.0;
        for (int i = 0; i < 120; ++i)
        {
            auto handed = frame.createCopy();
            display->backgroundMedia.setFrame (handed);
            display->tick (now += 16.7);
        }
        for (auto _ : state)
        {
            if (newFrames)
            {
                state.PauseTiming();
                auto handed = frame.createCopy();
                state.ResumeTiming();
                display->backgroundMedia.setFrame (handed);
            }
            display->tick (now += BackdropTint::videoAnalysisMs);
            juce::Graphics g (canvas);
            display->paintEntireComponent (g, false);
        }
    }
    BENCHMARK (BM_NewVideoFrameOnTheMessageThread)->Arg (1)->Arg (0)->ArgName ("newFrame")->Unit (benchmark::kMicrosecond);
}


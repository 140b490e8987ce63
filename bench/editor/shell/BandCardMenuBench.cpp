/*
 * Times the editor in its busier state, with a band card and the settings menu open and the output
 * meter moving, and the meter's own step without an editor. The editor benchmarks share one
 * fixture, which opens everything in its constructor and then runs on a clock that moves only when
 * it is stepped. Each step writes level figures straight into the processor's analysis data and
 * ticks the editor, so no audio is processed. The paint benchmarks don't step inside their timed
 * loops, so they paint the same moment again and again.
 */
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    /** An open editor with a creative band's card beside its node, the settings menu
        open and the output meter fed a steady signal every frame. */
    struct CardAndMenu
    {
        CardAndMenu()
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();
            // The stepped clock has to be in place before the editor is made. It reads nowMs
            // through this, so the fixture must not be copied or moved.
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {} });
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->coverAlpha = 0.0f;
            editor->guideStarted = true;
            // The values are plain ones, turned into the 0 to 1 range the host call expects. An id
            // that isn't found is skipped, so a renamed parameter shows up in the counters or the
            // picture, not as a crash.
            for (const auto& [suffix, value] : { std::pair<const char*, float> { "used", 1.0f }, { "adv", 4.0f } })
                if (auto* p = processor->parameters.getParameter (bandParamId (2, suffix)))
                    p->setValueNotifyingHost (p->convertTo0to1 (value));
            editor->bandControls.openBandCard (2);
            editor->header.logoButton.setToggleState (true, juce::dontSendNotification);
            // 200 steps of 11 ms give the card and menu 2.2 s of stepped time to settle before
            // anything is timed.
            for (int i = 0; i < 200; ++i)
                step();
        }

        // The editor goes before the processor it was created from, while the clock override still
        // stands. The folder is deleted last, when neither is left to use it.
        ~CardAndMenu()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        // 528 samples are 11 ms at 48 kHz, matching the clock. The sums and the count only grow:
        // 52.8 more energy over 528 more samples keeps the mean square at 0.1, about -10 dB.
        void step()
        {
            nowMs += 11.0;
            auto& a = processor->analysis;
            for (auto* peak : { &a.peakLeft, &a.peakRight, &a.peakMid, &a.peakSide })
                peak->store (0.5f);
            for (auto* sum : { &a.energyLeft, &a.energyRight, &a.energyMid, &a.energySide })
                sum->store (sum->load() + 0.1 * 528.0);
            a.energySamples.store (a.energySamples.load() + 528);
            editor->frameTick();
        }

        // createTempFile only picks a name; the constructor makes the folder. The override is
        // declared ahead of the processor and editor so that it covers their whole lives.
        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };
}

// One worked frame with the band card and the menu open and the meter fed.
static void BM_FrameTickCardMenuMeter (benchmark::State& state)
{
    CardAndMenu open;
    for (auto _ : state)
        open.step();
    // The counters tell whether the scene was really up: a 0 means the time was measured without
    // that part.
    state.counters["cardShown"] = open.editor->bandControls.bandCard.isVisible() ? 1.0 : 0.0;
    state.counters["menuShown"] = open.editor->settingsMenu.menuPanel.isVisible() ? 1.0 : 0.0;
}
BENCHMARK (BM_FrameTickCardMenuMeter)->Unit (benchmark::kMicrosecond);

// The whole editor painted at 1x with the card and the menu open.
static void BM_EditorPaintCardMenu (benchmark::State& state)
{
    CardAndMenu open;
    for (auto _ : state)
    {
        auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_EditorPaintCardMenu)->Unit (benchmark::kMicrosecond);

// The meter step alone.
static void BM_OutputMeterFeed (benchmark::State& state)
{
    OutputMeterFeed feed;
    std::atomic<float> peaks[4] {};
    std::atomic<double> sums[4] {};
    std::atomic<std::int64_t> count { 0 };
    MeterSource source;
    // The source holds pointers into the local arrays, so these must outlive every feed step.
    for (size_t i = 0; i < 4; ++i) { source.peaks[i] = &peaks[i]; source.sums[i] = &sums[i]; }
    source.count = &count;
    double now = 0.0;
    for (auto _ : state)
    {
        // Only the first channel gets a signal; the other three stay at zero. The clock moves on
        // 11 ms inside the call, in line with the 528 samples and the 0.011 s passed.
        peaks[0].store (0.5f);
        sums[0].store (sums[0].load() + 50.0);
        count.store (count.load() + 528);
        benchmark::DoNotOptimize (feed.step (source, 48000.0, false, 0.011f, now += 11.0));
    }
}
BENCHMARK (BM_OutputMeterFeed);

// The same paint with the menu closed: what the card and the rest cost without the
// menu's frosted backdrop.
static void BM_EditorPaintCardOnly (benchmark::State& state)
{
    CardAndMenu open;
    open.editor->header.logoButton.setToggleState (false, juce::dontSendNotification);
    // 1.1 s of stepped time for the menu to close; menuShown should then read 0.
    for (int i = 0; i < 100; ++i)
        open.step();
    for (auto _ : state)
    {
        auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
    state.counters["menuShown"] = open.editor->settingsMenu.menuPanel.isVisible() ? 1.0 : 0.0;
}
BENCHMARK (BM_EditorPaintCardOnly)->Unit (benchmark::kMicrosecond);

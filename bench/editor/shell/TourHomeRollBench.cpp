// The guided tour, the home page and the strip roll: what a step change, the frosted
// backdrop, a home page frame and one roll of the module strip cost.

#include "editor/look/EditorSeams.h"
#include "editor/shell/GuideSteps.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "platform/AppDataFolder.h"
#include "platform/Edition.h"
#include "processor/TAVIAudioProcessor.h"

#include "tests/editor/support/XErrors.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    using editortest::tolerateXErrors;

    /** An editor of an edition on a stepped clock, the opening cover gone, no automatic tour. */
    struct Editor
    {
        explicit Editor (int edition, bool onDesktop = false) : editionScope (edition)
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {}, {} });
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->coverAlpha = 0.0f;
            editor->guideStarted = true;
            if (onDesktop)
            {
                tolerateXErrors();
                editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
                editor->setVisible (true);
            }
            for (int i = 0; i < 30; ++i)
                step();
        }

        ~Editor()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        void step (double ms = 16.7)
        {
            nowMs += ms;
            editor->frameTick();
        }

        ScopedEditionOverride editionScope;
        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };

    /** Paints a component's areas into an image, as the window's partial repaints would. */
    void paintAreas (juce::Component& c, juce::Image& into, std::initializer_list<juce::Rectangle<int>> areas)
    {
        juce::Graphics g (into);
        for (auto area : areas)
        {
            juce::Graphics::ScopedSaveState s (g);
            g.reduceClipRegion (area);
            c.paintEntireComponent (g, false);
        }
    }
}

// Frames of a tour step change at 980 x 618: the overlay's tick and the repaint of its
// card neighbourhood, with the spotlight's and the editor below it (the whole frame), or the
// overlay alone (what the tour adds over the editor's own paint). The step changes again
// every 40 frames, so most frames are mid-move.
static void tourStepFrames (benchmark::State& state, bool overlayOnly)
{
    Editor e (1);
    auto& overlay = e.editor->guideOverlay;
    startGuidedTour (*e.editor);
    juce::Image image (juce::Image::RGB, 980, 618, true);
    int frame = 0, stepIndex = 0;
    for (auto _ : state)
    {
        if (frame++ % 40 == 0)
            overlay.goToStep (stepIndex = (stepIndex + 5) % 18);
        e.nowMs += 16.7;
        overlay.tick (e.nowMs);
        const auto card = juce::Rectangle<float> (overlay.cardX.value - 30.0f, overlay.cardY.value - 30.0f, 400.0f,
                                                  juce::jmax (overlay.cardHeight.value, 60.0f) + 60.0f).getSmallestIntegerContainer();
        if (overlayOnly)
        {
            paintAreas (overlay, image, { card });
            continue;
        }
        const auto spot = juce::Rectangle<float> (overlay.spotCentreX.value - overlay.spotWidth.value * 0.5f - 12.0f,
                                                  overlay.spotCentreY.value - overlay.spotHeight.value * 0.5f - 12.0f,
                                                  overlay.spotWidth.value + 24.0f, overlay.spotHeight.value + 24.0f).getSmallestIntegerContainer();
        paintAreas (*e.editor, image, { card, spot });
    }
}

static void BM_TourStepChangeFrame (benchmark::State& state) { tourStepFrames (state, false); }
BENCHMARK (BM_TourStepChangeFrame)->Unit (benchmark::kMillisecond);

static void BM_TourStepChangeOverlayOnly (benchmark::State& state) { tourStepFrames (state, true); }
BENCHMARK (BM_TourStepChangeOverlayOnly)->Unit (benchmark::kMillisecond);

// The tour card's frosted backdrop at 980 x 618: two half-size snapshots and the 9 x 9 blur.
static void BM_TourBackdropBuild (benchmark::State& state)
{
    Editor e (1);
    for (auto _ : state)
    {
        auto image = makeGuideBackdrop (*e.editor);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_TourBackdropBuild)->Unit (benchmark::kMillisecond);

// One frame of the home page (980 x 490): its tick and the repaint of the two card
// neighbourhoods (418 x 294 each). Budget: 7.5 ms.
static void BM_HomePageFrame (benchmark::State& state)
{
    Editor e (0);
    auto& page = e.editor->screens.homePage;
    juce::Image image (juce::Image::RGB, 980, 490, true);
    for (auto _ : state)
    {
        page.tick (1.0f / 60.0f);
        juce::Rectangle<int> areas[2];
        for (int i = 0; i < 2; ++i)
        {
            const auto c = page.cardBounds (i);
            areas[i] = juce::Rectangle<float> (c.getX() - 44.0f, c.getY() - 44.0f, 418.0f, 294.0f).getSmallestIntegerContainer();
        }
        paintAreas (page, image, { areas[0], areas[1] });
    }
}
BENCHMARK (BM_HomePageFrame)->Unit (benchmark::kMillisecond);

// One opening and one closing of the module strip with the editor in a real window (run it
// under Xvfb): the paced window resizes at 60 Hz frames; the counters give the resizes made
// and their measured average cost.
static void BM_StripRollOpenAndClose (benchmark::State& state)
{
    Editor e (1, true);
    auto& button = e.editor->moduleStrip.advancedButton;
    auto& roll = e.editor->stripRoll;
    int resizes = 0;
    for (auto _ : state)
    {
        const int before = roll.resizeCount;
        for (bool open : { false, true })
        {
            button.setToggleState (open, juce::dontSendNotification);
            for (int i = 0; i < 120 && e.editor->moduleStrip.moduleStripRoll() != (open ? 1.0f : 0.0f); ++i)
            {
                e.nowMs += 16.7;
                roll.step (1.0f / 60.0f, e.nowMs);
            }
            roll.step (1.0f / 60.0f, e.nowMs += 16.7);
        }
        resizes += roll.resizeCount - before;
    }
    state.counters["resizesPerRoll"] = benchmark::Counter ((double) resizes / (double) state.iterations() / 2.0);
    state.counters["setSizeAvgMs"] = roll.setSizeAvgMs;
}
BENCHMARK (BM_StripRollOpenAndClose)->Unit (benchmark::kMillisecond);

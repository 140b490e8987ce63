// The 2D paint with the phase view, the focus band's haze and the width glow as the real
// window makes it: the whole editor on the desktop (a virtual display under xvfb-run), the
// display's area repainted through the window's own peer, so the clip, the target image
// and the renderer are the window's. The same scene as the offscreen paint of
// DisplayLayersBench: 24 natural-phase bands in the Mid / Side view, a moving spectrum.

#include "editor/look/EditorSeams.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "processor/AnalysisData.h"
#include "processor/ModuleSwitches.h"
#include "processor/TAVIAudioProcessor.h"

#include "tests/editor/support/XErrors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
    using editortest::tolerateXErrors;

    struct WindowRig
    {
        WindowRig()
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();
            processor->sampleRate = 48000.0;
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {}, {} });
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->coverAlpha = 0.0f;
            editor->guideStarted = true;
            tolerateXErrors();
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);

            auto& d = display();
            d.setView (1);
            for (int b = 0; b < 24; ++b)
            {
                setPlain (bandParamId (b, "type"), (float) (b % 6 == 5 ? 3 : b % 5));
                setPlain (bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
                setPlain (bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
                setPlain (bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
                setPlain (bandParamId (b, "place"), b % 2 == 0 ? 3.0f : 4.0f);
                setPlain (bandParamId (b, "bview"), 1.0f);
                setPlain (bandParamId (b, "bphase"), 2.0f);   // natural phase
                setPlain (bandParamId (b, "on"), 1.0f);
                setPlain (bandParamId (b, "used"), 1.0f);
            }
            setPlain ("wd_on", 1.0f);
            // The frame loop shows the width glow only while the widener's card is in the
            // module strip.
            editor->moduleStrip.devicePanel.addModule (ModuleId::widener);
            d.widenerPlaced = true;
            d.model().selectedBand = 4;
            d.setShowPhase (true);
            for (int i = 0; i < 200; ++i)
            {
                feedScope();
                nowMs += 16.7;
                editor->frameTick();
            }
            live (0.0);
            d.animation().focusFade = 1.0f;
            d.animation().selectedBandActivity = 1.0f;
        }

        ~WindowRig()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        EqDisplay& display() { return editor->eqDisplay; }

        void setPlain (const juce::String& id, float value)
        {
            auto* param = processor->parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        void feedScope()
        {
            std::normal_distribution<float> dist (0.0f, 0.2f);
            for (size_t i = 0; i < 512; ++i)
            {
                const float mid = dist (gen), side = dist (gen) * 0.5f;
                left[i] = mid + side;
                right[i] = mid - side;
            }
            writeWidthScope (processor->widthScopeRing, processor->widthScopeWritePos, left.data(), right.data(), 512);
        }

        void live (double phase)
        {
            auto& d = display();
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& level = d.analyser().levelDb[(size_t) lane];
                for (size_t k = 0; k < level.size(); ++k)
                    level[k] = -45.0f - 4.5f * std::log2 (std::max ((float) k, 1.0f) / 40.0f)
                               + 6.0f * (float) std::sin ((double) k * 0.05 + phase);
                d.analyser().peakDb[(size_t) lane] = level;
            }
            d.analyser().laneSilent = { false, false };
        }

        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
        std::mt19937 gen { 7 };
        std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
    };

    double fastestRun (const std::vector<double>& runs)
    {
        return *std::min_element (runs.begin(), runs.end());
    }
}

// One repaint of the display's area as the window's repaint manager makes it: the peer
// paints the editor (its parts over the area and the display's 2D paint) into the
// window's kept image through a context clipped to the area, at the window's scale;
// only the copy to the screen is left out (without an event loop the server's
// completions never arrive, and the manager would wait for them). 0: the window's image
// without alpha; 1: with alpha, as on a server offering such images.
static void BM_DisplayWindowPaintPhaseFocusWidth (benchmark::State& state)
{
    WindowRig rig;
    auto* peer = rig.editor->getPeer();
    if (peer == nullptr)
    {
        state.SkipWithError ("no window (run under xvfb-run)");
        return;
    }
    auto& d = rig.display();
    const auto area = rig.editor->getLocalArea (&d, d.getLocalBounds());
    const bool withAlpha = state.range (0) == 1;
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    const juce::RectangleList<int> region (area.withZeroOrigin());
    double phase = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.live (phase += 0.2);
        state.ResumeTiming();
        if (withAlpha)
            image.clear (area.withZeroOrigin());
        auto context = rig.editor->getLookAndFeel().createGraphicsContext (image, -area.getPosition(), region);
        context->addTransform (juce::AffineTransform::scale ((float) peer->getPlatformScaleFactor()));
        peer->handlePaint (*context);
    }
    state.counters["areaWidth"] = area.getWidth();
    state.counters["areaHeight"] = area.getHeight();
    state.counters["phaseViewFade"] = d.animation().phaseViewFade;
    state.counters["globalStripPoints"] = (double) d.widthDisplay().globalStrip.size();
    state.counters["paintMsAverage"] = d.painter().paintMsAverage;
}
BENCHMARK (BM_DisplayWindowPaintPhaseFocusWidth)
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->ComputeStatistics ("min", fastestRun);

/*
 * Times the card controls' work, one cost to each benchmark. Two of the benchmarks share a rig
 * that lays the card strip out in an off-screen host, under a clock that stands still; the other
 * two make just a processor and the objects they time. Setup comes before each timed loop, so
 * building the processor is left out of the figures. Painting goes into an in-memory image, so no
 * window is opened.
 */
#include "editor/look/EditorSeams.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/ModuleControlBinder.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The card controls' costs: building and binding them over a real processor, one band
// selection, the widest cards (STEREO WIDENER, TONAL / TRANSIENT) painted at 1x with the
// strip's backdrop cached, and one paint of the stereo scope.

namespace
{
    // Members are built top to bottom and destroyed in reverse. The clock therefore exists before
    // the lambda that reads it, and processor, controls and phase outlive the binder made from
    // them.
    struct CardsBenchRig
    {
        explicit CardsBenchRig (const juce::String& layout = "14,10|")
        {
            binder->build();
            host.setLookAndFeel (&look);
            host.setBounds (0, 0, 1200, 158);
            host.addAndMakeVisible (strip);
            strip.catalogue = controls->buildCatalogue (phase);
            strip.defaultOrder = {};
            strip.visibleWidth = 1200;
            strip.cardTop = 8;
            strip.cardHeight = 140;
            strip.setBounds (0, 0, 1200, 158);
            strip.attachRow();
            strip.row.setBounds (0, 0, 1200, 158);
            strip.restoreLayout (layout);
            strip.placeCardsAtSlots();
            strip.positionCards();
        }
        ~CardsBenchRig()
        {
            // Empties the row while its children are still alive: the strip, declared last, is
            // destroyed before the controls.
            strip.row.removeAllChildren();
            host.setLookAndFeel (nullptr);
        }

        double clockMs = 100000.0;
        ScopedEditorSeams seams { { [this] { return clockMs; }, {}, {}, {} } };
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        juce::TextButton phase { "Phase shift" };
        std::unique_ptr<ModuleCardControls> controls = std::make_unique<ModuleCardControls>();
        std::unique_ptr<ModuleControlBinder> binder = std::make_unique<ModuleControlBinder> (*controls, *processor, phase);
        EqLookAndFeel look;
        juce::Component host;
        DevicePanel strip;
    };

    void BM_BuildModuleControls (benchmark::State& state)
    {
        auto processor = std::make_unique<TAVIAudioProcessor>();
        juce::TextButton phase;
        for (auto _ : state)
        {
            // Both objects die at the end of each pass, so the time includes their destruction.
            ModuleCardControls controls;
            ModuleControlBinder binder (controls, *processor, phase);
            binder.build();
        }
    }

    void BM_SelectBandRebinding (benchmark::State& state)
    {
        CardsBenchRig rig;
        int band = 0;
        // 7 and 100 share no factor, so the walk 0, 7, 14 ... 98, 5 visits all 100 indices before
        // repeating, and each pass binds a different band from the last.
        for (auto _ : state)
            rig.binder->bindModuleControls (band = (band + 7) % 100);
    }

    void BM_WidestCardsPaint1x (benchmark::State& state)
    {
        CardsBenchRig rig;
        juce::Image image (juce::Image::ARGB, 1200, 158, true);
        {
            // An untimed first paint, so one-time rendering falls outside the loop.
            juce::Graphics g (image);
            rig.host.paintEntireComponent (g, true);
        }
        for (auto _ : state)
        {
            juce::Graphics g (image);
            rig.host.paintEntireComponent (g, true);
        }
        // A total that includes the untimed paint; a count growing with the iterations would mean
        // the backdrop was not being reused.
        state.counters["renders"] = (double) rig.strip.backgroundRenders;
    }

    void BM_WideScopePaint (benchmark::State& state)
    {
        auto processor = std::make_unique<TAVIAudioProcessor>();
        for (int i = 0; i < 2048; ++i)
        {
            // Pairs are interleaved: i = 2047 fills 4094 and 4095. The second sine lags in level
            // and leads by 0.8 radians, so the two channels differ.
            processor->widthScopeRing[(size_t) (2 * i)] = 0.6f * std::sin (0.07f * (float) i);
            processor->widthScopeRing[(size_t) (2 * i + 1)] = 0.4f * std::sin (0.07f * (float) i + 0.8f);
        }
        WideScope scope;
        scope.processor = processor.get();
        scope.setBounds (0, 0, 158, 106);
        juce::Image image (juce::Image::ARGB, 158, 106, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            scope.paintEntireComponent (g, true);
        }
    }
}

BENCHMARK (BM_BuildModuleControls)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SelectBandRebinding)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WidestCardsPaint1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WideScopePaint)->Unit (benchmark::kMicrosecond);

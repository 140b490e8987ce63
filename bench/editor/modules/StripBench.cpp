#include "editor/eq_display/BackdropTint.h"
#include "editor/look/EditorSeams.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/modules/ModulePicker.h"

#include <benchmark/benchmark.h>

#include <algorithm>

// The module strip's costs: one paint of the 980 x 158 strip with the default cards, from
// the cached backdrop and with a backdrop render (a new 1/15 s step every paint), at 1x
// and 2x; a tick at rest; the picker opening (its pictures) and one frame of a flight.

namespace
{
    struct StripBenchRig
    {
        explicit StripBenchRig (const juce::String& layout = {})
        {
            host.setBounds (0, 0, 980, 618);
            host.addAndMakeVisible (strip);
            strip.catalogue = controls.buildCatalogue (phase);
            strip.defaultOrder = ModuleCardControls::defaultOrder();
            strip.visibleWidth = 980;
            strip.setBounds (0, 460, 980, 158);
            strip.attachRow();
            strip.restoreLayout (layout);
            strip.placeCardsAtSlots();
            host.addChildComponent (picker);
            picker.setBounds (host.getLocalBounds());
        }
        ~StripBenchRig() { strip.row.removeAllChildren(); }

        void paint (float scale)
        {
            juce::Graphics g (target (scale));
            g.addTransform (juce::AffineTransform::scale (scale));
            strip.paintEntireComponent (g, true);
        }

        juce::Image& target (float scale)
        {
            auto& image = scale > 1.0f ? image2x : image1x;
            if (! image.isValid())
                image = juce::Image (juce::Image::ARGB, juce::roundToInt (980 * scale), juce::roundToInt (158 * scale), true);
            return image;
        }

        double clockMs = 100000.0;
        ScopedEditorSeams seams { { [this] { return clockMs; }, {}, {}, {} } };
        juce::Component host;
        juce::TextButton phase { "Phase shift" };
        ModuleCardControls controls;
        DevicePanel strip;
        ModulePicker picker { strip };
        juce::Image image1x, image2x;
    };

    void stripPaint (benchmark::State& state, float scale, bool newStep)
    {
        StripBenchRig rig;
        rig.paint (scale);
        for (auto _ : state)
        {
            if (newStep)
                rig.clockMs += 1000.0 / 15.0;
            rig.paint (scale);
        }
        state.counters["renders"] = (double) rig.strip.backgroundRenders;
    }

    void BM_StripPaintCached1x (benchmark::State& s) { stripPaint (s, 1.0f, false); }
    void BM_StripPaintWithBackdrop1x (benchmark::State& s) { stripPaint (s, 1.0f, true); }
    void BM_StripPaintCached2x (benchmark::State& s) { stripPaint (s, 2.0f, false); }
    void BM_StripPaintWithBackdrop2x (benchmark::State& s) { stripPaint (s, 2.0f, true); }

    // Seconds of the strip's drift at rest at 60 frames a second, each frame painting what
    // it asks for (a function of its own, so a profiler can take it alone).
    struct RestingSeconds
    {
        StripBenchRig& rig;
        bool squares;
        std::int64_t last;
        double drawn = 0.0;
        int looked = 0;

        [[gnu::noinline]] void second()
        {
            for (int frame = 0; frame < 60; ++frame)
            {
                rig.clockMs += 1000.0 / 60.0;
                // Awake, every step shows; the old rest drew every fourth of them whole.
                const auto step = rig.strip.shownStepAt (rig.clockMs);
                const bool newStep = step != last && (squares || step % DevicePanel::restStride == 0);
                if (newStep)
                    last = step;
                looked += newStep ? 1 : 0;
                juce::RectangleList<int> area;
                if (squares)
                    area = rig.strip.repaintRestingDrift (rig.clockMs);
                else if (newStep)
                    area.add (rig.strip.getLocalBounds());
                if (area.isEmpty())
                    continue;
                juce::Graphics g (rig.target (1.0f));
                g.reduceClipRegion (area);
                rig.strip.paintEntireComponent (g, true);
                for (const auto& r : area)
                    drawn += (double) r.getWidth() * r.getHeight();
            }
        }
    };

    // A second of the drift at rest at 60 frames a second: 0, every fourth step drawn over
    // the whole strip (as the resting drift was drawn before); 1, only the squares whose
    // picture moved enough to show; 2, those squares over a background picture with nine
    // cards (the standalone's measured rest). Counters: the share of the strip drawn per
    // looked step.
    void BM_StripRestingSecond (benchmark::State& state)
    {
        const bool picture = state.range (0) == 2;
        StripBenchRig rig (picture ? "11,12,0,15,1,6,7,13,2" : "");
        BackdropTint tint;
        if (picture)
        {
            juce::Image frame (juce::Image::ARGB, 140, 90, true);
            juce::Graphics g (frame);
            g.setGradientFill (
                juce::ColourGradient (juce::Colour (0xff203050u), 0.0f, 0.0f, juce::Colour (0xff806040u), 0.0f, 90.0f, false));
            g.fillAll();
            tint.analyseFrame (frame, 980.0f / 460.0f);
            tint.strength = 1.0f;
            tint.hue = tint.targetHue;
            tint.saturation = tint.targetSaturation;
            rig.strip.backdrop = &tint;
        }
        const bool squares = state.range (0) >= 1;
        rig.paint (1.0f);
        if (squares)
            rig.strip.setRestingDrift (true, rig.clockMs);
        RestingSeconds rest { rig, squares, rig.strip.shownStepAt (rig.clockMs) };
        rest.second();   // the kept layers made, the squares laid: as after a while at rest
        rest.drawn = 0.0;
        rest.looked = 0;
        for (auto _ : state)
            rest.second();
        const double drawn = rest.drawn;
        const int looked = rest.looked;
        state.counters["drawnShare"] = drawn / ((double) std::max (looked, 1) * 980.0 * 158.0);
        state.counters["renders"] = (double) rig.strip.backgroundRenders;
    }

    void BM_StripTickAtRest (benchmark::State& state)
    {
        StripBenchRig rig;
        for (int i = 0; i < 100; ++i)
            rig.strip.tick (0.016f);
        for (auto _ : state)
            benchmark::DoNotOptimize (rig.strip.tick (0.016f));
    }

    void BM_PickerOpen (benchmark::State& state)
    {
        StripBenchRig rig;
        const juce::Rectangle<float> anchor { 980.0f, 468.0f, 140.0f, 140.0f };
        for (auto _ : state)
            rig.picker.openForStrip (anchor);
    }

    void BM_PickerFlightFrame (benchmark::State& state)
    {
        StripBenchRig rig;
        rig.picker.openForStrip ({ 980.0f, 468.0f, 140.0f, 140.0f });
        rig.picker.tick (0.3f);
        rig.picker.confirm (1);
        rig.picker.flash = 0.5f;
        juce::Image image (juce::Image::ARGB, 980, 618, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            rig.picker.paintEntireComponent (g, true);
        }
    }
}

BENCHMARK (BM_StripPaintCached1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StripPaintWithBackdrop1x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StripPaintCached2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StripPaintWithBackdrop2x)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StripTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StripRestingSecond)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
// Twenty seconds over the picture, the same each run (for counting instructions under a profiler).
BENCHMARK (BM_StripRestingSecond)->Arg (2)->Iterations (20)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PickerOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PickerFlightFrame)->Unit (benchmark::kMillisecond);

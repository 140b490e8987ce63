#include "editor/look/EditorSeams.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/LinkModel.h"
#include "editor/modules/LinkTargets.h"
#include "editor/modules/ModuleCardControls.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The cable overlay's costs at its fullest: every card on a strip wide enough to show
// them all (every jack there can be), 32 cables of the selected band with every source
// working (the dots flowing). One paint of the overlay at 1x (its share of a frame), and
// one pointer move, whose jack and cable lists are rebuilt on every event.

namespace
{
    struct LinkBenchRig
    {
        /** width 980: the editor's strip, with the jacks of the cards it shows; 3800: every
            card shown at once, every jack there can be, cables across the whole row. */
        explicit LinkBenchRig (int w) : width (w)
        {
            strip.catalogue = controls.buildCatalogue (phase);
            strip.defaultOrder = ModuleCardControls::defaultOrder();
            strip.visibleWidth = width;
            strip.setBounds (0, 0, width, 158);
            strip.attachRow();
            strip.restoreLayout ("0,13,8,1,15,11,12,9,10,14,2,6,7|3,4,5");
            strip.placeCardsAtSlots();
            strip.addAndMakeVisible (layer);
            layer.setBounds (0, 0, width, 158);
            layer.selectedBand = [] { return 3; };
            layer.knobForTarget = [this] (int kind) { return linkTargetControl (controls, kind); };

            for (int out = 0; out < links::numSourceKinds && count() < links::maxLinks; ++out)
                for (int in = 0; in < links::numTargetKinds && count() < links::maxLinks; ++in)
                    if (layer.canLink (true, out, in) && layer.jackPoint (true, out) && layer.jackPoint (false, in))
                    {
                        links::Link l (out, links::isBandBoundSource (out) ? 3 : -1, in, links::isPerBandModTarget (in) ? 3 : -1, 0.5f);
                        links::LinkModel (processor->linkSet).validateLink (l, nullptr);
                    }

            for (int k = 0; k < links::numSourceKinds; ++k)
            {
                processor->modulation.matrix.publishedSources[3][k].store (0.8f);
                processor->modulation.matrix.publishedSources[100][k].store (0.8f);
            }
        }

        ~LinkBenchRig() { strip.row.removeAllChildren(); }

        int count() const { return (int) processor->linkSet.getLinkList().size(); }

        double clockMs = 100000.0;
        ScopedEditorSeams seams { { [this] { return clockMs; }, {}, {}, {} } };
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        juce::TextButton phase { "Phase shift" };
        ModuleCardControls controls;
        DevicePanel strip;
        LinkLayer layer { *processor, strip };
        int width;
        juce::Image image { juce::Image::ARGB, width, 158, true };
    };
}

static void BM_LinkOverlayPaint32Cables1x (benchmark::State& state)
{
    LinkBenchRig rig ((int) state.range (0));
    state.counters["cables"] = (double) rig.layer.collectCables().size();
    state.counters["jacks"] = (double) rig.layer.collectJacks().size();
    for (auto _ : state)
    {
        rig.clockMs += 16.7;
        juce::Graphics g (rig.image);
        rig.layer.paint (g);
    }
}

static void BM_LinkOverlayMouseMove (benchmark::State& state)
{
    LinkBenchRig rig ((int) state.range (0));
    const auto at = rig.layer.collectCables()[10].mid + juce::Point<float> (20.0f, 0.0f);
    const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &rig.layer, &rig.layer, juce::Time(), at, juce::Time(), 1, false);
    for (auto _ : state)
        rig.layer.mouseMove (event);
}

BENCHMARK (BM_LinkOverlayPaint32Cables1x)->Arg (980)->Arg (3800)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LinkOverlayMouseMove)->Arg (980)->Arg (3800)->Unit (benchmark::kMicrosecond);

/*
 * Times the strip host's per-frame work, the lanes popup's paint and the status badge reads, all
 * on one rig with a crowded strip. The rig owns a hand-driven clock: its frame() moves the time
 * and then runs the strip's frame, so results don't depend on real time. Its constructor runs a
 * series of frames before any timing starts. The benchmarks then differ in what they repeat: whole
 * frames, paints into an image, or status calls.
 */
#include "editor/look/EditorSeams.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/shell/ModuleStripHost.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The strip's own frame work (refresh, tick, band table) with every card and eight
// AUTOMATION copies placed, still and while the selection changes; one paint of the lanes
// popup full of off ranges; and how long a frame holds the lanes' lock for the cards'
// status badges.

namespace
{
    // The strip is built from the processor and goes first on destruction, ahead of the host, the
    // look and the processor it uses.
    struct LanesBenchRig
    {
        LanesBenchRig()
        {
            // Marks nine bands as used, among them 2 and 4, which the selection benchmark switches
            // between.
            for (int b : { 0, 2, 4, 6, 8, 10, 12, 14, 16 })
            {
                auto* p = processor->parameters.getParameter (bandParamId (b, "used"));
                p->setValueNotifyingHost (1.0f);
            }
            host.setLookAndFeel (&look);
            host.setBounds (0, 0, 980, 618);
            strip.buildModuleControls (host);
            strip.openAtStart (true);
            strip.layoutModuleStrip (460, 980, 446, { 0, 0, 904, 460 });
            strip.devicePanel.restoreLayout ("11,12,0,15,1,2,3,4,5,6,7,8,9,10,13,14|");
            strip.devicePanel.placeCardsAtSlots();
            for (int i = 0; i < 8; ++i)
                strip.devicePanel.addModule (6);
            strip.bindModuleControls (2);
            // Thirty frames of 16 ms take the clock from 100000 to 100480, so work left over from
            // the setup is not charged to the first timed pass.
            for (int i = 0; i < 30; ++i)
                frame (2);
        }
        ~LanesBenchRig() { host.setLookAndFeel (nullptr); }

        void frame (int selected)
        {
            // The clock counts milliseconds and the step is in seconds, so 16.0 and 0.016f must
            // change together.
            clockMs += 16.0;
            strip.frame (0.016f, clockMs, true, selected);
        }

        double clockMs = 100000.0;
        ScopedEditorSeams seams { { [this] { return clockMs; }, {}, {}, {} } };
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        EqLookAndFeel look;
        juce::Component host;
        ModuleStripHost strip { { *processor, nullptr, 1 } };
    };

    void BM_StripFrameStill (benchmark::State& state)
    {
        LanesBenchRig rig;
        for (auto _ : state)
            rig.frame (2);
        // The goal is just text beside the result; a slower run does not fail.
        state.SetLabel ("goal < 0.3 ms");
    }
    BENCHMARK (BM_StripFrameStill)->Unit (benchmark::kMicrosecond);

    void BM_StripFrameSelectionChange (benchmark::State& state)
    {
        LanesBenchRig rig;
        int band = 2;
        for (auto _ : state)
        {
            // The rig starts bound to band 2, so the first pass picks 4 and every pass is a real
            // change. Rebinding and the frame after it are timed together.
            band = band == 2 ? 4 : 2;
            rig.strip.bindModuleControls (band);
            rig.frame (band);
        }
        state.SetLabel ("goal < 1.5 ms");
    }
    BENCHMARK (BM_StripFrameSelectionChange)->Unit (benchmark::kMicrosecond);

    void BM_LanesPanelPaint96Ranges (benchmark::State& state)
    {
        LanesBenchRig rig;
        {
            // The inner braces end this lock hold before the popup opens and the paints begin.
            modautolock::ScopedLock hold (rig.processor->modAutoLock);
            auto& lane = rig.processor->modAutoLanes[3];
            lane.enabled = true;
            // Ranges are 1.0 long and start 1.5 apart (0 to 1, 1.5 to 2.5, up to 142.5 to 143.5),
            // so the gaps of 0.5 keep all 96 separate.
            for (int i = 0; i < 96; ++i)
                lane.setRange (i * 1.5, i * 1.5 + 1.0, true);
        }
        auto& panel = rig.strip.modAutoPanel;
        rig.strip.openLanes (3, rig.clockMs);
        panel.viewSpanBars = 40.0;
        // Argument 0 clears the background callback, so the gap between the two results is the
        // cost of drawing it.
        if (state.range (0) == 0)
            panel.drawBackground = {};
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            panel.paintEntireComponent (g, true);
        }
        state.SetLabel ("goal < 2 ms");
    }
    BENCHMARK (BM_LanesPanelPaint96Ranges)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

    // A frame's status badges: one lock hold per placed card with a lane.
    void BM_LaneLockHoldsOfAFrame (benchmark::State& state)
    {
        LanesBenchRig rig;
        // The list is fetched once, outside the timing; one pass covers all the placed cards, not
        // a single card.
        const auto placed = rig.strip.devicePanel.placedModules();
        int sum = 0;
        for (auto _ : state)
            for (int id : placed)
                sum += moduleStatus (*rig.processor, id);
        // Uses the sum, so the compiler can't discard the status calls as dead work.
        benchmark::DoNotOptimize (sum);
        state.SetLabel (juce::String ((int) placed.size()).toStdString() + " cards");
    }
    BENCHMARK (BM_LaneLockHoldsOfAFrame)->Unit (benchmark::kMicrosecond);
}

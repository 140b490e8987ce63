// What the rack screen costs with every bay full (the Multiband, PELTRO, the dual
// compressor and the LED-bar limiter among them), as the full-window rack (argument 1)
// and inside the editor (argument 0), at 1x: the frame tick alone; a steady frame (the
// tick, the nameplate spectrum on, and the repaints it asks for: the meter panel and the
// areas the faceplates ask for); a whole repaint; the browser's first open (every
// faceplate picture made) and a later open.

#include "editor/rack/RackScreen.h"
#include "processor/RackServices.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
    // Fills from the left: bay is the next free index and moves on by the unit count of what was
    // just inserted, so a module two units wide put in at 0 sends the next one to 2. An insertion
    // that doesn't return the asked-for bay leaves the index alone, and the next kind is tried
    // there. Once bay reaches 8 the rest of the list is passed over.
    void fillBays (TAVIAudioProcessor& p)
    {
        int bay = 0;
        for (int kind : { 3, 7, 11, 15, 2, 8, 9, 10, 12, 13, 16, 17 })
            if (bay < 8 && p.bayOperations.insertModuleWithDefaults (bay, kind) == bay)
                bay += p.bayOperations.bayUnitCount (bay);
        setRackBays (p, 8);
    }

    // The screen is built on a reference to the processor, so the processor is declared first: it
    // is made before the screen and destroyed after it.
    struct Rig
    {
        explicit Rig (bool fullWindow)
            : processor (std::make_unique<TAVIAudioProcessor>())
        {
            fillBays (*processor);
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            screen = std::make_unique<RackScreen> (*processor);
            screen->fillsEditor = fullWindow;
            screen->inset = fullWindow ? 0 : 76;
            // The pointer answer is fixed to false, so the real mouse's position can't change what
            // a run does through it.
            screen->pointerInside = [] { return false; };
            const auto size = screen->preferredSize();
            screen->setSize (fullWindow ? size.x : 980, fullWindow ? size.y : 460);
            screen->syncBaysWithProcessor();
            // setSize came before the bays were synced, so the layout is run again with the
            // modules in place.
            screen->resized();
            image = juce::Image (juce::Image::ARGB, screen->getWidth(), screen->getHeight(), true);
            for (int i = 0; i < 30; ++i)
                frame();
        }

        // Fakes one 60 Hz frame of signal, then ticks the screen. These writes are part of what
        // the frame benchmarks time.
        void frame()
        {
            phase += 0.05f;
            for (auto& slot : processor->rack.rackSlots)
            {
                // Swings between 1 and 15, so the meters keep moving. At 15 the input reads -5 dB
                // and the output -35 dB; at 1 they read -19 and -21.
                const float swing = 8.0f + 7.0f * std::sin (phase);
                slot.gainReduction = swing;
                slot.inputDb = -20.0f + swing;
                slot.outputDb = -20.0f - swing;
            }
            // 800 samples are one 60 Hz frame at 48 kHz. The write position keeps counting up and
            // only the index is masked, which needs monoScopeSize to be a power of two. The sine
            // takes its angle from the same running count, so it joins up from frame to frame.
            auto& ring = processor->analysis.monoScopeRing;
            const int write = processor->analysis.monoScopeWritePos.load();
            for (int i = 0; i < 800; ++i)
                ring[(size_t) ((write + i) & (AnalysisData::monoScopeSize - 1))].store (0.3f * std::sin (0.07f * (float) (write + i)));
            // Moved on after the samples are stored, so a reader that goes by this position finds
            // them already there.
            processor->analysis.monoScopeWritePos.store (write + 800);
            screen->frameTick (1.0f / 60.0f);
        }

        void paint (juce::Rectangle<int> area)
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            screen->paintEntireComponent (g, true);
        }

        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<RackScreen> screen;
        juce::Image image;
        float phase = 0.0f;
    };

    void rackFrameTick (benchmark::State& state)
    {
        // Any argument but 0 gives the full-window rack; the runs registered below pass 2 and 0.
        Rig rig (state.range (0) != 0);
        rig.screen->nameplateSpectrum = false;
        for (auto _ : state)
            rig.frame();
    }

    void rackSteadyFrame (benchmark::State& state)
    {
        Rig rig (state.range (0) != 0);
        rig.screen->nameplateSpectrum = true;
        for (auto _ : state)
        {
            rig.frame();
            // One paint over the frame's dirty region, as the window paints it.
            juce::RectangleList<int> dirty (rig.screen->meterPanel().getSmallestIntegerContainer());
            for (int bay = 0; bay < 8; ++bay)
                if (auto* m = rig.screen->bayModule (bay))
                {
                    // A module reports its areas in its own coordinates and only the first count
                    // entries are current, so each is mapped to the screen before it joins the
                    // list.
                    const auto& r = m->lastFrameRepaints();
                    for (int i = 0; i < r.count; ++i)
                        dirty.add (rig.screen->getLocalArea (m, r.areas[(size_t) i]));
                }
            juce::Graphics g (rig.image);
            g.reduceClipRegion (dirty);
            rig.screen->paintEntireComponent (g, true);
        }
    }

    void rackFullRepaint (benchmark::State& state)
    {
        Rig rig (state.range (0) != 0);
        for (auto _ : state)
            rig.paint (rig.screen->getLocalBounds());
    }

    // The pictures are made on a screen's first open, so every pass needs a new rig. Building and
    // destroying it happen with the timer paused.
    void rackBrowserFirstOpen (benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.PauseTiming();
            auto rig = std::make_unique<Rig> (state.range (0) != 0);
            state.ResumeTiming();
            rig->screen->openBrowser (8, false);
            state.PauseTiming();
            rig.reset();
            state.ResumeTiming();
        }
    }

    void rackBrowserReopen (benchmark::State& state)
    {
        Rig rig (state.range (0) != 0);
        // This untimed open makes the pictures, which leaves the timed ones as later opens.
        rig.screen->openBrowser (8, false);
        for (auto _ : state)
            rig.screen->openBrowser (8, false);
    }
}

BENCHMARK (rackFrameTick)->Arg (2)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (rackSteadyFrame)->Arg (2)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (rackFullRepaint)->Arg (2)->Arg (0)->Unit (benchmark::kMillisecond);
// The count is fixed because the rig's set-up is untimed: left to choose, the library would repeat
// it until the opens alone filled its minimum time.
BENCHMARK (rackBrowserFirstOpen)->Arg (2)->Arg (0)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (rackBrowserReopen)->Arg (2)->Arg (0)->Unit (benchmark::kMillisecond);

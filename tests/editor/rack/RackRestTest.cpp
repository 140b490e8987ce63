// The rack at rest: faceplates, the rack screen and the editor around them ask for no frame
// and no repaint while nothing they show moves, and the pictures their skipped repaints
// would have drawn are the pictures they show; the next change or sound wakes them.

#include "RackScreenTestSupport.h"
#include "RackTestSupport.h"
#include "editor/support/EditorFixture.h"

#include "editor/look/SharedDrawing.h"
#include "processor/RackServices.h"

#include <gtest/gtest.h>

namespace
{
    /** Copies the areas a frame asked to repaint from a fresh picture into the kept one,
        as the window repaints only its dirty areas. */
    void repaintAreas (juce::Image& kept, const juce::Image& fresh, const RackModule::FrameRepaints& asked)
    {
        const juce::Image::BitmapData to (kept, juce::Image::BitmapData::writeOnly), from (fresh, juce::Image::BitmapData::readOnly);
        for (int i = 0; i < asked.count; ++i)
        {
            const auto r = asked.areas[(size_t) i].getIntersection (kept.getBounds());
            for (int y = r.getY(); y < r.getBottom(); ++y)
                std::memcpy (to.getPixelPointer (r.getX(), y), from.getPixelPointer (r.getX(), y), (size_t) (r.getWidth() * to.pixelStride));
        }
    }

    /** Writes the bay's meters as the audio thread would: a gain reduction and levels. */
    void meters (racktest::Rig& rig, int bay, float reduction, float levelDb)
    {
        auto& slot = rig.slot (bay);
        slot.gainReduction.store (reduction);
        slot.dualReduction[0].store (reduction);
        slot.dualReduction[1].store (reduction * 0.5f);
        slot.inputDb.store (levelDb);
        slot.outputDb.store (levelDb);
        auto& sat = rig.processor->rack.saturationSlots[(size_t) bay];
        sat.inputMeter.store (levelDb);
        sat.outputMeter.store (levelDb);
        for (auto& r : rig.processor->rack.bayUnits[(size_t) bay].bandReduction)
            r.store (reduction);
    }
}

// Every kind's faceplate: after its meters moved and came back to rest, a frame asks for no
// repaint, and the picture kept from only the repaints it asked for is, pixel for pixel,
// the picture a whole repaint draws, while the meters move and at rest.
TEST (RackAtRest, EveryFaceplateRepaintsOnlyWhatMovedAndShowsWhatAWholeRepaintShows)
{
    for (int kind = 1; kind <= lastModuleKind; ++kind)
    {
        racktest::Rig rig;
        ASSERT_EQ (rig.processor->bayOperations.insertModuleWithDefaults (0, kind), 0) << kind;
        RackModule m (*rig.processor, 0, kind, isTwoUnitKind (kind), false);
        m.setBounds (0, 0, m.width(), RackModule::height);
        meters (rig, 0, 0.0f, -120.0f);
        racktest::ticks (m, 2);
        auto kept = racktest::paintWhole (m);

        auto frames = [&] (int n) {
            for (int i = 0; i < n; ++i)
            {
                m.frameTick (1.0f / 60.0f);
                repaintAreas (kept, racktest::paintWhole (m), m.lastFrameRepaints());
            }
        };
        meters (rig, 0, 8.0f, -12.0f);
        frames (20);
        EXPECT_TRUE (racktest::sameImages (kept, racktest::paintWhole (m))) << "kind " << kind << " while its meters move";
        meters (rig, 0, 0.0f, -120.0f);
        frames (400);
        EXPECT_TRUE (racktest::sameImages (kept, racktest::paintWhole (m))) << "kind " << kind << " back at rest";

        m.frameTick (1.0f / 60.0f);
        EXPECT_TRUE (m.isStill()) << kind;
        EXPECT_EQ (m.lastFrameRepaints().count, 0) << "kind " << kind << " asks for a repaint at rest";
        if (kind == ModuleKind::rms160Compressor)
            editortest::saveScreenshot (kept, "rack-rest-faceplate-kept.png");

        // The bay switched out: its IN lamp goes dark at the next frame.
        rig.set (0, "on", 0.0f);
        m.frameTick (1.0f / 60.0f);
        EXPECT_FALSE (m.isStill()) << kind;
        bool lampAsked = false;
        for (int i = 0; i < m.lastFrameRepaints().count; ++i)
            lampAsked = lampAsked || m.lastFrameRepaints().areas[(size_t) i].contains (RackModule::inLampArea().toNearestInt());
        EXPECT_TRUE (lampAsked) << kind;
    }
}

// The rack screen: at rest a frame repaints neither its meter panel nor anything else; with
// its clock stopped the badge holds still, and the picture is a whole repaint's; sound at a
// bay's meter moves the meters and the panel repaints again.
TEST (RackAtRest, TheRackScreenRestsAndWakesWithSound)
{
    rackscreentest::Screen s ({ { 0, rackscreentest::one }, { 1, rackscreentest::otherOne }, { 2, rackscreentest::two } }, 4, true, 620, 370);
    auto& rack = *s.screen;
    rack.clockRuns = false;
    s.ticks (2);
    editortest::renderEntire (rack);   // the window's first paint (the switches note what they drew)
    s.ticks (600);
    EXPECT_TRUE (rack.isStill());
    const float clock = rack.rackClock;
    const auto before = editortest::renderEntire (rack);
    s.ticks (30);
    EXPECT_TRUE (rack.isStill());
    EXPECT_EQ (rack.rackClock, clock);
    EXPECT_TRUE (racktest::sameImages (before, editortest::renderEntire (rack)));
    editortest::saveScreenshot (before, "rack-rest-screen.png");

    // Sound at the first bay's meters.
    s.processor->rack.rackSlots[0].inputDb.store (-10.0f);
    s.processor->rack.rackSlots[0].outputDb.store (-10.0f);
    s.ticks (1);
    EXPECT_FALSE (rack.isStill());
    EXPECT_GT (rack.rackInLevel, -11.0f);

    // Silence again: the meters fall and the screen rests once they are down.
    s.processor->rack.rackSlots[0].inputDb.store (-120.0f);
    s.processor->rack.rackSlots[0].outputDb.store (-120.0f);
    s.ticks (900);
    EXPECT_TRUE (rack.isStill());
    EXPECT_EQ (rack.rackInLevel, -120.0f);
    EXPECT_EQ (rack.rackInPeak, -120.0f);

    // With its clock running the badge moves (and is drawn), yet that alone is not motion.
    rack.clockRuns = true;
    s.ticks (3);
    EXPECT_GT (rack.rackClock, clock);
    EXPECT_TRUE (rack.isStill());
}

namespace
{
    /** The rack screen's own layer (without its faceplates and switches) painted whole. */
    juce::Image ownLayer (RackScreen& rack)
    {
        juce::Image image (juce::Image::ARGB, rack.getWidth(), rack.getHeight(), true);
        juce::Graphics g (image);
        rack.paint (g);
        return image;
    }
}

// The rack screen's own layer: the picture kept from only the repaints its frames asked for
// (the meter panel, a strip lamp) is, pixel for pixel, a whole repaint's, while sound moves
// its meters, as a bay is switched out and in, and back at rest; with its clock running the
// badge repaints every frame and still matches.
TEST (RackAtRest, TheRackScreensSkippedRepaintsShowWhatAWholeRepaintShows)
{
    rackscreentest::Screen s ({ { 0, rackscreentest::one }, { 1, rackscreentest::otherOne } }, 3, true, 550, 370);
    auto& rack = *s.screen;
    rack.clockRuns = false;
    s.ticks (2);
    auto kept = ownLayer (rack);
    auto frames = [&] (int n) {
        for (int i = 0; i < n; ++i)
        {
            rack.frameTick (1.0f / 60.0f);
            repaintAreas (kept, ownLayer (rack), rack.lastFrameRepaints());
        }
    };
    auto& slot = s.processor->rack.rackSlots[0];
    slot.inputDb.store (-6.0f);
    slot.outputDb.store (-9.0f);
    frames (30);
    EXPECT_TRUE (racktest::sameImages (kept, ownLayer (rack))) << "with sound";
    s.set (1, "on", 0.0f);
    frames (2);
    EXPECT_TRUE (racktest::sameImages (kept, ownLayer (rack))) << "a bay switched out";
    s.set (1, "on", 1.0f);
    slot.inputDb.store (-120.0f);
    slot.outputDb.store (-120.0f);
    frames (900);
    EXPECT_TRUE (racktest::sameImages (kept, ownLayer (rack))) << "back at rest";
    editortest::renderEntire (rack);   // the window paints the switches (they note what they drew)
    frames (1);
    EXPECT_TRUE (rack.isStill());
    EXPECT_EQ (rack.lastFrameRepaints().count, 0);
    rack.clockRuns = true;
    frames (10);
    EXPECT_GT (rack.lastFrameRepaints().count, 0);
    EXPECT_TRUE (racktest::sameImages (kept, ownLayer (rack))) << "the badge moving";
    editortest::saveScreenshot (kept, "rack-rest-own-layer.png");
}

namespace
{
    void fourModules (TAVIAudioProcessor& p)
    {
        int bay = 0;
        for (int kind : { (int) ModuleKind::rms160Compressor, (int) ModuleKind::saturation, (int) ModuleKind::multiband,
                          (int) ModuleKind::nv73 })
            bay += p.bayOperations.insertModuleWithDefaults (bay, kind) >= 0 ? (isTwoUnitKind (kind) ? 2 : 1) : 0;
    }

    bool tickUntilResting (editortest::EditorFixture& f)
    {
        for (int i = 0; i < 2000 && ! f.editor->rest.resting(); ++i)
        {
            f.tickFrames (1, 10.0);
            if (i % 50 == 0)
                editortest::render (*f.editor);   // as the window paints what was asked
        }
        return f.editor->rest.resting();
    }

    void pointerAside (juce::Component& editor)
    {
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { -40.0f, -40.0f }, {},
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }
}

// The rack product's editor: with four modules in the rack, and with a unit screen open, the
// frame loop comes to rest; at rest a second of frames changes no pixel of the window and
// works only the resting frames; a parameter change wakes it and the faceplate follows.
TEST (RackAtRest, TheRackProductsEditorRestsWithTheRackAndWithAUnitScreen)
{
    editortest::EditorFixture f (2, true, fourModules);
    auto& e = *f.editor;
    // The logo's and the buttons' pulses are drawn from this clock whenever they are
    // painted; nothing asks them to at rest, but each render here paints everything.
    setDrawingClock ([] { return 100.0; });
    struct Restore { ~Restore() { setDrawingClock ({}); } } restore;
    e.coverDone = true;
    e.guideStarted = true;
    pointerAside (e);
    auto& rack = e.screens.rackScreen;
    f.tickFrames (10, 10.0);
    ASSERT_TRUE (rack.isShowing());
    ASSERT_NE (rack.bayModule (0), nullptr);

    const bool rested = tickUntilResting (f);
    ASSERT_TRUE (rested) << "the rack never rests";
    const auto atRest = editortest::render (e);
    const int ticksBefore = rack.frameTicks;
    const float clock = rack.rackClock;
    const int worked = f.tickFrames (100, 10.0);
    EXPECT_LE (worked, 5);
    EXPECT_LE (rack.frameTicks - ticksBefore, 5);
    EXPECT_EQ (rack.rackClock, clock);
    EXPECT_TRUE (e.rest.resting());
    EXPECT_TRUE (racktest::sameImages (atRest, editortest::render (e)));
    editortest::saveScreenshot (atRest, "rack-rest-editor.png");

    // A host's change of a knob wakes the loop; the faceplate's knob follows.
    auto* knob = rack.bayModule (0)->knobs[0];
    const double was = knob->getValue();
    auto* p = knob->parameter;
    p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
    f.tickFrames (4, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_NE (knob->getValue(), was);

    // A unit screen open: its history fills, then it rests too.
    e.screens.showScreen (0);
    auto& unit = e.screens.instanceScreen;
    ASSERT_TRUE (unit.isVisible());
    ASSERT_TRUE (tickUntilResting (f)) << "the unit screen never rests";
    const int repaints = unit.frameRepaints;
    const auto unitAtRest = editortest::render (e);
    f.tickFrames (100, 10.0);
    EXPECT_EQ (unit.frameRepaints, repaints);
    EXPECT_TRUE (unit.isStill());
    EXPECT_TRUE (racktest::sameImages (unitAtRest, editortest::render (e)));
    editortest::saveScreenshot (unitAtRest, "rack-rest-unit-screen.png");

    // Sound at the unit's meters scrolls its history again and wakes the loop.
    f.processor->rack.rackSlots[0].inputDb.store (-12.0f);
    f.processor->rack.rackSlots[0].outputDb.store (-14.0f);
    f.tickFrames (60, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_GT (unit.frameRepaints, repaints);
}

// The lanes popup of a card: drawing and erasing off ranges over song time with the snap,
// Invert and All on, the zoom about the pointer, a setting lane's value drag as one host
// gesture, what the song keeps, how it opens from a card header and closes, and what it
// paints over a range.

#include "LanesRig.h"

#include "editor/look/EqLookAndFeel.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
    /** A panel 668 px wide (a 640 px body, a 604 px lane) over module 6, 32 bars in view. */
    struct PanelRig
    {
        PanelRig()
        {
            processor = std::make_unique<TAVIAudioProcessor>();
            panel = std::make_unique<ModAutoPanel> (*processor);
            host.setBounds (0, 0, 980, 618);
            host.addChildComponent (*panel);
            panel->setBounds (100, 100, 668, 204);
            panel->openFor (6, "AUTOMATION", clock.ms);
            processor->beatsPerBar.store (4.0);
        }

        /** The component point over a beat on the lane. */
        juce::Point<float> atBeat (double beat, float y = 90.0f) const
        {
            return { (float) panel->beatToX (beat) + 14.0f, y + 14.0f };
        }

        const ModAutoLane& lane() const { return processor->modAutoLanes[6]; }
        std::vector<std::pair<double, double>> ranges() const
        {
            std::vector<std::pair<double, double>> out;
            for (int i = 0; i < lane().count; ++i)
                out.emplace_back (lane().ranges[(size_t) i].start, lane().ranges[(size_t) i].end);
            return out;
        }

        /** Counts the writes of "modAuto" into the song. */
        struct StateWrites : juce::ValueTree::Listener
        {
            int count = 0;
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
            {
                if (id.toString() == "modAuto")
                    ++count;
            }
        };

        FakeClock clock;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, {}, {}, {} } };
        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor;
        juce::Component host;
        std::unique_ptr<ModAutoPanel> panel;
    };

    using Ranges = std::vector<std::pair<double, double>>;
}

TEST (ModAutoPanel, ClickDrawsTheSnappedSpanAndTheSongKeepsItOnRelease)
{
    struct Case { int snap; Ranges expected; const char* text; };
    const Case cases[] = {
        { 2, { { 5.0, 6.0 } }, "6:1:5.0000-6.0000" },   // Beat
        { 1, { { 4.0, 6.0 } }, "6:1:4.0000-6.0000" },   // half bar
        { 0, { { 4.0, 8.0 } }, "6:1:4.0000-8.0000" },   // Bar
    };
    for (const auto& k : cases)
    {
        PanelRig rig;
        rig.panel->snapMode = k.snap;
        PanelRig::StateWrites writes;
        rig.processor->parameters.state.addListener (&writes);
        rig.panel->mouseDown (mouseEvent (*rig.panel, rig.atBeat (5.3)));
        EXPECT_EQ (rig.ranges(), k.expected) << "the audio hears it while the button is down";
        EXPECT_TRUE (rig.lane().enabled) << "drawing switches the lane on";
        EXPECT_EQ (writes.count, 0);
        rig.panel->mouseUp (mouseEvent (*rig.panel, rig.atBeat (5.3), { {} }));
        EXPECT_EQ (writes.count, 1);
        EXPECT_EQ (rig.processor->parameters.state.getProperty ("modAuto").toString(), k.text);
        rig.processor->parameters.state.removeListener (&writes);
    }
}

TEST (ModAutoPanel, DragsEraseInsideARangeAndFlipPastTheAnchor)
{
    PanelRig rig;
    rig.panel->snapMode = 2;
    // Draw [8, 12) by dragging right, then back past the anchor: [6, 9).
    drag (*rig.panel, rig.atBeat (8.2), rig.atBeat (11.5));
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 12.0 } }));
    rig.panel->mouseDown (mouseEvent (*rig.panel, rig.atBeat (14.5)));
    rig.panel->mouseDrag (mouseEvent (*rig.panel, rig.atBeat (16.5), { juce::ModifierKeys::leftButtonModifier, 1, true }));
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 12.0 }, { 14.0, 17.0 } }));
    rig.panel->mouseDrag (mouseEvent (*rig.panel, rig.atBeat (13.2), { juce::ModifierKeys::leftButtonModifier, 1, true }));
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 12.0 }, { 13.0, 15.0 } })) << "shrinks back, then flips left of the anchor";
    rig.panel->mouseUp (mouseEvent (*rig.panel, rig.atBeat (13.2), { {} }));

    // A press inside a range cuts; the right button always cuts.
    click (*rig.panel, rig.atBeat (9.5));
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 9.0 }, { 10.0, 12.0 }, { 13.0, 15.0 } }));
    click (*rig.panel, rig.atBeat (3.5), { juce::ModifierKeys::rightButtonModifier });
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 9.0 }, { 10.0, 12.0 }, { 13.0, 15.0 } })) << "nothing to cut there";
    click (*rig.panel, rig.atBeat (14.5), { juce::ModifierKeys::rightButtonModifier });
    EXPECT_EQ (rig.ranges(), (Ranges { { 8.0, 9.0 }, { 10.0, 12.0 }, { 13.0, 14.0 } }));
}

TEST (ModAutoPanel, InvertAndAllOn)
{
    PanelRig rig;
    auto& lane = rig.processor->modAutoLanes[6];
    lane.enabled = true;
    lane.setRange (4.0, 8.0, true);
    lane.setRange (12.0, 16.0, true);
    const auto chip = [&] (float x) { return juce::Point<float> (x + 14.0f, 145.0f + 14.0f); };

    click (*rig.panel, chip (322.0f));   // Invert
    EXPECT_EQ (rig.ranges(), (Ranges { { 0.0, 4.0 }, { 8.0, 12.0 } }));
    EXPECT_TRUE (rig.lane().enabled);
    EXPECT_EQ (rig.processor->parameters.state.getProperty ("modAuto").toString(), "6:1:0.0000-4.0000,8.0000-12.0000");

    click (*rig.panel, chip (250.0f));   // All on
    EXPECT_EQ (rig.lane().count, 0);
    EXPECT_TRUE (rig.lane().enabled) << "the switch stays";
    click (*rig.panel, chip (322.0f));
    EXPECT_EQ (rig.lane().count, 0) << "nothing to invert";

    // The snap chips and "Automate".
    click (*rig.panel, chip (58.0f + 50.0f * 2.0f + 20.0f));
    EXPECT_EQ (rig.panel->snapMode, 2);
    click (*rig.panel, { 640.0f - 100.0f + 14.0f, 20.0f + 14.0f });
    EXPECT_FALSE (rig.lane().enabled);
}

TEST (ModAutoPanel, CtrlWheelZoomsAboutThePointer)
{
    PanelRig rig;
    rig.panel->viewStartBars = 10.0;
    const auto at = rig.atBeat (60.0);
    const double beatBefore = rig.panel->xToBeat (at.x - 14.0f);
    for (int i = 0; i < 40; ++i)
    {
        wheel (*rig.panel, at, i < 20 ? 1.0f : -1.0f, juce::ModifierKeys::ctrlModifier);
        EXPECT_GE (rig.panel->viewSpanBars, 4.0);
        EXPECT_LE (rig.panel->viewSpanBars, 256.0);
        EXPECT_GE (rig.panel->viewStartBars, 0.0);
        if (rig.panel->viewStartBars > 0.0)
            EXPECT_NEAR (rig.panel->xToBeat (at.x - 14.0f), beatBefore, 1e-6) << "the beat under the pointer stays";
    }
    EXPECT_DOUBLE_EQ (rig.panel->viewSpanBars, 256.0);
    wheel (*rig.panel, at, 1.0f);   // no Ctrl: it scrolls
    EXPECT_DOUBLE_EQ (rig.panel->viewStartBars, 0.0);
}

TEST (ModAutoPanel, ValueDragIsOneGestureEndedByClose)
{
    PanelRig rig;
    auto* gain = rig.processor->parameters.getParameter (bandParamId (2, "gain"));
    rig.panel->targetList = [gain] (int) { return std::vector<ModAutoPanel::Target> { { "Gain", gain }, { "none", nullptr } }; };
    rig.panel->refreshTargets();
    ASSERT_EQ (rig.panel->targets.size(), 1u) << "a target without a parameter is dropped";
    rig.panel->onLaneMenuResult (2);
    EXPECT_EQ (rig.panel->selectedLane, 0);

    GestureRecorder gestures (*rig.processor);
    rig.panel->mouseDown (mouseEvent (*rig.panel, rig.atBeat (4.0, 112.0f)));
    for (float y : { 100.0f, 90.0f, 68.0f })
        rig.panel->mouseDrag (mouseEvent (*rig.panel, rig.atBeat (4.0, y), { juce::ModifierKeys::leftButtonModifier, 1, true }));
    EXPECT_FLOAT_EQ (gain->getValue(), 1.0f);
    EXPECT_EQ (gestures.count (GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (gestures.count (GestureRecorder::Kind::end), 0);
    rig.panel->close();
    EXPECT_EQ (gestures.count (GestureRecorder::Kind::end), 1);
    EXPECT_TRUE (gestures.balanced());
    EXPECT_TRUE (gestures.valuesInsideGestures());

    // A menu id past the list falls back to the whole-module lane.
    rig.panel->onLaneMenuResult (9);
    EXPECT_EQ (rig.panel->selectedLane, -1);
}

TEST (ModAutoPanel, ClosingMidDrawingKeepsWhatTheAudioPlays)
{
    PanelRig rig;
    rig.panel->snapMode = 2;
    rig.panel->mouseDown (mouseEvent (*rig.panel, rig.atBeat (2.5)));
    rig.panel->close();
    EXPECT_FALSE (rig.panel->drawing);
    EXPECT_EQ (rig.processor->parameters.state.getProperty ("modAuto").toString(), "6:1:2.0000-3.0000");
}

TEST (ModAutoPanel, HatchingStaysOnTheLaneGrid)
{
    // A range from far before the view to far after it: as many lines as the lane holds.
    const double laneLeft = 18.0, laneWidth = 604.0;
    struct Case { double xs, xe; int lines; };
    const Case cases[] = {
        { -1.0e12, 1.0e12, (int) ((laneWidth + 56.0) / 8.0) + 1 },
        { 100.0, 140.0, 13 },    // X from 40 to 136 in steps of 8
        { 18.0, 26.0, 9 },
    };
    for (const auto& k : cases)
    {
        const int n = ModAutoPanel::hatchLines (k.xs, k.xe, laneLeft, laneWidth);
        EXPECT_EQ (n, k.lines) << k.xs << " " << k.xe;
        EXPECT_LE (n, (int) ((laneWidth + 56.0) / 8.0) + 1);
    }

    // A saved range with no end paints at once.
    PanelRig rig;
    auto& lane = rig.processor->modAutoLanes[6];
    lane.enabled = true;
    lane.setRange (0.0, 1.0e12, true);
    EqLookAndFeel look;
    rig.panel->setLookAndFeel (&look);
    const auto shot = renderEntire (*rig.panel);
    rig.panel->setLookAndFeel (nullptr);
    EXPECT_EQ (shot.getWidth(), 668);
}

TEST (ModAutoPanel, OffRangeShadesTheLane)
{
    // Black at 0.42 over the lane where the module is off, next to the same lane without it.
    PanelRig rig;
    rig.processor->hostPositionValid.store (true);
    auto& lane = rig.processor->modAutoLanes[6];
    lane.enabled = true;
    const auto plain = renderEntire (*rig.panel);
    lane.setRange (16.0, 32.0, true);
    const auto shaded = renderEntire (*rig.panel);
    // A point inside the range, between hatching lines and grid lines.
    const auto p = rig.atBeat (21.0, 112.0f).toInt();
    int checked = 0;
    for (int dx = 0; dx < 8; ++dx)
    {
        const auto before = plain.getPixelAt (p.x + dx, p.y), after = shaded.getPixelAt (p.x + dx, p.y);
        const double expected = before.getRed() * 0.58;
        if (std::abs (after.getRed() - expected) <= 3.0)
            ++checked;
    }
    EXPECT_GE (checked, 4) << "most pixels there are the lane darkened by black at 0.42";
    // The hatching shows through the shade: a faint line every 8 px along a row.
    int lit = 0;
    for (int dx = 0; dx < 64; ++dx)
        lit += shaded.getPixelAt (p.x + dx, p.y).getRed() > plain.getPixelAt (p.x + dx, p.y).getRed() * 0.58 + 4.0 ? 1 : 0;
    EXPECT_GE (lit, 6) << "hatching lines across 64 px";
    // Outside it the lane is unchanged.
    const auto q = rig.atBeat (8.5, 112.0f).toInt();
    EXPECT_EQ (plain.getPixelAt (q.x, q.y), shaded.getPixelAt (q.x, q.y));
}

// The panel opens from a card header in the real strip, not from a copy past the lanes,
// and closes on a press outside it once it has shown for 250 ms.
TEST (ModAutoPanel, OpensFromACardHeaderAndClosesOnAnOutsidePress)
{
    LanesRig rig;
    auto& strip = rig.strip->devicePanel;
    const auto header = [&] (int id) {
        return juce::Point<float> (strip.catalogue[(size_t) id].x - strip.drawnScroll + 30.0f, (float) strip.cardTop + 10.0f);
    };
    click (strip, header (0));
    auto& panel = rig.strip->modAutoPanel;
    ASSERT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.moduleId, 0);
    EXPECT_EQ (panel.title, "DYNAMICS");
    EXPECT_FLOAT_EQ (panel.appear, 0.0f);
    EXPECT_DOUBLE_EQ (panel.openedAtMs, rig.clock.ms);
    EXPECT_EQ (panel.targets.size(), 4u) << "its lane chooser offers the card's settings";

    rig.clock.advance (200.0);
    rig.strip->pressAt (&rig.host, rig.clock.ms);
    EXPECT_TRUE (panel.isVisible()) << "too soon after opening";
    rig.clock.advance (100.0);
    rig.strip->pressAt (&rig.host, rig.clock.ms);
    EXPECT_FALSE (panel.isVisible());

    // A drag of the header is not a click.
    drag (strip, header (0), header (0) + juce::Point<float> (30.0f, 0.0f), 4);
    EXPECT_FALSE (panel.isVisible());

    // Escape closes it; Escape with a modifier is passed on.
    click (strip, header (12));
    ASSERT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());

    // Copies past the 48 lanes open nothing.
    rig.setBand (1, "used", 1.0f);
    rig.place ({ 6 });
    for (int i = 0; i < 40; ++i)
        rig.strip->buildAutomationModule (6, true);
    rig.strip->openLanes (50, rig.clock.ms);
    EXPECT_FALSE (panel.isVisible());
    rig.strip->openLanes (47, rig.clock.ms);
    EXPECT_TRUE (panel.isVisible());
}

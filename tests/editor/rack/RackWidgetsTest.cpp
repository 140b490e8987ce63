/*
 * Drives the rack's knob, switch and lamp directly with made-up mouse events and checks three
 * things: the parameter value, the gestures a recorder saw, and the pixels painted. The knob tests
 * bind a knob to a parameter of a real processor. A recorder attached after the setup then shows
 * what the knob itself wrote. The switch tests need no processor, since a switch reads and writes
 * its state through two callbacks. Painted results are read from single pixels of an off-screen
 * render, so the sizes set in the rigs and the coordinates in the tests belong together.
 */
#include "RackTestSupport.h"

#include "editor/rack/RackWidgets.h"

using editortest::Click;
using editortest::GestureRecorder;
using editortest::mouseEvent;
using Kind = GestureRecorder::Kind;

namespace
{
    /** A knob on a bay parameter, its mouse events delivered straight to it. */
    struct KnobRig : racktest::Rig
    {
        // Uses a parameter of bay 0 without inserting a module there. Binding happens here, before
        // a test creates its recorder, so nothing from the binding shows up in the recorded
        // events.
        explicit KnobRig (const char* suffix, bool reversed = false, std::vector<float> snaps = {}, bool preview = false)
            : p (param (0, suffix))
        {
            knob.setSize (44, 44);
            knob.bindParameter (&p, reversed, std::move (snaps), preview);
        }

        // Remembers where the button went down. dragTo and release pass that point on with their
        // events, so a press has to come first.
        void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            Click how;
            how.modifiers = mods;
            knob.mouseDown (mouseEvent (knob, at, how));
            downAt = at;
        }
        void dragTo (juce::Point<float> at)
        {
            Click how;
            how.dragged = true;
            knob.mouseDrag (mouseEvent (knob, at, how, downAt));
        }
        void release (juce::Point<float> at)
        {
            Click how;
            how.dragged = true;
            knob.mouseUp (mouseEvent (knob, at, how, downAt));
        }

        // Refers into the processor held by the base class, which is built before the knob and
        // destroyed after it, so the bound parameter outlives the knob.
        juce::RangedAudioParameter& p;
        RackKnob knob;
        juce::Point<float> downAt;
    };

    // Keeps one parameter's events in their recorded order. Comparing the result's size with the
    // whole recording shows whether another parameter was touched.
    std::vector<GestureRecorder::Event> eventsOf (const GestureRecorder& r, const juce::AudioProcessorParameter& p)
    {
        std::vector<GestureRecorder::Event> out;
        for (const auto& e : r.events())
            if (e.index == p.getParameterIndex())
                out.push_back (e);
        return out;
    }
}

TEST (RackKnob, ATurnIsOneGesture)
{
    KnobRig rig ("c_thr");
    GestureRecorder rec (*rig.processor);
    rig.press ({ 22, 22 });
    for (int i = 1; i <= 5; ++i)
        rig.dragTo ({ 22.0f + 4.0f * (float) i, 22 });
    rig.release ({ 42, 22 });

    const auto events = eventsOf (rec, rig.p);
    // Stops the test here on too few events, as front() and back() below need a non-empty vector.
    ASSERT_GE (events.size(), 3u);
    EXPECT_EQ (events.front().kind, Kind::begin);
    EXPECT_EQ (events.back().kind, Kind::end);
    EXPECT_EQ (rec.count (Kind::begin), 1);
    EXPECT_EQ (rec.count (Kind::end), 1);
    // Five drag steps, each 4 px further, must give at least one value each.
    EXPECT_GE (rec.count (Kind::value), 5);
    EXPECT_TRUE (rec.valuesInsideGestures());
    EXPECT_EQ (rec.events().size(), events.size());   // nothing else was written
}

TEST (RackKnob, ReversedWritesOneMinusItsPosition)
{
    KnobRig rig ("c_thr", true);
    rig.p.setValueNotifyingHost (0.9f);
    // Binding again takes over the value just set: 0.9 reversed puts the knob at 1 - 0.9 = 0.1.
    rig.knob.bindParameter (&rig.p, true, {}, false);
    EXPECT_NEAR (rig.knob.getValue(), 0.1, 1e-6);

    GestureRecorder rec (*rig.processor);
    rig.press ({ 22, 22 });
    rig.dragTo ({ 42, 22 });    // 20 px of the 200 that turn the whole range: position 0.2
    rig.dragTo ({ 62, 22 });    // position 0.3
    rig.release ({ 62, 22 });

    const auto events = eventsOf (rec, rig.p);
    // Begin, one value per drag step, end. The release at the last drag point adds no further
    // value, and the indexing below relies on exactly four events.
    ASSERT_EQ (events.size(), 4u);
    EXPECT_EQ (events[0].kind, Kind::begin);
    EXPECT_NEAR (events[1].value, 0.8f, 1e-4f);
    EXPECT_NEAR (events[2].value, 0.7f, 1e-4f);
    EXPECT_EQ (events[3].kind, Kind::end);

    // The double-click value is 1 - the default, so a double-click restores the default.
    const float d = rig.p.getDefaultValue();
    EXPECT_NEAR (rig.knob.getDoubleClickReturnValue(), 1.0 - d, 1e-6);
    // Drops the drag's events, so the balance check judges the double-click alone.
    rec.clear();
    rig.knob.mouseDoubleClick (mouseEvent (rig.knob, { 22, 22 }));
    EXPECT_NEAR (rig.p.getValue(), d, 1e-6f);
    EXPECT_TRUE (rec.balanced());

    // At the right end of its travel it writes 0.
    rig.knob.setValue (1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.p.getValue(), 0.0f);
}

TEST (RackKnob, UpdatingFromTheParameterWritesNothing)
{
    KnobRig rig ("c_thr");
    GestureRecorder rec (*rig.processor);
    rig.knob.setPositionFromParameter (0.25);
    rig.knob.bindParameter (&rig.p, false, {}, false);
    EXPECT_TRUE (rec.events().empty());
    // The flag has to be down again once both calls have returned.
    EXPECT_FALSE (rig.knob.updating);
}

TEST (RackKnob, PreviewShowsTheDefaultAndWritesNothing)
{
    KnobRig rig ("c_thr");
    rig.p.setValueNotifyingHost (0.9f);
    RackKnob preview;
    preview.setSize (44, 44);
    preview.bindParameter (&rig.p, false, {}, true);
    EXPECT_NEAR (preview.getValue(), rig.p.getDefaultValue(), 1e-6);

    // Attached after the 0.9 was set, so only the gestures on the preview could appear: a
    // double-click, an alt-click and a drag.
    GestureRecorder rec (*rig.processor);
    preview.mouseDoubleClick (mouseEvent (preview, { 22, 22 }));
    Click alt;
    alt.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    preview.mouseDown (mouseEvent (preview, { 22, 22 }, alt));
    preview.mouseUp (mouseEvent (preview, { 22, 22 }));
    editortest::drag (preview, { 22, 22 }, { 60, 22 });
    EXPECT_TRUE (rec.events().empty());
    EXPECT_FLOAT_EQ (rig.p.getValue(), 0.9f);
}

TEST (RackKnob, AltClickReturnsToTheDefault)
{
    KnobRig rig ("c_thr");
    rig.p.setValueNotifyingHost (0.9f);
    rig.knob.bindParameter (&rig.p, false, {}, false);
    rig.press ({ 22, 22 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    // Checked with the button still down: the press itself resets the value, not the release.
    EXPECT_NEAR (rig.p.getValue(), rig.p.getDefaultValue(), 1e-6f);
}

TEST (RackKnob, SnapsToTheNearestValueTheEarlierOnATie)
{
    // A three-choice parameter snapped to its choices 0, 1 and 2.
    KnobRig rig ("px_ms", false, { 0.0f, 1.0f, 2.0f });
    // Three choices make the plain value twice the position, so 0.26 is plain 0.52, which snaps to
    // 1 and returns as position 0.5.
    EXPECT_DOUBLE_EQ (rig.knob.snapValue (0.25, juce::Slider::absoluteDrag), 0.0);   // plain 0.5: halfway
    EXPECT_DOUBLE_EQ (rig.knob.snapValue (0.26, juce::Slider::absoluteDrag), 0.5);
    EXPECT_DOUBLE_EQ (rig.knob.snapValue (0.75, juce::Slider::absoluteDrag), 0.5);   // plain 1.5: halfway
    EXPECT_DOUBLE_EQ (rig.knob.snapValue (0.9, juce::Slider::absoluteDrag), 1.0);

    KnobRig reversed ("px_ms", true, { 0.0f, 1.0f, 2.0f });
    // Position 0.75 reversed is 0.25, plain 0.5, a tie again. The earlier choice 0 wins, and
    // reversed it lies at position 1, so here the tie moves the knob up.
    EXPECT_DOUBLE_EQ (reversed.knob.snapValue (0.75, juce::Slider::absoluteDrag), 1.0);   // plain 0.5 snaps to 0

    KnobRig continuous ("c_thr");
    // Without snap values the position passes through unchanged.
    EXPECT_DOUBLE_EQ (continuous.knob.snapValue (0.123, juce::Slider::absoluteDrag), 0.123);
}

TEST (RackKnob, UnboundTurnsAndWritesNothing)
{
    racktest::Rig rig;
    RackKnob knob;
    knob.setSize (44, 44);
    // Snap values are given although there is no parameter to convert them with; turning must
    // still work.
    knob.bindParameter (nullptr, false, { 0.0f, 1.0f }, false);
    GestureRecorder rec (*rig.processor);
    editortest::drag (knob, { 22, 22 }, { 60, 22 });
    knob.mouseDoubleClick (mouseEvent (knob, { 22, 22 }));
    // Read after the double-click, so neither that nor the drag may leave the knob at 0.
    EXPECT_GT (knob.getValue(), 0.0);
    EXPECT_TRUE (rec.events().empty());
}

TEST (RackKnob, PointsUpAtHalfInEveryStyle)
{
    // Where each style's pointer runs (a fraction of the radius up from the centre) and
    // the same point a quarter turn to the right, which is body or background.
    struct Case { int style; float along; };
    for (const auto& c : { Case { 0, 0.6f }, Case { 1, 0.4f }, Case { 2, 0.6f }, Case { 3, 0.6f }, Case { 4, 0.6f }, Case { 5, 0.88f } })
    {
        RackKnob knob;
        knob.setSize (44, 44);
        knob.style = c.style;
        knob.setValue (0.5, juce::dontSendNotification);
        const auto image = editortest::renderEntire (knob);
        const float r = 21.0f;
        // For style 0 this is 22 - 0.6 * 21 = 9.4, so row 9, and the point across is column 35.
        // Column and row 21 touch the centre line, which runs between pixels 21 and 22.
        const int up = juce::roundToInt (22.0f - c.along * r);
        const auto onPointer = image.getPixelAt (21, up);
        const auto across = image.getPixelAt (juce::roundToInt (22.0f + c.along * r), 21);
        EXPECT_GT (onPointer.getBrightness(), 0.6f) << "style " << c.style << ": 0x" << onPointer.toDisplayString (true);
        // The dark second sample rules out a face that is simply bright all over.
        EXPECT_LT (across.getBrightness(), 0.35f) << "style " << c.style << ": 0x" << across.toDisplayString (true);
    }
}

// --- RackSwitch ------------------------------------------------------------------------------

namespace
{
    // Holds the state outside the switch, as its owner would. The callbacks capture this rig, so
    // it must not be copied or moved.
    struct SwitchRig
    {
        SwitchRig()
        {
            sw.setSize (16, 24);
            sw.getter = [this] { return state; };
            sw.setter = [this] (bool v) { state = v; ++writes; };
        }
        RackSwitch sw;
        bool state = false;
        // Counts setter calls, because two toggles would cancel out in the state.
        int writes = 0;
    };
}

TEST (RackSwitch, AClickToggles)
{
    SwitchRig rig;
    editortest::click (rig.sw, { 8, 12 });
    EXPECT_TRUE (rig.state);
    editortest::click (rig.sw, { 8, 12 });
    EXPECT_FALSE (rig.state);
    EXPECT_EQ (rig.writes, 2);
}

TEST (RackSwitch, NoToggleAfterADragOrOutside)
{
    SwitchRig rig;
    // Ends inside the switch and moves by only 1 px each way, yet must not count as a click.
    editortest::drag (rig.sw, { 8, 12 }, { 9, 13 }, 2);
    // One point past each edge of the 16 by 24 switch. Right and bottom edges are exclusive, so x
    // = 16 and y = 24 are already outside.
    for (const juce::Point<float> outside : { juce::Point<float> (-1, 12), { 8, -1 }, { 16, 12 }, { 8, 24 } })
    {
        rig.sw.mouseDown (mouseEvent (rig.sw, { 8, 12 }));
        rig.sw.mouseUp (mouseEvent (rig.sw, outside, {}, { 8, 12 }));
    }
    EXPECT_EQ (rig.writes, 0);
}

TEST (RackSwitch, DisabledOrWithoutSetterIgnoresClicks)
{
    SwitchRig rig;
    rig.sw.enabled = false;
    editortest::click (rig.sw, { 8, 12 });
    EXPECT_EQ (rig.writes, 0);

    SwitchRig previewRig;
    // A switch without a setter must check before calling it, as invoking an empty std::function
    // throws.
    previewRig.sw.setter = {};
    editortest::click (previewRig.sw, { 8, 12 });
    EXPECT_FALSE (previewRig.state);

    RackSwitch bare;
    bare.setSize (16, 24);
    editortest::click (bare, { 8, 12 });   // neither getter nor setter: nothing happens, nothing breaks
    EXPECT_FALSE (bare.lastDrawnState);
}

TEST (RackSwitch, LampColours)
{
    // Style 1's lamp takes the switch colour, style 2's is white whatever the colour.
    SwitchRig rig;
    rig.state = true;
    rig.sw.colour = juce::Colour (0xffff4020u);
    rig.sw.style = 1;
    auto image = editortest::renderEntire (rig.sw);
    editortest::expectPixels (image, { { "lamp button lit", 8, 12, 0xffff4020u, 3 } });

    rig.sw.style = 2;
    image = editortest::renderEntire (rig.sw);
    const auto lamp = image.getPixelAt (8, 12);
    // White is tested as bright and nearly unsaturated, which leaves room for shading.
    EXPECT_GT (lamp.getBrightness(), 0.95f) << lamp.toDisplayString (true);
    EXPECT_LT (lamp.getSaturation(), 0.05f) << lamp.toDisplayString (true);

    // The colour is still set, so the dark lamp comes from the state alone.
    rig.state = false;
    rig.sw.style = 1;
    image = editortest::renderEntire (rig.sw);
    editortest::expectPixels (image, { { "lamp button dark", 8, 12, 0xff1e1e1eu, 3 } });
}

TEST (RackSwitch, DisabledLeverAtAThirdOfItsStrength)
{
    // The top of the lever's ball above the nut (switch on), where nothing else is drawn.
    SwitchRig rig;
    rig.state = true;
    const auto enabled = editortest::renderEntire (rig.sw).getPixelAt (8, 1);
    rig.sw.enabled = false;
    const auto disabled = editortest::renderEntire (rig.sw).getPixelAt (8, 1);
    EXPECT_GT (enabled.getAlpha(), 200);
    // A fully opaque ball, alpha 255, would drop to about 89.
    EXPECT_NEAR ((float) disabled.getAlpha(), 0.35f * (float) enabled.getAlpha(), 3.0f);
    EXPECT_NEAR (disabled.getRed(), enabled.getRed(), 3);   // the same colour, fainter
    EXPECT_TRUE (rig.sw.lastDrawnState);

    // Off, the lever points down: the ball sits below the nut.
    rig.state = false;
    const auto off = editortest::renderEntire (rig.sw);
    EXPECT_EQ (off.getPixelAt (8, 2).getAlpha(), 0);
    // The switch is still disabled here, so the limit is far below the 200 asked of the enabled
    // lever.
    EXPECT_GT (off.getPixelAt (8, 21).getAlpha(), 60);
}

TEST (RackLamp, NeverFullyDark)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (image);
        drawRackLamp (g, { 0, 0, 10, 10 }, 0.0f, juce::Colour (0xffff0000u));
    }
    // Level 0 still paints at 0.35 of full strength, about 89 of 255, on an image that began
    // transparent.
    EXPECT_NEAR (image.getPixelAt (5, 5).getAlpha(), 0.35f * 255.0f, 2.0f);
    {
        juce::Graphics g (image);
        // Without clearing, the first lamp would show through and add to the second one's alpha.
        image.clear (image.getBounds());
        drawRackLamp (g, { 0, 0, 10, 10 }, 2.0f, juce::Colour (0x20ff0000u));
    }
    // A level of 2 counts as full, and the colour's own alpha of 0x20 does not weaken the lamp.
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 255);
}

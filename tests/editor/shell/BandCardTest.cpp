// The band card and the band handlers: shape codes, type choices as gestures, the card's
// creative rows and size, its placement, hits and highlight, the display's requests, the
// slope menu and the group-edit predicate.

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModelNames.h"
#include "dsp/eq/CreativeModels.h"
#include "editor/shell/BandControls.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    juce::String bandId (int band, const char* suffix) { return bandParamId (band, suffix); }

    /** A used band at 1 kHz, 0 dB, with the given creative model (0: a Bell). */
    void makeBand (EditorFixture& f, int band, int model)
    {
        f.setParameter (bandId (band, "used"), 1.0f);
        f.setParameter (bandId (band, "type"), 0.0f);
        f.setParameter (bandId (band, "adv"), (float) model);
        // Cleared because a drawn filter outranks both the model and the type; left set, it would
        // hide whatever the caller asked for.
        f.setParameter (bandId (band, "cust"), 0.0f);
    }

    // The first model from 1 to 35 that has all the given control bits, not just one of them, or
    // -1 when there is none. Model 0 is left out because it means no creative model.
    int modelWith (int bits)
    {
        for (int m = 1; m < 36; ++m)
            if ((creativeModelControls (m) & bits) == bits)
                return m;
        return -1;
    }

    // Looks a model up by its full name, so the tests do not depend on its number. Wrapping the
    // name in juce::String compares the text and not the pointers. -1 when no model has the name.
    int modelNamed (const char* name)
    {
        for (int m = 1; m < 36; ++m)
            if (juce::String (creativeFilterName (m)) == name)
                return m;
        return -1;
    }
}

TEST (BandControls, ShapeCodes)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // Model 7 alone would give 107, as creative models are coded from 100 up. The steps below take
    // the ranks one by one: first the drawn filter, then the model, then the plain type.
    makeBand (f, 4, 7);
    f.setParameter (bandId (4, "cust"), 1.0f);
    EXPECT_EQ (e.bandControls.bandShapeCode (4), 160);                // a drawn filter, whatever "adv" says
    f.setParameter (bandId (4, "cust"), 0.0f);
    f.setParameter (bandId (4, "adv"), 36.0f);
    EXPECT_EQ (e.bandControls.bandShapeCode (4), 135);                // clamped to the last model
    // With the drawn filter off and the model at 0, the type is all that is left, and its number
    // is the code unchanged.
    f.setParameter (bandId (4, "adv"), 0.0f);
    f.setParameter (bandId (4, "type"), 7.0f);
    EXPECT_EQ (e.bandControls.bandShapeCode (4), 7);
}

TEST (BandControls, NotchOnACreativeBandWritesInOrder)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // Model 5 with the drawn filter on top, so a plain type can only show once both have been
    // cleared.
    makeBand (f, 3, 5);
    f.setParameter (bandId (3, "cust"), 1.0f);
    e.selectBand (3);

    GestureRecorder rec (*f.processor);
    e.bandControls.bandTypeBox.setSelectedId (6, juce::sendNotificationSync);   // "Notch"
    // The type comes last, once nothing outranks it. After the first write the band reads as 105,
    // after the second as its old type, after the third as 5. The menu id is the type plus one, so
    // id 6 is type 5.
    juce::StringArray expected;
    expected.add (bandId (3, "cust"));
    expected.add (bandId (3, "adv"));
    expected.add (bandId (3, "type"));
    EXPECT_EQ (rec.writeOrder(), expected);
    // One gesture for each of the three parameters, and each one begun is also ended, as hosts
    // need for recording automation.
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 3);
    EXPECT_TRUE (rec.balanced());
    EXPECT_EQ (e.bandControls.bandShapeCode (3), 5);

    // The current type again writes nothing.
    rec.clear();
    // A combo box does not notify when the id it already has is set again. Moving it quietly to id
    // 1 makes the next line a real change, so the handler runs and has to notice by itself that
    // the band is already a Notch.
    e.bandControls.bandTypeBox.setSelectedId (1, juce::dontSendNotification);
    e.bandControls.bandTypeBox.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_TRUE (rec.events().empty());
}

TEST (BandControls, CreativeModelStartsWithALegalSlope)
{
    int model = -1;
    // Looks for a model whose slopes are 12, 24, 36 and so on up to 96, since the numbers used
    // below hold only for those steps.
    for (int m = 1; m < 36 && model < 0; ++m)
    {
        const auto r = creativeSlopeRange (m);
        if (r.minimum == 12.0 && r.maximum == 96.0 && r.step == 12.0)
            model = m;
    }
    ASSERT_GT (model, 0);

    EditorFixture f (1);
    auto& e = *f.editor;
    makeBand (f, 2, 0);
    // 31 is not a multiple of 12. 31 / 12 is about 2.58, which rounds to 3 steps, so 36 is the
    // slope expected after the model is chosen.
    f.setParameter (bandId (2, "adv_slope"), 31.0f);
    e.selectBand (2);
    // The box must hold an item with this id: getSelectedId() gives 0 for an id without one, and
    // the handler would see no choice.
    e.bandControls.bandTypeBox.addItem ("model", 1000 + model);   // the creative part of the type menu

    GestureRecorder rec (*f.processor);
    e.bandControls.bandTypeBox.setSelectedId (1000 + model, juce::sendNotificationSync);
    // The slope is written before the model, so the model never runs with a slope outside its
    // steps, not even between the two writes.
    juce::StringArray expected;
    expected.add (bandId (2, "adv_slope"));
    expected.add (bandId (2, "adv"));
    EXPECT_EQ (rec.writeOrder(), expected);
    EXPECT_NEAR (f.processor->parameters.getRawParameterValue (bandId (2, "adv_slope"))->load(), 36.0f, 0.05f);
    EXPECT_EQ (e.bandControls.bandShapeCode (2), 100 + model);
}

TEST (BandControls, ShortenedModelNames)
{
    const int resonant = modelNamed ("Low Pass Resonant");
    const int phaser = modelNamed ("Phaser Band Pass Multi Resonant");
    ASSERT_GT (resonant, 0);
    ASSERT_GT (phaser, 0);
    // Known words are shortened and some are dropped: "Low Pass" becomes "LP", and "Resonant"
    // becomes "Res" but disappears after "Multi".
    EXPECT_EQ (shortCreativeName (resonant), juce::String ("LP Res"));
    EXPECT_EQ (shortCreativeName (phaser), juce::String ("Ph. BP Multi"));

    EditorFixture f (1);
    makeBand (f, 2, resonant);
    f.editor->selectBand (2);
    // The closed box shows the short form, although the model is listed under its full name.
    EXPECT_EQ (f.editor->bandControls.bandTypeBox.getText(), juce::String ("LP Res"));
}

TEST (BandCard, ModelFourShowsRangeSymmetryAndOutput)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    auto& c = e.bandControls.bandCardControls;
    // The expectations below rest on this set of controls. If the model's table changes, the test
    // stops here and not at some confusing count of rows. Four bits are set, yet only three rows
    // are expected.
    ASSERT_EQ (creativeModelControls (4), (1 << 0) | (1 << 9) | (1 << 11) | (1 << 12));
    makeBand (f, 2, 4);
    e.bandControls.openBandCard (2);

    EXPECT_TRUE (e.bandControls.bandCard.isVisible());
    // The size includes a margin of 14 px on each side, so the card one sees is 136 by 80 px.
    EXPECT_EQ (e.bandControls.bandCard.getWidth(), 164);
    EXPECT_EQ (e.bandControls.bandCard.getHeight(), 108);
    // Knob 8 serves more than one purpose and carries its caption in a property, so the caption
    // has to be written anew each time the card is filled for a band.
    EXPECT_EQ (c.creativeKnobs[8].getProperties()["fieldLabel"].toString(), juce::String ("RANGE"));
    // Counting all the rows also catches one left visible from a band shown before, which checking
    // the three expected knobs would miss.
    int shown = 0;
    for (auto* r : c.creativeRows())
        shown += r->isVisible() ? 1 : 0;
    EXPECT_EQ (shown, 3);
    EXPECT_TRUE (c.creativeKnobs[9].isVisible());    // SYMMETRY
    EXPECT_TRUE (c.creativeKnobs[10].isVisible());   // OUTPUT
    EXPECT_EQ (c.creativeKnobs[9].getY(), 44);
    EXPECT_FALSE (e.bandControls.powerButton.isVisible());
    EXPECT_FALSE (c.dynamicButton.isVisible());

    // Another model gives the knob its own caption back.
    makeBand (f, 3, modelWith (CreativeControl::drive));
    e.bandControls.openBandCard (3);
    // The search may find model 4 itself, which keeps the caption RANGE; any other model with this
    // control must show DRIVE.
    EXPECT_EQ (c.creativeKnobs[8].getProperties()["fieldLabel"].toString(), juce::String (modelWith (CreativeControl::drive) == 4 ? "RANGE" : "DRIVE"));

    e.bandControls.openBandCard (2);
    // No frames run in this test to fade the card in, so its opacity is set by hand before it is
    // placed and painted.
    e.bandControls.setBandCardAlpha (1.0f);
    e.bandControls.bandCard.setAlpha (1.0f);
    e.bandControls.placeBandCard();
    // On the display's dark ground: the card's own background is the display's to draw.
    juce::Image shot (juce::Image::RGB, e.bandControls.bandCard.getWidth() * 2, e.bandControls.bandCard.getHeight() * 2, true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (0xff0b0b0cu));
        g.addTransform (juce::AffineTransform::scale (2.0f));
        // Passing true leaves the component's own alpha out of the painting. The image has twice
        // the card's size and the transform scales by 2, so the card fills it.
        e.bandControls.bandCard.paintEntireComponent (g, true);
    }
    editortest::saveScreenshot (shot, "card-model4.png");
    EXPECT_GT (editortest::countBright (shot, shot.getBounds(), 0.5f), 100);
}

TEST (BandCard, KnobsCoverTheirRangeIn450PxAndOneUndoRecord)
{
    EditorFixture f (1, true);
    // The history reads the fixture's clock, so the pauses that part one undo record from the next
    // are the ticks below and not real time.
    f.processor->history.setClock ([&f] { return f.clock.ms; });
    auto& e = *f.editor;
    makeBand (f, 2, 4);
    e.bandControls.openBandCard (2);
    auto& knob = e.bandControls.bandCardControls.creativeKnobs[9];   // SYMMETRY
    ASSERT_NE (knob.param, nullptr);
    knob.param->setValueNotifyingHost (0.0f);
    // Half a second of rest closes the record made by setting the knob to 0. Otherwise the drag
    // could join it and the count would not rise.
    f.tickFrames (1, 500.0);
    const auto records = f.processor->history.getNumUndoRecords();

    // From x = 5 to x = 455 is 450 px, covered in 45 moves of 10 px. The value changes many times
    // on the way, yet only one record may be added.
    editortest::drag (knob, { 5.0f, 9.0f }, { 455.0f, 9.0f }, 45);
    EXPECT_NEAR (knob.param->getValue(), 1.0f, 1e-4f);
    f.tickFrames (1, 500.0);
    EXPECT_EQ (f.processor->history.getNumUndoRecords(), records + 1);

    // Half the distance, half the range.
    knob.param->setValueNotifyingHost (0.0f);
    // 225 of the 450 px, in moves of 9 px, so the knob must stop near 0.5. The tolerance is wider
    // because the stop lies inside the range, with no end to hold it.
    editortest::drag (knob, { 5.0f, 9.0f }, { 230.0f, 9.0f }, 25);
    EXPECT_NEAR (knob.param->getValue(), 0.5f, 0.02f);
}

TEST (BandCard, ReselectingLeavesNoDanglingAttachment)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    makeBand (f, 2, 4);
    makeBand (f, 3, 4);
    e.selectBand (2);
    const auto attachments = e.bandControls.bandCardControls.sliderAttachments.size();
    e.selectBand (3);
    // An equal count shows that selecting another band replaces the attachments. If they were only
    // added, each knob would stay tied to the bands before it.
    EXPECT_EQ (e.bandControls.bandCardControls.sliderAttachments.size(), attachments);

    auto& knob = e.bandControls.bandCardControls.creativeKnobs[10];   // OUTPUT
    f.setParameter (bandId (3, "adv_out"), 0.0f);
    const double shown = knob.getValue();
    auto* old = f.processor->parameters.getParameter (bandId (2, "adv_out"));
    // Band 2's output jumps to its maximum while the same knob shows band 3. An attachment left
    // from the first selection would move the knob here.
    old->setValueNotifyingHost (1.0f);
    EXPECT_EQ (knob.getValue(), shown);            // the old band moves nothing
    EXPECT_EQ (knob.param, f.processor->parameters.getParameter (bandId (3, "adv_out")));
    f.setParameter (bandId (3, "adv_out"), 0.5f);
    // The other half of the check: the knob does follow its new band, so standing still above was
    // not simply a dead knob.
    EXPECT_NE (knob.getValue(), shown);
}

TEST (BandCard, PlacementFlipsClampsAndPopsIn)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    auto& d = e.eqDisplay;
    makeBand (f, 2, 4);
    e.bandControls.openBandCard (2);
    e.bandControls.setBandCardAlpha (1.0f);
    const auto db = d.getBounds();
    const int cw = e.bandControls.bandCard.getWidth(), ch = e.bandControls.bandCard.getHeight();
    // The width of the card without its two margins of 14 px: 164 - 28 = 136.
    const float m = (float) cw - 28.0f;
    // The right limit lies 76 px inside the display's edge, so the card has to turn to the node's
    // other side sooner than the edge alone would demand.
    const float right = (float) db.getX() + (float) db.getWidth() - 76.0f;

    struct Case { const char* name; float hz; float gain; };
    const Case cases[] { { "left", 20.0f, 0.0f }, { "right", 20000.0f, 0.0f }, { "top", 1000.0f, 30.0f }, { "bottom", 1000.0f, -30.0f } };
    for (const auto& c : cases)
    {
        // The node is moved in the display's model and not through the parameters, so
        // placeBandCard sees the new position without a frame having to run.
        d.model().nodeFrequency[2] = c.hz;
        d.model().nodeGain[2] = c.gain;
        e.bandControls.placeBandCard();
        // nodeAnchor answers in the display's coordinates. Adding the display's position puts the
        // node in the editor's, where the card's bounds are given too.
        const auto node = d.nodeAnchor (2) + db.getPosition().toFloat();
        const auto r = e.bandControls.bandCard.getBounds();
        const float innerX = (float) r.getX() + 14.0f, innerY = (float) r.getY() + 14.0f;
        if (juce::String (c.name) == "right")
        {
            // Right of the node there is no room for a gap of 21 px plus the 136 px of the card,
            // so the card must end 21 px or more before the node.
            EXPECT_LE (innerX + m, node.x - 21.0f) << c.name;      // on the node's left
            EXPECT_LE (innerX + m, right - 6.0f + 1.0f) << c.name;
        }
        else
            EXPECT_GE (innerX, juce::jmin (node.x + 21.0f, right - 6.0f - m - 1.0f)) << c.name;
        // The margin to the display's edge is 6 px. 5 is asked for because placing the card on
        // whole pixels may cost up to one.
        EXPECT_GE (innerX, (float) db.getX() + 5.0f) << c.name;
        EXPECT_GE (innerY, (float) db.getY() + 5.0f) << c.name;
        EXPECT_LE (innerY + (float) ch - 28.0f, (float) db.getBottom() - 6.0f + 1.0f) << c.name;
        // 8 px above the node, held 6 px inside the display at the top and at the bottom.
        const float lowest = (float) db.getBottom() - 6.0f - (float) (ch - 28);
        const float y0 = node.y - 8.0f;
        const float y = y0 < (float) db.getY() + 6.0f ? (float) db.getY() + 6.0f : juce::jmin (y0, lowest);
        EXPECT_EQ (r.getY() + 14, (int) std::floor (y)) << c.name;
        if (juce::String (c.name) == "bottom")
        {
            // A node at -30 dB lies so low that 8 px above it would push the card out of the
            // display. The card, 80 px high without margins, therefore sits with its top 86 px
            // above the display's bottom.
            EXPECT_EQ ((float) (r.getY() + 14), std::floor (lowest));
        }
        // Fully faded in, nothing of the scale or the lift may be left.
        EXPECT_TRUE (e.bandControls.bandCard.getTransform().isIdentity());
    }

    // Half faded in: a scale about the corner next to the node, lifted by 5 (1 - a)^3.
    e.bandControls.setBandCardAlpha (0.5f);
    struct Pop { float hz; float pivotX; };
    // The pivot is the corner nearest the node: x = 14 when the card stands to its right, and 136
    // + 14 = 150 when it has flipped to the left.
    for (const auto& p : { Pop { 200.0f, 14.0f }, Pop { 20000.0f, m + 14.0f } })
    {
        d.model().nodeFrequency[2] = p.hz;
        d.model().nodeGain[2] = 0.0f;
        e.bandControls.placeBandCard();
        const auto t = e.bandControls.bandCard.getTransform();
        float x = p.pivotX, y = 14.0f;
        // Scaling leaves its own pivot where it is, so any movement of this point is the lift
        // alone. At half opacity that is 5 x 0.125 = 0.625 px, from 14 up to 13.375.
        t.transformPoint (x, y);
        EXPECT_NEAR (x, p.pivotX, 1e-3f);
        EXPECT_NEAR (y, 14.0f - 5.0f * 0.125f, 1e-3f);
    }
    e.bandControls.setBandCardAlpha (1.0f);
    d.model().nodeFrequency[2] = 20000.0f;
    e.bandControls.bandCard.setAlpha (1.0f);   // as the frame loop leaves it once faded in
    e.bandControls.placeBandCard();
    e.coverDone = true;   // past the opening cover
    // Rendered at scale 1, so the card's bounds can be used directly as an area of pixels in the
    // picture.
    const auto shot = editortest::render (e, 1.0f);
    editortest::saveScreenshot (shot, "card-flipped.png");
    const auto node = d.nodeAnchor (2) + db.getPosition().toFloat();
    EXPECT_LT (e.bandControls.bandCard.getRight() - 14, (int) node.x);
    EXPECT_GT (editortest::countBright (shot, e.bandControls.bandCard.getBounds(), 0.5f), 50);   // its captions show
}

TEST (BandCard, HitsHighlightAndRelease)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    const int model = modelWith (CreativeControl::driveType);
    ASSERT_GT (model, 0);
    makeBand (f, 2, model);
    e.bandControls.openBandCard (2);
    e.bandControls.setBandCardAlpha (1.0f);
    e.bandControls.placeBandCard();
    auto& combo = e.bandControls.bandCardControls.driveTypeBox;
    ASSERT_TRUE (combo.isVisible());

    // The display hands out points in its own coordinates, while the card lies beside it in the
    // same parent. A point therefore goes from the card to the parent, then into the display.
    auto toDisplay = [&] (juce::Point<int> inCard) {
        return (inCard + e.bandControls.bandCard.getPosition() - e.eqDisplay.getPosition()).toFloat();
    };
    const auto top = juce::Point<int> (combo.getX() + 10, combo.getY());
    // The area that takes a hit is larger than the box: 2 px above it still counts and 3 px does
    // not, while 3 px to the left does.
    EXPECT_EQ (e.bandControls.hitBandCardControl (toDisplay (top.translated (0, -2))), &combo);
    EXPECT_EQ (e.bandControls.hitBandCardControl (toDisplay (top.translated (0, -3))), nullptr);
    EXPECT_EQ (e.bandControls.hitBandCardControl (toDisplay ({ combo.getX() - 3, combo.getY() + 5 })), &combo);
    e.bandControls.setBandCardAlpha (0.34f);
    // A card still this faint takes no hits, so a click goes to the display beneath and not to a
    // control one can hardly see.
    EXPECT_EQ (e.bandControls.hitBandCardControl (toDisplay (top)), nullptr);
    e.bandControls.setBandCardAlpha (1.0f);

    // The highlight follows the pointer and goes off with null.
    e.eqDisplay.onPointerOverControls (toDisplay (top));
    EXPECT_TRUE ((bool) combo.getProperties()["rcHot"]);
    EXPECT_EQ (e.bandControls.rightClickTarget(), &combo);
    // Exactly one control may be lit. Checking the combo alone would miss a mark left on another.
    int hot = 0;
    for (auto* c : e.bandControls.rightClickControls())
        hot += (bool) c->getProperties().getWithDefault ("rcHot", false) ? 1 : 0;
    EXPECT_EQ (hot, 1);
    e.bandControls.markRightClickTarget (nullptr);
    for (auto* c : e.bandControls.rightClickControls())
        EXPECT_FALSE ((bool) c->getProperties().getWithDefault ("rcHot", false));

    // Released over empty card area: a click leaves it open, a drag closes it.
    const auto empty = toDisplay ({ e.bandControls.bandCard.getWidth() / 2, e.bandControls.bandCard.getHeight() - 6 });
    e.eqDisplay.onPointerReleasedOverControls (empty, true);
    EXPECT_TRUE (e.bandControls.bandCardOpen());
    e.eqDisplay.onPointerReleasedOverControls (empty, false);
    EXPECT_FALSE (e.bandControls.bandCardOpen());
}

TEST (BandHandlers, CardRequests)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;

    // An unused band opens nothing.
    f.setParameter (bandId (50, "used"), 0.0f);
    e.eqDisplay.onBandRightClick (50);
    EXPECT_FALSE (e.bandControls.bandCard.isVisible());
    EXPECT_FALSE (e.bandControls.bandCardOpen());

    // A band the card has nothing for gets the display's popup instead.
    makeBand (f, 2, 0);
    e.eqDisplay.onBandRightClick (2);
    EXPECT_FALSE (e.bandControls.bandCard.isVisible());
    EXPECT_FALSE (e.bandControls.bandCardOpen());
    // The card's opacity has to be 0 too, not just its visibility off, so that nothing of it fades
    // in later beside the popup.
    EXPECT_EQ (e.bandControls.bandCardAlpha(), 0.0f);
    EXPECT_EQ (e.eqDisplay.ring().ringBand, 2);
    // ... open at its node and waiting for the next click.
    EXPECT_TRUE (e.eqDisplay.ring().ringOpen && e.eqDisplay.ring().ringSticky);

    // A creative band opens the card beside its node.
    makeBand (f, 3, 4);
    e.eqDisplay.onBandRightClick (3);
    EXPECT_TRUE (e.bandControls.bandCard.isVisible());
    EXPECT_TRUE (e.bandControls.bandCardOpen() && e.bandControls.bandCardOpenedByClick());
    EXPECT_EQ (e.bandControls.bandCard.band, 3);
    // Opening the card also selects its band, so the card and the band controls work on the same
    // one.
    EXPECT_EQ (e.bandControls.selectedBand(), 3);
}

TEST (BandHandlers, BandsOutsideTheRangeAreRefused)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    GestureRecorder rec (*f.processor);
    // One number above the range and one below. Each handler has to refuse it before using it to
    // build a parameter id or to index a list.
    for (int band : { 100, -1 })
    {
        e.eqDisplay.onToggleBandOn (band);
        e.eqDisplay.onRingPhaseChosen (band, 2);
        e.eqDisplay.onRingChannelChosen (band, 3);
        e.eqDisplay.onRingTypeChosen (band, 4);
        e.eqDisplay.onBandSelected (band);
        e.eqDisplay.onSlopeMenu (band, { 0, 0, 10, 10 });
    }
    EXPECT_TRUE (rec.events().empty());
    // Band 2 is the one selected from the start, so the refused selections have left it as it was.
    EXPECT_EQ (e.bandControls.selectedBand(), 2);

    // Inside the range: the toggle flips "on" in one gesture, a phase already set writes nothing.
    makeBand (f, 5, 0);
    rec.clear();
    e.eqDisplay.onToggleBandOn (5);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);
    rec.clear();
    // Reads the phase that is set now instead of assuming a default, so the choice on the next
    // line is certain to change nothing.
    const float phase = f.processor->parameters.getRawParameterValue (bandId (5, "bphase"))->load();
    e.eqDisplay.onRingPhaseChosen (5, (int) phase);
    EXPECT_TRUE (rec.events().empty());
}

TEST (BandHandlers, SlopeMenu)
{
    // The menu lists the slopes in another order than the parameter counts them: parameter index 8
    // stands at menu position 9.
    EXPECT_EQ (slopetable::paramToMenu[8], 9);
    EXPECT_STREQ (slopetable::menuText[9], "30 dB/oct");
    // Each table must undo the other for all 18 slopes. A slope listed twice or left out would
    // tick one line and set another.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (slopetable::paramToMenu[slopetable::menuToParam[i]], i);

    EditorFixture f (1, true);
    auto& e = *f.editor;
    makeBand (f, 2, 0);
    f.setParameter (bandId (2, "type"), 3.0f);   // a cut
    f.setParameter (bandId (2, "slope"), 8.0f);
    GestureRecorder rec (*f.processor);

    // Slope index 8 ticks "30 dB/oct"; Brickwall comes after a separator.
    {
        const auto menu = e.bandControls.buildSlopeMenu (2);
        juce::StringArray texts;
        juce::String tickedText;
        int separators = 0, ids = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Separators carry no id and are skipped, so the ids must run from 1 to 18 without a
            // gap. An id is then the menu position plus one, which applySlopeMenuResult relies on.
            if (item.isSeparator) { ++separators; continue; }
            texts.add (item.text);
            EXPECT_EQ (item.itemID, ++ids);
            if (item.isTicked) tickedText = item.text;
        }
        EXPECT_EQ (texts.size(), 18);
        EXPECT_EQ (tickedText, juce::String ("30 dB/oct"));
        EXPECT_EQ (separators, 1);
        EXPECT_EQ (texts[10], juce::String ("36 dB/oct"));
        EXPECT_EQ (texts[17], juce::String ("Brickwall"));
    }

    // 0 is what a popup menu returns when it is dismissed without a choice, so it may not be taken
    // for position -1.
    e.bandControls.applySlopeMenuResult (2, 0);
    EXPECT_TRUE (rec.events().empty());
    // Id 11 is menu position 10, and the table leads from there to parameter index 4. Writing the
    // position itself would set a different slope.
    e.bandControls.applySlopeMenuResult (2, 11);                // "36 dB/oct"
    EXPECT_EQ (f.processor->parameters.getRawParameterValue (bandId (2, "slope"))->load(), 4.0f);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);

    // The menu window opens transparent with its opening time; closing the editor while
    // it is open writes nothing.
    e.eqDisplay.onSlopeMenu (2, { 200, 200, 60, 14 });
    // A popup menu shown without blocking is registered as a modal component, which is how the
    // test gets hold of its window.
    auto* modal = juce::ModalComponentManager::getInstance();
    ASSERT_GT (modal->getNumModalComponents(), 0);
    auto* window = modal->getModalComponent (0);
    EXPECT_EQ (window->getAlpha(), 0.0f);
    // The opening time comes from the fixture's clock, so a fade measured from it runs in test
    // time.
    EXPECT_DOUBLE_EQ ((double) window->getProperties()["openAt"], f.clock.ms);
    rec.clear();
    f.editor.reset();
    // Destroying the editor dismisses the open menu. Its answer, if one still comes, must neither
    // reach the destroyed controls nor write a slope.
    EXPECT_TRUE (rec.events().empty());
}

TEST (BandHandlers, GroupEditsWhileTheCardShowsAndShortlyAfter)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    // Asks the mirror itself, so each call evaluates the condition afresh with the clock and the
    // card as they are at that moment.
    auto mayMirror = [&] { return e.bandControls.bandGroupMirror->isEnabled(); };
    // A stamp of 0 counts as no recent edit, so the first check starts with every reason for
    // mirroring absent.
    editortest::PartProbe::lastBandEditMs (e.bandControls) = 0.0;
    EXPECT_FALSE (mayMirror());
    editortest::PartProbe::bandEditFlag (e.bandControls) = true;
    EXPECT_TRUE (mayMirror());
    editortest::PartProbe::bandEditFlag (e.bandControls) = false;

    makeBand (f, 3, 4);
    e.bandControls.openBandCard (3);
    EXPECT_TRUE (mayMirror());
    // Without this frame nothing would record that the card was showing, and hiding it would end
    // the mirroring at once.
    f.tickFrames (1, 20.0);            // the frame loop stamps the visible card
    e.bandControls.bandCard.setVisible (false);
    // The mirroring lasts about 1500 ms after the last stamp: 1499 ms is still inside, and the 2
    // ms added below make it 1501, just outside.
    f.clock.advance (1499.0);
    EXPECT_TRUE (mayMirror());
    f.clock.advance (2.0);
    EXPECT_FALSE (mayMirror());
}

TEST (BandControls, ACutKeepsTheGainItHad)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    makeBand (f, 2, 0);
    f.setParameter (bandId (2, "gain"), 6.0f);
    e.selectBand (2);

    // Automation, undo or a preset makes the band a cut: nobody asked for a gain write.
    GestureRecorder rec (*f.processor);
    f.setParameter (bandId (2, "type"), 3.0f);
    // The recorder also heard the change of type made by the test itself. Clearing it leaves only
    // what the refresh writes.
    rec.clear();
    e.bandControls.refreshBandControls();
    EXPECT_TRUE (rec.events().empty());
    // A cut makes no use of its gain, but the value must stay stored. A refresh that set it to 0
    // would lose the 6 dB for good when the band becomes a Bell again.
    EXPECT_NEAR (f.processor->parameters.getRawParameterValue (bandId (2, "gain"))->load(), 6.0f, 1e-3f);
    EXPECT_EQ (e.bandControls.refreshedBand(), 3);

    // Back to a Bell, the band is where it was.
    f.setParameter (bandId (2, "type"), 0.0f);
    e.bandControls.refreshBandControls();
    EXPECT_NEAR (f.processor->parameters.getRawParameterValue (bandId (2, "gain"))->load(), 6.0f, 1e-3f);
}

// --- The band controls on their own -------------------------------------------------------

TEST (BandControlsAlone, WritesGesturesAndAsksItsServices)
{
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    // The display, the look and the processor are declared before the band controls that refer to
    // them, so they are destroyed after them.
    EqDisplay eqDisplay (*processor);
    CompactMenuLookAndFeel look;
    // The view service captures this by reference, so changing the number later changes the answer
    // the controls get.
    int viewId = 1;
    juce::PopupMenu shownMenu;
    juce::Rectangle<int> menuArea;
    std::function<void (int)> menuResult;
    BandControls bands ({ *processor, eqDisplay, look, [&viewId] { return viewId; },
                          [&] (juce::PopupMenu m, juce::Rectangle<int> area, std::function<void (int)> onResult) {
                              // Keeps the menu, its area and its callback and opens no window, so
                              // the test can give the menu's answer itself.
                              shownMenu = std::move (m);
                              menuArea = area;
                              menuResult = std::move (onResult);
                          } });
    std::vector<int> bound, drawnEditor;
    // Set before setUpControls, which makes the first binding; a callback assigned later would
    // miss it.
    bands.onBandBound = [&bound] (int b) { bound.push_back (b); };
    bands.onOpenCustomFilterEditor = [&drawnEditor] (int b) { drawnEditor.push_back (b); };
    juce::Component host;
    host.addAndMakeVisible (eqDisplay);
    bands.addPanelsTo (host);
    bands.setUpControls();
    EXPECT_EQ (bound, std::vector<int> { 2 });   // the first binding: band 3
    EXPECT_EQ (bands.bandCard.getParentComponent(), &host);
    EXPECT_EQ (bands.bandCard.glassSource, &eqDisplay);

    auto set = [&processor] (const juce::String& id, float plain) {
        auto* p = processor->parameters.getParameter (id);
        // Hosts and parameters speak in values from 0 to 1, so the plain value is converted first.
        // Passing 8 directly would not mean slope index 8.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set (bandId (4, "used"), 1.0f);
    set (bandId (4, "type"), (float) BandShape::lowCut);
    set (bandId (4, "slope"), 8.0f);
    bands.selectBand (4);
    EXPECT_EQ (bound.back(), 4);
    EXPECT_EQ (eqDisplay.model().selectedBand, 4);
    EXPECT_EQ (bands.bandShapeCode (4), (int) BandShape::lowCut);

    // The slope menu goes to the menu service; its result is one gesture.
    GestureRecorder rec (*processor);
    bands.slopeMenuRequested (4, { 10, 20, 60, 14 });
    EXPECT_EQ (menuArea, juce::Rectangle<int> (10, 20, 60, 14));
    // Calling an empty std::function throws, so the test stops here if no menu was requested.
    ASSERT_TRUE (menuResult != nullptr);
    // getNumItems leaves separators out, so this is the number of slopes alone.
    EXPECT_EQ (shownMenu.getNumItems(), 18);
    menuResult (11);                           // "36 dB/oct"
    EXPECT_EQ (processor->parameters.getRawParameterValue (bandId (4, "slope"))->load(), 4.0f);
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (rec.balanced());

    // The view service decides whether the channel box shows: a Mid band in the Mid / Side view has none.
    set (bandId (4, "place"), (float) BandPlace::mid);
    viewId = 2;
    // Changing the number tells nobody, so the layout has to be asked for by hand before the box
    // can react. The band stays Mid throughout; only the view differs between the two checks.
    bands.layoutBandTypePanel();
    EXPECT_FALSE (bands.channelBox.isVisible());
    viewId = 1;
    bands.layoutBandTypePanel();
    EXPECT_TRUE (bands.channelBox.isVisible());

    // "New custom filter..." asks for the drawn-filter editor and writes nothing itself.
    rec.clear();
    // The handler reads the choice from the box. Setting it quietly and then calling the handler
    // once makes sure that it runs exactly one time.
    bands.bandTypeBox.setSelectedId (4999, juce::dontSendNotification);
    bands.onBandTypeChosen();
    // The request names the selected band, 4, which shows that the controls pass on the band they
    // are bound to.
    EXPECT_EQ (drawnEditor, std::vector<int> { 4 });
    EXPECT_TRUE (rec.events().empty());
}

// The card picker over a strip of its own: which cards it offers, where the row stands,
// what a press picks and what it does not, Escape, the fades, the flight and the one add
// it makes, the darkened area above the strip, the wheel's direction.

#include "StripRig.h"

#include "editor/eq_display/DisplayInput.h"
#include "editor/modules/ModulePicker.h"

#include <gtest/gtest.h>

using editortest::StripRig;

namespace
{
    struct PickerRig : StripRig
    {
        explicit PickerRig (const juce::String& layout = {}) : StripRig (layout)
        {
            host.addChildComponent (picker);
            picker.setBounds (host.getLocalBounds());
            strip.onLayoutChanged = [this] { ++layoutChanges; };
        }

        void openAtSlot()
        {
            const auto slot = juce::Rectangle<float> (strip.addSlotX - strip.drawnScroll, 8.0f, 140.0f, 140.0f);
            picker.openForStrip (slot + strip.getPosition().toFloat());
        }

        juce::Point<float> cardCentre (int index) const
        {
            const auto& e = picker.entries[(size_t) index];
            return { e.x - picker.scroll + e.w * 0.5f, e.y + e.h * 0.5f };
        }

        std::vector<int> offered() const
        {
            std::vector<int> ids;
            for (const auto& e : picker.entries)
                ids.push_back (e.moduleId);
            return ids;
        }

        void tick (float seconds, float step = 0.02f)
        {
            for (float t = 0.0f; t < seconds - 1e-4f; t += step)
                picker.tick (step);
        }

        ModulePicker picker { strip };
        int layoutChanges = 0;
    };

    juce::MouseEvent at (juce::Component& c, juce::Point<float> p, bool right = false)
    {
        editortest::Click how;
        if (right)
            how.modifiers = juce::ModifierKeys::rightButtonModifier;
        return editortest::mouseEvent (c, p, how);
    }

    /** The host painted over the editor's dark ground, as the window shows it. */
    juce::Image overDark (juce::Component& host)
    {
        juce::Image image (juce::Image::ARGB, host.getWidth(), host.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0e0e0fu));
        host.paintEntireComponent (g, true);
        return image;
    }

    void clickAt (juce::Component& c, juce::Point<float> p, bool right = false)
    {
        c.mouseDown (at (c, p, right));
        c.mouseUp (at (c, p, right));
    }
}

TEST (ModulePicker, OffersWhatCanBeAddedWithPicturesOfTheirControls)
{
    PickerRig rig ("11,12,0,15,1,6,9");
    rig.openAtSlot();
    // AUTOMATION stays offered while placed; UNMASK, the pinned cards and the ones never
    // offered do not show.
    EXPECT_EQ (rig.offered(), (std::vector<int> { 2, 6, 7, 8, 10, 13, 14 }));
    EXPECT_FLOAT_EQ (rig.picker.rowTop, 266.0f);
    EXPECT_FLOAT_EQ (rig.picker.rowLeft, 14.0f);
    EXPECT_FLOAT_EQ (rig.picker.rowRight, 922.0f);
    EXPECT_TRUE (rig.picker.isVisible());
    EXPECT_TRUE (rig.strip.addSlotHovered);   // the slot stays lit while it is open

    // The pictures are twice the card's size and show the controls, hidden ones too.
    const auto& widener = rig.picker.entries.back();
    EXPECT_EQ (widener.snapshot.getWidth(), 1200);
    EXPECT_EQ (widener.snapshot.getHeight(), 280);
    EXPECT_FALSE (rig.controls.widenerWidth.isVisible());
    EXPECT_GT (editortest::countBright (widener.snapshot, { 20, 96, 360, 36 }, 0.5f), 50);   // its WIDTH field
}

TEST (ModulePicker, RowPlacementAroundTheAnchor)
{
    // Only PHASE (170) and AUTOMATION (250) offered: 432 wide with the gap.
    PickerRig rig ("11,12,0,15,1,3,4,5,7,8,9,10,13,14");
    ASSERT_EQ (rig.offered(), (std::vector<int> {}));
    struct Case { float anchorCentre, firstX; };
    for (const auto& c : { Case { 500.0f, 284.0f },     // centred on the anchor
                           Case { 900.0f, 490.0f },     // ends at the row's right end, 922
                           Case { 100.0f, 14.0f } })    // starts at its left end
    {
        rig.picker.openForStrip ({ c.anchorCentre - 70.0f, 468.0f, 140.0f, 140.0f });
        ASSERT_EQ (rig.offered(), (std::vector<int> { 2, 6 }));
        EXPECT_FLOAT_EQ (rig.picker.contentWidth, 432.0f);
        EXPECT_FLOAT_EQ (rig.picker.entries[0].x, c.firstX) << c.anchorCentre;
        EXPECT_FLOAT_EQ (rig.picker.entries[1].x, c.firstX + 182.0f);
        EXPECT_FLOAT_EQ (rig.picker.maxScroll(), 0.0f);
    }

    // Wider than the row: from its left end, with the bar and the right arrow only.
    PickerRig wide;
    wide.openAtSlot();
    EXPECT_FLOAT_EQ (wide.picker.entries[0].x, 14.0f);
    EXPECT_GT (wide.picker.maxScroll(), 0.0f);
    wide.tick (0.3f);
    editortest::saveScreenshot (overDark (wide.host), "picker-open.png");
    auto image = editortest::render (wide.picker);
    const auto thumb = wide.picker.thumbBounds();
    EXPECT_GT (image.getPixelAt (juce::roundToInt (thumb.getX() + 10.0f), juce::roundToInt (thumb.getCentreY())).getAlpha(), 60);
    const int arrowY = juce::roundToInt (266.0f + 70.0f);
    EXPECT_GT (editortest::countBright (image, { 918, arrowY - 8, 10, 16 }, 0.6f), 3);   // right arrow
    EXPECT_EQ (editortest::countBright (image, { 4, arrowY - 8, 12, 16 }, 0.6f), 0);     // no left arrow yet
    wide.picker.setScroll (50.0f, false);
    image = editortest::render (wide.picker);
    EXPECT_GT (editortest::countBright (image, { 4, arrowY - 8, 12, 16 }, 0.6f), 3);
}

TEST (ModulePicker, OnlyAPressAndReleaseOnOneCardPicks)
{
    PickerRig rig;
    rig.openAtSlot();
    auto& p = rig.picker;

    // Released on another card: nothing.
    p.mouseDown (at (p, rig.cardCentre (0)));
    p.mouseUp (at (p, rig.cardCentre (1)));
    EXPECT_FALSE (p.picking());

    // Dragged 6 px while the row can scroll: it scrolls, and picks nothing.
    editortest::Click moving;
    moving.dragged = true;
    p.mouseDown (at (p, rig.cardCentre (2)));
    p.mouseDrag (editortest::mouseEvent (p, rig.cardCentre (2) - juce::Point<float> (6.0f, 0.0f), moving));
    EXPECT_FLOAT_EQ (p.scroll, 6.0f);
    p.mouseUp (at (p, rig.cardCentre (2) - juce::Point<float> (6.0f, 0.0f)));
    EXPECT_FALSE (p.picking());

    // 5 px is still a click.
    const auto c = rig.cardCentre (1);
    p.mouseDown (at (p, c));
    p.mouseDrag (editortest::mouseEvent (p, c + juce::Point<float> (5.0f, 0.0f), moving));
    EXPECT_FLOAT_EQ (p.scroll, 6.0f);
    p.mouseUp (at (p, c + juce::Point<float> (5.0f, 0.0f)));
    EXPECT_TRUE (p.picking());
    EXPECT_EQ (p.confirmIndex, 1);
}

TEST (ModulePicker, RightClickKeepsItOpenAClickBesideClosesIt)
{
    PickerRig rig;
    rig.openAtSlot();
    auto& p = rig.picker;
    rig.tick (0.3f);

    clickAt (p, rig.cardCentre (0), true);
    EXPECT_TRUE (p.isOpen());
    EXPECT_FALSE (p.picking());

    clickAt (p, { 500.0f, 100.0f });
    EXPECT_FALSE (p.isOpen());
    rig.tick (0.2f);
    EXPECT_FALSE (p.isVisible());
    EXPECT_FALSE (rig.strip.addSlotHovered);
    EXPECT_EQ (rig.layoutChanges, 0);
}

TEST (ModulePicker, APickFliesOntoTheSlotAndAddsOnceAfter042Seconds)
{
    PickerRig rig;
    rig.strip.scrollTo (rig.strip.maxScroll(), false);
    rig.openAtSlot();
    auto& p = rig.picker;
    rig.tick (0.3f);
    ASSERT_EQ (p.entries[1].moduleId, 6);
    clickAt (p, rig.cardCentre (1));
    ASSERT_TRUE (p.picking());
    // Where the new card will stand: the add slot, in editor coordinates.
    EXPECT_EQ (p.flightTarget, juce::Rectangle<float> (830.0f, 468.0f, 250.0f, 140.0f));

    // Escape mid-pick is taken and changes nothing.
    EXPECT_TRUE (editortest::key (p, juce::KeyPress::escapeKey));
    EXPECT_TRUE (p.picking());
    EXPECT_FALSE (editortest::key (p, 'a'));

    rig.tick (0.2f);
    p.repaint();
    editortest::saveScreenshot (overDark (rig.host), "picker-flight.png");
    rig.tick (0.2f);
    EXPECT_FALSE (rig.strip.containsModule (6));
    EXPECT_TRUE (p.isVisible());
    p.tick (0.02f);   // 0.42 s since the click
    EXPECT_TRUE (rig.strip.containsModule (6));
    EXPECT_EQ (rig.layoutChanges, 1);
    EXPECT_FALSE (p.isVisible());
    EXPECT_FALSE (rig.strip.addSlotHovered);
    rig.tick (0.5f);
    EXPECT_EQ (rig.layoutChanges, 1);
}

TEST (ModulePicker, FadesInOverA028AndOutOverA016Second)
{
    PickerRig rig;
    rig.openAtSlot();
    auto& p = rig.picker;
    EXPECT_FLOAT_EQ (p.fade, 0.0f);
    p.tick (0.14f);
    EXPECT_NEAR (p.fade, 0.5f, 1e-5f);
    p.tick (0.14f);
    EXPECT_FLOAT_EQ (p.fade, 1.0f);
    EXPECT_TRUE (editortest::key (p, juce::KeyPress::escapeKey));
    p.tick (0.08f);
    EXPECT_NEAR (p.fade, 0.5f, 1e-5f);
    EXPECT_TRUE (p.isVisible());
    // Opened again while it fades out: it fades in from where it is.
    rig.openAtSlot();
    EXPECT_NEAR (p.fade, 0.5f, 1e-5f);
    editortest::key (p, juce::KeyPress::escapeKey);
    p.tick (0.081f);
    EXPECT_FALSE (p.isVisible());
    EXPECT_FLOAT_EQ (p.fade, 0.0f);

    // At rest it asks for nothing.
    rig.openAtSlot();
    rig.tick (0.4f);
    EXPECT_FALSE (p.tick (0.02f));
}

TEST (ModulePicker, TheAreaAboveTheStripKeeps48PercentOfItsLight)
{
    PickerRig rig;
    rig.openAtSlot();
    rig.tick (0.3f);
    juce::Image image (juce::Image::ARGB, 980, 618, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        rig.picker.paintEntireComponent (g, true);
    }
    editortest::expectPixels (image, { { "just above the strip", 950, 459, 0xff7a7a7au, 2 },
                                       { "340 px above it: untouched", 950, 119, 0xffffffffu, 1 } });
}

TEST (ModulePicker, WheelMovesTheRowTheWayTheStripScrolls)
{
    PickerRig rig ("11,12,0,15,1,14,10");
    rig.openAtSlot();
    rig.strip.scrollTo (100.0f, false);
    rig.picker.setScroll (100.0f, false);

    const float raw = DisplayInput::platformWheelDeltaPerNotch() / DisplayInput::wheelUnitsPerNotch;
    juce::MouseWheelDetails swipe {};
    swipe.deltaX = -0.1f * raw;   // a sideways swipe
    rig.strip.mouseWheelMove (at (rig.strip, { 400.0f, 60.0f }), swipe);
    rig.picker.mouseWheelMove (at (rig.picker, { 400.0f, 300.0f }), swipe);
    EXPECT_NEAR (rig.strip.targetScroll, 138.0f, 1e-3f);
    EXPECT_NEAR (rig.picker.targetScroll, 140.0f, 1e-3f);   // 400 px a unit, the same way

    juce::MouseWheelDetails down {};
    down.deltaY = -0.1f * raw;
    rig.picker.mouseWheelMove (at (rig.picker, { 400.0f, 300.0f }), down);
    EXPECT_NEAR (rig.picker.targetScroll, 180.0f, 1e-3f);
}

// The module strip on its own: the saved order read back, the geometry of the default
// strip, where presses land, the card drag, removal, scrolling by pan, fling, wheel and
// bar, the animation coming to rest.

#include "StripRig.h"

#include "editor/eq_display/DisplayInput.h"
#include "editor/modules/StripLayoutText.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::StripRig;

namespace
{
    juce::MouseWheelDetails wheelUnits (float dx, float dy, bool smooth = false)
    {
        // Raw deltas that the display's normaliser turns into the given units.
        const float raw = DisplayInput::platformWheelDeltaPerNotch() / DisplayInput::wheelUnitsPerNotch;
        juce::MouseWheelDetails w {};
        w.deltaX = dx * raw;
        w.deltaY = dy * raw;
        w.isSmooth = smooth;
        return w;
    }

    juce::MouseEvent at (juce::Component& c, juce::Point<float> p, bool right = false)
    {
        editortest::Click how;
        if (right)
            how.modifiers = juce::ModifierKeys::rightButtonModifier;
        return editortest::mouseEvent (c, p, how);
    }

    std::vector<int> ids (std::initializer_list<int> list) { return list; }
}

TEST (StripLayoutText, SavedOrdersReadBackWithThePinnedCardsIn)
{
    StripRig rig;
    EXPECT_EQ (rig.strip.layoutString(), "11,12,0,15,1|2,3,4,5,6,7,8,9,10,13,14");
    rig.strip.addModule (6);
    EXPECT_EQ (rig.strip.layoutString(), "11,12,0,15,1,6|2,3,4,5,7,8,9,10,13,14");

    const std::vector<int> defaults { 11, 12, 0, 15, 1 };
    struct Case { const char* text; std::vector<int> order; };
    const Case cases[] = {
        { "2", { 11, 12, 0, 15, 1, 2 } },
        { "11,2", { 11, 12, 0, 15, 1, 2 } },
        { "6,0", { 11, 12, 6, 0, 15, 1 } },
        { "0,11,12|", { 0, 15, 1, 11, 12 } },
        { "11,12,0,15,1,6|2,3,4,5,7,8,9,10,13,14", { 11, 12, 0, 15, 1, 6 } },
        { "", defaults },
        { "1,1", defaults },
        { "99", defaults },
        { "-1", defaults },
        { "2|x,1,1", defaults },
        { "2|3,99", defaults },
    };
    for (const auto& c : cases)
    {
        rig.strip.restoreLayout (c.text);
        EXPECT_EQ (rig.placed(), c.order) << "'" << c.text << "'";
    }
}

TEST (DevicePanel, DefaultStripGeometryAt980)
{
    StripRig rig;
    auto& s = rig.strip;
    EXPECT_EQ (rig.placed(), ids ({ 11, 12, 0, 15, 1 }));
    const float slots[] = { 10, 270, 450, 630, 790, 980 };
    for (int i = 0; i <= 5; ++i)
        EXPECT_FLOAT_EQ (s.slotX (i), slots[i]) << i;
    EXPECT_FLOAT_EQ (s.catalogue[12].x, 270.0f);
    EXPECT_FLOAT_EQ (s.addSlotX, 980.0f);
    EXPECT_FLOAT_EQ (s.contentWidth(), 1130.0f);
    EXPECT_FLOAT_EQ (s.maxScroll(), 150.0f);

    // The pinned cards cannot be removed, only the others are offered.
    for (int id : { 11, 12, 0, 15, 1 })
        EXPECT_FALSE (s.catalogue[(size_t) id].removable) << id;
    EXPECT_TRUE (s.canAddModule (6));
    EXPECT_FALSE (s.canAddModule (3));
    EXPECT_FALSE (s.canAddModule (11));
    EXPECT_FALSE (s.canAddModule (16));
    EXPECT_FALSE (s.canAddModule (-1));

    // The cards' controls sit on their cards; controls of cards out of view are hidden.
    EXPECT_EQ (rig.controls.envelopeAttack.getBounds(), juce::Rectangle<int> (20, 56, 113, 18));
    EXPECT_EQ (rig.controls.sideChainView.getBounds(), juce::Rectangle<int> (800, 100, 160, 40));
    EXPECT_EQ (rig.controls.sideChainView.getParentComponent(), &s.row);
    EXPECT_TRUE (rig.controls.sideChainView.isVisible());
    EXPECT_FALSE (rig.controls.widenerScope.isVisible());
}

TEST (DevicePanel, PressesLandOnHeadersCloseButtonsSlotAndBar)
{
    StripRig rig ("11,12,0,15,1,2");
    auto& s = rig.strip;   // PHASE (removable, 170 wide) at 980, the add slot at 1160

    // Header rows 8 to 31 of the card.
    EXPECT_EQ (s.headerAt ({ 20.0f, 8.0f }), 11);
    EXPECT_EQ (s.headerAt ({ 20.0f, 31.9f }), 11);
    EXPECT_EQ (s.headerAt ({ 20.0f, 32.0f }), -1);
    EXPECT_EQ (s.headerAt ({ 20.0f, 7.9f }), -1);
    EXPECT_EQ (s.headerAt ({ 265.0f, 15.0f }), -1);   // the gap

    // The close button of PHASE: x + w - 45, 20 wide, rows 10 to 29; not a header there.
    s.scrollTo (200.0f, false);
    const float bx = 980.0f - 200.0f + 170.0f - 45.0f;
    EXPECT_EQ (s.closeButtonAt ({ bx, 10.0f }), 2);
    EXPECT_EQ (s.closeButtonAt ({ bx + 19.9f, 29.9f }), 2);
    EXPECT_EQ (s.closeButtonAt ({ bx - 0.1f, 15.0f }), -1);
    EXPECT_EQ (s.closeButtonAt ({ bx + 20.0f, 15.0f }), -1);
    EXPECT_EQ (s.closeButtonAt ({ bx, 30.0f }), -1);
    EXPECT_EQ (s.headerAt ({ bx + 2.0f, 15.0f }), -1);
    EXPECT_EQ (s.headerAt ({ bx - 2.0f, 15.0f }), 2);
    // A pinned card has none.
    EXPECT_EQ (s.closeButtonAt (rig.closePoint (1)), -1);

    // The add slot, 140 square.
    const float slot = 1160.0f - 200.0f;
    EXPECT_TRUE (s.onAddSlot ({ slot, 8.0f }));
    EXPECT_FALSE (s.onAddSlot ({ slot - 0.5f, 50.0f }));
    EXPECT_FALSE (s.onAddSlot ({ slot + 10.0f, 148.0f }));

    // The bar takes presses only once it has faded in past 0.3.
    const juce::Point<float> bar { 400.0f, 150.0f };
    s.barAlpha = 0.3f;
    EXPECT_FALSE (s.inScrollBarZone (bar));
    s.barAlpha = 0.31f;
    EXPECT_TRUE (s.inScrollBarZone (bar));
    EXPECT_FALSE (s.inScrollBarZone ({ 400.0f, 146.9f }));
    EXPECT_FALSE (s.inScrollBarZone ({ 400.0f, 159.0f }));
}

TEST (DevicePanel, CloseButtonRemovesThenTellsTheLayout)
{
    StripRig rig ("11,12,0,15,1,9");
    auto& s = rig.strip;
    std::vector<juce::String> calls;
    s.onModuleRemoved = [&] (int id) { calls.push_back ("removed " + juce::String (id)); };
    s.onLayoutChanged = [&] { calls.push_back ("layout " + s.layoutString()); };

    s.scrollTo (s.maxScroll(), false);
    s.mouseDown (at (s, rig.closePoint (9)));
    s.mouseUp (at (s, rig.closePoint (9)));
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], "removed 9");
    EXPECT_EQ (calls[1], "layout 11,12,0,15,1|2,3,4,5,6,7,8,9,10,13,14");

    // The scroll glides back to the shorter strip's end.
    EXPECT_FLOAT_EQ (s.targetScroll, 150.0f);
    rig.settle();
    EXPECT_FLOAT_EQ (s.drawnScroll, 150.0f);
}

TEST (DevicePanel, HeaderDragReordersToTheNearestSlot)
{
    StripRig rig;
    auto& s = rig.strip;
    int layoutCalls = 0;
    s.onLayoutChanged = [&] { ++layoutCalls; };

    // TARGET grabbed 50 px into its card; the others' slots are at 10, 270, 450, 630, 790.
    const auto grab = rig.headerPoint (12, 50.0f);
    auto dragTo = [&] (float cardX) {
        editortest::Click moving;
        moving.dragged = true;
        s.mouseDrag (editortest::mouseEvent (s, { cardX + 50.0f, grab.y }, moving, grab));
    };

    // Exactly between the slots at 270 and 450: the first one wins, nothing moved, and the
    // drop where it started writes nothing.
    s.mouseDown (at (s, grab));
    EXPECT_EQ (s.draggedId, 12);
    dragTo (360.0f);
    EXPECT_EQ (rig.placed(), ids ({ 11, 12, 0, 15, 1 }));
    EXPECT_FLOAT_EQ (s.catalogue[12].x, 360.0f);
    s.mouseUp (at (s, { 410.0f, grab.y }));
    EXPECT_EQ (layoutCalls, 0);
    EXPECT_EQ (s.draggedId, -1);

    // A pixel further it lands after DYNAMICS.
    s.mouseDown (at (s, rig.headerPoint (12, 50.0f)));
    dragTo (361.0f);
    EXPECT_EQ (rig.placed(), ids ({ 11, 0, 12, 15, 1 }));
    s.mouseUp (at (s, { 411.0f, grab.y }));
    EXPECT_EQ (layoutCalls, 1);
    EXPECT_EQ (s.layoutString(), "11,0,12,15,1|2,3,4,5,6,7,8,9,10,13,14");

    // It glides into its slot and sinks back.
    rig.settle();
    EXPECT_FLOAT_EQ (s.catalogue[12].x, 450.0f);
    EXPECT_FLOAT_EQ (s.catalogue[12].lift, 0.0f);

    // A card cannot be dragged left of 6 or past the content's end.
    s.mouseDown (at (s, rig.headerPoint (11, 50.0f)));
    dragTo (-300.0f);
    EXPECT_FLOAT_EQ (s.catalogue[11].x, 6.0f);
    dragTo (5000.0f);
    EXPECT_FLOAT_EQ (s.catalogue[11].x, s.contentWidth() - 250.0f);
    s.mouseUp (at (s, { 0.0f, 0.0f }));
}

TEST (DevicePanel, DraggedCardNearAnEdgeScrollsTheStrip)
{
    StripRig rig;
    auto& s = rig.strip;
    s.scrollTo (100.0f, false);
    rig.held = juce::ModifierKeys::leftButtonModifier;

    // SIDE CHAIN (790..970 in content, 690..870 on screen) pulled until its right edge is
    // 20 px inside the right zone: 20 px x 12 px/s per px.
    const auto grab = rig.headerPoint (1, 40.0f);
    s.mouseDown (at (s, grab));
    editortest::Click moving;
    moving.dragged = true;
    const float wantedLeft = 980.0f - 40.0f + 20.0f - 180.0f;   // screen x of the card's left edge
    s.mouseDrag (editortest::mouseEvent (s, { wantedLeft + 40.0f, grab.y }, moving, grab));
    const float cardBefore = s.catalogue[1].x;
    s.tick (0.1f);
    EXPECT_NEAR (s.targetScroll, 100.0f + 20.0f * 12.0f * 0.1f, 1e-3f);
    EXPECT_NEAR (s.catalogue[1].x - cardBefore, 24.0f, 1e-3f);   // it stays under the mouse

    // Towards the left edge: 30 px inside the zone scrolls back.
    s.mouseDrag (editortest::mouseEvent (s, { 10.0f + 40.0f, grab.y }, moving, grab));
    const float before = s.targetScroll;
    s.tick (0.05f);
    EXPECT_NEAR (s.targetScroll, before - 30.0f * 12.0f * 0.05f, 0.6f);
    s.mouseUp (at (s, { 0.0f, 0.0f }));
}

TEST (DevicePanel, PanFlingWheelAndBarScroll)
{
    StripRig rig;
    auto& s = rig.strip;
    editortest::Click moving;
    moving.dragged = true;

    // A quick pan on the background flings on for 0.16 s of its speed.
    const juce::Point<float> down { 600.0f, 146.0f };
    s.mouseDown (at (s, down));
    EXPECT_TRUE (s.panning);
    for (int i = 1; i <= 5; ++i)
    {
        rig.clock.advance (10.0);
        s.mouseDrag (editortest::mouseEvent (s, down - juce::Point<float> (6.0f * (float) i, 0.0f), moving, down));
    }
    EXPECT_FLOAT_EQ (s.targetScroll, 30.0f);
    rig.clock.advance (30.0);
    s.mouseUp (at (s, down - juce::Point<float> (30.0f, 0.0f)));
    EXPECT_NEAR (s.targetScroll, juce::jmin (150.0f, 30.0f + 0.16f * s.scrollVelocity), 1e-3f);
    EXPECT_NEAR (s.scrollVelocity, 600.0f * (1.0f - std::pow (0.8f, 5.0f)), 0.01f);   // 600 px/s, smoothed over 50 ms
    EXPECT_FALSE (s.panning);

    // A pan released after a pause stays where it is.
    s.scrollTo (0.0f, false);
    s.mouseDown (at (s, down));
    rig.clock.advance (10.0);
    s.mouseDrag (editortest::mouseEvent (s, down - juce::Point<float> (20.0f, 0.0f), moving, down));
    rig.clock.advance (80.0);
    s.mouseUp (at (s, down - juce::Point<float> (20.0f, 0.0f)));
    EXPECT_FLOAT_EQ (s.targetScroll, 20.0f);
    EXPECT_FLOAT_EQ (s.scrollVelocity, 0.0f);

    // So does one slower than 60 px/s, however fresh its last movement.
    s.scrollTo (0.0f, false);
    s.mouseDown (at (s, down));
    rig.clock.advance (100.0);
    s.mouseDrag (editortest::mouseEvent (s, down - juce::Point<float> (2.0f, 0.0f), moving, down));   // 20 px/s
    s.mouseUp (at (s, down - juce::Point<float> (2.0f, 0.0f)));
    EXPECT_FLOAT_EQ (s.targetScroll, 2.0f);
    EXPECT_FLOAT_EQ (s.scrollVelocity, 0.0f);

    // The wheel: 380 px a unit, 260 for a smooth wheel; sideways swipes move it alike.
    s.scrollTo (0.0f, false);
    s.mouseWheelMove (at (s, down), wheelUnits (0.0f, -0.25f));
    EXPECT_NEAR (s.targetScroll, 95.0f, 1e-3f);
    s.mouseWheelMove (at (s, down), wheelUnits (0.0f, 0.125f, true));
    EXPECT_NEAR (s.targetScroll, 95.0f - 32.5f, 1e-3f);
    s.mouseWheelMove (at (s, down), wheelUnits (-0.1f, 0.01f));
    EXPECT_NEAR (s.targetScroll, 62.5f + 38.0f, 1e-3f);
    rig.settle();
    EXPECT_FLOAT_EQ (s.smoothScroll, s.targetScroll);   // glided there
    EXPECT_FLOAT_EQ (s.drawnScroll, (float) juce::roundToInt (s.targetScroll));   // drawn in whole pixels

    // The bar: a press off the thumb centres it under the mouse, a drag moves it along.
    StripRig longer ("11,12,0,15,1,14,10");
    auto& l = longer.strip;
    l.barAlpha = 1.0f;
    l.mouseDown (at (l, { 700.0f, 150.0f }));
    EXPECT_TRUE (l.barDragging);
    EXPECT_NEAR (l.scrollThumbBounds().getCentreX(), 700.0f, 0.6f);
    l.mouseDrag (editortest::mouseEvent (l, { 600.0f, 150.0f }, moving, { 700.0f, 150.0f }));
    EXPECT_NEAR (l.scrollThumbBounds().getCentreX(), 600.0f, 0.6f);
    l.mouseUp (at (l, { 600.0f, 150.0f }));
    EXPECT_FALSE (l.barDragging);

    // A strip whose cards fit ignores the wheel and background drags.
    StripRig wide;
    wide.strip.visibleWidth = 1200;
    wide.strip.mouseWheelMove (at (wide.strip, down), wheelUnits (0.0f, -1.0f));
    EXPECT_FLOAT_EQ (wide.strip.targetScroll, 0.0f);
    wide.strip.mouseDown (at (wide.strip, down));
    EXPECT_FALSE (wide.strip.panning);
}

TEST (DevicePanel, RightButtonStartsNothing)
{
    StripRig rig ("11,12,0,15,1,9");
    auto& s = rig.strip;
    int removed = 0, layouts = 0, adds = 0, rightClicks = 0;
    s.onModuleRemoved = [&] (int) { ++removed; };
    s.onLayoutChanged = [&] { ++layouts; };
    s.onAddClicked = [&] (juce::Rectangle<int>) { ++adds; };
    s.scrollTo (s.maxScroll(), false);
    for (auto p : { rig.closePoint (9), rig.headerPoint (12), juce::Point<float> (400.0f, 146.0f),
                    juce::Point<float> (s.addSlotX - s.drawnScroll + 20.0f, 60.0f) })
    {
        s.mouseDown (at (s, p, true));
        s.mouseUp (at (s, p, true));
    }
    EXPECT_EQ (removed + layouts + adds, 0);
    EXPECT_EQ (s.draggedId, -1);
    EXPECT_FALSE (s.panning);

    // The card hook hears right-clicks on cards, also those on a card's controls.
    s.onCardRightClick = [&] (int) { ++rightClicks; };
    s.mouseDown (at (s, rig.headerPoint (12), true));
    EXPECT_EQ (rightClicks, 1);
    rig.controls.targetFreq.setVisible (true);
    s.row.mouseDown (at (s.row, rig.headerPoint (12), true));   // the row itself: not a control
    EXPECT_EQ (rightClicks, 1);
}

TEST (DevicePanel, AddingAppendsScrollsAndComesToRest)
{
    StripRig rig;
    auto& s = rig.strip;
    int layouts = 0;
    s.onLayoutChanged = [&] { ++layouts; };

    s.addModule (14);
    EXPECT_EQ (rig.placed(), ids ({ 11, 12, 0, 15, 1, 14 }));
    EXPECT_FLOAT_EQ (s.catalogue[14].x, 980.0f);
    EXPECT_EQ (layouts, 1);
    EXPECT_FLOAT_EQ (s.targetScroll, s.contentWidth() - 980.0f);   // the new card comes into view

    // Placed and not repeatable: nothing; AUTOMATION without a copy maker: nothing.
    s.addModule (14);
    s.addModule (6);
    s.addModule (6);
    EXPECT_EQ (layouts, 2);
    const auto order = rig.placed();
    EXPECT_EQ (std::count (order.begin(), order.end(), 6), 1);
    s.duplicateModule = [] (int) { return -1; };
    s.addModule (6);
    EXPECT_EQ (layouts, 2);

    EXPECT_GT (rig.settle(), 0);
    EXPECT_EQ (rig.settle (20), 0);   // at rest: no frame moves anything
    EXPECT_FALSE (s.tick (0.016f));
    EXPECT_FLOAT_EQ (s.smoothScroll, s.targetScroll);
    EXPECT_FLOAT_EQ (s.scrollVelocity, 0.0f);
    rig.clock.advance (2000.0);
    rig.settle();
    EXPECT_FLOAT_EQ (s.barAlpha, 0.0f);   // faded out after the scrolling ended
}

TEST (DevicePanel, ADragWhoseReleaseWasLostEndsWithTheNextFrame)
{
    StripRig rig;
    auto& s = rig.strip;
    int layouts = 0;
    s.onLayoutChanged = [&] { ++layouts; };

    const auto grab = rig.headerPoint (12, 50.0f);
    s.mouseDown (editortest::mouseEvent (s, grab));
    editortest::Click moving;
    moving.dragged = true;
    s.mouseDrag (editortest::mouseEvent (s, { 60.0f, grab.y }, moving, grab));
    ASSERT_EQ (rig.placed(), (std::vector<int> { 12, 11, 0, 15, 1 }));

    // While the button is held, frames leave the drag alone.
    rig.held = juce::ModifierKeys::leftButtonModifier;
    s.tick (0.016f);
    EXPECT_EQ (s.draggedId, 12);
    EXPECT_EQ (layouts, 0);

    // The release never comes, but the button is up: the next frame drops the card.
    rig.held = {};
    s.tick (0.016f);
    EXPECT_EQ (s.draggedId, -1);
    EXPECT_EQ (layouts, 1);
    EXPECT_EQ (s.layoutString(), "12,11,0,15,1|2,3,4,5,6,7,8,9,10,13,14");
    rig.settle();
    EXPECT_FLOAT_EQ (s.catalogue[12].x, 10.0f);
    EXPECT_FLOAT_EQ (s.catalogue[12].lift, 0.0f);

    // The same for a pan.
    s.mouseDown (editortest::mouseEvent (s, { 600.0f, 146.0f }));
    ASSERT_TRUE (s.panning);
    s.tick (0.016f);
    EXPECT_FALSE (s.panning);
}

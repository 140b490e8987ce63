/*
 * Tests the rack's module browser, a scrolling row of cards that adds a module at a bay or
 * replaces the one in it. Each test builds a Screen from bay and kind pairs, calls openBrowser()
 * with a zero-based bay and the replace flag, and then acts on the cards or the row. Picks are
 * checked on the rack itself, by the kind a bay holds and the number of bays. Fades, glides and
 * flings are stepped by hand with ticks and a fake clock.
 */
#include "RackScreenTestSupport.h"

#include "editor/rack/RackNames.h"

using namespace rackscreentest;

namespace
{
    // A missing kind is reported as a failure, and the first card is returned so that the caller
    // still gets a valid reference. The reference points into b.cards, so look the card up again
    // after the list is rebuilt.
    const BrowserCard& cardOf (RackBrowser& b, int kind)
    {
        for (auto& c : b.cards)
            if (c.kind == kind)
                return c;
        ADD_FAILURE() << "no card for kind " << kind;
        return b.cards.front();
    }

    /** Scrolls the row until the card shows, as a user would, and clicks it. */
    void clickCard (RackBrowser& b, int kind)
    {
        const auto& card = cardOf (b, kind);
        // Position and target are both set, so no glide is left to move the row. layout() must
        // follow before the click, as it turns the new scroll into the card's bounds.
        b.scroll = b.scrollTarget = juce::jlimit (0.0f, b.maxScroll, card.base.getX() - b.list.getX());
        b.layout();
        ASSERT_TRUE (b.list.contains (card.bounds.getCentre()));
        editortest::click (b, card.bounds.getCentre());
    }
}

TEST (RackBrowser, OffersThirtyEightKindsInOrderAndNeverTheRetiredOnes)
{
    Screen s ({ { 0, one } }, 1);
    s.screen->openBrowser (1, false);
    auto& b = s.screen->browser;
    ASSERT_EQ (b.cards.size(), 38u);
    EXPECT_STREQ (moduleModelCode ((unsigned) b.cards.front().kind), "PELTRO");
    EXPECT_STREQ (moduleModelCode ((unsigned) b.cards.back().kind), "SC-1");
    for (const auto& c : b.cards)
    {
        const juce::String code (moduleModelCode ((unsigned) c.kind));
        for (const char* never : { "VC-1", "FT-2", "OP-3", "VM-4", "SX-1" })
            EXPECT_NE (code, never);
        EXPECT_TRUE (c.picture.isValid()) << code;
    }
    EXPECT_EQ (b.title(), "ADD A MODULE TO BAY 2");
    s.screen->openBrowser (0, true);
    EXPECT_EQ (b.title(), "REPLACE THE MODULE IN BAY 1");
    EXPECT_EQ (cardOf (b, one).state, "IN THIS BAY NOW");
    EXPECT_FALSE (cardOf (b, one).available);
}

TEST (RackBrowser, AvailabilityFollowsTheRoomInTheRack)
{
    {   // Eight bays, the next bay taken: no two-unit kind fits in place of a one-unit module.
        Screen s ({ { 0, one }, { 1, otherOne }, { 2, one }, { 3, one }, { 4, one }, { 5, one }, { 6, one }, { 7, one } }, 8);
        s.screen->openBrowser (0, true);
        auto& b = s.screen->browser;
        // A two-unit module over bays 0 and 1 would push the other seven along and need nine bays.
        EXPECT_FALSE (cardOf (b, two).available);
        EXPECT_EQ (cardOf (b, two).state, "NO ROOM IN THE RACK");
        EXPECT_TRUE (cardOf (b, otherOne).available);
        EXPECT_EQ (cardOf (b, otherOne).state, "");
    }
    {   // At the ADD BAY slot after seven bays: one bay is left.
        Screen s ({ { 0, one }, { 1, otherOne }, { 2, one }, { 3, one }, { 4, one }, { 5, one }, { 6, one } }, 7);
        s.screen->openBrowser (7, false);
        auto& b = s.screen->browser;
        EXPECT_TRUE (cardOf (b, otherOne).available);
        EXPECT_FALSE (cardOf (b, two).available);
        // A click on an unavailable card changes nothing and leaves the browser open, so the next
        // click needs no second openBrowser().
        clickCard (b, two);
        EXPECT_EQ (s.kind (7), 0);
        clickCard (b, otherOne);
        EXPECT_EQ (s.kind (7), otherOne);
        EXPECT_FALSE (b.open);
    }
}

TEST (RackBrowser, AddingAtAnOccupiedBayShiftsTheRest)
{
    // shift is the number of bays the new kind takes. With 2, the new module covers bays 1 and 2,
    // the old one moves from 1 to 3 and the rack grows from 2 to 4 bays.
    struct Case { int kind; int shift; };
    for (auto c : { Case { otherOne, 1 }, Case { two, 2 } })
    {
        Screen s ({ { 0, one }, { 1, one } }, 2);
        s.set (1, "on", 0.0f);   // marks the module that must move
        s.screen->openBrowser (1, false);
        editortest::GestureRecorder gestures (*s.processor);
        clickCard (s.screen->browser, c.kind);
        EXPECT_EQ (s.kind (1), c.kind);
        EXPECT_EQ (s.kind (1 + c.shift), one);
        EXPECT_LT (s.plain (1 + c.shift, "on"), 0.5f);
        EXPECT_EQ (s.kind (0), one);
        EXPECT_EQ (s.rackBays(), 2 + c.shift);
        EXPECT_TRUE (gestures.balanced());
        EXPECT_FLOAT_EQ (s.screen->appear (1), 0.0f) << "the picked module slides in";
    }
}

TEST (RackBrowser, ReplaceSwapsTheModuleAndAVanishedOwnerMakesThePickAnInsert)
{
    {
        Screen s ({ { 0, one }, { 1, otherOne } }, 2);
        s.screen->openBrowser (0, true);
        clickCard (s.screen->browser, two);   // the next bay is taken: a bay goes in for it
        // The new module covers bays 0 and 1, so its neighbour moves from 1 to 2.
        EXPECT_EQ (s.kind (0), two);
        EXPECT_EQ (s.kind (2), otherOne);
        EXPECT_EQ (s.rackBays(), 3);
    }
    {
        Screen s ({ { 0, one }, { 1, otherOne } }, 2);
        s.screen->openBrowser (1, true);
        s.processor->bayOperations.clearBay (1);   // gone before the list is built again
        // Building the list again finds bay 1 empty, so its former kind is no longer marked as
        // being there and can be picked.
        s.screen->browser.buildModuleList();
        EXPECT_TRUE (cardOf (s.screen->browser, otherOne).available);
        EXPECT_EQ (cardOf (s.screen->browser, otherOne).state, "");
        clickCard (s.screen->browser, otherOne);
        EXPECT_EQ (s.kind (1), otherOne);
        EXPECT_EQ (s.kind (0), one);
    }
}

TEST (RackBrowser, EscapeAndOutsideClicksCloseAndTheEmptyBayGoesAfterTheFade)
{
    Screen s ({ { 0, one }, { 1, otherOne } }, 3);
    s.screen->openBrowser (2, false);
    s.ticks (10);
    EXPECT_TRUE (s.screen->browser.isVisible());
    // Escape with Shift held is reported as not handled and leaves the browser open; plain Escape
    // closes it.
    EXPECT_FALSE (editortest::key (s.screen->browser, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (editortest::key (s.screen->browser, juce::KeyPress::escapeKey));
    EXPECT_FALSE (s.screen->browser.open);
    EXPECT_EQ (s.rackBays(), 3) << "nothing moves while the browser fades";
    s.ticks (12);
    EXPECT_FALSE (s.screen->browser.isVisible());
    EXPECT_EQ (s.screen->laidOutBays, 2);

    s.screen->openBrowser (2, false);
    editortest::click (s.screen->browser, { 2.0f, 2.0f });
    EXPECT_FALSE (s.screen->browser.open);
}

TEST (RackBrowser, AQuickReleaseFlingsTheRowAtMost375Pixels)
{
    Screen s ({ { 0, one } }, 1, false, 700, 460);
    s.screen->openBrowser (1, false);
    auto& b = s.screen->browser;
    editortest::FakeClock clock;
    // std::ref lets the browser read this very clock; a copy would not follow when the test
    // advances it.
    b.nowMs = std::ref (clock);
    ASSERT_GT (b.maxScroll, 1200.0f);

    const juce::Point<float> from (500.0f, b.list.getCentreY());
    b.mouseDown (editortest::mouseEvent (b, from));
    editortest::Click moving;
    moving.dragged = true;
    for (int i = 1; i <= 4; ++i)
    {
        clock.advance (2.0);
        b.mouseDrag (editortest::mouseEvent (b, from - juce::Point<float> (60.0f * (float) i, 0.0f), moving, from));
    }
    EXPECT_FLOAT_EQ (b.scroll, 240.0f);
    clock.advance (10.0);
    moving.modifiers = {};
    b.mouseUp (editortest::mouseEvent (b, from - juce::Point<float> (240.0f, 0.0f), moving, from));
    // The drag covers 240 pixels in 8 ms, fast enough for the cap to decide: 240 + 375 = 615. The
    // ticks below then run for two seconds and must end on that target.
    EXPECT_FLOAT_EQ (b.scrollTarget, 240.0f + 375.0f);
    for (int i = 0; i < 120; ++i)
        b.tick (1.0f / 60.0f);
    EXPECT_FLOAT_EQ (b.scroll, 615.0f);

    // A slow release does not fling; a move of 4 px is a click.
    b.mouseDown (editortest::mouseEvent (b, from));
    clock.advance (2.0);
    b.mouseDrag (editortest::mouseEvent (b, from - juce::Point<float> (50.0f, 0.0f), moving, from));
    clock.advance (200.0);
    b.mouseUp (editortest::mouseEvent (b, from - juce::Point<float> (50.0f, 0.0f), moving, from));
    // The pointer rested for 200 ms before the release, so just the drag counts: 615 + 50 = 665.
    EXPECT_FLOAT_EQ (b.scrollTarget, 665.0f);
}

// The tooltip pane on a parent of its own: the rest it waits for, and the moments it
// shows nothing (a held button, a modal window, the place of the last press, a part with
// a pane of its own), on a clock and a pointer the test sets.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/TooltipPane.h"

#include <gtest/gtest.h>

namespace
{
    struct Tipped : juce::Component, juce::SettableTooltipClient {};

    struct PaneFixture
    {
        PaneFixture()
        {
            owner.setLookAndFeel (&look);
            owner.setBounds (0, 0, 600, 300);
            control.setBounds (100, 100, 80, 24);
            control.setTooltip ("Gain range of the analyzer");
            owner.addAndMakeVisible (control);
            owner.addChildComponent (pane);
            pane.pointer = [this] { return pointer; };
            pointer.under = &control;
            pointer.screenPosition = control.getScreenBounds().getCentre().toFloat();
        }
        ~PaneFixture() { owner.setLookAndFeel (nullptr); }

        EqLookAndFeel look;
        juce::Component owner;
        Tipped control;
        TooltipPane pane;
        TooltipPane::Pointer pointer;
    };
}

TEST (TooltipPane, ShowsAfterTheDelayAndNotBefore)
{
    PaneFixture f;
    struct Step { double atMs; bool shown; };
    for (const auto s : { Step { 0.0, false }, Step { 350.0, false }, Step { 699.0, false }, Step { 700.0, true }, Step { 2000.0, true } })
    {
        f.pane.update (s.atMs);
        EXPECT_EQ (f.pane.shownText().isNotEmpty(), s.shown) << s.atMs;
    }
    EXPECT_EQ (f.pane.shownText(), "Gain range of the analyzer");
    EXPECT_TRUE (f.pane.isVisible());
    EXPECT_EQ (f.owner.getIndexOfChildComponent (&f.pane), f.owner.getNumChildComponents() - 1);   // on top
    EXPECT_FALSE (f.pane.getBounds().isEmpty());
    EXPECT_TRUE (f.owner.getLocalBounds().contains (f.pane.getBounds()));

    // The pointer leaves: the tip goes at once.
    f.pointer.under = nullptr;
    f.pane.update (2100.0);
    EXPECT_FALSE (f.pane.isVisible());
}

TEST (TooltipPane, NothingWhileAButtonIsHeldAModalWindowBlocksOrAtThePress)
{
    {
        PaneFixture f;
        f.pane.update (0.0);
        f.pane.update (800.0);
        ASSERT_TRUE (f.pane.isVisible());
        f.pointer.buttonDown = true;   // a drag starts on the control
        f.pane.update (850.0);
        EXPECT_FALSE (f.pane.isVisible());
        f.pane.update (3000.0);
        EXPECT_FALSE (f.pane.isVisible());
        f.pointer.buttonDown = false;  // released: the delay starts again
        f.pointer.screenPosition += juce::Point<float> (20.0f, 0.0f);
        f.pane.update (3100.0);
        EXPECT_FALSE (f.pane.isVisible());
        f.pane.update (3800.0);
        EXPECT_TRUE (f.pane.isVisible());
    }
    {
        PaneFixture f;
        f.pane.update (0.0);
        f.pane.update (800.0);
        ASSERT_TRUE (f.pane.isVisible());
        juce::Component popup;   // a popup menu is a modal window of its own
        popup.enterModalState (false);
        f.pane.update (900.0);
        EXPECT_FALSE (f.pane.isVisible());
        f.pane.update (5000.0);
        EXPECT_FALSE (f.pane.isVisible());
        popup.exitModalState (0);
        f.pane.update (5100.0);
        f.pane.update (5900.0);
        EXPECT_TRUE (f.pane.isVisible());
    }
    {
        PaneFixture f;
        f.pane.update (0.0);
        f.pointer.lastPressPosition = f.pointer.screenPosition;   // the control was just clicked
        ++f.pointer.presses;
        f.pane.update (100.0);
        f.pane.update (5000.0);
        EXPECT_FALSE (f.pane.isVisible());
        f.pointer.screenPosition += juce::Point<float> (3.0f, 0.0f);   // moving on a little
        f.pane.update (5100.0);
        f.pane.update (5900.0);
        EXPECT_TRUE (f.pane.isVisible());
    }
}

TEST (TooltipPane, AClickedControlShowsItsTipOnTheNextHoverEvenAtThePressPixel)
{
    PaneFixture f;
    const auto at = f.pointer.screenPosition;
    f.pane.update (0.0);
    f.pointer.lastPressPosition = at;   // clicked, and the pointer stays
    ++f.pointer.presses;
    f.pane.update (100.0);
    f.pane.update (3000.0);
    EXPECT_FALSE (f.pane.isVisible());

    f.pointer.under = nullptr;          // away onto the plot ...
    f.pointer.screenPosition = at + juce::Point<float> (200.0f, 100.0f);
    f.pane.update (3100.0);
    f.pointer.under = &f.control;       // ... and back onto the very pixel of the press
    f.pointer.screenPosition = at;
    f.pane.update (3200.0);
    f.pane.update (3800.0);
    EXPECT_FALSE (f.pane.isVisible()) << "not before the delay";
    f.pane.update (3900.0);
    EXPECT_EQ (f.pane.shownText(), "Gain range of the analyzer");

    // A new press during this hover hides it, and it stays hidden while the pointer rests.
    ++f.pointer.presses;
    f.pointer.buttonDown = true;
    f.pane.update (4000.0);
    f.pointer.buttonDown = false;
    f.pane.update (4100.0);
    f.pane.update (6000.0);
    EXPECT_FALSE (f.pane.isVisible());
}

TEST (TooltipPane, AClickStraightAfterThePointerCameHidesTheTipWhileItRests)
{
    // The pointer lands on the control and clicks before the pane has looked once.
    PaneFixture f;
    const auto at = f.pointer.screenPosition;
    f.pointer.under = nullptr;
    f.pointer.screenPosition = at + juce::Point<float> (200.0f, 100.0f);
    f.pane.update (0.0);
    f.pointer.under = &f.control;
    f.pointer.screenPosition = f.pointer.lastPressPosition = at;
    ++f.pointer.presses;
    f.pane.update (100.0);
    f.pane.update (3000.0);
    EXPECT_FALSE (f.pane.isVisible());
}

TEST (TooltipPane, APartWithAPaneOfItsOwnKeepsItsTips)
{
    PaneFixture f;
    juce::Component part;
    part.setBounds (0, 0, 300, 300);
    f.owner.addAndMakeVisible (part);
    Tipped inner;
    inner.setTooltip ("inner");
    inner.setBounds (10, 10, 50, 20);
    part.addAndMakeVisible (inner);
    TooltipPane partPane;
    part.addChildComponent (partPane);
    partPane.pointer = [&f] { return f.pointer; };

    f.pointer.under = &inner;
    f.pointer.screenPosition = inner.getScreenBounds().getCentre().toFloat();
    for (double t : { 0.0, 1000.0 })
    {
        f.pane.update (t);
        partPane.update (t);
    }
    EXPECT_FALSE (f.pane.isVisible());
    EXPECT_EQ (partPane.shownText(), "inner");
}

TEST (TooltipPane, AtRestItsTimerStops)
{
    PaneFixture f;
    EXPECT_FALSE (f.pane.watching());
    f.pane.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                        &f.control, &f.control, juce::Time(), {}, juce::Time(), 0, false });
    EXPECT_TRUE (f.pane.watching());   // the pointer moved over the owner
    f.pointer.under = nullptr;
    f.pane.update (100.0);
    EXPECT_FALSE (f.pane.watching());  // nothing to wait for
}

// A click that closes a popup menu does only that: which press it was, as the watched menu
// windows tell it, and the display doing nothing with that press, its drag, its release or
// its double click, while the next press acts as usual.

#include "InputTestSupport.h"
#include "editor/look/PopupPress.h"

using namespace displaytest;

namespace
{
    /** A press counter the test steps, as the real click counter steps with each press. */
    struct PressCounter
    {
        int presses = 1;
        ScopedEditorSeams seams;

        explicit PressCounter (double& clockMs)
            : seams ({ [&clockMs] { return clockMs; }, {}, {}, [this] { return presses; } })
        {
        }

        void nextPress() { ++presses; }
    };

    int usedBands (InputRig& rig)
    {
        int n = 0;
        for (int b = 0; b < EqDisplay::numBands; ++b)
            n += rig.plain (b, "used") > 0.5f ? 1 : 0;
        return n;
    }

    /** The live button state of the event being handled, for as long as it lives. */
    struct ButtonHeld
    {
        explicit ButtonHeld (bool down)
        {
            juce::ModifierKeys::currentModifiers = down ? before.withFlags (juce::ModifierKeys::leftButtonModifier)
                                                        : before.withoutMouseButtons();
        }
        ~ButtonHeld() { juce::ModifierKeys::currentModifiers = before; }
        const juce::ModifierKeys before = juce::ModifierKeys::currentModifiers;
    };
}

TEST (PopupPress, AMenuHiddenDuringAPressMarksThatPressOnly)
{
    double ms = 0.0;
    PressCounter counter (ms);
    struct Case { bool buttonDown; bool marked; };
    for (const auto c : { Case { true, true }, Case { false, false } })
    {
        counter.nextPress();
        juce::Component window;
        window.setVisible (true);
        popupPress::watchMenuWindow (window);
        {
            const ButtonHeld held (c.buttonDown);   // a press beside the menu, or Escape
            window.setVisible (false);
        }
        EXPECT_EQ (popupPress::pressClosedPopup(), c.marked) << c.buttonDown;
        counter.nextPress();
        EXPECT_FALSE (popupPress::pressClosedPopup()) << "the next press is the user's own";
    }
}

TEST (PopupPress, TheDisplayIgnoresThePressThatClosedAMenuAndActsOnTheNext)
{
    InputRig rig;
    PressCounter counter (rig.clock.ms);
    const auto spot = rig.at (1000.0f, 6.0f);

    popupPress::notePopupClosedByPress();
    rig.press (spot);
    rig.moveTo (spot + juce::Point<float> (40.0f, 30.0f));
    rig.release (spot + juce::Point<float> (40.0f, 30.0f), true);
    rig.d().mouseDoubleClick (rig.event (spot, left));
    rig.frames (5);
    EXPECT_EQ (usedBands (rig), 0);
    EXPECT_EQ (rig.d().model().selectedBand, -1);

    counter.nextPress();
    rig.click (spot);
    EXPECT_EQ (usedBands (rig), 1);
}

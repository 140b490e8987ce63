// The editor as a user meets it: its tooltips (a pane above everything that shows each
// control's text after the delay and not while a popup is open) and its keyboard focus
// (buttons and boxes leave the keys with the display; a text field gives them back).

#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    /** A real press and release through the window, as the X server delivers them. */
    void clickThroughPeer (juce::Component& c)
    {
        auto* peer = c.getPeer();
        // A fatal assertion needs a void function and leaves only this helper, so after a missing
        // window the calling test goes on to its next line.
        ASSERT_NE (peer, nullptr);
        // The window takes positions relative to its own top component, so the control's centre is
        // converted from the control's coordinates first.
        const auto at = peer->getComponent().getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
        const auto t = juce::Time::currentTimeMillis();
        const auto src = juce::MouseInputSource::InputSourceType::mouse;
        // The move without a button comes first so that the pointer is already over the control
        // when the press arrives; the times rise by 1 ms to keep the three events in order.
        peer->handleMouseEvent (src, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, t);
        peer->handleMouseEvent (src, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f, t + 1);
        peer->handleMouseEvent (src, at, {}, juce::MouseInputSource::defaultPressure, 0.0f, t + 2);
        // A click on a box can open its menu, which is modal and would otherwise stand in the way
        // of the next control's click.
        juce::PopupMenu::dismissAllActiveMenus();
    }

    // Walks the tree depth first and also goes into the matches themselves, so a button nested in
    // a box is collected too.
    void collectButtonsAndBoxes (juce::Component& root, std::vector<juce::Component*>& out)
    {
        for (auto* c : root.getChildren())
        {
            if (dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr)
                out.push_back (c);
            collectButtonsAndBoxes (*c, out);
        }
    }
}

TEST (EditorTooltips, EachControlShowsItsTextAfterTheDelay)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& pane = e.tooltips;
    // Later children paint over earlier ones, so the last index means the pane lies above its
    // siblings.
    EXPECT_EQ (e.getIndexOfChildComponent (&pane), e.getNumChildComponents() - 1);
    EXPECT_FALSE (pane.isVisible());

    struct Row { juce::Component* control; const char* text; };
    const Row rows[] = {
        { &e.header.rangeBox, "Gain range of the analyzer" },
        { &e.header.logoButton, "Settings" },
        { &e.header.bypassGainButton, "Bypass & gain: bypass, input and output gain, auto gain" },
        { &e.outputMeter.peakButton, "Reset peak" },
        { &e.screens.flatButton, "Flat: switch every band off" },
    };
    TooltipPane::Pointer p;
    // The lambda refers to p, so the changes made in the loop reach the pane at its next update
    // without setting the callback again.
    pane.pointer = [&p] { return p; };
    // Time is passed in by hand, in milliseconds. The first row starts at 1000, is still hidden at
    // 1400, shows at 1700 and is hidden at 1800 once nothing is under the pointer; the second row
    // starts at 3000.
    double t = 1000.0;
    for (const auto& row : rows)
    {
        p.under = row.control;
        p.screenPosition = row.control->getScreenBounds().getCentre().toFloat();
        pane.update (t);
        pane.update (t + 400.0);
        EXPECT_FALSE (pane.isVisible()) << row.text;
        pane.update (t + 700.0);
        EXPECT_EQ (pane.shownText(), juce::String (row.text));
        p.under = nullptr;
        pane.update (t + 800.0);
        EXPECT_FALSE (pane.isVisible());
        t += 2000.0;
    }
}

TEST (EditorTooltips, HiddenWhileThePopupOfABoxIsOpen)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    auto& pane = e.tooltips;
    TooltipPane::Pointer p { &e.header.rangeBox, e.header.rangeBox.getScreenBounds().getCentre().toFloat(), {}, false };
    pane.pointer = [&p] { return p; };
    pane.update (0.0);
    pane.update (800.0);
    // Without a tooltip showing first, the checks for a hidden pane below would pass for the wrong
    // reason.
    ASSERT_TRUE (pane.isVisible());

    e.header.rangeBox.showPopup();
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    pane.update (900.0);
    EXPECT_FALSE (pane.isVisible());
    // 2100 ms after the last update is well past the delay, so a pane that merely restarted its
    // delay would be visible again by now.
    pane.update (3000.0);   // the pointer rests on the box all along
    EXPECT_FALSE (pane.isVisible());
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (EditorFocus, NoButtonOrBoxTakesTheKeys)
{
    EditorFixture f (1);
    std::vector<juce::Component*> controls;
    collectButtonsAndBoxes (*f.editor, controls);
    // An empty or short list would let the loop below pass without testing much.
    ASSERT_GT (controls.size(), 20u);
    for (auto* c : controls)
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus()) << c->getName() << " " << typeid (*c).name();
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus()) << c->getName();
        // A click can land on a child of the box, such as its label, which has a focus setting of
        // its own.
        if (dynamic_cast<juce::ComboBox*> (c) != nullptr)
            for (auto* part : c->getChildren())
                EXPECT_FALSE (part->getMouseClickGrabsKeyboardFocus());
    }
}

TEST (EditorFocus, ClicksOnButtonsAndBoxesLeaveTheKeysWithTheDisplay)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    e.eqDisplay.grabKeyboardFocus();
    if (! e.eqDisplay.hasKeyboardFocus (false))
        GTEST_SKIP() << "the virtual display gave no focus";
    // The phase switch sits on the PHASE card: placed and in view.
    e.moduleStrip.devicePanel.addModule (2);
    e.moduleStrip.devicePanel.scrollTo (e.moduleStrip.devicePanel.maxScroll(), false);
    // isShowing() tells that the toggle and its parents are visible, not that it lies inside the
    // scrolled area, so the scroll is still needed.
    ASSERT_TRUE (e.moduleStrip.phaseShiftToggle.isShowing());

    juce::Component* controls[] = { &e.screens.undoButton, &e.screens.redoButton, &e.screens.flatButton,
                                    &e.moduleStrip.phaseShiftToggle, &e.header.viewBox, &e.header.rangeBox,
                                    &e.header.phaseModeBox, &e.header.presetBox, &e.header.bypassGainButton,
                                    &e.outputMeter.levelMeter };
    for (auto* c : controls)
    {
        clickThroughPeer (*c);
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (focused, &e.eqDisplay) << "after a click on " << typeid (*c).name() << " the keys went to "
                                          << (focused != nullptr ? typeid (*focused).name() : "nothing");
        // A failed expectation doesn't end the loop, so the focus is put back here to keep one
        // control's failure from spreading to the next.
        e.eqDisplay.grabKeyboardFocus();
    }
}

TEST (EditorFocus, TheNameFieldGivesTheKeysBackWhenItCloses)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    e.presetMenu.beginPresetNaming();
    auto& field = e.header.presetNameField;
    if (! field.hasKeyboardFocus (true))
        GTEST_SKIP() << "the virtual display gave no focus";
    // Calling an empty std::function throws, so the handler is checked first.
    ASSERT_TRUE (field.onEscapeKey != nullptr);
    field.onEscapeKey();   // what the field does with Escape
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (e.eqDisplay.hasKeyboardFocus (false));
}

// The window keeps its place as the editor grows, unless that would take part of it off the
// screen that holds it: then it moves just enough to stay on it. A window of its own (the
// standalone's) is moved; a plug-in's window is its host's and is left alone.

#include "editor/shell/StripRoll.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

TEST (WindowOnScreen, MovesJustEnoughToStayOnTheScreen)
{
    using R = juce::Rectangle<int>;
    const R screen (0, 0, 1920, 1080), second (1920, 0, 1280, 1024);
    struct Case { const char* what; R window, screen; juce::Point<int> expected; };
    const Case cases[] {
        { "fits: kept", { 685, 100, 1073, 729 }, screen, { 685, 100 } },
        { "the unit screen from x = 685 (1766 x 945)", { 685, 100, 1766, 945 }, screen, { 154, 100 } },
        { "grown past the bottom", { 100, 600, 1073, 729 }, screen, { 100, 351 } },
        { "past the right and the bottom", { 1500, 900, 600, 400 }, screen, { 1320, 680 } },
        { "past the left and the top", { -40, -10, 600, 400 }, screen, { 0, 0 } },
        // The largest size (2.0): the unit screen is wider than the screen; its left edge
        // goes on the screen's left edge and the end of its empty right-hand strip is off.
        { "wider than the screen", { 300, 50, 1962, 1043 }, screen, { 0, 37 } },
        { "taller than the screen", { 300, 50, 600, 1200 }, screen, { 300, 0 } },
        { "on a second screen", { 3000, 100, 600, 400 }, second, { 2600, 100 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StripRoll::keptOnScreen (c.window, c.screen).getPosition(), c.expected) << c.what;
    // Only the place changes, never the size.
    EXPECT_EQ (StripRoll::keptOnScreen ({ 685, 100, 1766, 945 }, screen).getWidth(), 1766);
}

namespace
{
    /** A window of the program's own holding a content component, as the standalone's
        window holds the editor. */
    struct OwnWindow : juce::Component
    {
        juce::Component content;
        OwnWindow()
        {
            addAndMakeVisible (content);
            setOpaque (true);
        }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        void resized() override { content.setBounds (getLocalBounds()); }
    };
}

TEST (WindowOnScreen, TheProgramsOwnWindowMovesAndAPluginsIsLeftAlone)
{
    editortest::tolerateXErrors();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;

    OwnWindow window;
    window.setBounds (area.getRight() - 300, area.getY() + 40, 600, 300);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    StripRoll::keepWindowOnScreen (window.content);
    const auto moved = window.getScreenBounds();
    EXPECT_LE (moved.getRight(), area.getRight());
    EXPECT_EQ (moved.getRight(), area.getRight()) << "moved more than needed";
    EXPECT_EQ (moved.getY(), area.getY() + 40);
    EXPECT_EQ (moved.getWidth(), 600);

    // A component that is its own window (a plug-in's editor in its host) is not moved.
    juce::Component plugin;
    plugin.setBounds (area.getRight() - 100, area.getY() + 40, 400, 200);
    plugin.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    plugin.setVisible (true);
    StripRoll::keepWindowOnScreen (plugin);
    EXPECT_EQ (plugin.getScreenBounds().getX(), area.getRight() - 100);
    plugin.removeFromDesktop();
    window.removeFromDesktop();
}

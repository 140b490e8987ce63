// Pictures of the settings menu's tabs and of the output meter in Mid/Side, with probes of
// what each must show.

#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // Leaves the menu open, so later calls on the same fixture only switch the tab and let it
    // settle. The 90 ticks of 11 ms give about one second of frames.
    juce::Image openMenuOn (EditorFixture& f, int tab)
    {
        auto& e = *f.editor;
        e.coverDone = true;
        e.guideStarted = true;   // the tour would close the menu on its first start
        // No click callback runs here; the menu follows the toggle state during the ticked frames.
        e.header.logoButton.setToggleState (true, juce::dontSendNotification);
        e.settingsMenu.selectMenuTab (tab);
        f.tickFrames (90, 11.0);   // the menu fades and grows in
        return editortest::render (e, 1.0f);
    }
}

TEST (MenuScreenshots, EveryTabOfTheEqualiserScreen)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    struct Shot { int tab; const char* file; juce::Component* probe; };
    const Shot shots[] {
        { 0, "menu-settings.png", &e.settingsMenu.speedBox },
        { 1, "menu-appearance.png", &e.settingsMenu.swatchRow },
        { 2, "menu-keybinds.png", &e.settingsMenu.keybindList },
    };
    for (const auto& s : shots)
    {
        const auto image = openMenuOn (f, s.tab);
        // Saved before the checks, so a failing tab still leaves its picture.
        editortest::saveScreenshot (image, s.file);
        ASSERT_TRUE (e.settingsMenu.menuPanel.isVisible()) << s.file;
        EXPECT_EQ (e.settingsMenu.menuTab(), s.tab);
        EXPECT_TRUE (s.probe->isShowing()) << s.file;
        // getBounds() is relative to the probe's parent, so this conversion needs probes that sit
        // directly in menuPanel.
        const auto area = e.getLocalArea (&e.settingsMenu.menuPanel, s.probe->getBounds());
        // isShowing() reads only visibility flags; the bright pixels show that something was
        // really drawn.
        EXPECT_GT (editortest::countBright (image, area, 0.45f), 20) << s.file;
    }
}

TEST (MenuScreenshots, MeterInMidSide)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    auto& a = f.processor->analysis;
    e.coverDone = true;
    e.eqDisplay.setView (1);
    for (int i = 0; i < 40; ++i)
    {
        // Stored again on each pass, because the meter zeroes a peak when it reads it.
        a.peakMid.store (0.7f);
        a.peakSide.store (0.2f);
        a.peakLeft.store (0.8f);
        a.peakRight.store (0.6f);
        // Totals grow by mean square times samples: 0.25 is RMS 0.5, 0.01 is RMS 0.1.
        for (auto* s : { &a.energyMid, &a.energySide }) s->store (s->load() + (s == &a.energyMid ? 0.25 : 0.01) * 480.0);
        a.energySamples.store (a.energySamples.load() + 480);
        f.clock.advance (11.0);
        // Marks a repaint frame; on other frames the level meter is not updated.
        e.eqDisplay.frame().framesSinceRepaint = 0;
        e.outputMeter.updateOutputMeter (0.011f);
    }
    EXPECT_TRUE (e.outputMeter.levelMeter.midSide);
    EXPECT_NEAR (e.outputMeter.levelMeter.slowLevel[0], -6.02f, 0.5f);    // mid RMS 0.5
    EXPECT_NEAR (e.outputMeter.levelMeter.slowLevel[1], -20.0f, 0.5f);    // side RMS 0.1
    // The louder side, 0.8, gives 20 * log10 (0.8) = -1.94; mid's 0.7 would read -3.1.
    EXPECT_EQ (e.outputMeter.peakButton.getButtonText(), juce::String ("-1.9"));   // left/right, whatever the view
    const auto area = e.outputMeter.levelMeter.getBounds().getUnion (e.outputMeter.peakButton.getBounds()).expanded (6);
    editortest::saveScreenshot (editortest::render (e, 1.0f).getClippedImage (area), "meter-ms.png");
}

// The module strip's place on its own: what it adds where, its opening state, the layout,
// the phase switch and the "Advanced" button on each screen.

#include "editor/shell/ModuleStripHost.h"
#include "editor/support/EditorHarness.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

TEST (ModuleStripHostAlone, OpensLaysOutAndSwitchesThePhaseView)
{
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    juce::Component host;
    ModuleStripHost strip ({ *processor, nullptr, 1 });
    strip.buildModuleControls (host);
    strip.addAdvancedButtonTo (host);

    // The strip holds the link layer; the roll cover (over the host's lower strip), the
    // picker and the automation popup lie over the host.
    EXPECT_EQ (strip.devicePanel.getParentComponent(), &host);
    EXPECT_EQ (strip.devicePanel.getIndexOfChildComponent (&strip.linkLayer), 0);
    EXPECT_EQ (strip.rollCover.getParentComponent(), &host);
    EXPECT_FALSE (strip.rollCover.isVisible());
    EXPECT_EQ (strip.modulePicker.getParentComponent(), &host);
    EXPECT_FALSE (strip.devicePanel.isVisible());
    EXPECT_FALSE (strip.modAutoPanel.isVisible());

    strip.openAtStart (true);
    EXPECT_TRUE (strip.devicePanel.isVisible());
    EXPECT_TRUE (strip.advancedButton.getToggleState());
    EXPECT_FLOAT_EQ (strip.moduleStripRoll(), 1.0f);
    strip.layoutModuleStrip (460, 980, 446, { 0, 0, 904, 460 });
    EXPECT_EQ (strip.devicePanel.getBounds(), juce::Rectangle<int> (0, 460, 980, 158));
    EXPECT_EQ (strip.devicePanel.row.getBounds(), juce::Rectangle<int> (0, 0, 980, 158));
    EXPECT_EQ (strip.linkLayer.getBounds(), strip.devicePanel.row.getBounds());
    EXPECT_EQ (strip.advancedButton.getBounds(), juce::Rectangle<int> (6, 446, 118, 28));
    // The backdrop lines up with the display's: the gap below it, its x and width.
    EXPECT_FLOAT_EQ (strip.devicePanel.backdropOriginY, 0.0f);
    EXPECT_FLOAT_EQ (strip.devicePanel.backdropWidth, 904.0f);
    // The phase switch sits on the PHASE card, once that card is placed.
    EXPECT_EQ (strip.phaseShiftToggle.getParentComponent(), &strip.devicePanel.row);
    EXPECT_FALSE (strip.phaseShiftToggle.isVisible());
    strip.devicePanel.addModule (2);
    strip.devicePanel.scrollTo (0.0f, false);
    EXPECT_FALSE (strip.phaseShiftToggle.isVisible());   // its card starts right of the view
    strip.devicePanel.scrollTo (200.0f, false);
    EXPECT_TRUE (strip.phaseShiftToggle.isVisible());
    EXPECT_EQ (strip.phaseShiftToggle.getBounds(), juce::Rectangle<int> (790, 34, 150, 18));

    // The phase switch tells its owner, then writes the song's "phaseView".
    bool told = false, stateWhenTold = true;
    strip.onPhaseShiftToggled = [&] (bool on) {
        told = on;
        stateWhenTold = (bool) processor->parameters.state.getProperty ("phaseView", false);
    };
    editortest::pressButton (strip.phaseShiftToggle);
    EXPECT_TRUE (told);
    EXPECT_FALSE (stateWhenTold);
    EXPECT_TRUE ((bool) processor->parameters.state.getProperty ("phaseView"));

    // "Advanced" hides on every screen and is on only for the equaliser.
    strip.screenShown (false);
    EXPECT_FALSE (strip.advancedButton.isVisible());
    EXPECT_FALSE (strip.advancedButton.getToggleState());
    strip.screenShown (true);
    EXPECT_TRUE (strip.advancedButton.getToggleState());
}

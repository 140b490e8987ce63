// The strip's card controls in their place: the lanes popup placed above its card, the
// status badge hook, the widener following the band in Bands mode, and a real editor
// that opens on a song with inverted polarity without touching it.

#include "editor/shell/ModuleStripHost.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

namespace
{
    struct HostRig
    {
        explicit HostRig (int width = 980)
        {
            host.setBounds (0, 0, width, 618);
            strip.buildModuleControls (host);
            strip.openAtStart (true);
            strip.layoutModuleStrip (460, width, 446, { 0, 0, width, 460 });
        }
        ~HostRig() { host.removeAllChildren(); }

        void placeStripAt (int y) { strip.devicePanel.setTopLeftPosition (0, y); }
        juce::Rectangle<int> panelFor (int id)
        {
            strip.modAutoPanel.moduleId = id;
            strip.modAutoPanel.setVisible (true);
            strip.positionModAutoPanel();
            return strip.modAutoPanel.getBounds();
        }

        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        juce::Component host;
        ModuleStripHost strip { { *processor, nullptr, 1 } };
    };
}

TEST (ModuleStripCards, LanesPanelSitsAboveItsCard)
{
    HostRig rig;
    // TARGET (id 12) is the second card of the default order, at 270..440.
    const auto& target = rig.strip.devicePanel.catalogue[12];
    const int centre = target.width / 2 + juce::roundToInt (target.x);
    auto b = rig.panelFor (12);
    EXPECT_EQ (b, juce::Rectangle<int> (juce::jmax (8, centre - 320) - 14, 274 - 14, 640 + 28, 204));

    // A card that is not placed: the panel centres on the editor.
    b = rig.panelFor (14);
    EXPECT_EQ (b.getCentreX(), 490);
    EXPECT_EQ (b.getY(), 260);

    // A strip higher up: the body keeps 8 px from the top.
    rig.placeStripAt (150);
    EXPECT_EQ (rig.panelFor (12).getY(), 8 - 14);

    // Hidden: nothing moves.
    rig.strip.modAutoPanel.setVisible (false);
    rig.strip.modAutoPanel.setBounds (1, 2, 3, 4);
    rig.strip.positionModAutoPanel();
    EXPECT_EQ (rig.strip.modAutoPanel.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
}

TEST (ModuleStripCards, LanesPanelInANarrowEditor)
{
    HostRig rig (100);
    const auto b = rig.panelFor (12);
    EXPECT_EQ (b.getX() + 14, 8);
    EXPECT_EQ (b.getWidth() - 28, 84);
}

TEST (ModuleStripCards, StatusHookAndWidenerFollowingTheBand)
{
    HostRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (rig.strip.devicePanel.moduleStatus != nullptr);
    p.modAutoLanes[11].enabled = true;
    p.modAutoLanes[11].setRange (0.0, 4.0, true);
    EXPECT_EQ (rig.strip.devicePanel.moduleStatus (11), 1);
    p.modActiveMask.store (~(std::uint64_t (1) << 11));
    EXPECT_EQ (rig.strip.devicePanel.moduleStatus (11), 2);
    EXPECT_EQ (rig.strip.devicePanel.moduleStatus (12), 0);

    rig.strip.bindModuleControls (4);
    rig.strip.frame (0.016f, 1000.0, true);
    EXPECT_EQ (rig.strip.cardControls.widenerWidth.getProperties()["fieldLabel"].toString(), "WIDTH");
    auto* mode = p.parameters.getParameter ("wd_mode");
    mode->setValueNotifyingHost (1.0f);
    rig.strip.frame (0.016f, 1016.0, true);
    EXPECT_EQ (rig.strip.cardControls.widenerWidth.getProperties()["fieldLabel"].toString(), "BAND 5 WIDTH");
    EXPECT_EQ (rig.strip.cardControls.bandFreq.param, p.parameters.getParameter ("b5_freq"));
}

// The whole editor opened on a song saved with inverted polarity and per-band phase keeps
// both: opening writes nothing.
TEST (ModuleStripCards, OpeningTheEditorKeepsTheSongsPhase)
{
    editortest::EditorFixture fx (1, false, [] (TAVIAudioProcessor& p) {
        p.parameters.getParameter ("phase_inv")->setValueNotifyingHost (1.0f);
        p.parameters.getParameter ("ph_mode")->setValueNotifyingHost (1.0f);
    });
    EXPECT_GT (fx.processor->parameters.getParameter ("phase_inv")->getValue(), 0.5f);
    EXPECT_GT (fx.processor->parameters.getParameter ("ph_mode")->getValue(), 0.5f);
    // The strip's knobs drive the song: the OUTPUT card's OUT is bound.
    EXPECT_EQ (fx.editor->moduleStrip.cardControls.outGain.param, fx.processor->parameters.getParameter ("out_gain"));
}

// The strip and the lanes popup as a user sees them: no band selected, a Low cut band
// selected, AUTOMATION copies on their bands, the whole-module lane with off ranges and a
// setting lane with the line of what the parameter did.

#include "LanesRig.h"

#include "editor/look/EqLookAndFeel.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
    /** The strip laid out wide enough to show every placed card at once. */
    juce::Image stripShot (LanesRig& rig, float scroll, int width = 1500)
    {
        rig.host.setBounds (0, 0, width, 618);
        rig.strip->layoutModuleStrip (460, width, 446, { 0, 0, width - 76, 460 });
        rig.strip->devicePanel.scrollTo (scroll, false);
        rig.frame (40);
        return renderEntire (rig.strip->devicePanel);
    }
}

TEST (LanesScreenshots, Strip)
{
    EqLookAndFeel look;
    {
        LanesRig rig;
        rig.host.setLookAndFeel (&look);
        rig.setBand (2, "used", 1.0f);
        rig.setBand (2, "dyn", 1.0f);
        rig.place ({ 3, 6 });
        rig.select (-1);
        saveScreenshot (stripShot (rig, 0.0f, 1620), "strip-no-band.png");
        rig.host.setLookAndFeel (nullptr);
    }
    {
        LanesRig rig;
        rig.host.setLookAndFeel (&look);
        rig.setBand (2, "used", 1.0f);
        rig.setBand (2, "type", 3.0f);
        rig.setBand (2, "dyn", 1.0f);
        rig.place ({ 3, 6 });
        rig.select (2);
        saveScreenshot (stripShot (rig, 0.0f, 1620), "strip-lowcut.png");
        rig.host.setLookAndFeel (nullptr);
    }
    {
        LanesRig rig;
        rig.host.setLookAndFeel (&look);
        for (int b : { 1, 4, 7 })
        {
            rig.setBand (b, "used", 1.0f);
            rig.setBand (b, "lfo", 1.0f);
        }
        rig.select (1);
        rig.place ({ 6 });
        rig.strip->devicePanel.addModule (6);
        rig.strip->devicePanel.addModule (6);
        EXPECT_TRUE (rig.strip->devicePanel.containsModule (17));
        saveScreenshot (stripShot (rig, 0.0f, 1960), "strip-copies.png");
        rig.host.setLookAndFeel (nullptr);
    }
}

TEST (LanesScreenshots, Panel)
{
    EqLookAndFeel look;
    LanesRig rig;
    rig.host.setLookAndFeel (&look);
    rig.setBand (2, "used", 1.0f);
    rig.select (2);
    auto& panel = rig.strip->modAutoPanel;
    rig.processor->songPosValid.store (true);
    rig.processor->songPosBeats.store (22.5);
    {
        modautolock::ScopedLock hold (rig.processor->modAutoLock);
        auto& lane = rig.processor->modAutoLanes[3];
        lane.enabled = true;
        lane.setRange (8.0, 24.0, true);
        lane.setRange (40.0, 42.0, true);
        lane.setRange (64.0, 1.0e12, true);
    }
    rig.strip->openLanes (3, rig.clock.ms);
    panel.setBounds (0, 0, 668, 204);
    panel.drawBackground = {};
    struct Backing : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202024u)); }
    } backing;
    backing.setBounds (panel.getBounds());
    const auto shot = [&] {
        juce::Image image (juce::Image::ARGB, 668, 204, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202024u));
        panel.paintEntireComponent (g, true);
        return image;
    };
    saveScreenshot (shot(), "lanes-module.png");

    // A setting lane with what the host did to it while the song played.
    panel.refreshTargets();
    ASSERT_FALSE (panel.targets.empty());
    panel.onLaneMenuResult (3);   // "Gain"
    auto* param = panel.selectedTarget();
    ASSERT_NE (param, nullptr);
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param);
    ASSERT_NE (hosted, nullptr);
    auto& line = panel.touchedValues[hosted->getParameterID()];
    for (int k = 0; k < 8 * 22; ++k)
        if (k < 8 * 12 || k > 8 * 14)
            line[k] = 0.5f + 0.3f * (float) std::sin (k * 0.05);
    saveScreenshot (shot(), "lanes-setting.png");
    rig.host.setLookAndFeel (nullptr);
}

// Further AUTOMATION cards: the bands they start on, their reuse, their band combo, the
// song's order and bands saved and brought back; the module-band table the audio reads;
// the settings each card's lanes popup offers.

#include "LanesRig.h"

#include "editor/modules/ModuleAutomationTargets.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
    juce::String idOf (juce::AudioProcessorParameter* p)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            return withId->paramID;
        return {};
    }

    /** The strip with AUTOMATION placed, bands used and one selected. */
    void song (LanesRig& rig, std::vector<int> used, int selected)
    {
        for (int b : used)
            rig.setBand (b, "used", 1.0f);
        rig.select (selected);
        rig.place ({ 6 });
    }
}

TEST (AutomationCopies, NewCardsTakeFreeUsedBandsAndRemovedOnesComeBack)
{
    LanesRig rig;
    song (rig, { 0, 3, 4 }, 3);
    auto& strip = rig.strip->devicePanel;

    strip.addModule (6);   // AUTOMATION again: a copy
    ASSERT_TRUE (strip.containsModule (16));
    auto* first = rig.strip->automationCopies.findById (16);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->band, 0) << "the selected band is the built-in card's";
    strip.addModule (6);
    auto* second = rig.strip->automationCopies.findById (17);
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->band, 4);
    EXPECT_EQ (strip.catalogue[16].title, "AUTOMATION");
    EXPECT_EQ (strip.catalogue[16].width, 250);
    EXPECT_FALSE (strip.catalogue[16].offered);

    // Its controls drive its own band.
    EXPECT_EQ (idOf (first->rate.param), bandParamId (0, "lfo_rate"));
    EXPECT_EQ (idOf (second->depth.param), bandParamId (4, "lfo_depth"));

    // Removing copy 16's card switches off band 0's movement only, and the next pick
    // reuses that copy.
    rig.setBand (0, "lfo", 1.0f);
    rig.setBand (3, "lfo", 1.0f);
    rig.setBand (4, "lfo", 1.0f);
    strip.onModuleRemoved (16);
    EXPECT_LT (rig.plain (bandParamId (0, "lfo")), 0.5f);
    EXPECT_GT (rig.plain (bandParamId (3, "lfo")), 0.5f);
    EXPECT_GT (rig.plain (bandParamId (4, "lfo")), 0.5f);

    rig.place ({});
    auto order = strip.placedModules();
    order.erase (std::find (order.begin(), order.end(), 16));
    juce::StringArray on;
    for (int id : order)
        on.add (juce::String (id));
    strip.restoreLayout (on.joinIntoString (",") + "|2,3,4,5,7,8,9,10,13,14,16");
    ASSERT_FALSE (strip.containsModule (16));
    strip.addModule (6);
    EXPECT_TRUE (strip.containsModule (16));
    EXPECT_EQ (strip.catalogue.size(), 18u) << "no id 18 is made";
    EXPECT_EQ (rig.strip->automationCopies.all().size(), 2u);
}

TEST (AutomationCopies, BandComboRebindsAndWritesTheSong)
{
    LanesRig rig;
    song (rig, { 0, 3, 4 }, 3);
    rig.strip->devicePanel.addModule (6);
    auto* copy = rig.strip->automationCopies.findById (16);
    ASSERT_NE (copy, nullptr);
    rig.frame();   // the combo offers the used bands and its own
    ASSERT_EQ (copy->bandCombo.getNumItems(), 3);
    EXPECT_EQ (copy->bandCombo.getItemText (2), "Band 5");
    EXPECT_EQ (copy->bandCombo.getSelectedId(), 1);

    copy->bandCombo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (copy->band, 4);
    EXPECT_EQ (idOf (copy->rate.param), bandParamId (4, "lfo_rate"));
    EXPECT_EQ (rig.state ("advInstBands"), "4");
    EXPECT_TRUE (rig.state ("advLayoutInst").contains (",16|") || rig.state ("advLayoutInst").contains (",16,"));

    // While its band is not moving, its controls wait dimmed but its switch is live.
    rig.frame();
    EXPECT_TRUE (copy->automationSwitch.isEnabled());
    EXPECT_FALSE (copy->depth.isEnabled());
    rig.setBand (4, "lfo", 1.0f);
    rig.frame();
    EXPECT_TRUE (copy->depth.isEnabled());
}

TEST (AutomationCopies, SavedOrderAndBandsComeBack)
{
    struct Case { const char* layout; const char* bands; std::vector<int> expectBands; bool defaultOrder; };
    const Case cases[] = {
        { "11,12,0,15,1,6,16,17|2,3,4,5,7,8,9,10,13,14", "4,7", { 4, 7 }, false },
        { "11,12,0,15,1,6,16,17|2,3,4,5,7,8,9,10,13,14", "150", { 99, 0 }, false },   // clamped, the missing one chosen
        { "", "4,7", {}, true },
    };
    for (const auto& k : cases)
    {
        LanesRig rig ([&] (LanesRig& r) {
            r.processor->parameters.state.setProperty ("advLayoutInst", k.layout, nullptr);
            r.processor->parameters.state.setProperty ("advInstBands", k.bands, nullptr);
        });
        const auto& copies = rig.strip->automationCopies.all();
        ASSERT_EQ (copies.size(), k.expectBands.size()) << k.layout;
        for (size_t i = 0; i < copies.size(); ++i)
        {
            EXPECT_EQ (copies[i]->moduleId, 16 + (int) i);
            EXPECT_EQ (copies[i]->band, k.expectBands[i]);
        }
        if (k.defaultOrder)
            EXPECT_EQ (rig.strip->devicePanel.placedModules(), (std::vector<int> { 11, 12, 0, 15, 1 }));
        else
            EXPECT_EQ (rig.strip->devicePanel.layoutString(), k.layout);
    }

    // What is saved reads back the same.
    LanesRig rig;
    song (rig, { 2, 5 }, 2);
    rig.strip->devicePanel.addModule (6);
    rig.strip->saveModuleLayout();
    EXPECT_EQ (rig.state ("advInstBands"), "5");
}

TEST (AutomationCopies, AtMostAHundred)
{
    LanesRig rig;
    song (rig, { 1 }, 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_GE (rig.strip->buildAutomationModule (6, true), 16);
    EXPECT_EQ (rig.strip->buildAutomationModule (6, true), -1);
    EXPECT_EQ (rig.strip->buildAutomationModule (6, false), 16) << "an unplaced copy is still handed out";
    EXPECT_EQ (rig.strip->buildAutomationModule (5, false), -1);
}

// A song loaded while the strip is open brings its own order and copies, and the band
// table is written out again.
TEST (AutomationCopies, SongLoadedWithTheEditorOpenRestoresTheStrip)
{
    LanesRig rig;
    song (rig, { 2 }, 2);
    rig.frame();
    EXPECT_EQ (rig.state ("modAutoBands"), "6:2");

    juce::MemoryBlock saved;
    {
        LanesRig other;
        other.processor->parameters.state.setProperty ("advLayoutInst", "11,12,0,15,1,6,16|2,3,4,5,7,8,9,10,13,14", nullptr);
        other.processor->parameters.state.setProperty ("advInstBands", "7", nullptr);
        other.processor->parameters.state.setProperty ("modAutoBands", "6:1;16:7", nullptr);
        other.processor->getStateInformation (saved);
    }
    rig.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    rig.frame();
    EXPECT_TRUE (rig.strip->devicePanel.containsModule (16));
    ASSERT_NE (rig.strip->automationCopies.findById (16), nullptr);
    EXPECT_EQ (rig.strip->automationCopies.findById (16)->band, 7);
    EXPECT_EQ (rig.strip->devicePanel.layoutString(), "11,12,0,15,1,6,16|2,3,4,5,7,8,9,10,13,14");
    // The next change of the order writes the loaded song's order, not the old one.
    rig.strip->saveModuleLayout();
    EXPECT_EQ (rig.state ("advLayoutInst"), "11,12,0,15,1,6,16|2,3,4,5,7,8,9,10,13,14");
    EXPECT_EQ (rig.state ("advInstBands"), "7");
    EXPECT_EQ (rig.state ("modAutoBands"), "6:2;16:7") << "written again from the loaded table and this frame";
}

TEST (ModuleBandTable, FollowsTheCardsAndKeepsLastBands)
{
    LanesRig rig;
    song (rig, { 3, 4, 10 }, 4);
    rig.frame();
    EXPECT_EQ (rig.processor->modAutoBands[6].load(), 4);
    EXPECT_EQ (rig.state ("modAutoBands"), "6:4");

    rig.selected = -1;   // cleared selection keeps the entry
    rig.frame();
    EXPECT_EQ (rig.state ("modAutoBands"), "6:4");

    rig.select (3);
    rig.strip->devicePanel.addModule (6);   // copy 16 on band 4, the lowest free used one
    rig.frame();
    EXPECT_EQ (rig.state ("modAutoBands"), "6:3;16:4");

    // Removing the card keeps its entry.
    rig.strip->devicePanel.restoreLayout ("11,12,0,15,1,16|2,3,4,5,6,7,8,9,10,13,14");
    rig.select (4);
    rig.frame();
    EXPECT_EQ (rig.state ("modAutoBands"), "6:3;16:4");

    // Loaded text: only well-formed entries for ids 0..47 with bands 0..99 count.
    juce::MemoryBlock saved;
    {
        LanesRig other;
        other.processor->parameters.state.setProperty ("modAutoBands", "6:4;99:1;7:150;x;16:12", nullptr);
        other.processor->getStateInformation (saved);
    }
    auto fresh = std::make_unique<TAVIAudioProcessor>();
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    for (int id = 0; id < numModAutoLanes; ++id)
        EXPECT_EQ (fresh->modAutoBands[(size_t) id].load(), id == 6 ? 4 : id == 16 ? 12 : -1) << id;
}

TEST (ModuleAutomationTargets, EachCardOffersItsSettings)
{
    LanesRig rig;
    auto& c = rig.cards();
    const auto ids = [&] (int id) {
        juce::StringArray out;
        for (const auto& t : rig.strip->moduleAutomationTargets (id))
            out.add (t.name + "=" + idOf (t.parameter));
        return out.joinIntoString (" ");
    };
    juce::ignoreUnused (c);

    rig.select (2);
    EXPECT_EQ (ids (3), "Frequency=" + bandParamId (2, "freq") + " Gain=" + bandParamId (2, "gain") + " Q=" + bandParamId (2, "q"));
    rig.select (6);
    EXPECT_EQ (ids (3), "Frequency=" + bandParamId (6, "freq") + " Gain=" + bandParamId (6, "gain") + " Q=" + bandParamId (6, "q"));

    EXPECT_EQ (ids (2), "");
    EXPECT_EQ (ids (7), "");
    EXPECT_EQ (ids (5), "Bypass=bypass");
    EXPECT_EQ (ids (99), "") << "no copy with that id";
    EXPECT_TRUE (ids (8).endsWith ("Low=res_lo High=res_hi On=res_on"));
    EXPECT_TRUE (ids (11).startsWith ("Low=env_lo High=env_hi Attack="));

    // The widener: global, then the current band's, the bass pair global in both.
    const auto widener = [&] { return rig.strip->moduleAutomationTargets (14); };
    auto global = widener();
    ASSERT_EQ (global.size(), 11u);
    EXPECT_EQ (global[0].name, "Width");
    EXPECT_EQ (idOf (global[0].parameter), "wd_width");
    rig.set ("wd_mode", 1.0f);
    rig.frame();
    auto bands = widener();
    ASSERT_EQ (bands.size(), 11u);
    EXPECT_NE (idOf (bands[0].parameter), "wd_width");
    EXPECT_TRUE (idOf (bands[0].parameter).startsWith ("b7_")) << idOf (bands[0].parameter);
    EXPECT_EQ (idOf (bands[9].parameter), idOf (global[9].parameter));
    EXPECT_EQ (idOf (bands[10].parameter), idOf (global[10].parameter));

    // A copy's list follows its own band.
    rig.setBand (1, "used", 1.0f);
    rig.place ({ 6 });
    rig.strip->devicePanel.addModule (6);
    auto* copy = rig.strip->automationCopies.findById (16);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (ids (16), "Rate=" + bandParamId (copy->band, "lfo_rate") + " Depth=" + bandParamId (copy->band, "lfo_depth"));
    EXPECT_NE (copy->band, 6);
}

// The module strip in the editor: its place by edition, the catalogue built once, what a
// removal switches off (as host gestures, one undo step), the order written into the song
// and the appearance file and read back by a reopened editor and a reloaded song, the
// picker hidden with the strip, the roll cover, the INSTANCES panel's small parts.

#include "editor/support/EditorFixture.h"
#include "parameters/ParameterLayout.h"
#include "processor/AppearanceSettings.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    DevicePanel& stripOf (EditorFixture& f) { return f.editor->moduleStrip.devicePanel; }

    /** A press and release on a card's close button, the card scrolled into view first. */
    void pressClose (DevicePanel& s, int id)
    {
        for (int i = 0; i < 60; ++i)   // a second of frames: a new card's add slot has glided on
            s.tick (0.016f);
        const auto& spec = s.catalogue[(size_t) id];
        s.scrollTo (spec.x - 100.0f, false);
        const juce::Point<float> p { (float) (spec.width + juce::roundToInt (spec.x - s.drawnScroll) - 45) + 10.0f,
                                     (float) s.cardTop + 12.0f };
        ASSERT_EQ (s.closeButtonAt (p), id);
        s.mouseDown (editortest::mouseEvent (s, p));
        s.mouseUp (editortest::mouseEvent (s, p));
    }

    /** Header drag of one card to another card's place. */
    void dragHeader (DevicePanel& s, int id, float toContentX)
    {
        const juce::Point<float> grab { s.catalogue[(size_t) id].x - s.drawnScroll + 30.0f, (float) s.cardTop + 10.0f };
        editortest::drag (s, grab, { toContentX - s.drawnScroll + 30.0f, grab.y }, 6);
    }

    bool isOn (EditorFixture& f, const juce::String& id)
    {
        return f.processor->parameters.getParameter (id)->getValue() > 0.5f;
    }

    juce::String appearanceLayout()
    {
        juce::PropertiesFile::Options o;
        juce::PropertiesFile file (appearanceSettingsFile(), o);
        return file.getValue ("advLayout2");
    }
}

TEST (ModuleStripLayout, PlacedBelowTheContentByEditionAndBuiltOnce)
{
    for (int edition : { 1, 0 })
    {
        EditorFixture f (edition);
        auto& s = stripOf (f);
        const int top = edition == 0 ? 490 : 460;
        EXPECT_EQ (s.getBounds(), juce::Rectangle<int> (0, top, 980, 158)) << edition;
        EXPECT_EQ (s.catalogue.size(), 16u);
        EXPECT_EQ (s.placedModules(), (std::vector<int> { 11, 12, 0, 15, 1 }));
        EXPECT_FLOAT_EQ (s.backdropOriginY, (float) (top - 460));
        EXPECT_EQ (f.editor->moduleStrip.catalogueBuilds(), 1);
        if (edition == 0)
            editortest::saveScreenshot (editortest::renderEntire (s), "strip-ed0.png");
    }

    // Two resizes: one catalogue, the cards follow the new width.
    EditorFixture f (1);
    auto& s = stripOf (f);
    f.editor->setSize (1200, 618);
    f.editor->setSize (1100, 618);
    EXPECT_EQ (f.editor->moduleStrip.catalogueBuilds(), 1);
    EXPECT_EQ (s.visibleWidth, 1100);
    EXPECT_EQ (s.row.getWidth(), 1100);
    EXPECT_FLOAT_EQ (s.maxScroll(), 30.0f);
    EXPECT_EQ (f.editor->moduleStrip.rollCover.getParentComponent(), f.editor.get());
}

TEST (ModuleStripLayout, RemovalSwitchesItsModuleOffOneGestureEach)
{
    EditorFixture f (1);
    auto& s = stripOf (f);
    GestureRecorder rec (*f.processor);

    // UNMASK: "mask_on" off as one gesture; removed again while off, nothing.
    f.setParameter ("mask_on", 1.0f);
    s.addModule (9);
    rec.clear();
    pressClose (s, 9);
    EXPECT_EQ (rec.writeOrder(), juce::StringArray { "mask_on" });
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (rec.balanced() && rec.valuesInsideGestures());
    EXPECT_FALSE (isOn (f, "mask_on"));
    s.addModule (9);
    rec.clear();
    pressClose (s, 9);
    EXPECT_TRUE (rec.events().empty());

    // TONAL / TRANSIENT: its three switches in order.
    for (const char* id : { "tt_on", "tt_solo_t", "tt_solo_n" })
        f.setParameter (id, 1.0f);
    s.addModule (10);
    rec.clear();
    pressClose (s, 10);
    EXPECT_EQ (rec.writeOrder(), (juce::StringArray { "tt_on", "tt_solo_t", "tt_solo_n" }));
    EXPECT_EQ (rec.count (GestureRecorder::Kind::begin), 3);

    // AUTOMATION and SATURATION: every band's switch that is on, and one Ctrl+Z brings
    // them all back.
    struct Case { int module; const char* suffix; };
    for (const auto& c : { Case { 6, "lfo" }, Case { 13, "sat_on" } })
    {
        f.setParameter (bandParamId (0, c.suffix), 1.0f);
        f.setParameter (bandParamId (4, c.suffix), 1.0f);
        s.addModule (c.module);
        f.processor->history.commitPending (true);
        rec.clear();
        pressClose (s, c.module);
        EXPECT_EQ (rec.writeOrder(), (juce::StringArray { bandParamId (0, c.suffix), bandParamId (4, c.suffix) })) << c.suffix;
        EXPECT_TRUE (rec.balanced());
        EXPECT_TRUE (f.processor->history.handleUndoKey (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
        EXPECT_TRUE (isOn (f, bandParamId (0, c.suffix)) && isOn (f, bandParamId (4, c.suffix))) << c.suffix;
    }

    // PHASE: the phase view off first (the song's "phaseView"), then its two switches.
    auto& host = f.editor->moduleStrip;
    editortest::pressButton (host.phaseShiftToggle);
    ASSERT_TRUE ((bool) f.processor->parameters.state.getProperty ("phaseView"));
    f.setParameter ("phase_inv", 1.0f);
    f.setParameter ("ph_mode", 1.0f);
    s.addModule (2);
    rec.clear();
    size_t eventsWhenViewWentOff = 99;
    auto shown = host.onPhaseShiftToggled;
    host.onPhaseShiftToggled = [&] (bool on) { eventsWhenViewWentOff = rec.events().size(); shown (on); };
    pressClose (s, 2);
    EXPECT_EQ (eventsWhenViewWentOff, 0u);
    EXPECT_FALSE ((bool) f.processor->parameters.state.getProperty ("phaseView"));
    EXPECT_FALSE (host.phaseShiftToggle.getToggleState());
    EXPECT_EQ (rec.writeOrder(), (juce::StringArray { "phase_inv", "ph_mode" }));
    EXPECT_FALSE (isOn (f, "phase_inv") || isOn (f, "ph_mode"));
}

TEST (ModuleStripLayout, TheOrderGoesIntoTheSongAndTheAppearanceFileAndComesBack)
{
    EditorFixture f (1);
    auto& s = stripOf (f);
    auto& state = f.processor->parameters.state;

    s.addModule (6);
    const juce::String added = "11,12,0,15,1,6|2,3,4,5,7,8,9,10,13,14";
    EXPECT_EQ (state["advLayout2"].toString(), added);
    EXPECT_EQ (state["advLayoutInst"].toString(), added);
    EXPECT_EQ (appearanceLayout(), added);

    // A reorder by dragging TARGET to the front.
    dragHeader (s, 12, 0.0f);
    const juce::String reordered = "12,11,0,15,1,6|2,3,4,5,7,8,9,10,13,14";
    EXPECT_EQ (s.layoutString(), reordered);
    EXPECT_EQ (state["advLayout2"].toString(), reordered);
    EXPECT_EQ (state["advLayoutInst"].toString(), reordered);
    EXPECT_EQ (appearanceLayout(), reordered);

    // A reopened editor shows the same order.
    f.editor.reset();
    f.openEditor (false);
    EXPECT_EQ (stripOf (f).layoutString(), reordered);
    EXPECT_FLOAT_EQ (stripOf (f).catalogue[11].x, 190.0f);   // at its slot at once

    // So does the song loaded into another processor.
    juce::MemoryBlock chunk;
    f.processor->getStateInformation (chunk);
    f.editor.reset();
    f.processor = std::make_unique<TAVIAudioProcessor>();
    f.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
    f.openEditor (false);
    EXPECT_EQ (stripOf (f).layoutString(), reordered);
}

TEST (ModuleStripLayout, TheAddSlotOpensThePickerAndAHiddenStripHidesIt)
{
    EditorFixture f (1);
    auto& host = f.editor->moduleStrip;
    auto& s = host.devicePanel;
    s.scrollTo (s.maxScroll(), false);
    const juce::Point<float> slot { s.addSlotX - s.drawnScroll + 40.0f, 60.0f };
    s.mouseDown (editortest::mouseEvent (s, slot));
    s.mouseUp (editortest::mouseEvent (s, slot));
    ASSERT_TRUE (host.modulePicker.isVisible());
    EXPECT_EQ (host.modulePicker.getBounds(), f.editor->getLocalBounds());
    EXPECT_FLOAT_EQ (host.modulePicker.rowTop, 266.0f);

    // A card picked, then the strip hidden before it lands: the picker goes, nothing is added.
    auto& p = host.modulePicker;
    p.tick (0.3f);
    p.confirm (0);
    s.setVisible (false);
    host.tickPicker (0.5f);
    EXPECT_FALSE (p.isVisible());
    EXPECT_FALSE (s.addSlotHovered);
    EXPECT_EQ (s.placedModules().size(), 5u);
}

TEST (RollCover, CoversTheUnrevealedLowerStrip)
{
    struct Case { int edition, reveal; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { 1, 0, { 0, 460, 980, 158 } }, { 1, 80, { 0, 540, 980, 78 } }, { 1, -5, { 0, 460, 980, 158 } },
        { 0, 0, { 0, 490, 980, 158 } }, { 0, 80, { 0, 570, 980, 78 } }, { 0, -5, { 0, 490, 980, 158 } },
    };
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    for (const auto& c : cases)
    {
        juce::Component host;
        ModuleStripHost strip ({ *processor, nullptr, c.edition });
        strip.buildModuleControls (host);
        const int content = c.edition == 0 ? 490 : 460;
        strip.placeRollCover (c.reveal, 980, content + 158, content);
        EXPECT_TRUE (strip.rollCover.isVisible()) << c.edition << " " << c.reveal;
        EXPECT_EQ (strip.rollCover.getBounds(), c.bounds) << c.edition << " " << c.reveal;
        EXPECT_EQ (strip.rollCover.getBounds().getBottom(), c.edition == 0 ? 648 : 618);
        EXPECT_EQ (host.getIndexOfChildComponent (&strip.rollCover), host.getNumChildComponents() - 1);   // on top

        strip.placeRollCover (158, 980, content + 158, content);
        EXPECT_FALSE (strip.rollCover.isVisible());
        strip.placeRollCover (0, 980, content, content);   // no taller than the content
        EXPECT_FALSE (strip.rollCover.isVisible());
    }

    EXPECT_FLOAT_EQ (smootherStep (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (smootherStep (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (smootherStep (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (smootherStep (-2.0f), 0.0f);
    EXPECT_FLOAT_EQ (smootherStep (3.0f), 1.0f);
    EXPECT_LT (smootherStep (0.01f), 1e-5f);          // flat at both ends
    EXPECT_GT (smootherStep (0.99f), 1.0f - 1e-5f);
    EXPECT_FALSE (rollInsideEnabled (true));          // never in the rack-only layout
}

TEST (InstancePanelParts, CardAreasAndTheAddUnitAction)
{
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    InstancePanel panel (*processor);
    EXPECT_FLOAT_EQ (panel.firstCardX, 4.0f);
    EXPECT_FLOAT_EQ (panel.secondCardX, 445.0f);
    EXPECT_FLOAT_EQ (panel.scroll, 0.0f);
    EXPECT_FLOAT_EQ (panel.targetScroll, 0.0f);
    EXPECT_EQ (panel.shownScreen, -1);
    EXPECT_FALSE (panel.onOpen || panel.onAddUnit || panel.thumbSource);
    panel.setSize (980, 90);
    EXPECT_EQ (panel.cardRepaintArea (0), juce::Rectangle<int> (1, 5, 435, 78));
    EXPECT_EQ (panel.cardRepaintArea (2), juce::Rectangle<int> (883, 5, 435, 78));
    EXPECT_TRUE (panel.cardRepaintArea (3).isEmpty());   // beyond the panel
    panel.scroll = 500.0f;
    EXPECT_EQ (panel.cardRepaintArea (2), juce::Rectangle<int> (383, 5, 435, 78));
    EXPECT_TRUE (panel.cardRepaintArea (0).isEmpty());
    panel.scroll = 0.0f;

    std::vector<int> opened;
    panel.onOpen = [&] (int bay) { opened.push_back (bay); };
    panel.addUnit (2);
    EXPECT_EQ (opened, std::vector<int> { 0 });
    while (processor->bayOperations.addInstance (1) >= 0) {}
    panel.addUnit (1);   // a full rack: nothing
    EXPECT_EQ (opened, std::vector<int> { 0 });
}

// The settings menu: which tab each screen offers, the analyser rows, the colour and
// background rows, the rack actions, and when "appearance.settings" is written.

#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"
#include "parameters/ParameterLayout.h"
#include "processor/AppearanceSettings.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::PartProbe;

namespace
{
    /** A settings menu on its own, as the equaliser product builds it: the processor, a
        display and a rack for it to act on, and a screen kind the test sets. */
    struct LoneMenu
    {
        // Runs after the members below are built, so the rows can reach the processor, display and
        // rack.
        LoneMenu() { menu.setUpRows(); }

        // Members are built from top to bottom and destroyed in reverse. The menu comes last
        // because it is given the processor, display and rack, which must exist before it and
        // outlive it.
        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        EqDisplay eqDisplay { *processor };
        RackScreen rack { *processor };
        // Read through the lambda each time the menu asks, so a test can change the screen kind
        // without rebuilding the menu.
        int kind = 1;
        int sectionChanges = 0;
        SettingsMenu menu { { *processor, eqDisplay, rack, 1, [this] { return kind; } } };
    };
}

// Walks the 12 pairs of screen kind and asked tab on one menu, so each step starts from the tab
// the step before left open.
TEST (SettingsMenu, TabsByScreenKind)
{
    LoneMenu m;
    m.menu.onSectionChanged = [&m] { ++m.sectionChanges; };
    auto& menu = m.menu;
    // screen kind x asked tab -> the tab that opens
    const int expected[3][4] = {
        { 0, 0, 0, 0 },   // home page: SETTINGS only
        { 0, 1, 2, 0 },   // equaliser screen
        { 0, 0, 0, 3 },   // rack: APPEARANCE falls back to SETTINGS
    };
    for (int kind = 0; kind < 3; ++kind)
        for (int tab = 0; tab < 4; ++tab)
        {
            m.kind = kind;
            // Both are read before the request, since a section change is counted only when the
            // open tab really differs. On the equaliser, tab 3 after tab 2 falls back to 0 and
            // counts one; on the rack, tab 1 after tab 0 stays at 0 and counts none.
            const int before = menu.menuTab(), changes = m.sectionChanges;
            menu.selectMenuTab (tab);
            EXPECT_EQ (menu.menuTab(), expected[kind][tab]) << "kind " << kind << " tab " << tab;
            EXPECT_EQ (m.sectionChanges, changes + (menu.menuTab() != before ? 1 : 0));   // a new section asks for a layout
            EXPECT_EQ (menu.keybindList.isVisible(), menu.menuTab() == 2);
            EXPECT_EQ (menu.swatchRow.isVisible(), menu.menuTab() == 1);
            EXPECT_EQ (menu.allInButton.isVisible(), menu.menuTab() == 3);
            // The SETTINGS tab opens for the three kinds, but the speed row belongs to the
            // equaliser, so the tab alone does not decide.
            EXPECT_EQ (menu.speedBox.isVisible(), menu.menuTab() == 0 && kind == 1);
            EXPECT_EQ (menu.settingsTab.getToggleState(), menu.menuTab() == 0);
            EXPECT_FALSE (menu.smallButton.isVisible());   // no SIZE row in this edition
        }
}

TEST (SettingsMenu, AloneItsRowsWriteTheSongStateTheDisplayAndTheRack)
{
    LoneMenu m;
    auto& state = m.processor->parameters.state;
    // The analyser starts switched on, so one press turns it off. The song state and the
    // processor's own flag are both checked, as either could change without the other.
    editortest::pressButton (m.menu.analyzerToggle);
    EXPECT_FALSE ((bool) state.getProperty ("anaOn"));
    EXPECT_FALSE (m.processor->analysis.analyserOn.load());
    // The synchronous notification runs the handler before the call returns; no message loop is
    // needed before the checks.
    m.menu.sourceBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE ((bool) state.getProperty ("anaPre"));
    EXPECT_TRUE (m.processor->analysis.analyserPre.load());
    // The slider counts in percent and the display in fractions: 25 becomes 0.25.
    m.menu.opacitySlider.setValue (25.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (m.eqDisplay.backdropAmount, 0.25f);

    // The rack section sets the rack it was given.
    ASSERT_TRUE (m.rack.nameplateSpectrum);
    // One press has to reach two places, the rack on screen and the stored property.
    editortest::pressButton (m.menu.rackVisualizerToggle);
    EXPECT_FALSE (m.rack.nameplateSpectrum);
    EXPECT_FALSE ((bool) state.getProperty ("rackVis"));

    // The size buttons hand the index on; the toggles show what they are told.
    int chosen = -1;
    // The -1 matches no button, so the 2 that follows can only have come through the callback.
    m.menu.onWindowSizeChosen = [&chosen] (int i) { chosen = i; };
    editortest::pressButton (m.menu.largeButton);
    EXPECT_EQ (chosen, 2);
    m.menu.showWindowSize (0);
    EXPECT_TRUE (m.menu.smallButton.getToggleState());
    EXPECT_FALSE (m.menu.largeButton.getToggleState());
}

TEST (SettingsMenu, SizeRowOutsideTheEqualiserEdition)
{
    EditorFixture f (0);
    f.editor->showScreen (-1);
    // The same screen kind as in the tests where the row is hidden, so what makes the SIZE row
    // appear here is the edition.
    ASSERT_EQ (f.editor->screens.screenKind(), 1);
    f.editor->settingsMenu.selectMenuTab (0);
    EXPECT_TRUE (f.editor->settingsMenu.largeButton.isVisible());
    EXPECT_TRUE (f.editor->settingsMenu.sizeLabel.isVisible());
}

TEST (SettingsMenu, SpeedStartsLiveWhenUnsetOrOutOfRange)
{
    // A void var leaves the property unset and 7 is out of range; both must end on Live, which the
    // analyser holds as 3.
    for (const juce::var& stored : { juce::var(), juce::var (7) })
    {
        EditorFixture f (1, false, [stored] (TAVIAudioProcessor& p) {
            if (! stored.isVoid()) p.parameters.state.setProperty ("anaSpeed2", stored, nullptr);
        });
        EXPECT_EQ (f.editor->settingsMenu.speedBox.getText(), juce::String ("Live"));
        EXPECT_EQ (f.editor->eqDisplay.analyser().analyzerSpeed, 3);
    }
    EditorFixture f (1);
    // The stored value is one less than the box's id, because a JUCE ComboBox keeps id 0 for
    // "nothing selected": id 2 is stored as 1.
    f.editor->settingsMenu.speedBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) f.processor->parameters.state.getProperty ("anaSpeed2"), 1);
}

TEST (SettingsMenu, ValuesOffEndsHoveredAndDraggedCells)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& d = e.eqDisplay;
    // Sets a hovered cell and a dragged cell by hand, as if the mouse were on the read-outs when
    // they are switched off.
    d.input().hoverValueKind = 1; d.input().hoverValueBand = 2; d.input().valueDragKind = 0; d.input().valueDragBand = 2;
    editortest::pressButton (e.settingsMenu.readoutToggle);
    EXPECT_FALSE ((bool) f.processor->parameters.state.getProperty ("readoutOn"));
    // Kind and band must both return to -1, for the hover and for the drag, or the display would
    // keep acting on a cell that is no longer shown.
    EXPECT_EQ (d.input().hoverValueKind, -1);
    EXPECT_EQ (d.input().hoverValueBand, -1);
    EXPECT_EQ (d.input().valueDragKind, -1);
    EXPECT_EQ (d.input().valueDragBand, -1);
    EXPECT_EQ (e.settingsMenu.readoutToggle.getButtonText(), juce::String ("Off"));
}

TEST (SettingsMenu, ColourSlidersAndSwatches)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& p = *f.processor;

    // Syncing from the stored colour stores nothing.
    p.specColA.store (0xff5fe0d0);
    // Cleared by hand so that a flag seen after the tab opens could only come from the syncing
    // itself.
    PartProbe::appearanceDirty (e.settingsMenu) = false;
    ASSERT_EQ (e.screens.screenKind(), 1);
    e.settingsMenu.selectMenuTab (1);
    EXPECT_FALSE (e.settingsMenu.appearanceDirty());
    EXPECT_EQ (p.specColA.load(), 0xff5fe0d0u);
    // JUCE gives hue from 0 to 1 and the slider uses degrees; this colour lies at about 172.6.
    EXPECT_NEAR (e.settingsMenu.hueSlider.getValue(), juce::Colour (0xff5fe0d0).getHue() * 360.0, 1e-3);
    EXPECT_EQ (e.settingsMenu.swatchRow.currentColour.getARGB(), 0xff5fe0d0u);

    // Moving a slider stores the colour.
    e.settingsMenu.saturationSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_TRUE (e.settingsMenu.appearanceDirty());
    const auto grey = juce::Colour (p.specColA.load());
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getAlpha(), 255);
    // The property holds the colour as a signed int. With alpha 255 the top bit is set and the
    // number is negative, so both sides are compared as int.
    EXPECT_EQ ((int) p.parameters.state.getProperty ("specColA"), (int) grey.getARGB());

    // A swatch click stores its colour and moves the sliders to it.
    PartProbe::appearanceDirty (e.settingsMenu) = false;
    // Ten swatches over 200 pixels are 20 wide each, so the click at x = 195 lands in the last
    // one, index 9.
    e.settingsMenu.swatchRow.setBounds (0, 0, 200, 22);
    editortest::click (e.settingsMenu.swatchRow, { 195.0f, 10.0f });
    EXPECT_EQ (p.specColA.load(), 0xffb48affu);
    EXPECT_TRUE (e.settingsMenu.appearanceDirty());
    // The blue channel of this colour is 255, so the brightness slider has to stand at 100.
    EXPECT_NEAR (e.settingsMenu.brightnessSlider.getValue(), juce::Colour (0xffb48aff).getBrightness() * 100.0, 1e-3);
}

TEST (SwatchRow, PicksAndMarks)
{
    SwatchRow row;
    row.setBounds (0, 0, 300, 20);
    struct Case { float x; int swatch; };
    // At width 300 each swatch is 30 wide: 29 is still swatch 0 and 31 is swatch 1. Positions
    // outside the row are clamped to the first or last swatch.
    for (const auto& c : { Case { -40.0f, 0 }, Case { 29.0f, 0 }, Case { 31.0f, 1 }, Case { 299.0f, 9 }, Case { 500.0f, 9 } })
        EXPECT_EQ (row.swatchAt (c.x), c.swatch) << c.x;

    const juce::Colour s (0xff808080);
    // The three channel differences are added up and the sum must stay below 24: 24 no longer
    // matches, 23 does.
    EXPECT_FALSE (SwatchRow::matches (s, juce::Colour (0xff888888)));   // 8 + 8 + 8
    EXPECT_TRUE (SwatchRow::matches (s, juce::Colour (0x00878888)));    // 7 + 8 + 8, alpha ignored

    juce::Colour picked;
    row.onPick = [&] (juce::Colour c) { picked = c; };
    // 45 / 30 gives swatch 1, whose colour goes to onPick.
    editortest::click (row, { 45.0f, 10.0f });
    EXPECT_EQ (picked.getARGB(), 0xffb4b4bcu);
    EXPECT_EQ (row.currentColour.getARGB(), 0u);   // the owner sets it
}

TEST (SettingsMenu, OpacityAndClear)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& state = f.processor->parameters.state;
    // Both ends of the slider; 0 must be stored as a real value and not be taken for a missing
    // one.
    for (const double v : { 100.0, 0.0 })
    {
        e.settingsMenu.opacitySlider.setValue (v, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (e.eqDisplay.backdropAmount, (float) (v / 100.0));
        EXPECT_DOUBLE_EQ ((double) state.getProperty ("bgOpacity"), v / 100.0);
    }

    // Builds a loaded video by hand, with path, flag, mode and frame, so that no media file has to
    // be opened.
    state.setProperty ("bgPath", "/somewhere/clip.mp4", nullptr);
    state.setProperty ("bgVideo", true, nullptr);
    PartProbe::mediaMode (e.eqDisplay.backgroundMedia) = BackgroundMedia::video;
    juce::Image frame (juce::Image::RGB, 4, 4, true);
    e.eqDisplay.backgroundMedia.setFrame (frame);
    PartProbe::appearanceDirty (e.settingsMenu) = false;
    editortest::pressButton (e.settingsMenu.clearBackgroundButton);
    EXPECT_EQ (state.getProperty ("bgPath").toString(), juce::String());
    // Clearing leaves this flag as it was, so it does not tell whether a background is loaded; the
    // mode and the frame do.
    EXPECT_TRUE ((bool) state.getProperty ("bgVideo"));
    EXPECT_EQ (e.eqDisplay.backgroundMedia.mode(), BackgroundMedia::none);
    EXPECT_FALSE (e.eqDisplay.backgroundMedia.currentFrame().isValid());
    EXPECT_TRUE (e.settingsMenu.appearanceDirty());
}

TEST (SettingsMenu, AppearanceFileWaitsForTheMouseButton)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    const auto file = appearanceSettingsFile();
    // Removed first, so that the file's later existence proves a write by this test's timer calls.
    file.deleteFile();
    f.processor->specColA.store (0xff9fd6ff);
    PartProbe::appearanceDirty (e.settingsMenu) = true;

    // The fixture supplies the mouse state, here a left button held down as during a slider drag.
    f.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    e.timerCallback();
    EXPECT_FALSE (file.existsAsFile());
    // The flag must survive the skipped write, since it is what makes a later timer call try
    // again.
    EXPECT_TRUE (e.settingsMenu.appearanceDirty());

    f.modifiers = {};
    e.timerCallback();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (e.settingsMenu.appearanceDirty());
    EXPECT_TRUE (file.loadFileAsString().containsIgnoreCase ("specColA"));
}

// --- Rack actions ---------------------------------------------------------------------------

namespace
{
    // Maps the index in a recorded event to its parameter ID. A parameter without an ID gives an
    // empty string, which matches none of the bay IDs tested below.
    juce::String idOf (TAVIAudioProcessor& p, int index)
    {
        auto* q = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index]);
        return q != nullptr ? q->paramID : juce::String();
    }
}

TEST (SettingsMenu, RemoveAllAsksTwiceWithinThreeSeconds)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& p = *f.processor;

    // No unit: nothing asked, nothing removed.
    e.settingsMenu.removeAllUnits();
    EXPECT_EQ (e.settingsMenu.removeAllButton.getButtonText(), juce::String ("Remove all units"));
    // A deadline of 0 means that no question is open.
    EXPECT_EQ (e.settingsMenu.removeAllDeadline(), 0.0);

    // The call returns the bay where the module was placed, so comparing it with the asked bay
    // also proves that the insert worked.
    ASSERT_EQ (p.bayOperations.insertModuleWithDefaults (0, 2), 0);
    ASSERT_EQ (p.bayOperations.insertModuleWithDefaults (2, 11), 2);   // two units: bays 2 and 3
    p.parameters.state.setProperty ("rackBays", 4, nullptr);

    e.settingsMenu.removeAllUnits();
    EXPECT_EQ (e.settingsMenu.removeAllButton.getButtonText(), juce::String ("Click again to remove"));
    // The deadline is an absolute time on the fixture's clock, so the test can go just past it or
    // stop just short of it.
    EXPECT_DOUBLE_EQ (e.settingsMenu.removeAllDeadline(), f.clock.ms + 3000.0);

    // The window closes by itself after 3 s (the frame loop's check), and asks again.
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);
    f.tickFrames (1, 3001.0);
    EXPECT_EQ (e.settingsMenu.removeAllButton.getButtonText(), juce::String ("Remove all units"));
    EXPECT_EQ (e.settingsMenu.removeAllDeadline(), 0.0);
    // The module is still in its bay: letting the question run out must not count as a yes.
    EXPECT_EQ (p.bayOperations.findBayOwner (0), 0);

    e.settingsMenu.removeAllUnits();
    // Started after the first click, so that only the writes of the confirming one are recorded.
    editortest::GestureRecorder rec (p);
    // One millisecond inside the window. Only the clock moves and no frame runs, so the second
    // click itself has to compare the time.
    f.clock.advance (2999.0);
    e.settingsMenu.removeAllUnits();
    EXPECT_EQ (e.settingsMenu.removeAllButton.getButtonText(), juce::String ("Remove all units"));
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_EQ (p.bayOperations.findBayOwner (bay), -1) << bay;
    // An empty rack goes back to one shown bay, not to zero.
    EXPECT_EQ ((int) p.parameters.state.getProperty ("rackBays"), 1);

    // The two-unit module is cleared once, through its first bay; bay 3 is not touched.
    int typeBegins2 = 0;
    for (const auto& ev : rec.events())
    {
        const auto id = idOf (p, ev.index);
        // Bay 3 belongs to the module in bay 2; no event at all may name it, not even one that
        // changes nothing.
        EXPECT_FALSE (id.startsWith (bayParamId (3, ""))) << id;
        if (id == bayParamId (2, "type") && ev.kind == editortest::GestureRecorder::Kind::begin) ++typeBegins2;
    }
    EXPECT_EQ (typeBegins2, 1);
    EXPECT_TRUE (rec.balanced());
}

TEST (SettingsMenu, AllOutAndAllInTouchOnlyTheSwitches)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& p = *f.processor;
    ASSERT_EQ (p.bayOperations.insertModuleWithDefaults (0, 2), 0);
    ASSERT_EQ (p.bayOperations.insertModuleWithDefaults (1, 11), 1);
    p.parameters.state.setProperty ("rackBays", 3, nullptr);

    editortest::GestureRecorder rec (p);
    editortest::pressButton (e.settingsMenu.allOutButton);
    juce::StringArray expectedIds;
    // Just two writes are expected although three bays are filled: the second module covers bays 1
    // and 2 and is switched through bay 1.
    expectedIds.add (bayParamId (0, "on"));
    expectedIds.add (bayParamId (1, "on"));
    EXPECT_EQ (rec.writeOrder(), expectedIds);
    EXPECT_TRUE (rec.balanced());
    // Values are normalised to 0 to 1 here, so 0.5 separates off from on.
    EXPECT_LT (p.parameters.getParameter (bayParamId (0, "on"))->getValue(), 0.5f);
    EXPECT_EQ ((int) p.parameters.state.getProperty ("rackBays"), 3);
    // Bay 2 still belongs to the module in bay 1, so switching out did not remove anything.
    EXPECT_EQ (p.bayOperations.findBayOwner (2), 1);

    editortest::pressButton (e.settingsMenu.allInButton);
    EXPECT_GT (p.parameters.getParameter (bayParamId (1, "on"))->getValue(), 0.5f);
}

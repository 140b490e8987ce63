// The preset box through the real editor: the menu's items, ids and ticks, naming and
// saving under a unique name, deleting, opening the folder, applying (with the drawn
// filters), the changed mark and its tolerance, the current preset across editors, and
// pictures of the menu and the marked box.

#include "MenuTestSupport.h"

#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorFixture.h"
#include "parameters/ParameterLayout.h"
#include "editor/presets/CustomFilterPanel.h"
#include "editor/presets/PresetMenu.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/PresetApply.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    // Rows taken from this menu hold raw submenu pointers into it, so read them again after a
    // frame that rebuilds the menu.
    const juce::PopupMenu& menuOf (EditorFixture& f) { return *f.editor->header.presetBox.getRootMenu(); }

    /** A user preset file with band 1 used at the given frequency. */
    void writeUserPreset (TAVIAudioProcessor& p, const juce::String& name, float freq)
    {
        // PresetValues maps a parameter's ID to its normalised 0 to 1 value, so the frequency in
        // Hz has to go through convertTo0to1() first.
        PresetValues values;
        auto* used = p.parameters.getParameter (bandParamId (0, "used"));
        auto* f = p.parameters.getParameter (bandParamId (0, "freq"));
        values[used->getParameterID()] = 1.0f;
        values[f->getParameterID()] = f->convertTo0to1 (freq);
        EXPECT_TRUE (writePresetFile (name, values).existsAsFile()) << name;
    }

    // The files and the "preset" property are written by the callback handed to the fixture, so
    // the editor's own start-up has to find them. An empty stateProperty leaves the property
    // unset.
    std::unique_ptr<EditorFixture> editorWithPresets (std::vector<std::pair<juce::String, float>> presets,
                                                      const juce::String& stateProperty = {})
    {
        return std::make_unique<EditorFixture> (1, false, [presets, stateProperty] (TAVIAudioProcessor& p) {
            for (const auto& [name, freq] : presets)
                writeUserPreset (p, name, freq);
            if (stateProperty.isNotEmpty())
                p.parameters.state.setProperty ("preset", stateProperty, nullptr);
        });
    }

    // Position in the factory list, or -1. The menu id is 100 plus this, so callers rule out -1
    // first: 99 belongs to no item.
    int factoryIndex (EditorFixture& f, const juce::String& name)
    {
        for (size_t i = 0; i < f.editor->presetMenu.factoryPresets().size(); ++i)
            if (f.editor->presetMenu.factoryPresets()[i].name == name)
                return (int) i;
        return -1;
    }

    // Position in the user list, or -1; the menu id is 1000 plus this. The comparison minds case,
    // so "X 3" and "x 3" are told apart. The list is sorted, so look the index up again after a
    // save.
    int userIndex (EditorFixture& f, const juce::String& name)
    {
        for (size_t i = 0; i < f.editor->presetMenu.userPresets().size(); ++i)
            if (f.editor->presetMenu.userPresets()[i].name == name)
                return (int) i;
        return -1;
    }

    /** Menu item 1, the name typed, then Return (or another ending). */
    void saveAs (EditorFixture& f, const juce::String& typed, bool commit = true)
    {
        // Item 1 puts the text field in place of the box, and savePreset() ends the naming. With
        // commit false the typed name is dropped, as on Escape.
        f.editor->presetMenu.onPresetMenuResult (1);
        EXPECT_TRUE (f.editor->header.presetNameField.isVisible());
        EXPECT_FALSE (f.editor->header.presetBox.isVisible());
        f.editor->header.presetNameField.setText (typed, false);
        f.editor->presetMenu.savePreset (commit);
    }

    juce::String stateProperty (EditorFixture& f)
    {
        // The fallback gives a missing property a value of its own, which is how the delete test
        // sees that it is gone.
        return f.processor->parameters.state.getProperty ("preset", "(none)").toString();
    }

    float normalised (EditorFixture& f, const juce::String& id)
    {
        return f.processor->parameters.getParameter (id)->getValue();
    }

    void setNormalised (EditorFixture& f, const juce::String& id, float v)
    {
        f.processor->parameters.getParameter (id)->setValueNotifyingHost (v);
    }
}

// With no preset files and no "preset" property the menu has a fixed head of eight rows and then
// nine category submenus, 8 + 9 = 17. The count is asserted before the rows are indexed.
TEST (PresetMenu, ItemsWithNothingSavedAndNothingCurrent)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    EXPECT_EQ (e.header.presetBox.getText(), "Presets");
    const auto rows = menutest::rowsOf (menuOf (f));
    ASSERT_GE (rows.size(), 17u);

    struct Expect { const char* text; int id; bool enabled; };
    // An id of -1 here means that the id is not compared. The two titles carry no "#", so they are
    // plain disabled items and not JUCE section headers.
    const Expect head[] { { "Save preset...", 1, true }, { "Open preset folder", 3, true }, { "-", 0, true },
                          { "YOUR PRESETS", -1, false }, { "(none saved yet)", -1, false }, { "-", 0, true },
                          { "FACTORY", -1, false }, { "Init (flat)", 100, true } };
    for (size_t i = 0; i < std::size (head); ++i)
    {
        EXPECT_EQ (rows[i].text, juce::String (head[i].text)) << i;
        EXPECT_EQ (rows[i].enabled, head[i].enabled) << i;
        if (head[i].id >= 0)
            EXPECT_EQ (rows[i].id, head[i].id) << i;
    }

    // Nine category submenus in table order, 63 factory items in all, ids 100 + index.
    const auto& table = buildFactoryPresets();
    juce::StringArray categories;
    for (const auto& record : table)
        if (record.category.isNotEmpty())
            categories.addIfNotAlreadyThere (record.category);
    ASSERT_EQ (categories.size(), 9);
    ASSERT_EQ (rows.size(), std::size (head) + 9);
    // Starts at 1 for "Init (flat)", which sits in the main menu; the submenus have to bring the
    // other 62.
    int factoryItems = 1;
    for (int c = 0; c < 9; ++c)
    {
        const auto& r = rows[std::size (head) + (size_t) c];
        EXPECT_EQ (r.text, ">" + categories[c]);
        ASSERT_NE (r.subMenu, nullptr);
        for (const auto& item : menutest::rowsOf (*r.subMenu))
        {
            // Asserted before the subtraction, since an id under 100 would turn negative and
            // become a huge index in the cast to size_t.
            ASSERT_GE (item.id, 100);
            const auto& record = table[(size_t) (item.id - 100)];
            EXPECT_EQ (item.text, record.name);
            EXPECT_EQ (record.category, categories[c]);
            EXPECT_FALSE (item.ticked);
            ++factoryItems;
        }
    }
    EXPECT_EQ (factoryItems, 63);
    EXPECT_EQ ((int) table.size(), 63);
}

TEST (PresetMenu, UserPresetsSortedTheCurrentOneTickedAndDeletable)
{
    // Sorting without regard to case gives Alpha, beta, Gamma, while a plain character comparison
    // would put beta last. In the state, "U:" marks a user preset and "F:" a factory one.
    auto f = editorWithPresets ({ { "beta", 200.0f }, { "Alpha", 300.0f }, { "Gamma", 400.0f } }, "U:beta");
    auto& e = *f->editor;
    EXPECT_EQ (e.presetMenu.currentPresetName(), "beta");
    EXPECT_FALSE (e.presetMenu.currentPresetIsFactory());
    const auto rows = menutest::rowsOf (menuOf (*f));
    // A current user preset adds the delete row and pushes the rest down by one: folder at 2,
    // separator at 3, title at 4, presets at 5 to 7, separator at 8.
    EXPECT_EQ (rows[1].text, "Delete \"beta\"");
    EXPECT_EQ (rows[1].id, 2);
    EXPECT_EQ (rows[2].id, 3);
    EXPECT_EQ (rows[4].text, "YOUR PRESETS");
    const char* names[] { "Alpha", "beta", "Gamma" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rows[5 + (size_t) i].text, names[i]);
        EXPECT_EQ (rows[5 + (size_t) i].id, 1000 + i);
        EXPECT_EQ (rows[5 + (size_t) i].ticked, i == 1);
    }
    EXPECT_EQ (rows[8].text, "-");

    // Deleting: the file goes, the box shows "Presets" at once, the menu follows next frame.
    const auto file = presetFileFor ("beta");
    ASSERT_TRUE (file.existsAsFile());
    e.presetMenu.onPresetMenuResult (2);
    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (e.header.presetBox.getText(), "Presets");
    EXPECT_EQ (stateProperty (*f), "(none)");
    f->tickFrames (1, 11.0);
    EXPECT_EQ (menutest::textsOf (menuOf (*f)).joinIntoString ("|").upToFirstOccurrenceOf ("|-|FACTORY", false, false),
               "Save preset...|Open preset folder|-|YOUR PRESETS|Alpha|Gamma");
}

TEST (PresetMenu, AStateNameWithoutAnEntryIsDropped)
{
    auto f = editorWithPresets ({ { "Alpha", 300.0f } }, "U:Gone");
    EXPECT_TRUE (f->editor->presetMenu.currentPresetName().isEmpty());
    EXPECT_EQ (f->editor->header.presetBox.getText(), "Presets");
    // A factory name needs no file. It stays current although the bands do not match it, since the
    // property holds a name and no values; the comparison then adds the mark.
    auto g = editorWithPresets ({}, "F:Kick Punch");
    EXPECT_EQ (g->editor->presetMenu.currentPresetName(), "Kick Punch");
    EXPECT_TRUE (g->editor->presetMenu.currentPresetIsFactory());
    EXPECT_EQ (g->editor->header.presetBox.getText(), "Kick Punch *");   // the bands are flat, not the preset
}

TEST (PresetMenu, SavingPicksAFreeNameAndMakesItCurrent)
{
    // "X" and "X 2" are both taken, so the typed name, trimmed of its spaces and tab to "X", has
    // to come out as "X 3".
    auto f = editorWithPresets ({ { "X", 300.0f }, { "X 2", 400.0f } });
    auto& e = *f->editor;
    f->setParameter (bandParamId (4, "used"), 1.0f);
    f->setParameter (bandParamId (4, "gain"), 5.0f);
    saveAs (*f, "  X \t");
    EXPECT_FALSE (e.header.presetNameField.isVisible());
    EXPECT_TRUE (e.header.presetBox.isVisible());
    ASSERT_TRUE (presetFileFor ("X 3").existsAsFile());
    EXPECT_EQ (e.presetMenu.currentPresetName(), "X 3");
    EXPECT_EQ (stateProperty (*f), "U:X 3");
    EXPECT_EQ (e.header.presetBox.getText(), "X 3");
    // No frame has passed since the save, so savePreset() must have refreshed the list itself.
    ASSERT_GE (userIndex (*f, "X 3"), 0);
    EXPECT_EQ (e.presetMenu.userPresets()[(size_t) userIndex (*f, "X 3")].values.count (bandParamId (4, "gain")), 1u);

    // The current preset's own name, in other letters, replaces it.
    f->setParameter (bandParamId (4, "gain"), 7.0f);
    saveAs (*f, "x 3");
    EXPECT_EQ (e.presetMenu.currentPresetName(), "x 3");
    // Still three: "X", "X 2" and "x 3". The match with the current name ignores case and the new
    // spelling takes over, so an exact search for "X 3" finds nothing.
    EXPECT_EQ (e.presetMenu.userPresets().size(), 3u);
    EXPECT_EQ (userIndex (*f, "X 3"), -1);
    EXPECT_EQ (e.header.presetBox.getText(), "x 3");

    // A factory name is taken: "Kick Punch 2".
    saveAs (*f, "kick punch");
    EXPECT_EQ (e.presetMenu.currentPresetName(), "kick punch 2");

    // Spaces only, Escape, or a save while not naming: nothing.
    const auto before = e.presetMenu.userPresets().size();
    saveAs (*f, "   ");
    saveAs (*f, "Other", false);
    e.presetMenu.savePreset (true);
    f->tickFrames (1, 11.0);
    EXPECT_EQ (e.presetMenu.userPresets().size(), before);
    EXPECT_EQ (e.header.presetBox.getText(), "kick punch 2");

    // Longer than 40 characters: cut to 40.
    saveAs (*f, juce::String::repeatedString ("abcdefghij", 5));
    EXPECT_EQ (e.presetMenu.currentPresetName(), juce::String::repeatedString ("abcdefghij", 4));

    // Naming starts from the current user preset's name.
    e.presetMenu.onPresetMenuResult (1);
    EXPECT_EQ (e.header.presetNameField.getText(), juce::String::repeatedString ("abcdefghij", 4));
    e.presetMenu.savePreset (false);
}

TEST (PresetMenu, ApplyingAFactoryPresetAndTheChangedMark)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    const int index = factoryIndex (f, "Kick Punch");
    ASSERT_GE (index, 0);
    // Band 1 is selected and picked beforehand so that the checks below can see the apply drop
    // both.
    e.eqDisplay.model().selectedBand = 1;
    e.eqDisplay.model().picked[1] = true;
    GestureRecorder r (*f.processor);
    // Leaves the box as a user's choice would, but without its callback; the id is then passed on
    // by hand, so the preset is applied once.
    e.header.presetBox.setSelectedId (100 + index, juce::dontSendNotification);
    e.presetMenu.onPresetMenuResult (e.header.presetBox.getSelectedId());
    EXPECT_TRUE (r.balanced() && r.valuesInsideGestures());
    EXPECT_GT (r.count (GestureRecorder::Kind::value), 3);
    EXPECT_EQ (stateProperty (f), "F:Kick Punch");
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    EXPECT_FALSE (e.eqDisplay.model().picked[1]);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch");
    f.tickFrames (1, 11.0);   // the menu is rebuilt and ticks the preset
    const auto* drums = menutest::subMenuNamed (menuOf (f), "Drums");
    ASSERT_NE (drums, nullptr);
    for (const auto& row : menutest::rowsOf (*drums))
        EXPECT_EQ (row.ticked, row.text == "Kick Punch") << row.text;
    EXPECT_EQ (menutest::rowsOf (menuOf (f))[1].text, "Open preset folder");   // no delete for a factory preset

    // Moving a band of the preset: marked within 8 frames; moved back: unmarked.
    const auto freq = bandParamId (0, "freq");
    // Kept to put the band back exactly. The step of 0.01 is 500 times the 2e-5 tolerance, a clear
    // change.
    const float stored = normalised (f, freq);
    setNormalised (f, freq, stored + 0.01f);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch *");
    setNormalised (f, freq, stored);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch");

    // Solo is outside the comparison; one more band is not.
    f.setParameter (bandParamId (1, "solo"), 1.0f);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch");
    f.setParameter (bandParamId (1, "solo"), 0.0f);
    f.setParameter (bandParamId (20, "used"), 1.0f);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch *");
    f.setParameter (bandParamId (20, "used"), 0.0f);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch");

    // The tolerance is 2e-5 of the normalised value (the frequency snaps to 0.1 Hz, so the
    // stored value moves instead): a current preset 1.5e-5 away from the bands is
    // unmarked, one 3e-5 away is marked.
    const auto bands = writePresetBands (f.processor->parameters);
    // Without this check a missing key would be created as 0 by the [] below, and the offset would
    // be measured from 0 instead of the band's value.
    ASSERT_EQ (bands.count (freq), 1u);
    struct Near { const char* name; float offset; const char* label; };
    // The two offsets lie on either side of the limit, so a tolerance loosened past 3e-5 or
    // tightened below 1.5e-5 fails one of the cases.
    for (const auto& n : { Near { "Near", 1.5e-5f, "Near" }, Near { "Far", 3.0e-5f, "Far *" } })
    {
        auto values = bands;
        values[freq] += n.offset;
        ASSERT_TRUE (writePresetFile (n.name, values).existsAsFile()) << n.name;
        f.processor->parameters.state.setProperty ("preset", juce::String ("U:") + n.name, nullptr);
        // The file and the property were written behind the menu's back, so this makes it look for
        // both. It must not apply the preset: the bands would then match "Far" and the mark would
        // be missing.
        e.presetMenu.restoreCurrentPreset();
        f.tickFrames (8, 11.0);
        EXPECT_EQ (e.header.presetBox.getText(), n.label);
    }

    // Choosing it again while marked applies it again.
    e.presetMenu.onPresetMenuResult (100 + index);
    setNormalised (f, freq, stored + 0.01f);
    f.tickFrames (8, 11.0);
    ASSERT_EQ (e.header.presetBox.getText(), "Kick Punch *");
    e.presetMenu.onPresetMenuResult (100 + index);
    // The chosen preset is already the current one, so skipping the apply for that reason would
    // leave the band 0.01 off.
    EXPECT_NEAR (normalised (f, freq), stored, 1.0e-6f);
    EXPECT_EQ (e.header.presetBox.getText(), "Kick Punch");
}

// The processor outlives its editor and carries the name in its state. The first editor is
// destroyed before the second opens, so the second has to work out the name and the box's id
// afresh.
TEST (PresetMenu, TheCurrentPresetSurvivesANewEditor)
{
    EditorFixture f (1);
    const int index = factoryIndex (f, "Vocal Presence");
    ASSERT_GE (index, 0);
    f.editor->presetMenu.onPresetMenuResult (100 + index);
    f.tickFrames (2, 11.0);
    f.editor.reset();
    f.openEditor (false);
    EXPECT_EQ (f.editor->presetMenu.currentPresetName(), "Vocal Presence");
    EXPECT_TRUE (f.editor->presetMenu.currentPresetIsFactory());
    EXPECT_EQ (f.editor->header.presetBox.getText(), "Vocal Presence");
    EXPECT_EQ (f.editor->header.presetBox.getSelectedId(), 100 + index);
}

TEST (PresetMenu, AUserPresetBringsBackItsDrawnFilter)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& p = *f.processor;
    f.setParameter (bandParamId (2, "used"), 1.0f);
    f.setParameter (bandParamId (2, "freq"), 1000.0f);
    // The drawing is stored through storeCustomFilter(), beside the band parameters, so a preset
    // holding parameter values alone would lose it. The counts say how many array entries are in
    // use.
    CustomFilterDef drawn;
    drawn.pointCount = 2;
    drawn.points[0] = { -1.0f, 4.0f };
    drawn.points[1] = { 1.0f, -2.0f };
    drawn.bankCount = 1;
    drawn.bank[0] = { 0, 0.0f, 3.0f, 1.0f };
    storeCustomFilter (p, 2, drawn, "Mine");
    f.setParameter (bandParamId (2, "cust"), 1.0f);
    saveAs (f, "With drawing");
    EXPECT_EQ (e.header.presetBox.getText(), "With drawing");
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "With drawing");

    // Clears both halves, the band parameters and the stored drawing, so that what is read back
    // below has to come from the preset.
    e.flatAllBands();
    storeCustomFilter (p, 2, CustomFilterDef {}, "Custom");
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "With drawing *");
    e.presetMenu.onPresetMenuResult (1000 + userIndex (f, "With drawing"));
    const auto back = p.customFilters.read (2);
    EXPECT_EQ (formatPoints (back), formatPoints (drawn));
    EXPECT_EQ (formatBank (back), formatBank (drawn));
    // The drawing alone is not enough: the band's "cust" switch has to be on again too.
    EXPECT_GT (p.parameters.getRawParameterValue (bandParamId (2, "cust"))->load(), 0.5f);
    f.tickFrames (8, 11.0);
    EXPECT_EQ (e.header.presetBox.getText(), "With drawing");
}

TEST (PresetMenu, OpenPresetFolderShowsTheFolderOnly)
{
    EditorFixture f (1);
    juce::Array<juce::File> opened;
    // Replaces the call to the real file manager, so nothing opens on the desktop and the test
    // sees which folder was asked for.
    f.editor->presetMenu.openFolderInFileManager = [&opened] (const juce::File& folder) { opened.add (folder); };
    ASSERT_FALSE (presetFolder().exists());
    f.editor->presetMenu.onPresetMenuResult (3);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], presetFolder());
    EXPECT_TRUE (presetFolder().isDirectory());
    EXPECT_EQ (f.editor->header.presetBox.getText(), "Presets");

    // Numbers outside every list and the disabled rows do nothing.
    GestureRecorder r (*f.processor);
    // Factory ids run from 100 to 162 for 63 presets, so 99 and 163 are the nearest misses. User
    // ids start at 1000, and with no preset saved even 1000 points past the end of the list.
    for (int item : { 99, 163, 999, 1000, 5000, 9001 })
        f.editor->presetMenu.onPresetMenuResult (item);
    EXPECT_TRUE (r.events().empty());
    EXPECT_EQ (opened.size(), 1);
}

TEST (PresetMenu, PicturesOfTheMenuAndTheMarkedBox)
{
    auto f = editorWithPresets ({ { "My mix bus", 300.0f }, { "Vocal chain", 400.0f } }, "U:Vocal chain");
    auto& e = *f->editor;
    e.coverDone = true;
    e.guideStarted = true;
    f->setParameter (bandParamId (0, "gain"), 4.0f);
    f->tickFrames (12, 11.0);
    ASSERT_EQ (e.header.presetBox.getText(), "Vocal chain *");

    // The clock reads this variable through a reference, so adding to it moves the time the
    // drawing code sees; otherwise time stands still and the pictures are repeatable.
    double seconds = 70.0;
    setDrawingClock ([&seconds] { return seconds; });
    const auto header = editortest::render (e).getClippedImage (e.header.presetBox.getBounds().expanded (40, 8));
    editortest::saveScreenshot (header, "preset-box-marked.png");

    auto& lf = e.lookAndFeel;
    const auto& menu = menuOf (*f);
    const auto* drums = menutest::subMenuNamed (menu, "Drums");
    ASSERT_NE (drums, nullptr);
    int menuH = 0, drumsH = 0;
    const auto rows = menutest::rowCentres (lf, menu, &menuH);
    menutest::rowCentres (lf, *drums, &drumsH);
    // Counted from 0: save, delete, folder, separator, title, two user presets, separator,
    // FACTORY, then "Init (flat)" at 9, the first category at 10 and Drums at 11. Another user
    // preset in the setup would shift it.
    const int drumsRow = 9 + 1 + 1;   // the second category, after "Init (flat)"
    const int drumsTop = rows[(size_t) drumsRow] - 14;
    const int colW = 190;
    // The height is the larger of the menu's and the submenu's lower end, so neither column is cut
    // off.
    juce::Image image (juce::Image::ARGB, 2 * colW + 10, juce::jmax (menuH, drumsTop + drumsH), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0b0b0cu));
        // drawColumn() calls this between the background and the rows, so the rows are drawn as if
        // three seconds had passed and the entrance were over.
        const auto pastEntrance = [&seconds] { seconds += 3.0; };
        menutest::drawColumn (g, lf, menu, colW, drumsRow, pastEntrance);
        // setOrigin() works from the current origin, still 0, 0 here, so the submenu is drawn in
        // the second column, level with its parent row.
        g.setOrigin (colW + 10, drumsTop);
        menutest::drawColumn (g, lf, *drums, colW, -1, pastEntrance);
    }
    editortest::saveScreenshot (image, "preset-menu.png");
    setDrawingClock ({});

    EXPECT_EQ (menutest::rowsOf (menu)[(size_t) drumsRow].text, ">Drums");
    // The ticked current preset is written brighter than the plain rows; the disabled
    // section titles dimmer still.
    const int current = 5 + 1;   // "Vocal chain" after "YOUR PRESETS" and "My mix bus"
    EXPECT_TRUE (menutest::rowsOf (menu)[(size_t) current].ticked);
    // Counts bright pixels in a strip 12 high around the row's centre. The row above the ticked
    // one is a plain preset, measured with the same strip and threshold.
    const int tickedBright = editortest::countBright (image, { 10, rows[(size_t) current] - 6, 120, 12 }, 0.8f);
    const int plainBright = editortest::countBright (image, { 10, rows[(size_t) current - 1] - 6, 120, 12 }, 0.8f);
    EXPECT_GT (tickedBright, 10);
    EXPECT_EQ (plainBright, 0);
    EXPECT_GT (editortest::countBright (header, { 0, 0, header.getWidth(), header.getHeight() }, 0.45f), 30);
    // x = 190 + 5 = 195 is the middle of the gap; the fill colour there shows that neither column
    // paints past its width.
    editortest::expectPixels (image, { { "between the columns", colW + 5, 3, 0xff0b0b0cu, 2 } });
}

#if JUCE_LINUX
TEST (PresetMenu, TheFolderPathReachesTheFileManagerAsOneArgumentNeverThroughAShell)
{
    // A stand-in "xdg-open" first on the search path records its arguments; the folder's
    // name carries characters a shell would act on.
    const auto tools = juce::File::createTempFile ("tavi-fake-tools");
    ASSERT_TRUE (tools.createDirectory());
    const auto record = tools.getChildFile ("args.txt");
    const auto fake = tools.getChildFile ("xdg-open");
    // The script writes one line for each argument it gets, so a path split at its space would
    // show up as several lines in the record.
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                       + record.getFullPathName() + "\"\n", false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));
    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The tools folder goes in front of the old path, so a search for "xdg-open" meets the script
    // first. The 1 tells setenv to overwrite.
    setenv ("PATH", (tools.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    EditorFixture f (1);
    // A shell would split this name at the space, end the command at ";" and run the part in "$(
    // )", leaving files named injected and injected2 behind.
    const auto hostile = f.appData.folder.getChildFile ("a b;touch injected;$(touch injected2)");
    ASSERT_TRUE (hostile.createDirectory());
    ScopedAppDataFolderOverride scope (hostile);
    f.editor->presetMenu.onPresetMenuResult (3);
    ASSERT_NE (f.editor->presetMenu.fileManagerProcess(), nullptr);
    // The script has to finish before its record is read; the wait gives up after 10 seconds.
    EXPECT_TRUE (f.editor->presetMenu.fileManagerProcess()->waitForProcessToFinish (10000));
    EXPECT_EQ (f.editor->presetMenu.fileManagerProcess()->getExitCode(), 0u);

    setenv ("PATH", oldPath.toRawUTF8(), 1);
    EXPECT_EQ (record.loadFileAsString(), presetFolder().getFullPathName() + "\n");
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("injected2").exists());
    EXPECT_TRUE (presetFolder().isDirectory());
    tools.deleteRecursively();
}
#endif

// --- The preset menu on its own -----------------------------------------------------------

TEST (PresetMenuAlone, FillsTheBoxItIsGivenAndAppliesThroughTheParameters)
{
    // Declared first and so destroyed last, after the processor and the menu that work with this
    // folder.
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    SoftCombo box;
    juce::TextEditor field;
    int cleared = 0;
    // The menu works on the parts it is given, with no editor around it, and is declared after
    // them so that it is destroyed before them. The callback counts the requests to drop the band
    // selection.
    PresetMenu menu ({ processor->parameters, box, field, [&cleared] { ++cleared; } });
    menu.restoreCurrentPreset();
    EXPECT_EQ (box.getText(), "Presets");
    EXPECT_EQ (menutest::rowsOf (*box.getRootMenu())[0].text, "Save preset...");
    ASSERT_EQ (menu.factoryPresets().size(), 63u);

    // A factory preset: applied through the parameters, named in the state, the selection dropped.
    int index = -1;
    for (size_t i = 0; i < menu.factoryPresets().size(); ++i)
        if (menu.factoryPresets()[i].name == "Kick Punch")
            index = (int) i;
    ASSERT_GE (index, 0);
    GestureRecorder r (*processor);
    menu.onPresetMenuResult (100 + index);
    EXPECT_GT (r.count (GestureRecorder::Kind::value), 3);
    EXPECT_TRUE (r.balanced());
    EXPECT_EQ (processor->parameters.state.getProperty ("preset").toString(), "F:Kick Punch");
    EXPECT_EQ (cleared, 1);
    EXPECT_EQ (box.getText(), "Kick Punch");

    // Naming: the field over the box; its Return saves the bands under the typed name.
    box.setBounds (100, 10, 200, 28);
    menu.onPresetMenuResult (1);
    EXPECT_TRUE (menu.isNaming());
    EXPECT_TRUE (field.isVisible());
    EXPECT_FALSE (box.isVisible());
    // The field lies over the box with a margin of 4 pixels: 100 + 4 = 104, 10 + 4 = 14, 200 - 8 =
    // 192 and 28 - 8 = 20.
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (104, 14, 192, 20));
    field.setText ("Mine", false);
    // The menu installs this handler itself. Calling an empty std::function throws, so its
    // presence is asserted first. The call takes the path of a real Return, where saveAs() goes
    // straight to savePreset().
    ASSERT_TRUE (field.onReturnKey != nullptr);
    field.onReturnKey();
    EXPECT_FALSE (menu.isNaming());
    EXPECT_TRUE (presetFileFor ("Mine").existsAsFile());
    EXPECT_EQ (menu.currentPresetName(), "Mine");
    EXPECT_FALSE (menu.currentPresetIsFactory());
    EXPECT_EQ (box.getText(), "Mine");
}

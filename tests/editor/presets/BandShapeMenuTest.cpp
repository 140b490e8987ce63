// The band shape menu through the real editor: its items and ids, the saved drawings
// of the library, what every id writes (as host gestures), the display ring's shapes,
// and a picture of the menu with "Advanced" open.

#include "MenuTestSupport.h"

#include "dsp/eq/CreativeModelNames.h"
#include "dsp/eq/CreativeModels.h"
#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"
#include "parameters/ParameterLayout.h"
#include "editor/presets/BandShapeMenu.h"
#include "presets/CustomFilterFiles.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    // Opens real editors on a small library of drawings, picks menu ids as a user would, and
    // compares the recorded host writes and the resulting band state. The gain passed in here
    // marks each drawing, so a later check can tell which one reached a band or a panel. choose()
    // sends an id through the editor's own handler, and writes() turns the recorded gestures into
    // one line of text, where band index 2 appears as "b3". The last test works without an editor
    // and checks how the menu translates ids.
    CustomFilterDef drawing (float gain)
    {
        CustomFilterDef def;
        def.pointCount = 2;
        def.points[0] = { -1.0f, gain };
        def.points[1] = { 1.0f, -gain };
        def.bankCount = 1;
        def.bank[0] = { 0, 0.5f, gain, 1.5f };
        def.followBandGain = true;
        return def;
    }

    /** An editor whose library holds the named drawings (saved before it opens). */
    std::unique_ptr<EditorFixture> editorWithLibrary (std::initializer_list<const char*> names)
    {
        // Copied into strings that the callback owns, because an initializer_list does not own the
        // array it refers to.
        std::vector<juce::String> list (names.begin(), names.end());
        return std::make_unique<EditorFixture> (1, false, [list] (TAVIAudioProcessor&) {
            // The gain rises by one per name in the order given: for { "Air", "Body" }, Air is
            // drawing (3) and Body is drawing (4). The comparisons further down rely on this.
            float gain = 3.0f;
            for (const auto& n : list)
                EXPECT_TRUE (saveCustomFilter (n, drawing (gain++)));
        });
    }

    // Sub-menus found in this menu are replaced when the box is filled again, so look them up anew
    // after anything that rebuilds the list.
    const juce::PopupMenu& menuOf (EditorFixture& f) { return *f.editor->bandControls.bandTypeBox.getRootMenu(); }

    // The band is in use before it is selected, so the editor has an active band to bind its
    // controls to.
    void useBand (EditorFixture& f, int band)
    {
        f.setParameter (bandParamId (band, "used"), 1.0f);
        f.setParameter (bandParamId (band, "freq"), 1000.0f);
        f.editor->selectBand (band);
    }

    // Sets the id silently and then calls the handler, so it runs exactly once and before this
    // returns. A JUCE combo box sends no change when the id is already selected, and choosing the
    // same shape twice would otherwise go untested.
    void choose (EditorFixture& f, int id)
    {
        f.editor->bandControls.bandTypeBox.setSelectedId (id, juce::dontSendNotification);
        f.editor->bandControls.onBandTypeChosen();
    }

    /** The gestures as "id=value" per value write (plain values), in order. */
    juce::StringArray writes (const GestureRecorder& r, TAVIAudioProcessor& p)
    {
        juce::StringArray out;
        // Begin and end events are skipped. The event's index is a position in the processor's own
        // parameter list.
        for (const auto& e : r.events())
            if (e.kind == GestureRecorder::Kind::value)
                if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[e.index]))
                    out.add (param->getParameterID() + "=" + juce::String (param->convertFrom0to1 (e.value), 2));
        return out;
    }
}

TEST (BandShapeMenu, TopLevelAndAdvancedCategories)
{
    EditorFixture f (1);
    // In these texts "-" is a separator, ">" marks a sub-menu and "#" a section header.
    const auto top = menutest::textsOf (menuOf (f));
    EXPECT_EQ (top.joinIntoString ("|"),
               "Bell|Low shelf|High shelf|Low cut|High cut|Notch|Band pass|Tilt shelf|Flat tilt|All pass|-|>Advanced|>Custom");
    const auto topRows = menutest::rowsOf (menuOf (f));
    // The id is the band type plus one, since 0 means "nothing selected" in a JUCE combo box. Bell
    // is type 0 with id 1.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (topRows[(size_t) i].id, i + 1);

    const auto* advanced = menutest::subMenuNamed (menuOf (f), "Advanced");
    ASSERT_NE (advanced, nullptr);
    EXPECT_EQ (menutest::textsOf (*advanced).joinIntoString ("|"),
               ">Low Pass|>High Pass|>Band Pass|>Notch|>Shelf|>Peak|>Phaser|>Comb / Flanger|>Other");

    // Every model once, under its category, in ascending order, with its name.
    struct Span { const char* category; int first, last; };
    // The spans run without a gap from 1 to 35, so together with the total checked at the end no
    // model can be missing or listed twice.
    const Span spans[] { { "Low Pass", 1, 4 }, { "High Pass", 5, 7 }, { "Band Pass", 8, 9 }, { "Notch", 10, 11 },
                         { "Shelf", 12, 15 }, { "Peak", 16, 17 }, { "Phaser", 18, 25 }, { "Comb / Flanger", 26, 32 },
                         { "Other", 33, 35 } };
    for (const auto& s : spans)
    {
        const auto* sub = menutest::subMenuNamed (*advanced, s.category);
        ASSERT_NE (sub, nullptr) << s.category;
        const auto rows = menutest::rowsOf (*sub);
        // Has to hold before the loop below indexes the rows.
        ASSERT_EQ ((int) rows.size(), s.last - s.first + 1) << s.category;
        for (int m = s.first; m <= s.last; ++m)
        {
            // Rows count from the start of their category: in Shelf, which starts at 12, model 14
            // is row 2.
            const auto& r = rows[(size_t) (m - s.first)];
            EXPECT_EQ (r.id, 1000 + m);
            EXPECT_EQ (r.text, juce::String (creativeFilterName (m)));
            EXPECT_TRUE (r.enabled);
            EXPECT_FALSE (r.ticked);
            EXPECT_EQ (creativeModelCategory (m), juce::String (s.category));
        }
    }
    // 36 lies just past the last model and still gets a category.
    EXPECT_EQ (creativeModelCategory (36), juce::String ("Other"));
    EXPECT_EQ (menutest::allIds (*advanced).size(), 35u);
}

TEST (BandShapeMenu, CustomListsTheLibrarySortedUnderOneHeader)
{
    {
        // With an empty library the separator and the header are left out as well. The block
        // closes this editor before the next one is built.
        EditorFixture f (1);
        const auto* custom = menutest::subMenuNamed (menuOf (f), "Custom");
        ASSERT_NE (custom, nullptr);
        const auto rows = menutest::rowsOf (*custom);
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].text, "New custom filter...");
        EXPECT_EQ (rows[0].id, 4999);
    }

    // Saved out of order, so the listing has to sort them itself.
    auto f = editorWithLibrary ({ "b", "A", "c" });
    const auto* custom = menutest::subMenuNamed (menuOf (*f), "Custom");
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ (menutest::textsOf (*custom).joinIntoString ("|"), "New custom filter...|-|#MY FILTERS|A|b|c");
    const auto rows = menutest::rowsOf (*custom);
    // Separators and headers count as rows, which puts the first drawing at index 3. The ids count
    // the drawings alone, from 5000.
    EXPECT_EQ (rows[3].id, 5000);
    EXPECT_EQ (rows[4].id, 5001);
    EXPECT_EQ (rows[5].id, 5002);
    ASSERT_EQ (f->editor->bandControls.shapeMenu.savedCustomFilters().size(), 3u);
    // The saved list has the same order as the menu, so an id less 5000 is the index into it: 5001
    // is "b".
    EXPECT_EQ (f->editor->bandControls.shapeMenu.savedCustomFilters()[1].name, "b");
}

TEST (BandShapeMenu, FilesThatCannotBeReadAreLeftOutAndTheRestList)
{
    auto f = std::make_unique<EditorFixture> (1, false, [] (TAVIAudioProcessor&) {
        // Saved first, so the folder exists by the time the other two files are written straight
        // into it.
        EXPECT_TRUE (saveCustomFilter ("Good", drawing (4.0f)));
        const auto folder = customFiltersFolder();
        // Cut off inside an attribute, so it does not parse as XML.
        EXPECT_TRUE (folder.getChildFile ("Broken.tavicf").replaceWithText ("<CUSTOM name=\"Broken\" pts="));
        juce::String huge ("<CUSTOM name=\"Huge\" pts=\"0:1\">");
        // This one is closed properly; what stands out is its length, 300000 times 4 characters,
        // or about 1.2 million.
        huge << juce::String::repeatedString ("<X/>", 300000) << "</CUSTOM>";
        EXPECT_TRUE (folder.getChildFile ("Huge.tavicf").replaceWithText (huge));
    });
    const auto* custom = menutest::subMenuNamed (menuOf (*f), "Custom");
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ (menutest::textsOf (*custom).joinIntoString ("|"), "New custom filter...|-|#MY FILTERS|Good");

    // The drawn-filter editor's load box lists the same.
    useBand (*f, 2);
    // The panel fills its load box separately from the menu, so the same two files have to be left
    // out there too.
    f->editor->customFilterEditor.openCustomFilterEditor (2);
    auto& box = f->editor->customFilterEditor.customFilterPanel.loadBox;
    EXPECT_EQ (box.getNumItems(), 1);
    EXPECT_EQ (box.getItemText (0), "Good");
}

TEST (BandShapeMenu, CreativeChoiceSnapsTheSlopeToTheModelsStep)
{
    EditorFixture f (1);
    useBand (f, 2);
    // Pins the range the example depends on. If the steps of model 2 changed, the test would stop
    // here and not fail further down with a puzzling value.
    const auto range = creativeSlopeRange (2);
    ASSERT_EQ (range.minimum, 12.0);
    ASSERT_EQ (range.maximum, 96.0);
    ASSERT_EQ (range.step, 12.0);
    // 18 lies halfway between the steps 12 and 24, and the expected result is the upper one. It is
    // set before the recorder starts, so it does not show up among the writes.
    f.setParameter (bandParamId (2, "adv_slope"), 18.0f);

    GestureRecorder r (*f.processor);
    choose (f, 1002);
    // The slope is written ahead of the model, so the model never comes on with a slope that is
    // off its steps.
    EXPECT_EQ (writes (r, *f.processor).joinIntoString (" "), "b3_adv_slope=24.00 b3_adv=2.00");
    EXPECT_TRUE (r.balanced());
    EXPECT_TRUE (r.valuesInsideGestures());
    // Creative models report 100 plus their number.
    EXPECT_EQ (f.editor->bandControls.bandShapeCode (2), 102);
}

TEST (BandShapeMenu, EveryKindOfIdWritesItsGestures)
{
    // Sorted, Air gets id 5000 and Body 5001, which makes 5002 the first id beyond the list.
    auto f = editorWithLibrary ({ "Air", "Body" });
    auto& e = *f->editor;
    auto& p = *f->processor;
    useBand (*f, 2);

    struct Case
    {
        const char* what;
        float cust, adv, type;   // the band before the choice
        int id;
        const char* expected;
        // Shape code of the band afterwards: the type itself for a basic shape, 100 plus the model
        // for a creative one, 160 for a drawn filter.
        int codeAfter;
    };
    // A basic shape first clears cust and adv, then writes the type, and a value that is already
    // right is not written again. So id 3 on a plain band of type 2 gives no writes. An id past
    // the library, the "new" entry and id 0 must leave the parameters alone.
    const Case cases[] {
        { "basic from a drawn filter", 1.0f, 5.0f, 0.0f, 3, "b3_cust=0.00 b3_adv=0.00 b3_type=2.00", 2 },
        { "basic already there", 0.0f, 0.0f, 2.0f, 3, "", 2 },
        { "creative from a bell", 0.0f, 0.0f, 0.0f, 1035, "b3_adv=35.00", 135 },
        { "saved drawing", 0.0f, 0.0f, 4.0f, 5001, "b3_cust=1.00", 160 },
        { "saved drawing beyond the list", 0.0f, 0.0f, 4.0f, 5002, "", 4 },
        { "new custom filter", 0.0f, 0.0f, 1.0f, 4999, "", 1 },
        { "no id", 1.0f, 0.0f, 1.0f, 0, "", 160 },
    };
    for (const auto& c : cases)
    {
        f->setParameter (bandParamId (2, "cust"), c.cust);
        f->setParameter (bandParamId (2, "adv"), c.adv);
        f->setParameter (bandParamId (2, "type"), c.type);
        // Kept at 12 so that the creative row expects the model as its single write and no slope
        // correction.
        f->setParameter (bandParamId (2, "adv_slope"), 12.0f);
        // The "new custom filter" row leaves the drawn-filter editor open; closing it gives the
        // next row the same start.
        e.customFilterEditor.close();
        // Created after the band has been set up, so it hears only what the choice writes.
        GestureRecorder r (p);
        choose (*f, c.id);
        EXPECT_EQ (writes (r, p).joinIntoString (" "), juce::String (c.expected)) << c.what;
        EXPECT_TRUE (r.balanced() && r.valuesInsideGestures()) << c.what;
        EXPECT_EQ (e.bandControls.bandShapeCode (2), c.codeAfter) << c.what;
    }

    // The saved drawing went into the band with its name, points, bank and follow flag;
    // the band's type and creative settings stayed.
    choose (*f, 5001);
    // Read from the processor's store and not from the panel, so this is what the band itself now
    // holds.
    const auto stored = p.customFilters.read (2);
    EXPECT_EQ (p.customFilters.getName (2), "Body");
    // Compared as formatted text, which covers the points in one go. Body was saved second, hence
    // the gain of 4.
    EXPECT_EQ (formatPoints (stored), formatPoints (drawing (4.0f)));
    EXPECT_EQ (formatBank (stored), formatBank (drawing (4.0f)));
    EXPECT_TRUE (stored.followBandGain);
    // The box shows the drawing's own name, not that of a basic shape.
    EXPECT_EQ (e.bandControls.bandTypeBox.getText(), "Body");

    // "New custom filter..." opened the drawn-filter editor on the band; choosing a saved
    // drawing while it shows that band reloads it.
    choose (*f, 4999);
    EXPECT_TRUE (e.customFilterEditor.isOpen());
    EXPECT_EQ (e.customFilterEditor.customFilterPanel.band, 2);
    // Chosen with the panel still open on band 2, so the name, the text field and the points have
    // to change to Air's without reopening.
    choose (*f, 5000);
    EXPECT_EQ (e.customFilterEditor.customFilterPanel.name, "Air");
    EXPECT_EQ (e.customFilterEditor.customFilterPanel.nameField.getText(), "Air");
    EXPECT_EQ (formatPoints (e.customFilterEditor.customFilterPanel.definition), formatPoints (drawing (3.0f)));

    // Choosing "Bell" afterwards turns the drawn filter off and keeps the drawing stored.
    choose (*f, 1);
    EXPECT_EQ (e.bandControls.bandShapeCode (2), 0);
    // Still Air's drawing with gain 3: switching the filter off clears the flag and not the stored
    // points.
    EXPECT_EQ (formatPoints (p.customFilters.read (2)), formatPoints (drawing (3.0f)));
}

TEST (BandShapeMenu, NoSelectedBandWritesNothing)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // A used band exists, so it is the lack of a selection that has to stop the writes.
    f.setParameter (bandParamId (2, "used"), 1.0f);
    // Put straight into the part's own field, without going through selectBand().
    editortest::PartProbe::selectedBand (e.bandControls) = -1;
    GestureRecorder r (*f.processor);
    // One id each for a basic shape, a creative model and the "new" entry.
    for (int id : { 1, 1002, 4999 })
        choose (f, id);
    // Checks all events and not only values, so an empty begin and end pair would fail as well.
    EXPECT_TRUE (r.events().empty());
    EXPECT_FALSE (e.customFilterEditor.isOpen());
}

TEST (BandShapeMenu, RingCustomSelectsTheBandThenOpensTheEditor)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    f.setParameter (bandParamId (5, "used"), 1.0f);
    f.setParameter (bandParamId (2, "used"), 1.0f);
    // A band other than the one the ring will name, so the selection has to move.
    e.selectBand (2);
    // Calling an empty std::function throws, so a missing handler ends the test here.
    ASSERT_TRUE (e.eqDisplay.onRingTypeChosen);
    // 160 is the shape code for a drawn filter, here for band 5.
    e.eqDisplay.onRingTypeChosen (5, 160);
    EXPECT_EQ (e.bandControls.selectedBand(), 5);
    EXPECT_TRUE (e.customFilterEditor.isOpen());
    EXPECT_EQ (e.customFilterEditor.customFilterPanel.band, 5);

    // An unused band opens nothing.
    e.customFilterEditor.close();
    e.customFilterEditor.openCustomFilterEditor (40);
    EXPECT_FALSE (e.customFilterEditor.isOpen());
}

TEST (BandShapeMenu, SavingInTheEditorAddsTheNameAtItsSortedPlace)
{
    auto f = editorWithLibrary ({ "Alpha", "Gamma" });
    auto& e = *f->editor;
    useBand (*f, 2);
    e.customFilterEditor.openCustomFilterEditor (2);
    auto& panel = e.customFilterEditor.customFilterPanel;
    panel.definition = drawing (2.0f);
    // The trailing space is deliberate: the menu has to show "Beta" without it. The synchronous
    // notification lets listeners of the field run before the save.
    panel.nameField.setText ("Beta ", juce::sendNotificationSync);
    ASSERT_TRUE (panel.saveToLibrary());
    // Looked up after saving, because the save has to refill the menu.
    const auto* custom = menutest::subMenuNamed (*e.bandControls.bandTypeBox.getRootMenu(), "Custom");
    ASSERT_NE (custom, nullptr);
    EXPECT_EQ (menutest::textsOf (*custom).joinIntoString ("|"), "New custom filter...|-|#MY FILTERS|Alpha|Beta|Gamma");
    // Gamma had id 5001 before the save. Ids are positions in the list, not lasting names for a
    // drawing.
    EXPECT_EQ (menutest::rowsOf (*custom)[5].id, 5002);   // Gamma moved up by one
}

TEST (BandShapeMenu, PictureWithAdvancedOpen)
{
    auto f = editorWithLibrary ({ "Air lift", "Scoop" });
    auto& e = *f->editor;
    const auto& menu = *e.bandControls.bandTypeBox.getRootMenu();
    const auto* advanced = menutest::subMenuNamed (menu, "Advanced");
    ASSERT_NE (advanced, nullptr);
    const auto* phaser = menutest::subMenuNamed (*advanced, "Phaser");
    ASSERT_NE (phaser, nullptr);

    double seconds = 50.0;
    // The clock refers to the local variable above, so it has to be taken out again before this
    // test returns.
    setDrawingClock ([&seconds] { return seconds; });
    // These are static and shared by all menus, so values left by an earlier test would shift the
    // opening animation.
    EqLookAndFeel::menuOpenTime = 0.0;
    EqLookAndFeel::menuLastPaintTime = 0.0;
    auto& lf = e.lookAndFeel;
    const int colW = 170;
    int topH = 0, advancedH = 0, phaserH = 0;
    // Row 11 is "Advanced": ten shapes, then the separator at index 10. Row 6 of the Advanced menu
    // is "Phaser".
    const auto topRows = menutest::rowCentres (lf, menu, &topH);
    const auto advancedRows = menutest::rowCentres (lf, *advanced, &advancedH);
    // Only the height is needed here, so the returned centres are dropped.
    menutest::rowCentres (lf, *phaser, &phaserH);
    // Each sub-menu starts 14 pixels above the centre of the row it opens from, so it appears
    // beside that row.
    const int advancedTop = topRows[11] - 14, phaserTop = advancedTop + advancedRows[6] - 14;
    // Three columns of 170 and two gaps of 10 make 530 pixels. The height follows whichever column
    // reaches lowest.
    juce::Image image (juce::Image::ARGB, 3 * colW + 20, juce::jmax (topH, advancedTop + advancedH, phaserTop + phaserH), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0b0b0cu));
        // Moves the clock on by 3 seconds per call, so a column can be drawn with its entrance
        // finished and no real waiting.
        const auto pastEntrance = [&seconds] { seconds += 3.0; };
        menutest::drawColumn (g, lf, menu, colW, 11, pastEntrance);
        g.setOrigin (colW + 10, advancedTop);
        menutest::drawColumn (g, lf, *advanced, colW, 6, pastEntrance);
        // setOrigin adds to the origin already set, so this is the step from the Advanced column
        // and not a position in the image.
        g.setOrigin (colW + 10, phaserTop - advancedTop);
        // -1 leaves this column without a highlighted row.
        menutest::drawColumn (g, lf, *phaser, colW, -1, pastEntrance);
    }
    // Saved before the checks, so the picture is there to look at when one of them fails.
    editortest::saveScreenshot (image, "band-shape-menu-advanced.png");
    // An empty function takes the test clock out before the variable it refers to goes away.
    setDrawingClock ({});

    // The highlighted "Advanced" row is lit against the plain rows; the columns stand on
    // the dark card, the picture's own background between them stays as painted.
    const auto lit = image.getPixelAt (colW / 2, topRows[11]);
    const auto plain = image.getPixelAt (colW / 2, topRows[9] - 8);
    EXPECT_GT (lit.getBrightness(), plain.getBrightness() + 0.03f);
    EXPECT_GT (editortest::countBright (image, { 0, topRows[0] - 8, colW, 16 }, 0.4f), 15);   // "Bell" is written (in the dim item text)
    // x = 175 is the middle of the gap between 170 and 180, and y = 4 is near the top edge.
    editortest::expectPixels (image, { { "gap between the columns", colW + 5, 4, 0xff0b0b0cu, 2 } });
}

// --- The band shape menu on its own -------------------------------------------------------

TEST (BandShapeMenuAlone, IdsMeanWhatTheListingOnScreenShowed)
{
    // Comes before the first save, so the drawing lands in the temporary folder, and as the first
    // object declared it is the last to go.
    TempAppData appData;
    ASSERT_TRUE (saveCustomFilter ("Air", drawing (3.0f)));
    BandShapeMenu menu;
    juce::ComboBox box;
    // An item that is not the menu's own, to show that build() clears the box and does not append
    // to it.
    box.addItem ("left over", 77);
    menu.build (box);
    EXPECT_EQ (box.indexOfItemId (77), -1);   // the box's items are replaced
    ASSERT_EQ (menu.savedCustomFilters().size(), 1u);

    using Kind = BandShapeMenu::Choice::Kind;
    struct Case { int id; Kind kind; int value; bool drawing; };
    // The value is the id less the start of its group: 10 gives type 9, 1035 gives model 35, 5001
    // gives index 1. An id past the list is still of kind saved but has no drawing, so callers
    // must test the pointer and not just the kind.
    const Case cases[] {
        { 0, Kind::none, 0, false },         { 1, Kind::basic, 0, false },      { 10, Kind::basic, 9, false },
        { 1002, Kind::creative, 2, false },  { 1035, Kind::creative, 35, false },
        { 4999, Kind::newCustom, 0, false }, { 5000, Kind::saved, 0, true },    { 5001, Kind::saved, 1, false },
    };
    for (const auto& c : cases)
    {
        const auto choice = menu.choice (c.id);
        EXPECT_EQ (choice.kind, c.kind) << c.id;
        EXPECT_EQ (choice.value, c.value) << c.id;
        EXPECT_EQ (choice.drawing != nullptr, c.drawing) << c.id;
    }

    // The listing stays the one the menu was built from, even once the file has gone.
    ASSERT_TRUE (customFiltersFolder().deleteRecursively());
    // Has to hold before the next line follows the pointer.
    ASSERT_NE (menu.choice (5000).drawing, nullptr);
    EXPECT_EQ (menu.choice (5000).drawing->name, "Air");
    // Building again reads the folder anew, and 5000 no longer leads to a drawing.
    menu.build (box);
    EXPECT_EQ (menu.choice (5000).drawing, nullptr);
}

/*
 * Asks the editor for screens through showScreen and reads back which one is visible and how the
 * header, the settings menu, the meter and the strip's switch follow it. A negative request names
 * a fixed screen; 3 and 8 go in as bay numbers. The parameterised cases each start from a fresh
 * editor, while the tests after them check what must be kept or dropped on the way from one screen
 * to the next. The last test builds ScreenNavigation without an editor, on a bare host component,
 * and logs its callbacks to fix their order.
 */
#include "editor/shell/ScreenNavigation.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    enum class Shown { home, equaliser, rack, unit };

    // Turns visibility flags into one answer. The equaliser is the fallback when none of the other
    // three is visible, since its display also stays visible behind the rack and a unit and so
    // cannot identify it.
    Shown shownScreen (TAVIAudioProcessorEditor& e)
    {
        if (e.screens.instanceScreen.isVisible()) return Shown::unit;
        if (e.screens.rackScreen.isVisible()) return Shown::rack;
        if (e.screens.homePage.isVisible()) return Shown::home;
        return Shown::equaliser;
    }

    // Gives words to EXPECT_STREQ, so a failed case reads "rack" against "home" instead of two
    // bare enum values.
    const char* name (Shown s)
    {
        switch (s)
        {
            case Shown::home: return "home";
            case Shown::equaliser: return "equaliser";
            case Shown::rack: return "rack";
            case Shown::unit: return "unit";
        }
        // Reached only by a value outside the enumerators; it gives the function a result on that
        // path too.
        return "?";
    }

    // Table codes, not real requests: the test turns both into showScreen (3), and 101 also puts a
    // module in bay 3 first. That lets one request appear in the table with two outcomes.
    constexpr int emptyBay3 = 100, usedBay3 = 101;

    // One row: what to build and ask for, then what must be seen. kind is not implied by shown: a
    // unit opened from edition 0's home page keeps kind 0, but kind 2 in edition 2, which opens on
    // the rack.
    struct ScreenCase
    {
        int edition;
        int request;
        Shown shown;
        int kind;
        bool homeButton;
        bool appearanceTab, rackTab;
    };

    class ShowScreen : public ::testing::TestWithParam<ScreenCase> {};
}

TEST_P (ShowScreen, ShowsOneScreenWithMatchingControls)
{
    const auto c = GetParam();
    EditorFixture f (c.edition);
    auto& e = *f.editor;
    // The bay has to be filled before the request, because the same request for an empty bay ends
    // on the rack.
    if (c.request == usedBay3)
        f.setParameter (bayParamId (3, "type"), 1.0f);

    e.showScreen (c.request == emptyBay3 || c.request == usedBay3 ? 3 : c.request);

    EXPECT_STREQ (name (shownScreen (e)), name (c.shown));
    EXPECT_EQ (e.screens.screenKind(), c.kind);
    EXPECT_EQ (e.screens.homeButton.isVisible(), c.homeButton);
    EXPECT_EQ (e.settingsMenu.appearanceTab.isVisible(), c.appearanceTab);
    EXPECT_EQ (e.settingsMenu.rackTab.isVisible(), c.rackTab);
    EXPECT_EQ (e.header.logoButton.isVisible(), c.shown != Shown::unit);
    // Only the home page hides the display; under the rack and a unit it stays visible.
    EXPECT_EQ (e.eqDisplay.isVisible(), c.shown != Shown::home);
    // The button stays hidden in these cases, yet its toggle state still matters: it is on for the
    // equaliser alone, and the strip's roll takes its direction from it.
    EXPECT_FALSE (e.moduleStrip.advancedButton.isVisible());
    EXPECT_EQ (e.moduleStrip.advancedButton.getToggleState(), c.shown == Shown::equaliser);
    if (c.shown == Shown::unit)
    {
        EXPECT_EQ (e.screens.instanceScreen.slot, 3);
    }
    // In edition 1 the panel's value stays at -1 whatever was asked, even for a bay in use.
    if (c.edition == 1)
    {
        EXPECT_EQ (e.screens.instancePanel.shownScreen, -1);
    }
}

// The opening screens: edition 0 the home page (kind 0), 1 the equaliser, 2 the rack.
INSTANTIATE_TEST_SUITE_P (EditionsAndRequests, ShowScreen, ::testing::Values (
    ScreenCase { 0, -3,        Shown::home,      0, false, false, false },
    ScreenCase { 0, -2,        Shown::rack,      2, true,  false, true },
    ScreenCase { 0, -1,        Shown::equaliser, 1, true,  true,  false },
    ScreenCase { 0, emptyBay3, Shown::rack,      2, true,  false, true },
    ScreenCase { 0, usedBay3,  Shown::unit,      0, true,  false, false },
    ScreenCase { 0, 8,         Shown::rack,      2, true,  false, true },
    ScreenCase { 1, -3,        Shown::equaliser, 1, false, true,  false },
    ScreenCase { 1, -2,        Shown::equaliser, 1, false, true,  false },
    ScreenCase { 1, -1,        Shown::equaliser, 1, false, true,  false },
    ScreenCase { 1, emptyBay3, Shown::equaliser, 1, false, true,  false },
    ScreenCase { 1, usedBay3,  Shown::equaliser, 1, false, true,  false },
    ScreenCase { 1, 8,         Shown::equaliser, 1, false, true,  false },
    ScreenCase { 2, -3,        Shown::rack,      2, false, false, true },
    ScreenCase { 2, -2,        Shown::rack,      2, false, false, true },
    ScreenCase { 2, -1,        Shown::rack,      2, false, false, true },
    ScreenCase { 2, emptyBay3, Shown::rack,      2, false, false, true },
    ScreenCase { 2, usedBay3,  Shown::unit,      2, false, false, true },
    ScreenCase { 2, 8,         Shown::rack,      2, false, false, true }));

// Compares child indices, which in JUCE are the drawing order: a higher index is drawn later and
// so lies on top.
TEST (ScreenNavigation, RackRequestsRaiseTheMeterOnceAndRestoreItsPlace)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-1);
    // Taken on the equaliser, before anything is raised, as the places the meter and the peak
    // button must return to.
    const int meterIndex = e.getIndexOfChildComponent (&e.outputMeter.levelMeter);
    const int peakIndex = e.getIndexOfChildComponent (&e.outputMeter.peakButton);

    e.showScreen (-2);
    // The tooltips stay above everything; the meter comes right under them.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.tooltips), e.getNumChildComponents() - 1);
    // The index just below the tooltips. With 20 children the tooltips are at 19 and top is 18, so
    // the meter may be at 15 or higher, which leaves room for the other raised parts.
    const int top = e.getNumChildComponents() - 2;
    EXPECT_GE (e.getIndexOfChildComponent (&e.outputMeter.levelMeter), top - 3);   // above the rack
    EXPECT_GT (e.getIndexOfChildComponent (&e.outputMeter.levelMeter), e.getIndexOfChildComponent (&e.screens.rackScreen));
    // Were the places saved again here, the raised ones would replace the originals and the return
    // to the equaliser would leave the meter too high.
    e.showScreen (-2);                                                  // a second request keeps the memory
    e.showScreen (-1);

    EXPECT_EQ (e.getIndexOfChildComponent (&e.outputMeter.levelMeter), meterIndex);
    EXPECT_EQ (e.getIndexOfChildComponent (&e.outputMeter.peakButton), peakIndex);
    EXPECT_EQ (e.screens.rackRaiseMarker(), nullptr);
}

TEST (ScreenNavigation, LeavingTheEqualiserDropsTheSelection)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-1);
    e.eqDisplay.model().selectedBand = 4;
    // Band 4 is both selected and picked, band 9 only picked, so clearing just the selected band
    // would not pass.
    e.eqDisplay.model().picked[4] = e.eqDisplay.model().picked[9] = true;
    // The probe hands out the flag itself, so the card counts as open without a mouse click.
    editortest::PartProbe::bandCardOpen (e.bandControls) = true;

    e.showScreen (-2);
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    EXPECT_FALSE (e.eqDisplay.model().picked[4]);
    EXPECT_FALSE (e.eqDisplay.model().picked[9]);
    EXPECT_FALSE (e.bandControls.bandCardOpen());
}

TEST (ScreenNavigation, RackTabFallsBackToSettingsOnTheEqualiser)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-2);
    // Tab 3 exists only for the rack, so the menu must first be there for the fallback to have
    // something to leave.
    e.settingsMenu.selectMenuTab (3);
    EXPECT_EQ (e.settingsMenu.menuTab(), 3);
    EXPECT_TRUE (e.settingsMenu.removeAllButton.isVisible());

    e.showScreen (-1);
    EXPECT_EQ (e.settingsMenu.menuTab(), 0);
    EXPECT_TRUE (e.settingsMenu.settingsTab.getToggleState());
    EXPECT_FALSE (e.settingsMenu.removeAllButton.isVisible());
}

TEST (ScreenNavigation, UnitScreenClosesTheMenuAndKeepsTheRackKind)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // Without a module in bay 3 the later request for 3 would show the rack instead of the unit.
    f.setParameter (bayParamId (3, "type"), 1.0f);
    e.showScreen (-2);
    // Marks the menu as open without running the button's listeners, so the later change can only
    // come from showScreen.
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);

    e.showScreen (3);
    EXPECT_FALSE (e.header.logoButton.getToggleState());
    // A unit has no kind of its own: coming from the rack, the 2 stays.
    EXPECT_EQ (e.screens.screenKind(), 2);
    EXPECT_EQ (e.screens.instanceScreen.getBounds(), juce::Rectangle<int> (0, 0, 904, 460));

    // The unit leaves its bay: the next frame goes back to the rack.
    f.setParameter (bayParamId (3, "type"), 0.0f);
    // Emptying the bay is noticed by the frame loop, so one frame of 16.7 ms has to pass before
    // the screen changes.
    f.tickFrames (1, 16.7);
    EXPECT_FALSE (e.screens.instanceScreen.isVisible());
    EXPECT_TRUE (e.screens.rackScreen.isVisible());
}

TEST (ScreenNavigation, HomeCardsAndBackLinksAskForTheirScreens)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // The callbacks are called directly, as a click would, so this checks their wiring and not the
    // mouse handling. Card 0 leads to the equaliser and card 1 to the rack.
    e.screens.homePage.onOpen (0);
    EXPECT_EQ (shownScreen (e), Shown::equaliser);
    e.screens.homeButton.onClick();
    EXPECT_EQ (shownScreen (e), Shown::home);
    e.screens.homePage.onOpen (1);
    EXPECT_EQ (shownScreen (e), Shown::rack);
    e.screens.rackScreen.onBack();
    EXPECT_EQ (shownScreen (e), Shown::equaliser);
    // The unit's back link leads to the rack even though the equaliser is showing and no unit is
    // open.
    e.screens.instanceScreen.onBack();
    EXPECT_EQ (shownScreen (e), Shown::rack);

    // The home page's snapshot request refreshes the curve only while the display hides.
    e.showScreen (-3);
    // The counter shows a refresh without comparing curves: one request must raise it by exactly
    // one.
    const auto before = e.eqDisplay.curveSnapshot.generation;
    e.screens.homePage.snapshotRequest();
    EXPECT_EQ (e.eqDisplay.curveSnapshot.generation, before + 1);
    // Both thumbnails point at the display's own snapshot, so one refresh serves the two and the
    // display must outlive them.
    EXPECT_EQ (e.screens.homePage.thumbSource(), &e.eqDisplay.curveSnapshot);
    EXPECT_EQ (e.screens.instancePanel.thumbSource(), &e.eqDisplay.curveSnapshot);
}

// --- The screens on their own -------------------------------------------------------------

TEST (ScreenNavigationAlone, TellsTheOtherPartsAndRaisesWhatItWasGiven)
{
    // Declared first so that it is destroyed last, after the processor and the screens.
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    EqDisplay eqDisplay (*processor);
    juce::Component host, meter, middle, peak, above;
    // The order of this list is the z-order: display 0, meter 1, middle 2, peak 3, above 4. The
    // plain components between and after the raised ones make a wrong return place visible.
    for (auto* c : { (juce::Component*) &eqDisplay, &meter, &middle, &peak, &above })
        host.addAndMakeVisible (*c);
    ScreenNavigation screens ({ *processor, 0, eqDisplay, meter, peak });
    screens.buildInstanceControls (host);
    host.setBounds (0, 0, 980, 490);
    eqDisplay.setBounds (0, 0, 980, 460);
    screens.layout (host.getLocalBounds(), 490, 461, { 0, 0, 980, 460 });

    // One shared log for the three callbacks, so that comparing the whole list checks their order
    // and number as well as their values.
    std::vector<juce::String> told;
    screens.onLeaveEqualiser = [&told] { told.push_back ("leave"); };
    screens.onScreenShown = [&told] (int index) { told.push_back ("shown " + juce::String (index)); };
    screens.onScreenKindChanged = [&told] (int kind) { told.push_back ("kind " + juce::String (kind)); };

    screens.showScreen (-2);
    // Leaving is told before the new screen, and the kind comes last, so a listener to the first
    // call can still tidy up the equaliser.
    EXPECT_EQ (told, (std::vector<juce::String> { "leave", "shown -2", "kind 2" }));
    EXPECT_TRUE (screens.rackScreen.isVisible());
    EXPECT_EQ (screens.rackScreen.getBounds(), juce::Rectangle<int> (0, 0, 980, 460));
    EXPECT_GT (host.getIndexOfChildComponent (&meter), host.getIndexOfChildComponent (&screens.rackScreen));
    EXPECT_GT (host.getIndexOfChildComponent (&peak), host.getIndexOfChildComponent (&meter));
    EXPECT_EQ (screens.rackRaiseMarker(), &screens.rackScreen);

    // Back to the equaliser: the meter and the read-out are where they were.
    told.clear();
    screens.showScreen (-1);
    // No "leave" here, because the equaliser is the screen being entered.
    EXPECT_EQ (told, (std::vector<juce::String> { "shown -1", "kind 1" }));
    EXPECT_EQ (host.getIndexOfChildComponent (&meter), 1);
    // Checked against the neighbours, not fixed numbers, because the host now also holds the
    // navigation's own components.
    EXPECT_EQ (host.getIndexOfChildComponent (&middle) + 1, host.getIndexOfChildComponent (&peak));
    EXPECT_EQ (host.getIndexOfChildComponent (&peak) + 1, host.getIndexOfChildComponent (&above));
    EXPECT_EQ (screens.rackRaiseMarker(), nullptr);

    // The home page hides the display and the meter it was given.
    screens.showScreen (-3);
    EXPECT_TRUE (screens.homePage.isVisible());
    EXPECT_FALSE (eqDisplay.isVisible());
    EXPECT_FALSE (meter.isVisible());
    EXPECT_EQ (screens.screenKind(), 0);
}

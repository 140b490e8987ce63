#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    enum class Shown { home, equaliser, rack, unit };

    Shown shownScreen (TAVIAudioProcessorEditor& e)
    {
        if (e.instanceScreen.isVisible()) return Shown::unit;
        if (e.rackScreen.isVisible()) return Shown::rack;
        if (e.homePage.isVisible()) return Shown::home;
        return Shown::equaliser;
    }

    const char* name (Shown s)
    {
        switch (s)
        {
            case Shown::home: return "home";
            case Shown::equaliser: return "equaliser";
            case Shown::rack: return "rack";
            case Shown::unit: return "unit";
        }
        return "?";
    }

    constexpr int emptyBay3 = 100, usedBay3 = 101;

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
    if (c.request == usedBay3)
        f.setParameter (bayParamId (3, "type"), 1.0f);

    e.showScreen (c.request == emptyBay3 || c.request == usedBay3 ? 3 : c.request);

    EXPECT_STREQ (name (shownScreen (e)), name (c.shown));
    EXPECT_EQ (e.screenKind, c.kind);
    EXPECT_EQ (e.homeButton.isVisible(), c.homeButton);
    EXPECT_EQ (e.appearanceTab.isVisible(), c.appearanceTab);
    EXPECT_EQ (e.rackTab.isVisible(), c.rackTab);
    EXPECT_EQ (e.logoButton.isVisible(), c.shown != Shown::unit);
    EXPECT_EQ (e.eqDisplay.isVisible(), c.shown != Shown::home);
    EXPECT_FALSE (e.advancedButton.isVisible());
    EXPECT_EQ (e.advancedButton.getToggleState(), c.shown == Shown::equaliser);
    if (c.shown == Shown::unit)
    {
        EXPECT_EQ (e.instanceScreen.shownBay, 3);
    }
    if (c.edition == 1)
    {
        EXPECT_EQ (e.instancePanel.shownScreen, -1);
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

TEST (ScreenNavigation, RackRequestsRaiseTheMeterOnceAndRestoreItsPlace)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-1);
    const int meterIndex = e.getIndexOfChildComponent (&e.levelMeter);
    const int peakIndex = e.getIndexOfChildComponent (&e.peakButton);

    e.showScreen (-2);
    const int top = e.getNumChildComponents() - 1;
    EXPECT_GE (e.getIndexOfChildComponent (&e.levelMeter), top - 3);   // above the rack
    EXPECT_GT (e.getIndexOfChildComponent (&e.levelMeter), e.getIndexOfChildComponent (&e.rackScreen));
    e.showScreen (-2);                                                  // a second request keeps the memory
    e.showScreen (-1);

    EXPECT_EQ (e.getIndexOfChildComponent (&e.levelMeter), meterIndex);
    EXPECT_EQ (e.getIndexOfChildComponent (&e.peakButton), peakIndex);
    EXPECT_EQ (e.rackRaiseMarker, nullptr);
}

TEST (ScreenNavigation, LeavingTheEqualiserDropsTheSelection)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-1);
    e.eqDisplay.model().selectedBand = 4;
    e.eqDisplay.model().picked[4] = e.eqDisplay.model().picked[9] = true;
    e.bandCardOpen = true;

    e.showScreen (-2);
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    EXPECT_FALSE (e.eqDisplay.model().picked[4]);
    EXPECT_FALSE (e.eqDisplay.model().picked[9]);
    EXPECT_FALSE (e.bandCardOpen);
}

TEST (ScreenNavigation, RackTabFallsBackToSettingsOnTheEqualiser)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.showScreen (-2);
    e.selectMenuTab (3);
    EXPECT_EQ (e.menuTab, 3);
    EXPECT_TRUE (e.removeAllButton.isVisible());

    e.showScreen (-1);
    EXPECT_EQ (e.menuTab, 0);
    EXPECT_TRUE (e.settingsTab.getToggleState());
    EXPECT_FALSE (e.removeAllButton.isVisible());
}

TEST (ScreenNavigation, UnitScreenClosesTheMenuAndKeepsTheRackKind)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    f.setParameter (bayParamId (3, "type"), 1.0f);
    e.showScreen (-2);
    e.logoButton.setToggleState (true, juce::dontSendNotification);

    e.showScreen (3);
    EXPECT_FALSE (e.logoButton.getToggleState());
    EXPECT_EQ (e.screenKind, 2);
    EXPECT_EQ (e.instanceScreen.getBounds(), juce::Rectangle<int> (0, 0, 904, 460));

    // The unit leaves its bay: the next frame goes back to the rack.
    f.setParameter (bayParamId (3, "type"), 0.0f);
    f.tickFrames (1, 16.7);
    EXPECT_FALSE (e.instanceScreen.isVisible());
    EXPECT_TRUE (e.rackScreen.isVisible());
}

TEST (ScreenNavigation, HomeCardsAndBackLinksAskForTheirScreens)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    e.homePage.onOpen (0);
    EXPECT_EQ (shownScreen (e), Shown::equaliser);
    e.homeButton.onClick();
    EXPECT_EQ (shownScreen (e), Shown::home);
    e.homePage.onOpen (1);
    EXPECT_EQ (shownScreen (e), Shown::rack);
    e.rackScreen.onBack();
    EXPECT_EQ (shownScreen (e), Shown::equaliser);
    e.instanceScreen.onBack();
    EXPECT_EQ (shownScreen (e), Shown::rack);

    // The home page's snapshot request refreshes the curve only while the display hides.
    e.showScreen (-3);
    const auto before = e.eqDisplay.curveSnapshot.generation;
    e.homePage.snapshotRequest();
    EXPECT_EQ (e.eqDisplay.curveSnapshot.generation, before + 1);
    EXPECT_EQ (e.homePage.thumbSource(), &e.eqDisplay.curveSnapshot);
    EXPECT_EQ (e.instancePanel.thumbSource(), &e.eqDisplay.curveSnapshot);
}

/*
 * Checks the tour's real content inside a whole editor: the texts, the areas they point at, the
 * dimmed backdrop picture and the two ways the tour begins. The steps come from makeGuideSteps,
 * whose target functions look up the editor's parts on each call, so moving a part changes the
 * result without building the steps again. The last two cases run frames through the editor
 * itself, since the tour is ticked by it there and not by the test.
 */
#include "editor/shell/GuideSteps.h"
#include "editor/support/EditorFixture.h"
#include "processor/AppearanceSettings.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // The byte escapes below are UTF-8, while a juce::String made from a plain char pointer
    // expects ASCII, so they have to go through here.
    juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

    // Eight frames with 1316.9 ms between them: a few ordinary ones, one long jump over the
    // waiting time, and two more for the editor to act on what fell due.
    void runUntilCoverGone (EditorFixture& f)
    {
        for (int i = 0; i < 5; ++i) f.tickFrames (1, 16.7);
        f.tickFrames (1, 1200.0);
        f.tickFrames (2, 16.7);
    }
}

TEST (GuideSteps, EighteenTitlesInOrderWithTheirMarksResolved)
{
    EditorFixture f (1);
    const auto steps = makeGuideSteps (*f.editor);
    const char* titles[] = { "Welcome to TAVI", "Adding Bands", "Shaping a Band", "Working with Many Bands", "Exact Values",
                             "Band Options", "The Right-Click Ring", "Analyzer Views", "Phase Mode", "Presets", "Bypass & Gain",
                             "Display Range", "Output Meter", "The Logo Menu", "Advanced Tools", "Modulation Cables",
                             "Adding Modules", "You're All Set" };
    ASSERT_EQ (steps.size(), 18u);
    for (size_t i = 0; i < 18; ++i)
    {
        EXPECT_EQ (steps[i].title, titles[i]) << i;
        // None of the typed marks may reach the reader; each must have been replaced by its sign.
        for (const char* mark : { "--", "~>", "+/-", "{x}", "^" })
            EXPECT_FALSE (steps[i].text.contains (mark)) << i << " " << mark;
        EXPECT_TRUE (steps[i].text.contains ("**")) << i;   // the bold marks stay for the overlay
    }

    // The literals are split because a hex escape takes in every hex digit after it: joined up,
    // "\x93" and "4" would read as one escape, and likewise "\xa0" and the d of "dB".
    EXPECT_TRUE (steps[7].text.contains (utf8 ("keys **1\xe2\x80\x93" "4**")));
    for (int i : { 6, 16 })
        EXPECT_TRUE (steps[(size_t) i].text.contains (utf8 ("**\xc3\x97**"))) << i;
    EXPECT_TRUE (steps[11].text.contains (utf8 ("**\xc2\xb1" "6, 12, 18 or 25\xc2\xa0" "dB**")));
    EXPECT_TRUE (steps[9].text.contains (utf8 ("Save\xc2\xa0preset...")));
    EXPECT_TRUE (steps[10].text.contains (utf8 ("Auto\xc2\xa0gain")));
    for (int i : { 0, 17 })
        EXPECT_TRUE (steps[(size_t) i].text.contains (utf8 ("SETTINGS \xe2\x80\xba GUIDE"))) << i;

    // The replacements run in order: "--" before "~>" leaves "-~>" alone as "-›".
    EXPECT_EQ (resolveGuideMarks ("a--b ~> +/-1 {x} c^d"), utf8 ("a\xe2\x80\x93" "b \xe2\x80\xba \xc2\xb1" "1 \xc3\x97 c\xc2\xa0" "d"));
}

TEST (GuideSteps, TargetsFollowTheEditorsParts)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    ASSERT_EQ (e.getWidth(), 980);
    ASSERT_EQ (e.getHeight(), 618);
    const auto steps = makeGuideSteps (e);
    // Takes the step number counted from 1 as the reader sees it, so targetOf (8) reads steps[7].
    // A step without function gives an empty area instead of a call that would throw.
    auto targetOf = [&steps] (int step) { return steps[(size_t) step - 1].target ? steps[(size_t) step - 1].target() : juce::Rectangle<int>(); };

    EXPECT_FALSE (steps[0].target);
    EXPECT_FALSE (steps[17].target);
    for (int step = 2; step <= 7; ++step)
        EXPECT_EQ (targetOf (step), juce::Rectangle<int> (0, 0, 904, 460)) << step;
    // The area is the box less 4 px on each side, so the view box itself is 124, 10, 104 x 28. The
    // second check ties the number to the real part.
    EXPECT_EQ (targetOf (8), juce::Rectangle<int> (128, 14, 96, 20));
    EXPECT_EQ (targetOf (8), e.header.viewBox.getBounds().reduced (4));
    EXPECT_EQ (targetOf (9), e.header.phaseModeBox.getBounds().reduced (4));
    EXPECT_EQ (targetOf (10), e.header.presetBox.getBounds().reduced (4));
    EXPECT_EQ (targetOf (11), e.header.bypassGainButton.getBounds().reduced (4));
    EXPECT_EQ (targetOf (12), e.header.rangeBox.getBounds().reduced (4));
    // The meter fills what the display leaves: 904 + 76 = 980 across and 13 + 447 = 460 down,
    // where the strip begins.
    EXPECT_EQ (targetOf (13), juce::Rectangle<int> (904, 13, 76, 447));
    EXPECT_EQ (targetOf (14), juce::Rectangle<int> (10, 10, 72, 72));
    for (int step = 15; step <= 17; ++step)
        EXPECT_EQ (targetOf (step), juce::Rectangle<int> (0, 460, 980, 158)) << step;

    // The meter without area leaves the read-out alone; a chooser narrower than 8 px has none.
    e.outputMeter.levelMeter.setBounds (0, 0, 0, 0);
    EXPECT_EQ (targetOf (13), e.outputMeter.peakButton.getBounds());
    // Less 4 px on each side, a width of 6 would be -2; the rectangle stops at 0, which the
    // overlay treats as no target.
    e.header.viewBox.setBounds (100, 10, 6, 28);
    EXPECT_EQ (targetOf (8).getWidth(), 0);

    // An empty strip gives its steps no spotlight.
    e.moduleStrip.devicePanel.setBounds (0, 460, 980, 0);
    e.guideOverlay.steps = steps;
    e.guideOverlay.setBounds (e.getLocalBounds());
    e.guideOverlay.start();
    // goToStep counts from 0, so 14 is step 15, the first of those that point at the strip.
    e.guideOverlay.goToStep (14);
    EXPECT_LT (e.guideOverlay.spotTarget().getWidth(), 1.0f);
}

TEST (GuideSteps, BackdropIsTheDisplayAndStripAtHalfSizeOnTheDarkFill)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto withStrip = makeGuideBackdrop (e);
    // Half of 980 x 618.
    EXPECT_EQ (withStrip.getWidth(), 490);
    EXPECT_EQ (withStrip.getHeight(), 309);

    // With the strip hidden, the part below y = 460 / 2 = 230 holds nothing but the fill, and all
    // three points lie there.
    e.moduleStrip.devicePanel.setVisible (false);
    const auto picture = makeGuideBackdrop (e);
    for (auto p : { juce::Point<int> (10, 300), juce::Point<int> (245, 290), juce::Point<int> (480, 250) })
        EXPECT_EQ (picture.getPixelAt (p.x, p.y).getARGB(), 0xff0c0c0eu) << p.toString();
    // The display's part differs from the fill somewhere (it carries the display's picture).
    int differing = 0;
    for (int y = 5; y < 225; y += 10)
        for (int x = 5; x < 485; x += 10)
            differing += picture.getPixelAt (x, y).getARGB() != 0xff0c0c0eu ? 1 : 0;
    // The loops take 22 x 48 = 1056 samples; a bare fill would give 0.
    EXPECT_GT (differing, 100);
}

TEST (GuideSteps, ShowGuideStartsTheTourClosesTheMenusAndWritesNothing)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    // Has to be set before the first frames run, or the first-run tour would start by itself and
    // the start count below would not be 1.
    e.guideStarted = true;   // no automatic tour
    runUntilCoverGone (f);
    // Switched on without notification, so the menus' own handlers don't run; the tour must still
    // switch both off.
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);
    e.header.bypassGainButton.setToggleState (true, juce::dontSendNotification);

    ASSERT_TRUE (e.settingsMenu.onShowGuide);
    e.settingsMenu.onShowGuide();
    EXPECT_TRUE (e.guideOverlay.isActive());
    EXPECT_TRUE (e.guideOverlay.isVisible());
    EXPECT_EQ (e.guideOverlay.getBounds(), e.getLocalBounds());
    EXPECT_EQ (e.guideOverlay.steps.size(), 18u);
    EXPECT_FALSE (e.header.logoButton.getToggleState());
    EXPECT_FALSE (e.header.bypassGainButton.getToggleState());
    // A tour asked for from the menu leaves the seen flag alone, both now and after it closes;
    // only the automatic one sets it.
    EXPECT_FALSE (isGuideSeen());
    EXPECT_EQ (e.guideStartCount, 1);

    // The tour runs on the editor's frames and, once closed, hands the keys back.
    f.tickFrames (60, 16.7);
    EXPECT_FLOAT_EQ (e.guideOverlay.opacity.value, 1.0f);
    e.guideOverlay.finish();
    f.tickFrames (30, 16.7);
    EXPECT_FALSE (e.guideOverlay.isVisible());
    EXPECT_FALSE (isGuideSeen());
    // True also when a child of the editor holds the focus.
    EXPECT_TRUE (e.hasKeyboardFocus (true));
}

TEST (GuideSteps, TheFirstRunTourShowsItsFirstStepAndTheAnalyserViews)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    runUntilCoverGone (f);
    ASSERT_TRUE (e.guideOverlay.isActive());
    // The flag is already set while the tour is still open, so leaving it early doesn't bring it
    // back.
    EXPECT_TRUE (isGuideSeen());
    f.tickFrames (60, 16.7);
    const auto first = editortest::render (e);
    // The pictures are saved for looking at and are not compared; the checks are on the places
    // alone.
    editortest::saveScreenshot (first, "tour-step1.png");
    // Step 1 points at nothing: the card is centred and the whole editor darkened.
    EXPECT_EQ (e.guideOverlay.cardTarget().getX(), 320.0f);

    e.guideOverlay.goToStep (7);
    f.tickFrames (60, 16.7);
    const auto eighth = editortest::render (e);
    editortest::saveScreenshot (eighth, "tour-step8.png");
    // The view box area of 128, 14, 96 x 20 grown by 5 px on each side. Its bottom edge is 9 + 30
    // = 39, which the card must clear.
    EXPECT_EQ (e.guideOverlay.spotTarget(), juce::Rectangle<float> (123, 9, 106, 30));
    // The card sits below the view box and shows the eighth dot lit.
    EXPECT_GT (e.guideOverlay.cardTarget().getY(), 39.0f);
}

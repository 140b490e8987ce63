/*
 * Steps the opening and closing of the module strip on a simulated clock and checks the window
 * height after each frame. RollDriver flips the strip's switch, advances the fixture's clock and
 * calls StripRoll::step, and it also fakes how long a resize takes, so pacing can be tested
 * without real delays. The open strip adds 158 pixels, from 460 to 618 in edition 1 and from 490
 * to 648 in edition 0. Further tests cover the report file, the roll inside a window of full
 * height, and the rack product's own size.
 */
#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

#include <regex>

using editortest::EditorFixture;

namespace
{
    /** Drives the roll as the frame loop would, frameMs apart, until it rests or n frames passed. */
    struct RollDriver
    {
        // Replaces the clock that times a resize. Reads come in pairs, 0 before and costMs after,
        // so each resize seems to take costMs. This holds only while the roll reads the clock
        // exactly twice per resize. The lambda keeps this driver's address, so the driver must not
        // be moved.
        explicit RollDriver (EditorFixture& fixture) : f (fixture), roll (fixture.editor->stripRoll)
        {
            roll.resizeClock = [this] { return (reads++ % 2 == 0) ? 0.0 : costMs; };
        }

        // Sets the state without notifying listeners; the roll picks it up at its next step.
        void toggle (bool open) { f.editor->moduleStrip.advancedButton.setToggleState (open, juce::dontSendNotification); }

        /** Frames until the roll position reaches the switch; returns the heights seen. */
        std::vector<int> runToRest (double frameMs = 10.0, int limit = 5000)
        {
            std::vector<int> heights;
            // Compared exactly further down, so the roll has to land on 0 or 1 itself and not
            // merely come close.
            const float target = f.editor->moduleStrip.advancedButton.getToggleState() ? 1.0f : 0.0f;
            // The limit ends a roll that does not arrive. That is not reported here; the callers'
            // height checks have to show it.
            for (int i = 0; i < limit; ++i)
            {
                frame (frameMs);
                heights.push_back (f.editor->getHeight());
                if (f.editor->moduleStrip.moduleStripRoll() == target)
                    break;
            }
            // Lets the roll finish what it does after arriving, such as hiding its cover. The
            // height of this frame is not in the returned list.
            frame (frameMs);   // one frame at rest
            return heights;
        }

        void frame (double frameMs)
        {
            // The clock moves first, because the step takes both the elapsed seconds and the new
            // absolute time: 10 ms gives 0.01 and the advanced ms.
            f.clock.advance (frameMs);
            roll.step ((float) (frameMs / 1000.0), f.clock.ms);
        }

        EditorFixture& f;
        StripRoll& roll;
        // With 0 a resize costs nothing, which the tests use for movements that are mere
        // preparation.
        double costMs = 0.0;
        int reads = 0;
    };

    /** The opening cover gone (and no tour), so that pictures show the editor. */
    void openingDone (EditorFixture& f)
    {
        // Set before the first frame, so that the tour does not start over the picture.
        f.editor->guideStarted = true;
        for (int i = 0; i < 5; ++i) f.tickFrames (1, 16.7);
        f.tickFrames (1, 1200.0);
        f.tickFrames (2, 16.7);
        // A fatal assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE (f.editor->coverDone);
    }

    // Splits at the line feed alone, so each piece keeps its carriage return, and the final line
    // end adds one empty piece: n lines give n + 1 entries.
    juce::StringArray reportLines (const juce::File& folder)
    {
        const auto text = folder.getChildFile ("perf.log").loadFileAsString();
        juce::StringArray lines;
        lines.addTokens (text, "\n", {});
        return lines;
    }
}

TEST (StripRoll, EndsAtExactHeightsThoughPacingSkipsSome)
{
    for (int edition : { 1, 0 })
    {
        EditorFixture f (edition);
        RollDriver d (f);
        d.costMs = 25.0;   // slow resizes: the pacing skips heights
        const int base = edition == 0 ? 490 : 460;

        // Edition 0 starts on the home page with the strip closed, so its first run is the
        // opening. Edition 1 is closed first and then opened, and heights is overwritten with that
        // second run.
        if (edition == 0)
            f.editor->showScreen (-1);   // the equaliser opens the strip
        else
            d.toggle (false);
        auto heights = d.runToRest();
        if (edition == 1)
        {
            EXPECT_EQ (f.editor->getHeight(), base) << edition;
            d.toggle (true);
            heights = d.runToRest();
        }
        EXPECT_EQ (f.editor->getHeight(), base + 158) << edition;
        EXPECT_TRUE (f.editor->moduleStrip.devicePanel.isVisible());
        EXPECT_FLOAT_EQ (f.editor->moduleStrip.devicePanel.getAlpha(), 1.0f);
        // Fewer resizes than frames that moved: heights in between were skipped.
        const int distinct = (int) std::set<int> (heights.begin(), heights.end()).size();
        EXPECT_LT (distinct, (int) heights.size() / 2) << edition;
        EXPECT_LT (distinct, 158);

        if (edition == 0)
            f.editor->showScreen (-3);   // home closes it
        else
            d.toggle (false);
        d.runToRest();
        EXPECT_EQ (f.editor->getHeight(), base) << edition;
        EXPECT_FALSE (f.editor->moduleStrip.devicePanel.isVisible());
        EXPECT_NEAR ((double) f.editor->moduleStrip.advancedButton.getProperties()["chevron"], 0.0, 1e-9);
    }
}

TEST (StripRoll, SlowResizesAtShortFramesAreSpacedByTheirCost)
{
    EditorFixture f (1);
    RollDriver d (f);
    d.toggle (false);
    d.runToRest();
    d.costMs = 20.0;
    // Set in advance so that the spacing applies from the first resize, with no learning phase in
    // the measured times.
    d.roll.setSizeAvgMs = 20.0;   // already known to be slow
    d.toggle (true);
    std::vector<double> times;
    int last = f.editor->getHeight();
    for (int i = 0; i < 200 && f.editor->moduleStrip.moduleStripRoll() < 1.0f; ++i)
    {
        d.frame (10.0);
        if (f.editor->getHeight() != last)
        {
            last = f.editor->getHeight();
            // The resize that reaches the final height is exempt from the spacing, so its time is
            // left out.
            if (f.editor->moduleStrip.moduleStripRoll() < 1.0f)   // the last one comes when it must
                times.push_back (f.clock.ms);
        }
    }
    // Guards the loop below, which would pass without comparing anything if too few resizes were
    // seen.
    ASSERT_GT (times.size(), 5u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE (times[i] - times[i - 1], 40.0 - 1e-9) << i;
    EXPECT_EQ (f.editor->getHeight(), 618);
}

TEST (StripRoll, WritesOneReportPerMovementOnlyWhenAsked)
{
    EditorFixture f (1);
    RollDriver d (f);
    const auto folder = f.appData.folder;

    d.toggle (false);
    d.runToRest();
    EXPECT_FALSE (folder.getChildFile ("perf.log").exists());   // no marker, no report

    // Created while the editor is already running, so the marker has to be looked up again for
    // later movements.
    ASSERT_TRUE (folder.getChildFile ("perf.on").create().wasOk());
    d.costMs = 1.5;
    d.toggle (true);
    d.runToRest();
    d.toggle (false);
    d.runToRest();

    const auto raw = folder.getChildFile ("perf.log").loadFileAsString();
    EXPECT_FALSE (raw.replace ("\r\n", "").containsChar ('\n'));   // every line ends with CR LF
    EXPECT_TRUE (raw.endsWith ("\r\n"));
    // Group 1 is the direction, 2 the number of rows that follow and 5 the average. The optional
    // fraction inside the duration counts as group 4, so a new bracket here shifts the numbers
    // used below.
    const std::regex head (R"((OPEN|CLOSE): (\d+) resize steps in (\d+(\.\d+)?) ms; setSize avg (\d+\.\d\d) ms, worst (\d+\.\d\d) ms; worst gap between steps (\d+\.\d) ms)");
    const std::regex row (R"(  t (\d+\.\d)  h (\d+)  setSize (\d+\.\d\d) ms)");
    std::vector<std::string> heads;
    int rows = 0, lastHeight = 0, expectedRows = 0;
    for (auto line : reportLines (folder))
    {
        line = line.trimCharactersAtEnd ("\r");
        if (line.isEmpty())
            continue;
        std::smatch m;
        const auto s = line.toStdString();
        if (std::regex_match (s, m, head))
        {
            // A new header closes the report before it, whose rows must equal the number it
            // announced; at the first header both are 0.
            EXPECT_EQ (rows, expectedRows);
            heads.push_back (m[1]);
            expectedRows = std::stoi (m[2]);
            EXPECT_EQ (m[5], "1.50");
            rows = 0;
        }
        else
        {
            ASSERT_TRUE (std::regex_match (s, m, row)) << s;
            lastHeight = std::stoi (m[2]);
            ++rows;
            if (rows == 1 && heads.size() == 1)
                EXPECT_EQ (m[1], "0.0");
        }
    }
    // The last report has no header after it, so its row count is checked here.
    EXPECT_EQ (rows, expectedRows);
    EXPECT_EQ (heads, (std::vector<std::string> { "OPEN", "CLOSE" }));
    EXPECT_EQ (lastHeight, 460);
    // The steps must be cleared once written, or they would show up again in the next report.
    EXPECT_TRUE (d.roll.resizeLog.empty());
}

TEST (StripRoll, AReportKeepsAtMost200Steps)
{
    EditorFixture f (1);
    RollDriver d (f);
    d.toggle (false);
    d.runToRest();
    ASSERT_TRUE (f.appData.folder.getChildFile ("perf.on").create().wasOk());

    // Back and forth without coming to rest: one long movement.
    for (int leg = 0; leg < 10; ++leg)
    {
        d.toggle (leg % 2 == 0);
        for (int i = 0; i < (leg % 2 == 0 ? 30 : 20); ++i)
            d.frame (10.0);
        ASSERT_GT (f.editor->moduleStrip.moduleStripRoll(), 0.0f);
        ASSERT_LT (f.editor->moduleStrip.moduleStripRoll(), 1.0f);
    }
    d.toggle (false);
    d.runToRest();
    const auto lines = reportLines (f.appData.folder);
    ASSERT_GT (lines.size(), 0);
    // The movement began by opening, but the header takes the direction in which it came to rest.
    EXPECT_TRUE (lines[0].startsWith ("CLOSE: 200 resize steps in ")) << lines[0];
    EXPECT_EQ (lines.size(), 201 + 1);   // the last CR LF leaves an empty piece
}

TEST (StripRoll, InsideTheWindowTheCoverShrinksOffTheStrip)
{
    EditorFixture f (1, true);
    RollDriver d (f);
    openingDone (f);
    d.toggle (false);
    d.runToRest();
    ASSERT_EQ (f.editor->getHeight(), 460);

    // From here on the roll treats the window as fixed: it takes the full height at once, and a
    // cover hides the part of the strip not yet revealed.
    f.editor->stripRoll.setRollInside ([] { return true; });
    auto& cover = f.editor->moduleStrip.rollCover;
    d.toggle (true);
    d.frame (10.0);
    EXPECT_EQ (f.editor->getHeight(), 618);   // at once
    int lastReveal = -1;
    bool saved = false;
    while (f.editor->moduleStrip.moduleStripRoll() < 1.0f)
    {
        const float e = smootherStep (f.editor->moduleStrip.moduleStripRoll());
        // The revealed height, computed with the same easing as the roll. At s = 79 the cover
        // starts at y = 539 and is 79 high, so its lower edge stays at 618.
        const int s = juce::roundToInt (e * 158.0f);
        // At 158 nothing is left to cover, so the cover's state is not checked there.
        if (s < 158)
        {
            ASSERT_TRUE (cover.isVisible()) << s;
            EXPECT_EQ (cover.getBounds(), juce::Rectangle<int> (0, 460 + s, 980, 158 - s));
        }
        EXPECT_GE (s, lastReveal);
        lastReveal = s;
        if (! saved && s >= 79)
        {
            saved = true;
            f.editor->repaint();
            editortest::saveScreenshot (editortest::render (*f.editor), "roll-cover.png");
        }
        d.frame (10.0);
    }
    d.frame (10.0);
    EXPECT_FALSE (cover.isVisible());

    // Closing keeps the full height until the strip has rolled away.
    d.toggle (false);
    // The opposite order to opening: the window may shrink only after the strip is gone, or the
    // strip would be cut off while still moving.
    for (int i = 0; i < 200 && f.editor->moduleStrip.moduleStripRoll() > 0.0f; ++i)
    {
        EXPECT_EQ (f.editor->getHeight(), 618);
        d.frame (10.0);
    }
    d.frame (10.0);
    EXPECT_EQ (f.editor->getHeight(), 460);
}

TEST (StripRoll, HalfOpenWindowShowsTheTopOfTheStrip)
{
    EditorFixture f (1, true);
    RollDriver d (f);
    openingDone (f);
    d.toggle (false);
    d.runToRest();
    d.toggle (true);
    // 539 is 460 plus half of 158. Here the window itself grows with the roll, and the picture is
    // taken at the first height at or past the middle.
    while (f.editor->getHeight() < 539)
        d.frame (10.0);
    f.editor->repaint();
    const auto image = editortest::render (*f.editor);
    editortest::saveScreenshot (image, "roll-half.png");
    EXPECT_LT (f.editor->getHeight(), 618);
    EXPECT_TRUE (f.editor->moduleStrip.devicePanel.isVisible());
    EXPECT_GT (f.editor->moduleStrip.devicePanel.getAlpha(), 0.5f);
}

TEST (StripRoll, TheRackProductTakesTheRacksSize)
{
    EditorFixture f (2);
    RollDriver d (f);
    auto& rack = f.editor->screens.rackScreen;
    ASSERT_TRUE (rack.isVisible());
    const auto wanted = rack.preferredSize();
    // A size that the rack did not ask for, so that the next step has something to correct.
    f.editor->setSize (900, 500);
    d.frame (10.0);
    EXPECT_EQ (f.editor->getWidth(), wanted.x);
    EXPECT_EQ (f.editor->getHeight(), wanted.y);

    rack.setVisible (false);
    d.frame (10.0);
    // Without a visible rack, the same step falls back to the fixed 980 x 490.
    EXPECT_EQ (f.editor->getWidth(), 980);
    EXPECT_EQ (f.editor->getHeight(), 490);

    // The browser over the rack hides the logo and closes its menu.
    rack.setVisible (true);
    f.editor->header.logoButton.setToggleState (true, juce::dontSendNotification);
    rack.browser.setVisible (true);
    // The step checks the browser's visibility itself, so showing or hiding it takes effect one
    // frame later.
    d.frame (10.0);
    EXPECT_FALSE (f.editor->header.logoButton.isVisible());
    EXPECT_FALSE (f.editor->header.logoButton.getToggleState());
    rack.browser.setVisible (false);
    d.frame (10.0);
    EXPECT_TRUE (f.editor->header.logoButton.isVisible());
}

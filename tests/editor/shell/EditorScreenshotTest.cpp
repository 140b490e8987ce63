#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    /** Frames until the opening cover has gone, as a host would show them. */
    void showUntilOpen (EditorFixture& f)
    {
        for (int i = 0; i < 5; ++i)
            f.tickFrames (1, 16.7);
        f.tickFrames (1, 1200.0);
        f.tickFrames (2, 16.7);
        ASSERT_TRUE (f.editor->coverDone);
    }
}

TEST (EditorScreens, EqualiserProductOpensOnTheEqualiser)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    ASSERT_TRUE (e.isShowing());
    showUntilOpen (f);

    const auto image = editortest::render (e);
    editortest::saveScreenshot (image, "shell-ed1.png");
    EXPECT_EQ (image.getWidth(), 980);
    EXPECT_EQ (image.getHeight(), 618);
    editortest::expectPixels (image, {
        { "display plot (its backdrop)", 500, 300, 0xff121213 },
    });
    // Below the display, the module strip: its dark backdrop between the cards, the
    // cards' titles.
    EXPECT_LT (image.getPixelAt (265, 600).getBrightness(), 0.12f);
    EXPECT_GT (editortest::countBright (image, { 10, 468, 240, 16 }, 0.3f), 20);
    // Header controls and the peak read-out draw over the display.
    EXPECT_GT (editortest::countBright (image, e.header.presetBox.getBounds(), 0.15f), 50);
    EXPECT_GT (editortest::countBright (image, e.outputMeter.peakButton.getBounds(), 0.5f), 10);
    // (its text is the dim grey of the ghost header buttons)
    EXPECT_GT (editortest::countBright (image, e.header.bypassGainButton.getBounds(), 0.3f), 20);

    // At twice the scale the same places hold the same colours.
    const auto doubled = editortest::renderEntire (e, 2.0f);
    EXPECT_EQ (doubled.getWidth(), 1960);
    editortest::expectPixels (doubled, { { "display plot at 2x", 1000, 600, 0xff121213 } });
    EXPECT_GT (editortest::countBright (doubled, e.header.presetBox.getBounds() * 2, 0.15f), 200);
}

TEST (EditorScreens, HomePageEditionOpensOnTheHomePage)
{
    EditorFixture f (0, true);
    showUntilOpen (f);
    const auto image = editortest::render (*f.editor);
    editortest::saveScreenshot (image, "shell-ed0-home.png");
    EXPECT_EQ (image.getHeight(), 490);
    // Between the two cards: the page's dark background under its vignette.
    editortest::expectPixels (image, { { "home page", 500, 250, 0xff070707 } });
    EXPECT_FALSE (f.editor->eqDisplay.isVisible());
    EXPECT_FALSE (f.editor->screens.homeButton.isVisible());
}

TEST (EditorScreens, RackProductOpensOnTheRack)
{
    EditorFixture f (2, true);
    showUntilOpen (f);
    const auto image = editortest::render (*f.editor);
    editortest::saveScreenshot (image, "shell-ed2-rack.png");
    // On the desktop at the rack's 1.8 scale the window rounds to whole pixels.
    EXPECT_NEAR (image.getWidth(), f.editor->screens.rackScreen.preferredSize().x, 1);
    // The rack's frame fills the window: its right rail, lighter than the page behind.
    EXPECT_GT (image.getPixelAt (image.getWidth() - 14, image.getHeight() * 3 / 10).getBrightness(), 0.1f);
    EXPECT_LT (image.getPixelAt (image.getWidth() - 14, image.getHeight() * 3 / 10).getBrightness(), 0.3f);
    EXPECT_GT (f.editor->screens.rackScreen.frameTicks, 0);
}

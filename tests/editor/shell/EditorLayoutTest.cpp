/*
 * Opens the editor in editions 0, 1 and 2 and compares component bounds, visibility, window size
 * and scale with fixed numbers. Bounds are unscaled pixels: the size step and the host's scale
 * show up in the editor's transform, as their product, and not in the bounds. The stored window
 * size matters while an editor opens, so a test that needs one writes it in the fixture's set-up
 * callback, which runs before the editor exists.
 */
#include "editor/support/EditorFixture.h"
#include "processor/AppearanceSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using editortest::EditorFixture;

namespace
{
    // One row of a layout table: a label for the failure message, a component the editor owns, and
    // its expected bounds relative to its parent.
    struct Placed { const char* name; juce::Component* c; juce::Rectangle<int> expected; };

    // Walks all descendants of root, hidden ones included, but not root itself. The type name goes
    // into the message because a component's name may be empty.
    void expectNoNegativeSizes (juce::Component& root, const juce::String& where)
    {
        for (auto* child : root.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << where << " " << child->getName() << " " << typeid (*child).name();
            EXPECT_GE (child->getHeight(), 0) << where << " " << child->getName() << " " << typeid (*child).name();
            expectNoNegativeSizes (*child, where);
        }
    }

    // For a transform that only scales, mat00 is the scale factor.
    float transformScale (const juce::Component& c) { return c.getTransform().mat00; }
}

TEST (EditorLayout, EqualiserProductAt980)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // The table holds for this width only, so another width ends the test here.
    ASSERT_EQ (e.getWidth(), 980);

    // The numbers depend on each other: the meter fills the last 76 px (904 + 76 = 980), and the
    // unit screen stops at 904 to leave it uncovered. The lower buttons straddle the display's
    // bottom edge, from 446 to 474 around 460.
    const Placed rows[] = {
        { "display",          &e.eqDisplay,        { 0, 0, 980, 460 } },
        { "level meter",      &e.outputMeter.levelMeter,       { 904, 38, 76, 422 } },
        { "peak",             &e.outputMeter.peakButton,       { 909, 13, 54, 22 } },
        { "advanced",         &e.moduleStrip.advancedButton,   { 6, 446, 118, 28 } },
        { "home",             &e.screens.homeButton,       { 900, 446, 72, 28 } },
        { "preset box",       &e.header.presetBox,        { 354, 10, 272, 28 } },
        { "phase mode box",   &e.header.phaseModeBox,     { 230, 10, 118, 28 } },
        { "view box",         &e.header.viewBox,          { 124, 10, 104, 28 } },
        { "bypass and gain",  &e.header.bypassGainButton, { 632, 10, 148, 28 } },
        { "range box",        &e.header.rangeBox,         { 782, 10, 82, 28 } },
        { "gain list",        &e.header.gainList,         { 632, 38, 148, 100 } },
        { "logo",             &e.header.logoButton,       { -2, -2, 96, 96 } },
        { "settings menu",    &e.settingsMenu.menuPanel,        { 0, 66, 344, 274 } },
        { "unit screen",      &e.screens.instanceScreen,   { 0, 0, 904, 460 } },
        { "rack",             &e.screens.rackScreen,       { 0, 0, 980, 460 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (r.c->getBounds(), r.expected) << r.name;

    // Menu inside: tabs share the 292 px content width; rows of 26 with 8 between them.
    EXPECT_EQ (e.settingsMenu.settingsTab.getBounds(), juce::Rectangle<int> (26, 24, 93, 22));
    // One pixel wider than the settings tab, so that the row ends flush with the content: 224 + 94
    // = 318 = 26 + 292.
    EXPECT_EQ (e.settingsMenu.keybindsTab.getBounds(), juce::Rectangle<int> (224, 24, 94, 22));
    EXPECT_EQ (e.settingsMenu.analyzerLabel.getBounds(), juce::Rectangle<int> (26, 54, 74, 26));
    EXPECT_EQ (e.settingsMenu.analyzerToggle.getBounds(), juce::Rectangle<int> (100, 54, 218, 26));
    // One row further down: 54 + 26 + 8 = 88.
    EXPECT_EQ (e.settingsMenu.readoutToggle.getY(), 88);
    EXPECT_FALSE (e.settingsMenu.smallButton.isVisible());           // no size row in this edition
    // The rack covers the full width here, and its inset equals the width of the level meter's
    // column.
    EXPECT_EQ (e.screens.rackScreen.inset, 76);
    EXPECT_FLOAT_EQ (e.screens.rackScreen.referenceWidth, 980.0f);
}

TEST (EditorLayout, HomePageEditionLowerStripAndMenuHeights)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    EXPECT_EQ (e.moduleStrip.advancedButton.getY(), 461);
    EXPECT_EQ (e.screens.homeButton.getY(), 461);
    EXPECT_EQ (e.screens.screenKind(), 0);
    EXPECT_EQ (e.settingsMenu.menuPanel.getHeight(), 104);   // home page: the SIZE row only
    EXPECT_EQ (e.screens.homePage.getBounds(), juce::Rectangle<int> (0, 0, 980, 490));

    e.showScreen (-1);
    // One row more than the 274 px menu of edition 1: 274 + 26 + 8 = 308.
    EXPECT_EQ (e.settingsMenu.menuPanel.getHeight(), 308);   // equaliser screen with the SIZE row
    EXPECT_EQ (e.settingsMenu.smallButton.getBounds(), juce::Rectangle<int> (100, 54, 70, 26));
    // Ends at 248 + 70 = 318, the same right edge as the toggles (100 + 218).
    EXPECT_EQ (e.settingsMenu.largeButton.getBounds(), juce::Rectangle<int> (248, 54, 70, 26));
    EXPECT_EQ (e.settingsMenu.analyzerToggle.getY(), 88);    // the settings rows start one row lower

    e.showScreen (-2);
    EXPECT_EQ (e.header.logoButton.getBounds(), juce::Rectangle<int> (12, 10, 66, 66));
    EXPECT_EQ (e.settingsMenu.menuPanel.getBounds(), juce::Rectangle<int> (14, 48, 344, 104));
}

TEST (EditorLayout, NoNegativeSizesAtAnyWidth)
{
    for (int edition : { 0, 1, 2 })
    {
        EditorFixture f (edition);
        // 60 is narrower than the 76 px meter column, so a plain subtraction would give the unit
        // screen a width of -16; it has to stop at 0.
        for (int width : { 980, 300, 60 })
        {
            f.editor->setSize (width, f.editor->getHeight());
            const auto where = "edition " + juce::String (edition) + " width " + juce::String (width);
            expectNoNegativeSizes (*f.editor, where);
            EXPECT_GE (f.editor->header.presetBox.getWidth(), 80) << where;   // never narrower than 2 x 40
            EXPECT_EQ (f.editor->screens.instanceScreen.getWidth(), juce::jmax (0, f.editor->eqDisplay.getWidth() - 76)) << where;
        }
    }
}

TEST (EditorLayout, FullWindowRackClampsTheMenuIntoTheEditor)
{
    EditorFixture f (2);
    auto& e = *f.editor;
    ASSERT_TRUE (e.screens.rackScreen.isVisible());
    EXPECT_EQ (e.screens.rackScreen.getBounds(), e.getLocalBounds());
    // The level meter is hidden on this screen, so no column is kept free for it.
    EXPECT_EQ (e.screens.rackScreen.inset, 0);
    EXPECT_FALSE (e.outputMeter.levelMeter.isVisible());
    EXPECT_FALSE (e.moduleStrip.advancedButton.isVisible());
    EXPECT_EQ (e.header.logoButton.getWidth(), 93);

    e.setSize (200, 80);   // shorter than the 104 px menu: it is cut to the editor
    EXPECT_EQ (e.settingsMenu.menuPanel.getBounds(), juce::Rectangle<int> (0, 0, 200, 80));
}

TEST (EditorSize, OpeningSizesByEdition)
{
    {
        EditorFixture f (1);
        EXPECT_EQ (f.editor->getWidth(), 980);
        EXPECT_EQ (f.editor->getHeight(), 618);
        EXPECT_TRUE (f.editor->moduleStrip.advancedButton.getToggleState());
        // No frame has run yet, so the strip must be open from the first layout and not roll open.
        EXPECT_FLOAT_EQ (f.editor->moduleStrip.moduleStripRoll(), 1.0f);
        EXPECT_TRUE (f.editor->moduleStrip.devicePanel.isVisible());
        EXPECT_EQ (f.editor->header.viewBox.getNumItems(), 4);   // the 3D view is offered
    }
    {
        EditorFixture f (0);
        EXPECT_EQ (f.editor->getWidth(), 980);
        EXPECT_EQ (f.editor->getHeight(), 490);
        EXPECT_FALSE (f.editor->moduleStrip.advancedButton.getToggleState());
        EXPECT_FALSE (f.editor->moduleStrip.devicePanel.isVisible());
        EXPECT_EQ (f.editor->header.viewBox.getNumItems(), 3);
    }
    {
        EditorFixture f (2);
        const auto preferred = f.editor->screens.rackScreen.preferredSize();
        EXPECT_EQ (f.editor->getWidth(), preferred.x);
        EXPECT_EQ (f.editor->getHeight(), preferred.y);
        // The lines above only show that the window follows the rack's wish; this one fixes the
        // wish itself.
        EXPECT_EQ (preferred, juce::Point<int> (305, 370));   // one empty bay: no ADD BAY slot until a bay holds a module
    }
}

TEST (EditorSize, FactorsByEditionAndIndex)
{
    struct Row { int edition; float factors[3]; };
    for (const auto& row : { Row { 1, { 0.75f, 1.0f, 1.15f } }, Row { 0, { 0.8f, 1.1f, 1.25f } }, Row { 2, { 1.5f, 1.8f, 2.0f } } })
    {
        EditorFixture f (row.edition);
        auto& e = *f.editor;
        for (int i = 0; i < 3; ++i)
        {
            e.setWindowSize (i, false);
            EXPECT_EQ (e.sizeIndex(), i);
            EXPECT_FLOAT_EQ (e.sizeFactor(), row.factors[i]) << row.edition << " " << i;
            EXPECT_FLOAT_EQ (transformScale (e), row.factors[i]);
            EXPECT_EQ (e.settingsMenu.smallButton.getToggleState(), i == 0);
            EXPECT_EQ (e.settingsMenu.largeButton.getToggleState(), i == 2);
        }
        // Indices outside 0 to 2 are clamped to the nearest end: 5 becomes 2 and -1 becomes 0.
        e.setWindowSize (5, false);
        EXPECT_EQ (e.sizeIndex(), 2);
        e.setWindowSize (-1, false);
        EXPECT_EQ (e.sizeIndex(), 0);

        // The host's scale multiplies the size factor.
        e.setScaleFactor (1.5f);
        // Index 0 is still in force from the clamp above. In edition 1 this gives 1.5 * 0.75 =
        // 1.125, and the next size 1.5 * 1.15 = 1.725, so the host's scale has to survive a change
        // of size.
        EXPECT_FLOAT_EQ (transformScale (e), 1.5f * row.factors[0]);
        e.setWindowSize (2, false);
        EXPECT_FLOAT_EQ (transformScale (e), 1.5f * row.factors[2]);
    }
}

TEST (EditorSize, StoredSizeIsUsedOutsideTheEqualiserProduct)
{
    for (int edition : { 0, 1, 2 })
    {
        EditorFixture f (edition, false, [] (TAVIAudioProcessor&) { setUiSize (2); });
        // Edition 1 ignores the stored index and opens at 1, which is its factor of 1.0.
        EXPECT_EQ (f.editor->sizeIndex(), edition == 1 ? 1 : 2) << edition;
    }

    EditorFixture f (0);
    // With true the new index is stored as well; a press on a size button stores it too.
    f.editor->setWindowSize (0, true);
    EXPECT_EQ (getUiSize(), 0);
    editortest::pressButton (f.editor->settingsMenu.largeButton);
    EXPECT_EQ (getUiSize(), 2);
    EXPECT_FLOAT_EQ (transformScale (*f.editor), 1.25f);
}

TEST (EditorSize, NonPositiveOrNaNHostScaleCountsAsOne)
{
    EditorFixture f (1);
    // NaN needs its own case because each ordered comparison with it is false, so a test such as
    // scale <= 0 does not catch it. The size factor is 1.0 here, which leaves the transform equal
    // to the host's scale.
    for (float scale : { 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        f.editor->setScaleFactor (scale);
        EXPECT_FLOAT_EQ (f.editor->hostScale(), 1.0f);
        EXPECT_FLOAT_EQ (transformScale (*f.editor), 1.0f);
    }
}

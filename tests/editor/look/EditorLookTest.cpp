// The editor's own look where it meets a user: the preset name field in the header's dark
// style.

#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

TEST (EditorLookNameField, DarkBodyFaintOutlineWhiteText)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    e.presetMenu.beginPresetNaming();
    auto& field = e.header.presetNameField;
    ASSERT_TRUE (field.isVisible());
    field.setText ("Mix bus", false);
    field.moveCaretToEnd();

    const auto shot = editortest::render (e);
    const auto r = field.getBounds();
    editortest::saveScreenshot (shot.getClippedImage (r.expanded (8)), "editor-look-preset-name-field");

    // The body: 0xff0b0b0c well inside the field, right of the text.
    const auto body = shot.getPixelAt (r.getRight() - 12, r.getCentreY());
    EXPECT_LE (editortest::channelDistance (body, juce::Colour (0xff0b0b0cu)), 3) << body.toDisplayString (true);
    // The outline: white at alpha 0.35 over the body, never the stark white of the default.
    const auto edge = shot.getPixelAt (r.getCentreX(), r.getY());
    EXPECT_GT (edge.getRed(), 0x30);
    EXPECT_LT (edge.getRed(), 0xc0) << edge.toDisplayString (true);
    // The text is drawn in white.
    EXPECT_GT (editortest::countBright (shot, r.withTrimmedRight (r.getWidth() / 2), 0.8f), 10);
}

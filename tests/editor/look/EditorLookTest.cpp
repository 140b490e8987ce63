// The editor's own look where it meets a user: the preset name field in the header's dark
// style, and the sheen that repaints only when it shows.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Widgets.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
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

// The slow sheen along box and button outlines: a repaint for its sake is needed only
// when its alpha moved a step, and skipping the others changes no pixel.
TEST (EditorLookSheen, RepaintsOnlyWhenItsStepMovesAndSkippedFramesLookTheSame)
{
    EqLookAndFeel look;
    juce::Component parent;
    parent.setLookAndFeel (&look);
    parent.setBounds (0, 0, 400, 60);
    SoftCombo box;
    box.getProperties().set ("ghost", true);
    box.getProperties().set ("glowPad", 4);
    box.addItem ("Stereo", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (150, 10, 104, 28);
    parent.addAndMakeVisible (box);
    juce::TextButton button ("Flat");
    button.setBounds (260, 10, 56, 28);
    parent.addAndMakeVisible (button);

    double seconds = 100.0;
    setDrawingClock ([&seconds] { return seconds; });
    for (juce::Component* c : { (juce::Component*) &box, (juce::Component*) &button })
    {
        auto drawn = editortest::render (*c);
        EXPECT_FALSE (TAVIAudioProcessorEditor::sheenMoved (*c));
        int repaints = 0, passes = 0;
        // One sheen period in the frame loop's 66 ms passes.
        for (double t = 100.066; t < 106.6; t += 0.066, ++passes)
        {
            seconds = t;
            if (TAVIAudioProcessorEditor::sheenMoved (*c))
            {
                ++repaints;
                drawn = editortest::render (*c);
                EXPECT_FALSE (TAVIAudioProcessorEditor::sheenMoved (*c));
            }
            else if (passes % 10 == 0)
            {
                // What the skipped repaint would have drawn is what is on the screen.
                const auto now = c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f);
                for (int y = 0; y < now.getHeight(); ++y)
                    for (int x = 0; x < now.getWidth(); ++x)
                        ASSERT_EQ (now.getPixelAt (x, y), drawn.getPixelAt (x, y)) << x << "," << y << " at " << t;
            }
        }
        EXPECT_GT (repaints, 5);            // the sheen still moves over the period...
        EXPECT_LT (repaints, passes / 2);   // ...at well under the pass rate
    }
    setDrawingClock ({});
    parent.setLookAndFeel (nullptr);
}

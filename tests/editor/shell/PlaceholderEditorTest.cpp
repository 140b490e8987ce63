#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

// Until the screens exist the editor is a plain page that says so: it must paint its
// dark background and a light line of text, not an empty or transparent window.
TEST (PlaceholderEditor, PaintsBackgroundAndMessage)
{
    auto processor = std::make_unique<TAVIAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_TRUE (image.isValid());

    const auto corner = image.getPixelAt (2, 2);
    EXPECT_EQ (corner.getARGB(), 0xff16181cu);

    int brightPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                ++brightPixels;
    EXPECT_GT (brightPixels, 200);   // the message is drawn
}

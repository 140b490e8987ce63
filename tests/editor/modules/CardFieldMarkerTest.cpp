// A card's value field: its value marker never crosses the caption or the value text, so a
// user reads "THR" and "-24.0 dB" without a stray bar through a letter, and still sees the
// marker where it lies clear of the words.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/UiFont.h"
#include "editor/look/Widgets.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

using namespace editortest;

namespace
{
    /** The brightest channel of the pixels in columns [x0, x1] and rows [y0, y1). */
    int brightest (const juce::Image& image, int x0, int x1, int y0, int y1)
    {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                best = juce::jmax (best, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            }
        return best;
    }

    struct Field : juce::Component
    {
        Field (const juce::String& caption, bool flat)
        {
            setLookAndFeel (&look);
            setBounds (0, 0, 150, 18);
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setRange (-60.0, 0.0, 0.1);
            slider.setValue (-24.0, juce::dontSendNotification);
            slider.textFromValueFunction = [] (double v) { return juce::String (v, 1) + " dB"; };
            slider.getProperties().set ("valueField", true);
            slider.getProperties().set ("fieldLabel", caption);
            if (flat)
                slider.getProperties().set ("flat", true);
            addAndMakeVisible (slider);
            slider.setBounds (getLocalBounds());
        }
        ~Field() override { setLookAndFeel (nullptr); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff121212u)); }

        /** The marker's x in the field for a shown proportion. */
        juce::Image at (float shown)
        {
            slider.getProperties().set ("shown", (double) shown);
            return renderEntire (*this);
        }

        EqLookAndFeel look;
        PreciseSlider slider;
    };
}

TEST (CardFieldMarker, StaysOutOfTheCaptionAndValueText)
{
    const auto captionFont = makeUiFont (8.0f, 0.2f, true);
    const auto valueFont = makeUiFont (10.5f, 0.02f, false);
    const float fw = 149.0f;
    const float valueRight = 0.5f + fw - 9.0f;

    struct Case { const char* caption; bool flat; int where; };   // 0 in the caption, 1 in the value, 2 between them
    const Case cases[] = {
        { "THR", false, 0 }, { "SENSITIVITY", false, 0 }, { "SENSITIVITY", true, 0 },
        { "THR", false, 1 }, { "THR", true, 1 }, { "THR", false, 2 }, { "THR", true, 2 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.caption) + (k.flat ? " flat " : " ") + juce::String (k.where));
        Field field (k.caption, k.flat);
        const float captionRight = 9.5f + captionFont.getStringWidthFloat (k.caption);
        const float valueLeft = valueRight - valueFont.getStringWidthFloat ("-24.0 dB");
        const float x = k.where == 0 ? (9.5f + captionRight) / 2.0f
                      : k.where == 1 ? (valueLeft + valueRight) / 2.0f
                                     : (captionRight + valueLeft) / 2.0f;
        const auto image = field.at ((x - 0.5f) / fw);
        const int column = juce::roundToInt (x);
        const int bandTop = juce::roundToInt (0.5f + (17.0f - captionFont.getHeight()) / 2.0f);
        const int bandBottom = bandTop + (int) captionFont.getHeight();

        // Over the text only the text's own colour shows: the caption is dim, the value
        // bright, and where it would be a bar it reads as the text's background.
        if (k.where == 0)
            EXPECT_LE (brightest (image, column - 1, column + 1, bandTop, bandBottom), 0x8d + 6);
        if (k.where == 2)
            EXPECT_GE (brightest (image, column - 1, column + 1, bandTop, bandBottom), 0x8d + 20)
                << "between the words the marker shows";
        if (k.where == 0 && ! k.flat)
            saveScreenshot (renderEntire (field, 4.0f), juce::String ("field-marker-") + k.caption + ".png");
        if (k.where == 1)
        {
            // The value's band is cut as wide as the value text: with a value of blanks of
            // that width nothing but the field's ground shows across it.
            Field blank (k.caption, k.flat);
            const juce::String blanks ("        ");
            const float blanksLeft = valueRight - valueFont.getStringWidthFloat (blanks);
            blank.slider.textFromValueFunction = [blanks] (double) { return blanks; };
            const float bx = (blanksLeft + valueRight) / 2.0f;
            const auto cleared = blank.at ((bx - 0.5f) / fw);
            const int bc = juce::roundToInt (bx);
            EXPECT_LE (brightest (cleared, bc - 1, bc + 1, bandTop, bandBottom), 0x50);
        }
    }
}

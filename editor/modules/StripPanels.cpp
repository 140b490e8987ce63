/*
 * Paints the upright side tab, and builds and lays out the ADVANCED overlay. The tab's look
 * follows its open and hover flags, while the overlay's children are placed in the same inner box
 * that insideBox tests for presses, so the two sets of margins must change together.
 */
#include "editor/modules/StripPanels.h"

#include "editor/look/UiFont.h"

void LinkTab::paint (juce::Graphics& g)
{
    // A narrow tab at the card height, its text running upwards; brighter while open or hovered.
    const auto area = juce::Rectangle<float> (0.5f, (float) cardTop + 0.5f, (float) getWidth() - 1.0f,
                                              (float) juce::jmin (cardHeight, getHeight() - cardTop) - 1.0f);
    // One brightness drives fill, outline and text, and open wins over hover: a hovered tab has a
    // fill alpha of 0.04 + 0.05 x 0.6 = 0.07.
    const float lift = open ? 1.0f : (hover ? 0.6f : 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f + 0.05f * lift));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f + 0.15f * lift));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    juce::Graphics::ScopedSaveState keep (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, area.getCentreX(), area.getCentreY()));
    // Width and height are swapped before the quarter turn, so a 20 by 140 tab lays its text out
    // in 140 by 20 and the turned text fits it.
    const auto turned = area.withSizeKeepingCentre (area.getHeight(), area.getWidth());
    g.setFont (makeUiFont (8.0f, 0.2f, true));
    g.setColour (juce::Colour (variant ? 0xffb0b0b0u : 0xff8d8d8du).brighter (0.6f * lift));
    g.drawText (text, turned, juce::Justification::centred, false);
}

AdvancedPanel::AdvancedPanel()
{
    title.setText ("ADVANCED", juce::dontSendNotification);
    title.setFont (makeUiFont (11.0f, 0.2f, true));
    title.setColour (juce::Label::textColourId, juce::Colour (0xffeeeeeeu));
    // Presses on the label go through to the panel, whose mouseDown decides by position.
    title.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);

    closeButton.getProperties().set ("glyph", "close");
    closeButton.setTooltip ("Close (Esc)");
    // onClose is looked up at the click, so the owner may set it after construction.
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    text.setText ("No advanced settings yet.", juce::dontSendNotification);
    text.setFont (makeUiFont (9.0f, 0.03f, false));
    text.setColour (juce::Label::textColourId, juce::Colour (0xff8d8d8du));
    text.setJustificationType (juce::Justification::centred);
    text.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (text);
}

void AdvancedPanel::resized()
{
    // Everything sits in the inner box: the title along its top, the close button at its
    // top right corner, the text below.
    auto box = juce::Rectangle<int> (30, 58, juce::jmax (getWidth() - 60, 0), juce::jmax (getHeight() - 88, 0));
    // A panel of 300 by 400 has a box of 240 by 312, and 288 of its height is left under the title
    // row.
    auto top = box.removeFromTop (24);
    closeButton.setBounds (top.removeFromRight (24).reduced (2));
    title.setBounds (top.withTrimmedLeft (8));
    text.setBounds (box.reduced (8));
}

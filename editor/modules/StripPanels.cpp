#include "editor/modules/StripPanels.h"

#include "editor/look/UiFont.h"

void LinkTab::paint (juce::Graphics& g)
{
    // A narrow tab at the card height, its text running upwards; brighter while open or hovered.
    const auto area = juce::Rectangle<float> (0.5f, (float) cardTop + 0.5f, (float) getWidth() - 1.0f,
                                              (float) juce::jmin (cardHeight, getHeight() - cardTop) - 1.0f);
    const float lift = open ? 1.0f : (hover ? 0.6f : 0.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f + 0.05f * lift));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f + 0.15f * lift));
    g.drawRoundedRectangle (area, 6.0f, 1.0f);

    juce::Graphics::ScopedSaveState keep (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, area.getCentreX(), area.getCentreY()));
    const auto turned = area.withSizeKeepingCentre (area.getHeight(), area.getWidth());
    g.setFont (makeUiFont (8.0f, 0.2f, true));
    g.setColour (juce::Colour (variant ? 0xffb0b0b0u : 0xff8d8d8du).brighter (0.6f * lift));
    g.drawText (text, turned, juce::Justification::centred, false);
}

// The editor's layout (each part placed in its area), its own painting and the window size.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/Showing.h"
#include "platform/Edition.h"
#include "processor/AppearanceSettings.h"
#include "processor/EditorServices.h"

void TAVIAudioProcessorEditor::resized()
{
    const int edition = getEdition();
    const int W = getWidth();
    const int lowerY = edition == Edition::homePage ? 461 : 446;

    eqDisplay.setBounds (0, 0, W, 460);
    const auto display = eqDisplay.getBounds();
    screens.layout (getLocalBounds(), contentHeight(), lowerY, display);
    outputMeter.layout (W);
    guideOverlay.setBounds (getLocalBounds());
    moduleStrip.modulePicker.setBounds (getLocalBounds());
    moduleStrip.layoutModuleStrip (contentHeight(), W, lowerY, display);

    // The rack that fills the window leaves no room for the meter and the lower strip.
    const bool fullRack = fullWindowRackVisible();
    if (fullRack)
        for (juce::Component* c : { (juce::Component*) &outputMeter.levelMeter, (juce::Component*) &outputMeter.peakButton,
                                    (juce::Component*) &moduleStrip.advancedButton, (juce::Component*) &screens.homeButton })
            c->setVisible (false);

    header.layoutLogo (fullRack, screens.rackScreen.badgeBounds(), screens.screenKind(), display);
    settingsMenu.layout (header.logoButton.getBounds(), getLocalBounds(), fullRack);
    header.layoutBoxes (display, W);
    presetMenu.placeNameField();

    bandControls.layoutBandTypePanel();
    bandControls.layoutBandCard();
}

void TAVIAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (fullWindowRackVisible())
        return;

    const auto& tint = eqDisplay.backdrop;
    g.setGradientFill (juce::ColourGradient (tint.tint (juce::Colour (0xff0e0e0fu)), 0.0f, 0.0f,
                                             tint.tint (juce::Colour (0xff050505u)), 0.0f, (float) contentHeight(), false));
    g.fillAll();

    if (getEdition() == Edition::homePage)
    {
        const auto band = juce::Rectangle<float> (0.0f, 460.0f, (float) getWidth(), 30.0f);
        g.setColour (tint.tint (juce::Colour (0xff040404u)));
        g.fillRect (band);
        tint.drawImage (g, band, 460.0f - (float) eqDisplay.getBottom(), (float) eqDisplay.getX(),
                        (float) eqDisplay.getWidth(), 0.9f);
    }
}

void TAVIAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    if (coverDone || ! isShownNow (*this) || coverAlpha <= 0.001f)
        return;

    const auto alpha = (juce::uint8) (coverAlpha <= 0.0f ? 0 : (coverAlpha >= 1.0f ? 255 : juce::roundToInt (255.0f * coverAlpha)));
    g.setOpacity (1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour ((juce::uint8) 0x0e, (juce::uint8) 0x0e, (juce::uint8) 0x0f, alpha), 0.0f, 0.0f,
                                             juce::Colour ((juce::uint8) 0x05, (juce::uint8) 0x05, (juce::uint8) 0x05, alpha), 0.0f, (float) contentHeight(), false));
    g.fillAll();
}

void TAVIAudioProcessorEditor::setScaleFactor (float newScale)
{
    // NaN fails the comparison too and counts as 1.
    windowSize.hostScale = newScale > 0.0f ? newScale : 1.0f;
    // The base editor keeps the combined scale as its host transform, so its own resize
    // handling (the corner, the window size) works in the scaled coordinates.
    juce::AudioProcessorEditor::setScaleFactor (windowSize.hostScale * windowSize.factor);
}

void TAVIAudioProcessorEditor::setWindowSize (int index, bool persist)
{
    static constexpr float factors[3][3] = { { 0.8f, 1.1f, 1.25f }, { 0.75f, 1.0f, 1.15f }, { 1.5f, 1.8f, 2.0f } };
    windowSize.index = juce::jlimit (0, 2, index);
    windowSize.factor = factors[juce::jlimit ((int) Edition::homePage, (int) Edition::rack, getEdition())][windowSize.index];

    settingsMenu.showWindowSize (windowSize.index);

    juce::AudioProcessorEditor::setScaleFactor (windowSize.hostScale * windowSize.factor);
    // A bigger size keeps the window's place unless that would take part of it off the
    // screen.
    StripRoll::keepWindowOnScreen (*this);

    if (persist)
        setUiSize (windowSize.index);
}

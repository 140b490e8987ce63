#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "processor/AppearanceSettings.h"
#include "platform/Edition.h"
#include "processor/TAVIAudioProcessor.h"

#include <cmath>

namespace
{
    /** Takes a row of the given height from the top, never more than what remains. */
    juce::Rectangle<int> takeRow (juce::Rectangle<int>& area, int height)
    {
        return area.removeFromTop (juce::jmin (height, area.getHeight()));
    }

    void skip (juce::Rectangle<int>& area, int height)
    {
        area.removeFromTop (juce::jmin (height, area.getHeight()));
    }

    /** A label at the row's left (at most labelWidth) and the control in the rest. */
    juce::Rectangle<int> labelled (juce::Rectangle<int> row, juce::Label& label, int labelWidth)
    {
        label.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), labelWidth)));
        return row;
    }

    /** Splits a row into n parts of (width - gap (n - 1)) / n with the last taking the rest. */
    void splitRow (juce::Rectangle<int> row, int gap, std::initializer_list<juce::Component*> parts)
    {
        const int n = (int) parts.size();
        const int each = juce::jmax (0, (row.getWidth() - gap * (n - 1)) / n);
        int i = 0;
        for (auto* c : parts)
        {
            if (++i == n)
                c->setBounds (row);
            else
            {
                c->setBounds (row.removeFromLeft (juce::jmin (each, row.getWidth())));
                row.removeFromLeft (juce::jmin (gap, row.getWidth()));
            }
        }
    }
}

void TAVIAudioProcessorEditor::resized()
{
    const int edition = getEdition();
    const int W = getWidth(), H = getHeight();

    homePage.setBounds (0, 0, W, contentHeight());

    const int lowerY = edition == 0 ? 461 : 446;
    advancedButton.setBounds (6, lowerY, 118, 28);
    homeButton.setBounds (W - 80, lowerY, 72, 28);
    // Undo, Redo and Flat have no place of their own yet: they sit on the lower-strip row,
    // and in the equaliser product just under the display, clear of its frequency scale.
    const int historyY = edition == 0 ? lowerY : 466;
    undoButton.setBounds (130, historyY, 56, 28);
    redoButton.setBounds (190, historyY, 56, 28);
    flatButton.setBounds (250, historyY, 56, 28);

    peakButton.setBounds (W - 71, 13, 54, 22);
    levelMeter.setBounds (W - 76, 38, 76, 422);

    eqDisplay.setBounds (0, 0, W, 460);
    const auto display = eqDisplay.getBounds();
    instanceScreen.setBounds (display.withWidth (juce::jmax (display.getWidth() - 76, 0)));

    rackScreen.setBounds (rackScreen.fillsEditor ? getLocalBounds() : display);
    rackScreen.inset = rackScreen.fillsEditor ? 0 : 76;
    rackScreen.referenceWidth = (float) display.getWidth();

    guideOverlay.setBounds (0, 0, W, H);
    modulePicker.setBounds (0, 0, W, H);

    layoutModuleStrip();

    const bool fullRack = fullWindowRackVisible();
    if (fullRack)
        for (juce::Component* c : { (juce::Component*) &levelMeter, (juce::Component*) &peakButton,
                                    (juce::Component*) &advancedButton, (juce::Component*) &homeButton })
            c->setVisible (false);

    // Logo button.
    if (fullRack)
    {
        const auto badge = rackScreen.badgeBounds();
        const auto cx = (int) std::nearbyint (badge.getX() + 10.0f + juce::jmax (badge.getWidth() - 20.0f, 0.0f) / 2.0f) - 46;
        const auto cy = (int) std::nearbyint (badge.getY() + 10.0f + juce::jmax (badge.getHeight() - 20.0f, 0.0f) / 4.0f) - 46;
        logoButton.setBounds (cx, cy, 93, 93);
    }
    else if (screenKind == 2)
    {
        logoButton.setBounds (12, 10, 66, 66);
    }
    else
    {
        logoButton.setBounds (display.getX() - 2, display.getY() - 2, 96, 96);
    }

    // Menu panel.
    int section = 0;
    switch (menuTab)
    {
        case 1:  section = 218; break;
        case 2:  section = 358; break;
        case 3:  section = 212; break;
        default: section = (screenKind == 1 ? 280 : 76) - (edition == 1 ? 34 : 0); break;
    }
    if (fullRack)
    {
        const int w = juce::jmin (344, W), h = juce::jmin (section + 28, H);
        const int x = juce::jlimit (0, juce::jmax (W - 344, 0), logoButton.getX() + 2);
        const int y = juce::jlimit (0, juce::jmax (H - h, 0), logoButton.getBottom() - 28);
        menuPanel.setBounds (x, y, w, h);
    }
    else
    {
        menuPanel.setBounds (logoButton.getX() + 2, logoButton.getBottom() - 28, 344, section + 28);
    }
    layoutMenu (menuPanel.getWidth(), menuPanel.getHeight());

    // Header bar of the equaliser screen.
    const int y = display.getY() + 10;
    const int half = W / 2;
    const int s = juce::jmax (40, juce::jmin (display.getWidth() - half + display.getX() - 354, half - display.getX() - 320));
    presetBox.setBounds (half - s, y, 2 * s, 28);
    if (presetNaming)
    {
        const auto r = presetBox.getBounds();
        presetNameField.setBounds (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 8));
    }
    phaseModeBox.setBounds (presetBox.getX() - 124, y, 118, 28);
    viewBox.setBounds (phaseModeBox.getX() - 106, y, 104, 28);
    bypassGainButton.setBounds (presetBox.getRight() + 6, y, 148, 28);
    rangeBox.setBounds (bypassGainButton.getRight() + 2, y, 82, 28);
    gainList.setBounds (bypassGainButton.getX(), bypassGainButton.getBottom(), bypassGainButton.getWidth(), 100);

    layoutBandTypePanel();
    layoutBandCard();
}

void TAVIAudioProcessorEditor::layoutMenu (int panelWidth, int panelHeight)
{
    const int edition = getEdition();
    const juce::Rectangle<int> content (26, 24, juce::jmax (panelWidth - 52, 0), juce::jmax (panelHeight - 48, 0));
    auto area = content;

    // Tabs.
    {
        auto row = takeRow (area, 22);
        std::vector<juce::Component*> tabs { &settingsTab };
        if (screenKind == 1) { tabs.push_back (&appearanceTab); tabs.push_back (&keybindsTab); }
        else if (screenKind == 2) tabs.push_back (&rackTab);
        const int n = (int) tabs.size();
        const int each = juce::jmax (0, (row.getWidth() - 6 * (n - 1)) / n);
        for (int i = 0; i < n; ++i)
        {
            if (i == n - 1)
                tabs[(size_t) i]->setBounds (row);
            else
            {
                tabs[(size_t) i]->setBounds (row.removeFromLeft (juce::jmin (each, row.getWidth())));
                row.removeFromLeft (juce::jmin (6, row.getWidth()));
            }
        }
        skip (area, 8);
    }

    const auto sectionArea = area;
    keybindList.setBounds (sectionArea);

    // Rack section.
    {
        auto a = sectionArea;
        const int labelW = 74;
        rackVisualizerToggle.setBounds (labelled (takeRow (a, 26), rackVisualizerLabel, labelW)); skip (a, 8);
        rackSpaceToggle.setBounds (labelled (takeRow (a, 26), rackSpaceLabel, labelW)); skip (a, 8);
        splitRow (labelled (takeRow (a, 26), rackUnitsLabel, labelW), 4, { &allInButton, &allOutButton }); skip (a, 8);
        zeroDelayToggle.setBounds (labelled (takeRow (a, 26), rackZeroLabel, labelW)); skip (a, 8);
        removeAllButton.setBounds (labelled (takeRow (a, 26), rackClearLabel, labelW));
    }

    // Appearance section.
    {
        auto a = sectionArea;
        const int labelW = 80;
        swatchRow.setBounds (takeRow (a, 22)); skip (a, 12);
        hueSlider.setBounds (labelled (takeRow (a, 20), hueLabel, labelW)); skip (a, 7);
        saturationSlider.setBounds (labelled (takeRow (a, 20), saturationLabel, labelW)); skip (a, 7);
        brightnessSlider.setBounds (labelled (takeRow (a, 20), brightnessLabel, labelW)); skip (a, 7 + 2);
        splitRow (takeRow (a, 22), 5, { &imageButton, &videoButton, &clearBackgroundButton }); skip (a, 8);
        opacitySlider.setBounds (labelled (takeRow (a, 20), backgroundLabel, labelW));
    }

    // Settings section.
    {
        auto a = sectionArea;
        const int labelW = 74;
        if (edition != 1)
        {
            splitRow (labelled (takeRow (a, 26), sizeLabel, labelW), 4, { &smallButton, &mediumButton, &largeButton });
            skip (a, 8);
        }
        if (screenKind == 1)
        {
            analyzerToggle.setBounds (labelled (takeRow (a, 26), analyzerLabel, labelW)); skip (a, 8);
            readoutToggle.setBounds (labelled (takeRow (a, 26), valuesLabel, labelW)); skip (a, 8);
            sourceBox.setBounds (labelled (takeRow (a, 26), sourceLabel, labelW)); skip (a, 8);
            speedBox.setBounds (labelled (takeRow (a, 26), speedLabel, labelW)); skip (a, 8);
            smoothingBox.setBounds (labelled (takeRow (a, 26), smoothingLabel, labelW)); skip (a, 8);
            showGuideButton.setBounds (labelled (takeRow (a, 26), guideLabel, labelW));
        }
    }
}

void TAVIAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (fullWindowRackVisible())
        return;

    const auto& tint = eqDisplay.backdrop;
    g.setGradientFill (juce::ColourGradient (tint.tint (juce::Colour (0xff0e0e0fu)), 0.0f, 0.0f,
                                             tint.tint (juce::Colour (0xff050505u)), 0.0f, (float) contentHeight(), false));
    g.fillAll();

    if (getEdition() == 0)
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
    if (coverDone || ! isShowing() || coverAlpha <= 0.001f)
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
    hostScale = newScale > 0.0f ? newScale : 1.0f;
    // The base editor keeps the combined scale as its host transform, so its own resize
    // handling (the corner, the window size) works in the scaled coordinates.
    juce::AudioProcessorEditor::setScaleFactor (hostScale * sizeFactor);
}

void TAVIAudioProcessorEditor::setWindowSize (int index, bool persist)
{
    static constexpr float factors[3][3] = { { 0.8f, 1.1f, 1.25f }, { 0.75f, 1.0f, 1.15f }, { 1.5f, 1.8f, 2.0f } };
    sizeIndex = juce::jlimit (0, 2, index);
    sizeFactor = factors[juce::jlimit (0, 2, getEdition())][sizeIndex];

    smallButton.setToggleState (sizeIndex == 0, juce::dontSendNotification);
    mediumButton.setToggleState (sizeIndex == 1, juce::dontSendNotification);
    largeButton.setToggleState (sizeIndex == 2, juce::dontSendNotification);

    juce::AudioProcessorEditor::setScaleFactor (hostScale * sizeFactor);

    if (persist)
        setUiSize (sizeIndex);
}

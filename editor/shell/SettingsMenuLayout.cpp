// The settings menu's place below the logo and the rows of its sections.

#include "editor/shell/Screens.h"
#include "editor/shell/SettingsMenu.h"
#include "platform/Edition.h"

#include <vector>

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

void SettingsMenu::layout (juce::Rectangle<int> logo, juce::Rectangle<int> window, bool fullRack)
{
    const int W = window.getWidth(), H = window.getHeight();
    int section = 0;
    switch (openTab)
    {
        case MenuTab::appearance:
            section = 218;
            break;
        case MenuTab::keybinds:
            section = 358;
            break;
        case MenuTab::rack:
            section = 212;
            break;
        default:
            section
                = (services.screenKind() == ScreenKind::equaliser ? 280 : 76) - (services.edition == Edition::equaliser ? 34 : 0);
            break;
    }
    if (fullRack)
    {
        const int w = juce::jmin (344, W), h = juce::jmin (section + 28, H);
        const int x = juce::jlimit (0, juce::jmax (W - 344, 0), logo.getX() + 2);
        const int y = juce::jlimit (0, juce::jmax (H - h, 0), logo.getBottom() - 28);
        menuPanel.setBounds (x, y, w, h);
    }
    else
    {
        menuPanel.setBounds (logo.getX() + 2, logo.getBottom() - 28, 344, section + 28);
    }
    layoutSections (menuPanel.getWidth(), menuPanel.getHeight());
}

void SettingsMenu::layoutSections (int panelWidth, int panelHeight)
{
    const int edition = services.edition;
    const int screenKind = services.screenKind();
    const juce::Rectangle<int> content (26, 24, juce::jmax (panelWidth - 52, 0), juce::jmax (panelHeight - 48, 0));
    auto area = content;

    // Tabs.
    {
        auto row = takeRow (area, 22);
        std::vector<juce::Component*> tabs { &settingsTab };
        if (screenKind == ScreenKind::equaliser)
        {
            tabs.push_back (&appearanceTab);
            tabs.push_back (&keybindsTab);
        }
        else if (screenKind == ScreenKind::rack)
            tabs.push_back (&rackTab);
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
        if (edition != Edition::equaliser)
        {
            splitRow (labelled (takeRow (a, 26), sizeLabel, labelW), 4, { &smallButton, &mediumButton, &largeButton });
            skip (a, 8);
        }
        if (screenKind == ScreenKind::equaliser)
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

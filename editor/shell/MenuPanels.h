#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EqDisplay;

/** The settings menu that drops from the logo button. Stand-in: a dark panel that holds
    the menu's rows; the blurred backdrop is not drawn yet. */
class MenuPanel : public juce::Component
{
public:
    MenuPanel() = default;

    EqDisplay* display = nullptr;
    juce::Component* backdropSource = nullptr;

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xf7262629u));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 14.0f);
    }
};

/** The list of keys of the KEYBINDS section. Stand-in. */
class KeybindList : public juce::Component
{
public:
    KeybindList() = default;
    float scrollOffset = 0.0f, scrollTarget = 0.0f, contentHeight = 0.0f;
};

/** The accent colour swatches of the APPEARANCE section. Stand-in. */
class SwatchRow : public juce::Component
{
public:
    SwatchRow() = default;
    std::function<void (juce::Colour)> onPick;
    juce::Colour currentColour;
};

/** The guided tour overlay. Stand-in: the tour's steps are not built yet. */
class GuideOverlay : public juce::Component
{
public:
    GuideOverlay() { setInterceptsMouseClicks (false, false); }
    std::function<void()> onClosed;
    void tick (double nowMs) { juce::ignoreUnused (nowMs); }
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class EqDisplay;

/** The settings menu that drops from the logo button: a frosted panel over a blurred
    picture of the component behind it (the equaliser display; none on the rack screen). */
class MenuPanel : public juce::Component
{
public:
    MenuPanel() = default;

    EqDisplay* display = nullptr;
    juce::Component* backdropSource = nullptr;

    void paint (juce::Graphics&) override;
};

/** The list of keys and mouse gestures of the KEYBINDS tab: section titles, key chips and
    descriptions, scrolled smoothly by the wheel, with a thin thumb while it overflows. */
class KeybindList : public juce::Component,
                    private juce::Timer
{
public:
    struct Row { const char* key; const char* description; };
    struct Section { const char* title; std::vector<Row> rows; };

    /** The table, built on first use and kept for the life of the process. */
    static const std::vector<Section>& sections();

    KeybindList() = default;

    float scrollOffset = 0.0f, scrollTarget = 0.0f, contentHeight = 0.0f;
    double lastStepMs = 0.0;
    /** The millisecond clock of the scroll animation. */
    std::function<double()> clock;

    void paint (juce::Graphics&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;

    /** One step of the scroll animation (the 8 ms timer runs it). */
    void scrollStep();
    bool isScrolling() const { return isTimerRunning(); }
    /** The thumb's area in the list's own coordinates (unshifted); empty when the content fits. */
    juce::Rectangle<float> thumbArea() const;

private:
    void timerCallback() override { scrollStep(); }
    double nowMs() const { return clock ? clock() : juce::Time::getMillisecondCounterHiRes(); }
};

/** Ten analyser colour swatches; a click hands the swatch's colour to onPick. The owner
    sets the current colour, which the row rings. */
class SwatchRow : public juce::Component
{
public:
    static constexpr juce::uint32 swatches[10] { 0xffeeeeee, 0xffb4b4bc, 0xff9fd6ff, 0xff5fe0d0, 0xff8df0a6,
                                                 0xffd4f06a, 0xffffc266, 0xffff8a6a, 0xffff7aa8, 0xffb48aff };

    SwatchRow() = default;
    std::function<void (juce::Colour)> onPick;
    juce::Colour currentColour { 0x00000000u };

    /** True when the swatch is within 24 of the colour in summed RGB steps (alpha ignored). */
    static bool matches (juce::Colour swatch, juce::Colour current) noexcept;
    /** The swatch under x; left of the row the first, right of it the last. */
    int swatchAt (float x) const noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DevicePanel;

/** The card popup that adds a module to the strip: a row of large glassy cards above the
    strip, one per module that may be added now, each with a picture of that module's
    controls. The row scrolls sideways; a clicked card flashes and flies onto the add slot,
    and the module is added when it lands. Escape or a click beside the cards closes it.
    It lies over the whole editor while shown. Message thread only. */
class ModulePicker : public juce::Component
{
public:
    struct Entry
    {
        int moduleId = 0;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        juce::Image snapshot;   // the module's controls at twice the card's size
        float glow = 0.0f;
    };

    explicit ModulePicker (DevicePanel& strip);

    /** Fills the cards and opens, the row centred on the anchor (editor coordinates). */
    void openForStrip (juce::Rectangle<float> anchor);
    /** One frame of animation; delivers a finished pick and hides after a fade-out. */
    bool tick (float frameSeconds);
    void setScroll (float x, bool animated);
    int cardAt (juce::Point<float>) const;
    juce::Rectangle<float> thumbBounds() const;
    void confirm (int index);
    void dismiss();
    float maxScroll() const;
    bool isOpen() const noexcept { return open; }
    bool picking() const noexcept { return confirmIndex >= 0; }

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    DevicePanel& devicePanel;

    // State tests and benchmarks read.
    std::vector<Entry> entries;
    float rowLeft = 0.0f, rowRight = 0.0f, rowTop = 0.0f, contentWidth = 0.0f;
    float scroll = 0.0f, targetScroll = 0.0f;
    float fade = 0.0f, flash = 0.0f;
    int confirmIndex = -1, hoverIndex = -1;
    juce::Rectangle<float> flightTarget;

private:
    float visibleWidth() const noexcept { return rowRight - rowLeft; }
    bool inScrollBarBand (juce::Point<float>) const;
    void finishClosing();
    void drawCard (juce::Graphics&, const Entry&, juce::Rectangle<float>, float look, float alpha) const;
    void drawScrollArrow (juce::Graphics&, bool left, float fadeE) const;

    bool open = false, pressed = false, backgroundDragging = false, thumbDragging = false;
    int pressedIndex = -1;
    float scrollAtPress = 0.0f, thumbGrabOffset = 0.0f, pressX = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (ModulePicker)
};

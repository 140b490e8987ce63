#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A side tab that opens a panel (the LINKS panel's, and with the variant flag the
    INSTANCES panel's): a click, not a drag, calls onClick. The owner keeps `open` equal to
    its panel's state. */
class LinkTab : public juce::Component,
                public juce::SettableTooltipClient
{
public:
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { hover = true; repaint(); }
    void mouseExit (const juce::MouseEvent&) override { hover = false; repaint(); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mouseWasDraggedSinceMouseDown() && onClick)
            onClick();
    }

    std::function<void()> onClick;
    bool open = false;
    juce::String text { "LINK" };
    bool variant = false;
    int cardTop = 8, cardHeight = 140;
    bool hover = false;
};

/** The ADVANCED overlay: its title, a close button and a short text inside the box. A
    press outside its inner box (30 px in from the sides, from 58 px down to 30 px above
    the bottom) closes it, and so does the close button; both call onClose, and while it
    is empty nothing happens. */
class AdvancedPanel : public juce::Component
{
public:
    AdvancedPanel();

    /** Whether a point lies in the inner box (upper bounds exclusive). */
    bool insideBox (juce::Point<float> p) const
    {
        const bool inX = getWidth() > 60 && p.x >= 30.0f && p.x < (float) (getWidth() - 30);
        const bool inY = getHeight() > 88 && p.y >= 58.0f && p.y < (float) (58 + juce::jmax (getHeight() - 88, 0));
        return inX && inY;
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! insideBox (e.position) && onClose)
            onClose();
    }

    void resized() override;

    std::function<void()> onClose;

    juce::Label title;
    juce::TextButton closeButton;
    juce::Label text;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The small widgets of the Audio/MIDI settings card. */
namespace taviapp
{
    /** A wrapping row of toggle chips (channel pairs, MIDI inputs), or a dim line of text
        when there are none. */
    class ChipRow : public juce::Component
    {
    public:
        struct Chip
        {
            juce::String text;
            bool on = false;
        };

        ChipRow();
        ~ChipRow() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** The chips' rectangles for a row of the given width: 21 high, 5 apart, wrapping
            26 lower when a chip does not fit. */
        std::vector<juce::Rectangle<int>> layoutChips (int width) const;
        /** The height the card keeps for the row (laid out at the card's row width). */
        int preferredHeight() const;
        int chipAt (juce::Point<int>) const;
        void setHover (int index);

        std::vector<Chip> chips;
        std::function<void (int)> onToggle;
        juce::String emptyText;
        int hoverIndex = -1;
    };

    /** A small rounded text button ("TEST", "PANEL"). */
    class PillButton : public juce::Button
    {
    public:
        explicit PillButton (const juce::String& text);
        ~PillButton() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** The card's round close button with a cross. */
    class CloseButton : public juce::Button
    {
    public:
        explicit CloseButton (const juce::String& name);
        ~CloseButton() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** An on/off switch drawn as a track with a knob; its toggle state is the value. */
    class SwitchButton : public juce::Button
    {
    public:
        explicit SwitchButton (const juce::String& name);
        ~SwitchButton() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };
}

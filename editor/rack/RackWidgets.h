#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** A lamp: the ellipse of the rectangle in the colour, brighter with the intensity (0..1)
    but never fully dark, so an unlit lamp still reads as a lamp. */
void drawRackLamp (juce::Graphics&, juce::Rectangle<float> area, float intensity, juce::Colour colour);

/** The knob styles of the faceplates (RackKnob::style): the knurled cap, the silver skirt
    with its long pointer, the pointer knob whose whole body turns, the knurled cap in the
    faceplate's colour, the knurled cap with a wide pointer, the silver cap. */
namespace knobstyle
{
    enum Style : int
    {
        knurled = 0,
        silverSkirt = 1,
        pointer = 2,
        colouredKnurled = 3,
        knurledWidePointer = 4,
        silverCap = 5
    };
}

/** The switch styles (RackSwitch::style). */
namespace switchstyle
{
    enum Style : int
    {
        lever = 0,
        lampButton = 1,
        pushButton = 2
    };
}

/** The rotary knob of every faceplate, bound to one bay parameter and drawn in one of six
    styles. Its position is always the normalised 0..1 value the user sees (reversal
    included). A turn is one host gesture: begin, the values, end. The faceplate moves it
    from the parameter each frame with `updating` raised, so that nothing is written back.
    A preview knob (a picture of the faceplate) shows the default and writes nothing. */
class RackKnob : public juce::Slider
{
public:
    RackKnob();

    /** Binds the knob: the parameter (or none), whether it runs backwards, the plain values
        it snaps to while turned, and whether it belongs to a preview faceplate. The
        double-click (or Alt-click) value becomes the parameter's default and the position
        its current value (the default for a preview), without writing anything. */
    void bindParameter (juce::RangedAudioParameter* parameter, bool reversed,
                        std::vector<float> snapValues, bool preview);

    /** Moves the knob to a normalised position as the parameter dictates: no write back. */
    void setPositionFromParameter (double position);

    /** The parameter's normalised value for a knob position (1 - position when reversed). */
    float parameterValueFor (double position) const noexcept { return (float) (reversed ? 1.0 - position : position); }

    /** True from the start of a turn to its end (the framework's own pointer state does
        not see input delivered straight to the component). */
    bool isHeld() const noexcept { return held; }

    double snapValue (double attemptedValue, DragMode) override;
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override;

    juce::RangedAudioParameter* parameter = nullptr;
    bool reversed = false;
    bool preview = false;
    std::vector<float> snapValues;
    int style = 0;
    juce::Colour bodyColour { 0xff1a1a1au };
    bool updating = false;
    /** Knob-local pixels that belong to a button the knob overlaps: clicks there pass
        through to the faceplate. Empty: none. */
    juce::Rectangle<int> excludedArea;

private:
    void startedDragging() override { held = true; }
    void stoppedDragging() override { held = false; }

    bool held = false;

    /** The knob's body without its pointers, as last drawn. */
    struct BodyCache
    {
        juce::Image image;
        float scale = 0.0f;
        int style = -1;
        juce::Colour colour;
        int width = 0, height = 0;
    } bodyCache;
};

/** The two-state switch of the faceplates and the IN switch of each bay. Its state comes
    from the owner's getter and a click writes the opposite through the setter; without a
    setter (a preview faceplate) or getter a click does nothing. Drawn as a lever, a lamp
    button or a push button (switchstyle::); a disabled switch is drawn faint and ignores
    clicks. */
class RackSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    RackSwitch();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    std::function<bool()> getter;
    std::function<void (bool)> setter;
    bool enabled = true;
    int style = 0;
    juce::Colour colour { 0xffffffffu };
    bool lastDrawnState = false;

private:
    bool hovered = false;
};

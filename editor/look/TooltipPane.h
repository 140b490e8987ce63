#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tooltip of a window part: shows the tooltip text of the control under the pointer
    once the pointer has rested on it for JUCE's usual delay (700 ms), drawn by the look
    and feel's tooltip inside the component it is added to. No tip shows while a mouse
    button is held (a drag, a press), while a popup or another modal window blocks the
    control, or at the place of a press made during this hover until the pointer moves on (a
    press before the pointer left the control and came back, even to the same pixel, does
    not hide it). A control
    belongs to the pane nearest to it: a part with a pane of its own inside this one keeps
    its tips to itself.

    It wakes only for the pointer: the mouse events of its owner start its timer, which
    stops again once there is nothing to wait for, so an editor at rest with the pointer
    elsewhere costs nothing here. Its time comes from a clock it is given (the editor's,
    which tests step). Message thread. */
class TooltipPane : public juce::Component,
                    private juce::Timer
{
public:
    static constexpr int delayMs = 700;

    /** Not yet in a window: the owner adds it as its last child (addChildComponent). */
    explicit TooltipPane (std::function<double()> clockMs = {});
    ~TooltipPane() override;

    /** One look at the pointer at the given time (ms). */
    void update (double nowMs);
    /** The text a control shows: empty while a modal window blocks it. */
    static juce::String tipFor (juce::Component&);
    /** The tip showing now, empty when none. */
    juce::String shownText() const { return isVisible() ? shownTip : juce::String(); }
    /** Whether the pane is waiting for the pointer (its timer runs). */
    bool watching() const { return isTimerRunning(); }

    /** Where the pointer is; the mouse events of the owner unless a test says otherwise. */
    struct Pointer
    {
        juce::Component* under = nullptr;
        juce::Point<float> screenPosition, lastPressPosition;
        bool buttonDown = false;
        /** Presses seen so far: the owner's mouse downs unless a test says otherwise. */
        int presses = 0;
    };
    std::function<Pointer()> pointer;

    void paint (juce::Graphics&) override;
    void parentHierarchyChanged() override;
    void mouseEnter (const juce::MouseEvent&) override { pointerMoved(); }
    void mouseMove (const juce::MouseEvent&) override { pointerMoved(); }
    void mouseExit (const juce::MouseEvent&) override { pointerMoved(); }
    void mouseDown (const juce::MouseEvent&) override { ++pressesSeen; pointerMoved(); }
    void mouseUp (const juce::MouseEvent&) override { pointerMoved(); }
    void mouseDrag (const juce::MouseEvent&) override { pointerMoved(); }

private:
    void timerCallback() override;
    void pointerMoved();
    void show (const juce::String& tip, juce::Point<float> screenPosition);
    void hide();
    bool belongsHere (juce::Component&) const;
    Pointer currentPointer() const;
    double now() const;

    std::function<double()> clock;
    juce::Component::SafePointer<juce::Component> owner, lastComponent;
    juce::String lastTip, shownTip;
    juce::Point<float> lastPosition;
    double restingSinceMs = 0.0;
    int pressesSeen = 0, pressesAtHoverStart = 0, pressesLastSeen = 0;

    JUCE_DECLARE_NON_COPYABLE (TooltipPane)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tooltip of a window part: shows the tooltip text of the control under the pointer
    once the pointer has rested on it for JUCE's usual delay (700 ms), inside the
    component it is added to. No tip shows while a mouse button is held (a drag, a
    press), while a popup or another modal window blocks the control, or at the place of
    the last press until the pointer moves on. A control belongs to the pane nearest to
    it: a part with a pane of its own inside this one keeps its tips to itself.

    Its time comes from a clock it is given (the editor's, which tests step); it looks
    at the pointer on its own timer and whenever update is called. Message thread. */
class TooltipPane : public juce::TooltipWindow
{
public:
    static constexpr int delayMs = 700;

    /** Not yet in a window: the owner adds it as its last child (addChildComponent). */
    explicit TooltipPane (std::function<double()> clockMs = {});

    /** One look at the pointer at the given time (ms). */
    void update (double nowMs);
    /** The text a control shows: empty while a button is held or a modal window blocks it. */
    juce::String getTipFor (juce::Component&) override;
    /** The tip showing now, empty when none. */
    juce::String shownText() const { return isVisible() ? shownTip : juce::String(); }

    /** Where the pointer is; the main mouse source unless a test says otherwise. */
    struct Pointer
    {
        juce::Component* under = nullptr;
        juce::Point<float> screenPosition, lastPressPosition;
        bool buttonDown = false;
    };
    std::function<Pointer()> pointer;

private:
    void timerCallback() override;
    bool belongsHere (juce::Component&) const;
    Pointer currentPointer() const;

    std::function<double()> clock;
    juce::Component::SafePointer<juce::Component> lastComponent;
    juce::String lastTip, shownTip;
    juce::Point<float> lastPosition;
    double restingSinceMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (TooltipPane)
};

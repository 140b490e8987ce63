#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A two-handle frequency range, 20 Hz to 20 kHz on a log axis, bound to a low and a high
    parameter: drag a handle (the two stay a third of an octave apart), double-click one to
    reset it to its end. Every change is one gesture. Message thread. */
class RangeBar : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    RangeBar() { setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); }

    void bindParameters (juce::RangedAudioParameter* lowParam, juce::RangedAudioParameter* highParam);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

    float xOf (float hz) const;
    float hzAt (float x) const;
    /** The handle a press at x takes: 0 low, 1 high; on a tie the low one only left of it. */
    int handleAt (float x) const;
    /** "999", "1.00k", "12.0k": the form is chosen on the rounded value. */
    static juce::String frequencyText (float hz);

    juce::RangedAudioParameter* lowParam = nullptr;
    juce::RangedAudioParameter* highParam = nullptr;
    std::unique_ptr<juce::ParameterAttachment> lowAttachment, highAttachment;
    float low = 20.0f, high = 20000.0f;
    int dragged = -1;

private:
    juce::ParameterAttachment* attachmentOf (int handle) const { return handle == 0 ? lowAttachment.get() : highAttachment.get(); }
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

struct EditorServices;

/** The small panel of the equaliser's four global level controls: Bypass, Input, Output
    and Auto gain. Input and output gain are dragged (up or right raises, Shift or Ctrl
    fine), wheeled or double-clicked to 0 dB; Bypass and Auto gain toggle on a click.
    Every edit is a host gesture: a drag from its first movement to the release, a click,
    a double-click or a wheel step one gesture each. Message thread only. */
class GainList : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit GainList (const EditorServices&);

    /** The row under a point (0 Bypass, 1 Input, 2 Output, 3 Auto gain), -1 outside. */
    int rowAt (juce::Point<float>) const noexcept;
    /** Sets a row's parameter to a plain value, clamped and snapped (no gesture). */
    void setRowValue (int row, float plainValue);
    /** Reads the four values and the live auto gain; repaints when one moved. */
    void refresh();

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    const EditorServices& processor;
    std::array<juce::RangedAudioParameter*, 4> rowParams {};
    // The same parameters by name, which the editor's frame loop reads.
    juce::RangedAudioParameter* bypass = nullptr;
    juce::RangedAudioParameter* inGain = nullptr;
    juce::RangedAudioParameter* outGain = nullptr;
    juce::RangedAudioParameter* autoGain = nullptr;

    int hoverRow = -1, dragRow = -1;
    bool dragStarted = false;
    double dragValue = 0.0;
    juce::Point<float> lastDragAt;
    std::array<float, 5> shownValues { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    /** "+1.5" style text of a live auto gain: 0 within 0.05 dB, "+" from 0 up. */
    static juce::String autoGainText (float db);
    /** The text of an input or output gain: "0.0 dB" (shown dim) within 0.05 dB of 0. */
    static juce::String gainText (float db);

private:
    float liveAutoGain() const noexcept;
    void toggle (int row);
    void setWithGesture (int row, float plainValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainList)
};

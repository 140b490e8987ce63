#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The knob and slider of every panel. Its own drag, wheel and arrow keys change the
    bound parameter directly, in host gestures: 450 px of drag for the full range (6000
    with Shift or Ctrl), wheel and arrows in steps of the parameter's interval (ten with
    Ctrl). An owner binds it twice to the same parameter: a slider attachment keeps the
    shown value in step, and param drives the input. Message thread. */
class PreciseSlider : public juce::Slider
{
public:
    PreciseSlider() = default;

    /** One step up (+1) or down (-1) of the bound parameter; nothing when unbound,
        disabled or continuous. Always a full begin / set / end, even at a range end. */
    void stepBy (int direction, juce::ModifierKeys modifiers);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    juce::RangedAudioParameter* param = nullptr;
    float displayPos = 0.5f;
    float displayVelocity = 0.0f;
    bool snapDisplay = true;
    float dragScale = 1.0f;
    bool dragging = false;
    bool gestureOpen = false;
    double dragValue = 0.0;
    juce::Point<float> lastDragPos;

private:
    bool usable() const;
    double currentPlain() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreciseSlider)
};

/** The drag settings of every knob of the editor: 450 px for the full range, no velocity
    mode, double-click (and Alt-click) back to a value, wheel on, keyboard focus wanted. */
void configureKnobDrag (juce::Slider&);

/** The combo box of every panel: its popup opens fully transparent, stamped with its
    opening time ("openAt", ms), and the editor's frame tick fades it in. */
class SoftCombo : public juce::ComboBox
{
public:
    SoftCombo() : juce::ComboBox (juce::String()) {}

    void showPopup() override;
    /** The text label is made anew here: it takes the box's choice of whether a press
        moves the keyboard focus. */
    void lookAndFeelChanged() override;

    /** The clock of the "openAt" stamp; empty means the high-resolution counter. */
    static std::function<double()> clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftCombo)
};

/** A two-segment off / on pill bound to a switch parameter: a click in the left half
    asks for off, in the right half for on. */
class SegSwitch : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    SegSwitch (juce::String offText, juce::String onText);

    /** Binds to the parameter (none unbinds) and shows its current value. */
    void bindParameter (juce::RangedAudioParameter*);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseMove (const juce::MouseEvent&) override { repaint(); }

    juce::String offText, onText;
    bool isOn = false;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegSwitch)
};

/** A pill of equal segments, one per choice of a choice parameter. */
class SegChoice : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit SegChoice (juce::StringArray choiceTexts);

    void bindParameter (juce::RangedAudioParameter*);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseMove (const juce::MouseEvent&) override { repaint(); }

    juce::StringArray choiceTexts;
    int selectedIndex = 0;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegChoice)
};

// --- Attachment makers ----------------------------------------------------------------------
// Each returns a new object that the caller owns; an ID the tree does not hold gives an
// attachment that binds nothing, and the control keeps its own value.

using TreeState = juce::AudioProcessorValueTreeState;

std::unique_ptr<TreeState::SliderAttachment> makeSliderAttachment (TreeState&, juce::Slider&, const juce::String& id);
std::unique_ptr<TreeState::SliderAttachment> makeSliderAttachment (TreeState&, juce::Slider&, const char* id);
std::unique_ptr<TreeState::ButtonAttachment> makeButtonAttachment (TreeState&, juce::Button&, const juce::String& id);
std::unique_ptr<TreeState::ButtonAttachment> makeButtonAttachment (TreeState&, juce::Button&, const char* id);
std::unique_ptr<TreeState::ComboBoxAttachment> makeComboBoxAttachment (TreeState&, juce::ComboBox&, const juce::String& id);
std::unique_ptr<TreeState::ComboBoxAttachment> makeComboBoxAttachment (TreeState&, juce::ComboBox&, const char* id);
std::unique_ptr<TreeState::SliderAttachment> makeResAmountAttachment (TreeState&, juce::Slider&);
std::unique_ptr<juce::ButtonParameterAttachment> makeButtonParameterAttachment (juce::RangedAudioParameter&, juce::Button&);

/** A button's link attachment and the parameter suffix it serves. */
struct AttachmentBinding
{
    explicit AttachmentBinding (std::unique_ptr<juce::ButtonParameterAttachment> a)
        : attachment (std::move (a)) {}

    std::unique_ptr<juce::ButtonParameterAttachment> attachment;
    juce::String suffix { "m_link" };
};

/*
 * Turns drags, wheel turns, arrow keys and clicks on the editor's controls into parameter changes,
 * and draws the segmented pills. PreciseSlider reads its parameter, works in the parameter's plain
 * units and writes the normalised result back inside a host gesture. Its mouseDown decides whether
 * the slider or the JUCE base class handles the press, and mouseDrag and mouseUp follow that
 * choice through the dragging flag. The two pills write through their attachment and update their
 * own state in its callback, so what they draw follows the parameter, whoever changed it. The
 * remaining functions prepare a combo popup for fading in, make attachments and set up knobs.
 */
#include "editor/look/Widgets.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

// --- PreciseSlider ----------------------------------------------------------------------

bool PreciseSlider::usable() const
{
    // stepBy and mouseDown ask this before they touch the range; currentPlain dereferences param
    // without a test, so its callers must have made sure of it.
    return param != nullptr && isEnabled();
}

double PreciseSlider::currentPlain() const
{
    // The parameter holds 0 to 1; the result is in its own units and on its grid, so it compares
    // directly with another snapped value, as mouseDrag does.
    const auto& range = param->getNormalisableRange();
    return (double) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue())));
}

void PreciseSlider::stepBy (int direction, juce::ModifierKeys modifiers)
{
    if (! usable())
        return;

    const auto& range = param->getNormalisableRange();
    // With an interval of 1 and Ctrl held the step is 10. Up from 23 gives 33 / 10 = 3.3, rounded
    // to 3, so the value lands on 30.
    const double step = (double) range.interval * (modifiers.isCtrlDown() ? 10.0 : 1.0);
    // A continuous range has interval 0: there is no step to take, and the division below would be
    // by zero.
    if (step <= 0.0)
        return;

    // Steps land on multiples of the step counted from zero, not on the old value plus one.
    double v = std::round (((double) direction * step + currentPlain()) / step) * step;
    v = juce::jlimit ((double) range.start, (double) range.end, v);

    // The value goes out even when clamping left it unchanged: stepping up at the end of a 0 to
    // 100 range sends 100 again.
    param->beginChangeGesture();
    param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) v)));
    param->endChangeGesture();
}

void PreciseSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A vertical movement wins; the horizontal one counts only when the vertical is zero.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
    if (delta == 0.0f)
        return;
    // Only the sign matters, so each wheel event is one step however large its delta. A reversed
    // wheel flips the sign: a positive delta then steps down.
    stepBy ((delta > 0.0f) != wheel.isReversed ? 1 : -1, e.mods);
}

bool PreciseSlider::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        // The key counts as handled even if stepBy did nothing, so an arrow does not travel on to
        // a parent component.
        stepBy (1, key.getModifiers());
        return true;
    }
    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        stepBy (-1, key.getModifiers());
        return true;
    }
    return false;
}

void PreciseSlider::mouseDown (const juce::MouseEvent& e)
{
    // Focus first, so the arrow keys reach the slider afterwards.
    if (isShowing())
        grabKeyboardFocus();

    // Only a plain left press on a bound, enabled slider starts the slider's own drag. The base
    // class is not told of it, so the slider attachment sees no drag start and opens no second
    // gesture.
    if (usable() && e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown())
    {
        dragging = true;
        dragValue = (double) param->getNormalisableRange().snapToLegalValue (
            param->getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue())));
        lastDragPos = e.position;
        // The gesture waits for the first real change in mouseDrag, so a click without movement
        // sends nothing to the host.
        gestureOpen = false;
        return;
    }
    dragging = false;
    juce::Slider::mouseDown (e);
}

void PreciseSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
    {
        // The base class took this press, because the slider is unbound or another button is down;
        // a slider disabled since then ignores the movement.
        if (isEnabled())
            juce::Slider::mouseDrag (e);
        return;
    }

    // Right and up both increase the value; the two axes add.
    const float movement = (e.position.x - lastDragPos.x) + (lastDragPos.y - e.position.y);
    // Each event measures from the one before, so pressing or releasing Shift in mid-drag changes
    // the speed from there on without a jump in value.
    lastDragPos = e.position;
    if (movement == 0.0f || param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    // Movement is added on the normalised scale, so a skewed range still takes the same pixels
    // from end to end. At dragScale 1, 45 px right is 45 / 450 = 0.1 of the travel; with Shift it
    // is 0.0075.
    const double pixels = (e.mods.isShiftDown() || e.mods.isCtrlDown()) ? 6000.0 : 450.0;
    const double n = juce::jlimit (0.0, 1.0, (double) range.convertTo0to1 ((float) dragValue)
                                                 + (double) movement * (double) dragScale / pixels);
    // Kept unsnapped, so that slow movements on a stepped parameter accumulate.
    dragValue = juce::jlimit ((double) range.start, (double) range.end, (double) range.convertFrom0to1 ((float) n));

    // On a 0 to 10 range with interval 1, moves of 9 px add 0.2 each: the first two still snap to
    // 0, the third reaches 0.6 and snaps to 1.
    const float target = range.snapToLegalValue ((float) dragValue);
    if ((double) target == currentPlain())
        return;

    if (! gestureOpen)
    {
        param->beginChangeGesture();
        gestureOpen = true;
    }
    param->setValueNotifyingHost (range.convertTo0to1 (target));
}

void PreciseSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
    {
        juce::Slider::mouseUp (e);
        return;
    }
    // Closes just the gesture that mouseDrag opened, so begin and end stay paired.
    if (gestureOpen && param != nullptr)
        param->endChangeGesture();
    dragging = false;
    gestureOpen = false;
}

// --- SoftCombo --------------------------------------------------------------------------

std::function<double()> SoftCombo::clock;

void SoftCombo::lookAndFeelChanged()
{
    // The base class comes first because it replaces the label; a setting made before that would
    // go to the label being thrown away.
    juce::ComboBox::lookAndFeelChanged();
    for (auto* part : getChildren())
        part->setMouseClickGrabsKeyboardFocus (getMouseClickGrabsKeyboardFocus());
}

void SoftCombo::showPopup()
{
    // The popup has to be open before it can be found among the modal components below.
    juce::ComboBox::showPopup();

    auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (modal == nullptr)
        return;

    // Index 0 is the most recent: walk from the oldest upwards.
    auto* ownTop = getTopLevelComponent();
    for (int i = modal->getNumModalComponents(); --i >= 0;)
    {
        // Document windows and the window holding this box are passed over, so that neither turns
        // transparent; the first other component is taken and the walk ends.
        auto* c = modal->getModalComponent (i);
        if (c == nullptr || dynamic_cast<juce::DocumentWindow*> (c) != nullptr || c == ownTop)
            continue;
        c->setAlpha (0.0f);
        c->getProperties().set ("openAt", clock ? clock() : juce::Time::getMillisecondCounterHiRes());
        return;
    }
}

// --- SegSwitch and SegChoice ---------------------------------------------------------------

namespace
{
    /** The shared pill of the segmented controls: a faint body, the chosen segment lit. */
    void paintSegments (juce::Graphics& g, juce::Component& c, const juce::StringArray& texts, int selected)
    {
        // Half a pixel in on each side, the 1 px outline falls on whole pixels and is not cut off
        // at the edge.
        const auto area = c.getLocalBounds().toFloat().reduced (0.5f);
        const float r = area.getHeight() / 2.0f;
        const bool hover = c.isMouseOver (true);
        const bool enabled = c.isEnabled();
        g.setColour (paletteWithAlpha (paletteAccent, 0.045f + (hover ? 0.03f : 0.0f)));
        g.fillRoundedRectangle (area, r);
        g.setColour (paletteWithAlpha (paletteAccent, 0.1f + (hover ? 0.1f : 0.0f)));
        g.drawRoundedRectangle (area, r, 1.0f);

        const int n = texts.size();
        // An empty list leaves just the bare pill and avoids dividing by zero for the segment
        // width.
        if (n <= 0)
            return;
        const float w = area.getWidth() / (float) n;
        const auto font = makeUiFont (8.0f, 0.2f, true);
        for (int i = 0; i < n; ++i)
        {
            const juce::Rectangle<float> seg (area.getX() + w * (float) i, area.getY(), w, area.getHeight());
            // An index outside the list lights no segment.
            const bool on = i == selected;
            if (on)
            {
                g.setColour (paletteWithAlpha (paletteAccent, enabled ? 0.16f : 0.08f));
                g.fillRoundedRectangle (seg.reduced (2.0f), juce::jmax (r - 2.0f, 1.0f));
            }
            auto colour = juce::Colour (on ? paletteText : paletteTextDim);
            if (! enabled)
                colour = colour.withMultipliedAlpha (0.5f);
            drawGlowText (g, c, texts[i], seg.reduced (4.0f, 0.0f), juce::Justification::centred, font, colour, enabled, 0.6f, 1);
        }
    }
}

SegSwitch::SegSwitch (juce::String off, juce::String on)
    : offText (std::move (off)), onText (std::move (on))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SegSwitch::bindParameter (juce::RangedAudioParameter* p)
{
    // The old attachment goes first, so the former parameter can no longer call back. With no new
    // parameter the pill keeps showing its last state, and mouseDown ignores clicks.
    attachment.reset();
    if (p == nullptr)
        return;
    // The callback captures this without ownership, which holds because the attachment is a member
    // and goes when the switch does.
    attachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float v) {
        const bool on = v > 0.5f;
        if (on != isOn)
        {
            isOn = on;
            repaint();
        }
    });
    attachment->sendInitialUpdate();
}

void SegSwitch::paint (juce::Graphics& g)
{
    paintSegments (g, *this, { offText, onText }, isOn ? 1 : 0);
}

void SegSwitch::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || attachment == nullptr)
        return;
    const bool wantOn = e.position.x >= (float) getWidth() / 2.0f;
    // isOn is not set here: the new value comes back through the attachment's callback, which also
    // repaints. A click on the lit half sends nothing.
    if (wantOn != isOn)
        attachment->setValueAsCompleteGesture (wantOn ? 1.0f : 0.0f);
}

SegChoice::SegChoice (juce::StringArray texts)
    : choiceTexts (std::move (texts))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SegChoice::bindParameter (juce::RangedAudioParameter* p)
{
    attachment.reset();
    if (p == nullptr)
        return;
    attachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float v) {
        // The parameter's plain value is the index of the choice. It is held to the texts present:
        // with three texts a value of 5 selects index 2, and with none the index is 0.
        const int index = juce::jlimit (0, juce::jmax (choiceTexts.size() - 1, 0), juce::roundToInt (v));
        if (index != selectedIndex)
        {
            selectedIndex = index;
            repaint();
        }
    });
    attachment->sendInitialUpdate();
}

void SegChoice::paint (juce::Graphics& g)
{
    paintSegments (g, *this, choiceTexts, selectedIndex);
}

void SegChoice::mouseDown (const juce::MouseEvent& e)
{
    const int count = choiceTexts.size();
    if (! isEnabled() || attachment == nullptr || count < 1)
        return;
    // With 3 segments across 90 px, x = 70 gives 2.33 and so index 2. A press at x = 90 would give
    // 3 and is held to 2.
    const int index = juce::jlimit (0, count - 1, (int) ((float) count * e.position.x / (float) juce::jmax (getWidth(), 1)));
    if (index != selectedIndex)
        attachment->setValueAsCompleteGesture ((float) index);
}

// --- Attachment makers ----------------------------------------------------------------------

std::unique_ptr<TreeState::SliderAttachment> makeSliderAttachment (TreeState& tree, juce::Slider& s, const juce::String& id)
{
    // The attachment keeps references to the tree and the slider, so the caller must destroy it
    // before either of them.
    return std::make_unique<TreeState::SliderAttachment> (tree, id, s);
}

std::unique_ptr<TreeState::SliderAttachment> makeSliderAttachment (TreeState& tree, juce::Slider& s, const char* id)
{
    // A text literal picks this overload, which wraps it in a juce::String and passes it on; the
    // button and combo makers are paired the same way.
    return makeSliderAttachment (tree, s, juce::String (id));
}

std::unique_ptr<TreeState::ButtonAttachment> makeButtonAttachment (TreeState& tree, juce::Button& b, const juce::String& id)
{
    return std::make_unique<TreeState::ButtonAttachment> (tree, id, b);
}

std::unique_ptr<TreeState::ButtonAttachment> makeButtonAttachment (TreeState& tree, juce::Button& b, const char* id)
{
    return makeButtonAttachment (tree, b, juce::String (id));
}

std::unique_ptr<TreeState::ComboBoxAttachment> makeComboBoxAttachment (TreeState& tree, juce::ComboBox& c, const juce::String& id)
{
    // The attachment selects items by position, so the box must already hold one item per choice,
    // in the parameter's order.
    return std::make_unique<TreeState::ComboBoxAttachment> (tree, id, c);
}

std::unique_ptr<TreeState::ComboBoxAttachment> makeComboBoxAttachment (TreeState& tree, juce::ComboBox& c, const char* id)
{
    return makeComboBoxAttachment (tree, c, juce::String (id));
}

std::unique_ptr<TreeState::SliderAttachment> makeResAmountAttachment (TreeState& tree, juce::Slider& s)
{
    return makeSliderAttachment (tree, s, "res_amount");
}

std::unique_ptr<juce::ButtonParameterAttachment> makeButtonParameterAttachment (juce::RangedAudioParameter& p, juce::Button& b)
{
    // The null is the undo manager: changes made through this attachment are not recorded for
    // undo.
    return std::make_unique<juce::ButtonParameterAttachment> (p, b, nullptr);
}

void configureKnobDrag (juce::Slider& s)
{
    // This governs drags handled by the base class. PreciseSlider::mouseDrag has its own 450, so
    // change both together to keep the same feel.
    s.setMouseDragSensitivity (450);
    s.setVelocityBasedMode (false);
    // The false stops a modifier key from switching to velocity mode, which leaves Ctrl free for
    // fine drags.
    s.setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
    // Zero is only a starting value; pointAt in AutomationCopies.cpp replaces it with the
    // parameter's default.
    s.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    s.setScrollWheelEnabled (true);
    // Without this, the grabKeyboardFocus call in PreciseSlider::mouseDown would not give the
    // slider the arrow keys.
    s.setWantsKeyboardFocus (true);
}

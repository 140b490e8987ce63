/*
 * Binds one rack bay's parameters to the controls of its kind and keeps the screen drawn from
 * current values. showSlot is the centre: it drops the former bindings, picks the control family,
 * binds and lays out its controls. After that frameTick records meter history and asks for a
 * repaint when a value differs from those last painted. Band knob changes pass through
 * bandKnobChanged, which can spread them to the other bands, while crossover markers write their
 * parameters straight from the mouse. Parameters are looked up through slot, so open gestures must
 * end before slot changes.
 */
#include "editor/units/InstanceScreen.h"

#include "dsp/rack/ModuleKinds.h"
#include "editor/units/BayValueReaders.h"
#include "editor/units/RackKindRows.h"
#include "editor/units/UnitKnobSets.h"
#include "editor/units/UnitResponses.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/ProcessorServices.h"
#include "processor/RackStage.h"

#include <cmath>

using rackkinds::UnitLayout;

// --- UnitKnob -------------------------------------------------------------------------------

namespace
{
    /** Counts one user input for as long as it is handled. */
    struct UserInput
    {
        // A count rather than a flag, so when one handler runs inside another, the end of the
        // inner one does not end the outer one.
        explicit UserInput (int& c) : count (c) { ++count; }
        ~UserInput() { --count; }
        int& count;
    };

    // Recording writes at positions 0..359, so each array in meterRings needs at least this many
    // entries. It is also how many equal frames in a row make the history count as still.
    constexpr int ringLength = 360;
    // A ratio, not a distance in Hz, so the gap looks equally wide anywhere on the logarithmic
    // axis: above a marker at 100 Hz the next may go down to 126 Hz, above one at 1000 Hz down to
    // 1260 Hz.
    constexpr float markerSpacing = 1.26f;
}

// The count goes up before the base class handles the event, so a value change raised inside that
// handling arrives while it is above zero. The other handlers below work the same way.
void UnitKnob::mouseDown (const juce::MouseEvent& e) { UserInput u (userInput); PreciseSlider::mouseDown (e); }
void UnitKnob::mouseDrag (const juce::MouseEvent& e) { UserInput u (userInput); PreciseSlider::mouseDrag (e); }
void UnitKnob::mouseUp (const juce::MouseEvent& e) { UserInput u (userInput); PreciseSlider::mouseUp (e); }
void UnitKnob::mouseDoubleClick (const juce::MouseEvent& e) { UserInput u (userInput); PreciseSlider::mouseDoubleClick (e); }

void UnitKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    UserInput u (userInput);
    PreciseSlider::mouseWheelMove (e, w);
}

bool UnitKnob::keyPressed (const juce::KeyPress& key)
{
    UserInput u (userInput);
    // The base class's result is worked out before u is destroyed, so the key is still counted
    // while it is handled.
    return PreciseSlider::keyPressed (key);
}

void UnitKnob::closeOpenGesture()
{
    // Needs param to be still set, so it has to run before the knob is unbound. The flags are
    // cleared either way, which makes a second call harmless to the host: it sends no second end.
    if (gestureOpen && param != nullptr)
        param->endChangeGesture();
    gestureOpen = false;
    dragging = false;
}

// --- InstanceScreen -------------------------------------------------------------------------

InstanceScreen::InstanceScreen (const EditorServices& p)
    : processor (p)
{
    // 1-2. Every control hidden until a show makes the kind's set visible.
    for (auto& k : unitKnobs) addChildComponent (k);
    for (auto& k : satKnobs) addChildComponent (k);
    addChildComponent (satCurve);
    addChildComponent (satAuto);
    addChildComponent (unitOn);
    addChildComponent (mbInput);
    addChildComponent (mbOutput);
    for (auto& band : bandKnobs)
        for (auto& k : band)
            addChildComponent (k);
    for (int b = 0; b < 4; ++b)
    {
        addChildComponent (bandOn[(size_t) b]);
        addChildComponent (bandSolo[(size_t) b]);
    }
    addChildComponent (phaseL);
    addChildComponent (phaseR);
    addChildComponent (bandLink);

    // 3.
    unitOn.setClickingTogglesState (true);
    unitOn.getProperties().set ("onoff", true);
    unitOn.setTooltip (unitknobs::unitOnHelp);

    // 4.
    satCurve.setTooltip (unitknobs::saturationCurveHelp);
    satAuto.setTooltip (unitknobs::saturationAutoHelp);

    // 5.
    for (auto* b : { &phaseL, &phaseR, &bandLink })
    {
        b->setClickingTogglesState (true);
        // The editor's repaintTextButtons passes over buttons with this property unless it is
        // called with includeFlat.
        b->getProperties().set ("flat", true);
    }
    phaseL.setTooltip (unitknobs::phaseLeftHelp);
    phaseR.setTooltip (unitknobs::phaseRightHelp);
    bandLink.setTooltip (unitknobs::linkHelp);

    // 6.
    for (int b = 0; b < 4; ++b)
    {
        // Runs for every change of the slider's value, also those an attachment makes, so
        // bandKnobChanged has to sort out which ones came from the user.
        for (int k = 0; k < 7; ++k)
            bandKnobs[(size_t) b][(size_t) k].onValueChange = [this, b, k] { bandKnobChanged (b, k); };
        auto& on = bandOn[(size_t) b];
        on.setClickingTogglesState (true);
        on.getProperties().set ("onoff", true);
        on.setButtonText ("On");
        on.setTooltip (unitknobs::bandOnHelp (b));
        auto& solo = bandSolo[(size_t) b];
        solo.setClickingTogglesState (true);
        solo.setButtonText ("S");
        solo.setTooltip (unitknobs::bandSoloHelp (b));
        // Added in band order, so the index in releaseTypes is the band number that showSlot and
        // resized use.
        releaseTypes.push_back (std::make_unique<SegChoice> (juce::StringArray { "R1", "R2", "AUTO" }));
        releaseTypes.back()->setTooltip (unitknobs::releaseTypeHelp);
        addChildComponent (*releaseTypes.back());
    }
}

InstanceScreen::~InstanceScreen()
{
    // Done in the destructor's body, while the knobs, buttons and attachments are all still alive;
    // members are destroyed only after it.
    dropAttachments();
}

juce::RangedAudioParameter* InstanceScreen::bayParameter (const juce::String& suffix) const
{
    // With no bay shown, slot is negative and every lookup gives null, which the callers take as
    // nothing to bind or change.
    if (slot < 0 || slot > 7)
        return nullptr;
    return processor.parameters.getParameter (bayParamId (slot, suffix));
}

void InstanceScreen::dropAttachments()
{
    // A show can come in the middle of a drag (the bay's kind changed under the pointer):
    // the host must see the gestures end before the knobs let go of their parameters.
    auto closeKnob = [] (UnitKnob& k) { k.closeOpenGesture(); k.param = nullptr; };
    for (auto& k : unitKnobs) closeKnob (k);
    for (auto& k : satKnobs) closeKnob (k);
    closeKnob (mbInput);
    closeKnob (mbOutput);
    for (auto& band : bandKnobs)
        for (auto& k : band)
            closeKnob (k);
    // A marker drag holds a gesture of its own, outside the knobs. markerParameter finds its
    // parameter through slot, so this must run while slot still names the bay the drag began in.
    if (dragMarker >= 0)
    {
        if (auto* p = markerParameter (dragMarker))
            p->endChangeGesture();
        dragMarker = -1;
    }

    // Destroying the attachments stops them listening to the old parameters. Without this, a
    // control would go on following the former bay next to the new one.
    knobAttachments.clear();
    buttonAttachments.clear();
    unitOnAttachment.reset();
    satCurve.bindParameter (nullptr);
    satAuto.bindParameter (nullptr);
    for (auto& r : releaseTypes)
        r->bindParameter (nullptr);
}

void InstanceScreen::bindKnob (UnitKnob& knob, const juce::String& suffix)
{
    auto* p = bayParameter (suffix);
    if (p == nullptr)
        return;
    // Set before the attachment is made, because its constructor sends the parameter's value to
    // the slider, and that can call bandKnobChanged, which ignores a knob without a parameter.
    knob.param = p;
    knobAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*p, knob));
    // getDefaultValue is normalised while the slider works in plain units, hence the conversion.
    // It comes after the attachment, which sets the slider's range and a return value itself.
    knob.setDoubleClickReturnValue (true, (double) p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())),
                                    juce::ModifierKeys::altModifier);
}

void InstanceScreen::bindButton (juce::TextButton& button, const juce::String& suffix)
{
    if (auto* p = bayParameter (suffix))
        buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*p, button));
}

// Rebuilds the screen for a bay, or for none when bay is negative. The order matters: old bindings
// go first, then slot and family are set, since bindings and layout depend on them, and visibility
// is settled before resized counts the visible knobs.
void InstanceScreen::showSlot (int bay)
{
    // 1.
    dropAttachments();

    // 2.
    slot = bay;
    kind = bay < 0 ? 0 : getBayKind (processor, bay);
    // Starting at 0 makes the history of a compressor or saturation unit count as moving until 360
    // equal frames have passed.
    historySame = 0;
    bayValues.clear();
    // The value pointers are looked up once here, so frameTick need not build and search for each
    // ID in every frame. An entry may be null; frameTick then takes 0 for it.
    if (bay >= 0 && bay < 8)
        for (int i = 0; i < bayParamSuffixCount; ++i)
            bayValues.push_back (processor.parameters.getRawParameterValue (bayParamId (bay, bayParamSuffixes[i])));
    // Both lists get the room, because frameTick swaps them and each in turn becomes the one being
    // filled.
    paintFromNow.reserve (bayValues.size() + 16);
    paintedFrom.reserve (bayValues.size() + 16);
    family = rackkinds::row (kind).unit.layout;

    // 3.
    for (auto& k : unitKnobs)
        k.setVisible (family == UnitLayout::compressor);
    // Each group is switched on or off by the same test, so the set of the former kind disappears
    // without a separate step.
    for (auto& k : satKnobs)
        k.setVisible (family == UnitLayout::saturation);
    satCurve.setVisible (family == UnitLayout::saturation);
    satAuto.setVisible (family == UnitLayout::saturation);
    unitOn.setVisible (family != UnitLayout::none);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &mbInput, &mbOutput, &phaseL, &phaseR, &bandLink })
        c->setVisible (family == UnitLayout::multiband);
    for (int b = 0; b < 4; ++b)
    {
        for (auto& k : bandKnobs[(size_t) b])
            k.setVisible (family == UnitLayout::multiband);
        bandOn[(size_t) b].setVisible (family == UnitLayout::multiband);
        bandSolo[(size_t) b].setVisible (family == UnitLayout::multiband);
        releaseTypes[(size_t) b]->setVisible (family == UnitLayout::multiband);
    }

    // 4.
    if (family == UnitLayout::none)
        return;

    // 5.
    if (family == UnitLayout::compressor)
    {
        // The compressor kinds share one set of knobs; the layout for the kind gives each position
        // its label, help and parameter. A position it does not use stays unbound and hidden, and
        // resized spreads the others over the row.
        const auto layout = unitknobs::compressorLayout (kind);
        for (int i = 0; i < unitknobs::positionCount; ++i)
        {
            auto& knob = unitKnobs[(size_t) i];
            const auto& s = layout[(size_t) i];
            knob.getProperties().set ("fieldLabel", s.label);
            knob.getProperties().set ("bipolar", s.bipolar);
            knob.setTooltip (s.help);
            if (s.visible)
                bindKnob (knob, s.suffix);
            else
                knob.setVisible (false);
        }
    }

    // 6.
    if (family == UnitLayout::multiband)
    {
        bindKnob (mbInput, unitknobs::multibandInput.suffix);
        bindKnob (mbOutput, unitknobs::multibandOutput.suffix);
        for (int b = 0; b < 4; ++b)
        {
            const auto prefix = unitknobs::bandPrefix (b);
            for (int k = 0; k < 7; ++k)
                bindKnob (bandKnobs[(size_t) b][(size_t) k], prefix + unitknobs::bandKnobs[k].suffix);
            // A parameter that does not exist arrives as null, which is also how dropAttachments
            // unbinds the control.
            releaseTypes[(size_t) b]->bindParameter (bayParameter (prefix + "tc"));
            // On and solo are bound as a pair: when either parameter is missing, both buttons stay
            // unbound.
            if (bayParameter (prefix + "on") != nullptr && bayParameter (prefix + "solo") != nullptr)
            {
                bindButton (bandOn[(size_t) b], prefix + "on");
                bindButton (bandSolo[(size_t) b], prefix + "solo");
            }
            bandOn[(size_t) b].setButtonText ("On");
            bandSolo[(size_t) b].setButtonText ("S");
        }
        bindButton (phaseL, "m_phl");
        bindButton (phaseR, "m_phr");
        bindButton (bandLink, "m_link");
        // CharPointer_UTF8 is needed because juce::String expects a plain char literal to be
        // ASCII.
        phaseL.setButtonText (juce::CharPointer_UTF8 ("\xc3\x98 L"));
        phaseR.setButtonText (juce::CharPointer_UTF8 ("\xc3\x98 R"));
        bandLink.setButtonText ("LINK");
        // Sets the starting point from which bandKnobChanged measures the next move. Values left
        // from the former bay would make the first linked move jump by the difference between the
        // bays. Band 2, knob 3 is entry 2 * 7 + 3 = 17.
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 7; ++k)
                if (auto* p = bandKnobs[(size_t) b][(size_t) k].param)
                    lastBandValues[(size_t) (b * 7 + k)] = p->getValue();
    }

    // 7.
    if (family == UnitLayout::saturation)
    {
        for (int i = 0; i < 4; ++i)
            bindKnob (satKnobs[(size_t) i], unitknobs::saturationKnobs[i].suffix);
        satCurve.bindParameter (bayParameter ("s_type"));
        satAuto.bindParameter (bayParameter ("s_auto"));
    }

    // 8.
    if (auto* p = bayParameter ("on"))
        unitOnAttachment = std::make_unique<juce::ButtonParameterAttachment> (*p, unitOn);
    unitOn.setButtonText ("On");

    // 9. The history starts afresh; where it is written next stays.
    for (auto& ring : meterRings)
        ring.fill (0.0f);
    // Called directly because the layout depends on the family and the visible knobs, and a change
    // of kind does not alter the component's size.
    resized();
    repaint();
}

// Adds one entry per frame. ringPos moves on before the write, so afterwards it points at the
// newest entry, where frameTick reads it; after 359 it returns to 0.
void InstanceScreen::recordMeterHistory()
{
    if (slot < 0)
        return;
    const auto previous = (size_t) ringPos;
    ringPos = (ringPos + 1) % ringLength;
    const auto bay = (size_t) juce::jmin (slot, 7);
    const auto at = (size_t) ringPos;
    // A multiband unit writes nothing here, and a saturation unit leaves the third ring alone, so
    // those entries keep the zeros showSlot filled in.
    if (family == UnitLayout::compressor)
    {
        const auto& s = processor.rack.rackSlots[bay];
        meterRings[0][at] = s.inputDb.load (std::memory_order_relaxed);
        meterRings[1][at] = s.outputDb.load (std::memory_order_relaxed);
        meterRings[2][at] = s.gainReduction.load (std::memory_order_relaxed);
    }
    else if (family == UnitLayout::saturation)
    {
        const auto& s = processor.rack.saturationSlots[bay];
        meterRings[0][at] = s.inputMeter.load (std::memory_order_relaxed);
        meterRings[1][at] = s.outputMeter.load (std::memory_order_relaxed);
    }
    bool same = true;
    for (const auto& ring : meterRings)
        same = same && ring[at] == ring[previous];
    // Counts the frames in a row whose values equal the ones before, in all rings. One different
    // value sets it back to 0, and it takes 360 equal frames until the whole ring is known to be
    // the same again.
    historySame = same ? juce::jmin (historySame + 1, ringLength) : 0;
}

void InstanceScreen::frameTick()
{
    recordMeterHistory();

    // The list gathers the values the picture depends on, in a fixed order, so that comparing two
    // lists tells whether anything changed. A new value that affects the drawing has to be added
    // here, or its change alone will not cause a repaint.
    auto& now = paintFromNow;
    now.clear();
    for (double v :
         { (double) slot, (double) kind, (double) family, (double) getWidth(), (double) getHeight(), headerHover ? 1.0 : 0.0,
           (double) hoverMarker, (double) dragMarker, processor.audioProcessor.getSampleRate() })
        now.push_back (v);
    if (slot >= 0 && slot < 8)
        for (const auto& r : processor.rack.bayUnits[(size_t) slot].bandReduction)
            now.push_back ((double) r.load (std::memory_order_relaxed));
    for (auto* v : bayValues)
        now.push_back (v != nullptr ? (double) v->load (std::memory_order_relaxed) : 0.0);
    // The newest history values: the read-out and the transfer plot's dot show them.
    for (const auto& ring : meterRings)
        now.push_back ((double) ring[(size_t) ringPos]);

    // The history scrolls a step each frame: its picture holds only while every value in
    // it is the same. Only that moving, only the meter panel repaints.
    const bool historyMoves = (family == UnitLayout::compressor || family == UnitLayout::saturation) && historySame < ringLength;
    const bool changed = now != paintedFrom;
    // True only for a frame in which neither the values nor the scrolling history called for a
    // repaint.
    still = ! historyMoves && ! changed;
    if (changed)
    {
        ++frameRepaints;
        repaint();
        // Swapping keeps the memory of both lists for the next frames. Without a change the two
        // are equal and nothing needs storing.
        paintedFrom.swap (now);
    }
    else if (historyMoves)
    {
        ++frameRepaints;
        repaint (meterArea());
    }
}

void InstanceScreen::bandKnobChanged (int b, int k)
{
    auto& knob = bandKnobs[(size_t) b][(size_t) k];
    // 1.
    if (knob.param == nullptr)
        return;
    // 2.
    const float now = knob.param->convertTo0to1 ((float) knob.getValue());
    auto& last = lastBandValues[(size_t) (b * 7 + k)];
    const float before = last;
    // Stored before the checks below, so moves made while the link is off, or made by the host,
    // are not added to the next linked move.
    last = now;
    // 3. Only the user's own change on this knob spreads: an attachment following the
    //    host, or the host automating the knob while the pointer rests on it, never does.
    if (linkBusy || family != UnitLayout::multiband || ! bandLink.getToggleState() || std::abs (now - before) < 1.0e-6f
        || ! knob.changingByUser())
        return;
    // 4.
    linkBusy = true;
    // The other bands move by the same normalised amount, not to the same value. If this knob goes
    // from 0.40 to 0.55, a band at 0.30 goes to 0.45 and one at 0.90 stops at 1.0. linkBusy keeps
    // the callbacks these writes raise from spreading again.
    for (int o = 0; o < 4; ++o)
    {
        if (o == b)
            continue;
        auto* p = bandKnobs[(size_t) o][(size_t) k].param;
        if (p == nullptr)
            continue;
        const float v = juce::jlimit (0.0f, 1.0f, p->getValue() + (now - before));
        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
        // Keeps the other band's starting point in step with the value just written, so its own
        // next move is measured from there.
        lastBandValues[(size_t) (o * 7 + k)] = v;
    }
    linkBusy = false;
}

// --- Geometry -------------------------------------------------------------------------------

juce::Rectangle<int> InstanceScreen::headerButtonArea() const { return { getWidth() - 104, 30, 84, 20 }; }

juce::Rectangle<int> InstanceScreen::bandGraphArea() const
{
    // Ends 8 px above the first band row, which resized puts at H - 122: 88 + (H - 218) = H - 130.
    return { 20, 88, juce::jmax (0, getWidth() - 40), juce::jmax (getHeight() - 218, 60) };
}

juce::Rectangle<int> InstanceScreen::meterArea() const
{
    // d is the side of the plot in curveArea, which must use the same sums or the two areas
    // overlap. At 800 x 460, c is 316, d is 300 and the meter is 440 wide: x 20 to 460 for a
    // compressor, with the plot from 480, or 340 to 780 otherwise.
    const int c = juce::jmax (getHeight() - 144, 60), d = juce::jmin (c, 300);
    const int w = juce::jmax (0, getWidth() - d - 60);
    return family == UnitLayout::compressor ? juce::Rectangle<int> (20, 88, w, c) : juce::Rectangle<int> (d + 40, 88, w, c);
}

juce::Rectangle<int> InstanceScreen::curveArea() const
{
    const int c = juce::jmax (getHeight() - 144, 60), d = juce::jmin (c, 300);
    return family == UnitLayout::compressor ? juce::Rectangle<int> (getWidth() - 20 - d, 88, d, c)
                                            : juce::Rectangle<int> (20, 88, d, c);
}

float InstanceScreen::xToFrequency (float x) const
{
    // The axis runs from x = 30 to W - 30, 10 px inside the graph on each side, and covers 20 Hz
    // to 20 kHz logarithmically. At a width of 660, x = 330 gives t = 0.5 and about 632 Hz. A
    // width too small for an axis gives 20 Hz.
    const float span = (float) juce::jmax (getWidth() - 60, 0);
    const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 30.0f) / span) : 0.0f;
    return 20.0f * std::pow (1000.0f, t);
}

float InstanceScreen::frequencyToX (float f) const
{
    // The inverse of xToFrequency. The clamp keeps the logarithm defined for zero or negative
    // input, and a non-finite value lands at the left end.
    const float clamped = juce::jlimit (20.0f, 20000.0f, std::isfinite (f) ? f : 20.0f);
    return 30.0f + std::log (clamped / 20.0f) / std::log (1000.0f) * (float) juce::jmax (getWidth() - 60, 0);
}

void InstanceScreen::resized()
{
    const int W = getWidth(), H = getHeight();
    auto rounded = [] (double v) { return (int) std::lround (v); };
    unitOn.setBounds (W - 180, 30, 66, 20);

    if (family == UnitLayout::compressor)
    {
        int n = 0;
        for (auto& k : unitKnobs)
            n += k.isVisible() ? 1 : 0;
        if (n > 0)
        {
            // The n knobs share the width left after two 20 px margins and the 6 px gaps. With W =
            // 800 and six knobs, each is 730 / 6 = 121.7 wide and the second starts at 147.7,
            // rounded to 148.
            const double w = juce::jmax (0.0, (double) (W - 40 - 6 * (n - 1)) / n);
            int i = 0;
            for (auto& k : unitKnobs)
                if (k.isVisible())
                {
                    k.setBounds (rounded (20.0 + i * (w + 6.0)), H - 40, rounded (w), 20);
                    ++i;
                }
        }
    }
    else if (family == UnitLayout::saturation)
    {
        satCurve.setBounds (20, H - 40, 220, 20);
        // 422 is everything but the knobs: 246 before the first, four gaps of 6, and 152 from
        // satAuto's left edge to the window's. With W = 822 each knob is 100 wide and the last
        // ends at 664, 6 px before satAuto.
        const double w = juce::jmax (0.0, (W - 422) / 4.0);
        for (int i = 0; i < 4; ++i)
            satKnobs[(size_t) i].setBounds (rounded (246.0 + i * (w + 6.0)), H - 40, rounded (w), 20);
        satAuto.setBounds (W - 152, H - 40, 132, 20);
    }
    else if (family == UnitLayout::multiband)
    {
        mbOutput.setBounds (W - 284, 30, 98, 20);
        mbInput.setBounds (W - 388, 30, 98, 20);
        // Placed from right to left: each of these three takes its x from the one placed just
        // before, so their order must stay.
        bandLink.setBounds (mbInput.getX() - 58, 30, 52, 20);
        phaseR.setBounds (bandLink.getX() - 42, 30, 36, 20);
        phaseL.setBounds (phaseR.getX() - 40, 30, 36, 20);
        const double w = juce::jmax (0.0, (W - 318) / 7.0);
        for (int b = 0; b < 4; ++b)
        {
            const int y = H - 122 + 28 * b;
            bandOn[(size_t) b].setBounds (44, y, 54, 20);
            bandSolo[(size_t) b].setBounds (102, y, 26, 20);
            for (int k = 0; k < 7; ++k)
                bandKnobs[(size_t) b][(size_t) k].setBounds (rounded (134.0 + k * (w + 6.0)), y, rounded (w), 20);
            releaseTypes[(size_t) b]->setBounds (W - 140, y, 120, 20);
        }
    }
}

// --- Crossover markers ----------------------------------------------------------------------

juce::RangedAudioParameter* InstanceScreen::markerParameter (int marker) const
{
    static const char* const suffixes[3] { "m_x1", "m_x2", "m_x3" };
    // Any index outside 0..2, including the -1 that means no marker, gives null, so callers can
    // pass dragMarker unchecked.
    return marker >= 0 && marker < 3 ? bayParameter (suffixes[marker]) : nullptr;
}

float InstanceScreen::markerFrequency (int marker) const
{
    static const char* const suffixes[3] { "m_x1", "m_x2", "m_x3" };
    return readBayParamValue (processor, slot, suffixes[marker]);
}

int InstanceScreen::firstMarkerAt (juce::Point<float> p) const
{
    if (! bandGraphArea().toFloat().contains (p))
        return -1;
    for (int m = 0; m < 3; ++m)
        if (std::abs (p.x - frequencyToX (markerFrequency (m))) < 8.0f)
            return m;
    return -1;
}

int InstanceScreen::lastMarkerAt (juce::Point<float> p) const
{
    if (! bandGraphArea().toFloat().contains (p))
        return -1;
    for (int m = 2; m >= 0; --m)
        if (std::abs (p.x - frequencyToX (markerFrequency (m))) < 8.0f)
            return m;
    return -1;
}

void InstanceScreen::mouseMove (const juce::MouseEvent& e)
{
    const bool overHeader = headerButtonArea().toFloat().contains (e.position);
    const int marker = family == UnitLayout::multiband && slot >= 0 ? lastMarkerAt (e.position) : -1;
    // Most mouse moves change neither state; leaving here saves a repaint for each of them.
    if (overHeader == headerHover && marker == hoverMarker)
        return;
    headerHover = overHeader;
    hoverMarker = marker;
    setMouseCursor (overHeader ? juce::MouseCursor::PointingHandCursor
                               : (marker >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor));
    repaint();
}

void InstanceScreen::mouseDown (const juce::MouseEvent& e)
{
    dragMarker = -1;
    if (family == UnitLayout::multiband && slot >= 0)
        dragMarker = firstMarkerAt (e.position);
    // Opens the gesture that mouseUp closes, or dropAttachments if the bay is shown anew during
    // the drag. The press alone does not change the value.
    if (auto* p = markerParameter (dragMarker))
        p->beginChangeGesture();
}

void InstanceScreen::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMarker < 0 || slot < 0)
        return;
    auto* p = markerParameter (dragMarker);
    if (p == nullptr)
        return;
    const int m = dragMarker;
    // The limits come from the neighbours' current values: between markers at 100 and 1000 Hz the
    // middle one can go from 126 to about 794 Hz.
    const float lower = m == 0 ? 20.0f : markerSpacing * markerFrequency (m - 1);
    const float upper = m == 2 ? 20000.0f : markerFrequency (m + 1) / markerSpacing;
    // Neighbours closer than two spacings leave no room, and the upper limit falls below the
    // lower. With 500 and 700 Hz they are 630 and about 556, so jmax makes both 630 and the marker
    // stays there.
    const float f = juce::jlimit (lower, juce::jmax (lower, upper), xToFrequency (e.position.x));
    p->setValueNotifyingHost (p->convertTo0to1 (f));
    repaint();
}

void InstanceScreen::mouseUp (const juce::MouseEvent& e)
{
    // A release that ends a marker drag returns from here, so it does not also count as a click
    // when the pointer is over the header button.
    if (dragMarker >= 0)
    {
        if (auto* p = markerParameter (dragMarker))
            p->endChangeGesture();
        dragMarker = -1;
        repaint();
        return;
    }
    if (headerButtonArea().toFloat().contains (e.position) && onBack)
        onBack();
}

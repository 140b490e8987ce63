/*
 * Flattens the cards' binding rows into one table and lets that table drive how the strip's
 * controls are styled and attached to parameters. `build` runs first: it styles the controls,
 * fills the texts and lists the attachments depend on, then binds the global rows and makes the
 * first widener, band and target bindings. Later calls move one group at a time, and `bindRow`
 * does the attaching for all four groups. A group's holders own its attachments, so clearing them
 * disconnects the controls before new ones are made. `moduleStatus` stands apart and reads the
 * automation lanes under their lock.
 */
#include "editor/modules/ModuleControlBinder.h"

#include "dsp/eq/BandTypes.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

namespace
{
    using K = ModuleControlKind;
    using S = ModuleControlSource;

    /** The knob's own drag drives the parameter; a double-click (or Alt-click) returns it
        to the parameter's default. Unknown IDs leave the default as it was. */
    void pointKnobAt (PreciseSlider& s, juce::RangedAudioParameter* p)
    {
        // Stored even when null, so a knob moved to an unknown ID lets go of its former parameter
        // and the Alt-click listener skips it.
        s.param = p;
        if (p == nullptr)
            return;
        // The default arrives normalised, so it is clamped, turned into real units and snapped to
        // a legal step. On a linear range of -24 to 24, a default of 0.5 gives 0.
        const auto& range = p->getNormalisableRange();
        const float d = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
        s.setDoubleClickReturnValue (true, (double) d, juce::ModifierKeys::altModifier);
    }

    /** Alt-click on a bound field returns it to its double-click value in one gesture (the
        field's own drag takes every press of a bound knob, so JUCE's single-click return
        never sees it). */
    struct AltClickReset : juce::MouseListener
    {
        // The listener is added to the slider without its children's events, so `eventComponent`
        // is the slider itself. A disabled or unbound knob is left alone.
        void mouseDown (const juce::MouseEvent& e) override
        {
            auto* s = dynamic_cast<PreciseSlider*> (e.eventComponent);
            if (s == nullptr || s->param == nullptr || ! s->isEnabled() || ! s->isDoubleClickReturnEnabled())
                return;
            // Alt has to be the sole modifier: the mouse button flags are stripped before the
            // comparison, so Alt with Shift does not reset.
            if (e.mods.withoutMouseButtons() != juce::ModifierKeys (juce::ModifierKeys::altModifier) || ! e.mods.isLeftButtonDown())
                return;
            // The target is the slider's double-click value, not the parameter's default, so a
            // knob given a different return value goes there on Alt-click too. The gesture pair
            // lets the host record the jump as one edit.
            auto* p = s->param;
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->getNormalisableRange().convertTo0to1 ((float) s->getDoubleClickReturnValue()));
            p->endChangeGesture();
        }
    };

    void setTextIfChanged (juce::Button& b, const juce::String& text)
    {
        if (b.getButtonText() != text)
            b.setButtonText (text);
    }
}

std::vector<ModuleControlRow> moduleControlRows (ModuleCardControls& c, juce::Component& phaseShift)
{
    // The rows keep raw pointers into `c` and to the switch, so both have to outlive the table.
    std::vector<ModuleControlRow> out;
    for (const auto& card : c.rows)
        for (const auto& b : card.bindings)
        {
            ModuleControlRow row { b, stripCardFacts (card.id).title };
            if (row.control == nullptr)
                row.control = &phaseShift;
            out.push_back (row);
        }
    return out;
}

int moduleStatus (const EditorServices& p, int moduleId)
{
    // The cast folds both bounds into one test: -1 becomes a huge unsigned number and fails like
    // an id past the lanes.
    if ((unsigned) moduleId >= (unsigned) numModAutoLanes)
        return 0;
    // Held until the return, because `lane` is a reference into the shared array and not a copy.
    modautolock::ScopedLock hold (p.modAutoLock);
    const auto& lane = p.modAutoLanes[(size_t) moduleId];
    if (! lane.enabled || lane.count <= 0)
        return 0;
    // Bit `moduleId` of the mask tells whether the module is active now. With id 3, a mask of
    // binary 1000 gives 1 and a mask of 0 gives 2.
    const bool active = ((p.modActiveMask.load() >> moduleId) & 1u) != 0;
    return active ? 1 : 2;
}

// --- Building ----------------------------------------------------------------------------

ModuleControlBinder::ModuleControlBinder (ModuleCardControls& c, const EditorServices& p, juce::Component& phaseShift)
    : controls (c),
      processor (p),
      tree (p.parameters),
      table (moduleControlRows (c, phaseShift)),
      altReset (std::make_unique<AltClickReset>())
{
}

// The controls outlive the binder and hold a plain pointer to `altReset`, so the listener has to
// come off before the members are destroyed.
ModuleControlBinder::~ModuleControlBinder()
{
    for (const auto& row : table)
        if (row.kind == K::field)
            row.control->removeMouseListener (altReset.get());
}

void ModuleControlBinder::build()
{
    auto& c = controls;

    for (const auto& row : table)
    {
        auto& comp = *row.control;
        auto& props = comp.getProperties();
        // Not all controls can carry a tooltip, hence the cast. An empty help text leaves the
        // tooltip as it is, but `help` itself must not be null.
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&comp); tip != nullptr && *row.help != 0)
            tip->setTooltip (row.help);

        // The casts below are unchecked: a row's kind has to match the real type of its control.
        // The same holds in `bindRow`.
        switch (row.kind)
        {
            case K::field:
            {
                auto& s = static_cast<juce::Slider&> (comp);
                s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                configureKnobDrag (s);
                s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                s.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                props.set ("valueField", true);
                props.set ("fieldLabel", juce::String (row.label));
                props.set ("bipolar", row.bipolar);
                // Taken off before it is added, so the listener stays registered once however
                // often this runs.
                s.removeMouseListener (altReset.get());
                s.addMouseListener (altReset.get(), false);
                break;
            }
            case K::toggle:
            {
                auto& b = static_cast<juce::Button&> (comp);
                b.setClickingTogglesState (true);
                // The SOLO buttons are plain toggles, the rest on / off switches.
                if (&b != &c.soloTransient && &b != &c.soloTonal)
                    props.set ("onoff", true);
                break;
            }
            case K::combo:
                props.set ("compact", true);
                break;
            case K::label:
            {
                auto& l = static_cast<juce::Label&> (comp);
                l.setFont (makeUiFont (9.0f, 0.1f, true));
                l.setJustificationType (juce::Justification::centred);
                l.setColour (juce::Label::textColourId, juce::Colour (0xff8d8d8du));
                break;
            }
            case K::display:
                // Displays let clicks through to whatever lies behind them.
                comp.setInterceptsMouseClicks (false, false);
                break;
            case K::segSwitch: case K::segChoice: case K::rangeBar: case K::holder:
                break;
        }

        if (row.flat)
        {
            // A flat control is drawn from a cached image, so a change to its properties shows
            // after a `repaint`, as `bindWidenerControls` does for its labels.
            props.set ("flat", true);
            comp.setBufferedToImage (true);
        }
    }

    // Drag scales: FREQ's full range in as many pixels as 1000:1 of its 3000:1 span, Q's as 50:1 of 1600:1.
    c.bandFreq.dragScale = (float) (std::log (1000.0) / std::log (3000.0));
    // FREQ's scale comes to about 0.863 and Q's to about 0.530. The TARGET card copies both, so
    // its knobs drag like the BAND card's.
    c.bandQ.dragScale = (float) (std::log (50.0) / std::log (1600.0));
    c.targetFreq.dragScale = c.bandFreq.dragScale;
    c.targetQ.dragScale = c.bandQ.dragScale;

    // Switch texts before their first band binding.
    const std::pair<juce::Button*, const char*> texts[] = {
        { &c.dynamicSwitch, "Dynamic" }, { &c.autoThresholdSwitch, "AUTO" }, { &c.spectralSwitch, "SPEC" },
        { &c.autoGainSwitch, "Auto gain" }, { &c.bypassSwitch, "Bypass" }, { &c.automationSwitch, "Automation" },
        { &c.syncSwitch, "Sync" }, { &c.harmonicsSwitch, "Harmonics" }, { &c.resonanceSwitch, "Resonance" },
        { &c.resonanceAuto, "Auto" }, { &c.unmaskSwitch, "Unmask" }, { &c.unmaskAuto, "Auto" }, { &c.splitSwitch, "Split" },
        { &c.soloTransient, "SOLO TRANS" }, { &c.soloTonal, "SOLO TONAL" }, { &c.saturationSwitch, "Saturation" },
        { &c.widenerSwitch, "Widener" }, { &c.widenerBass, "Bass" }, { &c.widenerFx, "FX" }, { &c.widenerWarm, "Warm" },
    };
    // Two of these are provisional: `bindModuleControls`, called at the end of `build`, changes
    // AUTO to "Auto THR" and SPEC to "Spectral".
    for (auto& [button, text] : texts)
        setTextIfChanged (*button, text);

    // Choice lists in the order of their parameters' choices (the attachment maps the item index).
    const auto fill = [] (juce::ComboBox& box, juce::StringArray items) {
        // Lists have to be filled before the attachments are made, since JUCE's attachment turns
        // the normalised value into an index through the number of items: with the three LFO
        // targets, 0.5 is index 1, "Gain". Item ids start at 1 because JUCE keeps 0 for no
        // selection.
        box.clear (juce::dontSendNotification);
        box.addItemList (items, 1);
    };
    fill (c.lfoTarget, { "Frequency", "Gain", "Q" });
    fill (c.lfoShape, { "Sine", "Triangle", "Saw up", "Saw down", "Square", "Random" });
    fill (c.lfoSyncLength, { "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars" });
    fill (c.saturationModel, { "Hygge I", "Purple", "Dark Iron", "Hot Iron", "Hygge II", "Boutique", "Vintage", "GE32", "Pure 2nd", "Pure 3rd" });
    fill (c.widenerFxType, { "Shift", "Delay", "Expander" });
    fill (c.widenerMode, { "Global", "Bands" });

    // Holders: the rate slot shows the sync length (RATE waits hidden); A and B show the
    // shifter's SHIFT and TIGHT until the refresh picks by FX type.
    const auto hold = [] (juce::Component& holder, juce::Component& child, bool shown) {
        // Added hidden, then shown or not. `CardSlot` sizes hidden children as well, so a later
        // swap needs just a visibility change and no new layout.
        holder.addChildComponent (child);
        child.setVisible (shown);
    };
    hold (c.lfoRateHolder, c.lfoSyncLength, true);
    hold (c.lfoRateHolder, c.lfoRate, false);
    hold (c.widenerHolderA, c.widenerShift, true);
    hold (c.widenerHolderA, c.widenerDelay, false);
    hold (c.widenerHolderA, c.widenerSize, false);
    hold (c.widenerHolderB, c.widenerTight, true);
    hold (c.widenerHolderB, c.widenerWarm, false);

    // Global parameters, for the editor's life. Opening writes nothing.
    globalHolders.clear();
    for (const auto& row : table)
        if (row.source == S::global)
            bindRow (row, row.param, globalHolders);
    // OUT returns to 0 whatever its default.
    c.outGain.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);

    // Runs on the user's choice. `bindTargetCard` selects its item without notification, so it
    // does not come back through here.
    c.targetBand.onChange = [this] { targetChosen(); };

    // The displays read the processor; the side-chain view asks the band's shape here.
    c.sideChainView.processor = &processor;
    c.lfoPreview.processor = &processor;
    c.widenerScope.processor = &processor;
    // The hook is called later with a band and reads the live values, taking 0 for a parameter
    // that does not exist. It captures `this`, so the view must not call it once the binder is
    // gone.
    c.sideChainView.shapeHook = [this] (int band) {
        const auto raw = [this, band] (const char* suffix) {
            auto* v = tree.getRawParameterValue (bandParamId (band, suffix));
            return v != nullptr ? v->load() : 0.0f;
        };
        return bandShapeCode (raw ("cust"), raw ("adv"), raw ("type"));
    };

    // `widenerBand` starts at -2, so this first call with -1 gets past the check for an unchanged
    // band. It also follows the help text loop above, so its own tooltips replace the rows' texts.
    bindWidenerControls (-1);
    bindModuleControls (currentBand);
    // "tgt_band" counts from 1 and bands here from 0: a value of 3 means band 2. A missing
    // parameter gives band 0, and `bindTargetCard` clamps the rest.
    int t = 0;
    if (auto* raw = tree.getRawParameterValue ("tgt_band"))
        t = (int) raw->load() - 1;
    bindTargetCard (t);
}

// Callers clear the group's holders first; this adds to them. With an unknown ID, sliders, buttons
// and combos get no attachment, while the segment controls and range bars are handed the null
// pointer.
void ModuleControlBinder::bindRow (const ModuleControlRow& row, const juce::String& id, Holders& holders)
{
    auto* p = tree.getParameter (id);
    switch (row.kind)
    {
        case K::field:
        {
            auto& s = static_cast<PreciseSlider&> (*row.control);
            if (p != nullptr)
                holders.sliders.push_back (std::make_unique<SliderAttachment> (tree, id, s));
            // Comes after the attachment, which sets a double-click value of its own on the
            // slider; the snapped one with the Alt modifier has to be the last word.
            pointKnobAt (s, p);
            break;
        }
        case K::toggle:
            if (p != nullptr)
                holders.buttons.push_back (std::make_unique<ButtonAttachment> (tree, id, static_cast<juce::Button&> (*row.control)));
            break;
        case K::combo:
            if (p != nullptr)
                holders.combos.push_back (std::make_unique<ComboAttachment> (tree, id, static_cast<juce::ComboBox&> (*row.control)));
            break;
        case K::segSwitch:
            static_cast<SegSwitch&> (*row.control).bindParameter (p);
            break;
        case K::segChoice:
            static_cast<SegChoice&> (*row.control).bindParameter (p);
            break;
        case K::rangeBar:
            // A range bar's row names just its low end; the high end's ID is the same with "_lo"
            // replaced by "_hi".
            static_cast<RangeBar&> (*row.control).bindParameters (p, tree.getParameter (id.replace ("_lo", "_hi")));
            break;
        case K::label: case K::display: case K::holder:
            break;
    }
}

// --- Band binding ------------------------------------------------------------------------

void ModuleControlBinder::bindModuleControls (int band)
{
    // Refuses negative bands too, as the cast makes them huge. The current band and its
    // attachments then stay as they were.
    if ((unsigned) band >= 100u)
        return;
    currentBand = band;

    // The old attachments have to go first: a new one sets its control to the new band's value,
    // which an old one still listening would write into the previous band. Rebinding the same band
    // is not skipped, since `currentBand` already holds its starting value when `build` makes the
    // first call.
    bandHolders.clear();
    for (const auto& row : table)
        if (row.source == S::band)
            bindRow (row, bandParamId (band, row.param), bandHolders);

    auto& c = controls;
    c.sideChainView.band = band;
    c.lfoPreview.band = band;
    c.sideChainView.repaint();
    c.lfoPreview.repaint();
    setTextIfChanged (c.autoThresholdSwitch, "Auto THR");
    setTextIfChanged (c.spectralSwitch, "Spectral");
}

void ModuleControlBinder::bindWidenerControls (int band)
{
    if (band == widenerBand)
        return;
    widenerBand = band;

    widenerHolders.clear();
    // Band 2 gives "BAND 3 " in front of the field labels; the global widener has no prefix.
    const juce::String prefix = band < 0 ? juce::String() : "BAND " + juce::String (band + 1) + " ";
    for (const auto& row : table)
    {
        if (row.source != S::widener)
            continue;
        // The global widener uses the row's `param` as the full ID, a band combines its number
        // with `bandSuffix`. The band is not range-checked here, so the caller has to keep it
        // within 0 to 99.
        bindRow (row, band < 0 ? juce::String (row.param) : bandParamId (band, row.bandSuffix), widenerHolders);
        if (row.kind == K::field)
        {
            row.control->getProperties().set ("fieldLabel", prefix + row.label);
            row.control->repaint();
        }
    }

    auto& c = controls;
    const bool global = band < 0;
    c.widenerWidth.setTooltip (global ? "Width: 0 % mono, 100 % as it is, 200 % the sides three times louder, 300 % the sides only"
                                      : "This band's width, on its own frequency range only: 0 % mono, 100 % as it is, 200 % the sides three times louder, 300 % the sides only");
    c.widenerRotate.setTooltip (global ? "Rotation: turns the middle of the stereo picture to the left or right"
                                       : "Rotation of this band's frequency range only: turns its middle to the left or right");
    c.widenerPan.setTooltip (global ? "Pan: moves the whole picture to the left or right (constant power)"
                                    : "Pan of this band's frequency range only: moves it to the left or right (constant power)");
    c.widenerLevel.setTooltip (global ? "Output level of the widener" : "Level of this band's frequency range after its widener");
    c.widenerFx.setTooltip (global ? "FX: an extra widening effect before the width - SHIFT (pitch detune), DELAY (Haas) or EXPANDER (spread echoes)"
                                   : "This band's FX: an extra widening effect on its frequency range - SHIFT (pitch detune), DELAY (Haas) or EXPANDER (spread echoes)");
    c.widenerFx.repaint();
    c.widenerWarm.repaint();
    c.widenerFxType.repaint();
}

void ModuleControlBinder::bindTargetCard (int band)
{
    targetHolders.clear();
    // Clamped before the IDs are built, so -1 binds band 0 and 120 binds band 99.
    targetBand = juce::jlimit (0, 99, band);
    for (const auto& row : table)
        if (row.source == S::target)
            bindRow (row, bandParamId (targetBand, row.param), targetHolders);

    auto& combo = controls.targetBand;
    // Item ids are the band number plus one. Without a matching item the combo keeps its
    // selection, though the knobs have moved to the new band.
    if (combo.indexOfItemId (targetBand + 1) >= 0)
        combo.setSelectedId (targetBand + 1, juce::dontSendNotification);
}

void ModuleControlBinder::targetChosen()
{
    // An id of 0 means nothing is selected, and neither the parameter nor the card changes.
    const int id = controls.targetBand.getSelectedId();
    if (id < 1)
        return;
    if (auto* p = tree.getParameter ("tgt_band"))
    {
        const auto& range = p->getNormalisableRange();
        const int current = juce::roundToInt (range.convertFrom0to1 (p->getValue()));
        // Compared in whole band numbers, so choosing the band already set sends the host no empty
        // edit.
        if (current != id)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) id)));
            p->endChangeGesture();
        }
    }
    // Done even when the parameter was equal or missing, so the knobs follow the combo: item id 5
    // binds band 4.
    bindTargetCard (id - 1);
}

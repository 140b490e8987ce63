// The selected band's controls: selection, the band shape code and type choice, the
// bindings to the band's parameters, and which of the card's controls a band shows.

#include "editor/shell/BandControls.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModelNames.h"
#include "dsp/eq/CreativeModels.h"
#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterStore.h"
#include "processor/EditorServices.h"

namespace
{
    // suffix names the band parameter behind the knob, and bit is the flag that
    // creativeModelControls must return for the knob to be shown.
    struct CreativeKnobRow { const char* label; bool bipolar; const char* tooltip; const char* suffix; int bit; };

    // Row i describes creativeKnobs[i], so the two must keep the same order. refreshBandControls
    // also addresses row 0 (SLOPE) and row 8 (DRIVE) by number. Q-UP and Q-DOWN share one bit and
    // so appear together.
    const CreativeKnobRow creativeKnobRows[12] {
        { "SLOPE", false, "Steepness of the filter edges (dB per octave)", "adv_slope", CreativeControl::slope },
        { "WIDTH", false, "Q Width: how wide the band(s) are", "adv_width", CreativeControl::width },
        { "Q-UP", false, "Q-Up: sharper corner without resonance", "adv_qup", CreativeControl::qUpDown },
        { "Q-DOWN", false, "Q-Down: sharper corner with a resonant overshoot", "adv_qdown", CreativeControl::qUpDown },
        { "SPACING", false, "Distance between the repeated bands (octaves)", "adv_space", CreativeControl::space },
        { "REPEATS", false, "How many times the band repeats", "adv_rep", CreativeControl::repeats },
        { "FEEDBACK", true, "How much of the filtered signal is fed back into the filter", "adv_fb", CreativeControl::feedback },
        { "MIX", false, "Dry / wet balance of the filter (0 = bypassed)", "adv_mix", CreativeControl::mix },
        { "DRIVE", false, "How hard the analog-modelled filter is driven", "adv_drive", CreativeControl::drive },
        { "SYMMETRY", true, "Shifts the clipping between the two diodes (even / odd harmonics)", "adv_sym", CreativeControl::symmetry },
        { "OUTPUT", true, "Output stage: softer and lower (left) or harder and louder (right)", "adv_out", CreativeControl::output },
        { "THICK", false, "Thickness: drives the low end harder (more weight and grit)", "adv_thick", CreativeControl::thickness },
    };

    constexpr int driveModel = CreativeModel::lowPassSallenKey;   // the model whose drive knob sets a range
}

// --- Free helpers ---------------------------------------------------------------------------

BandCardControls::BandCardControls() = default;

std::vector<juce::Component*> BandCardControls::creativeRows()
{
    auto& k = creativeKnobs;
    // The card order differs from the array order by the two boxes: the drive type follows the
    // DRIVE knob, and the mode box comes just before THICK.
    return { &k[0], &k[1], &k[2], &k[3], &k[4], &k[5], &k[6], &k[7], &k[8], &driveTypeBox, &k[9], &k[10], &modeBox, &k[11] };
}

void BandCardControls::clearBindings()
{
    // Destroying an attachment unhooks its control from the parameter and leaves the parameter's
    // value alone. After this call slopeAttachment is null, which the slope box's handler checks
    // for.
    sliderAttachments.clear();
    buttonAttachments.clear();
    comboAttachments.clear();
    typeAttachment.reset();
    advAttachment.reset();
    slopeAttachment.reset();
}

void makeCardKnob (juce::Slider& s, const juce::String& label, const juce::String& tooltip, bool bipolar)
{
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        configureKnobDrag (s);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        s.getProperties().set ("valueField", true);
        s.getProperties().set ("fieldLabel", label);
        s.getProperties().set ("bipolar", bipolar);
        s.setTooltip (tooltip);
}

void makeValueField (juce::Slider& s, const juce::String& label, const juce::String& tooltip, bool bipolar)
{
    // A value field is a card knob with one more property, so a change to makeCardKnob reaches
    // both kinds.
    makeCardKnob (s, label, tooltip, bipolar);
    s.getProperties().set ("flat", true);
}

juce::String shortCreativeName (int model)
{
    // The model number is held to 0..35 before the lookup, so a value outside that range shows the
    // nearest model's name.
    juce::String name (creativeFilterName (juce::jlimit (0, 35, model)));
    // The order counts: "Multi Resonant" must come before "Resonant", or the second rule would
    // turn it into "Multi Res" and the first would never match. The space after "Phaser" is part
    // of the pattern and is put back after "Ph.".
    const std::pair<const char*, const char*> replacements[] {
        { "Multi Resonant", "Multi" }, { "Resonant", "Res" }, { "Band Pass", "BP" }, { "Low Pass", "LP" }, { "High Pass", "HP" },
        { "Low Shelf", "Lo Shelf" }, { "High Shelf", "Hi Shelf" }, { "Phaser ", "Ph. " },
    };
    for (const auto& r : replacements)
        name = name.replace (r.first, r.second);
    return name;
}

// --- The part ------------------------------------------------------------------------------

BandControls::BandControls (Services s) : services (std::move (s))
{
    bandGroupMirror = std::make_unique<BandGroupMirror> (services.processor, services.eqDisplay.model());
    // The mirror asks this predicate whether band edits may be mirrored. The lambda holds this,
    // which is valid as long as the mirror lives no longer than the object that owns it.
    bandGroupMirror->isEnabled = [this] { return bandGroupMirrorEnabled(); };
}

BandControls::~BandControls()
{
    // The band's attachments go before the controls they drive.
    bandCardControls.clearBindings();
}

void BandControls::addPanelsTo (juce::Component& host)
{
    auto& eqDisplay = services.eqDisplay;
    // Both panels are added hidden; the card becomes visible through openBandCard and fadeCard.
    host.addChildComponent (bandTypePanel);
    host.addChildComponent (bandCard);
    bandTypePanel.glassSource = bandCard.glassSource = &eqDisplay;   // the frosted look reads the plot beneath
}

void BandControls::setUpControls()
{
    // The type menu is filled before setUpBandControls installs the box's onChange, so building it
    // cannot be taken for a choice by the user.
    buildBandTypeMenu();
    powerButton.setButtonText ("Power");
    bandCard.addAndMakeVisible (powerButton);
    bandCard.addAndMakeVisible (deleteBandButton);
    bandCard.addChildComponent (splitCombo);
    bandCard.addChildComponent (transKnob);
    bandCard.addChildComponent (tonalKnob);
    bandTypePanel.addAndMakeVisible (bandTypeBox);
    bandTypePanel.addAndMakeVisible (channelBox);
    // The order of these three calls is fixed. A JUCE combo box attachment converts between value
    // and item by the number of items, so the boxes must be filled before they are bound, and the
    // refresh reads the bound band's state.
    setUpBandControls();
    bindBandControls();
    refreshBandControls (true);
}

// --- Band parameters ------------------------------------------------------------------------

juce::RangedAudioParameter* BandControls::bandParameter (int band, const juce::String& suffix) const
{
    // Null comes back for a band outside 0..99 as well as for an unknown suffix, so callers test
    // the pointer before they use it.
    if (band < 0 || band > 99)
        return nullptr;
    return services.processor.parameters.getParameter (bandParamId (band, suffix));
}

float BandControls::bandRaw (int band, const juce::String& suffix, float fallback) const
{
    if (band < 0 || band > 99)
        return fallback;
    // The raw value is the plain one, not the normalised 0..1 value: a choice reads as its index
    // and a switch as 0 or 1.
    if (auto* v = services.processor.parameters.getRawParameterValue (bandParamId (band, suffix)))
        return v->load();
    return fallback;
}

int BandControls::bandShapeCode (int band) const
{
    // The leading :: is needed: inside the class the bare name finds this one-argument member,
    // which hides the free function with three arguments.
    return ::bandShapeCode (bandRaw (band, "cust"), bandRaw (band, "adv"), bandRaw (band, "type"));
}

void BandControls::setBandParam (const juce::String& suffix, float value)
{
    auto* p = bandParameter (selected, suffix);
    if (p == nullptr)
        return;
    // The value is snapped before it is normalised, so the comparison below is made with what the
    // parameter can really hold. In a whole-number range of 0 to 4, a wish of 2.3 becomes 2 and
    // then 0.5.
    const float v = p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (value));
    // An unchanged value starts no gesture, so the host does not see a touch on a parameter that
    // does not move.
    if (std::abs (p->getValue() - v) < 1.0e-6f)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (v);
    p->endChangeGesture();
}

void BandControls::writeIfDifferent (int band, const char* suffix, float plain)
{
    // This is the counterpart of setBandParam for a given band; it neither reads nor changes the
    // selection.
    auto* p = bandParameter (band, suffix);
    if (p == nullptr)
        return;
    const float v = p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain));
    if (std::abs (p->getValue() - v) <= 1.0e-6f)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (v);
    p->endChangeGesture();
}

// --- Selection and the type choice ----------------------------------------------------------

void BandControls::selectBand (int band)
{
    if (band < 0 || band > 99)
        return;
    auto& eqDisplay = services.eqDisplay;
    // The new band is stored before anything else, because binding, refreshing and the type text
    // read it from here. A band outside the range has already returned and leaves the old
    // selection in place.
    selected = band;
    bandTypePanel.band = band;
    bandTypePanel.repaint();
    // The display's model holds the selection too. fadeCard compares the card's band with this
    // copy and closes the card when they differ.
    eqDisplay.model().selectedBand = band;
    eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
    // Binding comes before the refresh so that the controls already follow the new band when their
    // visibility is decided. Selecting the same band again repeats all of this, which is why
    // several callers compare first.
    bindBandControls();
    refreshBandControls (true);
}

void BandControls::updateBandTypeButton()
{
    if (selected < 0)
        return;
    // The code falls into three groups: the custom filter, the basic shapes below creativeBase,
    // and the creative models from creativeBase up. The custom code is tested first so that it is
    // not taken for one of the others.
    const int code = bandShapeCode (selected);
    if (code == BandShape::customFilter)
    {
        const auto name = services.processor.customFilters.getName (selected);
        // A text that matches no item leaves the box with selected id 0, which onBandTypeChosen
        // ignores. The box can therefore show a drawing's name without that counting as a menu
        // choice.
        bandTypeBox.setText (name.isEmpty() ? juce::String ("Custom") : name, juce::dontSendNotification);
    }
    else if (code < BandShape::creativeBase)
        bandTypeBox.setSelectedId (code + 1, juce::dontSendNotification);
    else
        bandTypeBox.setText (shortCreativeName (code - BandShape::creativeBase), juce::dontSendNotification);
}

void BandControls::buildBandTypeMenu()
{
    shapeMenu.build (bandTypeBox);
    updateBandTypeButton();
}

void BandControls::onBandTypeChosen()
{
    const int id = bandTypeBox.getSelectedId();
    // Id 0 means that the box shows a free text or nothing, so there is no menu entry to apply.
    if (id == 0 || selected < 0)
        return;

    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    const auto choice = shapeMenu.choice (id);
    if (choice.kind == BandShapeMenu::Choice::newCustom || choice.kind == BandShapeMenu::Choice::saved)
    {
        if (choice.kind == BandShapeMenu::Choice::newCustom)
        {
            // A new drawing changes no parameter here; the editor is opened for the band and the
            // rest is left to it.
            if (onOpenCustomFilterEditor)
                onOpenCustomFilterEditor (selected);
        }
        else if (choice.drawing != nullptr)
        {
            // The copy the menu on screen was built from, even when its file has gone since.
            auto& processor = services.processor;
            // The drawing is stored before "cust" is switched on, so the band does not turn to its
            // custom filter while an older drawing is still in the store.
            processor.customFilters.store (processor.parameters.state, selected, choice.drawing->definition, choice.drawing->name);
            setBandParam ("cust", 1.0f);
            if (onDrawingStored)
                onDrawingStored (selected);
        }
        // The text is updated by hand because the attachments follow "type" and "adv"; a change of
        // "cust" or of the drawing alone would not reach the box.
        updateBandTypeButton();
        refreshBandControls (true);
        layoutBandTypePanel();
        return;
    }

    // "cust" first, the parameter that selects the type last, each its own gesture.
    setBandParam ("cust", 0.0f);
    if (choice.kind == BandShapeMenu::Choice::basic)
    {
        // The creative model is switched off before the basic type is written, so the new type
        // shows as soon as it arrives.
        setBandParam ("adv", 0.0f);
        setBandParam ("type", (float) choice.value);
    }
    else
    {
        const int m = choice.value;
        const auto range = creativeSlopeRange (m);
        // The band's slope is carried over but held to what the new model allows. A band without
        // the parameter starts at the model's minimum.
        double v = juce::jlimit (range.minimum, range.maximum, (double) bandRaw (selected, "adv_slope", (float) range.minimum));
        // In a range of 6 to 24 with a step of 6, a slope of 17 is 2.83 steps, rounds to 3 and
        // becomes 18. The second limit is needed since rounding can leave the range, and a step of
        // 0 means no grid and must not be divided by.
        if (range.step > 0.0)
            v = juce::jlimit (range.minimum, range.maximum, std::round (v / range.step) * range.step);
        // The slope is written while the old model is still chosen, so the new one starts with a
        // slope inside its own range.
        setBandParam ("adv_slope", (float) v);
        setBandParam ("adv", (float) m);
    }
    updateBandTypeButton();
    refreshBandControls (true);
}

// --- Set-up and bindings --------------------------------------------------------------------

void BandControls::setUpBandControls()
{
    auto& c = bandCardControls;
    for (size_t i = 0; i < c.creativeKnobs.size(); ++i)
    {
        makeCardKnob (c.creativeKnobs[i], creativeKnobRows[i].label, creativeKnobRows[i].tooltip, creativeKnobRows[i].bipolar);
        // The knobs join the card hidden; refreshBandControls shows the ones the band's model
        // uses.
        bandCard.addChildComponent (c.creativeKnobs[i]);
    }
    const char* drives[] = { "Soft", "Hard", "Asymmetric", "Diode" };
    // Item ids start at 1, here and in the other boxes, because a combo box reserves 0 for no
    // selection.
    for (int i = 0; i < 4; ++i)
        c.driveTypeBox.addItem (juce::String ("Drive: ") + drives[i], i + 1);
    c.driveTypeBox.setTooltip ("Drive type: the character of the saturation");
    for (int i = 0; i < 15; ++i)
        c.modeBox.addItem (xpanderModeName (i), i + 1);
    c.modeBox.setTooltip ("Xpander mode: which of the 15 multimode responses the filter gives");

    // The attachment works by position, so the items must stand in the order of the "place"
    // values. The same holds for the other lists bound with bindCombo.
    channelBox.addItemList ({ "Left", "Right", "Stereo", "Mid", "Side" }, 1);
    makeCardKnob (c.depth3DKnob, "DEPTH", "Depth of the band in the 3D view", false);
    bandTypePanel.addChildComponent (c.depth3DKnob);
    // The code that shows the current type sets the box without notification, so this handler runs
    // for choices made in the box and not for updates.
    bandTypeBox.onChange = [this] { onBandTypeChosen(); };

    // The items stand in order of steepness while the parameter has its own index order. An
    // ordinary combo box attachment would mix the two up, so the slope box is translated by hand
    // in both directions.
    for (int i = 0; i < slopetable::count; ++i)
        slopeBox.addItem (slopetable::menuText[i], i + 1);
    slopeBox.onChange = [this] {
        // There is no attachment when the band has no "slope" parameter, and none between clearing
        // and rebinding.
        if (bandCardControls.slopeAttachment == nullptr)
            return;
        const int position = juce::jlimit (0, 17, slopeBox.getSelectedId() - 1);
        // Item 4, "12 dB/oct", is position 3 and writes index 1. The complete gesture makes the
        // choice one single edit for the host.
        bandCardControls.slopeAttachment->setValueAsCompleteGesture ((float) slopetable::menuToParam[position]);
    };
    bandCard.addChildComponent (slopeBox);

    // The module controls: bound with the band, shown on the module strip instead.
    auto refresh = [this] { refreshBandControls (true); };
    c.dynamicButton.setTooltip ("Dynamic EQ: the band's gain follows the level in its frequency region");
    for (auto* b : { &c.dynamicButton, &c.automationButton, &c.syncButton })
    {
        b->getProperties().set ("onoff", true);
        // The button attachment writes the button's toggle state, so a click has to flip that
        // state.
        b->setClickingTogglesState (true);
        // JUCE calls the listeners, the attachment among them, before onClick, so the refresh
        // already reads the new parameter value.
        b->onClick = refresh;
        bandCard.addChildComponent (*b);
    }
    const std::pair<juce::TextButton*, const char*> switches[] {
        { &c.soloButton, "Solo: listen to this band's frequency region only" },
        { &c.autoThrButton, "Auto threshold: the threshold follows the band's own level by itself (THR is not used)" },
        { &c.extButton, "External side chain: the band listens to the side chain input" },
        { &c.freeButton, "Free side chain filter: listen between LO and HI instead of around the band" },
        { &c.spectralButton, "Spectral: the band is split into several small parts that each react on their own - only the parts that get loud move" },
        { &c.tiltButton, "Tilt: the higher parts react a little sooner (music gets quieter towards the top, so they would otherwise react less)" },
    };
    for (const auto& [b, tip] : switches)
    {
        b->getProperties().set ("onoff", true);
        b->setClickingTogglesState (true);
        b->setTooltip (tip);
        b->onClick = refresh;
        bandCard.addChildComponent (*b);
    }
    makeCardKnob (c.rangeKnob, "RANGE", "", true);
    makeCardKnob (c.thresholdKnob, "THR", "", false);
    makeCardKnob (c.attackKnob, "ATK", "", false);
    makeCardKnob (c.releaseKnob, "REL", "", false);
    makeCardKnob (c.loKnob, "LO", "", false);
    makeCardKnob (c.hiKnob, "HI", "", false);
    makeCardKnob (c.detailKnob, "DETAIL", "", false);
    makeCardKnob (c.rateKnob, "RATE", "", false);
    makeCardKnob (c.depthKnob, "DEPTH", "", false);
    makeCardKnob (transKnob, "TRANS", "", true);
    makeCardKnob (tonalKnob, "TONAL", "", true);
    // The split knobs are missing from this list because setUpControls has already put them on the
    // card.
    for (auto* k : { &c.rangeKnob, &c.thresholdKnob, &c.attackKnob, &c.releaseKnob, &c.loKnob, &c.hiKnob, &c.detailKnob,
                     &c.rateKnob, &c.depthKnob })
        bandCard.addChildComponent (*k);
    bandCard.addChildComponent (c.sideChainSwitch);
    bandCard.addChildComponent (c.freeSwitch);
    c.phaseBox.addItemList ({ "Global phase", "Zero latency", "Natural phase", "Linear phase" }, 1);
    c.lfoTargetBox.addItemList ({ "Frequency", "Gain", "Q" }, 1);
    c.lfoShapeBox.addItemList ({ "Sine", "Triangle", "Saw up", "Saw down", "Square", "Random" }, 1);
    c.lfoLengthBox.addItemList ({ "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars" }, 1);
    splitCombo.addItemList ({ "Split: All", "Split: Transient", "Split: Tonal" }, 1);
    splitCombo.onChange = refresh;
    for (auto* b : { &c.driveTypeBox, &c.modeBox, &c.phaseBox, &c.lfoTargetBox, &c.lfoShapeBox, &c.lfoLengthBox, &splitCombo, &slopeBox })
    {
        b->getProperties().set ("compact", true);
        // Without the wheel, scrolling with the pointer over the card cannot change a band's
        // setting by accident.
        b->setScrollWheelEnabled (false);
        bandCard.addChildComponent (*b);
    }
    bandTypeBox.setScrollWheelEnabled (false);
    channelBox.setScrollWheelEnabled (false);
}

void BandControls::setKnobDefaultOnDoubleClick (juce::Slider& knob, const juce::String& suffix)
{
    if (auto* p = bandParameter (selected, suffix))
    {
        const auto& range = p->getNormalisableRange();
        // The default comes normalised and is turned into a plain value, then snapped, so a reset
        // lands on a value the parameter can hold.
        const float d = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
        // The modifier makes an Alt-click reset the knob as well as a double-click.
        knob.setDoubleClickReturnValue (true, (double) d, juce::ModifierKeys::altModifier);
    }
}

void BandControls::bindBandControls()
{
    auto& c = bandCardControls;
    c.clearBindings();   // the previous band's attachments go before the new ones exist
    auto& tree = services.processor.parameters;
    const int band = selected;
    auto id = [band] (const char* suffix) { return bandParamId (band, suffix); };

    auto bindKnob = [&] (PreciseSlider& knob, const char* suffix) {
        // The pointer is set even when it is null, so a knob never keeps the parameter of the band
        // bound before.
        knob.param = bandParameter (band, suffix);
        if (knob.param != nullptr)
        {
            c.sliderAttachments.push_back (makeSliderAttachment (tree, knob, id (suffix)));
            // JUCE's slider attachment sets a double-click value of its own when it is made, so
            // this call has to follow it.
            setKnobDefaultOnDoubleClick (knob, suffix);
        }
    };
    auto bindButton = [&] (juce::Button& b, const char* suffix) {
        // Where the band lacks the parameter, the control simply stays unbound.
        if (bandParameter (band, suffix) != nullptr)
            c.buttonAttachments.push_back (makeButtonAttachment (tree, b, id (suffix)));
    };
    auto bindCombo = [&] (juce::ComboBox& b, const char* suffix) {
        if (bandParameter (band, suffix) != nullptr)
            c.comboAttachments.push_back (makeComboBoxAttachment (tree, b, id (suffix)));
    };

    // 1.-2. Power, and the type display following "type" and "adv".
    bindButton (powerButton, "on");
    // The callback needs no value, since updateBandTypeButton reads "cust", "adv" and "type"
    // together. It follows changes from the host or a preset as well as those made in the box.
    if (auto* p = bandParameter (band, "type"))
        c.typeAttachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { updateBandTypeButton(); });
    if (auto* p = bandParameter (band, "adv"))
        c.advAttachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { updateBandTypeButton(); });
    // A parameter attachment reports nothing when it is created, so the text for the newly bound
    // band is set here.
    updateBandTypeButton();

    // 3. Creative rows.
    for (size_t i = 0; i < c.creativeKnobs.size(); ++i)
        bindKnob (c.creativeKnobs[i], creativeKnobRows[i].suffix);
    bindCombo (c.driveTypeBox, "adv_dtype");
    bindCombo (c.modeBox, "adv_mode");

    // 4. The slope box shows the slope in steepness order.
    if (auto* p = bandParameter (band, "slope"))
    {
        // The attachment hands over the plain value: index 1 is position 3 in the menu and so item
        // 4.
        c.slopeAttachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float v) {
            // Without dontSendNotification the box's onChange would write the value back as if the
            // user had chosen it.
            slopeBox.setSelectedId (slopetable::menuIdForValue (v), juce::dontSendNotification);
        });
        // The first update has to be asked for; until the slope next changed, the box would
        // otherwise show the previous band's slope.
        c.slopeAttachment->sendInitialUpdate();
    }

    // 5.-6. Channel placement and the 3D depth.
    bindCombo (channelBox, "place");
    c.depth3DKnob.param = bandParameter (band, "sdepth");
    if (c.depth3DKnob.param != nullptr)
    {
        c.sliderAttachments.push_back (makeSliderAttachment (tree, c.depth3DKnob, id ("sdepth")));
        // The depth returns to 0 and not to the parameter's default, so it does not go through
        // bindKnob.
        c.depth3DKnob.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    }

    // 7. Module controls of the card.
    bindButton (c.dynamicButton, "dyn");
    bindKnob (c.rangeKnob, "dyn_range");
    bindKnob (c.thresholdKnob, "dyn_thr");
    bindKnob (c.attackKnob, "dyn_att");
    bindKnob (c.releaseKnob, "dyn_rel");
    bindButton (c.soloButton, "solo");
    bindButton (c.autoThrButton, "dyn_auto");
    bindButton (c.extButton, "sc_ext");
    bindButton (c.freeButton, "sc_free");
    bindButton (c.spectralButton, "spec");
    bindButton (c.tiltButton, "spec_tilt");
    bindKnob (c.loKnob, "sc_lo");
    bindKnob (c.hiKnob, "sc_hi");
    bindKnob (c.detailKnob, "spec_den");
    // "sc_ext" and "sc_free" have two controls each, a toggle button and this two-part switch.
    // Both are bound to the same parameter and so show the same state.
    c.sideChainSwitch.bindParameter (bandParameter (band, "sc_ext"));
    c.freeSwitch.bindParameter (bandParameter (band, "sc_free"));
    bindButton (c.automationButton, "lfo");
    bindButton (c.syncButton, "lfo_sync");
    bindCombo (c.lfoTargetBox, "lfo_target");
    bindCombo (c.lfoShapeBox, "lfo_shape");
    bindCombo (c.lfoLengthBox, "lfo_div");
    bindKnob (c.rateKnob, "lfo_rate");
    bindKnob (c.depthKnob, "lfo_depth");
    bindCombo (c.phaseBox, "bphase");
    bindCombo (splitCombo, "tt_mode");
    bindKnob (transKnob, "tt_t");
    bindKnob (tonalKnob, "tt_n");
    const std::pair<juce::TextButton*, const char*> texts[] {
        { &c.dynamicButton, "Dynamic" }, { &c.soloButton, "Solo" }, { &c.autoThrButton, "Auto THR" }, { &c.extButton, "EXT" },
        { &c.freeButton, "FREE" }, { &c.spectralButton, "Spectral" }, { &c.tiltButton, "Tilt" },
        { &c.automationButton, "Automation" }, { &c.syncButton, "Sync" },
    };
    // These captions replace the ones the buttons were constructed with: "AUTO" becomes "Auto
    // THR", for example.
    for (const auto& [b, t] : texts)
        b->setButtonText (t);

    // 8. The module strip follows the band.
    if (onBandBound)
        onBandBound (band);
}

// --- What the band shows --------------------------------------------------------------------

void BandControls::refreshBandControls (bool force)
{
    // Forgetting the last shown code makes the comparison below fail, so a forced refresh always
    // runs to the end.
    if (force)
        refreshed = -1;
    auto& c = bandCardControls;
    const int band = selected;
    const int code = bandShapeCode (band);
    // A creative code carries its model above creativeBase: creativeBase + 5 is model 5. For the
    // basic codes the model is off.
    const int model = code < BandShape::creativeBase ? CreativeModel::off : code - BandShape::creativeBase;
    const bool used = bandRaw (band, "used") > 0.5f;
    auto splitSwitchOn = [this] {
        // "tt_on" is read without a band in its id: it is one switch for the whole plug-in,
        // whereas the other states belong to the band.
        auto* v = services.processor.parameters.getRawParameterValue ("tt_on");
        return v != nullptr && v->load() > 0.5f;
    };
    // The positions matter: seen[2] ("spec") and seen[5] ("dyn_auto") are read by number further
    // down, so a new entry belongs at the end.
    const std::array<bool, 7> seen { bandRaw (band, "dyn") > 0.5f, bandRaw (band, "sc_free") > 0.5f, bandRaw (band, "spec") > 0.5f,
                                      bandRaw (band, "lfo") > 0.5f, bandRaw (band, "lfo_sync") > 0.5f, bandRaw (band, "dyn_auto") > 0.5f,
                                      splitSwitchOn() };

    // Calls without force end here unless the shape, the used state or one of the seven switches
    // has changed, which keeps frequent calls cheap.
    if (code == refreshed && used == bandRefreshFlag && seen == refreshCache)
        return;
    refreshCache = seen;

    splitCombo.setVisible (false);
    transKnob.setVisible (false);
    tonalKnob.setVisible (false);

    // Creative rows by the model's control bits.
    const int bits = used ? creativeModelControls (model) : 0;
    const auto range = creativeSlopeRange (model);
    for (size_t i = 0; i < c.creativeKnobs.size(); ++i)
    {
        bool show = (bits & creativeKnobRows[i].bit) != 0;
        // A model whose slope range has no width leaves nothing to turn, so the SLOPE knob is
        // hidden even when its bit is set.
        if (i == 0)
            show = show && range.maximum > range.minimum;
        c.creativeKnobs[i].setVisible (show);
    }
    c.driveTypeBox.setVisible ((bits & CreativeControl::driveType) != 0);
    c.modeBox.setVisible ((bits & CreativeControl::mode) != 0);
    // The name is rewritten on each full refresh, because the same knob serves the next model,
    // whose caption may be the other one.
    c.creativeKnobs[8].getProperties().set ("fieldLabel", model == driveModel ? "RANGE" : "DRIVE");

    // The module controls stay on the module strip.
    for (auto* m : std::initializer_list<juce::Component*> { &c.dynamicButton, &c.rangeKnob, &c.thresholdKnob, &c.attackKnob, &c.releaseKnob,
                                                             &c.soloButton, &c.autoThrButton, &c.extButton, &c.freeButton, &c.spectralButton,
                                                             &c.tiltButton, &c.loKnob, &c.hiKnob, &c.detailKnob, &c.sideChainSwitch,
                                                             &c.freeSwitch, &c.automationButton, &c.syncButton, &c.lfoTargetBox,
                                                             &c.lfoShapeBox, &c.lfoLengthBox, &c.rateKnob, &c.depthKnob, &c.phaseBox })
        m->setVisible (false);
    auto dimUnless = [] (juce::Component& m, bool enabled) {
        // The alpha is touched only when the enabled state changes, so repeated refreshes cause no
        // extra repaints.
        if (m.isEnabled() != enabled)
        {
            m.setEnabled (enabled);
            m.setAlpha (enabled ? 1.0f : 0.38f);
        }
    };
    // The threshold is not used while the automatic one is on, and the AROUND BAND / CUSTOM switch
    // is dimmed while the spectral mode is on.
    dimUnless (c.thresholdKnob, ! seen[5]);
    dimUnless (c.freeSwitch, ! seen[2]);

    // A type changed to a cut leaves the band's gain alone: cuts do not use it, and a
    // later Bell comes back at the gain it had.
    refreshed = code;
    // Together with refreshed and refreshCache this records what is now shown; the next unforced
    // call compares against all three.
    bandRefreshFlag = used;

    bandTypeBox.setEnabled (used);
    channelBox.setEnabled (used);
    // Disabling matters beyond the look: hitBandCardControl passes over disabled controls.
    powerButton.setEnabled (used);
    slopeBox.setVisible (false);

    layoutBandTypePanel();
    // The layout comes last because it gives rows to the visible controls and takes the card's
    // size from their number.
    layoutBandCard();
}

void BandControls::layoutBandTypePanel()
{
    constexpr int midSideView = viewBoxId (DisplayView::midSide), leftRightView = viewBoxId (DisplayView::leftRight),
                  depthView = viewBoxId (DisplayView::threeD);
    const int view = services.viewId();
    // Without a selected band, or without the parameter, the placement counts as stereo, which
    // keeps the channel box visible in every view.
    const int place = selected >= 0 ? (int) bandRaw (selected, "place", (float) BandPlace::stereo) : BandPlace::stereo;
    // A Mid or Side band in the Mid / Side view, or a Left or Right one in the L / R view,
    // sits on its own lane: the lane says its channel, and the channel box goes.
    const bool dropChannel = (view == midSideView && (place == BandPlace::mid || place == BandPlace::side))
                          || (view == leftRightView && (place == BandPlace::left || place == BandPlace::right));
    const bool depth = view == depthView && selected >= 0;
    // e is the width of the fields: creative names are longer and get 124 px, the others 88.
    const int e = selected >= 0 && bandShapeCode (selected) >= BandShape::creativeBase ? 124 : 88;
    // The sums keep 22 px free around the rows. One row gives a height of 62, type and channel 84,
    // and type, channel and depth 106, where the last row ends at 84.
    bandTypePanel.setSize (e + 44, (dropChannel ? 18 : 40) + (depth ? 66 : 44));
    channelBox.setVisible (! dropChannel);
    if (! dropChannel)
        channelBox.setBounds (22, 22, e, 18);
    // Without the channel box the type box moves up into the first row.
    bandTypeBox.setBounds (22, dropChannel ? 22 : 44, e, 18);
    bandCardControls.depth3DKnob.setVisible (depth);
    // The knob is placed from the type box's lower edge, so this line must follow the one that
    // positions that box.
    bandCardControls.depth3DKnob.setBounds (22, bandTypeBox.getBottom() + 4, e, 18);
}

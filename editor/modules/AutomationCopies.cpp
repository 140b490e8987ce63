/*
 * Makes, binds and restores the AUTOMATION modules, each a set of LFO controls for one band.
 * buildAutomationModule reuses a set that is not in the strip or has makeCopy create one, picks a
 * band and lets setAutomationModuleBand attach the controls to that band's parameters. A set's
 * module ID is its index in the strip's catalogue, so entries there must not be removed or
 * reordered. The order of copies matters too: bandsText writes the bands in that order and restore
 * reads them back by position.
 */
#include "editor/modules/AutomationCopies.h"

#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

namespace
{
    /** The leading integer of a token: blanks skipped, an optional sign, the digits that
        follow; 0 when no digit follows. */
    int leadingInt (const juce::String& token)
    {
        auto t = token.trimStart();
        bool negative = false;
        if (t.startsWithChar ('-') || t.startsWithChar ('+'))
        {
            negative = t[0] == '-';
            t = t.substring (1);
        }
        long long v = 0;
        // Reading stops once the number reaches 100000000, so the result has at most nine digits
        // and fits an int: "12345678901" gives 123456789, and " -12x" gives -12.
        for (int i = 0; i < t.length() && juce::CharacterFunctions::isDigit (t[i]) && v < 100000000; ++i)
            v = v * 10 + (t[i] - '0');
        return (int) (negative ? -v : v);
    }

    // Sets the parameter that the slider's own drag, wheel and keys change; null unbinds it. The
    // default is snapped, so a double-click returns to a value the parameter can hold.
    void pointAt (PreciseSlider& s, juce::RangedAudioParameter* p)
    {
        s.param = p;
        if (p == nullptr)
            return;
        const auto& range = p->getNormalisableRange();
        const float d = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
        s.setDoubleClickReturnValue (true, (double) d, juce::ModifierKeys::altModifier);
    }
}

LfoControls::LfoControls() = default;
// Explicit resets keep this order whatever the order in which the members are declared.
LfoControls::~LfoControls()
{
    // The attachments go before the controls they drive.
    automationAttachment.reset();
    syncAttachment.reset();
    targetAttachment.reset();
    shapeAttachment.reset();
    syncLengthAttachment.reset();
    rateAttachment.reset();
    depthAttachment.reset();
}

AutomationCopies::AutomationCopies (const EditorServices& p, DevicePanel& s)
    : processor (p),
      strip (s)
{
}

AutomationCopies::~AutomationCopies() = default;

// Gives null for an ID that belongs to no copy, such as that of another module in the strip.
LfoControls* AutomationCopies::findById (int moduleId) const
{
    for (const auto& c : copies)
        if (c->moduleId == moduleId)
            return c.get();
    return nullptr;
}

LfoControls& AutomationCopies::makeCopy()
{
    // Each set lives in its own heap object, so the pointers handed out below stay valid when
    // copies grows.
    copies.push_back (std::make_unique<LfoControls>());
    auto& c = *copies.back();
    c.preview.processor = &processor;

    for (auto* b : { &c.automationSwitch, &c.syncSwitch })
    {
        b->getProperties().set ("onoff", true);
        // A click must flip the toggle state itself, since that state is what the button
        // attachment passes to the parameter.
        b->setClickingTogglesState (true);
    }
    c.automationSwitch.setTooltip ("Automation: this band moves by itself in a repeating pattern (an LFO)");
    c.syncSwitch.setTooltip ("Sync: the movement follows the song tempo (note lengths) instead of a speed in Hz");
    // The texts must follow the order of the parameter's choices, and they have to be in place
    // before setAutomationModuleBand attaches the boxes.
    c.target.addItemList ({ "Frequency", "Gain", "Q" }, 1);
    c.target.setTooltip ("What the automation moves");
    c.shape.addItemList ({ "Sine", "Triangle", "Saw up", "Saw down", "Square", "Random" }, 1);
    c.shape.setTooltip ("Shape of the movement");
    c.syncLength.addItemList ({ "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars" }, 1);
    c.syncLength.setTooltip ("Length of one cycle (follows the song tempo)");
    c.bandCombo.setTooltip ("Which band this AUTOMATION module moves");
    for (auto* box : { &c.target, &c.shape, &c.syncLength, &c.bandCombo })
        box->getProperties().set ("compact", true);

    const auto field = [] (PreciseSlider& s, const char* label, const char* help) {
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        configureKnobDrag (s);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
        s.getProperties().set ("valueField", true);
        s.getProperties().set ("fieldLabel", juce::String (label));
        s.getProperties().set ("bipolar", false);
        s.setTooltip (help);
    };
    field (c.rate, "RATE", "Speed of the movement (cycles per second)");
    field (c.depth, "DEPTH", "How far the band moves (100 % = +-2 octaves of frequency / Q, +-12 dB of gain)");

    // Both controls share one place in the module. addChildComponent leaves visibility alone, so
    // of the two only the note length is switched on here.
    c.syncLength.setVisible (true);
    c.rateHolder.addChildComponent (c.syncLength);
    c.rateHolder.addChildComponent (c.rate);
    // Clicks on the preview go through to whatever lies behind it.
    c.preview.setInterceptsMouseClicks (false, false);

    for (juce::Component* x : { (juce::Component*) &c.automationSwitch, (juce::Component*) &c.syncSwitch,
                                (juce::Component*) &c.target, (juce::Component*) &c.shape, (juce::Component*) &c.syncLength,
                                (juce::Component*) &c.rate, (juce::Component*) &c.depth, (juce::Component*) &c.bandCombo })
    {
        x->getProperties().set ("flat", true);
        // Each control is drawn from a cached image until it is repainted, so a change in its look
        // needs a repaint to show.
        x->setBufferedToImage (true);
    }

    auto* copy = &c;
    c.bandCombo.onChange = [this, copy] {
        const int id = copy->bandCombo.getSelectedId();
        // Item IDs are the band plus one, because a combo box uses 0 for no selection. Choosing
        // the band already shown stops here and does not rebuild the attachments.
        if (id <= 0 || id == copy->band + 1)
            return;
        // The band changes before the callback runs, so a listener that asks for bandsText gets
        // the new one.
        setAutomationModuleBand (*copy, id - 1);
        if (onBandsChanged)
            onBandsChanged();
    };

    ModuleSpec spec;
    spec.title = "AUTOMATION";
    spec.width = 250;
    spec.offered = false;
    spec.removable = true;
    spec.repeatable = false;
    // The entries point at the controls without owning them, so a set must live as long as its
    // catalogue entry; no set is erased here. The right column ends at 127 + 113 = 240, which
    // leaves 10 of the 250 width as margin.
    spec.controls = { { &c.automationSwitch, 10, 26, 113, 18 }, { &c.syncSwitch, 127, 26, 113, 18 },
                      { &c.target, 10, 48, 113, 18 },           { &c.shape, 127, 48, 113, 18 },
                      { &c.rateHolder, 10, 70, 113, 18 },       { &c.depth, 127, 70, 113, 18 },
                      { &c.bandCombo, 10, 92, 80, 18 },         { &c.preview, 96, 92, 144, 40 } };
    // Taken before the push, the size is the index the new entry will get: with 7 entries the ID
    // is 7.
    c.moduleId = (int) strip.catalogue.size();
    strip.catalogue.push_back (std::move (spec));
    return c;
}

// Returns the ID of a module ready to be placed in the strip, or -1 when another kind of module is
// asked for or no further copy may be made. With forceNew an idle copy is not reused.
int AutomationCopies::buildAutomationModule (int moduleId, bool forceNew, int selected)
{
    if (moduleId != ModuleId::automation)
        return -1;

    LfoControls* copy = nullptr;
    if (! forceNew)
        for (const auto& c : copies)
            if (! strip.containsModule (c->moduleId))
            {
                copy = c.get();
                break;
            }

    if (copy == nullptr)
    {
        if ((int) copies.size() >= maxCopies)
            return -1;
        copy = &makeCopy();
    }

    // A band without a "used" parameter counts as unused.
    const auto used = [this] (int b) {
        auto* v = processor.parameters.getRawParameterValue (bandParamId (b, "used"));
        return v != nullptr && v->load() > 0.5f;
    };
    const auto taken = [this, copy, selected] (int b)
    {
        // While the strip holds the module ModuleId::automation itself, the selected band counts
        // as taken.
        if (strip.containsModule (ModuleId::automation) && b == selected)
            return true;
        for (const auto& c : copies)
            if (c.get() != copy && strip.containsModule (c->moduleId) && c->band == b)
                return true;
        return false;
    };
    // The selected band comes first, then the lowest band that is used and free. With bands 1, 3
    // and 5 used and the selected 3 taken, the result is 1.
    int band = -1;
    if (selected >= 0 && selected < 100 && used (selected) && ! taken (selected))
        band = selected;
    for (int b = 0; band < 0 && b < 100; ++b)
        if (used (b) && ! taken (b))
            band = b;
    // With no free band left, the module shows the selected one, or band 0 when nothing is
    // selected, even if another module shows it already.
    if (band < 0)
        band = juce::jmax (selected, 0);

    copy->bandListDirty = true;
    setAutomationModuleBand (*copy, band);
    return copy->moduleId;
}

// The old attachments go before the new ones are made. A new attachment moves its control to the
// new band's value, and an old one still listening would write that value into the former band.
void AutomationCopies::setAutomationModuleBand (LfoControls& c, int band)
{
    c.automationAttachment.reset();
    c.syncAttachment.reset();
    c.targetAttachment.reset();
    c.shapeAttachment.reset();
    c.syncLengthAttachment.reset();
    c.rateAttachment.reset();
    c.depthAttachment.reset();

    // Out-of-range bands, for example from saved text, are held to the limits: 250 becomes 99 and
    // -5 becomes 0.
    c.band = juce::jlimit (0, 99, band);
    auto& tree = processor.parameters;
    const auto id = [&c] (const char* suffix) { return bandParamId (c.band, suffix); };
    const auto has = [&tree] (const juce::String& pid) { return tree.getParameter (pid) != nullptr; };

    if (has (id ("lfo_rate")))
        c.rateAttachment = std::make_unique<LfoControls::SliderAttachment> (tree, id ("lfo_rate"), c.rate);
    // Runs even when the parameter does not exist, since param would otherwise keep pointing at
    // the former band. It follows the attachment because making one sets a double-click value of
    // its own.
    pointAt (c.rate, tree.getParameter (id ("lfo_rate")));
    if (has (id ("lfo_depth")))
        c.depthAttachment = std::make_unique<LfoControls::SliderAttachment> (tree, id ("lfo_depth"), c.depth);
    pointAt (c.depth, tree.getParameter (id ("lfo_depth")));
    if (has (id ("lfo")))
        c.automationAttachment = std::make_unique<LfoControls::ButtonAttachment> (tree, id ("lfo"), c.automationSwitch);
    if (has (id ("lfo_sync")))
        c.syncAttachment = std::make_unique<LfoControls::ButtonAttachment> (tree, id ("lfo_sync"), c.syncSwitch);
    if (has (id ("lfo_target")))
        c.targetAttachment = std::make_unique<LfoControls::ComboAttachment> (tree, id ("lfo_target"), c.target);
    if (has (id ("lfo_shape")))
        c.shapeAttachment = std::make_unique<LfoControls::ComboAttachment> (tree, id ("lfo_shape"), c.shape);
    if (has (id ("lfo_div")))
        c.syncLengthAttachment = std::make_unique<LfoControls::ComboAttachment> (tree, id ("lfo_div"), c.syncLength);

    c.automationSwitch.setButtonText ("Automation");
    c.syncSwitch.setButtonText ("Sync");
    c.preview.band = c.band;

    if (c.moduleId >= 0 && c.moduleId < (int) strip.catalogue.size())
    {
        strip.catalogue[(size_t) c.moduleId].title = "AUTOMATION";
        strip.repaint();
    }
    // Selected without notification, so that onChange does not run for a change made by the code.
    // A band that is not in the list leaves the selection alone.
    if (c.bandCombo.indexOfItemId (c.band + 1) >= 0)
        c.bandCombo.setSelectedId (c.band + 1, juce::dontSendNotification);
}

// Copies that are not in the strip are listed too, because restore matches bands to copies by
// position. Bands 2, 0 and 7 give "2,0,7".
juce::String AutomationCopies::bandsText() const
{
    juce::StringArray parts;
    for (const auto& c : copies)
        parts.add (juce::String (c->band));
    return parts.joinIntoString (",");
}

void AutomationCopies::restore (const juce::String& layout, const juce::String& bandText)
{
    if (layout.isEmpty())
        return;

    // Both separators count alike: "0,3|7" gives 0, 3 and 7, so the highest ID is 7.
    int maxId = -1;
    for (const auto& token : juce::StringArray::fromTokens (layout.replaceCharacter ('|', ','), ",", {}))
        if (token.isNotEmpty())
            maxId = juce::jmax (maxId, leadingInt (token));

    juce::StringArray bands;
    if (bandText.isNotEmpty())
        bands = juce::StringArray::fromTokens (bandText, ",", {});

    // Copies already made (a song loaded into an open editor) take their saved bands first.
    for (size_t i = 0; i < copies.size() && (int) i < bands.size(); ++i)
        setAutomationModuleBand (*copies[i], leadingInt (bands[(int) i]));

    // Each pass adds one catalogue entry, until the highest ID in the layout exists: with 6
    // entries and a highest ID of 7, copies 6 and 7 are made. A highest ID of 4096 or more makes
    // none.
    for (int i = (int) copies.size(); maxId >= (int) strip.catalogue.size() && maxId < 4096; ++i)
    {
        // buildAutomationModule turns down any ID but ModuleId::automation, so the 6 must equal it
        // or the loop ends at once. Forcing a new copy is what makes the catalogue grow.
        const int id = buildAutomationModule (6, true, -1);
        if (id < 0)
            break;
        // The saved band replaces the one just picked; a copy beyond the end of the saved list
        // keeps its pick.
        if (i < bands.size())
            if (auto* copy = findById (id))
                setAutomationModuleBand (*copy, leadingInt (bands[i]));
    }
}

#include "editor/modules/ModuleControlBinder.h"

#include "editor/look/UiFont.h"
#include "dsp/eq/BandTypes.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

namespace
{
    using K = ModuleControlKind;
    using S = ModuleControlSource;

    constexpr bool B = true;    // bipolar
    constexpr bool F = true;    // flat and buffered

    /** The knob's own drag drives the parameter; a double-click (or Alt-click) returns it
        to the parameter's default. Unknown IDs leave the default as it was. */
    void pointKnobAt (PreciseSlider& s, juce::RangedAudioParameter* p)
    {
        s.param = p;
        if (p == nullptr)
            return;
        const auto& range = p->getNormalisableRange();
        const float d = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));
        s.setDoubleClickReturnValue (true, (double) d, juce::ModifierKeys::altModifier);
    }

    /** Alt-click on a bound field returns it to its double-click value in one gesture (the
        field's own drag takes every press of a bound knob, so JUCE's single-click return
        never sees it). */
    struct AltClickReset : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            auto* s = dynamic_cast<PreciseSlider*> (e.eventComponent);
            if (s == nullptr || s->param == nullptr || ! s->isEnabled() || ! s->isDoubleClickReturnEnabled())
                return;
            if (e.mods.withoutMouseButtons() != juce::ModifierKeys (juce::ModifierKeys::altModifier) || ! e.mods.isLeftButtonDown())
                return;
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
    return {
        // BAND, OUTPUT
        { "BAND", &c.bandFreq, K::field, "FREQ", S::band, "freq", nullptr, false, F, "Frequency of the selected band" },
        { "BAND", &c.bandGain, K::field, "GAIN", S::band, "gain", nullptr, B, F, "Gain of the selected band" },
        { "BAND", &c.bandQ, K::field, "Q", S::band, "q", nullptr, false, F, "Q (width / resonance) of the selected band" },
        { "OUTPUT", &c.outGain, K::field, "OUT", S::global, "out_gain", nullptr, B, F, "Output gain" },
        // DYNAMICS
        { "DYNAMICS", &c.dynRange, K::field, "RANGE", S::band, "dyn_range", nullptr, B, F, "How far the gain may move (negative = cut when loud, positive = boost when loud)" },
        { "DYNAMICS", &c.dynThreshold, K::field, "THR", S::band, "dyn_thr", nullptr, false, F, "Level where the gain starts to move" },
        { "DYNAMICS", &c.dynAttack, K::field, "ATK", S::band, "dyn_att", nullptr, false, F, "Attack time" },
        { "DYNAMICS", &c.dynRelease, K::field, "REL", S::band, "dyn_rel", nullptr, false, F, "Release time" },
        // SIDE CHAIN
        { "SIDE CHAIN", &c.sideChainLow, K::field, "LO", S::band, "sc_lo", nullptr, false, F, "Custom range: the lowest frequency the band listens to" },
        { "SIDE CHAIN", &c.sideChainHigh, K::field, "HI", S::band, "sc_hi", nullptr, false, F, "Custom range: the highest frequency the band listens to" },
        // SPECTRAL
        { "SPECTRAL", &c.spectralAmount, K::field, "AMOUNT", S::band, "spec_amt", nullptr, false, F, "How far a part that gets too loud is turned down" },
        { "SPECTRAL", &c.spectralSensitivity, K::field, "SENSITIVITY", S::band, "spec_sens", nullptr, false, F, "How easily a part is turned down: low = only parts that stick far out of the band, high = almost any part that gets loud. It follows the band's own level, so it works the same on loud and quiet tracks" },
        { "SPECTRAL", &c.spectralSpeed, K::field, "SPEED", S::band, "spec_speed", nullptr, false, F, "How fast the parts react and recover: low = slow and smooth, high = fast (catches short peaks)" },
        { "SPECTRAL", &c.spectralDetail, K::field, "DETAIL", S::band, "spec_den", nullptr, false, F, "How many parts the band is split into (2 to 8): more parts = more precise, fewer = broader and smoother" },
        { "DYNAMICS", &c.dynamicSwitch, K::toggle, "Dynamic", S::band, "dyn", nullptr, false, F, "Dynamic EQ: the band's gain follows the level in its frequency region" },
        { "DYNAMICS", &c.autoThresholdSwitch, K::toggle, "Auto THR", S::band, "dyn_auto", nullptr, false, F, "Auto threshold: the threshold follows the band's own level by itself (THR is not used)" },
        { "SPECTRAL", &c.spectralSwitch, K::toggle, "Spectral", S::band, "spec", nullptr, false, F, "Spectral: the band is split into small parts that each react on their own - only the parts that get too loud are turned down. Works on its own, without DYNAMICS; SIDE CHAIN picks what it listens to" },
        { "SIDE CHAIN", &c.sideChainSource, K::segSwitch, "", S::band, "sc_ext", nullptr, false, F, "What the band listens to (for DYNAMICS and SPECTRAL): THIS TRACK (normal), or SIDE CHAIN - another track routed into TAVI's side chain input in your DAW, so this band reacts to that track (e.g. dip the bass when the kick hits)" },
        { "SIDE CHAIN", &c.sideChainFilter, K::segSwitch, "", S::band, "sc_free", nullptr, false, F, "Which frequencies DYNAMICS listens to: AROUND BAND (its own range), or CUSTOM - set the range with LO and HI (Spectral's parts always listen to their own part)" },
        { "SIDE CHAIN", &c.sideChainView, K::display, "", S::none, "", nullptr, false, false, "Live: the range the band listens to (shaded) and how far it is turning down or up right now - one bar for the whole band, or one per part while Spectral is on" },
        { "OUTPUT", &c.autoGainSwitch, K::toggle, "Auto gain", S::global, "auto_gain", nullptr, false, F, "Auto gain: keeps the loudness constant as the curve changes" },
        { "OUTPUT", &c.bypassSwitch, K::toggle, "Bypass", S::global, "bypass", nullptr, false, F, "Bypass the whole EQ" },
        { "PHASE", &phaseShift, K::toggle, "Phase shift", S::none, "", nullptr, false, F, "Show the phase shift of every band and of the whole EQ (follows Zero latency / Natural / Linear phase)" },
        // AUTOMATION
        { "AUTOMATION", &c.automationSwitch, K::toggle, "Automation", S::band, "lfo", nullptr, false, F, "Automation: the selected band moves by itself in a repeating pattern (an LFO)" },
        { "AUTOMATION", &c.syncSwitch, K::toggle, "Sync", S::band, "lfo_sync", nullptr, false, F, "Sync: the movement follows the song tempo (note lengths) instead of a speed in Hz" },
        { "AUTOMATION", &c.lfoTarget, K::combo, "", S::band, "lfo_target", nullptr, false, F, "What the automation moves" },
        { "AUTOMATION", &c.lfoShape, K::combo, "", S::band, "lfo_shape", nullptr, false, F, "Shape of the movement" },
        { "AUTOMATION", &c.lfoSyncLength, K::combo, "", S::band, "lfo_div", nullptr, false, F, "Length of one cycle (follows the song tempo)" },
        { "AUTOMATION", &c.lfoRate, K::field, "RATE", S::band, "lfo_rate", nullptr, false, F, "Speed of the movement (cycles per second)" },
        { "AUTOMATION", &c.lfoDepth, K::field, "DEPTH", S::band, "lfo_depth", nullptr, false, F, "How far the band moves (100 % = +-2 octaves of frequency / Q, +-12 dB of gain)" },
        { "AUTOMATION", &c.lfoRateHolder, K::holder, "", S::none, "", nullptr, false, false, "" },
        { "AUTOMATION", &c.lfoPreview, K::display, "", S::none, "", nullptr, false, false, "" },
        // SATURATION
        { "SATURATION", &c.saturationSwitch, K::toggle, "Saturation", S::band, "sat_on", nullptr, false, F, "Saturation: the selected band's frequency range is saturated (the rest of the sound is left alone)" },
        { "SATURATION", &c.saturationModel, K::combo, "", S::band, "sat_model", nullptr, false, F, "The saturation model: transformers HYGGE I, PURPLE, DARK IRON, HOT IRON; tubes HYGGE II, BOUTIQUE, VINTAGE; the diode GE32; PURE 2ND / PURE 3RD (clean 2nd / 3rd harmonics)" },
        { "SATURATION", &c.saturationDrive, K::field, "DRIVE", S::band, "sat_drive", nullptr, B, F, "How hard the band is driven into the model (-40 .. +40 dB; the level is compensated)" },
        { "SATURATION", &c.saturationMix, K::field, "MIX", S::band, "sat_mix", nullptr, false, F, "Dry / saturated blend of the band" },
        { "SATURATION", &c.saturationOutput, K::field, "OUTPUT", S::band, "sat_out", nullptr, B, F, "Level of the saturated band" },
        // STEREO WIDENER
        { "STEREO WIDENER", &c.widenerSwitch, K::toggle, "Widener", S::global, "wd_on", nullptr, false, false, "Stereo widener: widens or narrows the whole sound - after the EQ" },
        { "STEREO WIDENER", &c.widenerMode, K::combo, "", S::global, "wd_mode", nullptr, false, false, "GLOBAL: the widener works on the whole sound. BANDS: every EQ band has a widener of its own - WIDTH, ROTATE, PAN, LEVEL and FX, only on that band's frequency range. Select a band to set its own (BASS is for GLOBAL only)" },
        { "STEREO WIDENER", &c.widenerWidth, K::field, "WIDTH", S::widener, "wd_width", "width", false, false, "Width: 0 % mono, 100 % as it is, 200 % the sides three times louder, 300 % the sides only" },
        { "STEREO WIDENER", &c.widenerRotate, K::field, "ROTATE", S::widener, "wd_rot", "wrot", B, false, "Rotation: turns the middle of the stereo picture to the left or right" },
        { "STEREO WIDENER", &c.widenerPan, K::field, "PAN", S::widener, "wd_pan", "wpan", B, false, "Pan: moves the whole picture to the left or right (constant power)" },
        { "STEREO WIDENER", &c.widenerLevel, K::field, "LEVEL", S::widener, "wd_level", "wlevel", B, false, "Output level of the widener" },
        { "STEREO WIDENER", &c.widenerMix, K::field, "MIX", S::widener, "wd_mix", "wmix", false, false, "FX mix: how much of the effect replaces the plain signal" },
        { "STEREO WIDENER", &c.widenerShift, K::field, "SHIFT", S::widener, "wd_shift", "wshift", false, false, "Shift amount in cents: the left side down, the right side up" },
        { "STEREO WIDENER", &c.widenerTight, K::field, "TIGHT", S::widener, "wd_tight", "wtight", false, false, "Tightness: how often the shifter re-catches the signal (ms) - shorter is tighter, longer is smoother" },
        { "STEREO WIDENER", &c.widenerDelay, K::field, "DELAY", S::widener, "wd_delay", "wdelay", B, false, "Delay in ms: + delays the right side, - delays the left side (it glides to a new setting)" },
        { "STEREO WIDENER", &c.widenerSize, K::field, "SIZE", S::widener, "wd_size", "wsize", false, false, "Expander size: the spacing of its echoes (10 .. 100)" },
        { "STEREO WIDENER", &c.widenerFx, K::toggle, "FX", S::widener, "wd_fx", "wfx", false, false, "FX: an extra widening effect before the width - SHIFT (pitch detune), DELAY (Haas) or EXPANDER (spread echoes)" },
        { "STEREO WIDENER", &c.widenerWarm, K::toggle, "Warm", S::widener, "wd_warm", "wwarm", false, false, "Warm: the expander's echoes are softened (a 6.5 kHz low pass) - off: brighter" },
        { "STEREO WIDENER", &c.widenerFxType, K::combo, "", S::widener, "wd_fxtype", "wfxtype", false, false, "SHIFT: the left side is tuned down and the right side up by a few cents. DELAY: one side comes a little later (Haas). EXPANDER: short spread echoes, opposite on the two sides" },
        { "STEREO WIDENER", &c.widenerBass, K::toggle, "Bass", S::global, "wd_bass", nullptr, false, false, "Bass bypass: the lows below FREQ skip the widener untouched (kept as they are, mixed back with GAIN)" },
        { "STEREO WIDENER", &c.widenerBassFreq, K::field, "FREQ", S::global, "wd_bassf", nullptr, false, false, "Bass bypass frequency: below it the sound skips the widener" },
        { "STEREO WIDENER", &c.widenerBassGain, K::field, "GAIN", S::global, "wd_bassg", nullptr, B, false, "Bass bypass gain: the level of the lows that skipped the widener" },
        { "STEREO WIDENER", &c.widenerHolderA, K::holder, "", S::none, "", nullptr, false, false, "" },
        { "STEREO WIDENER", &c.widenerHolderB, K::holder, "", S::none, "", nullptr, false, false, "" },
        { "STEREO WIDENER", &c.widenerScope, K::display, "", S::none, "", nullptr, false, false, "What leaves the widener: straight up = mono, a wider fan = wider, flat along the line = out of phase; the number is the stereo correlation (+1 mono, 0 unrelated, -1 out of phase)" },
        // HARMONICS, RESONANCE CONTROL
        { "HARMONICS", &c.harmonicsSwitch, K::toggle, "Harmonics", S::global, "harm_on", nullptr, false, F, "Harmonic detection: marks the fundamentals and harmonics in the incoming audio - click one to put a band on it" },
        { "RESONANCE CONTROL", &c.resonanceSwitch, K::toggle, "Resonance", S::global, "res_on", nullptr, false, F, "Resonance control: finds harsh, ringing and whistling frequencies in this track and turns them down by itself - only the narrow peaks, only while they stick out" },
        { "RESONANCE CONTROL", &c.resonanceAmount, K::field, "AMOUNT", S::global, "res_amount", nullptr, false, F, "How strongly harsh resonances are turned down: more = it reacts to smaller peaks and cuts deeper" },
        { "RESONANCE CONTROL", &c.resonanceAuto, K::toggle, "Auto", S::global, "res_auto", nullptr, false, F, "Auto: the suppression times itself - it catches a resonance as it rings up and lets go smoothly. Turn it off to set the attack and release yourself" },
        { "RESONANCE CONTROL", &c.resonanceAttack, K::field, "ATK", S::global, "res_att", nullptr, false, F, "Attack: how fast a resonance is turned down once it sticks out (Auto off)" },
        { "RESONANCE CONTROL", &c.resonanceRelease, K::field, "REL", S::global, "res_rel", nullptr, false, F, "Release: how fast it comes back once it no longer sticks out (Auto off)" },
        { "RESONANCE CONTROL", &c.resonanceMode, K::segChoice, "", S::global, "res_mode", nullptr, false, F, "STEREO: one cut for both channels. MID / SIDE: the middle and the sides are treated separately. L / R: the left and right channels are treated separately" },
        { "RESONANCE CONTROL", &c.resonanceRange, K::rangeBar, "", S::global, "res_lo", nullptr, false, F, "Range: only the frequencies between the two handles are treated - drag them like a low cut and a high cut (double-click a handle to reset it)" },
        { "RESONANCE CONTROL", &c.resonanceLabel, K::label, "", S::none, "", nullptr, false, false, "" },
        // UNMASK
        { "UNMASK", &c.unmaskSwitch, K::toggle, "Unmask", S::global, "mask_on", nullptr, false, F, "Unmask: this track makes room for the track in the side chain input - it is cut only where, and only while, it hides that track" },
        { "UNMASK", &c.unmaskAmount, K::field, "AMOUNT", S::global, "mask_amount", nullptr, false, F, "How strongly this track makes room (deeper cut, and a bigger lead for the side chain track)" },
        { "UNMASK", &c.unmaskAuto, K::toggle, "Auto", S::global, "mask_auto", nullptr, false, F, "Auto: the unmasking times itself - it ducks fast and lets go smoothly, slower in the bass so low notes are never wobbled. Turn it off to set the attack and release yourself" },
        { "UNMASK", &c.unmaskAttack, K::field, "ATK", S::global, "mask_att", nullptr, false, F, "Attack: how fast this track steps aside when the side chain track needs room (Auto off)" },
        { "UNMASK", &c.unmaskRelease, K::field, "REL", S::global, "mask_rel", nullptr, false, F, "Release: how fast this track comes back once the room is no longer needed (Auto off)" },
        { "UNMASK", &c.unmaskMode, K::segChoice, "", S::global, "mask_mode", nullptr, false, F, "STEREO: one cut for both channels. MID / SIDE: the middle and the sides are unmasked separately (e.g. make room for a centred vocal only in the middle). L / R: the left and right channels are unmasked separately" },
        { "UNMASK", &c.unmaskRange, K::rangeBar, "", S::global, "mask_lo", nullptr, false, F, "Range: this track only makes room between the two handles - drag them like a low cut and a high cut (double-click a handle to reset it)" },
        { "UNMASK", &c.unmaskLabel, K::label, "", S::none, "", nullptr, false, false, "" },
        // TONAL / TRANSIENT
        { "TONAL  /  TRANSIENT", &c.splitSwitch, K::toggle, "Split", S::global, "tt_on", nullptr, false, false, "Split: the sound is split into its TRANSIENT part (attacks, hits, clicks) and its TONAL part (notes, sustained sound). Each band can then treat them differently (right: the selected band). Adds 21 ms of latency." },
        { "TONAL  /  TRANSIENT", &c.separation, K::field, "SEPARATION", S::global, "tt_sep", nullptr, false, false, "How clearly something must be a hit to count as transient: higher = only sharp hits (steady noise goes to the tonal part)" },
        { "TONAL  /  TRANSIENT", &c.decay, K::field, "DECAY", S::global, "tt_decay", nullptr, false, false, "How long a hit stays in the transient part: longer = more of each hit's body is transient" },
        { "TONAL  /  TRANSIENT", &c.transientOut, K::field, "TRANS OUT", S::global, "tt_out_t", nullptr, B, false, "Level of the whole transient part" },
        { "TONAL  /  TRANSIENT", &c.tonalOut, K::field, "TONAL OUT", S::global, "tt_out_n", nullptr, B, false, "Level of the whole tonal part" },
        { "TONAL  /  TRANSIENT", &c.transientLevel, K::field, "TRANS", S::band, "tt_t", nullptr, B, false, "The selected band's extra gain on the transient part only (on top of the band's own gain)" },
        { "TONAL  /  TRANSIENT", &c.tonalLevel, K::field, "TONAL", S::band, "tt_n", nullptr, B, false, "The selected band's extra gain on the tonal part only (on top of the band's own gain)" },
        { "TONAL  /  TRANSIENT", &c.soloTransient, K::toggle, "SOLO TRANS", S::global, "tt_solo_t", nullptr, false, false, "Listen to the transient part only" },
        { "TONAL  /  TRANSIENT", &c.soloTonal, K::toggle, "SOLO TONAL", S::global, "tt_solo_n", nullptr, false, false, "Listen to the tonal part only" },
        { "TONAL  /  TRANSIENT", &c.splitListen, K::segChoice, "", S::band, "tt_mode", nullptr, false, false, "What the selected band works on: ALL (both parts), TRANSIENT only, or TONAL only" },
        { "TONAL  /  TRANSIENT", &c.splitLabel, K::label, "", S::none, "", nullptr, false, false, "" },
        // ENVELOPE FOLLOWER
        { "ENVELOPE FOLLOWER", &c.envelopeRange, K::rangeBar, "", S::global, "env_lo", nullptr, false, F, "Range: the follower listens only between the two handles - e.g. just the low end, to follow the kick (double-click a handle to reset it)" },
        { "ENVELOPE FOLLOWER", &c.envelopeAttack, K::field, "ATK", S::global, "env_att", nullptr, false, F, "How fast the output rises when the sound gets louder" },
        { "ENVELOPE FOLLOWER", &c.envelopeRelease, K::field, "REL", S::global, "env_rel", nullptr, false, F, "How fast the output falls back when the sound gets quieter" },
        { "ENVELOPE FOLLOWER", &c.envelopeSensitivity, K::field, "SENSITIVITY", S::global, "env_sens", nullptr, false, F, "How loud the sound must be to reach the top: higher = quieter sounds already push the output up (0 % = full level, 100 % = 36 dB below)" },
        { "ENVELOPE FOLLOWER", &c.envelopeMeter, K::display, "", S::none, "", nullptr, false, false, "Live: what the follower puts out right now (0..100 %) and the level it hears. Draw a cable from the jack on the right end of the header to any knob - e.g. to TARGET's GAIN: the louder the kick, the deeper the cut" },
        // TARGET
        { "TARGET", &c.targetBand, K::combo, "", S::none, "tgt_band", nullptr, false, F, "The band this module's FREQ / GAIN / Q belong to (cables into them move that band)" },
        { "TARGET", &c.targetFreq, K::field, "FREQ", S::target, "freq", nullptr, false, F, "The target band's frequency (a cable into this jack moves it)" },
        { "TARGET", &c.targetGain, K::field, "GAIN", S::target, "gain", nullptr, B, F, "The target band's gain (a cable into this jack moves it)" },
        { "TARGET", &c.targetQ, K::field, "Q", S::target, "q", nullptr, false, F, "The target band's Q (a cable into this jack moves it)" },
    };
}

int moduleStatus (TAVIAudioProcessor& p, int moduleId)
{
    if ((unsigned) moduleId >= (unsigned) numModAutoLanes)
        return 0;
    modautolock::ScopedLock hold (p.modAutoLock);
    const auto& lane = p.modAutoLanes[(size_t) moduleId];
    if (! lane.enabled || lane.count <= 0)
        return 0;
    const bool active = ((p.modActiveMask.load() >> moduleId) & 1u) != 0;
    return active ? 1 : 2;
}

// --- Building ----------------------------------------------------------------------------

ModuleControlBinder::ModuleControlBinder (ModuleCardControls& c, TAVIAudioProcessor& p, juce::Component& phaseShift)
    : controls (c), processor (p), tree (p.parameters), table (moduleControlRows (c, phaseShift)),
      altReset (std::make_unique<AltClickReset>())
{
}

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
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&comp); tip != nullptr && *row.help != 0)
            tip->setTooltip (row.help);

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
                comp.setInterceptsMouseClicks (false, false);
                break;
            case K::segSwitch: case K::segChoice: case K::rangeBar: case K::holder:
                break;
        }

        if (row.flat)
        {
            props.set ("flat", true);
            comp.setBufferedToImage (true);
        }
    }

    // Drag scales: FREQ's full range in as many pixels as 1000:1 of its 3000:1 span, Q's as 50:1 of 1600:1.
    c.bandFreq.dragScale = (float) (std::log (1000.0) / std::log (3000.0));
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
    for (auto& [button, text] : texts)
        setTextIfChanged (*button, text);

    // Choice lists in the order of their parameters' choices (the attachment maps the item index).
    const auto fill = [] (juce::ComboBox& box, juce::StringArray items) {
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

    c.targetBand.onChange = [this] { targetChosen(); };

    // The displays read the processor; the side-chain view asks the band's shape here.
    c.sideChainView.processor = &processor;
    c.lfoPreview.processor = &processor;
    c.widenerScope.processor = &processor;
    c.sideChainView.shapeHook = [this] (int band) {
        const auto raw = [this, band] (const char* suffix) {
            auto* v = tree.getRawParameterValue (bandParamId (band, suffix));
            return v != nullptr ? v->load() : 0.0f;
        };
        return bandShapeCode (raw ("cust"), raw ("adv"), raw ("type"));
    };

    bindWidenerControls (-1);
    bindModuleControls (currentBand);
    int t = 0;
    if (auto* raw = tree.getRawParameterValue ("tgt_band"))
        t = (int) raw->load() - 1;
    bindTargetCard (t);
}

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
            static_cast<RangeBar&> (*row.control).bindParameters (p, tree.getParameter (id.replace ("_lo", "_hi")));
            break;
        case K::label: case K::display: case K::holder:
            break;
    }
}

// --- Band binding ------------------------------------------------------------------------

void ModuleControlBinder::bindModuleControls (int band)
{
    if ((unsigned) band >= 100u)
        return;
    currentBand = band;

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
    const juce::String prefix = band < 0 ? juce::String() : "BAND " + juce::String (band + 1) + " ";
    for (const auto& row : table)
    {
        if (row.source != S::widener)
            continue;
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
    targetBand = juce::jlimit (0, 99, band);
    for (const auto& row : table)
        if (row.source == S::target)
            bindRow (row, bandParamId (targetBand, row.param), targetHolders);

    auto& combo = controls.targetBand;
    if (combo.indexOfItemId (targetBand + 1) >= 0)
        combo.setSelectedId (targetBand + 1, juce::dontSendNotification);
}

void ModuleControlBinder::targetChosen()
{
    const int id = controls.targetBand.getSelectedId();
    if (id < 1)
        return;
    if (auto* p = tree.getParameter ("tgt_band"))
    {
        const auto& range = p->getNormalisableRange();
        const int current = juce::roundToInt (range.convertFrom0to1 (p->getValue()));
        if (current != id)
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) id)));
            p->endChangeGesture();
        }
    }
    bindTargetCard (id - 1);
}

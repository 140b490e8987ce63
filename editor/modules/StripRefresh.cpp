/*
 * Keeps the strip's cards in step with the parameters and the processor's readouts. Each refresh
 * reads values through cached pointers, derives a few nested conditions for the current band, and
 * applies them through helpers that act only on a change, so calling it often costs little. It
 * then brings the TARGET card and the automation copies up to date, writes the status texts, and
 * moves the hover, value and switch glides one step. Between calls it remembers the band lists
 * shown, whether the TARGET card was placed and whether the glides have landed.
 */
#include "editor/modules/StripRefresh.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/Widener.h"
#include "editor/look/Showing.h"
#include "editor/modules/AutomationCopies.h"
#include "editor/modules/ModulePicker.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

#include <cmath>
#include <cstdio>

// The early return keeps repeated refreshes from repainting. Opacity is written only together with
// a change of state, so the two stay paired.
void setControlEnabled (juce::Component& c, bool enabled)
{
    if (c.isEnabled() == enabled)
        return;
    c.setEnabled (enabled);
    c.setAlpha (enabled ? 1.0f : 0.38f);
    c.repaint();
}

namespace
{
    void show (juce::Component& c, bool visible)
    {
        if (c.isVisible() != visible)
            c.setVisible (visible);
    }

    // The text is set without a notification, so a status update is not taken for an edit by the
    // label's listeners.
    void setLabelText (juce::Label& label, const juce::String& text)
    {
        if (label.getText() != text)
            label.setText (text, juce::dontSendNotification);
    }

    /** To the nearest half decibel, the larger of the two. */
    float halfDecibels (float a, float b)
    {
        // Doubling before rounding gives steps of a half: 3.3 and 2.1 give 6.6, then 7, then 3.5.
        return (float) std::round (2.0f * juce::jmax (a, b)) / 2.0f;
    }

    /** Moves the double property towards target by the fraction, landing on it within snap;
        true when it moved. */
    bool glideProperty (juce::Component& c, const juce::Identifier& name, double target, double fraction, double snap)
    {
        auto& props = c.getProperties();
        // A component without the property starts from 0, so a switch that is already on glides in
        // from off the first time.
        const double old = props.contains (name) ? (double) props[name] : 0.0;
        if (old == target)
            return false;
        double next = old + fraction * (target - old);
        // Each step covers only a fraction of what is left, so without the snap the value would
        // creep on and glide would keep reporting movement. Landing stores the target itself,
        // which makes the exact comparison above true on the next call.
        if (std::abs (target - next) <= snap)
            next = target;
        props.set (name, next);
        c.repaint();
        return true;
    }
}

// The share is a fraction, so 0.42 reads as 42 %. The latency is in samples.
juce::String transientStatusText (bool on, float share, int latency, double rate)
{
    if (! on)
        return "off";
    juce::String delay ("no delay");
    if (latency != 0)
    {
        char text[64];
        // At 48000 Hz, 512 samples read as 10.6667 ms. The lower limit of 1 on the rate avoids
        // dividing by zero before a rate is known.
        std::snprintf (text, sizeof (text), "%g", (double) latency * 1000.0 / juce::jmax (rate, 1.0));
        delay = juce::String (text) + " ms";
    }
    return "transient " + juce::String (juce::roundToInt (share * 100.0f)) + " %   |   " + delay;
}

// The states are tested from the most basic on, and the first that applies hides the later ones.
// Silence must last more than three seconds, so short pauses leave the reading in place. The
// reductions come in as positive decibels; the minus sign is part of the text.
juce::String unmaskStatusText (bool on, bool connected, double silentSeconds, float r1, float r2)
{
    if (! on)
        return "OFF";
    if (! connected)
        return "NO SIDE CHAIN";
    if (silentSeconds > 3.0)
        return "WAITING FOR SIDE CHAIN";
    const float g = halfDecibels (r1, r2);
    // After rounding, below 0.5 means 0, so the switch between the two texts lies at 0.25 dB: 0.24
    // gives nothing to unmask and 0.25 gives -0.5 dB.
    return g < 0.5f ? juce::String ("NOTHING TO UNMASK") : "MAKING ROOM  -" + juce::String (g, 1) + " dB";
}

juce::String resonanceStatusText (bool on, bool anyAudio, float r1, float r2)
{
    if (! on)
        return "OFF";
    if (! anyAudio)
        return "WAITING FOR AUDIO";
    // Rounded and compared as in unmaskStatusText, so both cards begin to report at the same
    // reduction.
    const float g = halfDecibels (r1, r2);
    return g < 0.5f ? juce::String ("NOTHING HARSH") : "TAMING  -" + juce::String (g, 1) + " dB";
}

// Counts the bands itself, building every parameter id anew. StripRefresh::refresh calls the
// overload below instead, with counts taken through its cached pointers.
std::vector<std::pair<juce::String, juce::String>> processingRows (const juce::AudioProcessorValueTreeState& tree,
                                                                   const StripReadouts& r)
{
    // An id the tree does not know reads as 0.
    const auto raw = [&tree] (const juce::String& id) {
        auto* v = tree.getRawParameterValue (id);
        return v != nullptr ? v->load() : 0.0f;
    };
    int used = 0, dynamic = 0;
    for (int b = 0; b < 100; ++b)
        if (raw (bandParamId (b, "used")) > 0.5f)
        {
            ++used;
            // A band that is both dynamic and spectral counts once.
            if (raw (bandParamId (b, "dyn")) > 0.5f || raw (bandParamId (b, "spec")) > 0.5f)
                ++dynamic;
        }
    return processingRows (tree, r, used, dynamic);
}

std::vector<std::pair<juce::String, juce::String>> processingRows (const juce::AudioProcessorValueTreeState& tree,
                                                                   const StripReadouts& r, int used, int dynamic)
{
    const auto raw = [&tree] (const juce::String& id) {
        auto* v = tree.getRawParameterValue (id);
        return v != nullptr ? v->load() : 0.0f;
    };
    static const char* const modes[] = { "Zero latency", "Natural phase", "Linear phase" };
    static const char* const resolutions[] = { "Low", "Medium", "High", "Very high", "Maximum" };
    // The value is limited before it indexes the names, whose order has to follow PhaseMode.
    const int mode = juce::jlimit ((int) PhaseMode::zeroLatency, (int) PhaseMode::linear, (int) raw ("phase_mode"));
    juce::String modeText (modes[mode]);
    if (mode == PhaseMode::linear)
        modeText << " (" << resolutions[juce::jlimit (0, 4, (int) raw ("lin_res"))] << ")";
    modeText << "  (bands can differ)";

    // Until a rate is known 44100 stands in, both as the divisor and in the SAMPLE RATE row. At
    // 48000 Hz, 2048 samples read as 42.7 ms.
    const double rate = r.sampleRate > 0.0 ? r.sampleRate : 44100.0;
    const juce::String latency = juce::String (r.reportedLatencySamples) + " smp  /  "
                                 + juce::String ((double) r.reportedLatencySamples * 1000.0 / rate, 1) + " ms";

    juce::String gain ("off");
    // Negative numbers bring their own sign, so only the plus is added.
    if (raw ("auto_gain") > 0.5f)
        gain = juce::String (r.autoGainDb >= 0.0f ? "+" : "") + juce::String (r.autoGainDb, 1) + " dB";

    return { { "MODE", modeText },
             { "LATENCY", latency },
             { "SAMPLE RATE", juce::String (rate / 1000.0, 1) + " kHz" },
             { "BANDS", juce::String (used) + " in use  /  " + juce::String (dynamic) + " dynamic" },
             { "AUTO GAIN", gain } };
}

// Decides whether the Q knobs are enabled. Below creativeBase every shape but the flat tilt takes
// a Q; from there on the model's control flags decide.
bool shapeTakesQ (int shape) noexcept
{
    if (shape < BandShape::creativeBase)
        return shape != BandShape::flatTilt;
    // The model number is normally the distance from creativeBase; the custom filter is given its
    // number directly.
    const int model = shape == BandShape::customFilter ? 60 : shape - BandShape::creativeBase;
    return (creativeModelControls (model) & CreativeControl::q) != 0;
}

// The tree is taken from the member because s has already been moved from. This needs services to
// be declared before tree in the class, since members are initialised in that order.
StripRefresh::StripRefresh (Services s) : services (std::move (s)), tree (services.processor.parameters) {}

// The first read of an id looks it up in the tree, and later reads use the kept pointer. A null
// result is kept too, so an unknown id gives 0 without another search. The cache has no lock, so
// calls must not overlap on different threads.
float StripRefresh::raw (const char* id) const
{
    auto found = globals.find (id);
    if (found == globals.end())
        found = globals.emplace (id, tree.getRawParameterValue (id)).first;
    return found->second != nullptr ? found->second->load() : 0.0f;
}

float StripRefresh::bandRaw (int band, const char* suffix) const
{
    // The first use of a suffix looks up all 100 bands at once, so no id strings are built on
    // later refreshes.
    auto found = bandValues.find (suffix);
    if (found == bandValues.end())
    {
        std::array<std::atomic<float>*, 100> values {};
        for (int b = 0; b < 100; ++b)
            values[(size_t) b] = tree.getRawParameterValue (bandParamId (b, suffix));
        found = bandValues.emplace (suffix, values).first;
    }
    // The limit makes an index outside the range read the nearest band: -1 reads band 0.
    auto* v = found->second[(size_t) juce::jlimit (0, 99, band)];
    return v != nullptr ? v->load() : 0.0f;
}

bool StripRefresh::bandUsed (int band) const
{
    // The range is tested first because bandRaw limits its index; otherwise band 120 would answer
    // for band 99.
    return band >= 0 && band < 100 && bandOn (band, "used");
}

int StripRefresh::shapeOf (int band) const
{
    return bandShapeCode (bandRaw (band, "cust"), bandRaw (band, "adv"), bandRaw (band, "type"));
}

void StripRefresh::refresh (int selectedBand, float)
{
    auto& c = services.controls;
    auto& binder = services.binder;
    const int band = juce::jlimit (0, 99, binder.currentBand);
    // Without a readouts function the default readouts are used, and the rest of the refresh runs
    // the same.
    const StripReadouts r = services.readouts ? services.readouts() : StripReadouts {};

    const int shape = shapeOf (band);
    // These conditions build on each other: A needs the bound band to be the selected one and in
    // use, G also a shape with gain, S, D and C also their own switch, and T needs D. With nothing
    // selected all of them are false and the band's controls go grey. Q looks at the shape alone,
    // so it is combined with A where it is used.
    const bool A = selectedBand >= 0 && selectedBand == band && bandUsed (band);
    const bool G = A && ! bandTypeIgnoresGain (shape);
    const bool S = G && bandOn (band, "spec");
    const bool D = G && bandOn (band, "dyn");
    const bool C = G && bandOn (band, "sc_free");
    const bool T = D && bandOn (band, "dyn_auto");
    const bool Q = shapeTakesQ (shape);

    // DYNAMICS, SIDE CHAIN, SPECTRAL.
    setControlEnabled (c.dynamicSwitch, G);
    for (juce::Component* k : { (juce::Component*) &c.dynRange, (juce::Component*) &c.dynAttack,
                                (juce::Component*) &c.dynRelease, (juce::Component*) &c.autoThresholdSwitch })
        setControlEnabled (*k, D);
    // With automatic threshold on, the knob is locked while range, attack and release stay open.
    setControlEnabled (c.dynThreshold, D && ! T);
    setControlEnabled (c.sideChainSource, G);
    setControlEnabled (c.spectralSwitch, G);
    // The filter is locked when spectral is on without dynamics. With both on, or neither, it can
    // be used; the two frequency limits also need the sc_free switch.
    setControlEnabled (c.sideChainFilter, G && (D || ! S));
    setControlEnabled (c.sideChainLow, C && G && (D || ! S));
    setControlEnabled (c.sideChainHigh, C && G && (D || ! S));
    for (juce::Component* k : { &c.spectralAmount, &c.spectralSensitivity, &c.spectralSpeed, &c.spectralDetail })
        setControlEnabled (*k, S);
    if (c.sideChainView.band != band)
    {
        // The band is stored even while the view is hidden, so it draws the right one when it next
        // appears; only a visible view needs a repaint.
        c.sideChainView.band = band;
        if (isShownNow (c.sideChainView))
            c.sideChainView.repaint();
    }

    // STEREO WIDENER.
    {
        const bool W = on ("wd_on"), M = on ("wd_mode");
        // In band mode the widener's controls work on the current band, otherwise on the global
        // parameters, for which -1 stands.
        const int wb = M ? band : -1;
        binder.bindWidenerControls (wb);
        // Reads from the same place the controls were just bound to, so what is enabled and shown
        // agrees with what the knobs edit.
        const auto value = [this, wb] (const char* global, const char* suffix) {
            return wb >= 0 ? bandRaw (wb, suffix) : raw (global);
        };
        // The global widener needs only its switch; in band mode the band must also be selected
        // and in use.
        const bool E = W && (! M || A);
        const bool F = E && value ("wd_fx", "wfx") > 0.5f;
        // The type picks which knobs appear: shift and tight, delay alone, or size and warm. This
        // happens even while the effect is off, when they show greyed.
        const int k = juce::jlimit ((int) WidenerFx::shift, (int) WidenerFx::expander, (int) value ("wd_fxtype", "wfxtype"));
        show (c.widenerShift, k == WidenerFx::shift);
        show (c.widenerDelay, k == WidenerFx::delay);
        show (c.widenerSize, k == WidenerFx::expander);
        show (c.widenerTight, k == WidenerFx::shift);
        show (c.widenerWarm, k == WidenerFx::expander);
        setControlEnabled (c.widenerMode, W);
        for (juce::Component* x : { &c.widenerWidth, &c.widenerRotate, &c.widenerPan, &c.widenerLevel })
            setControlEnabled (*x, E);
        setControlEnabled (c.widenerFx, E);
        for (juce::Component* x : { (juce::Component*) &c.widenerFxType, (juce::Component*) &c.widenerShift,
                                    (juce::Component*) &c.widenerDelay, (juce::Component*) &c.widenerSize,
                                    (juce::Component*) &c.widenerTight, (juce::Component*) &c.widenerWarm,
                                    (juce::Component*) &c.widenerMix })
            setControlEnabled (*x, F);
        // The bass controls work only on the global widener, so band mode locks them whatever
        // their switch says.
        setControlEnabled (c.widenerBass, W && ! M);
        setControlEnabled (c.widenerBassFreq, W && ! M && on ("wd_bass"));
        setControlEnabled (c.widenerBassGain, W && ! M && on ("wd_bass"));
    }

    // TONAL / TRANSIENT.
    {
        const bool X = on ("tt_on");
        for (juce::Component* x : { (juce::Component*) &c.separation, (juce::Component*) &c.decay,
                                    (juce::Component*) &c.transientOut, (juce::Component*) &c.tonalOut,
                                    (juce::Component*) &c.soloTransient, (juce::Component*) &c.soloTonal })
            setControlEnabled (*x, X);
        const bool Y = X && A;
        setControlEnabled (c.splitListen, Y);
        const int m = (int) bandRaw (band, "tt_mode");
        // A band set to the tonal part has no use for the transient level, and the other way
        // round; any other mode leaves both open.
        setControlEnabled (c.transientLevel, Y && G && m != SplitSource::tonal);
        setControlEnabled (c.tonalLevel, Y && G && m != SplitSource::transient);
        // The visibility test comes first so that no text is built for a hidden label.
        if (isShownNow (c.splitLabel))
            setLabelText (c.splitLabel, transientStatusText (X, r.transientShare, r.phaseLatencySamples, r.sampleRate));
    }

    // ENVELOPE FOLLOWER.
    if (isShownNow (c.envelopeMeter))
        c.envelopeMeter.setLevel (r.envelopeLevel, r.envelopeDb, juce::Time::getMillisecondCounterHiRes());

    refreshTarget (selectedBand);

    // UNMASK timing, BAND.
    setControlEnabled (c.unmaskAttack, ! on ("mask_auto"));
    setControlEnabled (c.unmaskRelease, ! on ("mask_auto"));
    setControlEnabled (c.bandFreq, A);
    setControlEnabled (c.bandGain, G);
    setControlEnabled (c.bandQ, A && Q);

    // AUTOMATION (the band's own card).
    {
        const bool L = A && bandOn (band, "lfo");
        const bool sync = bandOn (band, "lfo_sync");
        setControlEnabled (c.automationSwitch, A);
        for (juce::Component* x : { (juce::Component*) &c.syncSwitch, (juce::Component*) &c.lfoTarget,
                                    (juce::Component*) &c.lfoShape, (juce::Component*) &c.lfoRateHolder,
                                    (juce::Component*) &c.lfoDepth, (juce::Component*) &c.lfoPreview })
            setControlEnabled (*x, L);
        // Just one of the two rate controls is visible, by the sync switch alone, so the right one
        // is there even while the automation is off and both are locked.
        show (c.lfoSyncLength, sync);
        show (c.lfoRate, ! sync);
        if (c.lfoPreview.band != band)
            c.lfoPreview.band = band;
        // The preview repaints when what it draws moved (a still one draws the same pixels).
        if (isShownNow (c.lfoPreview) && c.lfoPreview.lookMoved())
            c.lfoPreview.repaint();
    }

    refreshCopies();

    // PROCESSING rows.
    auto& catalogue = services.strip.catalogue;
    // The size is tested before the catalogue is indexed. The rows are worked out only while the
    // card is placed or the picker is open, and pickerVisible is tested before its call because
    // calling an empty std::function throws.
    if (catalogue.size() > ModuleId::processing
        && (services.strip.containsModule (ModuleId::processing) || (services.pickerVisible && services.pickerVisible())))
    {
        int used = 0, dynamic = 0;
        for (int b = 0; b < 100; ++b)
            if (bandUsed (b))
            {
                ++used;
                // The conditional covers the whole "or", so a band with both switches adds 1, not
                // 2.
                dynamic += bandOn (b, "dyn") || bandOn (b, "spec") ? 1 : 0;
            }
        auto rows = processingRows (tree, r, used, dynamic);
        // The strip is repainted only when a row's text differs, as a steady processor gives the
        // same rows on each refresh.
        if (rows != catalogue[ModuleId::processing].rows)
        {
            catalogue[ModuleId::processing].rows = std::move (rows);
            services.strip.repaint();
        }
    }

    // UNMASK and RESONANCE CONTROL status.
    setControlEnabled (c.unmaskAmount, c.unmaskSwitch.getToggleState());
    setLabelText (c.unmaskLabel, unmaskStatusText (c.unmaskSwitch.getToggleState(), r.sideChainConnected,
                                                   r.sideChainSilentSeconds, r.unmaskReductionDb[0], r.unmaskReductionDb[1]));
    setControlEnabled (c.resonanceAmount, c.resonanceSwitch.getToggleState());
    setControlEnabled (c.resonanceAttack, ! on ("res_auto"));
    setControlEnabled (c.resonanceRelease, ! on ("res_auto"));
    setLabelText (c.resonanceLabel, resonanceStatusText (c.resonanceSwitch.getToggleState(),
                                                         r.resonanceHasAudio[0] || r.resonanceHasAudio[1],
                                                         r.resonanceReductionDb[0], r.resonanceReductionDb[1]));

    // At rest nothing the glides follow changes without waking the editor first (the
    // pointer, a value, a switch): once they have all landed the resting frames leave them.
    if (! (services.strip.restingDrift() && glidesLanded))
        glidesLanded = ! glide();
}

// Runs the TARGET card: picks a band when the card appears, fills its combo, binds its knobs and
// locks those the band's shape does not use.
void StripRefresh::refreshTarget (int selectedBand)
{
    auto& c = services.controls;
    const bool placed = services.strip.containsModule (ModuleId::target);
    if (placed)
    {
        // The parameter counts bands from 1, so 3 means index 2, and 0 falls back to index 0.
        int t = juce::jlimit (0, 99, (int) raw ("tgt_band") - 1);
        // Only the refresh in which the card appears may choose another band. Later, a target that
        // falls out of use is kept and its knobs go grey.
        if (! targetPlaced && ! bandUsed (t))
        {
            const int current = juce::jlimit (0, 99, services.binder.currentBand);
            int h = -1;
            // The selected band is preferred if it is bound and in use; failing that, the loop
            // below takes the lowest used band, and with none in use the parameter stays as it
            // was.
            if (selectedBand >= 0 && selectedBand == current && bandUsed (current))
                h = current;
            for (int b = 0; h < 0 && b < 100; ++b)
                if (bandUsed (b))
                    h = b;
            if (h >= 0)
            {
                if (auto* p = tree.getParameter ("tgt_band"))
                {
                    const auto& range = p->getNormalisableRange();
                    // The gesture pair frames the change as one edit for the host, which expects
                    // the value in 0 to 1; hence the snap and the conversion of the number counted
                    // from 1.
                    p->beginChangeGesture();
                    p->setValueNotifyingHost (p->convertTo0to1 (range.snapToLegalValue ((float) (h + 1))));
                    p->endChangeGesture();
                }
                // The rest of this pass must already work with the new band.
                t = h;
            }
        }

        std::vector<int> list;
        // The target is listed even when unused, so the combo can still name it.
        for (int b = 0; b < 100; ++b)
            if (b == t || bandUsed (b))
                list.push_back (b);
        if (list != targetBands)
        {
            targetBands = list;
            // Rebuilding only on a change leaves the combo alone between refreshes. Clearing drops
            // the selection, so it is set again, silently, so as not to pass for a choice by the
            // user. Item ids are the band plus 1 because a combo keeps 0 for no selection.
            c.targetBand.clear (juce::dontSendNotification);
            for (int b : list)
                c.targetBand.addItem ("Band " + juce::String (b + 1), b + 1);
            c.targetBand.setSelectedId (t + 1, juce::dontSendNotification);
        }
        if (t != services.binder.targetBand)
            services.binder.bindTargetCard (t);

        const bool used = bandUsed (t);
        const int shape = shapeOf (t);
        setControlEnabled (c.targetFreq, used);
        setControlEnabled (c.targetGain, used && ! bandTypeIgnoresGain (shape));
        setControlEnabled (c.targetQ, used && shapeTakesQ (shape));
    }
    // Stored last, since the test above needs the previous state. Removing the card resets it, so
    // placing the card again may pick a band again.
    targetPlaced = placed;
}

void StripRefresh::refreshCopies()
{
    if (services.copies == nullptr)
        return;
    for (auto& copy : services.copies->all())
    {
        // Copies without a module, or whose card is not on the strip, are left as they are until
        // they are placed.
        if (copy->moduleId < 0 || ! services.strip.containsModule (copy->moduleId))
            continue;
        const int cb = copy->band;
        std::vector<int> list;
        for (int b = 0; b < 100; ++b)
            if (b == cb || bandUsed (b))
                list.push_back (b);
        // The list alone cannot show a copy moving between two used bands: with bands 1 and 3 in
        // use it is the same for either, though the selected item differs. The dirty flag forces
        // the rebuild in such a case.
        if (copy->bandListDirty || list != copy->bandList)
        {
            copy->bandListDirty = false;
            copy->bandList = list;
            copy->bandCombo.clear (juce::dontSendNotification);
            for (int b : list)
                copy->bandCombo.addItem ("Band " + juce::String (b + 1), b + 1);
            copy->bandCombo.setSelectedId (cb + 1, juce::dontSendNotification);
        }
        const bool U = cb >= 0 && bandUsed (cb);
        const bool L = U && bandOn (cb, "lfo");
        // A copy whose band is not in use counts as unsynced and shows the free rate.
        const bool sync = U && bandOn (cb, "lfo_sync");
        setControlEnabled (copy->automationSwitch, U);
        for (juce::Component* x : { (juce::Component*) &copy->syncSwitch, (juce::Component*) &copy->target,
                                    (juce::Component*) &copy->shape, (juce::Component*) &copy->rateHolder,
                                    (juce::Component*) &copy->depth, (juce::Component*) &copy->preview })
            setControlEnabled (*x, L);
        show (copy->syncLength, sync);
        show (copy->rate, ! sync);
        if (isShownNow (copy->preview) && copy->preview.lookMoved())
            copy->preview.repaint();
    }
}

// Moves every glide one step and tells whether any moved; refresh stores the opposite as landed.
// The steps are per call, not by the clock, so their pace follows how often refresh runs.
bool StripRefresh::glide()
{
    bool moved = false;
    auto& c = services.controls;
    // Only direct children are taken, so the holders whose children glide are listed as parents
    // themselves.
    std::vector<juce::Component*> all;
    for (auto* parent : { (juce::Component*) &services.strip, (juce::Component*) &services.strip.row,
                          (juce::Component*) &c.lfoRateHolder, (juce::Component*) &c.widenerHolderA,
                          (juce::Component*) &c.widenerHolderB })
        for (auto* child : parent->getChildren())
            all.push_back (child);

    static const juce::Identifier hover ("hover"), shown ("shown"), swPos ("swPos"), valueField ("valueField");
    // About 0.19 of the remaining way per call.
    const double hoverFraction = 1.0 - std::exp (-0.2083333);
    for (auto* x : all)
    {
        // The glide is called before the "or" with moved. The other way round, the first one to
        // move would stop all later ones from being stepped.
        moved = glideProperty (*x, hover, x->isMouseOver (false) && x->isEnabled() ? 1.0 : 0.0, hoverFraction, 0.002) || moved;
        if (auto* s = dynamic_cast<juce::Slider*> (x); s != nullptr && s->getProperties().contains (valueField))
        {
            const double target = juce::jlimit (0.0, 1.0, s->valueToProportionOfLength (s->getValue()));
            // A held slider follows faster. With steps of 1/60 second, 0.03 covers about 0.43 of
            // the remaining way per call and 0.07 about 0.21.
            const double tau = s->isMouseButtonDown() ? 0.03 : 0.07;
            moved = glideProperty (*s, shown, target, 1.0 - std::exp (-(1.0 / 60.0) / tau), 0.0004) || moved;
        }
    }

    // About 0.24 of the way per call, so a full switch travel comes within the 0.01 snap on the
    // 17th call.
    const double swFraction = 1.0 - std::exp (-0.2777778);
    // The phase shift switch is a pointer that may be null, hence the test in the loop.
    juce::Button* switches[] = { &c.dynamicSwitch, &c.autoThresholdSwitch, &c.spectralSwitch,
                                 services.phaseShift, &c.unmaskAuto, &c.resonanceAuto,
                                 &c.autoGainSwitch, &c.bypassSwitch, &c.automationSwitch, &c.syncSwitch,
                                 &c.harmonicsSwitch, &c.resonanceSwitch, &c.unmaskSwitch };
    for (auto* b : switches)
        if (b != nullptr)
            moved = glideProperty (*b, swPos, b->getToggleState() ? 1.0 : 0.0, swFraction, 0.01) || moved;
    return moved;
}

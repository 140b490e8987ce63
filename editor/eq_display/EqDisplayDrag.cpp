// Creating bands and moving them: the shape a click would create, the one creator of
// bands on the display, and the node and value text drags. Each write of a creation is
// a host gesture of its own; a drag writes into gestures held open by its press.

#include "editor/eq_display/EqDisplay.h"

#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterStore.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    // A new band in a slot that held an older one starts with these off ...
    constexpr const char* switchedOffOnCreate[] = { "solo", "dyn", "dyn_auto", "sc_ext", "sc_free", "spec", "spec_tilt", "lfo", "cust" };

    // ... and these at their defaults, so nothing of the old band's modules, creative
    // model, saturation, widener or phase rotation carries over. Its depth in the 3D view
    // ("sdepth") is kept.
    constexpr const char* defaultedOnCreate[] = {
        "dyn_range", "dyn_thr", "dyn_att", "dyn_rel", "sc_lo", "sc_hi", "spec_den", "spec_amt", "spec_sens", "spec_speed",
        "lfo_target", "lfo_shape", "lfo_sync", "lfo_div", "lfo_rate", "lfo_depth", "bphase", "tt_mode", "tt_t", "tt_n",
        "adv", "adv_slope", "adv_width", "adv_qup", "adv_qdown", "adv_space", "adv_rep", "adv_fb", "adv_mix", "adv_drive",
        "adv_dtype", "adv_sym", "adv_out", "adv_mode", "adv_thick",
        "sat_on", "sat_model", "sat_drive", "sat_mix", "sat_out",
        "width", "wrot", "wpan", "wlevel", "wfx", "wfxtype", "wmix", "wshift", "wtight", "wdelay", "wsize", "wwarm",
        "prot", "pinv" };

    // Puts a single write into a gesture of its own, so it must not be used for a parameter whose
    // gesture is already open, as during a drag. A null parameter is skipped.
    void writeNormalised (juce::RangedAudioParameter* param, float normalised)
    {
        if (param == nullptr)
            return;
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
    }

    void writePlain (juce::RangedAudioParameter* param, float plain)
    {
        if (param == nullptr)
            return;
        // The value is limited and snapped in plain units before the conversion, because
        // convertTo0to1 expects a value within the range.
        const auto& range = param->getNormalisableRange();
        writeNormalised (param, range.convertTo0to1 (range.snapToLegalValue (plain)));
    }

    float frequencyAtX (float x, int width) noexcept
    {
        // The plot starts at x = 10 and leaves 114 px on the right. With a width of 1124 the span
        // is 1000, so x = 510 gives t = 0.5 and 10 * sqrt (2500) = 500 Hz. A window too narrow for
        // a span gives 10 Hz instead of dividing by zero.
        const float span = (float) (width - 124);
        const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 10.0f) / span) : 0.0f;
        return juce::jlimit (10.0f, 25000.0f, 10.0f * std::pow (2500.0f, t));
    }
}

// --- The shape a click creates -----------------------------------------------------------------

int EqDisplay::typeForFrequency (float hz) const noexcept
{
    // thresholds[i] separates codes[i] from codes[i + 1], so the two tables must be changed
    // together.
    static constexpr float thresholds[4] = { 35.0f, 120.0f, 5000.0f, 15000.0f };
    static constexpr int codes[5] = { 3, 1, 0, 2, 4 };   // Low cut, Low shelf, Bell, High shelf, High cut
    constexpr float hysteresis = 1.06f;

    // The search starts from the type now previewed, or from Bell if hoverType matches none. From
    // Bell, High shelf needs 5300 Hz, and going back needs less than about 4717 Hz. The loops can
    // cross several thresholds in one call.
    int index = 2;
    for (int i = 0; i < 5; ++i)
        if (codes[i] == hoverType)
            index = i;
    // A choice changes only 6 % beyond a threshold, so the preview does not flicker
    // while the pointer rests on one.
    while (index < 4 && hz >= thresholds[index] * hysteresis)
        ++index;
    while (index > 0 && hz < thresholds[index - 1] / hysteresis)
        --index;
    return codes[index];
}

// --- Creation --------------------------------------------------------------------------------

int EqDisplay::addBandAt (juce::Point<float> point, std::optional<BandSpec> spec)
{
    int band = -1;
    for (int b = 0; b < numBands && band < 0; ++b)
        if (readRaw (bandParams[(size_t) b][5]) < 0.5f)   // raw "used": a slot is free in every view
            band = b;
    // With no free slot nothing has been changed yet, and the caller gets -1.
    if (band < 0)
        return -1;

    const int width = getWidth(), height = getHeight();
    const float r = std::min (dbRange, 25.0f);
    // A frequency given in the spec may go up to 30000 Hz, one taken from the pointer ends at
    // 25000 Hz. A spec without a positive frequency falls back to the pointer.
    const float frequency = spec && spec->frequency > 0.0f ? juce::jlimit (10.0f, 30000.0f, spec->frequency)
                                                           : frequencyAtX (point.x, width);
    int lane = -1;
    if (hasTwoLanes())
        lane = point.y >= 10.0f + ((float) height - 32.0f) / 2.0f ? 1 : 0;
    const float gain = juce::jlimit (-r, r, spec ? spec->gain : yToGain (point.y, lane));
    const int view = view3D ? 3 : laneMode;
    const int type = spec && spec->type >= 0 ? spec->type : typeForFrequency (frequency);
    const float q = spec ? spec->q : 1.0f;
    const bool hasGain = shapeHasGain (type);

    const auto i = (size_t) band;
    // The animated values are set directly, or the node would glide in from where the slot's old
    // band was. Radius and highlight start as for a selected node, while appearance and scale
    // start at 0 for animateInteraction to bring up.
    nodeFrequency[i] = frequency;
    nodeGain[i] = hasGain ? gain : 0.0f;
    nodeQ[i] = q;
    nodeRadius[i] = 7.0f;
    nodeHighlight[i] = 1.0f;
    nodeAppear[i] = 0.0f;
    nodeScale[i] = 0.0f;
    hoverBand = band;
    bandCreatedAt = inputNowMs();

    int place = 2;
    // Lane 1 is the lower half. The pairs match those the readout tests by lane mode: 0 and 1 for
    // mode 2, 3 and 4 for mode 1. Without lanes the place is 2.
    if (laneMode == 2)
        place = lane == 1 ? 1 : 0;
    else if (laneMode == 1)
        place = lane == 1 ? 4 : 3;

    auto param = [this, band] (const char* suffix) { return findBandParameter (band, suffix); };
    writePlain (param ("bview"), (float) view);
    writePlain (param ("type"), (float) type);
    writePlain (param ("freq"), frequency);
    writePlain (param ("gain"), type == 3 || type == 4 ? 0.0f : gain);
    writePlain (param ("q"), q);
    writePlain (param ("slope"), 3.0f);   // 24 dB/oct
    writePlain (param ("place"), (float) place);
    writePlain (param ("on"), 1.0f);

    {
        auto& store = processor.customFilters;
        const auto previous = store.read (band);
        // The slot's custom filter is kept outside the parameters written here and needs clearing
        // separately. An empty one is left alone, which saves a needless write to the state.
        if (previous.layerCount > 0 || previous.pointCount > 0 || store.getName (band).isNotEmpty())
            store.store (processor.parameters.state, band, CustomFilterDef {}, {});
    }

    // Only parameters that differ are written in these two loops, so the host gets no gestures for
    // values that are already right.
    for (auto* suffix : switchedOffOnCreate)
        if (auto* p = param (suffix); p != nullptr && p->getValue() > 0.5f)
            writeNormalised (p, 0.0f);
    for (auto* suffix : defaultedOnCreate)
        if (auto* p = param (suffix); p != nullptr && std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-6f)
            writeNormalised (p, p->getDefaultValue());

    // Last, so that listeners see a finished band when it becomes used.
    writePlain (param ("used"), 1.0f);

    // The selection is announced after "used" is set, so the callback already finds a complete
    // band.
    selectedBand = band;
    if (onBandSelected)
        onBandSelected (band);
    needsRepaint = true;
    repaint();
    return band;
}

// --- Node drag -------------------------------------------------------------------------------

void EqDisplay::beginBandDrag (int band, juce::Point<float> point)
{
    if (band < 0 || band >= numBands)
        return;
    selectedBand = band;
    if (onBandSelected)
        onBandSelected (band);
    dragBand = band;
    // Decided once at the press, so that applyBandDrag writes gain exactly when its gesture was
    // opened here.
    dragMovesGain = bandHasGain (band);
    // The drag point starts at the node as shown, not at the pointer, so pressing beside its
    // centre does not make it jump. The pointer position is kept apart in lastDragAt.
    dragPoint = { frequencyToX (nodeFrequency[(size_t) band]),
                  gainToY (juce::jlimit (-dbRange, dbRange, nodeGain[(size_t) band]), laneOfBand (band)) };
    lastDragAt = point;
    dragApplyPending = false;

    auto begin = [this] (int b, const char* suffix)
    {
        if (auto* p = findBandParameter (b, suffix))
            p->beginChangeGesture();
    };
    begin (band, "freq");
    if (dragMovesGain)
        begin (band, "gain");

    // The dragged band must itself be picked; dragging an unpicked one leaves the picked bands
    // alone.
    groupDrag = picked[(size_t) band] && countPickedBands() >= 2;
    if (groupDrag)
    {
        for (int b = 0; b < numBands; ++b)
        {
            if (! picked[(size_t) b] || ! bandUsed (b))
                continue;
            // Start values are stored for the dragged band too, since applyBandDrag measures ratio
            // and offset from them. Its gestures are already open, hence the continue before the
            // partners' begin calls.
            groupStartFreq[(size_t) b] = bandValue (b, "freq");
            groupStartGain[(size_t) b] = bandValue (b, "gain");
            if (b == band)
                continue;
            begin (b, "freq");
            if (dragMovesGain && bandHasGain (b))
                begin (b, "gain");
        }
    }
    needsRepaint = true;
}

void EqDisplay::applyBandDrag()
{
    if (dragBand < 0 || dragBand >= numBands)
        return;
    const float frequency = frequencyAtX (dragPoint.x, getWidth());
    const float gain = dragMovesGain ? yToGain (dragPoint.y, laneOfBand (dragBand)) : 0.0f;
    setBandParameter (dragBand, "freq", frequency);
    if (dragMovesGain)
        setBandParameter (dragBand, "gain", gain);

    if (! groupDrag)
        return;
    // Picked partners keep their frequency ratios and gain distances to the dragged band.
    const float ratio = frequency / std::max (groupStartFreq[(size_t) dragBand], 0.001f);
    // Both distances are measured from the press and not from the last move, so rounding does not
    // add up.
    const float offset = dragMovesGain ? gain - groupStartGain[(size_t) dragBand] : 0.0f;
    for (int b = 0; b < numBands; ++b)
    {
        if (b == dragBand || ! picked[(size_t) b] || bandValue (b, "used") < 0.5f)
            continue;
        // With the dragged band going from 1000 to 2000 Hz, a partner at 3000 Hz goes to 6000 Hz.
        // One that started at 20000 Hz stops at 25000 Hz, yet finds its old distance again when
        // the drag returns, because its start value is unchanged.
        setBandParameter (b, "freq", juce::jlimit (10.0f, 25000.0f, groupStartFreq[(size_t) b] * ratio));
        if (dragMovesGain && bandHasGain (b))
            setBandParameter (b, "gain", juce::jlimit (-25.0f, 25.0f, groupStartGain[(size_t) b] + offset));
    }
}

// --- Value text drag -------------------------------------------------------------------------

float EqDisplay::dragValueText (int band, int kind, float value, float delta, bool fine)
{
    const char* suffix = kind == 0 ? "freq" : kind == 1 ? "gain" : "q";
    auto* param = findBandParameter (band, suffix);
    // Any kind other than 0 or 1 selects "q" above, so the range test is what rejects invalid
    // kinds; the value then comes back unchanged.
    if (param == nullptr || kind < 0 || kind > 2)
        return value;
    const float d = fine ? delta * 0.1f : delta;
    float next = value;
    // Frequency and Q change by a factor, gain by a sum: a delta of 100 takes 1000 Hz to about
    // 1492 Hz, adds 5 to the gain, or multiplies Q by about 1.82. Fine mode gives a tenth of the
    // delta.
    if (kind == 0)
        next = value * std::exp (0.004f * d);
    else if (kind == 1)
        next = value + 0.05f * d;
    else
    {
        next = value * std::exp (0.006f * d);
        qFlash = 1.0f;
    }
    const auto& range = param->getNormalisableRange();
    // The result is limited to the parameter's range but not snapped to its steps, so a caller
    // that passes it back in as value does not lose small movements.
    next = juce::jlimit (range.start, range.end, next);
    setBandParameter (band, suffix, next);
    return next;
}

// Creating, moving, picking and deleting bands: the one creator of bands on the display,
// the node and value text drags, the picks (box, all, next) and deletion with what hangs
// on a band. Each write of a creation or deletion is a host gesture of its own; a drag
// writes into gestures held open by its press.

#include "editor/eq_display/DisplayInput.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterStore.h"
#include "processor/EditorServices.h"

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

    // Opens and closes its own gesture, so it must not be used on a parameter whose gesture a drag
    // is holding open. A missing parameter is skipped.
    void writeNormalised (juce::RangedAudioParameter* param, float normalised)
    {
        if (param == nullptr)
            return;
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalised);
        param->endChangeGesture();
    }

    // Takes a value in the parameter's own unit and snaps it to a legal step before converting, so
    // the host receives a value the parameter can hold.
    void writePlain (juce::RangedAudioParameter* param, float plain)
    {
        if (param == nullptr)
            return;
        const auto& range = param->getNormalisableRange();
        writeNormalised (param, range.convertTo0to1 (range.snapToLegalValue (plain)));
    }

    // The axis is logarithmic over 10 Hz to 25 kHz: the left edge gives 10 Hz, the middle 10 *
    // sqrt(2500) = 500 Hz, the right edge 25 kHz. Points outside the plot take the nearer end, and
    // a plot without width gives 10 Hz.
    float frequencyAtX (float x, int width) noexcept
    {
        const float span = (float) PlotArea::width (width);
        const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - PlotArea::leftEdge) / span) : 0.0f;
        return juce::jlimit (10.0f, 25000.0f, 10.0f * std::pow (2500.0f, t));
    }
}

// --- Creation --------------------------------------------------------------------------------

int DisplayInput::addBandAt (juce::Point<float> point, std::optional<BandSpec> spec)
{
    // The lowest free slot is taken. When none is free the method returns -1 before it has changed
    // anything, and callers must check for that.
    int band = -1;
    for (int b = 0; b < numBands && band < 0; ++b)
        if (model.isSlotFree (b))   // raw "used": a slot is free in every view
            band = b;
    if (band < 0)
        return -1;

    const int width = model.getWidth(), height = model.getHeight();
    const float r = std::min (model.dbRange, 25.0f);
    // A frequency of zero or less in the spec means "take it from the point". A given one may
    // reach 30 kHz, while the pointer ends at 25 kHz.
    const float frequency = spec && spec->frequency > 0.0f ? juce::jlimit (10.0f, 30000.0f, spec->frequency)
                                                           : frequencyAtX (point.x, width);
    // -1 stands for a single undivided plot, 0 for the upper lane and 1 for the lower. A point
    // exactly on the middle line belongs to the lower lane.
    int lane = -1;
    if (model.hasTwoLanes())
        lane = point.y >= PlotArea::topEdge + ((float) PlotArea::height (height)) / 2.0f ? 1 : 0;
    const float gain = juce::jlimit (-r, r, spec ? spec->gain : model.yToGain (point.y, lane));
    const int view = model.view3D ? 3 : model.laneMode;
    // A negative type in the spec, like no spec at all, lets the frequency decide the type.
    const int type = spec && spec->type >= 0 ? spec->type : animation.typeForFrequency (frequency);
    const float q = spec ? spec->q : 1.0f;
    const bool hasGain = model.shapeHasGain (type);

    // The node arrays are what the display draws from, and the slot may still hold an older band's
    // values. They are set to the new band's place at once, with appearance and scale starting
    // from zero.
    const auto i = (size_t) band;
    model.nodeFrequency[i] = frequency;
    model.nodeGain[i] = hasGain ? gain : 0.0f;
    model.nodeQ[i] = q;
    model.nodeRadius[i] = 7.0f;
    model.nodeHighlight[i] = 1.0f;
    model.nodeAppear[i] = 0.0f;
    model.nodeScale[i] = 0.0f;
    hoverBand = band;
    // mouseDoubleClick compares against this time, so the double-click that belongs to the
    // creating press does not set the new band's gain to 0 dB.
    bandCreatedAt = inputNowMs();

    // The lane clicked decides the channel: upper is left or mid, lower is right or side. In every
    // other mode the band is stereo.
    int place = BandPlace::stereo;
    if (model.laneMode == DisplayView::leftRight)
        place = lane == 1 ? BandPlace::right : BandPlace::left;
    else if (model.laneMode == DisplayView::midSide)
        place = lane == 1 ? BandPlace::side : BandPlace::mid;

    auto param = [this, band] (const char* suffix) { return model.findBandParameter (band, suffix); };
    writePlain (param ("bview"), (float) view);
    writePlain (param ("type"), (float) type);
    writePlain (param ("freq"), frequency);
    // A cut band gets 0 dB written instead of being skipped, otherwise the gain of the slot's
    // former band would stay in the parameter.
    writePlain (param ("gain"), isCutBandType (type) ? 0.0f : gain);
    writePlain (param ("q"), q);
    writePlain (param ("slope"), 3.0f);   // 24 dB/oct
    writePlain (param ("place"), (float) place);
    writePlain (param ("on"), 1.0f);

    {
        auto& store = model.processor.customFilters;
        // The slot's custom filter lives in a store outside the band parameters, so resetting
        // parameters would not remove it. It is overwritten with an empty one only if it has
        // layers, points or a name.
        const auto previous = store.read (band);
        if (previous.layerCount > 0 || previous.pointCount > 0 || store.getName (band).isNotEmpty())
            store.store (model.processor.parameters.state, band, CustomFilterDef {}, {});
    }

    // Only switches that are on are written, which spares the host a gesture for each one already
    // off.
    for (auto* suffix : switchedOffOnCreate)
        if (auto* p = param (suffix); p != nullptr && p->getValue() > 0.5f)
            writeNormalised (p, 0.0f);
    // Both values are normalised floats, so they are compared with a small tolerance instead of
    // for equality.
    for (auto* suffix : defaultedOnCreate)
        if (auto* p = param (suffix); p != nullptr && std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-6f)
            writeNormalised (p, p->getDefaultValue());

    // Last, so that listeners see a finished band when it becomes used.
    writePlain (param ("used"), 1.0f);

    selectBand (band);
    display.shared.needsRepaint = true;
    display.component.repaint();
    return band;
}

// --- Node drag -------------------------------------------------------------------------------

void DisplayInput::beginBandDrag (int band, juce::Point<float> point)
{
    // Opens gestures that remain open after this method returns; the drag writes into them, and
    // whatever ends the drag has to end them.
    if (band < 0 || band >= numBands)
        return;
    selectBand (band);
    dragBand = band;
    dragMovesGain = model.bandHasGain (band);
    // The drag starts from the node's place, not the pointer's. A gain beyond the visible scale
    // starts at its edge: with a range of 12, a band at 20 dB starts from the 12 dB line.
    dragPoint = { model.frequencyToX (model.nodeFrequency[(size_t) band]),
                  model.gainToY (juce::jlimit (-model.dbRange, model.dbRange, model.nodeGain[(size_t) band]), model.laneOfBand (band)) };
    lastDragAt = point;
    dragApplyPending = false;

    auto begin = [this] (int b, const char* suffix)
    {
        if (auto* p = model.findBandParameter (b, suffix))
            p->beginChangeGesture();
    };
    begin (band, "freq");
    if (dragMovesGain)
        begin (band, "gain");

    // The whole group moves only if the dragged band is itself picked and at least one other is
    // too.
    groupDrag = model.picked[(size_t) band] && model.countPickedBands() >= 2;
    if (groupDrag)
    {
        for (int b = 0; b < numBands; ++b)
        {
            if (! model.picked[(size_t) b] || ! model.isUsed (b))
                continue;
            // Start values come from the parameters and are stored for the dragged band as well,
            // since applyBandDrag measures its ratio and offset from them.
            groupStartFreq[(size_t) b] = model.frequency (b);
            groupStartGain[(size_t) b] = model.gain (b);
            // The dragged band's gestures are already open; beginning them again would leave the
            // calls unpaired.
            if (b == band)
                continue;
            begin (b, "freq");
            if (dragMovesGain && model.bandHasGain (b))
                begin (b, "gain");
        }
    }
    display.shared.needsRepaint = true;
}

// Writes the band's values for the current dragPoint, then the partners'. Partners are worked out
// from their values at the start of the drag, not from the last step, so repeated calls add no
// rounding error.
void DisplayInput::applyBandDrag()
{
    if (dragBand < 0 || dragBand >= numBands)
        return;
    const float frequency = frequencyAtX (dragPoint.x, model.getWidth());
    const float gain = dragMovesGain ? model.yToGain (dragPoint.y, model.laneOfBand (dragBand)) : 0.0f;
    model.setBandParameter (dragBand, "freq", frequency);
    if (dragMovesGain)
        model.setBandParameter (dragBand, "gain", gain);

    if (! groupDrag)
        return;
    // Picked partners keep their frequency ratios and gain distances to the dragged band.
    const float ratio = frequency / std::max (groupStartFreq[(size_t) dragBand], 0.001f);
    // If the dragged band goes from 1000 to 2000 Hz and from 2 to 5 dB, the ratio is 2 and the
    // offset 3: a partner at 300 Hz and -1 dB moves to 600 Hz and 2 dB.
    const float offset = dragMovesGain ? gain - groupStartGain[(size_t) dragBand] : 0.0f;
    for (int b = 0; b < numBands; ++b)
    {
        if (b == dragBand || ! model.picked[(size_t) b] || ! model.isUsed (b))
            continue;
        // Only the written value is limited. A partner stopped at 25 kHz keeps its start value, so
        // it regains its old ratio when the drag turns back.
        model.setBandParameter (b, "freq", juce::jlimit (10.0f, 25000.0f, groupStartFreq[(size_t) b] * ratio));
        if (dragMovesGain && model.bandHasGain (b))
            model.setBandParameter (b, "gain", juce::jlimit (-25.0f, 25.0f, groupStartGain[(size_t) b] + offset));
    }
}

// --- Value text drag -------------------------------------------------------------------------

float DisplayInput::dragValueText (int band, int kind, float value, float delta, bool fine)
{
    const char* suffix = readoutParamSuffix (kind);
    auto* param = model.findBandParameter (band, suffix);
    // Any other kind, or a missing parameter, gives the value back unchanged and writes nothing.
    // No gesture is opened here; the caller holds one around the call, as mouseWheelMove does.
    if (param == nullptr || kind < ReadoutKind::frequency || kind > ReadoutKind::q)
        return value;
    const float d = fine ? delta * 0.1f : delta;
    float next = value;
    // Frequency and Q change by a factor, gain by a sum, so equal travel feels alike over the
    // whole range. A delta of 100 multiplies frequency by about 1.49, adds 5 dB of gain or
    // multiplies Q by about 1.82; fine mode takes a tenth of the delta.
    if (kind == ReadoutKind::frequency)
        next = value * std::exp (0.004f * d);
    else if (kind == ReadoutKind::gain)
        next = value + 0.05f * d;
    else
    {
        next = value * std::exp (0.006f * d);
        nodeAnimation.qFlash = 1.0f;
    }
    const auto& range = param->getNormalisableRange();
    // The limited value is also what is returned, so a caller that feeds it back in collects no
    // travel beyond the end of the range.
    next = juce::jlimit (range.start, range.end, next);
    model.setBandParameter (band, suffix, next);
    return next;
}

// --- Picking and deletion -------------------------------------------------------------------

void DisplayInput::deleteBand (int band)
{
    // An index of -1 is accepted and does nothing, which lets callers pass the selection without
    // testing it first.
    if (band < 0 || band >= numBands || ! model.isUsed (band))
        return;

    auto write = [this, band] (const char* suffix, float normalised)
    {
        if (auto* param = model.findBandParameter (band, suffix))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (normalised);
            param->endChangeGesture();
        }
    };
    write ("used", 0.0f);
    for (auto* suffix : { "solo", "dyn", "lfo" })
        if (auto* param = model.findBandParameter (band, suffix); param != nullptr && param->getValue() > 0.5f)
            write (suffix, 0.0f);
    // Depth has to be cleared here because addBandAt keeps what it finds: a band created later in
    // this slot would otherwise start at the deleted band's depth.
    for (auto* suffix : { "adv", "sdepth" })
        if (auto* param = model.findBandParameter (band, suffix); param != nullptr && param->getValue() > 0.000001f)
            write (suffix, 0.0f);

    // Slots are reused by addBandAt, so an index left behind in the drag, the selection, the picks
    // or the prompt would later point at a different band.
    if (dragBand == band) dragBand = -1;
    if (model.selectedBand == band) model.selectedBand = -1;
    model.picked[(size_t) band] = false;
    if (deletePrompt.band == band) deletePrompt.dismissed = true;
    hoverBand = -1;
    animation.addHintRamp = animation.addHintVisibility = 0.0f;
    animation.addHintHold = 0.3f;
    display.shared.needsRepaint = true;
}

void DisplayInput::deletePickedBands()
{
    // deleteBand returns early for a picked slot that is not in use and leaves its pick set, which
    // is why all picks are cleared after the loop.
    for (int b = 0; b < numBands; ++b)
        if (model.picked[(size_t) b])
            deleteBand (b);
    model.picked.fill (false);
    boxActive = false;
    display.shared.needsRepaint = true;
}

// The picks are deleted together only when the selected band is one of several. Otherwise just the
// selected band goes, and with no selection deleteBand receives -1 and does nothing.
void DisplayInput::deleteSelectedOrPicked()
{
    if (model.selectedBand >= 0 && model.picked[(size_t) model.selectedBand] && model.countPickedBands() > 1)
        deletePickedBands();
    else
        deleteBand (model.selectedBand);
}

void DisplayInput::pickAllUsed()
{
    for (int b = 0; b < numBands; ++b)
        model.picked[(size_t) b] = model.isUsed (b);
    // The selection is dropped if it pointed at an unused slot, so it is either empty or among the
    // picks afterwards.
    if (model.selectedBand >= 0 && ! model.picked[(size_t) model.selectedBand])
        model.selectedBand = -1;
    display.shared.needsRepaint = true;
}

void DisplayInput::selectNextUsedBand (int step)
{
    // The count runs to numBands inclusive, so the search ends on the starting slot: a sole used
    // band finds itself again. With no used band the selection stays as it is.
    for (int i = 1; i <= numBands; ++i)
    {
        // The remainder of a negative number is negative in C++, hence the second step. With 8
        // slots, going back from slot 0 gives -1, then -1 + 8 = 7.
        const int b = ((model.selectedBand + step * i) % numBands + numBands) % numBands;
        if (model.isUsed (b))
        {
            selectBand (b);
            display.shared.needsRepaint = true;
            return;
        }
    }
}

void DisplayInput::updateBoxPick()
{
    // The box may be drawn in any direction, so its corners are sorted first. The far edges do not
    // count as inside, and a box without width or height therefore holds no node.
    const float x = std::min (boxStart.x, boxEnd.x), y = std::min (boxStart.y, boxEnd.y);
    const float w = std::abs (boxEnd.x - boxStart.x), h = std::abs (boxEnd.y - boxStart.y);
    for (int b = 0; b < numBands; ++b)
    {
        bool inside = false;
        if (model.isUsed (b))
        {
            // With two lanes, bands whose place is not one of the two shown cannot be picked, even
            // if their position falls inside the box.
            bool inLanes = true;
            if (model.hasTwoLanes())
            {
                const int p = model.place (b);
                inLanes = model.laneMode == DisplayView::leftRight ? (p == BandPlace::left || p == BandPlace::right)
                                                                   : (p == BandPlace::mid || p == BandPlace::side);
            }
            const float nx = model.bandX (b), ny = model.nodeY (b);
            inside = inLanes && nx >= x && nx < x + w && ny >= y && ny < y + h;
        }
        // Worked out afresh from the picks at the start of the box: a node picked before stays
        // picked, and one the box has left again is released.
        model.picked[(size_t) b] = pickedAtBoxStart[(size_t) b] || inside;
    }
}

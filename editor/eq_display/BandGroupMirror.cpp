/*
 * Keeps the settings of picked bands in step by listening to their parameters. The constructor
 * maps each parameter index to its band and suffix, and both listener callbacks hand the index to
 * mirror, which decides whether the change should spread. copyToPicked then does the writing.
 * Those writes come back through the same callbacks, so the copying flag has to be set while they
 * run, or each copy would start another round.
 */
#include "editor/eq_display/BandGroupMirror.h"

#include "editor/eq_display/DisplayModel.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    // Positions in the suffixes table below; reordering that table means changing these numbers
    // too.
    constexpr int suffixType = 19, suffixAdv = 20, suffixAdvSlope = 21, suffixCust = 22;
}

const char* const BandGroupMirror::suffixes[numSuffixes] = {
    "on", "solo", "slope", "dyn", "dyn_auto", "sc_ext", "sc_free", "spec", "spec_tilt", "lfo", "lfo_sync", "lfo_target",
    "lfo_shape", "lfo_div", "bphase", "adv_dtype", "adv_mode", "tt_mode", "place", "type", "adv", "adv_slope", "cust",
    "dyn_range", "dyn_thr", "dyn_att", "dyn_rel", "sc_lo", "sc_hi", "spec_den", "lfo_rate", "lfo_depth", "tt_t", "tt_n",
    "adv_width", "adv_qup", "adv_qdown", "adv_space", "adv_rep", "adv_fb", "adv_mix", "adv_drive", "adv_sym", "adv_out",
    "adv_thick", "spec_amt", "spec_sens", "spec_speed" };

BandGroupMirror::BandGroupMirror (const EditorServices& p, const DisplayModel& modelIn)
    : processor (p),
      model (modelIn)
{
    for (int band = 0; band < DisplayModel::numBands; ++band)
        for (int s = 0; s < numSuffixes; ++s)
            if (auto* param = find (band, s))
            {
                const int index = param->getParameterIndex();
                // An index already in the map keeps its first slot and gets no second listener.
                if (parameterSlots.count (index) != 0)
                    continue;
                param->addListener (this);
                listenedParameters.push_back (param);
                parameterSlots.emplace (index, std::make_pair (band, s));
            }
}

BandGroupMirror::~BandGroupMirror()
{
    // The parameters hold a plain pointer to this object, so it has to detach before it goes.
    for (auto* param : listenedParameters)
        param->removeListener (this);
}

juce::RangedAudioParameter* BandGroupMirror::find (int band, int suffix) const
{
    return processor.parameters.getParameter (bandParamId (band, suffixes[suffix]));
}

void BandGroupMirror::parameterValueChanged (int parameterIndex, float)
{
    mirror (parameterIndex);
}

void BandGroupMirror::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // The end of a gesture spreads the settled value once more; targets that already match are
    // skipped in copyToPicked.
    if (! gestureIsStarting)
        mirror (parameterIndex);
}

void BandGroupMirror::mirror (int parameterIndex)
{
    // The thread comes first: the copying flag and the display's picks belong to the
    // message thread and are not even read from another.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
        return;
    if (copying)
        return;
    if (processor.treeAdoptingState.load())
        return;
    if (! isEnabled || ! isEnabled())
        return;
    const auto slot = parameterSlots.find (parameterIndex);
    if (slot == parameterSlots.end())
        return;
    const auto [band, suffix] = slot->second;
    if (band < 0 || band >= DisplayModel::numBands || ! model.picked[(size_t) band] || model.countPickedBands() < 2)
        return;

    if (suffix == suffixType || suffix == suffixAdv || suffix == suffixAdvSlope || suffix == suffixCust)
    {
        // A band that uses its drawn filter does not spread its shape settings.
        auto* cust = find (band, suffixCust);
        if (cust != nullptr && cust->convertFrom0to1 (cust->getValue()) > 0.5f)
            return;
        // A change of any one of the four sends all four, so the targets end up with the complete
        // shape; "type" is written last.
        for (int s : { suffixCust, suffixAdvSlope, suffixAdv, suffixType })
            copyToPicked (band, s);
        return;
    }
    copyToPicked (band, suffix);
}

void BandGroupMirror::copyToPicked (int band, int suffix)
{
    auto* source = find (band, suffix);
    if (source == nullptr)
        return;
    // The normalised value is read once, so every target gets the same one even if the source
    // moves during the loop.
    const float x = source->getValue();

    // setValueNotifyingHost calls listeners before it returns, this object included; mirror sees
    // the flag and stops. The guard restores it on leaving.
    const juce::ScopedValueSetter<bool> guard (copying, true);
    for (int i = 0; i < DisplayModel::numBands; ++i)
    {
        if (i == band || ! model.picked[(size_t) i])
            continue;
        auto* used = processor.parameters.getRawParameterValue (bandParamId (i, "used"));
        if (used == nullptr || used->load() < 0.5f)
            continue;
        auto* target = find (i, suffix);
        // Skipping equal values spares the host empty gestures.
        if (target == nullptr || std::abs (target->getValue() - x) <= 1.0e-6f)
            continue;
        target->beginChangeGesture();
        target->setValueNotifyingHost (x);
        target->endChangeGesture();
    }
}

#include "processor/PresetApply.h"

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <array>
#include <cmath>
#include <optional>

// A preset as the bands of the system's processor: the snapshot of the bands in use with
// their drawn filters, and a preset put back as host gestures in one undo step.

namespace
{
    constexpr int numBands = TAVIAudioProcessor::numBands;
}

PresetValues writePresetBands (juce::AudioProcessorValueTreeState& tree)
{
    std::array<bool, numBands> used {};
    for (int b = 0; b < numBands; ++b)
        if (auto* p = tree.getParameter (bandParamId (b, "used")))
            used[(size_t) b] = p->convertFrom0to1 (p->getValue()) > 0.5f;

    PresetValues values;
    for (auto* any : tree.processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (any);
        if (p == nullptr)
            continue;
        const auto id = p->getParameterID();
        const int b = bandIndexFromParamId (id);
        if (b < 0 || b >= numBands || ! used[(size_t) b] || id.endsWith ("_solo"))
            continue;
        const float v = p->getValue();
        if (std::abs (v - p->getDefaultValue()) > presetSameValue)
            values[id] = v;
    }

    if (auto* tavi = dynamic_cast<TAVIAudioProcessor*> (&tree.processor))
        for (int b = 0; b < numBands; ++b)
            if (used[(size_t) b] && values.count (bandParamId (b, "cust")) != 0)
                addDrawnFilterKeys (values, b, tavi->customFilters.read (b));

    return values;
}

void readPresetBands (juce::AudioProcessorValueTreeState& tree, const PresetValues& values)
{
    auto* tavi = dynamic_cast<TAVIAudioProcessor*> (&tree.processor);
    if (tavi == nullptr)
        return;

    for (int b = 0; b < numBands; ++b)
        if (holdsDrawnFilter (values, b))
            tavi->customFilters.store (tavi->parameters.state, b, drawnFilterFromKeys (values, b), "Custom");
}

void applyPresetValues (juce::AudioProcessorValueTreeState& tree, const PresetEntry& entry)
{
    struct Change
    {
        juce::RangedAudioParameter* parameter;
        float target;
    };
    std::vector<Change> switchOffs, changes, switchOns;

    for (auto* any : tree.processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (any);
        if (p == nullptr)
            continue;
        const auto id = p->getParameterID();
        const int b = bandIndexFromParamId (id);
        if (b < 0 || b >= numBands)
            continue;

        if (id.endsWith ("_solo") && entry.values.count (bandParamId (b, "used")) != 0)
            continue;

        // A value that is not a number is the parameter's default, as a missing one is.
        const auto it = entry.values.find (id);
        const float target = it != entry.values.end() && std::isfinite (it->second) ? juce::jlimit (0.0f, 1.0f, it->second)
                                                                                     : p->getDefaultValue();
        if (std::abs (p->getValue() - target) <= presetSameValue)
            continue;

        if (id.endsWith ("_used"))
            (target <= 0.5f ? switchOffs : switchOns).push_back ({ p, target });
        else
            changes.push_back ({ p, target });
    }

    readPresetBands (tree, entry.values);

    auto* tavi = dynamic_cast<TAVIAudioProcessor*> (&tree.processor);
    {
        std::optional<EqHistory::ScopedTransaction> oneUndoStep;
        if (tavi != nullptr)
            oneUndoStep.emplace (tavi->history);

        // Bands go off before anything moves and come on only once their values are set,
        // so nothing is heard half-way between two presets.
        for (const auto* list : { &switchOffs, &changes, &switchOns })
            for (const auto& c : *list)
            {
                c.parameter->beginChangeGesture();
                c.parameter->setValueNotifyingHost (c.target);
                c.parameter->endChangeGesture();
            }
    }

    // What the bands' new models need (their delay lines and states) is handed over now:
    // the blocks before the timer's next tick play the preset as the ones after it.
    if (tavi != nullptr)
        handOverChangedSettings (*tavi, SettingsChange::editorChange);
}

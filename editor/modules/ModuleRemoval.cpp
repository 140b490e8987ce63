/*
 * Looks up the facts of a removed card and acts on them in order: the phase view closes first,
 * then the card's own switches go off, then its switch in bands 0 to 99.
 */
#include "editor/modules/ModuleRemoval.h"

#include "editor/modules/StripCardRows.h"
#include "parameters/ParameterLayout.h"

void ModuleRemoval::switchOff (const juce::String& id) const
{
    if (auto* p = parameters.getParameter (id); p != nullptr && p->getValue() > 0.5f)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (0.0f);
        p->endChangeGesture();
    }
}

void ModuleRemoval::moduleRemoved (int moduleId) const
{
    auto everyBand = [this] (const char* suffix) {
        for (int band = 0; band < 100; ++band)
            switchOff (bandParamId (band, suffix));
    };

    // Checked before the lookup, so stripCardFacts gets only ids within the card count.
    if (moduleId < 0 || moduleId >= stripCardCount)
        return;
    const auto& card = stripCardFacts (moduleId);
    if (card.closesPhaseView && phaseViewOn && phaseViewOn() && turnPhaseViewOff)
        turnPhaseViewOff();
    for (const char* id : card.offSwitches)
        if (id != nullptr)
            switchOff (id);
    if (card.offBandSwitch != nullptr)
        everyBand (card.offBandSwitch);
}

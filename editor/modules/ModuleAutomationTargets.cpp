/*
 * Collects name and parameter pairs by walking a strip card's lanes in table order or, when the id
 * lies outside the strip range, by looking up an automation copy; an id that matches neither gives
 * an empty list.
 */
#include "editor/modules/ModuleAutomationTargets.h"

#include "editor/modules/AutomationCopies.h"
#include "editor/modules/ModuleCardControls.h"
#include "processor/EditorServices.h"

std::vector<ModAutoPanel::Target> moduleAutomationTargets (int id, ModuleCardControls& c, const EditorServices& p,
                                                           const AutomationCopies* copies)
{
    std::vector<ModAutoPanel::Target> out;
    const auto add = [&out] (const char* name, juce::AudioProcessorParameter* param) {
        if (param != nullptr && param->isAutomatable())
            out.push_back ({ name, param });
    };
    // The parameter is read from the slider at call time, so a list built before a knob was bound
    // anew still names the old one.
    const auto knob = [&add] (const char* name, PreciseSlider& s) { add (name, s.param); };
    const auto global = [&add, &p] (const char* name, const char* paramId) { add (name, p.parameters.getParameter (paramId)); };

    if (id >= 0 && id < stripCardCount)
    {
        for (const auto& lane : c.rows[(size_t) id].lanes)
            if (lane.knob != nullptr)
                knob (lane.name, *lane.knob);
            else
                global (lane.name, lane.paramId);
    }
    else if (copies != nullptr)
    {
        if (auto* copy = copies->findById (id))
        {
            knob ("Rate", copy->rate);
            knob ("Depth", copy->depth);
        }
    }
    return out;
}

/*
 * Finds a target kind's control by searching the cards' rows; the first match wins, else null.
 */
#include "editor/modules/LinkTargets.h"

#include "editor/modules/ModuleCardControls.h"

juce::Component* linkTargetControl (ModuleCardControls& c, int kind)
{
    for (const auto& card : c.rows)
        for (const auto& link : card.links)
            if (link.kind == kind)
                return link.control;
    return nullptr;
}

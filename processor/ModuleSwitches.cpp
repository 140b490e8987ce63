/*
 * Tells whether a module id is switched on; the processor overload hands its own switch array to
 * the bounds-checked one.
 */
#include "processor/ModuleSwitches.h"

#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"

bool isModuleActive (const TAVIAudioProcessor& p, int moduleId) noexcept
{
    return isModuleActive (p.moduleActive, moduleId);
}

bool isModuleActive (const ModuleSwitches& switches, int moduleId) noexcept
{
    if (moduleId < 0 || moduleId >= moduleSwitchCount)
        return false;
    return switches[(size_t) moduleId] != 0;
}

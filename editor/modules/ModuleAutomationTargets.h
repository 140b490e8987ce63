#pragma once

#include "editor/modules/ModAutoPanel.h"

#include <vector>

struct ModuleCardControls;
class AutomationCopies;
#include "processor/EditorServices.h"

/** The settings of a module card that its lanes popup offers, in card order: each knob's
    parameter as it is bound right now (the current band's, the TARGET band's, the
    widener's global or band one), and a few global parameters by ID. Pairs whose
    parameter is missing or not automatable are left out; an AUTOMATION copy offers its own
    band's RATE and DEPTH. */
std::vector<ModAutoPanel::Target> moduleAutomationTargets (int moduleId, ModuleCardControls&, const EditorServices&,
                                                           const AutomationCopies*);

#pragma once

/** Every service header of the processor at once, for code outside processor/ that has
    not yet picked the ones it reads. New code includes the small headers themselves. */

#include "processor/AppearanceSettings.h"
#include "processor/BandCreativeSpec.h"
#include "processor/BandServices.h"
#include "processor/ModulationServices.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterReads.h"
#include "processor/PhaseModeServices.h"
#include "processor/RackServices.h"

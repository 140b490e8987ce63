#pragma once

#include "dsp/eq/CreativeModels.h"

/** Whether a creative filter model (1 to 35, or 60 for the drawn filter) listens to the
    band's gain knob: the gain bit of its control set. Bands whose model does not are
    designed at 0 dB and their gain is hidden in the editor. Numbers that name no model
    take no gain. */
bool creativeModelTakesGain (int model) noexcept;

/*
 * Turns stored choice numbers into fixed display texts by their position in three tables, clamping
 * each number so that a lookup stays inside its table.
 */
#include "dsp/eq/CreativeModelNames.h"

#include <algorithm>

namespace
{
    // The position is the model number, in step with modelRows in CreativeModels.cpp; a name left
    // out would shift the later ones and leave the last pointer null.
    constexpr const char* modelNames[creativeModelCount] {
        "Off",
        "Low Pass Resonant", "Low Pass Multi Resonant", "Low Pass Xpander", "Low Pass Sallen Key",
        "High Pass Resonant", "High Pass Multi Resonant", "High Pass Xpander",
        "Band Pass Resonant", "Band Pass Multi Resonant",
        "Notch Resonant", "Notch Multi Resonant",
        "Low Shelf Resonant", "Low Shelf EQ", "High Shelf Resonant", "High Shelf EQ",
        "Peak Resonant", "Peak EQ",
        "Phaser Notch Resonant", "Phaser Notch Multi Resonant",
        "Phaser Band Pass Resonant", "Phaser Band Pass Multi Resonant",
        "Phaser Tilt Resonant", "Phaser Tilt EQ", "Phaser Classic", "Phaser Extended",
        "Comb Classic", "Comb Notch Resonant", "Comb Band Pass Resonant",
        "Comb Notch Multi Resonant", "Comb Band Pass Multi Resonant",
        "Comb Tilt Resonant", "Comb Tilt EQ",
        "Tilt", "Xpander", "Gain"
    };

    // Same order as the first 15 rows of modeWeights; ladder mode 15 has no text here, so asking
    // for it gives entry 14.
    constexpr const char* xpanderModes[xpanderModeCount] {
        "LP 4-pole", "LP 3-pole", "LP 2-pole", "LP 1-pole",
        "HP 3-pole", "HP 2-pole", "HP 1-pole",
        "BP 4-pole", "BP 2-pole", "Notch 2-pole", "Phase 3-pole",
        "HP 2 + LP 1", "HP 3 + LP 1", "Notch 2 + LP 1", "Phase 3 + LP 1"
    };

    // The order follows the cases of creativeClipShape.
    constexpr const char* clipShapes[creativeClipShapeCount] { "Soft", "Hard", "Asymmetric", "Diode" };
}

const char* creativeFilterName (int model) noexcept
{
    // Has to come before the clamp, which would turn 60 into 35, "Gain".
    if (model == creativeCustomModel)
        return "Custom";
    return modelNames[std::clamp (model, 0, creativeModelCount - 1)];
}

const char* xpanderModeName (int mode) noexcept
{
    return xpanderModes[std::clamp (mode, 0, xpanderModeCount - 1)];
}

const char* creativeClipShapeName (int shape) noexcept
{
    return clipShapes[std::clamp (shape, 0, creativeClipShapeCount - 1)];
}

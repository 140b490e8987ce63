/*
 * Tests a single control bit: Tilt's 6 contains 2, Off's 0 doesn't.
 */
#include "dsp/eq/CreativeModelGain.h"

bool creativeModelTakesGain (int model) noexcept
{
    return (creativeModelControls (model) & CreativeControl::gain) != 0;
}

#pragma once

#include "processor/InputBound.h"

/** The largest sample magnitude the audio road hands back to a host, 10^10 (+200 dB over
    full scale): 80 dB above the largest input it accepts (maxInputMagnitude), so that no
    setting a user makes of real gains (a +25 dB band, the output and widener levels, a
    bay's make-up) comes near it even from an input at that limit. A larger sample can
    only come from a fault (a state that ran away somewhere on the road); it is the last
    thing between that fault and the host's mix bus and a listener's ears, and is replaced
    by silence like a NaN or an infinity. */
inline constexpr float maxOutputMagnitude = 1.0e10f;

static_assert (maxOutputMagnitude >= 1.0e4f * maxInputMagnitude, "the output bound must sit far above any accepted input");

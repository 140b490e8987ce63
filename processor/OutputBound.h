#pragma once

/** The largest sample magnitude the audio road hands back to a host, 10^4 (+80 dB over
    full scale). Real gains stay far below it: a full-scale input through the input and
    output gains, a +25 dB band and a bay's make-up is some +50 dB, and a loud song of
    stacked boosts and saturation stays under +70 dB. Anything above it is already a
    broken sound (a state that ran away somewhere on the road, or a stack of gains no
    listener keeps). It is the last thing between such a fault and the host's mix bus and
    a listener's ears: such a sample is replaced by silence like a NaN or an infinity.
    No setting of the plug-in's own is meant to reach it; the engines keep their states
    bounded at every setting, and this is only the guard behind them. */
inline constexpr float maxOutputMagnitude = 1.0e4f;

#pragma once

/** The largest sample magnitude the audio road accepts from a host, 10^6 (+120 dB over
    full scale). A host's float audio is nominally within +-1 and real signals with any
    sane headroom stay below +40 dB over full scale, so nothing that is still a signal
    comes near it; any larger finite sample is a fault upstream (a mis-scaled integer
    buffer, an exploding plug-in before this one) and is replaced by silence like a NaN
    or an infinity. Bounded like this, no band state can reach an overflow: a band's
    largest boost (+25 dB), stacked boosts, resonant and feedback paths and the
    detectors' squared levels keep every value of an accepted sample far inside the
    range of a float. */
inline constexpr float maxInputMagnitude = 1.0e6f;

/** A filter state beyond this magnitude comes from no accepted input through a stable
    filter (10^6 in, the largest gains and resonances give many orders less): it has run
    away or overflowed, and the band clears it rather than ringing on with it. */
inline constexpr double maxFilterStateMagnitude = 1.0e18;

#pragma once

/** Parameters of one block of the tonal/transient split, read by both split engines
    together with the two 513-bin gain maps (one linear gain per bin of a 1024-point
    transform at the current rate; an absent map counts as all ones). */
struct TransientSplitParams
{
    float separation = 0.5f;      // 0..1: how far above the tonal estimate a transient must rise
    float decay = 0.3f;           // 0..1: how long a transient is held (4 ms to 254 ms)
    float smoothingMs = 10.0f;    // release of the transient mask
    float transientGain = 1.0f;   // linear
    float tonalGain = 1.0f;       // linear
    bool neutral = false;         // both parts at unity whatever the gains and maps say
};

/** The record with every non-finite value replaced: separation and decay by 0, the
    smoothing time by 0 (no smoothing), the gains by 1. */
inline TransientSplitParams finiteSplitParams (const TransientSplitParams& p) noexcept
{
    auto finiteOr = [] (float v, float fallback) { return v - v == 0.0f ? v : fallback; };
    TransientSplitParams q = p;
    q.separation = finiteOr (p.separation, 0.0f);
    q.decay = finiteOr (p.decay, 0.0f);
    q.smoothingMs = finiteOr (p.smoothingMs, 0.0f);
    q.transientGain = finiteOr (p.transientGain, 1.0f);
    q.tonalGain = finiteOr (p.tonalGain, 1.0f);
    return q;
}

/*
 * Looks up a kind's latency rule and sums the results over the eight bays.
 */
#include "dsp/rack/RackLatency.h"

#include "dsp/rack/ModuleKinds.h"

int rackKindLatencySamples (int kind, double fs, const Sx1Params& sx1) noexcept
{
    const auto latency = moduleKindInfo (kind).latency;
    return latency != nullptr ? latency (fs, sx1) : 0;
}

int rackLatencySamples (const int (&bayKinds)[8], double sampleRate, bool rackZeroDelay,
                        const Sx1Params (&sx1)[8]) noexcept
{
    int total = 0;
    for (int bay = 0; bay < 8; ++bay)
    {
        const int kind = bayKinds[bay];
        if (rackZeroDelay && isLatencyKind (kind))
            continue;
        // Each bay passes its own settings, so two bays of one kind may add different delays.
        total += rackKindLatencySamples (kind, sampleRate, sx1[bay]);
    }
    return total;
}

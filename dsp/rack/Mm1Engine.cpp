#include "dsp/rack/Mm1Engine.h"

#include <algorithm>
#include <cmath>

namespace
{
    double rateRatio (double sampleRate) noexcept
    {
        return (sampleRate > 0.0 ? sampleRate : 48000.0) / 48000.0;
    }

    int roundHalfAway (double x) noexcept { return (int) std::lround (x); }
}

int mm1LookaheadSamples (double sampleRate) noexcept
{
    const double r = rateRatio (sampleRate);
    return std::max (16, roundHalfAway (256.0 * r)) + std::max (64, roundHalfAway (2048.0 * r));
}

int mm1LatencySamples (double sampleRate) noexcept
{
    const double r = rateRatio (sampleRate);
    return roundHalfAway (1200.0 * r) + roundHalfAway (12.0 * r) + mm1LookaheadSamples (sampleRate) + 512;
}

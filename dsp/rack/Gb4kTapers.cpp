#include "dsp/rack/Gb4kTapers.h"

double gb4kSideChainFilterFreq (double knob) noexcept
{
    // A hair above the knob so that a position set exactly on a step lands on that step.
    const double c = knob + 0.000001;
    std::size_t k = 0;
    for (std::size_t i = 1; i < gb4kScThresholds.size(); ++i)
        if (c >= gb4kScThresholds[i])
            k = i;
    return gb4kScFrequencies[k];
}

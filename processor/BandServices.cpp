/*
 * Answers questions about a band directly from the cached parameters, keeping no state of its own.
 * The overloads that take the processor only pick out its cache (and link set) and forward to
 * those that take the pieces, so each rule lives in one place. The time-varying test builds on the
 * shape code, which it passes to the gain test.
 */
#include "processor/BandServices.h"

#include "processor/ModulationServices.h"
#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativeModels.h"

bool bandShapeTakesGain (int shapeCode) noexcept
{
    return ! bandTypeIgnoresGain (shapeCode);
}

const char* creativeParamSuffix (int j) noexcept
{
    // An index of 20 reads entry 14 and -1 reads entry 0, so the table needs at least 15 entries.
    return creativeParamSuffixes[juce::jlimit (0, 14, j)];
}

int creativeModelIndex (const TAVIAudioProcessor& p, int band) noexcept
{
    return creativeModelIndex (p.params.bands[(size_t) band]);
}

int creativeModelIndex (const ParameterCache::Band& b) noexcept
{
    // Tested first, so a choice still set in creative[0] has no effect while custom is on.
    if (paramOn (b.custom))
        return CreativeModel::custom;
    return paramChoice (b.creative[0], 0, lastCreativeModel, 0);
}

int bandFilterCode (const TAVIAudioProcessor& p, int band) noexcept
{
    return bandFilterCode (p.params.bands[(size_t) band]);
}

int bandFilterCode (const ParameterCache::Band& b) noexcept
{
    return bandShapeCode (paramValue (b.custom), paramValue (b.creative[0]), paramValue (b.type));
}

int bandPlacement (const ParameterCache::Band& b) noexcept
{
    return paramChoice (b.place, BandPlace::left, BandPlace::side, BandPlace::stereo);
}

bool isBandTimeVarying (const TAVIAudioProcessor& p, int band) noexcept
{
    return isBandTimeVarying (p.params, p.linkSet, band);
}

bool isBandTimeVarying (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    // The band is not range-checked here: a negative one would become a huge index in the cast.
    const auto& b = params.bands[(size_t) band];
    // On a shape without gain these switches don't count, but the LFO and link tests below still
    // can.
    if ((paramOn (b.dyn) || paramOn (b.spec)) && bandShapeTakesGain (bandFilterCode (b)))
        return true;
    if (isBandLfoActive (params, links, band))
        return true;
    return isLinkTargetBand (params, links, band);
}

bool isPlacementMuted (const TAVIAudioProcessor& p, int placement) noexcept
{
    return isPlacementMuted (p.params, placement);
}

bool isPlacementMuted (const ParameterCache& params, int placement) noexcept
{
    const auto& g = params.globals;
    switch (placement)
    {
        case BandPlace::left:  return paramOn (g.leftOff);
        case BandPlace::right: return paramOn (g.rightOff);
        case BandPlace::mid:   return paramOn (g.midOff);
        case BandPlace::side:  return paramOn (g.sideOff);
        default: return false;
    }
}

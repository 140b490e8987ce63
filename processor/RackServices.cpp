#include "processor/RackServices.h"

#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"

void setRackBays (TAVIAudioProcessor& p, int count)
{
    p.parameters.state.setProperty ("rackBays", juce::jlimit (1, 8, count), nullptr);
}

int getBayKind (const TAVIAudioProcessor& p, int bay) noexcept
{
    if (bay < 0 || bay >= TAVIAudioProcessor::numBays)
        return 0;
    const int kind = truncateToInt (paramValue (p.params.bays[(size_t) bay].type));
    return kind < 0 ? 0 : juce::jmin (kind, (int) lastModuleKind);
}

int rackStageLatency (const TAVIAudioProcessor& p) noexcept
{
    return p.rack.latencySamples();
}

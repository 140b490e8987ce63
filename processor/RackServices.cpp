/*
 * Answers rack questions for callers holding the processor, the editor's services or just the
 * parameter cache; the overloads lead to one shared body per question.
 */
#include "processor/RackServices.h"

#include "processor/EditorServices.h"
#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"

namespace
{
    // Holds the 1..8 limit for both public overloads; the null argument keeps the change out of
    // undo.
    void setRackBays (juce::AudioProcessorValueTreeState& parameters, int count)
    {
        parameters.state.setProperty ("rackBays", juce::jlimit (1, 8, count), nullptr);
    }
}

void setRackBays (TAVIAudioProcessor& p, int count)
{
    setRackBays (p.parameters, count);
}

void setRackBays (const EditorServices& s, int count)
{
    setRackBays (s.parameters, count);
}

int getBayKind (const ParameterCache& params, int bay) noexcept
{
    if (bay < 0 || bay >= TAVIAudioProcessor::numBays)
        return 0;
    const int kind = truncateToInt (paramValue (params.bays[(size_t) bay].type));
    // A negative value counts as empty and one past the last kind becomes the last.
    return kind < 0 ? 0 : juce::jmin (kind, (int) lastModuleKind);
}

int getBayKind (const TAVIAudioProcessor& p, int bay) noexcept
{
    return getBayKind (p.params, bay);
}

int getBayKind (const EditorServices& s, int bay) noexcept
{
    return getBayKind (s.params, bay);
}

int rackStageLatency (const TAVIAudioProcessor& p) noexcept
{
    return p.rack.latencySamples();
}

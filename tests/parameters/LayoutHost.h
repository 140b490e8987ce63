#pragma once

#include "StubProcessor.h"
#include "parameters/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace layoutTest
{
/** A minimal processor that owns a parameter tree built from the layout, so tests read
    the parameters the way a host sees them: by index in the processor's list, with
    JUCE's ranges, snapping and defaults applied. */
class LayoutHost final : public StubProcessor
{
public:
    explicit LayoutHost (int edition)
        : state (*this, nullptr, "STATE", createParameterLayout (edition)) {}

    /** One host per edition, built on first use and kept for the test run. */
    static LayoutHost& forEdition (int edition)
    {
        static std::map<int, std::unique_ptr<LayoutHost>> hosts;
        auto& host = hosts[edition];
        if (host == nullptr)
            host = std::make_unique<LayoutHost> (edition);
        return *host;
    }

    int count() const { return getParameters().size(); }

    juce::RangedAudioParameter* at (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (getParameters()[index]);
    }

    juce::RangedAudioParameter* byId (const juce::String& id) const { return state.getParameter (id); }

    /** Index in the host's list, or -1. */
    int indexOf (const juce::String& id) const
    {
        if (auto* p = byId (id))
            return p->getParameterIndex();
        return -1;
    }


    juce::AudioProcessorValueTreeState state;
};

/** Plain default of a parameter as the host sees it (snapped to its grid). */
inline float plainDefault (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}
}

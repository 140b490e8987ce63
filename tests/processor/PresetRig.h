#pragma once

// A processor in a private application-data folder, with plain-value access to its band
// parameters: what the preset tests stand on.

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <memory>

namespace presettest
{
    struct PresetRig : ::testing::Test
    {
        TempAppData appData;   // before the processor, which reads its settings from there
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();

        juce::AudioProcessorValueTreeState& tree() { return processor->parameters; }

        juce::RangedAudioParameter* param (int band, const char* suffix)
        {
            auto* p = tree().getParameter (bandParamId (band, suffix));
            EXPECT_NE (p, nullptr) << suffix;
            return p;
        }

        void setPlain (int band, const char* suffix, float plain)
        {
            if (auto* p = param (band, suffix))
                p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        float plain (int band, const char* suffix)
        {
            auto* p = param (band, suffix);
            return p != nullptr ? p->convertFrom0to1 (p->getValue()) : -9999.0f;
        }
    };
}

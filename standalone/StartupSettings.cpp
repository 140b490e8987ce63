#include "standalone/StartupSettings.h"

namespace taviapp
{
    juce::PropertiesFile* applyMuteFixUp (juce::ApplicationProperties& properties)
    {
        auto* settings = properties.getUserSettings();
        if (settings != nullptr && ! settings->getBoolValue ("taviMuteDefaultFixed", false))
        {
            settings->removeValue ("shouldMuteInput");
            settings->setValue ("taviMuteDefaultFixed", true);
            settings->saveIfNeeded();
        }
        return settings;
    }
}

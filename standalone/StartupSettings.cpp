#include "standalone/StartupSettings.h"

namespace taviapp
{
    juce::PropertiesFile* applyMuteFixUp (juce::ApplicationProperties& properties)
    {
        auto* settings = properties.getUserSettings();

        // JUCE opens a shared-settings file beside the user's and reads missing keys from
        // it; ours names the same file, whose old values must not come back through it
        // (a removed "shouldMuteInput" would read as stored).
        if (settings != nullptr)
            settings->setFallbackPropertySet (nullptr);

        if (settings != nullptr && ! settings->getBoolValue ("taviMuteDefaultFixed", false))
        {
            settings->removeValue ("shouldMuteInput");
            settings->setValue ("taviMuteDefaultFixed", true);
            settings->saveIfNeeded();
        }
        return settings;
    }
}

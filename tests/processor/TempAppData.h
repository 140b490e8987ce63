#pragma once

#include "platform/AppDataFolder.h"

#include <juce_core/juce_core.h>
#include <unistd.h>

/** A fresh application-data folder in the temporary directory for one test, so that no
    test reads or writes the user's real settings. Removed again afterwards. */
struct TempAppData
{
    TempAppData() : folder (makeFolder()), scope (folder) {}

    ~TempAppData() { folder.deleteRecursively(); }

    juce::File folder;
    ScopedAppDataFolderOverride scope;

private:
    // Tests run in parallel processes: the name carries the process and a random part,
    // and the folder is made at once so no other test can pick the same one.
    static juce::File makeFolder()
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        for (;;)
        {
            const auto name = "tavi-appdata-" + juce::String ((int) getpid()) + "-"
                              + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
            auto candidate = temp.getChildFile (name);
            if (! candidate.exists() && candidate.createDirectory())
                return candidate;
        }
    }
};

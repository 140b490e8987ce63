#pragma once

#include "platform/AppDataFolder.h"

/** A fresh application-data folder in the temporary directory for one test, so that no
    test reads or writes the user's real settings. Removed again afterwards. */
struct TempAppData
{
    TempAppData()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("tavi-appdata", "", false)),
          scope (folder)
    {
    }

    ~TempAppData() { folder.deleteRecursively(); }

    juce::File folder;
    ScopedAppDataFolderOverride scope;
};

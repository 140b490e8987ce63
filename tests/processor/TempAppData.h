#pragma once

#include "platform/AppDataFolder.h"
#include "tests/platform/TempFolder.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

/** A fresh application-data folder in the temporary directory for one test, so that no
    test reads or writes the user's real settings. Removed again afterwards. */
struct TempAppData
{
    TempAppData()
        : folder (madeOrStop()),
          scope (folder)
    {
    }

    ~TempAppData() { folder.deleteRecursively(); }

    juce::File folder;
    ScopedAppDataFolderOverride scope;

private:
    // An empty override would mean the real folder: a test stops rather than use it.
    static juce::File madeOrStop()
    {
        auto made = testfolders::makeTempFolder ("tavi-appdata");
        if (! made.isDirectory())
        {
            std::fprintf (stderr, "no temporary application-data folder could be made\n");
            std::abort();
        }
        return made;
    }
};

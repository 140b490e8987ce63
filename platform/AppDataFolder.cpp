/*
 * Answers from two layers: an override kept behind a mutex wins while its path is not empty,
 * otherwise a platform lookup, kept in a static after its first run, decides. The scoped type
 * saves the current override, sets its own and puts the saved one back when destroyed, so nested
 * scopes must end in reverse order.
 */
#include "platform/AppDataFolder.h"

#include <mutex>

namespace
{
    std::mutex& overrideMutex()
    {
        static std::mutex m;
        return m;
    }

    juce::File& overrideFolder()
    {
        static juce::File folder;
        return folder;
    }

    // Returns a copy made under the lock; a reference would let the caller read the File while
    // another thread assigns it.
    juce::File currentOverride()
    {
        std::lock_guard<std::mutex> lock (overrideMutex());
        return overrideFolder();
    }

    // The base folder as the platform names it, looked up once per process.
    juce::File platformFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        static const juce::File folder = appDataFolderFor (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}),
                                                           juce::File::getSpecialLocation (juce::File::userHomeDirectory));
       #else
        static const juce::File folder = [] {
            const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
            return base.getFullPathName().isEmpty() ? juce::File() : base.getChildFile ("TAVI");
        }();
       #endif
        return folder;
    }
}

juce::File appDataFolderFor (const juce::String& xdgConfigHome, const juce::File& home)
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the desktop conventions say.
    if (xdgConfigHome.isNotEmpty() && juce::File::isAbsolutePath (xdgConfigHome))
        return juce::File (xdgConfigHome).getChildFile ("TAVI");

    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (".config").getChildFile ("TAVI");
}

juce::File appDataFolder()
{
    const auto forced = currentOverride();
    if (forced.getFullPathName().isNotEmpty())
        return forced;

    return platformFolder();
}

void setAppDataFolderOverride (const juce::File& folder)
{
    std::lock_guard<std::mutex> lock (overrideMutex());
    overrideFolder() = folder;
}

// The initialiser runs before the body, so previous holds the old override before it is replaced.
// Each call locks for itself, because one thread cannot lock a std::mutex twice.
ScopedAppDataFolderOverride::ScopedAppDataFolderOverride (const juce::File& folder)
    : previous (currentOverride())
{
    setAppDataFolderOverride (folder);
}

ScopedAppDataFolderOverride::~ScopedAppDataFolderOverride()
{
    setAppDataFolderOverride (previous);
}

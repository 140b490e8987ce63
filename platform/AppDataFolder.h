#pragma once

#include <juce_core/juce_core.h>

/** The per-user folder in which TAVI keeps what it shares between songs and instances:
    the appearance settings, the user presets and the custom filter library.

    On Windows this is the "TAVI" folder of the roaming application data; on Linux it is
    $XDG_CONFIG_HOME/TAVI, or ~/.config/TAVI when that variable is unset, empty or not an
    absolute path. When no base folder can be found the result is an empty File, which
    readers treat as "nothing saved" and writers as "nowhere to write". */
juce::File appDataFolder();

/** The rule behind appDataFolder() on Linux, given the value of XDG_CONFIG_HOME and the
    user's home folder, so that it can be checked without touching the environment. */
juce::File appDataFolderFor (const juce::String& xdgConfigHome, const juce::File& home);

/** Points appDataFolder() at another folder until it is cleared, so that tests work in a
    temporary folder and never read or write the real one. An empty File clears it. */
void setAppDataFolderOverride (const juce::File& folder);

/** Sets an override for its lifetime and restores the previous one afterwards. */
struct ScopedAppDataFolderOverride
{
    explicit ScopedAppDataFolderOverride (const juce::File& folder);
    ~ScopedAppDataFolderOverride();

    ScopedAppDataFolderOverride (const ScopedAppDataFolderOverride&) = delete;
    ScopedAppDataFolderOverride& operator= (const ScopedAppDataFolderOverride&) = delete;

private:
    juce::File previous;
};

#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where and how the standalone program keeps its settings file "TAVI.settings": in the
    same per-user TAVI folder as the appearance settings (appDataFolder()), as JUCE's XML
    properties file, saved 3 s after a change.

    Two programs started at once use the one file: every read and write of it takes a
    lock shared between processes, so that neither overwrites the file while the other
    writes it. */
namespace standalonesettings
{
    /** The options for juce::ApplicationProperties. The folder is the TAVI folder as an
        absolute path (JUCE's own default on Linux would be ~/.TAVI); when no folder can be
        found JUCE's default is left in place. The process lock lives for the process. */
    juce::PropertiesFile::Options fileOptions();

    /** The settings file those options name. */
    juce::File settingsFile();

    /** Where a settings file that cannot be read safely is kept: "TAVI.settings.unreadable"
        beside it. */
    juce::File unreadableCopyOf (const juce::File& settings);

    /** Before anything opens the settings file: when it holds text that JUCE's XML parser
        cannot be trusted with (stray bytes that are not UTF-8 and the like, see
        statetext::isSafeXmlFile), on which the program would hang at its start, the file
        is moved aside (replacing an older copy there) and the program starts with fresh
        settings. Returns true when it moved the file. */
    bool setAsideUnreadableFile (const juce::File& settings);
}

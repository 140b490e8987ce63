#include "platform/StandaloneSettingsFile.h"

#include "platform/AppDataFolder.h"
#include "platform/StrictText.h"

#include <map>
#include <memory>
#include <mutex>

namespace standalonesettings
{
    namespace
    {
        // One lock per settings file: the name follows the file's path, so that programs
        // sharing a file share its lock, and a test's own folder does not wait on the
        // user's program.
        juce::InterProcessLock& lockFor (const juce::File& file)
        {
            static std::mutex mutex;
            static std::map<juce::String, std::unique_ptr<juce::InterProcessLock>> locks;

            const std::lock_guard<std::mutex> guard (mutex);
            const auto path = file.getFullPathName();
            auto& lock = locks[path];
            if (lock == nullptr)
                lock = std::make_unique<juce::InterProcessLock> ("TAVI.settings-" + juce::String::toHexString (path.hashCode64()));
            return *lock;
        }
    }

    juce::PropertiesFile::Options fileOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "TAVI";
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;

        const auto folder = appDataFolder();
        if (folder.getFullPathName().isNotEmpty())
            options.folderName = folder.getFullPathName();

        options.processLock = &lockFor (options.getDefaultFile());
        return options;
    }

    juce::File settingsFile()
    {
        return fileOptions().getDefaultFile();
    }

    juce::File unreadableCopyOf (const juce::File& settings)
    {
        return settings.getSiblingFile (settings.getFileName() + ".unreadable");
    }

    bool setAsideUnreadableFile (const juce::File& settings)
    {
        // A settings file is JUCE's properties XML, a few levels deep; the limit only
        // has to keep the parser's recursion short.
        constexpr int maxNesting = 32;

        if (settings.getFullPathName().isEmpty())
            return false;

        const juce::InterProcessLock::ScopedLockType lock (lockFor (settings));
        if (! settings.existsAsFile())
            return false;

        juce::MemoryBlock bytes;
        if (! settings.loadFileAsData (bytes))
            return false;
        if (statetext::isSafeXmlFile (static_cast<const char*> (bytes.getData()), bytes.getSize(), maxNesting))
            return false;

        const auto aside = unreadableCopyOf (settings);
        aside.deleteFile();
        return settings.moveFileTo (aside);
    }
}

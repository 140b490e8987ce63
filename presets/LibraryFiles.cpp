#include "presets/LibraryFiles.h"

#include "platform/StrictText.h"

#include <algorithm>
#include <cstring>

namespace libraryfiles
{
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > maxFileBytes)
            return nullptr;

        juce::MemoryBlock bytes;
        {
            juce::FileInputStream in (file);
            if (! in.openedOk())
                return nullptr;
            // The size is checked again on what was read: the file may have grown since.
            in.readIntoMemoryBlock (bytes, maxFileBytes + 1);
        }
        if ((juce::int64) bytes.getSize() > maxFileBytes || bytes.getSize() == 0)
            return nullptr;

        const auto* text = static_cast<const char*> (bytes.getData());
        const auto textBytes = statetext::usableXmlLength (text, bytes.getSize());
        if (textBytes == 0 || ! statetext::isSafeXmlText (text, textBytes, maxXmlDepth))
            return nullptr;

        return juce::parseXML (juce::String::fromUTF8 (text, (int) textBytes));
    }

    juce::Array<juce::File> filesWithExtension (const juce::File& folder, const juce::String& extension)
    {
        juce::Array<juce::File> result;
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return result;

        // Listed by hand rather than with a wildcard: a wildcard is case-sensitive on
        // Linux, and files copied over from elsewhere may carry an upper-case extension.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto f = entry.getFile();
            if (f.getFileExtension().equalsIgnoreCase (extension))
                result.add (f);
        }

        std::sort (result.begin(), result.end(), [] (const juce::File& a, const juce::File& b)
        {
            return std::strcmp (a.getFullPathName().toRawUTF8(), b.getFullPathName().toRawUTF8()) < 0;
        });
        return result;
    }

    juce::File saveTarget (const juce::File& folder, const juce::String& legalBase, const juce::String& extension,
                           const juce::String& name,
                           const std::function<bool (const juce::File&, juce::String&)>& storedName)
    {
        if (folder.getFullPathName().isEmpty())
            return {};

        for (int variant = 1; variant <= maxNameVariants; ++variant)
        {
            const auto base = variant == 1 ? legalBase : legalBase + " (" + juce::String (variant) + ")";
            const auto candidate = folder.getChildFile (base + extension);

            if (! candidate.exists())
                return candidate;

            // Saving an item again under its own name replaces its file; a file that holds
            // another item, or that cannot be read, is never written over.
            juce::String existing;
            if (candidate.existsAsFile() && storedName (candidate, existing) && existing == name)
                return candidate;
        }
        return {};
    }
}

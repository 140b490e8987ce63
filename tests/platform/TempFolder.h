#pragma once

#include <juce_core/juce_core.h>

#include <stdlib.h>
#include <vector>

namespace testfolders
{
    /** A new, empty folder in the temporary directory, named from a prefix. Test processes
        run side by side: the system makes the folder in one step under a name no other
        process holds, so no test writes into, or deletes, another test's files. An empty
        File when the folder cannot be made. */
    inline juce::File makeTempFolder (const juce::String& prefix)
    {
        const auto pattern
            = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-XXXXXX").getFullPathName();
        std::vector<char> path (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);
        if (mkdtemp (path.data()) == nullptr)
            return {};
        return juce::File (juce::String::fromUTF8 (path.data()));
    }
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/** What the custom filter library and the user presets share: bounded reading of the
    XML files users keep (and copy around, and sometimes damage) in the application-data
    folder, and the choice of a file name that never lands on another item's file. */
namespace libraryfiles
{
    /** Files larger than this are not read: a preset or a drawn filter is a few kB. */
    constexpr juce::int64 maxFileBytes = 1 << 20;

    /** Deeper element nesting is refused before parsing; both formats are two levels deep. */
    constexpr int maxXmlDepth = 8;

    /** How many numbered variants of a name are tried before a save gives up. */
    constexpr int maxNameVariants = 1000;

    /** The document of a file, or null when it is missing, too large, nested too deeply
        or not well-formed XML. */
    std::unique_ptr<juce::XmlElement> readDocument (const juce::File& file);

    /** The plain files directly in folder whose extension (with its dot) equals the given
        one ignoring case, in byte-wise path order so that listings are reproducible. */
    juce::Array<juce::File> filesWithExtension (const juce::File& folder, const juce::String& extension);

    /** The file a save of an item named name goes to: folder / legalBase + extension when
        that is free or already holds an item of exactly that name, else the first free
        (or same-named) numbered variant "legalBase (2)", "legalBase (3)", ... storedName
        reads the item name kept in an existing file and returns false when it cannot.
        An empty File when no variant is usable. */
    juce::File saveTarget (const juce::File& folder, const juce::String& legalBase, const juce::String& extension,
                           const juce::String& name,
                           const std::function<bool (const juce::File&, juce::String&)>& storedName);
}

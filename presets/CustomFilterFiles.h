#pragma once

#include "presets/CustomFilterStore.h"

#include <vector>

/** The custom filter library: one ".tavicf" file per drawn filter in the folder
    "CustomFilters" of the application-data folder, seen by every instance. A file is an
    XML document whose root "CUSTOM" carries the custom filter element as attributes.
    Message thread only; nothing is cached. */

/** One filter of the library as a listing gives it. */
struct SavedCustomFilter
{
    juce::String name;
    CustomFilterDef definition;   // layer count 0: the drawn points, the bank and the follow flag
    bool factory = false;         // always false for the library
    juce::File file;              // the file it was read from
};

/** The library folder (not created). An empty File when there is no application-data
    folder, which reads as an empty library and refuses every save. */
juce::File customFiltersFolder();

/** Every readable library file whose filter has points, sorted by name ignoring case.
    Unreadable, damaged, oversized and deeply nested files are left out without a message;
    the rest of the folder is still listed. */
std::vector<SavedCustomFilter> listCustomFilterFiles();

/** Writes the filter under its trimmed name; false for an empty name or a failed write,
    in which case any file already there is left as it was. Saving again under the same
    name replaces that filter's file. A different filter whose file name is the same
    (names that differ only in characters a file name cannot hold, or only in case on a
    file system that ignores case) keeps its file: the save goes to the first free
    numbered name, "name (2).tavicf" and so on. */
bool saveCustomFilter (const juce::String& name, const CustomFilterDef& definition);

/** The file a save of this name would write (following the rules of saveCustomFilter),
    or an empty File when none can be had. */
juce::File customFilterSaveTarget (const juce::String& name);

/** Replaces every number of the element's layer, point and bank texts that reads as not
    finite ("nan", "inf", "1e999") by that field's default, so that it never meets the
    element reader's clamps as an infinity or a NaN. */
void replaceNonFiniteElementFields (juce::ValueTree& element);

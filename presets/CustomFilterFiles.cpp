/*
 * Keeps the custom filter library on disk as XML files and turns them into sorted entries and
 * back. A listing takes each file through readDocument and ValueTree, repairs its number texts
 * with replaceNonFiniteElementFields and lets readCustomFilterElement parse the result, so the
 * repair has to come before the parse. A save first asks customFilterSaveTarget for a file, which
 * goes by the name stored inside existing files as well as by file name. Failures surface as a
 * skipped entry, an empty File or false.
 */
#include "presets/CustomFilterFiles.h"

#include "platform/AppDataFolder.h"
#include "presets/LibraryFiles.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The attribute names must match those in the element text: with another nameKey,
    // storedFilterName would read an empty name from a saved file.
    const juce::Identifier customType { "CUSTOM" }, nameKey { "name" }, pointsKey { "pts" }, bankKey { "bank" };
    const juce::String extension { ".tavicf" };

    bool notFinite (const juce::String& text)
    {
        // Parsing the text instead of looking for "nan" or "inf" also catches overflow; text
        // without a number reads as 0 and passes as finite.
        return ! std::isfinite (text.getDoubleValue());
    }

    /** The fields of text split at sep (empty fields kept), each one read as the element
        reader reads it; non-finite ones get the default of their position. */
    juce::String withDefaults (const juce::String& text, const char* sep, std::initializer_list<const char*> defaults)
    {
        juce::StringArray fields;
        fields.addTokens (text, sep, {});
        bool changed = false;
        int index = 0;
        for (const auto* d : defaults)
        {
            // A short text is not padded, and fields beyond the defaults stay unchecked. With the
            // bank defaults, "nan:2::inf" becomes "0:2::1": the empty third field reads as 0 and
            // is kept.
            if (index < fields.size() && notFinite (fields[index]))
            {
                fields.set (index, d);
                changed = true;
            }
            ++index;
        }
        return changed ? fields.joinIntoString (sep) : text;
    }

    // Passed to saveTarget so that it can look up whose file a name belongs to. A readable
    // document without the attribute still gives true, with an empty name.
    bool storedFilterName (const juce::File& file, juce::String& name)
    {
        const auto xml = libraryfiles::readDocument (file);
        if (xml == nullptr)
            return false;
        name = xml->getStringAttribute (nameKey);
        return true;
    }
}

void replaceNonFiniteElementFields (juce::ValueTree& element)
{
    for (int i = 0; i < CustomFilterDef::maxLayers; ++i)
    {
        // Layer texts sit under "l0", "l1" and so on; a missing one is not created here.
        const juce::Identifier key ("l" + juce::String (i));
        if (element.hasProperty (key))
            element.setProperty (key, withDefaults (element[key].toString(), " ", { "0", "0", "100", "0", "1", "3" }), nullptr);
    }

    if (element.hasProperty (pointsKey))
    {
        // A point is x, the first ':', and y read from the rest.
        juce::StringArray points;
        points.addTokens (element[pointsKey].toString(), " ", {});
        for (auto& field : points)
        {
            // A field without a colon is left alone. "nan:3 1:inf" becomes "0:3 1:0".
            const int colon = field.indexOfChar (':');
            if (colon < 0)
                continue;
            const auto x = field.substring (0, colon), y = field.substring (colon + 1);
            field = (notFinite (x) ? juce::String ("0") : x) + ":" + (notFinite (y) ? juce::String ("0") : y);
        }
        element.setProperty (pointsKey, points.joinIntoString (" "), nullptr);
    }

    if (element.hasProperty (bankKey))
    {
        juce::StringArray sections;
        sections.addTokens (element[bankKey].toString(), " ", {});
        for (auto& field : sections)
            field = withDefaults (field, ":", { "0", "0", "0", "1" });
        element.setProperty (bankKey, sections.joinIntoString (" "), nullptr);
    }
}

juce::File customFiltersFolder()
{
    const auto base = appDataFolder();
    return base.getFullPathName().isEmpty() ? juce::File() : base.getChildFile ("CustomFilters");
}

std::vector<SavedCustomFilter> listCustomFilterFiles()
{
    std::vector<SavedCustomFilter> list;

    for (const auto& file : libraryfiles::filesWithExtension (customFiltersFolder(), extension))
    {
        const auto xml = libraryfiles::readDocument (file);
        if (xml == nullptr)
            continue;

        // The root's tag is not compared: any element carrying the attributes reads alike.
        auto element = juce::ValueTree::fromXml (*xml);
        if (! element.isValid())
            continue;
        replaceNonFiniteElementFields (element);

        SavedCustomFilter entry;
        entry.definition = readCustomFilterElement (element, &entry.name);
        // A file without a stored name is listed under its file name, so "Soft.tavicf" shows as
        // "Soft".
        if (entry.name.isEmpty())
            entry.name = file.getFileNameWithoutExtension();

        // Layers found in a file are dropped, so one that has layers but no points is left out by
        // the next test.
        entry.definition.layerCount = 0;
        if (entry.definition.pointCount == 0)
            continue;

        entry.file = file;
        list.push_back (std::move (entry));
    }

    // Stable over the path order, so names equal but for case keep one order run to run.
    std::stable_sort (list.begin(), list.end(), [] (const SavedCustomFilter& a, const SavedCustomFilter& b)
    {
        return a.name.compareIgnoreCase (b.name) < 0;
    });
    return list;
}

juce::File customFilterSaveTarget (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return {};
    // The legal file name can be shared by different filters ("A/B" and "AB" both give "AB"), so
    // the trimmed name goes along for comparison with the stored one.
    return libraryfiles::saveTarget (customFiltersFolder(), juce::File::createLegalFileName (trimmed), extension,
                                     trimmed, storedFilterName);
}

bool saveCustomFilter (const juce::String& name, const CustomFilterDef& definition)
{
    const auto trimmed = name.trim();
    const auto folder = customFiltersFolder();
    if (trimmed.isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    // The result is not tested: a folder that could not be made shows up as a failed write below.
    folder.createDirectory();

    const auto target = customFilterSaveTarget (trimmed);
    if (target.getFullPathName().isEmpty())
        return false;

    // The trimmed name is stored in the document, where storedFilterName finds it at the next save
    // under that name.
    const auto xml = writeCustomFilterElement (definition, trimmed, customType).createXml();
    // Written beside the target and moved over it, so a failed write keeps the old file.
    return xml != nullptr && xml->writeTo (target);
}

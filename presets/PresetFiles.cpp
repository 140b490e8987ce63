/*
 * Turns preset values into XML files in the presets folder and reads them back. Saving picks a
 * file by name, builds the document from the value map and writes it; listing walks the folder,
 * skips what it cannot read and fills an entry per preset. A drawn filter travels in the same map,
 * so addDrawnFilterKeys and drawnFilterFromKeys must agree on key layout and field order. Ordinary
 * band values are clamped while listing, whereas drawn-filter values pass through in their own
 * units and are checked when the filter is rebuilt.
 */
#include "presets/PresetFiles.h"

#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "presets/LibraryFiles.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>

namespace
{
    // Limits the base name alone: the extension and a numbered suffix such as " (2)" come on top.
    constexpr int maxNameLength = 60;
    const juce::String extension { ".tavipreset" };
    const juce::String rootTag { "TAVIPreset" };

    // Bands count from 0 in code and from 1 in keys: band 0 with rest "n" gives "b1_cdef_n", which
    // bandIndexFromParamId turns back into 0.
    juce::String cdefKey (int band, const juce::String& rest)
    {
        return "b" + juce::String (band + 1) + "_cdef_" + rest;
    }

    /** Reads the keys of one band's drawn filter; a missing or non-finite value gives the
        field's default. */
    struct DrawnFilterKeys
    {
        // Held by reference, so the map must outlive this object.
        const PresetValues& values;
        int band;

        double get (const juce::String& rest, double fallback) const
        {
            const auto it = values.find (cdefKey (band, rest));
            return it != values.end() && std::isfinite (it->second) ? (double) it->second : fallback;
        }

        /** The nearest integer (halves to the even one), held to lo..hi. */
        int getInt (const juce::String& rest, int fallback, int lo, int hi) const
        {
            const double v = get (rest, fallback);
            // The bounds are tested on the double, because converting a value outside int's range
            // is undefined. With bounds 0 and 9, 1e20 gives 9, 2.5 gives 2 and 3.5 gives 4.
            if (v <= lo) return lo;
            if (v >= hi) return hi;
            return juce::jlimit (lo, hi, (int) std::nearbyint (v));
        }

        float getHeld (const juce::String& rest, double fallback, double lo, double hi) const
        {
            return (float) juce::jlimit (lo, hi, get (rest, fallback));
        }
    };

    // Different names can share one base, such as two that differ only after the 60th character. A
    // save tells them apart by the name stored in the file.
    juce::String legalPresetBase (const juce::String& name)
    {
        return juce::File::createLegalFileName (name.trim()).substring (0, maxNameLength);
    }

    /** The name a preset file lists under, or false when it is no preset file. */
    bool listedPresetName (const juce::XmlElement& root, const juce::File& file, juce::String& name)
    {
        // Tags compare ignoring case, as the XML library's own tag test does (which also
        // asserts on a case mismatch, and so is not used on files users may have edited).
        if (! root.getTagName().equalsIgnoreCase (rootTag))
            return false;
        // Trimmed here and in presetSaveTarget, so a preset saved again under its own name
        // compares equal to what its file holds.
        name = root.getStringAttribute ("name", file.getFileNameWithoutExtension()).trim();
        if (name.isEmpty())
            name = file.getFileNameWithoutExtension();
        return true;
    }

    // An unreadable file also gives false, which makes saveTarget try the next variant instead of
    // writing over it.
    bool storedPresetName (const juce::File& file, juce::String& name)
    {
        const auto xml = libraryfiles::readDocument (file);
        return xml != nullptr && listedPresetName (*xml, file, name);
    }

    // Guards both overwriting and deleting. The file must sit directly in the folder, so one in a
    // subfolder fails, as does an empty path on either side.
    bool isInPresetFolder (const juce::File& file)
    {
        const auto folder = presetFolder();
        return folder.getFullPathName().isNotEmpty() && file.getFullPathName().isNotEmpty()
            && file.getParentDirectory() == folder && file.getFileExtension().equalsIgnoreCase (extension);
    }

    std::unique_ptr<juce::XmlElement> presetDocument (const juce::String& name, const PresetValues& values)
    {
        auto root = std::make_unique<juce::XmlElement> (rootTag);
        root->setAttribute ("version", "1");
        root->setAttribute ("name", name);
        for (const auto& [key, value] : values)
        {
            if (! std::isfinite (value))
                continue;   // a value that is not a number has no text a reader could trust
            auto* p = root->createNewChildElement ("P");
            p->setAttribute ("id", key);
            // Eight decimals are far finer than presetSameValue (1.0e-6), so rounding a value to
            // text does not by itself make it count as changed.
            p->setAttribute ("v", juce::String ((double) value, 8));
        }
        return root;
    }
}

//==============================================================================
juce::File presetFolder()
{
    const auto base = appDataFolder();
    return base.getFullPathName().isEmpty() ? juce::File() : base.getChildFile ("Presets");
}

juce::File presetFileFor (const juce::String& name)
{
    const auto folder = presetFolder();
    return folder.getFullPathName().isEmpty() ? juce::File() : folder.getChildFile (legalPresetBase (name) + extension);
}

// "b12_freq" reads 1, then 12, and returns 11. "b_freq" has no digits and "b12" no underscore, so
// both give -1; "b0_freq" reaches -1 through the subtraction, so callers need only test for a
// negative result.
int bandIndexFromParamId (const juce::String& id) noexcept
{
    auto p = id.getCharPointer();
    if (*p != 'b')
        return -1;
    ++p;

    long long value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
    {
        // The value is at most INT_MAX before this step, so ten times it plus a digit fits a long
        // long and the test below sees the true number.
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return -1;   // no band has such a number; it must not wrap into one that does
        ++p;
        ++digits;
    }

    if (digits == 0 || *p != '_')
        return -1;
    return (int) value - 1;
}

// The count key is written even for zero layers, so its presence alone marks a drawn filter.
bool holdsDrawnFilter (const PresetValues& values, int band)
{
    return values.count (cdefKey (band, "n")) != 0;
}

// Keys are added or overwritten but not removed. Start from a map without drawn-filter keys for
// this band, or an old "np" would survive a filter that has no points.
void addDrawnFilterKeys (PresetValues& values, int band, const CustomFilterDef& def)
{
    const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
    values[cdefKey (band, "n")] = (float) layers;
    for (int l = 0; l < layers; ++l)
    {
        const auto& L = def.layers[(size_t) l];
        // The position in this list is the last part of the key: q of layer 0 in band 1 is
        // "b1_cdef_0_4". Reordering it would load saved files into the wrong fields.
        const float fields[] = { (float) L.shape, L.position, L.gainShare, L.fixedGain, L.q, (float) L.slope };
        for (int f = 0; f < 6; ++f)
            values[cdefKey (band, juce::String (l) + "_" + juce::String (f))] = fields[f];
    }

    const int points = juce::jlimit (0, CustomFilterDef::maxPoints, (int) def.pointCount);
    if (points == 0)
        return;

    values[cdefKey (band, "np")] = (float) points;
    for (int i = 0; i < points; ++i)
    {
        values[cdefKey (band, "p" + juce::String (i) + "_0")] = def.points[(size_t) i].x;
        values[cdefKey (band, "p" + juce::String (i) + "_1")] = def.points[(size_t) i].y;
    }

    const int sections = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
    values[cdefKey (band, "nb")] = (float) sections;
    for (int i = 0; i < sections; ++i)
    {
        const auto& S = def.bank[(size_t) i];
        const float fields[] = { (float) S.type, S.position, S.gain, S.q };
        for (int k = 0; k < 4; ++k)
            values[cdefKey (band, "b" + juce::String (i) + "_" + juce::String (k))] = fields[k];
    }
    values[cdefKey (band, "follow")] = def.followBandGain ? 1.0f : 0.0f;
}

CustomFilterDef drawnFilterFromKeys (const PresetValues& values, int band)
{
    const DrawnFilterKeys keys { values, band };
    CustomFilterDef def;
    const CustomFilterLayer defaults;

    // Counts are clamped before they bound a loop, so an edited file cannot index past the arrays.
    // Without an "n" key the filter has no layers.
    def.layerCount = keys.getInt ("n", 0, 0, CustomFilterDef::maxLayers);
    for (int l = 0; l < def.layerCount; ++l)
    {
        const auto p = juce::String (l) + "_";
        auto& L = def.layers[(size_t) l];
        L.shape = keys.getInt (p + "0", defaults.shape, 0, 9);
        L.position = keys.getHeld (p + "1", defaults.position, -5.0, 5.0);
        L.gainShare = keys.getHeld (p + "2", defaults.gainShare, -200.0, 200.0);
        L.fixedGain = keys.getHeld (p + "3", defaults.fixedGain, -24.0, 24.0);
        L.q = keys.getHeld (p + "4", defaults.q, 0.1, 10.0);
        L.slope = keys.getInt (p + "5", defaults.slope, 0, 17);
    }

    // Points are held and sorted the way the element reader does, so a hand-edited
    // preset cannot give the curve points out of order or off the drawing area.
    def.pointCount = keys.getInt ("np", 0, 0, CustomFilterDef::maxPoints);
    for (int i = 0; i < def.pointCount; ++i)
    {
        const auto p = "p" + juce::String (i) + "_";
        def.points[(size_t) i] = { keys.getHeld (p + "0", 0.0, -10.0, 10.0), keys.getHeld (p + "1", 0.0, -30.0, 30.0) };
    }
    // Only the filled front part is sorted. Points with equal x may end up in either order.
    std::sort (def.points.begin(), def.points.begin() + def.pointCount,
               [] (const CustomFilterPoint& a, const CustomFilterPoint& b) { return a.x < b.x; });

    // The bank counts only together with points, matching the writer, which leaves out "nb" when
    // there are none.
    def.bankCount = def.pointCount == 0 ? 0 : keys.getInt ("nb", 0, 0, CustomFilterDef::maxSections);
    for (int i = 0; i < def.bankCount; ++i)
    {
        const auto p = "b" + juce::String (i) + "_";
        auto& S = def.bank[(size_t) i];
        S.type = keys.getInt (p + "0", 0, 0, 2);
        S.position = (float) keys.get (p + "1", 0.0);
        S.gain = (float) keys.get (p + "2", 0.0);
        S.q = keys.getHeld (p + "3", 1.0, 0.1, 40.0);
    }

    def.followBandGain = keys.get ("follow", 0.0) > 0.5;
    return def;
}

//==============================================================================
juce::String presetDocumentText (const juce::String& name, const PresetValues& values)
{
    return presetDocument (name, values)->toString();
}

juce::File presetSaveTarget (const juce::String& name)
{
    return libraryfiles::saveTarget (presetFolder(), legalPresetBase (name), extension, name.trim(), storedPresetName);
}

juce::File writePresetFile (const juce::String& name, const PresetValues& values, const juce::File& replacing)
{
    const auto folder = presetFolder();
    if (folder.getFullPathName().isEmpty())
        return {};
    // The folder is made at the first save; presetFolder() merely names it.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return {};

    // A replacing file keeps its file name even when the preset's name has changed. The default
    // empty File fails the folder test and so leads to presetSaveTarget.
    const auto target = isInPresetFolder (replacing) ? replacing : presetSaveTarget (name);
    if (target.getFullPathName().isEmpty())
        return {};

    // Written beside the target and moved over it, so a failed write keeps the old file.
    return presetDocument (name, values)->writeTo (target) ? target : juce::File();
}

std::vector<PresetEntry> listPresetFiles()
{
    std::vector<PresetEntry> list;

    for (const auto& file : libraryfiles::filesWithExtension (presetFolder(), extension))
    {
        const auto root = libraryfiles::readDocument (file);
        PresetEntry entry;
        if (root == nullptr || ! listedPresetName (*root, file, entry.name))
            continue;
        entry.file = file;

        for (const auto* child : root->getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("P"))
                continue;
            const auto key = child->getStringAttribute ("id");
            const int b = bandIndexFromParamId (key);
            // Elements whose id is not of the band form, or that carry no value, are dropped
            // without rejecting the rest of the preset.
            if (b < 0 || ! child->hasAttribute ("v"))
                continue;

            // A value that is not a number (or does not fit a float) takes the default,
            // which for a preset is the key being absent.
            const double read = child->getStringAttribute ("v").getDoubleValue();
            // The value is tested at both widths: 1e39 is finite as a double but too large for a
            // float.
            const float value = (float) read;
            if (! std::isfinite (read) || ! std::isfinite (value))
            {
                // Erasing matters when an id is repeated: a later unusable value also removes the
                // earlier one, as the last element decides.
                entry.values.erase (key);
                continue;
            }

            // "b3_cdef_0_1" leaves "cdef_0_1" and keeps its value, since clamping would turn a
            // layer position of -2.5 into 0. "b3_freq" leaves "freq" and is held to 0..1.
            const bool drawnFilterKey = key.fromFirstOccurrenceOf ("_", false, false).startsWith ("cdef_");
            entry.values[key] = drawnFilterKey ? value : juce::jlimit (0.0f, 1.0f, value);
        }

        list.push_back (std::move (entry));
    }

    return list;
}

bool deletePresetFile (const PresetEntry& entry)
{
    // Tested at the time of the call, as the file may have gone since it was listed; that gives
    // false, like a failed delete.
    if (entry.factory || ! isInPresetFolder (entry.file) || ! entry.file.existsAsFile())
        return false;
    return entry.file.deleteFile();
}

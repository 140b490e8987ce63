#pragma once

#include "dsp/eq/CustomFilterDef.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <map>
#include <vector>

/** Presets: a setting of the equaliser bands (which bands are in use, every band value
    that differs from its default, and the drawn filter of each band that uses one), held
    in memory as a PresetEntry, saved by the user as ".tavipreset" files in the folder
    "Presets" of the application-data folder, and put back onto the parameters as host
    gestures (processor/PresetApply.h). Global and rack bay parameters are never part of
    a preset. Message thread only. */

/** Orders keys by the bytes of their UTF-8 text, so "b10_freq" sorts before "b1_freq"
    ('0' precedes '_'), the order the files list their values in. */
struct PresetKeyLess
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

/** Band parameter IDs mapped to normalised values 0..1, and the "b<N>_cdef_..." keys of
    the bands' drawn filters in the definition's own units. */
using PresetValues = std::map<juce::String, float, PresetKeyLess>;

struct PresetEntry
{
    juce::String name;
    juce::String category;     // empty for user presets and uncategorised factory ones
    bool factory = false;
    PresetValues values;
    juce::File file;           // the file a user preset was read from; empty otherwise
};

/** The presets folder (not created); an empty File when there is no application-data
    folder. */
juce::File presetFolder();

/** The file named after the preset: the trimmed name made a legal file name, cut to 60
    characters, plus ".tavipreset", in presetFolder(). */
juce::File presetFileFor (const juce::String& name);

/** The 0-based band of an ID "b<digits>_...": the digits' value minus 1. -1 when the ID
    has no such form or the digits do not fit an int. */
int bandIndexFromParamId (const juce::String& id) noexcept;

/** Two normalised values closer than this count as the same: a preset holds only the
    values that differ from their defaults, and applying one moves only those that differ. */
inline constexpr float presetSameValue = 1.0e-6f;

// --- A band's drawn filter as preset keys ----------------------------------------------
/** Adds the "b<N>_cdef_..." keys of the band's drawn filter: the layer count and layers,
    and, when it has drawn points, the points, the fitted bank and the follow flag. */
void addDrawnFilterKeys (PresetValues& values, int band, const CustomFilterDef& def);

/** Whether the values hold a drawn filter for the band (its "b<N>_cdef_n" key). */
bool holdsDrawnFilter (const PresetValues& values, int band);

/** The band's drawn filter read back from its keys: a missing or non-finite value gives
    the field's default, counts and values are held to their bounds and the points are
    sorted, so a hand-edited preset cannot give a filter the editor could not draw. */
CustomFilterDef drawnFilterFromKeys (const PresetValues& values, int band);

// --- The files --------------------------------------------------------------------------
/** The document of a preset file as text: XML declaration, root "TAVIPreset" with
    "version" and "name", one "P" per value in key order, CR LF line ends. */
juce::String presetDocumentText (const juce::String& name, const PresetValues& values);

/** The file a save of this name goes to: presetFileFor(name) when it is free or holds a
    preset of exactly this name, else the first numbered variant "name (2)" ... that is.
    An empty File when none can be had. */
juce::File presetSaveTarget (const juce::String& name);

/** Writes the preset and returns the file written, or an empty File on failure (the file
    that was there is then left as it was). With a replacing file (the one an entry was
    read from, inside the presets folder) the save goes over that file; otherwise to
    presetSaveTarget(name), so that it never replaces a different preset. */
juce::File writePresetFile (const juce::String& name, const PresetValues& values, const juce::File& replacing = {});

/** Every readable ".tavipreset" file directly in the presets folder (extension matched
    ignoring case), in path order, as user entries with their files. Damaged, oversized
    and deeply nested files and files of another root are skipped; the rest still list. */
std::vector<PresetEntry> listPresetFiles();

/** Deletes the file the entry was read from, and nothing else: false for factory entries,
    entries without a file, and files outside the presets folder. */
bool deletePresetFile (const PresetEntry& entry);

#pragma once

#include "presets/PresetFiles.h"

#include <utility>
#include <vector>

/** The factory presets: band setups for common mixing tasks, grouped in categories,
    built once per process from the table in presets/FactoryPresetTable.inc and turned
    into PresetEntry records (holding only values that differ from the defaults) for the
    preset menu. They touch band parameters only. */

/** (band parameter suffix, value in the parameter's own units) */
using BandValue = std::pair<juce::String, float>;

struct FactoryBandEntry
{
    int type = 0;              // the band's "type" choice, 0 Bell .. 9 All pass
    float frequency = 1000.0f; // Hz
    float gain = 0.0f;         // dB
    float q = 1.0f;
    int slope = 1;             // the band's "slope" choice index; cuts only, 1 for the rest
    int place = 2;             // the band's "place" choice, 2 Stereo
    std::vector<BandValue> extras;
};

struct FactoryPreset
{
    juce::String category;     // empty for a preset shown outside the categories
    juce::String name;
    std::vector<FactoryBandEntry> bands;   // entry 0 sets band 1
};

/** The table, built on the first call (thread-safe) and never changed afterwards. */
const std::vector<FactoryPreset>& buildFactoryPresets();

/** The band's dynamics on with automatic threshold, and optionally its spectral mode. */
std::vector<BandValue> dynamicBandValues (float range, float attack, float release, bool withSpectral);

/** The band's LFO on, moving its frequency. */
std::vector<BandValue> lfoBandValues (int shape, int division, float depth);

/** One row of the checked-in table, as text. */
struct FactoryPresetRow
{
    const char* category;
    const char* name;
    const char* bands;
};

/** The rows of presets/FactoryPresetTable.inc, in table order. */
const std::vector<FactoryPresetRow>& factoryPresetRows();

/** Reads one row's band text (the notation is described at the top of the table).
    False, with a reason, for text the notation does not allow. */
bool parseFactoryBands (const juce::String& text, std::vector<FactoryBandEntry>& bands, juce::String& error);

/** Fills a PresetEntry from band values: each value snapped to its parameter's range
    and kept only when it differs from the parameter's default. */
struct FactoryEntryWriter
{
    juce::AudioProcessorValueTreeState& tree;
    PresetEntry& entry;

    /** Band 0..99; a suffix no parameter has is ignored. */
    void setBandParameter (int band, const juce::String& suffix, float value);
};

/** The preset menu's entry for a record: name, category, the factory flag, and per band
    "used", "freq", "gain", "q", "type", "slope" (cuts only), "place" and the extras. */
PresetEntry makeFactoryPresetEntry (juce::AudioProcessorValueTreeState& tree, const FactoryPreset& preset);

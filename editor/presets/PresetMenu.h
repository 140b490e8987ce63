#pragma once

#include "presets/PresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The preset box's work: its menu of factory and user presets, naming and saving the
    bands under a new name, deleting the current user preset, showing the presets folder,
    applying a preset, the current preset (kept in the state's "preset" property as
    "F:" or "U:" and the name) and the " *" mark while the bands differ from it. The box
    and its name field belong to the header; this part fills and reads them.
    Message thread only. */
class PresetMenu
{
public:
    struct Services
    {
        juce::AudioProcessorValueTreeState& parameters;
        juce::ComboBox& presetBox;
        juce::TextEditor& presetNameField;
        /** Applying a preset drops the display's selection and picks. */
        std::function<void()> clearSelection;
    };

    explicit PresetMenu (Services);
    ~PresetMenu();

    /** The preset start-up: the current preset from the state's "preset" property, the
        lists read, the name dropped when it has no entry, the label shown. */
    void restoreCurrentPreset();
    /** Reads the factory table and the presets folder and fills the box's menu. */
    void rebuildPresetMenu();
    /** The current preset's entry (name equal byte for byte, in the list of its kind). */
    const PresetEntry* findCurrentPreset() const;
    /** The box shows the current preset's name, with " *" when the bands differ from it. */
    void updatePresetLabel (bool force);
    void onPresetMenuResult (int itemId);
    void beginPresetNaming();
    /** Closes the name field; with commit, saves the bands under the typed name. */
    void savePreset (bool commit);
    void applyPreset (const PresetEntry& entry);
    /** The frame tick: a rebuild when the lists are stale, otherwise every eighth frame the
        label check. Nothing while the name field is open. */
    void presetTick (int frameCounter);
    /** The name field over the box while naming. */
    void placeNameField();

    const juce::String& currentPresetName() const noexcept { return currentName; }
    bool currentPresetIsFactory() const noexcept { return currentIsFactory; }
    bool isNaming() const noexcept { return presetNaming; }
    /** Table order, and sorted by name ignoring case. */
    const std::vector<PresetEntry>& factoryPresets() const noexcept { return factory; }
    const std::vector<PresetEntry>& userPresets() const noexcept { return user; }
    /** The last file manager started to show the folder (Linux), or null. */
    juce::ChildProcess* fileManagerProcess() const noexcept { return fileManager.get(); }

    /** Shows a folder in the desktop's file manager ("Open preset folder"); tests put
        their own in. */
    std::function<void (const juce::File&)> openFolderInFileManager;

private:
    Services services;
    std::vector<PresetEntry> factory, user;
    juce::String currentName;
    bool currentIsFactory = false, presetNaming = false;
    bool listsDirty = false;   // the next frame rebuilds the lists and the label
    std::unique_ptr<juce::ChildProcess> fileManager;

    JUCE_DECLARE_NON_COPYABLE (PresetMenu)
};

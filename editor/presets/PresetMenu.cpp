// The preset box in the editor's header: its menu of factory and user presets, naming
// and saving, deleting, applying, the current preset and its changed mark.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/PresetApply.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>

namespace
{
    constexpr int saveItem = 1, deleteItem = 2, openFolderItem = 3;
    constexpr int factoryBase = 100, userBase = 1000;
    // Disabled rows have ids no handler acts on.
    constexpr int yourPresetsRow = 9001, noneSavedRow = 9002, factoryRow = 9003;

    constexpr float labelTolerance = 2.0e-5f;   // normalised
    constexpr int maxNameLength = 40;

    const juce::Identifier presetProperty { "preset" };

    juce::PopupMenu::Item menuItem (int id, const juce::String& text, bool ticked = false)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isTicked = ticked;
        return item;
    }

    juce::PopupMenu::Item disabledRow (int id, const juce::String& text)
    {
        auto item = menuItem (id, text);
        item.isEnabled = false;
        return item;
    }

    /** Upper-case folding, then code points: the order the user list is shown in. */
    bool nameBefore (const PresetEntry& a, const PresetEntry& b)
    {
        return a.name.toUpperCase().compare (b.name.toUpperCase()) < 0;
    }

    /** Hands the folder to the desktop's file manager. On Linux the path goes to xdg-open
        as one argument, never through a shell, so no character of it is ever run. */
    void showFolderInFileManager (const juce::File& folder, std::unique_ptr<juce::ChildProcess>& process)
    {
       #if JUCE_LINUX || JUCE_BSD
        if (process != nullptr)
            process->isRunning();   // collects the previous one if it has finished
        process = std::make_unique<juce::ChildProcess>();
        if (! process->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
            process.reset();
       #else
        juce::ignoreUnused (process);
        folder.startAsProcess();
       #endif
    }

    bool sameBands (const PresetValues& snapshot, const PresetValues& stored)
    {
        if (snapshot.size() != stored.size())
            return false;
        for (const auto& [key, value] : snapshot)
        {
            const auto it = stored.find (key);
            if (it == stored.end() || ! (std::abs (it->second - value) <= labelTolerance))
                return false;
        }
        return true;
    }
}

void TAVIAudioProcessorEditor::restoreCurrentPreset()
{
    const auto text = processor.parameters.state.getProperty (presetProperty, juce::String()).toString();
    currentPresetIsFactory = text.startsWith ("F:");
    currentPresetName = text.length() > 2 ? text.substring (2) : juce::String();
    presetListsDirty = false;
    rebuildPresetMenu();
    if (findCurrentPreset() == nullptr)
        currentPresetName.clear();
    updatePresetLabel (false);
}

void TAVIAudioProcessorEditor::rebuildPresetMenu()
{
    factoryPresets.clear();
    for (const auto& record : buildFactoryPresets())
        factoryPresets.push_back (makeFactoryPresetEntry (processor.parameters, record));
    userPresets = listPresetFiles();
    std::stable_sort (userPresets.begin(), userPresets.end(), nameBefore);

    presetBox.clear (juce::dontSendNotification);
    auto& menu = *presetBox.getRootMenu();
    menu.addItem (menuItem (saveItem, "Save preset..."));
    if (const auto* current = findCurrentPreset(); current != nullptr && ! current->factory)
        menu.addItem (menuItem (deleteItem, "Delete \"" + current->name + "\""));
    menu.addItem (menuItem (openFolderItem, "Open preset folder"));
    menu.addSeparator();

    menu.addItem (disabledRow (yourPresetsRow, "YOUR PRESETS"));
    if (userPresets.empty())
        menu.addItem (disabledRow (noneSavedRow, "(none saved yet)"));
    for (size_t i = 0; i < userPresets.size(); ++i)
        menu.addItem (menuItem (userBase + (int) i, userPresets[i].name,
                                ! currentPresetIsFactory && userPresets[i].name == currentPresetName));
    menu.addSeparator();

    menu.addItem (disabledRow (factoryRow, "FACTORY"));
    juce::StringArray categories;
    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto& entry = factoryPresets[i];
        if (entry.category.isEmpty())
            menu.addItem (menuItem (factoryBase + (int) i, entry.name, currentPresetIsFactory && entry.name == currentPresetName));
        else
            categories.addIfNotAlreadyThere (entry.category);
    }
    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        for (size_t i = 0; i < factoryPresets.size(); ++i)
            if (factoryPresets[i].category == category)
                sub.addItem (menuItem (factoryBase + (int) i, factoryPresets[i].name,
                                       currentPresetIsFactory && factoryPresets[i].name == currentPresetName));
        menu.addSubMenu (category, sub, true);
    }
}

const PresetEntry* TAVIAudioProcessorEditor::findCurrentPreset() const
{
    if (currentPresetName.isEmpty())
        return nullptr;
    for (const auto& entry : currentPresetIsFactory ? factoryPresets : userPresets)
        if (entry.name == currentPresetName)
            return &entry;
    return nullptr;
}

void TAVIAudioProcessorEditor::updatePresetLabel (bool force)
{
    juce::String text ("Presets");
    if (currentPresetName.isNotEmpty())
    {
        text = currentPresetName;
        if (const auto* entry = findCurrentPreset())
            if (! sameBands (writePresetBands (processor.parameters), entry->values))
                text << " *";
    }
    if (force || text != presetBox.getText())
        presetBox.setText (text, juce::dontSendNotification);
}

void TAVIAudioProcessorEditor::onPresetMenuResult (int item)
{
    if (item == 0)
        return;

    if (item == saveItem)
    {
        beginPresetNaming();
    }
    else if (item == deleteItem)
    {
        const auto* current = findCurrentPreset();
        if (current != nullptr && ! current->factory && deletePresetFile (*current))
        {
            currentPresetName.clear();
            processor.parameters.state.removeProperty (presetProperty, nullptr);
            presetListsDirty = true;
        }
    }
    else if (item == openFolderItem)
    {
        // The folder itself is shown; nothing inside it is ever run.
        const auto folder = presetFolder();
        if (folder.getFullPathName().isNotEmpty())
        {
            folder.createDirectory();
            if (folder.isDirectory())
            {
                if (openFolderInFileManager)
                    openFolderInFileManager (folder);
                else
                    showFolderInFileManager (folder, fileManagerProcess);
            }
        }
    }
    else if (item >= userBase && item - userBase < (int) userPresets.size())
    {
        const auto entry = userPresets[(size_t) (item - userBase)];
        applyPreset (entry);
    }
    else if (item >= factoryBase && item < userBase && item - factoryBase < (int) factoryPresets.size())
    {
        const auto entry = factoryPresets[(size_t) (item - factoryBase)];
        applyPreset (entry);
    }
    updatePresetLabel (true);
}

void TAVIAudioProcessorEditor::beginPresetNaming()
{
    presetNaming = true;
    const auto* current = findCurrentPreset();
    presetNameField.setText (current != nullptr && ! current->factory ? current->name : juce::String(), false);
    const auto r = presetBox.getBounds();
    presetNameField.setBounds (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 8));
    presetNameField.setVisible (true);
    presetBox.setVisible (false);
    if (presetNameField.isShowing())
        presetNameField.grabKeyboardFocus();
    presetNameField.selectAll();
}

void TAVIAudioProcessorEditor::savePreset (bool commit)
{
    if (! presetNaming)
        return;
    presetNaming = false;
    const auto typed = presetNameField.getText().removeCharacters ("\r\n\t").trim().substring (0, maxNameLength).trim();
    presetNameField.setVisible (false);
    presetBox.setVisible (true);

    if (commit && typed.isNotEmpty())
    {
        // Saving under the current user preset's own name (in any case) replaces it.
        const auto* current = findCurrentPreset();
        const bool replacesCurrent = current != nullptr && ! current->factory && current->name.equalsIgnoreCase (typed);
        juce::StringArray inUse;
        for (const auto& entry : factoryPresets)
            inUse.add (entry.name);
        for (const auto& entry : userPresets)
            if (! (replacesCurrent && entry.name == current->name))
                inUse.add (entry.name);

        auto unique = typed;
        for (int n = 2; inUse.contains (unique, true); ++n)
            unique = typed + " " + juce::String (n);

        const auto written = writePresetFile (unique, writePresetBands (processor.parameters),
                                              replacesCurrent ? current->file : juce::File());
        if (written.getFullPathName().isNotEmpty())
        {
            currentPresetName = unique;
            currentPresetIsFactory = false;
            processor.parameters.state.setProperty (presetProperty, "U:" + unique, nullptr);
            rebuildPresetMenu();
        }
    }
    updatePresetLabel (true);
}

void TAVIAudioProcessorEditor::applyPreset (const PresetEntry& entry)
{
    applyPresetValues (processor.parameters, entry);
    currentPresetName = entry.name;
    currentPresetIsFactory = entry.factory;
    processor.parameters.state.setProperty (presetProperty, (entry.factory ? "F:" : "U:") + entry.name, nullptr);
    clearDisplaySelection();
    presetListsDirty = true;
}

void TAVIAudioProcessorEditor::presetTick()
{
    if (presetNaming)
        return;
    if (presetListsDirty)
    {
        presetListsDirty = false;
        rebuildPresetMenu();
        updatePresetLabel (true);
    }
    else if (currentPresetName.isNotEmpty() && frameCounter % 8 == 3)
    {
        updatePresetLabel (false);
    }
}

// The preset box in the editor's header: its menu of factory and user presets, naming
// and saving, deleting, applying, the current preset and its changed mark.

#include "editor/presets/PresetMenu.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/EditorServices.h"
#include "processor/PresetApply.h"

#include <algorithm>

namespace
{
    // A preset row's id is its base plus its index in the list: user entry 3 gets 1003 and factory
    // entry 5 gets 105. Factory ids have to stay below userBase for the choice to be told apart,
    // which leaves space for 900 of them.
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

    // Equal sizes plus every key found means both hold the same keys. The test is written as a
    // negated "<=" so that a NaN on either side counts as a difference.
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

PresetMenu::PresetMenu (Services s) : services (std::move (s))
{
    services.presetNameField.onReturnKey = [this] { savePreset (true); };
    services.presetNameField.onEscapeKey = [this] { savePreset (false); };
    // Only Return commits; Escape and losing the focus close the field without saving.
    services.presetNameField.onFocusLost = [this] { savePreset (false); };
}

PresetMenu::~PresetMenu()
{
    // The name field is the header's and may outlive this part: it must not call back into it.
    services.presetNameField.onReturnKey = nullptr;
    services.presetNameField.onEscapeKey = nullptr;
    services.presetNameField.onFocusLost = nullptr;
}

void PresetMenu::restoreCurrentPreset()
{
    const auto text = services.parameters.state.getProperty (presetProperty, juce::String()).toString();
    // "U:Warm" gives the name "Warm" as a user preset, and a text of two characters or fewer gives
    // no name. The kind has to be set before the rebuild, since the ticks and the Delete row
    // depend on it.
    currentIsFactory = text.startsWith ("F:");
    currentName = text.length() > 2 ? text.substring (2) : juce::String();
    listsDirty = false;
    rebuildPresetMenu();
    // The search needs the lists just read. Only the name held here is dropped; the state's
    // property is left as it was.
    if (findCurrentPreset() == nullptr)
        currentName.clear();
    updatePresetLabel (false);
}

// Clears and refills both vectors, so a pointer from findCurrentPreset() must not be kept across
// this call. The menu is refilled with them because its ids are indices into them.
void PresetMenu::rebuildPresetMenu()
{
    factory.clear();
    for (const auto& record : buildFactoryPresets())
        factory.push_back (makeFactoryPresetEntry (services.parameters, record));
    user = listPresetFiles();
    // Stable, so names that differ only in case keep the order in which they were listed.
    std::stable_sort (user.begin(), user.end(), nameBefore);

    services.presetBox.clear (juce::dontSendNotification);
    // Rows go into the box's root menu directly, which allows submenus and rows with their own
    // ticks.
    auto& menu = *services.presetBox.getRootMenu();
    menu.addItem (menuItem (saveItem, "Save preset..."));
    // The Delete row exists only while the current preset is a user preset with an entry in the
    // list.
    if (const auto* current = findCurrentPreset(); current != nullptr && ! current->factory)
        menu.addItem (menuItem (deleteItem, "Delete \"" + current->name + "\""));
    menu.addItem (menuItem (openFolderItem, "Open preset folder"));
    menu.addSeparator();

    menu.addItem (disabledRow (yourPresetsRow, "YOUR PRESETS"));
    if (user.empty())
        menu.addItem (disabledRow (noneSavedRow, "(none saved yet)"));
    for (size_t i = 0; i < user.size(); ++i)
        menu.addItem (menuItem (userBase + (int) i, user[i].name,
                                ! currentIsFactory && user[i].name == currentName));
    menu.addSeparator();

    menu.addItem (disabledRow (factoryRow, "FACTORY"));
    juce::StringArray categories;
    // Entries without a category become rows here; for the others only the category is noted, so
    // the submenus come in order of first appearance.
    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto& entry = factory[i];
        if (entry.category.isEmpty())
            menu.addItem (menuItem (factoryBase + (int) i, entry.name, currentIsFactory && entry.name == currentName));
        else
            categories.addIfNotAlreadyThere (entry.category);
    }
    for (const auto& category : categories)
    {
        juce::PopupMenu sub;
        // The index runs over the whole factory list, not over the category, so entry 6 has id 106
        // in whichever submenu it lands.
        for (size_t i = 0; i < factory.size(); ++i)
            if (factory[i].category == category)
                sub.addItem (menuItem (factoryBase + (int) i, factory[i].name,
                                       currentIsFactory && factory[i].name == currentName));
        menu.addSubMenu (category, sub, true);
    }
}

// Points into one of the two lists, so it holds only until the next rebuild. Null when there is no
// name or no entry carries it.
const PresetEntry* PresetMenu::findCurrentPreset() const
{
    if (currentName.isEmpty())
        return nullptr;
    for (const auto& entry : currentIsFactory ? factory : user)
        if (entry.name == currentName)
            return &entry;
    return nullptr;
}

void PresetMenu::updatePresetLabel (bool force)
{
    juce::String text ("Presets");
    if (currentName.isNotEmpty())
    {
        text = currentName;
        // A name without an entry has nothing to be compared with and is shown without the mark.
        if (const auto* entry = findCurrentPreset())
            if (! sameBands (writePresetBands (services.parameters), entry->values))
                text << " *";
    }
    // Without force the box is touched only when its text would change, so the regular check costs
    // no needless update.
    if (force || text != services.presetBox.getText())
        services.presetBox.setText (text, juce::dontSendNotification);
}

void PresetMenu::onPresetMenuResult (int item)
{
    // A popup menu gives 0 when it is dismissed without a choice.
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
            // Reached only when the deletion succeeded. The bands keep their values; only the link
            // to the preset goes, and the next tick takes the entry out of the list and menu.
            currentName.clear();
            services.parameters.state.removeProperty (presetProperty, nullptr);
            listsDirty = true;
        }
    }
    else if (item == openFolderItem)
    {
        // The folder itself is shown; nothing inside it is ever run.
        const auto folder = presetFolder();
        if (folder.getFullPathName().isNotEmpty())
        {
            // Created first, so there is a folder to show even before anything has been saved.
            folder.createDirectory();
            if (folder.isDirectory())
            {
                if (openFolderInFileManager)
                    openFolderInFileManager (folder);
                else
                    showFolderInFileManager (folder, fileManager);
            }
        }
    }
    else if (item >= userBase && item - userBase < (int) user.size())
    {
        // A copy, so the entry stays valid whatever happens to the list while it is applied.
        const auto entry = user[(size_t) (item - userBase)];
        applyPreset (entry);
    }
    else if (item >= factoryBase && item < userBase && item - factoryBase < (int) factory.size())
    {
        const auto entry = factory[(size_t) (item - factoryBase)];
        applyPreset (entry);
    }
    updatePresetLabel (true);
}

void PresetMenu::beginPresetNaming()
{
    presetNaming = true;
    const auto* current = findCurrentPreset();
    // A user preset's name is filled in, so pressing Return at once replaces it. After a factory
    // preset or none the field starts empty, and an empty name saves nothing.
    services.presetNameField.setText (current != nullptr && ! current->factory ? current->name : juce::String(), false);
    const auto r = services.presetBox.getBounds();
    services.presetNameField.setBounds (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 8));
    services.presetNameField.setVisible (true);
    services.presetBox.setVisible (false);
    if (services.presetNameField.isShowing())
        services.presetNameField.grabKeyboardFocus();
    services.presetNameField.selectAll();
}

void PresetMenu::savePreset (bool commit)
{
    if (! presetNaming)
        return;
    // Cleared before the field is hidden: hiding it can take its focus away and call this method
    // again, which then returns at the check above.
    presetNaming = false;
    // Trimmed again after the cut, which can leave a space at the end.
    const auto typed = services.presetNameField.getText().removeCharacters ("\r\n\t").trim().substring (0, maxNameLength).trim();
    services.presetNameField.setVisible (false);
    services.presetBox.setVisible (true);

    if (commit && typed.isNotEmpty())
    {
        // Saving under the current user preset's own name (in any case) replaces it.
        const auto* current = findCurrentPreset();
        const bool replacesCurrent = current != nullptr && ! current->factory && current->name.equalsIgnoreCase (typed);
        // Names of both kinds count as taken, except that of the preset being replaced.
        juce::StringArray inUse;
        for (const auto& entry : factory)
            inUse.add (entry.name);
        for (const auto& entry : user)
            if (! (replacesCurrent && entry.name == current->name))
                inUse.add (entry.name);

        auto unique = typed;
        // With "Warm" and "warm 2" in use, a typed "Warm" becomes "Warm 3", as case is ignored.
        for (int n = 2; inUse.contains (unique, true); ++n)
            unique = typed + " " + juce::String (n);

        // Uses current before the rebuild below, which would leave that pointer dangling.
        const auto written = writePresetFile (unique, writePresetBands (services.parameters),
                                              replacesCurrent ? current->file : juce::File());
        // An empty path means nothing was written, and the current preset then stays as it was.
        if (written.getFullPathName().isNotEmpty())
        {
            currentName = unique;
            currentIsFactory = false;
            services.parameters.state.setProperty (presetProperty, "U:" + unique, nullptr);
            // Rebuilt at once rather than on the next tick, so the label update below finds the
            // new entry.
            rebuildPresetMenu();
        }
    }
    updatePresetLabel (true);
}

void PresetMenu::applyPreset (const PresetEntry& entry)
{
    applyPresetValues (services.parameters, entry);
    currentName = entry.name;
    currentIsFactory = entry.factory;
    services.parameters.state.setProperty (presetProperty, (entry.factory ? "F:" : "U:") + entry.name, nullptr);
    if (services.clearSelection)
        services.clearSelection();
    // The ticks and the Delete row follow the current preset, so the menu is stale now. Rebuilding
    // here could destroy the entry the caller passed by reference; the next tick does it instead.
    listsDirty = true;
}

void PresetMenu::presetTick (int frameCounter)
{
    // A pending rebuild is kept, not lost: listsDirty stays set until the field has closed.
    if (presetNaming)
        return;
    if (listsDirty)
    {
        listsDirty = false;
        rebuildPresetMenu();
        updatePresetLabel (true);
    }
    else if (currentName.isNotEmpty() && frameCounter % 8 == 3)
    {
        // Runs on frames 3, 11, 19 and so on, to pick up bands changed since the last check.
        updatePresetLabel (false);
    }
}

void PresetMenu::placeNameField()
{
    if (presetNaming)
    {
        // The same inset of 4 pixels a side as in beginPresetNaming(), for when the box moves
        // while the field is open. A box narrower than 8 pixels gives width 0, not a negative one.
        const auto r = services.presetBox.getBounds();
        services.presetNameField.setBounds (r.getX() + 4, r.getY() + 4, juce::jmax (0, r.getWidth() - 8), juce::jmax (0, r.getHeight() - 8));
    }
}

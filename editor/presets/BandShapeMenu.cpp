// The band shape menu and the meaning of its ids.

#include "editor/presets/BandShapeMenu.h"

#include "dsp/eq/CreativeModelNames.h"
#include "dsp/eq/CreativeModels.h"

// Fills the band shape popup and turns a picked item id back into the shape, model or drawing it
// stands for. build stores the library listing and fills the menu from that same vector, so a
// saved item's id is its position there. choice resolves ids against the stored listing without
// reading the library again, which means build has to run first for saved ids to find a drawing.
juce::String creativeModelCategory (int model)
{
    if (model <= 4)  return "Low Pass";
    if (model <= 7)  return "High Pass";
    if (model <= 9)  return "Band Pass";
    if (model <= 11) return "Notch";
    if (model <= 15) return "Shelf";
    if (model <= 17) return "Peak";
    if (model <= 25) return "Phaser";
    if (model <= 32) return "Comb / Flanger";
    return "Other";
}

juce::String savedFilterHeader (const SavedCustomFilter& entry)
{
    return entry.factory ? "FACTORY" : "MY FILTERS";
}

void fillBandShapeMenu (juce::PopupMenu& menu, const std::vector<SavedCustomFilter>& saved)
{
    using namespace bandshapemenu;
    const char* basic[] = { "Bell", "Low shelf", "High shelf", "Low cut", "High cut",
                            "Notch", "Band pass", "Tilt shelf", "Flat tilt", "All pass" };
    for (int i = 0; i < 10; ++i)
        menu.addItem (basicFirstId + i, basic[i]);

    // Categories in the order the models first name them.
    juce::StringArray categories;
    // Model 0 is left out here and in the loop below, so it gets neither a category nor an item.
    for (int m = 1; m < creativeModelCount; ++m)
        categories.addIfNotAlreadyThere (creativeModelCategory (m));
    juce::PopupMenu advanced;
    for (const auto& category : categories)
    {
        juce::PopupMenu models;
        for (int m = 1; m < creativeModelCount; ++m)
            if (creativeModelCategory (m) == category)
                models.addItem (creativeBaseId + m, creativeFilterName (m));
        advanced.addSubMenu (category, models);
    }
    menu.addSeparator();
    menu.addSubMenu ("Advanced", advanced);

    juce::PopupMenu custom;
    custom.addItem (newCustomId, "New custom filter...");
    if (! saved.empty())
        custom.addSeparator();
    for (size_t k = 0; k < saved.size(); ++k)
    {
        // A header goes in wherever the factory flag changes, so the listing has to arrive grouped
        // for each header to show once. Testing k == 0 first keeps saved[k - 1] in range.
        if (k == 0 || saved[k].factory != saved[k - 1].factory)
            custom.addSectionHeader (savedFilterHeader (saved[k]));
        custom.addItem (savedBaseId + (int) k, saved[k].name);
    }
    menu.addSubMenu ("Custom", custom);
}

void BandShapeMenu::build (juce::ComboBox& box)
{
    // Clearing silently keeps a mere rebuild from reaching the box's listeners as a user's choice.
    box.clear (juce::dontSendNotification);
    saved = listCustomFilterFiles();
    fillBandShapeMenu (*box.getRootMenu(), saved);
}

BandShapeMenu::Choice BandShapeMenu::choice (int id) const
{
    using namespace bandshapemenu;
    Choice c;
    if (id <= 0)
        return c;
    // The bases are tested from the highest down, as each test is only a lower bound: 5002 gives
    // saved entry 2, 1007 creative model 7, and 3 basic code 2.
    if (id >= savedBaseId)
    {
        c.kind = Choice::saved;
        c.value = id - savedBaseId;
        // The pointer aims into the member listing, so it is good only until the next build
        // replaces that vector.
        if ((size_t) c.value < saved.size())
            c.drawing = &saved[(size_t) c.value];
    }
    else if (id == newCustomId)
        c.kind = Choice::newCustom;
    else if (id >= creativeBaseId)
    {
        c.kind = Choice::creative;
        c.value = id - creativeBaseId;
    }
    else
    {
        c.kind = Choice::basic;
        c.value = id - basicFirstId;
    }
    return c;
}

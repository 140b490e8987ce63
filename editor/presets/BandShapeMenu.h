#pragma once

#include "presets/CustomFilterFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The band shape menu: the popup of the band strip's type control. Ids 1..10 are the
    basic shapes (code + 1), 1000 + model the creative models, 4999 a new drawn filter
    and 5000 + k the saved drawing at position k of the listing the menu was built from.
    Message thread only. */
namespace bandshapemenu
{
    constexpr int basicFirstId = 1;
    constexpr int creativeBaseId = 1000;
    constexpr int newCustomId = 4999;
    constexpr int savedBaseId = 5000;
}

/** The category a creative model is listed under: "Low Pass" (1..4), "High Pass" (5..7),
    "Band Pass" (8, 9), "Notch" (10, 11), "Shelf" (12..15), "Peak" (16, 17), "Phaser"
    (18..25), "Comb / Flanger" (26..32), "Other" (33 and above). */
juce::String creativeModelCategory (int model);

/** The section header a listing puts before an entry: "FACTORY" or "MY FILTERS". */
juce::String savedFilterHeader (const SavedCustomFilter& entry);

/** Fills menu with the whole band shape menu for the given library listing. */
void fillBandShapeMenu (juce::PopupMenu& menu, const std::vector<SavedCustomFilter>& saved);

/** The band shape menu of a type control and the library listing it was last built from,
    so that an id picked from the menu on screen means the drawing that was listed, even
    when its file has gone since. */
class BandShapeMenu
{
public:
    /** What an item id of the menu asks for. */
    struct Choice
    {
        enum Kind { none, basic, creative, newCustom, saved };
        Kind kind = none;
        /** The shape code of a basic shape, the model number of a creative one. */
        int value = 0;
        /** The listed drawing of a saved item; null for an id beyond the listing. */
        const SavedCustomFilter* drawing = nullptr;
    };

    /** Reads the library and fills the box's menu from it (the box's items are replaced). */
    void build (juce::ComboBox& box);
    Choice choice (int itemId) const;
    /** The listing the menu on screen was built from: id 5000 + k is entry k. */
    const std::vector<SavedCustomFilter>& savedCustomFilters() const noexcept { return saved; }

private:
    std::vector<SavedCustomFilter> saved;
};

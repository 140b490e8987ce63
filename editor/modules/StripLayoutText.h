#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The strip's order as text: the placed module ids joined by ",", then "|", then every
    other id of the catalogue, ascending, joined by ",". Plain functions, no component. */
namespace striplayout
{
    /** What restoring needs to know of each catalogue entry. */
    struct EntryFlags
    {
        bool removable = true;
    };

    juce::String write (const std::vector<int>& placed, int catalogueSize);

    /** The placed order a saved text stands for: the text's own order when it reads as
        a valid order of this catalogue, else the default order; the cards that cannot be
        removed are then put in (after their neighbour in the default order, or in
        front). */
    std::vector<int> read (const juce::String& text, const std::vector<EntryFlags>& catalogue,
                           const std::vector<int>& defaultOrder);
}

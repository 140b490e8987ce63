/*
 * Converts between the strip's order and its saved text, with no state of its own. Reading goes in
 * stages that must keep their order: the part before the bar is parsed, the part after it is only
 * checked, a text that fails gives way to the default order, and the cards that cannot be removed
 * are put in last, so they are added whichever order was chosen.
 */
#include "editor/modules/StripLayoutText.h"

#include <algorithm>

namespace striplayout
{
    namespace
    {
        bool contains (const std::vector<int>& v, int id) { return std::find (v.begin(), v.end(), id) != v.end(); }

        // A token as a decimal integer, as the old texts were read: an empty token is 0.
        int readToken (const juce::String& token) { return token.trim().getIntValue(); }
    }

    // With placed 2, 0 and a catalogue of four this gives "2,0|1,3".
    juce::String write (const std::vector<int>& placed, int catalogueSize)
    {
        juce::StringArray left, right;
        for (int id : placed)
            left.add (juce::String (id));
        for (int id = 0; id < catalogueSize; ++id)
            if (! contains (placed, id))
                right.add (juce::String (id));
        return left.joinIntoString (",") + "|" + right.joinIntoString (",");
    }

    std::vector<int> read (const juce::String& text, const std::vector<EntryFlags>& catalogue,
                           const std::vector<int>& defaultOrder)
    {
        const int size = (int) catalogue.size();
        auto inCatalogue = [size] (int id) { return id >= 0 && id < size; };

        // Without a bar the whole text is the placed order and the second check is skipped.
        const int bar = text.indexOfChar ('|');
        const auto placedPart = bar < 0 ? text : text.substring (0, bar);

        std::vector<int> placed;
        bool valid = true;
        for (const auto& token : juce::StringArray::fromTokens (placedPart, ",", ""))
        {
            const int id = readToken (token);
            // One bad or repeated id rejects the whole text. An empty token counts as 0, so "1,,2"
            // reads as 1, 0, 2.
            if (! inCatalogue (id) || contains (placed, id))
            {
                valid = false;
                break;
            }
            placed.push_back (id);
        }

        if (valid && bar >= 0)
        {
            std::vector<int> rest;
            for (const auto& token : juce::StringArray::fromTokens (text.substring (bar + 1), ",", ""))
                if (token.isNotEmpty())
                    rest.push_back (readToken (token));
            // Sorting brings equal ids side by side, so comparing neighbours finds every repeat.
            std::sort (rest.begin(), rest.end());
            for (size_t i = 0; i < rest.size() && valid; ++i)
                valid = inCatalogue (rest[i]) && (i == 0 || rest[i] != rest[i - 1]);
        }

        // An empty text has no tokens and passes the checks, so it is tested by itself; "|0,1"
        // stays a valid empty strip.
        if (! valid || text.isEmpty())
            placed = defaultOrder;

        // The pinned cards are always there: the ones of the default order first, in that
        // order, then any other pinned id ascending.
        auto pinned = [&] (int id) { return inCatalogue (id) && ! catalogue[(size_t) id].removable; };
        std::vector<int> pinnedOrder;
        for (int id : defaultOrder)
            if (pinned (id) && ! contains (pinnedOrder, id))
                pinnedOrder.push_back (id);
        for (int id = 0; id < size; ++id)
            if (pinned (id) && ! contains (pinnedOrder, id))
                pinnedOrder.push_back (id);

        // Going forwards lets a card just put in be the neighbour of the next: default 0, 1, 2
        // with 1 and 2 pinned turns 0 into 0, 1, 2.
        for (size_t i = 1; i < defaultOrder.size(); ++i)
        {
            const int id = defaultOrder[i], before = defaultOrder[i - 1];
            if (pinned (id) && ! contains (placed, id))
            {
                const auto at = std::find (placed.begin(), placed.end(), before);
                if (at != placed.end())
                    placed.insert (at + 1, id);
            }
        }
        // Each card goes to the very front, so the last is inserted first to end up in pinned
        // order.
        for (auto it = pinnedOrder.rbegin(); it != pinnedOrder.rend(); ++it)
            if (! contains (placed, *it))
                placed.insert (placed.begin(), *it);

        return placed;
    }
}

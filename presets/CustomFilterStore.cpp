/*
 * Converts drawn-filter definitions to and from short text properties and hands them from the
 * message thread to readers on other threads. The store method publishes a definition to its
 * band's slot, keeps the name and rewrites the band's tree child; loadFromState goes the other
 * way, from the tree through readCustomFilterElement to publish. Formatters and parsers mirror
 * each other field by field, so a change on one side needs the same change on the other. Slots are
 * shared through a sequence counter, while names are plain strings without such protection.
 */
#include "presets/CustomFilterStore.h"

#include "platform/StrictText.h"

#include <algorithm>
#include <cstring>

namespace
{
    const juce::Identifier customfType { "CUSTOMF" }, bandType { "BAND" };
    const juce::Identifier nameKey { "name" }, countKey { "n" }, pointsKey { "pts" }, bankKey { "bank" },
                           followKey { "follow" }, bandKey { "band" };

    // Two adjacent spaces give an empty field between them. The point and bank parsers drop such a
    // field, but in a layer it would shift the later fields by one, so formatLayer writes single
    // spaces.
    juce::StringArray splitAtSpaces (const juce::String& text)
    {
        juce::StringArray fields;
        fields.addTokens (text, " ", {});
        return fields;
    }

    // The clamp comes after the conversion, so a 0 still moves into a range that excludes it: with
    // bounds 0.1 to 10, a q of 0 becomes 0.1.
    float realField (const juce::String& text, float lo, float hi) noexcept
    {
        return juce::jlimit (lo, hi, (float) statetext::finiteOrZero (text));
    }

    int intField (const juce::String& text, int lo, int hi) noexcept
    {
        return juce::jlimit (lo, hi, statetext::leadingInt (text));
    }

    // Works on its own copy, so the caller's definition stays as it was. The counts later bound
    // loops over fixed-size arrays, which is why they are limited before a definition is shared.
    CustomFilterDef sanitisedCounts (CustomFilterDef def) noexcept
    {
        def.layerCount = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);
        def.pointCount = juce::jlimit (0, CustomFilterDef::maxPoints, (int) def.pointCount);
        def.bankCount = juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount);
        def.followBandGain = def.followBandGain ? true : false;
        return def;
    }
}

//==============================================================================
juce::String formatLayer (const CustomFilterLayer& l)
{
    // Six fields in the order parseLayer picks them by index. The fixed number of decimals rounds
    // the values: a position of 0.1234 is written as 0.123.
    return juce::String ((int) l.shape) + " " + juce::String (l.position, 3) + " " + juce::String (l.gainShare, 2)
         + " " + juce::String (l.fixedGain, 2) + " " + juce::String (l.q, 4) + " " + juce::String ((int) l.slope);
}

CustomFilterLayer parseLayer (const juce::String& text)
{
    const auto f = splitAtSpaces (text);
    CustomFilterLayer l;
    // A short text yields the whole default layer rather than a half-filled one; fields after the
    // sixth are ignored.
    if (f.size() < 6)
        return l;

    // Each field is limited on its own, so one bad value does not spoil the others: "12 7.5 100
    // -30 0.05 20" gives shape 9, position 5, share 100, fixed gain -24, q 0.1 and slope 17.
    l.shape = intField (f[0], 0, 9);
    l.position = realField (f[1], -5.0f, 5.0f);
    l.gainShare = realField (f[2], -200.0f, 200.0f);
    l.fixedGain = realField (f[3], -24.0f, 24.0f);
    l.q = realField (f[4], 0.1f, 10.0f);
    l.slope = intField (f[5], 0, 17);
    return l;
}

juce::String formatPoints (const CustomFilterDef& def)
{
    juce::StringArray pairs;
    for (int i = 0; i < juce::jlimit (0, CustomFilterDef::maxPoints, (int) def.pointCount); ++i)
        pairs.add (juce::String (def.points[(size_t) i].x, 4) + ":" + juce::String (def.points[(size_t) i].y, 3));
    return pairs.joinIntoString (" ");
}

// Refills the list from pairs such as "2:1 -1:3", which end up ordered as x -1 then x 2. Entries
// beyond the new count keep their old contents, so only pointCount tells which are valid.
void parsePoints (const juce::String& text, CustomFilterDef& def)
{
    def.pointCount = 0;

    for (const auto& field : splitAtSpaces (text))
    {
        if (def.pointCount >= CustomFilterDef::maxPoints)
            break;

        const int colon = field.indexOfChar (':');
        if (colon < 0)
            continue;

        // The entry is claimed only after the colon is found, so skipped fields leave no gap in
        // the array.
        auto& p = def.points[(size_t) def.pointCount++];
        p.x = realField (field.substring (0, colon), -10.0f, 10.0f);
        p.y = realField (field.substring (colon + 1), -30.0f, 30.0f);
    }

    // Sorts just the filled part, since the unused entries must not move in among the points.
    // Points with equal x may end up in either order.
    std::sort (def.points.begin(), def.points.begin() + def.pointCount,
               [] (const CustomFilterPoint& a, const CustomFilterPoint& b) { return a.x < b.x; });
}

juce::String formatBank (const CustomFilterDef& def)
{
    juce::StringArray sections;
    for (int i = 0; i < juce::jlimit (0, CustomFilterDef::maxSections, (int) def.bankCount); ++i)
    {
        const auto& s = def.bank[(size_t) i];
        sections.add (juce::String ((int) s.type) + ":" + juce::String (s.position, 5) + ":"
                      + juce::String (s.gain, 4) + ":" + juce::String (s.q, 5));
    }
    return sections.joinIntoString (" ");
}

void parseBank (const juce::String& text, CustomFilterDef& def)
{
    // Unlike the points, sections stay in text order, and those beyond maxSections are dropped.
    def.bankCount = 0;

    for (const auto& field : splitAtSpaces (text))
    {
        if (def.bankCount >= CustomFilterDef::maxSections)
            break;

        juce::StringArray parts;
        parts.addTokens (field, ":", {});
        // The check comes before an entry is claimed, so a section with a missing part takes no
        // place; parts after the fourth are ignored.
        if (parts.size() < 4)
            continue;

        auto& s = def.bank[(size_t) def.bankCount++];
        s.type = intField (parts[0], 0, 2);
        s.position = realField (parts[1], -12.0f, 12.0f);
        s.gain = realField (parts[2], -36.0f, 36.0f);
        s.q = realField (parts[3], 0.1f, 40.0f);
    }
}

juce::ValueTree writeCustomFilterElement (const CustomFilterDef& def, const juce::String& name,
                                          const juce::Identifier& typeName)
{
    juce::ValueTree tree (typeName);
    const int layers = juce::jlimit (0, CustomFilterDef::maxLayers, (int) def.layerCount);

    tree.setProperty (nameKey, name, nullptr);
    tree.setProperty (countKey, layers, nullptr);

    for (int i = 0; i < layers; ++i)
        tree.setProperty ("l" + juce::String (i), formatLayer (def.layers[(size_t) i]), nullptr);

    // The bank is derived from the points, so without points neither is written, and the reader
    // falls back to empty lists and no gain following.
    if (def.pointCount > 0)
    {
        tree.setProperty (pointsKey, formatPoints (def), nullptr);
        tree.setProperty (bankKey, formatBank (def), nullptr);
        tree.setProperty (followKey, (bool) def.followBandGain, nullptr);
    }

    return tree;
}

CustomFilterDef readCustomFilterElement (const juce::ValueTree& tree, juce::String* nameOut)
{
    CustomFilterDef def;

    def.layerCount = juce::jlimit (0, CustomFilterDef::maxLayers, (int) tree.getProperty (countKey, 0));
    for (int i = 0; i < def.layerCount; ++i)
        def.layers[(size_t) i] = parseLayer (tree.getProperty ("l" + juce::String (i)).toString());

    parsePoints (tree.getProperty (pointsKey).toString(), def);
    parseBank (tree.getProperty (bankKey).toString(), def);
    def.followBandGain = (bool) tree.getProperty (followKey, false);

    // Keeps the rule that a bank exists only together with points, even when the text holds a bank
    // alone.
    if (def.pointCount == 0)
        def.bankCount = 0;

    if (nameOut != nullptr)
        *nameOut = tree.getProperty (nameKey).toString();

    return def;
}

//==============================================================================
CustomFilterStore::CustomFilterStore() noexcept
{
    for (int band = 0; band < numBands; ++band)
        publish (band, CustomFilterDef {});

    // The publishing above has left each counter at 2. Starting again from 0 is still valid,
    // because 0 is even and therefore marks a complete record.
    for (auto& slot : slots)
        slot.sequence.store (0);
}

// Copies the definition word by word between two counter steps, for example 4 to 5 before and 5 to
// 6 after. Two writers at once could make the counter even in the middle of a copy, hence the
// single-writer rule.
void CustomFilterStore::publish (int band, const CustomFilterDef& def) noexcept
{
    // The cast turns a negative band into a huge number, so one comparison covers both ends of the
    // range.
    if ((unsigned) band >= (unsigned) numBands)
        return;

    // The word count is rounded up, so the zero fill gives defined values to any bytes past the
    // end of the record.
    std::array<std::uint32_t, numWords> buffer {};
    const auto clean = sanitisedCounts (def);
    std::memcpy (buffer.data(), &clean, sizeof (CustomFilterDef));

    auto& slot = slots[(size_t) band];
    slot.sequence.fetch_add (1, std::memory_order_relaxed);      // odd: being written
    // Keeps the odd count ahead of the word stores: a reader that picks up a new word then also
    // sees that the counter has moved.
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t i = 0; i < numWords; ++i)
        slot.words[i].store (buffer[i], std::memory_order_relaxed);

    slot.sequence.fetch_add (1, std::memory_order_release);      // even: complete
}

bool CustomFilterStore::read (int band, CustomFilterDef& out) const noexcept
{
    if ((unsigned) band >= (unsigned) numBands)
    {
        out = CustomFilterDef {};
        return true;
    }

    const auto& slot = slots[(size_t) band];
    std::array<std::uint32_t, numWords> buffer;

    for (int attempt = 0; attempt < maxReadTries; ++attempt)
    {
        const auto before = slot.sequence.load (std::memory_order_acquire);
        // An odd count uses up one of the tries without waiting, which keeps the call bounded for
        // a reader that must not block.
        if ((before & 1u) != 0)
            continue;

        for (size_t i = 0; i < numWords; ++i)
            buffer[i] = slot.words[i].load (std::memory_order_relaxed);

        // Keeps the word loads ahead of the second counter load. Without it the counter could be
        // checked first and a mixed copy accepted.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (slot.sequence.load (std::memory_order_relaxed) == before)
        {
            // Only a clean copy ever becomes a record.
            std::memcpy (static_cast<void*> (&out), buffer.data(), sizeof (CustomFilterDef));
            return true;
        }
    }

    return false;
}

CustomFilterDef CustomFilterStore::read (int band) const noexcept
{
    CustomFilterDef def;
    if (! read (band, def))
        return CustomFilterDef {};
    return def;
}

void CustomFilterStore::store (juce::ValueTree& state, int band, const CustomFilterDef& def, const juce::String& name)
{
    if ((unsigned) band >= (unsigned) numBands)
        return;

    auto copy = def;
    copy.layerCount = juce::jlimit (0, CustomFilterDef::maxLayers, (int) copy.layerCount);
    publish (band, copy);
    names[(size_t) band] = name;

    auto customf = state.getChildWithName (customfType);
    if (! customf.isValid())
    {
        customf = juce::ValueTree (customfType);
        state.appendChild (customf, nullptr);
    }

    // Removes the band's earlier element before the new one is appended. The loop ends right after
    // the removal, since the child indices have shifted by then.
    for (int i = 0; i < customf.getNumChildren(); ++i)
    {
        const auto child = customf.getChild (i);
        int index = -1;
        if (child.hasType (bandType) && statetext::readInt (child, bandKey, index) && index == band)
        {
            customf.removeChild (i, nullptr);
            break;
        }
    }

    // The null undo manager here and above keeps these edits out of any undo history.
    auto element = writeCustomFilterElement (sanitisedCounts (copy), name, bandType);
    element.setProperty (bandKey, band, nullptr);
    customf.appendChild (element, nullptr);
}

void CustomFilterStore::loadFromState (const juce::ValueTree& state)
{
    const auto customf = state.getChildWithName (customfType);

    for (int band = 0; band < numBands; ++band)
    {
        juce::ValueTree element;
        // An invalid tree has no children, so a state without the custom filter child resets all
        // bands to the default.
        for (const auto& child : customf)
        {
            int index = -1;
            if (statetext::readInt (child, bandKey, index) && index == band)
            {
                element = child;
                break;
            }
        }

        juce::String name;
        const auto def = element.isValid() ? readCustomFilterElement (element, &name) : CustomFilterDef {};
        publish (band, def);
        names[(size_t) band] = name;
    }
}

juce::String CustomFilterStore::getName (int band) const
{
    return (unsigned) band < (unsigned) numBands ? names[(size_t) band] : juce::String();
}

std::uint32_t CustomFilterStore::getSequence (int band) const noexcept
{
    return (unsigned) band < (unsigned) numBands ? slots[(size_t) band].sequence.load() : 0u;
}

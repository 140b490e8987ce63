#pragma once

#include "dsp/eq/CustomFilterDef.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>

// --- The custom filter element: one definition as tree properties ---------------------
juce::String formatLayer (const CustomFilterLayer& layer);
CustomFilterLayer parseLayer (const juce::String& text);
juce::String formatPoints (const CustomFilterDef& def);
void parsePoints (const juce::String& text, CustomFilterDef& def);
juce::String formatBank (const CustomFilterDef& def);
void parseBank (const juce::String& text, CustomFilterDef& def);

/** A new tree of type typeName ("BAND" in the state, "CUSTOM" in files) holding def. */
juce::ValueTree writeCustomFilterElement (const CustomFilterDef& def, const juce::String& name,
                                          const juce::Identifier& typeName);

/** The definition held by a tree of any type; nameOut, when given, receives "name".
    Damaged text never fails the read: it yields defaults, skipped items and values held
    to their bounds, and never a non-finite number. */
CustomFilterDef readCustomFilterElement (const juce::ValueTree& tree, juce::String* nameOut = nullptr);

/** The 100 drawn filters of the processor, each behind a sequence counter (odd while
    written), with their names. One writer, the message thread; any number of readers on
    any thread, which never block and never allocate. */
class CustomFilterStore
{
public:
    static constexpr int numBands = 100;
    static constexpr int maxReadTries = 8;

    CustomFilterStore() noexcept;

    /** Message thread. Publishes the definition (counts held to their limits). */
    void publish (int band, const CustomFilterDef& def) noexcept;

    /** Any thread. Copies the band's definition into out and returns true, or, when no
        clean copy was had within maxReadTries (a writer in the middle of publishing),
        returns false and leaves out as it was, so the caller keeps its last good one.
        A band outside 0..99 gives the default definition. */
    bool read (int band, CustomFilterDef& out) const noexcept;

    /** The band's definition, or the default one when no clean copy was had. */
    CustomFilterDef read (int band) const noexcept;

    /** Message thread. Publishes, names and replaces the band's "BAND" child in the
        "CUSTOMF" child of state. Bands outside 0..99 do nothing. */
    void store (juce::ValueTree& state, int band, const CustomFilterDef& def, const juce::String& name);

    /** Message thread. Republishes all 100 definitions and names from the "CUSTOMF"
        child of state; a band without a child gets the default and an empty name. */
    void loadFromState (const juce::ValueTree& state);

    /** Message thread. Empty for bands without a name and outside 0..99. */
    juce::String getName (int band) const;

    /** The band's current counter (for diagnostics and tests). */
    std::uint32_t getSequence (int band) const noexcept;

private:
    static constexpr size_t numWords = (sizeof (CustomFilterDef) + sizeof (std::uint32_t) - 1) / sizeof (std::uint32_t);

    // The record is held as atomic words so that a copy racing a write is a stale read
    // and never a data race; the counter tells whether the copy was clean.
    struct Slot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::array<std::atomic<std::uint32_t>, numWords> words {};
    };

    std::array<Slot, numBands> slots;
    std::array<juce::String, numBands> names;

    friend struct CustomFilterStoreTestAccess;   // lets tests hold a writer mid-publish
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

/** The text of a song's chunk, written and read for the save and load paths without the
    XmlElement copy JUCE would make of a whole song, and a load that takes the new state
    over in place rather than reconnecting every parameter.

    Every function here gives the very result of JUCE's own path (createXml and writeTo;
    parseXML, ValueTree::fromXml and AudioProcessorValueTreeState::replaceState), or
    refuses and leaves the case to that path. */
namespace statechunk
{
    /** Number texts as JUCE's var writes them, remembered by value: a song's values
        repeat from one save to the next, and JUCE's formatting of a double is by far the
        dearest part of a save. */
    class NumberTexts
    {
    public:
        const juce::String& of (double value);

    private:
        std::unordered_map<std::uint64_t, juce::String> texts;
    };

    /** Every parameter of a value tree state by its ID, looked up by the ID's bytes:
        built once, since a processor's parameters never change. */
    class ParameterIndex
    {
    public:
        explicit ParameterIndex (juce::AudioProcessorValueTreeState&);

        struct Entry
        {
            juce::RangedAudioParameter* parameter = nullptr;
            std::atomic<float>* raw = nullptr;   // the plain value the tree state keeps
            mutable std::uint32_t pass = 0;
            // An on/off parameter keeps the very normalised value it is given, even one
            // between its two states; every other kind keeps its plain value only.
            bool keepsRawNormalised = false;
        };

        const Entry* find (std::string_view id) const noexcept;
        const Entry* find (const juce::String& id) const noexcept;

        /** For a pass that must meet each parameter once: starts a pass, then visit is
            false for an entry met before in it. */
        void startPass() const noexcept;
        bool visit (const Entry&) const noexcept;

    private:
        std::deque<std::string> ids;   // the keys' storage; a deque never moves them
        std::unordered_map<std::string_view, Entry> entries;
        mutable std::uint32_t pass = 0;
    };

    /** The parameter children a save met last time, by position: a song's tree keeps its
        children from one save to the next, so a child found where it was, with the same
        ID text, needs no lookup by its ID. */
    struct ChildEntries
    {
        struct Seen
        {
            juce::ValueTree child;
            const char* idText = nullptr;   // where the child's ID text lived
            const ParameterIndex::Entry* entry = nullptr;
        };
        std::vector<Seen> seen;
    };

    /** What a processor keeps for its saves and loads. */
    struct StateTables
    {
        explicit StateTables (juce::AudioProcessorValueTreeState&);
        ParameterIndex index;
        NumberTexts numbers;
        ChildEntries children;
    };

    //==============================================================================
    /** The chunk of a tree (magic, length, the text on one line, a zero byte), the very
        bytes createXml and then writeTo give. A tree that holds binary data takes JUCE's
        own path. */
    void writeTreeChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest, NumberTexts* numbers = nullptr);

    /** The chunk of a value tree state's live tree, the very bytes copyState and then
        writeTreeChunk give: every parameter child's "value" is written as the tree
        state's flush would leave it (the parameter's plain value where the two differ),
        without flushing or copying the tree. False, with dest untouched, for a tree it
        cannot speak for (binary data, two children of one parameter, a parameter child
        without a value): the caller then takes the copy. */
    bool writeLiveChunk (const juce::ValueTree& state, StateTables&, juce::MemoryBlock& dest);

    //==============================================================================
    /** A parameter child's plain value, to be settled exactly once the state is in place. */
    struct StoredValue
    {
        const ParameterIndex::Entry* entry;
        float value;
    };

    /** The text of a chunk in the form the save path writes (JUCE's header, then the
        tree on one line with the references JUCE's writer uses), read for a load: the
        root with its properties and every child but the plain parameter children
        (<PARAM id=".." value=".."/>, which are kept as spans of the text), so that a load
        in place never builds them. The text must outlive it. */
    class SavedText
    {
    public:
        /** False as soon as the text leaves the saved form; JUCE's parser then reads it. */
        bool read (const char* text, size_t length);

        const juce::ValueTree& root() const noexcept { return tree; }

        /** The whole tree, as JUCE's parser and ValueTree::fromXml give it. Once only:
            the root's children move into it. */
        juce::ValueTree takeTree();

        /** The root's own children, in order, taken out of it (for a load in place). */
        std::vector<juce::ValueTree> takeOwnChildren();

        struct Parameter
        {
            std::string_view id, value;
        };

        /** The root's children in order: a plain parameter child (index into
            parameters()) or the next of the root's own children. */
        struct Slot
        {
            bool isParameter;
            int index;
        };

        const std::vector<Parameter>& parameters() const noexcept { return params; }
        const std::vector<Slot>& slots() const noexcept { return order; }

    private:
        juce::ValueTree tree;
        std::vector<Parameter> params;
        std::vector<Slot> order;
    };

    /** Makes the tree state's live tree hold what a saved text holds, as replaceState of
        its whole tree would leave it, without replacing it: when the two have the same
        parameter children (the same IDs in the same order, each an "id" and a "value"),
        the root's properties and other children are taken over and each parameter child
        takes its new value, non-finite ones kept at the parameter's current value; each
        parameter follows as the tree state's reconnection would make it follow. A load
        then costs what it changes. Fills `stored` with every parameter's plain value in
        child order. Returns false, having changed nothing, for texts whose parameter
        children differ; the caller then replaces the tree. */
    bool adoptInPlace (juce::AudioProcessorValueTreeState& parameters, SavedText& text, const ParameterIndex& index,
                       std::vector<StoredValue>& stored);

    /** One pass over the parameter children of a new state, before it replaces the
        current one: a child whose "value" is not a finite number gets the parameter's
        current value instead, so that the parameter keeps it rather than taking a NaN or
        an infinity (a child of an unknown parameter with such a value is removed), and
        the plain value of every child of a known parameter is returned in child order. */
    std::vector<StoredValue> adoptableValues (juce::ValueTree& newState, const ParameterIndex&);

    /** A parameter reaches its stored value through its normalised form, which for ranges
        without steps can land one float step away; such parameters are moved to the
        normalised value that gives back exactly the stored one, so that a song saves
        again as the very bytes it was loaded from. A parameter already at its stored
        value whose normalised value still differs (an on/off parameter left between its
        two states by a host) is moved to the stored value's normalised form. */
    void settleExactPlainValues (const std::vector<StoredValue>& wanted);
}

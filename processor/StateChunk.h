#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

/** The chunk a host stores for a song: the "STATE" tree as JUCE's binary XML form
    (magic "VC2!", a little-endian text length, the XML text on one line, a zero byte).

    A chunk comes from outside (a song file, a host, a clipboard) and is read as untrusted
    input: anything that is not a well-formed chunk of a "STATE" tree is refused before
    the processor is touched. */
namespace statechunk
{
    constexpr std::uint32_t magic = 0x21324356;   // the bytes 'V', 'C', '2', '!'

    /** Deeper element nesting than this is refused before parsing: a saved state is three
        levels deep, and hostile nesting would otherwise exhaust the stack in the parser. */
    constexpr int maxXmlDepth = 64;

    /** Replaces the content of dest with the chunk of xml. */
    void writeChunk (const juce::XmlElement& xml, juce::MemoryBlock& dest);

    /** The XML of a chunk, or null when the chunk is refused: 8 bytes or fewer, a wrong
        magic, a length of 0 or below, text that is not well-formed XML, text that JUCE's
        parser cannot be trusted with (statetext::isSafeXmlText: stray bytes that are not
        UTF-8, references it misreads, a DTD) or nesting deeper than maxXmlDepth. A length
        larger than the data reads the bytes that are there; the text ends at its first
        zero byte, as the parser reads it. */
    std::unique_ptr<juce::XmlElement> readChunk (const void* data, int sizeInBytes);

    /** The text of a chunk that passed every check readChunk makes before a parser, or
        an empty view when the chunk is refused. It points into the data. */
    std::string_view checkedText (const void* data, int sizeInBytes) noexcept;

    /** The tree of a chunk, refused (invalid) exactly as readChunk refuses it, and the
        tree parseXML and ValueTree::fromXml give for the rest: text in the form the save
        path writes is read straight into the tree (SavedText), anything else goes through
        JUCE's parser. */
    juce::ValueTree readChunkTree (const void* data, int sizeInBytes);

    /** "modAutoBands" text into the 48 module-band entries (all set to -1 first). Entries
        are module id ":" band; ids outside 0..47, bands outside 0..99, entries without
        ":" and numbers that are not plain integers are skipped one by one. */
    void readModAutoBands (const juce::String& text, std::array<std::atomic<int>, 48>& bands) noexcept;

    /** One "modAuto" or "modAutoBands" text in the old module numbering moved to the
        current one: module ids above 14 move up by one. */
    juce::String renumberModuleIdEntries (const juce::String& text);

    /** One "advLayoutInst" text moved to the current numbering, with the SPECTRAL module
        (id 15) placed among the strip's cards just before SIDE CHAIN (id 1), or last. */
    juce::String renumberLayoutInstances (const juce::String& text);

    /** The whole one-off move of an old state (modIdsV below 2) to the current module
        numbering, including the band spectral settings that used to live on the band
        dynamics controls. */
    void renumberOldModuleIds (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);

    /** The standalone program starts every loaded song with fresh bands and no links,
        custom filters or preset name. */
    void applyStandaloneResets (juce::ValueTree& state, juce::AudioProcessor& processor);

    /** True for band parameter IDs: "b", a digit, and an "_" somewhere after. */
    bool isBandParameterId (const juce::String& id) noexcept;
}

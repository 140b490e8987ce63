#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

/** Strict readers for text that arrives from outside (a song chunk, a settings file, a
    drawn filter file): numbers that must be exactly what they claim to be, and a nesting
    check that runs before any XML parser sees the text. Plain functions of their
    arguments, shared by the state, the presets and the settings readers. */
namespace statetext
{
    /** A plain decimal integer (optional sign, digits, surrounding blanks) within the
        range of int; anything else is refused. */
    bool parseInt (const juce::String& text, int& out) noexcept;

    /** A decimal number as JUCE writes them (optional sign, digits, optional fraction,
        optional exponent, surrounding blanks) whose value is finite; "nan", "inf",
        overflowing exponents and stray characters are refused. */
    bool parseFiniteDouble (const juce::String& text, double& out) noexcept;

    /** An ARGB colour written as a decimal number: a signed 32-bit value as the state
        writes it, or the same bits as an unsigned one. */
    bool parseArgb (const juce::String& text, std::uint32_t& out) noexcept;
    bool readArgb (const juce::ValueTree& tree, const juce::Identifier& key, std::uint32_t& out);

    /** A tree property as an int: false when missing or not an integer. */
    bool readInt (const juce::ValueTree& tree, const juce::Identifier& key, int& out);

    /** A tree property as a finite double: false when missing or not a finite number. */
    bool readFiniteDouble (const juce::ValueTree& tree, const juce::Identifier& key, double& out);

    /** The C library's reading of an integer (leading blanks, optional sign, digits; the
        rest ignored, no digits give 0), saturating at the int range instead of
        overflowing. */
    int leadingInt (const juce::String& text) noexcept;

    /** JUCE's text-to-double reading, with a non-finite result read as 0. */
    double finiteOrZero (const juce::String& text) noexcept;

    /** True when the element nesting of the XML text stays within maxDepth. Comments,
        processing instructions, CDATA and quoted attribute values are skipped over. */
    bool xmlNestingWithin (const char* text, size_t numBytes, int maxDepth) noexcept;
}

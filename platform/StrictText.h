#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

/** Strict readers for text that arrives from outside (a song chunk, a settings file, a
    drawn filter file): numbers that must be exactly what they claim to be, and the checks
    that run before any XML parser sees the text. Plain functions of their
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

    /** True when the bytes are well-formed UTF-8: every character in its shortest form,
        no UTF-16 surrogate halves, nothing above U+10FFFF, no byte that never starts a
        character (0x80..0xBF alone, 0xC0, 0xC1, 0xF5..0xFF) and no character cut short.
        A zero byte counts as a character here; see usableXmlLength for where XML text
        ends. */
    bool isStrictUtf8 (const char* text, size_t numBytes) noexcept;

    /** The length of XML text as a parser reads it: up to its first zero byte. */
    size_t usableXmlLength (const char* text, size_t numBytes) noexcept;

    /** True when XML text from outside may be handed to JUCE's XML parser, which loops
        for ever or reads past the text on some input it takes for well-formed:
          - the text (up to its first zero byte) is strict UTF-8: JUCE reads a stray
            continuation byte as the ASCII character of its low bits (0xA6 as '&', 0xA2
            as a quote, 0x80 as the end of the text) but steps back over it as part of
            the character before, and its attribute reader then never moves on;
          - every '&' outside comments, CDATA and processing instructions opens a
            reference the parser reads to its end: &amp; &quot; &apos; &lt; &gt; (in
            any case, as JUCE compares them) or &#digits; / &#xhex; of a Unicode
            character other than 0 (a hexadecimal reference cut short skips the text's
            end);
          - no document type declaration or other "<!" markup: JUCE expands a DTD's
            entities recursively without a limit and would follow its file names;
          - element nesting stays within maxDepth (the parser recurses per level).
        Everything JUCE's XmlElement writes passes. */
    bool isSafeXmlText (const char* text, size_t numBytes, int maxDepth) noexcept;

    /** The same for the bytes of a file that JUCE's parser reads itself (a properties
        file): a UTF-8 byte-order mark at the start is skipped as JUCE skips it, and the
        first 8192 bytes, which JUCE reads on their own for a first look at the root
        element, must end between two characters. */
    bool isSafeXmlFile (const char* bytes, size_t numBytes, int maxDepth) noexcept;
}

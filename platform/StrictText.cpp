/*
 * Turns outside text and tree properties into numbers, and scans XML bytes before a parser gets
 * them. The number readers first walk the characters against a fixed grammar, then convert and
 * check the range; the tree readers take numeric values directly and pass the rest to the text
 * readers. The XML checks build on each other: the file check handles the byte-order mark and the
 * first block, then the text check cuts at the first zero byte, validates UTF-8 and walks the
 * markup once. No state is kept between calls.
 */
#include "platform/StrictText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace statetext
{
    namespace
    {
        // ASCII digits only: the readers subtract '0' from what passes here, which would give
        // wrong values for the digits of other scripts.
        bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
    }

    // Writes out only on success, so a caller can preset a default and ignore the result.
    bool parseInt (const juce::String& text, int& out) noexcept
    {
        const auto t = text.trim();
        // p points into t's storage, so t has to outlive it. The terminating zero is not a digit,
        // which ends each digit loop without a length check.
        auto p = t.getCharPointer();
        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        if (! isDigit (*p))
            return false;

        long long value = 0;
        for (; isDigit (*p); ++p)
        {
            value = value * 10 + (long long) (*p - '0');
            // The limit is one above the largest int because the sign is not applied yet:
            // "-2147483648" has to get through, while "2147483648" is refused by the range test
            // further down. Leaving the loop here also keeps value from overflowing on a long run
            // of digits.
            if (value > (long long) std::numeric_limits<int>::max() + 1)
                return false;
        }

        // Anything left after the digits refuses the whole text, so "12a" and "1.0" both fail.
        if (! p.isEmpty())
            return false;

        if (negative)
            value = -value;

        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return false;

        out = (int) value;
        return true;
    }

    bool parseFiniteDouble (const juce::String& text, double& out) noexcept
    {
        const auto t = text.trim();
        auto p = t.getCharPointer();

        if (*p == '-' || *p == '+')
            ++p;

        // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and
        // "-" fail.
        int digits = 0;
        for (; isDigit (*p); ++p)
            ++digits;

        if (*p == '.')
            for (++p; isDigit (*p); ++p)
                ++digits;

        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '-' || *p == '+')
                ++p;
            if (! isDigit (*p))
                return false;
            while (isDigit (*p))
                ++p;
        }

        if (! p.isEmpty())
            return false;

        // The conversion sees only text that already fits the grammar. An exponent can still be
        // too large: "1e999" fits but converts to infinity, and is refused here.
        const double value = t.getDoubleValue();
        if (! std::isfinite (value))
            return false;

        out = value;
        return true;
    }

    // Both spellings of a colour give the same bits: "-1" is taken by parseInt and cast to
    // 0xffffffff, while "4294967295" is too large for an int and gets the same result from the
    // unsigned pass below. That pass accepts no minus sign, so a negative number below the int
    // range fails.
    bool parseArgb (const juce::String& text, std::uint32_t& out) noexcept
    {
        int signedValue = 0;
        if (parseInt (text, signedValue))
        {
            out = (std::uint32_t) signedValue;
            return true;
        }

        const auto t = text.trim();
        auto p = t.getCharPointer();
        if (*p == '+')
            ++p;
        if (! isDigit (*p))
            return false;

        unsigned long long value = 0;
        for (; isDigit (*p); ++p)
        {
            value = value * 10 + (unsigned long long) (*p - '0');
            if (value > 0xffffffffull)
                return false;
        }

        if (! p.isEmpty())
            return false;

        out = (std::uint32_t) value;
        return true;
    }

    bool readArgb (const juce::ValueTree& tree, const juce::Identifier& key, std::uint32_t& out)
    {
        int value = 0;
        if (readInt (tree, key, value))
        {
            out = (std::uint32_t) value;
            return true;
        }

        // Reached when the property is not an int. The unsigned form counts only as text: a
        // numeric property above the int range is refused rather than wrapped.
        const auto* v = tree.getPropertyPointer (key);
        return v != nullptr && v->isString() && parseArgb (v->toString(), out);
    }

    bool readInt (const juce::ValueTree& tree, const juce::Identifier& key, int& out)
    {
        const auto* v = tree.getPropertyPointer (key);
        if (v == nullptr)
            return false;

        if (v->isInt() || v->isBool())
        {
            out = (int) *v;
            return true;
        }

        // A double counts as an integer only when it has no fraction: 3.0 gives 3, 3.5 is refused.
        // The range is tested before the cast, since converting a double that does not fit an int
        // is undefined.
        if (v->isInt64() || v->isDouble())
        {
            const double d = (double) *v;
            if (! std::isfinite (d) || d != std::floor (d)
                 || d < (double) std::numeric_limits<int>::min() || d > (double) std::numeric_limits<int>::max())
                return false;
            out = (int) d;
            return true;
        }

        // Other kinds of value are judged by their text, so a string property "42" reads like the
        // number 42.
        return parseInt (v->toString(), out);
    }

    bool readFiniteDouble (const juce::ValueTree& tree, const juce::Identifier& key, double& out)
    {
        const auto* v = tree.getPropertyPointer (key);
        if (v == nullptr)
            return false;

        if (v->isInt() || v->isInt64() || v->isDouble() || v->isBool())
        {
            const double d = (double) *v;
            if (! std::isfinite (d))
                return false;
            out = d;
            return true;
        }

        return parseFiniteDouble (v->toString(), out);
    }

    int leadingInt (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();
        while (p.isWhitespace())
            ++p;

        bool negative = false;
        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        long long value = 0;
        for (; isDigit (*p); ++p)
        {
            value = value * 10 + (long long) (*p - '0');
            // Capping inside the loop lets any number of digits be read without overflow. The cap
            // is one above the largest int so that a long negative number reaches the smallest int
            // after the sign is applied, while a positive one is brought down by the final clamp.
            if (value > (long long) std::numeric_limits<int>::max() + 1)
                value = (long long) std::numeric_limits<int>::max() + 1;   // saturate
        }

        if (negative)
            value = -value;

        return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                                   (long long) std::numeric_limits<int>::max(), value);
    }

    double finiteOrZero (const juce::String& text) noexcept
    {
        const double value = text.getDoubleValue();
        return std::isfinite (value) ? value : 0.0;
    }

    bool isStrictUtf8 (const char* text, size_t numBytes) noexcept
    {
        const auto* b = reinterpret_cast<const std::uint8_t*> (text);
        size_t i = 0;
        while (i < numBytes)
        {
            const std::uint8_t lead = b[i];
            if (lead < 0x80)
            {
                // Text is mostly ASCII: eight bytes at a time while it is.
                ++i;
                // The mask tests the top bit of eight bytes together. On a hit i stays at the
                // start of that word, so the outer loop finds the exact byte. Copying with memcpy
                // avoids an unaligned read.
                for (std::uint64_t word; i + 8 <= numBytes; i += 8)
                {
                    std::memcpy (&word, b + i, 8);
                    if ((word & 0x8080808080808080ull) != 0)
                        break;
                }
                continue;
            }

            // The allowed range of the second byte narrows for the leads whose shortest
            // forms, surrogates or upper limit it decides; later bytes are 0x80..0xBF.
            int extra = 0;
            // For example, 0xE0 0x80 would start an overlong form, 0xED 0xA0 a surrogate, and 0xF4
            // 0x90 a value above U+10FFFF; each fails on its second byte. The sequence 0xE2 0x82
            // 0xAC passes with extra = 2 and moves i on by 3.
            std::uint8_t low = 0x80, high = 0xbf;
            if (lead >= 0xc2 && lead <= 0xdf)        extra = 1;
            else if (lead == 0xe0)                   { extra = 2; low = 0xa0; }
            else if (lead == 0xed)                   { extra = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)   extra = 2;
            else if (lead == 0xf0)                   { extra = 3; low = 0x90; }
            else if (lead == 0xf4)                   { extra = 3; high = 0x8f; }
            else if (lead >= 0xf1 && lead <= 0xf3)   extra = 3;
            else                                     return false;

            // The lead and its extra bytes must all be present before they are read: with two
            // bytes left and extra = 2 the character is cut short.
            if (numBytes - i <= (size_t) extra)
                return false;
            if (b[i + 1] < low || b[i + 1] > high)
                return false;
            for (int k = 2; k <= extra; ++k)
                if ((b[i + (size_t) k] & 0xc0) != 0x80)
                    return false;
            i += (size_t) extra + 1;
        }
        return true;
    }

    size_t usableXmlLength (const char* text, size_t numBytes) noexcept
    {
        // memchr must not be given a null pointer, so null text counts as length 0.
        const void* zero = text != nullptr ? std::memchr (text, 0, numBytes) : nullptr;
        return zero != nullptr ? (size_t) (static_cast<const char*> (zero) - text) : (text != nullptr ? numBytes : 0);
    }

    namespace
    {
        bool isHexDigit (char c) noexcept
        {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }

        int hexValue (char c) noexcept
        {
            // Valid only for characters isHexDigit accepts. Setting bit 0x20 folds the case: 'B'
            // becomes 'b', which gives 1 + 10 = 11.
            return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        }

        /** The length of the reference that starts with the '&' at text[at], or 0 when
            it is not one JUCE's parser reads to its end. */
        size_t referenceLength (const char* text, size_t numBytes, size_t at) noexcept
        {
            auto matchesNoCase = [&] (const char* word)
            {
                // word has to be in lower case, since only the text is folded. The caller's at
                // lies inside the text, so the subtraction below cannot wrap.
                const size_t len = std::strlen (word);
                if (numBytes - at - 1 < len)
                    return false;
                for (size_t k = 0; k < len; ++k)
                {
                    const char c = text[at + 1 + k];
                    const char lower = (c >= 'A' && c <= 'Z') ? (char) (c + 32) : c;
                    if (lower != word[k])
                        return false;
                }
                return true;
            };

            for (const char* word : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                if (matchesNoCase (word))
                    return 1 + std::strlen (word);

            size_t i = at + 1;
            if (i >= numBytes || text[i] != '#')
                return 0;
            ++i;

            // The digit limits are the parser's: it gives up after 8 hex or 12 decimal
            // digits and then steps over the character that follows.
            const bool hex = i < numBytes && (text[i] == 'x' || text[i] == 'X');
            if (hex)
                ++i;
            const size_t maxDigits = hex ? 8 : 12;
            // Eight hex or twelve decimal digits fit easily into 64 bits, so value cannot overflow
            // before its range is checked.
            std::uint64_t value = 0;
            size_t digits = 0;
            for (; i < numBytes && (hex ? isHexDigit (text[i]) : isDigit ((juce::juce_wchar) text[i])); ++i)
            {
                // Leading zeros count towards the limit: nine hex digits are refused even when the
                // value is small.
                if (++digits > maxDigits)
                    return 0;
                value = value * (hex ? 16u : 10u) + (std::uint64_t) (hex ? hexValue (text[i]) : text[i] - '0');
            }

            if (digits == 0 || i >= numBytes || text[i] != ';')
                return 0;
            if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return 0;
            // Counts from the '&' through the ';': for "&#65;" at position 0, i is 4 here and the
            // length is 5.
            return i + 1 - at;
        }
    }

    // Walks the text once with i, which the lambdas below share and move. The UTF-8 check has to
    // come first: after it, an ASCII byte such as '<' cannot be part of a longer character, so
    // comparing single bytes is enough.
    bool isSafeXmlText (const char* text, size_t numBytes, int maxDepth) noexcept
    {
        const size_t n = usableXmlLength (text, numBytes);
        if (! isStrictUtf8 (text, n))
            return false;

        size_t i = 0;
        int depth = 0;

        auto startsWith = [&] (size_t at, const char* s)
        {
            for (size_t k = 0; s[k] != 0; ++k)
                if (at + k >= n || text[at + k] != s[k])
                    return false;
            return true;
        };

        // Moves past the terminator; false when the text ends first (the parser then
        // stops too, so nothing after it matters).
        auto skipPast = [&] (const char* terminator)
        {
            const size_t len = std::strlen (terminator);
            while (i < n && ! startsWith (i, terminator))
                ++i;
            // Without a terminator i has reached n, and the limit keeps it there, which ends the
            // outer loop.
            i = std::min (n, i + len);
        };

        // What the parser skips between attributes as it does between elements.
        auto skipCommentOrInstruction = [&]
        {
            if (startsWith (i, "<!--"))   { i += 4; skipPast ("-->"); return true; }
            if (startsWith (i, "<?"))     { i += 2; skipPast ("?>"); return true; }
            return false;
        };

        while (i < n)
        {
            const char c = text[i];
            if (c == '&')
            {
                const size_t len = referenceLength (text, n, i);
                if (len == 0)
                    return false;
                i += len;
                continue;
            }
            if (c != '<')
            {
                ++i;
                continue;
            }

            // Comments and CDATA sections also begin with the two characters of a declaration, so
            // both are tried before the test that refuses declarations.
            if (skipCommentOrInstruction())
                continue;
            if (startsWith (i, "<![CDATA["))   { i += 9; skipPast ("]]>"); continue; }
            if (startsWith (i, "<!"))
                return false;
            if (startsWith (i, "</"))
            {
                // Names are not matched against the opening tags. Stopping at 0 keeps surplus
                // closing tags from building up credit that would let later elements nest deeper
                // than maxDepth.
                depth = std::max (0, depth - 1);
                i += 2;
                skipPast (">");
                continue;
            }

            // An opening tag: its attributes, quoted values and all, to its end.
            if (++depth > maxDepth)
                return false;
            ++i;
            while (i < n)
            {
                const char t = text[i];
                if (t == '"' || t == '\'')
                {
                    // Only the quote that opened the value ends it, so a '>' , a '/' or the other
                    // kind of quote inside does not end the tag. References are checked here as in
                    // element text.
                    for (++i; i < n && text[i] != t; )
                    {
                        if (text[i] == '&')
                        {
                            const size_t len = referenceLength (text, n, i);
                            if (len == 0)
                                return false;
                            i += len;
                        }
                        else
                        {
                            ++i;
                            while (i < n && text[i] != t && text[i] != '&')
                                ++i;
                        }
                    }
                    // Steps over the closing quote, or stays at n when the value was never closed.
                    i = std::min (n, i + 1);
                    continue;
                }
                if (t == '<' && skipCommentOrInstruction())
                    continue;
                if (t == '/' && i + 1 < n && text[i + 1] == '>')
                {
                    // A self-closing tag opens no level for what follows, but it was counted on
                    // entry, so it too is refused when it would exceed maxDepth.
                    depth = std::max (0, depth - 1);
                    i += 2;
                    break;
                }
                if (t == '>')
                {
                    ++i;
                    break;
                }
                // Between attributes even a well-formed reference is refused; inside a tag they
                // are accepted only in quoted values.
                if (t == '&')
                    return false;
                ++i;
            }
        }

        // Elements still open at the end do not matter: the scan does not test whether the
        // document is complete.
        return true;
    }

    bool isSafeXmlFile (const char* bytes, size_t numBytes, int maxDepth) noexcept
    {
        // JUCE's first look takes the file's first 8192 bytes, mark included.
        constexpr size_t firstLook = 8192;
        // The byte at index 8192 is the first one after that block. If it is a continuation byte,
        // a character straddles the edge, as when a two-byte one starts at 8191. The size test
        // comes first so that a shorter file is not read past its end.
        if (numBytes > firstLook && ((std::uint8_t) bytes[firstLook] & 0xc0) == 0x80)
            return false;

        // The casts matter where char is signed: 0xef would otherwise be compared as -17 and never
        // match.
        const bool mark = numBytes >= 3 && (std::uint8_t) bytes[0] == 0xef && (std::uint8_t) bytes[1] == 0xbb
                          && (std::uint8_t) bytes[2] == 0xbf;
        const size_t skip = mark ? 3 : 0;
        return isSafeXmlText (bytes + skip, numBytes - skip, maxDepth);
    }
}

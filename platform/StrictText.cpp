#include "platform/StrictText.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace statetext
{
    namespace
    {
        bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
    }

    bool parseInt (const juce::String& text, int& out) noexcept
    {
        const auto t = text.trim();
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
            if (value > (long long) std::numeric_limits<int>::max() + 1)
                return false;
        }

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

        const double value = t.getDoubleValue();
        if (! std::isfinite (value))
            return false;

        out = value;
        return true;
    }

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

        if (v->isInt64() || v->isDouble())
        {
            const double d = (double) *v;
            if (! std::isfinite (d) || d != std::floor (d)
                 || d < (double) std::numeric_limits<int>::min() || d > (double) std::numeric_limits<int>::max())
                return false;
            out = (int) d;
            return true;
        }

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

    bool xmlNestingWithin (const char* text, size_t numBytes, int maxDepth) noexcept
    {
        int depth = 0;
        size_t i = 0;

        auto startsWith = [&] (size_t at, const char* s)
        {
            for (size_t k = 0; s[k] != 0; ++k)
                if (at + k >= numBytes || text[at + k] != s[k])
                    return false;
            return true;
        };

        auto skipPast = [&] (const char* terminator)
        {
            const size_t len = std::strlen (terminator);
            while (i < numBytes && ! startsWith (i, terminator))
                ++i;
            i = juce::jmin (numBytes, i + len);
        };

        while (i < numBytes && text[i] != 0)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            if (startsWith (i, "<!--"))            { i += 4; skipPast ("-->"); continue; }
            if (startsWith (i, "<![CDATA["))       { i += 9; skipPast ("]]>"); continue; }
            if (startsWith (i, "<?") || startsWith (i, "<!"))
            {
                i += 2;
                skipPast (">");
                continue;
            }

            if (startsWith (i, "</"))
            {
                depth = juce::jmax (0, depth - 1);
                i += 2;
                skipPast (">");
                continue;
            }

            // An opening tag: walk its attributes, quotes included, to its end.
            if (++depth > maxDepth)
                return false;

            ++i;
            char quote = 0;
            while (i < numBytes && text[i] != 0)
            {
                const char c = text[i];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '/' && i + 1 < numBytes && text[i + 1] == '>')
                {
                    depth = juce::jmax (0, depth - 1);
                    i += 2;
                    break;
                }
                else if (c == '>')
                {
                    ++i;
                    break;
                }
                ++i;
            }
        }

        return true;
    }
}

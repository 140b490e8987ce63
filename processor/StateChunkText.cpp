#include "processor/StateChunkText.h"

#include "platform/StrictText.h"
#include "processor/StateChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace statechunk
{
    namespace
    {
        const juce::Identifier paramType { "PARAM" };
        const juce::Identifier idKey { "id" };
        const juce::Identifier valueKey { "value" };

        /** The raw bytes of a string, without a copy. */
        std::string_view bytesOf (const juce::String& s) noexcept
        {
            const char* text = s.toRawUTF8();
            return { text, std::strlen (text) };
        }

        /** The text a save writes, gathered in one buffer that is copied once into the
            chunk: most writes are a few bytes long. */
        class TextOut
        {
        public:
            explicit TextOut (size_t expected) { bytes.reserve (expected); }

            void write (const char* data, size_t n) { bytes.append (data, n); }
            void writeByte (char c)                 { bytes.push_back (c); }
            TextOut& operator<< (const juce::String& s)
            {
                const auto b = bytesOf (s);
                bytes.append (b.data(), b.size());
                return *this;
            }
            TextOut& operator<< (const char* s)     { bytes.append (s); return *this; }
            TextOut& operator<< (char c)            { bytes.push_back (c); return *this; }
            TextOut& operator<< (int n)             { return *this << juce::String (n); }

            const std::string& text() const noexcept { return bytes; }

        private:
            std::string bytes;
        };

        void patchLength (juce::MemoryBlock& dest)
        {
            const auto length = (std::uint32_t) (dest.getSize() - 9);
            auto* bytes = static_cast<std::uint8_t*> (dest.getData());
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = (std::uint8_t) ((length >> (8 * i)) & 0xff);
        }

        /** The characters JUCE's XML writer copies as they are; every other one it
            escapes (XmlElement's own table). */
        constexpr bool isPlainXmlChar (std::uint32_t c) noexcept
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == ' ' || c == '.' || c == ',' || c == ';' || c == ':' || c == '-' || c == '(' || c == ')'
                || c == '_' || c == '+' || c == '=' || c == '?' || c == '!' || c == '$' || c == '#' || c == '@'
                || c == '[' || c == ']' || c == '/' || c == '|' || c == '*' || c == '%' || c == '~' || c == '{'
                || c == '}' || c == '\'' || c == '\\';
        }

        struct PlainCharTable
        {
            bool plain[128] {};
            constexpr PlainCharTable() { for (std::uint32_t c = 0; c < 128; ++c) plain[c] = isPlainXmlChar (c); }
        };
        constexpr PlainCharTable plainChars;

        /** An attribute value as XmlElement writes it, new lines included as references. */
        void writeEscaped (TextOut& out, const juce::String& text)
        {
            auto t = text.getCharPointer();
            for (;;)
            {
                // Runs of plain ASCII go out in one write.
                const char* run = t.getAddress();
                size_t length = 0;
                while ((std::uint8_t) run[length] < 128 && plainChars.plain[(std::uint8_t) run[length]])
                    ++length;
                if (length > 0)
                {
                    out.write (run, length);
                    t = juce::CharPointer_UTF8 (run + length);
                }

                const auto c = (std::uint32_t) t.getAndAdvance();
                if (c == 0)
                    return;
                switch (c)
                {
                    case '&':  out.write ("&amp;", 5); break;
                    case '"':  out.write ("&quot;", 6); break;
                    case '>':  out.write ("&gt;", 4); break;
                    case '<':  out.write ("&lt;", 4); break;
                    default:   out << "&#" << (int) c << ';'; break;
                }
            }
        }

        bool holdsBinaryData (const juce::ValueTree& tree)
        {
            for (int i = 0; i < tree.getNumProperties(); ++i)
                if (tree.getProperty (tree.getPropertyName (i)).isBinaryData())
                    return true;
            for (const auto& child : tree)
                if (holdsBinaryData (child))
                    return true;
            return false;
        }

        /** Elements as XmlElement::writeTo writes them on a single line. With an index,
            the parameter children of the root get their "value" as the tree state's flush
            would leave it: the parameter's plain value where the two differ. */
        class TreeWriter
        {
        public:
            TreeWriter (TextOut& stream, NumberTexts& numberTexts, const ParameterIndex* parameterIndex,
                        ChildEntries* childEntries)
                : out (stream), numbers (numberTexts), index (parameterIndex), children (childEntries) {}

            /** False when the live values cannot be spoken for (two children of one
                parameter: only the tree state knows which of them it flushes). */
            bool root (const juce::ValueTree& tree)
            {
                if (index == nullptr)
                    return element (tree);

                index->startPass();
                const auto type = tree.getType().toString();
                open (tree, type);
                if (tree.getNumChildren() == 0)
                {
                    out.write ("/>", 2);
                    return true;
                }
                out.writeByte ('>');
                if (children != nullptr)
                    children->seen.resize ((size_t) tree.getNumChildren());
                for (int i = 0; i < tree.getNumChildren(); ++i)
                {
                    const auto child = tree.getChild (i);
                    const bool ok = child.hasType (paramType) ? parameter (child, i) : element (child);
                    if (! ok)
                        return false;
                }
                close (type);
                return true;
            }

        private:
            TextOut& out;
            NumberTexts& numbers;
            const ParameterIndex* index;
            ChildEntries* children;

            void text (const juce::var& v)
            {
                if (v.isDouble())
                    writeEscaped (out, numbers.of ((double) v));
                else
                    writeEscaped (out, v.toString());
            }

            void attribute (const juce::Identifier& name)
            {
                out.writeByte (' ');
                out << name.toString();
                out.write ("=\"", 2);
            }

            void open (const juce::ValueTree& tree, const juce::String& type)
            {
                out.writeByte ('<');
                out << type;
                for (int i = 0; i < tree.getNumProperties(); ++i)
                {
                    const auto name = tree.getPropertyName (i);
                    attribute (name);
                    text (tree.getProperty (name));
                    out.writeByte ('"');
                }
            }

            void close (const juce::String& type)
            {
                out.write ("</", 2);
                out << type;
                out.writeByte ('>');
            }

            bool element (const juce::ValueTree& tree)
            {
                const auto type = tree.getType().toString();
                open (tree, type);
                if (tree.getNumChildren() == 0)
                {
                    out.write ("/>", 2);
                    return true;
                }
                out.writeByte ('>');
                for (const auto& child : tree)
                    if (! element (child))
                        return false;
                close (type);
                return true;
            }

            /** The parameter this child of the root stands for, found where the last save
                found it when it is the same child with the same ID text. */
            const ParameterIndex::Entry* entryOf (const juce::ValueTree& child, int position, const juce::String& id)
            {
                const char* idText = id.toRawUTF8();
                if (children != nullptr)
                {
                    auto& seen = children->seen[(size_t) position];
                    if (seen.child == child && seen.idText == idText)
                        return seen.entry;
                    seen = { child, idText, index->find (id) };
                    return seen.entry;
                }
                return index->find (id);
            }

            bool parameter (const juce::ValueTree& child, int position)
            {
                const auto* idValue = child.getPropertyPointer (idKey);
                const auto id = idValue != nullptr ? idValue->toString() : juce::String();
                const auto* entry = idValue != nullptr ? entryOf (child, position, id) : nullptr;
                if (entry == nullptr)
                    return element (child);
                if (! index->visit (*entry))
                    return false;

                // Whether the flush gives a child without a value one depends on whether its
                // parameter moved since the last flush, which only the tree state knows.
                const auto* value = child.getPropertyPointer (valueKey);
                if (value == nullptr || child.getNumChildren() != 0)
                    return false;

                const float live = entry->raw->load();
                if (child.getNumProperties() == 2 && child.getPropertyName (0) == idKey)
                {
                    // The common child, written without looking its names up.
                    out.write ("<PARAM id=\"", 11);
                    writeEscaped (out, id);
                    out.write ("\" value=\"", 9);
                }
                else
                {
                    out.write ("<PARAM", 6);
                    for (int i = 0; i < child.getNumProperties(); ++i)
                    {
                        const auto name = child.getPropertyName (i);
                        if (name == valueKey)
                            break;
                        attribute (name);
                        text (child.getProperty (name));
                        out.writeByte ('"');
                    }
                    attribute (valueKey);
                }
                if ((float) *value != live)
                    writeEscaped (out, numbers.of ((double) live));
                else
                    text (*value);
                out.writeByte ('"');

                // Properties after the value.
                bool after = false;
                for (int i = 0; i < child.getNumProperties(); ++i)
                {
                    const auto name = child.getPropertyName (i);
                    if (after)
                    {
                        attribute (name);
                        text (child.getProperty (name));
                        out.writeByte ('"');
                    }
                    after = after || name == valueKey;
                }
                out.write ("/>", 2);
                return true;
            }
        };

        bool writeChunkOf (const juce::ValueTree& tree, juce::MemoryBlock& dest, NumberTexts& numbers,
                           const ParameterIndex* index, ChildEntries* children)
        {
            TextOut out (std::max (dest.getSize(), 48 * (size_t) (tree.getNumChildren() + 1)));
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
            TreeWriter writer (out, numbers, index, children);
            if (! writer.root (tree))
                return false;

            const auto& text = out.text();
            dest.setSize (text.size() + 9, false);
            auto* bytes = static_cast<char*> (dest.getData());
            const auto m = magic;
            for (int i = 0; i < 4; ++i)
                bytes[i] = (char) ((m >> (8 * i)) & 0xff);
            std::memcpy (bytes + 8, text.data(), text.size());
            bytes[8 + text.size()] = 0;
            patchLength (dest);
            return true;
        }

        /** statetext::parseFiniteDouble of the bytes, read in place: the same numbers
            refused and the same values read. */
        bool finiteNumber (std::string_view text, double& out)
        {
            for (const char c : text)
                if ((std::uint8_t) c >= 0x80)
                    return statetext::parseFiniteDouble (juce::String::fromUTF8 (text.data(), (int) text.size()), out);

            auto isBlank = [] (char c) { return c == ' ' || (c >= 9 && c <= 13); };
            size_t from = 0, to = text.size();
            while (from < to && isBlank (text[from]))
                ++from;
            while (to > from && isBlank (text[to - 1]))
                --to;

            auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
            size_t i = from;
            if (i < to && (text[i] == '-' || text[i] == '+'))
                ++i;
            int digits = 0;
            for (; i < to && isDigit (text[i]); ++i)
                ++digits;
            if (i < to && text[i] == '.')
                for (++i; i < to && isDigit (text[i]); ++i)
                    ++digits;
            if (digits == 0)
                return false;
            if (i < to && (text[i] == 'e' || text[i] == 'E'))
            {
                ++i;
                if (i < to && (text[i] == '-' || text[i] == '+'))
                    ++i;
                if (i >= to || ! isDigit (text[i]))
                    return false;
                while (i < to && isDigit (text[i]))
                    ++i;
            }
            if (i != to)
                return false;

            // JUCE's own reading (what String::getDoubleValue does); it stops where the
            // number does, here at the closing quote or a blank.
            juce::CharPointer_UTF8 p (text.data() + from);
            const double value = juce::CharacterFunctions::readDoubleValue (p);
            if (! std::isfinite (value))
                return false;
            out = value;
            return true;
        }

        //==========================================================================
        /** Reads the saved form; every departure from it ends the read with failed set. */
        class SavedFormReader
        {
        public:
            SavedFormReader (const char* text, size_t length) noexcept : p (text), end (text + length) {}

            bool skip (const char* s, size_t n) noexcept
            {
                if ((size_t) (end - p) < n || std::memcmp (p, s, n) != 0)
                    return false;
                p += n;
                return true;
            }

            bool atEnd() const noexcept { return p == end; }

            /** At "<PARAM id=" and a plain parameter child to come: reads it. */
            bool plainParameter (SavedText::Parameter& out) noexcept
            {
                static constexpr char start[] = "<PARAM id=\"";
                const char* from = p;
                if (! skip (start, sizeof (start) - 1))
                    return false;
                const char* idStart = p;
                if (! plainValue())
                    return (p = from, false);
                const char* idEnd = p - 1;
                if (! skip (" value=\"", 8))
                    return (p = from, false);
                const char* valueStart = p;
                if (! plainValue())
                    return (p = from, false);
                const char* valueEnd = p - 1;
                if (! skip ("/>", 2))
                    return (p = from, false);
                out.id = { idStart, (size_t) (idEnd - idStart) };
                out.value = { valueStart, (size_t) (valueEnd - valueStart) };
                return true;
            }

            /** One element and everything in it, as a tree; invalid as soon as the text
                leaves the saved form. */
            juce::ValueTree element()
            {
                if (! skip ("<", 1))
                    return {};
                const char* typeStart = p;
                const char* typeEnd = nameEnd();
                if (typeEnd == typeStart)
                    return {};
                p = typeEnd;
                juce::ValueTree tree (identifier (typeStart, typeEnd));
                if (! attributes (tree))
                    return {};
                if (skip ("/>", 2))
                    return tree;
                if (! skip (">", 1))
                    return {};
                if (! children (tree, nullptr, nullptr))
                    return {};
                if (! closes (typeStart, typeEnd))
                    return {};
                return tree;
            }

            /** The root: its attributes, and its children with the plain parameter
                children kept as spans. */
            juce::ValueTree rootElement (std::vector<SavedText::Parameter>& params, std::vector<SavedText::Slot>& order)
            {
                if (! skip ("<", 1))
                    return {};
                const char* typeStart = p;
                const char* typeEnd = nameEnd();
                if (typeEnd == typeStart)
                    return {};
                p = typeEnd;
                juce::ValueTree tree (identifier (typeStart, typeEnd));
                if (! attributes (tree))
                    return {};
                if (skip ("/>", 2))
                    return tree;
                if (! skip (">", 1) || ! children (tree, &params, &order) || ! closes (typeStart, typeEnd))
                    return {};
                return tree;
            }

        private:
            const char* p;
            const char* const end;

            // The few names a song uses over and over, pooled once each.
            struct CachedName
            {
                std::string text;
                juce::Identifier id;
            };
            std::vector<CachedName> names;

            static bool isNameChar (char c) noexcept
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '_' || c == '-' || c == ':' || c == '.';
            }

            const char* nameEnd() const noexcept
            {
                auto* q = p;
                while (q < end && isNameChar (*q))
                    ++q;
                return q;
            }

            juce::Identifier identifier (const char* from, const char* to)
            {
                const auto length = (size_t) (to - from);
                for (const auto& n : names)
                    if (n.text.size() == length && std::memcmp (n.text.data(), from, length) == 0)
                        return n.id;
                juce::Identifier id (juce::String::fromUTF8 (from, (int) length));
                if (names.size() < 64)
                    names.push_back ({ std::string (from, length), id });
                return id;
            }

            /** A quoted value without references, up to and past its closing quote. */
            bool plainValue() noexcept
            {
                while (p < end && *p != '"' && *p != '&')
                    ++p;
                return skip ("\"", 1);
            }

            /** A quoted value up to and past its closing quote, references decoded as
                JUCE decodes the ones its writer writes. */
            bool value (juce::String& out)
            {
                const char* start = p;
                if (plainValue())
                {
                    out = juce::String::fromUTF8 (start, (int) (p - 1 - start));
                    return true;
                }

                juce::MemoryOutputStream text;
                text.write (start, (size_t) (p - start));
                while (p < end && *p != '"')
                {
                    if (*p != '&')
                    {
                        text.writeByte (*p++);
                        continue;
                    }
                    if (skip ("&amp;", 5))        text.writeByte ('&');
                    else if (skip ("&quot;", 6))  text.writeByte ('"');
                    else if (skip ("&apos;", 6))  text.writeByte ('\'');
                    else if (skip ("&lt;", 4))    text.writeByte ('<');
                    else if (skip ("&gt;", 4))    text.writeByte ('>');
                    else if (skip ("&#", 2))
                    {
                        // Decimal, as JUCE writes them; the text passed its reference
                        // check, so the code is a character.
                        std::uint32_t code = 0;
                        int digits = 0;
                        while (p < end && *p >= '0' && *p <= '9' && digits < 8)
                        {
                            code = code * 10 + (std::uint32_t) (*p++ - '0');
                            ++digits;
                        }
                        if (digits == 0 || ! skip (";", 1) || code == 0)
                            return false;
                        text.writeText (juce::String::charToString ((juce::juce_wchar) code), false, false, nullptr);
                    }
                    else
                    {
                        return false;
                    }
                }
                if (! skip ("\"", 1))
                    return false;
                out = text.toUTF8();
                return true;
            }

            bool attributes (juce::ValueTree& tree)
            {
                while (skip (" ", 1))
                {
                    const char* nameStart = p;
                    const char* nameStop = nameEnd();
                    if (nameStop == nameStart)
                        return false;
                    p = nameStop;
                    const auto name = identifier (nameStart, nameStop);
                    // JUCE keeps a repeated attribute twice and turns "base64:" ones into
                    // binary data; both are left to it.
                    if (tree.hasProperty (name) || name.toString().startsWith ("base64:") || ! skip ("=\"", 2))
                        return false;
                    juce::String text;
                    if (! value (text))
                        return false;
                    tree.setProperty (name, text, nullptr);
                }
                return true;
            }

            bool children (juce::ValueTree& tree, std::vector<SavedText::Parameter>* params,
                           std::vector<SavedText::Slot>* order)
            {
                int ownChildren = 0;
                while (! skip ("</", 2))
                {
                    SavedText::Parameter parameter;
                    if (params != nullptr && plainParameter (parameter))
                    {
                        order->push_back ({ true, (int) params->size() });
                        params->push_back (parameter);
                        continue;
                    }
                    auto child = element();
                    if (! child.isValid())
                        return false;
                    tree.appendChild (child, nullptr);
                    if (order != nullptr)
                        order->push_back ({ false, ownChildren++ });
                }
                return true;
            }

            bool closes (const char* typeStart, const char* typeEnd) noexcept
            {
                return skip (typeStart, (size_t) (typeEnd - typeStart)) && skip (">", 1);
            }
        };
    }

    //==============================================================================
    const juce::String& NumberTexts::of (double value)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        if (const auto it = texts.find (bits); it != texts.end())
            return it->second;
        // A song has some thousands of different values; a store that keeps growing is
        // dropped and starts again rather than holding on to every value ever saved.
        if (texts.size() >= 1 << 16)
            texts.clear();
        return texts.emplace (bits, juce::var (value).toString()).first->second;
    }

    ParameterIndex::ParameterIndex (juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* p : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (auto* raw = parameters.getRawParameterValue (ranged->getParameterID()))
                {
                    ids.push_back (ranged->getParameterID().toStdString());
                    entries.emplace (std::string_view (ids.back()), Entry { ranged, raw, 0, ranged->isBoolean() });
                }
    }

    const ParameterIndex::Entry* ParameterIndex::find (std::string_view id) const noexcept
    {
        const auto it = entries.find (id);
        return it != entries.end() ? &it->second : nullptr;
    }

    const ParameterIndex::Entry* ParameterIndex::find (const juce::String& id) const noexcept
    {
        return find (bytesOf (id));
    }

    void ParameterIndex::startPass() const noexcept
    {
        ++pass;
    }

    bool ParameterIndex::visit (const Entry& entry) const noexcept
    {
        if (entry.pass == pass)
            return false;
        entry.pass = pass;
        return true;
    }

    StateTables::StateTables (juce::AudioProcessorValueTreeState& parameters) : index (parameters) {}

    //==============================================================================
    void writeTreeChunk (const juce::ValueTree& tree, juce::MemoryBlock& dest, NumberTexts* numbers)
    {
        // Binary properties become "base64:" attributes in JUCE's writer; rare enough to
        // leave to it.
        if (holdsBinaryData (tree))
        {
            if (const auto xml = tree.createXml())
                writeChunk (*xml, dest);
            return;
        }

        NumberTexts local;
        writeChunkOf (tree, dest, numbers != nullptr ? *numbers : local, nullptr, nullptr);
    }

    bool writeLiveChunk (const juce::ValueTree& state, StateTables& tables, juce::MemoryBlock& dest)
    {
        if (holdsBinaryData (state))
            return false;
        return writeChunkOf (state, dest, tables.numbers, &tables.index, &tables.children);
    }

    //==============================================================================
    bool SavedText::read (const char* text, size_t length)
    {
        params.clear();
        order.clear();
        SavedFormReader reader (text, length);
        static constexpr char header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        if (! reader.skip (header, sizeof (header) - 1))
            return false;
        tree = reader.rootElement (params, order);
        // JUCE's parser ignores whatever follows the root; here it must be nothing.
        return tree.isValid() && reader.atEnd();
    }

    std::vector<juce::ValueTree> SavedText::takeOwnChildren()
    {
        std::vector<juce::ValueTree> children;
        children.reserve ((size_t) tree.getNumChildren());
        for (const auto& child : tree)
            children.push_back (child);
        tree.removeAllChildren (nullptr);
        return children;
    }

    juce::ValueTree SavedText::takeTree()
    {
        // The root's own children are already in order; each parameter child goes in at
        // its place among them.
        for (size_t j = 0; j < order.size(); ++j)
        {
            if (! order[j].isParameter)
                continue;
            const auto& parameter = params[(size_t) order[j].index];
            juce::ValueTree child (paramType);
            child.setProperty (idKey, juce::String::fromUTF8 (parameter.id.data(), (int) parameter.id.size()), nullptr);
            child.setProperty (valueKey, juce::String::fromUTF8 (parameter.value.data(), (int) parameter.value.size()), nullptr);
            tree.addChild (child, (int) j, nullptr);
        }
        params.clear();
        order.clear();
        return std::move (tree);
    }

    //==============================================================================
    namespace
    {
        /** A parameter child as the load in place takes it over: exactly an "id" and a "value". */
        bool isPlainParameterChild (const juce::ValueTree& child)
        {
            return child.getNumProperties() == 2 && child.getPropertyName (0) == idKey && child.getPropertyName (1) == valueKey
                   && child.getProperty (idKey).isString();
        }

        bool sameNames (const juce::ValueTree& a, const juce::ValueTree& b)
        {
            if (a.getNumProperties() != b.getNumProperties())
                return false;
            for (int i = 0; i < a.getNumProperties(); ++i)
                if (a.getPropertyName (i) != b.getPropertyName (i))
                    return false;
            return true;
        }
    }

    bool adoptInPlace (juce::AudioProcessorValueTreeState& parameters, SavedText& text, const ParameterIndex& index,
                       std::vector<StoredValue>& stored)
    {
        auto& state = parameters.state;
        const auto& incoming = text.root();
        const auto& params = text.parameters();
        if (! incoming.hasType (state.getType()))
            return false;

        // 1. Everything that can refuse runs first: the same parameter children, one per
        //    known parameter, in the same order.
        std::vector<std::pair<juce::ValueTree, const ParameterIndex::Entry*>> current;
        current.reserve (params.size());
        index.startPass();
        for (const auto& child : state)
        {
            if (! child.hasType (paramType))
                continue;
            if (! isPlainParameterChild (child) || current.size() >= params.size())
                return false;
            const auto id = child.getProperty (idKey).toString();
            if (bytesOf (id) != params[current.size()].id)
                return false;
            const auto* entry = index.find (id);
            if (entry == nullptr || ! index.visit (*entry))
                return false;
            current.emplace_back (child, entry);
        }
        if (current.size() != params.size())
            return false;
        for (const auto& child : incoming)
            if (child.hasType (paramType))
                return false;   // a parameter child in a form of its own

        // 2. The root's properties, in the new order.
        if (! sameNames (state, incoming))
            state.removeAllProperties (nullptr);
        for (int i = 0; i < incoming.getNumProperties(); ++i)
        {
            const auto name = incoming.getPropertyName (i);
            state.setProperty (name, incoming.getProperty (name), nullptr);
        }

        // 3. The other children move over, each to its place among the parameter children.
        for (int i = state.getNumChildren(); --i >= 0;)
            if (! state.getChild (i).hasType (paramType))
                state.removeChild (i, nullptr);
        const auto own = text.takeOwnChildren();
        const auto& order = text.slots();
        for (size_t j = 0; j < order.size(); ++j)
            if (! order[j].isParameter)
                state.addChild (own[(size_t) order[j].index], (int) j, nullptr);

        // 4. The values, in child order. A new value reaches the parameter through the tree
        //    state's own listener; an unchanged one still brings back a parameter that
        //    moved since the tree last heard of it, as a reconnection would.
        stored.clear();
        stored.reserve (params.size());
        for (size_t i = 0; i < params.size(); ++i)
        {
            auto& [tree, entry] = current[i];
            const auto value = params[i].value;
            double number = 0.0;
            const bool finite = finiteNumber (value, number) && std::isfinite ((float) number);
            const float kept = entry->raw->load();
            const float plain = finite ? (float) number : kept;

            const auto& before = tree.getProperty (valueKey);
            const bool same = finite ? before.isString() && bytesOf (before.toString()) == value
                                     : before.isDouble() && (double) before == (double) kept;
            if (! same)
                tree.setProperty (valueKey, finite ? juce::var (juce::String::fromUTF8 (value.data(), (int) value.size()))
                                                   : juce::var (kept), nullptr);
            else if (plain != entry->raw->load())
                entry->parameter->setValueNotifyingHost (entry->parameter->convertTo0to1 (plain));
            stored.push_back ({ entry, plain });
        }
        return true;
    }

    //==============================================================================
    std::vector<StoredValue> adoptableValues (juce::ValueTree& newState, const ParameterIndex& index)
    {
        std::vector<StoredValue> values;
        values.reserve ((size_t) newState.getNumChildren());

        for (int i = 0; i < newState.getNumChildren(); ++i)
        {
            auto child = newState.getChild (i);
            if (! child.hasType (paramType))
                continue;

            const auto* entry = index.find (child.getProperty (idKey).toString());
            if (! child.hasProperty (valueKey))
                continue;

            double value = 0.0;
            if (statetext::readFiniteDouble (child, valueKey, value) && std::isfinite ((float) value))
            {
                if (entry != nullptr)
                    values.push_back ({ entry, (float) value });
                continue;
            }

            // A parameter child that is missing altogether would send the parameter to its
            // default, so a damaged value is replaced rather than its child removed.
            if (entry != nullptr)
            {
                const float current = entry->raw->load();
                child.setProperty (valueKey, current, nullptr);
                values.push_back ({ entry, current });
            }
            else
            {
                newState.removeChild (i--, nullptr);
            }
        }

        return values;
    }

    void settleExactPlainValues (const std::vector<StoredValue>& wanted)
    {
        for (const auto& [entry, value] : wanted)
        {
            auto* param = entry->parameter;
            if (entry->raw->load() == value)
            {
                // Its value is the song's, yet an on/off parameter's normalised value need
                // not be: it keeps the very number a host gave it, between its two states,
                // and the tree state skips a value equal to the one it holds. A host
                // reading it back after the load must see what the song holds. (Every
                // other kind derives its normalised value from the plain one.)
                if (entry->keepsRawNormalised)
                {
                    const float normalised = param->convertTo0to1 (value);
                    if (param->getValue() != normalised)
                        param->setValueNotifyingHost (normalised);
                }
                continue;
            }

            // What the tree's raw value becomes for a normalised value c.
            auto landsOn = [param] (float c) { return param->convertFrom0to1 (param->convertTo0to1 (param->convertFrom0to1 (c))); };

            const float centre = param->convertTo0to1 (value);
            float up = centre, down = centre;
            for (int step = 0; step < 8; ++step)
            {
                if (landsOn (up) == value)     { param->setValueNotifyingHost (up); break; }
                if (landsOn (down) == value)   { param->setValueNotifyingHost (down); break; }
                up = std::nextafter (up, 2.0f);
                down = std::nextafter (down, -1.0f);
                if (up > 1.0f && down < 0.0f)
                    break;
            }
        }
    }
}

/*
 * Turns the preset table's band notation into preset records, and those records into menu entries.
 * buildFactoryPresets passes each row's text to parseFactoryBands, which splits it at semicolons
 * and has parseBand read each piece by way of tokenise; the result stays in a static for the life
 * of the process. makeFactoryPresetEntry walks a record's bands and hands their values to
 * FactoryEntryWriter, which maps them onto the legal values of the parameter found by band and
 * suffix. Parse errors travel up as text and gain the band number on the way.
 */
#include "presets/FactoryPresets.h"

#include "parameters/ParameterLayout.h"
#include "dsp/eq/BandTypes.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
    constexpr int maxBands = 100;
    constexpr float sameValue = 1.0e-6f;

    // The band parameters' choice lists, in index order, as the notation names them.
    const char* const slopeTexts[] = { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct",
                                       "72 dB/oct", "96 dB/oct", "30 dB/oct", "42 dB/oct", "60 dB/oct", "84 dB/oct",
                                       "3 dB/oct", "9 dB/oct", "15 dB/oct", "21 dB/oct", "27 dB/oct", "Brickwall" };
    const char* const placeTexts[] = { "Left", "Right", "Stereo", "Mid", "Side" };

    struct TypeCode { const char* code; int type; };
    // The numbers are the values of the band's type choice, not positions in this list, which is
    // why 7 follows 5.
    const TypeCode typeCodes[] = { { "B", 0 }, { "LS", 1 }, { "HS", 2 }, { "LC", 3 }, { "HC", 4 }, { "N", 5 }, { "TS", 7 } };

    // The Q a cut gets when its text names none; a "Q" in the text replaces it.
    constexpr float cutQ = 0.71f;

    // The position found is stored as the choice index, so the order of the lists above matters:
    // "24 dB/oct" gives 3, while "30 dB/oct" gives 8. The match is exact, including case and
    // spaces.
    template <size_t n>
    int indexOf (const char* const (&texts)[n], const std::string& text)
    {
        for (size_t i = 0; i < n; ++i)
            if (text == texts[i])
                return (int) i;
        return -1;
    }

    /** One band's text as tokens: words, numbers, "quoted" and [bracketed] texts, and
        calls name(a, b, c). */
    struct Token
    {
        // The kind decides which field counts: value for a number, args for a call, text for
        // everything but a number.
        enum Kind { word, number, quoted, bracketed, call } kind;
        std::string text;
        std::vector<double> args;
        double value = 0.0;
    };

    // Advances i past the number only on success. An i at the very end is fine, because strtod
    // then meets the terminating zero and consumes nothing.
    bool readNumber (const std::string& s, size_t& i, double& out)
    {
        const char* begin = s.c_str() + i;
        char* end = nullptr;
        out = std::strtod (begin, &end);
        if (end == begin)
            return false;
        i += (size_t) (end - begin);
        return true;
    }

    // Splits from left to right and stops at the first error, leaving the tokens found so far in
    // the list. Spaces are optional where the kind changes: "Q1.2" gives the word Q and the number
    // 1.2.
    bool tokenise (const std::string& s, std::vector<Token>& tokens, juce::String& error)
    {
        size_t i = 0;
        while (i < s.size())
        {
            const char c = s[i];
            if (c == ' ')
            {
                ++i;
                continue;
            }

            if (c == '"' || c == '[')
            {
                const char close = c == '"' ? '"' : ']';
                const size_t end = s.find (close, i + 1);
                if (end == std::string::npos)
                {
                    error = "unclosed " + juce::String::charToString (c);
                    return false;
                }
                auto inner = s.substr (i + 1, end - i - 1);
                // Accepts a place with or without inner quotes, so [Mid] and ["Mid"] give the same
                // text.
                if (c == '[' && inner.size() >= 2 && inner.front() == '"' && inner.back() == '"')
                    inner = inner.substr (1, inner.size() - 2);
                tokens.push_back ({ c == '"' ? Token::quoted : Token::bracketed, inner, {}, 0.0 });
                i = end + 1;
                continue;
            }

            // Words are tried before numbers. A plus sign starts a word only when a letter
            // follows, so "+spec" is a word while "+3" goes on to be read as a number.
            if (std::isalpha ((unsigned char) c) || (c == '+' && i + 1 < s.size() && std::isalpha ((unsigned char) s[i + 1])))
            {
                const size_t start = i++;
                while (i < s.size() && std::isalpha ((unsigned char) s[i]))
                    ++i;
                Token t { Token::word, s.substr (start, i - start), {}, 0.0 };
                // The bracket must follow the name directly; after a space the word stands alone
                // and the bracket is an unexpected character.
                if (i < s.size() && s[i] == '(')
                {
                    t.kind = Token::call;
                    ++i;
                    // Each round reads one argument and then needs a comma or the closing bracket.
                    // At least one argument is required, so "dyn()" fails as a bad argument.
                    for (;;)
                    {
                        while (i < s.size() && s[i] == ' ')
                            ++i;
                        double v = 0.0;
                        if (! readNumber (s, i, v))
                        {
                            error = "bad argument of " + juce::String (t.text);
                            return false;
                        }
                        t.args.push_back (v);
                        while (i < s.size() && s[i] == ' ')
                            ++i;
                        if (i < s.size() && s[i] == ',') { ++i; continue; }
                        if (i < s.size() && s[i] == ')') { ++i; break; }
                        error = "unclosed call " + juce::String (t.text);
                        return false;
                    }
                }
                tokens.push_back (t);
                continue;
            }

            double v = 0.0;
            if (! readNumber (s, i, v))
            {
                error = "unexpected '" + juce::String::charToString (c) + "'";
                return false;
            }
            tokens.push_back ({ Token::number, {}, {}, v });
        }
        return true;
    }

    // Reads the type and frequency first, then the remaining items in any order. For example "B
    // 200 -3 Q 1.2 [Mid]" gives type 0, 200 Hz, gain -3, q 1.2 and place 3.
    bool parseBand (const std::string& text, FactoryBandEntry& band, juce::String& error)
    {
        std::vector<Token> t;
        if (! tokenise (text, t, error))
            return false;

        if (t.size() < 2 || t[0].kind != Token::word || t[1].kind != Token::number)
        {
            error = "a band starts with its type and frequency";
            return false;
        }

        int type = -1;
        for (const auto& code : typeCodes)
            if (t[0].text == code.code)
                type = code.type;
        if (type < 0)
        {
            error = "unknown type " + juce::String (t[0].text);
            return false;
        }

        const bool cut = isCutBandType (type);
        // Resets the caller's entry only after the type is known, so the earlier failures leave it
        // as it was.
        band = FactoryBandEntry {};
        band.type = type;
        band.frequency = (float) t[1].value;
        // A flag that starts out true means the type doesn't need that item. For cuts and notches
        // it also means that a bare number after the frequency is refused, because the gain counts
        // as given.
        bool hasGain = cut || type == BandShape::notch, hasQ = cut, hasSlope = false;
        if (cut)
            band.q = cutQ;

        for (size_t k = 2; k < t.size(); ++k)
        {
            const auto& tok = t[k];
            // Only the first bare number is the gain; a second one falls through to the error at
            // the end.
            if (tok.kind == Token::number && ! hasGain)
            {
                band.gain = (float) tok.value;
                hasGain = true;
            }
            else if (tok.kind == Token::word && tok.text == "Q" && k + 1 < t.size() && t[k + 1].kind == Token::number)
            {
                // Steps over the number as well, so that it is not taken for a gain in the next
                // round.
                band.q = (float) t[++k].value;
                hasQ = true;
            }
            else if (tok.kind == Token::quoted && cut && ! hasSlope)
            {
                band.slope = indexOf (slopeTexts, tok.text);
                hasSlope = band.slope >= 0;
                if (! hasSlope)
                {
                    error = "unknown slope " + juce::String (tok.text);
                    return false;
                }
            }
            else if (tok.kind == Token::bracketed)
            {
                band.place = indexOf (placeTexts, tok.text);
                if (band.place < 0)
                {
                    error = "unknown place " + juce::String (tok.text);
                    return false;
                }
            }
            else if (tok.kind == Token::call && tok.text == "dyn" && tok.args.size() == 3)
            {
                // The suffix is a token of its own and has meaning only right after the call;
                // elsewhere it ends in the error below.
                const bool spectral = k + 1 < t.size() && t[k + 1].kind == Token::word && t[k + 1].text == "+spec";
                if (spectral)
                    ++k;
                // The arguments are range, attack and release: "dyn(-3, 10, 100)" adds five
                // values, and a following "+spec" adds a sixth.
                for (auto& v : dynamicBandValues ((float) tok.args[0], (float) tok.args[1], (float) tok.args[2], spectral))
                    band.extras.push_back (v);
            }
            else if (tok.kind == Token::call && tok.text == "lfo" && tok.args.size() == 3)
            {
                // Shape and division are choice indices, so any fraction is cut off before they
                // are turned into parameter values.
                for (auto& v : lfoBandValues ((int) tok.args[0], (int) tok.args[1], (float) tok.args[2]))
                    band.extras.push_back (v);
            }
            else
            {
                error = "unexpected " + juce::String (tok.kind == Token::number ? juce::String (tok.value) : juce::String (tok.text));
                return false;
            }
        }

        // A cut starts with gain and Q settled, so a slope is the only item it can lack here. For
        // the other types a missing gain is reported before a missing Q.
        if (! hasGain || ! hasQ || (cut && ! hasSlope))
        {
            error = juce::String (t[0].text) + " needs " + (cut ? "a slope" : hasGain ? "a Q" : "a gain");
            return false;
        }
        return true;
    }
}

//==============================================================================
std::vector<BandValue> dynamicBandValues (float range, float attack, float release, bool withSpectral)
{
    std::vector<BandValue> values { { "dyn", 1.0f }, { "dyn_range", range }, { "dyn_auto", 1.0f },
                                    { "dyn_att", attack }, { "dyn_rel", release } };
    if (withSpectral)
        values.push_back ({ "spec", 1.0f });
    return values;
}

std::vector<BandValue> lfoBandValues (int shape, int division, float depth)
{
    return { { "lfo", 1.0f }, { "lfo_target", 0.0f }, { "lfo_shape", (float) shape },
             { "lfo_div", (float) division }, { "lfo_depth", depth } };
}

const std::vector<FactoryPresetRow>& factoryPresetRows()
{
    // The table is compiled in as the list's initialisers, so its rows must be valid
    // FactoryPresetRow initialisers.
    static const std::vector<FactoryPresetRow> rows {
       #include "presets/FactoryPresetTable.inc"
    };
    return rows;
}

// Blank text is valid and means no bands. On failure the bands read before the bad one stay in the
// list, and the error names its position counted from 1.
bool parseFactoryBands (const juce::String& text, std::vector<FactoryBandEntry>& bands, juce::String& error)
{
    bands.clear();
    if (text.trim().isEmpty())
        return true;

    juce::StringArray groups;
    // The quote character keeps a semicolon inside quotes from splitting a band. Two semicolons in
    // a row make an empty group, which parseBand refuses.
    groups.addTokens (text, ";", "\"");
    for (int i = 0; i < groups.size(); ++i)
    {
        FactoryBandEntry band;
        if (! parseBand (groups[i].trim().toStdString(), band, error))
        {
            error = "band " + juce::String (i + 1) + ": " + error;
            return false;
        }
        bands.push_back (std::move (band));
    }
    return true;
}

const std::vector<FactoryPreset>& buildFactoryPresets()
{
    static const std::vector<FactoryPreset> table = []
    {
        std::vector<FactoryPreset> presets;
        for (const auto& row : factoryPresetRows())
        {
            FactoryPreset preset { juce::String::fromUTF8 (row.category), juce::String::fromUTF8 (row.name), {} };
            juce::String error;
            const bool ok = parseFactoryBands (juce::String::fromUTF8 (row.bands), preset.bands, error);
            // Stops debug builds only. In a release build the preset is still added, with the
            // bands that were read before the error.
            jassert (ok);   // the table's own test names the row and the reason
            juce::ignoreUnused (ok);
            presets.push_back (std::move (preset));
        }
        return presets;
    }();
    return table;
}

//==============================================================================
void FactoryEntryWriter::setBandParameter (int band, const juce::String& suffix, float value)
{
    if (band < 0 || band >= maxBands)
        return;

    const auto id = bandParamId (band, suffix);
    auto* p = tree.getParameter (id);
    if (p == nullptr)
        return;

    // The normalised position of the legal value nearest the given one.
    const auto& range = p->getNormalisableRange();
    // The value goes to the 0..1 scale and back, with a snap on each side, so what is compared and
    // stored is a value the parameter can take after that conversion, not the raw number from the
    // table.
    const float n = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (value)));
    const float v = range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (n)));

    if (std::abs (v - p->getDefaultValue()) > sameValue)
        entry.values[id] = v;
}

PresetEntry makeFactoryPresetEntry (juce::AudioProcessorValueTreeState& tree, const FactoryPreset& preset)
{
    PresetEntry entry;
    entry.name = preset.name;
    entry.category = preset.category;
    entry.factory = true;

    // The writer holds references to the tree and to this local entry, so it fills the entry in
    // place and must not outlive it.
    FactoryEntryWriter writer { tree, entry };
    // The position in the list is the band index, and entries past the hundredth are left out.
    for (int m = 0; m < (int) preset.bands.size() && m < maxBands; ++m)
    {
        const auto& b = preset.bands[(size_t) m];
        writer.setBandParameter (m, "used", 1.0f);
        writer.setBandParameter (m, "freq", b.frequency);
        writer.setBandParameter (m, "gain", b.gain);
        writer.setBandParameter (m, "q", b.q);
        writer.setBandParameter (m, "type", (float) b.type);
        if (isCutBandType (b.type))
            writer.setBandParameter (m, "slope", (float) b.slope);
        writer.setBandParameter (m, "place", (float) b.place);
        // The extras carry their own suffixes, so a new kind of band setting needs no change here
        // as long as a parameter with that suffix exists.
        for (const auto& [suffix, value] : b.extras)
            writer.setBandParameter (m, suffix, value);
    }
    return entry;
}

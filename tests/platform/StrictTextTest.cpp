/*
 * Tests the strict readers that stored text has to pass: numbers, UTF-8 bytes, and XML held in
 * memory or in a file. Two tables share TextCase, which pairs raw bytes with the expected verdict;
 * text they accept goes on to JUCE's parser, refused text does not. Further tests use documents
 * from JUCE's own writer and characters placed at chosen byte offsets. The number passed to the
 * XML checks is the deepest element nesting allowed.
 */
#include "platform/StrictText.h"

#include <gtest/gtest.h>

#include <limits>

TEST (StateText, StrictNumberReaders)
{
    int i = 0;
    double d = 0;
    std::uint32_t c = 0;
    EXPECT_TRUE (statetext::parseInt (" -42 ", i));   EXPECT_EQ (i, -42);
    EXPECT_FALSE (statetext::parseInt ("4x", i));
    EXPECT_FALSE (statetext::parseInt ("", i));
    // 2147483648 is one above the largest int and is refused rather than wrapped; its negative on
    // the next line is the smallest int and still fits.
    EXPECT_FALSE (statetext::parseInt ("2147483648", i));
    EXPECT_TRUE (statetext::parseInt ("-2147483648", i));
    EXPECT_TRUE (statetext::parseFiniteDouble ("1.5e3", d)); EXPECT_DOUBLE_EQ (d, 1500.0);
    EXPECT_TRUE (statetext::parseFiniteDouble ("-.25", d));  EXPECT_DOUBLE_EQ (d, -0.25);
    // 1e999 is well formed but too large for a double, so it would become infinity. The comma in
    // "1,5" is refused whole instead of being read as 1.
    for (const char* bad : { "nan", "inf", "-inf", "1e999", "1.0.0", "e5", "-", "", "1,5" })
        EXPECT_FALSE (statetext::parseFiniteDouble (bad, d)) << bad;
    // The lenient reader has no failure result: it skips blanks, stops at the first character that
    // is no digit, clamps a value that is too large, and gives 0 when there are no digits.
    EXPECT_EQ (statetext::leadingInt ("  -12abc"), -12);
    EXPECT_EQ (statetext::leadingInt ("99999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (statetext::leadingInt ("x"), 0);
    // A colour may be stored as a signed or an unsigned 32-bit number: 4294967296 - 1118482 =
    // 4293848814, which is 0xffeeeeee, so both spellings give the same colour. 4294967296 itself
    // needs a 33rd bit and is refused.
    EXPECT_TRUE (statetext::parseArgb ("-1118482", c));   EXPECT_EQ (c, 0xffeeeeeeu);
    EXPECT_TRUE (statetext::parseArgb ("4293848814", c)); EXPECT_EQ (c, 0xffeeeeeeu);
    EXPECT_FALSE (statetext::parseArgb ("4294967296", c));
}

//==============================================================================
// Bytes that are not UTF-8 reach the XML readers from damaged songs and files. JUCE's
// UTF-8 reader takes a stray continuation byte for the ASCII character of its low bits
// and its XML parser then loops for ever (or, on a DTD entity that names itself,
// recurses until the stack runs out), so such text is refused before any parser sees
// it. Every case below is checked with the validator only; what it accepts is then
// parsed, which shows that the parse returns.
namespace
{
    struct TextCase
    {
        // Also becomes the suffix of the test's name, so it has to be unique within its table and
        // made of letters, digits or underscores.
        const char* name;
        std::string bytes;
        bool valid;
    };

    // GoogleTest prints a failing parameter through this, so the report shows the name and not the
    // malformed bytes.
    std::ostream& operator<< (std::ostream& os, const TextCase& c) { return os << c.name; }

    // The value goes in unescaped on purpose: the cases need broken references and stray bytes to
    // reach the validator as they are.
    std::string attribute (const std::string& value) { return "<a v=\"" + value + "\"/>"; }

    /** A good document, a zero byte (where a parser stops reading) and then `rest`. */
    std::string afterAZeroByte (const std::string& rest) { return std::string ("<a v=\"1\"/>") + '\0' + rest; }
}

class Utf8Bytes : public ::testing::TestWithParam<TextCase> {};

TEST_P (Utf8Bytes, OnlyWellFormedUtf8IsAccepted)
{
    const auto& c = GetParam();
    EXPECT_EQ (statetext::isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid);
    // The same bytes inside an attribute value of an otherwise good document.
    const auto doc = attribute (c.bytes);
    // The wrapper is well formed and one element deep, far below the limit of 8, so only the
    // inserted bytes can change the verdict. That is why the ASCII row writes its ampersand as a
    // reference.
    EXPECT_EQ (statetext::isSafeXmlText (doc.data(), doc.size(), 8), c.valid);
    if (statetext::isSafeXmlText (doc.data(), doc.size(), 8))
        EXPECT_NE (juce::parseXML (juce::String::fromUTF8 (doc.data(), (int) doc.size())), nullptr);
}

// The rows sit on the edges of the encoding. F4 8F BF BF is U+10FFFF, the last character, and F4
// 90 80 80 would be one more; ED A0 80 and ED BF BF are the two ends of the surrogates; C0 AF
// spells the slash, 0x2F, in two bytes where one is required. When adding a row, keep a hex digit
// from directly following an escape, since C++ would take it into the escape.
INSTANTIATE_TEST_SUITE_P (Table, Utf8Bytes, ::testing::Values (
    TextCase { "Ascii", "x>y&amp;", true },
    TextCase { "TwoBytes", "caf\xc3\xa9", true },
    TextCase { "ThreeBytes", "\xe2\x82\xac", true },
    TextCase { "FourBytes", "\xf0\x9f\x98\x80", true },
    TextCase { "LastCharacter", "\xf4\x8f\xbf\xbf", true },
    TextCase { "ReplacementCharacter", "\xef\xbf\xbd", true },
    TextCase { "FoundInAFuzzedSong", "x>\xa3\xa6y", false },
    TextCase { "LoneContinuationReadAsQuote", "\xa2", false },
    TextCase { "LoneContinuationReadAsEnd", "x\x80y", false },
    TextCase { "LastContinuation", "\xbf", false },
    TextCase { "OverlongSlash", "\xc0\xaf", false },
    TextCase { "OverlongNul", "\xc0\x80", false },
    TextCase { "OverlongC1", "\xc1\xbf", false },
    TextCase { "OverlongThreeBytes", "\xe0\x80\xaf", false },
    TextCase { "OverlongFourBytes", "\xf0\x80\x80\xaf", false },
    TextCase { "HighSurrogate", "\xed\xa0\x80", false },
    TextCase { "LowSurrogate", "\xed\xbf\xbf", false },
    TextCase { "AboveTheLastCharacter", "\xf4\x90\x80\x80", false },
    TextCase { "LeadF5", "\xf5\x80\x80\x80", false },
    TextCase { "ByteFE", "\xfe", false },
    TextCase { "ByteFF", "\xff", false },
    TextCase { "CutTwoBytes", "\xc3", false },
    TextCase { "CutThreeBytes", "\xe2\x82", false },
    TextCase { "CutFourBytes", "\xf0\x9f\x98", false },
    TextCase { "LeadBeforeAscii", "\xe2x\x82", false },
    TextCase { "ContinuationAfterComplete", "\xc3\xa9\xa9", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Utf8Bytes, AtTheEndOfTheDataASequenceIsCutShort)
{
    const char bytes[] = "\xe2\x82\xac";
    EXPECT_TRUE (statetext::isStrictUtf8 (bytes, 3));
    // The third byte is still in memory behind the given length, so this passes only if the
    // validator goes by the length and not by what follows.
    EXPECT_FALSE (statetext::isStrictUtf8 (bytes, 2));
    EXPECT_FALSE (statetext::isStrictUtf8 (bytes, 1));
}

class XmlForTheParser : public ::testing::TestWithParam<TextCase> {};

TEST_P (XmlForTheParser, ReferencesAndMarkupTheParserMisreadsAreRefused)
{
    const auto& c = GetParam();
    EXPECT_EQ (statetext::isSafeXmlText (c.bytes.data(), c.bytes.size(), 8), c.valid);
    // The result is dropped: the point is that the call returns, not what it returns.
    if (statetext::isSafeXmlText (c.bytes.data(), c.bytes.size(), 8))
        juce::parseXML (juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size()));
}

// Numeric references are judged by value and by length. 1114111 is 0x10FFFF and passes, 0x110000
// is one too many, and 55296 is 0xD800, the first surrogate. The zero-padded rows both mean the
// letter A (0x41, 65) yet are refused for their digit count. The nesting rows go from a to h,
// eight levels, and then to i, the ninth.
INSTANTIATE_TEST_SUITE_P (Table, XmlForTheParser, ::testing::Values (
    TextCase { "NamedReferences", attribute ("&amp;&quot;&apos;&lt;&gt;"), true },
    TextCase { "NamedReferencesInCapitals", attribute ("&AMP;&Lt;"), true },
    TextCase { "DecimalReference", attribute ("&#233;&#1114111;"), true },
    TextCase { "HexReference", attribute ("&#x1F600;&#X20;"), true },
    TextCase { "ReferencesInText", "<a>&lt;b&gt; &#10;</a>", true },
    TextCase { "AmpersandInAComment", "<a><!-- & --></a>", true },
    TextCase { "AmpersandInCdata", "<a><![CDATA[ & ]]></a>", true },
    TextCase { "CommentBetweenAttributes", "<a <!-- \" & --> v=\"1\"/>", true },
    TextCase { "HeaderAndInstruction", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?pi > & ?><a/>", true },
    TextCase { "ZeroByteEndsTheText", afterAZeroByte ("\xa3\xa6 &bad;"), true },
    TextCase { "BareAmpersand", attribute ("a & b"), false },
    TextCase { "AmpersandAtTheEnd", "<a v=\"&", false },
    TextCase { "UnknownName", attribute ("&nbsp;"), false },
    TextCase { "NameWithoutSemicolon", attribute ("&amp"), false },
    TextCase { "HexCutShortAtTheEnd", "<a v=\"&#x", false },
    TextCase { "HexWithoutDigits", attribute ("&#x;"), false },
    TextCase { "HexNotADigit", attribute ("&#xZ;"), false },
    TextCase { "DecimalWithoutDigits", attribute ("&#;"), false },
    TextCase { "DecimalNotADigit", attribute ("&#1x;"), false },
    TextCase { "ReferenceToZero", attribute ("&#0;"), false },
    TextCase { "ReferenceToASurrogate", attribute ("&#55296;"), false },
    TextCase { "ReferenceAboveTheLastCharacter", attribute ("&#x110000;"), false },
    TextCase { "TooManyHexDigits", attribute ("&#x000000041;"), false },
    TextCase { "TooManyDecimalDigits", attribute ("&#0000000000065;"), false },
    TextCase { "AmpersandInATag", "<a & v=\"1\"/>", false },
    TextCase { "EntityThatNamesItself", "<!DOCTYPE a [<!ENTITY e \"x&e;\">]><a v=\"&e;\"/>", false },
    TextCase { "DoctypeAlone", "<!DOCTYPE a><a/>", false },
    TextCase { "OtherDeclaration", "<a><!ELEMENT a ANY></a>", false },
    TextCase { "NestingAtTheLimit", "<a><b><c><d><e><f><g><h/></g></f></e></d></c></b></a>", true },
    TextCase { "NestingBeyondTheLimit", "<a><b><c><d><e><f><g><h><i/></h></g></f></e></d></c></b></a>", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (XmlForTheParser, EverythingJucesWriterWritesPasses)
{
    // Every character class JUCE escapes or writes as it is, in values and in text.
    juce::String awkward;
    // Besides control characters and the five that XML escapes, the list holds the edges of the
    // UTF-8 lengths: 0x7ff is the last character of two bytes, 0x800 the first of three, 0xffff
    // the last of three and 0x10000 the first of four. Zero is left out because it would end the
    // string.
    for (juce::juce_wchar c : { 1, 9, 10, 13, 31, 34, 38, 39, 60, 62, 127, 128, 233, 0x7ff, 0x800, 0xfffd, 0xffff,
                                0x10000, 0x1f600, 0x10ffff })
        awkward += juce::String::charToString (c);

    juce::XmlElement root ("STATE");
    root.setAttribute ("preset", "U:" + awkward);
    auto* child = root.createNewChildElement ("PARAM");
    child->setAttribute ("id", "b1_gain");
    child->setAttribute ("value", 0.25);
    root.createNewChildElement ("TEXT")->addTextElement (awkward);

    // The default layout spreads the document over lines, the other keeps it on one; both have to
    // pass the same check.
    for (const auto format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
    {
        const auto text = root.toString (format).toStdString();
        EXPECT_TRUE (statetext::isSafeXmlText (text.data(), text.size(), 8));
        auto back = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        ASSERT_NE (back, nullptr);
        // Comparing the value shows that the awkward characters survive writing and reading, not
        // merely that the document parses.
        EXPECT_EQ (back->getStringAttribute ("preset"), "U:" + awkward);
    }
}

TEST (XmlForTheParser, AFileIsReadAsJuceReadsIt)
{
    // A byte-order mark is skipped; the byte at 8192, where JUCE's first look at a file
    // ends, must not cut a character.
    const std::string doc = "<PROPERTIES v=\"1\"/>";
    const std::string marked = "\xef\xbb\xbf" + doc;
    EXPECT_TRUE (statetext::isSafeXmlFile (marked.data(), marked.size(), 4));

    // Puts the three-byte euro sign at byte euroAt: the opening text up to and including the quote
    // is 15 bytes long, and the x characters fill the rest. euroAt must be at least 15, or the
    // unsigned subtraction wraps.
    auto longFile = [] (size_t euroAt)
    {
        std::string s = "<PROPERTIES v=\"" + std::string (euroAt - 15, 'x') + "\xe2\x82\xac" + std::string (100, 'y') + "\"/>";
        return s;
    };
    // Starting at 8191, the sign covers bytes 8191 to 8193, so a first read of 8192 bytes would
    // end after its lead byte. Starting at 8192, it lies wholly behind that read.
    const auto straddling = longFile (8191), clear = longFile (8192);
    EXPECT_FALSE (statetext::isSafeXmlFile (straddling.data(), straddling.size(), 4));
    EXPECT_TRUE (statetext::isSafeXmlFile (clear.data(), clear.size(), 4));
}

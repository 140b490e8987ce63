/*
 * Pins down the rack's lookup tables and style helpers by calling them directly, with no faceplate
 * built. The name tests treat 1 to 43 as the valid kinds and expect empty text for the others they
 * try. The accent and font tests check computed results, with tolerances where 8-bit colour
 * channels round.
 */
#include "editor/rack/RackNames.h"
#include "editor/rack/RackStyle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST (RackNames, NothingOutsideTheModuleKinds)
{
    // 0 and 44 sit just outside the valid range; 4294967295 is what -1 becomes as an unsigned int.
    // A null result would fail too, since EXPECT_STREQ tells null from "".
    for (unsigned int kind : { 0u, 44u, 45u, 1000u, 4294967295u })
    {
        EXPECT_STREQ (moduleCategoryName (kind), "") << kind;
        EXPECT_STREQ (moduleModelCode (kind), "") << kind;
    }
}

TEST (RackNames, EveryKindHasItsOwnModelCode)
{
    std::set<std::string> codes;
    for (unsigned int kind = 1; kind <= 43; ++kind)
    {
        EXPECT_STRNE (moduleCategoryName (kind), "") << kind;
        EXPECT_STRNE (moduleModelCode (kind), "") << kind;
        // The set drops duplicates, so two kinds sharing a code would leave fewer than 43 entries.
        codes.insert (moduleModelCode (kind));
    }
    EXPECT_EQ (codes.size(), 43u);
}

TEST (RackNames, TextsAsPrinted)
{
    // Categories may repeat, as kinds 16 and 41 show; only the codes must differ.
    struct Case { unsigned int kind; const char* category; const char* code; };
    for (const auto& c : { Case { 1, "VCA COMPRESSOR", "VC-1" }, Case { 13, "M / V COMPRESSOR", "VODIDU" },
                           Case { 16, "TUBE SATURATOR", "VARIR" }, Case { 28, "MIC / LINE PREAMP + EQ", "HX-69" },
                           Case { 41, "TUBE SATURATOR", "BT-2" }, Case { 43, "TUBE MASTERING COMPRESSOR", "CM-5511" } })
    {
        EXPECT_STREQ (moduleCategoryName (c.kind), c.category) << c.kind;
        EXPECT_STREQ (moduleModelCode (c.kind), c.code) << c.kind;
    }
}

TEST (RackAccent, FollowsTheAppearanceColour)
{
    // A light grey reads as white.
    EXPECT_EQ (rackAccentFromArgb (0xffe0e0e0u), juce::Colour (0xffffffffu));
    EXPECT_EQ (rackAccentFromArgb (0xffeeeeeeu), juce::Colour (0xffffffffu));

    // A dark colour is lifted to brightness 0.55, its hue and saturation kept.
    const juce::Colour dark (0xff102040u);
    // The largest channel is 0x40, so brightness starts at 64/255, about 0.25.
    const auto lifted = rackAccentFromArgb (dark.getARGB());
    EXPECT_NEAR (lifted.getBrightness(), 0.55f, 0.005f);
    EXPECT_NEAR (lifted.getHue(), dark.getHue(), 0.005f);
    EXPECT_NEAR (lifted.getSaturation(), dark.getSaturation(), 0.01f);

    // A brighter one keeps its brightness; a dark grey is lifted, not turned white.
    EXPECT_EQ (rackAccentFromArgb (0xffff6020u), juce::Colour (0xffff6020u));
    EXPECT_NEAR (rackAccentFromArgb (0xff202020u).getBrightness(), 0.55f, 0.005f);

    // A translucent colour gives an opaque accent.
    EXPECT_EQ (rackAccentFromArgb (0x40ff6020u).getAlpha(), 255);
    // Even at zero alpha the RGB part decides the result.
    EXPECT_EQ (rackAccentFromArgb (0x00e0e0e0u), juce::Colour (0xffffffffu));
}

TEST (RackFont, InterfaceTypefaceWithTheGivenSpacing)
{
    const auto bold = rackFont (7.5f, 0.12f, true);
    EXPECT_FLOAT_EQ (bold.getHeight(), 7.5f);
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.12f);
    EXPECT_TRUE (bold.getTypefaceName().containsIgnoreCase ("Inter")) << bold.getTypefaceName();
    const auto regular = rackFont (7.5f, 0.0f, false);
    // Differing typefaces show that bold is a face of its own.
    EXPECT_NE (bold.getTypefacePtr(), regular.getTypefacePtr());
    // Both fonts are bold, so only the spacing can widen the text: 0.12 of 7.5 adds 0.9 per
    // character.
    EXPECT_GT (bold.getStringWidthFloat ("GAIN REDUCTION"), rackFont (7.5f, 0.0f, true).getStringWidthFloat ("GAIN REDUCTION"));
}

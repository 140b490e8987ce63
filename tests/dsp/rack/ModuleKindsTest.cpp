/*
 * Checks the table of module kinds numbered 0 to 43 and the list of parameter suffixes that every
 * bay shares. The first tests take a kind number and pin how a float parameter value becomes one,
 * then which engine type, size, latency flag and texts follow from it. The later tests walk the
 * null-terminated suffix list, look its names up in a parameter layout built by LayoutHost, and
 * tie the enum names to the choice texts. Expected numbers are mostly written out as literals, so
 * adding or moving a kind or suffix means updating them here too.
 */
#include "dsp/rack/ModuleKinds.h"
#include "parameters/LayoutHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

// The fraction is dropped, never rounded: 12.7 reads as 12 and 42.999 as 42. Values past either
// end land on the nearest kind, so 1000 gives 43 and -100 gives 0. C++ leaves converting NaN or
// infinity to an int undefined, so those rows need handling before the cast; NaN reads as 0.
TEST (ModuleKinds, ReadingAKindTruncatesThenClamps)
{
    struct Case { float value; int kind; };
    const Case cases[] {
        { 0.0f, 0 }, { 0.99f, 0 }, { 1.0f, 1 }, { 12.7f, 12 }, { 42.999f, 42 },
        { 43.0f, 43 }, { 43.9f, 43 }, { 44.0f, 43 }, { 1000.0f, 43 },
        { -0.5f, 0 }, { -1.0f, 0 }, { -100.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 43 },
        { -std::numeric_limits<float>::infinity(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (moduleKindFromValue (c.value), c.kind) << c.value;
}

TEST (ModuleKinds, EngineTypeAndDispatch)
{
    // Engine type 0 is shared by kinds 0 to 3 and by numbers outside the range, so the type alone
    // can't tell them apart.
    for (int kind : { 0, 1, 2, 3, -1, 44, 100 })
        EXPECT_EQ (moduleKindToDspType (kind), 0) << kind;
    for (int kind = 4; kind <= 43; ++kind)
        EXPECT_EQ (moduleKindToDspType (kind), kind - 3);
    // The loop above compares against a formula; this states the top of the range outright, 43 - 3
    // = 40.
    EXPECT_EQ (moduleKindToDspType (43), 40);

    // Kind 1 is dispatched although its engine type is 0, so a nonzero type is no substitute for
    // this check.
    EXPECT_TRUE (isDispatchedKind (1));
    for (int kind : { 0, 2, 3, -1, 44 })
        EXPECT_FALSE (isDispatchedKind (kind)) << kind;
    for (int kind = 4; kind <= 43; ++kind)
        EXPECT_TRUE (isDispatchedKind (kind));
}

TEST (ModuleKinds, WidthLatencyAndRunningWhileOut)
{
    struct Case { int kind; bool twoBays, latency, keepsRunning; };
    const Case cases[] {
        { 40, true, false, true },
        { 16, false, true, true },
        { 27, true, false, false },
        { 3, true, false, false },
        { 1, false, false, false },
        { 43, true, true, true },
        { 35, false, true, true },
        { 0, false, false, false },
        { -1, false, false, false },
        { 44, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        EXPECT_EQ (isTwoUnitKind (c.kind), c.twoBays);
        EXPECT_EQ (isLatencyKind (c.kind), c.latency);
        EXPECT_EQ (keepsRunningWhileOut (c.kind), c.keepsRunning);
    }

    // The rows above sample ten numbers. The totals cover the whole range, so a flag changed on an
    // unlisted kind still shows up.
    int two = 0, lat = 0, running = 0;
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        two += isTwoUnitKind (kind) ? 1 : 0;
        lat += isLatencyKind (kind) ? 1 : 0;
        running += keepsRunningWhileOut (kind) ? 1 : 0;
        // Latency implies running while out, but not the reverse: kind 40 keeps running without
        // latency.
        if (isLatencyKind (kind))
            EXPECT_TRUE (keepsRunningWhileOut (kind)) << kind;
    }
    EXPECT_EQ (two, 20);
    EXPECT_EQ (lat, 22);
    // One more than the latency count. Since each latency kind also keeps running, kind 40 is the
    // only extra one.
    EXPECT_EQ (running, 23);

    // The mask form of the two-bay set: bits 3, 11..15, 17, 20, 23, 24, 26..29, 34, 37, 40..43.
    std::uint64_t mask = 0;
    // Twenty bits, matching the count of two-bay kinds above. The shifted one has to be 64 bits
    // wide because bits reach 43.
    for (int bit : { 3, 11, 12, 13, 14, 15, 17, 20, 23, 24, 26, 27, 28, 29, 34, 37, 40, 41, 42, 43 })
        mask |= std::uint64_t { 1 } << bit;
    EXPECT_EQ (twoUnitKindMask, mask);
}

TEST (ModuleKinds, Texts)
{
    EXPECT_STREQ (moduleKindChoiceText (0), "Empty");
    EXPECT_STREQ (moduleKindChoiceText (7), "RMS 160 Compressor");
    EXPECT_STREQ (moduleKindChoiceText (12), "STARDRIFT");
    EXPECT_STREQ (moduleKindChoiceText (43), "CM-5511");
    EXPECT_STREQ (moduleKindChoiceText (44), "Empty");
    EXPECT_STREQ (moduleKindChoiceText (-3), "Empty");

    EXPECT_STREQ (moduleKindCategory (0), "");
    EXPECT_STREQ (moduleKindModelCode (0), "");
    EXPECT_STREQ (moduleKindCategory (3), "MULTIBAND COMP");
    EXPECT_STREQ (moduleKindModelCode (3), "ORBEX");
    EXPECT_STREQ (moduleKindModelCode (16), "VARIR");
    EXPECT_STREQ (moduleKindCategory (35), "MASTERING MAXIMIZER");
    EXPECT_STREQ (moduleKindCategory (43), "TUBE MASTERING COMPRESSOR");

    // Holds strings rather than pointers, so two kinds with the same wording collapse into one
    // entry and the size falls below 44.
    std::set<std::string> texts;
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        texts.insert (moduleKindChoiceText (kind));
        if (kind > 0)
        {
            EXPECT_STRNE (moduleKindCategory (kind), "") << kind;
            EXPECT_STRNE (moduleKindModelCode (kind), "") << kind;
        }
    }
    EXPECT_EQ (texts.size(), 44u);
}

TEST (ModuleKinds, SuffixWalkVisitsEveryBayParameterOnce)
{
    int count = 0;
    std::set<std::string> seen;
    const char* last = nullptr;
    for (const char* const* s = bayParamSuffixes; *s != nullptr; ++s)
    {
        // insert reports false in second when the suffix is already in the set.
        EXPECT_TRUE (seen.insert (*s).second) << "listed twice: " << *s;
        last = *s;
        ++count;
    }
    // The constant has to agree with the walk, and the literal below catches a change that moves
    // both together.
    EXPECT_EQ (count, bayParamSuffixCount);
    EXPECT_EQ (count, 489);
    EXPECT_STREQ (bayParamSuffixes[0], "type");
    EXPECT_STREQ (bayParamSuffixes[1], "on");
    ASSERT_NE (last, nullptr);
    EXPECT_STREQ (last, "cm_mix");
    // The terminator sits right after the last suffix, at the index equal to the count, which is
    // where the loop above stops.
    EXPECT_EQ (bayParamSuffixes[bayParamSuffixCount], nullptr);

    // The crossovers come before the polarity and link switches in kind order.
    EXPECT_STREQ (bayParamSuffixes[2 + 7 + 6 + 2], "m_x1");
    // The shared mix sits once, with the RMS 160 group.
    EXPECT_EQ (seen.count ("r_mix"), 1u);
    EXPECT_EQ (seen.count ("r_16k"), 1u);
    EXPECT_EQ (seen.count ("r_out"), 1u);
}

TEST (ModuleKinds, EverySuffixNamesAParameterOfEveryBay)
{
    const auto& host = layoutTest::LayoutHost::forEdition (1);

    int bayParameters = 0;
    for (int i = 0; i < host.count(); ++i)
        if (host.at (i)->getParameterID().startsWith ("ins"))
            ++bayParameters;
    // 8 bays times 489 suffixes is 3912. A bay parameter added to the layout but not to the suffix
    // list breaks this total, which the lookups below would not notice.
    EXPECT_EQ (bayParameters, 8 * bayParamSuffixCount);

    // Bays are numbered from 0 here. A misspelt suffix could leave the total right, but its lookup
    // fails and prints the id.
    for (int bay = 0; bay < 8; ++bay)
        for (const char* const* s = bayParamSuffixes; *s != nullptr; ++s)
            EXPECT_NE (host.byId (bayParamId (bay, *s)), nullptr) << bayParamId (bay, *s);
}

// Each name stands for the kind whose choice text it spells, so code that compares names
// compares the kinds the host shows.
TEST (ModuleKinds, NamesFollowTheChoiceTexts)
{
    struct Case { ModuleKind kind; const char* text; };
    const Case cases[] {
        { ModuleKind::empty, "Empty" }, { ModuleKind::compressor, "Compressor" },
        { ModuleKind::saturation, "Saturation" }, { ModuleKind::multiband, "Multiband" },
        { ModuleKind::fetCompressor, "FET Compressor" }, { ModuleKind::optoCompressor, "Opto Compressor" },
        { ModuleKind::variMuCompressor, "Vari-Mu Compressor" }, { ModuleKind::rms160Compressor, "RMS 160 Compressor" },
        { ModuleKind::opto2a, "Opto 2A" }, { ModuleKind::fet76, "FET 76" }, { ModuleKind::tube1b, "Tube 1B" },
        { ModuleKind::dualComp, "Dual Comp" }, { ModuleKind::stardrift, "STARDRIFT" }, { ModuleKind::vodidu, "VODIDU" },
        { ModuleKind::fc670, "FC-670" }, { ModuleKind::xc8, "XC-8" }, { ModuleKind::sk1, "SK-1" },
        { ModuleKind::nv73, "NV-73" }, { ModuleKind::mq4, "MQ-4" }, { ModuleKind::fr4, "FR-4" }, { ModuleKind::mg4, "MG-4" },
        { ModuleKind::vs212, "VS-212" }, { ModuleKind::gb4k, "GB-4K" }, { ModuleKind::tl17, "TL-17" },
        { ModuleKind::tp610, "TP-610" }, { ModuleKind::cs4k, "CS-4K" }, { ModuleKind::sx1, "SX-1" },
        { ModuleKind::dl88, "DL-88" }, { ModuleKind::hx69, "HX-69" }, { ModuleKind::ax102, "AX-102" },
        { ModuleKind::ox15, "OX-15" }, { ModuleKind::cl13, "CL-13" }, { ModuleKind::pq1a, "PQ-1A" },
        { ModuleKind::tb252, "TB-252" }, { ModuleKind::ar4, "AR-4" }, { ModuleKind::mm1, "MM-1" }, { ModuleKind::rm1, "RM-1" },
        { ModuleKind::te2, "TE-2" }, { ModuleKind::ds1, "DS-1" }, { ModuleKind::cx3, "CX-3" }, { ModuleKind::px5, "PX-5" },
        { ModuleKind::bt2, "BT-2" }, { ModuleKind::hg2, "HG-2" }, { ModuleKind::cm5511, "CM-5511" },
    };
    // Asserted rather than expected, because the loop below indexes the table up to
    // moduleKindCount and would read past the end of a shorter one.
    ASSERT_EQ ((int) (sizeof (cases) / sizeof (cases[0])), moduleKindCount);
    for (int i = 0; i < moduleKindCount; ++i)
    {
        // A row's position is its kind number, so rows must stay in enum order.
        EXPECT_EQ ((int) cases[i].kind, i);
        EXPECT_STREQ (moduleKindChoiceText (cases[i].kind), cases[i].text) << i;
    }
    EXPECT_EQ (lastModuleKind, ModuleKind::cm5511);
    // 26.5 truncates to 26, sx1; rounding up would give 27, dl88.
    EXPECT_EQ (moduleKindFromValue (26.5f), ModuleKind::sx1);
}

/*
 * Checks the text forms of a custom filter definition, the ValueTree element that carries them,
 * and the store that keeps a definition per band, 0 to 99. Store tests go through the state tree
 * or publish straight to a slot. sampleDef feeds the exact round trips, while consistentDef and
 * isConsistent work as a pair to detect a half-written copy. The last two tests rest on the slot's
 * sequence number, odd while a write is under way and even at rest.
 */
#include "presets/CustomFilterStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

// Gives the slot's sequence counter by reference, so a test can leave a band in the middle of a
// write without a second thread. The band must be a valid index.
struct CustomFilterStoreTestAccess
{
    static std::atomic<std::uint32_t>& sequence (CustomFilterStore& s, int band) { return s.slots[(size_t) band].sequence; }
};

namespace
{
    // Compares the counts first and then only the entries those counts cover, so leftovers beyond
    // them never make two definitions differ. Floats are compared exactly, which is why the round
    // trips need values that their decimal texts can hold.
    bool sameDef (const CustomFilterDef& a, const CustomFilterDef& b)
    {
        if (a.layerCount != b.layerCount || a.pointCount != b.pointCount || a.bankCount != b.bankCount
             || a.followBandGain != b.followBandGain)
            return false;
        for (int i = 0; i < a.layerCount; ++i)
        {
            const auto& x = a.layers[(size_t) i];
            const auto& y = b.layers[(size_t) i];
            if (x.shape != y.shape || x.position != y.position || x.gainShare != y.gainShare
                 || x.fixedGain != y.fixedGain || x.q != y.q || x.slope != y.slope)
                return false;
        }
        for (int i = 0; i < a.pointCount; ++i)
            if (a.points[(size_t) i].x != b.points[(size_t) i].x || a.points[(size_t) i].y != b.points[(size_t) i].y)
                return false;
        for (int i = 0; i < a.bankCount; ++i)
        {
            const auto& x = a.bank[(size_t) i];
            const auto& y = b.bank[(size_t) i];
            if (x.type != y.type || x.position != y.position || x.gain != y.gain || x.q != y.q)
                return false;
        }
        return true;
    }

    // Values that survive the element's decimals exactly.
    CustomFilterDef sampleDef()
    {
        CustomFilterDef d;
        d.layerCount = 2;
        // A layer's position has three decimals in the text, so -1.25 goes out as -1.250 and comes
        // back unchanged, where 0.3333 would return as 0.333 and fail the exact compare.
        d.layers[0] = { 4, -1.25f, 50.0f, -3.5f, 2.0f, 7 };
        d.layers[1] = { 0, 0.5f, 100.0f, 6.0f, 0.5f, 3 };
        d.pointCount = 3;
        // Kept in ascending x, because parsing sorts the points and another order would not come
        // back as it went in.
        d.points[0] = { -2.0f, 1.5f };
        d.points[1] = { 0.0f, -6.0f };
        d.points[2] = { 3.5f, 12.0f };
        d.bankCount = 2;
        d.bank[0] = { 1, -1.0f, 3.0f, 0.5f };
        d.bank[1] = { 0, 2.5f, -4.25f, 8.0f };
        d.followBandGain = true;
        return d;
    }

    // Every field of the definition derives from k, so a torn copy shows up as a mix.
    CustomFilterDef consistentDef (int k)
    {
        CustomFilterDef d;
        // From k = 0 up, each count stays between 1 and its limit of 6, 32 or 22: k = 35 gives 6
        // layers, 4 points and 14 bank entries.
        d.layerCount = 1 + k % 6;
        for (auto& l : d.layers) l = { k % 10, (float) k, (float) k, (float) k, (float) k, k % 18 };
        d.pointCount = 1 + k % 32;
        for (auto& p : d.points) p = { (float) k, (float) k };
        d.bankCount = 1 + k % 22;
        for (auto& s : d.bank) s = { k % 3, (float) k, (float) k, (float) k };
        d.followBandGain = (k % 2) != 0;
        return d;
    }

    bool isConsistent (const CustomFilterDef& d)
    {
        // consistentDef gives at least one layer and one point, so zero counts can only be the
        // slot's initial default, which a reader may see before the first publish.
        if (d.layerCount == 0 && d.pointCount == 0)
            return sameDef (d, CustomFilterDef {});
        const int k = (int) d.layers[0].position;
        // sameDef stops at the counts, so the last layer and the last bank entry are tested on
        // their own. With k = 6 only layers[0] is counted, and a stale layers[5] would otherwise
        // go unnoticed.
        return sameDef (d, consistentDef (k)) && d.layers[5].q == (float) k && d.bank[21].q == (float) k;
    }
}

TEST (CustomFilterText, WritesTheDocumentedForms)
{
    EXPECT_EQ (formatLayer (CustomFilterLayer {}), juce::String ("0 0.000 100.00 0.00 1.0000 3"));

    CustomFilterDef d;
    d.pointCount = 1;
    d.points[0] = { -1.5f, 3.0f };
    EXPECT_EQ (formatPoints (d), juce::String ("-1.5000:3.000"));

    d.bankCount = 1;
    d.bank[0] = { 1, -1.0f, 0.0f, 0.7071f };
    EXPECT_EQ (formatBank (d), juce::String ("1:-1.00000:0.0000:0.70710"));
}

struct LayerCase { const char* name; const char* text; CustomFilterLayer expected; };
class CustomFilterLayerText : public ::testing::TestWithParam<LayerCase> {};

TEST_P (CustomFilterLayerText, ReadsHeldToBounds)
{
    const auto l = parseLayer (GetParam().text);
    const auto& e = GetParam().expected;
    EXPECT_EQ (l.shape, e.shape);
    EXPECT_FLOAT_EQ (l.position, e.position);
    EXPECT_FLOAT_EQ (l.gainShare, e.gainShare);
    EXPECT_FLOAT_EQ (l.fixedGain, e.fixedGain);
    EXPECT_FLOAT_EQ (l.q, e.q);
    EXPECT_EQ (l.slope, e.slope);
}

// A text of four fields is dropped as a whole, so shape 4 in the first case does not survive,
// while a seventh field is ignored. Words and non-finite numbers read as 0 and are then held to
// the range: a q of nan ends at 0.1. Two spaces enclose an empty field that reads as 0, so the
// last text has six fields, with position 0.
INSTANTIATE_TEST_SUITE_P (Texts, CustomFilterLayerText, ::testing::Values (
    LayerCase { "FourFieldsGiveDefault", "4 1.000 50.00 2.00",                 { 0, 0.0f, 100.0f, 0.0f, 1.0f, 3 } },
    LayerCase { "Clamped",               "4 0.000 100.00 0.00 20.0000 40",     { 4, 0.0f, 100.0f, 0.0f, 10.0f, 17 } },
    LayerCase { "AllOutOfRange",         "-3 9 -900 99 0 -5 extra",            { 0, 5.0f, -200.0f, 24.0f, 0.1f, 0 } },
    LayerCase { "IntegersTruncate",      "3.7 0 100 0 1 2.9",                  { 3, 0.0f, 100.0f, 0.0f, 1.0f, 2 } },
    LayerCase { "NonNumbersReadZero",    "abc nan inf -inf nan 99999999999999", { 0, 0.0f, 0.0f, 0.0f, 0.1f, 17 } },
    LayerCase { "DoubleSpaceEmptyField", "2  1 1 1 1",                         { 2, 0.0f, 1.0f, 1.0f, 1.0f, 1 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (CustomFilterText, PointsAreSkippedClampedAndSorted)
{
    CustomFilterDef d;
    parsePoints ("2:1 nocolon -1:30 0.5:40", d);
    ASSERT_EQ (d.pointCount, 3);
    EXPECT_FLOAT_EQ (d.points[0].x, -1.0f);  EXPECT_FLOAT_EQ (d.points[0].y, 30.0f);
    EXPECT_FLOAT_EQ (d.points[1].x, 0.5f);   EXPECT_FLOAT_EQ (d.points[1].y, 30.0f);
    EXPECT_FLOAT_EQ (d.points[2].x, 2.0f);   EXPECT_FLOAT_EQ (d.points[2].y, 1.0f);

    juce::StringArray many;
    for (int i = 0; i < 40; ++i)
        many.add (i == 3 ? "skip" : juce::String (i) + ":0");
    // Parsing into the same definition replaces the earlier points. The limit of 32 counts
    // accepted points, not fields: a limit on fields would give 31 here, since one of the first 32
    // is skipped.
    parsePoints (many.joinIntoString (" "), d);
    EXPECT_EQ (d.pointCount, 32);
    EXPECT_FLOAT_EQ (d.points[31].x, 10.0f);   // 32 is the 33rd field taken; x held to 10

    parsePoints ("nan:inf inf:1 1e999:-1e999", d);
    ASSERT_EQ (d.pointCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (std::isfinite (d.points[(size_t) i].x) && std::isfinite (d.points[(size_t) i].y));
}

TEST (CustomFilterText, BankFieldsAreClampedOrSkipped)
{
    CustomFilterDef d;
    // The first entry is out of range in each field and is held to the nearest limit. The second
    // has three fields instead of four and is skipped. In the third, nan and inf read as 0, and q
    // is then raised to 0.1.
    parseBank ("5:20:50:0.01 1:2:3 2:-1:nan:inf", d);
    ASSERT_EQ (d.bankCount, 2);
    EXPECT_EQ (d.bank[0].type, 2);
    EXPECT_FLOAT_EQ (d.bank[0].position, 12.0f);
    EXPECT_FLOAT_EQ (d.bank[0].gain, 36.0f);
    EXPECT_FLOAT_EQ (d.bank[0].q, 0.1f);
    EXPECT_FLOAT_EQ (d.bank[1].gain, 0.0f);
    EXPECT_FLOAT_EQ (d.bank[1].q, 0.1f);

    juce::StringArray many;
    for (int i = 0; i < 30; ++i)
        many.add ("0:0:0:1");
    parseBank (many.joinIntoString (" "), d);
    EXPECT_EQ (d.bankCount, 22);
}

TEST (CustomFilterElement, RoundTripsAndKeepsOnlyWhatItShould)
{
    const auto def = sampleDef();
    const auto tree = writeCustomFilterElement (def, "Warm", "CUSTOM");
    EXPECT_EQ (tree.getType().toString(), juce::String ("CUSTOM"));

    juce::String name;
    EXPECT_TRUE (sameDef (readCustomFilterElement (tree, &name), def));
    EXPECT_EQ (name, juce::String ("Warm"));

    // Without points: only the name, the count and the layers, and no bank comes back.
    auto noPoints = def;
    noPoints.pointCount = 0;
    const auto bare = writeCustomFilterElement (noPoints, "", "BAND");
    // Two layers make four properties: the name, which is written even when empty, the count, l0
    // and l1.
    EXPECT_EQ (bare.getNumProperties(), 4);
    const auto back = readCustomFilterElement (bare);
    EXPECT_EQ (back.bankCount, 0);
    EXPECT_FALSE (back.followBandGain);

    // Points with an empty bank: the bank is written as empty text.
    auto emptyBank = def;
    emptyBank.bankCount = 0;
    const auto withPoints = writeCustomFilterElement (emptyBank, "", "BAND");
    EXPECT_TRUE (withPoints.hasProperty ("bank"));
    EXPECT_EQ (withPoints["bank"].toString(), juce::String());
    EXPECT_TRUE (withPoints.hasProperty ("follow"));
}

TEST (CustomFilterElement, LayerCountIsHeldAndMissingLayersDefault)
{
    juce::ValueTree t ("BAND");
    t.setProperty ("n", 9, nullptr);
    EXPECT_EQ (readCustomFilterElement (t).layerCount, 6);

    t.setProperty ("n", 2, nullptr);
    t.setProperty ("l0", "5 0 100 0 2 3", nullptr);
    const auto d = readCustomFilterElement (t);
    EXPECT_EQ (d.layerCount, 2);
    EXPECT_EQ (d.layers[0].shape, 5);
    EXPECT_EQ (d.layers[1].shape, 0);
    EXPECT_FLOAT_EQ (d.layers[1].gainShare, 100.0f);
}

//==============================================================================
TEST (CustomFilterStore, StartsWithDefaultsAndRefusesBandsOutOfRange)
{
    CustomFilterStore store;
    juce::ValueTree state ("STATE");
    for (int band : { 0, 57, 99, 100, -1 })
        EXPECT_TRUE (sameDef (store.read (band), CustomFilterDef {})) << band;

    store.store (state, 100, sampleDef(), "x");
    store.store (state, -1, sampleDef(), "x");
    EXPECT_FALSE (state.getChildWithName ("CUSTOMF").isValid());
}

TEST (CustomFilterStore, StoringTwiceLeavesOneChildLast)
{
    CustomFilterStore store;
    juce::ValueTree state ("STATE");
    store.store (state, 3, sampleDef(), "First");
    store.store (state, 7, sampleDef(), "Other");
    // The old child for band 3 is removed and the new one added at the end, so the order becomes
    // 7, 3. Replacing it in place would leave band 3 at index 0.
    store.store (state, 3, consistentDef (4), "Second");

    const auto customf = state.getChildWithName ("CUSTOMF");
    ASSERT_EQ (customf.getNumChildren(), 2);
    EXPECT_EQ ((int) customf.getChild (1)["band"], 3);
    EXPECT_EQ (customf.getChild (1)["name"].toString(), juce::String ("Second"));
    EXPECT_EQ (store.getName (3), juce::String ("Second"));
    EXPECT_TRUE (sameDef (store.read (3), consistentDef (4)));
}

TEST (CustomFilterStore, CustomfRoundTripsThroughXml)
{
    CustomFilterStore store;
    juce::ValueTree state ("STATE");
    store.store (state, 0, sampleDef(), "Zero");
    store.store (state, 99, sampleDef(), "Last");

    const auto xml = state.createXml();
    const auto reloaded = juce::ValueTree::fromXml (*juce::parseXML (xml->toString()));

    CustomFilterStore other;
    // Band 50 is stored after the copy was made, so reloaded does not hold it, and the load has to
    // clear the band instead of leaving the old definition and name.
    other.store (state, 50, sampleDef(), "gone after load");
    other.loadFromState (reloaded);

    EXPECT_TRUE (sameDef (other.read (0), sampleDef()));
    EXPECT_TRUE (sameDef (other.read (99), sampleDef()));
    EXPECT_TRUE (sameDef (other.read (50), CustomFilterDef {}));
    EXPECT_EQ (other.getName (0), juce::String ("Zero"));
    EXPECT_EQ (other.getName (50), juce::String());
}

TEST (CustomFilterStore, LoadIgnoresBadBandsAndLaterDuplicates)
{
    // The first child for a band wins, so A beats B. Band 100 is out of range, and x is no number:
    // read as an integer it would turn into 0, which is why band 0 is checked below.
    auto xml = juce::parseXML ("<STATE><CUSTOMF>"
                               "<BAND band=\"5\" name=\"A\" n=\"1\" l0=\"1 0 100 0 1 3\"/>"
                               "<BAND band=\"5\" name=\"B\" n=\"1\" l0=\"2 0 100 0 1 3\"/>"
                               "<BAND band=\"100\" name=\"C\" n=\"1\"/>"
                               "<BAND band=\"x\" name=\"D\" n=\"1\"/>"
                               "</CUSTOMF></STATE>");
    CustomFilterStore store;
    store.loadFromState (juce::ValueTree::fromXml (*xml));
    EXPECT_EQ (store.getName (5), juce::String ("A"));
    EXPECT_EQ (store.read (5).layers[0].shape, 1);
    EXPECT_EQ (store.getName (0), juce::String());

    store.loadFromState (juce::ValueTree ("STATE"));   // no CUSTOMF: everything default
    EXPECT_TRUE (sameDef (store.read (5), CustomFilterDef {}));
    EXPECT_EQ (store.getName (5), juce::String());
}

TEST (CustomFilterStore, AReaderThatMeetsAWriterKeepsItsLastGoodCopy)
{
    CustomFilterStore store;
    store.publish (8, consistentDef (3));

    CustomFilterDef held;
    ASSERT_TRUE (store.read (8, held));

    auto& sequence = CustomFilterStoreTestAccess::sequence (store, 8);
    sequence.fetch_add (1);                          // a writer stopped in the middle

    CustomFilterDef copy = held;
    // A failed read leaves its output alone, so the caller keeps what it had.
    EXPECT_FALSE (store.read (8, copy));
    EXPECT_TRUE (sameDef (copy, consistentDef (3)));  // still the last good definition
    // The overload that returns a value has no earlier copy to fall back on and gives the
    // defaults.
    EXPECT_TRUE (sameDef (store.read (8), CustomFilterDef {}));

    sequence.fetch_add (1);
    EXPECT_TRUE (store.read (8, copy));
}

TEST (CustomFilterStore, ConcurrentReadsNeverReturnATornDefinition)
{
    CustomFilterStore store;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, clean { 0 };

    // The thread works on the locals by reference, so nothing between here and the join may return
    // early.
    std::thread reader ([&] {
        CustomFilterDef d;
        while (! stop.load())
        {
            if (store.read (42, d))
            {
                ++clean;
                if (! isConsistent (d))
                    ++torn;
            }
        }
    });

    // The writer goes on until the reader has come in between its writes some times: on a
    // busy machine the reader may not be scheduled at all within a fixed count of writes.
    for (int k = 1; k < 200000 || (clean.load() < 100 && k < 50000000); ++k)
        store.publish (42, consistentDef (k));

    // Reached after at least 199999 publishes, once there are 100 good reads or k hits 50 million,
    // so a starved reader cannot keep the writer going forever.
    stop.store (true);
    reader.join();
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (clean.load(), 0);
    EXPECT_EQ (store.getSequence (42) % 2u, 0u);
}

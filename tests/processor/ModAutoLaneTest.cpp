/*
 * Checks the on/off lanes from the editing of a single lane up to a whole processor. The first
 * tests apply range edits to one lane and read back its sorted, merged contents. A fixture then
 * evaluates a set of lanes at chosen song positions and looks at the three results together:
 * module states, band states and the bit mask. The text tests write lanes out, read them back and
 * feed in damaged input. The last test runs the same path on a processor, from a locked edit
 * through the saved state to the evaluated flags.
 */
#include "processor/ModAutoLane.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    // One edit from a to b: add = true switches the range in, false cuts it out of what is there.
    struct Op { double a, b; bool add; };

    // Copies only the first count entries, so whatever lies in the later slots of the fixed array
    // does not enter a comparison.
    std::vector<std::pair<double, double>> rangesOf (const ModAutoLane& lane)
    {
        std::vector<std::pair<double, double>> r;
        for (int i = 0; i < lane.count; ++i)
            r.emplace_back (lane.ranges[(size_t) i].start, lane.ranges[(size_t) i].end);
        return r;
    }
}

struct SetRangeCase
{
    // Becomes part of the test's name, so it must be unique in the table and free of spaces and
    // punctuation.
    const char* name;
    std::vector<Op> ops;
    std::vector<std::pair<double, double>> expected;
};

class LaneSetRange : public ::testing::TestWithParam<SetRangeCase> {};

TEST_P (LaneSetRange, GivesSortedMergedRanges)
{
    ModAutoLane lane;
    lane.enabled = true;
    for (const auto& op : GetParam().ops)
        lane.setRange (op.a, op.b, op.add);

    // Compared exactly: the expected bounds are the edits' own end points, 0 or nothing, not
    // computed sums.
    EXPECT_EQ (rangesOf (lane), GetParam().expected);
    EXPECT_TRUE (lane.enabled);
}

constexpr double posInf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The edits run in order on one lane. A gap of 5e-10 closes while one of 0.001 stays, and a range
// only 1e-10 long is dropped. Reversed ends are swapped, a start below 0 becomes 0, and an edit
// with a NaN or infinite end leaves the lane as it was, cuts included.
INSTANTIATE_TEST_SUITE_P (Edits, LaneSetRange, ::testing::Values (
    SetRangeCase { "TouchingMerge",   { { 4, 8, true }, { 8, 12, true } },              { { 4, 12 } } },
    SetRangeCase { "TinyGapMerges",   { { 4, 8, true }, { 8.0000000005, 12, true } },   { { 4, 12 } } },
    SetRangeCase { "GapKeepsTwo",     { { 4, 8, true }, { 8.001, 12, true } },          { { 4, 8 }, { 8.001, 12 } } },
    SetRangeCase { "SortedByStart",   { { 20, 24, true }, { 1, 2, true } },             { { 1, 2 }, { 20, 24 } } },
    SetRangeCase { "CutSplits",       { { 4, 8, true }, { 5, 6, false } },              { { 4, 5 }, { 6, 8 } } },
    SetRangeCase { "CutAllEmpties",   { { 4, 8, true }, { 10, 12, true }, { 0, 100, false } }, {} },
    SetRangeCase { "Reversed",        { { 8, 4, true } },                               { { 4, 8 } } },
    SetRangeCase { "NegativeStart",   { { -3, 2, true } },                              { { 0, 2 } } },
    SetRangeCase { "AllBelowZero",    { { -3, -1, true } },                             {} },
    SetRangeCase { "TooShort",        { { 1, 1 + 1e-10, true } },                       {} },
    SetRangeCase { "OverlapMerges",   { { 1, 5, true }, { 3, 9, true } },               { { 1, 9 } } },
    SetRangeCase { "NonFiniteIgnored", { { 1, 2, true }, { notANumber, 4, true }, { 0, posInf, true }, { -posInf, 3, false } }, { { 1, 2 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ModAutoLane, KeepsOnlyTheFirst96Ranges)
{
    ModAutoLane lane;
    // Added from the back, so each new range sorts in before all the others and a full lane has to
    // give up its last one. Of the starts 0, 2 ... 198 the lowest 96 stay, ending at 95 * 2 = 190;
    // "first" means by position, not by order of adding.
    for (int i = 99; i >= 0; --i)
        lane.setRange (i * 2.0, i * 2.0 + 1.0, true);

    ASSERT_EQ (lane.count, ModAutoLane::maxRanges);
    EXPECT_DOUBLE_EQ (lane.ranges[0].start, 0.0);
    EXPECT_DOUBLE_EQ (lane.ranges[95].start, 190.0);
}

TEST (ModAutoLane, ClearEmptiesAndDisables)
{
    ModAutoLane lane;
    lane.enabled = true;
    lane.setRange (1, 2, true);
    lane.clear();
    EXPECT_FALSE (lane.enabled);
    EXPECT_EQ (lane.count, 0);
    // The slot itself is reset too, not just the count.
    EXPECT_DOUBLE_EQ (lane.ranges[0].end, 0.0);
}

//==============================================================================
struct LaneEvaluation : ::testing::Test
{
    std::atomic<int> lock { 0 };
    ModAutoLaneSet lanes {};
    std::array<std::atomic<int>, numModAutoLanes> bands {};
    std::array<std::uint8_t, numModAutoLanes> moduleActive {};
    std::array<std::uint8_t, 100> bandActive {};
    // Starts with every bit set, so that bits above the last lane read as 0 only if the evaluation
    // writes the whole mask.
    std::atomic<std::uint64_t> mask { ~std::uint64_t (0) };

    void SetUp() override
    {
        // -1 means no band. A zero would name band 0 for every module.
        for (auto& b : bands) b.store (-1);
        moduleActive.fill (1);
        bandActive.fill (1);
        lanes[3].enabled = true;
        lanes[3].setRange (4.0, 8.0, true);
        bands[3].store (12);
        lanes[7].setRange (0.0, 100.0, true);   // ranges but not enabled: stays on
        bands[7].store (40);
    }

    // False when the lock was taken and nothing was evaluated. The results stay in the fixture, so
    // a second call shows what changed since the first.
    bool at (double position)
    {
        return evaluateModAutoLanes (lock, lanes, bands, position, moduleActive, bandActive, mask);
    }
};

TEST_F (LaneEvaluation, StartIsInsideEndIsOutside)
{
    // The last position follows one inside the range, so it also shows that the states are
    // switched back on.
    struct { double pos; bool off; } cases[] { { 3.999, false }, { 4.0, true }, { 6.0, true }, { 7.999, true }, { 8.0, false } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (at (c.pos));
        EXPECT_EQ (moduleActive[3], c.off ? 0 : 1) << c.pos;
        EXPECT_EQ (bandActive[12], c.off ? 0 : 1) << c.pos;
        EXPECT_EQ ((mask.load() >> 3) & 1u, c.off ? 0u : 1u) << c.pos;
        EXPECT_EQ (moduleActive[7], 1);
        EXPECT_EQ (bandActive[40], 1);
        EXPECT_EQ (mask.load() >> 48, 0u);
    }
}

TEST_F (LaneEvaluation, ModuleWithoutBandTouchesNoBand)
{
    // The module still goes off, but -1 must not be used as an index into the band states.
    bands[3].store (-1);
    ASSERT_TRUE (at (5.0));
    EXPECT_EQ (moduleActive[3], 0);
    for (auto b : bandActive)
        EXPECT_EQ (b, 1);
}

TEST_F (LaneEvaluation, HeldLockKeepsThePreviousBlocksStates)
{
    ASSERT_TRUE (at (5.0));
    const auto before = mask.load();

    lock.store (1);                          // the message thread is editing the lanes
    // 9.0 lies past the range, so an evaluation that did run would have switched module 3 and band
    // 12 on again.
    EXPECT_FALSE (at (9.0));
    EXPECT_EQ (moduleActive[3], 0);
    EXPECT_EQ (bandActive[12], 0);
    EXPECT_EQ (mask.load(), before);

    lock.store (0);
    EXPECT_TRUE (at (9.0));
    EXPECT_EQ (moduleActive[3], 1);
    // The evaluation gives the lock back after a successful run.
    EXPECT_EQ (lock.load(), 0);
}

//==============================================================================
TEST (ModAutoText, WritesTheDocumentedForm)
{
    ModAutoLaneSet lanes {};
    lanes[12].enabled = true;
    lanes[12].setRange (0, 4, true);
    lanes[12].setRange (8.5, 16, true);
    lanes[2].setRange (1, 2, true);     // disabled with ranges
    lanes[40].enabled = true;           // enabled without ranges

    // Each lane is id:enabled:ranges, in order of id. Lanes that are disabled and empty are left
    // out; having either ranges or the enabled flag is enough to be written.
    EXPECT_EQ (formatModAuto (lanes), juce::String ("2:0:1.0000-2.0000;12:1:0.0000-4.0000,8.5000-16.0000;40:1:"));
}

TEST (ModAutoText, RoundTripsEveryLane)
{
    ModAutoLaneSet lanes {};
    juce::Random rng (7);
    for (int id = 0; id < numModAutoLanes; id += 3)
    {
        lanes[(size_t) id].enabled = (id % 2) == 0;
        for (int k = 0; k < 5; ++k)
        {
            // Sixteenths of a beat: exact in the text's four decimals.
            const double start = rng.nextInt (4000) * 0.0625;
            // Multiples of 0.0625 are exact in binary as well, so the ranges can be compared with
            // ==. Ranges that overlap have merged before they are written.
            lanes[(size_t) id].setRange (start, start + 0.0625 * (1 + rng.nextInt (64)), true);
        }
    }

    ModAutoLaneSet back {};
    parseModAuto (formatModAuto (lanes), back);

    // Goes over the lanes left empty too, which must come back empty and disabled.
    for (int id = 0; id < numModAutoLanes; ++id)
    {
        EXPECT_EQ (back[(size_t) id].enabled, lanes[(size_t) id].enabled) << id;
        EXPECT_EQ (rangesOf (back[(size_t) id]), rangesOf (lanes[(size_t) id])) << id;
    }
}

struct BadTextCase
{
    const char* name;
    const char* text;
    int lane;
    bool enabled;
    std::vector<std::pair<double, double>> expected;
};

class ModAutoBadText : public ::testing::TestWithParam<BadTextCase> {};

// A damaged range costs only itself and a damaged id only its own lane entry; what follows is
// still read.
TEST_P (ModAutoBadText, SkipsOnlyWhatIsDamaged)
{
    ModAutoLaneSet lanes {};
    parseModAuto (GetParam().text, lanes);

    const auto& lane = lanes[(size_t) GetParam().lane];
    EXPECT_EQ (lane.enabled, GetParam().enabled);
    EXPECT_EQ (rangesOf (lane), GetParam().expected);

    // Catches an entry landing in the wrong lane: an id "x" read as 0 would put its 0-4 into lane
    // 0.
    for (int id = 0; id < numModAutoLanes; ++id)
        if (id != GetParam().lane)
            EXPECT_EQ (lanes[(size_t) id].count, 0) << id;
}

// A minus can be a sign or the separator: "-2.0000-3.0000" runs from -2 to 3 and is cut to 0-3,
// while "-3" alone has no end and is skipped. 1e999 overflows a double and counts as not finite.
INSTANTIATE_TEST_SUITE_P (Inputs, ModAutoBadText, ::testing::Values (
    BadTextCase { "NanStart",        "5:1:nan-4.0000,1.0000-2.0000",  5, true,  { { 1, 2 } } },
    BadTextCase { "InfEnd",          "5:1:1.0000-inf,3.0000-4.0000",  5, true,  { { 3, 4 } } },
    BadTextCase { "HugeExponent",    "5:1:1e999-2,3-4",               5, true,  { { 3, 4 } } },
    BadTextCase { "WordsForNumbers", "5:1:abc-def,x-4",               5, true,  {} },
    BadTextCase { "NoDash",          "5:1:4,-3",                      5, true,  {} },
    BadTextCase { "NegativeStart",   "5:1:-2.0000-3.0000",            5, true,  { { 0, 3 } } },
    BadTextCase { "IdTooLarge",      "48:1:0-4;5:0:1-2",              5, false, { { 1, 2 } } },
    BadTextCase { "IdNegative",      "-1:1:0-4;5:1:",                 5, true,  {} },
    BadTextCase { "IdNotANumber",    "x:1:0-4;nan:1:0-4;5:1:7-8",     5, true,  { { 7, 8 } } },
    BadTextCase { "OneField",        "5;;;6:1:1-2",                   6, true,  { { 1, 2 } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (ModAutoProcessor, WriteToStateUsesTheLanesOfTheProcessor)
{
    // Declared before the processor, so it is destroyed after it.
    TempAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    {
        // Held for the edit only, since an evaluation skips its work while the lock is taken.
        modautolock::ScopedLock lock (p->modAutoLock);
        p->modAutoLanes[9].enabled = true;
        p->modAutoLanes[9].setRange (2, 3, true);
    }
    writeModAutoToState (*p);
    EXPECT_EQ (p->parameters.state["modAuto"].toString(), juce::String ("9:1:2.0000-3.0000"));
    EXPECT_EQ (p->modAutoLock.load(), 0);

    p->modAutoBands[9].store (55);
    // 2.5 lies inside 2-3, so module 9, its band 55 and bit 9 of the mask all go off.
    evaluateModAutoLanes (*p, 2.5);
    EXPECT_EQ (ProcessorTestHook::moduleActive (*p)[9], 0);
    EXPECT_EQ (ProcessorTestHook::bandModActive (*p)[55], 0);
    EXPECT_EQ ((p->modActiveMask.load() >> 9) & 1u, 0u);
}

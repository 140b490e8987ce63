#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/RackSlotParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
    using baytable::Row;

    bool landsInBlock (const Row& row) { return row.lands.convert != baytable::Convert::none; }
    bool landsInCommonBlock (const Row& row) { return row.lands.at.offset < offsetof (RackSlotParams, rms160); }

    std::string describe (int kind, const Row& row)
    {
        return std::string (moduleKindChoiceText (kind)) + " " + row.suffix;
    }
}

// A row that names another kind's field lands inside that kind's part of the block: each
// kind's fields outside the common block form one span that no other kind's rows enter.
TEST (BayParamTable, EachKindLandsInItsOwnSubBlock)
{
    struct Span { int kind; std::size_t first, last; };
    std::vector<Span> spans;
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        Span span { kind, sizeof (RackSlotParams), 0 };
        for (int r = 0; r < table.count; ++r)
            if (landsInBlock (table.rows[r]) && ! landsInCommonBlock (table.rows[r]))
            {
                span.first = std::min<std::size_t> (span.first, table.rows[r].lands.at.offset);
                span.last = std::max<std::size_t> (span.last, table.rows[r].lands.at.offset);
            }
        if (span.first <= span.last)
            spans.push_back (span);
    }
    // Every kind from the RMS 160 on has a sub-block.
    EXPECT_EQ ((int) spans.size(), moduleKindCount - ModuleKind::rms160Compressor);

    for (std::size_t i = 0; i < spans.size(); ++i)
        for (std::size_t j = i + 1; j < spans.size(); ++j)
            EXPECT_TRUE (spans[i].last < spans[j].first || spans[j].last < spans[i].first)
                << moduleKindChoiceText (spans[i].kind) << " and " << moduleKindChoiceText (spans[j].kind);
}

// Two rows of one kind never write one field, except a pair that the TP-610's channel
// switch chooses between; and a kind's rows reach the common block only for its mix, or
// for the threshold and gain that the RMS 160 shares with the compressor block.
TEST (BayParamTable, NoTwoRowsOfAKindShareAField)
{
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
        {
            const auto& row = table.rows[r];
            if (! landsInBlock (row))
                continue;
            for (int s = r + 1; s < table.count; ++s)
                if (landsInBlock (table.rows[s]) && table.rows[s].lands.at.offset == row.lands.at.offset)
                {
                    EXPECT_EQ ((int) row.lands.gate + (int) table.rows[s].lands.gate,
                               (int) baytable::Gate::tp610ChannelA + (int) baytable::Gate::tp610ChannelB)
                        << describe (kind, row) << " and " << table.rows[s].suffix;
                    EXPECT_NE (row.lands.gate, baytable::Gate::always) << describe (kind, row);
                }

            if (landsInCommonBlock (row) && kind != ModuleKind::compressor)
            {
                const auto at = row.lands.at.offset;
                const bool mix = at == offsetof (RackSlotParams, mix);
                const bool sharedWithCompressor = kind == ModuleKind::rms160Compressor
                    && (at == offsetof (RackSlotParams, threshold) || at == offsetof (RackSlotParams, makeup));
                EXPECT_TRUE (mix || sharedWithCompressor) << describe (kind, row);
            }
        }
    }
}

TEST (BayParamTable, HostOrdersArePermutations)
{
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        std::set<const Row*> seen;
        for (int r = 0; r < table.count; ++r)
            seen.insert (&baytable::hostRow (table, r));
        EXPECT_EQ ((int) seen.size(), table.count) << moduleKindChoiceText (kind);
    }
}

// The suffix table walks the kinds in order, each kind's rows in table order; a shared
// row is read by its kind but listed once, with the group that creates it.
TEST (BayParamTable, SuffixTableIsTheKindsRowsInKindOrder)
{
    int index = 0;
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
        {
            const auto& row = table.rows[r];
            if ((row.flags & baytable::sharedParameter) != 0)
            {
                const int created = bayParamSuffixIndex (row.suffix);
                EXPECT_TRUE (created >= 0 && created < index) << describe (kind, row);
                continue;
            }
            ASSERT_LT (index, bayParamSuffixCount);
            EXPECT_STREQ (bayParamSuffixes[index], row.suffix);
            ++index;
        }
    }
    EXPECT_EQ (index, bayParamSuffixCount);
}

TEST (BayParamTable, ChoiceTextsSplitAtTheBars)
{
    const auto& gb4k = baytable::kindTable (ModuleKind::gb4k);
    const Row* attack = nullptr;
    for (int r = 0; r < gb4k.count; ++r)
        if (std::string (gb4k.rows[r].suffix) == "b_att")
            attack = &gb4k.rows[r];
    ASSERT_NE (attack, nullptr);
    ASSERT_EQ (attack->choiceCount, 6);

    const auto text = [attack] (int i)
    {
        const auto c = baytable::choiceText (*attack, i);
        return std::string (c.text, (std::size_t) c.length);
    };
    EXPECT_EQ (text (0), "0.1 ms");
    EXPECT_EQ (text (2), "1 ms");
    EXPECT_EQ (text (5), "30 ms");
    EXPECT_EQ (text (6), "");
    EXPECT_EQ (text (-1), "");

    // Every choice row has as many texts as it says, none of them empty.
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
            if (table.rows[r].control == baytable::Control::choice)
                for (int i = 0; i < table.rows[r].choiceCount; ++i)
                    EXPECT_GT (baytable::choiceText (table.rows[r], i).length, 0) << describe (kind, table.rows[r]) << " " << i;
    }
}

TEST (BayParamTable, KindsOutsideTheRangeHaveNoRows)
{
    EXPECT_EQ (baytable::kindTable (-1).count, 0);
    EXPECT_EQ (baytable::kindTable (moduleKindCount).count, 0);
    for (int kind : { ModuleKind::fetCompressor, ModuleKind::optoCompressor, ModuleKind::variMuCompressor })
        EXPECT_EQ (baytable::kindTable (kind).count, 0) << kind;
}

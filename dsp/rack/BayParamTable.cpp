/*
 * Gathers the parameter rows of every rack kind into one table array at compile time, and answers
 * lookups into it at run time. The first group's rows are written here; the row headers switched
 * on by TAVI_RACK_KIND_ROW_HEADERS bring the others, and the kind list decides the order of the
 * tables. Compile-time checks then compare the rows with the block's field types, with each other
 * and with the counts of the kind list, so a mismatch stops the build. The flat suffix list is
 * derived from the same tables, and kindTable() and choiceText() only read constant data.
 */
#include "dsp/rack/BayParamTable.h"

#include "dsp/rack/BayParamRows.h"
#include "dsp/rack/RackSlotParams.h"

#define TAVI_RACK_KIND_ROW_HEADERS
#include "dsp/rack/RackKindList.h"
#undef TAVI_RACK_KIND_ROW_HEADERS

#include <type_traits>
#include <utility>

namespace
{
    using namespace bayrows;

    // ---------------------------------------------------------------------------------
    // The first group: every bay's selector and IN switch, the Compressor (whose rows
    // kinds 4, 5 and 6 and every dispatched kind read too), the Saturation and the
    // Multiband.

    // 0: every bay
    constexpr Row everyBayRows[] {
        { "type", "Type", Control::moduleKind, Mapping::linear, 0.0f, (float) lastModuleKind, 1.0f, 0.0f, 0.0f,
          Text::none, nullptr, (std::uint8_t) moduleKindCount, notAutomatable, ownRecord },
        toggle ("on", "On", true, ownRecord),
    };

    // 1 Compressor
    constexpr Row compressorRows[] {
        // TAVI_AT takes both offset and type from the struct, so changing one of these fields from
        // float to int stops the build in rowsLandOnFieldsOfTheirType() until the row gets a
        // conversion that writes an int.
        linear ("c_thr", "Comp Threshold", -60.0f, 0.0f, 0.1f, -18.0f, Text::signedDb, { TAVI_AT (threshold), copy }),
        centred ("c_ratio", "Comp Ratio", 1.0f, 20.0f, 0.01f, 4.0f, 4.0f, Text::ratio, { TAVI_AT (ratio), copy }),
        logarithmic ("c_att", "Comp Attack", 0.1f, 300.0f, 0.01f, 10.0f, Text::ms, { TAVI_AT (attack), copy }),
        logarithmic ("c_rel", "Comp Release", 5.0f, 3000.0f, 0.1f, 150.0f, Text::ms, { TAVI_AT (release), copy }),
        linear ("c_knee", "Comp Knee", 0.0f, 24.0f, 0.1f, 6.0f, Text::signedDb, { TAVI_AT (knee), copy }),
        linear ("c_makeup", "Comp Makeup", -12.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (makeup), copy }),
        mix ("c_mix", "Comp Mix", { TAVI_AT (mix), fraction }),
    };

    // 2 Saturation (SaturationBay reads these into its own record)
    constexpr Row saturationRows[] {
        linear ("s_drive", "Sat Drive", 0.0f, 36.0f, 0.1f, 9.0f, Text::signedDb, ownRecord),
        choice ("s_type", "Sat Type", "Silk|Glow|Bite|Velvet", 0, ownRecord),
        linear ("s_tone", "Sat Tone", -100.0f, 100.0f, 0.1f, 0.0f, Text::signedPercent, ownRecord),
        linear ("s_out", "Sat Output", -24.0f, 12.0f, 0.1f, 0.0f, Text::signedDb, ownRecord),
        mix ("s_mix", "Sat Mix", ownRecord),
        toggle ("s_auto", "Sat Auto Level", true, ownRecord),
    };

// The band number is a string literal joined to its neighbours: "m" "1" "_gain" becomes "m1_gain".
// Each use gives ten rows, and the caller supplies the comma after the last one.
#define TAVI_MULTIBAND_BAND(n) \
        linear ("m" n "_gain", "MB Band " n " Gain", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDb, ownRecord), \
        linear ("m" n "_thr", "MB Band " n " Threshold", -48.0f, 0.0f, 0.01f, -9.0f, Text::signedDb, ownRecord), \
        linear ("m" n "_ratio", "MB Band " n " Ratio", 1.0f, 10.0f, 0.01f, 2.0f, Text::ratio, ownRecord), \
        linear ("m" n "_knee", "MB Band " n " Knee", -10.0f, 15.0f, 0.01f, 0.0f, Text::none, ownRecord), \
        linear ("m" n "_bite", "MB Band " n " Bite", 1.0f, 10.0f, 0.01f, 1.0f, Text::none, ownRecord), \
        logarithmic ("m" n "_att", "MB Band " n " Attack", 0.25f, 250.0f, 0.01f, 2.5f, Text::ms, ownRecord), \
        logarithmic ("m" n "_rel", "MB Band " n " Release", 25.0f, 2500.0f, 0.1f, 250.0f, Text::ms, ownRecord), \
        choice ("m" n "_tc", "MB Band " n " Release Type", "R1|R2|Auto", 1, ownRecord), \
        toggle ("m" n "_solo", "MB Band " n " Solo", false, ownRecord), \
        toggle ("m" n "_on", "MB Band " n " On", true, ownRecord)

    // 3 Multiband (MultibandBay reads these into its own record)
    constexpr Row multibandRows[] {
        // Rows 0 to 7 are common to the unit and each band adds ten more, so band 1 starts at row
        // 8, band 4 at row 38, and there are 48 in all. multibandHostOrder names rows by these
        // positions: adding or moving a row here means renumbering it. kind() takes that order as
        // a bare pointer, so its length is not compared with the row count.
        linear ("m_in", "MB Input", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDb, ownRecord),
        linear ("m_out", "MB Output", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDb, ownRecord),
        logarithmic ("m_x1", "MB Crossover 1", 20.0f, 20000.0f, 0.1f, 100.0f, Text::freqKhzAuto, ownRecord),
        logarithmic ("m_x2", "MB Crossover 2", 20.0f, 20000.0f, 0.1f, 1000.0f, Text::freqKhzAuto, ownRecord),
        logarithmic ("m_x3", "MB Crossover 3", 20.0f, 20000.0f, 0.1f, 10000.0f, Text::freqKhzAuto, ownRecord),
        toggle ("m_phl", "MB Phase Invert Left", false, ownRecord),
        toggle ("m_phr", "MB Phase Invert Right", false, ownRecord),
        toggle ("m_link", "MB Link Bands", false, ownRecord, notAutomatable),
        TAVI_MULTIBAND_BAND ("1"),
        TAVI_MULTIBAND_BAND ("2"),
        TAVI_MULTIBAND_BAND ("3"),
        TAVI_MULTIBAND_BAND ("4"),
    };
    // The layout creates the polarity and link switches before the crossovers.
    constexpr std::uint8_t multibandHostOrder[] { 0, 1, 5, 6, 7, 2, 3, 4,
        8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
        28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47 };

#undef TAVI_MULTIBAND_BAND

#undef TAVI_AT

    // The first group's tables, by kind name; every other kind's table comes with its rows.
    constexpr KindTable emptyTable = kind ("", everyBayRows);
    // The row count comes from the array's own type, so it follows when rows are added or removed.
    constexpr KindTable compressorTable = kind ("", compressorRows);
    constexpr KindTable saturationTable = kind ("", saturationRows);
    constexpr KindTable multibandTable = kind ("", multibandRows, multibandHostOrder);
    // The FET, Opto and Vari-Mu Compressors run on the Compressor's rows.
    constexpr KindTable fetCompressorTable = noRowsOfItsOwn;
    // The count of 0 keeps the loops below from touching the null row pointer.
    constexpr KindTable optoCompressorTable = noRowsOfItsOwn;
    constexpr KindTable variMuCompressorTable = noRowsOfItsOwn;

    /** Every kind's table in kind order: a kind of the list without its table does not
        compile. */
#define TAVI_OWN_KIND_TABLE(kind, ...) kind##Table,
// The home column is pasted into a macro name, which picks how the table is found: channel pastes
// Table onto the kind name, record and tone onto the engine name. A home word without its own
// TAVI_KIND_TABLE_IN_ macro does not compile.
#define TAVI_RUN_KIND_TABLE(kind, engine, Unit, home, ...) TAVI_KIND_TABLE_IN_##home (kind, engine),
#define TAVI_KIND_TABLE_IN_channel(kind, engine) kind##Table
#define TAVI_KIND_TABLE_IN_record(kind, engine) engine##Table
#define TAVI_KIND_TABLE_IN_tone(kind, engine) engine##Table
    // The position in this array is the kind number that kindTable() is called with, so reordering
    // the list changes which rows a number stands for.
    constexpr KindTable kindTables[moduleKindCount] { TAVI_RACK_KINDS (TAVI_OWN_KIND_TABLE, TAVI_RUN_KIND_TABLE) };
#undef TAVI_OWN_KIND_TABLE
#undef TAVI_RUN_KIND_TABLE
#undef TAVI_KIND_TABLE_IN_channel
#undef TAVI_KIND_TABLE_IN_record
#undef TAVI_KIND_TABLE_IN_tone

    // ---------------------------------------------------------------------------------
    // Checks on the rows, made while compiling.

    constexpr bool sameText (const char* a, const char* b)
    {
        // Stops at the first difference or at the end of a. The final comparison then tells a
        // prefix from a match: "c_r" against "c_ratio" ends on 0 against 'a' and is unequal.
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        return *a == *b;
    }

    // A conversion added to Convert needs its case here; without one it yields Field::none, and a
    // row using it on a real field fails the check below.
    constexpr Field fieldOfConversion (Convert c)
    {
        switch (c)
        {
            case Convert::copy: case Convert::fraction: case Convert::headroomDb: case Convert::rms160CompAmount:
            case Convert::offBelow20Hz:
                return Field::f32;
            case Convert::on: case Convert::cx3Mode:
                return Field::boolean;
            case Convert::truncated: case Convert::clamped: case Convert::nv73MicIndex:
            case Convert::tp610FrequencyIndex: case Convert::nearestEven:
                return Field::i32;
            case Convert::none:
                break;
        }
        return Field::none;
    }

    /** Every conversion writes a field of its own type, and a clamp has choices to clamp to. */
    constexpr bool rowsLandOnFieldsOfTheirType()
    {
        for (const auto& table : kindTables)
            for (int r = 0; r < table.count; ++r)
            {
                const auto& row = table.rows[r];
                if (fieldOfConversion (row.lands.convert) != row.lands.at.type)
                    return false;
                // Only rows with a choice count can be clamped. shared() sets that count to 0, so
                // a shared row cannot use this conversion either.
                if (row.lands.convert == Convert::clamped && row.choiceCount == 0)
                    return false;
            }
        return true;
    }

    /** Each parameter is created by one row; a shared row names one created by an earlier kind. */
    constexpr bool everySuffixOnce()
    {
        for (int k = 0; k < moduleKindCount; ++k)
            for (int r = 0; r < kindTables[k].count; ++r)
            {
                const auto& row = kindTables[k].rows[r];
                int earlier = 0;
                // Counts the creating rows of the same suffix that come before row r of kind k;
                // within kind k itself only the rows above r are looked at. A created row must
                // find 0. A shared "c_thr" in a later table must find exactly 1, the Compressor's,
                // so a misspelt shared suffix finds 0 and fails.
                for (int k2 = 0; k2 <= k; ++k2)
                    for (int r2 = 0; r2 < kindTables[k2].count && (k2 < k || r2 < r); ++r2)
                        if ((kindTables[k2].rows[r2].flags & sharedParameter) == 0
                            && sameText (kindTables[k2].rows[r2].suffix, row.suffix))
                            ++earlier;
                if (earlier != ((row.flags & sharedParameter) != 0 ? 1 : 0))
                    return false;
            }
        return true;
    }

    constexpr int countCreatedRows()
    {
        int n = 0;
        for (const auto& table : kindTables)
            for (int r = 0; r < table.count; ++r)
                n += (table.rows[r].flags & sharedParameter) == 0 ? 1 : 0;
        return n;
    }

// These two spell out each column to reach the last one, so a column added to the kind list has to
// be added here as well.
#define TAVI_OWN_KIND_PARAMS(kind, choice, category, model, bays, parameters) parameters,
#define TAVI_RUN_KIND_PARAMS(kind, engine, unit, home, choice, category, model, bays, latency, whileOut, parameters) parameters,
    constexpr int listedParameters[] { TAVI_RACK_KINDS (TAVI_OWN_KIND_PARAMS, TAVI_RUN_KIND_PARAMS) };
#undef TAVI_OWN_KIND_PARAMS
#undef TAVI_RUN_KIND_PARAMS

    /** The kind whose rows create a different number of parameters than its row of the kind
        list says, or -1 when every kind agrees. */
    constexpr int firstKindOffItsCount()
    {
        for (int k = 0; k < moduleKindCount; ++k)
        {
            int n = 0;
            for (int r = 0; r < kindTables[k].count; ++r)
                n += (kindTables[k].rows[r].flags & sharedParameter) == 0 ? 1 : 0;
            // A shared row counts only for the kind that created it. The Multiband must therefore
            // be listed with 48 parameters, and a kind holding noRowsOfItsOwn with 0.
            if (n != listedParameters[k])
                return k;
        }
        return -1;
    }

    /** Every kind of the list has its entry here: one without rows holds the entry
        noRowsOfItsOwn, named, rather than the blank a short list of entries leaves. */
    constexpr bool everyKindHasItsEntry()
    {
        // An empty word passes, as the first group's tables have; only a null pointer marks a
        // blank entry.
        for (const auto& table : kindTables)
            if (table.moduleWord == nullptr)
                return false;
        return true;
    }

    constexpr bool rowCountsFit()
    {
        for (const auto& table : kindTables)
            if (table.count > maxRowsPerKind)
                return false;
        return true;
    }

    static_assert (rowsLandOnFieldsOfTheirType());
    static_assert (everySuffixOnce());
    // listSuffixes() depends on this equality: its array has exactly one slot per created row plus
    // one for the closing null.
    static_assert (countCreatedRows() == bayParamSuffixCount);
    static_assert (firstKindOffItsCount() == -1, "a kind's parameter count in RackKindList.h matches its rows");
    static_assert (everyKindHasItsEntry(), "every kind of RackKindList.h has its entry in kindTables");
    static_assert (rowCountsFit());

    // Wraps the array because a function cannot return a plain array.
    struct SuffixList
    {
        const char* items[bayParamSuffixCount + 1];
    };

    /** Every created row's suffix, kind after kind, each in its table order. */
    constexpr SuffixList listSuffixes()
    {
        SuffixList list {};
        int n = 0;
        // Follows the row order, not the host order. "type" and "on" take 0 and 1, the
        // Compressor's seven rows 2 to 8, and "s_drive" lands at 9.
        for (const auto& table : kindTables)
            for (int r = 0; r < table.count; ++r)
                if ((table.rows[r].flags & sharedParameter) == 0)
                    list.items[n++] = table.rows[r].suffix;
        list.items[n] = nullptr;
        return list;
    }

    constexpr SuffixList suffixList = listSuffixes();
}

// Refers straight into the constant list, so nothing is copied and it needs no initialisation at
// run time.
const char* const (&bayParamSuffixes)[bayParamSuffixCount + 1] = suffixList.items;

namespace baytable
{
    // A number outside the list, such as -1 or moduleKindCount, gets a static table with no rows,
    // so a caller can loop over the result without testing the kind first.
    const KindTable& kindTable (int kind) noexcept
    {
        static constexpr KindTable none { "", nullptr, 0, nullptr, false };
        return kind >= 0 && kind < moduleKindCount ? kindTables[kind] : none;
    }

    // The returned text points into the row's own string and is not terminated at its end, so it
    // must be read by its length. For "R1|R2|Auto", index 1 skips past the first bar and gives
    // "R2" with length 2; index 2 gives "Auto", ended by the closing zero.
    ChoiceText choiceText (const Row& row, int index) noexcept
    {
        // The null test is needed besides the range test: the "type" row has a choice count but no
        // choice string.
        if (row.choices == nullptr || index < 0 || index >= row.choiceCount)
            return { "", 0 };
        const char* start = row.choices;
        // Each pass leaves start just after a bar. The scan has no test for the end of the string,
        // so it relies on choiceCount being one more than the number of bars, as countChoices()
        // makes it.
        for (int i = 0; i < index; ++i)
            while (*start++ != '|') {}
        int length = 0;
        while (start[length] != 0 && start[length] != '|')
            ++length;
        return { start, length };
    }
}

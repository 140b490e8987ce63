#pragma once

#include "dsp/rack/ModuleKinds.h"

#include <cstddef>
#include <cstdint>

/** The bay parameters, one table of rows per module kind. A row says everything about one
    parameter: its ID suffix, its name, how the host sees it (control, range, default,
    value text), and where its plain value lands in the bay's parameter block and how it
    is converted on the way. The layout rows, `bayParamSuffixes`, the block's defaults
    and the per-block fill are all read from these rows, so a parameter is written once.

    A kind's rows stand in the order of `bayParamSuffixes`; where the layout creates them
    in another order the kind names that order (`hostOrder`). */
namespace baytable
{
    /** How the host sees a parameter. */
    enum class Control : std::uint8_t
    {
        number,       // float over its range
        toggle,       // on / off
        choice,       // one of the row's choice texts
        integer,      // whole numbers from min to max
        moduleKind    // a choice over the module kinds' choice texts
    };

    /** How a number's range maps the host's 0..1 onto plain values. */
    enum class Mapping : std::uint8_t
    {
        linear,       // min..max in steps of step, skew 1
        centred,      // min..max in steps of step, the middle position at `centre`
        logarithmic,  // min..max in steps of step on a log scale
        knob          // a knob position 0..1 in steps of 0.0001
    };

    /** The value text a number shows; the layout turns each into its text function
        (Text::signedDb reads as signedDbText and so on). `none` keeps the host's own. */
    enum class Text : std::uint8_t
    {
        none,
        signedDb, signedDbZeroPlus, signedDbAbove005, signedDbAbove05, db, db2,
        percent, signedPercent, knobPercent, ratio, ratioInf, ratioKnob, ms, ms1, freqKhzAuto, freqKhz1,
        number0, number1, number2, integer, tenths, tenths2, square, knobCentre, hzOrOff,
        offOrAtLeastOne, offTenths, offTenthsLower, offQuarter,
        faderDb, knobDb24, knobDb40, knobDbSplit,
        tThr, tGain, dIn, dOut, vScFreq, kScFreq, bScFreq,
        nv73HfGain, nv73MfGain, nv73LfGain, nv73Level, qBandGain, qAir,
        fr4Band40, fr4Band150, fr4Band1k8, fr4Band16k, rOut, pMic, pLine, zLa, zOut,
        sx1Level, sx1Window, sx1Crossfade, sx1Bright, sx1Loud, sx1Noise, sx1SMax, sx1SMin,
        hMid, hx69Level, lRec, lRepro, teLowTable, teHighTable, te2PeOutput, te2MeOutput, rmOut, cxAmount
    };

    /** The type of the field a value lands in. */
    enum class Field : std::uint8_t { none, f32, i32, boolean };

    /** What the per-block fill makes of a plain value before it stores it. */
    enum class Convert : std::uint8_t
    {
        none,                // not read into the block (kinds with records of their own, "type", "on")
        copy,                // the plain value
        fraction,            // a percentage as a fraction
        on,                  // a switch: above 0.5
        truncated,           // truncation toward zero
        clamped,             // truncation, then clamped to the row's choice indexes
        headroomDb,          // a headroom choice as dB: index x 4 + 4
        rms160CompAmount,    // the RMS 160 compression knob through its taper
        nv73MicIndex,        // the NV-73 mic gain with its "Off" moved to index 7
        tp610FrequencyIndex, // the TP-610 B frequency switches, whose middle position is listed last
        nearestEven,         // the nearest whole number, halves to even
        offBelow20Hz,        // a frequency in Hz that reads 0 (off) below 20 Hz
        cx3Mode              // a CX-3 mode as its solo, mute and diff flags (landing on the solo flag)
    };

    /** A row that only applies while the TP-610's channel switch is in one position. */
    enum class Gate : std::uint8_t { always, tp610ChannelA, tp610ChannelB };

    /** Where a value lands: a byte offset into RackSlotParams and the field's type. */
    struct Place
    {
        std::uint16_t offset = 0;
        Field type = Field::none;
    };

    struct Lands
    {
        Place at {};
        Convert convert = Convert::none;
        Gate gate = Gate::always;
    };

    enum RowFlags : std::uint8_t
    {
        notAutomatable = 1,
        /** The parameter belongs to an earlier kind's group, which creates it and lists
            it in `bayParamSuffixes`; this kind only reads it. */
        sharedParameter = 2
    };

    struct Row
    {
        const char* suffix;
        const char* name;            // after "Instance <N> " and the kind's module word
        Control control;
        Mapping mapping;
        float min, max, step, centre;
        float defaultValue;          // plain value; a choice's index; 0 or 1 for a toggle
        Text text;
        const char* choices;         // "A|B|C" for a choice
        std::uint8_t choiceCount;
        std::uint8_t flags;
        Lands lands;
    };

    struct KindTable
    {
        const char* moduleWord;      // the name's word after "Instance <N> "; empty for the first group
        const Row* rows;
        int count;
        /** The layout's creation order as indexes into rows, or null for table order. */
        const std::uint8_t* hostOrder;
        /** Without its first row's parameter the kind's whole group counts as absent. */
        bool firstRowGatesGroup;
    };

    /** The rows of one kind. Kinds 4, 5 and 6 have none: they run on the Compressor's rows.
        Outside 0..43: no rows. */
    const KindTable& kindTable (int kind) noexcept;

    /** Row `index` of `kind` in the layout's creation order. */
    inline const Row& hostRow (const KindTable& table, int index) noexcept
    {
        return table.rows[table.hostOrder != nullptr ? table.hostOrder[index] : index];
    }

    /** The choice texts of a row, one at a time: the n-th of "A|B|C" as a pointer into the
        text and its length. */
    struct ChoiceText { const char* text; int length; };
    ChoiceText choiceText (const Row& row, int index) noexcept;

    /** The largest row count of any kind. */
    inline constexpr int maxRowsPerKind = 48;
}

#pragma once

#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/RackSlotParams.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

/** What a kind's parameter rows are written with: the row makers, one per kind of control,
    the conversions and gates by their short names, the choice lists several kinds show, and
    kind(), which makes the kind's table of its rows. Each kind's rows live in its
    `<Unit>Rows.h` beside its engine, in namespace bayrows, ending in its table
    `<engine>Table`; BayParamTable.cpp lists the tables in kind order from the kind list. */
namespace bayrows
{
    using namespace baytable;

    template<typename T>
    constexpr Field fieldOf()
    {
        using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
        if constexpr (std::is_same_v<Plain, float>)
            return Field::f32;
        else if constexpr (std::is_same_v<Plain, bool>)
            return Field::boolean;
        else
        {
            static_assert (std::is_same_v<Plain, int>, "a block field is a float, an int or a bool");
            return Field::i32;
        }
    }

/** The place of a RackSlotParams field, e.g. TAVI_AT (opto2a.o_pr). */
#define TAVI_AT(member)                                                                                                          \
    Place                                                                                                                        \
    {                                                                                                                            \
        (std::uint16_t) offsetof (RackSlotParams, member), fieldOf<decltype (std::declval<RackSlotParams&>().member)>()          \
    }

    inline constexpr Convert copy = Convert::copy, fraction = Convert::fraction, on = Convert::on, truncated = Convert::truncated,
                             clamped = Convert::clamped, headroomDb = Convert::headroomDb,
                             rms160CompAmount = Convert::rms160CompAmount, nv73MicIndex = Convert::nv73MicIndex,
                             tp610FrequencyIndex = Convert::tp610FrequencyIndex, nearestEven = Convert::nearestEven,
                             offBelow20Hz = Convert::offBelow20Hz, cx3Mode = Convert::cx3Mode;
    inline constexpr Gate channelA = Gate::tp610ChannelA, channelB = Gate::tp610ChannelB;

    /** Read into records of their own (the Saturation and Multiband kinds) or by the rack
        pass itself ("type", "on"), not into the parameter block. */
    inline constexpr Lands ownRecord {};

    constexpr std::uint8_t countChoices (const char* texts)
    {
        std::uint8_t n = 1;
        for (const char* c = texts; *c != 0; ++c)
            n = (std::uint8_t) (n + (*c == '|' ? 1 : 0));
        return n;
    }

    // Row makers, one per kind of control; every row states where its value lands.

    constexpr Row number (const char* suffix, const char* name, Mapping mapping, float min, float max, float step, float centre,
                          float defaultValue, Text text, Lands lands)
    {
        return { suffix, name, Control::number, mapping, min, max, step, centre, defaultValue, text, nullptr, 0, 0, lands };
    }

    constexpr Row linear (const char* suffix, const char* name, float min, float max, float step, float defaultValue, Text text,
                          Lands lands)
    {
        return number (suffix, name, Mapping::linear, min, max, step, 0.0f, defaultValue, text, lands);
    }

    constexpr Row centred (const char* suffix, const char* name, float min, float max, float step, float centre,
                           float defaultValue, Text text, Lands lands)
    {
        return number (suffix, name, Mapping::centred, min, max, step, centre, defaultValue, text, lands);
    }

    constexpr Row logarithmic (const char* suffix, const char* name, float min, float max, float step, float defaultValue,
                               Text text, Lands lands)
    {
        return number (suffix, name, Mapping::logarithmic, min, max, step, 0.0f, defaultValue, text, lands);
    }

    /** A knob position, 0..1 in steps of 0.0001, read through the module's taper. */
    constexpr Row knob (const char* suffix, const char* name, float defaultValue, Text text, Lands lands)
    {
        return number (suffix, name, Mapping::knob, 0.0f, 1.0f, 0.0001f, 0.0f, defaultValue, text, lands);
    }

    constexpr Row percent (const char* suffix, const char* name, float min, float max, float step, float defaultValue,
                           Lands lands)
    {
        return linear (suffix, name, min, max, step, defaultValue, Text::percent, lands);
    }

    /** A dry/wet mix: 0..100 % in steps of 0.1, fully wet by default. */
    constexpr Row mix (const char* suffix, const char* name, Lands lands)
    {
        return percent (suffix, name, 0.0f, 100.0f, 0.1f, 100.0f, lands);
    }

    constexpr Row toggle (const char* suffix, const char* name, bool defaultValue, Lands lands, std::uint8_t flags = 0)
    {
        return { suffix,
                 name,
                 Control::toggle,
                 Mapping::linear,
                 0.0f,
                 1.0f,
                 1.0f,
                 0.0f,
                 defaultValue ? 1.0f : 0.0f,
                 Text::none,
                 nullptr,
                 0,
                 flags,
                 lands };
    }

    constexpr Row choice (const char* suffix, const char* name, const char* choices, int defaultIndex, Lands lands)
    {
        const auto count = countChoices (choices);
        return { suffix, name, Control::choice,      Mapping::linear, 0.0f,    (float) (count - 1),
                 1.0f,   0.0f, (float) defaultIndex, Text::none,      choices, count,
                 0,      lands };
    }

    constexpr Row integer (const char* suffix, const char* name, int min, int max, int defaultValue, Lands lands)
    {
        return { suffix, name, Control::integer,     Mapping::linear, (float) min, (float) max,
                 1.0f,   0.0f, (float) defaultValue, Text::none,      nullptr,     0,
                 0,      lands };
    }

    /** A parameter of an earlier group that this kind reads too. */
    constexpr Row shared (const char* suffix, Lands lands)
    {
        return { suffix,          "",   Control::number, Mapping::linear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Text::none, nullptr, 0,
                 sharedParameter, lands };
    }

    // Choice lists that more than one row shows.
    inline constexpr const char* headroom = "4 dB|8 dB|12 dB|16 dB|20 dB|24 dB|28 dB";
    inline constexpr const char* tp610BandGains = "-9 dB|-6 dB|-4.5 dB|-3 dB|-1.5 dB|0 dB|+1.5 dB|+3 dB|+4.5 dB|+6 dB|+9 dB";
    inline constexpr const char* cx3Modes = "Normal|Solo|Mute|Diff";
    inline constexpr const char* cm5511Speeds = "Slow|Medium Slow|Medium|Medium Fast|Fast";
    // Only the exact zero has no decimal.
    inline constexpr const char* cm5511Thresholds = "0 dB|-1 dB|-2 dB|-3 dB|-4 dB|-5 dB|-6 dB|-7 dB|-8 dB|-9 dB|-10 dB|-11 dB";
    inline constexpr const char* cm5511Outputs = "-11.5 dB|-11.0 dB|-10.5 dB|-10.0 dB|-9.5 dB|-9.0 dB|-8.5 dB|-8.0 dB|"
                                                 "-7.5 dB|-7.0 dB|-6.5 dB|-6.0 dB|-5.5 dB|-5.0 dB|-4.5 dB|-4.0 dB|"
                                                 "-3.5 dB|-3.0 dB|-2.5 dB|-2.0 dB|-1.5 dB|-1.0 dB|-0.5 dB|0 dB";

    /** A kind's table: its module word, its rows, the layout's order of them if not theirs
        and whether its first row stands for the whole group. */
    template<std::size_t N>
    constexpr KindTable kind (const char* moduleWord, const Row (&rows)[N], const std::uint8_t* hostOrder = nullptr,
                              bool firstRowGatesGroup = false)
    {
        return { moduleWord, rows, (int) N, hostOrder, firstRowGatesGroup };
    }

    inline constexpr KindTable noRowsOfItsOwn { "", nullptr, 0, nullptr, false };
}

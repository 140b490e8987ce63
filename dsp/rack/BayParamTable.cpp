#include "dsp/rack/BayParamTable.h"

#include "dsp/rack/RackSlotParams.h"

#include <type_traits>
#include <utility>

namespace
{
    using namespace baytable;

    template <typename T>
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
#define TAVI_AT(member) \
    Place { (std::uint16_t) offsetof (RackSlotParams, member), fieldOf<decltype (std::declval<RackSlotParams&>().member)>() }

    constexpr Convert copy = Convert::copy, fraction = Convert::fraction, on = Convert::on,
                      truncated = Convert::truncated, clamped = Convert::clamped, headroomDb = Convert::headroomDb,
                      rms160CompAmount = Convert::rms160CompAmount, nv73MicIndex = Convert::nv73MicIndex,
                      tp610FrequencyIndex = Convert::tp610FrequencyIndex, nearestEven = Convert::nearestEven,
                      offBelow20Hz = Convert::offBelow20Hz, cx3Mode = Convert::cx3Mode;
    constexpr Gate channelA = Gate::tp610ChannelA, channelB = Gate::tp610ChannelB;

    /** Read into records of their own (the Saturation and Multiband kinds) or by the rack
        pass itself ("type", "on"), not into the parameter block. */
    constexpr Lands ownRecord {};

    constexpr std::uint8_t countChoices (const char* texts)
    {
        std::uint8_t n = 1;
        for (const char* c = texts; *c != 0; ++c)
            n = (std::uint8_t) (n + (*c == '|' ? 1 : 0));
        return n;
    }

    // Row makers, one per kind of control; every row states where its value lands.

    constexpr Row number (const char* suffix, const char* name, Mapping mapping, float min, float max, float step,
                          float centre, float defaultValue, Text text, Lands lands)
    {
        return { suffix, name, Control::number, mapping, min, max, step, centre, defaultValue, text, nullptr, 0, 0, lands };
    }

    constexpr Row linear (const char* suffix, const char* name, float min, float max, float step, float defaultValue,
                          Text text, Lands lands)
    {
        return number (suffix, name, Mapping::linear, min, max, step, 0.0f, defaultValue, text, lands);
    }

    constexpr Row centred (const char* suffix, const char* name, float min, float max, float step, float centre,
                           float defaultValue, Text text, Lands lands)
    {
        return number (suffix, name, Mapping::centred, min, max, step, centre, defaultValue, text, lands);
    }

    constexpr Row logarithmic (const char* suffix, const char* name, float min, float max, float step,
                               float defaultValue, Text text, Lands lands)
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
        return { suffix, name, Control::toggle, Mapping::linear, 0.0f, 1.0f, 1.0f, 0.0f, defaultValue ? 1.0f : 0.0f,
                 Text::none, nullptr, 0, flags, lands };
    }

    constexpr Row choice (const char* suffix, const char* name, const char* choices, int defaultIndex, Lands lands)
    {
        const auto count = countChoices (choices);
        return { suffix, name, Control::choice, Mapping::linear, 0.0f, (float) (count - 1), 1.0f, 0.0f,
                 (float) defaultIndex, Text::none, choices, count, 0, lands };
    }

    constexpr Row integer (const char* suffix, const char* name, int min, int max, int defaultValue, Lands lands)
    {
        return { suffix, name, Control::integer, Mapping::linear, (float) min, (float) max, 1.0f, 0.0f,
                 (float) defaultValue, Text::none, nullptr, 0, 0, lands };
    }

    /** A parameter of an earlier group that this kind reads too. */
    constexpr Row shared (const char* suffix, Lands lands)
    {
        return { suffix, "", Control::number, Mapping::linear, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, Text::none, nullptr, 0,
                 sharedParameter, lands };
    }

    // Choice lists that more than one row shows.
    constexpr const char* headroom = "4 dB|8 dB|12 dB|16 dB|20 dB|24 dB|28 dB";
    constexpr const char* tp610BandGains = "-9 dB|-6 dB|-4.5 dB|-3 dB|-1.5 dB|0 dB|+1.5 dB|+3 dB|+4.5 dB|+6 dB|+9 dB";
    constexpr const char* cx3Modes = "Normal|Solo|Mute|Diff";
    constexpr const char* cm5511Speeds = "Slow|Medium Slow|Medium|Medium Fast|Fast";
    // Only the exact zero has no decimal.
    constexpr const char* cm5511Thresholds = "0 dB|-1 dB|-2 dB|-3 dB|-4 dB|-5 dB|-6 dB|-7 dB|-8 dB|-9 dB|-10 dB|-11 dB";
    constexpr const char* cm5511Outputs = "-11.5 dB|-11.0 dB|-10.5 dB|-10.0 dB|-9.5 dB|-9.0 dB|-8.5 dB|-8.0 dB|"
                                          "-7.5 dB|-7.0 dB|-6.5 dB|-6.0 dB|-5.5 dB|-5.0 dB|-4.5 dB|-4.0 dB|"
                                          "-3.5 dB|-3.0 dB|-2.5 dB|-2.0 dB|-1.5 dB|-1.0 dB|-0.5 dB|0 dB";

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

    // ---------------------------------------------------------------------------------
    // The hardware-style modules, kinds 7 to 43.

#define TAVI_DUAL_COMP_CHANNEL(n, field) \
        knob ("d_in" n, "Ch" n " Input", 0.5f, Text::dIn, { TAVI_AT (dualComp.d_in##field), copy }), \
        choice ("d_mode" n, "Ch" n " Mode", "Out|Comp 1|Comp 2|Limit", 2, { TAVI_AT (dualComp.d_mode##field), truncated }), \
        choice ("d_sc" n, "Ch" n " SC HPF", "Off|40 Hz|80 Hz|120 Hz|200 Hz|320 Hz", 0, { TAVI_AT (dualComp.d_sc##field), truncated }), \
        knob ("d_out" n, "Ch" n " Output", 0.5f, Text::dOut, { TAVI_AT (dualComp.d_out##field), copy }), \
        linear ("d_att" n, "Ch" n " Attack", 1.0f, 11.0f, 1.0f, 4.0f, Text::integer, { TAVI_AT (dualComp.d_att##field), copy }), \
        linear ("d_rel" n, "Ch" n " Release", 1.0f, 11.0f, 0.01f, 5.08f, Text::number1, { TAVI_AT (dualComp.d_rel##field), copy })

    // One PX-5 equaliser section: the plain (or stereo) one, the mid or the side.
#define TAVI_PX5_SECTION(prefix, words, bank) \
        linear (prefix "lfb", words "LF Boost", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.lfb), copy }), \
        linear (prefix "lfa", words "LF Atten", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.lfa), copy }), \
        choice (prefix "lff", words "Low Freq", "30 Hz|60 Hz|100 Hz", 1, { TAVI_AT (px5.bank.lff), clamped }), \
        linear (prefix "hfb", words "HF Boost", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.hfb), copy }), \
        linear (prefix "hfq", words "HF Bandwidth", 0.0f, 1.0f, 0.001f, 0.5f, Text::tenths, { TAVI_AT (px5.bank.hfq), copy }), \
        choice (prefix "hff", words "High Freq", "3 kHz|4 kHz|5 kHz|6 kHz|8 kHz|10 kHz|16 kHz", 3, { TAVI_AT (px5.bank.hff), clamped }), \
        linear (prefix "hfa", words "HF Atten", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.hfa), copy }), \
        choice (prefix "hfaf", words "HF Atten Freq", "10 kHz|15 kHz|20 kHz", 1, { TAVI_AT (px5.bank.hfaf), clamped }), \
        linear (prefix "pad", words "Pad", -20.0f, 0.0f, 0.1f, 0.0f, Text::db, { TAVI_AT (px5.bank.pad), copy })

    // 7 RMS 160
    constexpr Row rms160Rows[] {
        linear ("r_thr", "Threshold", -55.0f, 0.0f, 0.1f, -27.0f, Text::signedDb, { TAVI_AT (threshold), copy }),
        knob ("r_comp", "Compression", 0.5f, Text::ratioInf, { TAVI_AT (rms160.compAmount), rms160CompAmount }),
        linear ("r_gain", "Output Gain", -20.0f, 20.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (makeup), copy }),
        mix ("r_mix", "Mix", { TAVI_AT (mix), fraction }),   // also the FR-4's mix
        toggle ("r_sc", "SC Filter", false, { TAVI_AT (rms160.r_sc), on }),
    };

    // 8 Opto 2A
    constexpr Row opto2aRows[] {
        choice ("o_model", "Model", "MK1|Gray|Silver|TC|Legacy|LA-3A", 2, { TAVI_AT (opto2a.o_model), truncated }),
        linear ("o_pr", "Peak Reduction", 0.0f, 100.0f, 0.1f, 25.0f, Text::number0, { TAVI_AT (opto2a.o_pr), copy }),
        linear ("o_gain", "Gain", 0.0f, 100.0f, 0.1f, 30.0f, Text::number0, { TAVI_AT (opto2a.o_gain), copy }),
        toggle ("o_lim", "Limit", false, { TAVI_AT (opto2a.o_lim), on }),
        linear ("o_emph", "Emphasis", 0.0f, 100.0f, 0.1f, 0.0f, Text::number0, { TAVI_AT (opto2a.o_emph), copy }),
        mix ("o_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 9 FET 76
    constexpr Row fet76Rows[] {
        choice ("f_model", "Model", "Rev A|Rev E|AE|Classic|LN Legacy|SE Legacy", 1, { TAVI_AT (fet76.f_model), truncated }),
        knob ("f_in", "Input", 0.4f, Text::faderDb, { TAVI_AT (fet76.f_in), copy }),
        knob ("f_out", "Output", 0.5f, Text::faderDb, { TAVI_AT (fet76.f_out), copy }),
        linear ("f_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, Text::offOrAtLeastOne, { TAVI_AT (fet76.f_att), copy }),
        linear ("f_rel", "Release", 1.0f, 7.0f, 0.01f, 4.0f, Text::number1, { TAVI_AT (fet76.f_rel), copy }),
        choice ("f_ratio", "Ratio", "1st|2nd|3rd|4th|5th", 0, { TAVI_AT (fet76.f_ratio), truncated }),
        choice ("f_head", "Headroom", headroom, 3, { TAVI_AT (fet76.f_head), headroomDb }),
        toggle ("f_sc", "SC Filter", false, { TAVI_AT (fet76.f_sc), on }),
        mix ("f_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 10 Tube 1B
    constexpr Row tube1bRows[] {
        knob ("t_thr", "Threshold", 0.4f, Text::tThr, { TAVI_AT (tube1b.t_thr), copy }),
        knob ("t_ratio", "Ratio", 0.5f, Text::ratioKnob, { TAVI_AT (tube1b.t_ratio), copy }),
        knob ("t_att", "Attack", 0.5f, Text::tenths, { TAVI_AT (tube1b.t_att), copy }),
        knob ("t_rel", "Release", 0.5f, Text::tenths, { TAVI_AT (tube1b.t_rel), copy }),
        choice ("t_mode", "Attack Release", "Fix|Fix / Man|Man", 2, { TAVI_AT (tube1b.t_mode), truncated }),
        choice ("t_lc", "SC Low Cut", "Off|80 Hz|220 Hz", 0, { TAVI_AT (tube1b.t_lc), truncated }),
        knob ("t_gain", "Gain", 0.33027f, Text::tGain, { TAVI_AT (tube1b.t_gain), copy }),   // the position that reads 0.0 dB
        mix ("t_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 11 Dual Comp
    constexpr Row dualCompRows[] {
        TAVI_DUAL_COMP_CHANNEL ("1", 1),
        TAVI_DUAL_COMP_CHANNEL ("2", 2),
        toggle ("d_link", "Link", true, { TAVI_AT (dualComp.d_link), on }),
        choice ("d_ms", "Stereo Mode", "Left / Right|Mid / Side", 0, { TAVI_AT (dualComp.d_ms), on }),
        percent ("d_width", "Width", 0.0f, 200.0f, 0.1f, 100.0f, { TAVI_AT (dualComp.d_width), fraction }),
        mix ("d_mix", "Mix", { TAVI_AT (mix), fraction }),
        toggle ("d_analog", "Analog", true, { TAVI_AT (dualComp.d_analog), on }),
        toggle ("d_auto", "Auto Gain", false, { TAVI_AT (dualComp.d_auto), on }),
    };

    // 12 STARDRIFT
    constexpr Row stardriftRows[] {
        linear ("e_in", "Input", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_in), copy }),
        linear ("e_att", "Attack", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_att), copy }),
        linear ("e_rel", "Release", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_rel), copy }),
        linear ("e_out", "Output", 0.0f, 10.5f, 0.01f, 6.5f, Text::number1, { TAVI_AT (stardrift.e_out), copy }),
        choice ("e_ratio", "Ratio", "1:1|2:1|3:1|4:1|6:1|10:1|20:1|Nuke", 4, { TAVI_AT (stardrift.e_ratio), truncated }),
        toggle ("e_dethp", "Detector HP", false, { TAVI_AT (stardrift.e_dethp), on }),
        toggle ("e_emp", "Detector Emphasis", false, { TAVI_AT (stardrift.e_emp), on }),
        toggle ("e_link", "Stereo Link", false, { TAVI_AT (stardrift.e_link), on }),
        toggle ("e_ahp", "Audio HP", false, { TAVI_AT (stardrift.e_ahp), on }),
        choice ("e_dist", "Distortion", "Norm|Dist 2|Dist 3", 0, { TAVI_AT (stardrift.e_dist), truncated }),
        choice ("e_head", "Headroom", headroom, 3, { TAVI_AT (stardrift.e_head), truncated }),
        mix ("e_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 13 VODIDU
    constexpr Row vodiduRows[] {
        linear ("v_in", "Input", 0.0f, 20.0f, 0.01f, 10.0f, Text::number1, { TAVI_AT (vodidu.v_in), copy }),
        linear ("v_out", "Output", 0.0f, 20.0f, 0.01f, 10.0f, Text::number1, { TAVI_AT (vodidu.v_out), copy }),
        choice ("v_mode", "Mode", "Off|M|V|M+V", 2, { TAVI_AT (vodidu.v_mode), truncated }),
        linear ("v_rec", "V Recovery", 0.0f, 5.0f, 0.01f, 5.0f, Text::number1, { TAVI_AT (vodidu.v_rec), copy }),
        toggle ("v_drive", "Drive", true, { TAVI_AT (vodidu.v_drive), on }),
        linear ("v_thd", "THD", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_thd), copy }),
        linear ("v_min", "Main In", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_min), copy }),
        linear ("v_mout", "Main Out", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_mout), copy }),
        knob ("v_sc", "SC HPF", 0.0f, Text::vScFreq, { TAVI_AT (vodidu.v_sc), copy }),
        mix ("v_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 14 FC-670
    constexpr Row fc670Rows[] {
        choice ("k_model", "Model", "660|670|670 Legacy", 1, { TAVI_AT (fc670.k_model), truncated }),
        knob ("k_in", "Input", 0.8f, Text::tenths, { TAVI_AT (fc670.k_in), copy }),
        knob ("k_thr", "Threshold", 0.5f, Text::tenths, { TAVI_AT (fc670.k_thr), copy }),
        choice ("k_tc", "Time Constant", "1|2|3|4|5|6", 1, { TAVI_AT (fc670.k_tc), truncated }),
        knob ("k_dc", "DC Threshold", 0.86f, Text::tenths, { TAVI_AT (fc670.k_dc), copy }),
        knob ("k_bal", "Balance", 0.5f, Text::knobCentre, { TAVI_AT (fc670.k_bal), copy }),
        knob ("k_out", "Output", 0.5f, Text::tenths, { TAVI_AT (fc670.k_out), copy }),
        knob ("k_scf", "SC Filter", 0.0f, Text::kScFreq, { TAVI_AT (fc670.k_scf), copy }),
        toggle ("k_ms", "Lat Vert", false, { TAVI_AT (fc670.k_ms), on }),
        toggle ("k_link", "Link", true, { TAVI_AT (fc670.k_link), on }),
        mix ("k_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 15 XC-8
    // Two mixes of its own in the sub-block, so the common mix stays fully wet.
    constexpr Row xc8Rows[] {
        knob ("x_in", "Input", 0.5f, Text::knobCentre, { TAVI_AT (xc8.x_in), copy }),
        knob ("x_att", "Attack", 0.5f, Text::tenths, { TAVI_AT (xc8.x_att), copy }),
        knob ("x_rel", "Release", 0.5f, Text::tenths, { TAVI_AT (xc8.x_rel), copy }),
        knob ("x_out", "Output", 0.5f, Text::knobCentre, { TAVI_AT (xc8.x_out), copy }),
        choice ("x_ratio", "Ratio", "1:1|2:1|3:1|4:1|6:1|10:1|20:1|MAX", 4, { TAVI_AT (xc8.x_ratio), truncated }),
        choice ("x_knee", "Knee", "Hard|Norm|Soft", 1, { TAVI_AT (xc8.x_knee), truncated }),
        toggle ("x_schp", "SC HP", false, { TAVI_AT (xc8.x_schp), on }),
        toggle ("x_scbell", "SC Bell", false, { TAVI_AT (xc8.x_scbell), on }),
        toggle ("x_sclink", "SC Link", false, { TAVI_AT (xc8.x_sclink), on }),
        toggle ("x_thp", "Type HP", false, { TAVI_AT (xc8.x_thp), on }),
        choice ("x_type", "Type", "Norm|DS2|DS3", 0, { TAVI_AT (xc8.x_type), truncated }),
        toggle ("x_brit", "Brit", false, { TAVI_AT (xc8.x_brit), on }),
        knob ("x_sat", "Saturation", 0.0f, Text::tenths, { TAVI_AT (xc8.x_sat), copy }),
        knob ("x_warm", "Warmth", 0.0f, Text::tenths, { TAVI_AT (xc8.x_warm), copy }),
        mix ("x_cmix", "Comp Mix", { TAVI_AT (xc8.x_cmix), fraction }),
        mix ("x_smix", "Sat Mix", { TAVI_AT (xc8.x_smix), fraction }),
        choice ("x_mode", "Mode", "Dual Mono|Stereo|M-S", 1, { TAVI_AT (xc8.x_mode), truncated }),
        percent ("x_width", "Width", 0.0f, 150.0f, 0.1f, 100.0f, { TAVI_AT (xc8.x_width), fraction }),
        toggle ("x_algo", "Algo", false, { TAVI_AT (xc8.x_algo), on }),
        toggle ("x_glink", "Gain Link", true, { TAVI_AT (xc8.x_glink), on }),
    };

    // 16 SK-1
    constexpr Row sk1Rows[] {
        knob ("n_sat", "Saturation", 0.0f, Text::offTenths, { TAVI_AT (sk1.n_sat), copy }),
        choice ("n_type", "Saturation Type", "Keep Low|Neutral|Keep High", 1, { TAVI_AT (sk1.n_type), truncated }),
    };

    // 17 NV-73
    constexpr Row nv73Rows[] {
        choice ("a_input", "Input", "Line|Mic", 0, { TAVI_AT (nv73.a_input), truncated }),
        choice ("a_line", "Line Gain", "-20|-15|-10|-5|0|+5|+10|Off", 4, { TAVI_AT (nv73.a_line), truncated }),
        choice ("a_mic", "Mic Gain", "-20|-25|-30|-35|-40|-45|-50|-55|-60|-65|-70|-75|-80|Off", 0, { TAVI_AT (nv73.a_mic), nv73MicIndex }),
        toggle ("a_loz", "Lo Z", false, { TAVI_AT (nv73.a_loz), on }),
        toggle ("a_pad", "Pad", false, { TAVI_AT (nv73.a_pad), on }),
        toggle ("a_phase", "Phase", false, { TAVI_AT (nv73.a_phase), on }),
        knob ("a_hf", "HF Gain", 0.5f, Text::nv73HfGain, { TAVI_AT (nv73.a_hf), copy }),
        choice ("a_mff", "MF Freq", "Off|0.36 kHz|0.7 kHz|1.6 kHz|3.2 kHz|4.8 kHz|7.2 kHz", 3, { TAVI_AT (nv73.a_mff), truncated }),
        knob ("a_mf", "MF Gain", 0.5f, Text::nv73MfGain, { TAVI_AT (nv73.a_mf), copy }),
        choice ("a_lff", "LF Freq", "Off|35 Hz|60 Hz|110 Hz|220 Hz", 3, { TAVI_AT (nv73.a_lff), truncated }),
        knob ("a_lf", "LF Gain", 0.5f, Text::nv73LfGain, { TAVI_AT (nv73.a_lf), copy }),
        choice ("a_hpf", "HP Filter", "Off|50 Hz|80 Hz|160 Hz|300 Hz", 0, { TAVI_AT (nv73.a_hpf), truncated }),
        toggle ("a_eql", "EQ In", false, { TAVI_AT (nv73.a_eql), on }),
        knob ("a_level", "Level", 0.758972f, Text::nv73Level, { TAVI_AT (nv73.a_level), copy }),
        knob ("a_out", "Output", 0.5f, Text::knobDbSplit, { TAVI_AT (nv73.a_out), copy }),
        mix ("a_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 18 MQ-4
    constexpr Row mq4Rows[] {
        knob ("q_sub", "Sub", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_sub), copy }),
        knob ("q_40", "40 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_40), copy }),
        knob ("q_160", "160 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_160), copy }),
        knob ("q_650", "650 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_650), copy }),
        knob ("q_2k5", "2.5 kHz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_2k5), copy }),
        knob ("q_air", "Air Gain", 0.0f, Text::qAir, { TAVI_AT (mq4.q_air), copy }),
        choice ("q_airf", "Air Band", "Off|2.5 kHz|5 kHz|10 kHz|20 kHz|40 kHz", 0, { TAVI_AT (mq4.q_airf), truncated }),
        knob ("q_trim", "Level Trim", 1.0f, Text::knobDb24, { TAVI_AT (mq4.q_trim), copy }),
        toggle ("q_in", "EQ In", true, { TAVI_AT (mq4.q_in), on }),
        mix ("q_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 19 FR-4
    constexpr Row fr4Rows[] {
        knob ("r_40", "40 Hz", 0.5f, Text::fr4Band40, { TAVI_AT (fr4.r_40), copy }),
        knob ("r_150", "150 Hz", 0.5f, Text::fr4Band150, { TAVI_AT (fr4.r_150), copy }),
        knob ("r_1k8", "1.8 kHz", 0.5f, Text::fr4Band1k8, { TAVI_AT (fr4.r_1k8), copy }),
        knob ("r_16k", "16 kHz", 0.5f, Text::fr4Band16k, { TAVI_AT (fr4.r_16k), copy }),
        knob ("r_out", "Output", 0.5f, Text::rOut, { TAVI_AT (fr4.r_out), copy }),
        shared ("r_mix", { TAVI_AT (mix), fraction }),   // the RMS 160 group creates it
    };

    // 20 MG-4
    constexpr Row mg4Rows[] {
        knob ("g_low", "Low", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_low), copy }),
        knob ("g_mid", "Mid", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_mid), copy }),
        knob ("g_high", "High", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_high), copy }),
        knob ("g_air", "Air", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_air), copy }),
        choice ("g_lsh", "Low Shift", "80 Hz|150 Hz", 1, { TAVI_AT (mg4.g_lsh), on }),
        choice ("g_msh", "Mid Shift", "Flat|Full", 1, { TAVI_AT (mg4.g_msh), on }),
        choice ("g_hsh", "High Shift", "Smooth|Sharp", 0, { TAVI_AT (mg4.g_hsh), on }),
        choice ("g_ash", "Air Shift", "Off|On", 1, { TAVI_AT (mg4.g_ash), on }),
        knob ("g_cal", "Calibration", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_cal), copy }),
        knob ("g_agg", "Aggression", 0.0f, Text::tenths2, { TAVI_AT (mg4.g_agg), copy }),
        knob ("g_tc", "Tube Comp", 0.5f, Text::square, { TAVI_AT (mg4.g_tc), copy }),
        knob ("g_bl", "Tube Blend", 0.0f, Text::knobPercent, { TAVI_AT (mg4.g_bl), copy }),
        linear ("g_in", "Input", -20.0f, 20.0f, 0.1f, 0.0f, Text::none, { TAVI_AT (mg4.g_in), copy }),
        linear ("g_out", "Output", -20.0f, 20.0f, 0.1f, 0.0f, Text::none, { TAVI_AT (mg4.g_out), copy }),
        knob ("g_trim", "Trim", 1.0f, Text::tenths2, { TAVI_AT (mg4.g_trim), copy }),
        mix ("g_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 21 VS-212
    constexpr Row vs212Rows[] {
        choice ("p_model", "Model", "Vision|Legacy", 0, { TAVI_AT (vs212.p_model), on }),
        choice ("p_input", "Input", "Line|Mic", 0, { TAVI_AT (vs212.p_input), on }),
        knob ("p_mic", "Mic Gain", 0.6f, Text::pMic, { TAVI_AT (vs212.p_mic), copy }),
        knob ("p_line", "Line Gain", 0.0f, Text::pLine, { TAVI_AT (vs212.p_line), copy }),
        toggle ("p_pad", "Pad", false, { TAVI_AT (vs212.p_pad), on }),
        toggle ("p_phase", "Phase", false, { TAVI_AT (vs212.p_phase), on }),
        toggle ("p_cut", "Cut 50 Hz", false, { TAVI_AT (vs212.p_cut), on }),
        linear ("p_out", "Output", -24.0f, 12.0f, 0.01f, 0.0f, Text::none, { TAVI_AT (vs212.p_out), copy }),
        mix ("p_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 22 GB-4K
    constexpr Row gb4kRows[] {
        linear ("b_thr", "Threshold", -15.0f, 15.0f, 0.01f, 15.0f, Text::signedDbAbove05, { TAVI_AT (gb4k.b_thr), copy }),
        linear ("b_makeup", "Make Up", 0.0f, 15.0f, 0.01f, 3.0f, Text::signedDbAbove05, { TAVI_AT (gb4k.b_makeup), copy }),
        choice ("b_att", "Attack", "0.1 ms|0.3 ms|1 ms|3 ms|10 ms|30 ms", 2, { TAVI_AT (gb4k.b_att), truncated }),
        choice ("b_rel", "Release", "0.1 s|0.3 s|0.6 s|1.2 s|Auto", 4, { TAVI_AT (gb4k.b_rel), truncated }),
        choice ("b_ratio", "Ratio", "2:1|4:1|10:1", 0, { TAVI_AT (gb4k.b_ratio), truncated }),
        knob ("b_scf", "SC Filter", 0.0f, Text::bScFreq, { TAVI_AT (gb4k.b_scf), copy }),
        choice ("b_head", "Headroom", headroom, 3, { TAVI_AT (gb4k.b_head), truncated }),
        mix ("b_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 23 TL-17
    constexpr Row tl17Rows[] {
        choice ("u_model", "Model", "175-B|176", 0, { TAVI_AT (tl17.u_model), truncated }),
        knob ("u_in", "Input", 0.6f, Text::knobDb40, { TAVI_AT (tl17.u_in), copy }),
        knob ("u_out", "Output", 0.8f, Text::knobDb40, { TAVI_AT (tl17.u_out), copy }),
        linear ("u_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, Text::offQuarter, { TAVI_AT (tl17.u_att), copy }),
        linear ("u_rel", "Release", 1.0f, 7.0f, 0.01f, 5.0f, Text::number2, { TAVI_AT (tl17.u_rel), copy }),
        choice ("u_pos", "Gain / Ratio", "LOW / 2:1|HI / 4:1|HI / 8:1|HI / 12:1", 0, { TAVI_AT (tl17.u_pos), truncated }),
        choice ("u_head", "Headroom", headroom, 3, { TAVI_AT (tl17.u_head), headroomDb }),
        toggle ("u_link", "SC Link", false, { TAVI_AT (tl17.u_link), on }),
        linear ("u_bal", "Balance", -10.0f, 10.0f, 0.1f, -6.0f, Text::number1, { TAVI_AT (tl17.u_bal), copy }),
        mix ("u_mix", "Mix", { TAVI_AT (mix), fraction }),
        toggle ("u_vern", "Vernier", false, { TAVI_AT (tl17.u_vern), on }),
    };

    // 24 610
    constexpr Row tp610Rows[] {
        choice ("z_model", "Model", "610-A|610-B", 0, { TAVI_AT (tp610.z_model), on }),   // first: the gated rows below read it
        choice ("z_input", "Input", "Line|Mic 2.0k|Mic 500", 0, { TAVI_AT (tp610.z_input), clamped }),
        toggle ("z_pad", "Pad", false, { TAVI_AT (tp610.z_pad), on }),
        choice ("z_gaina", "A Input Gain", "Lo|Off|Hi", 2, { TAVI_AT (tp610.gainStep), truncated, channelA }),
        choice ("z_gainb", "B Input Gain", "-10 dB|-5 dB|0 dB|+5 dB|+10 dB", 2, { TAVI_AT (tp610.gainStep), truncated, channelB }),
        toggle ("z_phase", "Polarity", false, { TAVI_AT (tp610.z_phase), on }),
        choice ("z_loa", "A Low EQ", "-6 dB|0 dB|+6 dB", 1, { TAVI_AT (tp610.z_loa), truncated }),
        choice ("z_hia", "A High EQ", "-6 dB|0 dB|+3 dB|+6 dB", 1, { TAVI_AT (tp610.z_hia), truncated }),
        choice ("z_lof", "B Lo EQ Freq", "70 Hz|100 Hz|200 Hz", 1, { TAVI_AT (tp610.z_lof), tp610FrequencyIndex }),
        choice ("z_lo", "B Lo EQ Gain", tp610BandGains, 5, { TAVI_AT (tp610.z_lo), truncated }),
        choice ("z_hif", "B Hi EQ Freq", "4.5 kHz|7 kHz|10 kHz", 2, { TAVI_AT (tp610.z_hif), tp610FrequencyIndex }),
        choice ("z_hi", "B Hi EQ Gain", tp610BandGains, 5, { TAVI_AT (tp610.z_hi), truncated }),
        knob ("z_la", "A Level", 0.380585f, Text::zLa, { TAVI_AT (tp610.trim), copy, channelA }),
        knob ("z_lb", "B Level", 0.604889f, Text::tenths, { TAVI_AT (tp610.trim), copy, channelB }),
        knob ("z_out", "Output", 0.5f, Text::zOut, { TAVI_AT (tp610.z_out), copy }),
        mix ("z_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 25 CS-4K
    constexpr Row cs4kRows[] {
        linear ("j_in", "Input", -20.0f, 20.0f, 0.01f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cs4k.j_in), copy }),
        toggle ("j_phase", "Phase", false, { TAVI_AT (cs4k.j_phase), on }),
        mix ("j_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 26 SX-1
    // No mix. Without "w_srange", its first row, the whole group counts as absent.
    constexpr Row sx1Rows[] {
        toggle ("w_srange", "S-Range", false, { TAVI_AT (sx1.w_srange), on }),
        knob ("w_lvln", "Non-S Level", 0.7f, Text::sx1Level, { TAVI_AT (sx1.w_lvln), copy }),
        knob ("w_lvls", "S Level", 0.7f, Text::sx1Level, { TAVI_AT (sx1.w_lvls), copy }),
        toggle ("w_solon", "Solo Non-S", false, { TAVI_AT (sx1.w_solon), on }),
        toggle ("w_solos", "Solo S", false, { TAVI_AT (sx1.w_solos), on }),
        knob ("w_window", "Window", 0.666667f, Text::sx1Window, { TAVI_AT (sx1.w_window), copy }),
        knob ("w_xfade", "Crossfade", 0.22147f, Text::sx1Crossfade, { TAVI_AT (sx1.w_xfade), copy }),
        knob ("w_bright", "Bright|Dark", 0.35f, Text::sx1Bright, { TAVI_AT (sx1.w_bright), copy }),
        knob ("w_loud", "Quiet|Loud", 0.14f, Text::sx1Loud, { TAVI_AT (sx1.w_loud), copy }),
        knob ("w_noise", "Tone|Noise", 0.45f, Text::sx1Noise, { TAVI_AT (sx1.w_noise), copy }),
        knob ("w_smax", "S-Max", 0.930233f, Text::sx1SMax, { TAVI_AT (sx1.w_smax), copy }),
        knob ("w_smin", "S-Min", 0.232558f, Text::sx1SMin, { TAVI_AT (sx1.w_smin), copy }),
    };

    // 27 DL-88
    constexpr Row dl88Rows[] {
        linear ("y_in", "Input", -24.0f, 24.0f, 0.1f, -7.3f, Text::signedDbAbove05, { TAVI_AT (dl88.y_in), copy }),
        linear ("y_out", "Output", -24.0f, 24.0f, 0.1f, 14.2f, Text::signedDbAbove05, { TAVI_AT (dl88.y_out), copy }),
        integer ("y_ir", "IR", 1, 126, 45, { TAVI_AT (dl88.y_ir), nearestEven }),   // the embedded set holds 126 responses
        percent ("y_blend", "IR Blend", 0.0f, 100.0f, 0.1f, 19.0f, { TAVI_AT (dl88.y_blend), fraction }),
        percent ("y_harm", "Harmonics", 0.0f, 100.0f, 0.1f, 55.0f, { TAVI_AT (dl88.y_harm), fraction }),
        linear ("y_lf", "LF Tilt", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (dl88.y_lf), copy }),
        linear ("y_hf", "HF Tilt", -12.0f, 12.0f, 0.1f, 7.3f, Text::signedDbAbove05, { TAVI_AT (dl88.y_hf), copy }),
        toggle ("y_sat", "Saturate", true, { TAVI_AT (dl88.y_sat), on }),
        toggle ("y_dirt", "Dirt", true, { TAVI_AT (dl88.y_dirt), on }),
        percent ("y_dirtlv", "Dirt Level", 0.0f, 99.0f, 0.1f, 20.0f, { TAVI_AT (dl88.y_dirtlv), fraction }),
        toggle ("y_deg", "Degrade", true, { TAVI_AT (dl88.y_deg), on }),
        toggle ("y_lim", "Limit", true, { TAVI_AT (dl88.y_lim), on }),
        toggle ("y_hum", "Hum", true, { TAVI_AT (dl88.y_hum), on }),
        linear ("y_humv", "Hum Level", -40.0f, 10.0f, 0.1f, -4.8f, Text::signedDbAbove05, { TAVI_AT (dl88.y_humv), copy }),
        toggle ("y_hiss", "Hiss", false, { TAVI_AT (dl88.y_hiss), on }),
        linear ("y_hissv", "Hiss Level", -40.0f, 10.0f, 0.1f, -10.6f, Text::signedDbAbove05, { TAVI_AT (dl88.y_hissv), copy }),
        toggle ("y_mono", "Mono", false, { TAVI_AT (dl88.y_mono), on }),
        mix ("y_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 28 HX-69
    constexpr Row hx69Rows[] {
        choice ("h_input", "Input", "Line|Mic", 0, { TAVI_AT (hx69.h_input), clamped }),
        choice ("h_gain", "Gain", "20 dB|30 dB|40 dB|50 dB|60 dB|70 dB", 0, { TAVI_AT (hx69.h_gain), clamped }),
        toggle ("h_pad", "Pad", false, { TAVI_AT (hx69.h_pad), on }),
        toggle ("h_phase", "Polarity", false, { TAVI_AT (hx69.h_phase), on }),
        toggle ("h_eq", "EQ In", true, { TAVI_AT (hx69.h_eq), on }),
        choice ("h_hi", "Hi Shelf", "-16 dB|-12 dB|-8 dB|-4 dB|0 dB|+4 dB|+8 dB|+12 dB", 4, { TAVI_AT (hx69.h_hi), clamped }),
        choice ("h_midf", "Mid Freq", "0.7 kHz|1 kHz|1.4 kHz|2 kHz|2.8 kHz|3.5 kHz|4.5 kHz|6 kHz", 4, { TAVI_AT (hx69.h_midf), clamped }),
        knob ("h_mid", "Mid Gain", 0.0f, Text::hMid, { TAVI_AT (hx69.h_mid), copy }),
        choice ("h_midtype", "Mid Type", "Peak|Trough", 0, { TAVI_AT (hx69.h_midtype), on }),
        choice ("h_bass", "Bass", "400 Hz|250 Hz|120 Hz|60 Hz|0|-3 dB|-6 dB|-9 dB|-12 dB|-15 dB", 4, { TAVI_AT (hx69.h_bass), clamped }),
        knob ("h_bassg", "Bass Gain", 0.0f, Text::offTenthsLower, { TAVI_AT (hx69.h_bassg), copy }),
        knob ("h_level", "Level", 0.799988f, Text::hx69Level, { TAVI_AT (hx69.h_level), copy }),
        mix ("h_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 29 AX-102
    constexpr Row ax102Rows[] {
        choice ("l_path", "Path", "Sync|Repro|Input|Thru", 1, { TAVI_AT (ax102.l_path), clamped }),
        choice ("l_ips", "Speed", "3.75 IPS|7.5 IPS|15 IPS|30 IPS", 2, { TAVI_AT (ax102.l_ips), clamped }),
        choice ("l_tape", "Tape", "250|456|900|GP9", 1, { TAVI_AT (ax102.l_tape), clamped }),
        choice ("l_cal", "Cal Level", "+3 dB|+6 dB|+7.5 dB|+9 dB", 1, { TAVI_AT (ax102.l_cal), clamped }),
        choice ("l_width", "Head Width", "1/4 in|1/2 in|1 in", 1, { TAVI_AT (ax102.l_width), clamped }),
        choice ("l_emph", "EQ", "NAB|CCIR", 0, { TAVI_AT (ax102.l_emph), on }),
        toggle ("l_autogain", "Auto Gain", true, { TAVI_AT (ax102.l_autogain), on }),
        knob ("l_rec", "Rec Level", 0.63501f, Text::lRec, { TAVI_AT (ax102.l_rec), copy }),
        knob ("l_repro", "Repro Level", 0.827545f, Text::lRepro, { TAVI_AT (ax102.l_repro), copy }),
        toggle ("l_xtalk", "Crosstalk", true, { TAVI_AT (ax102.l_xtalk), on }),
        toggle ("l_wf", "Wow & Flutter", true, { TAVI_AT (ax102.l_wf), on }),
        toggle ("l_hiss", "Hiss & Hum", false, { TAVI_AT (ax102.l_hiss), on }),
        toggle ("l_xfmr", "Transformer", true, { TAVI_AT (ax102.l_xfmr), on }),
        mix ("l_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 30 OX-15
    constexpr Row ox15Rows[] {
        linear ("ox_in", "Input", -12.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ox15.ox_in), copy }),
        linear ("ox_out", "Output", -24.0f, 12.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ox15.ox_out), copy }),
        choice ("ox_path", "Path", "Input|Repro", 1, { TAVI_AT (ox15.ox_path), on }),
        choice ("ox_ips", "IPS", "7.5 IPS|15 IPS", 1, { TAVI_AT (ox15.ox_ips), on }),
        choice ("ox_eq", "EQ", "NAB|CCIR", 0, { TAVI_AT (ox15.ox_eq), on }),
        toggle ("ox_nr", "Noise Reduction", true, { TAVI_AT (ox15.ox_nr), on }),
        mix ("ox_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 31 CL-13
    constexpr Row cl13Rows[] {
        linear ("cl_in", "Input", 0.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_in), copy }),
        linear ("cl_ceil", "Ceiling", -24.0f, 0.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_ceil), copy }),
        linear ("cl_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_out), copy }),
        choice ("cl_mode", "Mode", "Soft|Hard", 0, { TAVI_AT (cl13.cl_mode), on }),
        percent ("cl_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f, { TAVI_AT (cl13.cl_lift), fraction }),
        toggle ("cl_os", "Oversampling", true, { TAVI_AT (cl13.cl_os), on }),
        mix ("cl_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 32 PQ-1A
    constexpr Row pq1aRows[] {
        linear ("pq_lfb", "LF Boost", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_lfb), copy }),
        linear ("pq_lfa", "LF Atten", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_lfa), copy }),
        choice ("pq_lff", "Low Freq", "20 CPS|30 CPS|60 CPS|100 CPS", 3, { TAVI_AT (pq1a.pq_lff), clamped }),
        linear ("pq_hfb", "HF Boost", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfb), copy }),
        linear ("pq_hfq", "Bandwidth", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfq), copy }),
        choice ("pq_hff", "High Freq", "3 KCS|4 KCS|5 KCS|8 KCS|10 KCS|12 KCS|16 KCS", 1, { TAVI_AT (pq1a.pq_hff), clamped }),
        linear ("pq_hfa", "HF Atten", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfa), copy }),
        choice ("pq_hfaf", "Atten Sel", "5 KCS|10 KCS|20 KCS", 1, { TAVI_AT (pq1a.pq_hfaf), clamped }),
        toggle ("pq_in", "EQ In", true, { TAVI_AT (pq1a.pq_in), on }),
        mix ("pq_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 33 TB-252
    // The seventh band is the 12.5 kHz band, although its ID reads "tb_12k".
    constexpr Row tb252Rows[] {
        linear ("tb_50", "50", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_50), copy }),
        linear ("tb_130", "130", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_130), copy }),
        linear ("tb_320", "320", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_320), copy }),
        linear ("tb_800", "800", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_800), copy }),
        linear ("tb_2k", "2K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_2k), copy }),
        linear ("tb_5k", "5K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_5k), copy }),
        linear ("tb_12k", "12.5K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_12k), copy }),
        mix ("tb_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 34 AR-4
    constexpr Row ar4Rows[] {
        linear ("ar_lf", "LF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_lf), copy }),
        linear ("ar_lmf", "LMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_lmf), copy }),
        linear ("ar_hmf", "HMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_hmf), copy }),
        linear ("ar_hf", "HF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_hf), copy }),
        // The console's frequency switches run from high to low.
        choice ("ar_lff", "LF Freq", "150 Hz|100 Hz|80 Hz|50 Hz", 2, { TAVI_AT (ar4.ar_lff), clamped }),
        choice ("ar_lmff", "LMF Freq", "2 kHz|1 kHz|500 Hz|250 Hz", 2, { TAVI_AT (ar4.ar_lmff), clamped }),
        choice ("ar_hmff", "HMF Freq", "9 kHz|7 kHz|5 kHz|3 kHz", 2, { TAVI_AT (ar4.ar_hmff), clamped }),
        choice ("ar_hff", "HF Freq", "15 kHz|12 kHz|10 kHz|8 kHz", 2, { TAVI_AT (ar4.ar_hff), clamped }),
        toggle ("ar_hp25", "HP 25 Hz", false, { TAVI_AT (ar4.ar_hp25), on }),
        toggle ("ar_hp50", "HP 50 Hz", false, { TAVI_AT (ar4.ar_hp50), on }),
        toggle ("ar_hp100", "HP 100 Hz", false, { TAVI_AT (ar4.ar_hp100), on }),
        toggle ("ar_lp15", "LP 15 kHz", false, { TAVI_AT (ar4.ar_lp15), on }),
        toggle ("ar_lp12", "LP 12 kHz", false, { TAVI_AT (ar4.ar_lp12), on }),
        toggle ("ar_lp9", "LP 9 kHz", false, { TAVI_AT (ar4.ar_lp9), on }),
        linear ("ar_out", "Output", -24.0f, 12.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_out), copy }),
        toggle ("ar_phase", "Phase", false, { TAVI_AT (ar4.ar_phase), on }),
        toggle ("ar_in", "EQ In", true, { TAVI_AT (ar4.ar_in), on }),
        mix ("ar_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 35 MM-1
    // The MM-1 takes its parallel mix in its sub-block, as the plain percentage.
    constexpr Row mm1Rows[] {
        choice ("mm_style", "Style", "Transparent|Loud|Punch|Wide|De-ess", 2, { TAVI_AT (mm1.mm_style), clamped }),
        percent ("mm_amount", "Amount", 0.0f, 100.0f, 1.0f, 50.0f, { TAVI_AT (mm1.mm_amount), copy }),
        mix ("mm_mix", "Parallel Mix", { TAVI_AT (mm1.mm_mix), copy }),
        linear ("mm_lgain", "Limiter Gain", -18.0f, 18.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (mm1.mm_lgain), copy }),
        linear ("mm_trim", "Out Trim", -1.0f, 0.0f, 0.01f, 0.0f, Text::db2, { TAVI_AT (mm1.mm_trim), copy }),
        percent ("mm_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f, { TAVI_AT (mm1.mm_lift), fraction }),
    };

    // 36 RM-1
    constexpr Row rm1Rows[] {
        choice ("rm_src", "Source", "Line|Mic", 0, { TAVI_AT (rm1.rm_src), clamped }),
        choice ("rm_lc", "Low Cut", "Off|80 Hz|120 Hz", 0, { TAVI_AT (rm1.rm_lc), clamped }),
        toggle ("rm_phase", "Polarity", false, { TAVI_AT (rm1.rm_phase), on }),
        toggle ("rm_pad", "Pad", false, { TAVI_AT (rm1.rm_pad), on }),
        linear ("rm_in", "Input", 0.0f, 10.0f, 0.01f, 3.0f, Text::number1, { TAVI_AT (rm1.rm_in), copy }),
        choice ("rm_gain", "Gain", "40 dB|45 dB|50 dB|55 dB|60 dB", 2, { TAVI_AT (rm1.rm_gain), clamped }),
        toggle ("rm_xfmr", "Transformer", true, { TAVI_AT (rm1.rm_xfmr), on }),
        linear ("rm_out", "Output", 0.0f, 1.0f, 0.001f, 0.5f, Text::rmOut, { TAVI_AT (rm1.rm_out), copy }),
        mix ("rm_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 37 TE-2
    constexpr Row te2Rows[] {
        linear ("te_lfb", "LF Boost", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_lfb), copy }),
        linear ("te_lfa", "LF Atten", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_lfa), copy }),
        choice ("te_lff", "Low Freq", "20 Hz|30 Hz|60 Hz|100 Hz", 1, { TAVI_AT (te2.te_lff), clamped }),
        linear ("te_hfq", "HF Bandwidth", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfq), copy }),
        linear ("te_hfb", "HF Boost", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfb), copy }),
        choice ("te_hff", "High Freq", "1 kHz|1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz|8 kHz|10 kHz|12 kHz|16 kHz", 4, { TAVI_AT (te2.te_hff), clamped }),
        linear ("te_hfa", "HF Atten", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfa), copy }),
        choice ("te_hfaf", "HF Atten Sel", "5 kHz|10 kHz|20 kHz", 1, { TAVI_AT (te2.te_hfaf), clamped }),
        linear ("te_pout", "PE Output", 0.0f, 1.0f, 0.0f, 0.5f, Text::te2PeOutput, { TAVI_AT (te2.te_pout), copy }),
        toggle ("te_pin", "PE In", true, { TAVI_AT (te2.te_pin), on }),
        linear ("te_mlp", "Low Peak", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mlp), copy }),
        choice ("te_mlf", "ME Low Freq", "0.2 kHz|0.3 kHz|0.5 kHz|0.7 kHz|1 kHz", 2, { TAVI_AT (te2.te_mlf), clamped }),
        linear ("te_mdip", "Mid Dip", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mdip), copy }),
        choice ("te_mmf", "ME Mid Freq", "0.2 kHz|0.3 kHz|0.5 kHz|0.7 kHz|1 kHz|1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz|7 kHz", 5, { TAVI_AT (te2.te_mmf), clamped }),
        linear ("te_mhp", "High Peak", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mhp), copy }),
        choice ("te_mhf", "ME High Freq", "1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz", 2, { TAVI_AT (te2.te_mhf), clamped }),
        linear ("te_mout", "ME Output", 0.0f, 1.0f, 0.0f, 0.5f, Text::te2MeOutput, { TAVI_AT (te2.te_mout), copy }),
        toggle ("te_min", "ME In", true, { TAVI_AT (te2.te_min), on }),
        mix ("te_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 38 DS-1
    constexpr Row ds1Rows[] {
        linear ("ds_thr", "Threshold", -90.0f, 0.0f, 0.1f, -36.0f, Text::signedDb, { TAVI_AT (ds1.ds_thr), copy }),
        linear ("ds_range", "Range", 0.0f, 24.0f, 0.1f, 6.0f, Text::signedDb, { TAVI_AT (ds1.ds_range), copy }),
        choice ("ds_mode", "Mode", "Single Vocal|Allround", 0, { TAVI_AT (ds1.ds_mode), on }),
        choice ("ds_band", "Band", "Wide Band|Split Band", 0, { TAVI_AT (ds1.ds_band), on }),
        // Half of the knob's travel covers 2 to 6.3 kHz, where sibilance usually sits.
        centred ("ds_hp", "High-Pass", 2000.0f, 20000.0f, 1.0f, 6325.0f, 7000.0f, Text::freqKhz1, { TAVI_AT (ds1.ds_hp), copy }),
        centred ("ds_lp", "Low-Pass", 2000.0f, 20000.0f, 1.0f, 6325.0f, 14000.0f, Text::freqKhz1, { TAVI_AT (ds1.ds_lp), copy }),
        percent ("ds_link", "Stereo Link", 0.0f, 100.0f, 1.0f, 100.0f, { TAVI_AT (ds1.ds_link), fraction }),
        linear ("ds_look", "Lookahead", 0.0f, 15.0f, 0.1f, 12.0f, Text::ms1, { TAVI_AT (ds1.ds_look), copy }),
        toggle ("ds_lookon", "Lookahead On", true, { TAVI_AT (ds1.ds_lookon), on }),
        linear ("ds_in", "Input", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ds1.ds_in), copy }),
        linear ("ds_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ds1.ds_out), copy }),
        mix ("ds_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 39 CX-3
    constexpr Row cx3Rows[] {
        linear ("cx_amb", "Ambience", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_amb), copy }),
        linear ("cx_voice", "Voice", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_voice), copy }),
        linear ("cx_rev", "Voice Reverb", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_rev), copy }),
        choice ("cx_ambm", "Ambience Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[0]), cx3Mode }),
        choice ("cx_voicem", "Voice Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[1]), cx3Mode }),
        choice ("cx_revm", "Voice Reverb Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[2]), cx3Mode }),
        toggle ("cx_stereo", "Stereo", false, { TAVI_AT (cx3.cx_stereo), on }),
        linear ("cx_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (cx3.cx_out), copy }),
        mix ("cx_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 40 PX-5
    constexpr Row px5Rows[] {
        TAVI_PX5_SECTION ("px_", "", main),
        TAVI_PX5_SECTION ("px_m", "Mid ", mid),
        TAVI_PX5_SECTION ("px_s", "Side ", side),
        choice ("px_ms", "Mid Side", "Normal|Mid|Side", 0, { TAVI_AT (px5.px_ms), clamped }),
        toggle ("px_analog", "Analog", true, { TAVI_AT (px5.px_analog), on }),
        toggle ("px_in", "EQ In", true, { TAVI_AT (px5.px_in), on }),
        mix ("px_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 41 BT-2
    constexpr Row bt2Rows[] {
        linear ("bt_beauty", "Beauty", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_beauty), fraction }),
        linear ("bt_beast", "Beast", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_beast), fraction }),
        choice ("bt_type", "Beast Type", "Type A|Type B", 0, { TAVI_AT (bt2.bt_type), clamped }),
        linear ("bt_pre", "Tone Pre", -9.0f, 9.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_pre), copy }),
        linear ("bt_post", "Tone Post", -9.0f, 9.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_post), copy }),
        linear ("bt_relief", "Bass Relief", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_relief), fraction }),
        linear ("bt_sens", "Sensitivity", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_sens), copy }),
        toggle ("bt_xfmr", "Transformer", true, { TAVI_AT (bt2.bt_xfmr), on }),
        linear ("bt_out", "Out", -18.0f, 18.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_out), copy }),
        mix ("bt_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 42 HG-2
    constexpr Row hg2Rows[] {
        linear ("hg_pent", "Pentode", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_pent), copy }),
        linear ("hg_tri", "Triode", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_tri), copy }),
        toggle ("hg_satin", "Saturation In", false, { TAVI_AT (hg2.hg_satin), on }),
        linear ("hg_sat", "Saturation", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_sat), copy }),
        choice ("hg_satf", "Saturation Freq", "Low|Flat|High", 1, { TAVI_AT (hg2.hg_satf), clamped }),
        toggle ("hg_alt", "Alt", false, { TAVI_AT (hg2.hg_alt), on }),
        toggle ("hg_airin", "Air In", false, { TAVI_AT (hg2.hg_airin), on }),
        linear ("hg_air", "Air", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_air), copy }),
        choice ("hg_cal", "Cal", "Dark|Norm|Bright", 1, { TAVI_AT (hg2.hg_cal), clamped }),
        linear ("hg_dens", "Density", -100.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (hg2.hg_dens), copy }),
        linear ("hg_in", "Input", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (hg2.hg_in), copy }),
        linear ("hg_out", "Output", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_out), copy }),   // 0..100, not dB
        mix ("hg_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // 43 CM-5511
    constexpr Row cm5511Rows[] {
        choice ("cm_inp", "Input", "1|2|3|4|5", 2, { TAVI_AT (cm5511.cm_inp), clamped }),
        choice ("cm_thr", "Threshold", cm5511Thresholds, 0, { TAVI_AT (cm5511.cm_thr), clamped }),
        choice ("cm_att", "Attack", cm5511Speeds, 0, { TAVI_AT (cm5511.cm_att), clamped }),
        choice ("cm_rel", "Release", cm5511Speeds, 4, { TAVI_AT (cm5511.cm_rel), clamped }),
        choice ("cm_ratio", "Ratio", "2:1|3:1|4:1|6:1|10:1", 2, { TAVI_AT (cm5511.cm_ratio), clamped }),
        choice ("cm_out", "Output", cm5511Outputs, 9, { TAVI_AT (cm5511.cm_out), clamped }),
        choice ("cm_scf", "SC Filter", "Off|1|2", 2, { TAVI_AT (cm5511.cm_scf), clamped }),
        toggle ("cm_link", "SC Link", true, { TAVI_AT (cm5511.cm_link), on }),
        toggle ("cm_ms", "M-S", false, { TAVI_AT (cm5511.cm_ms), on }),
        linear ("cm_fold", "Mono Fold", 0.0f, 200.0f, 0.1f, 0.0f, Text::hzOrOff, { TAVI_AT (cm5511.cm_fold), offBelow20Hz }),
        linear ("cm_gain", "Gain", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (cm5511.cm_gain), copy }),
        toggle ("cm_sat", "Saturator", false, { TAVI_AT (cm5511.cm_sat), on }),
        percent ("cm_shape", "Shape", 0.0f, 100.0f, 0.1f, 50.0f, { TAVI_AT (cm5511.cm_shape), copy }),
        choice ("cm_head", "Headroom", "4|8|12|16|20|24|28", 3, { TAVI_AT (cm5511.cm_head), clamped }),
        mix ("cm_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

#undef TAVI_DUAL_COMP_CHANNEL
#undef TAVI_PX5_SECTION
#undef TAVI_AT

    // The layout creates "u_vern" before the balance and the mix.
    constexpr std::uint8_t tl17HostOrder[] { 0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9 };

    template <std::size_t N>
    constexpr KindTable kind (const char* moduleWord, const Row (&rows)[N], const std::uint8_t* hostOrder = nullptr,
                              bool firstRowGatesGroup = false)
    {
        return { moduleWord, rows, (int) N, hostOrder, firstRowGatesGroup };
    }

    constexpr KindTable noRowsOfItsOwn { "", nullptr, 0, nullptr, false };

    constexpr KindTable kindTables[moduleKindCount] {
        kind ("", everyBayRows),
        kind ("", compressorRows),
        kind ("", saturationRows),
        kind ("", multibandRows, multibandHostOrder),
        noRowsOfItsOwn,   // the FET, Opto and Vari-Mu Compressors run on the Compressor's rows
        noRowsOfItsOwn,
        noRowsOfItsOwn,
        kind ("RMS 160", rms160Rows),
        kind ("Opto 2A", opto2aRows),
        kind ("FET 76", fet76Rows),
        kind ("Tube 1B", tube1bRows),
        kind ("Dual Comp", dualCompRows),
        kind ("STARDRIFT", stardriftRows),
        kind ("VODIDU", vodiduRows),
        kind ("FC-670", fc670Rows),
        kind ("XC-8", xc8Rows),
        kind ("SK-1", sk1Rows),
        kind ("NV-73", nv73Rows),
        kind ("MQ-4", mq4Rows),
        kind ("FR-4", fr4Rows),
        kind ("MG-4", mg4Rows),
        kind ("VS-212", vs212Rows),
        kind ("GB-4K", gb4kRows),
        kind ("TL-17", tl17Rows, tl17HostOrder),
        kind ("610", tp610Rows),
        kind ("CS-4K", cs4kRows),
        kind ("SX-1", sx1Rows, nullptr, true),
        kind ("DL-88", dl88Rows),
        kind ("HX-69", hx69Rows),
        kind ("AX-102", ax102Rows),
        kind ("OX-15", ox15Rows),
        kind ("CL-13", cl13Rows),
        kind ("PQ-1A", pq1aRows),
        kind ("TB-252", tb252Rows),
        kind ("AR-4", ar4Rows),
        kind ("MM-1", mm1Rows),
        kind ("RM-1", rm1Rows),
        kind ("TE-2", te2Rows),
        kind ("DS-1", ds1Rows),
        kind ("CX-3", cx3Rows),
        kind ("PX-5", px5Rows),
        kind ("BT-2", bt2Rows),
        kind ("HG-2", hg2Rows),
        kind ("CM-5511", cm5511Rows),
    };

    // ---------------------------------------------------------------------------------
    // Checks on the rows, made while compiling.

    constexpr bool sameText (const char* a, const char* b)
    {
        while (*a != 0 && *a == *b)
        {
            ++a;
            ++b;
        }
        return *a == *b;
    }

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
            if (n != listedParameters[k])
                return k;
        }
        return -1;
    }

    /** Every kind of the list has its entry here: one without rows holds the entry
        noRowsOfItsOwn, named, rather than the blank a short list of entries leaves. */
    constexpr bool everyKindHasItsEntry()
    {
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
    static_assert (countCreatedRows() == bayParamSuffixCount);
    static_assert (firstKindOffItsCount() == -1, "a kind's parameter count in RackKindList.h matches its rows");
    static_assert (everyKindHasItsEntry(), "every kind of RackKindList.h has its entry in kindTables");
    static_assert (rowCountsFit());

    struct SuffixList
    {
        const char* items[bayParamSuffixCount + 1];
    };

    /** Every created row's suffix, kind after kind, each in its table order. */
    constexpr SuffixList listSuffixes()
    {
        SuffixList list {};
        int n = 0;
        for (const auto& table : kindTables)
            for (int r = 0; r < table.count; ++r)
                if ((table.rows[r].flags & sharedParameter) == 0)
                    list.items[n++] = table.rows[r].suffix;
        list.items[n] = nullptr;
        return list;
    }

    constexpr SuffixList suffixList = listSuffixes();
}

const char* const (&bayParamSuffixes)[bayParamSuffixCount + 1] = suffixList.items;

namespace baytable
{
    const KindTable& kindTable (int kind) noexcept
    {
        static constexpr KindTable none { "", nullptr, 0, nullptr, false };
        return kind >= 0 && kind < moduleKindCount ? kindTables[kind] : none;
    }

    ChoiceText choiceText (const Row& row, int index) noexcept
    {
        if (row.choices == nullptr || index < 0 || index >= row.choiceCount)
            return { "", 0 };
        const char* start = row.choices;
        for (int i = 0; i < index; ++i)
            while (*start++ != '|') {}
        int length = 0;
        while (start[length] != 0 && start[length] != '|')
            ++length;
        return { start, length };
    }
}

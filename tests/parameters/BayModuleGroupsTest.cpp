/*
 * Checks the parameters that addBayModuleGroups appends to a layout list: their number, order,
 * IDs, names, ranges, defaults, choice lists and display texts. All tests but one read the same
 * list, built on first use by built(), either by position through hostIndex or by ID through its
 * map, so a test must not change a value in it. The list runs group by group, inside a group bay
 * by bay, and inside a bay in creation order; the position arithmetic rests on that. Expected
 * values are spelled out in tables here, so a changed parameter needs its table entry changed too.
 */
#include "StubProcessor.h"
#include "parameters/BayModuleGroups.h"
#include "parameters/ParameterLayout.h"
#include "parameters/ValueTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // Per-bay sizes of the 37 groups in host order. Whole bay: 489 = 63 (first group) + 426.
    constexpr int groupSizes[] {
        // The place of a size in this array is the group number used by Row, groupStart and the
        // suffix test. Changing one size moves the expected position of every parameter in the
        // later groups by eight times the difference.
        5, 6, 9, 8, 18, 12, 10, 11, 20, 2,   // r_ (RMS 160) o_ f_ t_ d_ e_ v_ k_ x_ n_  = 101
        16, 10, 5, 16, 9, 8, 11,             // a_ q_ r_ (FR-4) g_ p_ b_ u_              = 75
        16, 3, 12, 18, 13, 14, 7,            // z_ j_ w_ y_ h_ l_ ox_                    = 83
        7, 10, 8, 18, 6, 12,                 // cl_ pq_ tb_ ar_ mm_ ds_                  = 61
        19, 9, 9, 31, 10, 13, 15             // te_ rm_ cx_ px_ bt_ hg_ cm_              = 106
    };
    // The cast keeps the count a signed int, like the loop counters and the literal it is compared
    // with.
    constexpr int groupCount = (int) (sizeof (groupSizes) / sizeof (groupSizes[0]));
    // Kept as a literal instead of being summed from groupSizes, so the first test compares two
    // separate numbers: 101 + 75 + 83 + 61 + 106 = 426.
    constexpr int perBay = 426;
    // Bays are 0-based in the code here and 1-based in parameter IDs and names, so bay 7 is
    // "ins8_" and "Instance 8".
    constexpr int bays = 8;

    // Adds up the full eight-bay blocks of the groups before this one. Group 0 starts at 0, and
    // group 2 starts at 8 * 5 + 8 * 6 = 88.
    int groupStart (int group)
    {
        // For group 0 the loop does not run and the start stays 0.
        int start = 0;
        for (int g = 0; g < group; ++g)
            start += bays * groupSizes[g];
        return start;
    }

    /** Index in the list of a group's parameter for a 0-based bay. */
    int hostIndex (int group, int bay, int offset)
    {
        // Skips the earlier groups, then the earlier bays of this group. The last parameter of the
        // list shows the sum: group 36, bay 7, offset 14 gives 3288 + 7 * 15 + 14 = 3407, one less
        // than 8 * 426. Nothing is range-checked here; an offset beyond the group's size lands in
        // the next bay or group.
        return groupStart (group) + bay * groupSizes[group] + offset;
    }

    // Holds the parameter list together with an index by ID. The map only borrows pointers to
    // parameters that the list owns, so its entries are good for as long as the list keeps them.
    struct Built
    {
        layout::ParamList list;
        // Can hold one entry per ID only. If two parameters had the same ID the later one would
        // replace the earlier, which is why the uniqueness checks walk the list and not this map.
        std::map<juce::String, juce::RangedAudioParameter*> byId;

        Built()
        {
            // The list has to be filled first, because the loop below takes its pointers from it.
            addBayModuleGroups (list);
            for (auto& p : list)
                byId[p->getParameterID()] = p.get();
        }

        // Returns null for an unknown ID, and the callers assert on that before they use the
        // result. The pointer is not const although the method is, because the map's constness
        // stops at the pointer itself.
        juce::RangedAudioParameter* find (const juce::String& id) const
        {
            // Uses find and not operator[], which would insert an empty entry for a missing ID and
            // could not be called on a const map.
            auto it = byId.find (id);
            return it == byId.end() ? nullptr : it->second;
        }
    };

    // Gives access to the one list that the tests share. Checks of current values, such as
    // getIndex in expectRow, hold only while no test has moved a parameter away from its default.
    const Built& built()
    {
        // A function-local static is constructed at the first call and kept until the program
        // ends, so the parameters are created once, however many tests ask for them.
        static const Built b;
        return b;
    }

    // Picks the branch in expectRow, and with it the JUCE parameter class that the entry must have
    // and the Row fields that are compared.
    enum class Cls { Float, Choice, Bool, Int };

    /** One parameter as the tables give it. For Choice, max is the last index and def the
        default index; for Bool, def is 0 or 1; for Int, min/max/def are the integer range. */
    struct Row
    {
        // group is an index into groupSizes, and offset counts from 0 inside one bay's run of that
        // group, so it must stay below the group's size.
        int group, offset;
        // The part of the ID after "ins<N>_". It is also what failure messages show as the trace.
        const char* suffix;
        const char* words;   // the name after "Instance <N> "
        Cls cls;
        // step is compared for Float only, where 0 stands for a range without snapping. Choice
        // does not read min or step, Bool reads def alone, and Int does not read step.
        float min, max, step, def;
    };

    // Step of the 0 to 1 knobs that have 10000 positions. Some defaults in the table are finer
    // than this, for example 0.33027, and expectRow allows for the rounding.
    constexpr float knobStep = 0.0001f;

    // First and last parameter of every group, plus the sub-loop boundaries.
    const Row boundaryRows[] {
        { 0, 0, "r_thr", "RMS 160 Threshold", Cls::Float, -55, 0, 0.1f, -27 },
        { 0, 1, "r_comp", "RMS 160 Compression", Cls::Float, 0, 1, knobStep, 0.5f },
        { 0, 3, "r_mix", "RMS 160 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 0, 4, "r_sc", "RMS 160 SC Filter", Cls::Bool, 0, 1, 0, 0 },
        { 1, 0, "o_model", "Opto 2A Model", Cls::Choice, 0, 5, 0, 2 },
        { 1, 5, "o_mix", "Opto 2A Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 2, 0, "f_model", "FET 76 Model", Cls::Choice, 0, 5, 0, 1 },
        { 2, 3, "f_att", "FET 76 Attack", Cls::Float, 0, 7, 0.01f, 4 },
        { 2, 8, "f_mix", "FET 76 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 3, 0, "t_thr", "Tube 1B Threshold", Cls::Float, 0, 1, knobStep, 0.4f },
        { 3, 6, "t_gain", "Tube 1B Gain", Cls::Float, 0, 1, knobStep, 0.33027f },
        { 3, 7, "t_mix", "Tube 1B Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 4, 0, "d_in1", "Dual Comp Ch1 Input", Cls::Float, 0, 1, knobStep, 0.5f },
        { 4, 1, "d_mode1", "Dual Comp Ch1 Mode", Cls::Choice, 0, 3, 0, 2 },
        { 4, 5, "d_rel1", "Dual Comp Ch1 Release", Cls::Float, 1, 11, 0.01f, 5.08f },
        { 4, 6, "d_in2", "Dual Comp Ch2 Input", Cls::Float, 0, 1, knobStep, 0.5f },
        { 4, 10, "d_att2", "Dual Comp Ch2 Attack", Cls::Float, 1, 11, 1, 4 },
        { 4, 11, "d_rel2", "Dual Comp Ch2 Release", Cls::Float, 1, 11, 0.01f, 5.08f },
        { 4, 12, "d_link", "Dual Comp Link", Cls::Bool, 0, 1, 0, 1 },
        { 4, 14, "d_width", "Dual Comp Width", Cls::Float, 0, 200, 0.1f, 100 },
        { 4, 17, "d_auto", "Dual Comp Auto Gain", Cls::Bool, 0, 1, 0, 0 },
        { 5, 0, "e_in", "STARDRIFT Input", Cls::Float, 0, 10.5f, 0.01f, 5 },
        { 5, 3, "e_out", "STARDRIFT Output", Cls::Float, 0, 10.5f, 0.01f, 6.5f },
        { 5, 4, "e_ratio", "STARDRIFT Ratio", Cls::Choice, 0, 7, 0, 4 },
        { 5, 11, "e_mix", "STARDRIFT Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 6, 0, "v_in", "VODIDU Input", Cls::Float, 0, 20, 0.01f, 10 },
        { 6, 8, "v_sc", "VODIDU SC HPF", Cls::Float, 0, 1, knobStep, 0 },
        { 6, 9, "v_mix", "VODIDU Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 7, 0, "k_model", "FC-670 Model", Cls::Choice, 0, 2, 0, 1 },
        { 7, 4, "k_dc", "FC-670 DC Threshold", Cls::Float, 0, 1, knobStep, 0.86f },
        { 7, 10, "k_mix", "FC-670 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 8, 0, "x_in", "XC-8 Input", Cls::Float, 0, 1, knobStep, 0.5f },
        { 8, 4, "x_ratio", "XC-8 Ratio", Cls::Choice, 0, 7, 0, 4 },
        { 8, 17, "x_width", "XC-8 Width", Cls::Float, 0, 150, 0.1f, 100 },
        { 8, 19, "x_glink", "XC-8 Gain Link", Cls::Bool, 0, 1, 0, 1 },
        { 9, 0, "n_sat", "SK-1 Saturation", Cls::Float, 0, 1, knobStep, 0 },
        { 9, 1, "n_type", "SK-1 Saturation Type", Cls::Choice, 0, 2, 0, 1 },

        { 10, 0, "a_input", "NV-73 Input", Cls::Choice, 0, 1, 0, 0 },
        { 10, 2, "a_mic", "NV-73 Mic Gain", Cls::Choice, 0, 13, 0, 0 },
        { 10, 13, "a_level", "NV-73 Level", Cls::Float, 0, 1, knobStep, 0.758972f },
        { 10, 15, "a_mix", "NV-73 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 11, 0, "q_sub", "MQ-4 Sub", Cls::Float, 0, 1, knobStep, 0.5f },
        { 11, 4, "q_2k5", "MQ-4 2.5 kHz", Cls::Float, 0, 1, knobStep, 0.5f },
        { 11, 5, "q_air", "MQ-4 Air Gain", Cls::Float, 0, 1, knobStep, 0 },
        { 11, 7, "q_trim", "MQ-4 Level Trim", Cls::Float, 0, 1, knobStep, 1 },
        { 11, 9, "q_mix", "MQ-4 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 12, 0, "r_40", "FR-4 40 Hz", Cls::Float, 0, 1, knobStep, 0.5f },
        { 12, 3, "r_16k", "FR-4 16 kHz", Cls::Float, 0, 1, knobStep, 0.5f },
        { 12, 4, "r_out", "FR-4 Output", Cls::Float, 0, 1, knobStep, 0.5f },
        { 13, 0, "g_low", "MG-4 Low", Cls::Float, 0, 1, knobStep, 0.5f },
        { 13, 4, "g_lsh", "MG-4 Low Shift", Cls::Choice, 0, 1, 0, 1 },
        { 13, 9, "g_agg", "MG-4 Aggression", Cls::Float, 0, 1, knobStep, 0 },
        { 13, 11, "g_bl", "MG-4 Tube Blend", Cls::Float, 0, 1, knobStep, 0 },
        { 13, 12, "g_in", "MG-4 Input", Cls::Float, -20, 20, 0.1f, 0 },
        { 13, 14, "g_trim", "MG-4 Trim", Cls::Float, 0, 1, knobStep, 1 },
        { 13, 15, "g_mix", "MG-4 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 14, 0, "p_model", "VS-212 Model", Cls::Choice, 0, 1, 0, 0 },
        { 14, 2, "p_mic", "VS-212 Mic Gain", Cls::Float, 0, 1, knobStep, 0.6f },
        { 14, 7, "p_out", "VS-212 Output", Cls::Float, -24, 12, 0.01f, 0 },
        { 14, 8, "p_mix", "VS-212 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 15, 0, "b_thr", "GB-4K Threshold", Cls::Float, -15, 15, 0.01f, 15 },
        { 15, 3, "b_rel", "GB-4K Release", Cls::Choice, 0, 4, 0, 4 },
        { 15, 7, "b_mix", "GB-4K Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 16, 0, "u_model", "TL-17 Model", Cls::Choice, 0, 1, 0, 0 },
        { 16, 3, "u_att", "TL-17 Attack", Cls::Float, 0, 7, 0.01f, 4 },
        { 16, 7, "u_link", "TL-17 SC Link", Cls::Bool, 0, 1, 0, 0 },
        { 16, 8, "u_vern", "TL-17 Vernier", Cls::Bool, 0, 1, 0, 0 },
        { 16, 9, "u_bal", "TL-17 Balance", Cls::Float, -10, 10, 0.1f, -6 },
        { 16, 10, "u_mix", "TL-17 Mix", Cls::Float, 0, 100, 0.1f, 100 },

        { 17, 0, "z_model", "610 Model", Cls::Choice, 0, 1, 0, 0 },
        { 17, 9, "z_lo", "610 B Lo EQ Gain", Cls::Choice, 0, 10, 0, 5 },
        { 17, 12, "z_la", "610 A Level", Cls::Float, 0, 1, knobStep, 0.380585f },
        { 17, 13, "z_lb", "610 B Level", Cls::Float, 0, 1, knobStep, 0.604889f },
        { 17, 15, "z_mix", "610 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 18, 0, "j_in", "CS-4K Input", Cls::Float, -20, 20, 0.01f, 0 },
        { 18, 2, "j_mix", "CS-4K Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 19, 0, "w_srange", "SX-1 S-Range", Cls::Bool, 0, 1, 0, 0 },
        { 19, 5, "w_window", "SX-1 Window", Cls::Float, 0, 1, knobStep, 0.666667f },
        { 19, 7, "w_bright", "SX-1 Bright|Dark", Cls::Float, 0, 1, knobStep, 0.35f },
        { 19, 11, "w_smin", "SX-1 S-Min", Cls::Float, 0, 1, knobStep, 0.232558f },
        { 20, 0, "y_in", "DL-88 Input", Cls::Float, -24, 24, 0.1f, -7.3f },
        { 20, 2, "y_ir", "DL-88 IR", Cls::Int, 1, 126, 1, 45 },
        { 20, 9, "y_dirtlv", "DL-88 Dirt Level", Cls::Float, 0, 99, 0.1f, 20 },
        { 20, 15, "y_hissv", "DL-88 Hiss Level", Cls::Float, -40, 10, 0.1f, -10.6f },
        { 20, 17, "y_mix", "DL-88 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 21, 0, "h_input", "HX-69 Input", Cls::Choice, 0, 1, 0, 0 },
        { 21, 9, "h_bass", "HX-69 Bass", Cls::Choice, 0, 9, 0, 4 },
        { 21, 11, "h_level", "HX-69 Level", Cls::Float, 0, 1, knobStep, 0.799988f },
        { 21, 12, "h_mix", "HX-69 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 22, 0, "l_path", "AX-102 Path", Cls::Choice, 0, 3, 0, 1 },
        { 22, 8, "l_repro", "AX-102 Repro Level", Cls::Float, 0, 1, knobStep, 0.827545f },
        { 22, 13, "l_mix", "AX-102 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 23, 0, "ox_in", "OX-15 Input", Cls::Float, -12, 24, 0.1f, 0 },
        { 23, 6, "ox_mix", "OX-15 Mix", Cls::Float, 0, 100, 0.1f, 100 },

        { 24, 0, "cl_in", "CL-13 Input", Cls::Float, 0, 12, 0.1f, 0 },
        { 24, 6, "cl_mix", "CL-13 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 25, 0, "pq_lfb", "PQ-1A LF Boost", Cls::Float, 0, 10, 0.01f, 0 },
        { 25, 9, "pq_mix", "PQ-1A Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 26, 0, "tb_50", "TB-252 50", Cls::Float, -8, 8, 0.1f, 0 },
        { 26, 4, "tb_2k", "TB-252 2K", Cls::Float, -8, 8, 0.1f, 0 },
        { 26, 6, "tb_12k", "TB-252 12.5K", Cls::Float, -8, 8, 0.1f, 0 },
        { 26, 7, "tb_mix", "TB-252 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 27, 0, "ar_lf", "AR-4 LF Gain", Cls::Float, -15, 15, 0, 0 },
        { 27, 14, "ar_out", "AR-4 Output", Cls::Float, -24, 12, 0, 0 },
        { 27, 17, "ar_mix", "AR-4 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 28, 0, "mm_style", "MM-1 Style", Cls::Choice, 0, 4, 0, 2 },
        { 28, 1, "mm_amount", "MM-1 Amount", Cls::Float, 0, 100, 1, 50 },
        { 28, 2, "mm_mix", "MM-1 Parallel Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 28, 4, "mm_trim", "MM-1 Out Trim", Cls::Float, -1, 0, 0.01f, 0 },
        { 28, 5, "mm_lift", "MM-1 Lift", Cls::Float, 0, 100, 0.1f, 0 },
        { 29, 0, "ds_thr", "DS-1 Threshold", Cls::Float, -90, 0, 0.1f, -36 },
        { 29, 5, "ds_lp", "DS-1 Low-Pass", Cls::Float, 2000, 20000, 1, 14000 },
        { 29, 6, "ds_link", "DS-1 Stereo Link", Cls::Float, 0, 100, 1, 100 },
        { 29, 11, "ds_mix", "DS-1 Mix", Cls::Float, 0, 100, 0.1f, 100 },

        { 30, 0, "te_lfb", "TE-2 LF Boost", Cls::Float, 0, 1, 0, 0 },
        { 30, 8, "te_pout", "TE-2 PE Output", Cls::Float, 0, 1, 0, 0.5f },
        { 30, 18, "te_mix", "TE-2 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 31, 0, "rm_src", "RM-1 Source", Cls::Choice, 0, 1, 0, 0 },
        { 31, 7, "rm_out", "RM-1 Output", Cls::Float, 0, 1, 0.001f, 0.5f },
        { 31, 8, "rm_mix", "RM-1 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 32, 0, "cx_amb", "CX-3 Ambience", Cls::Float, 0, 1, 0.001f, 0.5f },
        { 32, 8, "cx_mix", "CX-3 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 33, 0, "px_lfb", "PX-5 LF Boost", Cls::Float, 0, 1, 0.001f, 0 },
        { 33, 8, "px_pad", "PX-5 Pad", Cls::Float, -20, 0, 0.1f, 0 },
        { 33, 9, "px_mlfb", "PX-5 Mid LF Boost", Cls::Float, 0, 1, 0.001f, 0 },
        { 33, 13, "px_mhfq", "PX-5 Mid HF Bandwidth", Cls::Float, 0, 1, 0.001f, 0.5f },
        { 33, 16, "px_mhfaf", "PX-5 Mid HF Atten Freq", Cls::Choice, 0, 2, 0, 1 },
        { 33, 17, "px_mpad", "PX-5 Mid Pad", Cls::Float, -20, 0, 0.1f, 0 },
        { 33, 18, "px_slfb", "PX-5 Side LF Boost", Cls::Float, 0, 1, 0.001f, 0 },
        { 33, 26, "px_spad", "PX-5 Side Pad", Cls::Float, -20, 0, 0.1f, 0 },
        { 33, 27, "px_ms", "PX-5 Mid Side", Cls::Choice, 0, 2, 0, 0 },
        { 33, 30, "px_mix", "PX-5 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 34, 0, "bt_beauty", "BT-2 Beauty", Cls::Float, 0, 100, 0.1f, 0 },
        { 34, 9, "bt_mix", "BT-2 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 35, 0, "hg_pent", "HG-2 Pentode", Cls::Float, 0, 100, 0.1f, 50 },
        { 35, 9, "hg_dens", "HG-2 Density", Cls::Float, -100, 100, 0.1f, 0 },
        { 35, 11, "hg_out", "HG-2 Output", Cls::Float, 0, 100, 0.1f, 50 },
        { 35, 12, "hg_mix", "HG-2 Mix", Cls::Float, 0, 100, 0.1f, 100 },
        { 36, 0, "cm_inp", "CM-5511 Input", Cls::Choice, 0, 4, 0, 2 },
        { 36, 5, "cm_out", "CM-5511 Output", Cls::Choice, 0, 23, 0, 9 },
        { 36, 9, "cm_fold", "CM-5511 Mono Fold", Cls::Float, 0, 200, 0.1f, 0 },
        { 36, 14, "cm_mix", "CM-5511 Mix", Cls::Float, 0, 100, 0.1f, 100 },
    };

    // Compares one table row with the parameter found at its computed position, so a wrong order
    // shows up as a wrong ID. The ASSERT macros return from this function only: after a fatal
    // mismatch the calling test still goes on with its next row or bay.
    void expectRow (const Row& row, int bay)
    {
        const auto& list = built().list;
        const int index = hostIndex (row.group, bay, row.offset);
        // Has to come before the subscript below, since a list that is too short would otherwise
        // be read past its end.
        ASSERT_LT (index, (int) list.size());
        const auto* p = list[(size_t) index].get();
        // Turns the 0-based bay into the number that IDs and names carry.
        const auto bayText = juce::String (bay + 1);

        // For suffix "o_mix" and bay 7 the position is 40 + 7 * 6 + 5 = 87 and the expected ID is
        // "ins8_o_mix".
        EXPECT_EQ (p->getParameterID(), "ins" + bayText + "_" + row.suffix);
        // The argument is the longest text wanted; 1000 is far above these names, so nothing is
        // cut off before the comparison.
        EXPECT_EQ (p->getName (1000), "Instance " + bayText + " " + row.words);
        EXPECT_TRUE (p->isAutomatable());
        // JUCE takes this hint into account when it orders Audio Unit parameters, so a different
        // value on one parameter could change the order a host sees.
        EXPECT_EQ (p->getVersionHint(), 1);

        // The class is checked by a cast in each branch before anything specific to it is read; a
        // parameter of another class gives null and ends the check there.
        switch (row.cls)
        {
            case Cls::Float:
            {
                auto* f = dynamic_cast<const juce::AudioParameterFloat*> (p);
                ASSERT_NE (f, nullptr);
                // Limits and step are compared in the parameter's own units, not as 0 to 1
                // positions.
                const auto& r = f->getNormalisableRange();
                EXPECT_FLOAT_EQ (r.start, row.min);
                EXPECT_FLOAT_EQ (r.end, row.max);
                // A row with step 0, such as "te_lfb", requires an interval of 0, meaning that
                // values are not snapped to a grid.
                EXPECT_FLOAT_EQ (r.interval, row.step);
                // A default may sit up to half a step away from the table value, because
                // conversion snaps it to the grid. With a step of 0.0001, 0.33027 becomes 0.3303;
                // the difference of 0.00003 is inside the 0.000051 allowed. The added 1.0e-6
                // leaves room for float error when the step is 0.
                const float tolerance = row.step * 0.5f + 1.0e-6f;
                // getDefaultValue returns a 0 to 1 position, so it is converted back to real units
                // before it is compared.
                EXPECT_NEAR (f->convertFrom0to1 (p->getDefaultValue()), row.def, tolerance);
                break;
            }
            case Cls::Choice:
            {
                auto* c = dynamic_cast<const juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                // max holds the last index, so the list is one longer: "e_ratio" has max 7 and
                // needs 8 choices.
                EXPECT_EQ (c->choices.size(), (int) row.max + 1);
                // Reads the current index, which equals the default as long as the shared list is
                // untouched. The next line checks the stored default separately.
                EXPECT_EQ (c->getIndex(), (int) row.def);
                EXPECT_NEAR (c->convertFrom0to1 (p->getDefaultValue()), row.def, 1.0e-4f);
                break;
            }
            case Cls::Bool:
            {
                auto* b = dynamic_cast<const juce::AudioParameterBool*> (p);
                ASSERT_NE (b, nullptr);
                // Both sides are reduced to on or off at the halfway point, so the comparison does
                // not depend on exact float values.
                EXPECT_EQ (p->getDefaultValue() > 0.5f, row.def > 0.5f);
                break;
            }
            case Cls::Int:
            {
                auto* i = dynamic_cast<const juce::AudioParameterInt*> (p);
                ASSERT_NE (i, nullptr);
                EXPECT_EQ (i->getRange().getStart(), (int) row.min);
                // The end of this range is the highest value itself and not one past it: "y_ir"
                // runs from 1 to 126 and both can be selected.
                EXPECT_EQ (i->getRange().getEnd(), (int) row.max);
                // Rounds before the cast because the default goes through a 0 to 1 position. For
                // "y_ir" that is (45 - 1) / 125 = 0.352, and a result a hair under 45 would be
                // truncated to 44.
                EXPECT_EQ ((int) std::lround (i->convertFrom0to1 (p->getDefaultValue())), (int) row.def);
                break;
            }
        }
    }
}

// Guards the size table that hostIndex and the suffix test rely on. If it fails, position errors
// in the other tests are likely to be a consequence of it.
TEST (BayModuleGroups, GroupSizesAddUpToTheBayMinusItsFirstGroup)
{
    int sum = 0;
    for (auto s : groupSizes)
        sum += s;
    EXPECT_EQ (groupCount, 37);
    EXPECT_EQ (sum, perBay);
    // The 63 parameters of a bay's first group are not in groupSizes or in the list under test;
    // they appear here only to tie the table to the whole-bay total.
    EXPECT_EQ (63 + sum, 489);
    // Compares the table with what was really created: 8 * 426 = 3408 parameters.
    EXPECT_EQ ((int) built().list.size(), bays * perBay);
}

// Walks the whole list and sorts it into bays by the number in the ID. A right total alone would
// not show one bay having a parameter too many and another one too few.
TEST (BayModuleGroups, EachBayHasItsShareAndEveryIdIsUnique)
{
    std::set<juce::String> ids;
    // The empty braces set the counters to zero; without them a local array would start with
    // undefined values.
    int countPerBay[bays] {};

    for (auto& p : built().list)
    {
        const auto id = p->getParameterID();
        // insert reports false in second when the ID is already in the set, so a duplicate is
        // named at its second appearance.
        EXPECT_TRUE (ids.insert (id).second) << "duplicate " << id;
        ASSERT_TRUE (id.startsWith ("ins"));
        // Takes the text after "ins" and reads its leading digits: "ins3_q_air" leaves "3_q_air",
        // which gives 3. Without a digit there the result is 0, and the check below rejects it.
        const int bay = id.fromFirstOccurrenceOf ("ins", false, false).getIntValue();
        // These two limits must be fatal, since bay - 1 is used as an array index right after
        // them.
        ASSERT_GE (bay, 1);
        ASSERT_LE (bay, bays);
        ++countPerBay[bay - 1];
    }

    for (int b = 0; b < bays; ++b)
        EXPECT_EQ (countPerBay[b], perBay) << "bay " << (b + 1);
}

// Counts in the list first, where a second "r_mix" would be visible, and then uses the name to
// tell which group the single one came from.
TEST (BayModuleGroups, EachBayHasExactlyOneSharedMix)
{
    // RMS 160 and FR-4 share "r_mix"; it belongs to the RMS 160 group.
    for (int bay = 0; bay < bays; ++bay)
    {
        // The FR-4 group has five parameters per bay and ends with "r_out". A mix added there
        // under the same ID would raise this count to 2.
        int count = 0;
        for (auto& p : built().list)
            if (p->getParameterID() == bayParamId (bay, "r_mix"))
                ++count;
        EXPECT_EQ (count, 1);
        // bayParamId takes the 0-based bay, while the expected name below needs bay + 1.
        auto* mix = built().find (bayParamId (bay, "r_mix"));
        ASSERT_NE (mix, nullptr);
        EXPECT_EQ (mix->getName (1000), "Instance " + juce::String (bay + 1) + " RMS 160 Mix");
    }
}

// Bay one tests group start plus offset alone; bay eight adds seven times the group's size. A
// wrong size or a swapped loop order can go unnoticed in the first bay but not in the last.
TEST (BayModuleGroups, BoundariesOfEveryGroupInBayOneAndBayEight)
{
    for (const auto& row : boundaryRows)
    {
        // Adds the suffix to the failure messages, which would otherwise point only to the lines
        // inside expectRow.
        SCOPED_TRACE (row.suffix);
        expectRow (row, 0);
        expectRow (row, 7);
    }
}

// Checks the order without using groupSizes: two IDs that belong together must be at neighbouring
// positions. A mistake in the size table therefore cannot hide a mistake in the order.
TEST (BayModuleGroups, GroupsFollowEachOtherInHostOrder)
{
    // before and after are full IDs including the bay number.
    struct Neighbours { const char* before; const char* after; };
    // The pairs cover three kinds of step: inside one bay ("ins2_d_rel1" to "ins2_d_in2"), from
    // one bay to the next in the same group ("ins1_r_sc" to "ins2_r_thr"), and from the last bay
    // of a group to the first bay of the next ("ins8_r_sc" to "ins1_o_model", positions 39 and
    // 40).
    const Neighbours pairs[] {
        { "ins1_r_sc", "ins2_r_thr" },
        { "ins8_r_sc", "ins1_o_model" },
        { "ins2_d_rel1", "ins2_d_in2" },
        { "ins2_d_rel2", "ins2_d_link" },
        { "ins8_x_glink", "ins1_n_sat" },
        { "ins8_n_type", "ins1_a_input" },
        { "ins1_a_mix", "ins2_a_input" },
        { "ins3_q_2k5", "ins3_q_air" },
        { "ins8_q_mix", "ins1_r_40" },
        { "ins5_r_16k", "ins5_r_out" },
        { "ins5_r_out", "ins6_r_40" },
        { "ins8_r_out", "ins1_g_low" },
        { "ins7_u_link", "ins7_u_vern" },
        { "ins7_u_vern", "ins7_u_bal" },
        { "ins8_u_mix", "ins1_z_model" },
        { "ins1_z_mix", "ins2_z_model" },
        { "ins8_ox_mix", "ins1_cl_in" },
        { "ins4_tb_12k", "ins4_tb_mix" },
        { "ins8_mm_lift", "ins1_ds_thr" },
        { "ins8_ds_mix", "ins1_te_lfb" },
        { "ins8_te_mix", "ins1_rm_src" },
        { "ins8_rm_mix", "ins1_cx_amb" },
        { "ins2_px_pad", "ins2_px_mlfb" },
        { "ins2_px_mpad", "ins2_px_slfb" },
        { "ins2_px_spad", "ins2_px_ms" },
    };

    // Turns the list around, from position to ID into ID to position, so that each pair needs two
    // lookups and no search.
    std::map<juce::String, int> position;
    const auto& list = built().list;
    for (int i = 0; i < (int) list.size(); ++i)
        position[list[(size_t) i]->getParameterID()] = i;

    for (const auto& n : pairs)
    {
        // Asserted before the subscripts below, because operator[] adds a missing ID with position
        // 0 and the comparison would then report a misleading number.
        ASSERT_TRUE (position.count (n.before)) << n.before;
        ASSERT_TRUE (position.count (n.after)) << n.after;
        EXPECT_EQ (position[n.after], position[n.before] + 1) << n.before << " -> " << n.after;
    }

    // The pairs only say what follows what. These two checks fix the ends of the list.
    EXPECT_EQ (list.front()->getParameterID(), "ins1_r_thr");
    EXPECT_EQ (list.back()->getParameterID(), "ins8_cm_mix");
}

// Spot-checks entries by index together with the length of their list. The order matters as much
// as the wording, since a choice parameter's value is an index into that list.
TEST (BayModuleGroups, ChoiceListsAsTheFaceplatesPrintThem)
{
    // index counts from 0 and must be below count, which is the full length of the list.
    struct ChoiceText { const char* id; int index; const char* text; int count; };
    // The "cm_out" entries show how a regular list is pinned: it starts at -11.5 dB and rises by
    // 0.5 dB, so index 9 is -11.5 + 4.5 = -7.0 dB and index 22 is -0.5 dB. The last entry, index
    // 23, reads "0 dB" without a decimal. Lists need not rise, as "ar_lff" shows with 150 Hz first
    // and 50 Hz last.
    const ChoiceText cases[] {
        { "ins1_a_line", 4, "0", 8 },
        { "ins1_a_line", 7, "Off", 8 },
        { "ins1_a_mic", 0, "-20", 14 },
        { "ins1_a_mic", 12, "-80", 14 },
        { "ins1_a_mic", 13, "Off", 14 },
        { "ins3_z_lo", 0, "-9 dB", 11 },
        { "ins3_z_lo", 5, "0 dB", 11 },
        { "ins3_z_hi", 10, "+9 dB", 11 },
        { "ins3_z_gaina", 2, "Hi", 3 },
        { "ins4_e_ratio", 7, "Nuke", 8 },
        { "ins4_x_ratio", 6, "20:1", 8 },
        { "ins4_x_ratio", 7, "MAX", 8 },
        { "ins5_ar_lff", 0, "150 Hz", 4 },
        { "ins5_ar_lff", 2, "80 Hz", 4 },
        { "ins5_ar_lff", 3, "50 Hz", 4 },
        { "ins6_h_bass", 3, "60 Hz", 10 },
        { "ins6_h_bass", 4, "0", 10 },
        { "ins6_h_bass", 9, "-15 dB", 10 },
        { "ins7_l_tape", 1, "456", 4 },
        { "ins7_l_ips", 2, "15 IPS", 4 },
        { "ins8_u_pos", 0, "LOW / 2:1", 4 },
        { "ins2_f_head", 3, "16 dB", 7 },
        { "ins2_d_sc2", 5, "320 Hz", 6 },
        { "ins4_cm_out", 0, "-11.5 dB", 24 },
        { "ins4_cm_out", 1, "-11.0 dB", 24 },
        { "ins4_cm_out", 9, "-7.0 dB", 24 },
        { "ins4_cm_out", 22, "-0.5 dB", 24 },
        { "ins4_cm_out", 23, "0 dB", 24 },
        { "ins4_cm_thr", 0, "0 dB", 12 },
        { "ins4_cm_thr", 1, "-1 dB", 12 },
        { "ins4_cm_thr", 11, "-11 dB", 12 },
        { "ins4_cm_rel", 4, "Fast", 5 },
        { "ins4_cm_head", 3, "16", 7 },
        { "ins1_te_mmf", 10, "7 kHz", 11 },
        { "ins1_te_hff", 4, "4 kHz", 10 },
        { "ins1_pq_hff", 1, "4 KCS", 7 },
        { "ins1_cx_revm", 3, "Diff", 4 },
        { "ins1_px_shff", 3, "6 kHz", 7 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Casting a null pointer gives null again, so the assert below covers both an unknown ID
        // and a parameter that is not a choice.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (built().find (c.id));
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (choice->choices.size(), c.count);
        // A StringArray gives an empty string for an index out of range, so a list that is too
        // short fails this comparison instead of stopping the program.
        EXPECT_EQ (choice->choices[c.index], juce::String (c.text));
    }

    // Attack and release share one list but not one default.
    auto* att = dynamic_cast<juce::AudioParameterChoice*> (built().find ("ins4_cm_att"));
    auto* rel = dynamic_cast<juce::AudioParameterChoice*> (built().find ("ins4_cm_rel"));
    ASSERT_TRUE (att != nullptr && rel != nullptr);
    // Compares the entries one by one and in order, so the two lists must be equal in content but
    // need not be the same object.
    EXPECT_EQ (att->choices, rel->choices);
    // The current choice is the default here, because the shared list is not changed by any test.
    // "Fast" is the last of the five entries, index 4.
    EXPECT_EQ (att->getCurrentChoiceName(), "Slow");
    EXPECT_EQ (rel->getCurrentChoiceName(), "Fast");
}

// The two de-esser filter frequencies are the only skewed ranges in the list. The first loop
// checks their curve, the second that nothing else has one.
TEST (BayModuleGroups, DeEsserFrequenciesCentreOnTheSibilanceRange)
{
    // One filter is taken from the first bay and the other from the last, so both suffixes and
    // both ends of the bay range are touched.
    for (auto* id : { "ins1_ds_hp", "ins8_ds_lp" })
    {
        auto* p = built().find (id);
        ASSERT_NE (p, nullptr);
        const auto& r = p->getNormalisableRange();
        // The skew follows from the centre: ln(0.5) / ln((6325 - 2000) / (20000 - 2000)) = 0.4861,
        // using the 2000 to 20000 range that the table gives for "ds_lp".
        EXPECT_NEAR (r.skew, 0.4861f, 1.0e-4f);
        // Checks the same curve from the other side: half travel must give 6325 Hz, close to the
        // geometric mean of 2000 and 20000. A linear range would give 11000.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), 6325.0f, 1.0f);
    }

    // Every other parameter of these groups is linear.
    for (auto& p : built().list)
    {
        // Matches on part of the ID so that the two filters are skipped in every bay, not only in
        // the ones tested above.
        if (p->getParameterID().contains ("ds_hp") || p->getParameterID().contains ("ds_lp"))
            continue;
        // Applies to choices, switches and whole numbers as well, since they also carry a range. A
        // skew of 1 means that position and value are proportional.
        EXPECT_FLOAT_EQ (p->getNormalisableRange().skew, 1.0f) << p->getParameterID();
    }
}

// Rebuilds the whole list of IDs from the suffix tables and compares it entry by entry, so those
// tables and the order of creation cannot drift apart.
TEST (BayModuleGroups, SuffixListsMatchCreationOrder)
{
    const auto& list = built().list;
    // Runs on through all three loops and is not reset per group or bay, which makes it the plain
    // position in the list. It reaches 40 when group 1 begins.
    int index = 0;

    // g indexes groupSizes as well, so a new group needs its size added there at the same place.
    for (int g = 0; g < bayModuleGroupCount; ++g)
    {
        // The cast relies on the enumerators being numbered from 0 in host order.
        const auto group = (BayModuleGroup) g;
        const auto* suffixes = getStaticParamSuffixes (group);
        ASSERT_NE (suffixes, nullptr);
        // Fatal on purpose: the loops below read groupSizes[g] suffixes, and a shorter table would
        // be read past its last entry.
        ASSERT_EQ (staticParamSuffixCount (group), groupSizes[g]) << "group " << g;

        for (int bay = 0; bay < bays; ++bay)
            for (int k = 0; k < groupSizes[g]; ++k, ++index)
                EXPECT_EQ (list[(size_t) index]->getParameterID(), bayParamId (bay, suffixes[k]));
    }

    // Spelled out in full so that the order of the bands is checked against fixed text, not
    // against another table of the program.
    const char* const expectedTb252[] { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k", "tb_mix" };
    const auto* tb = tb252SuffixTable();
    // EXPECT_STREQ compares the characters; a plain comparison of the two pointers would say
    // nothing about the text.
    for (int k = 0; k < 8; ++k)
        EXPECT_STREQ (tb[k], expectedTb252[k]);
    // The table must end with a null pointer after its eight suffixes, because code that walks it
    // without a count needs that mark to stop.
    EXPECT_EQ (tb[8], nullptr);
}

// Hands the parameters to a real value tree and checks that it accepts the full number of them,
// finds them by ID and keeps the first one first.
TEST (BayModuleGroups, TreeFindsEveryParameterById)
{
    // A separate list is needed because the layout below takes the parameters out of it. The
    // shared one from built() has to stay whole for the other tests.
    layout::ParamList list;
    addBayModuleGroups (list);
    // The constructor moves the owning pointers out of the range, so the entries of list are empty
    // afterwards and must not be used.
    juce::AudioProcessorValueTreeState::ParameterLayout layout (list.begin(), list.end());
    // Declared before the tree, which refers to it; locals are destroyed in reverse order, so the
    // processor outlives the tree.
    StubProcessor processor;
    // The null argument means that the tree works without an undo manager. Building the tree is
    // what adds the parameters to the processor, so the size check has to come after this line.
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "STATE", std::move (layout));

    EXPECT_EQ (processor.getParameters().size(), bays * perBay);
    for (auto* id : { "ins1_r_thr", "ins8_cm_mix", "ins4_px_mix", "ins3_y_ir", "ins6_r_mix" })
        EXPECT_NE (tree.getParameter (id), nullptr) << id;
    // An ID that does not exist must give null; without this case, a lookup that returned
    // something for any text would pass.
    EXPECT_EQ (tree.getParameter ("ins6_r_out_mix"), nullptr);
    EXPECT_EQ (processor.getParameters().getFirst()->getName (100), "Instance 1 RMS 160 Threshold");
}

namespace
{
    // Pairs a suffix with the function expected to format its value. The suffix has no bay number,
    // because the same function is expected in each bay tested.
    struct FamilyOf
    {
        const char* suffix;
        // Takes the value in the parameter's own units and a maximum length. The test below checks
        // whether it is empty before calling it.
        layout::ValueToText family;   // empty: JUCE's own number text
    };

    /** The value-to-text family of every Float parameter of a bay, as the tables name them. */
    const std::vector<FamilyOf>& floatFamilies()
    {
        // Built at the first call and then kept, so entries made by a call, such as aBandGainText
        // ("hfg"), are created once. The order of the rows does not matter, since the test looks
        // them up by suffix, but their number does.
        static const std::vector<FamilyOf> table {
        { "r_thr", signedDbText },
        { "r_comp", ratioInfText },
        { "r_gain", signedDbText },
        { "r_mix", percentText },
        { "o_pr", numberText0 },
        { "o_gain", numberText0 },
        { "o_emph", numberText0 },
        { "o_mix", percentText },
        { "f_in", faderDbText },
        { "f_out", faderDbText },
        { "f_att", offOrAtLeastOneText },
        { "f_rel", numberText1 },
        { "f_mix", percentText },
        { "t_thr", tThrText },
        { "t_ratio", ratioKnobText },
        { "t_att", tenthsText },
        { "t_rel", tenthsText },
        { "t_gain", tGainText },
        { "t_mix", percentText },
        { "d_in1", dInText },
        { "d_in2", dInText },
        { "d_out1", dOutText },
        { "d_out2", dOutText },
        { "d_att1", intText },
        { "d_att2", intText },
        { "d_rel1", numberText1 },
        { "d_rel2", numberText1 },
        { "d_width", percentText },
        { "d_mix", percentText },
        { "e_in", numberText1 },
        { "e_att", numberText1 },
        { "e_rel", numberText1 },
        { "e_out", numberText1 },
        { "e_mix", percentText },
        { "v_in", numberText1 },
        { "v_out", numberText1 },
        { "v_rec", numberText1 },
        { "v_thd", signedDbZeroPlusText },
        { "v_min", signedDbZeroPlusText },
        { "v_mout", signedDbZeroPlusText },
        { "v_sc", vScFreqText },
        { "v_mix", percentText },
        { "k_in", tenthsText },
        { "k_thr", tenthsText },
        { "k_dc", tenthsText },
        { "k_bal", knobCentreText },
        { "k_out", tenthsText },
        { "k_scf", kScFreqText },
        { "k_mix", percentText },
        { "x_in", knobCentreText },
        { "x_att", tenthsText },
        { "x_rel", tenthsText },
        { "x_out", knobCentreText },
        { "x_sat", tenthsText },
        { "x_warm", tenthsText },
        { "x_cmix", percentText },
        { "x_smix", percentText },
        { "x_width", percentText },
        { "n_sat", offTenthsText },
        { "a_hf", aBandGainText ("hfg") },
        { "a_mf", aBandGainText ("mfg") },
        { "a_lf", aBandGainText ("lfg") },
        { "a_level", nv73LevelText },
        { "a_out", knobDbSplitText },
        { "a_mix", percentText },
        { "q_sub", qBandGainText },
        { "q_40", qBandGainText },
        { "q_160", qBandGainText },
        { "q_650", qBandGainText },
        { "q_2k5", qBandGainText },
        { "q_air", qAirText },
        { "q_trim", knobDb24Text },
        { "q_mix", percentText },
        { "r_40", rBandGainText (0) },
        { "r_150", rBandGainText (1) },
        { "r_1k8", rBandGainText (2) },
        { "r_16k", rBandGainText (3) },
        { "r_out", rOutText },
        { "g_low", tenths2Text },
        { "g_mid", tenths2Text },
        { "g_high", tenths2Text },
        { "g_air", tenths2Text },
        { "g_cal", tenths2Text },
        { "g_agg", tenths2Text },
        { "g_tc", squareText },
        { "g_bl", knobPercentText },
        { "g_in", {} },
        { "g_out", {} },
        { "g_trim", tenths2Text },
        { "g_mix", percentText },
        { "p_mic", pMicText },
        { "p_line", pLineText },
        { "p_out", {} },
        { "p_mix", percentText },
        { "b_thr", signedDbAbove05Text },
        { "b_makeup", signedDbAbove05Text },
        { "b_scf", bScFreqText },
        { "b_mix", percentText },
        { "u_in", knobDb40Text },
        { "u_out", knobDb40Text },
        { "u_att", offQuarterText },
        { "u_rel", numberText2 },
        { "u_bal", numberText1 },
        { "u_mix", percentText },
        { "z_la", zLaText },
        { "z_lb", tenthsText },
        { "z_out", zOutText },
        { "z_mix", percentText },
        { "j_in", signedDbAbove005Text },
        { "j_mix", percentText },
        { "w_lvln", tableTaperText (sx1LevelTable, 1, " dB") },
        { "w_lvls", tableTaperText (sx1LevelTable, 1, " dB") },
        { "w_window", tableTaperText (sx1WindowTable, 1, " ms") },
        { "w_xfade", tableTaperText (sx1CrossfadeTable, 1, " ms") },
        { "w_bright", tableTaperText (sx1BrightTable, 1, "") },
        { "w_loud", tableTaperText (sx1LoudTable, 1, " dB") },
        { "w_noise", tableTaperText (sx1NoiseTable, 1, "") },
        { "w_smax", tableTaperText (sx1SMaxTable, 1, " dB") },
        { "w_smin", tableTaperText (sx1SMinTable, 1, " dB") },
        { "y_in", signedDbAbove05Text },
        { "y_out", signedDbAbove05Text },
        { "y_blend", percentText },
        { "y_harm", percentText },
        { "y_lf", signedDbAbove05Text },
        { "y_hf", signedDbAbove05Text },
        { "y_dirtlv", percentText },
        { "y_humv", signedDbAbove05Text },
        { "y_hissv", signedDbAbove05Text },
        { "y_mix", percentText },
        { "h_mid", hMidText },
        { "h_bassg", offTenthsLowerText },
        { "h_level", hx69LevelText },
        { "h_mix", percentText },
        { "l_rec", lRecText },
        { "l_repro", lReproText },
        { "l_mix", percentText },
        { "ox_in", signedDbText },
        { "ox_out", signedDbText },
        { "ox_mix", percentText },
        { "cl_in", signedDbAbove005Text },
        { "cl_ceil", signedDbAbove005Text },
        { "cl_out", signedDbAbove005Text },
        { "cl_lift", percentText },
        { "cl_mix", percentText },
        { "pq_lfb", numberText1 },
        { "pq_lfa", numberText1 },
        { "pq_hfb", numberText1 },
        { "pq_hfq", numberText1 },
        { "pq_hfa", numberText1 },
        { "pq_mix", percentText },
        { "tb_50", signedDbText },
        { "tb_130", signedDbText },
        { "tb_320", signedDbText },
        { "tb_800", signedDbText },
        { "tb_2k", signedDbText },
        { "tb_5k", signedDbText },
        { "tb_12k", signedDbText },
        { "tb_mix", percentText },
        { "ar_lf", signedDbText },
        { "ar_lmf", signedDbText },
        { "ar_hmf", signedDbText },
        { "ar_hf", signedDbText },
        { "ar_out", signedDbText },
        { "ar_mix", percentText },
        { "mm_amount", percentText },
        { "mm_mix", percentText },
        { "mm_lgain", signedDbText },
        { "mm_trim", db2Text },
        { "mm_lift", percentText },
        { "ds_thr", signedDbText },
        { "ds_range", signedDbText },
        { "ds_hp", freqKhz1Text },
        { "ds_lp", freqKhz1Text },
        { "ds_link", percentText },
        { "ds_look", ms1Text },
        { "ds_in", signedDbText },
        { "ds_out", signedDbText },
        { "ds_mix", percentText },
        { "te_lfb", teLowTableText },
        { "te_lfa", teLowTableText },
        { "te_hfq", teLowTableText },
        { "te_hfb", teLowTableText },
        { "te_hfa", teLowTableText },
        { "te_pout", teCentredDbText (te2PeOutputTaper) },
        { "te_mlp", teHighTableText },
        { "te_mdip", teHighTableText },
        { "te_mhp", teHighTableText },
        { "te_mout", teCentredDbText (te2MeOutputTaper) },
        { "te_mix", percentText },
        { "rm_in", numberText1 },
        { "rm_out", rmOutText },
        { "rm_mix", percentText },
        { "cx_amb", cxAmountText },
        { "cx_voice", cxAmountText },
        { "cx_rev", cxAmountText },
        { "cx_out", signedDbText },
        { "cx_mix", percentText },
        { "px_lfb", tenthsText },
        { "px_mlfb", tenthsText },
        { "px_slfb", tenthsText },
        { "px_lfa", tenthsText },
        { "px_mlfa", tenthsText },
        { "px_slfa", tenthsText },
        { "px_hfb", tenthsText },
        { "px_mhfb", tenthsText },
        { "px_shfb", tenthsText },
        { "px_hfq", tenthsText },
        { "px_mhfq", tenthsText },
        { "px_shfq", tenthsText },
        { "px_hfa", tenthsText },
        { "px_mhfa", tenthsText },
        { "px_shfa", tenthsText },
        { "px_pad", dbText },
        { "px_mpad", dbText },
        { "px_spad", dbText },
        { "px_mix", percentText },
        { "bt_beauty", intText },
        { "bt_beast", intText },
        { "bt_pre", signedDbAbove05Text },
        { "bt_post", signedDbAbove05Text },
        { "bt_relief", intText },
        { "bt_sens", signedDbAbove05Text },
        { "bt_out", signedDbAbove05Text },
        { "bt_mix", percentText },
        { "hg_pent", intText },
        { "hg_tri", intText },
        { "hg_sat", intText },
        { "hg_air", intText },
        { "hg_dens", intText },
        { "hg_in", signedDbAbove05Text },
        { "hg_out", intText },
        { "hg_mix", percentText },
        { "cm_fold", hzOrOffText },
        { "cm_gain", signedDbAbove05Text },
        { "cm_shape", percentText },
        { "cm_mix", percentText },
        };
        return table;
    }
}

// Compares the text a parameter shows with the text its family gives for the same value. A
// parameter wired to another family fails wherever the two differ at one of the probed positions.
TEST (BayModuleGroups, EveryFloatShowsItsFamilysText)
{
    const auto& families = floatFamilies();
    // Positions from 0 to 1, not values. Both ends and the middle are where texts such as "Off" or
    // a centre reading tend to change; the two uneven ones fall between them.
    const float probes[] { 0.0f, 0.137f, 0.5f, 0.731f, 1.0f };

    for (int bay : { 0, 3, 7 })
    {
        // Starts again for each bay, as the count is compared with the table once per bay.
        int floatsInBay = 0;
        for (auto& p : built().list)
            if (p->getParameterID().startsWith ("ins" + juce::String (bay + 1) + "_")
                && dynamic_cast<juce::AudioParameterFloat*> (p.get()) != nullptr)
                ++floatsInBay;
        // A Float added to a bay without a row in the table fails here, where the loop over the
        // rows alone would not notice it.
        EXPECT_EQ (floatsInBay, (int) families.size());

        for (const auto& f : families)
        {
            SCOPED_TRACE (f.suffix);
            auto* p = built().find (bayParamId (bay, f.suffix));
            ASSERT_NE (p, nullptr);

            for (auto x : probes)
            {
                // The conversion snaps to the step, so the family receives a value the parameter
                // can really have. For "g_in", position 0.137 is -20 + 0.137 * 40 = -14.52 and
                // becomes -14.5 with its step of 0.1.
                const float value = p->convertFrom0to1 (x);
                // An empty family means plain number text, whose decimals follow from the step:
                // "p_out" with 0.01 shows two, "g_in" with 0.1 shows one. The limit of 0.05 only
                // separates these two cases.
                const auto expected = f.family ? f.family (value, 0)
                                               : juce::String (value, p->getNormalisableRange().interval < 0.05f ? 2 : 1);
                // getText takes the position while the family was given the value, so this also
                // tests that the parameter converts the position in the same way before it
                // formats.
                EXPECT_EQ (p->getText (x, 0), expected) << "at " << value;
            }
        }
    }
}

// Pins the wording to fixed strings. The family test above uses the same functions on both sides
// and would not notice a change inside one of them.
TEST (BayModuleGroups, ReadingsAtTheStatedPositions)
{
    // value is in the parameter's own units, for example 7000.0f for a frequency, unlike the 0 to
    // 1 probes of the previous test.
    struct Reading { const char* id; float value; const char* text; };
    // Several rows fix a curve by two points: "f_in" and "f_out" fit 48 * (x - 1), giving -28.8 at
    // 0.4 and -24.0 at 0.5, and "g_tc" fits 400 * x * x, giving 100.0 and 400.0. Others sit on
    // both sides of a switch, such as "cm_fold" with "Off" at 19.9 and "20.0 Hz" at 20.0. The sign
    // at zero differs by family: "d_in1" reads "+0.0 dB" where "a_hf" reads "0.0 dB".
    const Reading readings[] {
        { "ins1_r_comp", 0.0f, "1.0 : 1" },
        { "ins1_r_comp", 0.5f, "4.0 : 1" },
        { "ins1_r_comp", 1.0f, "Inf : 1" },
        { "ins1_f_in", 0.4f, "-28.8 dB" },
        { "ins1_f_out", 0.5f, "-24.0 dB" },
        { "ins1_f_att", 0.4f, "OFF" },
        { "ins1_f_att", 0.7f, "1.0" },
        { "ins1_t_thr", 0.4f, "-13.5 dB" },
        { "ins1_t_ratio", 0.5f, "6.0 : 1" },
        { "ins1_t_gain", 0.33027f, "0.0 dB" },
        { "ins2_d_in1", 0.5f, "+0.0 dB" },
        { "ins2_d_out2", 0.5f, "+0.0 dB" },
        { "ins1_a_hf", 0.5f, "0.0 dB" },
        { "ins2_q_2k5", 0.5f, "0.0" },
        { "ins2_q_2k5", 0.47f, "-0.5" },
        { "ins2_q_2k5", 0.53f, "+0.5" },
        { "ins2_q_air", 1.0f, "10.0" },
        { "ins5_r_16k", 1.0f, "+14.4 dB" },
        { "ins5_r_40", 0.0f, "-12.3 dB" },
        { "ins4_g_trim", 1.0f, "10.00" },
        { "ins4_g_tc", 0.5f, "100.0" },
        { "ins4_g_tc", 1.0f, "400.0" },
        { "ins4_g_bl", 0.333f, "33 %" },
        { "ins1_p_mic", 0.6f, "45.2 dB" },
        { "ins6_b_thr", 15.0f, "+15.0 dB" },
        { "ins7_u_in", 0.6f, "-16 dB" },
        { "ins7_u_out", 0.8f, "-8 dB" },
        { "ins7_u_att", 0.1f, "OFF" },
        { "ins7_u_att", 0.2f, "0.25" },
        { "ins1_z_la", 0.380585f, "-29.2 dB" },
        { "ins3_z_out", 0.05f, "Off" },
        { "ins3_z_out", 0.5f, "0.0 dB" },
        { "ins4_w_lvln", 0.0f, "-oo dB" },
        { "ins4_w_lvln", 0.7f, "0.0 dB" },
        { "ins4_w_window", 0.666667f, "10.0 ms" },
        { "ins4_w_xfade", 0.22147f, "5.0 ms" },
        { "ins4_w_bright", 0.35f, "35.0" },
        { "ins4_w_loud", 0.14f, "-86.0 dB" },
        { "ins4_w_noise", 0.45f, "45.0" },
        { "ins4_w_smax", 0.930233f, "0.0 dB" },
        { "ins4_w_smin", 0.232558f, "-60.0 dB" },
        { "ins6_h_bassg", 0.0f, "Off" },
        { "ins8_ox_in", 0.0f, "0.0 dB" },
        { "ins1_cl_in", 0.0f, "0.0 dB" },
        { "ins1_cl_in", 0.1f, "+0.1 dB" },
        { "ins1_ar_out", -24.0f, "-24.0 dB" },
        { "ins1_pq_lfb", 5.0f, "5.0" },
        { "ins1_mm_trim", -0.25f, "-0.25 dB" },
        { "ins1_ds_hp", 7000.0f, "7.0 kHz" },
        { "ins1_ds_lp", 14000.0f, "14.0 kHz" },
        { "ins1_te_pout", 0.0f, "-10.0 dB" },
        { "ins1_te_pout", 0.5f, "0.0 dB" },
        { "ins1_te_mout", 1.0f, "+10.0 dB" },
        { "ins1_te_lfb", 1.0f, "10.5" },
        { "ins1_te_mlp", 1.0f, "10.0" },
        { "ins1_rm_out", 0.0f, "-60 dB" },
        { "ins1_rm_out", 1.0f, "+12.0 dB" },
        { "ins1_rm_in", 3.0f, "3.0" },
        { "ins1_cx_amb", 0.0f, "Off" },
        { "ins1_cx_amb", 0.5f, "0.0 dB" },
        { "ins1_cx_amb", 1.0f, "+12.0 dB" },
        { "ins1_px_mhfb", 0.5f, "5.0" },
        { "ins1_hg_dens", -100.0f, "-100" },
        { "ins1_bt_out", 0.1f, "+0.1 dB" },
        { "ins1_cm_fold", 19.9f, "Off" },
        { "ins1_cm_fold", 20.0f, "20.0 Hz" },
    };

    for (const auto& r : readings)
    {
        auto* p = built().find (r.id);
        ASSERT_NE (p, nullptr) << r.id;
        // The value goes through its 0 to 1 position and back, as it would when set by a host, and
        // is snapped on the way: 0.666667 for "w_window" becomes 0.6667 and must still read "10.0
        // ms".
        EXPECT_EQ (p->getText (p->convertTo0to1 (r.value), 0), juce::String (r.text)) << r.id << " at " << r.value;
    }

    // The de-esser's middle position reads as the centre frequency.
    auto* hp = built().find ("ins1_ds_hp");
    // Passes the position directly. Half travel is about 6325 Hz, or 6.325 kHz, which is shown
    // with one decimal.
    EXPECT_EQ (hp->getText (0.5f, 0), "6.3 kHz");
}

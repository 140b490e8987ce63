#include "editor/units/UnitKnobSets.h"

namespace unitknobs
{
    const PositionDefault positionDefaults[positionCount] {
        { "THRESH", "Threshold: the level where the compression starts", false },
        { "RATIO", "How strongly it compresses above the threshold (4 : 1 = 4 dB in -> 1 dB out)", false },
        { "ATTACK", "How fast it turns down once the level goes over the threshold", false },
        { "RELEASE", "How fast it comes back once the level drops", false },
        { "KNEE", "How gently it starts around the threshold (0 = hard, 24 dB = very soft)", false },
        { "MAKEUP", "Gain after the compression", true },
        { "MIX", "Dry / compressed blend (parallel compression below 100 %)", false },
    };

    namespace
    {
        // A null suffix hides the position; a null label keeps the position's default.
        struct KindRow
        {
            int kind;
            const char* suffix[positionCount];
            const char* label[positionCount];
        };

        constexpr const char* no = nullptr;

        const KindRow kindRows[] {
            { 1, { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" }, {} },
            { 4, { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" }, {} },
            { 5, { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" }, {} },
            { 6, { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" }, {} },
            { 7, { "r_thr", "r_comp", no, no, no, "r_gain", "r_mix" }, {} },
            { 8, { "o_pr", "o_gain", no, no, no, "o_emph", "o_mix" }, { "PEAK RED.", "GAIN", no, no, no, "EMPHASIS", no } },
            { 9, { "f_in", no, "f_att", "f_rel", no, "f_out", "f_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 10, { "t_thr", "t_ratio", "t_att", "t_rel", no, "t_gain", "t_mix" }, { no, no, no, no, no, "GAIN", no } },
            { 11, { "d_in1", no, "d_att1", "d_rel1", no, "d_out1", "d_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 12, { "e_in", no, "e_att", "e_rel", no, "e_out", "e_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 13, { "v_in", no, no, "v_rec", no, "v_out", "v_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 14, { "k_in", "k_thr", no, no, no, "k_out", "k_mix" }, { "INPUT", "THRESHOLD", no, no, no, "OUTPUT", no } },
            { 15, { "x_in", no, "x_att", "x_rel", no, "x_out", "x_cmix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 16, { "n_sat", no, no, no, no, no, no }, { "SATURATION", no, no, no, no, no, no } },
            { 17, { "a_hf", "a_mf", "a_lf", no, no, "a_level", "a_out" }, { "HF 12K", "MF", "LF", no, no, "LEVEL", "OUTPUT" } },
            { 18, { "q_sub", "q_40", "q_160", "q_650", "q_2k5", "q_air", "q_trim" },
                  { "SUB", "40", "160", "650", "2.5K", "AIR", "TRIM" } },
            { 19, { "r_40", "r_150", "r_1k8", "r_16k", no, "r_out", "r_mix" }, { "40", "150", "1.8K", "16K", no, "OUTPUT", "MIX" } },
            { 20, { "g_low", "g_mid", "g_high", "g_air", "g_cal", "g_tc", "g_out" },
                  { "LOW", "MID", "HIGH", "AIR", "CALIB", "TUBE COMP", "OUTPUT" } },
            { 21, { "p_mic", "p_line", no, no, no, "p_out", "p_mix" }, { "MIC GAIN", "LINE GAIN", no, no, no, "OUTPUT", "MIX" } },
            { 22, { "b_thr", "b_ratio", "b_att", "b_rel", no, "b_makeup", "b_mix" }, {} },
            { 23, { "u_in", no, "u_att", "u_rel", no, "u_out", "u_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 24, { "z_la", "z_lb", no, no, no, "z_out", "z_mix" }, { "610-A LEVEL", "610-B LEVEL", no, no, no, "OUTPUT", "MIX" } },
            { 25, { "j_in", no, no, no, no, no, "j_mix" }, { "INPUT", no, no, no, no, no, "MIX" } },
            { 26, { "w_bright", "w_loud", "w_noise", "w_window", "w_xfade", "w_lvln", "w_lvls" },
                  { "BRIGHT", "LOUD", "NOISE", "WINDOW", "XFADE", "NON-S", "S" } },
            { 27, { "y_in", "y_blend", "y_lf", "y_hf", "y_harm", "y_out", "y_mix" },
                  { "INPUT", "IR BLEND", "LF TILT", "HF TILT", "HARMONICS", "OUTPUT", "MIX" } },
            { 28, { "h_mid", "h_bassg", no, no, no, "h_level", "h_mix" }, { "MID GAIN", "BASS GAIN", no, no, no, "LEVEL", "MIX" } },
            { 29, { "l_rec", no, no, no, no, "l_repro", "l_mix" }, { "REC LEVEL", no, no, no, no, "REPRO LEVEL", "MIX" } },
            { 30, { "ox_in", no, no, no, no, "ox_out", "ox_mix" }, { "INPUT", no, no, no, no, "OUTPUT", "MIX" } },
            { 31, { "cl_in", "cl_ceil", no, no, "cl_lift", "cl_out", "cl_mix" }, { "INPUT", "CEILING", no, no, "LIFT", "OUTPUT", "MIX" } },
            { 32, { "pq_lfb", "pq_lfa", "pq_hfb", "pq_hfq", "pq_hfa", no, "pq_mix" },
                  { "LF BOOST", "LF ATTEN", "HF BOOST", "BANDWIDTH", "HF ATTEN", no, "MIX" } },
            { 33, { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k" },
                  { "50", "130", "320", "800", "2K", "5K", "12.5K" } },
            { 34, { "ar_lf", "ar_lmf", "ar_hmf", "ar_hf", no, "ar_out", "ar_mix" }, { "LF", "LMF", "HMF", "HF", no, "OUTPUT", "MIX" } },
            { 35, { "mm_amount", "mm_lgain", no, no, "mm_lift", "mm_trim", "mm_mix" },
                  { "AMOUNT", "LIMITER GAIN", no, no, "LIFT", "OUT TRIM", "PARALLEL MIX" } },
            { 36, { "rm_in", no, no, no, no, "rm_out", "rm_mix" }, { "INPUT", no, no, no, no, "OUTPUT", no } },
            { 37, { "te_lfb", "te_lfa", "te_hfb", "te_hfa", "te_mlp", "te_mdip", "te_mhp" },
                  { "LF BOOST", "LF ATTEN", "HF BOOST", "HF ATTEN", "LOW PEAK", "MID DIP", "HIGH PEAK" } },
            { 38, { "ds_thr", "ds_range", "ds_look", "ds_in", "ds_link", "ds_out", "ds_mix" },
                  { "THRESHOLD", "RANGE", "LOOKAHEAD", "INPUT", "LINK", "OUTPUT", "MIX" } },
            { 39, { "cx_amb", "cx_voice", "cx_rev", no, no, "cx_out", "cx_mix" }, { "AMBIENCE", "VOICE", "REVERB", no, no, "OUTPUT", "MIX" } },
            { 40, { "px_lfb", "px_lfa", "px_hfb", "px_hfq", "px_hfa", "px_pad", "px_mix" },
                  { "LF BOOST", "LF ATTEN", "HF BOOST", "BANDWIDTH", "HF ATTEN", "PAD", "MIX" } },
            { 41, { "bt_beauty", "bt_beast", "bt_sens", "bt_relief", "bt_pre", "bt_out", "bt_mix" },
                  { "BEAUTY", "BEAST", "SENS", "BASS RELIEF", "TONE PRE", "OUT", "MIX" } },
            { 42, { "hg_pent", "hg_tri", "hg_sat", "hg_air", "hg_dens", "hg_out", "hg_mix" },
                  { "PENTODE", "TRIODE", "SATURATION", "AIR", "DENSITY", "OUTPUT", "MIX" } },
            { 43, { "cm_thr", "cm_ratio", "cm_att", "cm_rel", "cm_inp", "cm_out", "cm_mix" },
                  { "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "INPUT", "OUTPUT", "MIX" } },
        };

        struct HelpText
        {
            int position;
            const char* text;
        };

        // The limiter texts the two tube-and-FET limiters share; the tube one then
        // replaces two of them.
        const HelpText sharedLimiterHelp[] {
            { 0, "INPUT: drives the fixed threshold - more input = more limiting" },
            { 2, "ATTACK 1 (slow) .. 7 (fast); fully left = OFF (Rev A / Rev E) or SLO (AE)" },
            { 3, "RELEASE 1 (slow) .. 7 (fast)" },
            { 5, "OUTPUT: the level after the limiter" },
        };

        struct KindHelp
        {
            int kind;
            std::initializer_list<HelpText> texts;
        };

        const KindHelp kindHelp[] {
            { 8, { { 0, "PEAK REDUCTION: how hard the cell is driven - more = more leveling" },
                   { 1, "GAIN: the output level (the unit's own gain law)" },
                   { 5, "EMPHASIS: the side chain listens less to the lows and mids (MK1 / GRAY / SILVER)" } } },
            { 23, { { 2, "ATTACK: fully left = OFF (no compression); 0.25 .. 7 (0.25 and 0.5 are very slow)" },
                    { 3, "RELEASE 1 (slow) .. 7 (fast)" } } },
            { 10, { { 0, "THRESHOLD: where the compression starts (the unit's legend; fully left = OFF)" },
                    { 1, "RATIO 2 : 1 .. 10 : 1" },
                    { 2, "ATTACK 0 (fast) .. 10 (slow) - used in MAN and F/M (FIX has its own fast timing)" },
                    { 3, "RELEASE 0 (fast) .. 10 (slow) - used in MAN and F/M" },
                    { 5, "GAIN: the output level after the compressor (0.0 dB at about a third of the knob)" } } },
            { 11, { { 0, "INPUT (channel 1): drives the fixed threshold and the saturation - more input = more compression and colour" },
                    { 2, "ATTACK 1 (fast) .. 11 (slow), stepped; the times depend on the mode (COMP 1 / COMP 2 / LIMIT)" },
                    { 3, "RELEASE 1 (fast) .. 11 (slow)" },
                    { 5, "OUTPUT (channel 1): the level after the compressor (AUTO GAIN sets it for you)" } } },
            { 12, { { 0, "INPUT 0 .. 10: drives the fixed threshold - more input = more compression and distortion" },
                    { 2, "ATTACK 0 (fast) .. 10 (slow)" },
                    { 3, "RELEASE 0 (fast) .. 10 (slow); the unit adds a slower, program-dependent tail" },
                    { 5, "OUTPUT: above the middle it drives the output clipper, below it turns the level down after it" } } },
            { 13, { { 0, "INPUT 0 .. 20: drives the fixed threshold - more input = more compression" },
                    { 3, "V RECOVERY 0 (slow) .. 5 (fast)" },
                    { 5, "OUTPUT 0 .. 20 (10 = unity)" } } },
            { 14, { { 0, "INPUT: drives the tube's fixed threshold" },
                    { 1, "THRESHOLD: where the compression starts (higher = more compression)" },
                    { 5, "OUTPUT: the level after the unit" } } },
            { 15, { { 0, "INPUT -10 .. +10: drives the ratio's own threshold and the colour (GAIN LINK moves the OUTPUT the other way)" },
                    { 2, "ATTACK 0 (fast) .. 10 (slow); the times change a little with the ratio" },
                    { 3, "RELEASE 0 (fast) .. 10 (slow); the times change with the ratio" },
                    { 5, "OUTPUT -10 .. +10: the level into the output stage (it saturates when pushed)" },
                    { 6, "COMP MIX: the compressor blended with the dry signal (before SAT and the output stage)" } } },
            { 16, { { 0, "SATURATION OFF .. 10: drive into the tube stage (the output is levelled by the unit's own law); TYPE on the faceplate" } } },
            { 22, { { 0, "THRESHOLD -15 .. +15 (the unit's legend; HEADROOM on the faceplate moves where it sits)" },
                    { 1, "RATIO 2 / 4 / 10 : 1 (the ratio gets a little steeper the deeper it compresses, like the unit)" },
                    { 2, "ATTACK 0.1 / 0.3 / 1 / 3 / 10 / 30 ms" },
                    { 3, "RELEASE 0.1 / 0.3 / 0.6 / 1.2 s / AUTO (fast after short peaks, slow after long compression)" },
                    { 5, "MAKE UP 0 .. +15 dB" } } },
            { 26, { { 0, "BRIGHT|DARK 0 .. 100: how bright (high band vs low band) the input must be to count as S" },
                    { 1, "QUIET|LOUD -100 .. 0 dB: the level the input must reach to count as S" },
                    { 2, "TONE|NOISE 0 .. 100: how unpitched (noisy) the input must be to count as S" },
                    { 3, "WINDOW 2 .. 20 ms: S events shorter than this are ignored (more latency when longer)" },
                    { 4, "CROSSFADE 0.1 .. 100 ms: the cosine fades between the two channels (more latency when longer)" },
                    { 5, "NON-S level -oo .. +12 dB" },
                    { 6, "S level -oo .. +12 dB" } } },
            { 27, { { 4, "HARMONICS: shapes DEGRADE (0 = the positive half bends, 50 % = straight, 100 % = both halves bend)" } } },
            { 28, { { 1, "BASS GAIN: only with a BASS boost frequency selected (0 = off; just above 0 the bass boost's minimum lift is already there, like the unit)" } } },
            { 29, { { 5, "REPRO LEVEL: only with AUTO GAIN off (with it on, the machine keeps the level and REC only drives the tape)" } } },
            { 30, { { 0, "INPUT -12 .. +24 dB: how hard the tape is driven (the output is not compensated)" } } },
            { 31, { { 0, "INPUT 0 .. +12 dB: drive into the clipper" },
                    { 1, "CEILING: where the clip sits; the output never passes it" },
                    { 4, "LIFT 0 .. 100 %: raises the quieter parts under the ceiling (applied after the clip)" } } },
            { 32, { { 0, "LF BOOST 0 .. 10 at the LOW FREQ selected on the faceplate (boost and atten together: the low end lifts and the low mids dip)" },
                    { 1, "LF ATTEN 0 .. 10 at the LOW FREQ selected on the faceplate" },
                    { 2, "HF BOOST 0 .. 10 at the HIGH FREQ selected on the faceplate" },
                    { 3, "BANDWIDTH of the HF boost: 0 sharp .. 10 broad" },
                    { 4, "HF ATTEN 0 .. 10: a shelf down at the ATTEN SEL frequency (5 / 10 / 20 kcs) on the faceplate" } } },
            { 34, { { 0, "LF shelf -15 .. +15 dB at the LF FREQ on the faceplate (50 / 80 / 100 / 150 Hz; it shares a stage with HF, so the two interact)" },
                    { 1, "LMF peak -15 .. +15 dB at 250 / 500 / 1K / 2K (faceplate)" },
                    { 2, "HMF peak -15 .. +15 dB at 3K / 5K / 7K / 9K (faceplate)" },
                    { 3, "HF shelf -15 .. +15 dB at 8K / 10K / 12K / 15K (faceplate)" },
                    { 5, "OUTPUT -24 .. +12 dB (6 dB per doubling)" } } },
            { 35, { { 0, "AMOUNT 0 .. 100 %: how much of the STYLE (chosen on the faceplate) is applied before the brick-wall limiter" },
                    { 1, "LIMITER GAIN -18 .. +18 dB: drives the brick-wall limiter (ceiling -0.0005 dBFS)" },
                    { 4, "LIFT 0 .. 100 %: the Clipper's lift, inside the limiter - quiet passages come up (up to +6 dB at 100 %), loud ones less and less, the ceiling stays put; a smooth level gain, no extra distortion (0 = off)" },
                    { 5, "OUT TRIM 0 .. -1 dB after the limiter (-0.1 / -0.3 / -1 for the usual delivery ceilings)" },
                    { 6, "PARALLEL MIX: 100 % = processed only; lower adds the unprocessed signal back in (the limiter is not affected)" } } },
            { 36, { { 0, "INPUT 0 .. 10: the drive into the tube stage (with GAIN 40 .. 60 on the faceplate); the pot is silent below ~1.5" },
                    { 5, "OUTPUT -60 .. +12 dB (0 dB at the centre)" } } },
            { 37, { { 0, "PE 1C LF BOOST 0 .. 10 at the LOW FREQ on the faceplate (boost and atten together: the low end lifts and the low mids dip)" },
                    { 1, "PE 1C LF ATTEN 0 .. 10 at the LOW FREQ on the faceplate" },
                    { 2, "PE 1C HF BOOST 0 .. 10 at the HIGH FREQ on the faceplate (BANDWIDTH on the faceplate)" },
                    { 3, "PE 1C HF ATTEN 0 .. 10: a shelf down at the ATTEN SEL frequency (5 / 10 / 20 kHz) on the faceplate" },
                    { 4, "ME 1B LOW PEAK 0 .. 10 at the LOW frequency on the faceplate (0.2 .. 1 kHz)" },
                    { 5, "ME 1B MID DIP 0 .. 10 at the MID frequency on the faceplate (0.2 .. 7 kHz)" },
                    { 6, "ME 1B HIGH PEAK 0 .. 10 at the HIGH frequency on the faceplate (1.5 .. 5 kHz)" } } },
            { 38, { { 0, "THRESHOLD -90 .. 0 dB: the level of the sibilance band (peak) above which the de-essing starts; the gain reduction grows up to RANGE as the level reaches 0 dBFS" },
                    { 1, "RANGE 0 .. 24 dB: the most gain reduction" },
                    { 2, "LOOKAHEAD 0 .. 15 ms: how early the gain reduction reaches the audio (the audio is always delayed 15 ms)" },
                    { 4, "STEREO LINK 0 .. 100 %" } } },
            { 39, { { 0, "AMBIENCE: everything that is not the voice - noise, room, music (off .. 0 dB at the middle .. +12 dB)" },
                    { 1, "VOICE: the voice itself (off .. 0 dB .. +12 dB)" },
                    { 2, "VOICE REVERB: the voice's own reverberation (off .. 0 dB .. +12 dB)" } } },
            { 40, { { 0, "LF BOOST 0 .. 10 at the CPS on the faceplate (below 1 it is a flat gain, from 1 a low shelf; boost and atten together: the low end lifts and the low mids dip)" },
                    { 1, "LF ATTEN 0 .. 10 at the CPS on the faceplate (nothing below 1)" },
                    { 2, "HF BOOST 0 .. 10 at the KCS on the faceplate (a resonant boost: BANDWIDTH sets how wide)" },
                    { 3, "HF BANDWIDTH 0 .. 10: 0 = narrow and high, 10 = wide and lower" },
                    { 4, "HF ATTEN 0 .. 10: a shelf down at the KCS ATT frequency (10 / 15 / 20 kHz) on the faceplate" },
                    { 5, "PAD -20 .. 0 dB (the input pad)" },
                    { 6, "Dry / wet. This is the NORMAL set; the SET selector on the faceplate shows the MID and SIDE sets" } } },
            { 41, { { 0, "BEAUTY 0 .. 100: a gentle, mostly even-harmonic tube stage (+0 .. +7 dB of gain into it)" },
                    { 1, "BEAST 0 .. 100: the aggressive, mostly odd-harmonic stage (+0 .. +13 dB); TYPE A / B on the faceplate" },
                    { 2, "SENSITIVITY -12 .. +12 dB: how hard the tubes are driven (the level is given back at the end)" },
                    { 3, "BASS RELIEF 0 .. 100: keeps the low end out of the tubes (a shelf before them, and part of it given back after)" },
                    { 4, "TONE PRE -9 .. +9 dB: a 10 kHz-ish shelf before the tubes (TONE POST after them is on the faceplate)" },
                    { 5, "OUT -18 .. +18 dB" },
                    { 6, "Dry / wet" } } },
            { 42, { { 0, "PENTODE 0 .. 100: the first tube stage - thicker, odd-harmonic weight" },
                    { 1, "TRIODE 0 .. 100: the second tube stage - smoother, even-harmonic bloom" },
                    { 2, "SATURATION 0 .. 100: the parallel 12AX7 path (switch it in on the faceplate; LOW / FLAT / HIGH and ALT there too)" },
                    { 3, "AIR 0 .. 100: the top-end lift (switch it in on the faceplate)" },
                    { 4, "DENSITY -100 .. +100: pushes (+) or relaxes (-) the tubes; the level is compensated" },
                    { 5, "OUTPUT 0 .. 100 (50 = 0 dB)" },
                    { 6, "Dry / wet" } } },
            { 43, { { 0, "THRESHOLD 0 .. -11 dB (steps): lower = more compression" },
                    { 1, "RATIO 2, 3, 4, 6, 10 : 1" },
                    { 2, "ATTACK: slow, medium slow, medium, medium fast, fast" },
                    { 3, "RELEASE: slow, medium slow, medium, medium fast, fast (a slower release memory follows long compression)" },
                    { 4, "INPUT 1 .. 5: the drive into the tube stage and the compressor (about +2.7 .. +16.4 dB)" },
                    { 5, "OUTPUT -11.5 .. 0 dB (0.5 dB steps): the level into the output amp" },
                    { 6, "Dry / wet (the dry signal is untouched)" } } },
        };

        const KindRow* rowOf (int kind) noexcept
        {
            for (const auto& row : kindRows)
                if (row.kind == kind)
                    return &row;
            return nullptr;
        }
    }

    bool hasCompressorLayout (int kind) noexcept
    {
        return kind == 1 || (kind >= 4 && kind <= 43);
    }

    std::array<KnobSlot, positionCount> compressorLayout (int kind)
    {
        std::array<KnobSlot, positionCount> slots;
        for (int i = 0; i < positionCount; ++i)
        {
            slots[(size_t) i].label = positionDefaults[i].label;
            slots[(size_t) i].help = positionDefaults[i].help;
            slots[(size_t) i].bipolar = positionDefaults[i].bipolar;
        }

        const auto* row = hasCompressorLayout (kind) ? rowOf (kind) : nullptr;
        if (row == nullptr)
            return slots;

        for (int i = 0; i < positionCount; ++i)
        {
            auto& s = slots[(size_t) i];
            if (row->label[i] != nullptr)
                s.label = row->label[i];
            if (row->suffix[i] != nullptr)
            {
                s.visible = true;
                s.suffix = row->suffix[i];
            }
        }

        if (kind == 9 || kind == 23)
            for (const auto& h : sharedLimiterHelp)
                slots[(size_t) h.position].help = h.text;
        for (const auto& k : kindHelp)
            if (k.kind == kind)
                for (const auto& h : k.texts)
                    slots[(size_t) h.position].help = h.text;

        // Each band of the graphic equaliser explains itself from its own label.
        if (kind == 33)
            for (auto& s : slots)
                s.help = s.label + " band -8 .. +8 dB (0.1 dB steps; the curve tightens as it is turned up; the output follows the bands' average)";

        return slots;
    }

    const FieldInfo saturationKnobs[4] {
        { "DRIVE", "s_drive", "How hard the signal is pushed into the curve", false },
        { "TONE", "s_tone", "Tilt after the saturation: darker to brighter", true },
        { "OUTPUT", "s_out", "Output level", true },
        { "MIX", "s_mix", "Dry / saturated blend", false },
    };
    const char* const saturationCurveHelp =
        "The saturation curve: SILK (smooth, symmetric), GLOW (warm, adds even harmonics), BITE (hard clipping), VELVET (gentle)";
    const char* const saturationAutoHelp =
        "AUTO: the output level is kept about the same while you change DRIVE, so you hear the colour, not just louder";

    const FieldInfo multibandInput { "INPUT", "m_in", "Input level into the multiband compressor", true };
    const FieldInfo multibandOutput { "OUTPUT", "m_out", "Output level of the multiband compressor", true };
    const FieldInfo bandKnobs[7] {
        { "GAIN", "gain", "Gain of this band (after its compression)", true },
        { "THR", "thr", "Level where this band starts to compress", false },
        { "RATIO", "ratio", "How strongly it compresses above the threshold", false },
        { "KNEE", "knee", "Knee: negative = softer and earlier, positive = gentler towards 0 dBFS", false },
        { "BITE", "bite", "BITE: how hard the attack grabs (1 = instant, 10 = a soft, rounded bite)", false },
        { "ATK", "att", "Attack time (R1 / R2)", false },
        { "REL", "rel", "Release time (R1 / R2)", false },
    };
    const char* const releaseTypeHelp =
        "Release type: R1 and R2 (two release characters that follow ATTACK / RELEASE), or AUTO (program dependent: the knobs are ignored)";
    const char* const phaseLeftHelp = "Invert the polarity of the left channel";
    const char* const phaseRightHelp = "Invert the polarity of the right channel";
    const char* const linkHelp = "LINK: moving a band's knob moves the same knob on every band by the same amount";
    const char* const unitOnHelp = "Switch this instance on / off (it is skipped while off)";

    juce::String bandPrefix (int band) { return "m" + juce::String (band + 1) + "_"; }

    juce::String bandOnHelp (int band)
    {
        return "Band " + juce::String (band + 1) + " compression on / off (off: the band passes untouched)";
    }

    juce::String bandSoloHelp (int band)
    {
        return "Solo band " + juce::String (band + 1) + " (hear only the soloed bands)";
    }
}

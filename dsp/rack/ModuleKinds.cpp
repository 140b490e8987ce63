#include "dsp/rack/ModuleKinds.h"

#include <cmath>

namespace
{
    struct KindTexts
    {
        const char* choiceText;
        const char* category;
        const char* modelCode;
    };

    constexpr KindTexts kindTexts[moduleKindCount] {
        { "Empty", "", "" },
        { "Compressor", "VCA COMPRESSOR", "VC-1" },
        { "Saturation", "SATURATION", "SC-1" },
        { "Multiband", "MULTIBAND COMP", "ORBEX" },
        { "FET Compressor", "FET COMPRESSOR", "FT-2" },
        { "Opto Compressor", "OPTO COMPRESSOR", "OP-3" },
        { "Vari-Mu Compressor", "VARI-MU COMPRESSOR", "VM-4" },
        { "RMS 160 Compressor", "RMS COMPRESSOR", "PELTRO" },
        { "Opto 2A", "OPTO LEVELER", "QUANSO" },
        { "FET 76", "FET LIMITER", "TOMBRA" },
        { "Tube 1B", "TUBE OPTO COMP", "LUMETO" },
        { "Dual Comp", "DUAL COMP LIMITER", "ZARODIZI" },
        { "STARDRIFT", "DISTORTION COMP", "STARDRIFT" },
        { "VODIDU", "M / V COMPRESSOR", "VODIDU" },
        { "FC-670", "VARI-MU LIMITER", "FC-670" },
        { "XC-8", "MULTI-RATIO COMP", "XC-8" },
        { "SK-1", "TUBE SATURATOR", "VARIR" },
        { "NV-73", "MIC PRE / EQ", "NV-73" },
        { "MQ-4", "AIR EQ", "MQ-4" },
        { "FR-4", "FOUR-BAND EQ", "FR-4" },
        { "MG-4", "TUBE EQ", "MG-4" },
        { "VS-212", "MIC / LINE PREAMP", "VS-212" },
        { "GB-4K", "BUS COMPRESSOR", "GB-4K" },
        { "TL-17", "TUBE LIMITER", "TL-17" },
        { "TP-610", "TUBE MIC / LINE PREAMP", "TP-610" },
        { "CS-4K", "CHANNEL PREAMP", "CS-4K" },
        { "SX-1", "S / NON-S SPLITTER", "SX-1" },
        { "DL-88", "VINTAGE COLOUR", "DL-88" },
        { "HX-69", "MIC / LINE PREAMP + EQ", "HX-69" },
        { "AX-102", "MASTERING TAPE MACHINE", "AX-102" },
        { "OX-15", "TAPE RECORDER", "OX-15" },
        { "CL-13", "CLIPPER", "CL-13" },
        { "PQ-1A", "PROGRAM EQ", "PQ-1A" },
        { "TB-252", "GRAPHIC EQ", "TB-252" },
        { "AR-4", "CONSOLE EQ", "AR-4" },
        { "MM-1", "MASTERING MAXIMIZER", "MM-1" },
        { "RM-1", "TUBE MIC PREAMP", "RM-1" },
        { "TE-2", "PROGRAM + MID EQ", "TE-2" },
        { "DS-1", "DE-ESSER", "DS-1" },
        { "CX-3", "VOICE SEPARATOR", "CX-3" },
        { "PX-5", "PASSIVE PROGRAM EQ", "PX-5" },
        { "BT-2", "TUBE SATURATOR", "BT-2" },
        { "HG-2", "HARMONIC GENERATOR", "HG-2" },
        { "CM-5511", "TUBE MASTERING COMPRESSOR", "CM-5511" },
    };

    const KindTexts& textsOf (int kind) noexcept
    {
        return kindTexts[(kind >= 0 && kind < moduleKindCount) ? kind : 0];
    }
}

const char* moduleKindChoiceText (int kind) noexcept { return textsOf (kind).choiceText; }
const char* moduleKindCategory (int kind) noexcept   { return textsOf (kind).category; }
const char* moduleKindModelCode (int kind) noexcept  { return textsOf (kind).modelCode; }

ModuleKind moduleKindFromValue (float typeValue) noexcept
{
    // Written as "not above 0" so that NaN reads as an empty bay too.
    if (! (typeValue > 0.0f))
        return 0;
    if (typeValue >= (float) lastModuleKind)
        return lastModuleKind;
    return (int) typeValue;   // truncation toward zero
}

EngineType moduleKindToDspType (int kind) noexcept
{
    if (kind >= 4 && kind <= lastModuleKind)
        return kind - 3;
    return 0;
}

bool isDispatchedKind (int kind) noexcept
{
    return kind == 1 || (kind >= 4 && kind <= lastModuleKind);
}

const char* const bayParamSuffixes[bayParamSuffixCount + 1] {
    // every bay
    "type", "on",
    // kinds 1, 4, 5, 6
    "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix",
    // kind 2
    "s_drive", "s_type", "s_tone", "s_out", "s_mix", "s_auto",
    // kind 3
    "m_in", "m_out", "m_x1", "m_x2", "m_x3", "m_phl", "m_phr", "m_link",
    "m1_gain", "m1_thr", "m1_ratio", "m1_knee", "m1_bite", "m1_att", "m1_rel", "m1_tc", "m1_solo",
    "m1_on",
    "m2_gain", "m2_thr", "m2_ratio", "m2_knee", "m2_bite", "m2_att", "m2_rel", "m2_tc", "m2_solo",
    "m2_on",
    "m3_gain", "m3_thr", "m3_ratio", "m3_knee", "m3_bite", "m3_att", "m3_rel", "m3_tc", "m3_solo",
    "m3_on",
    "m4_gain", "m4_thr", "m4_ratio", "m4_knee", "m4_bite", "m4_att", "m4_rel", "m4_tc", "m4_solo",
    "m4_on",
    // kind 7
    "r_thr", "r_comp", "r_gain", "r_mix", "r_sc",
    // kind 8
    "o_model", "o_pr", "o_gain", "o_lim", "o_emph", "o_mix",
    // kind 9
    "f_model", "f_in", "f_out", "f_att", "f_rel", "f_ratio", "f_head", "f_sc", "f_mix",
    // kind 10
    "t_thr", "t_ratio", "t_att", "t_rel", "t_mode", "t_lc", "t_gain", "t_mix",
    // kind 11
    "d_in1", "d_mode1", "d_sc1", "d_out1", "d_att1", "d_rel1", "d_in2", "d_mode2", "d_sc2",
    "d_out2", "d_att2", "d_rel2", "d_link", "d_ms", "d_width", "d_mix", "d_analog", "d_auto",
    // kind 12
    "e_in", "e_att", "e_rel", "e_out", "e_ratio", "e_dethp", "e_emp", "e_link", "e_ahp", "e_dist",
    "e_head", "e_mix",
    // kind 13
    "v_in", "v_out", "v_mode", "v_rec", "v_drive", "v_thd", "v_min", "v_mout", "v_sc", "v_mix",
    // kind 14
    "k_model", "k_in", "k_thr", "k_tc", "k_dc", "k_bal", "k_out", "k_scf", "k_ms", "k_link",
    "k_mix",
    // kind 15
    "x_in", "x_att", "x_rel", "x_out", "x_ratio", "x_knee", "x_schp", "x_scbell", "x_sclink",
    "x_thp", "x_type", "x_brit", "x_sat", "x_warm", "x_cmix", "x_smix", "x_mode", "x_width",
    "x_algo", "x_glink",
    // kind 16
    "n_sat", "n_type",
    // kind 17
    "a_input", "a_line", "a_mic", "a_loz", "a_pad", "a_phase", "a_hf", "a_mff", "a_mf", "a_lff",
    "a_lf", "a_hpf", "a_eql", "a_level", "a_out", "a_mix",
    // kind 18
    "q_sub", "q_40", "q_160", "q_650", "q_2k5", "q_air", "q_airf", "q_trim", "q_in", "q_mix",
    // kind 19 (FR-4); its mix is the RMS 160 group's "r_mix" above
    "r_40", "r_150", "r_1k8", "r_16k", "r_out",
    // kind 20
    "g_low", "g_mid", "g_high", "g_air", "g_lsh", "g_msh", "g_hsh", "g_ash", "g_cal", "g_agg",
    "g_tc", "g_bl", "g_in", "g_out", "g_trim", "g_mix",
    // kind 21
    "p_model", "p_input", "p_mic", "p_line", "p_pad", "p_phase", "p_cut", "p_out", "p_mix",
    // kind 22
    "b_thr", "b_makeup", "b_att", "b_rel", "b_ratio", "b_scf", "b_head", "b_mix",
    // kind 23
    "u_model", "u_in", "u_out", "u_att", "u_rel", "u_pos", "u_head", "u_link", "u_bal", "u_mix",
    "u_vern",
    // kind 24
    "z_model", "z_input", "z_pad", "z_gaina", "z_gainb", "z_phase", "z_loa", "z_hia", "z_lof",
    "z_lo", "z_hif", "z_hi", "z_la", "z_lb", "z_out", "z_mix",
    // kind 25
    "j_in", "j_phase", "j_mix",
    // kind 26
    "w_srange", "w_lvln", "w_lvls", "w_solon", "w_solos", "w_window", "w_xfade", "w_bright",
    "w_loud", "w_noise", "w_smax", "w_smin",
    // kind 27
    "y_in", "y_out", "y_ir", "y_blend", "y_harm", "y_lf", "y_hf", "y_sat", "y_dirt", "y_dirtlv",
    "y_deg", "y_lim", "y_hum", "y_humv", "y_hiss", "y_hissv", "y_mono", "y_mix",
    // kind 28
    "h_input", "h_gain", "h_pad", "h_phase", "h_eq", "h_hi", "h_midf", "h_mid", "h_midtype",
    "h_bass", "h_bassg", "h_level", "h_mix",
    // kind 29
    "l_path", "l_ips", "l_tape", "l_cal", "l_width", "l_emph", "l_autogain", "l_rec", "l_repro",
    "l_xtalk", "l_wf", "l_hiss", "l_xfmr", "l_mix",
    // kind 30
    "ox_in", "ox_out", "ox_path", "ox_ips", "ox_eq", "ox_nr", "ox_mix",
    // kind 31
    "cl_in", "cl_ceil", "cl_out", "cl_mode", "cl_lift", "cl_os", "cl_mix",
    // kind 32
    "pq_lfb", "pq_lfa", "pq_lff", "pq_hfb", "pq_hfq", "pq_hff", "pq_hfa", "pq_hfaf", "pq_in",
    "pq_mix",
    // kind 33
    "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k", "tb_mix",
    // kind 34
    "ar_lf", "ar_lmf", "ar_hmf", "ar_hf", "ar_lff", "ar_lmff", "ar_hmff", "ar_hff", "ar_hp25",
    "ar_hp50", "ar_hp100", "ar_lp15", "ar_lp12", "ar_lp9", "ar_out", "ar_phase", "ar_in", "ar_mix",
    // kind 35
    "mm_style", "mm_amount", "mm_mix", "mm_lgain", "mm_trim", "mm_lift",
    // kind 36
    "rm_src", "rm_lc", "rm_phase", "rm_pad", "rm_in", "rm_gain", "rm_xfmr", "rm_out", "rm_mix",
    // kind 37
    "te_lfb", "te_lfa", "te_lff", "te_hfq", "te_hfb", "te_hff", "te_hfa", "te_hfaf", "te_pout",
    "te_pin", "te_mlp", "te_mlf", "te_mdip", "te_mmf", "te_mhp", "te_mhf", "te_mout", "te_min",
    "te_mix",
    // kind 38
    "ds_thr", "ds_range", "ds_mode", "ds_band", "ds_hp", "ds_lp", "ds_link", "ds_look", "ds_lookon",
    "ds_in", "ds_out", "ds_mix",
    // kind 39
    "cx_amb", "cx_voice", "cx_rev", "cx_ambm", "cx_voicem", "cx_revm", "cx_stereo", "cx_out",
    "cx_mix",
    // kind 40
    "px_lfb", "px_lfa", "px_lff", "px_hfb", "px_hfq", "px_hff", "px_hfa", "px_hfaf", "px_pad",
    "px_mlfb", "px_mlfa", "px_mlff", "px_mhfb", "px_mhfq", "px_mhff", "px_mhfa", "px_mhfaf",
    "px_mpad", "px_slfb", "px_slfa", "px_slff", "px_shfb", "px_shfq", "px_shff", "px_shfa",
    "px_shfaf", "px_spad", "px_ms", "px_analog", "px_in", "px_mix",
    // kind 41
    "bt_beauty", "bt_beast", "bt_type", "bt_pre", "bt_post", "bt_relief", "bt_sens", "bt_xfmr",
    "bt_out", "bt_mix",
    // kind 42
    "hg_pent", "hg_tri", "hg_satin", "hg_sat", "hg_satf", "hg_alt", "hg_airin", "hg_air", "hg_cal",
    "hg_dens", "hg_in", "hg_out", "hg_mix",
    // kind 43
    "cm_inp", "cm_thr", "cm_att", "cm_rel", "cm_ratio", "cm_out", "cm_scf", "cm_link", "cm_ms",
    "cm_fold", "cm_gain", "cm_sat", "cm_shape", "cm_head", "cm_mix",
    nullptr
};

static_assert (twoUnitKindCount == 20);
static_assert (latencyKindCount == 22);

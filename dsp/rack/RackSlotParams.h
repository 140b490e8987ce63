#pragma once

#include "dsp/rack/BayParamValues.h"

/** One bay's parameter block: rebuilt from the bay's parameters every block and handed
    read-only to the slot dispatch and its engines. It holds the compressor block that
    kinds 1, 4, 5 and 6 run on (and that every dispatched kind receives), the common dry/wet
    mix, the engine number and the "Rack Zero Delay" flag, then one sub-block per module
    kind. Only the bay's own kind's sub-block is filled; the others keep their defaults.
    The member initialisers are the defaults: they are the values a bay reads with its
    parameters at their layout defaults, so a module's curve drawn "at default settings"
    is the one a freshly inserted module plays. The Saturation and Multiband kinds take
    records of their own (SaturationBay.h, MultibandBay.h). */

// Kind 7
struct Rms160Params
{
    float compAmount = 0.74948f;   // fraction of the overshoot removed ("r_comp" through its taper)
    bool r_sc = false;
};

// Kind 8
struct Opto2aParams
{
    int o_model = 2;
    float o_pr = 25.0f;
    float o_gain = 30.0f;
    float o_emph = 0.0f;
    bool o_lim = false;
};

// Kind 9
struct Fet76Params
{
    int f_model = 1;
    int f_ratio = 0;
    float f_in = 0.4f;
    float f_out = 0.5f;
    float f_att = 4.0f;
    float f_rel = 4.0f;
    float f_head = 16.0f;          // headroom in dB: choice x 4 + 4
    bool f_sc = false;
};

// Kind 10
struct Tube1bParams
{
    float t_thr = 0.4f;
    float t_ratio = 0.5f;
    float t_att = 0.5f;
    float t_rel = 0.5f;
    float t_gain = 0.33027f;
    int t_mode = 2;
    int t_lc = 0;
};

// Kind 23
struct Tl17Params
{
    int u_model = 0;
    int u_pos = 0;
    float u_in = 0.6f;
    float u_out = 0.8f;
    float u_att = 4.0f;
    float u_rel = 5.0f;
    float u_head = 16.0f;          // headroom in dB: choice x 4 + 4
    float u_bal = -6.0f;
    bool u_link = false;
    bool u_vern = false;
};

// Kind 11
struct DualCompParams
{
    float d_in1 = 0.5f, d_in2 = 0.5f;
    float d_out1 = 0.5f, d_out2 = 0.5f;
    float d_att1 = 4.0f, d_att2 = 4.0f;
    float d_rel1 = 5.08f, d_rel2 = 5.08f;
    int d_mode1 = 2, d_mode2 = 2;
    int d_sc1 = 0, d_sc2 = 0;
    bool d_link = true;
    bool d_ms = false;
    bool d_analog = true;
    bool d_auto = false;
    float d_width = 1.0f;          // fraction
};

// Kind 12
struct StardriftParams
{
    float e_in = 5.0f;
    float e_att = 5.0f;
    float e_rel = 5.0f;
    float e_out = 6.5f;
    int e_ratio = 4;
    int e_dist = 0;
    int e_head = 3;
    bool e_dethp = false, e_emp = false, e_link = false, e_ahp = false;
};

// Kind 13
struct VodiduParams
{
    float v_in = 10.0f;
    float v_out = 10.0f;
    float v_rec = 5.0f;
    float v_thd = 0.0f;
    float v_min = 0.0f;
    float v_mout = 0.0f;
    float v_sc = 0.0f;
    int v_mode = 2;
    bool v_drive = true;
};

// Kind 14
struct Fc670Params
{
    int k_model = 1;
    int k_tc = 1;
    float k_in = 0.8f;
    float k_thr = 0.5f;
    float k_dc = 0.86f;
    float k_bal = 0.5f;
    float k_out = 0.5f;
    float k_scf = 0.0f;
    bool k_ms = false;
    bool k_link = true;
};

// Kind 15
struct Xc8Params
{
    int x_ratio = 4;
    int x_knee = 1;
    int x_type = 0;
    int x_mode = 1;
    float x_in = 0.5f, x_att = 0.5f, x_rel = 0.5f, x_out = 0.5f;
    float x_sat = 0.0f;
    float x_warm = 0.0f;
    float x_cmix = 1.0f, x_smix = 1.0f, x_width = 1.0f;   // fractions
    bool x_schp = false, x_scbell = false, x_sclink = false, x_thp = false, x_brit = false, x_algo = false;
    bool x_glink = true;
};

// Kind 16
struct Sk1Params
{
    float n_sat = 0.0f;
    int n_type = 1;
};

// Kind 17
struct Nv73Params
{
    int a_input = 0;
    int a_line = 4;
    int a_mic = 0;                 // engine index: 0..6, 8..13 for choices 7..12, 7 for "Off"
    bool a_loz = false, a_pad = false, a_phase = false, a_eql = false;
    float a_hf = 0.5f, a_mf = 0.5f, a_lf = 0.5f;
    int a_mff = 3;
    int a_lff = 3;
    int a_hpf = 0;
    float a_level = 0.758972f;
    float a_out = 0.5f;
};

// Kind 18
struct Mq4Params
{
    float q_sub = 0.5f, q_40 = 0.5f, q_160 = 0.5f, q_650 = 0.5f, q_2k5 = 0.5f;
    float q_air = 0.0f;
    int q_airf = 0;
    float q_trim = 1.0f;
    bool q_in = true;
};

// Kind 19
struct Fr4Params
{
    float r_40 = 0.5f, r_150 = 0.5f, r_1k8 = 0.5f, r_16k = 0.5f, r_out = 0.5f;
};

// Kind 20
struct Mg4Params
{
    float g_low = 0.5f, g_mid = 0.5f, g_high = 0.5f, g_air = 0.5f;
    bool g_lsh = true, g_msh = true, g_hsh = false, g_ash = true;
    float g_cal = 0.5f;
    float g_agg = 0.0f;
    float g_tc = 0.5f;
    float g_bl = 0.0f;
    float g_in = 0.0f;
    float g_out = 0.0f;
    float g_trim = 1.0f;
};

// Kind 21
struct Vs212Params
{
    bool p_model = false;
    bool p_input = false;
    float p_line = 0.0f;
    float p_mic = 0.6f;
    bool p_pad = false, p_phase = false, p_cut = false;
    float p_out = 0.0f;
};

// Kind 22
struct Gb4kParams
{
    float b_thr = 15.0f;
    float b_makeup = 3.0f;
    int b_att = 2;
    int b_rel = 4;
    int b_ratio = 0;
    float b_scf = 0.0f;
    int b_head = 3;
};

// Kind 24
struct Tp610Params
{
    bool z_model = false;          // channel B active
    int z_input = 0;
    bool z_pad = false;
    bool z_phase = false;
    int gainStep = 2;              // "z_gainb" with channel B, else "z_gaina"
    int z_loa = 1;
    int z_hia = 1;
    int z_lof = 2;                 // choices 0, 1, 2 read as 0, 2, 1
    int z_lo = 5;
    int z_hif = 1;                 // choices 0, 1, 2 read as 0, 2, 1
    int z_hi = 5;
    float trim = 0.380585f;        // "z_lb" with channel B, else "z_la"
    float z_out = 0.5f;
};

// Kind 25
struct Cs4kParams
{
    float j_in = 0.0f;
    bool j_phase = false;
};

// Kind 26; also the snapshot that the latency report and the unit screen read.
struct Sx1Params
{
    float w_lvln = 0.7f;
    float w_lvls = 0.7f;
    bool w_solon = false;
    bool w_solos = false;
    bool w_srange = false;
    float w_window = 0.666667f;
    float w_xfade = 0.22147f;
    float w_bright = 0.35f;
    float w_loud = 0.14f;
    float w_noise = 0.45f;
    float w_smax = 0.930233f;
    float w_smin = 0.232558f;
};

// Kind 27
struct Dl88Params
{
    float y_in = -7.3f;
    float y_out = 14.2f;
    float y_blend = 0.19f;         // fraction
    float y_harm = 0.55f;          // fraction
    float y_lf = 0.0f;
    float y_hf = 7.3f;
    float y_dirtlv = 0.2f;         // fraction
    float y_humv = -4.8f;
    float y_hissv = -10.6f;
    int y_ir = 45;
    bool y_sat = true, y_dirt = true, y_deg = true, y_lim = true, y_hum = true;
    bool y_hiss = false, y_mono = false;
};

// Kind 28
struct Hx69Params
{
    int h_input = 0;
    int h_gain = 0;
    bool h_pad = false, h_phase = false, h_eq = true;
    int h_hi = 4;
    int h_midf = 4;
    float h_mid = 0.0f;
    bool h_midtype = false;
    int h_bass = 4;
    float h_bassg = 0.0f;
    float h_level = 0.799988f;
};

// Kind 29
struct Ax102Params
{
    int l_path = 1;
    int l_ips = 2;
    int l_tape = 1;
    int l_cal = 1;
    int l_width = 1;
    bool l_emph = false, l_autogain = true, l_xtalk = true, l_wf = true, l_hiss = false, l_xfmr = true;
    float l_rec = 0.63501f;
    float l_repro = 0.827545f;
};

// Kind 30
struct Ox15Params
{
    float ox_in = 0.0f;
    float ox_out = 0.0f;
    bool ox_path = true, ox_ips = true, ox_eq = false, ox_nr = true;
};

// Kind 31
struct Cl13Params
{
    float cl_in = 0.0f, cl_ceil = 0.0f, cl_out = 0.0f;
    float cl_lift = 0.0f;          // fraction
    bool cl_mode = false;
    bool cl_os = true;
};

// Kind 32
struct Pq1aParams
{
    float pq_lfb = 0.0f, pq_lfa = 0.0f, pq_hfb = 0.0f, pq_hfq = 0.0f, pq_hfa = 0.0f;
    int pq_lff = 3;
    int pq_hff = 1;
    int pq_hfaf = 1;
    bool pq_in = true;
};

// Kind 33
struct Tb252Params
{
    float tb_50 = 0.0f, tb_130 = 0.0f, tb_320 = 0.0f, tb_800 = 0.0f, tb_2k = 0.0f, tb_5k = 0.0f, tb_12k = 0.0f;
};

// Kind 34
struct Ar4Params
{
    float ar_lf = 0.0f, ar_lmf = 0.0f, ar_hmf = 0.0f, ar_hf = 0.0f;
    int ar_lff = 2, ar_lmff = 2, ar_hmff = 2, ar_hff = 2;
    bool ar_hp25 = false, ar_hp50 = false, ar_hp100 = false, ar_lp15 = false, ar_lp12 = false, ar_lp9 = false;
    float ar_out = 0.0f;
    bool ar_phase = false;
    bool ar_in = true;
};

// Kind 35
struct Mm1Params
{
    int mm_style = 2;
    float mm_amount = 50.0f;
    float mm_mix = 100.0f;         // the plain percentage
    float mm_lgain = 0.0f;
    float mm_trim = 0.0f;
    float mm_lift = 0.0f;          // fraction
};

// Kind 36
struct Rm1Params
{
    int rm_src = 0;
    int rm_lc = 0;
    bool rm_phase = false, rm_pad = false, rm_xfmr = true;
    float rm_in = 3.0f;
    int rm_gain = 2;
    float rm_out = 0.5f;
};

// Kind 37
struct Te2Params
{
    float te_lfb = 0.0f, te_lfa = 0.0f, te_hfb = 0.0f, te_hfq = 0.0f, te_hfa = 0.0f;
    int te_lff = 1;
    int te_hff = 4;
    int te_hfaf = 1;
    float te_pout = 0.5f;
    bool te_pin = true;
    float te_mlp = 0.0f, te_mdip = 0.0f, te_mhp = 0.0f;
    int te_mlf = 2;
    int te_mmf = 5;
    int te_mhf = 2;
    float te_mout = 0.5f;
    bool te_min = true;
};

// Kind 38
struct Ds1Params
{
    float ds_thr = -36.0f;
    float ds_range = 6.0f;
    bool ds_mode = false;
    bool ds_band = false;
    float ds_hp = 7000.0f;
    float ds_lp = 14000.0f;
    float ds_link = 1.0f;          // fraction
    float ds_look = 12.0f;
    bool ds_lookon = true;
    float ds_in = 0.0f;
    float ds_out = 0.0f;
};

// Kind 40: one equaliser section; the module has a main, a mid and a side section.
struct Px5Bank
{
    float lfb = 0.0f, lfa = 0.0f, hfb = 0.0f;
    float hfq = 0.5f;
    float hfa = 0.0f;
    int lff = 1;
    int hff = 3;
    int hfaf = 1;
    float pad = 0.0f;
};

struct Px5Params
{
    Px5Bank main, mid, side;
    int px_ms = 0;
    bool px_analog = true;
    bool px_in = true;
};

// Kind 39. The three level knobs, then one flag per part and mode: index 0 ambience,
// 1 voice, 2 voice reverb; "Normal" sets none.
struct Cx3Params
{
    float cx_amb = 0.5f, cx_voice = 0.5f, cx_rev = 0.5f;
    bool solo[3] {};
    bool mute[3] {};
    bool diff[3] {};
    bool cx_stereo = false;
    float cx_out = 0.0f;
};

// Kind 41
struct Bt2Params
{
    float bt_beauty = 0.0f;        // fraction
    float bt_beast = 0.0f;         // fraction
    int bt_type = 0;
    float bt_pre = 0.0f;
    float bt_post = 0.0f;
    float bt_relief = 0.0f;        // fraction
    float bt_sens = 0.0f;
    float bt_out = 0.0f;
    bool bt_xfmr = true;
};

// Kind 42
struct Hg2Params
{
    float hg_pent = 50.0f;
    float hg_tri = 50.0f;
    bool hg_satin = false;
    float hg_sat = 50.0f;
    int hg_satf = 1;
    bool hg_alt = false;
    bool hg_airin = false;
    float hg_air = 50.0f;
    int hg_cal = 1;
    float hg_dens = 0.0f;
    float hg_in = 0.0f;
    float hg_out = 50.0f;
};

// Kind 43
struct Cm5511Params
{
    int cm_inp = 2;
    int cm_thr = 0;
    int cm_att = 0;
    int cm_rel = 4;
    int cm_ratio = 2;
    int cm_out = 9;
    int cm_scf = 2;
    bool cm_link = true;
    bool cm_ms = false;
    float cm_fold = 0.0f;          // Hz; below 20 the fold is off and reads 0
    float cm_gain = 0.0f;
    bool cm_sat = false;
    float cm_shape = 50.0f;
    int cm_head = 3;
};

struct RackSlotParams
{
    // Compressor block, from the bay's "c_" parameters.
    float threshold = -18.0f;      // dB; the RMS 160 writes its "r_thr" here
    float ratio = 4.0f;
    float attack = 10.0f;          // ms
    float release = 150.0f;        // ms
    float knee = 6.0f;             // dB
    float makeup = 0.0f;           // dB; the RMS 160 writes its "r_gain" here
    float mix = 1.0f;              // the kind's dry/wet mix as a fraction
    EngineType engineType = 0;
    bool zeroLatency = false;      // "Rack Zero Delay"

    Rms160Params rms160;
    Opto2aParams opto2a;
    Fet76Params fet76;
    Tube1bParams tube1b;
    Tl17Params tl17;
    DualCompParams dualComp;
    StardriftParams stardrift;
    VodiduParams vodidu;
    Fc670Params fc670;
    Xc8Params xc8;
    Sk1Params sk1;
    Nv73Params nv73;
    Mq4Params mq4;
    Fr4Params fr4;
    Mg4Params mg4;
    Vs212Params vs212;
    Gb4kParams gb4k;
    Tp610Params tp610;
    Cs4kParams cs4k;
    Sx1Params sx1;
    Dl88Params dl88;
    Hx69Params hx69;
    Ax102Params ax102;
    Ox15Params ox15;
    Cl13Params cl13;
    Pq1aParams pq1a;
    Tb252Params tb252;
    Ar4Params ar4;
    Mm1Params mm1;
    Rm1Params rm1;
    Te2Params te2;
    Ds1Params ds1;
    Px5Params px5;
    Cx3Params cx3;
    Bt2Params bt2;
    Hg2Params hg2;
    Cm5511Params cm5511;
};

/** Every field to its default. */
RackSlotParams& defaultSlotParams (RackSlotParams& params) noexcept;

/** One sub-block to its defaults, exactly as defaultSlotParams writes it; the unit screen
    draws a module's curve at default settings from these. */
Nv73Params& defaultNv73Params (Nv73Params&) noexcept;
Mq4Params& defaultMq4Params (Mq4Params&) noexcept;
Fr4Params& defaultFr4Params (Fr4Params&) noexcept;
Gb4kParams& defaultGb4kParams (Gb4kParams&) noexcept;
Cs4kParams& defaultCs4kParams (Cs4kParams&) noexcept;
Hx69Params& defaultHx69Params (Hx69Params&) noexcept;
Ax102Params& defaultAx102Params (Ax102Params&) noexcept;
Cl13Params& defaultCl13Params (Cl13Params&) noexcept;
Pq1aParams& defaultPq1aParams (Pq1aParams&) noexcept;
Ar4Params& defaultAr4Params (Ar4Params&) noexcept;
Rm1Params& defaultRm1Params (Rm1Params&) noexcept;
Te2Params& defaultTe2Params (Te2Params&) noexcept;
Px5Bank& defaultPx5Params (Px5Bank&) noexcept;
Bt2Params& defaultBt2Params (Bt2Params&) noexcept;
Hg2Params& defaultHg2Params (Hg2Params&) noexcept;
Cm5511Params& defaultCm5511Params (Cm5511Params&) noexcept;

/** The rack pass's per-block fill for a dispatched kind (1, 4..43): defaults first, then
    the compressor block from the "c_" parameters, the engine number, the zero-delay flag,
    the kind's own sub-block with its conversions, and the kind's mix. A parameter that the
    layout lacks leaves its field at the default. Audio thread; no allocation. */
void fillSlotParams (RackSlotParams& params, int kind, const BayParamValues& bay, bool rackZeroDelay) noexcept;

/** The SX-1 snapshot of a bay: the defaults, overwritten from the "w_" parameters unless
    the bay has no "w_srange" parameter at all. */
Sx1Params& readSx1Params (const BayParamValues& bay, Sx1Params& out) noexcept;

#pragma once

#include "dsp/rack/BayParamValues.h"

#include <cstddef>

/** One bay's parameter block: rebuilt from the bay's parameters every block and handed
    read-only to the slot dispatch and its engines. It holds the compressor block that
    kinds 1, 4, 5 and 6 run on (and that every dispatched kind receives), the common dry/wet
    mix, the engine number and the "Rack Zero Delay" flag, then one sub-block per module
    kind. Only the bay's own kind's sub-block is filled; the others keep their defaults.
    The defaults come from the kinds' parameter rows (BayParamTable.h): every field holds
    what its row makes of the parameter's layout default, so a module's curve drawn "at
    default settings" is the one a freshly inserted module plays; a default-constructed
    record or sub-block holds them. The Saturation and Multiband kinds take
    records of their own (SaturationBay.h, MultibandBay.h). */

// Kind 7
struct Rms160Params
{
    float compAmount;          // fraction of the overshoot removed ("r_comp" through its taper)
    bool r_sc;

    Rms160Params() noexcept;
};

// Kind 8
struct Opto2aParams
{
    int o_model;
    float o_pr;
    float o_gain;
    float o_emph;
    bool o_lim;

    Opto2aParams() noexcept;
};

// Kind 9
struct Fet76Params
{
    int f_model;
    int f_ratio;
    float f_in;
    float f_out;
    float f_att;
    float f_rel;
    float f_head;              // headroom in dB: choice x 4 + 4
    bool f_sc;

    Fet76Params() noexcept;
};

// Kind 10
struct Tube1bParams
{
    float t_thr;
    float t_ratio;
    float t_att;
    float t_rel;
    float t_gain;
    int t_mode;
    int t_lc;

    Tube1bParams() noexcept;
};

// Kind 23
struct Tl17Params
{
    int u_model;
    int u_pos;
    float u_in;
    float u_out;
    float u_att;
    float u_rel;
    float u_head;              // headroom in dB: choice x 4 + 4
    float u_bal;
    bool u_link;
    bool u_vern;

    Tl17Params() noexcept;
};

// Kind 11
struct DualCompParams
{
    float d_in1, d_in2;
    float d_out1, d_out2;
    float d_att1, d_att2;
    float d_rel1, d_rel2;
    int d_mode1, d_mode2;
    int d_sc1, d_sc2;
    bool d_link;
    bool d_ms;
    bool d_analog;
    bool d_auto;
    float d_width;             // fraction

    DualCompParams() noexcept;
};

// Kind 12
struct StardriftParams
{
    float e_in;
    float e_att;
    float e_rel;
    float e_out;
    int e_ratio;
    int e_dist;
    int e_head;
    bool e_dethp, e_emp, e_link, e_ahp;

    StardriftParams() noexcept;
};

// Kind 13
struct VodiduParams
{
    float v_in;
    float v_out;
    float v_rec;
    float v_thd;
    float v_min;
    float v_mout;
    float v_sc;
    int v_mode;
    bool v_drive;

    VodiduParams() noexcept;
};

// Kind 14
struct Fc670Params
{
    int k_model;
    int k_tc;
    float k_in;
    float k_thr;
    float k_dc;
    float k_bal;
    float k_out;
    float k_scf;
    bool k_ms;
    bool k_link;

    Fc670Params() noexcept;
};

// Kind 15
struct Xc8Params
{
    int x_ratio;
    int x_knee;
    int x_type;
    int x_mode;
    float x_in, x_att, x_rel, x_out;
    float x_sat;
    float x_warm;
    float x_cmix, x_smix, x_width; // fractions
    bool x_schp, x_scbell, x_sclink, x_thp, x_brit, x_algo;
    bool x_glink;

    Xc8Params() noexcept;
};

// Kind 16
struct Sk1Params
{
    float n_sat;
    int n_type;

    Sk1Params() noexcept;
};

// Kind 17
struct Nv73Params
{
    int a_input;
    int a_line;
    int a_mic;                 // engine index: 0..6, 8..13 for choices 7..12, 7 for "Off"
    bool a_loz, a_pad, a_phase, a_eql;
    float a_hf, a_mf, a_lf;
    int a_mff;
    int a_lff;
    int a_hpf;
    float a_level;
    float a_out;

    Nv73Params() noexcept;
};

// Kind 18
struct Mq4Params
{
    float q_sub, q_40, q_160, q_650, q_2k5;
    float q_air;
    int q_airf;
    float q_trim;
    bool q_in;

    Mq4Params() noexcept;
};

// Kind 19
struct Fr4Params
{
    float r_40, r_150, r_1k8, r_16k, r_out;

    Fr4Params() noexcept;
};

// Kind 20
struct Mg4Params
{
    float g_low, g_mid, g_high, g_air;
    bool g_lsh, g_msh, g_hsh, g_ash;
    float g_cal;
    float g_agg;
    float g_tc;
    float g_bl;
    float g_in;
    float g_out;
    float g_trim;

    Mg4Params() noexcept;
};

// Kind 21
struct Vs212Params
{
    bool p_model;
    bool p_input;
    float p_line;
    float p_mic;
    bool p_pad, p_phase, p_cut;
    float p_out;

    Vs212Params() noexcept;
};

// Kind 22
struct Gb4kParams
{
    float b_thr;
    float b_makeup;
    int b_att;
    int b_rel;
    int b_ratio;
    float b_scf;
    int b_head;

    Gb4kParams() noexcept;
};

// Kind 24
struct Tp610Params
{
    bool z_model;              // channel B active
    int z_input;
    bool z_pad;
    bool z_phase;
    int gainStep;              // "z_gainb" with channel B, else "z_gaina"
    int z_loa;
    int z_hia;
    int z_lof;                 // choices 0, 1, 2 read as 0, 2, 1
    int z_lo;
    int z_hif;                 // choices 0, 1, 2 read as 0, 2, 1
    int z_hi;
    float trim;                // "z_lb" with channel B, else "z_la"
    float z_out;

    Tp610Params() noexcept;
};

// Kind 25
struct Cs4kParams
{
    float j_in;
    bool j_phase;

    Cs4kParams() noexcept;
};

// Kind 26; also the snapshot that the latency report and the unit screen read.
struct Sx1Params
{
    float w_lvln;
    float w_lvls;
    bool w_solon;
    bool w_solos;
    bool w_srange;
    float w_window;
    float w_xfade;
    float w_bright;
    float w_loud;
    float w_noise;
    float w_smax;
    float w_smin;

    Sx1Params() noexcept;
};

// Kind 27
struct Dl88Params
{
    float y_in;
    float y_out;
    float y_blend;             // fraction
    float y_harm;              // fraction
    float y_lf;
    float y_hf;
    float y_dirtlv;            // fraction
    float y_humv;
    float y_hissv;
    int y_ir;
    bool y_sat, y_dirt, y_deg, y_lim, y_hum;
    bool y_hiss, y_mono;

    Dl88Params() noexcept;
};

// Kind 28
struct Hx69Params
{
    int h_input;
    int h_gain;
    bool h_pad, h_phase, h_eq;
    int h_hi;
    int h_midf;
    float h_mid;
    bool h_midtype;
    int h_bass;
    float h_bassg;
    float h_level;

    Hx69Params() noexcept;
};

// Kind 29
struct Ax102Params
{
    int l_path;
    int l_ips;
    int l_tape;
    int l_cal;
    int l_width;
    bool l_emph, l_autogain, l_xtalk, l_wf, l_hiss, l_xfmr;
    float l_rec;
    float l_repro;

    Ax102Params() noexcept;
};

// Kind 30
struct Ox15Params
{
    float ox_in;
    float ox_out;
    bool ox_path, ox_ips, ox_eq, ox_nr;

    Ox15Params() noexcept;
};

// Kind 31
struct Cl13Params
{
    float cl_in, cl_ceil, cl_out;
    float cl_lift;             // fraction
    bool cl_mode;
    bool cl_os;

    Cl13Params() noexcept;
};

// Kind 32
struct Pq1aParams
{
    float pq_lfb, pq_lfa, pq_hfb, pq_hfq, pq_hfa;
    int pq_lff;
    int pq_hff;
    int pq_hfaf;
    bool pq_in;

    Pq1aParams() noexcept;
};

// Kind 33
struct Tb252Params
{
    float tb_50, tb_130, tb_320, tb_800, tb_2k, tb_5k, tb_12k;

    Tb252Params() noexcept;
};

// Kind 34
struct Ar4Params
{
    float ar_lf, ar_lmf, ar_hmf, ar_hf;
    int ar_lff, ar_lmff, ar_hmff, ar_hff;
    bool ar_hp25, ar_hp50, ar_hp100, ar_lp15, ar_lp12, ar_lp9;
    float ar_out;
    bool ar_phase;
    bool ar_in;

    Ar4Params() noexcept;
};

// Kind 35
struct Mm1Params
{
    int mm_style;
    float mm_amount;
    float mm_mix;              // the plain percentage
    float mm_lgain;
    float mm_trim;
    float mm_lift;             // fraction

    Mm1Params() noexcept;
};

// Kind 36
struct Rm1Params
{
    int rm_src;
    int rm_lc;
    bool rm_phase, rm_pad, rm_xfmr;
    float rm_in;
    int rm_gain;
    float rm_out;

    Rm1Params() noexcept;
};

// Kind 37
struct Te2Params
{
    float te_lfb, te_lfa, te_hfb, te_hfq, te_hfa;
    int te_lff;
    int te_hff;
    int te_hfaf;
    float te_pout;
    bool te_pin;
    float te_mlp, te_mdip, te_mhp;
    int te_mlf;
    int te_mmf;
    int te_mhf;
    float te_mout;
    bool te_min;

    Te2Params() noexcept;
};

// Kind 38
struct Ds1Params
{
    float ds_thr;
    float ds_range;
    bool ds_mode;
    bool ds_band;
    float ds_hp;
    float ds_lp;
    float ds_link;             // fraction
    float ds_look;
    bool ds_lookon;
    float ds_in;
    float ds_out;

    Ds1Params() noexcept;
};

// Kind 40: one equaliser section; the module has a main, a mid and a side section.
struct Px5Bank
{
    float lfb, lfa, hfb;
    float hfq;
    float hfa;
    int lff;
    int hff;
    int hfaf;
    float pad;

    Px5Bank() noexcept;
};

struct Px5Params
{
    Px5Bank main, mid, side;
    int px_ms;
    bool px_analog;
    bool px_in;

    Px5Params() noexcept;
};

// Kind 39. The three level knobs, then one flag per part and mode: index 0 ambience,
// 1 voice, 2 voice reverb; "Normal" sets none.
struct Cx3Params
{
    float cx_amb, cx_voice, cx_rev;
    bool solo[3];
    bool mute[3];
    bool diff[3];
    bool cx_stereo;
    float cx_out;

    Cx3Params() noexcept;
};

// Kind 41
struct Bt2Params
{
    float bt_beauty;           // fraction
    float bt_beast;            // fraction
    int bt_type;
    float bt_pre;
    float bt_post;
    float bt_relief;           // fraction
    float bt_sens;
    float bt_out;
    bool bt_xfmr;

    Bt2Params() noexcept;
};

// Kind 42
struct Hg2Params
{
    float hg_pent;
    float hg_tri;
    bool hg_satin;
    float hg_sat;
    int hg_satf;
    bool hg_alt;
    bool hg_airin;
    float hg_air;
    int hg_cal;
    float hg_dens;
    float hg_in;
    float hg_out;

    Hg2Params() noexcept;
};

// Kind 43
struct Cm5511Params
{
    int cm_inp;
    int cm_thr;
    int cm_att;
    int cm_rel;
    int cm_ratio;
    int cm_out;
    int cm_scf;
    bool cm_link;
    bool cm_ms;
    float cm_fold;             // Hz; below 20 the fold is off and reads 0
    float cm_gain;
    bool cm_sat;
    float cm_shape;
    int cm_head;

    Cm5511Params() noexcept;
};

struct RackSlotParams
{
    // Compressor block, from the bay's "c_" parameters.
    float threshold;           // dB; the RMS 160 writes its "r_thr" here
    float ratio;
    float attack;              // ms
    float release;             // ms
    float knee;                // dB
    float makeup;              // dB; the RMS 160 writes its "r_gain" here
    float mix;                 // the kind's dry/wet mix as a fraction
    EngineType engineType;
    bool zeroLatency;          // "Rack Zero Delay"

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

    RackSlotParams() noexcept;
};

/** Copies `size` bytes of the default record, from `offsetInRecord` on, to `block`: the
    defaults every parameter row gives its field. */
void copySlotBlockDefaults (void* block, std::size_t offsetInRecord, std::size_t size) noexcept;

// Each kind's block starts at its rows' defaults: one line per block, beside the record.
#define TAVI_DEFAULTS_FROM_ROWS(Block, member)                                                                                   \
    inline Block::Block() noexcept                                                                                               \
    {                                                                                                                            \
        copySlotBlockDefaults (this, offsetof (RackSlotParams, member), sizeof (Block));                                         \
    }

TAVI_DEFAULTS_FROM_ROWS (Rms160Params, rms160)
TAVI_DEFAULTS_FROM_ROWS (Opto2aParams, opto2a)
TAVI_DEFAULTS_FROM_ROWS (Fet76Params, fet76)
TAVI_DEFAULTS_FROM_ROWS (Tube1bParams, tube1b)
TAVI_DEFAULTS_FROM_ROWS (Tl17Params, tl17)
TAVI_DEFAULTS_FROM_ROWS (DualCompParams, dualComp)
TAVI_DEFAULTS_FROM_ROWS (StardriftParams, stardrift)
TAVI_DEFAULTS_FROM_ROWS (VodiduParams, vodidu)
TAVI_DEFAULTS_FROM_ROWS (Fc670Params, fc670)
TAVI_DEFAULTS_FROM_ROWS (Xc8Params, xc8)
TAVI_DEFAULTS_FROM_ROWS (Sk1Params, sk1)
TAVI_DEFAULTS_FROM_ROWS (Nv73Params, nv73)
TAVI_DEFAULTS_FROM_ROWS (Mq4Params, mq4)
TAVI_DEFAULTS_FROM_ROWS (Fr4Params, fr4)
TAVI_DEFAULTS_FROM_ROWS (Mg4Params, mg4)
TAVI_DEFAULTS_FROM_ROWS (Vs212Params, vs212)
TAVI_DEFAULTS_FROM_ROWS (Gb4kParams, gb4k)
TAVI_DEFAULTS_FROM_ROWS (Tp610Params, tp610)
TAVI_DEFAULTS_FROM_ROWS (Cs4kParams, cs4k)
TAVI_DEFAULTS_FROM_ROWS (Sx1Params, sx1)
TAVI_DEFAULTS_FROM_ROWS (Dl88Params, dl88)
TAVI_DEFAULTS_FROM_ROWS (Hx69Params, hx69)
TAVI_DEFAULTS_FROM_ROWS (Ax102Params, ax102)
TAVI_DEFAULTS_FROM_ROWS (Ox15Params, ox15)
TAVI_DEFAULTS_FROM_ROWS (Cl13Params, cl13)
TAVI_DEFAULTS_FROM_ROWS (Pq1aParams, pq1a)
TAVI_DEFAULTS_FROM_ROWS (Tb252Params, tb252)
TAVI_DEFAULTS_FROM_ROWS (Ar4Params, ar4)
TAVI_DEFAULTS_FROM_ROWS (Mm1Params, mm1)
TAVI_DEFAULTS_FROM_ROWS (Rm1Params, rm1)
TAVI_DEFAULTS_FROM_ROWS (Te2Params, te2)
TAVI_DEFAULTS_FROM_ROWS (Ds1Params, ds1)
TAVI_DEFAULTS_FROM_ROWS (Px5Bank, px5.main)
TAVI_DEFAULTS_FROM_ROWS (Px5Params, px5)
TAVI_DEFAULTS_FROM_ROWS (Cx3Params, cx3)
TAVI_DEFAULTS_FROM_ROWS (Bt2Params, bt2)
TAVI_DEFAULTS_FROM_ROWS (Hg2Params, hg2)
TAVI_DEFAULTS_FROM_ROWS (Cm5511Params, cm5511)

#undef TAVI_DEFAULTS_FROM_ROWS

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

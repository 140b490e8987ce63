#include "dsp/rack/RackSlotParams.h"

#include "dsp/rack/Rms160Tapers.h"

#include <cstdint>
#include <cstring>

int bayParamSuffixIndex (const char* suffix) noexcept
{
    if (suffix == nullptr)
        return -1;
    for (int i = 0; i < bayParamSuffixCount; ++i)
        if (std::strcmp (bayParamSuffixes[i], suffix) == 0)
            return i;
    return -1;
}

namespace
{
    using namespace bayvalue;

    /** One bay parameter and what it writes into the block. Rows of a kind run in table
        order, so a row may read a field that an earlier row of the same kind wrote (the
        TP-610's channel switch picks which gain and level it reads). */
    using FieldSetter = void (*) (RackSlotParams&, float) noexcept;

    struct FieldRow
    {
        const char* suffix;
        FieldSetter set;
    };

#define TAVI_ROW(suffix, body) { suffix, [] (RackSlotParams& p, float v) noexcept { body; } }

    const FieldRow compressorRows[] {
        TAVI_ROW ("c_thr",    p.threshold = v),
        TAVI_ROW ("c_ratio",  p.ratio = v),
        TAVI_ROW ("c_att",    p.attack = v),
        TAVI_ROW ("c_rel",    p.release = v),
        TAVI_ROW ("c_knee",   p.knee = v),
        TAVI_ROW ("c_makeup", p.makeup = v),
        TAVI_ROW ("c_mix",    p.mix = fraction (v)),
    };

    const FieldRow rms160Rows[] {
        TAVI_ROW ("r_thr",  p.threshold = v),
        TAVI_ROW ("r_comp", p.rms160.compAmount = rms160CompAmount (v)),
        TAVI_ROW ("r_gain", p.makeup = v),
        TAVI_ROW ("r_mix",  p.mix = fraction (v)),
        TAVI_ROW ("r_sc",   p.rms160.r_sc = on (v)),
    };

    const FieldRow opto2aRows[] {
        TAVI_ROW ("o_model", p.opto2a.o_model = truncated (v)),
        TAVI_ROW ("o_pr",    p.opto2a.o_pr = v),
        TAVI_ROW ("o_gain",  p.opto2a.o_gain = v),
        TAVI_ROW ("o_lim",   p.opto2a.o_lim = on (v)),
        TAVI_ROW ("o_emph",  p.opto2a.o_emph = v),
        TAVI_ROW ("o_mix",   p.mix = fraction (v)),
    };

    const FieldRow fet76Rows[] {
        TAVI_ROW ("f_model", p.fet76.f_model = truncated (v)),
        TAVI_ROW ("f_in",    p.fet76.f_in = v),
        TAVI_ROW ("f_out",   p.fet76.f_out = v),
        TAVI_ROW ("f_att",   p.fet76.f_att = v),
        TAVI_ROW ("f_rel",   p.fet76.f_rel = v),
        TAVI_ROW ("f_ratio", p.fet76.f_ratio = truncated (v)),
        TAVI_ROW ("f_head",  p.fet76.f_head = (float) truncated (v) * 4.0f + 4.0f),
        TAVI_ROW ("f_sc",    p.fet76.f_sc = on (v)),
        TAVI_ROW ("f_mix",   p.mix = fraction (v)),
    };

    const FieldRow tube1bRows[] {
        TAVI_ROW ("t_thr",   p.tube1b.t_thr = v),
        TAVI_ROW ("t_ratio", p.tube1b.t_ratio = v),
        TAVI_ROW ("t_att",   p.tube1b.t_att = v),
        TAVI_ROW ("t_rel",   p.tube1b.t_rel = v),
        TAVI_ROW ("t_mode",  p.tube1b.t_mode = truncated (v)),
        TAVI_ROW ("t_lc",    p.tube1b.t_lc = truncated (v)),
        TAVI_ROW ("t_gain",  p.tube1b.t_gain = v),
        TAVI_ROW ("t_mix",   p.mix = fraction (v)),
    };

    const FieldRow dualCompRows[] {
        TAVI_ROW ("d_in1",    p.dualComp.d_in1 = v),
        TAVI_ROW ("d_mode1",  p.dualComp.d_mode1 = truncated (v)),
        TAVI_ROW ("d_sc1",    p.dualComp.d_sc1 = truncated (v)),
        TAVI_ROW ("d_out1",   p.dualComp.d_out1 = v),
        TAVI_ROW ("d_att1",   p.dualComp.d_att1 = v),
        TAVI_ROW ("d_rel1",   p.dualComp.d_rel1 = v),
        TAVI_ROW ("d_in2",    p.dualComp.d_in2 = v),
        TAVI_ROW ("d_mode2",  p.dualComp.d_mode2 = truncated (v)),
        TAVI_ROW ("d_sc2",    p.dualComp.d_sc2 = truncated (v)),
        TAVI_ROW ("d_out2",   p.dualComp.d_out2 = v),
        TAVI_ROW ("d_att2",   p.dualComp.d_att2 = v),
        TAVI_ROW ("d_rel2",   p.dualComp.d_rel2 = v),
        TAVI_ROW ("d_link",   p.dualComp.d_link = on (v)),
        TAVI_ROW ("d_ms",     p.dualComp.d_ms = on (v)),
        TAVI_ROW ("d_width",  p.dualComp.d_width = fraction (v)),
        TAVI_ROW ("d_mix",    p.mix = fraction (v)),
        TAVI_ROW ("d_analog", p.dualComp.d_analog = on (v)),
        TAVI_ROW ("d_auto",   p.dualComp.d_auto = on (v)),
    };

    const FieldRow stardriftRows[] {
        TAVI_ROW ("e_in",    p.stardrift.e_in = v),
        TAVI_ROW ("e_att",   p.stardrift.e_att = v),
        TAVI_ROW ("e_rel",   p.stardrift.e_rel = v),
        TAVI_ROW ("e_out",   p.stardrift.e_out = v),
        TAVI_ROW ("e_ratio", p.stardrift.e_ratio = truncated (v)),
        TAVI_ROW ("e_dethp", p.stardrift.e_dethp = on (v)),
        TAVI_ROW ("e_emp",   p.stardrift.e_emp = on (v)),
        TAVI_ROW ("e_link",  p.stardrift.e_link = on (v)),
        TAVI_ROW ("e_ahp",   p.stardrift.e_ahp = on (v)),
        TAVI_ROW ("e_dist",  p.stardrift.e_dist = truncated (v)),
        TAVI_ROW ("e_head",  p.stardrift.e_head = truncated (v)),
        TAVI_ROW ("e_mix",   p.mix = fraction (v)),
    };

    const FieldRow vodiduRows[] {
        TAVI_ROW ("v_in",    p.vodidu.v_in = v),
        TAVI_ROW ("v_out",   p.vodidu.v_out = v),
        TAVI_ROW ("v_mode",  p.vodidu.v_mode = truncated (v)),
        TAVI_ROW ("v_rec",   p.vodidu.v_rec = v),
        TAVI_ROW ("v_drive", p.vodidu.v_drive = on (v)),
        TAVI_ROW ("v_thd",   p.vodidu.v_thd = v),
        TAVI_ROW ("v_min",   p.vodidu.v_min = v),
        TAVI_ROW ("v_mout",  p.vodidu.v_mout = v),
        TAVI_ROW ("v_sc",    p.vodidu.v_sc = v),
        TAVI_ROW ("v_mix",   p.mix = fraction (v)),
    };

    const FieldRow fc670Rows[] {
        TAVI_ROW ("k_model", p.fc670.k_model = truncated (v)),
        TAVI_ROW ("k_in",    p.fc670.k_in = v),
        TAVI_ROW ("k_thr",   p.fc670.k_thr = v),
        TAVI_ROW ("k_tc",    p.fc670.k_tc = truncated (v)),
        TAVI_ROW ("k_dc",    p.fc670.k_dc = v),
        TAVI_ROW ("k_bal",   p.fc670.k_bal = v),
        TAVI_ROW ("k_out",   p.fc670.k_out = v),
        TAVI_ROW ("k_scf",   p.fc670.k_scf = v),
        TAVI_ROW ("k_ms",    p.fc670.k_ms = on (v)),
        TAVI_ROW ("k_link",  p.fc670.k_link = on (v)),
        TAVI_ROW ("k_mix",   p.mix = fraction (v)),
    };

    const FieldRow xc8Rows[] {
        TAVI_ROW ("x_in",     p.xc8.x_in = v),
        TAVI_ROW ("x_att",    p.xc8.x_att = v),
        TAVI_ROW ("x_rel",    p.xc8.x_rel = v),
        TAVI_ROW ("x_out",    p.xc8.x_out = v),
        TAVI_ROW ("x_ratio",  p.xc8.x_ratio = truncated (v)),
        TAVI_ROW ("x_knee",   p.xc8.x_knee = truncated (v)),
        TAVI_ROW ("x_schp",   p.xc8.x_schp = on (v)),
        TAVI_ROW ("x_scbell", p.xc8.x_scbell = on (v)),
        TAVI_ROW ("x_sclink", p.xc8.x_sclink = on (v)),
        TAVI_ROW ("x_thp",    p.xc8.x_thp = on (v)),
        TAVI_ROW ("x_type",   p.xc8.x_type = truncated (v)),
        TAVI_ROW ("x_brit",   p.xc8.x_brit = on (v)),
        TAVI_ROW ("x_sat",    p.xc8.x_sat = v),
        TAVI_ROW ("x_warm",   p.xc8.x_warm = v),
        TAVI_ROW ("x_cmix",   p.xc8.x_cmix = fraction (v)),
        TAVI_ROW ("x_smix",   p.xc8.x_smix = fraction (v)),
        TAVI_ROW ("x_mode",   p.xc8.x_mode = truncated (v)),
        TAVI_ROW ("x_width",  p.xc8.x_width = fraction (v)),
        TAVI_ROW ("x_algo",   p.xc8.x_algo = on (v)),
        TAVI_ROW ("x_glink",  p.xc8.x_glink = on (v)),
    };

    const FieldRow sk1Rows[] {
        TAVI_ROW ("n_sat",  p.sk1.n_sat = v),
        TAVI_ROW ("n_type", p.sk1.n_type = truncated (v)),
    };

    /** The NV-73's mic gain choice lists "Off" last; its engine expects it as index 7,
        between the -50 and -55 steps. */
    int nv73MicIndex (float v) noexcept
    {
        const int t = truncatedIn (v, 0, 13);
        if (t <= 6)
            return t;
        return t <= 12 ? t + 1 : 7;
    }

    /** The TP-610's B frequency switches list their middle position last. */
    int tp610FrequencyIndex (float v) noexcept
    {
        static constexpr int order[] { 0, 2, 1 };
        return order[truncatedIn (v, 0, 2)];
    }

    const FieldRow nv73Rows[] {
        TAVI_ROW ("a_input", p.nv73.a_input = truncated (v)),
        TAVI_ROW ("a_line",  p.nv73.a_line = truncated (v)),
        TAVI_ROW ("a_mic",   p.nv73.a_mic = nv73MicIndex (v)),
        TAVI_ROW ("a_loz",   p.nv73.a_loz = on (v)),
        TAVI_ROW ("a_pad",   p.nv73.a_pad = on (v)),
        TAVI_ROW ("a_phase", p.nv73.a_phase = on (v)),
        TAVI_ROW ("a_hf",    p.nv73.a_hf = v),
        TAVI_ROW ("a_mff",   p.nv73.a_mff = truncated (v)),
        TAVI_ROW ("a_mf",    p.nv73.a_mf = v),
        TAVI_ROW ("a_lff",   p.nv73.a_lff = truncated (v)),
        TAVI_ROW ("a_lf",    p.nv73.a_lf = v),
        TAVI_ROW ("a_hpf",   p.nv73.a_hpf = truncated (v)),
        TAVI_ROW ("a_eql",   p.nv73.a_eql = on (v)),
        TAVI_ROW ("a_level", p.nv73.a_level = v),
        TAVI_ROW ("a_out",   p.nv73.a_out = v),
        TAVI_ROW ("a_mix",   p.mix = fraction (v)),
    };

    const FieldRow mq4Rows[] {
        TAVI_ROW ("q_sub",  p.mq4.q_sub = v),
        TAVI_ROW ("q_40",   p.mq4.q_40 = v),
        TAVI_ROW ("q_160",  p.mq4.q_160 = v),
        TAVI_ROW ("q_650",  p.mq4.q_650 = v),
        TAVI_ROW ("q_2k5",  p.mq4.q_2k5 = v),
        TAVI_ROW ("q_air",  p.mq4.q_air = v),
        TAVI_ROW ("q_airf", p.mq4.q_airf = truncated (v)),
        TAVI_ROW ("q_trim", p.mq4.q_trim = v),
        TAVI_ROW ("q_in",   p.mq4.q_in = on (v)),
        TAVI_ROW ("q_mix",  p.mix = fraction (v)),
    };

    const FieldRow fr4Rows[] {
        TAVI_ROW ("r_40",  p.fr4.r_40 = v),
        TAVI_ROW ("r_150", p.fr4.r_150 = v),
        TAVI_ROW ("r_1k8", p.fr4.r_1k8 = v),
        TAVI_ROW ("r_16k", p.fr4.r_16k = v),
        TAVI_ROW ("r_out", p.fr4.r_out = v),
        TAVI_ROW ("r_mix", p.mix = fraction (v)),   // shared with the RMS 160 group
    };

    const FieldRow mg4Rows[] {
        TAVI_ROW ("g_low",  p.mg4.g_low = v),
        TAVI_ROW ("g_mid",  p.mg4.g_mid = v),
        TAVI_ROW ("g_high", p.mg4.g_high = v),
        TAVI_ROW ("g_air",  p.mg4.g_air = v),
        TAVI_ROW ("g_lsh",  p.mg4.g_lsh = on (v)),
        TAVI_ROW ("g_msh",  p.mg4.g_msh = on (v)),
        TAVI_ROW ("g_hsh",  p.mg4.g_hsh = on (v)),
        TAVI_ROW ("g_ash",  p.mg4.g_ash = on (v)),
        TAVI_ROW ("g_cal",  p.mg4.g_cal = v),
        TAVI_ROW ("g_agg",  p.mg4.g_agg = v),
        TAVI_ROW ("g_tc",   p.mg4.g_tc = v),
        TAVI_ROW ("g_bl",   p.mg4.g_bl = v),
        TAVI_ROW ("g_in",   p.mg4.g_in = v),
        TAVI_ROW ("g_out",  p.mg4.g_out = v),
        TAVI_ROW ("g_trim", p.mg4.g_trim = v),
        TAVI_ROW ("g_mix",  p.mix = fraction (v)),
    };

    const FieldRow vs212Rows[] {
        TAVI_ROW ("p_model", p.vs212.p_model = on (v)),
        TAVI_ROW ("p_input", p.vs212.p_input = on (v)),
        TAVI_ROW ("p_mic",   p.vs212.p_mic = v),
        TAVI_ROW ("p_line",  p.vs212.p_line = v),
        TAVI_ROW ("p_pad",   p.vs212.p_pad = on (v)),
        TAVI_ROW ("p_phase", p.vs212.p_phase = on (v)),
        TAVI_ROW ("p_cut",   p.vs212.p_cut = on (v)),
        TAVI_ROW ("p_out",   p.vs212.p_out = v),
        TAVI_ROW ("p_mix",   p.mix = fraction (v)),
    };

    const FieldRow gb4kRows[] {
        TAVI_ROW ("b_thr",    p.gb4k.b_thr = v),
        TAVI_ROW ("b_makeup", p.gb4k.b_makeup = v),
        TAVI_ROW ("b_att",    p.gb4k.b_att = truncated (v)),
        TAVI_ROW ("b_rel",    p.gb4k.b_rel = truncated (v)),
        TAVI_ROW ("b_ratio",  p.gb4k.b_ratio = truncated (v)),
        TAVI_ROW ("b_scf",    p.gb4k.b_scf = v),
        TAVI_ROW ("b_head",   p.gb4k.b_head = truncated (v)),
        TAVI_ROW ("b_mix",    p.mix = fraction (v)),
    };

    const FieldRow tl17Rows[] {
        TAVI_ROW ("u_model", p.tl17.u_model = truncated (v)),
        TAVI_ROW ("u_in",    p.tl17.u_in = v),
        TAVI_ROW ("u_out",   p.tl17.u_out = v),
        TAVI_ROW ("u_att",   p.tl17.u_att = v),
        TAVI_ROW ("u_rel",   p.tl17.u_rel = v),
        TAVI_ROW ("u_pos",   p.tl17.u_pos = truncated (v)),
        TAVI_ROW ("u_head",  p.tl17.u_head = (float) truncated (v) * 4.0f + 4.0f),
        TAVI_ROW ("u_link",  p.tl17.u_link = on (v)),
        TAVI_ROW ("u_bal",   p.tl17.u_bal = v),
        TAVI_ROW ("u_mix",   p.mix = fraction (v)),
        TAVI_ROW ("u_vern",  p.tl17.u_vern = on (v)),
    };

    const FieldRow tp610Rows[] {
        TAVI_ROW ("z_model", p.tp610.z_model = on (v)),   // first: the rows below depend on it
        TAVI_ROW ("z_input", p.tp610.z_input = truncatedIn (v, 0, 2)),
        TAVI_ROW ("z_pad",   p.tp610.z_pad = on (v)),
        TAVI_ROW ("z_gaina", if (! p.tp610.z_model) p.tp610.gainStep = truncated (v)),
        TAVI_ROW ("z_gainb", if (p.tp610.z_model) p.tp610.gainStep = truncated (v)),
        TAVI_ROW ("z_phase", p.tp610.z_phase = on (v)),
        TAVI_ROW ("z_loa",   p.tp610.z_loa = truncated (v)),
        TAVI_ROW ("z_hia",   p.tp610.z_hia = truncated (v)),
        TAVI_ROW ("z_lof",   p.tp610.z_lof = tp610FrequencyIndex (v)),
        TAVI_ROW ("z_lo",    p.tp610.z_lo = truncated (v)),
        TAVI_ROW ("z_hif",   p.tp610.z_hif = tp610FrequencyIndex (v)),
        TAVI_ROW ("z_hi",    p.tp610.z_hi = truncated (v)),
        TAVI_ROW ("z_la",    if (! p.tp610.z_model) p.tp610.trim = v),
        TAVI_ROW ("z_lb",    if (p.tp610.z_model) p.tp610.trim = v),
        TAVI_ROW ("z_out",   p.tp610.z_out = v),
        TAVI_ROW ("z_mix",   p.mix = fraction (v)),
    };

    const FieldRow cs4kRows[] {
        TAVI_ROW ("j_in",    p.cs4k.j_in = v),
        TAVI_ROW ("j_phase", p.cs4k.j_phase = on (v)),
        TAVI_ROW ("j_mix",   p.mix = fraction (v)),
    };

    // The SX-1 has no mix; "w_srange" must stay the first row (see fillKindRows).
    const FieldRow sx1Rows[] {
        TAVI_ROW ("w_srange", p.sx1.w_srange = on (v)),
        TAVI_ROW ("w_lvln",   p.sx1.w_lvln = v),
        TAVI_ROW ("w_lvls",   p.sx1.w_lvls = v),
        TAVI_ROW ("w_solon",  p.sx1.w_solon = on (v)),
        TAVI_ROW ("w_solos",  p.sx1.w_solos = on (v)),
        TAVI_ROW ("w_window", p.sx1.w_window = v),
        TAVI_ROW ("w_xfade",  p.sx1.w_xfade = v),
        TAVI_ROW ("w_bright", p.sx1.w_bright = v),
        TAVI_ROW ("w_loud",   p.sx1.w_loud = v),
        TAVI_ROW ("w_noise",  p.sx1.w_noise = v),
        TAVI_ROW ("w_smax",   p.sx1.w_smax = v),
        TAVI_ROW ("w_smin",   p.sx1.w_smin = v),
    };

    const FieldRow dl88Rows[] {
        TAVI_ROW ("y_in",     p.dl88.y_in = v),
        TAVI_ROW ("y_out",    p.dl88.y_out = v),
        TAVI_ROW ("y_ir",     p.dl88.y_ir = nearestEven (v)),
        TAVI_ROW ("y_blend",  p.dl88.y_blend = fraction (v)),
        TAVI_ROW ("y_harm",   p.dl88.y_harm = fraction (v)),
        TAVI_ROW ("y_lf",     p.dl88.y_lf = v),
        TAVI_ROW ("y_hf",     p.dl88.y_hf = v),
        TAVI_ROW ("y_sat",    p.dl88.y_sat = on (v)),
        TAVI_ROW ("y_dirt",   p.dl88.y_dirt = on (v)),
        TAVI_ROW ("y_dirtlv", p.dl88.y_dirtlv = fraction (v)),
        TAVI_ROW ("y_deg",    p.dl88.y_deg = on (v)),
        TAVI_ROW ("y_lim",    p.dl88.y_lim = on (v)),
        TAVI_ROW ("y_hum",    p.dl88.y_hum = on (v)),
        TAVI_ROW ("y_humv",   p.dl88.y_humv = v),
        TAVI_ROW ("y_hiss",   p.dl88.y_hiss = on (v)),
        TAVI_ROW ("y_hissv",  p.dl88.y_hissv = v),
        TAVI_ROW ("y_mono",   p.dl88.y_mono = on (v)),
        TAVI_ROW ("y_mix",    p.mix = fraction (v)),
    };

    const FieldRow hx69Rows[] {
        TAVI_ROW ("h_input",   p.hx69.h_input = truncatedIn (v, 0, 1)),
        TAVI_ROW ("h_gain",    p.hx69.h_gain = truncatedIn (v, 0, 5)),
        TAVI_ROW ("h_pad",     p.hx69.h_pad = on (v)),
        TAVI_ROW ("h_phase",   p.hx69.h_phase = on (v)),
        TAVI_ROW ("h_eq",      p.hx69.h_eq = on (v)),
        TAVI_ROW ("h_hi",      p.hx69.h_hi = truncatedIn (v, 0, 7)),
        TAVI_ROW ("h_midf",    p.hx69.h_midf = truncatedIn (v, 0, 7)),
        TAVI_ROW ("h_mid",     p.hx69.h_mid = v),
        TAVI_ROW ("h_midtype", p.hx69.h_midtype = on (v)),
        TAVI_ROW ("h_bass",    p.hx69.h_bass = truncatedIn (v, 0, 9)),
        TAVI_ROW ("h_bassg",   p.hx69.h_bassg = v),
        TAVI_ROW ("h_level",   p.hx69.h_level = v),
        TAVI_ROW ("h_mix",     p.mix = fraction (v)),
    };

    const FieldRow ax102Rows[] {
        TAVI_ROW ("l_path",     p.ax102.l_path = truncatedIn (v, 0, 3)),
        TAVI_ROW ("l_ips",      p.ax102.l_ips = truncatedIn (v, 0, 3)),
        TAVI_ROW ("l_tape",     p.ax102.l_tape = truncatedIn (v, 0, 3)),
        TAVI_ROW ("l_cal",      p.ax102.l_cal = truncatedIn (v, 0, 3)),
        TAVI_ROW ("l_width",    p.ax102.l_width = truncatedIn (v, 0, 2)),
        TAVI_ROW ("l_emph",     p.ax102.l_emph = on (v)),
        TAVI_ROW ("l_autogain", p.ax102.l_autogain = on (v)),
        TAVI_ROW ("l_rec",      p.ax102.l_rec = v),
        TAVI_ROW ("l_repro",    p.ax102.l_repro = v),
        TAVI_ROW ("l_xtalk",    p.ax102.l_xtalk = on (v)),
        TAVI_ROW ("l_wf",       p.ax102.l_wf = on (v)),
        TAVI_ROW ("l_hiss",     p.ax102.l_hiss = on (v)),
        TAVI_ROW ("l_xfmr",     p.ax102.l_xfmr = on (v)),
        TAVI_ROW ("l_mix",      p.mix = fraction (v)),
    };

    const FieldRow ox15Rows[] {
        TAVI_ROW ("ox_in",   p.ox15.ox_in = v),
        TAVI_ROW ("ox_out",  p.ox15.ox_out = v),
        TAVI_ROW ("ox_path", p.ox15.ox_path = on (v)),
        TAVI_ROW ("ox_ips",  p.ox15.ox_ips = on (v)),
        TAVI_ROW ("ox_eq",   p.ox15.ox_eq = on (v)),
        TAVI_ROW ("ox_nr",   p.ox15.ox_nr = on (v)),
        TAVI_ROW ("ox_mix",  p.mix = fraction (v)),
    };

    const FieldRow cl13Rows[] {
        TAVI_ROW ("cl_in",   p.cl13.cl_in = v),
        TAVI_ROW ("cl_ceil", p.cl13.cl_ceil = v),
        TAVI_ROW ("cl_out",  p.cl13.cl_out = v),
        TAVI_ROW ("cl_mode", p.cl13.cl_mode = on (v)),
        TAVI_ROW ("cl_lift", p.cl13.cl_lift = fraction (v)),
        TAVI_ROW ("cl_os",   p.cl13.cl_os = on (v)),
        TAVI_ROW ("cl_mix",  p.mix = fraction (v)),
    };

    const FieldRow pq1aRows[] {
        TAVI_ROW ("pq_lfb",  p.pq1a.pq_lfb = v),
        TAVI_ROW ("pq_lfa",  p.pq1a.pq_lfa = v),
        TAVI_ROW ("pq_lff",  p.pq1a.pq_lff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("pq_hfb",  p.pq1a.pq_hfb = v),
        TAVI_ROW ("pq_hfq",  p.pq1a.pq_hfq = v),
        TAVI_ROW ("pq_hff",  p.pq1a.pq_hff = truncatedIn (v, 0, 6)),
        TAVI_ROW ("pq_hfa",  p.pq1a.pq_hfa = v),
        TAVI_ROW ("pq_hfaf", p.pq1a.pq_hfaf = truncatedIn (v, 0, 2)),
        TAVI_ROW ("pq_in",   p.pq1a.pq_in = on (v)),
        TAVI_ROW ("pq_mix",  p.mix = fraction (v)),
    };

    const FieldRow tb252Rows[] {
        TAVI_ROW ("tb_50",  p.tb252.tb_50 = v),
        TAVI_ROW ("tb_130", p.tb252.tb_130 = v),
        TAVI_ROW ("tb_320", p.tb252.tb_320 = v),
        TAVI_ROW ("tb_800", p.tb252.tb_800 = v),
        TAVI_ROW ("tb_2k",  p.tb252.tb_2k = v),
        TAVI_ROW ("tb_5k",  p.tb252.tb_5k = v),
        TAVI_ROW ("tb_12k", p.tb252.tb_12k = v),
        TAVI_ROW ("tb_mix", p.mix = fraction (v)),
    };

    const FieldRow ar4Rows[] {
        TAVI_ROW ("ar_lf",    p.ar4.ar_lf = v),
        TAVI_ROW ("ar_lmf",   p.ar4.ar_lmf = v),
        TAVI_ROW ("ar_hmf",   p.ar4.ar_hmf = v),
        TAVI_ROW ("ar_hf",    p.ar4.ar_hf = v),
        TAVI_ROW ("ar_lff",   p.ar4.ar_lff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("ar_lmff",  p.ar4.ar_lmff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("ar_hmff",  p.ar4.ar_hmff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("ar_hff",   p.ar4.ar_hff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("ar_hp25",  p.ar4.ar_hp25 = on (v)),
        TAVI_ROW ("ar_hp50",  p.ar4.ar_hp50 = on (v)),
        TAVI_ROW ("ar_hp100", p.ar4.ar_hp100 = on (v)),
        TAVI_ROW ("ar_lp15",  p.ar4.ar_lp15 = on (v)),
        TAVI_ROW ("ar_lp12",  p.ar4.ar_lp12 = on (v)),
        TAVI_ROW ("ar_lp9",   p.ar4.ar_lp9 = on (v)),
        TAVI_ROW ("ar_out",   p.ar4.ar_out = v),
        TAVI_ROW ("ar_phase", p.ar4.ar_phase = on (v)),
        TAVI_ROW ("ar_in",    p.ar4.ar_in = on (v)),
        TAVI_ROW ("ar_mix",   p.mix = fraction (v)),
    };

    // The MM-1 takes its parallel mix in its sub-block, as the plain percentage.
    const FieldRow mm1Rows[] {
        TAVI_ROW ("mm_style",  p.mm1.mm_style = truncatedIn (v, 0, 4)),
        TAVI_ROW ("mm_amount", p.mm1.mm_amount = v),
        TAVI_ROW ("mm_mix",    p.mm1.mm_mix = v),
        TAVI_ROW ("mm_lgain",  p.mm1.mm_lgain = v),
        TAVI_ROW ("mm_trim",   p.mm1.mm_trim = v),
        TAVI_ROW ("mm_lift",   p.mm1.mm_lift = fraction (v)),
    };

    const FieldRow rm1Rows[] {
        TAVI_ROW ("rm_src",   p.rm1.rm_src = truncatedIn (v, 0, 1)),
        TAVI_ROW ("rm_lc",    p.rm1.rm_lc = truncatedIn (v, 0, 2)),
        TAVI_ROW ("rm_phase", p.rm1.rm_phase = on (v)),
        TAVI_ROW ("rm_pad",   p.rm1.rm_pad = on (v)),
        TAVI_ROW ("rm_in",    p.rm1.rm_in = v),
        TAVI_ROW ("rm_gain",  p.rm1.rm_gain = truncatedIn (v, 0, 4)),
        TAVI_ROW ("rm_xfmr",  p.rm1.rm_xfmr = on (v)),
        TAVI_ROW ("rm_out",   p.rm1.rm_out = v),
        TAVI_ROW ("rm_mix",   p.mix = fraction (v)),
    };

    const FieldRow te2Rows[] {
        TAVI_ROW ("te_lfb",  p.te2.te_lfb = v),
        TAVI_ROW ("te_lfa",  p.te2.te_lfa = v),
        TAVI_ROW ("te_lff",  p.te2.te_lff = truncatedIn (v, 0, 3)),
        TAVI_ROW ("te_hfq",  p.te2.te_hfq = v),
        TAVI_ROW ("te_hfb",  p.te2.te_hfb = v),
        TAVI_ROW ("te_hff",  p.te2.te_hff = truncatedIn (v, 0, 9)),
        TAVI_ROW ("te_hfa",  p.te2.te_hfa = v),
        TAVI_ROW ("te_hfaf", p.te2.te_hfaf = truncatedIn (v, 0, 2)),
        TAVI_ROW ("te_pout", p.te2.te_pout = v),
        TAVI_ROW ("te_pin",  p.te2.te_pin = on (v)),
        TAVI_ROW ("te_mlp",  p.te2.te_mlp = v),
        TAVI_ROW ("te_mlf",  p.te2.te_mlf = truncatedIn (v, 0, 4)),
        TAVI_ROW ("te_mdip", p.te2.te_mdip = v),
        TAVI_ROW ("te_mmf",  p.te2.te_mmf = truncatedIn (v, 0, 10)),
        TAVI_ROW ("te_mhp",  p.te2.te_mhp = v),
        TAVI_ROW ("te_mhf",  p.te2.te_mhf = truncatedIn (v, 0, 4)),
        TAVI_ROW ("te_mout", p.te2.te_mout = v),
        TAVI_ROW ("te_min",  p.te2.te_min = on (v)),
        TAVI_ROW ("te_mix",  p.mix = fraction (v)),
    };

    const FieldRow ds1Rows[] {
        TAVI_ROW ("ds_thr",    p.ds1.ds_thr = v),
        TAVI_ROW ("ds_range",  p.ds1.ds_range = v),
        TAVI_ROW ("ds_mode",   p.ds1.ds_mode = on (v)),
        TAVI_ROW ("ds_band",   p.ds1.ds_band = on (v)),
        TAVI_ROW ("ds_hp",     p.ds1.ds_hp = v),
        TAVI_ROW ("ds_lp",     p.ds1.ds_lp = v),
        TAVI_ROW ("ds_link",   p.ds1.ds_link = fraction (v)),
        TAVI_ROW ("ds_look",   p.ds1.ds_look = v),
        TAVI_ROW ("ds_lookon", p.ds1.ds_lookon = on (v)),
        TAVI_ROW ("ds_in",     p.ds1.ds_in = v),
        TAVI_ROW ("ds_out",    p.ds1.ds_out = v),
        TAVI_ROW ("ds_mix",    p.mix = fraction (v)),
    };

    /** A CX-3 mode choice ("Normal", "Solo", "Mute", "Diff") as one flag per mode. */
    void setCx3Mode (Cx3Params& c, int part, float v) noexcept
    {
        const int mode = truncatedIn (v, 0, 3);
        c.solo[part] = mode == 1;
        c.mute[part] = mode == 2;
        c.diff[part] = mode == 3;
    }

    const FieldRow cx3Rows[] {
        TAVI_ROW ("cx_amb",    p.cx3.cx_amb = v),
        TAVI_ROW ("cx_voice",  p.cx3.cx_voice = v),
        TAVI_ROW ("cx_rev",    p.cx3.cx_rev = v),
        TAVI_ROW ("cx_ambm",   setCx3Mode (p.cx3, 0, v)),
        TAVI_ROW ("cx_voicem", setCx3Mode (p.cx3, 1, v)),
        TAVI_ROW ("cx_revm",   setCx3Mode (p.cx3, 2, v)),
        TAVI_ROW ("cx_stereo", p.cx3.cx_stereo = on (v)),
        TAVI_ROW ("cx_out",    p.cx3.cx_out = v),
        TAVI_ROW ("cx_mix",    p.mix = fraction (v)),
    };

#define TAVI_PX5_BANK(prefix, bank) \
        TAVI_ROW (prefix "lfb",  p.px5.bank.lfb = v), \
        TAVI_ROW (prefix "lfa",  p.px5.bank.lfa = v), \
        TAVI_ROW (prefix "lff",  p.px5.bank.lff = truncatedIn (v, 0, 2)), \
        TAVI_ROW (prefix "hfb",  p.px5.bank.hfb = v), \
        TAVI_ROW (prefix "hfq",  p.px5.bank.hfq = v), \
        TAVI_ROW (prefix "hff",  p.px5.bank.hff = truncatedIn (v, 0, 6)), \
        TAVI_ROW (prefix "hfa",  p.px5.bank.hfa = v), \
        TAVI_ROW (prefix "hfaf", p.px5.bank.hfaf = truncatedIn (v, 0, 2)), \
        TAVI_ROW (prefix "pad",  p.px5.bank.pad = v)

    const FieldRow px5Rows[] {
        TAVI_PX5_BANK ("px_", main),
        TAVI_PX5_BANK ("px_m", mid),
        TAVI_PX5_BANK ("px_s", side),
        TAVI_ROW ("px_ms",     p.px5.px_ms = truncatedIn (v, 0, 2)),
        TAVI_ROW ("px_analog", p.px5.px_analog = on (v)),
        TAVI_ROW ("px_in",     p.px5.px_in = on (v)),
        TAVI_ROW ("px_mix",    p.mix = fraction (v)),
    };

#undef TAVI_PX5_BANK

    const FieldRow bt2Rows[] {
        TAVI_ROW ("bt_beauty", p.bt2.bt_beauty = fraction (v)),
        TAVI_ROW ("bt_beast",  p.bt2.bt_beast = fraction (v)),
        TAVI_ROW ("bt_type",   p.bt2.bt_type = truncatedIn (v, 0, 1)),
        TAVI_ROW ("bt_pre",    p.bt2.bt_pre = v),
        TAVI_ROW ("bt_post",   p.bt2.bt_post = v),
        TAVI_ROW ("bt_relief", p.bt2.bt_relief = fraction (v)),
        TAVI_ROW ("bt_sens",   p.bt2.bt_sens = v),
        TAVI_ROW ("bt_xfmr",   p.bt2.bt_xfmr = on (v)),
        TAVI_ROW ("bt_out",    p.bt2.bt_out = v),
        TAVI_ROW ("bt_mix",    p.mix = fraction (v)),
    };

    const FieldRow hg2Rows[] {
        TAVI_ROW ("hg_pent",  p.hg2.hg_pent = v),
        TAVI_ROW ("hg_tri",   p.hg2.hg_tri = v),
        TAVI_ROW ("hg_satin", p.hg2.hg_satin = on (v)),
        TAVI_ROW ("hg_sat",   p.hg2.hg_sat = v),
        TAVI_ROW ("hg_satf",  p.hg2.hg_satf = truncatedIn (v, 0, 2)),
        TAVI_ROW ("hg_alt",   p.hg2.hg_alt = on (v)),
        TAVI_ROW ("hg_airin", p.hg2.hg_airin = on (v)),
        TAVI_ROW ("hg_air",   p.hg2.hg_air = v),
        TAVI_ROW ("hg_cal",   p.hg2.hg_cal = truncatedIn (v, 0, 2)),
        TAVI_ROW ("hg_dens",  p.hg2.hg_dens = v),
        TAVI_ROW ("hg_in",    p.hg2.hg_in = v),
        TAVI_ROW ("hg_out",   p.hg2.hg_out = v),
        TAVI_ROW ("hg_mix",   p.mix = fraction (v)),
    };

    const FieldRow cm5511Rows[] {
        TAVI_ROW ("cm_inp",   p.cm5511.cm_inp = truncatedIn (v, 0, 4)),
        TAVI_ROW ("cm_thr",   p.cm5511.cm_thr = truncatedIn (v, 0, 11)),
        TAVI_ROW ("cm_att",   p.cm5511.cm_att = truncatedIn (v, 0, 4)),
        TAVI_ROW ("cm_rel",   p.cm5511.cm_rel = truncatedIn (v, 0, 4)),
        TAVI_ROW ("cm_ratio", p.cm5511.cm_ratio = truncatedIn (v, 0, 4)),
        TAVI_ROW ("cm_out",   p.cm5511.cm_out = truncatedIn (v, 0, 23)),
        TAVI_ROW ("cm_scf",   p.cm5511.cm_scf = truncatedIn (v, 0, 2)),
        TAVI_ROW ("cm_link",  p.cm5511.cm_link = on (v)),
        TAVI_ROW ("cm_ms",    p.cm5511.cm_ms = on (v)),
        TAVI_ROW ("cm_fold",  p.cm5511.cm_fold = v >= 20.0f ? v : 0.0f),
        TAVI_ROW ("cm_gain",  p.cm5511.cm_gain = v),
        TAVI_ROW ("cm_sat",   p.cm5511.cm_sat = on (v)),
        TAVI_ROW ("cm_shape", p.cm5511.cm_shape = v),
        TAVI_ROW ("cm_head",  p.cm5511.cm_head = truncatedIn (v, 0, 6)),
        TAVI_ROW ("cm_mix",   p.mix = fraction (v)),
    };

#undef TAVI_ROW

    struct RowSpan
    {
        const FieldRow* rows = nullptr;
        int count = 0;
    };

    template <std::size_t N>
    constexpr RowSpan span (const FieldRow (&rows)[N]) { return { rows, (int) N }; }

    /** The sub-block rows of each kind; kinds 0, 2 and 3 and the plain compressors
        (1, 4, 5, 6) have none. */
    RowSpan kindRows (int kind) noexcept
    {
        switch (kind)
        {
            case 7:  return span (rms160Rows);
            case 8:  return span (opto2aRows);
            case 9:  return span (fet76Rows);
            case 10: return span (tube1bRows);
            case 11: return span (dualCompRows);
            case 12: return span (stardriftRows);
            case 13: return span (vodiduRows);
            case 14: return span (fc670Rows);
            case 15: return span (xc8Rows);
            case 16: return span (sk1Rows);
            case 17: return span (nv73Rows);
            case 18: return span (mq4Rows);
            case 19: return span (fr4Rows);
            case 20: return span (mg4Rows);
            case 21: return span (vs212Rows);
            case 22: return span (gb4kRows);
            case 23: return span (tl17Rows);
            case 24: return span (tp610Rows);
            case 25: return span (cs4kRows);
            case 26: return span (sx1Rows);
            case 27: return span (dl88Rows);
            case 28: return span (hx69Rows);
            case 29: return span (ax102Rows);
            case 30: return span (ox15Rows);
            case 31: return span (cl13Rows);
            case 32: return span (pq1aRows);
            case 33: return span (tb252Rows);
            case 34: return span (ar4Rows);
            case 35: return span (mm1Rows);
            case 36: return span (rm1Rows);
            case 37: return span (te2Rows);
            case 38: return span (ds1Rows);
            case 39: return span (cx3Rows);
            case 40: return span (px5Rows);
            case 41: return span (bt2Rows);
            case 42: return span (hg2Rows);
            case 43: return span (cm5511Rows);
            default: return {};
        }
    }

    constexpr int maxRowsPerKind = 32;
    constexpr int compressorSlot = 0;   // row set 0 is the compressor block; 1 + kind for the kinds

    /** Where each row's parameter sits in bayParamSuffixes, found once per process so that
        the block fill never compares a name. */
    struct RowIndexes
    {
        std::int16_t index[1 + moduleKindCount][maxRowsPerKind];

        RowIndexes() noexcept
        {
            for (auto& set : index)
                for (auto& i : set)
                    i = -1;

            resolve (compressorSlot, span (compressorRows));
            for (int kind = 0; kind < moduleKindCount; ++kind)
                resolve (1 + kind, kindRows (kind));
        }

        void resolve (int set, RowSpan rows) noexcept
        {
            for (int r = 0; r < rows.count && r < maxRowsPerKind; ++r)
                index[set][r] = (std::int16_t) bayParamSuffixIndex (rows.rows[r].suffix);
        }
    };

    const RowIndexes& rowIndexes() noexcept
    {
        static const RowIndexes indexes;
        return indexes;
    }

    void applyRows (RackSlotParams& p, int set, RowSpan rows, const BayParamValues& bay) noexcept
    {
        const auto* indexes = rowIndexes().index[set];
        for (int r = 0; r < rows.count; ++r)
            if (const auto* value = bay.at (indexes[r]))
                rows.rows[r].set (p, value->load (std::memory_order_relaxed));
    }

    /** Kinds whose engine takes no common mix: the XC-8 (two mixes of its own), the SK-1
        and SX-1 (none) and the MM-1 (its parallel mix in the sub-block). */
    bool runsFullyWet (int kind) noexcept
    {
        return kind == 15 || kind == 16 || kind == 26 || kind == 35;
    }

    void fillKindRows (RackSlotParams& p, int kind, const BayParamValues& bay) noexcept
    {
        const auto rows = kindRows (kind);
        if (rows.count == 0)
            return;

        // Without the SX-1's range switch the whole SX-1 group is taken as absent.
        if (kind == 26 && bay.at (rowIndexes().index[1 + kind][0]) == nullptr)
            return;

        applyRows (p, 1 + kind, rows, bay);
    }
}

static_assert (sizeof (rms160Rows) / sizeof (FieldRow) <= maxRowsPerKind);
static_assert (sizeof (px5Rows) / sizeof (FieldRow) <= maxRowsPerKind);

RackSlotParams& defaultSlotParams (RackSlotParams& params) noexcept
{
    params = RackSlotParams {};
    return params;
}

Nv73Params& defaultNv73Params (Nv73Params& p) noexcept       { return p = Nv73Params {}; }
Mq4Params& defaultMq4Params (Mq4Params& p) noexcept          { return p = Mq4Params {}; }
Fr4Params& defaultFr4Params (Fr4Params& p) noexcept          { return p = Fr4Params {}; }
Gb4kParams& defaultGb4kParams (Gb4kParams& p) noexcept       { return p = Gb4kParams {}; }
Cs4kParams& defaultCs4kParams (Cs4kParams& p) noexcept       { return p = Cs4kParams {}; }
Hx69Params& defaultHx69Params (Hx69Params& p) noexcept       { return p = Hx69Params {}; }
Ax102Params& defaultAx102Params (Ax102Params& p) noexcept    { return p = Ax102Params {}; }
Cl13Params& defaultCl13Params (Cl13Params& p) noexcept       { return p = Cl13Params {}; }
Pq1aParams& defaultPq1aParams (Pq1aParams& p) noexcept       { return p = Pq1aParams {}; }
Ar4Params& defaultAr4Params (Ar4Params& p) noexcept          { return p = Ar4Params {}; }
Rm1Params& defaultRm1Params (Rm1Params& p) noexcept          { return p = Rm1Params {}; }
Te2Params& defaultTe2Params (Te2Params& p) noexcept          { return p = Te2Params {}; }
Px5Bank& defaultPx5Params (Px5Bank& p) noexcept              { return p = Px5Bank {}; }
Bt2Params& defaultBt2Params (Bt2Params& p) noexcept          { return p = Bt2Params {}; }
Hg2Params& defaultHg2Params (Hg2Params& p) noexcept          { return p = Hg2Params {}; }
Cm5511Params& defaultCm5511Params (Cm5511Params& p) noexcept { return p = Cm5511Params {}; }

void fillSlotParams (RackSlotParams& params, int kind, const BayParamValues& bay, bool rackZeroDelay) noexcept
{
    defaultSlotParams (params);
    applyRows (params, compressorSlot, span (compressorRows), bay);
    params.engineType = moduleKindToDspType (kind);
    params.zeroLatency = rackZeroDelay;

    fillKindRows (params, kind, bay);

    if (runsFullyWet (kind))
        params.mix = 1.0f;
}

Sx1Params& readSx1Params (const BayParamValues& bay, Sx1Params& out) noexcept
{
    RackSlotParams p;
    fillKindRows (p, 26, bay);
    out = p.sx1;
    return out;
}

#include "dsp/rack/RackSlotParams.h"
#include "parameters/LayoutHost.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace
{
    /** One bay's parameter values, starting at the layout's defaults, that the fill reads
        exactly as it reads the processor's cached values. */
    struct FakeBay
    {
        std::array<std::atomic<float>, bayParamSuffixCount> storage;
        BayParamValues view;

        FakeBay()
        {
            auto& host = layoutTest::LayoutHost::forEdition (1);
            for (int i = 0; i < bayParamSuffixCount; ++i)
            {
                auto* p = host.byId (bayParamId (0, bayParamSuffixes[i]));
                storage[(size_t) i].store (p != nullptr ? layoutTest::plainDefault (*p) : 0.0f);
                view.values[(size_t) i] = p != nullptr ? &storage[(size_t) i] : nullptr;
            }
        }

        void set (const char* suffix, float v)
        {
            const int i = bayParamSuffixIndex (suffix);
            ASSERT_GE (i, 0) << suffix;
            storage[(size_t) i].store (v);
        }

        void remove (const char* suffix) { view.values[(size_t) bayParamSuffixIndex (suffix)] = nullptr; }

        RackSlotParams fill (int kind, bool rackZero = false) const
        {
            RackSlotParams p;
            fillSlotParams (p, kind, view, rackZero);
            return p;
        }
    };

    using Field = std::function<double (const RackSlotParams&)>;
#define FIELD(member) Field ([] (const RackSlotParams& p) { return (double) p.member; })

    struct Row
    {
        int kind;
        const char* suffix;
        float value;
        Field field;
        double expect;
        const char* name;
    };
#define ROW(kind, suffix, value, member, expect) Row { kind, suffix, value, FIELD (member), expect, #member }

    // Every field of every sub-block, each set away from its default; the rows that test a
    // remap, a scaling or a clamp come with a second value at the edge.
    const Row rows[] {
        // Compressor block (kinds 1, 4, 5, 6)
        ROW (1, "c_thr", -33.0f, threshold, -33.0),
        ROW (4, "c_ratio", 7.5f, ratio, 7.5),
        ROW (5, "c_att", 0.4f, attack, 0.4),
        ROW (6, "c_rel", 900.0f, release, 900.0),
        ROW (1, "c_knee", 12.0f, knee, 12.0),
        ROW (1, "c_makeup", 4.5f, makeup, 4.5),
        ROW (1, "c_mix", 30.0f, mix, 0.3),
        ROW (6, "c_mix", 0.0f, mix, 0.0),
        // 7 RMS 160
        ROW (7, "r_thr", -40.0f, threshold, -40.0),
        ROW (7, "r_gain", 6.0f, makeup, 6.0),
        ROW (7, "r_comp", 0.5f, rms160.compAmount, 0.74948),
        ROW (7, "r_comp", 1.7f, rms160.compAmount, 1.0),
        ROW (7, "r_comp", -0.2f, rms160.compAmount, 0.00007),
        ROW (7, "r_mix", 30.0f, mix, 0.3),
        ROW (7, "r_sc", 1.0f, rms160.r_sc, 1.0),
        // 8 Opto 2A
        ROW (8, "o_model", 4.9f, opto2a.o_model, 4.0),
        ROW (8, "o_pr", 61.0f, opto2a.o_pr, 61.0),
        ROW (8, "o_gain", 12.0f, opto2a.o_gain, 12.0),
        ROW (8, "o_lim", 1.0f, opto2a.o_lim, 1.0),
        ROW (8, "o_emph", 33.0f, opto2a.o_emph, 33.0),
        ROW (8, "o_mix", 55.0f, mix, 0.55),
        // 9 FET 76
        ROW (9, "f_model", 5.0f, fet76.f_model, 5.0),
        ROW (9, "f_in", 0.9f, fet76.f_in, 0.9),
        ROW (9, "f_out", 0.1f, fet76.f_out, 0.1),
        ROW (9, "f_att", 1.5f, fet76.f_att, 1.5),
        ROW (9, "f_rel", 6.5f, fet76.f_rel, 6.5),
        ROW (9, "f_ratio", 3.0f, fet76.f_ratio, 3.0),
        ROW (9, "f_head", 6.0f, fet76.f_head, 28.0),
        ROW (9, "f_head", 0.0f, fet76.f_head, 4.0),
        ROW (9, "f_sc", 1.0f, fet76.f_sc, 1.0),
        ROW (9, "f_mix", 10.0f, mix, 0.1),
        // 10 Tube 1B
        ROW (10, "t_thr", 0.7f, tube1b.t_thr, 0.7),
        ROW (10, "t_ratio", 0.2f, tube1b.t_ratio, 0.2),
        ROW (10, "t_att", 0.9f, tube1b.t_att, 0.9),
        ROW (10, "t_rel", 0.1f, tube1b.t_rel, 0.1),
        ROW (10, "t_gain", 0.8f, tube1b.t_gain, 0.8),
        ROW (10, "t_mode", 1.0f, tube1b.t_mode, 1.0),
        ROW (10, "t_lc", 2.0f, tube1b.t_lc, 2.0),
        ROW (10, "t_mix", 75.0f, mix, 0.75),
        // 11 Dual Comp
        ROW (11, "d_in1", 0.2f, dualComp.d_in1, 0.2),
        ROW (11, "d_in2", 0.8f, dualComp.d_in2, 0.8),
        ROW (11, "d_out1", 0.3f, dualComp.d_out1, 0.3),
        ROW (11, "d_out2", 0.7f, dualComp.d_out2, 0.7),
        ROW (11, "d_att1", 2.0f, dualComp.d_att1, 2.0),
        ROW (11, "d_att2", 9.0f, dualComp.d_att2, 9.0),
        ROW (11, "d_rel1", 1.5f, dualComp.d_rel1, 1.5),
        ROW (11, "d_rel2", 10.5f, dualComp.d_rel2, 10.5),
        ROW (11, "d_mode1", 3.0f, dualComp.d_mode1, 3.0),
        ROW (11, "d_mode2", 0.0f, dualComp.d_mode2, 0.0),
        ROW (11, "d_sc1", 5.0f, dualComp.d_sc1, 5.0),
        ROW (11, "d_sc2", 2.0f, dualComp.d_sc2, 2.0),
        ROW (11, "d_link", 0.0f, dualComp.d_link, 0.0),
        ROW (11, "d_ms", 1.0f, dualComp.d_ms, 1.0),
        ROW (11, "d_analog", 0.0f, dualComp.d_analog, 0.0),
        ROW (11, "d_auto", 1.0f, dualComp.d_auto, 1.0),
        ROW (11, "d_width", 150.0f, dualComp.d_width, 1.5),
        ROW (11, "d_mix", 40.0f, mix, 0.4),
        // 12 STARDRIFT
        ROW (12, "e_in", 8.0f, stardrift.e_in, 8.0),
        ROW (12, "e_att", 2.0f, stardrift.e_att, 2.0),
        ROW (12, "e_rel", 9.0f, stardrift.e_rel, 9.0),
        ROW (12, "e_out", 3.0f, stardrift.e_out, 3.0),
        ROW (12, "e_ratio", 7.0f, stardrift.e_ratio, 7.0),
        ROW (12, "e_dist", 2.0f, stardrift.e_dist, 2.0),
        ROW (12, "e_head", 6.0f, stardrift.e_head, 6.0),
        ROW (12, "e_dethp", 1.0f, stardrift.e_dethp, 1.0),
        ROW (12, "e_emp", 1.0f, stardrift.e_emp, 1.0),
        ROW (12, "e_link", 1.0f, stardrift.e_link, 1.0),
        ROW (12, "e_ahp", 1.0f, stardrift.e_ahp, 1.0),
        ROW (12, "e_mix", 65.0f, mix, 0.65),
        // 13 VODIDU
        ROW (13, "v_in", 3.0f, vodidu.v_in, 3.0),
        ROW (13, "v_out", 15.0f, vodidu.v_out, 15.0),
        ROW (13, "v_rec", 1.0f, vodidu.v_rec, 1.0),
        ROW (13, "v_thd", -6.0f, vodidu.v_thd, -6.0),
        ROW (13, "v_min", 4.0f, vodidu.v_min, 4.0),
        ROW (13, "v_mout", -3.0f, vodidu.v_mout, -3.0),
        ROW (13, "v_sc", 0.4f, vodidu.v_sc, 0.4),
        ROW (13, "v_mode", 3.0f, vodidu.v_mode, 3.0),
        ROW (13, "v_drive", 0.0f, vodidu.v_drive, 0.0),
        ROW (13, "v_mix", 20.0f, mix, 0.2),
        // 14 FC-670
        ROW (14, "k_model", 2.0f, fc670.k_model, 2.0),
        ROW (14, "k_tc", 5.0f, fc670.k_tc, 5.0),
        ROW (14, "k_in", 0.3f, fc670.k_in, 0.3),
        ROW (14, "k_thr", 0.9f, fc670.k_thr, 0.9),
        ROW (14, "k_dc", 0.1f, fc670.k_dc, 0.1),
        ROW (14, "k_bal", 0.6f, fc670.k_bal, 0.6),
        ROW (14, "k_out", 0.2f, fc670.k_out, 0.2),
        ROW (14, "k_scf", 0.7f, fc670.k_scf, 0.7),
        ROW (14, "k_ms", 1.0f, fc670.k_ms, 1.0),
        ROW (14, "k_link", 0.0f, fc670.k_link, 0.0),
        ROW (14, "k_mix", 35.0f, mix, 0.35),
        // 15 XC-8 (fully wet: its two mixes are in the sub-block)
        ROW (15, "x_ratio", 7.0f, xc8.x_ratio, 7.0),
        ROW (15, "x_knee", 2.0f, xc8.x_knee, 2.0),
        ROW (15, "x_type", 1.0f, xc8.x_type, 1.0),
        ROW (15, "x_mode", 2.0f, xc8.x_mode, 2.0),
        ROW (15, "x_in", 0.1f, xc8.x_in, 0.1),
        ROW (15, "x_att", 0.2f, xc8.x_att, 0.2),
        ROW (15, "x_rel", 0.3f, xc8.x_rel, 0.3),
        ROW (15, "x_out", 0.4f, xc8.x_out, 0.4),
        ROW (15, "x_sat", 0.6f, xc8.x_sat, 0.6),
        ROW (15, "x_warm", 0.7f, xc8.x_warm, 0.7),
        ROW (15, "x_cmix", 25.0f, xc8.x_cmix, 0.25),
        ROW (15, "x_smix", 80.0f, xc8.x_smix, 0.8),
        ROW (15, "x_width", 120.0f, xc8.x_width, 1.2),
        ROW (15, "x_schp", 1.0f, xc8.x_schp, 1.0),
        ROW (15, "x_scbell", 1.0f, xc8.x_scbell, 1.0),
        ROW (15, "x_sclink", 1.0f, xc8.x_sclink, 1.0),
        ROW (15, "x_thp", 1.0f, xc8.x_thp, 1.0),
        ROW (15, "x_brit", 1.0f, xc8.x_brit, 1.0),
        ROW (15, "x_algo", 1.0f, xc8.x_algo, 1.0),
        ROW (15, "x_glink", 0.0f, xc8.x_glink, 0.0),
        // 16 SK-1
        ROW (16, "n_sat", 0.6f, sk1.n_sat, 0.6),
        ROW (16, "n_type", 2.0f, sk1.n_type, 2.0),
        // 17 NV-73: the mic gain's "Off" moves from the end of the list to index 7
        ROW (17, "a_input", 1.0f, nv73.a_input, 1.0),
        ROW (17, "a_line", 7.0f, nv73.a_line, 7.0),
        ROW (17, "a_mic", 6.0f, nv73.a_mic, 6.0),
        ROW (17, "a_mic", 7.0f, nv73.a_mic, 8.0),
        ROW (17, "a_mic", 12.0f, nv73.a_mic, 13.0),
        ROW (17, "a_mic", 13.0f, nv73.a_mic, 7.0),
        ROW (17, "a_mic", 40.0f, nv73.a_mic, 7.0),
        ROW (17, "a_mic", -3.0f, nv73.a_mic, 0.0),
        ROW (17, "a_loz", 1.0f, nv73.a_loz, 1.0),
        ROW (17, "a_pad", 1.0f, nv73.a_pad, 1.0),
        ROW (17, "a_phase", 1.0f, nv73.a_phase, 1.0),
        ROW (17, "a_eql", 1.0f, nv73.a_eql, 1.0),
        ROW (17, "a_hf", 0.2f, nv73.a_hf, 0.2),
        ROW (17, "a_mf", 0.3f, nv73.a_mf, 0.3),
        ROW (17, "a_lf", 0.8f, nv73.a_lf, 0.8),
        ROW (17, "a_mff", 6.0f, nv73.a_mff, 6.0),
        ROW (17, "a_lff", 1.0f, nv73.a_lff, 1.0),
        ROW (17, "a_hpf", 4.0f, nv73.a_hpf, 4.0),
        ROW (17, "a_level", 0.5f, nv73.a_level, 0.5),
        ROW (17, "a_out", 0.9f, nv73.a_out, 0.9),
        ROW (17, "a_mix", 45.0f, mix, 0.45),
        // 18 MQ-4
        ROW (18, "q_sub", 0.1f, mq4.q_sub, 0.1),
        ROW (18, "q_40", 0.2f, mq4.q_40, 0.2),
        ROW (18, "q_160", 0.3f, mq4.q_160, 0.3),
        ROW (18, "q_650", 0.4f, mq4.q_650, 0.4),
        ROW (18, "q_2k5", 0.6f, mq4.q_2k5, 0.6),
        ROW (18, "q_air", 0.7f, mq4.q_air, 0.7),
        ROW (18, "q_airf", 5.0f, mq4.q_airf, 5.0),
        ROW (18, "q_trim", 0.5f, mq4.q_trim, 0.5),
        ROW (18, "q_in", 0.0f, mq4.q_in, 0.0),
        ROW (18, "q_mix", 15.0f, mix, 0.15),
        // 19 FR-4 (its mix is the RMS 160 group's "r_mix")
        ROW (19, "r_40", 0.1f, fr4.r_40, 0.1),
        ROW (19, "r_150", 0.2f, fr4.r_150, 0.2),
        ROW (19, "r_1k8", 0.3f, fr4.r_1k8, 0.3),
        ROW (19, "r_16k", 0.4f, fr4.r_16k, 0.4),
        ROW (19, "r_out", 0.6f, fr4.r_out, 0.6),
        ROW (19, "r_mix", 30.0f, mix, 0.3),
        // 20 MG-4
        ROW (20, "g_low", 0.1f, mg4.g_low, 0.1),
        ROW (20, "g_mid", 0.2f, mg4.g_mid, 0.2),
        ROW (20, "g_high", 0.3f, mg4.g_high, 0.3),
        ROW (20, "g_air", 0.4f, mg4.g_air, 0.4),
        ROW (20, "g_lsh", 0.0f, mg4.g_lsh, 0.0),
        ROW (20, "g_msh", 0.0f, mg4.g_msh, 0.0),
        ROW (20, "g_hsh", 1.0f, mg4.g_hsh, 1.0),
        ROW (20, "g_ash", 0.0f, mg4.g_ash, 0.0),
        ROW (20, "g_cal", 0.9f, mg4.g_cal, 0.9),
        ROW (20, "g_agg", 0.5f, mg4.g_agg, 0.5),
        ROW (20, "g_tc", 0.1f, mg4.g_tc, 0.1),
        ROW (20, "g_bl", 0.6f, mg4.g_bl, 0.6),
        ROW (20, "g_in", -5.0f, mg4.g_in, -5.0),
        ROW (20, "g_out", 7.0f, mg4.g_out, 7.0),
        ROW (20, "g_trim", 0.3f, mg4.g_trim, 0.3),
        ROW (20, "g_mix", 90.0f, mix, 0.9),
        // 21 VS-212
        ROW (21, "p_model", 1.0f, vs212.p_model, 1.0),
        ROW (21, "p_input", 1.0f, vs212.p_input, 1.0),
        ROW (21, "p_line", 0.5f, vs212.p_line, 0.5),
        ROW (21, "p_mic", 0.1f, vs212.p_mic, 0.1),
        ROW (21, "p_pad", 1.0f, vs212.p_pad, 1.0),
        ROW (21, "p_phase", 1.0f, vs212.p_phase, 1.0),
        ROW (21, "p_cut", 1.0f, vs212.p_cut, 1.0),
        ROW (21, "p_out", -6.0f, vs212.p_out, -6.0),
        ROW (21, "p_mix", 5.0f, mix, 0.05),
        // 22 GB-4K
        ROW (22, "b_thr", -10.0f, gb4k.b_thr, -10.0),
        ROW (22, "b_makeup", 9.0f, gb4k.b_makeup, 9.0),
        ROW (22, "b_att", 5.0f, gb4k.b_att, 5.0),
        ROW (22, "b_rel", 1.0f, gb4k.b_rel, 1.0),
        ROW (22, "b_ratio", 2.0f, gb4k.b_ratio, 2.0),
        ROW (22, "b_scf", 0.4f, gb4k.b_scf, 0.4),
        ROW (22, "b_head", 0.0f, gb4k.b_head, 0.0),
        ROW (22, "b_mix", 70.0f, mix, 0.7),
        // 23 TL-17
        ROW (23, "u_model", 1.0f, tl17.u_model, 1.0),
        ROW (23, "u_pos", 3.0f, tl17.u_pos, 3.0),
        ROW (23, "u_in", 0.2f, tl17.u_in, 0.2),
        ROW (23, "u_out", 0.3f, tl17.u_out, 0.3),
        ROW (23, "u_att", 2.0f, tl17.u_att, 2.0),
        ROW (23, "u_rel", 6.0f, tl17.u_rel, 6.0),
        ROW (23, "u_head", 5.0f, tl17.u_head, 24.0),
        ROW (23, "u_bal", 3.5f, tl17.u_bal, 3.5),
        ROW (23, "u_link", 1.0f, tl17.u_link, 1.0),
        ROW (23, "u_vern", 1.0f, tl17.u_vern, 1.0),
        ROW (23, "u_mix", 60.0f, mix, 0.6),
        // 24 TP-610 (the gain and level of channel A unless "z_model" selects B)
        ROW (24, "z_model", 1.0f, tp610.z_model, 1.0),
        ROW (24, "z_input", 2.0f, tp610.z_input, 2.0),
        ROW (24, "z_input", 9.0f, tp610.z_input, 2.0),
        ROW (24, "z_pad", 1.0f, tp610.z_pad, 1.0),
        ROW (24, "z_phase", 1.0f, tp610.z_phase, 1.0),
        ROW (24, "z_gaina", 0.0f, tp610.gainStep, 0.0),
        ROW (24, "z_gainb", 4.0f, tp610.gainStep, 2.0),   // channel A reads its own switch
        ROW (24, "z_loa", 2.0f, tp610.z_loa, 2.0),
        ROW (24, "z_hia", 3.0f, tp610.z_hia, 3.0),
        ROW (24, "z_lof", 0.0f, tp610.z_lof, 0.0),
        ROW (24, "z_lof", 1.0f, tp610.z_lof, 2.0),
        ROW (24, "z_lof", 2.0f, tp610.z_lof, 1.0),
        ROW (24, "z_hif", 1.0f, tp610.z_hif, 2.0),
        ROW (24, "z_hif", 2.0f, tp610.z_hif, 1.0),
        ROW (24, "z_lo", 9.0f, tp610.z_lo, 9.0),
        ROW (24, "z_hi", 1.0f, tp610.z_hi, 1.0),
        ROW (24, "z_la", 0.9f, tp610.trim, 0.9),
        ROW (24, "z_lb", 0.2f, tp610.trim, 0.3806),       // channel A reads its own level (on the knob grid)
        ROW (24, "z_out", 0.7f, tp610.z_out, 0.7),
        ROW (24, "z_mix", 50.0f, mix, 0.5),
        // 25 CS-4K
        ROW (25, "j_in", 8.0f, cs4k.j_in, 8.0),
        ROW (25, "j_phase", 1.0f, cs4k.j_phase, 1.0),
        ROW (25, "j_mix", 85.0f, mix, 0.85),
        // 26 SX-1 (no mix)
        ROW (26, "w_srange", 1.0f, sx1.w_srange, 1.0),
        ROW (26, "w_lvln", 0.2f, sx1.w_lvln, 0.2),
        ROW (26, "w_lvls", 0.3f, sx1.w_lvls, 0.3),
        ROW (26, "w_solon", 1.0f, sx1.w_solon, 1.0),
        ROW (26, "w_solos", 1.0f, sx1.w_solos, 1.0),
        ROW (26, "w_window", 0.1f, sx1.w_window, 0.1),
        ROW (26, "w_xfade", 0.9f, sx1.w_xfade, 0.9),
        ROW (26, "w_bright", 0.8f, sx1.w_bright, 0.8),
        ROW (26, "w_loud", 0.7f, sx1.w_loud, 0.7),
        ROW (26, "w_noise", 0.6f, sx1.w_noise, 0.6),
        ROW (26, "w_smax", 0.5f, sx1.w_smax, 0.5),
        ROW (26, "w_smin", 0.4f, sx1.w_smin, 0.4),
        // 27 DL-88
        ROW (27, "y_in", 3.0f, dl88.y_in, 3.0),
        ROW (27, "y_out", -2.0f, dl88.y_out, -2.0),
        ROW (27, "y_blend", 50.0f, dl88.y_blend, 0.5),
        ROW (27, "y_harm", 10.0f, dl88.y_harm, 0.1),
        ROW (27, "y_lf", 4.0f, dl88.y_lf, 4.0),
        ROW (27, "y_hf", -4.0f, dl88.y_hf, -4.0),
        ROW (27, "y_dirtlv", 70.0f, dl88.y_dirtlv, 0.7),
        ROW (27, "y_humv", -20.0f, dl88.y_humv, -20.0),
        ROW (27, "y_hissv", 5.0f, dl88.y_hissv, 5.0),
        ROW (27, "y_ir", 12.0f, dl88.y_ir, 12.0),
        ROW (27, "y_ir", 12.5f, dl88.y_ir, 12.0),
        ROW (27, "y_ir", 13.5f, dl88.y_ir, 14.0),
        ROW (27, "y_ir", 13.6f, dl88.y_ir, 14.0),
        ROW (27, "y_sat", 0.0f, dl88.y_sat, 0.0),
        ROW (27, "y_dirt", 0.0f, dl88.y_dirt, 0.0),
        ROW (27, "y_deg", 0.0f, dl88.y_deg, 0.0),
        ROW (27, "y_lim", 0.0f, dl88.y_lim, 0.0),
        ROW (27, "y_hum", 0.0f, dl88.y_hum, 0.0),
        ROW (27, "y_hiss", 1.0f, dl88.y_hiss, 1.0),
        ROW (27, "y_mono", 1.0f, dl88.y_mono, 1.0),
        ROW (27, "y_mix", 95.0f, mix, 0.95),
        // 28 HX-69
        ROW (28, "h_input", 1.0f, hx69.h_input, 1.0),
        ROW (28, "h_input", 5.0f, hx69.h_input, 1.0),
        ROW (28, "h_gain", 5.0f, hx69.h_gain, 5.0),
        ROW (28, "h_gain", 8.0f, hx69.h_gain, 5.0),
        ROW (28, "h_pad", 1.0f, hx69.h_pad, 1.0),
        ROW (28, "h_phase", 1.0f, hx69.h_phase, 1.0),
        ROW (28, "h_eq", 0.0f, hx69.h_eq, 0.0),
        ROW (28, "h_hi", 7.0f, hx69.h_hi, 7.0),
        ROW (28, "h_hi", 11.0f, hx69.h_hi, 7.0),
        ROW (28, "h_midf", 0.0f, hx69.h_midf, 0.0),
        ROW (28, "h_midf", 9.0f, hx69.h_midf, 7.0),
        ROW (28, "h_mid", 0.6f, hx69.h_mid, 0.6),
        ROW (28, "h_midtype", 1.0f, hx69.h_midtype, 1.0),
        ROW (28, "h_bass", 9.0f, hx69.h_bass, 9.0),
        ROW (28, "h_bass", 12.0f, hx69.h_bass, 9.0),
        ROW (28, "h_bassg", 0.3f, hx69.h_bassg, 0.3),
        ROW (28, "h_level", 0.4f, hx69.h_level, 0.4),
        ROW (28, "h_mix", 25.0f, mix, 0.25),
        // 29 AX-102
        ROW (29, "l_path", 3.0f, ax102.l_path, 3.0),
        ROW (29, "l_path", 4.0f, ax102.l_path, 3.0),
        ROW (29, "l_ips", 0.0f, ax102.l_ips, 0.0),
        ROW (29, "l_ips", 6.0f, ax102.l_ips, 3.0),
        ROW (29, "l_tape", 3.0f, ax102.l_tape, 3.0),
        ROW (29, "l_cal", 0.0f, ax102.l_cal, 0.0),
        ROW (29, "l_width", 2.0f, ax102.l_width, 2.0),
        ROW (29, "l_width", 3.0f, ax102.l_width, 2.0),
        ROW (29, "l_emph", 1.0f, ax102.l_emph, 1.0),
        ROW (29, "l_autogain", 0.0f, ax102.l_autogain, 0.0),
        ROW (29, "l_xtalk", 0.0f, ax102.l_xtalk, 0.0),
        ROW (29, "l_wf", 0.0f, ax102.l_wf, 0.0),
        ROW (29, "l_hiss", 1.0f, ax102.l_hiss, 1.0),
        ROW (29, "l_xfmr", 0.0f, ax102.l_xfmr, 0.0),
        ROW (29, "l_rec", 0.2f, ax102.l_rec, 0.2),
        ROW (29, "l_repro", 0.3f, ax102.l_repro, 0.3),
        ROW (29, "l_mix", 12.0f, mix, 0.12),
        // 30 OX-15
        ROW (30, "ox_in", 6.0f, ox15.ox_in, 6.0),
        ROW (30, "ox_out", -6.0f, ox15.ox_out, -6.0),
        ROW (30, "ox_path", 0.0f, ox15.ox_path, 0.0),
        ROW (30, "ox_ips", 0.0f, ox15.ox_ips, 0.0),
        ROW (30, "ox_eq", 1.0f, ox15.ox_eq, 1.0),
        ROW (30, "ox_nr", 0.0f, ox15.ox_nr, 0.0),
        ROW (30, "ox_mix", 66.0f, mix, 0.66),
        // 31 CL-13
        ROW (31, "cl_in", 6.0f, cl13.cl_in, 6.0),
        ROW (31, "cl_ceil", -3.0f, cl13.cl_ceil, -3.0),
        ROW (31, "cl_out", 2.0f, cl13.cl_out, 2.0),
        ROW (31, "cl_lift", 40.0f, cl13.cl_lift, 0.4),
        ROW (31, "cl_mode", 1.0f, cl13.cl_mode, 1.0),
        ROW (31, "cl_os", 0.0f, cl13.cl_os, 0.0),
        ROW (31, "cl_mix", 80.0f, mix, 0.8),
        // 32 PQ-1A
        ROW (32, "pq_lfb", 2.0f, pq1a.pq_lfb, 2.0),
        ROW (32, "pq_lfa", 3.0f, pq1a.pq_lfa, 3.0),
        ROW (32, "pq_hfb", 4.0f, pq1a.pq_hfb, 4.0),
        ROW (32, "pq_hfq", 5.0f, pq1a.pq_hfq, 5.0),
        ROW (32, "pq_hfa", 6.0f, pq1a.pq_hfa, 6.0),
        ROW (32, "pq_lff", 0.0f, pq1a.pq_lff, 0.0),
        ROW (32, "pq_lff", 7.0f, pq1a.pq_lff, 3.0),
        ROW (32, "pq_hff", 6.0f, pq1a.pq_hff, 6.0),
        ROW (32, "pq_hff", 9.0f, pq1a.pq_hff, 6.0),
        ROW (32, "pq_hfaf", 2.0f, pq1a.pq_hfaf, 2.0),
        ROW (32, "pq_hfaf", 5.0f, pq1a.pq_hfaf, 2.0),
        ROW (32, "pq_in", 0.0f, pq1a.pq_in, 0.0),
        ROW (32, "pq_mix", 33.0f, mix, 0.33),
        // 33 TB-252
        ROW (33, "tb_50", 1.0f, tb252.tb_50, 1.0),
        ROW (33, "tb_130", 2.0f, tb252.tb_130, 2.0),
        ROW (33, "tb_320", 3.0f, tb252.tb_320, 3.0),
        ROW (33, "tb_800", -1.0f, tb252.tb_800, -1.0),
        ROW (33, "tb_2k", -2.0f, tb252.tb_2k, -2.0),
        ROW (33, "tb_5k", -3.0f, tb252.tb_5k, -3.0),
        ROW (33, "tb_12k", 4.0f, tb252.tb_12k, 4.0),
        ROW (33, "tb_mix", 44.0f, mix, 0.44),
        // 34 AR-4
        ROW (34, "ar_lf", 3.0f, ar4.ar_lf, 3.0),
        ROW (34, "ar_lmf", -3.0f, ar4.ar_lmf, -3.0),
        ROW (34, "ar_hmf", 6.0f, ar4.ar_hmf, 6.0),
        ROW (34, "ar_hf", -6.0f, ar4.ar_hf, -6.0),
        ROW (34, "ar_lff", 0.0f, ar4.ar_lff, 0.0),
        ROW (34, "ar_lmff", 3.0f, ar4.ar_lmff, 3.0),
        ROW (34, "ar_hmff", 4.0f, ar4.ar_hmff, 3.0),
        ROW (34, "ar_hff", 1.0f, ar4.ar_hff, 1.0),
        ROW (34, "ar_hp25", 1.0f, ar4.ar_hp25, 1.0),
        ROW (34, "ar_hp50", 1.0f, ar4.ar_hp50, 1.0),
        ROW (34, "ar_hp100", 1.0f, ar4.ar_hp100, 1.0),
        ROW (34, "ar_lp15", 1.0f, ar4.ar_lp15, 1.0),
        ROW (34, "ar_lp12", 1.0f, ar4.ar_lp12, 1.0),
        ROW (34, "ar_lp9", 1.0f, ar4.ar_lp9, 1.0),
        ROW (34, "ar_out", -4.0f, ar4.ar_out, -4.0),
        ROW (34, "ar_phase", 1.0f, ar4.ar_phase, 1.0),
        ROW (34, "ar_in", 0.0f, ar4.ar_in, 0.0),
        ROW (34, "ar_mix", 77.0f, mix, 0.77),
        // 35 MM-1 (fully wet: its parallel mix is the plain percentage in the sub-block)
        ROW (35, "mm_style", 4.0f, mm1.mm_style, 4.0),
        ROW (35, "mm_style", 6.0f, mm1.mm_style, 4.0),
        ROW (35, "mm_amount", 80.0f, mm1.mm_amount, 80.0),
        ROW (35, "mm_mix", 40.0f, mm1.mm_mix, 40.0),
        ROW (35, "mm_mix", 40.0f, mix, 1.0),
        ROW (35, "mm_lgain", 3.0f, mm1.mm_lgain, 3.0),
        ROW (35, "mm_trim", -0.5f, mm1.mm_trim, -0.5),
        ROW (35, "mm_lift", 60.0f, mm1.mm_lift, 0.6),
        // 36 RM-1
        ROW (36, "rm_src", 1.0f, rm1.rm_src, 1.0),
        ROW (36, "rm_src", 3.0f, rm1.rm_src, 1.0),
        ROW (36, "rm_lc", 2.0f, rm1.rm_lc, 2.0),
        ROW (36, "rm_lc", 4.0f, rm1.rm_lc, 2.0),
        ROW (36, "rm_phase", 1.0f, rm1.rm_phase, 1.0),
        ROW (36, "rm_pad", 1.0f, rm1.rm_pad, 1.0),
        ROW (36, "rm_xfmr", 0.0f, rm1.rm_xfmr, 0.0),
        ROW (36, "rm_in", 7.0f, rm1.rm_in, 7.0),
        ROW (36, "rm_gain", 4.0f, rm1.rm_gain, 4.0),
        ROW (36, "rm_gain", 7.0f, rm1.rm_gain, 4.0),
        ROW (36, "rm_out", 0.8f, rm1.rm_out, 0.8),
        ROW (36, "rm_mix", 10.0f, mix, 0.1),
        // 37 TE-2
        ROW (37, "te_lfb", 0.1f, te2.te_lfb, 0.1),
        ROW (37, "te_lfa", 0.2f, te2.te_lfa, 0.2),
        ROW (37, "te_hfb", 0.3f, te2.te_hfb, 0.3),
        ROW (37, "te_hfq", 0.4f, te2.te_hfq, 0.4),
        ROW (37, "te_hfa", 0.5f, te2.te_hfa, 0.5),
        ROW (37, "te_lff", 3.0f, te2.te_lff, 3.0),
        ROW (37, "te_lff", 5.0f, te2.te_lff, 3.0),
        ROW (37, "te_hff", 9.0f, te2.te_hff, 9.0),
        ROW (37, "te_hff", 12.0f, te2.te_hff, 9.0),
        ROW (37, "te_hfaf", 0.0f, te2.te_hfaf, 0.0),
        ROW (37, "te_hfaf", 3.0f, te2.te_hfaf, 2.0),
        ROW (37, "te_pout", 0.9f, te2.te_pout, 0.9),
        ROW (37, "te_pin", 0.0f, te2.te_pin, 0.0),
        ROW (37, "te_mlp", 0.6f, te2.te_mlp, 0.6),
        ROW (37, "te_mdip", 0.7f, te2.te_mdip, 0.7),
        ROW (37, "te_mhp", 0.8f, te2.te_mhp, 0.8),
        ROW (37, "te_mlf", 4.0f, te2.te_mlf, 4.0),
        ROW (37, "te_mlf", 6.0f, te2.te_mlf, 4.0),
        ROW (37, "te_mmf", 10.0f, te2.te_mmf, 10.0),
        ROW (37, "te_mmf", 14.0f, te2.te_mmf, 10.0),
        ROW (37, "te_mhf", 0.0f, te2.te_mhf, 0.0),
        ROW (37, "te_mhf", 5.0f, te2.te_mhf, 4.0),
        ROW (37, "te_mout", 0.1f, te2.te_mout, 0.1),
        ROW (37, "te_min", 0.0f, te2.te_min, 0.0),
        ROW (37, "te_mix", 99.0f, mix, 0.99),
        // 38 DS-1
        ROW (38, "ds_thr", -50.0f, ds1.ds_thr, -50.0),
        ROW (38, "ds_range", 12.0f, ds1.ds_range, 12.0),
        ROW (38, "ds_mode", 1.0f, ds1.ds_mode, 1.0),
        ROW (38, "ds_band", 1.0f, ds1.ds_band, 1.0),
        ROW (38, "ds_hp", 5000.0f, ds1.ds_hp, 5000.0),
        ROW (38, "ds_lp", 9000.0f, ds1.ds_lp, 9000.0),
        ROW (38, "ds_link", 50.0f, ds1.ds_link, 0.5),
        ROW (38, "ds_look", 5.0f, ds1.ds_look, 5.0),
        ROW (38, "ds_lookon", 0.0f, ds1.ds_lookon, 0.0),
        ROW (38, "ds_in", 3.0f, ds1.ds_in, 3.0),
        ROW (38, "ds_out", -3.0f, ds1.ds_out, -3.0),
        ROW (38, "ds_mix", 22.0f, mix, 0.22),
        // 39 CX-3: each mode choice is three flags
        ROW (39, "cx_amb", 0.1f, cx3.cx_amb, 0.1),
        ROW (39, "cx_voice", 0.2f, cx3.cx_voice, 0.2),
        ROW (39, "cx_rev", 0.3f, cx3.cx_rev, 0.3),
        ROW (39, "cx_ambm", 1.0f, cx3.solo[0], 1.0),
        ROW (39, "cx_ambm", 1.0f, cx3.mute[0], 0.0),
        ROW (39, "cx_voicem", 2.0f, cx3.mute[1], 1.0),
        ROW (39, "cx_voicem", 2.0f, cx3.solo[1], 0.0),
        ROW (39, "cx_revm", 3.0f, cx3.diff[2], 1.0),
        ROW (39, "cx_revm", 7.0f, cx3.diff[2], 1.0),
        ROW (39, "cx_revm", 0.0f, cx3.diff[2], 0.0),
        ROW (39, "cx_stereo", 1.0f, cx3.cx_stereo, 1.0),
        ROW (39, "cx_out", 5.0f, cx3.cx_out, 5.0),
        ROW (39, "cx_mix", 50.0f, mix, 0.5),
        // 40 PX-5: three banks of nine
        ROW (40, "px_lfb", 0.1f, px5.main.lfb, 0.1),
        ROW (40, "px_lfa", 0.2f, px5.main.lfa, 0.2),
        ROW (40, "px_lff", 2.0f, px5.main.lff, 2.0),
        ROW (40, "px_lff", 3.0f, px5.main.lff, 2.0),
        ROW (40, "px_hfb", 0.3f, px5.main.hfb, 0.3),
        ROW (40, "px_hfq", 0.9f, px5.main.hfq, 0.9),
        ROW (40, "px_hff", 6.0f, px5.main.hff, 6.0),
        ROW (40, "px_hff", 8.0f, px5.main.hff, 6.0),
        ROW (40, "px_hfa", 0.4f, px5.main.hfa, 0.4),
        ROW (40, "px_hfaf", 0.0f, px5.main.hfaf, 0.0),
        ROW (40, "px_pad", -5.0f, px5.main.pad, -5.0),
        ROW (40, "px_mlfb", 0.5f, px5.mid.lfb, 0.5),
        ROW (40, "px_mlfa", 0.6f, px5.mid.lfa, 0.6),
        ROW (40, "px_mlff", 0.0f, px5.mid.lff, 0.0),
        ROW (40, "px_mhfb", 0.7f, px5.mid.hfb, 0.7),
        ROW (40, "px_mhfq", 0.1f, px5.mid.hfq, 0.1),
        ROW (40, "px_mhff", 0.0f, px5.mid.hff, 0.0),
        ROW (40, "px_mhfa", 0.8f, px5.mid.hfa, 0.8),
        ROW (40, "px_mhfaf", 2.0f, px5.mid.hfaf, 2.0),
        ROW (40, "px_mpad", -10.0f, px5.mid.pad, -10.0),
        ROW (40, "px_slfb", 0.9f, px5.side.lfb, 0.9),
        ROW (40, "px_slfa", 0.15f, px5.side.lfa, 0.15),
        ROW (40, "px_slff", 2.0f, px5.side.lff, 2.0),
        ROW (40, "px_shfb", 0.25f, px5.side.hfb, 0.25),
        ROW (40, "px_shfq", 0.35f, px5.side.hfq, 0.35),
        ROW (40, "px_shff", 5.0f, px5.side.hff, 5.0),
        ROW (40, "px_shfa", 0.45f, px5.side.hfa, 0.45),
        ROW (40, "px_shfaf", 2.0f, px5.side.hfaf, 2.0),
        ROW (40, "px_spad", -15.0f, px5.side.pad, -15.0),
        ROW (40, "px_ms", 2.0f, px5.px_ms, 2.0),
        ROW (40, "px_ms", 5.0f, px5.px_ms, 2.0),
        ROW (40, "px_analog", 0.0f, px5.px_analog, 0.0),
        ROW (40, "px_in", 0.0f, px5.px_in, 0.0),
        ROW (40, "px_mix", 64.0f, mix, 0.64),
        // 41 BT-2
        ROW (41, "bt_beauty", 30.0f, bt2.bt_beauty, 0.3),
        ROW (41, "bt_beast", 70.0f, bt2.bt_beast, 0.7),
        ROW (41, "bt_type", 1.0f, bt2.bt_type, 1.0),
        ROW (41, "bt_type", 2.0f, bt2.bt_type, 1.0),
        ROW (41, "bt_pre", 3.0f, bt2.bt_pre, 3.0),
        ROW (41, "bt_post", -3.0f, bt2.bt_post, -3.0),
        ROW (41, "bt_relief", 50.0f, bt2.bt_relief, 0.5),
        ROW (41, "bt_sens", 6.0f, bt2.bt_sens, 6.0),
        ROW (41, "bt_out", -6.0f, bt2.bt_out, -6.0),
        ROW (41, "bt_xfmr", 0.0f, bt2.bt_xfmr, 0.0),
        ROW (41, "bt_mix", 88.0f, mix, 0.88),
        // 42 HG-2
        ROW (42, "hg_pent", 10.0f, hg2.hg_pent, 10.0),
        ROW (42, "hg_tri", 20.0f, hg2.hg_tri, 20.0),
        ROW (42, "hg_satin", 1.0f, hg2.hg_satin, 1.0),
        ROW (42, "hg_sat", 30.0f, hg2.hg_sat, 30.0),
        ROW (42, "hg_satf", 2.0f, hg2.hg_satf, 2.0),
        ROW (42, "hg_satf", 3.0f, hg2.hg_satf, 2.0),
        ROW (42, "hg_alt", 1.0f, hg2.hg_alt, 1.0),
        ROW (42, "hg_airin", 1.0f, hg2.hg_airin, 1.0),
        ROW (42, "hg_air", 40.0f, hg2.hg_air, 40.0),
        ROW (42, "hg_cal", 0.0f, hg2.hg_cal, 0.0),
        ROW (42, "hg_cal", 5.0f, hg2.hg_cal, 2.0),
        ROW (42, "hg_dens", -50.0f, hg2.hg_dens, -50.0),
        ROW (42, "hg_in", 6.0f, hg2.hg_in, 6.0),
        ROW (42, "hg_out", 70.0f, hg2.hg_out, 70.0),
        ROW (42, "hg_mix", 5.0f, mix, 0.05),
        // 43 CM-5511
        ROW (43, "cm_inp", 4.0f, cm5511.cm_inp, 4.0),
        ROW (43, "cm_inp", 9.0f, cm5511.cm_inp, 4.0),
        ROW (43, "cm_thr", 11.0f, cm5511.cm_thr, 11.0),
        ROW (43, "cm_thr", 15.0f, cm5511.cm_thr, 11.0),
        ROW (43, "cm_att", 3.0f, cm5511.cm_att, 3.0),
        ROW (43, "cm_rel", 1.0f, cm5511.cm_rel, 1.0),
        ROW (43, "cm_ratio", 4.0f, cm5511.cm_ratio, 4.0),
        ROW (43, "cm_ratio", 6.0f, cm5511.cm_ratio, 4.0),
        ROW (43, "cm_out", 23.0f, cm5511.cm_out, 23.0),
        ROW (43, "cm_out", 30.0f, cm5511.cm_out, 23.0),
        ROW (43, "cm_scf", 0.0f, cm5511.cm_scf, 0.0),
        ROW (43, "cm_link", 0.0f, cm5511.cm_link, 0.0),
        ROW (43, "cm_ms", 1.0f, cm5511.cm_ms, 1.0),
        ROW (43, "cm_fold", 19.9f, cm5511.cm_fold, 0.0),
        ROW (43, "cm_fold", 20.0f, cm5511.cm_fold, 20.0),
        ROW (43, "cm_fold", 120.0f, cm5511.cm_fold, 120.0),
        ROW (43, "cm_gain", -4.0f, cm5511.cm_gain, -4.0),
        ROW (43, "cm_sat", 1.0f, cm5511.cm_sat, 1.0),
        ROW (43, "cm_shape", 20.0f, cm5511.cm_shape, 20.0),
        ROW (43, "cm_head", 6.0f, cm5511.cm_head, 6.0),
        ROW (43, "cm_head", 8.0f, cm5511.cm_head, 6.0),
        ROW (43, "cm_mix", 90.0f, mix, 0.9),
    };

    std::string describe (const Row& r)
    {
        return "kind " + std::to_string (r.kind) + " " + r.suffix + "=" + std::to_string (r.value) + " -> " + r.name;
    }
}

TEST (RackSlotParams, EveryKindReadsItsParametersWithTheirConversions)
{
    for (const auto& r : rows)
    {
        FakeBay bay;
        bay.set (r.suffix, r.value);
        const auto p = bay.fill (r.kind);
        EXPECT_NEAR (r.field (p), r.expect, 2e-5) << describe (r);
    }
}

// The block a bay reads with its parameters at their layout defaults is the default
// block, so a curve drawn from the defaults is the one a fresh module plays.
TEST (RackSlotParams, LayoutDefaultsGiveTheDefaultBlock)
{
    const FakeBay bay;
    RackSlotParams defaults;
    defaultSlotParams (defaults);
    for (const auto& r : rows)
    {
        // The RMS 160 writes its own threshold and gain into the compressor block.
        if (r.kind == 7 && (std::string (r.suffix) == "r_thr" || std::string (r.suffix) == "r_gain"))
            continue;
        // Knob positions are held on the parameters' 0.0001 grid.
        EXPECT_NEAR (r.field (bay.fill (r.kind)), r.field (defaults), 5e-5) << "kind " << r.kind << " " << r.name;
    }
}

TEST (RackSlotParams, DefaultBlockIsTheVcaCompressor)
{
    RackSlotParams p;
    p.threshold = 3.0f;
    p.engineType = 9;
    p.zeroLatency = true;
    defaultSlotParams (p);
    EXPECT_EQ (p.engineType, 0);
    EXPECT_FALSE (p.zeroLatency);
    EXPECT_FLOAT_EQ (p.threshold, -18.0f);
    EXPECT_FLOAT_EQ (p.ratio, 4.0f);
    EXPECT_FLOAT_EQ (p.attack, 10.0f);
    EXPECT_FLOAT_EQ (p.release, 150.0f);
    EXPECT_FLOAT_EQ (p.knee, 6.0f);
    EXPECT_FLOAT_EQ (p.makeup, 0.0f);
    EXPECT_FLOAT_EQ (p.mix, 1.0f);
}

TEST (RackSlotParams, PerKindDefaultsMatchTheFullDefaults)
{
    RackSlotParams d;
    defaultSlotParams (d);
    Nv73Params nv; nv.a_mic = 9; defaultNv73Params (nv);
    EXPECT_EQ (nv.a_mic, d.nv73.a_mic);
    EXPECT_FLOAT_EQ (nv.a_level, d.nv73.a_level);
    Px5Bank bank; bank.hfq = 0.1f; defaultPx5Params (bank);
    EXPECT_FLOAT_EQ (bank.hfq, d.px5.side.hfq);
    EXPECT_EQ (bank.hff, d.px5.mid.hff);
    Cm5511Params cm; cm.cm_out = 0; defaultCm5511Params (cm);
    EXPECT_EQ (cm.cm_out, d.cm5511.cm_out);
    Ax102Params ax; ax.l_xtalk = false; defaultAx102Params (ax);
    EXPECT_EQ (ax.l_xtalk, d.ax102.l_xtalk);
}

TEST (RackSlotParams, CommonBlockEngineAndZeroDelay)
{
    FakeBay bay;
    bay.set ("c_mix", 50.0f);
    bay.set ("c_thr", -30.0f);

    for (int kind = 1; kind <= 43; ++kind)
    {
        if (kind == 2 || kind == 3)
            continue;
        const auto p = bay.fill (kind, kind % 2 == 0);
        EXPECT_EQ (p.engineType, moduleKindToDspType (kind)) << kind;
        EXPECT_EQ (p.zeroLatency, kind % 2 == 0) << kind;
        if (kind != 7)
            EXPECT_FLOAT_EQ (p.threshold, -30.0f) << kind;   // every dispatched kind receives the c_ block

        // The common mix: "c_mix" for the plain compressors, 1 for the kinds without a
        // common mix, the kind's own mix (at its default of 100 %) for the rest.
        const bool plain = kind == 1 || (kind >= 4 && kind <= 6);
        EXPECT_FLOAT_EQ (p.mix, plain ? 0.5f : 1.0f) << kind;
    }
}

TEST (RackSlotParams, KindsWithoutCommonMixIgnoreEveryMixParameter)
{
    FakeBay bay;
    bay.set ("c_mix", 20.0f);
    bay.set ("x_cmix", 20.0f);
    bay.set ("mm_mix", 20.0f);
    for (int kind : { 15, 16, 26, 35 })
        EXPECT_FLOAT_EQ (bay.fill (kind).mix, 1.0f) << kind;
}

TEST (RackSlotParams, TpChannelBReadsItsOwnGainAndLevel)
{
    FakeBay bay;
    bay.set ("z_model", 1.0f);
    bay.set ("z_gaina", 0.0f);
    bay.set ("z_gainb", 4.0f);
    bay.set ("z_la", 0.9f);
    bay.set ("z_lb", 0.2f);
    const auto p = bay.fill (24);
    EXPECT_TRUE (p.tp610.z_model);
    EXPECT_EQ (p.tp610.gainStep, 4);
    EXPECT_FLOAT_EQ (p.tp610.trim, 0.2f);
}

TEST (RackSlotParams, MissingParametersKeepTheirDefaults)
{
    FakeBay bay;
    bay.set ("o_pr", 80.0f);
    bay.remove ("o_pr");
    bay.set ("o_mix", 10.0f);
    bay.remove ("o_mix");
    bay.set ("c_mix", 40.0f);
    const auto p = bay.fill (8);
    EXPECT_FLOAT_EQ (p.opto2a.o_pr, 25.0f);
    // Without its own mix the kind keeps what the common block gave it.
    EXPECT_FLOAT_EQ (p.mix, 0.4f);

    // The SX-1 group counts as absent without its range switch, whatever else is set.
    FakeBay sx;
    sx.set ("w_lvln", 0.1f);
    sx.set ("w_srange", 1.0f);
    sx.remove ("w_srange");
    const auto q = sx.fill (26);
    EXPECT_FLOAT_EQ (q.sx1.w_lvln, 0.7f);
    EXPECT_FALSE (q.sx1.w_srange);
    Sx1Params snapshot;
    EXPECT_FLOAT_EQ (readSx1Params (sx.view, snapshot).w_lvln, 0.7f);

    FakeBay sx2;
    sx2.set ("w_lvln", 0.1f);
    EXPECT_FLOAT_EQ (readSx1Params (sx2.view, snapshot).w_lvln, 0.1f);

    // A bay with no parameters at all reads the default block.
    BayParamValues none;
    RackSlotParams r;
    fillSlotParams (r, 9, none, false);
    EXPECT_EQ (r.fet76.f_model, 1);
    EXPECT_FLOAT_EQ (r.mix, 1.0f);
}

TEST (RackSlotParams, NonFiniteChoicesStayInRange)
{
    FakeBay bay;
    bay.set ("hg_cal", std::numeric_limits<float>::quiet_NaN());
    bay.set ("hg_satf", std::numeric_limits<float>::infinity());
    const auto p = bay.fill (42);
    EXPECT_EQ (p.hg2.hg_cal, 0);
    EXPECT_EQ (p.hg2.hg_satf, 2);
}

#include "parameters/BayModuleGroups.h"
#include "parameters/ParameterLayout.h"
#include "parameters/ValueTexts.h"

namespace
{
    constexpr int bayCount = 8;

    /** One bay's pass through one group: the bay's IDs and the group's name prefix
        ("Instance <N> " + module word + " "). */
    struct BayPass
    {
        layout::ParamList& list;
        int bay;
        juce::String prefix;

        juce::String id (const juce::String& suffix) const { return bayParamId (bay, suffix); }

        void number (const juce::String& suffix, const juce::String& words,
                     juce::NormalisableRange<float> range, float defaultValue,
                     layout::ValueToText text = {}) const
        {
            layout::addFloat (list, id (suffix), prefix + words, range, defaultValue,
                              layout::FloatOptions { std::move (text), {} });
        }

        /** Linear range with skew 1. */
        void linear (const juce::String& suffix, const juce::String& words, float min, float max,
                     float step, float defaultValue, layout::ValueToText text = {}) const
        {
            number (suffix, words, layout::linearRange (min, max, step), defaultValue, std::move (text));
        }

        /** A knob position, 0..1 in steps of 0.0001, read through the module's taper. */
        void knob (const juce::String& suffix, const juce::String& words, float defaultValue,
                   layout::ValueToText text = {}) const
        {
            number (suffix, words, layout::knobRange(), defaultValue, std::move (text));
        }

        void percent (const juce::String& suffix, const juce::String& words, float min, float max,
                      float step, float defaultValue) const
        {
            linear (suffix, words, min, max, step, defaultValue, percentText);
        }

        /** A dry/wet mix: 0..100 % in steps of 0.1, fully wet by default. */
        void mix (const juce::String& suffix, const juce::String& words = "Mix") const
        {
            percent (suffix, words, 0.0f, 100.0f, 0.1f, 100.0f);
        }

        void toggle (const juce::String& suffix, const juce::String& words, bool defaultValue) const
        {
            layout::addBool (list, id (suffix), prefix + words, defaultValue);
        }

        void choice (const juce::String& suffix, const juce::String& words,
                     const juce::StringArray& choices, int defaultIndex) const
        {
            layout::addChoice (list, id (suffix), prefix + words, choices, defaultIndex);
        }

        void integer (const juce::String& suffix, const juce::String& words, int min, int max,
                      int defaultValue) const
        {
            layout::addInt (list, id (suffix), prefix + words, min, max, defaultValue);
        }
    };

    /** Runs one group's creation for bay 1, then bay 2, ... up to bay 8. */
    template <typename AddOneBay>
    void forEachBay (layout::ParamList& list, const char* moduleWord, AddOneBay&& addOneBay)
    {
        for (int bay = 0; bay < bayCount; ++bay)
            addOneBay (BayPass { list, bay, "Instance " + juce::String (bay + 1) + " " + moduleWord + " " });
    }

    const juce::StringArray& headroomChoices()
    {
        static const juce::StringArray list { "4 dB", "8 dB", "12 dB", "16 dB", "20 dB", "24 dB", "28 dB" };
        return list;
    }

    // ---------------------------------------------------------------------------------
    // Suffix lists, one per group, in creation order.

    const char* const rms160Suffixes[] { "r_thr", "r_comp", "r_gain", "r_mix", "r_sc", nullptr };
    const char* const opto2aSuffixes[] { "o_model", "o_pr", "o_gain", "o_lim", "o_emph", "o_mix", nullptr };
    const char* const fet76Suffixes[] { "f_model", "f_in", "f_out", "f_att", "f_rel", "f_ratio", "f_head",
                                        "f_sc", "f_mix", nullptr };
    const char* const tube1bSuffixes[] { "t_thr", "t_ratio", "t_att", "t_rel", "t_mode", "t_lc", "t_gain",
                                         "t_mix", nullptr };
    const char* const dualCompSuffixes[] { "d_in1", "d_mode1", "d_sc1", "d_out1", "d_att1", "d_rel1",
                                           "d_in2", "d_mode2", "d_sc2", "d_out2", "d_att2", "d_rel2",
                                           "d_link", "d_ms", "d_width", "d_mix", "d_analog", "d_auto", nullptr };
    const char* const stardriftSuffixes[] { "e_in", "e_att", "e_rel", "e_out", "e_ratio", "e_dethp", "e_emp",
                                            "e_link", "e_ahp", "e_dist", "e_head", "e_mix", nullptr };
    const char* const vodiduSuffixes[] { "v_in", "v_out", "v_mode", "v_rec", "v_drive", "v_thd", "v_min",
                                         "v_mout", "v_sc", "v_mix", nullptr };
    const char* const fc670Suffixes[] { "k_model", "k_in", "k_thr", "k_tc", "k_dc", "k_bal", "k_out", "k_scf",
                                        "k_ms", "k_link", "k_mix", nullptr };
    const char* const xc8Suffixes[] { "x_in", "x_att", "x_rel", "x_out", "x_ratio", "x_knee", "x_schp",
                                      "x_scbell", "x_sclink", "x_thp", "x_type", "x_brit", "x_sat", "x_warm",
                                      "x_cmix", "x_smix", "x_mode", "x_width", "x_algo", "x_glink", nullptr };
    const char* const sk1Suffixes[] { "n_sat", "n_type", nullptr };

    const char* const nv73Suffixes[] { "a_input", "a_line", "a_mic", "a_loz", "a_pad", "a_phase", "a_hf",
                                       "a_mff", "a_mf", "a_lff", "a_lf", "a_hpf", "a_eql", "a_level", "a_out",
                                       "a_mix", nullptr };
    const char* const mq4Suffixes[] { "q_sub", "q_40", "q_160", "q_650", "q_2k5", "q_air", "q_airf", "q_trim",
                                      "q_in", "q_mix", nullptr };
    const char* const fr4Suffixes[] { "r_40", "r_150", "r_1k8", "r_16k", "r_out", nullptr };
    const char* const mg4Suffixes[] { "g_low", "g_mid", "g_high", "g_air", "g_lsh", "g_msh", "g_hsh", "g_ash",
                                      "g_cal", "g_agg", "g_tc", "g_bl", "g_in", "g_out", "g_trim", "g_mix",
                                      nullptr };
    const char* const vs212Suffixes[] { "p_model", "p_input", "p_mic", "p_line", "p_pad", "p_phase", "p_cut",
                                        "p_out", "p_mix", nullptr };
    const char* const gb4kSuffixes[] { "b_thr", "b_makeup", "b_att", "b_rel", "b_ratio", "b_scf", "b_head",
                                       "b_mix", nullptr };
    const char* const tl17Suffixes[] { "u_model", "u_in", "u_out", "u_att", "u_rel", "u_pos", "u_head",
                                       "u_link", "u_vern", "u_bal", "u_mix", nullptr };

    const char* const tp610Suffixes[] { "z_model", "z_input", "z_pad", "z_gaina", "z_gainb", "z_phase",
                                        "z_loa", "z_hia", "z_lof", "z_lo", "z_hif", "z_hi", "z_la", "z_lb",
                                        "z_out", "z_mix", nullptr };
    const char* const cs4kSuffixes[] { "j_in", "j_phase", "j_mix", nullptr };
    const char* const sx1Suffixes[] { "w_srange", "w_lvln", "w_lvls", "w_solon", "w_solos", "w_window",
                                      "w_xfade", "w_bright", "w_loud", "w_noise", "w_smax", "w_smin", nullptr };
    const char* const dl88Suffixes[] { "y_in", "y_out", "y_ir", "y_blend", "y_harm", "y_lf", "y_hf", "y_sat",
                                       "y_dirt", "y_dirtlv", "y_deg", "y_lim", "y_hum", "y_humv", "y_hiss",
                                       "y_hissv", "y_mono", "y_mix", nullptr };
    const char* const hx69Suffixes[] { "h_input", "h_gain", "h_pad", "h_phase", "h_eq", "h_hi", "h_midf",
                                       "h_mid", "h_midtype", "h_bass", "h_bassg", "h_level", "h_mix", nullptr };
    const char* const ax102Suffixes[] { "l_path", "l_ips", "l_tape", "l_cal", "l_width", "l_emph",
                                        "l_autogain", "l_rec", "l_repro", "l_xtalk", "l_wf", "l_hiss",
                                        "l_xfmr", "l_mix", nullptr };
    const char* const ox15Suffixes[] { "ox_in", "ox_out", "ox_path", "ox_ips", "ox_eq", "ox_nr", "ox_mix",
                                       nullptr };

    const char* const cl13Suffixes[] { "cl_in", "cl_ceil", "cl_out", "cl_mode", "cl_lift", "cl_os", "cl_mix",
                                       nullptr };
    const char* const pq1aSuffixes[] { "pq_lfb", "pq_lfa", "pq_lff", "pq_hfb", "pq_hfq", "pq_hff", "pq_hfa",
                                       "pq_hfaf", "pq_in", "pq_mix", nullptr };
    const char* const tb252Suffixes[] { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k",
                                        "tb_mix", nullptr };
    const char* const ar4Suffixes[] { "ar_lf", "ar_lmf", "ar_hmf", "ar_hf", "ar_lff", "ar_lmff", "ar_hmff",
                                      "ar_hff", "ar_hp25", "ar_hp50", "ar_hp100", "ar_lp15", "ar_lp12",
                                      "ar_lp9", "ar_out", "ar_phase", "ar_in", "ar_mix", nullptr };
    const char* const mm1Suffixes[] { "mm_style", "mm_amount", "mm_mix", "mm_lgain", "mm_trim", "mm_lift",
                                      nullptr };
    const char* const ds1Suffixes[] { "ds_thr", "ds_range", "ds_mode", "ds_band", "ds_hp", "ds_lp", "ds_link",
                                      "ds_look", "ds_lookon", "ds_in", "ds_out", "ds_mix", nullptr };

    const char* const te2Suffixes[] { "te_lfb", "te_lfa", "te_lff", "te_hfq", "te_hfb", "te_hff", "te_hfa",
                                      "te_hfaf", "te_pout", "te_pin", "te_mlp", "te_mlf", "te_mdip", "te_mmf",
                                      "te_mhp", "te_mhf", "te_mout", "te_min", "te_mix", nullptr };
    const char* const rm1Suffixes[] { "rm_src", "rm_lc", "rm_phase", "rm_pad", "rm_in", "rm_gain", "rm_xfmr",
                                      "rm_out", "rm_mix", nullptr };
    const char* const cx3Suffixes[] { "cx_amb", "cx_voice", "cx_rev", "cx_ambm", "cx_voicem", "cx_revm",
                                      "cx_stereo", "cx_out", "cx_mix", nullptr };
    const char* const px5Suffixes[] { "px_lfb", "px_lfa", "px_lff", "px_hfb", "px_hfq", "px_hff", "px_hfa",
                                      "px_hfaf", "px_pad",
                                      "px_mlfb", "px_mlfa", "px_mlff", "px_mhfb", "px_mhfq", "px_mhff",
                                      "px_mhfa", "px_mhfaf", "px_mpad",
                                      "px_slfb", "px_slfa", "px_slff", "px_shfb", "px_shfq", "px_shff",
                                      "px_shfa", "px_shfaf", "px_spad",
                                      "px_ms", "px_analog", "px_in", "px_mix", nullptr };
    const char* const bt2Suffixes[] { "bt_beauty", "bt_beast", "bt_type", "bt_pre", "bt_post", "bt_relief",
                                      "bt_sens", "bt_xfmr", "bt_out", "bt_mix", nullptr };
    const char* const hg2Suffixes[] { "hg_pent", "hg_tri", "hg_satin", "hg_sat", "hg_satf", "hg_alt",
                                      "hg_airin", "hg_air", "hg_cal", "hg_dens", "hg_in", "hg_out", "hg_mix",
                                      nullptr };
    const char* const cm5511Suffixes[] { "cm_inp", "cm_thr", "cm_att", "cm_rel", "cm_ratio", "cm_out",
                                         "cm_scf", "cm_link", "cm_ms", "cm_fold", "cm_gain", "cm_sat",
                                         "cm_shape", "cm_head", "cm_mix", nullptr };

    const char* const* const suffixListsInGroupOrder[bayModuleGroupCount] {
        rms160Suffixes, opto2aSuffixes, fet76Suffixes, tube1bSuffixes, dualCompSuffixes, stardriftSuffixes,
        vodiduSuffixes, fc670Suffixes, xc8Suffixes, sk1Suffixes,
        nv73Suffixes, mq4Suffixes, fr4Suffixes, mg4Suffixes, vs212Suffixes, gb4kSuffixes, tl17Suffixes,
        tp610Suffixes, cs4kSuffixes, sx1Suffixes, dl88Suffixes, hx69Suffixes, ax102Suffixes, ox15Suffixes,
        cl13Suffixes, pq1aSuffixes, tb252Suffixes, ar4Suffixes, mm1Suffixes, ds1Suffixes,
        te2Suffixes, rm1Suffixes, cx3Suffixes, px5Suffixes, bt2Suffixes, hg2Suffixes, cm5511Suffixes
    };

    // ---------------------------------------------------------------------------------
    // Dynamics modules: RMS 160 to SK-1.

    void addRms160 (layout::ParamList& list)
    {
        forEachBay (list, "RMS 160", [] (const BayPass& p)
        {
            p.linear ("r_thr", "Threshold", -55.0f, 0.0f, 0.1f, -27.0f, signedDbText);
            p.knob ("r_comp", "Compression", 0.5f, ratioInfText);
            p.linear ("r_gain", "Output Gain", -20.0f, 20.0f, 0.1f, 0.0f, signedDbText);
            p.mix ("r_mix");   // also the FR-4's mix: the FR-4 group creates none of its own
            p.toggle ("r_sc", "SC Filter", false);
        });
    }

    void addOpto2a (layout::ParamList& list)
    {
        forEachBay (list, "Opto 2A", [] (const BayPass& p)
        {
            p.choice ("o_model", "Model", { "MK1", "Gray", "Silver", "TC", "Legacy", "LA-3A" }, 2);
            p.linear ("o_pr", "Peak Reduction", 0.0f, 100.0f, 0.1f, 25.0f, numberText0);
            p.linear ("o_gain", "Gain", 0.0f, 100.0f, 0.1f, 30.0f, numberText0);
            p.toggle ("o_lim", "Limit", false);
            p.linear ("o_emph", "Emphasis", 0.0f, 100.0f, 0.1f, 0.0f, numberText0);
            p.mix ("o_mix");
        });
    }

    void addFet76 (layout::ParamList& list)
    {
        forEachBay (list, "FET 76", [] (const BayPass& p)
        {
            p.choice ("f_model", "Model", { "Rev A", "Rev E", "AE", "Classic", "LN Legacy", "SE Legacy" }, 1);
            p.knob ("f_in", "Input", 0.4f, faderDbText);
            p.knob ("f_out", "Output", 0.5f, faderDbText);
            p.linear ("f_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, offOrAtLeastOneText);
            p.linear ("f_rel", "Release", 1.0f, 7.0f, 0.01f, 4.0f, numberText1);
            p.choice ("f_ratio", "Ratio", { "1st", "2nd", "3rd", "4th", "5th" }, 0);
            p.choice ("f_head", "Headroom", headroomChoices(), 3);
            p.toggle ("f_sc", "SC Filter", false);
            p.mix ("f_mix");
        });
    }

    void addTube1b (layout::ParamList& list)
    {
        forEachBay (list, "Tube 1B", [] (const BayPass& p)
        {
            p.knob ("t_thr", "Threshold", 0.4f, tThrText);
            p.knob ("t_ratio", "Ratio", 0.5f, ratioKnobText);
            p.knob ("t_att", "Attack", 0.5f, tenthsText);
            p.knob ("t_rel", "Release", 0.5f, tenthsText);
            p.choice ("t_mode", "Attack Release", { "Fix", "Fix / Man", "Man" }, 2);
            p.choice ("t_lc", "SC Low Cut", { "Off", "80 Hz", "220 Hz" }, 0);
            p.knob ("t_gain", "Gain", 0.33027f, tGainText);   // the position that reads 0.0 dB
            p.mix ("t_mix");
        });
    }

    void addDualComp (layout::ParamList& list)
    {
        forEachBay (list, "Dual Comp", [] (const BayPass& p)
        {
            for (int channel = 1; channel <= 2; ++channel)
            {
                const juce::String c (channel);
                const BayPass ch { p.list, p.bay, p.prefix + "Ch" + c + " " };
                ch.knob ("d_in" + c, "Input", 0.5f, dInText);
                ch.choice ("d_mode" + c, "Mode", { "Out", "Comp 1", "Comp 2", "Limit" }, 2);
                ch.choice ("d_sc" + c, "SC HPF", { "Off", "40 Hz", "80 Hz", "120 Hz", "200 Hz", "320 Hz" }, 0);
                ch.knob ("d_out" + c, "Output", 0.5f, dOutText);
                ch.linear ("d_att" + c, "Attack", 1.0f, 11.0f, 1.0f, 4.0f, intText);
                ch.linear ("d_rel" + c, "Release", 1.0f, 11.0f, 0.01f, 5.08f, numberText1);
            }

            p.toggle ("d_link", "Link", true);
            p.choice ("d_ms", "Stereo Mode", { "Left / Right", "Mid / Side" }, 0);
            p.percent ("d_width", "Width", 0.0f, 200.0f, 0.1f, 100.0f);
            p.mix ("d_mix");
            p.toggle ("d_analog", "Analog", true);
            p.toggle ("d_auto", "Auto Gain", false);
        });
    }

    void addStardrift (layout::ParamList& list)
    {
        forEachBay (list, "STARDRIFT", [] (const BayPass& p)
        {
            p.linear ("e_in", "Input", 0.0f, 10.5f, 0.01f, 5.0f, numberText1);
            p.linear ("e_att", "Attack", 0.0f, 10.5f, 0.01f, 5.0f, numberText1);
            p.linear ("e_rel", "Release", 0.0f, 10.5f, 0.01f, 5.0f, numberText1);
            p.linear ("e_out", "Output", 0.0f, 10.5f, 0.01f, 6.5f, numberText1);
            p.choice ("e_ratio", "Ratio", { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1", "20:1", "Nuke" }, 4);
            p.toggle ("e_dethp", "Detector HP", false);
            p.toggle ("e_emp", "Detector Emphasis", false);
            p.toggle ("e_link", "Stereo Link", false);
            p.toggle ("e_ahp", "Audio HP", false);
            p.choice ("e_dist", "Distortion", { "Norm", "Dist 2", "Dist 3" }, 0);
            p.choice ("e_head", "Headroom", headroomChoices(), 3);
            p.mix ("e_mix");
        });
    }

    void addVodidu (layout::ParamList& list)
    {
        forEachBay (list, "VODIDU", [] (const BayPass& p)
        {
            p.linear ("v_in", "Input", 0.0f, 20.0f, 0.01f, 10.0f, numberText1);
            p.linear ("v_out", "Output", 0.0f, 20.0f, 0.01f, 10.0f, numberText1);
            p.choice ("v_mode", "Mode", { "Off", "M", "V", "M+V" }, 2);
            p.linear ("v_rec", "V Recovery", 0.0f, 5.0f, 0.01f, 5.0f, numberText1);
            p.toggle ("v_drive", "Drive", true);
            p.linear ("v_thd", "THD", -24.0f, 24.0f, 0.01f, 0.0f, signedDbZeroPlusText);
            p.linear ("v_min", "Main In", -24.0f, 24.0f, 0.01f, 0.0f, signedDbZeroPlusText);
            p.linear ("v_mout", "Main Out", -24.0f, 24.0f, 0.01f, 0.0f, signedDbZeroPlusText);
            p.knob ("v_sc", "SC HPF", 0.0f, vScFreqText);
            p.mix ("v_mix");
        });
    }

    void addFc670 (layout::ParamList& list)
    {
        forEachBay (list, "FC-670", [] (const BayPass& p)
        {
            p.choice ("k_model", "Model", { "660", "670", "670 Legacy" }, 1);
            p.knob ("k_in", "Input", 0.8f, tenthsText);
            p.knob ("k_thr", "Threshold", 0.5f, tenthsText);
            p.choice ("k_tc", "Time Constant", { "1", "2", "3", "4", "5", "6" }, 1);
            p.knob ("k_dc", "DC Threshold", 0.86f, tenthsText);
            p.knob ("k_bal", "Balance", 0.5f, knobCentreText);
            p.knob ("k_out", "Output", 0.5f, tenthsText);
            p.knob ("k_scf", "SC Filter", 0.0f, kScFreqText);
            p.toggle ("k_ms", "Lat Vert", false);
            p.toggle ("k_link", "Link", true);
            p.mix ("k_mix");
        });
    }

    void addXc8 (layout::ParamList& list)
    {
        forEachBay (list, "XC-8", [] (const BayPass& p)
        {
            p.knob ("x_in", "Input", 0.5f, knobCentreText);
            p.knob ("x_att", "Attack", 0.5f, tenthsText);
            p.knob ("x_rel", "Release", 0.5f, tenthsText);
            p.knob ("x_out", "Output", 0.5f, knobCentreText);
            p.choice ("x_ratio", "Ratio", { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1", "20:1", "MAX" }, 4);
            p.choice ("x_knee", "Knee", { "Hard", "Norm", "Soft" }, 1);
            p.toggle ("x_schp", "SC HP", false);
            p.toggle ("x_scbell", "SC Bell", false);
            p.toggle ("x_sclink", "SC Link", false);
            p.toggle ("x_thp", "Type HP", false);
            p.choice ("x_type", "Type", { "Norm", "DS2", "DS3" }, 0);
            p.toggle ("x_brit", "Brit", false);
            p.knob ("x_sat", "Saturation", 0.0f, tenthsText);
            p.knob ("x_warm", "Warmth", 0.0f, tenthsText);
            p.mix ("x_cmix", "Comp Mix");
            p.mix ("x_smix", "Sat Mix");
            p.choice ("x_mode", "Mode", { "Dual Mono", "Stereo", "M-S" }, 1);
            p.percent ("x_width", "Width", 0.0f, 150.0f, 0.1f, 100.0f);
            p.toggle ("x_algo", "Algo", false);
            p.toggle ("x_glink", "Gain Link", true);
        });
    }

    void addSk1 (layout::ParamList& list)
    {
        forEachBay (list, "SK-1", [] (const BayPass& p)
        {
            p.knob ("n_sat", "Saturation", 0.0f, offTenthsText);
            p.choice ("n_type", "Saturation Type", { "Keep Low", "Neutral", "Keep High" }, 1);
        });
    }

    // ---------------------------------------------------------------------------------
    // Equaliser, preamp and bus modules: NV-73 to TL-17.

    void addNv73 (layout::ParamList& list)
    {
        forEachBay (list, "NV-73", [] (const BayPass& p)
        {
            p.choice ("a_input", "Input", { "Line", "Mic" }, 0);
            p.choice ("a_line", "Line Gain", { "-20", "-15", "-10", "-5", "0", "+5", "+10", "Off" }, 4);
            p.choice ("a_mic", "Mic Gain", { "-20", "-25", "-30", "-35", "-40", "-45", "-50", "-55", "-60",
                                             "-65", "-70", "-75", "-80", "Off" }, 0);
            p.toggle ("a_loz", "Lo Z", false);
            p.toggle ("a_pad", "Pad", false);
            p.toggle ("a_phase", "Phase", false);
            p.knob ("a_hf", "HF Gain", 0.5f, aBandGainText ("hfg"));
            p.choice ("a_mff", "MF Freq", { "Off", "0.36 kHz", "0.7 kHz", "1.6 kHz", "3.2 kHz", "4.8 kHz",
                                            "7.2 kHz" }, 3);
            p.knob ("a_mf", "MF Gain", 0.5f, aBandGainText ("mfg"));
            p.choice ("a_lff", "LF Freq", { "Off", "35 Hz", "60 Hz", "110 Hz", "220 Hz" }, 3);
            p.knob ("a_lf", "LF Gain", 0.5f, aBandGainText ("lfg"));
            p.choice ("a_hpf", "HP Filter", { "Off", "50 Hz", "80 Hz", "160 Hz", "300 Hz" }, 0);
            p.toggle ("a_eql", "EQ In", false);
            p.knob ("a_level", "Level", 0.758972f, nv73LevelText);
            p.knob ("a_out", "Output", 0.5f, knobDbSplitText);
            p.mix ("a_mix");
        });
    }

    void addMq4 (layout::ParamList& list)
    {
        static const char* const bandSuffixes[] { "q_sub", "q_40", "q_160", "q_650", "q_2k5" };
        static const char* const bandNames[] { "Sub", "40 Hz", "160 Hz", "650 Hz", "2.5 kHz" };

        forEachBay (list, "MQ-4", [] (const BayPass& p)
        {
            for (int band = 0; band < 5; ++band)
                p.knob (bandSuffixes[band], bandNames[band], 0.5f, qBandGainText);

            p.knob ("q_air", "Air Gain", 0.0f, qAirText);
            p.choice ("q_airf", "Air Band", { "Off", "2.5 kHz", "5 kHz", "10 kHz", "20 kHz", "40 kHz" }, 0);
            p.knob ("q_trim", "Level Trim", 1.0f, knobDb24Text);
            p.toggle ("q_in", "EQ In", true);
            p.mix ("q_mix");
        });
    }

    void addFr4 (layout::ParamList& list)
    {
        static const char* const bandSuffixes[] { "r_40", "r_150", "r_1k8", "r_16k" };
        static const char* const bandNames[] { "40 Hz", "150 Hz", "1.8 kHz", "16 kHz" };

        forEachBay (list, "FR-4", [] (const BayPass& p)
        {
            for (int band = 0; band < 4; ++band)
                p.knob (bandSuffixes[band], bandNames[band], 0.5f, rBandGainText (band));

            p.knob ("r_out", "Output", 0.5f, rOutText);
            // The dry/wet mix is the RMS 160 group's "r_mix".
        });
    }

    void addMg4 (layout::ParamList& list)
    {
        forEachBay (list, "MG-4", [] (const BayPass& p)
        {
            // The MG-4's plain knobs all share one range and differ only in name, default and reading.
            const auto makeMg4KnobParam = [&p] (const char* suffix, const char* words, float defaultValue,
                                                layout::ValueToText text)
            {
                p.number (suffix, words, layout::knobRange(), defaultValue, std::move (text));
            };

            makeMg4KnobParam ("g_low", "Low", 0.5f, tenths2Text);
            makeMg4KnobParam ("g_mid", "Mid", 0.5f, tenths2Text);
            makeMg4KnobParam ("g_high", "High", 0.5f, tenths2Text);
            makeMg4KnobParam ("g_air", "Air", 0.5f, tenths2Text);
            p.choice ("g_lsh", "Low Shift", { "80 Hz", "150 Hz" }, 1);
            p.choice ("g_msh", "Mid Shift", { "Flat", "Full" }, 1);
            p.choice ("g_hsh", "High Shift", { "Smooth", "Sharp" }, 0);
            p.choice ("g_ash", "Air Shift", { "Off", "On" }, 1);
            makeMg4KnobParam ("g_cal", "Calibration", 0.5f, tenths2Text);
            makeMg4KnobParam ("g_agg", "Aggression", 0.0f, tenths2Text);
            makeMg4KnobParam ("g_tc", "Tube Comp", 0.5f, squareText);
            makeMg4KnobParam ("g_bl", "Tube Blend", 0.0f, knobPercentText);
            p.linear ("g_in", "Input", -20.0f, 20.0f, 0.1f, 0.0f);
            p.linear ("g_out", "Output", -20.0f, 20.0f, 0.1f, 0.0f);
            makeMg4KnobParam ("g_trim", "Trim", 1.0f, tenths2Text);
            p.mix ("g_mix");
        });
    }

    void addVs212 (layout::ParamList& list)
    {
        forEachBay (list, "VS-212", [] (const BayPass& p)
        {
            p.choice ("p_model", "Model", { "Vision", "Legacy" }, 0);
            p.choice ("p_input", "Input", { "Line", "Mic" }, 0);
            p.knob ("p_mic", "Mic Gain", 0.6f, pMicText);
            p.knob ("p_line", "Line Gain", 0.0f, pLineText);
            p.toggle ("p_pad", "Pad", false);
            p.toggle ("p_phase", "Phase", false);
            p.toggle ("p_cut", "Cut 50 Hz", false);
            p.linear ("p_out", "Output", -24.0f, 12.0f, 0.01f, 0.0f);
            p.mix ("p_mix");
        });
    }

    void addGb4k (layout::ParamList& list)
    {
        forEachBay (list, "GB-4K", [] (const BayPass& p)
        {
            p.linear ("b_thr", "Threshold", -15.0f, 15.0f, 0.01f, 15.0f, signedDbAbove05Text);
            p.linear ("b_makeup", "Make Up", 0.0f, 15.0f, 0.01f, 3.0f, signedDbAbove05Text);
            p.choice ("b_att", "Attack", { "0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms", "30 ms" }, 2);
            p.choice ("b_rel", "Release", { "0.1 s", "0.3 s", "0.6 s", "1.2 s", "Auto" }, 4);
            p.choice ("b_ratio", "Ratio", { "2:1", "4:1", "10:1" }, 0);
            p.knob ("b_scf", "SC Filter", 0.0f, bScFreqText);
            p.choice ("b_head", "Headroom", headroomChoices(), 3);
            p.mix ("b_mix");
        });
    }

    void addTl17 (layout::ParamList& list)
    {
        forEachBay (list, "TL-17", [] (const BayPass& p)
        {
            p.choice ("u_model", "Model", { "175-B", "176" }, 0);
            p.knob ("u_in", "Input", 0.6f, knobDb40Text);
            p.knob ("u_out", "Output", 0.8f, knobDb40Text);
            p.linear ("u_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, offQuarterText);
            p.linear ("u_rel", "Release", 1.0f, 7.0f, 0.01f, 5.0f, numberText2);
            p.choice ("u_pos", "Gain / Ratio", { "LOW / 2:1", "HI / 4:1", "HI / 8:1", "HI / 12:1" }, 0);
            p.choice ("u_head", "Headroom", headroomChoices(), 3);
            p.toggle ("u_link", "SC Link", false);
            p.toggle ("u_vern", "Vernier", false);
            p.linear ("u_bal", "Balance", -10.0f, 10.0f, 0.1f, -6.0f, numberText1);
            p.mix ("u_mix");
        });
    }

    // ---------------------------------------------------------------------------------
    // Preamp, splitter, colour and tape modules: TP-610 to OX-15.

    void addTp610 (layout::ParamList& list)
    {
        forEachBay (list, "610", [] (const BayPass& p)
        {
            const juce::StringArray bandGains { "-9 dB", "-6 dB", "-4.5 dB", "-3 dB", "-1.5 dB", "0 dB",
                                                "+1.5 dB", "+3 dB", "+4.5 dB", "+6 dB", "+9 dB" };

            p.choice ("z_model", "Model", { "610-A", "610-B" }, 0);
            p.choice ("z_input", "Input", { "Line", "Mic 2.0k", "Mic 500" }, 0);
            p.toggle ("z_pad", "Pad", false);
            p.choice ("z_gaina", "A Input Gain", { "Lo", "Off", "Hi" }, 2);
            p.choice ("z_gainb", "B Input Gain", { "-10 dB", "-5 dB", "0 dB", "+5 dB", "+10 dB" }, 2);
            p.toggle ("z_phase", "Polarity", false);
            p.choice ("z_loa", "A Low EQ", { "-6 dB", "0 dB", "+6 dB" }, 1);
            p.choice ("z_hia", "A High EQ", { "-6 dB", "0 dB", "+3 dB", "+6 dB" }, 1);
            p.choice ("z_lof", "B Lo EQ Freq", { "70 Hz", "100 Hz", "200 Hz" }, 1);
            p.choice ("z_lo", "B Lo EQ Gain", bandGains, 5);
            p.choice ("z_hif", "B Hi EQ Freq", { "4.5 kHz", "7 kHz", "10 kHz" }, 2);
            p.choice ("z_hi", "B Hi EQ Gain", bandGains, 5);
            p.knob ("z_la", "A Level", 0.380585f, zLaText);
            p.knob ("z_lb", "B Level", 0.604889f, tenthsText);
            p.knob ("z_out", "Output", 0.5f, zOutText);
            p.mix ("z_mix");
        });
    }

    void addCs4k (layout::ParamList& list)
    {
        forEachBay (list, "CS-4K", [] (const BayPass& p)
        {
            p.linear ("j_in", "Input", -20.0f, 20.0f, 0.01f, 0.0f, signedDbAbove005Text);
            p.toggle ("j_phase", "Phase", false);
            p.mix ("j_mix");
        });
    }

    void addSx1 (layout::ParamList& list)
    {
        forEachBay (list, "SX-1", [] (const BayPass& p)
        {
            p.toggle ("w_srange", "S-Range", false);
            p.knob ("w_lvln", "Non-S Level", 0.7f, tableTaperText (sx1LevelTable, 1, " dB"));
            p.knob ("w_lvls", "S Level", 0.7f, tableTaperText (sx1LevelTable, 1, " dB"));
            p.toggle ("w_solon", "Solo Non-S", false);
            p.toggle ("w_solos", "Solo S", false);
            p.knob ("w_window", "Window", 0.666667f, tableTaperText (sx1WindowTable, 1, " ms"));
            p.knob ("w_xfade", "Crossfade", 0.22147f, tableTaperText (sx1CrossfadeTable, 1, " ms"));
            p.knob ("w_bright", "Bright|Dark", 0.35f, tableTaperText (sx1BrightTable, 1, ""));
            p.knob ("w_loud", "Quiet|Loud", 0.14f, tableTaperText (sx1LoudTable, 1, " dB"));
            p.knob ("w_noise", "Tone|Noise", 0.45f, tableTaperText (sx1NoiseTable, 1, ""));
            p.knob ("w_smax", "S-Max", 0.930233f, tableTaperText (sx1SMaxTable, 1, " dB"));
            p.knob ("w_smin", "S-Min", 0.232558f, tableTaperText (sx1SMinTable, 1, " dB"));
        });
    }

    void addDl88 (layout::ParamList& list)
    {
        forEachBay (list, "DL-88", [] (const BayPass& p)
        {
            p.linear ("y_in", "Input", -24.0f, 24.0f, 0.1f, -7.3f, signedDbAbove05Text);
            p.linear ("y_out", "Output", -24.0f, 24.0f, 0.1f, 14.2f, signedDbAbove05Text);
            p.integer ("y_ir", "IR", 1, 126, 45);   // the embedded set holds 126 responses
            p.percent ("y_blend", "IR Blend", 0.0f, 100.0f, 0.1f, 19.0f);
            p.percent ("y_harm", "Harmonics", 0.0f, 100.0f, 0.1f, 55.0f);
            p.linear ("y_lf", "LF Tilt", -12.0f, 12.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.linear ("y_hf", "HF Tilt", -12.0f, 12.0f, 0.1f, 7.3f, signedDbAbove05Text);
            p.toggle ("y_sat", "Saturate", true);
            p.toggle ("y_dirt", "Dirt", true);
            p.percent ("y_dirtlv", "Dirt Level", 0.0f, 99.0f, 0.1f, 20.0f);
            p.toggle ("y_deg", "Degrade", true);
            p.toggle ("y_lim", "Limit", true);
            p.toggle ("y_hum", "Hum", true);
            p.linear ("y_humv", "Hum Level", -40.0f, 10.0f, 0.1f, -4.8f, signedDbAbove05Text);
            p.toggle ("y_hiss", "Hiss", false);
            p.linear ("y_hissv", "Hiss Level", -40.0f, 10.0f, 0.1f, -10.6f, signedDbAbove05Text);
            p.toggle ("y_mono", "Mono", false);
            p.mix ("y_mix");
        });
    }

    void addHx69 (layout::ParamList& list)
    {
        forEachBay (list, "HX-69", [] (const BayPass& p)
        {
            p.choice ("h_input", "Input", { "Line", "Mic" }, 0);
            p.choice ("h_gain", "Gain", { "20 dB", "30 dB", "40 dB", "50 dB", "60 dB", "70 dB" }, 0);
            p.toggle ("h_pad", "Pad", false);
            p.toggle ("h_phase", "Polarity", false);
            p.toggle ("h_eq", "EQ In", true);
            p.choice ("h_hi", "Hi Shelf", { "-16 dB", "-12 dB", "-8 dB", "-4 dB", "0 dB", "+4 dB", "+8 dB",
                                            "+12 dB" }, 4);
            p.choice ("h_midf", "Mid Freq", { "0.7 kHz", "1 kHz", "1.4 kHz", "2 kHz", "2.8 kHz", "3.5 kHz",
                                              "4.5 kHz", "6 kHz" }, 4);
            p.knob ("h_mid", "Mid Gain", 0.0f, hMidText);
            p.choice ("h_midtype", "Mid Type", { "Peak", "Trough" }, 0);
            p.choice ("h_bass", "Bass", { "400 Hz", "250 Hz", "120 Hz", "60 Hz", "0", "-3 dB", "-6 dB", "-9 dB",
                                          "-12 dB", "-15 dB" }, 4);
            p.knob ("h_bassg", "Bass Gain", 0.0f, offTenthsLowerText);
            p.knob ("h_level", "Level", 0.799988f, hx69LevelText);
            p.mix ("h_mix");
        });
    }

    void addAx102 (layout::ParamList& list)
    {
        forEachBay (list, "AX-102", [] (const BayPass& p)
        {
            p.choice ("l_path", "Path", { "Sync", "Repro", "Input", "Thru" }, 1);
            p.choice ("l_ips", "Speed", { "3.75 IPS", "7.5 IPS", "15 IPS", "30 IPS" }, 2);
            p.choice ("l_tape", "Tape", { "250", "456", "900", "GP9" }, 1);
            p.choice ("l_cal", "Cal Level", { "+3 dB", "+6 dB", "+7.5 dB", "+9 dB" }, 1);
            p.choice ("l_width", "Head Width", { "1/4 in", "1/2 in", "1 in" }, 1);
            p.choice ("l_emph", "EQ", { "NAB", "CCIR" }, 0);
            p.toggle ("l_autogain", "Auto Gain", true);
            p.knob ("l_rec", "Rec Level", 0.63501f, lRecText);
            p.knob ("l_repro", "Repro Level", 0.827545f, lReproText);
            p.toggle ("l_xtalk", "Crosstalk", true);
            p.toggle ("l_wf", "Wow & Flutter", true);
            p.toggle ("l_hiss", "Hiss & Hum", false);
            p.toggle ("l_xfmr", "Transformer", true);
            p.mix ("l_mix");
        });
    }

    void addOx15 (layout::ParamList& list)
    {
        forEachBay (list, "OX-15", [] (const BayPass& p)
        {
            p.linear ("ox_in", "Input", -12.0f, 24.0f, 0.1f, 0.0f, signedDbText);
            p.linear ("ox_out", "Output", -24.0f, 12.0f, 0.1f, 0.0f, signedDbText);
            p.choice ("ox_path", "Path", { "Input", "Repro" }, 1);
            p.choice ("ox_ips", "IPS", { "7.5 IPS", "15 IPS" }, 1);
            p.choice ("ox_eq", "EQ", { "NAB", "CCIR" }, 0);
            p.toggle ("ox_nr", "Noise Reduction", true);
            p.mix ("ox_mix");
        });
    }

    // ---------------------------------------------------------------------------------
    // Clipper, equaliser, maximiser and de-esser modules: CL-13 to DS-1.

    void addCl13 (layout::ParamList& list)
    {
        forEachBay (list, "CL-13", [] (const BayPass& p)
        {
            p.linear ("cl_in", "Input", 0.0f, 12.0f, 0.1f, 0.0f, signedDbAbove005Text);
            p.linear ("cl_ceil", "Ceiling", -24.0f, 0.0f, 0.1f, 0.0f, signedDbAbove005Text);
            p.linear ("cl_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, signedDbAbove005Text);
            p.choice ("cl_mode", "Mode", { "Soft", "Hard" }, 0);
            p.percent ("cl_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f);
            p.toggle ("cl_os", "Oversampling", true);
            p.mix ("cl_mix");
        });
    }

    void addPq1a (layout::ParamList& list)
    {
        forEachBay (list, "PQ-1A", [] (const BayPass& p)
        {
            p.linear ("pq_lfb", "LF Boost", 0.0f, 10.0f, 0.01f, 0.0f, numberText1);
            p.linear ("pq_lfa", "LF Atten", 0.0f, 10.0f, 0.01f, 0.0f, numberText1);
            p.choice ("pq_lff", "Low Freq", { "20 CPS", "30 CPS", "60 CPS", "100 CPS" }, 3);
            p.linear ("pq_hfb", "HF Boost", 0.0f, 10.0f, 0.01f, 0.0f, numberText1);
            p.linear ("pq_hfq", "Bandwidth", 0.0f, 10.0f, 0.01f, 0.0f, numberText1);
            p.choice ("pq_hff", "High Freq", { "3 KCS", "4 KCS", "5 KCS", "8 KCS", "10 KCS", "12 KCS", "16 KCS" }, 1);
            p.linear ("pq_hfa", "HF Atten", 0.0f, 10.0f, 0.01f, 0.0f, numberText1);
            p.choice ("pq_hfaf", "Atten Sel", { "5 KCS", "10 KCS", "20 KCS" }, 1);
            p.toggle ("pq_in", "EQ In", true);
            p.mix ("pq_mix");
        });
    }

    void addTb252 (layout::ParamList& list)
    {
        // The seventh band is the 12.5 kHz band, although its ID reads "tb_12k".
        static const char* const bandNames[] { "50", "130", "320", "800", "2K", "5K", "12.5K" };

        forEachBay (list, "TB-252", [] (const BayPass& p)
        {
            const auto* const suffixes = tb252SuffixTable();

            for (int band = 0; band < 7; ++band)
                p.linear (suffixes[band], bandNames[band], -8.0f, 8.0f, 0.1f, 0.0f, signedDbText);

            p.mix (suffixes[7]);
        });
    }

    void addAr4 (layout::ParamList& list)
    {
        forEachBay (list, "AR-4", [] (const BayPass& p)
        {
            p.linear ("ar_lf", "LF Gain", -15.0f, 15.0f, 0.0f, 0.0f, signedDbText);
            p.linear ("ar_lmf", "LMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, signedDbText);
            p.linear ("ar_hmf", "HMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, signedDbText);
            p.linear ("ar_hf", "HF Gain", -15.0f, 15.0f, 0.0f, 0.0f, signedDbText);
            // The console's frequency switches run from high to low.
            p.choice ("ar_lff", "LF Freq", { "150 Hz", "100 Hz", "80 Hz", "50 Hz" }, 2);
            p.choice ("ar_lmff", "LMF Freq", { "2 kHz", "1 kHz", "500 Hz", "250 Hz" }, 2);
            p.choice ("ar_hmff", "HMF Freq", { "9 kHz", "7 kHz", "5 kHz", "3 kHz" }, 2);
            p.choice ("ar_hff", "HF Freq", { "15 kHz", "12 kHz", "10 kHz", "8 kHz" }, 2);
            p.toggle ("ar_hp25", "HP 25 Hz", false);
            p.toggle ("ar_hp50", "HP 50 Hz", false);
            p.toggle ("ar_hp100", "HP 100 Hz", false);
            p.toggle ("ar_lp15", "LP 15 kHz", false);
            p.toggle ("ar_lp12", "LP 12 kHz", false);
            p.toggle ("ar_lp9", "LP 9 kHz", false);
            p.linear ("ar_out", "Output", -24.0f, 12.0f, 0.0f, 0.0f, signedDbText);
            p.toggle ("ar_phase", "Phase", false);
            p.toggle ("ar_in", "EQ In", true);
            p.mix ("ar_mix");
        });
    }

    void addMm1 (layout::ParamList& list)
    {
        forEachBay (list, "MM-1", [] (const BayPass& p)
        {
            p.choice ("mm_style", "Style", { "Transparent", "Loud", "Punch", "Wide", "De-ess" }, 2);
            p.percent ("mm_amount", "Amount", 0.0f, 100.0f, 1.0f, 50.0f);
            p.mix ("mm_mix", "Parallel Mix");
            p.linear ("mm_lgain", "Limiter Gain", -18.0f, 18.0f, 0.1f, 0.0f, signedDbText);
            p.linear ("mm_trim", "Out Trim", -1.0f, 0.0f, 0.01f, 0.0f, db2Text);
            p.percent ("mm_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f);
        });
    }

    void addDs1 (layout::ParamList& list)
    {
        forEachBay (list, "DS-1", [] (const BayPass& p)
        {
            p.linear ("ds_thr", "Threshold", -90.0f, 0.0f, 0.1f, -36.0f, signedDbText);
            p.linear ("ds_range", "Range", 0.0f, 24.0f, 0.1f, 6.0f, signedDbText);
            p.choice ("ds_mode", "Mode", { "Single Vocal", "Allround" }, 0);
            p.choice ("ds_band", "Band", { "Wide Band", "Split Band" }, 0);
            // Half of the knob's travel covers 2 to 6.3 kHz, where sibilance usually sits.
            p.number ("ds_hp", "High-Pass", layout::centredRange (2000.0f, 20000.0f, 1.0f, 6325.0f), 7000.0f,
                      freqKhz1Text);
            p.number ("ds_lp", "Low-Pass", layout::centredRange (2000.0f, 20000.0f, 1.0f, 6325.0f), 14000.0f,
                      freqKhz1Text);
            p.percent ("ds_link", "Stereo Link", 0.0f, 100.0f, 1.0f, 100.0f);
            p.linear ("ds_look", "Lookahead", 0.0f, 15.0f, 0.1f, 12.0f, ms1Text);
            p.toggle ("ds_lookon", "Lookahead On", true);
            p.linear ("ds_in", "Input", -24.0f, 24.0f, 0.1f, 0.0f, signedDbText);
            p.linear ("ds_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, signedDbText);
            p.mix ("ds_mix");
        });
    }

    // ---------------------------------------------------------------------------------
    // Equaliser, preamp, separator, saturator and compressor modules: TE-2 to CM-5511.

    void addTe2 (layout::ParamList& list)
    {
        forEachBay (list, "TE-2", [] (const BayPass& p)
        {
            p.linear ("te_lfb", "LF Boost", 0.0f, 1.0f, 0.0f, 0.0f, teLowTableText);
            p.linear ("te_lfa", "LF Atten", 0.0f, 1.0f, 0.0f, 0.0f, teLowTableText);
            p.choice ("te_lff", "Low Freq", { "20 Hz", "30 Hz", "60 Hz", "100 Hz" }, 1);
            p.linear ("te_hfq", "HF Bandwidth", 0.0f, 1.0f, 0.0f, 0.0f, teLowTableText);
            p.linear ("te_hfb", "HF Boost", 0.0f, 1.0f, 0.0f, 0.0f, teLowTableText);
            p.choice ("te_hff", "High Freq", { "1 kHz", "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz", "8 kHz",
                                               "10 kHz", "12 kHz", "16 kHz" }, 4);
            p.linear ("te_hfa", "HF Atten", 0.0f, 1.0f, 0.0f, 0.0f, teLowTableText);
            p.choice ("te_hfaf", "HF Atten Sel", { "5 kHz", "10 kHz", "20 kHz" }, 1);
            p.linear ("te_pout", "PE Output", 0.0f, 1.0f, 0.0f, 0.5f, teCentredDbText (te2PeOutputTaper));
            p.toggle ("te_pin", "PE In", true);
            p.linear ("te_mlp", "Low Peak", 0.0f, 1.0f, 0.0f, 0.0f, teHighTableText);
            p.choice ("te_mlf", "ME Low Freq", { "0.2 kHz", "0.3 kHz", "0.5 kHz", "0.7 kHz", "1 kHz" }, 2);
            p.linear ("te_mdip", "Mid Dip", 0.0f, 1.0f, 0.0f, 0.0f, teHighTableText);
            p.choice ("te_mmf", "ME Mid Freq", { "0.2 kHz", "0.3 kHz", "0.5 kHz", "0.7 kHz", "1 kHz", "1.5 kHz",
                                                 "2 kHz", "3 kHz", "4 kHz", "5 kHz", "7 kHz" }, 5);
            p.linear ("te_mhp", "High Peak", 0.0f, 1.0f, 0.0f, 0.0f, teHighTableText);
            p.choice ("te_mhf", "ME High Freq", { "1.5 kHz", "2 kHz", "3 kHz", "4 kHz", "5 kHz" }, 2);
            p.linear ("te_mout", "ME Output", 0.0f, 1.0f, 0.0f, 0.5f, teCentredDbText (te2MeOutputTaper));
            p.toggle ("te_min", "ME In", true);
            p.mix ("te_mix");
        });
    }

    void addRm1 (layout::ParamList& list)
    {
        forEachBay (list, "RM-1", [] (const BayPass& p)
        {
            p.choice ("rm_src", "Source", { "Line", "Mic" }, 0);
            p.choice ("rm_lc", "Low Cut", { "Off", "80 Hz", "120 Hz" }, 0);
            p.toggle ("rm_phase", "Polarity", false);
            p.toggle ("rm_pad", "Pad", false);
            p.linear ("rm_in", "Input", 0.0f, 10.0f, 0.01f, 3.0f, numberText1);
            p.choice ("rm_gain", "Gain", { "40 dB", "45 dB", "50 dB", "55 dB", "60 dB" }, 2);
            p.toggle ("rm_xfmr", "Transformer", true);
            p.linear ("rm_out", "Output", 0.0f, 1.0f, 0.001f, 0.5f, rmOutText);
            p.mix ("rm_mix");
        });
    }

    void addCx3 (layout::ParamList& list)
    {
        forEachBay (list, "CX-3", [] (const BayPass& p)
        {
            const juce::StringArray modes { "Normal", "Solo", "Mute", "Diff" };

            p.linear ("cx_amb", "Ambience", 0.0f, 1.0f, 0.001f, 0.5f, cxAmountText);
            p.linear ("cx_voice", "Voice", 0.0f, 1.0f, 0.001f, 0.5f, cxAmountText);
            p.linear ("cx_rev", "Voice Reverb", 0.0f, 1.0f, 0.001f, 0.5f, cxAmountText);
            p.choice ("cx_ambm", "Ambience Mode", modes, 0);
            p.choice ("cx_voicem", "Voice Mode", modes, 0);
            p.choice ("cx_revm", "Voice Reverb Mode", modes, 0);
            p.toggle ("cx_stereo", "Stereo", false);
            p.linear ("cx_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, signedDbText);
            p.mix ("cx_mix");
        });
    }

    void addPx5 (layout::ParamList& list)
    {
        // Section 0 is the plain (or stereo) equaliser, 1 the mid and 2 the side channel.
        static const char* const sectionLetters[] { "", "m", "s" };
        static const char* const sectionWords[] { "", "Mid ", "Side " };

        forEachBay (list, "PX-5", [] (const BayPass& p)
        {
            for (int section = 0; section < 3; ++section)
            {
                const juce::String s = juce::String ("px_") + sectionLetters[section];
                const BayPass sp { p.list, p.bay, p.prefix + sectionWords[section] };

                sp.linear (s + "lfb", "LF Boost", 0.0f, 1.0f, 0.001f, 0.0f, tenthsText);
                sp.linear (s + "lfa", "LF Atten", 0.0f, 1.0f, 0.001f, 0.0f, tenthsText);
                sp.choice (s + "lff", "Low Freq", { "30 Hz", "60 Hz", "100 Hz" }, 1);
                sp.linear (s + "hfb", "HF Boost", 0.0f, 1.0f, 0.001f, 0.0f, tenthsText);
                sp.linear (s + "hfq", "HF Bandwidth", 0.0f, 1.0f, 0.001f, 0.5f, tenthsText);
                sp.choice (s + "hff", "High Freq", { "3 kHz", "4 kHz", "5 kHz", "6 kHz", "8 kHz", "10 kHz",
                                                     "16 kHz" }, 3);
                sp.linear (s + "hfa", "HF Atten", 0.0f, 1.0f, 0.001f, 0.0f, tenthsText);
                sp.choice (s + "hfaf", "HF Atten Freq", { "10 kHz", "15 kHz", "20 kHz" }, 1);
                sp.linear (s + "pad", "Pad", -20.0f, 0.0f, 0.1f, 0.0f, dbText);
            }

            p.choice ("px_ms", "Mid Side", { "Normal", "Mid", "Side" }, 0);
            p.toggle ("px_analog", "Analog", true);
            p.toggle ("px_in", "EQ In", true);
            p.mix ("px_mix");
        });
    }

    void addBt2 (layout::ParamList& list)
    {
        forEachBay (list, "BT-2", [] (const BayPass& p)
        {
            p.linear ("bt_beauty", "Beauty", 0.0f, 100.0f, 0.1f, 0.0f, intText);
            p.linear ("bt_beast", "Beast", 0.0f, 100.0f, 0.1f, 0.0f, intText);
            p.choice ("bt_type", "Beast Type", { "Type A", "Type B" }, 0);
            p.linear ("bt_pre", "Tone Pre", -9.0f, 9.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.linear ("bt_post", "Tone Post", -9.0f, 9.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.linear ("bt_relief", "Bass Relief", 0.0f, 100.0f, 0.1f, 0.0f, intText);
            p.linear ("bt_sens", "Sensitivity", -12.0f, 12.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.toggle ("bt_xfmr", "Transformer", true);
            p.linear ("bt_out", "Out", -18.0f, 18.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.mix ("bt_mix");
        });
    }

    void addHg2 (layout::ParamList& list)
    {
        forEachBay (list, "HG-2", [] (const BayPass& p)
        {
            p.linear ("hg_pent", "Pentode", 0.0f, 100.0f, 0.1f, 50.0f, intText);
            p.linear ("hg_tri", "Triode", 0.0f, 100.0f, 0.1f, 50.0f, intText);
            p.toggle ("hg_satin", "Saturation In", false);
            p.linear ("hg_sat", "Saturation", 0.0f, 100.0f, 0.1f, 50.0f, intText);
            p.choice ("hg_satf", "Saturation Freq", { "Low", "Flat", "High" }, 1);
            p.toggle ("hg_alt", "Alt", false);
            p.toggle ("hg_airin", "Air In", false);
            p.linear ("hg_air", "Air", 0.0f, 100.0f, 0.1f, 50.0f, intText);
            p.choice ("hg_cal", "Cal", { "Dark", "Norm", "Bright" }, 1);
            p.linear ("hg_dens", "Density", -100.0f, 100.0f, 0.1f, 0.0f, intText);
            p.linear ("hg_in", "Input", -12.0f, 12.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.linear ("hg_out", "Output", 0.0f, 100.0f, 0.1f, 50.0f, intText);   // a 0..100 scale, not dB
            p.mix ("hg_mix");
        });
    }

    /** "0 dB", "-1 dB" .. "-11 dB". */
    juce::StringArray cm5511ThresholdChoices()
    {
        juce::StringArray list;
        for (int i = 0; i < 12; ++i)
            list.add (i == 0 ? juce::String ("0 dB") : "-" + juce::String (i) + " dB");
        return list;
    }

    /** "-11.5 dB" .. "-0.5 dB" in half-dB steps, then "0 dB": only the exact zero has no decimal. */
    juce::StringArray cm5511OutputChoices()
    {
        juce::StringArray list;
        for (int z = 0; z < 24; ++z)
        {
            const double v = -11.5 + 0.5 * z;
            list.add (v == 0.0 ? juce::String ("0 dB") : juce::String (v, 1) + " dB");
        }
        return list;
    }

    void addCm5511 (layout::ParamList& list)
    {
        forEachBay (list, "CM-5511", [] (const BayPass& p)
        {
            const auto thresholds = cm5511ThresholdChoices();
            const auto outputs = cm5511OutputChoices();
            const juce::StringArray speeds { "Slow", "Medium Slow", "Medium", "Medium Fast", "Fast" };

            p.choice ("cm_inp", "Input", { "1", "2", "3", "4", "5" }, 2);
            p.choice ("cm_thr", "Threshold", thresholds, 0);
            p.choice ("cm_att", "Attack", speeds, 0);
            p.choice ("cm_rel", "Release", speeds, 4);
            p.choice ("cm_ratio", "Ratio", { "2:1", "3:1", "4:1", "6:1", "10:1" }, 2);
            p.choice ("cm_out", "Output", outputs, 9);
            p.choice ("cm_scf", "SC Filter", { "Off", "1", "2" }, 2);
            p.toggle ("cm_link", "SC Link", true);
            p.toggle ("cm_ms", "M-S", false);
            p.linear ("cm_fold", "Mono Fold", 0.0f, 200.0f, 0.1f, 0.0f, hzOrOffText);
            p.linear ("cm_gain", "Gain", -12.0f, 12.0f, 0.1f, 0.0f, signedDbAbove05Text);
            p.toggle ("cm_sat", "Saturator", false);
            p.percent ("cm_shape", "Shape", 0.0f, 100.0f, 0.1f, 50.0f);
            p.choice ("cm_head", "Headroom", { "4", "8", "12", "16", "20", "24", "28" }, 3);
            p.mix ("cm_mix");
        });
    }
}

void addBayModuleGroups (layout::ParamList& list)
{
    addRms160 (list);
    addOpto2a (list);
    addFet76 (list);
    addTube1b (list);
    addDualComp (list);
    addStardrift (list);
    addVodidu (list);
    addFc670 (list);
    addXc8 (list);
    addSk1 (list);

    addNv73 (list);
    addMq4 (list);
    addFr4 (list);
    addMg4 (list);
    addVs212 (list);
    addGb4k (list);
    addTl17 (list);

    addTp610 (list);
    addCs4k (list);
    addSx1 (list);
    addDl88 (list);
    addHx69 (list);
    addAx102 (list);
    addOx15 (list);

    addCl13 (list);
    addPq1a (list);
    addTb252 (list);
    addAr4 (list);
    addMm1 (list);
    addDs1 (list);

    addTe2 (list);
    addRm1 (list);
    addCx3 (list);
    addPx5 (list);
    addBt2 (list);
    addHg2 (list);
    addCm5511 (list);
}

const char* const* getStaticParamSuffixes (BayModuleGroup group) noexcept
{
    const auto index = (int) group;
    if (index < 0 || index >= bayModuleGroupCount)
        return nullptr;
    return suffixListsInGroupOrder[index];
}

int staticParamSuffixCount (BayModuleGroup group) noexcept
{
    int count = 0;
    if (const auto* suffixes = getStaticParamSuffixes (group))
        while (suffixes[count] != nullptr)
            ++count;
    return count;
}

const char* const* tb252SuffixTable() noexcept
{
    return tb252Suffixes;
}

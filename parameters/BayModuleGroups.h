#pragma once

#include "parameters/LayoutHelpers.h"

#include "dsp/rack/ModuleKinds.h"

/** The bay section's parameters, created from the kinds' parameter rows
    (dsp/rack/BayParamTable.h). Every bay carries every group, whatever module it holds.

    The first group: for bay 1, then bay 2 ... bay 8, the selector "type", the IN switch
    "on", then the Compressor's "c_", the Saturation's "s_" and the Multiband's "m_"
    parameters. */
void addBayFirstGroup (layout::ParamList& list);

/** The bay parameters of the hardware-style modules: the 37 module groups that follow
    the first group.

    The groups are created in host order, each as its own loop over the eight bays:
    "r_" (RMS 160), "o_", "f_", "t_", "d_", "e_", "v_", "k_", "x_", "n_", "a_", "q_",
    "r_" (FR-4), "g_", "p_", "b_", "u_", "z_", "j_", "w_", "y_", "h_", "l_", "ox_",
    "cl_", "pq_", "tb_", "ar_", "mm_", "ds_", "te_", "rm_", "cx_", "px_", "bt_", "hg_",
    "cm_". That makes 426 parameters per bay. The FR-4 group has no mix of its own: it
    shares "ins<N>_r_mix", which the RMS 160 group creates. */
void addBayModuleGroups (layout::ParamList& list);

/** The module groups in the order the layout creates them. */
enum class BayModuleGroup
{
    rms160, opto2a, fet76, tube1b, dualComp, stardrift, vodidu, fc670, xc8, sk1,
    nv73, mq4, fr4, mg4, vs212, gb4k, tl17,
    tp610, cs4k, sx1, dl88, hx69, ax102, ox15,
    cl13, pq1a, tb252, ar4, mm1, ds1,
    te2, rm1, cx3, px5, bt2, hg2, cm5511
};

/** One group per kind from the RMS 160 on (37). */
inline constexpr int bayModuleGroupCount = moduleKindCount - ModuleKind::rms160Compressor;

/** A group's ID suffixes in the order the layout creates them for one bay, ending in a
    null pointer. */
const char* const* getStaticParamSuffixes (BayModuleGroup group) noexcept;

/** Number of suffixes in getStaticParamSuffixes (group). */
int staticParamSuffixCount (BayModuleGroup group) noexcept;

/** The TB-252 suffixes: the seven band gains "tb_50" .. "tb_12k", then "tb_mix";
    ending in a null pointer. The band loop takes its IDs from here. */
const char* const* tb252SuffixTable() noexcept;

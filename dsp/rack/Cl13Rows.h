/*
 * Lists the clipper's parameters as table rows that tie an id, a label and a range to a field of
 * the parameter block, and wraps them as its kind table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The CL-13's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 31 CL-13
    inline constexpr Row cl13Rows[] {
        // The decibel limits equal the clamps in cl13Process, so widening a range here alone does
        // not extend the sound's range.
        linear ("cl_in", "Input", 0.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_in), copy }),
        linear ("cl_ceil", "Ceiling", -24.0f, 0.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_ceil), copy }),
        linear ("cl_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cl13.cl_out), copy }),
        choice ("cl_mode", "Mode", "Soft|Hard", 0, { TAVI_AT (cl13.cl_mode), on }),
        percent ("cl_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f, { TAVI_AT (cl13.cl_lift), fraction }),
        toggle ("cl_os", "Oversampling", true, { TAVI_AT (cl13.cl_os), on }),
        mix ("cl_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable cl13Table = kind ("CL-13", cl13Rows);
}

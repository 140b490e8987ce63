#ifndef TAVI_RACK_KIND_LIST_H
#define TAVI_RACK_KIND_LIST_H

/** The rack's module kinds, one row each, in kind order (the index of a bay's "type"
    choice, which stored songs hold: rows are only ever added at the end). Everything the
    rack derives per kind starts here: the ModuleKind and EngineType names, the kind count,
    the kind rows of ModuleKinds.cpp, the number of bay parameters, the engine records of
    a bay (RackSlotState, ToneEngines) and the slot dispatch's cases.

    OWN (kind, choice text, category, model code, bays, parameters)
        a kind the slot dispatch does not run: the empty bay, and the Saturation and the
        Multiband with engines of their own.
    RUN (kind, engine, Unit, home, choice text, category, model code, bays, latency, while out, parameters)
        a kind the slot dispatch runs with the named engine; the engines are numbered in
        the order their kinds appear.

    "Unit" names the kind's types: `<Unit>Engine`, `<Unit>Params`, rows in `<Unit>Rows.h`
    (its table `<engine>Table`). "home" says where a bay keeps the record: `record` in
    RackSlotState, `tone` in its ToneEngines (made only while the bay holds a tone kind),
    `channel` for the four modes of the channel compressor, which share ChannelCompState.
    The rack runs the record through the hooks of RackUnit.h; the kind's three headers are
    listed in the include sections below (a kind missing any part does not compile).

    "bays" is 1, or 2 for the modules two bays wide; "latency" is the delay the engine adds
    (a KindLatencyRule, nullptr for none) and is only read in ModuleKinds.cpp, so it may
    name the latency helpers there and in the engine headers that file includes; "while out"
    is runsWhileOut or stopsWhileOut; "parameters" counts the bay parameters the kind's rows
    create (a shared row creates none), checked in BayParamTable.cpp while compiling. */

/** Drops a row, for the expansions that only read one sort of row. */
#define TAVI_SKIP_KIND(...)

// clang-format off
#define TAVI_RACK_KINDS(OWN, RUN) \
    OWN (empty, "Empty", "", "", 1, 2) \
    RUN (compressor, vcaCompressor, ChannelComp, channel, "Compressor", "VCA COMPRESSOR", "VC-1", 1, nullptr, stopsWhileOut, 7) \
    OWN (saturation, "Saturation", "SATURATION", "SC-1", 1, 6) \
    OWN (multiband, "Multiband", "MULTIBAND COMP", "ORBEX", 2, 48) \
    RUN (fetCompressor, fetCompressor, ChannelComp, channel, "FET Compressor", "FET COMPRESSOR", "FT-2", 1, nullptr, stopsWhileOut, 0) \
    RUN (optoCompressor, optoCompressor, ChannelComp, channel, "Opto Compressor", "OPTO COMPRESSOR", "OP-3", 1, nullptr, stopsWhileOut, 0) \
    RUN (variMuCompressor, variMuCompressor, ChannelComp, channel, "Vari-Mu Compressor", "VARI-MU COMPRESSOR", "VM-4", 1, nullptr, stopsWhileOut, 0) \
    RUN (rms160Compressor, rms160, Rms160, record, "RMS 160 Compressor", "RMS COMPRESSOR", "PELTRO", 1, nullptr, stopsWhileOut, 5) \
    RUN (opto2a, opto2a, Opto2a, record, "Opto 2A", "OPTO LEVELER", "QUANSO", 1, nullptr, stopsWhileOut, 6) \
    RUN (fet76, fet76, Fet76, record, "FET 76", "FET LIMITER", "TOMBRA", 1, nullptr, stopsWhileOut, 9) \
    RUN (tube1b, tube1b, Tube1b, record, "Tube 1B", "TUBE OPTO COMP", "LUMETO", 1, nullptr, stopsWhileOut, 8) \
    RUN (dualComp, dualComp, DualComp, record, "Dual Comp", "DUAL COMP LIMITER", "ZARODIZI", 2, nullptr, stopsWhileOut, 18) \
    RUN (stardrift, stardrift, Stardrift, record, "STARDRIFT", "DISTORTION COMP", "STARDRIFT", 2, nullptr, stopsWhileOut, 12) \
    RUN (vodidu, vodidu, Vodidu, record, "VODIDU", "M / V COMPRESSOR", "VODIDU", 2, nullptr, stopsWhileOut, 10) \
    RUN (fc670, fc670, Fc670, record, "FC-670", "VARI-MU LIMITER", "FC-670", 2, nullptr, stopsWhileOut, 11) \
    RUN (xc8, xc8, Xc8, record, "XC-8", "MULTI-RATIO COMP", "XC-8", 2, nullptr, stopsWhileOut, 20) \
    RUN (sk1, sk1, Sk1, record, "SK-1", "TUBE SATURATOR", "VARIR", 1, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 4 : 0; } /* 2x oversampling */, runsWhileOut, 2) \
    RUN (nv73, nv73, Nv73, tone, "NV-73", "MIC PRE / EQ", "NV-73", 2, \
         [] (double fs, const S&) noexcept { return nv73LatencySamples (fs); }, runsWhileOut, 16) \
    RUN (mq4, mq4, Mq4, tone, "MQ-4", "AIR EQ", "MQ-4", 1, nullptr, stopsWhileOut, 10) \
    RUN (fr4, fr4, Fr4, tone, "FR-4", "FOUR-BAND EQ", "FR-4", 1, nullptr, stopsWhileOut, 5) \
    RUN (mg4, mg4, Mg4, tone, "MG-4", "TUBE EQ", "MG-4", 2, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 59 : 55; }, runsWhileOut, 16) \
    RUN (vs212, vs212, Vs212, tone, "VS-212", "MIC / LINE PREAMP", "VS-212", 1, \
         [] (double fs, const S&) noexcept { return vs212LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (gb4k, gb4k, Gb4k, record, "GB-4K", "BUS COMPRESSOR", "GB-4K", 1, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 86 : 118; }, runsWhileOut, 8) \
    RUN (tl17, tl17, Tl17, record, "TL-17", "TUBE LIMITER", "TL-17", 2, nullptr, stopsWhileOut, 11) \
    RUN (tp610, tp610, Tp610, tone, "TP-610", "TUBE MIC / LINE PREAMP", "TP-610", 2, \
         [] (double fs, const S&) noexcept { return tp610LatencySamples (fs); }, runsWhileOut, 16) \
    RUN (cs4k, cs4k, Cs4k, tone, "CS-4K", "CHANNEL PREAMP", "CS-4K", 1, nullptr, stopsWhileOut, 3) \
    RUN (sx1, sx1, Sx1, tone, "SX-1", "S / NON-S SPLITTER", "SX-1", 2, \
         [] (double fs, const S& sx1) noexcept { return sx1LatencySamples (fs, sx1); }, runsWhileOut, 12) \
    RUN (dl88, dl88, Dl88, tone, "DL-88", "VINTAGE COLOUR", "DL-88", 2, nullptr, stopsWhileOut, 18) \
    RUN (hx69, hx69, Hx69, tone, "HX-69", "MIC / LINE PREAMP + EQ", "HX-69", 2, \
         [] (double fs, const S&) noexcept { return hx69LatencySamples (fs > 0.0 ? fs : 48000.0); }, runsWhileOut, 13) \
    RUN (ax102, ax102, Ax102, tone, "AX-102", "MASTERING TAPE MACHINE", "AX-102", 2, \
         [] (double fs, const S&) noexcept { return ax102LatencySamples (fs); }, runsWhileOut, 14) \
    RUN (ox15, ox15, Ox15, tone, "OX-15", "TAPE RECORDER", "OX-15", 1, \
         [] (double fs, const S&) noexcept { return ox15LatencySamples (fs); }, runsWhileOut, 7) \
    RUN (cl13, cl13, Cl13, record, "CL-13", "CLIPPER", "CL-13", 1, \
         [] (double, const S&) noexcept { return 66; }, runsWhileOut, 7) \
    RUN (pq1a, pq1a, Pq1a, tone, "PQ-1A", "PROGRAM EQ", "PQ-1A", 1, \
         [] (double fs, const S&) noexcept { return pq1aLatency (fs); }, runsWhileOut, 10) \
    RUN (tb252, tb252, Tb252, tone, "TB-252", "GRAPHIC EQ", "TB-252", 1, \
         [] (double, const S&) noexcept { return 31; }, runsWhileOut, 8) \
    RUN (ar4, ar4, Ar4, tone, "AR-4", "CONSOLE EQ", "AR-4", 2, \
         [] (double fs, const S&) noexcept { return ar4Latency (fs); }, runsWhileOut, 18) \
    RUN (mm1, mm1, Mm1, record, "MM-1", "MASTERING MAXIMIZER", "MM-1", 1, \
         [] (double fs, const S&) noexcept { return mm1LatencySamples (fs); }, runsWhileOut, 6) \
    RUN (rm1, rm1, Rm1, tone, "RM-1", "TUBE MIC PREAMP", "RM-1", 1, \
         [] (double fs, const S&) noexcept { return rm1LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (te2, te2, Te2, tone, "TE-2", "PROGRAM + MID EQ", "TE-2", 2, \
         [] (double fs, const S&) noexcept { return te2LatencySamples (fs); }, runsWhileOut, 19) \
    RUN (ds1, ds1, Ds1, record, "DS-1", "DE-ESSER", "DS-1", 1, \
         [] (double fs, const S&) noexcept { return (int) std::lround (0.015 * fs); } /* look-ahead */, runsWhileOut, 12) \
    RUN (cx3, cx3, Cx3, tone, "CX-3", "VOICE SEPARATOR", "CX-3", 1, \
         [] (double fs, const S&) noexcept { return cx3LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (px5, px5, Px5, tone, "PX-5", "PASSIVE PROGRAM EQ", "PX-5", 2, nullptr, runsWhileOut, 31) \
    RUN (bt2, bt2, Bt2, tone, "BT-2", "TUBE SATURATOR", "BT-2", 2, \
         [] (double fs, const S&) noexcept { return bt2LatencySamples (fs); }, runsWhileOut, 10) \
    RUN (hg2, hg2, Hg2, tone, "HG-2", "HARMONIC GENERATOR", "HG-2", 2, \
         [] (double fs, const S&) noexcept { return hg2LatencySamples (fs); }, runsWhileOut, 13) \
    RUN (cm5511, cm5511, Cm5511, record, "CM-5511", "TUBE MASTERING COMPRESSOR", "CM-5511", 2, \
         [] (double fs, const S&) noexcept { return cm5511Latency (fs); }, runsWhileOut, 15)
// clang-format on

#endif

/* The kinds' engine headers, for the files that hold or run the bays'
   engine records: such a file defines TAVI_RACK_KIND_ENGINE_HEADERS before it includes
   this list. */
#if defined(TAVI_RACK_KIND_ENGINE_HEADERS) && ! defined(TAVI_RACK_KIND_ENGINE_HEADERS_INCLUDED)
#define TAVI_RACK_KIND_ENGINE_HEADERS_INCLUDED
#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/Cl13Engine.h"
#include "dsp/rack/Cm5511Engine.h"
#include "dsp/rack/Ds1Engine.h"
#include "dsp/rack/DualCompEngine.h"
#include "dsp/rack/Fc670Engine.h"
#include "dsp/rack/Fet76Engine.h"
#include "dsp/rack/Gb4kEngine.h"
#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/Opto2aEngine.h"
#include "dsp/rack/Rms160Engine.h"
#include "dsp/rack/Sk1Engine.h"
#include "dsp/rack/StardriftEngine.h"
#include "dsp/rack/Tl17Engine.h"
#include "dsp/rack/Tube1bEngine.h"
#include "dsp/rack/VodiduEngine.h"
#include "dsp/rack/Xc8Engine.h"
#include "dsp/rack_tone/Ar4Engine.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Bt2Engine.h"
#include "dsp/rack_tone/Cs4kEngine.h"
#include "dsp/rack_tone/Cx3Engine.h"
#include "dsp/rack_tone/Dl88Engine.h"
#include "dsp/rack_tone/Fr4Engine.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Mg4Engine.h"
#include "dsp/rack_tone/Mq4Engine.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Px5Engine.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Tp610Engine.h"
#include "dsp/rack_tone/Vs212Engine.h"
#endif

/* The kinds' parameter blocks, for RackSlotParams.h, which defines
   TAVI_RACK_KIND_PARAMS_HEADERS before it includes this list. */
#if defined(TAVI_RACK_KIND_PARAMS_HEADERS) && ! defined(TAVI_RACK_KIND_PARAMS_HEADERS_INCLUDED)
#define TAVI_RACK_KIND_PARAMS_HEADERS_INCLUDED
#include "dsp/rack/Cl13Params.h"
#include "dsp/rack/Cm5511Params.h"
#include "dsp/rack/Ds1Params.h"
#include "dsp/rack/DualCompParams.h"
#include "dsp/rack/Fc670Params.h"
#include "dsp/rack/Fet76Params.h"
#include "dsp/rack/Gb4kParams.h"
#include "dsp/rack/Mm1Params.h"
#include "dsp/rack/Opto2aParams.h"
#include "dsp/rack/Rms160Params.h"
#include "dsp/rack/Sk1Params.h"
#include "dsp/rack/StardriftParams.h"
#include "dsp/rack/Tl17Params.h"
#include "dsp/rack/Tube1bParams.h"
#include "dsp/rack/VodiduParams.h"
#include "dsp/rack/Xc8Params.h"
#include "dsp/rack_tone/Ar4Params.h"
#include "dsp/rack_tone/Ax102Params.h"
#include "dsp/rack_tone/Bt2Params.h"
#include "dsp/rack_tone/Cs4kParams.h"
#include "dsp/rack_tone/Cx3Params.h"
#include "dsp/rack_tone/Dl88Params.h"
#include "dsp/rack_tone/Fr4Params.h"
#include "dsp/rack_tone/Hg2Params.h"
#include "dsp/rack_tone/Hx69Params.h"
#include "dsp/rack_tone/Mg4Params.h"
#include "dsp/rack_tone/Mq4Params.h"
#include "dsp/rack_tone/Nv73Params.h"
#include "dsp/rack_tone/Ox15Params.h"
#include "dsp/rack_tone/Pq1aParams.h"
#include "dsp/rack_tone/Px5Params.h"
#include "dsp/rack_tone/Rm1Params.h"
#include "dsp/rack_tone/Sx1Params.h"
#include "dsp/rack_tone/Tb252Params.h"
#include "dsp/rack_tone/Te2Params.h"
#include "dsp/rack_tone/Tp610Params.h"
#include "dsp/rack_tone/Vs212Params.h"
#endif

/* The kinds' parameter rows, for BayParamTable.cpp, which defines
   TAVI_RACK_KIND_ROW_HEADERS before it includes this list. */
#if defined(TAVI_RACK_KIND_ROW_HEADERS) && ! defined(TAVI_RACK_KIND_ROW_HEADERS_INCLUDED)
#define TAVI_RACK_KIND_ROW_HEADERS_INCLUDED
#include "dsp/rack/Cl13Rows.h"
#include "dsp/rack/Cm5511Rows.h"
#include "dsp/rack/Ds1Rows.h"
#include "dsp/rack/DualCompRows.h"
#include "dsp/rack/Fc670Rows.h"
#include "dsp/rack/Fet76Rows.h"
#include "dsp/rack/Gb4kRows.h"
#include "dsp/rack/Mm1Rows.h"
#include "dsp/rack/Opto2aRows.h"
#include "dsp/rack/Rms160Rows.h"
#include "dsp/rack/Sk1Rows.h"
#include "dsp/rack/StardriftRows.h"
#include "dsp/rack/Tl17Rows.h"
#include "dsp/rack/Tube1bRows.h"
#include "dsp/rack/VodiduRows.h"
#include "dsp/rack/Xc8Rows.h"
#include "dsp/rack_tone/Ar4Rows.h"
#include "dsp/rack_tone/Ax102Rows.h"
#include "dsp/rack_tone/Bt2Rows.h"
#include "dsp/rack_tone/Cs4kRows.h"
#include "dsp/rack_tone/Cx3Rows.h"
#include "dsp/rack_tone/Dl88Rows.h"
#include "dsp/rack_tone/Fr4Rows.h"
#include "dsp/rack_tone/Hg2Rows.h"
#include "dsp/rack_tone/Hx69Rows.h"
#include "dsp/rack_tone/Mg4Rows.h"
#include "dsp/rack_tone/Mq4Rows.h"
#include "dsp/rack_tone/Nv73Rows.h"
#include "dsp/rack_tone/Ox15Rows.h"
#include "dsp/rack_tone/Pq1aRows.h"
#include "dsp/rack_tone/Px5Rows.h"
#include "dsp/rack_tone/Rm1Rows.h"
#include "dsp/rack_tone/Sx1Rows.h"
#include "dsp/rack_tone/Tb252Rows.h"
#include "dsp/rack_tone/Te2Rows.h"
#include "dsp/rack_tone/Tp610Rows.h"
#include "dsp/rack_tone/Vs212Rows.h"
#endif

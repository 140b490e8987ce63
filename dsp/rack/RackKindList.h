#pragma once

/** The rack's module kinds, one row each, in kind order (the index of a bay's "type"
    choice, which stored songs hold: rows are only ever added at the end). Everything the
    rack derives per kind starts here: the ModuleKind and EngineType names, the kind count,
    the kind rows of ModuleKinds.cpp and the number of bay parameters.

    OWN (kind, choice text, category, model code, bays, parameters)
        a kind the slot dispatch does not run: the empty bay, and the Saturation and the
        Multiband with engines of their own.
    RUN (kind, engine, choice text, category, model code, bays, latency, while out, parameters)
        a kind the slot dispatch runs with the named engine; the engines are numbered in
        the order their kinds appear.

    "bays" is 1, or 2 for the modules two bays wide; "latency" is the delay the engine adds
    (a KindLatencyRule, nullptr for none) and is only read in ModuleKinds.cpp, so it may
    name the latency helpers there and in the engine headers that file includes; "while out"
    is runsWhileOut or stopsWhileOut; "parameters" counts the bay parameters the kind's rows
    in BayParamTable.cpp create (a shared row creates none), checked there while compiling. */

/** Drops a row, for the expansions that only read one sort of row. */
#define TAVI_SKIP_KIND(...)

// clang-format off
#define TAVI_RACK_KINDS(OWN, RUN) \
    OWN (empty, "Empty", "", "", 1, 2) \
    RUN (compressor, vcaCompressor, "Compressor", "VCA COMPRESSOR", "VC-1", 1, nullptr, stopsWhileOut, 7) \
    OWN (saturation, "Saturation", "SATURATION", "SC-1", 1, 6) \
    OWN (multiband, "Multiband", "MULTIBAND COMP", "ORBEX", 2, 48) \
    RUN (fetCompressor, fetCompressor, "FET Compressor", "FET COMPRESSOR", "FT-2", 1, nullptr, stopsWhileOut, 0) \
    RUN (optoCompressor, optoCompressor, "Opto Compressor", "OPTO COMPRESSOR", "OP-3", 1, nullptr, stopsWhileOut, 0) \
    RUN (variMuCompressor, variMuCompressor, "Vari-Mu Compressor", "VARI-MU COMPRESSOR", "VM-4", 1, nullptr, stopsWhileOut, 0) \
    RUN (rms160Compressor, rms160, "RMS 160 Compressor", "RMS COMPRESSOR", "PELTRO", 1, nullptr, stopsWhileOut, 5) \
    RUN (opto2a, opto2a, "Opto 2A", "OPTO LEVELER", "QUANSO", 1, nullptr, stopsWhileOut, 6) \
    RUN (fet76, fet76, "FET 76", "FET LIMITER", "TOMBRA", 1, nullptr, stopsWhileOut, 9) \
    RUN (tube1b, tube1b, "Tube 1B", "TUBE OPTO COMP", "LUMETO", 1, nullptr, stopsWhileOut, 8) \
    RUN (dualComp, dualComp, "Dual Comp", "DUAL COMP LIMITER", "ZARODIZI", 2, nullptr, stopsWhileOut, 18) \
    RUN (stardrift, stardrift, "STARDRIFT", "DISTORTION COMP", "STARDRIFT", 2, nullptr, stopsWhileOut, 12) \
    RUN (vodidu, vodidu, "VODIDU", "M / V COMPRESSOR", "VODIDU", 2, nullptr, stopsWhileOut, 10) \
    RUN (fc670, fc670, "FC-670", "VARI-MU LIMITER", "FC-670", 2, nullptr, stopsWhileOut, 11) \
    RUN (xc8, xc8, "XC-8", "MULTI-RATIO COMP", "XC-8", 2, nullptr, stopsWhileOut, 20) \
    RUN (sk1, sk1, "SK-1", "TUBE SATURATOR", "VARIR", 1, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 4 : 0; } /* 2x oversampling */, runsWhileOut, 2) \
    RUN (nv73, nv73, "NV-73", "MIC PRE / EQ", "NV-73", 2, \
         [] (double fs, const S&) noexcept { return nv73LatencySamples (fs); }, runsWhileOut, 16) \
    RUN (mq4, mq4, "MQ-4", "AIR EQ", "MQ-4", 1, nullptr, stopsWhileOut, 10) \
    RUN (fr4, fr4, "FR-4", "FOUR-BAND EQ", "FR-4", 1, nullptr, stopsWhileOut, 5) \
    RUN (mg4, mg4, "MG-4", "TUBE EQ", "MG-4", 2, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 59 : 55; }, runsWhileOut, 16) \
    RUN (vs212, vs212, "VS-212", "MIC / LINE PREAMP", "VS-212", 1, \
         [] (double fs, const S&) noexcept { return vs212LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (gb4k, gb4k, "GB-4K", "BUS COMPRESSOR", "GB-4K", 1, \
         [] (double fs, const S&) noexcept { return fs < 60000.0 ? 86 : 118; }, runsWhileOut, 8) \
    RUN (tl17, tl17, "TL-17", "TUBE LIMITER", "TL-17", 2, nullptr, stopsWhileOut, 11) \
    RUN (tp610, tp610, "TP-610", "TUBE MIC / LINE PREAMP", "TP-610", 2, \
         [] (double fs, const S&) noexcept { return tp610LatencySamples (fs); }, runsWhileOut, 16) \
    RUN (cs4k, cs4k, "CS-4K", "CHANNEL PREAMP", "CS-4K", 1, nullptr, stopsWhileOut, 3) \
    RUN (sx1, sx1, "SX-1", "S / NON-S SPLITTER", "SX-1", 2, \
         [] (double fs, const S& sx1) noexcept { return sx1LatencySamples (fs, sx1); }, runsWhileOut, 12) \
    RUN (dl88, dl88, "DL-88", "VINTAGE COLOUR", "DL-88", 2, nullptr, stopsWhileOut, 18) \
    RUN (hx69, hx69, "HX-69", "MIC / LINE PREAMP + EQ", "HX-69", 2, \
         [] (double fs, const S&) noexcept { return hx69LatencySamples (fs > 0.0 ? fs : 48000.0); }, runsWhileOut, 13) \
    RUN (ax102, ax102, "AX-102", "MASTERING TAPE MACHINE", "AX-102", 2, \
         [] (double fs, const S&) noexcept { return ax102LatencySamples (fs); }, runsWhileOut, 14) \
    RUN (ox15, ox15, "OX-15", "TAPE RECORDER", "OX-15", 1, \
         [] (double fs, const S&) noexcept { return ox15LatencySamples (fs); }, runsWhileOut, 7) \
    RUN (cl13, cl13, "CL-13", "CLIPPER", "CL-13", 1, \
         [] (double, const S&) noexcept { return 66; }, runsWhileOut, 7) \
    RUN (pq1a, pq1a, "PQ-1A", "PROGRAM EQ", "PQ-1A", 1, \
         [] (double fs, const S&) noexcept { return pq1aLatency (fs); }, runsWhileOut, 10) \
    RUN (tb252, tb252, "TB-252", "GRAPHIC EQ", "TB-252", 1, \
         [] (double, const S&) noexcept { return 31; }, runsWhileOut, 8) \
    RUN (ar4, ar4, "AR-4", "CONSOLE EQ", "AR-4", 2, \
         [] (double fs, const S&) noexcept { return ar4Latency (fs); }, runsWhileOut, 18) \
    RUN (mm1, mm1, "MM-1", "MASTERING MAXIMIZER", "MM-1", 1, \
         [] (double fs, const S&) noexcept { return mm1LatencySamples (fs); }, runsWhileOut, 6) \
    RUN (rm1, rm1, "RM-1", "TUBE MIC PREAMP", "RM-1", 1, \
         [] (double fs, const S&) noexcept { return rm1LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (te2, te2, "TE-2", "PROGRAM + MID EQ", "TE-2", 2, \
         [] (double fs, const S&) noexcept { return te2LatencySamples (fs); }, runsWhileOut, 19) \
    RUN (ds1, ds1, "DS-1", "DE-ESSER", "DS-1", 1, \
         [] (double fs, const S&) noexcept { return (int) std::lround (0.015 * fs); } /* look-ahead */, runsWhileOut, 12) \
    RUN (cx3, cx3, "CX-3", "VOICE SEPARATOR", "CX-3", 1, \
         [] (double fs, const S&) noexcept { return cx3LatencySamples (fs); }, runsWhileOut, 9) \
    RUN (px5, px5, "PX-5", "PASSIVE PROGRAM EQ", "PX-5", 2, nullptr, runsWhileOut, 31) \
    RUN (bt2, bt2, "BT-2", "TUBE SATURATOR", "BT-2", 2, \
         [] (double fs, const S&) noexcept { return bt2LatencySamples (fs); }, runsWhileOut, 10) \
    RUN (hg2, hg2, "HG-2", "HARMONIC GENERATOR", "HG-2", 2, \
         [] (double fs, const S&) noexcept { return hg2LatencySamples (fs); }, runsWhileOut, 13) \
    RUN (cm5511, cm5511, "CM-5511", "TUBE MASTERING COMPRESSOR", "CM-5511", 2, \
         [] (double fs, const S&) noexcept { return cm5511Latency (fs); }, runsWhileOut, 15)
// clang-format on

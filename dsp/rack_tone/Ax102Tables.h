#pragma once

/** The AX-102's fitted tables, generated at build time by tools/gen_ax102_tables.cpp. */

/** One record/reproduce response: `count` analog sections (n0 + n1 s + n2 s^2) /
    (d0 + d1 s + d2 s^2), s in rad/s (unused entries are 1 / 1), the row gain, and the head
    delays that align the wet path: the delay at 48 kHz in samples, and corrections in
    seconds (multiplied by the rate) at 44.1 / 88.2 kHz and at 96 kHz. */
struct Ax102FitRow
{
    int count;
    double gain;
    double sections[13][6];
    double delay48, correction44, correction96;
};

/** 193 rows by ax102FitIndex: sync 0..95, repro 96..191, the input electronics 192. */
extern const Ax102FitRow ax102FitRows[193];

/** The transfer curves' common abscissa: 0, then 0.0001 rising geometrically to 40. */
extern const double ax102CurveX[400];
/** The last step of the abscissa: 40 less the knot below it. */
constexpr double ax102CurveLastStep = 1.2756208440805707;

/** [speed][tape]: the tape's transfer curve on ax102CurveX. */
extern const double ax102TapeCurves[4][4][400];

constexpr int ax102WowLength = 14750;
constexpr double ax102WowRate = 250.0;
/** [speed]: the transport's delay in seconds, 250 entries per second, looping. */
extern const float ax102WowTables[4][ax102WowLength];

#pragma once

/** The HX-69's fitted tables, generated at build time by tools/gen_hx69_tables.cpp. */

/** A knot curve of 161 evenly spaced knots with a value and a slope each. */
struct Hx69Curve
{
    double x0, step;
    double value[161], slope[161];
};

/** [gain step + 6 x configuration (line, mic, mic with pad)]: ln of the stage gain, of the
    two high-passes' w and Q, and of sections A and B's wz, Qz, wp, Qp. */
extern const double hx69Settings[18][13];
/** [setting]: the sag envelope's thresholds, positive and negative. */
extern const double hx69SagThresholds[18][2];
extern const Hx69Curve hx69SagCurves[18];
/** [configuration] */
extern const Hx69Curve hx69InputCurves[3];
/** -8.4 .. 8.4, limits +-1.8000180188754544. */
extern const Hx69Curve hx69Clipper;

/** [frequency][breakpoint of hx69MidBreakpoints][19]: ln of the shared fourth-order
    denominator's coefficients, then three numerators of s'^0 .. s'^4 (tags 0, 1, 2). */
extern const double hx69TroughRows[8][17][19];
/** [frequency][knot][7]: a cubic numerator, then ln of a type-3 denominator. */
extern const double hx69PeakRows[8][29][7];
/** [frequency 400, 250, 120, 60 Hz][knot][7], as the peak rows. */
extern const double hx69BassRows[4][30][7];

/** Linear-phase output corrections per rate class: A for line and padded mic, B for the
    mic input; 96 taps about 32 (classes 0, 1), 192 about 96 (classes 2, 3). */
extern const double hx69CorrectionKernelA0[96], hx69CorrectionKernelA1[96], hx69CorrectionKernelA2[192], hx69CorrectionKernelA3[192];
extern const double hx69CorrectionKernelB0[96], hx69CorrectionKernelB1[96], hx69CorrectionKernelB2[192], hx69CorrectionKernelB3[192];

/** The correction kernel of a rate class (0..3), B for the unpadded mic input. */
const double* hx69CorrectionKernel (int rateClass, bool micKernel) noexcept;
constexpr int hx69CorrectionLength (int rateClass) noexcept { return rateClass < 2 ? 96 : 192; }

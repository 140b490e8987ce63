#pragma once

/** The AR-4's constant data: the band surfaces of its two sections, the switch cascades
    and the interpolation kernels of its oversampling. */

/** Section A (LF with HF) fits per shelf code = HF index + 4 x LF index: surface i gives
    the coefficient of s^i (s in units of 2 pi x 1000 rad/s). */
extern const double ar4SectionAFits[16][4][9];
/** Section B (LMF with HMF) fits per mid code = HMF index + 4 x LMF index. */
extern const double ar4SectionBFits[16][5][9];

struct Ar4Biquad
{
    double b0, b1, b2, a1, a2;
};

struct Ar4HighPassEntry
{
    double gain;
    int count;             // 2 (the fixed base) or more
    Ar4Biquad s[4];
};

struct Ar4LowPassEntry
{
    int count;             // 0 (off) or 2
    Ar4Biquad s[2];
    double gain;
};

/** One oversampled-rate set: index 0 designed for 192 kHz, 1 for 176.4 kHz. The high-pass
    entries are indexed by 4 x hp25 + 2 x hp50 + hp100, the low-pass entries by
    4 x lp15 + 2 x lp12 + lp9. */
struct Ar4SwitchTables
{
    Ar4HighPassEntry hp[8];
    Ar4LowPassEntry lp[8];
};

extern const Ar4SwitchTables ar4SwitchTables[2];

/** Tap count of the interpolation kernel of a rate class (0..3): 257 at 4x, 65 at 2x. */
constexpr int ar4KernelTaps (int rateClass) noexcept { return rateClass <= 1 ? 257 : 65; }

/** The linear-phase interpolation low-pass of a rate class (0..3) at the oversampled rate,
    its taps summing to the factor: a Kaiser-windowed sinc placed between the class's
    pass-band and stop-band edges. Built once on first use (no allocation); any thread. */
const double* ar4InterpolationKernel (int rateClass) noexcept;

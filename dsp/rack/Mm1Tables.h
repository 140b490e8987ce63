#pragma once

#include <vector>

/** The MM-1 maximiser's fitted tables (dsp/rack/tables/Mm1Tables.inc, written by
    tools/gen_mm1_tables.cpp) and the kernels it derives from them for a sample rate. */

inline constexpr int mm1KernelTaps = 2401;
inline constexpr int mm1KernelCentre = 1200;

/** The three band-split kernels at 48 kHz, 2401 taps each, symmetric about tap 1200 and
    summing to 1: 0 full band (flat to 22.3 kHz, -6 dB at Nyquist), 1 low band (-6 dB at
    109 Hz), 2 lower band (-6 dB at 5.8 kHz). */
const float* mm1Kernel (int which) noexcept;

inline constexpr int mm1Styles = 5, mm1StyleSteps = 21, mm1StyleColumns = 11;

/** One row of the style table: style 0..4, step 0..20 (amount 5 x step %), 11 columns:
    threshold dB, ratio, knee dB, range dB, attack, release, rise, fall, hold (ms), shelf
    zero and pole (Hz). */
const double* mm1StyleRow (int style, int step) noexcept;

/** The gain tables in dB, entry a for the amount a = 0..100 %. */
const float* mm1WetMakeupDb (int style) noexcept;
const float* mm1DryGainDb (int style) noexcept;
const float* mm1SideGainDb() noexcept;

/** A 48 kHz kernel moved to the rate ratio r = rate / 48000 by windowed-sinc
    interpolation (16 lobes, band-limited when going down), 2 round (1200 r) + 1 taps
    centred on round (1200 r), scaled back to the table's DC sum. Allocates. */
std::vector<float> mm1ResampleKernel (const float* table, double ratio);

/** What the MM-1 plays at one sample rate, made once per rate and shared by every bay of
    the process: the three linear-phase kernels (full, low, lower) of `length` taps and
    their minimum-phase versions for the zero-delay path. */
struct Mm1KernelSet
{
    double sampleRate = 0.0;
    int length = 0;
    std::vector<float> linear[3];
    std::vector<float> minimum[3];
};

/** The set for a rate (48000 when not above 0), made on the first request (resampling and
    three minimum-phase constructions: tens of milliseconds at the highest rates) and kept
    for the life of the process. Message thread: takes a lock, may allocate. */
const Mm1KernelSet& mm1KernelSetFor (double sampleRate);

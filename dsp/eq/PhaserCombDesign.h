#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/SectionBuilder.h"

#include <algorithm>
#include <array>
#include <complex>

/** The phaser and comb models repeat one filter shape along the spectrum: series of
    notches or peaks at spaced frequencies, all-pass chains inside a feedback and mix
    network, parallel band-pass branches (run by the runtime) and the prototype that
    the comb runtime stretches along a comb. Pure functions, like the designer. */

/** Up to 16 repeated frequencies. */
struct FrequencyList
{
    static constexpr int capacity = 16;
    std::array<double, capacity> hz {};
    int count = 0;
};

/** count frequencies spaced by spacingOct octaves and centred on centre (count held
    to 0..16), keeping only those between 10 Hz and 0.47 of the sample rate. */
FrequencyList spacedFrequencies (double centre, int count, double spacingOct, double sampleRate) noexcept;

/** Roots of rho^(2n) = x, n at most 32. */
struct AllPassRootList
{
    static constexpr int capacity = 64;
    std::array<std::complex<double>, capacity> roots {};
    int count = 0;
};

/** First-order factors c0 + c1 z^-1. */
struct AllPassFactorList
{
    static constexpr int capacity = 64;
    std::array<std::array<std::complex<double>, 2>, capacity> factors {};
    int count = 0;
};

/** The 2n complex roots of rho^(2n) = x (n held to 1..32). */
AllPassRootList allPassRoots (int n, double x) noexcept;

/** The factors of (a + z^-1) / (1 + a z^-1) = rho for each root, conjugate pairs
    together and real roots last; no roots give 2n copies of 1 + a z^-1. */
AllPassFactorList allPassFactors (double a, int n, const AllPassRootList& roots) noexcept;

/** What a band keeps from one design of a bounded series to the next: the scale its last
    design took the series back to (the notches' resonance as its logarithm or their
    ripple in dB, Phaser Extended's negative feedback, the plain series peaks' gain as a
    share of the band's where one rescale left them over their bound; a resonant series
    taken back keeps none, as its share may lie on another crossing of the bound), and
    for the series peaks where
    each peak's search for its shelves' level ended, in the design at the band's gain and
    in the one scaled back. Along a glide these hardly move, so the next design tries them
    first and searches only when they no longer hold. Only where searches start: a design
    with them meets the same bound and the same tolerances as one without, and the same
    path of settings from a cleared memory gives the same designs. */
struct SeriesBoundMemory
{
    int model = 0;   // the model whose values are held; 0 none
    double scale = 0.0;
    std::array<double, 2 * FrequencyList::capacity> shelfRatios {};

    void clear() noexcept { model = 0; }
};

/** Models 18 and 19: a notch at each spaced frequency, each sharing the 32 sections. A
    memory, when given, is where the search for the series' bound starts and is left
    holding the scale this design took. */
void appendSeriesNotches (SectionBuilder&, int model, const CreativeFilterSpec&, const CreativeDesignValues&,
                          SeriesBoundMemory* memory = nullptr) noexcept;

/** Models 22 and 23: a peak of gainDb at each spaced frequency; a memory as for the
    notches. */
void appendSeriesPeaks (SectionBuilder&, int model, const CreativeFilterSpec&, const CreativeDesignValues&, double gainDb,
                        SeriesBoundMemory* memory = nullptr) noexcept;

/** Model 24: (dry + c A^(2n)) / (1 - fb A^(2n)) with a first-order all-pass A. */
void appendPhaserClassic (SectionBuilder&, const CreativeDesignValues&) noexcept;

/** Model 25: one second-order all-pass in its own feedback and mix network per
    spaced frequency; a memory as for the notches. */
void appendPhaserExtended (SectionBuilder&, const CreativeFilterSpec&, const CreativeDesignValues&,
                           SeriesBoundMemory* memory = nullptr) noexcept;

inline constexpr int maxPhaserBranches = 16;
inline constexpr int maxBranchSections = 8;
/** One branch's design, stored at the size a branch can have: at most maxBranchSections
    sections, where a full cascade holds 32. Every band keeps sixteen of these in each of
    its two creative states, so the smaller record is most of what a band's creative
    state costs. Reads as a cascade wherever one is wanted. */
struct BranchCascade
{
    std::array<BiquadCoeffs, maxBranchSections> sections {};
    std::int32_t count = 1;

    BranchCascade() noexcept = default;

    /** A branch from a cascade designed with at most maxBranchSections sections. */
    explicit BranchCascade (const BiquadCascade& c) noexcept
        : count (std::clamp (c.count, 0, maxBranchSections))
    {
        for (int i = 0; i < count; ++i)
            sections[(size_t) i] = c.sections[(size_t) i];
    }

    operator BiquadCascade() const noexcept
    {
        BiquadCascade c;
        c.count = count;
        for (int i = 0; i < count; ++i)
            c.sections[(size_t) i] = sections[(size_t) i];
        return c;
    }
};

using PhaserBranches = std::array<BranchCascade, maxPhaserBranches>;

/** Models 20 and 21: a band pass of unity gain at each spaced frequency; fills
    out[0..k-1] and returns k (0 to 16). The runtime sums their outputs. */
int designPhaserBranches (const CreativeFilterSpec&, double sampleRate, double frequencyHz, double q,
                          PhaserBranches& out) noexcept;

inline constexpr double combDesignRate = 48000.0;
inline constexpr int maxCombPrototypeSections = 6;

/** Models 27 to 32: the prototype (at most 6 sections, designed at 48000 Hz) whose
    0..24000 Hz response the comb runtime repeats in every comb period. Any other
    model gives one identity section. */
BiquadCascade designCombFilter (const CreativeFilterSpec&, double gainDb, double q) noexcept;

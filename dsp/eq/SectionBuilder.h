#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <array>
#include <cmath>
#include <complex>

/** The working records the creative and the phaser and comb designs share: the builder
    that collects sections, the pole list of an analog prototype and the values every
    creative design derives from the band settings. Plain records on the plain biquad
    types, below every designer. */

/** The working record of every design operation: the sections built so far, the rate
    they are designed for and the most sections this builder may hold. A section that
    does not fit is dropped without notice. */
struct SectionBuilder
{
    BiquadCascade cascade;        // count starts at 0
    double sampleRate = 48000.0;
    double bilinearK = 96000.0;   // always 2 x sampleRate
    int limit = BiquadCascade::maxSections;

    SectionBuilder (double rate, int sectionLimit) noexcept;

    /** Sections that may still be appended (never negative). */
    int freeSections() const noexcept;

    /** Appends the section when there is room. */
    void append (const BiquadCoeffs& section) noexcept;

    /** The prewarped analog frequency of a digital one, the frequency first held to
        1 Hz .. 0.4975 of the sample rate. */
    double prewarp (double frequencyHz) const noexcept;

    /** The sections built, or one identity section when there are none. */
    BiquadCascade result() const noexcept;
};

/** The left-half-plane poles of a normalised analog prototype: one entry per
    conjugate pair (the one above the real axis) and one per real pole. */
struct PoleList
{
    static constexpr int capacity = 33;
    std::array<std::complex<double>, capacity> poles {};
    int count = 0;

    void add (std::complex<double> p) noexcept;
};

/** A pole counts as real when its imaginary part is at most this in magnitude. */
inline constexpr double realPoleTolerance = 1e-12;

inline bool isRealPole (std::complex<double> p) noexcept { return std::abs (p.imag()) <= realPoleTolerance; }

/** The highest prototype order the builders take (32 sections of two poles). */
inline constexpr int maxPrototypeOrder = 64;

/** The values every creative design derives from the band settings. */
struct CreativeDesignValues
{
    double f0 = 1000.0;          // band frequency held to 10 Hz .. 0.4975 fs
    double slope = 12.0;         // snapped slope
    double qFactor = 1.0;        // resonance boost: q / 0.7071, 0.05..60
    double rippleDb = 0.05;      // Chebyshev ripple from q, 0.05..30
    double widthOct = 1.0;       // "adv_width" as octaves, 0.05..8
    double lowEdge = 1000.0, highEdge = 1000.0;
    double poleFactor = 1.0, zeroFactor = 1.0;
    int repeats = 4;             // 1..16
    double feedback = 0.0;       // -0.99..0.99
    double mix = 1.0;            // 0..1
};

#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

#include <array>
#include <complex>

/** The creative filter designer: analog prototypes (Butterworth and Chebyshev type I
    poles, shelf pole and zero sets) moved to a band's frequencies, mapped to the
    digital domain by the bilinear transform with prewarping, and normalised. Every
    function is pure and allocation-free, so the band stage (audio thread) and the
    displays (message thread) call them at the same time. */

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

/** The highest prototype order the builders take (32 sections of two poles). */
inline constexpr int maxPrototypeOrder = 64;

// --- Building blocks ---------------------------------------------------------------------
/** Appends the bilinear image of (a s^2 + b s + c) / (d s^2 + e s + f). */
void appendAnalogBiquad (SectionBuilder&, double a, double b, double c, double d, double e, double f) noexcept;

/** Appends the bilinear image of (a s + b) / (c s + d). */
void appendAnalogFirstOrder (SectionBuilder&, double a, double b, double c, double d) noexcept;

/** Multiplies the cascade's level by x (through section 0, added when there is none). */
void scaleCascadeGain (SectionBuilder&, double x) noexcept;

PoleList butterworthPoles (int order) noexcept;
PoleList chebyshevPoles (int order, double rippleDb) noexcept;

/** Raises the quality of the most resonant pole pair by x (held to 0.5..60), keeping
    its magnitude. Nothing without a complex pole. */
void boostResonance (PoleList&, double x) noexcept;

/** Low or high pass at a frequency: unity gain at DC (low pass) or Nyquist (high). */
void appendLowHighPass (SectionBuilder&, bool highPass, double frequencyHz, const PoleList&) noexcept;

/** Band pass (unity at its centre) or band stop (unity at DC) between two edges. */
void appendBandPassStop (SectionBuilder&, bool bandStop, double lowEdgeHz, double highEdgeHz, const PoleList&) noexcept;

/** Butterworth shelf of an order, with separate resonance of its pole and zero sets. */
void appendButterworthShelf (SectionBuilder&, bool highShelf, double frequencyHz, double gainDb, int order,
                             double poleFactor, double zeroFactor) noexcept;

/** Shelf of any steepness: a Butterworth shelf from 6 dB/oct up, a chain of
    first-order shelves spread over |gain| / slope octaves below. */
void appendFreeSlopeShelf (SectionBuilder&, bool highShelf, double frequencyHz, double gainDb, double slope) noexcept;

/** A peak of two high shelves at the band's edges whose level is searched so that the
    centre reaches gainDb. */
void appendShelfPairPeak (SectionBuilder&, double frequencyHz, double gainDb, double widthOct, bool resonant,
                          double slope, double zeroFactor, double poleFactor) noexcept;

/** The cascade's transfer function at z^-1 = z1 (a count of 0 or less gives 1). */
std::complex<double> cascadeResponse (const BiquadCascade&, std::complex<double> z1) noexcept;

// --- Shared derived values ---------------------------------------------------------------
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

CreativeDesignValues creativeDesignValues (const CreativeFilterSpec&, double sampleRate, double frequencyHz, double q) noexcept;

/** A creative filter spec with every control that is not a number replaced by its default. */
CreativeFilterSpec sanitisedCreativeSpec (const CreativeFilterSpec&) noexcept;

/** Nearest integer, halves away from zero. */
int nearestInt (double x) noexcept;

// --- The designer ------------------------------------------------------------------------
/** One band's creative model (spec.model) as a cascade of 1 to 32 sections. The
    stateful models get a linear description: 3, 4, 7 and 34 a resonant Butterworth
    low or high pass, 20, 21 and 26 to 32 a unity cascade. Settings that are not finite
    (or a rate not above 0) give a unity cascade; every section returned is finite and
    stable. */
BiquadCascade designCreativeFilter (const CreativeFilterSpec&, double sampleRate, double frequencyHz,
                                    double gainDb, double q) noexcept;

/** A basic band shape (0 to 9) designed without a spec into out. */
BiquadCascade& designBandFilterInto (BiquadCascade& out, int shapeCode, double sampleRate, double frequencyHz,
                                     double gainDb, double q, int slopeIndex) noexcept;

/** The band's drawn filter: its layers, then its fitted bank, appended to the builder.
    f0 is the band frequency already held to the design range. */
void designCustomFilter (SectionBuilder&, const CustomFilterDef&, double sampleRate, double f0,
                         double gainDb, double q) noexcept;

/** Band slope index of each position in a drawn layer's ascending slope list. */
inline constexpr std::array<int, 18> layerSlopeIndex { 12, 0, 13, 1, 14, 2, 15, 3, 16, 8, 4, 9, 5, 10, 6, 11, 7, 17 };

/** True when every section is finite and its poles lie inside the unit circle. */
bool isCascadeStable (const BiquadCascade&) noexcept;

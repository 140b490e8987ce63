#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/SectionBuilder.h"

#include <complex>

/** The building blocks of the creative designs: analog prototypes (Butterworth and
    Chebyshev type I poles, shelf pole and zero sets) moved to a band's frequencies,
    mapped to the digital domain by the bilinear transform with prewarping, and
    normalised. Every function is pure and allocation-free, so the band stage (audio
    thread) and the displays (message thread) call them at the same time. */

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
    centre reaches gainDb. shelfRatio, when given, holds the shelves' level as a share of
    gainDb where an earlier search of a like peak left off (0 or less: none), where this
    search starts, and is left holding where this one leaves off. */
void appendShelfPairPeak (SectionBuilder&, double frequencyHz, double gainDb, double widthOct, bool resonant, double slope,
                          double zeroFactor, double poleFactor, double* shelfRatio = nullptr) noexcept;

/** The cascade's transfer function at z^-1 = z1 (a count of 0 or less gives 1). */
std::complex<double> cascadeResponse (const BiquadCascade&, std::complex<double> z1) noexcept;

// --- Shared derived values ---------------------------------------------------------------
CreativeDesignValues creativeDesignValues (const CreativeFilterSpec&, double sampleRate, double frequencyHz, double q) noexcept;

/** Creative filter settings with every control that is not a number replaced by its default. */
CreativeFilterSpec sanitisedCreativeSpec (const CreativeFilterSpec&) noexcept;

/** Nearest integer, halves away from zero. */
int nearestInt (double x) noexcept;

/** True when every section is finite and its poles lie inside the unit circle. */
bool isCascadeStable (const BiquadCascade&) noexcept;

/** What a design hands out: the sections built when all are finite and stable, else a
    unity cascade, so that the audio thread only ever gets usable sections. */
BiquadCascade stableResult (const SectionBuilder&) noexcept;

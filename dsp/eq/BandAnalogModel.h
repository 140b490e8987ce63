#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <array>
#include <complex>
#include <cstdint>

/** The continuous-time response that one band's digital cascade stands for, evaluable
    at any frequency. Dividing it by the digital response gives the error that the
    natural-phase correction removes, and the display draws its phase. Cut bands whose
    slope has no analog formula (Brickwall, half and fractional slopes) are referred to
    the same design at 64 and 128 times the rate, extrapolated to an infinite rate. */
struct BandAnalogModel
{
    std::int32_t shapeCode = 0;
    std::int32_t slopeIndex = 1;
    double frequency = 1000.0;
    double gainDb = 0.0;
    double q = 1.0;
    bool usesDigitalReference = false;
    double rate64 = 0.0;
    double rate128 = 0.0;
    BiquadCascade cascade64 {};
    BiquadCascade cascade128 {};
    double tiltK = 1.0;
    double tiltGain = 1.0;
    bool tiltInvert = false;
    bool tiltFlat = false;
    std::array<double, 6> tiltCorners {};
    double c1 = 1.0, c2 = 1.0, c3 = 1.0;
    std::int32_t cutOrder = 0;
    std::array<double, 8> pairDamping {};

    BandAnalogModel() noexcept = default;

    /** Prepares the model for one band; call before responseAt. */
    void setup (int shapeCode, double sampleRate, double frequency, double gainDb, double q, int slopeIndex) noexcept;

    /** The analog response at a frequency in Hz. */
    std::complex<double> responseAt (double frequencyHz) const noexcept;

    /** Product of the first count Flat tilt shelves at f Hz with this model's tiltK. */
    std::complex<double> tiltNetworkProduct (int count, double frequencyHz) const noexcept;
};

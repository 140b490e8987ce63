#pragma once

#include "dsp/eq/BiquadTypes.h"

/** The Flat tilt band: a constant slope across the whole spectrum that passes 0 dB at
    the band frequency, built from an analog network of twelve first-order shelves
    2.5 octaves apart. The cascade must start reset; it gets 3 sections, or stays
    reset when the tilt is flat. */
void designFlatTilt (BiquadCascade& cascade, double sampleRate, double frequency, double gainDb) noexcept;

/** 20 log10 of the magnitude of the twelve-shelf network of tilt factor k at x Hz. */
double flatTiltNetworkDb (double k, double frequency) noexcept;

/** Corner of the i-th shelf in Hz. */
double flatTiltCorner (int i) noexcept;

/** The tilt actually applied, in dB across the network (always 0 to 30): the gain
    held so that the tilt never exceeds 30 dB at 20480 Hz or below 20 Hz. Sets
    negative when the tilt falls. */
double flatTiltAmount (double frequency, double gainDb, bool& negative) noexcept;

/** Mean level offset of the network against a straight line of its slope over the
    octaves above its sixth corner. */
double flatTiltNetworkOffset (double k, double d) noexcept;

/** (b1, b2, a1, a2) of the upper stand-in section at a sample rate and tilt amount. */
void lookupFlatTiltSection (double sampleRate, double d, double out[4]) noexcept;

/** The two matched-Z sections of the four lowest shelves, at tilt factor k. */
void designFlatTiltLowSections (double sampleRate, double k, BiquadCoeffs out[2]) noexcept;

#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <complex>
#include <vector>

struct Mq4Engine;
struct Fr4Engine;
struct Cs4kEngine;
struct Dl88Shelf;
struct Rm1Engine;
struct Te2Engine;
struct Ar4Engine;
struct Ax102Engine;
struct Hx69Engine;
struct Hg2Engine;
struct Mg4Engine;

/** Frequency responses of the rack's tone modules for the unit screen: each returns the
    module's gain in dB at one frequency from an engine record designed for the bay's
    settings (never the record the audio thread runs), from sections designed on the spot
    with the engines' designers, or from the modules' embedded data and analog models.
    A record whose rate is 0 or below (never prepared) gives 0 dB; magnitudes are floored
    before the logarithm, so every value is finite. Pure functions; no allocation except
    the two table builders. */
namespace rackresponse
{
    using Complex = std::complex<double>;

    /** A biquad (a0 = 1) at z1 = e^-jw (z2 = z1^2). */
    Complex biquadResponseAt (const ToneBiquad& c, Complex z1) noexcept;
    /** The same for a biquad stored as five floats. */
    Complex bayBiquadResponse (Complex z1, const Dl88Shelf& stage) noexcept;

    double mq4Response (const Mq4Engine& engine, const Mq4Params& params, double frequency) noexcept;
    double fr4Response (const Fr4Engine& engine, const Fr4Params& params, double frequency) noexcept;
    double cs4kResponse (const Cs4kEngine& engine, const Cs4kParams& params, double frequency) noexcept;

    /** RM-1: its input transformer's small-signal high-pass, low cut, coupling sections and
        output correction kernel; the unit screen draws it relative to 1 kHz, so the
        settings' flat gains do not show. */
    double rm1Response (const Rm1Engine& engine, double frequency) noexcept;

    /** TB-252: the seven band gains (dB) evaluated at twice the current rate. */
    double tb252Response (const float (&gains)[7], double frequency, double rate) noexcept;
    /** PX-5: the main section's low, high boost and high attenuation designed at the rate,
        its pad and, with `analog`, the output stage's small-signal response. */
    double px5Response (const Px5Bank& bank, bool analog, double frequency, double rate) noexcept;

    /** OX-15: one dB value per frequency for variant 0..4 (15 IPS NAB, 15 IPS CCIR, 7.5 IPS
        NAB, 7.5 IPS CCIR, the input path), 0 dB at 1 kHz, from the kernels of one rate set
        of the tables (the engine plays the set nearest its core rate; the second set by
        default); all 0 without valid tables. */
    std::vector<double> ox15BuildResponseTable (int variant, const std::vector<double>& frequencies, int rateSet = 1);
    /** DL-88: one complex response per frequency of library response `ir` at the rate;
        all 1 + 0j without a library or a positive rate. */
    std::vector<Complex> dl88BuildResponseTable (int ir, double rate, const std::vector<double>& frequencies);

    /** PQ-1A: the program network solved at each frequency (or the line path while "EQ
        In" is off), at the rate given (the unit screen passes 192 kHz). */
    double pq1aResponse (const Pq1aParams& params, double frequency, double rate) noexcept;

    /** The twelve-node passive program network shared by the PQ-1A and the TE-2. */
    struct PassiveNetwork
    {
        double sourceConductance, sourceCurrent, hfBoostPot, hfBandwidthBase, hfBandwidthSlope, hfBandwidthOffset,
               lfAttenBase, lfAttenPot, g3to10, g3to4, g4, g4to5, hfAttenPot, g6to9, lfBoostBase,
               lfBoostPot, g11;
    };
    extern const PassiveNetwork pq1aNetwork, te2Network;

    /** The element values of one setting: the pot fractions and the switch's parts. */
    struct NetworkSetting
    {
        double xlb, xla, xb, xq, xa;             // pot fractions 0..1
        double chf, lhf, rhf, clf, cha, clb;     // farads, henries, ohms
    };
    /** The voltage of node 4 at s, by Gaussian elimination with partial pivoting on the stack. */
    Complex solvePassiveNetwork (const PassiveNetwork& n, const NetworkSetting& v, Complex s) noexcept;

    /** TE-2: the program network (TE-2 values) with the colouration banks, gains and mid
        sections of an engine record designed for the settings, at the record's internal
        rate; 0 dB for a record never prepared. */
    double te2Response (const Te2Engine& engine, const Te2Params& params, double frequency) noexcept;

    /** AR-4: the switch cascades and the two band sections of an engine record designed for
        the settings, at its oversampled rate, times the output level; 0 dB with "EQ In" off
        or a record never prepared. */
    double ar4Response (const Ar4Engine& engine, const Ar4Params& params, double frequency) noexcept;

    /** AX-102: the head path's fitted sections and fixed section at the oversampled rate,
        the output transformer's small-signal high-pass, the head gap's fractional delay at
        the host rate and, on the tape paths, the crosstalk of a centred signal; "Thru" is
        0 dB. The flat gains (tape slope, drive, repro level) are left out: the unit screen
        draws it relative to 1 kHz. 0 dB for a record never prepared or configured. */
    double ax102Response (const Ax102Engine& engine, const Ax102Params& params, double frequency) noexcept;

    /** HX-69: the small-signal slopes of the input, stage and clipper curves, the gain
        stage's sections, the coupling high-passes, the pre-sections and the output
        amplifier with the equaliser in its feedback loop (solved in closed form at each
        frequency), the level and the output correction, from a record designed for the
        settings. 0 dB for a record never prepared or designed. */
    double hx69Response (const Hx69Engine& engine, double frequency) noexcept;

    /** MG-4: the input gain, the six banks before the tube curve, its small-signal slope,
        the tube blend bank, the DC blocker and output biquad at the oversampled rate, the
        output correction at the host rate (below 60 kHz) and the output gain, from a
        record designed for the settings. 0 dB for a record never prepared. */
    double mg4Response (const Mg4Engine& engine, double frequency) noexcept;

    /** HG-2: the small-signal path of a record designed for the settings: the input gain,
        the resamplers, the parallel saturation (its curve's slope at rest and its voicing),
        the pentode and triode stages at their curves' slopes with the sections between,
        then at the host rate the output sections, the tone kernel, the output level, the
        "Cal" mix and the "Air" lift. 0 dB for a record never prepared. */
    double hg2Response (const Hg2Engine& engine, double frequency) noexcept;

    /** BT-2: coupling high-passes, the optional transformer, the two tone shelves and the
        bass relief, as analog prototypes. */
    double bt2Response (const Bt2Params& params, double frequency) noexcept;
}

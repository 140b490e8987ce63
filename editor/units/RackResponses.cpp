/*
 * Evaluates small-signal frequency responses of tone units, in dB or as complex values, from the
 * coefficients an engine holds or from a design made on the spot. The usual path turns the
 * frequency into the unit delay e^-jw, combines the complex responses of the sections along the
 * signal path, and converts the magnitude to dB once at the end. Nonlinear curves enter as their
 * slope at rest. Two passive equalisers solve a twelve-node circuit instead, and two table
 * builders sum impulse responses tap by tap. Functions that take an engine read its present state
 * and change nothing in it.
 */
#include "editor/units/RackResponses.h"

#include "dsp/rack_tone/Ar4Engine.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Bt2Tables.h"
#include "dsp/rack_tone/Cs4kEngine.h"
#include "dsp/rack_tone/Dl88Engine.h"
#include "dsp/rack_tone/EmbeddedData.h"
#include "dsp/rack_tone/Fr4Engine.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hg2Tables.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Hx69Tapers.h"
#include "dsp/rack_tone/Fr4Tapers.h"
#include "dsp/rack_tone/Mg4Engine.h"
#include "dsp/rack_tone/Mg4Tables.h"
#include "dsp/rack_tone/Mq4Engine.h"
#include "dsp/rack_tone/ResonatorBankResponse.h"
#include "dsp/rack_tone/Pq1aNetwork.h"
#include "dsp/rack_tone/Px5Engine.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Te2Network.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace rackresponse
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Zero, tiny and non-finite magnitudes read the floor, so the logarithm stays finite: 1e-9 is
    // -180 dB, 1e-12 is -240 dB.
    double dbOf (double magnitude, double floor) noexcept
    {
        return 20.0 * std::log10 (std::isfinite (magnitude) ? std::max (magnitude, floor) : floor);
    }

    double finiteKnob (float v, double lo, double hi, double fallback) noexcept
    {
        return std::isfinite (v) ? std::clamp ((double) v, lo, hi) : fallback;
    }

    /** e^-jw for a frequency at a rate, the frequency held inside 0 .. 0.5 rate. */
    Complex unitDelay (double frequency, double rate) noexcept
    {
        const double f = std::isfinite (frequency) ? std::clamp (frequency, 0.0, 0.5 * rate) : 1000.0;
        return std::polar (1.0, -2.0 * pi * f / rate);
    }

    /** sum c[i] z^i for i = 0..n. */
    Complex polynomialAt (const double* c, int n, Complex z) noexcept
    {
        Complex sum = 0.0, power = 1.0;
        for (int i = 0; i <= n; ++i)
        {
            sum += c[i] * power;
            power *= z;
        }
        return sum;
    }

    // A vanishing denominator gives 0, which later reads as the dB floor rather than NaN or
    // infinity.
    Complex safeRatio (Complex n, Complex d) noexcept
    {
        return std::abs (d) > 1.0e-300 ? n / d : Complex (0.0, 0.0);
    }
}

// z1 must be taken at the rate the coefficients were designed for; another rate would shift the
// whole response along the frequency axis.
Complex biquadResponseAt (const ToneBiquad& c, Complex z1) noexcept
{
    const Complex z2 = z1 * z1;
    return safeRatio (c.b0 + c.b1 * z1 + c.b2 * z2, 1.0 + c.a1 * z1 + c.a2 * z2);
}

Complex bayBiquadResponse (Complex z1, const Dl88Shelf& s) noexcept
{
    return biquadResponseAt (ToneBiquad { s.b0, s.b1, s.b2, s.a1, s.a2 }, z1);
}

// The main cascade runs in parallel with the weighted bands and the air section, so their
// responses are added as complex numbers; adding dB values would miss the cancellation between
// bands of opposite phase.
double mq4Response (const Mq4Engine& e, const Mq4Params& p, double frequency) noexcept
{
    if (! (e.sampleRate > 0.0))
        return 0.0;
    if (! p.q_in)
        return 0.0;
    const Complex z1 = unitDelay (frequency, e.designRate);
    Complex h = 1.0;
    for (const auto& s : e.main)
        h *= biquadResponseAt (s, z1);
    const float knobs[5] { p.q_sub, p.q_40, p.q_160, p.q_650, p.q_2k5 };
    for (int j = 0; j < Mq4Engine::bandCount; ++j)
    {
        Complex band = 1.0;
        for (const auto& s : e.band[j])
            band *= biquadResponseAt (s, z1);
        h += band * mq4BandWeightFor (j, knobs[j]);
    }
    if (p.q_airf > 0)
        h += biquadResponseAt (e.air[mq4AirSection (std::min (p.q_airf, 5))], z1) * mq4AirWeightFor (p);
    // The trim knob runs from -24 dB at 0 to 0 dB at 1, so 0.5 takes 12 dB off; a non-finite knob
    // leaves the level alone.
    return dbOf (std::abs (h), 1.0e-9) + (finiteKnob (p.q_trim, 0.0, 1.0, 1.0) * 24.0 - 24.0);
}

double fr4Response (const Fr4Engine& e, const Fr4Params& p, double frequency) noexcept
{
    if (! (e.sampleRate > 0.0))
        return 0.0;
    const Complex z1 = unitDelay (frequency, e.designRate);
    const float knobs[4] { p.r_40, p.r_150, p.r_1k8, p.r_16k };
    // Boosting bands add in parallel; cutting bands are the same structure inverted.
    Complex boosts = 0.0, cuts = 0.0;
    for (int i = 0; i < Fr4Engine::bandCount; ++i)
    {
        const double k = finiteKnob (knobs[i], 0.0, 1.0, 0.5);
        if (std::abs (k - 0.5) < 1.0e-9)
            continue;
        ToneBiquad s[2];
        fr4BandCoefficients (e, i, k, s);
        // Taking 1 off leaves just what the band adds to the direct path, which is the form the
        // two sums need.
        const Complex h = biquadResponseAt (s[0], z1) * biquadResponseAt (s[1], z1) - 1.0;
        (k > 0.5 ? boosts : cuts) += h;
    }
    // One band with h = 1 gives 2 / 1 when boosting, +6 dB, and 1 / 2 when cutting, -6 dB, so a
    // cut mirrors a boost of the same h.
    return dbOf (std::abs (safeRatio (1.0 + boosts, 1.0 + cuts)), 1.0e-9) + fr4OutputToDb (finiteKnob (p.r_out, 0.0, 1.0, 0.5));
}

double cs4kResponse (const Cs4kEngine& e, const Cs4kParams& p, double frequency) noexcept
{
    const double g = cs4kInputGain (p);
    // Before the engine has a rate, the curve shows the plain input gain rather than 0 dB. The
    // gain's sign does not matter, as only the magnitude is read.
    if (! (e.sampleRate > 0.0))
        return dbOf (std::abs (g), 1.0e-12);
    const Complex z1 = unitDelay (frequency, e.sampleRate);
    const Complex b1 = biquadResponseAt (ToneBiquad { e.hpB0, e.hpB1, e.hpB2, e.hpA1, e.hpA2 }, z1);
    const Complex b2 = biquadResponseAt (ToneBiquad { e.shB0, e.shB1, 0.0, e.shA1, 0.0 }, z1);
    return dbOf (std::abs (b1 * b2 * g), 1.0e-12);
}

double rm1Response (const Rm1Engine& e, double frequency) noexcept
{
    if (! (e.hostRate > 0.0) || e.linearKernel == nullptr)
        return 0.0;
    const Complex z1 = unitDelay (frequency, e.hostRate);
    const double g = e.coreCoeff;
    // A first-order high-pass: at 0 Hz z1 is 1 and the numerator vanishes, while at half the rate
    // z1 is -1 and the factor is 1, whatever g is.
    Complex h = safeRatio (1.0 - z1, (1.0 - z1) + g * (1.0 + z1));
    if (e.lowCutOn)
        h *= e.lcB0 * safeRatio (1.0 - z1, 1.0 + e.lcA1 * z1);
    h *= biquadResponseAt (ToneBiquad { e.hpB0, e.hpB1, e.hpB2, e.hpA1, e.hpA2 }, z1);
    h *= safeRatio (e.shB0 + e.shB1 * z1, 1.0 + e.shA1 * z1);
    Complex fir = 0.0, power = 1.0;
    for (int t = 0; t < e.kernelLength; ++t)
    {
        fir += e.linearKernel[t] * power;
        power *= z1;
    }
    h *= fir;
    return dbOf (std::abs (h), 1.0e-9);
}

double ax102Response (const Ax102Engine& e, const Ax102Params& p, double frequency) noexcept
{
    if (! (e.rate > 0.0) || ! e.configured || e.cachedPath == 3)
        return 0.0;
    auto section = [] (const Ax102Section& s, Complex z1)
    {
        return safeRatio (s.b0 + z1 * (s.b1 + z1 * s.b2), 1.0 + z1 * (s.a1 + z1 * s.a2));
    };
    // Sections up to the transformer are evaluated at the oversampled rate; the head taps and the
    // crosstalk use e.rate further down. Each factor needs the delay of its own rate.
    const Complex zo = unitDelay (frequency, e.osRate);
    Complex h = 1.0;
    for (int i = 0; i < std::clamp (e.sectionCount, 0, 13); ++i)
        h *= section (e.sections[i], zo);
    h *= section (e.fixedSection, zo);
    if (p.l_xfmr)
    {
        // Small signals leave the core's curve at its unit slope: the winding's flux follows
        // the current through a one-pole low-pass, and the output is what it leaves over.
        const double a = 188.5819213073885 / e.osRate;
        // A high-pass with its corner near 188.58 / 2 pi, about 30 Hz; it passes nothing at 0 Hz.
        h *= safeRatio (1.0 - zo, 1.0 + a - zo);
    }
    const Complex z1 = unitDelay (frequency, e.rate);
    // The 33 head taps drop out only when zero latency is on and its kernel exists; asking for
    // zero latency without the kernel keeps them.
    if (! (e.zeroLatency && e.minimum87 != nullptr))
    {
        Complex power = 1.0, head = 0.0;
        for (int m = 0; m <= 32; ++m)
        {
            head += e.headDelayTaps[m] * power;
            power *= z1;
        }
        h *= head;
    }
    // Crosstalk adds a filtered copy to the direct signal, hence 1 plus the product, and it
    // applies on paths 0 and 1 only.
    if (p.l_xtalk && (e.cachedPath == 0 || e.cachedPath == 1))
        h *= 1.0 + section (e.h1, z1) * section (e.h2, z1);
    return dbOf (std::abs (h), 1.0e-9);
}

double hx69Response (const Hx69Engine& e, double frequency) noexcept
{
    if (! (e.hostRate > 0.0) || ! e.designed || e.inputCurve == nullptr || e.sagCurve == nullptr)
        return 0.0;
    // The output amplifier's loop constants, as the engine solves its feedback path.
    constexpr double couplingFeedback = 0.8637875282300629, couplingCut = 1.1386258982884656;
    constexpr double networkGain = 1.1090461672233205;

    // A curve counts as its gain for very small signals, taken as a central difference over +-1e-7
    // around zero, so a constant offset in the curve cancels.
    auto slopeAtZero = [] (const Hx69Curve& c)
    {
        constexpr double d = 1.0e-7;
        return (hx69CurveAt (d, c) - hx69CurveAt (-d, c)) / (2.0 * d);
    };
    auto section = [] (const FilterSection4& f, Complex z1)
    {
        return safeRatio (f.b0 + z1 * (f.b1 + z1 * (f.b2 + z1 * (f.b3 + z1 * f.b4))),
                          1.0 + z1 * (f.a1 + z1 * (f.a2 + z1 * (f.a3 + z1 * f.a4))));
    };
    const Complex zo = unitDelay (frequency, e.osRate);
    Complex h = e.polarity * slopeAtZero (*e.inputCurve) * e.stageGain * slopeAtZero (*e.sagCurve);
    h *= section (e.sectionA, zo) * section (e.sectionB, zo);
    for (int i = 0; i < std::clamp (e.highPassCount, 0, 3); ++i)
        h *= section (e.highPass[i], zo);
    if (e.applied.h_eq)
    {
        for (const auto& f : e.pre)
            h *= section (f, zo);
        // Sections with the same tag sit in parallel, so they add up in one of four branches; a
        // tag without sections stays 0.
        Complex branch[4] {};
        for (int i = 0; i < std::clamp (e.eqCount, 0, 8); ++i)
            branch[std::clamp (e.eq[i].tag, 0, 3)] += section (e.eq[i].f, zo);
        const Complex loop = section (e.feedback, zo) * branch[0];
        const Complex q = 1.0 + couplingCut * branch[1] + couplingFeedback * loop + branch[2];
        // This is the closed loop solved algebraically rather than sample by sample: branch 3 acts
        // on q, which itself holds the other branches. With all branches at 0, q is 1 and the
        // ratio 1, leaving networkGain, about 0.9 dB, times the clipper's slope.
        h *= networkGain * safeRatio (1.0 + loop, 1.0 + branch[0] + branch[1] + branch[3] * q) * slopeAtZero (hx69Clipper);
    }
    h *= std::pow (10.0, hx69LevelToDb (e.applied.h_level) / 20.0);

    const int rateClass = std::clamp (e.rateClass, 0, 3);
    if (const double* fir = hx69CorrectionKernel (rateClass, e.applied.h_input == 1 && ! e.applied.h_pad))
    {
        const Complex z1 = unitDelay (frequency, e.hostRate);
        Complex sum = 0.0, power = 1.0;
        for (int t = 0; t < hx69CorrectionLength (rateClass); ++t)
        {
            sum += fir[t] * power;
            power *= z1;
        }
        h *= sum;
    }
    return dbOf (std::abs (h), 1.0e-9);
}

double mg4Response (const Mg4Engine& e, double frequency) noexcept
{
    if (! (e.sampleRate > 0.0) || e.banks[0].sections.empty())
        return 0.0;
    const Complex zo = unitDelay (frequency, e.oversampledRate);
    Complex h = e.now[Mg4Engine::inGain] * e.now[Mg4Engine::outGain];
    // Banks without weights are left out, not counted as silence: the banks multiply, so a 0 would
    // wipe out the whole response.
    for (int b = 0; b < 7; ++b)
        if (! e.banks[b].weights.empty())
            h *= resonatorBankResponse (e.banks[b], e.banks[b].weights.data(), zo);

    // The tube curve's slope at rest: the plain curve's rails lift it by their logistic
    // tails (a few millionths), the compression blend's is exactly 1.
    auto logistic = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };
    // Each subtracted term is the slope at zero of one rail. The first takes off about 6.5e-6; in
    // the second exp overflows to infinity, and dividing by it gives exactly 0.
    const double plain = 1.0 - 0.022591985173818763 * logistic (-0.7193475026640979 / 0.06616075487349783) / 0.06616075487349783
                       - 8.291802198303755e-7 * logistic (-0.9366956897924816 / 1e-6) / 1e-6;
    const double t = e.now[Mg4Engine::blend];
    h *= t > 0.0 ? t + (1.0 - t) * plain : plain;

    h *= e.dcCoeff * safeRatio (1.0 - zo, 1.0 - e.dcCoeff * zo);
    h *= biquadResponseAt (e.outBiquad, zo);
    // The output kernel counts below 60 kHz only: a 48 kHz design includes its 48 taps, a 96 kHz
    // design skips them.
    if (e.designRate < 60000.0)
    {
        const Complex z1 = unitDelay (frequency, e.designRate);
        Complex sum = 0.0, power = 1.0;
        for (int i = 0; i < 48; ++i)
        {
            sum += mg4OutputKernel[i] * power;
            power *= z1;
        }
        h *= sum;
    }
    return dbOf (std::abs (h), 1.0e-9);
}

// Follows the signal in order: resampling, parallel saturation, pentode and triode at the internal
// rate, then output sections, tone kernel, calibration and air at the host rate. Tube curves enter
// as slopes at rest, so the result describes quiet signals.
double hg2Response (const Hg2Engine& e, double frequency) noexcept
{
    if (! (e.sampleRate > 0.0) || e.pentodeCurve == nullptr || e.triodeCurve == nullptr || e.kernel == nullptr)
        return 0.0;
    // The parallel saturation's input scale per curve, as the engine drives it.
    constexpr double altScale[2] { 1.345199314576606, 1.323764724116843 };
    auto slopeAtRest = [] (const Hg2CurveSegments& c)
    {
        constexpr double d = 1.0e-7;
        return (c.at (d) - c.at (-d)) / (2.0 * d);
    };
    auto section = [] (const BiquadCoeffs& c, Complex z1)
    {
        return safeRatio (c.b0 + z1 * (c.b1 + z1 * c.b2), 1.0 + z1 * (c.a1 + z1 * c.a2));
    };
    auto fir = [] (const double* taps, int n, Complex z1)
    {
        Complex sum = 0.0, power = 1.0;
        for (int i = 0; i < n; ++i)
        {
            sum += taps[i] * power;
            power *= z1;
        }
        return sum;
    };
    const int rateIndex = std::clamp (e.rateIndex, 0, 5);
    const double internal = e.factor * e.sampleRate;
    const Complex zi = unitDelay (frequency, internal);
    const auto& n = e.now;

    Complex h = n.input;
    if (e.factor > 1)
    {
        const Complex k = fir (e.kernel, std::clamp (e.kernelLength, 0, 81), zi);
        // The kernel counts twice, once into and once out of the higher rate, so its response is
        // squared; at factor 1 there is no resampling to count.
        h *= k * k;
    }
    const int code = std::clamp (e.currentCode, 0, 5);
    // The low bit of the code picks one of two curves and scales, so codes 1, 3 and 5 share a
    // curve, while the whole code picks the voicing.
    if (n.saturation > 1e-7 && e.saturationCurve[code & 1] != nullptr)
    {
        Complex voicing = 1.0;
        for (int s = 0; s < std::clamp (e.voicingInUse[code], 0, 6); ++s)
            voicing *= section (hg2SaturationVoicings[std::clamp (e.family, 0, 1)][code][s], zi);
        // The saturated path runs beside the direct one, which is the 1; voicing shapes the added
        // part alone.
        h *= 1.0 + n.saturation * altScale[code & 1] * slopeAtRest (*e.saturationCurve[code & 1]) * voicing;
    }
    h *= e.hp1b0 * safeRatio (1.0 - zi, 1.0 + e.hp1a1 * zi);
    h *= n.pentode * slopeAtRest (*e.pentodeCurve);
    h *= e.hp2b0 * safeRatio (1.0 - zi, 1.0 + e.hp2a1 * zi);
    h *= safeRatio (e.pkB0 + zi * (e.pkB1 + zi * e.pkB2), 1.0 + zi * (e.pkA1 + zi * e.pkA2));
    h *= n.triode * slopeAtRest (*e.triodeCurve);

    const Complex z1 = unitDelay (frequency, e.sampleRate);
    for (int s = 0; s < std::clamp (e.outputInUse, 0, 3); ++s)
        h *= section (hg2OutputSections[rateIndex][s], z1);
    h *= fir (hg2ToneKernels[rateIndex], 33, z1) * n.output;

    Complex dark = 1.0, bright = 1.0;
    for (int s = 0; s < std::clamp (e.darkInUse, 0, 3); ++s)
        dark *= section (hg2CalibrationSections[rateIndex][s], z1);
    // Each calibration row holds the dark sections at 0..2 and the bright ones at 3..5, so this
    // loop starts at 3.
    for (int s = 3; s < 3 + std::clamp (e.brightInUse, 0, 3); ++s)
        bright *= section (hg2CalibrationSections[rateIndex][s], z1);
    h *= dark * n.cal[0] + n.cal[1] + bright * n.cal[2];

    if (n.airIn > 0.0)
    {
        const double position = std::clamp (n.airPosition, 0.0, 10.0);
        // Stopping i at 9 keeps i + 1 within the eleven chains. A position of 3.25 mixes 0.75 of
        // chain 3 with 0.25 of chain 4.
        const int i = std::min ((int) position, 9);
        const double fraction = position - i;
        auto chain = [&] (int a)
        {
            Complex y = 1.0;
            for (int s = 0; s < std::clamp (e.airInUse[a], 0, 3); ++s)
                y *= section (hg2AirSections[rateIndex][a][s], z1);
            return y;
        };
        h *= (1.0 - n.airIn) + n.airIn * ((1.0 - fraction) * chain (i) + fraction * chain (i + 1));
    }
    return dbOf (std::abs (h), 1.0e-9);
}

double tb252Response (const float (&gains)[7], double frequency, double rate) noexcept
{
    // Designed on the spot with the engine's own designer, at twice the rate like the engine.
    Tb252Engine e;
    e.designRate = rate > 0.0 && std::isfinite (rate) ? rate : 48000.0;
    float g[7];
    for (int i = 0; i < 7; ++i)
        g[i] = std::isfinite (gains[i]) ? gains[i] : 0.0f;
    e.designBands (g);
    const Complex z1 = unitDelay (frequency, 2.0 * e.designRate);
    double total = 1.0;
    for (int i = 0; i < Tb252Engine::bandCount; ++i)
        if (e.active[i])
        {
            const auto& s = e.section[i];
            total *= std::abs (biquadResponseAt (ToneBiquad { s.b0, s.b1, s.b2, s.a1, s.a2 }, z1));
        }
    return dbOf (total, 1.0e-9) + tb252AutoTrimDb (g);
}

// Designs a private set of sections from the knobs, so no engine is read or changed. The sections
// run in series, so their magnitudes multiply.
double px5Response (const Px5Bank& b, bool analog, double frequency, double rate) noexcept
{
    const double fs = rate > 0.0 && std::isfinite (rate) ? rate : 48000.0;
    Px5Sections s;
    double hfGain = 1.0;
    px5DesignLowSection (s, std::clamp (b.lff, 0, 2), finiteKnob (b.lfb, 0.0, 1.0, 0.0), finiteKnob (b.lfa, 0.0, 1.0, 0.0), fs, hfGain);
    px5DesignHighBoost (s, std::clamp (b.hff, 0, 6), finiteKnob (b.hfb, 0.0, 1.0, 0.0), finiteKnob (b.hfq, 0.0, 1.0, 0.0), fs);
    px5DesignHighAtten (s, std::clamp (b.hfaf, 0, 2), finiteKnob (b.hfa, 0.0, 1.0, 0.0), fs);
    const Complex z1 = unitDelay (frequency, fs);
    // Order 0 means the low section has come down to a plain gain, held in lowB[0]; its
    // denominator is then not read.
    double m = s.lowOrder == 0 ? std::abs (s.lowB[0])
                               : std::abs (safeRatio (polynomialAt (s.lowB, s.lowOrder, z1), polynomialAt (s.lowA, s.lowOrder, z1)));
    if (s.shelfOn)
        m *= std::abs (safeRatio (s.shelfB0 + s.shelfB1 * z1, 1.0 + s.shelfA1 * z1));
    if (s.bellOn)
        m *= std::abs (safeRatio (s.bellB0 + s.bellB1 * z1 + s.bellB2 * z1 * z1, s.bellA0 + s.bellA1 * z1 + s.bellA2 * z1 * z1));
    if (s.attenOn)
        m *= std::abs (safeRatio (s.attenB0 + s.attenB1 * z1, 1.0 + s.attenA1 * z1));
    // The pad and, while "Analog" is on, the output stage's small-signal response: both are
    // in what the bay plays.
    m *= std::pow (10.0, finiteKnob (b.pad, -20.0, 0.0, 0.0) / 20.0);
    if (analog)
    {
        px5DesignAnalogStage (s, fs);
        m *= std::abs (safeRatio (s.analogB0 + s.analogB1 * z1 + s.analogB2 * z1 * z1, s.analogA0 + s.analogA1 * z1 + s.analogA2 * z1 * z1));
    }
    return dbOf (m, 1.0e-9);
}

std::vector<double> ox15BuildResponseTable (int variant, const std::vector<double>& frequencies, int rateSet)
{
    // Unusable tables, a bad rate set or a missing impulse response give a flat 0 dB curve of the
    // requested length, so callers can index it like any other.
    std::vector<double> out (frequencies.size(), 0.0);
    const auto& t = oxtbTables();
    if (! t.valid || rateSet < 0 || rateSet >= t.rateSetCount)
        return out;
    const auto& set = t.sets[rateSet];
    const int v = std::clamp (variant, 0, 4);
    const float* a = set.firstIr[v];
    // Variant 4 has a single impulse response; the others may have a second in series, whose
    // magnitude multiplies the first.
    const float* b = v <= 3 ? set.secondIr[v] : nullptr;
    if (a == nullptr || ! (set.rate > 0.0) || set.irLength <= 0)
        return out;
    // The magnitude does not depend on where the centre tap sits, so the phasor starts at
    // tap 0 and turns by one step per tap, set back onto the unit circle every 1024 taps.
    const auto firMagnitudeAt = [&] (const float* h, double f)
    {
        const Complex step = std::polar (1.0, -2.0 * pi * f / set.rate);
        Complex sum = 0.0, phasor = 1.0;
        for (int i = 0; i < set.irLength; ++i)
        {
            sum += (double) h[i] * phasor;
            phasor *= step;
            if (i % 1024 == 1023)
                phasor /= std::abs (phasor);
        }
        return std::abs (sum);
    };
    const auto magnitude = [&] (double f) { return firMagnitudeAt (a, f) * (b != nullptr ? firMagnitudeAt (b, f) : 1.0); };
    // Values are relative to 1 kHz, which therefore reads 0 dB. The 1e-12 limit keeps a silent
    // response from dividing by 0.
    const double reference = std::max (magnitude (1000.0), 1.0e-12);
    for (size_t k = 0; k < frequencies.size(); ++k)
        out[k] = 20.0 * std::log10 (std::max (magnitude (frequencies[k]), 1.0e-12) / reference);
    return out;
}

std::vector<Complex> dl88BuildResponseTable (int ir, double rate, const std::vector<double>& frequencies)
{
    // Starts as unity, so a caller that multiplies with the table gets an unchanged response when
    // there is no library, length or valid rate.
    std::vector<Complex> out (frequencies.size(), Complex (1.0, 0.0));
    const auto& library = dlirLibrary();
    if (library.setCount <= 0 || ! (rate > 0.0) || ! std::isfinite (rate))
        return out;
    const int length = dlirMaxIrLength (library, rate);
    if (length <= 0)
        return out;
    std::vector<float> left ((size_t) length), right ((size_t) length);
    bool stereo = false;
    // The buffers are sized for the longest response at this rate; only the first `count` taps are
    // summed, and only the left channel goes into the table.
    const int count = fetchDl88Ir (library, ir, rate, left.data(), right.data(), length, stereo);
    for (size_t k = 0; k < frequencies.size(); ++k)
    {
        const Complex step = std::polar (1.0, -2.0 * pi * frequencies[k] / rate);
        Complex phasor = 1.0, sum = 0.0;
        for (int i = 0; i < count; ++i)
        {
            sum += (double) left[(size_t) i] * phasor;
            phasor *= step;
            if (i % 1024 == 1023)
                phasor /= std::abs (phasor);   // keeps the rotation on the unit circle
        }
        out[k] = sum / 0.9761709;
    }
    return out;
}

// ---------------------------------------------------------------- the passive network

const PassiveNetwork pq1aNetwork {
    35021.4342535134, 34967.01509866894, 10000.00000000001, 0.00010000000000000009, 0.9999, 2600.1590306762782,
    40.94374654958115, 39683.553003171415, 37.198279492657285, 0.0005471181402977697, 0.00047496916040609693,
    0.0011894402433125027, 1884.3780726623236, 0.010574338887055865, 1.7637033581628225, 113164118.09067996,
    35.255348486868726 };

// Same field order as the network above. The values are matched to PassiveNetwork by position, so
// reordering its fields would silently change both circuits.
const PassiveNetwork te2Network {
    0.003315596013181799, 0.003307705381558224, 11757.4271116865, 9.918976144148026e-7, 0.9999990081023856,
    3092.702282198678, 82.32061649390862, 43490.31577318907, 0.04481851106268881, 0.00034028928255711005,
    0.0013821298022658973, 0.0008689044604494086, 1321.6535864623454, 0.013503061513852476, 9.854350731126637,
    73085513.03809898, 1.2490952468603804 };

// Nodal analysis: every part adds its conductance to a 12 x 12 matrix, the source drives node 0
// with a current, and solving for the node voltages gives the output at node 4. The matrix is
// rebuilt for each s, as the capacitor and inductor terms depend on it.
Complex solvePassiveNetwork (const PassiveNetwork& n, const NetworkSetting& v, Complex s) noexcept
{
    constexpr int N = 12;
    Complex y[N][N] {};
    Complex b[N] {};
    // A part between two nodes adds to both diagonal entries and subtracts from both cross
    // entries, which keeps the matrix symmetric; a part to ground has only its diagonal entry.
    const auto between = [&] (int p, int q, Complex g)
    {
        y[p][p] += g;
        y[q][q] += g;
        y[p][q] -= g;
        y[q][p] -= g;
    };
    const auto toGround = [&] (int p, Complex g) { y[p][p] += g; };
    // The 0.001 ohm minimum covers a wiper at its end stop: a pot fraction of 0 becomes 1000
    // siemens rather than infinity.
    const auto resistor = [] (double r) { return Complex (1.0 / std::max (r, 0.001), 0.0); };

    toGround (0, n.sourceConductance);
    b[0] = n.sourceCurrent;
    // A pot is two resistors that meet at the wiper, here node 1: xb = 0.25 puts 75 % of it
    // towards node 0 and 25 % towards node 2.
    between (0, 1, resistor ((1.0 - v.xb) * n.hfBoostPot));
    between (1, 2, resistor (v.xb * n.hfBoostPot));
    // Capacitor, inductor and resistor run in series from node 1 to node 2 through nodes 7 and 8,
    // the resonant branch the wiper feeds.
    between (1, 7, s * v.chf);
    between (7, 8, safeRatio (1.0, s * v.lhf));
    between (8, 2, resistor (v.rhf + (n.hfBandwidthSlope * v.xq + n.hfBandwidthBase) * n.hfBandwidthOffset));
    between (2, 3, resistor (n.lfAttenBase + n.lfAttenPot * v.xla));
    between (2, 10, s * v.clf);
    between (3, 10, n.g3to10);
    between (3, 4, n.g3to4);
    toGround (4, n.g4);
    between (4, 5, n.g4to5);
    between (2, 6, resistor ((1.0 - v.xa) * n.hfAttenPot));
    between (6, 5, resistor (v.xa * n.hfAttenPot));
    between (6, 9, n.g6to9);
    between (9, 5, s * v.cha);
    toGround (5, resistor (n.lfBoostBase + n.lfBoostPot * v.xlb));
    between (5, 11, s * v.clb);
    toGround (11, n.g11);

    // Gaussian elimination with partial pivoting, then back substitution.
    for (int c = 0; c < N; ++c)
    {
        int pivot = c;
        for (int r = c + 1; r < N; ++r)
            if (std::abs (y[r][c]) > std::abs (y[pivot][c]))
                pivot = r;
        if (pivot != c)
        {
            for (int k = 0; k < N; ++k)
                std::swap (y[c][k], y[pivot][k]);
            std::swap (b[c], b[pivot]);
        }
        // At 0 Hz nothing connects to node 7, as the capacitor and inductor terms are 0, so its
        // row is empty. The column is skipped here and safeRatio sets that voltage to 0 below.
        if (std::abs (y[c][c]) < 1.0e-300)
            continue;
        for (int r = c + 1; r < N; ++r)
        {
            const Complex f = y[r][c] / y[c][c];
            if (f == Complex (0.0, 0.0))
                continue;
            for (int k = c; k < N; ++k)
                y[r][k] -= f * y[c][k];
            b[r] -= f * b[c];
        }
    }
    Complex x[N] {};
    for (int r = N - 1; r >= 0; --r)
    {
        Complex sum = b[r];
        for (int k = r + 1; k < N; ++k)
            sum -= y[r][k] * x[k];
        x[r] = safeRatio (sum, y[r][r]);
    }
    return x[4];
}

namespace
{
    // The PQ-1A's switched parts by choice: HF capacitor, inductor and resistor ("3 KCS" ..
    // "16 KCS"), LF capacitor ("20 CPS" .. "100 CPS"), HF attenuation capacitor ("5 KCS",
    // "10 KCS", "20 KCS") and LF boost capacitor.
    constexpr double pqChf[7] { 2.052295006e-08, 1.572038126e-08, 1.064459664e-08, 7.985316892e-09, 7.971912606e-09,
                                5.360051145e-09, 1.853320993e-09 };
    // Capacitor, inductor and resistor at one index form one resonance and must stay aligned: at
    // index 0, 0.1409 H with 20.52 nF resonates at 1 / (2 pi sqrt (LC)), about 2.96 kHz, the "3
    // KCS" position.
    constexpr double pqLhf[7] { 0.14092481, 0.09479386572, 0.09489929786, 0.04993698454, 0.03210628223, 0.03261055353,
                                0.05522794403 };
    constexpr double pqRhf[7] { 47.27531821, 65.69555924, 51.58332228, 54.96021508, 51.53663963, 52.65197618, 41.77555435 };
    constexpr double pqClf[4] { 2.275722327e-07, 1.317854132e-07, 5.451205583e-08, 3.079248353e-08 };
    constexpr double pqCha[3] { 2.506887085e-07, 1.236024922e-07, 6.312584329e-08 };
    constexpr double pqClb[4] { 5.468094842e-06, 2.34204781e-06, 1.243081129e-06, 7.575960772e-07 };
}

double pq1aResponse (const Pq1aParams& p, double frequency, double rate) noexcept
{
    const double R = rate > 0.0 && std::isfinite (rate) ? rate : 192000.0;
    // Stopping just short of half the rate keeps the tangent below finite.
    const double f = std::isfinite (frequency) ? std::clamp (frequency, 0.0, 0.4999 * R) : 1000.0;
    const Complex z1 = std::polar (1.0, -2.0 * pi * f / R);
    // Switched out is not flat: the signal still passes a fixed gain and filter cascade.
    if (! p.pq_in)
    {
        Complex h = pq1aOutPathGain;
        for (const auto& s : pq1aOutPath)
            h *= safeRatio (1.0 + s.b1 * z1 + s.b2 * z1 * z1, 1.0 + s.a1 * z1 + s.a2 * z1 * z1);
        return dbOf (std::abs (h), 1.0e-12);
    }
    const auto pot = [] (int knob, float v) { return pq1aKnobTaper (knob, finiteKnob (v, 0.0, 10.0, 0.0) / 10.0); };
    const int hf = std::clamp (p.pq_hff, 0, 6), lf = std::clamp (p.pq_lff, 0, 3), at = std::clamp (p.pq_hfaf, 0, 2);
    // The values fill NetworkSetting by position: low boost, low attenuation, high boost,
    // bandwidth, high attenuation, then the switched parts. The taper indices follow another
    // order.
    const NetworkSetting v { pot (3, p.pq_lfb), pot (2, p.pq_lfa), pot (0, p.pq_hfb), pot (1, p.pq_hfq), pot (4, p.pq_hfa),
                             pqChf[hf], pqLhf[hf], pqRhf[hf], pqClf[lf], pqCha[at], pqClb[lf] };
    // The bilinear transform's frequency warp, as the oversampled network hears it.
    const Complex s (0.0, 2.0 * R * std::tan (pi * f / R));
    const Complex v4 = solvePassiveNetwork (pq1aNetwork, v, s);
    const Complex h = 15.0 * v4 * safeRatio (2.1067529655156334 + 1.3515338835959863 * z1, 1.0 + 0.0701110450306673 * z1);
    return dbOf (std::abs (h), 1.0e-12);
}

namespace
{
    // The TE-2's switched parts: HF capacitor, inductor and resistor ("1 kHz" .. "16 kHz"),
    // LF capacitor ("20 Hz" .. "100 Hz"), HF attenuation capacitor ("5 kHz", "10 kHz",
    // "20 kHz") and LF boost capacitor.
    constexpr double teChf[10] { 7.198173702e-08, 3.316503722e-08, 3.424588447e-08, 1.555517514e-08, 1.643148749e-08,
                                 1.015822312e-08, 7.572010982e-09, 4.687548907e-09, 4.670019005e-09, 2.449145179e-09 };
    // As with the other network, one index picks a matching set: 0.336 H with 71.98 nF at index 0
    // resonates near 1.02 kHz, the "1 kHz" position.
    constexpr double teLhf[10] { 0.3360560922, 0.3366733401, 0.1756571229, 0.1941076016, 0.09976186346, 0.1057234628,
                                 0.05442399276, 0.05610779482, 0.03922506144, 0.04215318115 };
    constexpr double teRhf[10] { 231.0735849, 226.0918268, 245.3769351, 270.9365659, 274.3857818, 326.2343817,
                                 340.2400677, 400.8014089, 389.1039105, 506.9747967 };
    constexpr double teClf[4] { 2.529023833e-07, 1.191081029e-07, 5.616884226e-08, 3.839362147e-08 };
    constexpr double teCha[3] { 2.248626117e-07, 1.014993549e-07, 4.672556552e-08 };
    constexpr double teClb[4] { 6.380926973e-06, 2.90440733e-06, 1.377435607e-06, 9.630862196e-07 };

    // A row holds b0, b1, b2, a1, a2 in that order, with a0 taken as 1.
    Complex rowAt (const double* c, Complex z1) noexcept
    {
        return safeRatio (c[0] + c[1] * z1 + c[2] * z1 * z1, 1.0 + c[3] * z1 + c[4] * z1 * z1);
    }
}

double te2Response (const Te2Engine& e, const Te2Params& p, double frequency) noexcept
{
    const double R = e.internalRate;
    if (! (e.sampleRate > 0.0) || ! (R > 0.0))
        return 0.0;
    const double f = std::isfinite (frequency) ? std::clamp (frequency, 0.0, 0.4999 * R) : 1000.0;
    const Complex z1 = std::polar (1.0, -2.0 * pi * f / R);
    // The product of one bank's rows. Banks 0 and 1 count only with the part they belong to, while
    // bank 2 counts whichever parts are switched in.
    const auto bank = [&] (int b)
    {
        Complex h = 1.0;
        for (int k = 0; k < e.banks[b].count; ++k)
            h *= rowAt (e.banks[b].coeffs[k], z1);
        return h;
    };

    Complex x = 1.0;
    if (p.te_pin)
    {
        const auto knob = [] (float v) { return finiteKnob (v, 0.0, 1.0, 0.0); };
        const int hf = std::clamp (p.te_hff, 0, 9), lf = std::clamp (p.te_lff, 0, 3), at = std::clamp (p.te_hfaf, 0, 2);
        const NetworkSetting v { te2PotFraction (te2LowBoost, knob (p.te_lfb)), te2PotFraction (te2LowAtten, knob (p.te_lfa)),
                                 te2PotFraction (te2HighBoost, knob (p.te_hfb)), te2PotFraction (te2HighBandwidth, knob (p.te_hfq)),
                                 te2PotFraction (te2HighAtten, knob (p.te_hfa)),
                                 teChf[hf], teLhf[hf], teRhf[hf], teClf[lf], teCha[at], teClb[lf] };
        // The bilinear transform squeezes frequencies towards half the rate, so the network is
        // solved at the warped one: at R = 192 kHz, 20 kHz is solved at about 20.7 kHz.
        const Complex s (0.0, 2.0 * R * std::tan (pi * f / R));
        x = 102.9 * solvePassiveNetwork (te2Network, v, s) * bank (0) * e.programScale;
    }
    if (p.te_min)
    {
        const auto& m = e.midCoeffs[e.active];
        const Complex b1 = rowAt (m[0], z1), b2 = rowAt (m[1], z1), b3 = rowAt (m[2], z1);
        // Neighbouring bands influence each other: each term needs both of its bands away from 1,
        // so with the middle band flat, b2 = 1, the factor is exactly 1.
        const Complex interaction = 1.0 - 0.1014399 * (b1 - 1.0) * (b2 - 1.0) - 0.05150096 * (b2 - 1.0) * (b3 - 1.0);
        x *= bank (1) * interaction * b1 * b2 * b3 * e.midScale;
    }
    x *= bank (2) * e.outputScale;
    return dbOf (std::abs (x), 1.0e-12);
}

namespace
{
    /** C (zI - A)^-1 B + D of an order-N state-space section at z, solved on the stack. */
    template <std::size_t Order>
    Complex stateSpaceAt (const double (&A)[Order][Order], const double (&B)[Order], const double (&C)[Order], double D, Complex z) noexcept
    {
        constexpr int N = static_cast<int> (Order);
        Complex m[Order][Order], v[Order];
        // Sets up (zI - A) x = B, so the state x is found by elimination without forming an
        // inverse.
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
                m[r][c] = (r == c ? z : Complex (0.0, 0.0)) - A[r][c];
            v[r] = B[r];
        }
        for (int c = 0; c < N; ++c)
        {
            int pivot = c;
            for (int r = c + 1; r < N; ++r)
                if (std::abs (m[r][c]) > std::abs (m[pivot][c]))
                    pivot = r;
            for (int k = 0; k < N; ++k)
                std::swap (m[c][k], m[pivot][k]);
            std::swap (v[c], v[pivot]);
            if (std::abs (m[c][c]) < 1.0e-300)
                continue;
            for (int r = c + 1; r < N; ++r)
            {
                const Complex f = m[r][c] / m[c][c];
                for (int k = c; k < N; ++k)
                    m[r][k] -= f * m[c][k];
                v[r] -= f * v[c];
            }
        }
        Complex x[Order];
        for (int r = N - 1; r >= 0; --r)
        {
            Complex sum = v[r];
            for (int k = r + 1; k < N; ++k)
                sum -= m[r][k] * x[k];
            x[r] = safeRatio (sum, m[r][r]);
        }
        Complex y = D;
        for (int r = 0; r < N; ++r)
            y += C[r] * x[r];
        return y;
    }

    // Reads each section through the address of its b0, so Ar4Biquad has to keep five doubles in a
    // row in the order rowAt expects.
    Complex cascadeAt (const Ar4Biquad* s, int count, Complex z1) noexcept
    {
        Complex h = 1.0;
        for (int i = 0; i < count; ++i)
            h *= rowAt (&s[i].b0, z1);
        return h;
    }
}

double ar4Response (const Ar4Engine& e, const Ar4Params& p, double frequency) noexcept
{
    if (! p.ar_in)
        return 0.0;
    const double R = e.oversampledRate;
    if (! (e.sampleRate > 0.0) || ! (R > 0.0))
        return 0.0;
    const double f = std::isfinite (frequency) ? std::clamp (frequency, 0.0, 0.4999 * R) : 1000.0;
    // The state-space sections are written in z and the biquads in its inverse, so both are kept.
    const Complex z = std::polar (1.0, 2.0 * pi * f / R), z1 = 1.0 / z;
    const auto& d = e.design[e.active];
    const auto& tables = ar4SwitchTables[std::clamp (e.tableSet, 0, 1)];
    const auto& hp = tables.hp[std::clamp (d.highPassCode, 0, 7)];
    Complex h = hp.gain * cascadeAt (hp.s, hp.count, z1);
    const auto& lp = tables.lp[std::clamp (d.lowPassCode, 0, 7)];
    // Low-pass code 0 is skipped, whereas the high-pass row is applied for code 0 too.
    if (d.lowPassCode != 0)
        h *= lp.gain * cascadeAt (lp.s, lp.count, z1);
    h *= stateSpaceAt<3> (d.a.Ad, d.a.Bd, d.a.Cd, d.a.Dd, z);
    h *= stateSpaceAt<4> (d.b.Ad, d.b.Bd, d.b.Cd, d.b.Dd, z);
    h *= ar4OutputGain (p.ar_out);
    return dbOf (std::abs (h), 1.0e-12);
}

// Works on the analog circuit at s = jw, so no sample rate enters and the frequency may go up to 1
// MHz.
double bt2Response (const Bt2Params& p, double frequency) noexcept
{
    const double f = std::isfinite (frequency) ? std::clamp (frequency, 0.0, 1.0e6) : 1000.0;
    const double w = 2.0 * pi * f;
    const Complex jw (0.0, w);
    // With s = jw, s squared is -w * w: a second-order high-pass near 1.2 Hz followed by a
    // first-order one near 2.4 Hz. At 0 Hz the product is 0 and reads the floor.
    Complex h = safeRatio (-w * w, -w * w + jw * 8.565084479796289 + 55.217907211081176) * safeRatio (jw, 15.035810723253999 + jw);
    const Complex q (0.0, f / 1000.0);
    const auto quartic = [&] (double c4, double c3, double c2, double c1, double c0)
    { return (((c4 * q + c3) * q + c2) * q + c1) * q + c0; };
    // The transformer's two polynomials; the engine runs them this way round (the first as
    // its denominator), and the curve follows what the engine plays.
    if (p.bt_xfmr)
        h *= safeRatio (quartic (1.576678832934e15, 3.015498345946e14, -2243303978958.0, -97030009156.67, -54029219.84938),
                        quartic (1.558545456544e15, 3.455643312394e14, 20256724788950.0, 518587419965.1, 5313033808.809));
    // A first-order shelf, unity at low frequencies and g at high ones. Pole and zero swap places
    // between boost and cut, so +6 dB in one stage and -6 dB in the other cancel. Changes under
    // 0.0001 dB are skipped.
    const auto shelf = [&] (float dB)
    {
        if (! std::isfinite (dB) || std::abs (dB) < 1.0e-4f)
            return;
        const double g = std::pow (10.0, std::clamp ((double) dB, -60.0, 60.0) / 20.0), wc = 10178.760197630929;
        h *= g >= 1.0 ? safeRatio (1.0 + jw / wc, 1.0 + jw / (g * wc)) : safeRatio (1.0 + jw * g / wc, 1.0 + jw / wc);
    };
    shelf (p.bt_pre);
    shelf (p.bt_post);
    const double relief = finiteKnob (p.bt_relief, 0.0, 1.0, 0.0);
    if (relief >= 0.001)
    {
        const double pos = 20.0 * relief;
        // Stopping r at 19 keeps r + 1 inside the 21 rows. A relief of 0.33 gives position 6.6, so
        // the coefficients of rows 6 and 7 blend by 0.6.
        const int r = std::min ((int) pos, 19);
        const double t = pos - r;
        const auto rowAt = [&] (const double (&table)[21][5])
        {
            double c[5];
            for (int i = 0; i < 5; ++i)
                c[i] = table[r][i] + (table[r + 1][i] - table[r][i]) * t;
            return polynomialAt (c, 4, q);
        };
        h *= safeRatio (rowAt (bt2ReliefPreNumerator), rowAt (bt2ReliefPreDenominator));
        h *= safeRatio (rowAt (bt2ReliefDeNumerator), rowAt (bt2ReliefDeDenominator));
    }
    return dbOf (std::abs (h), 1.0e-9);
}
}

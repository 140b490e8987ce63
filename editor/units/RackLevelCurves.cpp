/*
 * Turns one input level in dB into an output level, or a gain change, through closed formulas and
 * two small bisection solvers. A typical curve clamps its settings to table range, adds the input
 * gain, derives a reduction from the level its detector sees, then sums the output stage. Two of
 * the models hear their own output, so their level is solved for rather than computed forwards.
 * The last curve works in linear amplitude, because its gains sit between nonlinear stages. The
 * only lasting state is a few local statics, filled on first use and constant afterwards.
 */
#include "editor/units/RackLevelCurves.h"

#include "dsp/rack/DualCompEngine.h"
#include "dsp/rack/Fc670Engine.h"
#include "dsp/rack/FittedDynamics.h"
#include "dsp/rack/RackFilters.h"
#include "dsp/rack/StardriftEngine.h"
#include "dsp/rack/Tube1bEngine.h"
#include "dsp/rack/Tube1bTapers.h"
#include "dsp/rack/VodiduTables.h"
#include "dsp/rack/Xc8Engine.h"

#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Nv73Tapers.h"

#include <algorithm>
#include <complex>
#include <array>
#include <cmath>
#include <complex>

namespace levelcurves
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A setting as the curve reads it: a non-finite value reads `fallback`. */
    double finite (double v, double fallback = 0.0) noexcept { return std::isfinite (v) ? v : fallback; }

    /** A knob clamped to lo..hi, non-finite values reading lo. */
    double knob (double v, double lo, double hi) noexcept { return std::clamp (finite (v, lo), lo, hi); }

    /** A level in dB held where every formula below stays finite. */
    double level (double dB) noexcept { return std::clamp (finite (dB, -400.0), -1000.0, 1000.0); }

    double magnitudeDbAt (const BiquadCoeffs& c, double w) noexcept
    {
        const auto z1 = std::polar (1.0, -w);
        const auto z2 = z1 * z1;
        return 20.0 * std::log10 (std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2)));
    }

    /** What the model's colour filters after the gain element do to a 1 kHz tone, the
        tone the level meters and the plot are read with. */
    double fc670ToneGainDb (int model) noexcept
    {
        // Filled once, on the first call: the language makes concurrent first callers wait, and
        // later calls only read.
        static const auto gains = []
        {
            std::array<double, 3> out {};
            for (int m = 0; m < 3; ++m)
                for (const auto& t : fc670Models[m].tone)
                {
                    BiquadCoeffs c {};
                    if (designFc670ToneSection (c, t, 48000.0))
                        out[(size_t) m] += magnitudeDbAt (c, 2.0 * pi * 1000.0 / 48000.0);
                }
            return out;
        }();
        return gains[(size_t) model];
    }

    // CM-5511 tables by choice: headroom, input level, per ratio the compressor's offset,
    // exponent, knee width and ratio term, and the output level.
    constexpr double cmHeadroom[7] { 4, 8, 12, 16, 20, 24, 28 };
    constexpr double cmInput[5] { -6.64, -4.13, 0.0, 3.269, 7.038 };
    // This table and the three after it share the ratio index, so entries must keep the same order
    // in all four.
    constexpr double cmOffset[5] { -6.9071, -5.84655, -4.5359, -8.06518, -8.08841 };
    constexpr double cmExponent[5] { 1.84141, 2.33817, 2.41457, 2.95242, 2.79406 };
    constexpr double cmKneeWidth[5] { 4.80901, 5.70361, 6.14866, 4.25277, 4.22469 };
    constexpr double cmRatioTerm[5] { 1.26474, 2.17626, 6.65258, 3.32584, 5.91854 };
    constexpr double cmOutput[24] { -15.209, -14.7559, -14.2582, -12.9155, -12.1995, -11.3483, -10.9499, -10.2677,
                                    -9.49332, -8.78966, -8.58149, -7.43985, -7.25724, -6.7297, -5.76919, -5.53998,
                                    -4.98957, -4.79473, -4.15899, -3.37403, -2.42964, -1.77677, -1.04986, 0.0 };

    int index (int v, int hi) noexcept { return std::clamp (v, 0, hi); }

    /** The XC-8's side-chain link lifts the detector by this much. */
    constexpr double xc8SidechainLinkDb = 2.9117848873138428;

    /** The VODIDU's level after each mode ("Off", "M", "V", "M+V"), as its tone records hold it. */
    double vodiduMakeupDb (int mode) noexcept { return vodiduModeTones[index (mode, 3)].modeGainDb; }

    /** The Dual Comp's detector weighting at 1 kHz: its side chain's two shelves. */
    double dualCompDetectorWeightingDb() noexcept
    {
        static const double n = []
        {
            BiquadCoeffs ls, hs;
            designLowShelf (ls, 167.2195456214782, 0.5736334568189574, -7.088325330883579, 48000.0);
            designHighShelf (hs, 2887.9991747188415, 0.4533109820803312, -3.4159721904953955, 48000.0);
            const double w0 = 0.1308996938995746;   // 1 kHz at 48 kHz
            return magnitudeDbAt (ls, w0) + magnitudeDbAt (hs, w0);
        }();
        return n;
    }
}

// The level a sine reads on a detector that averages |sin| to the power 1.852: 64 midpoints over
// half a period, then the inverse power, as 0.5399 is 1 / 1.852. An exponent of 2 would give the
// RMS value.
double cm5511DetectorConstantDb() noexcept
{
    static const double c = []
    {
        double sum = 0.0;
        for (int i = 0; i < 64; ++i)
            sum += std::pow (std::abs (std::sin ((i + 0.5) * pi / 64.0)), 1.852163542839849);
        return 20.0 * std::log10 (std::pow (sum / 64.0, 0.5399091262031536));
    }();
    return c;
}

double cm5511TransferCurve (const Cm5511Params& p, double inputDb) noexcept
{
    const double x = level (inputDb);
    const int ratio = index (p.cm_ratio, 4);
    const double I = cmInput[index (p.cm_inp, 4)];
    // The detector level counts headroom from its 16 dB entry: cm_head 3 shifts nothing, cm_head 0
    // lowers the detector by 12 dB and so compresses later.
    const double e = x + cmHeadroom[index (p.cm_head, 6)] - 16.0 + I + cm5511DetectorConstantDb();

    const double P = cmExponent[ratio];
    const double B = e - (cmOffset[ratio] - 1.029706633347352 * index (p.cm_thr, 11));
    // F is a rounded |B|, never below the knee width. Far above the threshold F + B tends to 2B,
    // hence the factor 0.5 in G1; far below it tends to 0. At B = 0 with ratio 0 the reduction is
    // 4.809 x 0.558 x 0.5, about 1.34 dB.
    const double F = std::pow (std::pow (cmKneeWidth[ratio], P) + std::pow (std::abs (B), P), 1.0 / P);
    const double G1 = std::max ((F + B) * (1.0 - 1.0 / (cmRatioTerm[ratio] + 1.0)) * 0.5, 0.0);

    // The limiter stage starts at a fixed -4.118 dB on the same detector level, so neither
    // threshold nor ratio moves it. Its slope of 0.995 lets only 1 dB in about 201 through.
    const double C = e + 4.118101601845571;
    const double F2 = std::pow (std::pow (2.419271578068178, 15.99928240298677) + std::pow (std::abs (C), 15.99928240298677),
                                0.06250280323905767);
    const double G2 = std::max ((F2 + C) * 0.995024748080955 * 0.5, 0.0);

    // A norm of this high order acts almost as a maximum, without a corner where the stages meet:
    // reductions of 6 dB each join to about 6.2 dB, not 12.
    const double N = std::pow (std::pow (G1, 20.04275477206047) + std::pow (G2, 20.04275477206047), 0.04989334107874216);
    return x + I + 9.338 + cmOutput[index (p.cm_out, 23)] + knob (p.cm_gain, -12.0, 12.0) - N;
}

double xc8TransferCurve (int ratio, int knee, double input, double output, bool gainLink, bool algo,
                         bool sidechainLink, bool brit, double inputDb) noexcept
{
    const double x = level (inputDb);
    const auto& rec = xc8RatioFits[index (ratio, 7)];
    const double in = knob (input, 0.0, 1.0);
    const double p = in * 20.0;
    const double L = x + fitted::taper (xc8::inputTaper, 21, p);
    // The input knob acts twice: its taper raises the signal, and a second taper read at the same
    // position shifts the detector on top.
    const double d = L + fitted::taper (xc8::detectorTaper, 21, p) + (sidechainLink ? xc8SidechainLinkDb : 0.0);

    double theta = rec.threshold, k = rec.kneeFactor, makeup = 0.0;
    if (algo)
    {
        theta += rec.algoThresholdOffset;
        k *= rec.algoFactorMultiplier;
        makeup = rec.algoOutputOffset;
    }
    double reduction = k * xc8KneeCurve (rec.knee[index (knee, 2)], d - theta);
    const auto& b = xc8BritFits[index (ratio, 7)];
    // The extra reduction grows in a straight line from 0 at its own threshold, so switching it in
    // leaves no jump in the curve at that level.
    if (brit && d > b.threshold)
        reduction += (d - b.threshold) * b.slope;

    const double o = std::clamp (xc8OffsetClamp ((float) in, (float) knob (output, 0.0, 1.0), gainLink), 0.0, 1.0);
    return L - reduction + fitted::taper (xc8::outputTaper, 21, o * 20.0) + makeup;
}

// The DC threshold knob sets slope A, knee width B and base threshold C together, while the
// threshold knob only adds D to the level the knee sees. D never reaches the signal itself.
double fc670TransferCurve (int model, double input, double threshold, double dcThreshold, double output,
                           double inputDb) noexcept
{
    const auto& M = fc670Models[index (model, 2)];
    const double lv = level (inputDb) + fitted::taper (M.inputTaper, 21, knob (input, 0.0, 1.0) * 20.0);
    const float dc = (float) knob (dcThreshold, 0.0, 1.0);
    const double A = lookupBreakpoints (M.dcKnob, M.slopeFactor, 4, dc);
    const double B = lookupBreakpoints (M.dcKnob, M.kneeWidth, 4, dc);
    const double C = lookupBreakpoints (M.dcKnob, M.thresholdBase, 4, dc);
    const double D = lookupBreakpoints (M.thresholdKnob, M.thresholdOffset, 5, (float) knob (threshold, 0.0, 1.0));
    const double g = fc670KneeAmount (lv + D - C, B);
    return lv - A * g + fitted::taper (M.outputTaper, 21, knob (output, 0.0, 1.0) * 20.0) + M.outputOffsetDb
             + fc670ToneGainDb (index (model, 2));
}

double vodiduTransferCurve (int mode, double input, double output, double midInput, double midOutput,
                            double inputDb) noexcept
{
    const double x = level (inputDb);
    const double gi = fitted::taper (vodidu::inputTaper, 21, knob (input / 20.0, 0.0, 1.0) * 20.0);
    const double go = fitted::taper (vodidu::outputTaper, 21, knob (output / 20.0, 0.0, 1.0) * 20.0);
    const int m = index (mode, 3);
    double reduction = 0.0;
    if (m > 0)
    {
        const auto& rec = vodiduModeFits[m - 1];
        // midInput lifts the detector but not the signal, so it changes the reduction without
        // adding level itself.
        reduction = rec.kneeFactor * fitted::knee9 (rec.knee, gi + x + level (midInput) - rec.threshold);
    }
    return gi + x - reduction + vodiduMakeupDb (m) + go + level (midOutput);
}

double stardriftTransferCurve (int ratio, double input, double output, int headroom, double inputDb) noexcept
{
    const double x = level (inputDb);
    const double gi = fitted::taper (stardrift::inputTaper, 41, knob (input / 10.5, 0.0, 1.0) * 40.0);
    const double go = fitted::taper (stardrift::outputTaper, 41, knob (output / 10.5, 0.0, 1.0) * 40.0);
    double reduction = 0.0;
    if (ratio > 0)
    {
        const auto& rec = stardriftRatioFits[std::min (ratio, 7) - 1];
        const int h = index (headroom, 6);
        // Headroom moves the detector in 4 dB steps around position 3: 0 lowers it by 12 dB and 6
        // raises it by 12 dB.
        reduction = rec.kneeFactor * stardriftKneeCurve (rec, x + gi + 4.0 * h - 12.0 - rec.threshold);
    }
    return x + gi + go - reduction;
}

double dualCompTransferCurve (int mode, double input, double output, bool autoGain, double inputDb,
                              double attack, double release) noexcept
{
    const double x = level (inputDb);
    const int m = index (mode, 3);
    const double o = dualCompCurveOffset (m, (float) finite (attack, 1.0), (float) finite (release, 1.0));
    const double p = knob (input, 0.0, 1.0) * 20.0;
    const double t = fitted::taper (m == 0 ? dualcomp::outModeInputTaper : dualcomp::inputTaper, 21, p);
    // With auto gain on, the output gain is the exact opposite of the input taper, so the output
    // knob has no effect.
    const double u = autoGain ? -t : fitted::taper (dualcomp::outputTaper, 21, knob (output, 0.0, 1.0) * 20.0);
    const double makeup = dualcomp::modeTrim[m];
    if (m == 0)
        return x + t + makeup + u + o;

    // The feedback loop settles where the input equals the output plus the reduction the
    // detector derives from that output.
    const auto& fit = dualCompModeFits[m - 1];
    const double N = dualCompDetectorWeightingDb();
    // The input taper counts twice in the level that drives the loop but once in the output, so
    // the result takes y - S as the negative reduction and adds t again.
    const double S = x + 2.0 * t;
    // The output is sought between no reduction (hi) and 120 dB of it (lo). Fifty halvings narrow
    // that span to about 1e-13 dB at a fixed cost.
    double lo = S - 120.0, hi = S;
    for (int i = 0; i < 50; ++i)
    {
        const double W = 0.5 * (lo + hi);
        // At a trial output W, a ratio of 4 and a knee value of 5 dB ask for 15 dB of reduction,
        // so W fits while S is at least W + 15. The search needs this sum to rise with W.
        if (S >= W + ((double) fit.ratio - 1.0) * dualCompKneeCurve (fit, W + N - fit.threshold))
            lo = W;
        else
            hi = W;
    }
    const double y = 0.5 * (lo + hi);
    return y - S + x + t + makeup + u + o;
}

double tube1bGainChange (double thresholdKnob, double ratioKnob, bool fixElement, double inputDb) noexcept
{
    const double x = level (inputDb);
    const double T = tube1bThresholdFromKnob ((float) finite (thresholdKnob, 0.0));
    const double r = knob (ratioKnob, 0.0, 1.0);
    const double p = r * 8.0;
    // Nine ratio rows, 0..8, are blended in pairs. Capping g at 7 keeps row g + 1 in range: full
    // ratio gives p = 8, g = 7 and a blend of 1, which is exactly row 8.
    const int g = std::min ((int) p, 7);
    const auto& rows = fixElement ? tube1bFixCurves : tube1bManCurves;
    // What each element's detector can see at most, relative to the threshold, as the engine caps it.
    const double ceiling = T + (fixElement ? 60.0 : 10.6112 - (r - 0.5) * 10.1222);

    // The measured rows hold the reduction from 10 dB below to 60 dB above the threshold in
    // 0.1 dB steps; beyond either end the nearest entry holds.
    const auto reductionAt = [&] (double detected)
    {
        // The threshold falls on entry 100 of 701. A level 5.04 dB above it gives d = 150.4, so
        // entries 150 and 151 are blended by 0.4; stopping i at 699 keeps i + 1 in the row.
        const double d = std::clamp ((std::min (detected, ceiling) - T + 10.0) * 10.0, 0.0, 700.0);
        const int i = std::min ((int) d, 699);
        const double f = d - i;
        const auto at = [&] (int row) { return (double) rows[row][i] + ((double) rows[row][i + 1] - (double) rows[row][i]) * f; };
        return std::max (0.0, at (g) + (at (g + 1) - at (g)) * (p - g));
    };

    // The element sits in a feedback loop: its detector hears the output, so the output
    // settles where the input less the reduction at that output is the output.
    double lo = x - 120.0, hi = x;
    for (int i = 0; i < 50; ++i)
    {
        const double y = 0.5 * (lo + hi);
        if (y + reductionAt (y) <= x)
            lo = y;
        else
            hi = y;
    }
    // A gain change, not a level: the bracket ends at x, so the result lies between -120 and 0 dB.
    return 0.5 * (lo + hi) - x;
}

double variMuTransferCurve (double threshold, double inputDb) noexcept
{
    // The tube's constants, as the channel compressor's Vari-Mu mode plays them.
    constexpr double floorWidthDb = 3.0, floorLimitDb = 30.0;
    constexpr double slopePerDb = 0.22, slopeStart = 1.5, slopeMax = 10.0;
    const double t = std::isfinite (threshold) ? std::clamp (threshold, -200.0, 200.0) : 0.0;
    const double v = std::isfinite (inputDb) ? std::clamp (inputDb, -400.0, 400.0) : -400.0;
    double over = v - t;
    // Above 30 dB the soft floor differs from the plain amount by less than 0.0002 dB, so it is
    // skipped. At the threshold it gives 3 x ln 2, about 2.08 dB.
    if (! (over > floorLimitDb))
        over = floorWidthDb * std::log1p (std::exp (over / floorWidthDb));
    // At the threshold this is 0.22 x 2.08 + 1.5, about 1.96, and the reduction about 1.02 dB; the
    // cap of 10 is reached once `over` passes 38.6 dB.
    const double slope = std::min (slopePerDb * over + slopeStart, slopeMax);
    return v - over * (1.0 - 1.0 / slope);
}

namespace
{
    /** A fitted record's analog response at s: k x the product of three biquads, the
        record holding ln k, then ln wz, ln Qz, ln wp, ln Qp per section. */
    std::complex<double> nv73RecordAt (const double* r, std::complex<double> s) noexcept
    {
        // Holding the logarithms to +-60 keeps every value finite and above zero, so the divisions
        // by Q below cannot hit 0.
        auto e = [] (double v) { return std::exp (std::clamp (v, -60.0, 60.0)); };
        std::complex<double> h = e (r[0]);
        for (int i = 0; i < 3; ++i)
        {
            // One gain and three groups of four make 13 values, the size a buffer passed in must
            // have.
            const double wz = e (r[1 + 4 * i]), qz = e (r[2 + 4 * i]), wp = e (r[3 + 4 * i]), qp = e (r[4 + 4 * i]);
            const auto d = s * s + s * (wp / qp) + wp * wp;
            h *= std::abs (d) > 1.0e-300 ? (s * s + s * (wz / qz) + wz * wz) / d : std::complex<double> (1.0, 0.0);
        }
        return h;
    }

    double knob01 (float v, double fallback) noexcept
    {
        return std::isfinite (v) ? std::clamp ((double) v, 0.0, 1.0) : fallback;
    }
}

double nv73EqGainAt (const Nv73Params& p, double frequency) noexcept
{
    if (! p.a_eql)
        return 0.0;
    const double f = std::isfinite (frequency) ? std::clamp (frequency, 1.0, 1.0e6) : 1000.0;
    const std::complex<double> s (0.0, 2.0 * 3.14159265358979323846 * f);
    std::complex<double> h = s / (s + 10.367044850454036) * nv73RecordAt (nv73EqTransformer, s);
    double r[13];
    const int lff = std::clamp (p.a_lff, 0, 4), mff = std::clamp (p.a_mff, 0, 6), hpf = std::clamp (p.a_hpf, 0, 4);
    // The taper's dB value is rescaled to a 0..1 position in the fits: -22 dB gives 0 and 19.6 dB
    // gives 1. The high band has two fits, chosen by whether the low band is in.
    nv73InterpolateFit (lff == 0 ? 0 : 11, (nv73GainTaperHf (knob01 (p.a_hf, 0.5)) + 22.0) / 41.6, r);
    h *= nv73RecordAt (r, s);
    if (mff > 0)
    {
        // The buffer r is reused for each band, so a record has to be multiplied into h before the
        // next interpolation overwrites it.
        nv73InterpolateFit (mff, (nv73GainTaperMf (knob01 (p.a_mf, 0.5)) + 19.0) / 38.4, r);
        h *= nv73RecordAt (r, s);
    }
    if (lff > 0)
    {
        nv73InterpolateFit (lff + 6, (nv73GainTaperLf (knob01 (p.a_lf, 0.5)) + 16.7) / 31.5, r);
        h *= nv73RecordAt (r, s);
    }
    if (hpf > 0)
        h *= nv73RecordAt (nv73HpfRows[hpf - 1], s);
    const double m = std::abs (h);
    return 20.0 * std::log10 (std::isfinite (m) ? std::max (m, 1.0e-9) : 1.0e-9);
}

double nv73TransferCurve (const Nv73Params& p, double inputDb) noexcept
{
    const double x = std::isfinite (inputDb) ? std::clamp (inputDb, -400.0, 400.0) : -400.0;
    // The input stage's 1 kHz gain, from the record of the gain switch the engine plays.
    const double* row;
    double trim = std::pow (10.0, -0.0027455195405816954);
    if (p.a_input == 0)
    {
        if (p.a_line == 7)
            return x;
        row = nv73LineRows[std::clamp (p.a_line, 0, 6)];
    }
    else
    {
        const int position = std::clamp (p.a_mic, 0, 13);
        if (position == 7)
            return x;
        row = nv73MicRows[position + (p.a_loz ? 14 : 0)];
        if (p.a_pad)
            trim *= 0.1;
    }
    const double g = 20.0 * std::log10 (std::max (1.0e-9, trim * std::abs (nv73RecordAt (row, { 0.0, 2.0 * 3.14159265358979323846 * 1000.0 }))));
    const double a = std::pow (10.0, (x + g) / 20.0);
    // Each gain is applied between two curves, so a 1 kHz boost drives the later curves harder;
    // adding all gains at the end would lose that.
    const double h = nv73CurveValue (nv73Curves[0], a) * std::pow (10.0, nv73EqGainAt (p, 1000.0) / 20.0);
    const double l = nv73CurveValue (nv73Curves[1], h) * std::pow (10.0, nv73LevelToDb (knob01 (p.a_level, 0.8)) / 20.0);
    const double r = nv73CurveValue (nv73Curves[2], l);
    const double t = nv73OutputDb (knob01 (p.a_out, 0.5));
    const double y = std::abs (std::pow (10.0, t / 20.0) * r);
    return 20.0 * std::log10 (std::isfinite (y) ? std::max (y, 1.0e-9) : 1.0e-9);
}
}

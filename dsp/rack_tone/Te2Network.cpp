/*
 * Turns knob and switch settings into coefficients: the program half as a 12-node passive network,
 * the mid half as three second-order sections. te2DesignProgramNetwork maps its five knobs through
 * te2PotFraction, enters the branch conductances and solves for the rows that are run per sample;
 * te2DesignSection interpolates damping tables instead. Nothing is kept between calls, so a design
 * depends on its arguments and the constant tables alone.
 */
#include "dsp/rack_tone/Te2Network.h"

#include "dsp/rack_tone/Pq1aNetwork.h"
#include "dsp/rack_tone/Te2Tables.h"

#include <algorithm>
#include <cmath>

const double te2LowPeakHz[5] { 194.973, 299.939, 499.987, 700.104, 1010.026 };
const double te2DipHz[11] { 200.006, 304.999, 489.995, 719.971, 1019.913, 1449.736, 1999.300, 2872.892, 3894.725, 5088.214, 6772.131 };
const double te2HighPeakHz[5] { 1459.714, 2069.197, 3097.346, 4143.672, 5088.221 };

namespace
{
    constexpr double potGrid[22] { 0.01, 0.02, 0.03, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40,
                                   0.45, 0.50, 0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95 };

    // Switched elements: C0, L1 and the bandwidth series resistance by "High Freq", C2 and
    // C4 by "Low Freq", C3 by "HF Atten Sel".
    constexpr double highC0[10] { 7.198174e-8, 3.316504e-8, 3.424588e-8, 1.555518e-8, 1.643149e-8,
                                  1.015822e-8, 7.572011e-9, 4.687549e-9, 4.670019e-9, 2.449145e-9 };
    constexpr double highL1[10] { 0.3360561, 0.3366733, 0.1756571, 0.1941076, 0.09976186,
                                  0.1057235, 0.05442399, 0.05610779, 0.03922506, 0.04215318 };
    constexpr double highRs[10] { 231.0736, 226.0918, 245.3769, 270.9366, 274.3858,
                                  326.2344, 340.2401, 400.8014, 389.1039, 506.9748 };
    constexpr double lowC2[4] { 2.529024e-7, 1.191081e-7, 5.616884e-8, 3.839362e-8 };
    constexpr double lowC4[4] { 6.380927e-6, 2.904407e-6, 1.377436e-6, 9.630862e-7 };
    constexpr double attenC3[3] { 2.248626e-7, 1.014994e-7, 4.672557e-8 };

    constexpr double sourceGain = 0.003307705381558224, sourceConductance = 0.003315596013181799;
    constexpr double highBoostPot = 11757.4271116865, highAttenPot = 1321.6535864623454;
    constexpr double outputScale = 102.9;

    using passiveNetwork::between;
    using passiveNetwork::potConductance;

    double clampKnob (double v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }
}

double te2PotFraction (int pot, double knob) noexcept
{
    // The table holds logarithms at the 22 grid points. Below 0.01 the fraction falls in a
    // straight line to 0, so 0.005 gives half the value at 0.01; above 0.95 the logarithm runs to
    // 0, so full turn gives exactly 1.
    const double* l = te2PotLog[std::clamp (pot, 0, 4)];
    const double k = clampKnob (knob);
    if (k < 0.01)
        return std::exp (l[0]) * k / 0.01;
    if (k > 0.95)
        return std::exp ((1.0 - (k - 0.95) / 0.05) * l[21]);
    // A knob of 0.12 stops at i = 4, between 0.10 and 0.15, and goes 0.4 of the way in the
    // logarithm. The limit of 20 keeps i + 1 within the 22 entries.
    int i = 0;
    while (i < 20 && k > potGrid[i + 1])
        ++i;
    return std::exp (l[i] + (k - potGrid[i]) / (potGrid[i + 1] - potGrid[i]) * (l[i + 1] - l[i]));
}

void te2SolveNetwork (double (&a)[12][12], double (&b)[12][6]) noexcept
{
    pq1aSolve (a, b, 12, 6);
}

void te2DesignProgramNetwork (Te2ProgramModel& out, double lowBoost, double lowAtten, double highBoost, double highBandwidth,
                              double highAtten, int lowFreq, int highFreq, int highAttenFreq, double samplePeriod) noexcept
{
    const int hf = std::clamp (highFreq, 0, 9), lf = std::clamp (lowFreq, 0, 3), af = std::clamp (highAttenFreq, 0, 2);
    const double fLfb = te2PotFraction (te2LowBoost, lowBoost);
    const double fLfa = te2PotFraction (te2LowAtten, lowAtten);
    const double fHfb = te2PotFraction (te2HighBoost, highBoost);
    const double fHfq = te2PotFraction (te2HighBandwidth, highBandwidth);
    const double fHfa = te2PotFraction (te2HighAtten, highAtten);

    // Has to come before solveRows, which takes these gains as input.
    passiveNetwork::elementConductances (out.gains, highC0[hf], highL1[hf], lowC2[lf], attenC3[af], lowC4[lf], samplePeriod);

    double a[12][12] {};
    a[0][0] += sourceConductance;
    // The two parts of the pot add up to highBoostPot at every knob position.
    between (a, 0, 1, potConductance ((1.0 - fHfb) * highBoostPot));
    between (a, 1, 2, potConductance (fHfb * highBoostPot));
    // The small offset leaves a trace of the pot in circuit at 0; with it the factor comes to 1 at
    // full turn.
    between (a, 8, 2, potConductance ((fHfq * 0.9999990081023856 + 9.918976144148026e-7) * 3092.702282198678 + highRs[hf]));
    between (a, 2, 3, potConductance (fLfa * 43490.31577318907 + 82.32061649390862));
    between (a, 10, 3, 0.04481851106268881);
    between (a, 3, 4, 0.00034028928255711005);
    between (a, 4, 5, 0.0008689044604494086);
    // The two branches just entered already count towards this diagonal, so they are taken off
    // again and the node's total stays 0.002591323545272416.
    a[4][4] += 0.002591323545272416 - 0.00034028928255711005 - 0.0008689044604494086;
    between (a, 2, 6, potConductance ((1.0 - fHfa) * highAttenPot));
    between (a, 6, 5, potConductance (fHfa * highAttenPot));
    between (a, 6, 9, 0.013503061513852476);
    a[5][5] += potConductance (fLfb * 73085513.03809898 + 9.854350731126637);
    a[11][11] += 1.2490952468603804;
    passiveNetwork::solveRows (a, out.gains, sourceGain, outputScale, out.rows);
}

namespace
{
    Te2Section designOne (const double (&damping)[2][101], double knob, double f0, double rate) noexcept
    {
        // The bilinear transform's factor, warped so that the section's centre falls on f0, which
        // must lie between 0 and half the rate.
        const double k = 1.0 / std::tan (M_PI * f0 / rate);
        const double v = 100.0 * clampKnob (knob);
        // A knob of 0.125 gives v = 12.5, halfway between entries 12 and 13. At 1 the limit of 99
        // makes fr = 1 and reads entry 100, the last of the 101.
        const int i = std::min ((int) std::floor (v), 99);
        const double fr = v - i;
        const double dn = damping[0][i] + fr * (damping[0][i + 1] - damping[0][i]);
        const double dd = damping[1][i] + fr * (damping[1][i + 1] - damping[1][i]);
        const double k2 = k * k, d = k2 + dd * k + 1.0;
        Te2Section s;
        // Numerator and denominator differ only in their damping, so the gain is dn / dd at f0 and
        // 1 at 0 Hz and at half the rate. Equal dampings make the section flat.
        s.b0 = (k2 + dn * k + 1.0) / d;
        s.b1 = 2.0 * (1.0 - k2) / d;
        s.b2 = (k2 - dn * k + 1.0) / d;
        s.a1 = s.b1;
        s.a2 = (k2 - dd * k + 1.0) / d;
        return s;
    }
}

void te2DesignSection (Te2Section (&out)[3], double lowPeak, double midDip, double highPeak,
                       int lowPeakFreq, int dipFreq, int highPeakFreq, double rate) noexcept
{
    const int l = std::clamp (lowPeakFreq, 0, 4), d = std::clamp (dipFreq, 0, 10), h = std::clamp (highPeakFreq, 0, 4);
    out[0] = designOne (te2DampLowPeak[l], lowPeak, te2LowPeakHz[l], rate);
    out[1] = designOne (te2DampMidDip[d], midDip, te2DipHz[d], rate);
    out[2] = designOne (te2DampHighPeak[h], highPeak, te2HighPeakHz[h], rate);
}

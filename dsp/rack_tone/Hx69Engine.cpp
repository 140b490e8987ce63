#include "dsp/rack_tone/Hx69Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/CoefficientRows.h"
#include "dsp/rack_tone/Hx69Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double midHz[8] { 700, 1000, 1400, 2000, 2800, 3500, 4500, 6000 };
    constexpr double bassHz[4] { 400, 250, 120, 60 };

    // The network's coupling between its branches.
    constexpr double couplingFeedback = 0.8637875282300629, couplingCut = 1.1386258982884656;
    constexpr double networkGain = 1.1090461672233205;

    constexpr double highShelfRows[7][5] {
        { 8.998207130303149e-07, 2.4036980987252545, 0.07762459142342151, -1.63095821596675, -5.24542547720535 },
        { 3.9408855526166584e-07, 1.602469235473029, 0.07305623663909545, -1.5652389576362216, -4.900257728612233 },
        { 7.517069026643944e-07, 1.0950242553367553, 0.0694460207267061, -1.4833861163293987, -4.56992054035303 },
        { 8.999237466929269e-07, 0.534162002228325, 0.062147031868543735, -1.273700398847209, -3.96284009959205 },
        { -6.211537063484664e-07, 0.14701540758578815, 0.0007293227116799768, 0.18680322105806424, -1.7469198723405666 },
        { -2.002637408122836e-06, 0.3394955065654092, 0.002135991211133272, -0.31678937280769814, -2.358149197484948 },
        { -3.0683351385070916e-06, 0.5012527558253433, 0.006213150611998273, -1.009514722575258, -3.387308290199849 },
    };
    constexpr double bassCutRows[5][3] {
        { 23433131.41963663, 49037.59673413399, 17.722904954441418 },
        { 108854.69879628798, 228.18701577171845, 11.924132788030343 },
        { 66420.30952820939, 139.21056249178042, 11.018141138963895 },
        { 6654698.574898802, 13944.895825574858, 15.276909186252439 },
        { 199502.7473166621, 417.9547097948582, 11.32163211442422 },
    };
    constexpr double preSections[4][4] {
        { -28.795101665253892, 8.91798718781682, -12.161091924159159, -4.446356894253393 },
        { 7.689012256907903, -4.32200021257248, 7.768116400546255, -4.401095521824028 },
        { 11.968895188957458, 6.87924432082834, 11.968828916261055, 6.877185107105231 },
        { 7.541659541065546, -0.35667494393873245, 7.541659541065546, -0.35667494393873245 },
    };

    double clampedExp (double p) noexcept { return std::exp (std::clamp (p, -60.0, 60.0)); }

    /** The knot interval of a blend: knot[i] < g <= knot[i + 1], i at most `last`. */
    int blendRow (const double* knots, int last, double g, double& t) noexcept
    {
        int i = 0;
        while (i < last && g > knots[i + 1])
            ++i;
        t = std::clamp ((g - knots[i]) / (knots[i + 1] - knots[i]), 0.0, 1.0);
        return i;
    }

    struct Knots
    {
        double peak[29], bass[30];
        Knots() noexcept
        {
            const double head[5] { 0, 0.01, 0.02, 0.035, 0.05 };
            for (int i = 0; i < 5; ++i)
                peak[i] = head[i];
            for (int i = 0; i < 24; ++i)
                peak[5 + i] = 0.08 + 0.04 * i;
            const double bassHead[6] { 0.002, 0.005, 0.01, 0.02, 0.035, 0.05 };
            for (int i = 0; i < 6; ++i)
                bass[i] = bassHead[i];
            for (int i = 0; i < 24; ++i)
                bass[6 + i] = 0.08 + 0.04 * i;
        }
    };
    const Knots knots;

    bool sameParams (const Hx69Params& a, const Hx69Params& b) noexcept
    {
        return a.h_input == b.h_input && a.h_gain == b.h_gain && a.h_pad == b.h_pad && a.h_phase == b.h_phase
            && a.h_eq == b.h_eq && a.h_hi == b.h_hi && a.h_midf == b.h_midf && a.h_mid == b.h_mid
            && a.h_midtype == b.h_midtype && a.h_bass == b.h_bass && a.h_bassg == b.h_bassg && a.h_level == b.h_level;
    }

    /** Whether a redesign from b to a changes more than the level, the polarity (which
        crosses over on its own) and the amounts that glide within the sections of their
        choices. */
    bool switchesShape (const Hx69Params& a, const Hx69Params& b) noexcept
    {
        return a.h_input != b.h_input || a.h_gain != b.h_gain || a.h_pad != b.h_pad || a.h_eq != b.h_eq || a.h_hi != b.h_hi
               || a.h_midf != b.h_midf || a.h_midtype != b.h_midtype || a.h_bass != b.h_bass
               || (a.h_mid > 0.0f) != (b.h_mid > 0.0f) || (a.h_bassg > 0.0f) != (b.h_bassg > 0.0f);
    }

    float unitOrZero (float v) noexcept { return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f; }

    Hx69Params sanitised (const Hx69Params& p) noexcept
    {
        Hx69Params q = p;
        q.h_input = std::clamp (p.h_input, 0, 1);
        q.h_gain = std::clamp (p.h_gain, 0, 5);
        q.h_hi = std::clamp (p.h_hi, 0, 7);
        q.h_midf = std::clamp (p.h_midf, 0, 7);
        q.h_bass = std::clamp (p.h_bass, 0, 9);
        q.h_mid = unitOrZero (p.h_mid);
        q.h_bassg = unitOrZero (p.h_bassg);
        q.h_level = std::isfinite (p.h_level) ? p.h_level : 0.0f;
        return q;
    }
}

const double* hx69CorrectionKernel (int rateClass, bool micKernel) noexcept
{
    static const double* const a[4] { hx69CorrectionKernelA0, hx69CorrectionKernelA1, hx69CorrectionKernelA2, hx69CorrectionKernelA3 };
    static const double* const b[4] { hx69CorrectionKernelB0, hx69CorrectionKernelB1, hx69CorrectionKernelB2, hx69CorrectionKernelB3 };
    const int c = std::clamp (rateClass, 0, 3);
    return micKernel ? b[c] : a[c];
}

int hx69LatencySamples (double sampleRate) noexcept
{
    static constexpr int correction[4] { 32, 32, 96, 96 };
    return (sampleRate < 60000.0 ? 47 : 43) + correction[splitRateClass4 (sampleRate)];
}

void multiplyPolynomials (double* poly, int& degree, const double* other, int otherDegree) noexcept
{
    double result[5] {};
    for (int i = 0; i <= degree; ++i)
        for (int j = 0; j <= otherDegree && i + j <= 4; ++j)
            result[i + j] += poly[i] * other[j];
    degree = std::min (degree + otherDegree, 4);
    for (int k = 0; k < 5; ++k)
        poly[k] = result[k];
}

int hx69BuildFittedFilter (int type, const double* p, double* poly) noexcept
{
    for (int k = 0; k < 5; ++k)
        poly[k] = 0.0;
    poly[0] = 1.0;
    int degree = 0;
    switch (type)
    {
        case 1: { const double f[2] { 1.0, clampedExp (p[0]) }; multiplyPolynomials (poly, degree, f, 1); break; }
        case 2: { const double f[3] { 1.0, clampedExp (p[0]), clampedExp (p[1]) }; multiplyPolynomials (poly, degree, f, 2); break; }
        case 3:
        {
            const double f[2] { 1.0, clampedExp (p[0]) }, g[3] { 1.0, clampedExp (p[1]), clampedExp (p[2]) };
            multiplyPolynomials (poly, degree, f, 1);
            multiplyPolynomials (poly, degree, g, 2);
            break;
        }
        default:
        {
            const double f[3] { 1.0, clampedExp (p[0]), clampedExp (p[1]) }, g[3] { 1.0, clampedExp (p[2]), clampedExp (p[3]) };
            multiplyPolynomials (poly, degree, f, 2);
            multiplyPolynomials (poly, degree, g, 2);
            break;
        }
    }
    return degree;
}

FilterSection4 hx69Bilinear (const double* num, int numDegree, const double* den, int denDegree, double rate) noexcept
{
    const int n = std::clamp (std::max (numDegree, denDegree), 0, 4);
    const double k = 2.0 * rate;
    // (1 - z^-1)^i (1 + z^-1)^(n - i) for i = 0..n, as polynomials in z^-1.
    double basis[5][5] {};
    for (int i = 0; i <= n; ++i)
    {
        double poly[5] { 1.0 };
        int degree = 0;
        const double minus[2] { 1.0, -1.0 }, plus[2] { 1.0, 1.0 };
        for (int m = 0; m < i; ++m)
            multiplyPolynomials (poly, degree, minus, 1);
        for (int m = i; m < n; ++m)
            multiplyPolynomials (poly, degree, plus, 1);
        for (int j = 0; j < 5; ++j)
            basis[i][j] = poly[j];
    }
    double b[5] {}, a[5] {};
    double kPower = 1.0;
    for (int i = 0; i <= n; ++i)
    {
        const double ni = i <= numDegree ? num[i] : 0.0, di = i <= denDegree ? den[i] : 0.0;
        for (int j = 0; j <= n; ++j)
        {
            b[j] += ni * kPower * basis[i][j];
            a[j] += di * kPower * basis[i][j];
        }
        kPower *= k;
    }
    FilterSection4 f;
    const double a0 = a[0];
    f.b0 = b[0] / a0, f.b1 = b[1] / a0, f.b2 = b[2] / a0, f.b3 = b[3] / a0, f.b4 = b[4] / a0;
    f.a1 = a[1] / a0, f.a2 = a[2] / a0, f.a3 = a[3] / a0, f.a4 = a[4] / a0;
    return f;
}

FilterSection4 hx69BilinearScaled (const double* num, int numDegree, const double* den, int denDegree, double refHz, double rate) noexcept
{
    const double w = 2.0 * pi * refHz;
    double n[5] {}, d[5] {};
    double scale = 1.0;
    for (int k = 0; k < 5; ++k)
    {
        n[k] = k <= numDegree ? num[k] / scale : 0.0;
        d[k] = k <= denDegree ? den[k] / scale : 0.0;
        scale *= w;
    }
    return hx69Bilinear (n, numDegree, d, denDegree, rate);
}

FilterSection4 hx69HighPass (double lnW, double lnQ, double rate) noexcept
{
    const double w = clampedExp (lnW), q = clampedExp (lnQ);
    const double num[3] { 0.0, 0.0, 1.0 }, den[3] { w * w, w / q, 1.0 };
    return hx69Bilinear (num, 2, den, 2, rate);
}

FilterSection4 hx69FittedSection (double lnWz, double lnQz, double lnWp, double lnQp, double rate) noexcept
{
    const double wz = clampedExp (lnWz), qz = clampedExp (lnQz), wp = clampedExp (lnWp), qp = clampedExp (lnQp);
    const double num[3] { wz * wz, wz / qz, 1.0 }, den[3] { wp * wp, wp / qp, 1.0 };
    return hx69Bilinear (num, 2, den, 2, rate);
}

double hx69CurveAt (double x, const Hx69Curve& c) noexcept
{
    const double u = (x - c.x0) / c.step;
    if (! (u >= 0.0))
        return c.value[0] + c.slope[0] * (x - c.x0);   // NaN passes through here
    if (u >= 160.0)
        return c.value[160] + c.slope[160] * (x - (c.x0 + 160.0 * c.step));
    const int i = (int) u;
    const double d = x - (c.x0 + i * c.step);
    return c.value[i] + d * (c.slope[i] + d * (c.slope[i + 1] - c.slope[i]) / (2.0 * c.step));
}

void Hx69Engine::prepare (double sampleRate) noexcept
{
    hostRate = sampleRate;
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;   // NaN too
    osFactor = fs < 60000.0 ? 4 : 2;
    osRate = osFactor * fs;
    rateClass = splitRateClass4 (fs);
    latency = hx69LatencySamples (fs);

    linearChain.set (resamplerKernel87, resamplerKernel17);
    const int length = hx69CorrectionLength (rateClass);
    for (int k = 0; k < 2; ++k)
    {
        const double* kernel = hx69CorrectionKernel (rateClass, k == 1);
        for (int i = 0; i < length; ++i)
            correctionLinear[k][length - 1 - i] = kernel[i];
    }
    // prepareToPlay has built these already: lookups.
    const auto& m87 = minPhaseKernelFor (resamplerKernel87, 87);
    const auto& m17 = minPhaseKernelFor (resamplerKernel17, 17);
    minimum87 = m87.size() == 87 ? m87.data() : nullptr;
    minimum17 = m17.size() == 17 ? m17.data() : nullptr;
    if (minimum87 != nullptr && minimum17 != nullptr)
        minimumChain.set (minimum87, minimum17);
    for (int k = 0; k < 2; ++k)
    {
        const auto& m = minPhaseKernelFor (hx69CorrectionKernel (rateClass, k == 1), length);
        minimumCorrection[k] = m.size() == (size_t) length ? m.data() : nullptr;
        if (minimumCorrection[k] != nullptr)
            for (int i = 0; i < length; ++i)
                correctionMinimum[k][length - 1 - i] = minimumCorrection[k][i];
    }

    channel[0] = channel[1] = Channel {};
    chain.clear();
    correction = ToneChainRing<256> {};
    settingKey = -1;
    designed = false;
    sagCatchUp = 0;
}

void Hx69Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    chain.clear();
    correction = ToneChainRing<256> {};
    designed = false;
    settingKey = -1;
    levelNow = -1.0;
    sagCatchUp = 0;
}

void Hx69Engine::design (const Hx69Params& p) noexcept
{
    const int configuration = p.h_input == 1 ? (p.h_pad ? 2 : 1) : 0;
    const int setting = std::clamp (p.h_gain, 0, 5) + 6 * configuration;
    const double* s = hx69Settings[setting];

    stageGain = clampedExp (s[0]);
    polarity = p.h_phase ? -1.0 : 1.0;
    if (! designed)
        polarityPosition = polaritySign = polarity;
    inputCurve = &hx69InputCurves[configuration];
    sagCurve = &hx69SagCurves[setting];
    sagPositive = hx69SagThresholds[setting][0];
    sagNegative = hx69SagThresholds[setting][1];
    sagAttack = 1.0 / (0.005 * osRate);
    sagRelease = 1.0 / (0.150 * osRate);

    highPass[0] = hx69HighPass (s[1], s[2], osRate);
    highPass[1] = hx69HighPass (s[3], s[4], osRate);
    highPassCount = 2;
    if (rateClass == 0 || rateClass == 2)
    {
        highPass[2] = hx69FittedSection (2.4947619821914655, 0.08542747850166155, 2.5236976931137916, 0.11373180230112771, osRate);
        highPassCount = 3;
    }
    sectionA = hx69FittedSection (s[5], s[6], s[7], s[8], osRate);
    sectionB = hx69FittedSection (s[9], s[10], s[11], s[12], osRate);
    for (int i = 0; i < 4; ++i)
        pre[i] = hx69FittedSection (preSections[i][0], preSections[i][1], preSections[i][2], preSections[i][3], osRate);

    buildEq (p, osRate);

    // A new gain setting brings the supply sag to its own depth at once, for 5 ms.
    if (designed && setting != settingKey)
        sagCatchUp = (int) std::lround (0.005 * osRate);
    // The equaliser switched in starts from rest too: its sections' memories are of
    // whatever it last played, long ago. So does one whose sections a switch has replaced
    // (another frequency, type or shelf, or a band in or out, which moves the others to
    // other slots): run on the old sections' memories, the network rang for some 6 ms, under
    // a level the switch raised 12 dB at once, 6.5 dB above both settings.
    const bool newSections = designed
                             && (p.h_hi != applied.h_hi || p.h_midf != applied.h_midf || p.h_midtype != applied.h_midtype
                                 || p.h_bass != applied.h_bass || (p.h_mid > 0.0f) != (applied.h_mid > 0.0f)
                                 || (p.h_bassg > 0.0f) != (applied.h_bassg > 0.0f));
    if (setting != settingKey || (p.h_eq && ! (designed && applied.h_eq)) || newSections)
    {
        for (auto& c : channel)
        {
            for (auto& e : c.eq)
                e = Section4State {};
            c.feedback = Section4State {};
        }
    }
    // Another gain setting designs the stage's own sections anew (its sections, coupling
    // high-passes and the equaliser's pre-sections after them): they start from rest too.
    // Left on the old setting's memories, a gain lowered from 70 to 30 dB (and padded) rang
    // with the hot stage's past for a millisecond under a level the switch raised 56 dB at
    // once (7.6 dB over both settings).
    if (designed && setting != settingKey)
        for (auto& c : channel)
        {
            c.a = c.b = Section2State {};
            for (auto& h : c.hp)
                h = Section2State {};
            for (auto& q : c.pre)
                q = Section2State {};
        }
    if (setting != settingKey)
        settingKey = setting;
    switched = designed && switchesShape (p, applied);
    // A wet path whose shape switches at once takes its polarity at once with it: crossing
    // over, the new shape played at the old sign, a state neither setting has, and where a
    // flipped wet had cancelled much of the dry it now added to it (7 dB over both).
    if (switched)
        polarityPosition = polaritySign = polarity;
    applied = p;
    designed = true;
}

void Hx69Engine::buildEq (const Hx69Params& p, double rate) noexcept
{
    eqCount = 0;
    auto add = [&] (const double* num, int numDegree, const double* den, int denDegree, double refHz, int tag) {
        if (eqCount < 8)
        {
            eq[eqCount].f = hx69BilinearScaled (num, numDegree, den, denDegree, refHz, rate);
            eq[eqCount].tag = tag;
            ++eqCount;
        }
    };

    const int hi = std::clamp (p.h_hi, 0, 7);
    if (hi != 4)
    {
        const double* e = highShelfRows[hi < 4 ? hi : hi - 1];
        double den[5];
        const int denDegree = hx69BuildFittedFilter (2, e + 3, den);
        add (e, 2, den, denDegree, 5000.0, hi < 4 ? 1 : 0);
    }

    // A peak or bass section: its fitted row blended between the two rows either side of
    // the amount, a type-3 filter.
    auto addBlended = [&] (const double (*rows)[7], const double* rowKnots, int last, double amount, double refHz) {
        double t;
        const int i = blendRow (rowKnots, last, amount, t);
        double v[7];
        for (int k = 0; k < 7; ++k)
            v[k] = rows[i][k] * (1.0 - t) + rows[i + 1][k] * t;
        double den[5];
        const int denDegree = hx69BuildFittedFilter (3, v + 4, den);
        add (v, 3, den, denDegree, refHz, 0);
    };

    const int mf = std::clamp (p.h_midf, 0, 7);
    const double midAmount = p.h_mid;
    if (p.h_midtype)
    {
        double c[coefficientRowLength];
        interpolateCoefficientRows (hx69MidBreakpoints, hx69TroughRows[mf], midAmount, c);
        double den[5];
        const int denDegree = hx69BuildFittedFilter (4, c, den);
        for (int i = 0; i < 3; ++i)
            add (c + 4 + 5 * i, 4, den, denDegree, midHz[mf], i);
    }
    else if (midAmount > 0.0)
        addBlended (hx69PeakRows[mf], knots.peak, 27, midAmount, midHz[mf]);

    const int bass = std::clamp (p.h_bass, 0, 9);
    if (bass < 4 && p.h_bassg > 0.0f)
        addBlended (hx69BassRows[bass], knots.bass, 28, std::max ((double) p.h_bassg, 0.002), bassHz[bass]);
    else if (bass >= 5)
    {
        const double* e = bassCutRows[bass - 5];
        double den[5];
        const int denDegree = hx69BuildFittedFilter (1, e + 2, den);
        add (e, 1, den, denDegree, 100.0, 3);
    }

    const double fbNum[2] { 6.839817589285905, 3.6487736218376584e-05 }, fbDen[2] { 1.0, 1.3262911924324626e-07 };
    feedback = hx69Bilinear (fbNum, 1, fbDen, 1, rate);

    for (auto& b : tagB0)
        b = 0.0;
    for (int i = 0; i < eqCount; ++i)
        tagB0[eq[i].tag] += eq[i].f.b0;
}

double Hx69Engine::processSample (Channel& c, double x, double levelGain, bool eqIn) noexcept
{
    double y = hx69CurveAt (polaritySign * x, *inputCurve);
    y = runSection2 (sectionB, c.b, runSection2 (sectionA, c.a, y)) * stageGain;

    // The supply sags under a large swing: the stage's curve narrows by o.
    const double o = 1.0 / (0.3 * c.sagEnv + 1.0);
    const double staged = o * hx69CurveAt (y / o, *sagCurve);
    const double m = y > 0.0 ? y / sagPositive : -y / sagNegative;
    const double r = std::max (m - 1.0, 0.0);
    c.sagEnv += (r - c.sagEnv) * (c.sagEnv < r ? (sagCatchUp > 0 ? 1.0 : sagAttack) : sagRelease);
    y = staged;

    for (int i = 0; i < highPassCount; ++i)
        y = runSection2 (highPass[i], c.hp[i], y);
    if (! eqIn)
        return y * levelGain;

    for (int i = 0; i < 4; ++i)
        y = runSection2 (pre[i], c.pre[i], y);
    return hx69CurveAt (network (c, y * networkGain), hx69Clipper) * levelGain;
}

void Hx69Engine::advancePolarity() noexcept
{
    if (polarityPosition == polarity)
        return;
    const double step = 2.0 / (0.02 * osRate);   // from one end to the other in 20 ms
    polarityPosition = polarity > polarityPosition ? std::min (polarityPosition + step, polarity)
                                                   : std::max (polarityPosition - step, polarity);
    polaritySign = polarityPosition == polarity ? polarity : std::sin (polarityPosition * 0.5 * pi);
}

double Hx69Engine::network (Channel& c, double xn) noexcept
{
    // The equaliser sits in the output amplifier's feedback path; the loop has no delay,
    // so it is solved for this sample in closed form (every branch is linear in v).
    double stateSum[4] {};
    for (int i = 0; i < eqCount; ++i)
        stateSum[eq[i].tag] += c.eq[i].s[0];
    const double* p = tagB0;
    const double* s = stateSum;
    const double b0f = feedback.b0, sf = c.feedback.s[0];
    const double d = b0f * s[0] + sf;
    const double e = couplingCut * s[1] + couplingFeedback * d + s[2];
    const double f = couplingFeedback * b0f * p[0] + 1.0 + couplingCut * p[1] + p[2];
    const double v = (xn - s[0] - s[1] - e * p[3] - s[3]) / (1.0 + p[0] + p[1] + f * p[3]);
    const double q = v * f + e;
    for (int i = 0; i < eqCount; ++i)
        runSection4 (eq[i].f, c.eq[i], eq[i].tag == 3 ? q : v);
    const double u0 = v * p[0] + s[0];
    const double yf = runSection4 (feedback, c.feedback, u0);

    return v + yf;
}

void Hx69Engine::clearChannel (int c) noexcept
{
    auto& s = channel[c];
    const auto dry = s.dry;
    s = Channel {};
    s.dry = dry;
    chain.clearChannel (c);
    for (auto& e : correction.d) e[c] = 0.0;
}

template <int C>
void Hx69Engine::run (float* const* channels, int start, int count, const float* inRamp, float& inPeak, float& outPeak,
                      double mix, double levelGain, double aLevel, double& drive) noexcept
{
    const bool minimum = zeroLatency && minimum87 != nullptr && minimum17 != nullptr;
    const int kernelIndex = applied.h_input == 1 && ! applied.h_pad ? 1 : 0;
    const bool minimumFir = minimum && minimumCorrection[kernelIndex] != nullptr;
    const ToneChainKernels& kernels = minimum ? minimumChain : linearChain;
    const double* fir = minimumFir ? correctionMinimum[kernelIndex] : correctionLinear[kernelIndex];
    const int length = hx69CorrectionLength (rateClass);
    const int dryDelay = minimum ? 0 : latency;
    const bool eqIn = applied.h_eq;

    for (int n = start; n < start + count; ++n)
    {
        // The mix glides with the level: jumped at once it weighed the new share of the
        // wet signal while the wet path was still on its way from the old settings.
        mixNow += (mix - mixNow) * (1.0 - aLevel);
        if (std::abs (mix - mixNow) < 1.0e-9)
            mixNow = mix;
        levelNow = toneGlideGain (levelNow, levelGain, 1.0 - aLevel);   // in decibels, as the gain steps
        const double level = levelNow;
        double x[2];
        float dry[2];
        toneTakeInput<C> (channels, n, channel, dryDelay, 1.0, inPeak, dry, x);

        // The wet share rides the wet path from here, through the filters after it, so it
        // meets the output with the wet signal it was set with.
        const double wetShare = mixNow;
        runToneChain<C> (chain, kernels, osFactor, x,
                         [&] (double* v)
                         {
                             advancePolarity();
                             for (int c = 0; c < C; ++c)
                                 v[c] = processSample (channel[c], v[c], level, eqIn) * wetShare;
                             if (sagCatchUp > 0)
                                 --sagCatchUp;
                         });

        for (int c = 0; c < C; ++c)
            correction.push (c, x[c]);
        double wet[2];
        toneChainDetail::dot<C> (fir, correction.window (length), length, wet);
        correction.advance();

        // The dry share follows to the output. The wet share is taken where the
        // oversampled model runs, after the interpolator's half (23.5 samples at four times
        // the rate, 21.5 at twice), so it reaches the output that much less than a latency
        // after it was set: the dry share meets it there. A latency late, a mix raised at
        // once with the wet path's shape played the old dry share, which a polarity-flipped
        // wet had cancelled, beside the new, quiet wet for those samples (7 dB over both
        // settings).
        mixLine[mixPos] = mixNow;
        double mixOut = mixLine[(mixPos - dryDelay) & 255];
        if (! minimum)
        {
            const int twiceShareDelay = 2 * latency - (osFactor == 4 ? 47 : 43);
            mixOut = 0.5 * (mixLine[(mixPos - twiceShareDelay / 2) & 255] + mixLine[(mixPos - (twiceShareDelay + 1) / 2) & 255]);
        }
        mixPos = (mixPos + 1) & 255;
        for (int c = 0; c < C; ++c)
        {
            const double mixed = (double) dry[c] * (1.0 - mixOut) + wet[c];
            channels[c][n] = zeroIfNonFinite ((float) ((double) dry[c] + (double) inRamp[n] * (mixed - (double) dry[c])));
            // The meters read the wet path before its share.
            const double magnitude = mixOut > 1.0e-6 ? std::abs (wet[c]) / mixOut : 0.0;
            outPeak = std::max (outPeak, (float) magnitude);
            if (magnitude == magnitude)
                drive = std::max (drive, magnitude / std::max (level, 1e-9));
        }
    }
}

void Hx69Engine::process (float* const* channels, int numChannels, int numSamples, const Hx69Params& params,
                          const float* inRamp, double sampleRate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! (sampleRate == hostRate))
        prepare (sampleRate);
    const double fs = hostRate > 0.0 ? hostRate : 48000.0;

    const Hx69Params target = sanitised (params);
    const double levelGain = std::pow (10.0, hx69LevelToDb (target.h_level) / 20.0);
    if (levelNow < 0.0)
    {
        levelNow = levelGain;
        mixNow = std::clamp ((double) mix, 0.0, 1.0);
        std::fill (std::begin (mixLine), std::end (mixLine), mixNow);
    }
    const double aLevel = std::exp (-1.0 / (0.01 * fs));
    const int used = std::clamp (numChannels, 1, 2);
    const double m = std::clamp ((double) mix, 0.0, 1.0);
    double drive = 0.0;

    for (int start = 0; start < numSamples; start += 32)
    {
        const int count = std::min (32, numSamples - start);
        Hx69Params next = target;
        if (designed && target.h_midf == applied.h_midf && target.h_midtype == applied.h_midtype && target.h_bass == applied.h_bass)
        {
            // The amounts glide over about 20 ms and end exactly on their targets.
            const double r = std::min (1.0, count / (0.02 * fs));
            float mid = (float) (applied.h_mid + (target.h_mid - applied.h_mid) * r);
            if (std::abs (target.h_mid - mid) < 1e-4f)
                mid = target.h_mid;
            float bass = (float) (applied.h_bassg + (target.h_bassg - applied.h_bassg) * r);
            if (std::abs (target.h_bassg - bass) < 1e-4f || (bass > 0.0f) != (target.h_bassg > 0.0f))
                bass = target.h_bassg;
            next.h_mid = mid;
            next.h_bassg = bass;
        }
        if (! designed || ! sameParams (next, applied))
            design (next);
        if (switched)
        {
            levelNow = levelGain;
            mixNow = m;
            switched = false;
        }

        if (used == 2)
            run<2> (channels, start, count, inRamp, inPeak, outPeak, m, levelGain, aLevel, drive);
        else
            run<1> (channels, start, count, inRamp, inPeak, outPeak, m, levelGain, aLevel, drive);
    }

    for (int c = 0; c < used; ++c)
    {
        const auto& s = channel[c];
        double states = s.hp[0].s1 + s.hp[0].s2 + s.feedback.s[0] + s.feedback.s[1] + s.feedback.s[2] + s.feedback.s[3];
        for (const auto& e : s.eq)
            states += e.s[0] + e.s[1] + e.s[2] + e.s[3];
        if (! std::isfinite (states))
            clearChannel (c);
    }
    if (! std::isfinite (levelNow))
        levelNow = levelGain;

    driveReadout = (float) std::clamp (20.0 * std::log10 (std::max (drive, 1e-9)) - 2.0, 0.0, 12.0);
}

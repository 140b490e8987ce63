#include "dsp/eq/CreativePrototypes.h"

#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{
    using Complex = std::complex<double>;

    double clampd (double v, double lo, double hi) noexcept { return std::min (hi, std::max (lo, v)); }

    // A value that is not a number reads as the control's default.
    double finiteOr (double v, double fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    /** The response of sections [first, count) alone at z^-1 = z1. */
    Complex sectionsResponse (const BiquadCascade& c, int first, Complex z1) noexcept
    {
        Complex h = 1.0;
        const Complex z2 = z1 * z1;
        for (int i = std::max (first, 0); i < std::min (c.count, BiquadCascade::maxSections); ++i)
        {
            const auto& s = c.sections[(size_t) i];
            h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
        }
        return h;
    }

    void scaleNumerator (BiquadCoeffs& s, double x) noexcept
    {
        s.b0 *= x;
        s.b1 *= x;
        s.b2 *= x;
    }
}

//==============================================================================
void appendAnalogBiquad (SectionBuilder& b, double a, double bb, double c, double d, double e, double f) noexcept
{
    const double K = b.bilinearK;
    const double A = K * K * a, B = K * bb, D = K * K * d, E = K * e;
    const double m = D + E + f;
    b.append ({ (A + B + c) / m, 2.0 * (c - A) / m, (A - B + c) / m, 2.0 * (f - D) / m, (D - E + f) / m });
}

void appendAnalogFirstOrder (SectionBuilder& b, double a, double bb, double c, double d) noexcept
{
    const double K = b.bilinearK;
    const double n = K * c + d;
    b.append ({ (K * a + bb) / n, (bb - K * a) / n, 0.0, (d - K * c) / n, 0.0 });
}

void scaleCascadeGain (SectionBuilder& b, double x) noexcept
{
    if (b.cascade.count <= 0)
        b.append (BiquadCoeffs {});
    if (b.cascade.count > 0)
        scaleNumerator (b.cascade.sections[0], x);
}

PoleList butterworthPoles (int order) noexcept
{
    PoleList list;
    const int n = std::min (order, maxPrototypeOrder);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) (n + 1 + 2 * i) * pi / (2.0 * n);
        const double im = std::sin (t);
        if (im > realPoleTolerance)
            list.add ({ std::cos (t), im });
        else if (std::abs (im) <= realPoleTolerance)
            list.add ({ -1.0, 0.0 });
    }
    return list;
}

PoleList chebyshevPoles (int order, double rippleDb) noexcept
{
    PoleList list;
    const int n = std::min (order, maxPrototypeOrder);
    if (n <= 0)
        return list;
    const double eps = std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0);
    const double mu = std::asinh (1.0 / eps) / n;
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) (2 * i + 1) * pi / (2.0 * n);
        const Complex p (-std::sinh (mu) * std::sin (t), std::cosh (mu) * std::cos (t));
        if (p.imag() > realPoleTolerance || std::abs (p.imag()) <= realPoleTolerance)
            list.add (p);
    }
    return list;
}

void boostResonance (PoleList& list, double x) noexcept
{
    int best = -1;
    double bestQ = 0.0;
    for (int i = 0; i < list.count; ++i)
    {
        const auto p = list.poles[(size_t) i];
        if (p.imag() <= realPoleTolerance)
            continue;
        const double qp = std::abs (p) / (-2.0 * p.real());
        if (best < 0 || qp > bestQ)
        {
            best = i;
            bestQ = qp;
        }
    }
    if (best < 0)
        return;

    const double radius = std::abs (list.poles[(size_t) best]);
    const double q = clampd (bestQ * x, 0.5, 60.0);
    const double re = -radius / (2.0 * q);
    list.poles[(size_t) best] = { re, std::sqrt (std::max (radius * radius - re * re, 0.0)) };
}

void appendLowHighPass (SectionBuilder& b, bool highPass, double frequencyHz, const PoleList& list) noexcept
{
    const double K = b.bilinearK;
    const double w = b.prewarp (frequencyHz);
    for (int i = 0; i < list.count; ++i)
    {
        const auto p = list.poles[(size_t) i];
        if (isRealPole (p))
        {
            const double r = -p.real();
            const double wp = highPass ? w / r : w * r;
            const double a1 = (wp - K) / (wp + K);
            if (highPass)
                b.append ({ K / (wp + K), -K / (wp + K), 0.0, a1, 0.0 });
            else
                b.append ({ wp / (wp + K), wp / (wp + K), 0.0, a1, 0.0 });
        }
        else
        {
            const Complex P = highPass ? w / p : w * p;
            const double C = std::norm (P);
            const double a0 = K * K - 2.0 * K * P.real() + C;
            const double a1 = 2.0 * (C - K * K) / a0;
            const double a2 = (K * K + 2.0 * K * P.real() + C) / a0;
            const double g = (highPass ? K * K : C) / a0;
            b.append ({ g, highPass ? -2.0 * g : 2.0 * g, g, a1, a2 });
        }
    }
}

void appendBandPassStop (SectionBuilder& b, bool bandStop, double lowEdgeHz, double highEdgeHz, const PoleList& list) noexcept
{
    const double K = b.bilinearK;
    const double wl = b.prewarp (lowEdgeHz);
    const double wu = b.prewarp (std::max (highEdgeHz, 1.0001 * lowEdgeHz));
    const double W2 = wl * wu;
    const double B = std::max (wu - wl, 1e-6 * wu);
    const int first = b.cascade.count;

    // How a band pass section's zeros are dealt: one at DC and one at Nyquist, or both at
    // one end, so that the section is a high pass at the band's low edge or a low pass at
    // its high edge.
    enum class PassZeros
    {
        split,
        highPass,
        lowPass
    };
    auto appendPair = [&] (double a0, double a1, double a2, PassZeros zeros, double poleNorm)
    {
        if (bandStop)
            b.append ({ (K * K + W2) / a0, 2.0 * (W2 - K * K) / a0, (K * K + W2) / a0, a1, a2 });
        else if (zeros == PassZeros::highPass)
            b.append ({ K * K / a0, -2.0 * K * K / a0, K * K / a0, a1, a2 });
        else if (zeros == PassZeros::lowPass)
            b.append ({ poleNorm / a0, 2.0 * poleNorm / a0, poleNorm / a0, a1, a2 });
        else
            b.append ({ K * B / a0, 0.0, -K * B / a0, a1, a2 });
    };

    // A band pass runs its most damped poles first and its sharpest resonances last, so
    // that no run of its first sections holds a resonance that the later ones flatten.
    std::array<int, PoleList::capacity> order {};
    for (int i = 0; i < list.count; ++i)
        order[(size_t) i] = i;
    if (! bandStop)
    {
        // Quality compared as its square: |p|^2 / re^2.
        std::array<double, PoleList::capacity> quality;
        for (int i = 0; i < list.count; ++i)
        {
            const auto p = list.poles[(size_t) i];
            quality[(size_t) i] = p.real() < 0.0 ? std::norm (p) / (p.real() * p.real()) : std::numeric_limits<double>::max();
        }
        // Insertion sort: a few poles, and equal ones keep their order.
        for (int i = 1; i < list.count; ++i)
            for (int j = i; j > 0 && quality[(size_t) order[(size_t) j]] < quality[(size_t) order[(size_t) (j - 1)]]; --j)
                std::swap (order[(size_t) j], order[(size_t) (j - 1)]);
    }

    for (int n = 0; n < list.count; ++n)
    {
        const auto p = list.poles[(size_t) order[(size_t) n]];
        if (isRealPole (p))
        {
            const double r = -p.real();
            const double damp = bandStop ? B / r : r * B;
            const double a0 = K * K + damp * K + W2;
            appendPair (a0, 2.0 * (W2 - K * K) / a0, (K * K - damp * K + W2) / a0, PassZeros::split, 0.0);
        }
        else
        {
            // A complex prototype pole gives one pole pair under the band's centre and one
            // over it (their magnitudes multiply to the centre's square); a band pass puts
            // the lower first.
            // In a wide band pass the two lie octaves apart, and sections with one zero at
            // each end would each stand tens of decibels over the band at their own
            // resonance, held back only by the other: their memories, carried on while
            // the band moves, would play far over what it passes. A high pass at the low
            // edge and a low pass at the high edge give the same response, each section
            // near unity where the other passes.
            const Complex P = bandStop ? B / p : B * p;
            const Complex root = std::sqrt (P * P - 4.0 * W2);
            Complex lower = (P + root) * 0.5, upper = (P - root) * 0.5;
            if (! bandStop && std::norm (lower) > std::norm (upper))
                std::swap (lower, upper);
            auto appendPole = [&] (Complex q, PassZeros zeros)
            {
                const double m2 = std::norm (q);
                const double a0 = K * K - 2.0 * K * q.real() + m2;
                appendPair (a0, 2.0 * (m2 - K * K) / a0, (K * K + 2.0 * K * q.real() + m2) / a0, zeros, m2);
            };
            appendPole (lower, PassZeros::highPass);
            appendPole (upper, PassZeros::lowPass);
        }
    }

    if (b.cascade.count > first)
    {
        const Complex z1 = bandStop ? Complex (1.0, 0.0) : std::polar (1.0, -2.0 * std::atan (std::sqrt (W2) / K));
        const double mag = std::abs (sectionsResponse (b.cascade, first, z1));
        if (mag > 1e-12)
            scaleNumerator (b.cascade.sections[(size_t) first], 1.0 / mag);
    }
}

void appendButterworthShelf (SectionBuilder& b, bool highShelf, double frequencyHz, double gainDb, int order,
                             double poleFactor, double zeroFactor) noexcept
{
    const int freeSections = b.freeSections();
    if (std::abs (gainDb) < 1e-6 || freeSections <= 0)
        return;
    const int n = std::min (std::max (order, 1), 2 * freeSections);

    const double G = std::pow (10.0, gainDb / 20.0);
    const double l = std::pow (highShelf ? 1.0 / G : G, 1.0 / (2.0 * n));
    const double w = b.prewarp (frequencyHz);

    PoleList poles = butterworthPoles (n);
    PoleList zeros = poles;
    if (n > 1)
    {
        boostResonance (poles, poleFactor);
        boostResonance (zeros, zeroFactor);
    }

    // Zeros on a circle of radius w l, poles on one of radius w / l: the low-frequency
    // level is G, the high-frequency level 1.
    const double wz = w * l, wp = w / l;
    for (int k = 0; k < poles.count; ++k)
    {
        const auto p = poles.poles[(size_t) k], z = zeros.poles[(size_t) k];
        if (isRealPole (p))
            appendAnalogFirstOrder (b, 1.0, -wz * z.real(), 1.0, -wp * p.real());
        else
            appendAnalogBiquad (b, 1.0, -2.0 * wz * z.real(), wz * wz, 1.0, -2.0 * wp * p.real(), wp * wp);
    }

    if (highShelf)
        scaleCascadeGain (b, G);
}

void appendFreeSlopeShelf (SectionBuilder& b, bool highShelf, double frequencyHz, double gainDb, double slope) noexcept
{
    if (std::abs (gainDb) < 1e-6)
        return;

    if (slope >= 6.0)
    {
        appendButterworthShelf (b, highShelf, frequencyHz, gainDb, nearestInt (slope / 6.0), 1.0, 1.0);
        return;
    }

    // Gentler than 6 dB/oct: first-order shelves spread over the octaves the gain needs.
    const double span = std::abs (gainDb) / std::max (0.5, slope);
    const int freeSections = b.freeSections();
    const int n = std::min (std::max ((int) std::ceil (span), 1), 2 * std::max (freeSections, 1));
    const double v = std::pow (10.0, gainDb / (20.0 * n));
    const double K = b.bilinearK;

    struct Stage { double b0, b1, a1; };
    auto stage = [&] (int i) -> Stage
    {
        const double fi = frequencyHz * std::pow (2.0, (((double) i + 0.5) / n - 0.5) * span);
        const double g = highShelf ? 1.0 / v : v;
        const double r = std::sqrt (g);
        const double wi = b.prewarp (fi);
        const double n0 = K + wi / r;
        Stage s { (K + wi * r) / n0, (wi * r - K) / n0, (wi / r - K) / n0 };
        if (highShelf)
        {
            s.b0 *= v;
            s.b1 *= v;
        }
        return s;
    };

    for (int i = 0; i < n; i += 2)
    {
        const Stage s = stage (i);
        if (i + 1 < n)
        {
            const Stage t = stage (i + 1);
            b.append ({ s.b0 * t.b0, s.b0 * t.b1 + s.b1 * t.b0, s.b1 * t.b1, s.a1 + t.a1, s.a1 * t.a1 });
        }
        else
        {
            b.append ({ s.b0, s.b1, 0.0, s.a1, 0.0 });
        }
    }
}

void appendShelfPairPeak (SectionBuilder& b, double frequencyHz, double gainDb, double widthOct, bool resonant, double slope,
                          double zeroFactor, double poleFactor, double* shelfRatio) noexcept
{
    if (std::abs (gainDb) < 1e-6)
        return;
    const int h = b.freeSections() / 2;
    if (h == 0)
        return;

    const double s = std::min (12.0 * h, slope);
    const double fL = frequencyHz * std::pow (2.0, -widthOct / 2.0);
    const double fU = frequencyHz * std::pow (2.0, widthOct / 2.0);
    const Complex centre = std::polar (1.0, -2.0 * pi * frequencyHz / b.sampleRate);
    const double limitMagnitude = std::min (6.0 * std::abs (gainDb) + 3.0, 72.0);

    // Each trial builds its shelves anew in the same builder (a builder made per trial
    // cleared all 32 of its sections, and a search on a series of peaks makes hundreds).
    SectionBuilder temp (b.sampleRate, h);
    auto build = [&] (double g)
    {
        temp.cascade.count = 0;
        temp.limit = h;
        if (resonant)
        {
            const int order = nearestInt (s / 6.0);
            appendButterworthShelf (temp, true, fL, g, order, poleFactor, zeroFactor);
            temp.limit = std::min (h + temp.cascade.count, BiquadCascade::maxSections);
            appendButterworthShelf (temp, true, fU, -g, order, poleFactor, zeroFactor);
        }
        else
        {
            appendFreeSlopeShelf (temp, true, fL, g, s);
            temp.limit = std::min (h + temp.cascade.count, BiquadCascade::maxSections);
            appendFreeSlopeShelf (temp, true, fU, -g, s);
        }
    };

    // Secant search on the shelf level: the two shelves overlap, so the centre level is
    // not the shelf gain unless the band is wide.
    constexpr int maxTrials = 14;
    double g = gainDb, gPrev = 0.0, lPrev = 0.0, level = 0.0;
    if (shelfRatio != nullptr && *shelfRatio > 0.0 && std::isfinite (*shelfRatio))
        g = clampd (gainDb * *shelfRatio, -limitMagnitude, limitMagnitude);
    for (int trial = 0; trial < maxTrials; ++trial)
    {
        build (g);
        level = 20.0 * std::log10 (std::abs (cascadeResponse (temp.cascade, centre)) + 1e-300);
        if (std::abs (level - gainDb) < 0.005 || trial == maxTrials - 1)
            break;

        double next;
        if (trial == 0 || std::abs (level - lPrev) <= 1e-9)
            next = std::abs (level) > 1e-6 ? gainDb * g / level : 2.0 * g;
        else
            next = g + (gainDb - level) * (g - gPrev) / (level - lPrev);
        next = clampd (next, -limitMagnitude, limitMagnitude);
        if (! (next * gainDb > 0.0))
            next = g / 2.0;
        gPrev = g;
        lPrev = level;
        g = next;
    }

    // The next search starts from this one's level taken on by one more step in
    // proportion, so that a glide's peaks do not keep the tolerance's error step after step.
    if (shelfRatio != nullptr)
    {
        const double onward = std::abs (level) > 1e-6 ? clampd (gainDb * g / level, -limitMagnitude, limitMagnitude) : g;
        *shelfRatio = (onward * gainDb > 0.0 ? onward : g) / gainDb;
    }
    for (int i = 0; i < temp.cascade.count; ++i)
        b.append (temp.cascade.sections[(size_t) i]);
}

std::complex<double> cascadeResponse (const BiquadCascade& c, std::complex<double> z1) noexcept
{
    if (c.count <= 0)
        return 1.0;
    return sectionsResponse (c, 0, z1);
}

//==============================================================================
int nearestInt (double x) noexcept
{
    return (int) std::round (clampd (finiteOr (x, 0.0), -1.0e6, 1.0e6));
}

CreativeFilterSpec sanitisedCreativeSpec (const CreativeFilterSpec& in) noexcept
{
    const CreativeFilterSpec defaults {};
    CreativeFilterSpec s = in;
    s.slope = finiteOr (s.slope, defaults.slope);
    s.width = finiteOr (s.width, defaults.width);
    s.qUp = finiteOr (s.qUp, defaults.qUp);
    s.qDown = finiteOr (s.qDown, defaults.qDown);
    s.space = finiteOr (s.space, defaults.space);
    s.feedback = finiteOr (s.feedback, defaults.feedback);
    s.mix = finiteOr (s.mix, defaults.mix);
    s.drive = finiteOr (s.drive, defaults.drive);
    s.symmetry = finiteOr (s.symmetry, defaults.symmetry);
    s.output = finiteOr (s.output, defaults.output);
    s.thickness = finiteOr (s.thickness, defaults.thickness);
    // Spacings beyond a few octaves put every repeat outside the audio band anyway.
    s.space = clampd (s.space, -64.0, 64.0);
    return s;
}

CreativeDesignValues creativeDesignValues (const CreativeFilterSpec& spec, double sampleRate, double frequencyHz, double q) noexcept
{
    CreativeDesignValues v;
    v.f0 = std::min (0.4975 * sampleRate, std::max (frequencyHz, 10.0));
    v.slope = spec.snappedSlope();
    v.qFactor = clampd (q / sqrtHalf, 0.05, 60.0);
    v.rippleDb = clampd (20.0 * std::log10 (std::max (q, 0.025) / 0.6), 0.05, 30.0);
    v.widthOct = 0.05 * std::pow (160.0, clampd (spec.width, 0.0, 100.0) / 100.0);
    v.lowEdge = v.f0 * std::pow (2.0, -v.widthOct / 2.0);
    v.highEdge = v.f0 * std::pow (2.0, v.widthOct / 2.0);
    v.poleFactor = 1.0 + 0.05 * clampd (spec.qDown, 0.0, 100.0);
    v.zeroFactor = 1.0 + 0.05 * clampd (spec.qUp, 0.0, 100.0);
    v.repeats = std::min (16, std::max (1, (int) spec.repeats));
    v.feedback = clampd (spec.feedback, -99.0, 99.0) / 100.0;
    v.mix = clampd (spec.mix, 0.0, 100.0) / 100.0;
    return v;
}

bool isCascadeStable (const BiquadCascade& c) noexcept
{
    if (c.count < 1 || c.count > BiquadCascade::maxSections)
        return false;
    for (int i = 0; i < c.count; ++i)
    {
        const auto& s = c.sections[(size_t) i];
        if (! std::isfinite (s.b0) || ! std::isfinite (s.b1) || ! std::isfinite (s.b2)
            || ! std::isfinite (s.a1) || ! std::isfinite (s.a2))
            return false;
        // Both roots of 1 + a1 z^-1 + a2 z^-2 strictly inside the unit circle.
        if (! (std::abs (s.a2) < 1.0) || ! (std::abs (s.a1) < 1.0 + s.a2))
            return false;
    }
    return true;
}

BiquadCascade stableResult (const SectionBuilder& b) noexcept
{
    const BiquadCascade out = b.result();
    return isCascadeStable (out) ? out : BiquadCascade {};
}

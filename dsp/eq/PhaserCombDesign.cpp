#include "dsp/eq/PhaserCombDesign.h"

#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativePrototypes.h"
#include "dsp/eq/DesignConstants.h"
#include "dsp/eq/SeriesBoundProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

using designconst::pi;
using namespace seriesbound;

namespace
{
    using Complex = std::complex<double>;

    // The series notches' bound: how far past it a series may go before its resonances
    // are taken back, and how many designs the search for the resonance may try.
    constexpr double seriesNotchBoundToleranceDb = 0.1;
    constexpr int seriesNotchSearchSteps = 8;
    // The search stops once a series lies this close under the bound.
    constexpr double seriesNotchSearchCloseDb = 0.5;
    // A wide notch's upper edge may lie past the top repeat, up to the Nyquist frequency.
    constexpr double seriesNotchProbeTopShare = 0.4995;

    /** The power response of prepared sections at probes given as cos w and cos 2w, into
        power: four sections' numerators and denominators are multiplied before one
        division, section group by group across every probe, which the compiler takes a few
        probes at once (without fused multiply-adds in either version, so both give the
        same bits, and a probe's power does not depend on the probes beside it). The body
        is laid into each version below. */
    template<bool firstOrder>
    inline __attribute__ ((always_inline)) void seriesPowersIn (const SeriesPowerSections& s, const double* c1, const double* c2,
                                                                int count, double* power) noexcept
    {
        constexpr int group = SeriesPowerSections::group;
        std::fill (power, power + count, 1.0);
        const auto &n0 = s.n0, &n1 = s.n1, &n2 = s.n2, &d0 = s.d0, &d1 = s.d1, &d2 = s.d2;
        for (int i = 0; i < s.count; i += group)
        {
            const auto u = (size_t) i;
            for (int j = 0; j < count; ++j)
            {
                const double x = c1[j], y = c2[j];
                // First-order sections' cos 2w terms are 0 and add nothing (their n0 and d0
                // are not -0), so leaving them out gives the same bits.
                auto term = [x, y] (double a0, double a1, double a2) { return firstOrder ? a0 + a1 * x : a0 + a1 * x + a2 * y; };
                const double num = term (n0[u], n1[u], n2[u]) * term (n0[u + 1], n1[u + 1], n2[u + 1])
                                   * term (n0[u + 2], n1[u + 2], n2[u + 2]) * term (n0[u + 3], n1[u + 3], n2[u + 3]);
                const double den = term (d0[u], d1[u], d2[u]) * term (d0[u + 1], d1[u + 1], d2[u + 1])
                                   * term (d0[u + 2], d1[u + 2], d2[u + 2]) * term (d0[u + 3], d1[u + 3], d2[u + 3]);
                power[j] *= num / den;
            }
        }
    }

    // The wide version is chosen at run time, as the other wide kernels are (a resolver run
    // by the loader, as target clones use, runs before a sanitizer's runtime is up).
    __attribute__ ((target ("avx2"))) void seriesPowersWide (const SeriesPowerSections& s, const double* c1, const double* c2,
                                                             int count, double* power) noexcept
    {
        if (s.firstOrder)
            seriesPowersIn<true> (s, c1, c2, count, power);
        else
            seriesPowersIn<false> (s, c1, c2, count, power);
    }

    void seriesPowersPlain (const SeriesPowerSections& s, const double* c1, const double* c2, int count, double* power) noexcept
    {
        if (s.firstOrder)
            seriesPowersIn<true> (s, c1, c2, count, power);
        else
            seriesPowersIn<false> (s, c1, c2, count, power);
    }
}

void seriesbound::SeriesPowerSections::prepare (const BiquadCascade& cascade, int from) noexcept
{
    int m = 0;
    for (int i = std::max (from, 0); i < cascade.count && m < BiquadCascade::maxSections; ++i, ++m)
    {
        const auto& q = cascade.sections[(size_t) i];
        n0[(size_t) m] = q.b0 * q.b0 + q.b1 * q.b1 + q.b2 * q.b2;
        n1[(size_t) m] = 2.0 * (q.b0 * q.b1 + q.b1 * q.b2);
        n2[(size_t) m] = 2.0 * q.b0 * q.b2;
        d0[(size_t) m] = 1.0 + q.a1 * q.a1 + q.a2 * q.a2;
        d1[(size_t) m] = 2.0 * (q.a1 + q.a1 * q.a2);
        d2[(size_t) m] = 2.0 * q.a2;
    }
    // The last group filled up with sections of unit power.
    for (; m % group != 0; ++m)
    {
        n0[(size_t) m] = d0[(size_t) m] = 1.0;
        n1[(size_t) m] = n2[(size_t) m] = d1[(size_t) m] = d2[(size_t) m] = 0.0;
    }
    count = m;
    firstOrder = true;
    for (int i = 0; i < m; ++i)
        firstOrder = firstOrder && n2[(size_t) i] == 0.0 && d2[(size_t) i] == 0.0;
}

void seriesbound::seriesPowers (const SeriesPowerSections& sections, const double* c1, const double* c2, int probeCount,
                                double* power) noexcept
{
    static const bool wide = __builtin_cpu_supports ("avx2") != 0;
    const int count = std::min (std::max (probeCount, 0), seriesNotchMaxProbes);
    if (wide)
        seriesPowersWide (sections, c1, c2, count, power);
    else
        seriesPowersPlain (sections, c1, c2, count, power);
}

void seriesbound::seriesPowers (const BiquadCascade& cascade, int from, const double* c1, const double* c2, int probeCount,
                                double* power) noexcept
{
    SeriesPowerSections sections;
    sections.prepare (cascade, from);
    seriesPowers (sections, c1, c2, probeCount, power);
}

PowerRange seriesbound::powerRangeOf (const double* power, int probeCount) noexcept
{
    PowerRange range;
    for (int j = 0; j < probeCount; ++j)
    {
        const double x = power[j];
        if (std::isfinite (x))
        {
            range.largest = std::max (range.largest, x);
            if (x > 0.0)
                range.smallest = std::min (range.smallest, x);
        }
    }
    return range;
}

PowerRange seriesbound::seriesPowerRange (const BiquadCascade& cascade, int from, const double* c1, const double* c2,
                                          int probeCount) noexcept
{
    const int count = std::min (std::max (probeCount, 0), seriesNotchMaxProbes);
    std::array<double, seriesNotchMaxProbes> power;
    seriesPowers (cascade, from, c1, c2, count, power.data());
    return powerRangeOf (power.data(), count);
}

double seriesbound::largestSeriesPower (const BiquadCascade& cascade, int from, const double* c1, const double* c2,
                                        int probeCount) noexcept
{
    return seriesPowerRange (cascade, from, c1, c2, probeCount).largest;
}

namespace
{
    /** Where a search for a series' bound ended: the scale the series was taken back to,
        and whether a search took it back at all (false: the series at its own scale is
        within the bound, and that is the design the builder holds). */
    struct BoundSearchResult
    {
        double scale = 0.0;
        bool searched = false;
    };

    /** The search for the scale (between low, whose design lies excess lowExcess under the
        bound, and high, the series' own scale) that takes a series back to its bound.
        design (x) builds the series at scale x in the builder; excess() measures the built
        series' excess over its bound in dB. A known highExcess (with highKnown) spares the
        design at high. The remembered scale, where it lies between the ends, is tried
        first: where the series still lies just under the bound with it, that is the
        design; otherwise it is one end of the search. The series' excess grows about in
        proportion to the scale, so a false position search (its stale end's excess halved,
        so that both ends move) finds the bound in a few designs. The builder is left
        holding the design at the scale returned. */
    template<typename Design, typename Excess>
    BoundSearchResult searchSeriesBound (double low, double lowExcess, double high, double highExcess, bool highKnown,
                                         double remembered, double toleranceDb, Design&& design, Excess&& excess) noexcept
    {
        if (remembered > low && remembered < high)
        {
            design (remembered);
            const double e = excess();
            if (e > toleranceDb)
            {
                high = remembered;
                highExcess = e;
                highKnown = true;
            }
            else if (e > -seriesNotchSearchCloseDb)
                return { remembered, true };
            else
            {
                low = remembered;
                lowExcess = e;
            }
        }
        if (! highKnown)
        {
            design (high);
            const double e = excess();
            if (! (e > toleranceDb))
                return { high, false };
            highExcess = e;
        }

        return { seriesbound::falsePositionSearch (low, lowExcess, high, highExcess, false, seriesNotchSearchSteps, toleranceDb,
                                                   seriesNotchSearchCloseDb, design, excess),
                 true };
    }

    // Halvings of the search for a phaser series' feedback: the last step moves the
    // feedback by 1.5e-5 of its value.
    constexpr int phaserFeedbackSearchSteps = 16;
    // The largest band gain, whose two full series peaks a phaser series may always reach.
    constexpr double largestBandGainDb = 25.0;

    /** (c0 + c1 z^-1)(d0 + d1 z^-1) as three coefficients. */
    std::array<Complex, 3> multiply (const std::array<Complex, 2>& c, const std::array<Complex, 2>& d) noexcept
    {
        return { c[0] * d[0], c[0] * d[1] + c[1] * d[0], c[1] * d[1] };
    }
}

FrequencyList spacedFrequencies (double centre, int count, double spacingOct, double sampleRate) noexcept
{
    FrequencyList list;
    const int n = std::min (std::max (count, 0), FrequencyList::capacity);
    for (int i = 0; i < n; ++i)
    {
        const double f = centre * std::pow (2.0, ((double) i - (double) (n - 1) / 2.0) * spacingOct);
        if (f >= 10.0 && f <= 0.47 * sampleRate)
            list.hz[(size_t) list.count++] = f;
    }
    return list;
}

AllPassRootList allPassRoots (int n, double x) noexcept
{
    AllPassRootList list;
    const int m = 2 * std::min (std::max (n, 1), AllPassRootList::capacity / 2);
    const double magnitude = std::pow (std::abs (x), 1.0 / m);
    const double phase = x < 0.0 ? pi : 0.0;
    for (int k = 0; k < m; ++k)
        list.roots[(size_t) list.count++] = std::polar (magnitude, (2.0 * pi * k + phase) / m);
    return list;
}

AllPassFactorList allPassFactors (double a, int n, const AllPassRootList& roots) noexcept
{
    AllPassFactorList list;
    const int m = 2 * std::min (std::max (n, 1), AllPassFactorList::capacity / 2);
    auto add = [&list] (Complex c0, Complex c1)
    {
        if (list.count < AllPassFactorList::capacity)
            list.factors[(size_t) list.count++] = { c0, c1 };
    };

    if (roots.count == 0)
    {
        for (int k = 0; k < m; ++k)
            add (1.0, a);
        return list;
    }

    // (a + z^-1) / (1 + a z^-1) = rho  <=>  (a - rho) + (1 - a rho) z^-1 = 0.
    auto factor = [&] (Complex rho) { add (a - rho, 1.0 - a * rho); };
    for (int i = 0; i < roots.count; ++i)
    {
        const auto rho = roots.roots[(size_t) i];
        if (rho.imag() > 1e-9)
        {
            factor (rho);
            factor (std::conj (rho));
        }
    }
    for (int i = 0; i < roots.count; ++i)
    {
        const auto rho = roots.roots[(size_t) i];
        if (std::abs (rho.imag()) <= 1e-9)
            factor (rho);
    }
    return list;
}

//==============================================================================
void appendSeriesNotches (SectionBuilder& b, int model, const CreativeFilterSpec& spec, const CreativeDesignValues& v,
                          SeriesBoundMemory* memory) noexcept
{
    const auto freqs = spacedFrequencies (v.f0, v.repeats, spec.space, b.sampleRate);
    const int k = std::max (1, freqs.count);
    const int per = std::max (1, BiquadCascade::maxSections / k);   // sections each notch may use
    const bool resonant = model == CreativeModel::phaserNotchResonant;
    // The memory holds a scale again only once this design took the series back.
    const SeriesBoundMemory held = memory != nullptr ? *memory : SeriesBoundMemory {};
    if (memory != nullptr)
        memory->clear();

    // Each notch is a band stop with a raised resonance (resonant) or a ripple (multi
    // resonant) on its edges, and neighbours' edges add where the notches overlap: fifteen
    // wide notches a twentieth of an octave apart stacked to some +190 dB. The series as a
    // whole boosts no further than two of its notches on top of each other; past that every
    // notch's resonance (or ripple) is taken back together, by a search on it, as far
    // as the bound asks and no further.
    const int start = b.cascade.count;
    const double widthDown = std::pow (2.0, -v.widthOct / 2.0), widthUp = std::pow (2.0, v.widthOct / 2.0);
    // Every notch of a series has the same prototype.
    auto notchPoles = [&] (double resonance)
    {
        if (resonant)
        {
            const int n = std::min (std::max (nearestInt (v.slope / 6.0), 1), per);
            PoleList poles = butterworthPoles (n);
            if (n >= 2)
                boostResonance (poles, resonance);
            return poles;
        }
        const int n = std::min (std::max (2 * nearestInt (v.slope / 12.0), 2), std::max (2, per - per % 2));
        return chebyshevPoles (n, resonance);
    };
    auto appendNotch = [&] (int i, const PoleList& poles)
    {
        const double F = freqs.hz[(size_t) i];
        if (resonant || per >= 2)
            appendBandPassStop (b, true, F * widthDown, F * widthUp, poles);
    };
    auto appendSeries = [&] (double resonance)
    {
        b.cascade.count = start;
        const PoleList poles = notchPoles (resonance);
        for (int i = 0; i < freqs.count; ++i)
            appendNotch (i, poles);
    };
    // The probe points, as each one's cos w and cos 2w, made once for every design the
    // search tries: every notch's edges (where the resonances stand) and a grid across the
    // audio band.
    struct Probes
    {
        std::array<double, seriesNotchMaxProbes> c1 {}, c2 {};
        int count = 0;

        void add (double c) noexcept
        {
            if (count >= seriesNotchMaxProbes)
                return;
            c1[(size_t) count] = c;
            c2[(size_t) count] = 2.0 * c * c - 1.0;
            ++count;
        }
    };
    const double top = seriesNotchProbeTopShare * b.sampleRate;
    auto addProbe = [&] (Probes& p, double f) { p.add (std::cos (2.0 * pi * f / b.sampleRate)); };
    // Five probes about each edge, 3 % of its frequency apart: one angle stepped on by
    // rotation.
    constexpr int edgeProbes = 10;
    struct EdgeProbes
    {
        std::array<double, edgeProbes> c {};
        int count = 0;
    };
    std::array<EdgeProbes, FrequencyList::capacity> edges {};
    auto placeEdges = [&]
    {
        for (int i = 0; i < freqs.count; ++i)
        {
            const double F = freqs.hz[(size_t) i];
            auto& e = edges[(size_t) i];
            for (double f : { F * widthDown, F * widthUp })
            {
                const double w = 2.0 * pi * f / b.sampleRate, d = 0.03 * w;
                const double cw = std::cos (w), sw = std::sin (w), cd = std::cos (d), sd = std::sin (d);
                const double cUp = cw * cd - sw * sd, sUp = sw * cd + cw * sd;
                const double cDown = cw * cd + sw * sd, sDown = sw * cd - cw * sd;
                const std::array<double, 5> cosines { cDown * cd + sDown * sd, cDown, cw, cUp, cUp * cd - sUp * sd };
                const std::array<double, 5> steps { 0.94, 0.97, 1.0, 1.03, 1.06 };
                for (size_t j = 0; j < steps.size(); ++j)
                    if (f * steps[j] < top)
                        e.c[(size_t) e.count++] = cosines[j];
            }
        }
    };
    auto addEdges = [&] (Probes& p, int i)
    {
        const auto& e = edges[(size_t) i];
        for (int j = 0; j < e.count; ++j)
            p.add (e.c[(size_t) j]);
    };
    auto addGrid = [&] (Probes& p)
    {
        for (double f = seriesPeakProbeLowestHz; f < top; f *= seriesPeakProbeStep)
            addProbe (p, f);
        // Edges held below the Nyquist frequency crowd into its last few hundred hertz.
        for (double gap = 1.0 / 16.0; gap > 1.0 / 4096.0; gap *= 0.5)
            addProbe (p, 0.5 * b.sampleRate * (1.0 - gap));
    };
    auto largestBoostDb = [&] (int from, const Probes& p)
    { return 10.0 * std::log10 (std::max (1.0, largestSeriesPower (b.cascade, from, p.c1.data(), p.c2.data(), p.count))); };

    const double full = resonant ? v.qFactor : v.rippleDb;
    const double least = resonant ? 1.0 : 0.05;   // no raised resonance, or the least ripple
    if (freqs.count < 2 || ! (full > least))
    {
        appendSeries (full);
        return;
    }

    // What one notch may boost: the most the lowest, middle or highest boosts alone (the
    // notches differ only where the audio band's ends hold their edges), each in the
    // series' place while it is measured.
    const int last = freqs.count - 1;
    placeEdges();
    Probes grid;
    addGrid (grid);
    double singleDb = 0.0;
    const PoleList fullPoles = notchPoles (full);
    for (int i : { 0, last / 2, last })
    {
        Probes own = grid;
        addEdges (own, i);
        b.cascade.count = start;
        appendNotch (i, fullPoles);
        singleDb = std::max (singleDb, largestBoostDb (start, own));
    }

    Probes all = grid;
    for (int i = 0; i <= last; ++i)
        addEdges (all, i);
    const double bound = seriesPeakStackLimit * singleDb;

    // The series' boost in decibels grows about in proportion to the logarithm of the
    // resonance (or to the ripple in decibels), so the search runs on that. With no raised
    // resonance (or the least ripple) the series boosts next to nothing, which the low end
    // takes without a design.
    auto searched = [resonant] (double x) { return resonant ? std::exp (x) : x; };
    const double low = resonant ? std::log (least) : least, high = resonant ? std::log (full) : full;
    const double remembered = held.model == model ? held.scale : low;
    const auto result = searchSeriesBound (
        low, -bound, high, 0.0, false, remembered, seriesNotchBoundToleranceDb,
        [&] (double x) { appendSeries (x == high ? full : searched (x)); }, [&] { return largestBoostDb (start, all) - bound; });
    if (result.searched && memory != nullptr)
    {
        memory->model = model;
        memory->scale = result.scale;
    }
}

void appendPhaserClassic (SectionBuilder& b, const CreativeDesignValues& v) noexcept
{
    const int n = std::min (v.repeats, b.freeSections());
    if (n <= 0)
        return;

    const double t = std::tan (pi * std::min (0.4975 * b.sampleRate, std::max (v.f0, 1.0)) / b.sampleRate);
    const double a = (t - 1.0) / (t + 1.0);
    const double wet = v.mix / 2.0, dry = 1.0 - wet;
    const double fb = v.feedback;
    const double c = wet - dry * fb;

    const auto zeros = allPassFactors (a, n, std::abs (c) > 1e-9 ? allPassRoots (n, -dry / c) : AllPassRootList {});
    const auto poles = allPassFactors (a, n, std::abs (fb) > 1e-9 ? allPassRoots (n, 1.0 / fb) : AllPassRootList {});

    SectionBuilder temp (b.sampleRate, BiquadCascade::maxSections);
    for (int i = 0; i < n; ++i)
    {
        const auto N = multiply (zeros.factors[(size_t) (2 * i)], zeros.factors[(size_t) (2 * i + 1)]);
        const auto D = multiply (poles.factors[(size_t) (2 * i)], poles.factors[(size_t) (2 * i + 1)]);
        if (std::abs (D[0]) < 1e-15)
            return;   // a degenerate pairing: the band stays flat
        temp.append (
            { (N[0] / D[0]).real(), (N[1] / D[0]).real(), (N[2] / D[0]).real(), (D[1] / D[0]).real(), (D[2] / D[0]).real() });
    }

    // The level at DC is H (1) = (dry + c) / (1 - fb), since A (1) = 1.
    const Complex hdc = cascadeResponse (temp.cascade, 1.0);
    if (std::abs (hdc.real()) > 1e-12)
    {
        if (temp.cascade.count <= 0)
            temp.append (BiquadCoeffs {});
        const double x = ((dry + c) / (1.0 - fb)) / hdc.real();
        auto& s = temp.cascade.sections[0];
        s.b0 *= x;
        s.b1 *= x;
        s.b2 *= x;
    }

    for (int i = 0; i < temp.cascade.count; ++i)
        b.append (temp.cascade.sections[(size_t) i]);
}

void appendPhaserExtended (SectionBuilder& b, const CreativeFilterSpec& spec, const CreativeDesignValues& v,
                           SeriesBoundMemory* memory) noexcept
{
    const SeriesBoundMemory held = memory != nullptr ? *memory : SeriesBoundMemory {};
    if (memory != nullptr)
        memory->clear();
    const auto freqs = spacedFrequencies (v.f0, v.repeats, spec.space, b.sampleRate);
    const double wet = v.mix / 2.0, dry = 1.0 - wet;

    // The all-pass A = (a2 + a1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) of each frequency.
    std::array<double, FrequencyList::capacity> allPassA1 {}, allPassA2 {};
    for (int i = 0; i < freqs.count; ++i)
    {
        const double w = 2.0 * pi * freqs.hz[(size_t) i] / b.sampleRate;
        const double alpha = std::sin (w) * std::sinh (std::log (2.0) / 2.0 * v.widthOct);
        allPassA1[(size_t) i] = -2.0 * std::cos (w) / (1.0 + alpha);
        allPassA2[(size_t) i] = (1.0 - alpha) / (1.0 + alpha);
    }
    const int start = b.cascade.count;
    auto appendSeries = [&] (double fb)
    {
        b.cascade.count = start;
        const double c = wet - dry * fb;
        for (int i = 0; i < freqs.count && b.freeSections() > 0; ++i)
        {
            const double a1 = allPassA1[(size_t) i], a2 = allPassA2[(size_t) i];
            // (dry + c A) / (1 - fb A).
            const double d0 = 1.0 - fb * a2;
            b.append ({ (c * a2 + dry) / d0, a1 * (c + dry) / d0, (dry * a2 + c) / d0, a1 * (1.0 - fb) / d0, (a2 - fb) / d0 });
        }
    };
    appendSeries (v.feedback);

    // Each network on its own peaks where its all-pass is +1 or -1 (a real-coefficient
    // bilinear map of the unit circle is loudest on the real axis), at
    // (1 - dry fb) / (1 - fb) or |dry - wet + dry fb| / (1 + fb). In series those peaks
    // multiply: every all-pass is +1 at DC and at the Nyquist frequency, so with positive
    // feedback all of them stack there in full (twelve networks at 97 % feedback would
    // give +212 dB at DC, their poles 5e-6 from the unit circle ringing for seconds), and
    // wide all-passes a fraction of an octave apart stack their negative-feedback peaks
    // in the middle of the band. Like the series peaks, the series as a whole boosts no
    // further than two networks on top of each other, nor than two full series peaks at
    // the band's largest gain where that is more: past that the feedback of every network
    // is taken back together to where it does (smoothly with the controls).
    const int k = b.cascade.count - start;
    const double fb = v.feedback;
    if (k < 2 || fb == 0.0)
        return;
    const double single = std::max (std::abs (1.0 - dry * fb) / (1.0 - fb), std::abs (dry - wet + dry * fb) / (1.0 + fb));
    if (! (single > 1.0))
        return;   // no network boosts, so neither does the series
    const double boundDb = std::max (seriesPeakStackLimit * largestBandGainDb, seriesPeakStackLimit * 20.0 * std::log10 (single));
    if (! (k * 20.0 * std::log10 (single) > boundDb))
        return;   // even all the peaks on top of each other stay within the bound

    if (fb > 0.0)
    {
        // With positive feedback no network rises above its DC level anywhere (its level
        // where the all-pass is -1 stays at or below 1), so the series peaks at DC with k
        // times that level. The feedback f whose k DC levels make the bound solves
        // (1 - dry f) / (1 - f) = T.
        const double T = std::pow (10.0, boundDb / (20.0 * k));
        appendSeries ((T - 1.0) / (T - dry));
        return;
    }

    // Negative feedback: the peaks lie at the networks' own frequencies, where the others
    // stand at all sorts of levels; probe the series at those and on a grid across the
    // audio band, and search for the feedback, which at 0 boosts nowhere (|dry + wet A|
    // <= 1). The probes' cosines and the bound as a power are worked out once.
    constexpr int probeCapacity = FrequencyList::capacity + 112;   // the grid: 79 probes at 192 kHz
    static_assert (probeCapacity <= seriesNotchMaxProbes);
    std::array<double, probeCapacity> probeC1 {}, probeC2 {};
    int probeCount = 0;
    auto addProbe = [&] (double f)
    {
        if (probeCount < probeCapacity)
        {
            const double w = 2.0 * pi * f / b.sampleRate;
            probeC1[(size_t) probeCount] = std::cos (w);
            probeC2[(size_t) probeCount] = std::cos (2.0 * w);
            ++probeCount;
        }
    };
    for (int i = 0; i < freqs.count; ++i)
        addProbe (freqs.hz[(size_t) i]);
    const double top = seriesPeakProbeTopShare * b.sampleRate;
    for (double f = seriesPeakProbeLowestHz; f < top; f *= seriesPeakProbeStep)
        addProbe (f);
    auto largestPower = [&] { return largestSeriesPower (b.cascade, start, probeC1.data(), probeC2.data(), probeCount); };
    const double powerBound = std::pow (10.0, boundDb / 10.0);
    if (! (largestPower() > std::pow (10.0, boundDb * seriesPeakBoundTolerance / 10.0)))
        return;

    // The search halves the span between a feedback too loud and one quiet enough. The
    // last design's feedback, where it lies in that span, is tried first: a series it
    // keeps just under the bound is the design; otherwise it narrows the span, and the
    // search ends at the first feedback that lies just under the bound.
    const double closeEnough = std::pow (10.0, -seriesNotchSearchCloseDb / 10.0) * powerBound;
    double tooLoud = fb, quietEnough = 0.0;
    const bool hinted = held.model == CreativeModel::phaserExtended && held.scale > fb && held.scale < 0.0;
    bool found = false;
    if (hinted)
    {
        appendSeries (held.scale);
        const double power = largestPower();
        (power > powerBound ? tooLoud : quietEnough) = held.scale;
        found = ! (power > powerBound) && power > closeEnough;
    }
    for (int i = 0; i < phaserFeedbackSearchSteps && ! found; ++i)
    {
        const double f = 0.5 * (tooLoud + quietEnough);
        appendSeries (f);
        const double power = largestPower();
        (power > powerBound ? tooLoud : quietEnough) = f;
        found = hinted && ! (power > powerBound) && power > closeEnough;
    }
    if (! found)
        appendSeries (quietEnough);
    if (memory != nullptr)
    {
        memory->model = CreativeModel::phaserExtended;
        memory->scale = quietEnough;
    }
}

int designPhaserBranches (const CreativeFilterSpec& specIn, double sampleRate, double frequencyHz, double q,
                          PhaserBranches& out) noexcept
{
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (frequencyHz) || ! std::isfinite (q))
        return 0;

    const CreativeFilterSpec spec = sanitisedCreativeSpec (specIn);
    const auto v = creativeDesignValues (spec, sampleRate, frequencyHz, q);
    const auto freqs = spacedFrequencies (v.f0, v.repeats, spec.space, sampleRate);

    int k = 0;
    for (int i = 0; i < freqs.count && k < maxPhaserBranches; ++i)
    {
        const double F = freqs.hz[(size_t) i];
        const double lo = F * std::pow (2.0, -v.widthOct / 2.0), hi = F * std::pow (2.0, v.widthOct / 2.0);
        SectionBuilder b (sampleRate, maxBranchSections);
        if (spec.model == CreativeModel::phaserBandPassResonant)
        {
            const int n = std::min (std::max (nearestInt (v.slope / 6.0), 1), maxBranchSections);
            PoleList poles = butterworthPoles (n);
            if (n >= 2)
                boostResonance (poles, v.qFactor);
            appendBandPassStop (b, false, lo, hi, poles);
        }
        else
        {
            const int n = std::min (std::max (2 * nearestInt (v.slope / 12.0), 2), maxBranchSections);
            appendBandPassStop (b, false, lo, hi, chebyshevPoles (n, v.rippleDb));
        }
        BiquadCascade branch = b.result();
        if (! isCascadeStable (branch))
            branch.reset();
        out[(size_t) k++] = BranchCascade (branch);   // the builder held it to maxBranchSections
    }
    return k;
}

BiquadCascade designCombFilter (const CreativeFilterSpec& specIn, double gainDb, double q) noexcept
{
    BiquadCascade flat;
    if (! std::isfinite (gainDb) || ! std::isfinite (q))
        return flat;

    const CreativeFilterSpec spec = sanitisedCreativeSpec (specIn);
    SectionBuilder b (combDesignRate, maxCombPrototypeSections);
    const auto v = creativeDesignValues (spec, combDesignRate, 1000.0, q);

    // A share of the design rate's half band, which the runtime maps onto one comb period.
    const double fc = std::min (23280.0, std::max (50.0, 24000.0 * std::min (0.98, std::max (0.02, spec.width / 100.0))));
    const double sC = std::min (36.0, v.slope);
    const int nButter = std::min (std::max (nearestInt (sC / 6.0), 1), maxCombPrototypeSections);
    const int nCheby = std::min (std::max (2 * nearestInt (sC / 12.0), 2), maxCombPrototypeSections);

    auto butterworth = [&]
    {
        PoleList p = butterworthPoles (nButter);
        if (nButter >= 2)
            boostResonance (p, v.qFactor);
        return p;
    };

    using namespace CreativeModel;
    switch ((int) spec.model)
    {
        case combNotchResonant:
            appendLowHighPass (b, true, fc, butterworth());
            break;
        case combBandPassResonant:
            appendLowHighPass (b, false, fc, butterworth());
            break;
        case combNotchMultiResonant:
            appendLowHighPass (b, true, fc, chebyshevPoles (nCheby, v.rippleDb));
            break;
        case combBandPassMultiResonant:
            appendLowHighPass (b, false, fc, chebyshevPoles (nCheby, v.rippleDb));
            break;
        case combTiltResonant:
            appendButterworthShelf (b, false, fc, gainDb, std::min (nearestInt (sC / 6.0), 6), v.poleFactor, v.zeroFactor);
            break;
        case combTiltEq:
            appendFreeSlopeShelf (b, false, fc, gainDb, v.slope);
            break;
        default:
            break;
    }

    return stableResult (b);
}

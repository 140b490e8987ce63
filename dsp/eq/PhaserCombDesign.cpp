#include "dsp/eq/PhaserCombDesign.h"

#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativePrototypes.h"
#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

using designconst::pi;

namespace
{
    using Complex = std::complex<double>;

    // The series peaks' bound: the largest level of the whole series as a multiple of the
    // band's gain (two full peaks), and where that level is probed.
    constexpr double seriesPeakStackLimit = 2.0;
    constexpr double seriesPeakBoundTolerance = 1.01;
    constexpr double seriesPeakProbeLowestHz = 10.0;
    constexpr double seriesPeakProbeTopShare = 0.47;
    const double seriesPeakProbeStep = std::pow (2.0, 1.0 / 6.0);   // six a octave
    // How many of the probe grid's loudest local maxima are refined, and the golden-section
    // steps of each (the span a grid step either side shrinks to 0.1 % of an octave).
    constexpr int seriesPeakRefinedMaxima = 4;
    constexpr int seriesPeakRefineSteps = 12;
    // The series peaks' searches end once the series lies this close under its bound (so
    // that neighbouring settings end at neighbouring levels), after at most this many
    // designs past the remembered one.
    constexpr double seriesPeakSearchCloseDb = 0.02;
    constexpr int seriesPeakSearchSteps = 12;
    // The steps from a resonant series' full share down to none before its search.
    constexpr int seriesPeakShareSteps = 8;
    // The least shelf level of a resonant peak taken back: a shelf of less is not built.
    constexpr double seriesPeakLeastShelfDb = 1e-3;

    // The series notches' bound: how far past it a series may go before its resonances
    // are taken back, and how many designs the search for the resonance may try.
    constexpr double seriesNotchBoundToleranceDb = 0.1;
    constexpr int seriesNotchSearchSteps = 8;
    // The search stops once a series lies this close under the bound.
    constexpr double seriesNotchSearchCloseDb = 0.5;
    // Ten probes at each notch's edges, and the grid across the audio band (some 90 at
    // 384 kHz) with the last few hundred hertz under the Nyquist frequency.
    constexpr int seriesNotchMaxProbes = 10 * FrequencyList::capacity + 128;
    // A wide notch's upper edge may lie past the top repeat, up to the Nyquist frequency.
    constexpr double seriesNotchProbeTopShare = 0.4995;

    /** The largest and the smallest power response of a series at its probes. */
    struct PowerRange
    {
        double largest = 0.0, smallest = std::numeric_limits<double>::infinity();
    };

    /** The largest finite power response of sections from.. of a cascade at probes given
        as cos w and cos 2w (at most seriesNotchMaxProbes), 0 with none, and the smallest
        one above 0 (infinity with none). Each section's power is
        (n0 + n1 cos w + n2 cos 2w) / (d0 + d1 cos w + d2 cos 2w); four sections'
        numerators and denominators are multiplied before one division, section group by
        group across every probe, which the compiler takes a few probes at once (without
        fused multiply-adds in either version, so both give the same bits). The body is laid
        into each version below. */
    inline __attribute__ ((always_inline)) PowerRange
    seriesPowerRangeIn (const BiquadCascade& cascade, int from, const double* c1, const double* c2, int probeCount) noexcept
    {
        constexpr int group = 4;
        constexpr int padded = BiquadCascade::maxSections + group;
        std::array<double, padded> n0 {}, n1 {}, n2 {}, d0 {}, d1 {}, d2 {};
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
            n0[(size_t) m] = d0[(size_t) m] = 1.0;

        const int count = std::min (std::max (probeCount, 0), seriesNotchMaxProbes);
        std::array<double, seriesNotchMaxProbes> power;
        std::fill (power.begin(), power.begin() + count, 1.0);
        for (int i = 0; i < m; i += group)
        {
            const auto u = (size_t) i;
            for (int j = 0; j < count; ++j)
            {
                const double x = c1[j], y = c2[j];
                const double num = (n0[u] + n1[u] * x + n2[u] * y) * (n0[u + 1] + n1[u + 1] * x + n2[u + 1] * y)
                                   * (n0[u + 2] + n1[u + 2] * x + n2[u + 2] * y) * (n0[u + 3] + n1[u + 3] * x + n2[u + 3] * y);
                const double den = (d0[u] + d1[u] * x + d2[u] * y) * (d0[u + 1] + d1[u + 1] * x + d2[u + 1] * y)
                                   * (d0[u + 2] + d1[u + 2] * x + d2[u + 2] * y) * (d0[u + 3] + d1[u + 3] * x + d2[u + 3] * y);
                power[(size_t) j] *= num / den;
            }
        }
        PowerRange range;
        for (int j = 0; j < count; ++j)
        {
            const double x = power[(size_t) j];
            if (std::isfinite (x))
            {
                range.largest = std::max (range.largest, x);
                if (x > 0.0)
                    range.smallest = std::min (range.smallest, x);
            }
        }
        return range;
    }

    // The wide version is chosen at run time, as the other wide kernels are (a resolver run
    // by the loader, as target clones use, runs before a sanitizer's runtime is up).
    __attribute__ ((target ("avx2"))) PowerRange seriesPowerRangeWide (const BiquadCascade& cascade, int from, const double* c1,
                                                                       const double* c2, int probeCount) noexcept
    {
        return seriesPowerRangeIn (cascade, from, c1, c2, probeCount);
    }

    PowerRange seriesPowerRangePlain (const BiquadCascade& cascade, int from, const double* c1, const double* c2,
                                      int probeCount) noexcept
    {
        return seriesPowerRangeIn (cascade, from, c1, c2, probeCount);
    }

    PowerRange seriesPowerRange (const BiquadCascade& cascade, int from, const double* c1, const double* c2,
                                 int probeCount) noexcept
    {
        static const bool wide = __builtin_cpu_supports ("avx2") != 0;
        return wide ? seriesPowerRangeWide (cascade, from, c1, c2, probeCount)
                    : seriesPowerRangePlain (cascade, from, c1, c2, probeCount);
    }

    double largestSeriesPower (const BiquadCascade& cascade, int from, const double* c1, const double* c2,
                               int probeCount) noexcept
    {
        return seriesPowerRange (cascade, from, c1, c2, probeCount).largest;
    }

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

        int lastMoved = 0;   // -1 the low end, +1 the high end
        bool holdsLow = false;
        for (int step = 0; step < seriesNotchSearchSteps; ++step)
        {
            double x = high - highExcess * (high - low) / (highExcess - lowExcess);
            if (! (x > low && x < high))
                x = 0.5 * (low + high);
            design (x);
            const double e = excess();
            if (e > toleranceDb)
            {
                high = x;
                highExcess = e;
                if (lastMoved > 0)
                    lowExcess *= 0.5;
                lastMoved = 1;
                holdsLow = false;
            }
            else
            {
                low = x;
                lowExcess = e;
                if (lastMoved < 0)
                    highExcess *= 0.5;
                lastMoved = -1;
                holdsLow = true;
                if (e > -seriesNotchSearchCloseDb)
                    break;
            }
        }
        if (! holdsLow)
            design (low);
        return { low, true };
    }

    /** The search of the series peaks for where their level meets the bound: x between
        low, whose design lies lowExcess (0 or less) under it, and high, whose design lies
        highExcess over it (infinite for a design that is not usable). The remembered x,
        where it lies between the ends, is tried first. A false position search (its stale
        end's excess halved, so that both ends move) runs until a design lies within
        seriesPeakSearchCloseDb under the bound; the builder is left holding the design at
        the x returned, the largest tried that holds. The excess is taken to the bound
        itself, not to a band under it, so that the x found moves on with the settings. */
    template<typename Design, typename Excess>
    double searchSeriesPeakBound (double low, double lowExcess, double high, double highExcess, double remembered,
                                  Design&& design, Excess&& excess) noexcept
    {
        bool holdsLow = false;
        if (remembered > low && remembered < high)
        {
            design (remembered);
            const double e = excess();
            if (e > 0.0)
            {
                high = remembered;
                highExcess = e;
            }
            else
            {
                low = remembered;
                lowExcess = e;
                holdsLow = true;
                if (e > -seriesPeakSearchCloseDb)
                    return low;
            }
        }
        int lastMoved = 0;   // -1 the low end, +1 the high end
        for (int step = 0; step < seriesPeakSearchSteps; ++step)
        {
            double x = high - highExcess * (high - low) / (highExcess - lowExcess);
            if (! (x > low && x < high))
                x = 0.5 * (low + high);
            design (x);
            const double e = excess();
            if (e > 0.0)
            {
                high = x;
                highExcess = e;
                if (lastMoved > 0)
                    lowExcess *= 0.5;
                lastMoved = 1;
                holdsLow = false;
            }
            else
            {
                low = x;
                lowExcess = e;
                if (lastMoved < 0)
                    highExcess *= 0.5;
                lastMoved = -1;
                holdsLow = true;
                if (e > -seriesPeakSearchCloseDb)
                    break;
            }
        }
        if (! holdsLow)
            design (low);
        return low;
    }

    /** True when sections from.. of a cascade are finite with poles inside the unit circle. */
    bool sectionsUsable (const BiquadCascade& c, int from) noexcept
    {
        for (int i = std::max (from, 0); i < c.count; ++i)
        {
            const auto& q = c.sections[(size_t) i];
            if (! std::isfinite (q.b0) || ! std::isfinite (q.b1) || ! std::isfinite (q.b2) || ! std::isfinite (q.a1)
                || ! std::isfinite (q.a2) || ! (std::abs (q.a2) < 1.0) || ! (std::abs (q.a1) < 1.0 + q.a2))
                return false;
        }
        return true;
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

void appendSeriesPeaks (SectionBuilder& b, int model, const CreativeFilterSpec& spec, const CreativeDesignValues& v,
                        double gainDb, SeriesBoundMemory* memory) noexcept
{
    const auto freqs = spacedFrequencies (v.f0, v.repeats, spec.space, b.sampleRate);
    const int k = std::max (1, freqs.count);
    const int per2 = std::max (2, BiquadCascade::maxSections / k);
    const double cap = 6.0 * (per2 / 2);
    const bool resonant = model == CreativeModel::phaserTiltResonant;
    const double slope = (resonant || v.slope >= 6.0) ? std::min (v.slope, cap) : v.slope;

    // Each peak is matched to gainDb at its own centre; neighbours add where they overlap,
    // but the series as a whole should boost or cut no further than two full peaks on top
    // of each other. Sixteen wide peaks a fraction of an octave apart would otherwise stack
    // to some +400 dB at a band gain of +25 dB, and eight resonant ones some +280 dB. Where
    // the sum goes beyond that the series is taken back to the bound, along a path that
    // moves on smoothly with the controls, so that a glide through the bound redesigns
    // without a step.
    const int start = b.cascade.count;
    // Each peak's search for its shelves starts where the last design's search of it
    // ended, in the design at the band's gain (0) or in the one scaled back once (1); a
    // design index below 0 starts them afresh.
    if (memory != nullptr && memory->model != model)
    {
        memory->shelfRatios.fill (0.0);
        memory->scale = 0.0;
        memory->model = model;
    }
    // The series at the band's gain or scaled back once, each peak's shelf search starting
    // from ratios (where one of each peak is kept, or none: afresh) and left there.
    auto appendSeriesFrom = [&] (double peakGainDb, double* ratios)
    {
        b.cascade.count = start;
        for (int i = 0; i < freqs.count; ++i)
        {
            double* ratio = ratios != nullptr ? ratios + i : nullptr;
            const int before = b.cascade.count;
            appendShelfPairPeak (b, freqs.hz[(size_t) i], peakGainDb, v.widthOct, resonant, slope, v.zeroFactor, v.poleFactor,
                                 ratio);
            // A resonant peak's shelf search started from the last design's ratio can run
            // its shelves' level down to nothing where one started afresh finds the peak:
            // such a peak is searched again afresh, so that the memory never empties it.
            if (ratio != nullptr && *ratio > 0.0 && b.cascade.count == before)
            {
                *ratio = 0.0;
                appendShelfPairPeak (b, freqs.hz[(size_t) i], peakGainDb, v.widthOct, resonant, slope, v.zeroFactor, v.poleFactor,
                                     ratio);
            }
        }
    };
    std::array<double, FrequencyList::capacity> fullRatios {};
    double* const ratiosAtGain = memory != nullptr ? memory->shelfRatios.data() : fullRatios.data();
    double* const ratiosScaled = memory != nullptr ? memory->shelfRatios.data() + FrequencyList::capacity : nullptr;
    // A resonant series taken back keeps each peak's shelves at the level the design at
    // the band's gain found for them (no search: a peak whose resonances are partly taken
    // back may not reach its gain at all, and its search then ends at one end of its range
    // or the other from one setting to the next), with a share r of their resonances (each
    // factor to the power r: 1 keeps them, 0 leaves plain shelves) and a share x of that
    // level. Both move the series on smoothly.
    auto appendTakenBack = [&] (double x, double r)
    {
        b.cascade.count = start;
        const double zeroFactor = r >= 1.0 ? v.zeroFactor : std::pow (v.zeroFactor, r);
        const double poleFactor = r >= 1.0 ? v.poleFactor : std::pow (v.poleFactor, r);
        for (int i = 0; i < freqs.count; ++i)
        {
            // Each peak's shelves as appendShelfPairPeak builds them: half the free sections each.
            const int h = b.freeSections() / 2;
            // A peak whose search ran its shelves' level down to next to nothing (one that
            // only rings) keeps the least level at which its shelves are still built.
            const double found = fullRatios[(size_t) i] * gainDb;
            const double level
                = x * (std::abs (found) < seriesPeakLeastShelfDb ? std::copysign (seriesPeakLeastShelfDb, gainDb) : found);
            if (h == 0 || ! std::isfinite (level))
                continue;
            const double F = freqs.hz[(size_t) i];
            const int peakOrder = nearestInt (std::min (12.0 * h, slope) / 6.0);
            SectionBuilder pair (b.sampleRate, h);
            appendButterworthShelf (pair, true, F * std::pow (2.0, -v.widthOct / 2.0), level, peakOrder, poleFactor, zeroFactor);
            pair.limit = std::min (h + pair.cascade.count, BiquadCascade::maxSections);
            appendButterworthShelf (pair, true, F * std::pow (2.0, v.widthOct / 2.0), -level, peakOrder, poleFactor, zeroFactor);
            for (int n = 0; n < pair.cascade.count; ++n)
                b.append (pair.cascade.sections[(size_t) n]);
        }
    };
    // The largest level of the series, boost or cut, at its centres and on a grid across
    // the audio band (a resonant peak's largest level can lie far out on its skirt). A
    // narrow resonance between two grid probes shows on the grid only as a raised probe,
    // so the grid's few loudest local maxima are each refined by a golden-section search
    // on the level across the probe's neighbourhood. The probes' cosines are made once.
    struct GridProbes
    {
        std::array<double, seriesNotchMaxProbes> c1 {}, c2 {}, hz {};
        int count = 0, centres = 0;
    };
    GridProbes probes;
    auto addProbe = [&] (double f)
    {
        if (probes.count >= seriesNotchMaxProbes)
            return;
        const double c = std::cos (2.0 * pi * f / b.sampleRate);
        probes.c1[(size_t) probes.count] = c;
        probes.c2[(size_t) probes.count] = 2.0 * c * c - 1.0;
        probes.hz[(size_t) probes.count] = f;
        ++probes.count;
    };
    for (int i = 0; i < freqs.count; ++i)
        addProbe (freqs.hz[(size_t) i]);
    probes.centres = probes.count;
    const double top = seriesPeakProbeTopShare * b.sampleRate;
    for (double f = seriesPeakProbeLowestHz; f < top; f *= seriesPeakProbeStep)
        addProbe (f);
    auto levelDbOf = [] (double power) { return power > 0.0 ? std::abs (10.0 * std::log10 (power)) : 0.0; };
    auto levelDbAt = [&] (double f)
    {
        // Held to where the grid runs: refinements about its end probes reach past it.
        const double c = std::cos (2.0 * pi * std::clamp (f, seriesPeakProbeLowestHz, top) / b.sampleRate),
                     c2 = 2.0 * c * c - 1.0;
        const double power = largestSeriesPower (b.cascade, start, &c, &c2, 1);
        return levelDbOf (power);
    };
    const int fixedProbes = probes.count;
    // A resonance stands at the angle of its poles (a boost) or of its zeros (a cut), so
    // each design is probed there too: a pair 1 + c1 z^-1 + c2 z^-2 with complex roots
    // has them at cos w = -c1 / (2 sqrt c2).
    auto addRootProbe = [&] (double c1, double c2)
    {
        if (! (c2 > 0.0) || ! (c1 * c1 < 4.0 * c2) || probes.count >= seriesNotchMaxProbes)
            return;
        const double c = std::clamp (-c1 / (2.0 * std::sqrt (c2)), -1.0, 1.0);
        const double f = std::acos (c) * b.sampleRate / (2.0 * pi);
        if (! (f >= seriesPeakProbeLowestHz && f <= top))
            return;   // the series is measured where the grid runs
        probes.c1[(size_t) probes.count] = c;
        probes.c2[(size_t) probes.count] = 2.0 * c * c - 1.0;
        probes.hz[(size_t) probes.count] = f;
        ++probes.count;
    };
    auto largestLevelDb = [&]
    {
        probes.count = fixedProbes;
        for (int i = start; i < b.cascade.count; ++i)
        {
            const auto& q = b.cascade.sections[(size_t) i];
            addRootProbe (q.a1, q.a2);
            if (q.b0 != 0.0)
                addRootProbe (q.b1 / q.b0, q.b2 / q.b0);
        }
        const auto range = seriesPowerRange (b.cascade, start, probes.c1.data(), probes.c2.data(), probes.count);
        double largest = 0.0;
        if (range.largest > 0.0)
            largest = std::max (largest, std::abs (10.0 * std::log10 (range.largest)));
        if (std::isfinite (range.smallest))
            largest = std::max (largest, std::abs (10.0 * std::log10 (range.smallest)));

        // The grid's levels, and its loudest local maxima (grid probes run up in frequency).
        std::array<double, seriesNotchMaxProbes> level {};
        for (int j = probes.centres; j < fixedProbes; ++j)
            level[(size_t) j] = levelDbAt (probes.hz[(size_t) j]);
        std::array<int, seriesPeakRefinedMaxima> maxima {};
        maxima.fill (-1);
        for (int j = probes.centres; j < fixedProbes; ++j)
        {
            const double x = level[(size_t) j];
            const bool aboveLower = j == probes.centres || x >= level[(size_t) (j - 1)];
            const bool aboveUpper = j == fixedProbes - 1 || x >= level[(size_t) (j + 1)];
            if (! (aboveLower && aboveUpper))
                continue;
            for (int m = 0; m < seriesPeakRefinedMaxima; ++m)
            {
                const int held = maxima[(size_t) m];
                if (held < 0 || x > level[(size_t) held])
                {
                    for (int n = seriesPeakRefinedMaxima - 1; n > m; --n)
                        maxima[(size_t) n] = maxima[(size_t) (n - 1)];
                    maxima[(size_t) m] = j;
                    break;
                }
            }
        }
        // Golden section on the level over the logarithm of frequency, a grid step either
        // side of each maximum: the span shrinks to 0.618^steps of its width.
        const double goldenShare = 0.5 * (std::sqrt (5.0) - 1.0);
        const double stepLog = std::log (seriesPeakProbeStep);
        for (int j : maxima)
        {
            if (j < 0)
                continue;
            const double centreLog = std::log (probes.hz[(size_t) j]);
            double lo = centreLog - stepLog, hi = centreLog + stepLog;
            double x1 = hi - goldenShare * (hi - lo), x2 = lo + goldenShare * (hi - lo);
            double l1 = levelDbAt (std::exp (x1)), l2 = levelDbAt (std::exp (x2));
            largest = std::max ({ largest, l1, l2 });
            for (int step = 0; step < seriesPeakRefineSteps; ++step)
            {
                if (l1 >= l2)
                {
                    hi = x2;
                    x2 = x1;
                    l2 = l1;
                    x1 = hi - goldenShare * (hi - lo);
                    l1 = levelDbAt (std::exp (x1));
                    largest = std::max (largest, l1);
                }
                else
                {
                    lo = x1;
                    x1 = x2;
                    l1 = l2;
                    x2 = lo + goldenShare * (hi - lo);
                    l2 = levelDbAt (std::exp (x2));
                    largest = std::max (largest, l2);
                }
            }
        }
        return largest;
    };

    appendSeriesFrom (gainDb, ratiosAtGain);
    if (freqs.count < 2 || gainDb == 0.0)
        return;
    for (int i = 0; i < freqs.count; ++i)
        fullRatios[(size_t) i] = ratiosAtGain[i];
    // A design that is not usable (a resonant peak's shelves past their stability) is
    // over any bound.
    auto excessOver = [&] (double boundDb)
    { return sectionsUsable (b.cascade, start) ? largestLevelDb() - boundDb : std::numeric_limits<double>::infinity(); };
    const double largest = excessOver (0.0);
    double bound = seriesPeakStackLimit * std::abs (gainDb);
    if (! (largest > bound * seriesPeakBoundTolerance))
        return;
    // A resonant peak whose zeros' and poles' quality differ rings on its edges at a
    // level of its own, which does not fall with its gain (one alone at +0.5 dB can stand
    // at +30 dB): a full peak is then louder than its gain, and two of them on top of each
    // other are the bound. What one peak reaches is measured as the notches' is: the
    // lowest, middle and highest alone, in the series' place (the series built at the
    // band's gain is kept aside meanwhile, so that it is handed on as built).
    // (A first-order shelf has no pole pair to raise.)
    const bool hasResonance = resonant && (v.zeroFactor > 1.0 || v.poleFactor > 1.0) && nearestInt (slope / 6.0) >= 2;
    if (hasResonance)
    {
        BiquadCascade series = b.cascade;
        double singleDb = std::abs (gainDb);
        const int last = freqs.count - 1;
        for (int i : { 0, last / 2, last })
        {
            b.cascade.count = start;
            appendShelfPairPeak (b, freqs.hz[(size_t) i], gainDb, v.widthOct, resonant, slope, v.zeroFactor, v.poleFactor);
            const double alone = excessOver (0.0);
            if (std::isfinite (alone))
                singleDb = std::max (singleDb, alone);
        }
        b.cascade = series;
        bound = seriesPeakStackLimit * singleDb;
        if (! (largest > bound * seriesPeakBoundTolerance))
            return;
    }
    // Past its bound (with its tolerance) the series is taken back to it, each search
    // meeting the bound itself where the design before it left off (a series just past it
    // is taken back just as far), so that nowhere along the settings does the design step.
    const double target = bound * seriesPeakBoundTolerance;
    const SeriesBoundMemory held = memory != nullptr ? *memory : SeriesBoundMemory {};
    if (memory != nullptr)
        memory->scale = 0.0;
    if (hasResonance)
    {
        // The resonances and the level together, by one share of both: their ringing
        // stacks where the peaks overlap whatever their gain, plain peaks may stack louder
        // than resonant ones, and a flat series (no share) always holds. The series'
        // level need not fall with the share all the way, so the share is stepped down
        // from the full series to the first that holds, and the bound searched between
        // that and the step before: the search so ends on the crossing nearest the full
        // series, which moves on with the settings, and meets the full series where that
        // comes within the bound. The memory's share is not used: it may lie on another
        // crossing.
        appendTakenBack (1.0, 1.0);
        double over = 1.0, overExcess = std::max (excessOver (target), seriesPeakSearchCloseDb);
        double holds = 0.0, holdsExcess = -target;
        for (int step = 1; step < seriesPeakShareSteps; ++step)
        {
            const double x = 1.0 - (double) step / seriesPeakShareSteps;
            appendTakenBack (x, x);
            const double e = excessOver (target);
            if (! (e > 0.0))
            {
                holds = x;
                holdsExcess = e;
                break;
            }
            over = x;
            overExcess = e;
        }
        searchSeriesPeakBound (
            holds, holdsExcess, over, overExcess, 0.0, [&] (double x) { appendTakenBack (x, x); },
            [&] { return excessOver (target); });
        return;
    }
    // Plain peaks' largest level is about in proportion to their gain, so one rescale by
    // the excess mostly meets the bound. Where it does not, a search on the peaks' gain
    // takes the series back between no gain at all (a flat series) and that rescale, its
    // designs starting each peak's shelf search afresh, so that a scale gives the same
    // design whenever it is tried.
    const double rescaled = std::isfinite (largest) ? bound / largest : 0.0;
    appendSeriesFrom (gainDb * rescaled, ratiosScaled);
    const double rescaledExcess = excessOver (target);
    if (! (rescaledExcess > 0.0))
        return;
    const double scale = searchSeriesPeakBound (
        0.0, -target, rescaled, rescaledExcess, held.scale, [&] (double x) { appendSeriesFrom (gainDb * x, nullptr); },
        [&] { return excessOver (target); });
    if (memory != nullptr)
        memory->scale = scale;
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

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
    // How many of the probe grid's loudest local maxima are refined, and the golden-section
    // steps of each (the span a grid step either side shrinks to 0.1 % of an octave).
    constexpr int seriesPeakRefinedMaxima = 4;
    constexpr int seriesPeakRefineSteps = 12;
    // The series peaks' searches end once the series lies this close under its bound (so
    // that neighbouring settings end at neighbouring levels), after at most this many
    // designs past the remembered one.
    constexpr double seriesPeakSearchCloseDb = 0.02;
    constexpr int seriesPeakSearchSteps = 12;
    // Two probes' powers folded onto boosts closer than this share are ordered by their
    // levels in dB themselves: far wider than the logarithm's rounding.
    constexpr double seriesPeakFoldTie = 1.0 + 1e-9;
    // How far a refinement's span is widened (in log frequency) and how far under the
    // level it is to hold its bound must lie (as a share of power) for the span to show
    // that the series holds it: far wider than the bound's rounding.
    constexpr double seriesPeakSpanMargin = 1e-6;
    // How near (in cos w) a root must lie to either end of the probe grid for its frequency
    // to be worked out to tell which side it lies on: far more than that frequency's error.
    constexpr double seriesPeakRootCosMargin = 1e-9;
    // The steps from a resonant series' full share down to none before its search.
    constexpr int seriesPeakShareSteps = 8;
    // The least shelf level of a resonant peak taken back: a shelf of less is not built.
    constexpr double seriesPeakLeastShelfDb = 1e-3;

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
        return seriesbound::falsePositionSearch (low, lowExcess, high, highExcess, holdsLow, seriesPeakSearchSteps, 0.0,
                                                 seriesPeakSearchCloseDb, design, excess);
    }

    /** A probe count rounded up to whole vectors of the power kernel. */
    constexpr int roundUpToVector (int count) noexcept
    {
        return (count + seriesPowerProbeVector - 1) / seriesPowerProbeVector * seriesPowerProbeVector;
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
        std::array<double, seriesNotchMaxProbes> c1, c2, hz;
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
    // A probe's level in dB, boost or cut (0 where its power is not finite or not above 0).
    auto levelDbOf
        = [] (double power) { return std::isfinite (power) && power > 0.0 ? std::abs (10.0 * std::log10 (power)) : 0.0; };
    // Probes are ordered by level without a logarithm each: by their power folded onto
    // boosts (the power or its inverse, whichever is larger; 1 for a level of 0), and by
    // the levels themselves where two folds lie within seriesPeakFoldTie of each other, so
    // that the order is the levels' own.
    auto foldOf = [] (double power) { return std::isfinite (power) && power > 0.0 ? std::max (power, 1.0 / power) : 1.0; };
    auto levelAtLeast = [&] (double foldA, double powerA, double foldB, double powerB)
    {
        if (foldA > foldB * seriesPeakFoldTie)
            return true;
        if (foldB > foldA * seriesPeakFoldTie)
            return false;
        return levelDbOf (powerA) >= levelDbOf (powerB);
    };
    const int fixedProbes = probes.count;
    // A resonance stands at the angle of its poles (a boost) or of its zeros (a cut), so
    // each design is probed there too: a pair 1 + c1 z^-1 + c2 z^-2 with complex roots
    // has them at cos w = -c1 / (2 sqrt c2).
    // Whether a root lies where the grid runs is told from its cosine, the frequency worked
    // out only for one within a hair of either end of the grid.
    const double cosLowest = std::cos (2.0 * pi * seriesPeakProbeLowestHz / b.sampleRate);
    const double cosTop = std::cos (2.0 * pi * top / b.sampleRate);
    auto addRootProbe = [&] (double c1, double c2)
    {
        if (! (c2 > 0.0) || ! (c1 * c1 < 4.0 * c2) || probes.count >= seriesNotchMaxProbes)
            return;
        const double c = std::clamp (-c1 / (2.0 * std::sqrt (c2)), -1.0, 1.0);
        if (! (c < cosLowest - seriesPeakRootCosMargin && c > cosTop + seriesPeakRootCosMargin))
        {
            if (c > cosLowest + seriesPeakRootCosMargin || c < cosTop - seriesPeakRootCosMargin)
                return;   // the series is measured where the grid runs
            const double f = std::acos (c) * b.sampleRate / (2.0 * pi);
            if (! (f >= seriesPeakProbeLowestHz && f <= top))
                return;
        }
        probes.c1[(size_t) probes.count] = c;
        probes.c2[(size_t) probes.count] = 2.0 * c * c - 1.0;
        ++probes.count;
    };
    // holdDb (0 or more): the caller asks only whether the series holds that level; where
    // the probes and their refinements' brackets show that it does (see below), the
    // largest level at the probes is handed back without the refinements.
    auto largestLevelDb = [&] (double holdDb)
    {
        probes.count = fixedProbes;
        for (int i = start; i < b.cascade.count; ++i)
        {
            const auto& q = b.cascade.sections[(size_t) i];
            // (A first-order section has no root pair.)
            if (q.a2 != 0.0)
                addRootProbe (q.a1, q.a2);
            if (q.b0 != 0.0 && q.b2 != 0.0)
                addRootProbe (q.b1 / q.b0, q.b2 / q.b0);
        }
        // Every probe's power in one pass: the grid's levels come from it too. The kernel
        // takes probes a vector at a time, so the last probe is repeated to fill its last
        // vector (a probe measured twice changes neither end of the range).
        SeriesPowerSections sections;
        sections.prepare (b.cascade, start);
        const int measured = probes.count > 0 ? std::min (roundUpToVector (probes.count), seriesNotchMaxProbes) : 0;
        for (int j = probes.count; j < measured; ++j)
        {
            probes.c1[(size_t) j] = probes.c1[(size_t) (probes.count - 1)];
            probes.c2[(size_t) j] = probes.c2[(size_t) (probes.count - 1)];
        }
        std::array<double, seriesNotchMaxProbes> power;
        seriesPowers (sections, probes.c1.data(), probes.c2.data(), measured, power.data());
        const auto range = powerRangeOf (power.data(), measured);
        double largest = 0.0;
        if (range.largest > 0.0)
            largest = std::max (largest, std::abs (10.0 * std::log10 (range.largest)));
        if (std::isfinite (range.smallest))
            largest = std::max (largest, std::abs (10.0 * std::log10 (range.smallest)));

        // The grid's loudest local maxima (grid probes run up in frequency).
        std::array<double, seriesNotchMaxProbes> fold;
        for (int j = probes.centres; j < fixedProbes; ++j)
            fold[(size_t) j] = foldOf (power[(size_t) j]);
        auto gridAtLeast = [&] (int j, int n)
        { return levelAtLeast (fold[(size_t) j], power[(size_t) j], fold[(size_t) n], power[(size_t) n]); };
        std::array<int, seriesPeakRefinedMaxima> maxima {};
        maxima.fill (-1);
        for (int j = probes.centres; j < fixedProbes; ++j)
        {
            const bool aboveLower = j == probes.centres || gridAtLeast (j, j - 1);
            const bool aboveUpper = j == fixedProbes - 1 || gridAtLeast (j, j + 1);
            if (! (aboveLower && aboveUpper))
                continue;
            for (int m = 0; m < seriesPeakRefinedMaxima; ++m)
            {
                const int held = maxima[(size_t) m];
                if (held < 0 || ! gridAtLeast (held, j))
                {
                    for (int n = seriesPeakRefinedMaxima - 1; n > m; --n)
                        maxima[(size_t) n] = maxima[(size_t) (n - 1)];
                    maxima[(size_t) m] = j;
                    break;
                }
            }
        }
        // Golden section on the level over the logarithm of frequency, a grid step either
        // side of each maximum: the span shrinks to 0.618^steps of its width. The maxima's
        // searches run side by side, each step's probes of all of them measured in one pass.
        const double goldenShare = 0.5 * (std::sqrt (5.0) - 1.0);
        const double stepLog = std::log (seriesPeakProbeStep);
        struct Golden
        {
            double lo = 0.0, hi = 0.0, x1 = 0.0, x2 = 0.0;
            double fold1 = 1.0, power1 = 1.0, fold2 = 1.0, power2 = 1.0;   // at x1 and x2
            // The last step kept the lower part (a new x1).
            bool narrowedDown = false;
        };
        std::array<Golden, seriesPeakRefinedMaxima> golden {};
        int searches = 0;
        for (int j : maxima)
        {
            if (j < 0)
                continue;
            auto& g = golden[(size_t) searches++];
            const double centreLog = std::log (probes.hz[(size_t) j]);
            g.lo = centreLog - stepLog;
            g.hi = centreLog + stepLog;
            g.x1 = g.hi - goldenShare * (g.hi - g.lo);
            g.x2 = g.lo + goldenShare * (g.hi - g.lo);
        }
        // A section's power is N (c) / D (c), c = cos w, with N and D quadratics in c (a
        // first-order section's linear): across a refinement's span it lies between its
        // powers at the span's ends and where its slope N'D - ND' (a quadratic: the cubes
        // cancel) is 0 inside the span, and the series' between the products of those
        // largest and of those smallest. Where the products stay within holdDb (with a
        // margin far wider than their rounding) and the probes do, every refinement
        // would, and the series holds holdDb as the refinements would show.
        auto spansHold = [&]
        {
            if (! (largest <= holdDb))
                return false;
            const double limit = std::pow (10.0, holdDb / 10.0) / (1.0 + seriesPeakSpanMargin);
            for (int m = 0; m < searches; ++m)
            {
                const auto& g = golden[(size_t) m];
                // The span's ends in c (cos w falls as the frequency rises).
                const double cLow = std::cos (
                    2.0 * pi * std::clamp (std::exp (g.hi + seriesPeakSpanMargin), seriesPeakProbeLowestHz, top) / b.sampleRate);
                const double cHigh = std::cos (
                    2.0 * pi * std::clamp (std::exp (g.lo - seriesPeakSpanMargin), seriesPeakProbeLowestHz, top) / b.sampleRate);
                double larger = 1.0, smaller = 1.0;
                for (int i = 0; i < sections.count; ++i)
                {
                    const auto u = (size_t) i;
                    // N (c) = a0 + a1 c + a2 c^2 and D (c) = e0 + e1 c + e2 c^2 (cos 2w = 2c^2 - 1).
                    const double a0 = sections.n0[u] - sections.n2[u], a1 = sections.n1[u], a2 = 2.0 * sections.n2[u];
                    const double e0 = sections.d0[u] - sections.d2[u], e1 = sections.d1[u], e2 = 2.0 * sections.d2[u];
                    double most = 0.0, least = std::numeric_limits<double>::infinity();
                    bool usable = true;
                    auto take = [&] (double c)
                    {
                        const double den = e0 + c * (e1 + c * e2);
                        const double p = (a0 + c * (a1 + c * a2)) / den;
                        usable = usable && den > 0.0 && std::isfinite (p);
                        most = std::max (most, p);
                        least = std::min (least, p);
                    };
                    take (cLow);
                    take (cHigh);
                    const double qa = a2 * e1 - a1 * e2, qb = 2.0 * (a2 * e0 - a0 * e2), qc = a1 * e0 - a0 * e1;
                    auto takeInside = [&] (double c)
                    {
                        if (c > cLow && c < cHigh)
                            take (c);
                    };
                    if (qa == 0.0)
                    {
                        if (qb != 0.0)
                            takeInside (-qc / qb);
                    }
                    else
                    {
                        const double disc = qb * qb - 4.0 * qa * qc;
                        if (disc >= 0.0)
                        {
                            const double q = -0.5 * (qb + std::copysign (std::sqrt (disc), qb));
                            takeInside (q / qa);
                            if (q != 0.0)
                                takeInside (qc / q);
                        }
                    }
                    if (! usable)
                        return false;
                    larger *= most;
                    smaller *= least;
                }
                if (! (larger <= limit && smaller * limit >= 1.0))
                    return false;
            }
            return true;
        };
        if (holdDb >= 0.0 && spansHold())
            return largest;
        // The probes at the logarithms of frequency given, held to where the grid runs
        // (refinements about its end probes reach past it), and their powers and folds;
        // every refinement's power is kept, to find the loudest at the end.
        std::array<double, 2 * seriesPeakRefinedMaxima> refineC1 {}, refineC2 {}, measuredPower {};
        constexpr int refineProbes = seriesPeakRefinedMaxima * (2 + seriesPeakRefineSteps);
        std::array<double, refineProbes> refinePower {}, refineFold {};
        int refined = 0;
        double loudestFold = 1.0;
        auto measure = [&] (const double* logHz, int count)
        {
            for (int n = 0; n < count; ++n)
            {
                const double c
                    = std::cos (2.0 * pi * std::clamp (std::exp (logHz[n]), seriesPeakProbeLowestHz, top) / b.sampleRate);
                refineC1[(size_t) n] = c;
                refineC2[(size_t) n] = 2.0 * c * c - 1.0;
            }
            const int filled = roundUpToVector (count);   // the last probe repeated, as above
            for (int n = count; n < filled; ++n)
            {
                refineC1[(size_t) n] = refineC1[(size_t) (count - 1)];
                refineC2[(size_t) n] = refineC2[(size_t) (count - 1)];
            }
            seriesPowers (sections, refineC1.data(), refineC2.data(), filled, measuredPower.data());
            for (int n = 0; n < count; ++n)
            {
                refinePower[(size_t) (refined + n)] = measuredPower[(size_t) n];
                refineFold[(size_t) (refined + n)] = foldOf (measuredPower[(size_t) n]);
                loudestFold = std::max (loudestFold, refineFold[(size_t) (refined + n)]);
            }
            refined += count;
        };
        std::array<double, 2 * seriesPeakRefinedMaxima> at {};
        for (int m = 0; m < searches; ++m)
        {
            at[(size_t) (2 * m)] = golden[(size_t) m].x1;
            at[(size_t) (2 * m + 1)] = golden[(size_t) m].x2;
        }
        measure (at.data(), 2 * searches);
        for (int m = 0; m < searches; ++m)
        {
            auto& g = golden[(size_t) m];
            g.fold1 = refineFold[(size_t) (2 * m)];
            g.power1 = refinePower[(size_t) (2 * m)];
            g.fold2 = refineFold[(size_t) (2 * m + 1)];
            g.power2 = refinePower[(size_t) (2 * m + 1)];
        }
        for (int step = 0; step < seriesPeakRefineSteps && searches > 0; ++step)
        {
            for (int m = 0; m < searches; ++m)
            {
                auto& g = golden[(size_t) m];
                g.narrowedDown = levelAtLeast (g.fold1, g.power1, g.fold2, g.power2);
                if (g.narrowedDown)
                {
                    g.hi = g.x2;
                    g.x2 = g.x1;
                    g.fold2 = g.fold1;
                    g.power2 = g.power1;
                    g.x1 = g.hi - goldenShare * (g.hi - g.lo);
                    at[(size_t) m] = g.x1;
                }
                else
                {
                    g.lo = g.x1;
                    g.x1 = g.x2;
                    g.fold1 = g.fold2;
                    g.power1 = g.power2;
                    g.x2 = g.lo + goldenShare * (g.hi - g.lo);
                    at[(size_t) m] = g.x2;
                }
            }
            const int first = refined;
            measure (at.data(), searches);
            for (int m = 0; m < searches; ++m)
            {
                auto& g = golden[(size_t) m];
                (g.narrowedDown ? g.fold1 : g.fold2) = refineFold[(size_t) (first + m)];
                (g.narrowedDown ? g.power1 : g.power2) = refinePower[(size_t) (first + m)];
            }
        }
        // The loudest refinement: only those whose fold ties with the largest can be it.
        for (int n = 0; n < refined; ++n)
            if (refineFold[(size_t) n] * seriesPeakFoldTie >= loudestFold)
                largest = std::max (largest, levelDbOf (refinePower[(size_t) n]));
        return largest;
    };

    appendSeriesFrom (gainDb, ratiosAtGain);
    if (freqs.count < 2 || gainDb == 0.0)
        return;
    for (int i = 0; i < freqs.count; ++i)
        fullRatios[(size_t) i] = ratiosAtGain[i];
    // A design that is not usable (a resonant peak's shelves past their stability) is
    // over any bound.
    // With holdDb (0 or more) the excess is exact only where it lies past holdDb: within
    // it, no more than holdDb is shown (see largestLevelDb).
    auto excessOver = [&] (double boundDb, double holdDb = -1.0)
    { return sectionsUsable (b.cascade, start) ? largestLevelDb (holdDb) - boundDb : std::numeric_limits<double>::infinity(); };
    const double largest = excessOver (0.0, seriesPeakStackLimit * std::abs (gainDb) * seriesPeakBoundTolerance);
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
    const double heldScale = memory != nullptr ? memory->scale : 0.0;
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
    const double rescaledExcess = excessOver (target, target);
    if (! (rescaledExcess > 0.0))
        return;
    // The search runs between the flat series and the rescaled one. Without a remembered
    // scale to try first, the secant through the series at the band's gain and the
    // rescaled one (both over) is tried: the level bends away from the gain's share only
    // slowly there, so that it mostly lands within the search's end or next to it, where
    // the false position from the flat series would step towards it a little at a time.
    auto designScaled = [&] (double x) { appendSeriesFrom (gainDb * x, nullptr); };
    double low = 0.0, lowExcess = -target, high = rescaled, highExcess = rescaledExcess;
    const double fullExcess = largest - target;
    if (! (heldScale > low && heldScale < high) && std::isfinite (fullExcess) && fullExcess > rescaledExcess && rescaled < 1.0)
    {
        const double x = rescaled - rescaledExcess * (1.0 - rescaled) / (fullExcess - rescaledExcess);
        if (x > low && x < high)
        {
            designScaled (x);
            const double e = excessOver (target);
            if (e > 0.0)
            {
                high = x;
                highExcess = e;
            }
            else if (e > -seriesPeakSearchCloseDb)
            {
                if (memory != nullptr)
                    memory->scale = x;
                return;
            }
            else
            {
                low = x;
                lowExcess = e;
            }
        }
    }
    const double scale
        = searchSeriesPeakBound (low, lowExcess, high, highExcess, heldScale, designScaled, [&] { return excessOver (target); });
    if (memory != nullptr)
        memory->scale = scale;
}

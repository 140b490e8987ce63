#include "dsp/eq/NotchStages.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Shares past this size would be summed to a notch's response, which is of the
        order of 1, only by cancelling far below the precision of a double. */
    constexpr double largestShare = 1.0e12;

    /** A polynomial a + b z taken modulo a section's monic denominator
        z^2 + a1 z + a2: there z^2 stands for -a1 z - a2. */
    struct Residue
    {
        double a = 1.0, b = 0.0;
    };

    Residue times (Residue x, Residue y, double a1, double a2) noexcept
    {
        const double zz = x.b * y.b;
        return { x.a * y.a - a2 * zz, x.a * y.b + x.b * y.a - a1 * zz };
    }

    /** The inverse modulo the denominator; not finite where x shares a root with it. */
    Residue inverse (Residue x, double a1, double a2) noexcept
    {
        const double det = x.a * (x.a - a1 * x.b) + a2 * x.b * x.b;
        return { (x.a - a1 * x.b) / det, -x.b / det };
    }

    /** Poles strictly inside the unit circle. */
    bool stable (const BiquadCoeffs& c) noexcept
    {
        return 1.0 - c.a1 + c.a2 > 0.0 && 1.0 - c.a2 > 0.0 && 1.0 + c.a1 + c.a2 > 0.0;
    }

    /** Whether two sections have the same zeros, to rounding. */
    bool sameZeros (const BiquadCoeffs& x, const BiquadCoeffs& y) noexcept
    {
        if (x.b0 == 0.0 || y.b0 == 0.0)
            return false;
        constexpr double tolerance = 1.0e-9;
        return std::abs (x.b1 / x.b0 - y.b1 / y.b0) <= tolerance && std::abs (x.b2 / x.b0 - y.b2 / y.b0) <= tolerance;
    }

    /** A section's poles as the analog pole pair they were designed from, through the
        bilinear substitution: their natural frequency squared (in units of the
        substitution's constant) and their damping 1/Q. */
    struct PoleShape
    {
        double frequency2 = 0.0, damping = 0.0;
    };

    PoleShape poleShape (const BiquadCoeffs& c) noexcept
    {
        const double d2 = 1.0 - c.a1 + c.a2, d1 = 2.0 * (1.0 - c.a2), d0 = 1.0 + c.a1 + c.a2;
        const double f2 = d0 / d2;
        return { f2, d1 / (d2 * std::sqrt (f2)) };
    }

    /** A notch's centre frequency squared, in the same units, from its zeros. */
    double notchCentre2 (const BiquadCoeffs& c) noexcept
    {
        return (c.b0 + c.b1 + c.b2) / (c.b0 - c.b1 + c.b2);
    }

    /** Whether two sections of a notch come from one prototype pole pair: the band-stop
        mapping of a complex prototype pole gives one pole pair under the notch's centre
        and one over it, of the same damping, their natural frequencies' product the
        centre's square. The section under the centre lifts everything under the notch by
        their frequencies' ratio, which the other takes back. A pair whose poles nearly
        meet (a prototype pole near the real axis) is left as two sections: each lifts
        by little more than 1, and as the poles meet their partial fractions grow without
        bound. */
    bool prototypePair (const BiquadCoeffs& x, const BiquadCoeffs& y, double centre2) noexcept
    {
        // Frequencies nearer than 1.22:1 lift by 1.7 dB at most.
        constexpr double tolerance = 1.0e-6, leastSpread2 = 1.5;
        const auto a = poleShape (x), b = poleShape (y);
        const double spread2 = std::max (a.frequency2, b.frequency2) / std::min (a.frequency2, b.frequency2);
        return std::abs (a.frequency2 * b.frequency2 / (centre2 * centre2) - 1.0) < tolerance
               && std::abs (a.damping - b.damping) <= tolerance * std::max (a.damping, b.damping) && spread2 >= leastSpread2;
    }

    /** One stage: sections as its direct share and one resonator each, the resonators
        written from slot `slot` on. */
    bool makeStage (const BiquadCascade& cascade, const int* sections, int count, int slot, NotchStages& stages) noexcept
    {
        double direct = 1.0;
        for (int k = 0; k < count; ++k)
            direct *= cascade.sections[(size_t) sections[k]].b0;
        for (int i = 0; i < count; ++i)
        {
            const auto& own = cascade.sections[(size_t) sections[i]];
            if (! stable (own))
                return false;
            // The partial fraction over this section's denominator A_i is the whole
            // numerator times the other denominators' inverse, modulo A_i; with z^2 over
            // both, each section's numerator b0 z^2 + b1 z + b2 and denominator
            // z^2 + a1 z + a2 are polynomials in z.
            Residue share;
            Residue others;
            for (int k = 0; k < count; ++k)
            {
                const auto& c = cascade.sections[(size_t) sections[k]];
                share = times (share, { c.b2 - c.b0 * own.a2, c.b1 - c.b0 * own.a1 }, own.a1, own.a2);
                if (k != i)
                    others = times (others, { c.a2 - own.a2, c.a1 - own.a1 }, own.a1, own.a2);
            }
            share = times (share, inverse (others, own.a1, own.a2), own.a1, own.a2);
            if (! (std::abs (share.a) < largestShare && std::abs (share.b) < largestShare))   // false for NaN
                return false;
            // (b z + a) / (z^2 + a1 z + a2), in z^-1.
            BiquadCoeffs resonator;
            resonator.b0 = 0.0;
            resonator.b1 = share.b;
            resonator.b2 = share.a;
            resonator.a1 = own.a1;
            resonator.a2 = own.a2;
            stages.resonators[(size_t) (slot + i)] = StateVariableSection (resonator);
        }
        if (! std::isfinite (direct))
            return false;
        stages.direct[(size_t) stages.stageCount] = direct;
        stages.stageEnd[(size_t) stages.stageCount] = slot + count;
        ++stages.stageCount;
        return true;
    }

    /** One notch, sections [begin, end), as stages in slots [begin, end): each pair of
        sections from one prototype pole pair a stage, every other section one of its own.
        The design lists its prototype's sharpest resonance first; the stages run it last,
        so that no run of the first stages holds a resonance the later ones flatten. */
    bool makeNotch (const BiquadCascade& cascade, int begin, int end, NotchStages& stages) noexcept
    {
        const double centre2 = notchCentre2 (cascade.sections[(size_t) begin]);
        struct Group
        {
            int sections[2];
            int count;
        };
        Group groups[NotchStages::maxSections];
        int groupCount = 0;
        for (int i = begin; i < end;)
        {
            const bool pair
                = i + 1 < end && prototypePair (cascade.sections[(size_t) i], cascade.sections[(size_t) (i + 1)], centre2);
            groups[groupCount++] = pair ? Group { { i + 1, i }, 2 } : Group { { i, i }, 1 };
            i += pair ? 2 : 1;
        }
        // Section i takes slot begin + end - 1 - i however the sections group, so that its
        // state stays with its poles when a pair comes apart (its poles drawn together by
        // the band's Q) or joins again.
        int slot = begin;
        for (int g = groupCount - 1; g >= 0; --g)
        {
            if (! makeStage (cascade, groups[g].sections, groups[g].count, slot, stages))
                return false;
            slot += groups[g].count;
        }
        return true;
    }
}

void makeNotchStages (const BiquadCascade& cascade, NotchStages& stages) noexcept
{
    stages.active = false;
    stages.stageCount = 0;
    const int count = std::clamp ((int) cascade.count, 0, NotchStages::maxSections);
    stages.sectionCount = count;
    int begin = 0;
    while (begin < count)
    {
        int end = begin + 1;
        while (end < count && sameZeros (cascade.sections[(size_t) begin], cascade.sections[(size_t) end]))
            ++end;
        if (! makeNotch (cascade, begin, end, stages))
        {
            stages.stageCount = 0;
            return;
        }
        begin = end;
    }
    stages.active = count > 0;
}

namespace
{
    constexpr int lanes = 4;
    constexpr int maxVectors = NotchStages::maxSections;   // one resonator a stage at most fills one
    constexpr int maxSamples = 16;

    /** Below this a decaying integrator is flushed to 0 so that it cannot turn denormal. */
    constexpr double tinyState = 1.0e-30;
    double flushed (double v) noexcept
    {
        return std::abs (v) < tinyState ? 0.0 : v;
    }

    int stageBegin (const NotchStages& st, int s) noexcept
    {
        return s == 0 ? 0 : st.stageEnd[(size_t) (s - 1)];
    }

    /** The stages of one or two channels over m samples. Every resonator of a stage runs
        in a lane of four: two resonators of both channels, or four of one, so that they
        run as one vector. The stages run skewed, each a sample behind the one before it
        (stage s filters sample t - s at step t), so a step's stages are independent and
        their recursions overlap instead of waiting on each other; each stage still sees
        the whole of its input before its output is needed. Written out lane by lane so
        that the compiler runs the lanes as one vector; laid into each version below. */
    template<int channels>
    inline __attribute__ ((always_inline)) void runStagesIn (const NotchStages& st, SectionState* const* states, double* const* x,
                                                             int m) noexcept
    {
        constexpr int per = lanes / channels;   // resonators a vector holds of each channel
        double a1[maxVectors][lanes], a2[maxVectors][lanes], a3[maxVectors][lanes];
        double m1[maxVectors][lanes], m2[maxVectors][lanes], s0[maxVectors][lanes], s1[maxVectors][lanes];
        int first[NotchStages::maxSections + 1] {};   // each stage's first vector
        // Each stage's direct share with every resonator's own share of its input.
        double direct[NotchStages::maxSections];
        int vectors = 0;
        for (int s = 0; s < st.stageCount; ++s)
        {
            first[s] = vectors;
            direct[s] = st.direct[(size_t) s];
            const int end = st.stageEnd[(size_t) s];
            for (int i = stageBegin (st, s); i < end; i += per)
            {
                for (int l = 0; l < lanes; ++l)
                {
                    const int r = i + l % per, c = l / per;
                    const bool real = r < end;
                    const StateVariableSection f = real ? st.resonators[(size_t) r] : StateVariableSection {};
                    a1[vectors][l] = real ? f.a1 : 0.0;
                    a2[vectors][l] = real ? f.a2 : 0.0;
                    a3[vectors][l] = real ? f.a3 : 0.0;
                    m1[vectors][l] = real ? f.m1 : 0.0;
                    m2[vectors][l] = real ? f.m2 : 0.0;
                    s0[vectors][l] = real ? states[c][r].s1 : 0.0;
                    s1[vectors][l] = real ? states[c][r].s2 : 0.0;
                    if (real && c == 0)
                        direct[s] += f.m0;
                }
                ++vectors;
            }
        }
        first[st.stageCount] = vectors;

        // Row s holds stage s's input, row s + 1 its output.
        double rows[NotchStages::maxSections + 1][maxSamples][(size_t) channels];
        for (int c = 0; c < channels; ++c)
            for (int j = 0; j < m; ++j)
                rows[0][j][c] = x[c][j];
        const int stageCount = st.stageCount;
        for (int t = 0; t < m + stageCount - 1; ++t)
        {
            const int lowest = std::max (0, t - m + 1), highest = std::min (stageCount - 1, t);
            for (int s = lowest; s <= highest; ++s)
            {
                const int j = t - s;
                const double* in = rows[s][j];
                double xin[lanes], sum[lanes] {};
                for (int l = 0; l < lanes; ++l)
                    xin[l] = in[l / per];
                for (int v = first[s]; v < first[s + 1]; ++v)
                    for (int l = 0; l < lanes; ++l)
                    {
                        const double v3 = xin[l] - s1[v][l];
                        const double v1 = a1[v][l] * s0[v][l] + a2[v][l] * v3;
                        const double v2 = s1[v][l] + a2[v][l] * s0[v][l] + a3[v][l] * v3;
                        s0[v][l] = 2.0 * v1 - s0[v][l];
                        s1[v][l] = 2.0 * v2 - s1[v][l];
                        sum[l] += m1[v][l] * v1 + m2[v][l] * v2;
                    }
                for (int c = 0; c < channels; ++c)
                {
                    double y = direct[s] * in[c];
                    for (int k = 0; k < per; ++k)
                        y += sum[c * per + k];
                    rows[s + 1][j][c] = y;
                }
            }
        }

        for (int c = 0; c < channels; ++c)
            for (int j = 0; j < m; ++j)
                x[c][j] = rows[stageCount][j][c];
        for (int s = 0, v = 0; s < st.stageCount; ++s)
            for (int i = stageBegin (st, s), end = st.stageEnd[(size_t) s]; i < end; i += per, ++v)
                for (int l = 0; l < lanes; ++l)
                {
                    const int r = i + l % per, c = l / per;
                    if (r < end)
                    {
                        states[c][r].s1 = flushed (s0[v][l]);
                        states[c][r].s2 = flushed (s1[v][l]);
                    }
                }
    }

    // The wide versions are chosen at run time, as the other wide kernels are. None
    // fuses multiply-adds, so all give the same bits.
    template<int channels>
    __attribute__ ((target ("avx2"))) void runStagesWide (const NotchStages& st, SectionState* const* states, double* const* x,
                                                          int m) noexcept
    {
        runStagesIn<channels> (st, states, x, m);
    }

    template<int channels>
    void runStagesPlain (const NotchStages& st, SectionState* const* states, double* const* x, int m) noexcept
    {
        runStagesIn<channels> (st, states, x, m);
    }

    template<int channels>
    void runStages (const NotchStages& st, SectionState* const* states, double* const* x, int m) noexcept
    {
        static const bool wide = __builtin_cpu_supports ("avx2") != 0;
        for (int start = 0; start < m; start += maxSamples)
        {
            const int n = std::min (maxSamples, m - start);
            double* part[(size_t) channels];
            for (int c = 0; c < channels; ++c)
                part[c] = x[c] + start;
            if (wide)
                runStagesWide<channels> (st, states, part, n);
            else
                runStagesPlain<channels> (st, states, part, n);
        }
    }
}

void runNotchStages (const NotchStages& stages, SectionState* states, double* x, int m) noexcept
{
    SectionState* const channelStates[1] { states };
    double* const samples[1] { x };
    runStages<1> (stages, channelStates, samples, m);
}

void runNotchStages (const NotchStages& stages, SectionState* left, SectionState* right, double* x0, double* x1, int m) noexcept
{
    SectionState* const channelStates[2] { left, right };
    double* const samples[2] { x0, x1 };
    runStages<2> (stages, channelStates, samples, m);
}

#include "dsp/eq/CascadeRuntime.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define TAVI_CASCADE_FMA 1
#else
 #define TAVI_CASCADE_FMA 0
#endif

namespace
{
    typedef double Lanes __attribute__ ((vector_size (16), __may_alias__));

    /** A stereo sample as the chain's lanes carry it: left and right, or mid and side
        ((l + r) / 2, (l - r) / 2, exact in double). */
    inline Lanes chainInput (float left, float right, bool midSide) noexcept
    {
        if (midSide)
            return Lanes { ((double) left + (double) right) * 0.5, ((double) left - (double) right) * 0.5 };
        return Lanes { (double) left, (double) right };
    }

    /** And back: mid + side and mid - side. */
    inline void chainOutput (Lanes v, float& left, float& right, bool midSide) noexcept
    {
        if (midSide)
        {
            left = (float) (v[0] + v[1]);
            right = (float) (v[0] - v[1]);
            return;
        }
        left = (float) v[0];
        right = (float) v[1];
    }
}

// The plain copy: the reference's operations in the reference's order.
#define KERNEL plainKernel
#define MADD(a, b, c) ((a) * (b) + (c))
#define NMADD(a, b, c) ((c) - (a) * (b))
#define NEXTS1(b1, x, a1, y, s2) ((b1) * (x) - (a1) * (y) + (s2))
#include "dsp/eq/CascadeRuntimeKernel.inc"
#undef KERNEL
#undef MADD
#undef NMADD
#undef NEXTS1

#if TAVI_CASCADE_FMA
#pragma GCC push_options
#pragma GCC target("fma")
#define KERNEL fusedKernel
#define MADD(a, b, c) ((Lanes) _mm_fmadd_pd ((a), (b), (c)))
#define NMADD(a, b, c) ((Lanes) _mm_fnmadd_pd ((a), (b), (c)))
#define NEXTS1(b1, x, a1, y, s2) NMADD (a1, y, MADD (b1, x, s2))
#include "dsp/eq/CascadeRuntimeKernel.inc"
#undef KERNEL
#undef MADD
#undef NMADD
#undef NEXTS1
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx,fma")
#define WIDE_KERNEL wideKernel
#include "dsp/eq/CascadeRuntimeWide.inc"
#undef WIDE_KERNEL
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx,fma,avx512f,avx512vl")
#define WIDE_KERNEL wide512Kernel
#include "dsp/eq/CascadeRuntimeWide.inc"
#undef WIDE_KERNEL
#pragma GCC pop_options
#endif

namespace
{
    bool cpuHasFma() noexcept
    {
       #if TAVI_CASCADE_FMA
        static const bool has = __builtin_cpu_supports ("fma") != 0;
        return has;
       #else
        return false;
       #endif
    }

    bool cpuHasWide() noexcept
    {
       #if TAVI_CASCADE_FMA
        static const bool has = cpuHasFma() && __builtin_cpu_supports ("avx") != 0;
        return has;
       #else
        return false;
       #endif
    }

    bool cpuHasWideRegisters() noexcept
    {
       #if TAVI_CASCADE_FMA
        static const bool has = cpuHasWide() && __builtin_cpu_supports ("avx512f") != 0
                                && __builtin_cpu_supports ("avx512vl") != 0;
        return has;
       #else
        return false;
       #endif
    }

    void setLane (CascadeRuntime::Coefficients& c, int lane, const BiquadCoeffs& s) noexcept
    {
        c.b0[lane] = s.b0;
        c.b1[lane] = s.b1;
        c.b2[lane] = s.b2;
        c.a1[lane] = s.a1;
        c.a2[lane] = s.a2;
    }

    /** Section `section`'s coefficients in both its lanes, or the design in one and a
        section that passes its input unchanged (y = x exactly) in the other. */
    void setCoefficients (CascadeRuntime::Coefficients& c, int section, const BiquadCoeffs& s,
                          CascadeRuntime::Channels channels = CascadeRuntime::Channels::both) noexcept
    {
        const int o = (section & 1) * 2;
        const BiquadCoeffs through;
        setLane (c, o, channels == CascadeRuntime::Channels::second ? through : s);
        setLane (c, o + 1, channels == CascadeRuntime::Channels::first ? through : s);
    }

    bool sectionWithin (const CascadeRuntime::State& st, int section, double bound) noexcept
    {
        const int o = (section & 1) * 2;
        // false for NaN
        return std::abs (st.s1[o]) <= bound && std::abs (st.s1[o + 1]) <= bound
               && std::abs (st.s2[o]) <= bound && std::abs (st.s2[o + 1]) <= bound;
    }
}

bool CascadeRuntime::fusedAvailable() noexcept
{
    return cpuHasFma();
}

bool CascadeRuntime::wideAvailable() noexcept
{
    return cpuHasWide();
}

int CascadeRuntime::add (const BiquadCascade& design, const BiquadCascade* previous, const SectionState* left,
                         const SectionState* right, Channels channels) noexcept
{
    const int count = design.count < 0 ? 0 : (design.count > BiquadCascade::maxSections ? BiquadCascade::maxSections : (int) design.count);
    if (bandCount >= maxBands || sectionCount + count > maxSections)
        return -1;

    auto& band = bands[(size_t) bandCount];
    band.first = sectionCount;
    band.count = count;
    band.channels = channels;
    for (int s = 0; s < count; ++s)
    {
        const int index = sectionCount + s;
        moves[(size_t) index] = previous != nullptr ? 1 : 0;
        if ((index & 1) == 0)
        {
            // Until a next section fills it, the pair's upper half is an idle section that
            // passes nothing on: zero coefficients and states, so it stays at zero.
            setCoefficients (to[(size_t) (index >> 1)], index + 1, BiquadCoeffs { 0.0, 0.0, 0.0, 0.0, 0.0 });
            auto& idle = states[(size_t) (index >> 1)];
            idle.s1[2] = idle.s1[3] = idle.s2[2] = idle.s2[3] = 0.0;
        }
        setCoefficients (to[(size_t) (index >> 1)], index, design.sections[(size_t) s], channels);
        if (previous != nullptr)
            setCoefficients (from[(size_t) (index >> 1)], index, previous->sections[(size_t) s], channels);
        auto& st = states[(size_t) (index >> 1)];
        const int o = (index & 1) * 2;
        const bool first = channels != Channels::second, second = channels != Channels::first;
        st.s1[o] = first ? left[s].s1 : 0.0;
        st.s2[o] = first ? left[s].s2 : 0.0;
        st.s1[o + 1] = second ? right[s].s1 : 0.0;
        st.s2[o + 1] = second ? right[s].s2 : 0.0;
    }
    if (previous != nullptr)
        movingSections += count;
    sectionCount += count;
    return bandCount++;
}

namespace
{
    /** The interpolation weights (start + j + 1) / m of a run's samples in both lanes. A
        sub-block's m is a power of two, by whose reciprocal a product is the quotient
        exactly: the divisions are left to other lengths. */
    void rampWeights (Lanes* weights, int start, int n, int m) noexcept
    {
        if (m > 0 && (m & (m - 1)) == 0)
        {
            const double reciprocal = 1.0 / m;
            for (int j = 0; j < n; ++j)
            {
                const double w = (double) (start + j + 1) * reciprocal;
                weights[j] = Lanes { w, w };
            }
            return;
        }
        for (int j = 0; j < n; ++j)
        {
            const double w = (double) (start + j + 1) / m;
            weights[j] = Lanes { w, w };
        }
    }
}

void CascadeRuntime::process (float* left, float* right, int numSamples, int rampLength) noexcept
{
    if (sectionCount == 0 || numSamples <= 0)
        return;
    const int m = rampLength > 0 ? rampLength : numSamples;
   #if TAVI_CASCADE_FMA
    // A chain that does not move needs no weights: segments over runs of whole samples.
    // In a run much shorter than a segment most steps would fill and empty its
    // wavefront, so short runs take one wavefront through memory.
    const bool wide = movingSections == 0 && cpuHasWide()
                      && (path == Path::fused || path == Path::automatic || path == Path::fusedWithoutAvx512);
    if (wide && numSamples < shortestWideRun)
    {
        auto* between = reinterpret_cast<Lanes*> (pipe.data());
        if (path != Path::fusedWithoutAvx512 && cpuHasWideRegisters())
            return wide512Kernel::runShortChain (to.data(), states.data(), between, sectionCount, left, right, numSamples, midSide);
        return wideKernel::runShortChain (to.data(), states.data(), between, sectionCount, left, right, numSamples, midSide);
    }
    if (wide)
    {
        auto* samples = reinterpret_cast<Lanes*> (work.data());
        for (int start = 0; start < numSamples; start += wideRun)
        {
            const int n = numSamples - start < wideRun ? numSamples - start : wideRun;
            if (path != Path::fusedWithoutAvx512 && cpuHasWideRegisters())
                wide512Kernel::runChain (to.data(), states.data(), sectionCount, samples, left + start, right + start, n, midSide);
            else
                wideKernel::runChain (to.data(), states.data(), sectionCount, samples, left + start, right + start, n, midSide);
        }
        return;
    }
   #endif
    auto* between = reinterpret_cast<Lanes*> (pipe.data());
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = numSamples - start < maxRun ? numSamples - start : maxRun;
        Lanes weights[maxRun];
        rampWeights (weights, start, n, m);
#if TAVI_CASCADE_FMA
        if (path != Path::plain && (path != Path::automatic || cpuHasFma()))
        {
            fusedKernel::runChain (to.data(), from.data(), moves.data(), states.data(), between, sectionCount,
                                   left + start, right + start, n, weights, midSide);
            continue;
        }
       #endif
        plainKernel::runChain (to.data(), from.data(), moves.data(), states.data(), between, sectionCount,
                               left + start, right + start, n, weights, midSide);
    }
}

void CascadeRuntime::processBand (int band, double* left, double* right, int numSamples, int rampLength) noexcept
{
    if (band < 0 || band >= bandCount || numSamples <= 0)
        return;
    const int m = rampLength > 0 ? rampLength : numSamples;
   #if TAVI_CASCADE_FMA
    if (path != Path::plain && (path != Path::automatic || cpuHasFma()))
        return fusedKernel::runOne (bands[(size_t) band], to.data(), from.data(), moves.data(), states.data(), left, right,
                                    numSamples, m);
   #endif
    plainKernel::runOne (bands[(size_t) band], to.data(), from.data(), moves.data(), states.data(), left, right, numSamples, m);
}

void CascadeRuntime::processOneSection (const BiquadCoeffs& design, const BiquadCoeffs* previous, SectionState& leftState,
                                        SectionState& rightState, float* left, float* right, int numSamples,
                                        int rampLength) noexcept
{
    if (numSamples <= 0)
        return;
    Coefficients to, from;
    setCoefficients (to, 0, design);
    if (previous != nullptr)
        setCoefficients (from, 0, *previous);
    State state;
    state.s1[0] = leftState.s1;
    state.s2[0] = leftState.s2;
    state.s1[1] = rightState.s1;
    state.s2[1] = rightState.s2;

    // The chain's kernels on one section all come to its two-lane single-section loop,
    // bit for bit; the weights as process() gives them.
    const int m = rampLength > 0 ? rampLength : numSamples;
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = numSamples - start < maxRun ? numSamples - start : maxRun;
        Lanes weights[maxRun];
        if (previous != nullptr)
            rampWeights (weights, start, n, m);
#if TAVI_CASCADE_FMA
        if (cpuHasFma())
        {
            fusedKernel::runSingleSection (to, from, previous != nullptr, state, left + start, right + start, n, weights, false);
            continue;
        }
#endif
        plainKernel::runSingleSection (to, from, previous != nullptr, state, left + start, right + start, n, weights, false);
    }
    leftState = { state.s1[0], state.s2[0] };
    rightState = { state.s1[1], state.s2[1] };
}

#if TAVI_CASCADE_FMA
namespace
{
    inline Lanes lanesOf (double v) noexcept
    {
        return Lanes { v, v };
    }

    /** Four stereo samples from two channels as four lanes pairs, and back: each value
        converted as one sample's conversion does, with fewer moves between the lanes. */
    inline void loadFour (const float* left, const float* right, Lanes* x) noexcept
    {
        const __m128 l = _mm_loadu_ps (left), r = _mm_loadu_ps (right);
        const __m128 low = _mm_unpacklo_ps (l, r), high = _mm_unpackhi_ps (l, r);   // l0 r0 l1 r1, l2 r2 l3 r3
        x[0] = (Lanes) _mm_cvtps_pd (low);
        x[1] = (Lanes) _mm_cvtps_pd (_mm_movehl_ps (low, low));
        x[2] = (Lanes) _mm_cvtps_pd (high);
        x[3] = (Lanes) _mm_cvtps_pd (_mm_movehl_ps (high, high));
    }

    inline void storeFour (const Lanes* y, float* left, float* right) noexcept
    {
        const __m128 first = _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) y[0]), _mm_cvtpd_ps ((__m128d) y[1]));    // l0 r0 l1 r1
        const __m128 second = _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) y[2]), _mm_cvtpd_ps ((__m128d) y[3]));   // l2 r2 l3 r3
        _mm_storeu_ps (left, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
        _mm_storeu_ps (right, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
    }

    /** One stereo section in direct form I order, sample by sample: y(t) takes -a1 y(t-1)
        in its last multiply-add and -a2 y(t-2) in the one before, the input terms first,
        with the coefficients of the sample each term belongs to (as the transposed form's
        states carry them). */
    struct AheadSection
    {
        // On entry to sample t: q = b1(t-1) x(t-1) + b2(t-2) x(t-2), r = b2(t-1) x(t-1),
        // and the outputs with their (negated) coefficients.
        Lanes q, r, a1Last, yLast, a2Older, yOlder, a2Last;

        /** Sample t with its coefficients b0, b1, b2, -a1, -a2. */
        __attribute__ ((target ("fma"), always_inline)) inline Lanes operator() (Lanes x, Lanes k0, Lanes k1, Lanes k2, Lanes k3,
                                                                                 Lanes k4) noexcept
        {
            const Lanes inputs = (Lanes) _mm_fmadd_pd (k0, x, q);
            const Lanes y = (Lanes) _mm_fmadd_pd (a1Last, yLast, (Lanes) _mm_fmadd_pd (a2Older, yOlder, inputs));
            q = (Lanes) _mm_fmadd_pd (k1, x, r);
            r = k2 * x;
            a2Older = a2Last;
            yOlder = yLast;
            a2Last = k4;
            a1Last = k3;
            yLast = y;
            return y;
        }
    };

    /** A section's coefficients in both lanes, and their glide from another design. */
    struct AheadCoefficients
    {
        // The glide's -a1 and -a2 from their negated start and step: -(d w + f) is (-d) w + (-f)
        // to the bit.
        Lanes b0, b1, b2, na1, na2, fb0, fb1, fb2, nfa1, nfa2, db0, db1, db2, nda1, nda2;

        AheadCoefficients (const BiquadCoeffs& to, const BiquadCoeffs& from) noexcept
            : b0 (lanesOf (to.b0)),
              b1 (lanesOf (to.b1)),
              b2 (lanesOf (to.b2)),
              na1 (lanesOf (-to.a1)),
              na2 (lanesOf (-to.a2)),
              fb0 (lanesOf (from.b0)),
              fb1 (lanesOf (from.b1)),
              fb2 (lanesOf (from.b2)),
              nfa1 (lanesOf (-from.a1)),
              nfa2 (lanesOf (-from.a2)),
              db0 (b0 - fb0),
              db1 (b1 - fb1),
              db2 (b2 - fb2),
              nda1 (-(lanesOf (to.a1) - lanesOf (from.a1))),
              nda2 (-(lanesOf (to.a2) - lanesOf (from.a2)))
        {
        }

        /** One sample through the section, with the coefficients at weight w when moving. */
        template<bool moving>
        __attribute__ ((target ("fma"), always_inline)) inline Lanes step (AheadSection& section, Lanes x, Lanes w) const noexcept
        {
            if constexpr (moving)
                return section (x, (Lanes) _mm_fmadd_pd (db0, w, fb0), (Lanes) _mm_fmadd_pd (db1, w, fb1),
                                (Lanes) _mm_fmadd_pd (db2, w, fb2), (Lanes) _mm_fmadd_pd (nda1, w, nfa1),
                                (Lanes) _mm_fmadd_pd (nda2, w, nfa2));
            else
                return section (x, b0, b1, b2, na1, na2);
        }
    };

    /** The section over the run, its states in and out the transposed form's s1 and s2;
        moving, the coefficients glide from `from` to `to` by the weights, or without them
        by weights from `firstWeight` up in steps of `weightStep` (exact sums, as a ramp
        over a power of two gives them). Four samples at a time are read and written
        together, each sample's arithmetic its own. */
    template<bool moving>
    __attribute__ ((target ("fma"))) void
    runOneSectionAheadOver (const BiquadCoeffs& to, const BiquadCoeffs& from, Lanes& s1, Lanes& s2, float* left, float* right,
                            int n, const Lanes* weights, double firstWeight, double weightStep) noexcept
    {
        const AheadCoefficients k (to, from);
        const Lanes zero {};
        // None of the outputs before the run: its states hold them.
        AheadSection section { s1, s2, zero, zero, zero, zero, zero };
        Lanes w = lanesOf (firstWeight);
        const Lanes dw = lanesOf (weightStep);
        auto weightAt = [&] (int t)
        {
            if constexpr (! moving)
                return zero;
            if (weights == nullptr)
            {
                const Lanes now = w;
                w = w + dw;
                return now;
            }
            return weights[t];
        };
        int t = 0;
        for (; t + 4 <= n; t += 4)
        {
            Lanes x[4], y[4];
            loadFour (left + t, right + t, x);
            for (int j = 0; j < 4; ++j)
                y[j] = k.step<moving> (section, x[j], weightAt (t + j));
            storeFour (y, left + t, right + t);
        }
        for (; t < n; ++t)
        {
            const Lanes y = k.step<moving> (section, Lanes { (double) left[t], (double) right[t] }, weightAt (t));
            left[t] = (float) y[0];
            right[t] = (float) y[1];
        }
        // s1 = b1 x + s2 - a1 y and s2 = b2 x - a2 y of the last sample.
        s1 = (Lanes) _mm_fmadd_pd (section.a1Last, section.yLast,
                                   (Lanes) _mm_fmadd_pd (section.a2Older, section.yOlder, section.q));
        s2 = (Lanes) _mm_fmadd_pd (section.a2Last, section.yLast, section.r);
    }

    void runOneSectionAhead (const BiquadCoeffs& to, const BiquadCoeffs& from, bool moving, Lanes& s1, Lanes& s2, float* left,
                             float* right, int n, const Lanes* weights, double firstWeight, double weightStep) noexcept
    {
        if (moving)
            runOneSectionAheadOver<true> (to, from, s1, s2, left, right, n, weights, firstWeight, weightStep);
        else
            runOneSectionAheadOver<false> (to, from, s1, s2, left, right, n, weights, firstWeight, weightStep);
    }
}
#endif

void CascadeRuntime::processOneSectionAhead (const BiquadCoeffs& design, const BiquadCoeffs* previous, SectionState& leftState,
                                             SectionState& rightState, float* left, float* right, int numSamples,
                                             int rampLength) noexcept
{
#if TAVI_CASCADE_FMA
    if (numSamples <= 0 || ! cpuHasFma())
        return processOneSection (design, previous, leftState, rightState, left, right, numSamples, rampLength);
    Lanes s1 { leftState.s1, rightState.s1 }, s2 { leftState.s2, rightState.s2 };
    const int m = rampLength > 0 ? rampLength : numSamples;
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = numSamples - start < maxRun ? numSamples - start : maxRun;
        // Over a power of two the ramp's weights are exact multiples of its step, which
        // the loop adds up as it goes; else they are worked out first.
        const bool stepped = (m & (m - 1)) == 0;
        const double reciprocal = stepped ? 1.0 / m : 0.0;
        Lanes weights[maxRun];
        if (previous != nullptr && ! stepped)
            rampWeights (weights, start, n, m);
        runOneSectionAhead (design, previous != nullptr ? *previous : design, previous != nullptr, s1, s2, left + start,
                            right + start, n, stepped ? nullptr : weights, (double) (start + 1) * reciprocal, reciprocal);
    }
    leftState = { s1[0], s2[0] };
    rightState = { s1[1], s2[1] };
#else
    processOneSection (design, previous, leftState, rightState, left, right, numSamples, rampLength);
#endif
}

void CascadeRuntime::readStates (int band, SectionState* left, SectionState* right) const noexcept
{
    const auto& b = bands[(size_t) band];
    for (int s = 0; s < b.count; ++s)
    {
        const int index = b.first + s;
        const auto& st = states[(size_t) (index >> 1)];
        const int o = (index & 1) * 2;
        if (b.channels != Channels::second)
            left[s] = { st.s1[o], st.s2[o] };
        if (b.channels != Channels::first)
            right[s] = { st.s1[o + 1], st.s2[o + 1] };
    }
}

bool CascadeRuntime::bandStatesWithin (int band, double bound) const noexcept
{
    const auto& b = bands[(size_t) band];
    bool ok = true;
    for (int s = b.first; s < b.first + b.count; ++s)
        ok &= sectionWithin (states[(size_t) (s >> 1)], s, bound);
    return ok;
}

bool CascadeRuntime::statesWithin (double bound) const noexcept
{
    // Whole pairs as one run of doubles, then the even half of a last odd pair.
    const int pairs = sectionCount / 2;
    const double* v = &states[0].s1[0];
    bool ok = true;
    for (int i = 0; i < pairs * 8; ++i)
        ok &= std::abs (v[i]) <= bound;   // false for NaN
    if ((sectionCount & 1) != 0)
        ok &= sectionWithin (states[(size_t) pairs], sectionCount - 1, bound);
    return ok;
}

void CascadeRuntime::clearBand (int band) noexcept
{
    const auto& b = bands[(size_t) band];
    for (int s = b.first; s < b.first + b.count; ++s)
    {
        auto& st = states[(size_t) (s >> 1)];
        const int o = (s & 1) * 2;
        st.s1[o] = st.s1[o + 1] = st.s2[o] = st.s2[o + 1] = 0.0;
    }
}

void CascadeRuntime::saveStates() noexcept
{
    std::memcpy (saved.data(), states.data(), sizeof (State) * (size_t) ((sectionCount + 1) / 2));
}

void CascadeRuntime::restoreStates() noexcept
{
    std::memcpy (states.data(), saved.data(), sizeof (State) * (size_t) ((sectionCount + 1) / 2));
}

#include "dsp/eq/CascadeRuntime.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define TAVI_CASCADE_FMA 1
#else
 #define TAVI_CASCADE_FMA 0
#endif

namespace
{
    typedef double Lanes __attribute__ ((vector_size (16), __may_alias__));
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
 #pragma GCC target ("fma")
 #define KERNEL fusedKernel
 #define MADD(a, b, c) ((Lanes) _mm_fmadd_pd ((a), (b), (c)))
 #define NMADD(a, b, c) ((Lanes) _mm_fnmadd_pd ((a), (b), (c)))
 #define NEXTS1(b1, x, a1, y, s2) MADD (b1, x, NMADD (a1, y, s2))
 #include "dsp/eq/CascadeRuntimeKernel.inc"
 #undef KERNEL
 #undef MADD
 #undef NMADD
 #undef NEXTS1
 #pragma GCC pop_options

 #pragma GCC push_options
 #pragma GCC target ("avx,fma")
namespace wideKernel
{
    typedef double Wide __attribute__ ((vector_size (32), __may_alias__));
    using Coefficients = CascadeRuntime::Coefficients;
    using State = CascadeRuntime::State;

    inline Wide load (const double* p) noexcept { return *reinterpret_cast<const Wide*> (p); }
    inline void store (double* p, Wide v) noexcept { *reinterpret_cast<Wide*> (p) = v; }
    /** Two neighbouring inputs of the pipe, read as two halves: each half lies inside
        one earlier store (a pair's output, or the single section's), so the load is fed
        from that store instead of waiting for the cache, which a whole vector spanning
        two stores would. */
    inline Wide loadPair (const Lanes* p) noexcept
    {
        const __m128d lo = _mm_load_pd (reinterpret_cast<const double*> (p));
        const __m128d hi = _mm_load_pd (reinterpret_cast<const double*> (p + 1));
        return (Wide) _mm256_insertf128_pd (_mm256_castpd128_pd256 (lo), hi, 1);
    }
    inline void storePair (Lanes* p, Wide v) noexcept { std::memcpy (p, &v, sizeof v); }

    /** One section alone (lanes o, o + 1 of its pair), as the fused two-lane path runs it. */
    inline Lanes single (const Coefficients& c, State& st, int o, Lanes x) noexcept
    {
        auto at = [o] (const double* p) { return *reinterpret_cast<const Lanes*> (p + o); };
        const Lanes s1 = at (st.s1), s2 = at (st.s2);
        const Lanes y = (Lanes) _mm_fmadd_pd (at (c.b0), x, s1);
        *reinterpret_cast<Lanes*> (st.s1 + o) = (Lanes) _mm_fmadd_pd (at (c.b1), x, _mm_fnmadd_pd (at (c.a1), y, s2));
        *reinterpret_cast<Lanes*> (st.s2 + o) = (Lanes) _mm_fnmadd_pd (at (c.a2), y, at (c.b2) * x);
        return y;
    }

    /** The wavefront of the two-lane path with two neighbouring sections in one vector:
        at a step, sections 2k and 2k + 1 work on consecutive samples and share one
        vector; a section at the edge of a step's range runs alone. */
    void runChain (const Coefficients* to, State* states, Lanes* in, int sections, float* left, float* right,
                   int numSamples) noexcept
    {
        const int last = sections - 1;
        for (int t = 0; t < numSamples + last; ++t)
        {
            if (t < numSamples)
                in[0] = Lanes { (double) left[t], (double) right[t] };
            const int highest = t < last ? t : last;
            const int lowest = t - numSamples + 1 > 0 ? t - numSamples + 1 : 0;

            int s = highest;
            if ((s & 1) == 0)
            {
                in[s + 1] = single (to[s >> 1], states[s >> 1], 0, in[s]);
                --s;
            }
            for (; s - 1 >= lowest; s -= 2)
            {
                const auto& c = to[s >> 1];
                auto& st = states[s >> 1];
                const Wide x = loadPair (in + s - 1);
                const Wide s1 = load (st.s1), s2 = load (st.s2);
                const Wide y = (Wide) _mm256_fmadd_pd (load (c.b0), x, s1);
                store (st.s1, (Wide) _mm256_fmadd_pd (load (c.b1), x, _mm256_fnmadd_pd (load (c.a1), y, s2)));
                store (st.s2, (Wide) _mm256_fnmadd_pd (load (c.a2), y, load (c.b2) * x));
                storePair (in + s, y);
            }
            if (s >= lowest)
                in[s + 1] = single (to[s >> 1], states[s >> 1], 2, in[s]);

            if (highest == last)
            {
                const int j = t - last;
                left[j] = (float) in[sections][0];
                right[j] = (float) in[sections][1];
            }
        }
    }
}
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

    void setCoefficients (CascadeRuntime::Coefficients& c, int section, const BiquadCoeffs& s) noexcept
    {
        const int o = (section & 1) * 2;
        c.b0[o] = c.b0[o + 1] = s.b0;
        c.b1[o] = c.b1[o + 1] = s.b1;
        c.b2[o] = c.b2[o + 1] = s.b2;
        c.a1[o] = c.a1[o + 1] = s.a1;
        c.a2[o] = c.a2[o + 1] = s.a2;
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
                         const SectionState* right) noexcept
{
    const int count = design.count < 0 ? 0 : (design.count > BiquadCascade::maxSections ? BiquadCascade::maxSections : (int) design.count);
    if (bandCount >= maxBands || sectionCount + count > maxSections)
        return -1;

    auto& band = bands[(size_t) bandCount];
    band.first = sectionCount;
    band.count = count;
    band.moves = previous != nullptr;
    for (int s = 0; s < count; ++s)
    {
        const int index = sectionCount + s;
        moves[(size_t) index] = previous != nullptr ? 1 : 0;
        setCoefficients (to[(size_t) (index >> 1)], index, design.sections[(size_t) s]);
        if (previous != nullptr)
            setCoefficients (from[(size_t) (index >> 1)], index, previous->sections[(size_t) s]);
        auto& st = states[(size_t) (index >> 1)];
        const int o = (index & 1) * 2;
        st.s1[o] = left[s].s1;
        st.s2[o] = left[s].s2;
        st.s1[o + 1] = right[s].s1;
        st.s2[o + 1] = right[s].s2;
    }
    if (previous != nullptr)
        movingSections += count;
    sectionCount += count;
    return bandCount++;
}

void CascadeRuntime::process (float* left, float* right, int numSamples, int rampLength) noexcept
{
    if (sectionCount == 0 || numSamples <= 0)
        return;
    const int m = rampLength > 0 ? rampLength : numSamples;
    auto* between = reinterpret_cast<Lanes*> (pipe.data());
   #if TAVI_CASCADE_FMA
    // A chain that does not move needs no weights: one wavefront over all the samples.
    if (movingSections == 0 && (path == Path::fused || path == Path::automatic) && cpuHasWide())
        return wideKernel::runChain (to.data(), states.data(), between, sectionCount, left, right, numSamples);
   #endif
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = numSamples - start < maxRun ? numSamples - start : maxRun;
        Lanes weights[maxRun];
        for (int j = 0; j < n; ++j)
        {
            const double w = (double) (start + j + 1) / m;
            weights[j] = Lanes { w, w };
        }
       #if TAVI_CASCADE_FMA
        if (path == Path::fused || (path == Path::automatic && cpuHasFma()))
        {
            if (movingSections == 0 && cpuHasWide())
                wideKernel::runChain (to.data(), states.data(), between, sectionCount, left + start, right + start, n);
            else
                fusedKernel::runChain (to.data(), from.data(), moves.data(), states.data(), between, sectionCount,
                                       left + start, right + start, n, weights);
            continue;
        }
       #endif
        plainKernel::runChain (to.data(), from.data(), moves.data(), states.data(), between, sectionCount,
                               left + start, right + start, n, weights);
    }
}

void CascadeRuntime::processBand (int band, double* left, double* right, int numSamples, int rampLength) noexcept
{
    if (band < 0 || band >= bandCount || numSamples <= 0)
        return;
    const int m = rampLength > 0 ? rampLength : numSamples;
   #if TAVI_CASCADE_FMA
    if (path == Path::fused || (path == Path::automatic && cpuHasFma()))
        return fusedKernel::runOne (bands[(size_t) band], to.data(), from.data(), moves.data(), states.data(), left, right,
                                    numSamples, m);
   #endif
    plainKernel::runOne (bands[(size_t) band], to.data(), from.data(), moves.data(), states.data(), left, right, numSamples, m);
}

void CascadeRuntime::readStates (int band, SectionState* left, SectionState* right) const noexcept
{
    const auto& b = bands[(size_t) band];
    for (int s = 0; s < b.count; ++s)
    {
        const int index = b.first + s;
        const auto& st = states[(size_t) (index >> 1)];
        const int o = (index & 1) * 2;
        left[s] = { st.s1[o], st.s2[o] };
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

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

    void setPair (double (&pair)[2], double v) noexcept { pair[0] = pair[1] = v; }

    void setCoefficients (CascadeRuntime::Coefficients& c, const BiquadCoeffs& s) noexcept
    {
        setPair (c.b0, s.b0);
        setPair (c.b1, s.b1);
        setPair (c.b2, s.b2);
        setPair (c.a1, s.a1);
        setPair (c.a2, s.a2);
    }

    bool within (const double* v, int count, double bound) noexcept
    {
        bool ok = true;
        for (int i = 0; i < count; ++i)
            ok &= std::abs (v[i]) <= bound;   // false for NaN
        return ok;
    }
}

bool CascadeRuntime::fusedAvailable() noexcept
{
    return cpuHasFma();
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
        const auto index = (size_t) (sectionCount + s);
        moves[index] = previous != nullptr ? 1 : 0;
        setCoefficients (to[index], design.sections[(size_t) s]);
        if (previous != nullptr)
            setCoefficients (from[index], previous->sections[(size_t) s]);
        auto& st = states[index];
        st.s1[0] = left[s].s1;
        st.s2[0] = left[s].s2;
        st.s1[1] = right[s].s1;
        st.s2[1] = right[s].s2;
    }
    sectionCount += count;
    return bandCount++;
}

void CascadeRuntime::process (float* left, float* right, int numSamples, int rampLength) noexcept
{
    if (sectionCount == 0 || numSamples <= 0)
        return;
    const int m = rampLength > 0 ? rampLength : numSamples;
    auto* between = reinterpret_cast<Lanes*> (pipe.data());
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
        return fusedKernel::runOne (bands[(size_t) band], to.data(), from.data(), states.data(), left, right, numSamples, m);
   #endif
    plainKernel::runOne (bands[(size_t) band], to.data(), from.data(), states.data(), left, right, numSamples, m);
}

void CascadeRuntime::readStates (int band, SectionState* left, SectionState* right) const noexcept
{
    const auto& b = bands[(size_t) band];
    for (int s = 0; s < b.count; ++s)
    {
        const auto& st = states[(size_t) (b.first + s)];
        left[s] = { st.s1[0], st.s2[0] };
        right[s] = { st.s1[1], st.s2[1] };
    }
}

bool CascadeRuntime::bandStatesWithin (int band, double bound) const noexcept
{
    const auto& b = bands[(size_t) band];
    return within (&states[(size_t) b.first].s1[0], 4 * b.count, bound);
}

bool CascadeRuntime::statesWithin (double bound) const noexcept
{
    return within (&states[0].s1[0], 4 * sectionCount, bound);
}

void CascadeRuntime::clearBand (int band) noexcept
{
    const auto& b = bands[(size_t) band];
    for (int s = 0; s < b.count; ++s)
        states[(size_t) (b.first + s)] = {};
}

void CascadeRuntime::saveStates() noexcept
{
    std::memcpy (saved.data(), states.data(), sizeof (State) * (size_t) sectionCount);
}

void CascadeRuntime::restoreStates() noexcept
{
    std::memcpy (states.data(), saved.data(), sizeof (State) * (size_t) sectionCount);
}

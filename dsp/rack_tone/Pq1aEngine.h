#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Pq1aNetwork.h"
#include "dsp/rack_tone/ToneFrame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** One FIR of the PQ-1A's resampling chain as it is run: a dot product of `count` taps
    with every `stride`-th entry of a newest-first window, folded (pairs of equal taps
    share one multiply) for the linear-phase kernels, plus at most one extra tap (the
    centre of a half-band, whose neighbours at even distance are zero). */
struct Pq1aFir
{
    double taps[512] {};
    int count = 0;
    int stride = 1;
    bool folded = false;
    int extraIndex = -1;
    double extraTap = 0.0;
};

/** The seven filters of one rate class, in one phase flavour. */
struct Pq1aFirSet
{
    Pq1aFir upAEven, upAOdd, upBEven, upBOdd, downB, downA, edge;
    int upALength = 0, upBLength = 0, downBLength = 0, downALength = 0, edgeLength = 0;
};

/** Built once per class and flavour, in static storage; minimum-phase sets take their
    kernels from the process-wide cache (the first request builds them). */
const Pq1aFirSet* pq1aFirSet (int rateClass, bool minimumPhase);

/** A mirrored line of up to N entries for two channels in lockstep: each value is written
    at pos and pos + length, pos moving down, so entry j of the window is the value j
    writes ago. */
template <int N>
struct Pq1aLine
{
    double d[2u * (unsigned) N][2] {};
    int pos = 0;
    int length = 1;

    template <int C>
    void push (const double* v) noexcept
    {
        pos = pos == 0 ? length - 1 : pos - 1;
        for (int c = 0; c < C; ++c)
            d[pos][c] = d[pos + length][c] = v[c];
    }
    const double* window() const noexcept { return &d[pos][0]; }
    void clearChannel (int c) noexcept
    {
        for (auto& e : d)
            e[c] = 0.0;
    }
};

namespace pq1aDetail
{
    template <int C>
    inline void run (const Pq1aFir& f, const double* w, double* out) noexcept
    {
        const int s = 2 * f.stride;
        double acc[2] {};
        if (f.folded)
        {
            const int half = f.count / 2;
            for (int i = 0; i < half; ++i)
                for (int c = 0; c < C; ++c)
                    acc[c] += f.taps[i] * (w[s * i + c] + w[s * (f.count - 1 - i) + c]);
            if (f.count & 1)
                for (int c = 0; c < C; ++c)
                    acc[c] += f.taps[half] * w[s * half + c];
        }
        else
        {
            for (int i = 0; i < f.count; ++i)
                for (int c = 0; c < C; ++c)
                    acc[c] += f.taps[i] * w[s * i + c];
        }
        if (f.extraIndex >= 0)
            for (int c = 0; c < C; ++c)
                acc[c] += f.extraTap * w[2 * f.extraIndex + c];
        for (int c = 0; c < C; ++c)
            out[c] = acc[c];
    }

#if defined(__SSE2__)
    /** Both channels in one register. */
    template <>
    inline void run<2> (const Pq1aFir& f, const double* w, double* out) noexcept
    {
        const int s = 2 * f.stride;
        __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
        if (f.folded)
        {
            const int half = f.count / 2;
            const double* hi = w + s * (f.count - 1);
            auto pair = [&] (int i) { return _mm_mul_pd (_mm_set1_pd (f.taps[i]), _mm_add_pd (_mm_loadu_pd (w + s * i), _mm_loadu_pd (hi - s * i))); };
            int i = 0;
            for (; i + 3 < half; i += 4)
            {
                a0 = _mm_add_pd (a0, pair (i));
                a1 = _mm_add_pd (a1, pair (i + 1));
                a2 = _mm_add_pd (a2, pair (i + 2));
                a3 = _mm_add_pd (a3, pair (i + 3));
            }
            for (; i < half; ++i)
                a0 = _mm_add_pd (a0, pair (i));
            if (f.count & 1)
                a1 = _mm_add_pd (a1, _mm_mul_pd (_mm_set1_pd (f.taps[half]), _mm_loadu_pd (w + s * half)));
        }
        else
        {
            auto tap = [&] (int i) { return _mm_mul_pd (_mm_set1_pd (f.taps[i]), _mm_loadu_pd (w + s * i)); };
            int i = 0;
            for (; i + 3 < f.count; i += 4)
            {
                a0 = _mm_add_pd (a0, tap (i));
                a1 = _mm_add_pd (a1, tap (i + 1));
                a2 = _mm_add_pd (a2, tap (i + 2));
                a3 = _mm_add_pd (a3, tap (i + 3));
            }
            for (; i < f.count; ++i)
                a0 = _mm_add_pd (a0, tap (i));
        }
        if (f.extraIndex >= 0)
            a1 = _mm_add_pd (a1, _mm_mul_pd (_mm_set1_pd (f.extraTap), _mm_loadu_pd (w + 2 * f.extraIndex)));
        a0 = _mm_add_pd (a0, a2);
        a1 = _mm_add_pd (a1, a3);
        _mm_storeu_pd (out, _mm_add_pd (a0, a1));
    }
#endif
}

/** The PQ-1A passive program equaliser: the solved network at 4x (2x near 88.2 and
    96 kHz, 1x from 150 kHz up) between half-band resamplers, a make-up stage, and a
    band-edge FIR at the host rate. "EQ In" fades between the network and the fixed out
    path over 20 ms; a switch move designs the idle slot and crossfades to it over 25 ms. */
struct Pq1aEngine
{
    // Both channels in lockstep: the lines hold channel 0 and 1 side by side.
    Pq1aLine<110> upA;
    Pq1aLine<20> upB;
    Pq1aLine<39> downB;
    Pq1aLine<219> downA;
    Pq1aLine<511> edge;
    Pq1aCircuitState circuit[2][2];   // [channel][design slot]
    Pq1aOutState outPath[2];
    float dry[2][374] {};
    int dryIndex[2] {};

    Pq1aDesign design[2];
    int active = 0;

    double sampleRate = 0.0;          // 0: never prepared
    double oversampledRate = 0.0;
    int rateClass = -1;
    int factor = 1;
    int latency = 0;

    double smoothed[5] {};            // lfBoost, lfAtten, hfBoost, bandwidth, hfAtten (0..1)
    double designedKnobs[5] { -1.0, -1.0, -1.0, -1.0, -1.0 };
    int designedSwitches[3] { -1, -1, -1 };   // lowFreq, highFreq, attenSel
    int fadingSwitches[3] { -1, -1, -1 };     // those of the design a switch move fades out
    double crossfade = 1.0, crossfadeStep = 0.0;
    double eqInMix = 1.0;
    bool firstBlock = true;
    ToneMixGlide mixGlide;
    bool zeroLatency = false;

    const Pq1aFirSet* linearSet = nullptr;
    const Pq1aFirSet* minimumSet = nullptr;
    const Pq1aFirSet* set = nullptr;  // the set of the current block

    /** Takes the class of the rate (not positive: 48 kHz), fetches its kernels and clears
        everything. May build the kernels on first use (allocates once per process). */
    void prepare (double rate);
    void reset() noexcept;
    void process (float* const* channels, int numChannels, int numSamples, const Pq1aParams& params,
                  const float* inRamp, float mix) noexcept;

    /** One model sample (oversampled rate) for C channels: the network of the active
        design, crossfaded from the other while a switch move settles, then the EQ In fade
        against the out path. */
    template <int C>
    void model (double* s) noexcept
    {
#if defined(__SSE2__)
        if constexpr (C == 2)
        {
            const __m128d x = _mm_loadu_pd (s);
            __m128d v = tickPair (design[active], circuit[0][active], circuit[1][active], x);
            if (crossfade < 1.0)
            {
                const __m128d old = tickPair (design[1 - active], circuit[0][1 - active], circuit[1][1 - active], x);
                v = _mm_add_pd (_mm_mul_pd (old, _mm_set1_pd (1.0 - crossfade)), _mm_mul_pd (v, _mm_set1_pd (crossfade)));
            }
            double w[2];
            _mm_storeu_pd (w, v);
            for (int c = 0; c < 2; ++c)
            {
                const double f = pq1aOutPathTick (outPath[c], s[c]);
                s[c] = (w[c] - f) * eqInMix + f;
            }
            return;
        }
#endif
        for (int c = 0; c < C; ++c)
        {
            double v = pq1aCircuitTick (design[active], circuit[c][active], s[c]);
            if (crossfade < 1.0)
            {
                const double old = pq1aCircuitTick (design[1 - active], circuit[c][1 - active], s[c]);
                v = old * (1.0 - crossfade) + v * crossfade;
            }
            const double f = pq1aOutPathTick (outPath[c], s[c]);
            s[c] = (v - f) * eqInMix + f;
        }
    }

#if defined(__SSE2__)
    /** Both channels of one design slot in one register per quantity: the same sums in
        the same order as pq1aCircuitTick. */
    static __m128d tickPair (const Pq1aDesign& d, Pq1aCircuitState& s0, Pq1aCircuitState& s1, __m128d x) noexcept
    {
        __m128d h[5];
        for (int k = 0; k < 5; ++k)
            h[k] = _mm_set_pd (s1.h[k], s0.h[k]);
        __m128d v[6];
        for (int k = 0; k < 6; ++k)
        {
            const double* r = d.rows[k];
            __m128d a = _mm_mul_pd (_mm_set1_pd (r[0]), h[0]);
            a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[1]), h[1]));
            a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[2]), h[2]));
            a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[3]), h[3]));
            a = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[4]), h[4]));
            v[k] = _mm_add_pd (a, _mm_mul_pd (_mm_set1_pd (r[5]), x));
        }
        for (int k = 0; k < 5; ++k)
        {
            __m128d next = _mm_sub_pd (_mm_mul_pd (_mm_set1_pd (2.0 * d.conductance[k]), v[k]), h[k]);
            if (d.isInductor[k])
                next = _mm_sub_pd (_mm_setzero_pd(), next);
            _mm_storel_pd (&s0.h[k], next);
            _mm_storeh_pd (&s1.h[k], next);
        }
        const __m128d o = v[5];
        const __m128d oPrev = _mm_set_pd (s1.oPrev, s0.oPrev), yPrev = _mm_set_pd (s1.yPrev, s0.yPrev);
        const __m128d y = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (_mm_set1_pd (2.1067529655156334), o),
                                                  _mm_mul_pd (_mm_set1_pd (1.3515338835959863), oPrev)),
                                      _mm_mul_pd (_mm_set1_pd (0.0701110450306673), yPrev));
        _mm_storel_pd (&s0.oPrev, o);
        _mm_storeh_pd (&s1.oPrev, o);
        _mm_storel_pd (&s0.yPrev, y);
        _mm_storeh_pd (&s1.yPrev, y);
        return y;
    }
#endif

    /** One host sample of C channels through the resampling chain around `m` and the
        band-edge filter; x receives the wet values. */
    template <int C, typename Model>
    void runChain (double* x, Model&& m) noexcept
    {
        using pq1aDetail::run;
        if (factor == 1 || set == nullptr)
        {
            m (x);
            return;
        }
        upA.push<C> (x);
        double a[2][2];
        run<C> (set->upAEven, upA.window(), a[0]);
        run<C> (set->upAOdd, upA.window(), a[1]);

        double out[2];
        if (factor == 2)
        {
            m (a[0]);
            m (a[1]);
            downA.push<C> (a[0]);
            run<C> (set->downA, downA.window(), out);
            downA.push<C> (a[1]);
        }
        else
        {
            for (int p = 0; p < 2; ++p)
            {
                upB.push<C> (a[p]);
                double s[2][2];
                run<C> (set->upBEven, upB.window(), s[0]);
                run<C> (set->upBOdd, upB.window(), s[1]);
                m (s[0]);
                m (s[1]);
                downB.push<C> (s[0]);
                run<C> (set->downB, downB.window(), a[p]);
                downB.push<C> (s[1]);
            }
            downA.push<C> (a[0]);
            downA.push<C> (a[1]);
            run<C> (set->downA, downA.window(), out);
        }
        edge.push<C> (out);
        run<C> (set->edge, edge.window(), x);
    }

private:
    void clearChannel (int c) noexcept;
    template <int C>
    void processBlock (float* const* channels, int numSamples, const Pq1aParams& params, const float* inRamp, double mix) noexcept;
};

/** Latency of the engine at a host rate, in host samples (0 from 150 kHz up). */
int pq1aLatencySamples (double sampleRate) noexcept;

#pragma once

#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/** A resonator bank (up to 24 sections) with its current weights folded into per-section
    taps for the per-sample loop: y = direct x + sum of c0 w0 + c1 s1 + c2 s2, where w0 is
    the section's new state. Re-folded whenever the weights move (once per glide step). */
struct FoldedBank
{
    alignas (16) double a1[24] {}, a2[24] {}, c0[24] {}, c1[24] {}, c2[24] {};
    double direct = 1.0;
    int count = 0;

    void fold (const ResonatorBank& bank) noexcept
    {
        const auto& w = bank.weights;
        count = std::min ((int) bank.sections.size(), 24);
        direct = w.empty() ? 1.0 : w[0];
        for (int i = 0; i < count; ++i)
        {
            const auto& s = bank.sections[(size_t) i];
            const double wl = w[(size_t) (2 * i + 1)], wb = w[(size_t) (2 * i + 2)];
            a1[i] = s.a1;
            a2[i] = s.a2;
            c0[i] = wl * s.lp0 + wb * s.bp0;
            c1[i] = wl * s.lp1 + wb * s.bp1;
            c2[i] = wl * s.lp2 + wb * s.bp2;
        }
    }
};

/** A folded bank's state for both channels side by side, so they run in lockstep. */
struct FoldedBankState
{
    alignas (16) double s1[24][2] {}, s2[24][2] {};
};

/** One sample of C channels (1 or 2) through a folded bank, in place. */
template <int C>
inline void runFolded (const FoldedBank& b, FoldedBankState& st, double* x) noexcept
{
#if defined(__SSE2__)
    if constexpr (C == 2)
    {
        const __m128d in = _mm_loadu_pd (x);
        __m128d y = _mm_mul_pd (_mm_set1_pd (b.direct), in);
        for (int i = 0; i < b.count; ++i)
        {
            const __m128d s1 = _mm_load_pd (st.s1[i]), s2 = _mm_load_pd (st.s2[i]);
            const __m128d w0 = _mm_sub_pd (_mm_sub_pd (in, _mm_mul_pd (_mm_set1_pd (b.a1[i]), s1)), _mm_mul_pd (_mm_set1_pd (b.a2[i]), s2));
            y = _mm_add_pd (y, _mm_add_pd (_mm_add_pd (_mm_mul_pd (_mm_set1_pd (b.c0[i]), w0), _mm_mul_pd (_mm_set1_pd (b.c1[i]), s1)),
                                           _mm_mul_pd (_mm_set1_pd (b.c2[i]), s2)));
            _mm_store_pd (st.s2[i], s1);
            _mm_store_pd (st.s1[i], w0);
        }
        _mm_storeu_pd (x, y);
        return;
    }
#endif
    for (int c = 0; c < C; ++c)
    {
        double y = b.direct * x[c];
        for (int i = 0; i < b.count; ++i)
        {
            const double s1 = st.s1[i][c], s2 = st.s2[i][c];
            const double w0 = x[c] - b.a1[i] * s1 - b.a2[i] * s2;
            y += (b.c0[i] * w0 + b.c1[i] * s1) + b.c2[i] * s2;
            st.s2[i][c] = s1;
            st.s1[i][c] = w0;
        }
        x[c] = y;
    }
}

/** Moves a bank's weights a fraction of the way to their targets (snapping when within
    1e-12) and re-folds it; returns whether anything moved. */
inline bool glideBankWeights (ResonatorBank& bank, FoldedBank& folded, double fraction) noexcept
{
    auto& w = bank.weights;
    const auto& t = bank.targetWeights;
    bool moved = false;
    for (size_t i = 0; i < w.size() && i < t.size(); ++i)
        if (w[i] != t[i])
        {
            w[i] += (t[i] - w[i]) * fraction;
            if (std::abs (t[i] - w[i]) < 1e-12)
                w[i] = t[i];
            moved = true;
        }
    if (moved)
        folded.fold (bank);
    return moved;
}

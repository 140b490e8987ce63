#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <cstddef>

/** A band's cascade over one signal or two side by side (the two channels of a Stereo
    band), each signal with its own section states. While a band moves, each coefficient
    travels linearly from the previous design to the new one across the sub-block, so the
    band glides instead of stepping.

        x[lane][j]  ->  section 0  ->  section 1  ->  ...  ->  section count-1
                        states[lane][0]  states[lane][1]       states[lane][count-1]

    The lanes are independent chains of arithmetic that run in the same loop. */

/** The section a fraction w of the way from one design to the next, coefficient by
    coefficient. */
inline BiquadCoeffs interpolateSection (const BiquadCoeffs& from, const BiquadCoeffs& to, double w) noexcept
{
    return { from.b0 + (to.b0 - from.b0) * w, from.b1 + (to.b1 - from.b1) * w, from.b2 + (to.b2 - from.b2) * w,
             from.a1 + (to.a1 - from.a1) * w, from.a2 + (to.a2 - from.a2) * w };
}

/** Runs `lanes` signals of m samples in place through the cascade, optionally moving
    each coefficient from `previous` (sample j uses the fraction (j + 1) / m). states[lane]
    holds that lane's state of every section. */
template <int lanes>
void runCascadeLanes (const BiquadCascade& cascade, const BiquadCascade* previous, SectionState* const* states,
                      double* const* x, int m) noexcept
{
    static_assert (lanes >= 1 && lanes <= 2);
    const int count = cascade.count < 0 ? 0 : (cascade.count > BiquadCascade::maxSections ? BiquadCascade::maxSections
                                                                                        : (int) cascade.count);
    for (int s = 0; s < count; ++s)
    {
        const auto& to = cascade.sections[(std::size_t) s];
        if (previous != nullptr)
        {
            const auto& from = previous->sections[(std::size_t) s];
            for (int j = 0; j < m; ++j)
            {
                const double w = (double) (j + 1) / m;
                const auto c = interpolateSection (from, to, w);
                for (int lane = 0; lane < lanes; ++lane)
                    x[lane][j] = processSection (c, states[lane][s], x[lane][j]);
            }
        }
        else
        {
            for (int j = 0; j < m; ++j)
                for (int lane = 0; lane < lanes; ++lane)
                    x[lane][j] = processSection (to, states[lane][s], x[lane][j]);
        }
    }
}

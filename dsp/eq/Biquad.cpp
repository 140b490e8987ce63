/*
 * Designs simple pass filters and judges whether one cascade may inherit another's running state.
 * Frequencies are clamped before the trigonometry, so the rate must be high enough that 0.49 *
 * rate is at least 5.
 */
#include "dsp/eq/Biquad.h"

#include "dsp/eq/CookbookPass.h"

Biquad designLowPassBiquad (double frequency, double q, double rate) noexcept
{
    Biquad b;
    b.c = designCookbookPass (false, rate, clampDesignFrequency (frequency, rate), q);
    return b;
}

Biquad designHighPassBiquad (double frequency, double q, double rate) noexcept
{
    Biquad b;
    b.c = designCookbookPass (true, rate, clampDesignFrequency (frequency, rate), q);
    return b;
}

BiquadCoeffs designUnityBandPass (double frequency, double q, double rate) noexcept
{
    const double w = 2.0 * 3.14159265358979323846 * clampDesignFrequency (frequency, rate) / rate;
    // q must not be zero. At a quarter of the rate with q = 1, alpha is 0.5 and b0, b2 and a2
    // become 1/3, -1/3 and 1/3.
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    return { alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
}

bool sectionsFollowOn (const BiquadCascade& from, const BiquadCascade& to) noexcept
{
    if (from.count != to.count)
        return false;
    constexpr double largestPoleStep = 0.1;
    for (int s = 0; s < to.count; ++s)
    {
        const auto& a = from.sections[(size_t) s];
        const auto& b = to.sections[(size_t) s];
        // Numerators are not compared. An a1 going from -1.90 to -1.75 moves 0.15 and is refused.
        if (std::abs (a.a1 - b.a1) > largestPoleStep || std::abs (a.a2 - b.a2) > largestPoleStep)
            return false;
    }
    return true;
}

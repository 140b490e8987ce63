/*
 * Evaluates a biquad cascade on the unit circle, each section being (b0 + b1 z1 + b2 z2) / (1 + a1
 * z1 + a2 z2). The functions differ in how they combine sections: summed decibels, summed complex
 * logarithms or a complex product. No state is kept between calls.
 */
#include "dsp/eq/CascadeResponse.h"

#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <cmath>

using designconst::pi;
using designconst::sqrtHalf;


double cascadeMagnitudeDb (const BiquadCascade& cascade, std::complex<double> z1, std::complex<double> z2) noexcept
{
    double db = 0.0;
    const int n = std::min (cascade.count, BiquadCascade::maxSections);
    for (int i = 0; i < n; ++i)
    {
        const auto& s = cascade.sections[(size_t) i];
        const double num = std::norm (s.b0 + s.b1 * z1 + s.b2 * z2);
        const double den = std::norm (1.0 + s.a1 * z1 + s.a2 * z2);
        // std::norm gives squared magnitude, hence 10 rather than 20: num 4 over den 1 is a gain
        // of 2, about 6.02 dB. The inner floor avoids dividing by zero at a pole, the outer one
        // log10 of zero.
        db += 10.0 * std::log10 (std::max (num / std::max (den, 1e-30), 1e-18));
    }
    return db;
}

double cascadeMagnitudeDbAt (const BiquadCascade& cascade, double frequencyHz, double sampleRate) noexcept
{
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    return cascadeMagnitudeDb (cascade, std::polar (1.0, -w), std::polar (1.0, -2.0 * w));
}

std::complex<double> cascadeLogResponse (double f, const BiquadCascade& cascade, double fsr) noexcept
{
    const double w = 2.0 * pi * f / fsr;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    std::complex<double> sum = 0.0;
    const int n = std::min (cascade.count, BiquadCascade::maxSections);
    for (int i = 0; i < n; ++i)
    {
        const auto& s = cascade.sections[(size_t) i];
        // Each phase lies within -pi to pi but the sum isn't wrapped: two sections at 2 rad give
        // 4, not -2.28.
        sum += std::log ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
    }
    return sum;
}

std::complex<double> cascadeResponseAt (const BiquadCascade& cascade, double frequencyHz, double sampleRate) noexcept
{
    const double w = 2.0 * pi * frequencyHz / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    // Starting at 1 makes an empty cascade unity gain.
    std::complex<double> h = 1.0;
    const int n = std::min (cascade.count, BiquadCascade::maxSections);
    for (int i = 0; i < n; ++i)
    {
        const auto& s = cascade.sections[(size_t) i];
        h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
    }
    return h;
}

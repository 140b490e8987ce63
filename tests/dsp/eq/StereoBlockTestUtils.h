#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Signals and measurements shared by the saturation, widener, phase rotation and depth
    tests. */
namespace stereotest
{
constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine (double hz, double fs, int n, double amplitude = 0.5, double phase = 0.0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hz * i / fs + phase));
    return v;
}

/** Deterministic white noise in (-amplitude, amplitude). */
inline std::vector<float> noise (int n, double amplitude = 0.5, unsigned seed = 1)
{
    std::vector<float> v ((size_t) n);
    unsigned s = seed * 2654435761u + 12345u;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = (float) (amplitude * ((s >> 8) / 8388608.0 - 1.0));
    }
    return v;
}

/** Amplitude and phase (radians) of the component at hz over [start, end), by a least
    squares fit of a sine and a cosine (exact for whole cycles). */
struct Tone
{
    double amplitude = 0.0, phase = 0.0;
};
inline Tone measureTone (const float* x, int start, int end, double hz, double fs)
{
    double ss = 0.0, sc = 0.0, cc = 0.0, xs = 0.0, xc = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double w = 2.0 * pi * hz * i / fs;
        const double s = std::sin (w), c = std::cos (w);
        ss += s * s; sc += s * c; cc += c * c;
        xs += x[i] * s; xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;   // sine weight
    const double b = (xc * ss - xs * sc) / det;   // cosine weight
    return { std::sqrt (a * a + b * b), std::atan2 (b, a) };
}

/** Phase difference out - in in degrees, wrapped to (-180, 180]. */
inline double phaseDifferenceDegrees (double outPhase, double inPhase)
{
    double d = (outPhase - inPhase) * 180.0 / pi;
    d = std::fmod (d, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

inline std::complex<double> responseAt (const BiquadCoeffs& s, double hz, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * hz / fs), z2 = z1 * z1;
    return (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
}

inline double rms (const float* x, int start, int end)
{
    double e = 0.0;
    for (int i = start; i < end; ++i)
        e += (double) x[i] * x[i];
    return std::sqrt (e / std::max (1, end - start));
}

inline double peak (const float* x, int start, int end)
{
    double p = 0.0;
    for (int i = start; i < end; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline double maxDifference (const float* a, const float* b, int start, int end)
{
    double d = 0.0;
    for (int i = start; i < end; ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}

/** Largest sample-to-sample step: a click shows as a step far above what the signal's own
    slope allows. */
inline double maxStep (const float* x, int start, int end)
{
    double s = 0.0;
    for (int i = std::max (start, 1); i < end; ++i)
        s = std::max (s, (double) std::abs (x[i] - x[i - 1]));
    return s;
}

/** Finite, and no denormal in the samples. */
inline bool clean (const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]) || (x[i] != 0.0f && std::abs (x[i]) < 1.17549435e-38f))
            return false;
    return true;
}

inline bool cleanDouble (double v)
{
    return std::isfinite (v) && (v == 0.0 || std::abs (v) >= 2.2250738585072014e-308);
}
} // namespace stereotest

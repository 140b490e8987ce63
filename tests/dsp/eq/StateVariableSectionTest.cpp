/*
 * Feeds seeded noise through StateVariableSection and compares the result with processSection, the
 * direct form, or with the input itself. Coefficients come from the design functions, from
 * literals or from resonance, which places a pole pair directly. A section object is built from
 * one set of coefficients, while its two doubles of memory belong to the caller. The last test
 * relies on that split: two sections take turns on one state, and the peak output shows whether
 * the memories survive the change.
 */
#include "dsp/eq/StateVariableSection.h"
#include "dsp/eq/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** A section with a pole pair of quality q at hz and the given numerator. */
    BiquadCoeffs resonance (double hz, double q, double fs, double b0, double b1, double b2)
    {
        // The poles sit at radius r and angle w, so a1 is -2r cos w and a2 is r squared. With
        // positive hz and q the radius stays below 1: 3 Hz at q 370 gives w = 0.00039 and r about
        // 1 - 5.3e-7.
        const double w = 2.0 * pi * hz / fs, r = std::exp (-w / (2.0 * q));
        return { b0, b1, b2, -2.0 * r * std::cos (w), r * r };
    }

    std::vector<double> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> u (-1.0, 1.0);
        std::vector<double> x ((size_t) n);
        for (auto& v : x)
            v = u (rng);
        return x;
    }
}

TEST (StateVariableSection, RunsTheSameFilterAsItsDirectForm)
{
    const double fs = 48000;
    struct Case
    {
        const char* name;
        BiquadCoeffs c;
    };
    const Case cases[] = {
        { "low pass 1 kHz", designLowPassBiquad (1000, 0.707, fs).c },
        { "high pass 50 Hz, q 4", designHighPassBiquad (50, 4, fs).c },
        { "band pass 3 kHz, q 10", designUnityBandPass (3000, 10, fs) },
        { "high pass shape, 3 Hz, q 370", resonance (3, 370, fs, 1, -2, 1) },
        { "low pass shape, 23.9 kHz, q 300", resonance (23900, 300, fs, 1e-3, 2e-3, 1e-3) },
        { "one zero each end, 400 Hz, q 40", resonance (400, 40, fs, 0.01, 0, -0.01) },
        { "first order", { 0.2, 0.2, 0.0, -0.6, 0.0 } },
        { "real poles", { 0.5, -0.1, 0.05, -1.2, 0.35 } },
        { "identity", {} },
    };
    const auto x = noise (8192, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const StateVariableSection form (c.c);
        SectionState direct;
        double state[2] {};
        double peak = 0.0, worst = 0.0;
        for (double v : x)
        {
            const double expected = processSection (c.c, direct, v);
            const double got = form.process (state, v);
            peak = std::max (peak, std::abs (expected));
            worst = std::max (worst, std::abs (got - expected));
        }
        // Two silent outputs would agree perfectly, so the reference has to have produced
        // something.
        EXPECT_GT (peak, 0.0);
        // The tolerance is absolute up to a peak of 1 and relative above it: a peak of 20 allows
        // 2e-8.
        EXPECT_LE (worst, 1e-9 * std::max (1.0, peak)) << "peak " << peak;
    }
}

TEST (StateVariableSection, ASectionItCannotRunPassesItsInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const BiquadCoeffs c : { BiquadCoeffs { 1, 0, 0, -1.8, 1.0 },   // poles on the unit circle
                                  BiquadCoeffs { 1, 0, 0, -2.1, 1.2 },   // outside it
                                  BiquadCoeffs { 1, 0, 0, 2.0, 1.0 },    // a double pole at Nyquist
                                  BiquadCoeffs { nan, 0, 0, -1.0, 0.5 } })
    {
        const StateVariableSection form (c);
        double state[2] {};
        // Equality is exact, and a NaN reaching the output would fail it, since NaN equals
        // nothing.
        for (double v : noise (256, 5))
            ASSERT_EQ (form.process (state, v), v);
    }
}

TEST (StateVariableSection, AResonanceHoppedUnderTheSignalKeepsItsLevel)
{
    // A resonance hopped between 2 and 4 kHz every 8 samples: its memories stand for the
    // signal, so it plays about as loud as the resonance held at either frequency. The
    // direct form's memories, met by the other coefficients at every hop, play it some
    // 15 dB louder.
    const double fs = 48000;
    const auto at = [fs] (double hz) { return resonance (hz, 5, fs, 0.01, 0, -0.01); };
    const auto x = noise (96000, 3);
    auto run = [&] (const BiquadCoeffs& a, const BiquadCoeffs& b, bool direct)
    {
        const StateVariableSection fa (a), fb (b);
        SectionState d;
        double state[2] {}, peak = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            // Samples 0 to 7 use a, 8 to 15 use b, and both work on the same memories. Passing one
            // design twice gives the held case.
            const bool first = (n / 8) % 2 == 0;
            const double y = direct ? processSection (first ? a : b, d, x[n]) : (first ? fa : fb).process (state, x[n]);
            if (n > x.size() / 2)
                peak = std::max (peak, std::abs (y));
        }
        return peak;
    };
    const auto low = at (2000), high = at (4000);
    const double held = std::max (run (low, low, false), run (high, high, false));
    const double hopped = run (low, high, false);
    // The factors are about 3.5 dB here and 9.5 dB below, which leaves room on both sides.
    EXPECT_LT (hopped, 1.5 * held) << "held " << held;
    EXPECT_GT (run (low, high, true), 3.0 * hopped) << "the direct form's hops as measured";
}

/*
 * Checks a direct-form biquad recursion by running signals through it sample by sample and
 * comparing the results with an independent reference. Steady sine gains are held against the
 * transfer function evaluated straight from the coefficients, for both ways of stepping the state.
 * Noise runs then compare two vector lanes with two scalar sections, and a float state with a
 * double one. Each state carries the filter's memory from sample to sample, so states that are
 * compared must start fresh and be stepped equally often.
 */
#include "dsp/eq/Df1Section.h"
#include "dsp/eq/CookbookPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace
{
    constexpr double rate = 48000.0;
    constexpr double pi = 3.14159265358979323846;

    /** |H(e^jw)| of the section from its coefficients. */
    double magnitudeAt (const BiquadCoeffs& c, double frequency)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * frequency / rate);
        const std::complex<double> z2 = z1 * z1;
        return std::abs ((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2));
    }

    /** The steady-state gain of a unit sine through the recursion: the amplitude of the
        output's component at the sine's frequency over the last tenth of a second (a
        whole number of periods for every case), after the start has rung out. */
    template<typename Step>
    double measuredGain (double frequency, Step step)
    {
        const int total = 48000, tail = 4800;
        std::complex<double> sum = 0.0;
        for (int i = 0; i < total; ++i)
        {
            const double phase = 2.0 * pi * frequency * i / rate;
            const double y = step (std::sin (phase));
            if (i >= total - tail)
                sum += y * std::polar (1.0, -phase);
        }
        // A tail of amplitude A sums to A * tail / 2, because over whole periods the mirror
        // component at the negative frequency cancels; 2 / tail turns that back into A.
        return 2.0 * std::abs (sum) / tail;
    }

    BiquadCoeffs peaking (double frequency, double q, double gainDb)
    {
        // The gain at the centre is A squared, hence 40 and not 20: 9 dB gives A = 1.679 and a
        // centre gain of 2.818. A negative gain inverts A, which swaps numerator and denominator.
        const double A = std::pow (10.0, gainDb / 40.0), w = 2.0 * pi * frequency / rate;
        const double alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha / A;
        return { (1.0 + alpha * A) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha * A) / a0, -2.0 * std::cos (w) / a0,
                 (1.0 - alpha / A) / a0 };
    }

    struct ResponseCase
    {
        const char* name;
        BiquadCoeffs c;
        double frequency;
    };

    // Frequencies here must be multiples of 10 Hz, or the 4800-sample tail no longer holds whole
    // periods; 150 Hz gives 15 of them.
    const ResponseCase responseCases[] = {
        { "low-pass below its corner", designCookbookPass (false, rate, 1000.0, 0.7071), 300.0 },
        { "low-pass above its corner", designCookbookPass (false, rate, 1000.0, 0.7071), 4000.0 },
        { "resonant low-pass at its corner", designCookbookPass (false, rate, 2000.0, 4.0), 2000.0 },
        { "high-pass below its corner", designCookbookPass (true, rate, 500.0, 0.7071), 150.0 },
        { "peak at its centre", peaking (3000.0, 2.0, 9.0), 3000.0 },
        { "dip beside its centre", peaking (3000.0, 2.0, -9.0), 2400.0 },
        { "first order, one pole", { 0.2, 0.2, 0.0, -0.6, 0.0 }, 1000.0 },
    };
}

TEST (Df1Section, SineGainsMatchTheTransferFunctionInBothSummationOrders)
{
    for (const auto& k : responseCases)
    {
        SCOPED_TRACE (k.name);
        const double expected = magnitudeAt (k.c, k.frequency);
        // Each summation order needs its own state, made anew for every case, so that no ringing
        // carries over.
        Df1State<double> plain, historyFirst;
        const double byRun = measuredGain (k.frequency, [&] (double x) { return df1Step (k.c, plain, x); });
        const double byHistory = measuredGain (k.frequency, [&] (double x) { return historyFirst.runHistoryFirst (k.c, x); });
        EXPECT_NEAR (byRun, expected, 1.0e-6 * expected);
        EXPECT_NEAR (byHistory, expected, 1.0e-6 * expected);
        // Much tighter than the two checks above: both runs share the measurement's own error, so
        // only rounding may separate them.
        EXPECT_NEAR (byRun, byHistory, 1.0e-12 * expected);
    }
}

TEST (Df1Section, TwoLanesGiveEachScalarSectionsResultsBitForBit)
{
    typedef double Pair __attribute__ ((vector_size (16)));
    struct PairCoeffs
    {
        Pair b0, b1, b2, a1, a2;
    };
    const BiquadCoeffs c = designCookbookPass (true, rate, 80.0, 3.0);
    // Vector arithmetic works lane by lane, so each coefficient is repeated in both lanes.
    const PairCoeffs pc { { c.b0, c.b0 }, { c.b1, c.b1 }, { c.b2, c.b2 }, { c.a1, c.a1 }, { c.a2, c.a2 } };

    std::mt19937 random (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    Df1State<double> left, right;
    Df1State<Pair> both;
    for (int i = 0; i < 20000; ++i)
    {
        // The lanes get different noise, the right one 1000 times quieter, so any mixing between
        // lanes would show in the exact comparisons.
        const double l = noise (random), r = 1.0e-3 * noise (random);
        const Pair y = both.run (pc, Pair { l, r });
        ASSERT_EQ (y[0], df1Step (c, left, l)) << i;
        ASSERT_EQ (y[1], df1Step (c, right, r)) << i;
    }
    // The stored memory must agree too; one output slot and one input slot are sampled, from
    // opposite lanes.
    EXPECT_EQ (both.y1[0], left.y1);
    EXPECT_EQ (both.x2[1], right.x2);
}

TEST (Df1Section, SinglePrecisionStateFollowsTheDoubleOneToFloatRounding)
{
    struct FloatCoeffs
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    const auto f = designCookbookPassFloat (FloatCoeffs {}, false, rate, 5000.0, 0.7071);
    // Widening float to double is exact, so the two runs differ only in the rounding inside the
    // recursion.
    const BiquadCoeffs d { f.b0, f.b1, f.b2, f.a1, f.a2 };   // the same, rounded, values

    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    Df1State<float> single;
    Df1State<double> wide;
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = noise (random);
        worst = std::max (worst, std::abs ((double) df1Step (f, single, x) - df1Step (d, wide, x)));
    }
    EXPECT_LT (worst, 1.0e-5);
}

TEST (Df1Section, SilenceInGivesSilenceOutAndAnyNonFiniteMemoryIsSeen)
{
    const BiquadCoeffs c = peaking (100.0, 10.0, 12.0);
    Df1State<double> s;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (df1Step (c, s, 0.0), 0.0);
    EXPECT_TRUE (s.finite());

    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        for (double Df1State<double>::*slot :
             { &Df1State<double>::x1, &Df1State<double>::x2, &Df1State<double>::y1, &Df1State<double>::y2 })
        {
            // A fresh state with a single bad slot proves that finite() looks at each of the four
            // values by itself.
            Df1State<double> poisoned;
            poisoned.*slot = bad;
            EXPECT_FALSE (poisoned.finite());
        }
}

/*
 * Designs biquads and judges them mostly by response: the coefficients are evaluated at one probe
 * frequency and the level in decibels is compared with the expected figure. Limits on the
 * frequency argument are tested by comparing coefficients instead. The last two tests cover gain
 * conversion and table lookup, which need no filter.
 */
#include "dsp/rack/RackFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
    // Evaluates the transfer function on the unit circle, z1 being one sample of delay. The 1.0 in
    // the denominator requires coefficients already normalised by a0. At half the sample rate z1
    // is -1, so h becomes (b0 - b1 + b2) / (1 - a1 + a2).
    double magnitudeDb (const BiquadCoeffs& c, double frequency, double sampleRate)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * frequency / sampleRate);
        const auto z2 = z1 * z1;
        const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
        return 20.0 * std::log10 (std::abs (h));
    }

    // A NaN coefficient fails its comparison, so two NaN designs never count as equal.
    bool sameDesign (const BiquadCoeffs& a, const BiquadCoeffs& b)
    {
        return std::abs (a.b0 - b.b0) < 1e-15 && std::abs (a.b1 - b.b1) < 1e-15 && std::abs (a.b2 - b.b2) < 1e-15
            && std::abs (a.a1 - b.a1) < 1e-15 && std::abs (a.a2 - b.a2) < 1e-15;
    }
}

TEST (RackFilters, PeakingAtZeroGainIsTheIdentity)
{
    BiquadCoeffs c;
    designPeaking (c, 1234.0, 0.8, 0.0, 48000.0);
    // Numerator and denominator are then the same polynomial and cancel, giving unity gain at all
    // frequencies without probing any.
    EXPECT_DOUBLE_EQ (c.b0, 1.0);
    EXPECT_DOUBLE_EQ (c.b1, c.a1);
    EXPECT_DOUBLE_EQ (c.b2, c.a2);
}

TEST (RackFilters, FrequencyIsHeldBetweenOneHertzAndFortyFivePercentOfTheRate)
{
    BiquadCoeffs high, limit, low, one;
    designHighPass (high, 30000.0, 0.7, 48000.0);
    // 0.45 * 48000 is 21600, so the 30000 Hz request above must give this same design.
    designHighPass (limit, 21600.0, 0.7, 48000.0);
    EXPECT_TRUE (sameDesign (high, limit));

    designPeaking (low, 0.5, 1.0, 6.0, 48000.0);
    designPeaking (one, 1.0, 1.0, 6.0, 48000.0);
    EXPECT_TRUE (sameDesign (low, one));

    // NaN fails ordered comparisons and can pass through a plain clamp, so finite coefficients are
    // required here, not a particular frequency.
    designLowShelf (low, std::numeric_limits<double>::quiet_NaN(), 0.7, 6.0, 48000.0);
    EXPECT_TRUE (std::isfinite (low.b0) && std::isfinite (low.a1));
}

struct ResponseCase
{
    const char* what;
    int designer;   // 0 high-pass, 1 peaking, 2 high shelf, 3 low shelf
    double f0, q, gainDb, probeHz, expectDb, tolDb;
};

class RackFilterResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (RackFilterResponse, MagnitudeAtProbe)
{
    const auto c = GetParam();
    const double fs = 48000.0;
    BiquadCoeffs coeffs;
    switch (c.designer)
    {
        case 0: designHighPass (coeffs, c.f0, c.q, fs); break;
        case 1: designPeaking (coeffs, c.f0, c.q, c.gainDb, fs); break;
        case 2: designHighShelf (coeffs, c.f0, c.q, c.gainDb, fs); break;
        default: designLowShelf (coeffs, c.f0, c.q, c.gainDb, fs); break;
    }
    EXPECT_NEAR (magnitudeDb (coeffs, c.probeHz, fs), c.expectDb, c.tolDb) << c.what;
}

// A shelf has half its decibel gain at the corner, hence 6 for +12. A Butterworth high-pass has
// magnitude 0.7071 there, which is -3.0103 dB. An octave below, the analogue value is 1 /
// sqrt(17), about -12.30 dB; bilinear warping shifts it slightly, so that row has a wider
// tolerance.
INSTANTIATE_TEST_SUITE_P (Cookbook, RackFilterResponse, ::testing::Values (
    ResponseCase { "high shelf +12 at Nyquist", 2, 3000, 0.7071, 12, 24000, 12.0, 1e-9 },
    ResponseCase { "high shelf +12 at DC", 2, 3000, 0.7071, 12, 0.001, 0.0, 1e-6 },
    ResponseCase { "high shelf +12 at its corner", 2, 3000, 0.7071, 12, 3000, 6.0, 1e-6 },
    ResponseCase { "low shelf +12 at DC", 3, 200, 0.7071, 12, 0.001, 12.0, 1e-6 },
    ResponseCase { "low shelf +12 at Nyquist", 3, 200, 0.7071, 12, 24000, 0.0, 1e-9 },
    ResponseCase { "low shelf -9 at DC", 3, 200, 0.7071, -9, 0.001, -9.0, 1e-6 },
    ResponseCase { "peaking +6 at its centre", 1, 1000, 2.0, 6, 1000, 6.0, 1e-9 },
    ResponseCase { "peaking -10 at its centre", 1, 5000, 0.5, -10, 5000, -10.0, 1e-9 },
    ResponseCase { "high-pass Butterworth at its corner", 0, 100, 0.70710678, 0, 100, -3.0103, 1e-3 },
    ResponseCase { "high-pass at Nyquist", 0, 100, 0.70710678, 0, 24000, 0.0, 1e-9 },
    ResponseCase { "high-pass an octave below", 0, 1000, 0.70710678, 0, 500, -12.30, 0.05 }));

TEST (RackFilters, LevelConversions)
{
    // Zero, negative and NaN gains have no usable logarithm, so they share the -180 dB floor.
    EXPECT_FLOAT_EQ (gainToDb (0.0f), -180.0f);
    EXPECT_FLOAT_EQ (gainToDb (-1.0f), -180.0f);
    EXPECT_FLOAT_EQ (gainToDb (std::numeric_limits<float>::quiet_NaN()), -180.0f);
    EXPECT_NEAR (gainToDb (1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR (gainToDb (0.5f), -6.0206f, 1e-4f);
    EXPECT_NEAR (dbToGain (-6.0f), 0.501187f, 1e-6f);
    EXPECT_NEAR (dbToGain (20.0f), 10.0f, 1e-5f);
}

TEST (RackFilters, PiecewiseLinearLookup)
{
    const float xs[] { 0.0f, 1.0f, 2.0f };
    const float ys[] { 0.0f, 10.0f, 30.0f };
    struct Case { float x, y; };
    // The two ends differ: below the first point the first value is held, so -1 gives 0, while
    // past the last point the final segment continues, so 3 gives 30 + 20 = 50.
    for (const auto c : { Case { -1.0f, 0.0f }, Case { 0.0f, 0.0f }, Case { 0.5f, 5.0f }, Case { 1.0f, 10.0f },
                          Case { 1.5f, 20.0f }, Case { 2.0f, 30.0f }, Case { 3.0f, 50.0f } })
        EXPECT_FLOAT_EQ (lookupPiecewiseLinear (c.x, xs, ys, 3), c.y) << c.x;

    // Uneven spacing: the bisection finds the right segment.
    const float xs2[] { -60.0f, -40.0f, -10.0f, -9.0f, 0.0f };
    const float ys2[] { 1.0f, 2.0f, 4.0f, 8.0f, 9.0f };
    EXPECT_FLOAT_EQ (lookupPiecewiseLinear (-9.5f, xs2, ys2, 5), 6.0f);
    EXPECT_FLOAT_EQ (lookupPiecewiseLinear (-25.0f, xs2, ys2, 5), 3.0f);
}

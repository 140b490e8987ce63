/*
 * Checks designBandFilter for bands close to or past half the sample rate by holding its digital
 * sections against the analog model that BandAnalogModel sets up from the same arguments. The
 * tests go from near-exact matches at the frequencies in nyquistFitPoints, through stability over
 * a grid of shapes, to the shapes that keep their normal designs. The last test runs the two
 * numeric helpers, solveLinearSystem and factorMagnitudePoly, on their own.
 */
#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/NyquistFit.h"

#include <gtest/gtest.h>

using namespace bandtest;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Squared magnitude at w radians per sample. With a sample rate of 1.0 the frequency argument
    // is in cycles per sample, so w = pi becomes 0.5.
    double squaredAt (const BiquadCascade& c, double w)
    {
        return std::norm (cascadeResponseAt (c, w / (2 * pi), 1.0));
    }
}

TEST (NyquistFit, BellAboveTheThresholdMatchesTheAnalogBellAtTheFivePoints)
{
    // 21 kHz lies above 0.4695 x 44.1 kHz = 20705 Hz.
    const double fs = 44100, f = 21000;
    for (double g : { -12.0, 6.0, 15.0 })
        for (double q : { 0.3, 1.0, 4.0 })
        {
            const auto c = designBandFilter (BandShape::bell, fs, f, g, q, 0, nullptr);
            ASSERT_EQ (c.count, 1);
            BandAnalogModel m;
            m.setup (BandShape::bell, fs, f, g, q, 0);
            for (double w : nyquistFitPoints)
            {
                const double hz = w * fs / (2 * pi);
                // A ratio keeps the tolerance relative: a 12 dB cut, about 0.063 squared, is
                // judged as strictly as a 15 dB boost, about 31.6.
                EXPECT_NEAR (squaredAt (c, w) / std::norm (m.responseAt (hz)), 1.0, 1e-9) << g << " " << q << " " << hz;
            }
        }
}

TEST (NyquistFit, BelowTheThresholdTheNormalDesignRuns)
{
    const auto c = designBandFilter (BandShape::bell, 44100, 20000, 6, 1, 0, nullptr);
    EXPECT_EQ (c.sections[0], designBellSection (44100, 20000, 6, 1));
}

TEST (NyquistFit, BandsAtOrAboveNyquistStayStable)
{
    // The frequencies lie below, on and above the 22050 Hz Nyquist limit, and each is tried with a
    // cut and a boost.
    for (int shape = 0; shape <= 7; ++shape)
        for (double f : { 21000.0, 22050.0, 30000.0, 60000.0 })
            for (double g : { -18.0, 9.0 })
                for (double q : { 0.1, 1.0, 10.0 })
                {
                    const auto c = designBandFilter (shape, 44100, f, g, q, 3, nullptr);
                    EXPECT_TRUE (allFinite (c));
                    EXPECT_LT (maxPoleRadius (c), 1.0) << shape << " " << f << " " << g << " " << q;
                }
    // Far above Nyquist a bell's targets are its skirt well below the centre: small boosts.
    const auto c = designBandFilter (BandShape::bell, 44100, 30000, 12, 1, 0, nullptr);
    BandAnalogModel m;
    m.setup (BandShape::bell, 44100, 30000, 12, 1, 0);
    // Checked at Nyquist itself and at DC, where a bell has to leave the level at 0 dB whatever
    // its gain.
    EXPECT_NEAR (digitalDb (c, 22050, 44100), analogDb (m, 22050), 1e-6);
    EXPECT_NEAR (digitalDb (c, 0, 44100), 0.0, 1e-9);
}

TEST (NyquistFit, CutsNearNyquist)
{
    // 24 dB/oct High cut at 22 kHz, 44.1 kHz: two fitted sections following the analog pairs.
    const auto c = designBandFilter (BandShape::highCut, 44100, 22000, 0, 1, 3, nullptr);
    ASSERT_EQ (c.count, 2);
    BandAnalogModel m;
    m.setup (BandShape::highCut, 44100, 22000, 0, 1, 3);
    for (double w : nyquistFitPoints)
        EXPECT_NEAR (10 * std::log10 (squaredAt (c, w)), analogDb (m, w * 44100 / (2 * pi)), 1e-6);

    // The same with Brickwall uses the elliptic design at 0.49 fs.
    const auto b = designBandFilter (BandShape::highCut, 44100, 22000, 0, 1, 17, nullptr);
    // 0.49 x 44100 is 21609 Hz, below the 22000 Hz asked for, so equal sections mean the
    // brickwall's frequency is held there.
    const auto bAt = designBandFilter (BandShape::highCut, 44100, 0.49 * 44100, 0, 1, 17, nullptr);
    ASSERT_EQ (b.count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (b.sections[(size_t) i], bAt.sections[(size_t) i]);

    // Low cut near Nyquist: a double zero at DC, analog-like through the pass band.
    const auto lc = designBandFilter (BandShape::lowCut, 48000, 23000, 0, 1, 1, nullptr);
    BandAnalogModel ml;
    ml.setup (BandShape::lowCut, 48000, 23000, 0, 1, 1);
    // Compared as a plain magnitude, because the level in dB runs to minus infinity at a zero.
    EXPECT_LT (std::abs (cascadeResponseAt (lc, 0, 48000)), 1e-12);
    // The steps of 1.2 end near 21.4 kHz. These probes are not the fitted points, hence 0.25 dB
    // instead of 1e-6.
    for (double hz = 2000; hz < 23500; hz *= 1.2)
        EXPECT_NEAR (digitalDb (lc, hz, 48000), analogDb (ml, hz), 0.25) << hz;

    // Odd orders fit their first-order section too: 18 dB/oct gives two sections.
    EXPECT_EQ (designBandFilter (BandShape::lowCut, 44100, 21500, 0, 1, 2, nullptr).count, 2);
}

TEST (NyquistFit, FlatTiltAndAllPassKeepTheirNormalDesigns)
{
    // 21.5 kHz is above the threshold at which a bell would be fitted, yet this shape must equal
    // its plain section.
    const auto ap = designBandFilter (BandShape::allPass, 44100, 21500, 0, 1, 0, nullptr);
    EXPECT_EQ (ap.sections[0], designAllPassSection (44100, 21500, 1));
    const auto ft = designBandFilter (BandShape::flatTilt, 44100, 21500, 6, 1, 0, nullptr);
    EXPECT_EQ (ft.count, 3);
}

TEST (NyquistFit, LinearSolveAndFactoring)
{
    // Three rows of four, the right-hand side last. The solution replaces that last column, so x,
    // y and z are read at 3, 7 and 11.
    double m[3 * 4] { 2, 1, -1, 8, -3, -1, 2, -11, -2, 1, 2, -3 };
    ASSERT_TRUE (solveLinearSystem (m, 3));
    EXPECT_NEAR (m[3], 2.0, 1e-12);
    EXPECT_NEAR (m[7], 3.0, 1e-12);
    EXPECT_NEAR (m[11], -1.0, 1e-12);

    // The second row is twice the first, so the determinant is 1 x 4 - 2 x 2 = 0 and there is no
    // unique solution.
    double singular[2 * 3] { 1, 2, 3, 2, 4, 6 };
    EXPECT_FALSE (solveLinearSystem (singular, 2));

    // (1 - 0.5 z^-1)^2 has |N|^2 = 0.0625 + p + 4 p^2 over p = sin^2(w / 2).
    const auto n = factorMagnitudePoly (0.0625, 1.0, 4.0);
    ASSERT_TRUE (n.has_value());
    // Zeros at 2 would give the same magnitude shape, so these values also pin the choice of the
    // zeros inside the unit circle, at 0.5.
    EXPECT_NEAR (n->b0, 1.0, 1e-12);
    EXPECT_NEAR (n->b1, -1.0, 1e-12);
    EXPECT_NEAR (n->b2, 0.25, 1e-12);
    // A squared magnitude cannot be negative, so there is nothing to factor.
    EXPECT_FALSE (factorMagnitudePoly (-1.0, 0.0, 0.0).has_value());
}

/*
 * Sets a BandAnalogModel to one shape after another and reads its response where the answer is
 * known in closed form, such as at the centre, at DC or far above the corner. It then checks which
 * cut slopes make setup rely on a high-rate digital cascade, and compares that reference with a
 * designed filter. The last test pins how cascadeMagnitudeDb and cascadeLogResponse combine
 * sections. The models are reused, so each setup has to replace what the one before it left
 * behind.
 */
#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

using namespace bandtest;

TEST (BandAnalogModel, DefaultAndBasicShapes)
{
    const BandAnalogModel def;
    for (double x : { 1.0, 1000.0, 20000.0 })
        EXPECT_EQ (def.responseAt (x), std::complex<double> (1.0, 0.0));

    BandAnalogModel m;
    m.setup (BandShape::bell, 48000, 1000, 0, 2, 0);
    for (double x : { 10.0, 999.0, 1000.0, 15000.0 })
        EXPECT_NEAR (std::abs (m.responseAt (x) - 1.0), 0.0, 1e-15);

    m.setup (BandShape::notch, 48000, 1000, 0, 2, 0);
    EXPECT_NEAR (std::abs (m.responseAt (1000)), 0.0, 1e-15);
    m.setup (BandShape::bandPass, 48000, 1000, 0, 2, 0);
    EXPECT_NEAR (std::abs (m.responseAt (1000)), 1.0, 1e-15);
    m.setup (BandShape::allPass, 48000, 1000, 0, 2, 0);
    for (double x : { 10.0, 700.0, 1000.0, 15000.0 })
        EXPECT_NEAR (std::abs (m.responseAt (x)), 1.0, 1e-14);

    m.setup (BandShape::lowShelf, 48000, 1000, 6, 1, 0);
    EXPECT_NEAR (std::abs (m.responseAt (0.0)), std::pow (10.0, 6.0 / 20.0), 1e-12);   // about 2
    EXPECT_NEAR (std::abs (m.responseAt (1e7)), 1.0, 1e-6);

    m.setup (BandShape::lowCut, 48000, 1000, 6, 1, 3);   // 24 dB/oct: 4th-order Butterworth
    EXPECT_NEAR (std::abs (m.responseAt (1000)), 0.70710678, 1e-8);
    EXPECT_EQ (std::abs (m.responseAt (0.0)), 0.0);
    // For a 4th-order Low cut the ratio 1000/500 is raised to twice the order: 2^8 = 256, so the
    // level is -10 log10(257), about -24.1 dB.
    EXPECT_NEAR (analogDb (m, 500) , -10 * std::log10 (1 + std::pow (2.0, 8)), 1e-9);

    m.setup (BandShape::flatTilt, 48000, 1000, 0, 1, 0);
    EXPECT_EQ (m.responseAt (123.0), std::complex<double> (1.0, 0.0));

    // Gainless shapes store no gain.
    m.setup (BandShape::notch, 48000, 1000, 12, 1, 0);
    EXPECT_EQ (m.gainDb, 0.0);
}

TEST (BandAnalogModel, DigitalReferenceOnlyForSlopesWithoutAFormula)
{
    BandAnalogModel m;
    m.setup (BandShape::lowCut, 48000, 1000, 0, 1, 17);
    EXPECT_TRUE (m.usesDigitalReference);
    EXPECT_EQ (m.cascade64.count, 6);
    EXPECT_EQ (m.rate64, 64 * 48000.0);
    m.setup (BandShape::highCut, 48000, 1000, 0, 1, 12);
    EXPECT_TRUE (m.usesDigitalReference);
    EXPECT_GT (m.cascade128.count, 1);
    // The model still holds the state of the two steeper cuts, so setup has to put cascade64 back
    // to a single section as well as clear the flag.
    m.setup (BandShape::highCut, 48000, 1000, 0, 1, 5);
    EXPECT_FALSE (m.usesDigitalReference);
    EXPECT_EQ (m.cutOrder, 8);
    EXPECT_EQ (m.cascade64.count, 1);
    // Slope 17 gave the Low cut a digital reference; a Bell has to ignore the slope code.
    m.setup (BandShape::bell, 48000, 1000, 3, 1, 17);
    EXPECT_FALSE (m.usesDigitalReference);

    // The extrapolated reference of a Brickwall matches the 48 kHz design well below Nyquist,
    // where warping is negligible, in magnitude and phase.
    m.setup (BandShape::highCut, 48000, 1000, 0, 1, 17);
    const auto d = designBandFilter (BandShape::highCut, 48000, 1000, 0, 1, 17, nullptr);
    for (double x : { 50.0, 200.0, 600.0 })
    {
        // Dividing the complex responses tests both at once: the ratio's size is the level error
        // (2e-3 is about 0.017 dB) and its angle is the phase error.
        const auto ratio = m.responseAt (x) / cascadeResponseAt (d, x, 48000);
        EXPECT_NEAR (std::abs (ratio), 1.0, 2e-3) << x;
        EXPECT_NEAR (std::arg (ratio), 0.0, 0.02) << x;
    }
}

TEST (CascadeMagnitude, FloorsAndSums)
{
    BiquadCascade c;
    const double w = 0.3;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2 * w);
    EXPECT_EQ (cascadeMagnitudeDb (c, z1, z2), 0.0);
    c.count = 0;
    EXPECT_EQ (cascadeMagnitudeDb (c, z1, z2), 0.0);

    // Two sections with a zero on the unit circle at w: -180 dB each.
    c.count = 2;
    c.sections[0] = c.sections[1] = { 1.0, -2 * std::cos (w), 1.0, 0.0, 0.0 };
    // The floor applies to each section before the sum, so two nulls give twice the floor and the
    // logarithm never sees zero.
    EXPECT_NEAR (cascadeMagnitudeDb (c, z1, z2), -360.0, 1e-9);

    // A sum of sections equals the dB of the product.
    const auto bell = designBandFilter (BandShape::bell, 48000, 1000, 6, 1, 0, nullptr);
    BiquadCascade two;
    two.sections[0] = two.sections[1] = bell.sections[0];
    two.count = 2;
    const double w1 = 2 * 3.14159265358979323846 * 1000 / 48000;
    EXPECT_NEAR (cascadeMagnitudeDb (two, std::polar (1.0, -w1), std::polar (1.0, -2 * w1)), 12.0, 1e-9);

    const auto log = cascadeLogResponse (1000, two, 48000);
    EXPECT_NEAR (log.real(), std::log (std::pow (10.0, 12.0 / 20.0)), 1e-9);
}

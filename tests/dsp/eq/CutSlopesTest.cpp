#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CutSlopes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace bandtest;

namespace
{
    BiquadCascade lowCut (double fs, double f, double q, int slope) { return designBandFilter (3, fs, f, 0.0, q, slope, nullptr); }
    BiquadCascade highCut (double fs, double f, double q, int slope) { return designBandFilter (4, fs, f, 0.0, q, slope, nullptr); }
}

TEST (CutSlopes, SectionCountsPerSlope)
{
    // 6, 12, 18, 24, 36, 48, 72, 96, 30, 42, 60, 84 dB/oct: ceil(order / 2) sections.
    const int counts[] { 1, 1, 2, 2, 3, 4, 6, 8, 3, 4, 5, 7 };
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (lowCut (48000, 1000, 1, i).count, counts[i]) << i;
        EXPECT_EQ (highCut (48000, 1000, 1, i).count, counts[i]) << i;
    }
    EXPECT_EQ (lowCut (48000, 1000, 1, 17).count, 6);
    EXPECT_EQ (highCut (48000, 300, 1, 17).count, 6);
    // 3 dB/oct: four shelves at 1 kHz (the lowest corner, 5.5 Hz, is not above 7.07 Hz), six at 20 kHz.
    EXPECT_EQ (lowCut (48000, 1000, 1, 12).count, 2);
    EXPECT_EQ (lowCut (48000, 20000, 1, 12).count, 3);
    EXPECT_EQ (highCut (48000, 20000, 1, 12).count, 2);
    EXPECT_EQ (highCut (48000, 10, 1, 12).count, 3);
    EXPECT_EQ (lowCut (192000, 50000, 1, 12).count, 4);
    // 9 dB/oct: one fractional pair; 15 dB/oct: a resonant pair and a first-order shelf.
    EXPECT_EQ (lowCut (48000, 1000, 1, 13).count, 1);
    EXPECT_EQ (lowCut (48000, 1000, 1, 14).count, 2);
    EXPECT_EQ (lowCut (48000, 1000, 1, 15).count, 2);
    EXPECT_EQ (lowCut (48000, 1000, 1, 16).count, 3);
    // Out-of-range slope indexes read as the nearest end.
    EXPECT_EQ (lowCut (48000, 1000, 1, 40).count, 6);
    EXPECT_EQ (lowCut (48000, 1000, 1, -2).sections[0], lowCut (48000, 1000, 1, 0).sections[0]);
}

TEST (CutSlopes, TwelveDbWithUnityQIsButterworthAndQIsCapped)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        EXPECT_NEAR (digitalDb (lowCut (fs, 1000, 1, 1), 1000, fs), -3.0103, 1e-6);
        EXPECT_NEAR (digitalDb (highCut (fs, 1000, 1, 1), 1000, fs), -3.0103, 1e-6);
    }
    // q = 100 on a 12 dB/oct cut is held at Q 28.28: the peak at the corner is 20 log10 28.28.
    const auto capped = lowCut (48000, 1000, 100, 1);
    const auto atCap = lowCut (48000, 1000, 40, 1);
    EXPECT_NEAR (digitalDb (capped, 1000, 48000), 20 * std::log10 (maxCutPairQ), 1e-6);
    EXPECT_EQ (capped.sections[0], atCap.sections[0]);
}

TEST (CutSlopes, BrickwallPassbandGains)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        EXPECT_NEAR (digitalDb (highCut (fs, 5000, 1, 17), 0.0, fs), 0.0, 1e-9);
        EXPECT_NEAR (digitalDb (lowCut (fs, 5000, 1, 17), fs / 2, fs), 0.0, 1e-9);
        // Deep stop band an octave past the corner, ripple-limited pass band.
        EXPECT_LT (digitalDb (highCut (fs, 5000, 1, 17), 10000, fs), -80.0);
        EXPECT_LT (digitalDb (lowCut (fs, 5000, 1, 17), 2500, fs), -80.0);
        for (double x = 100; x < 4500; x *= 1.1)
            EXPECT_NEAR (digitalDb (highCut (fs, 5000, 1, 17), x, fs), 0.0, 0.1) << x;
    }
}

TEST (CutSlopes, FractionalSlopeShapes)
{
    // 9 dB/oct with q = 1: the zero sits at sqrt(0.5) of the corner.
    const auto c = lowCut (48000, 1000, 1, 13);
    const double w0 = 2 * 3.14159265358979323846 * 1000 / 48000;
    EXPECT_NEAR (c.sections[0].b2 / c.sections[0].b0, std::exp (-std::sqrt (0.5) * w0), 1e-12);
    // -3 dB at the corner like the analog s (s + dW) / (s^2 + 2 s0 s + 1).
    EXPECT_NEAR (digitalDb (c, 1000, 48000), 20 * std::log10 (std::sqrt (1.5) / std::sqrt (3.0)), 1e-9);
}

TEST (CutSlopes, VeryLowCornersUseTheCookbookSection)
{
    // w0 < 0.03 for high-pass sections, < 0.001 for low-pass sections.
    const double q = 0.7071067811865476;
    EXPECT_EQ (designCutSection (true, 48000, 200, q), designCookbookSection (3, 48000, 200, 0, q));
    EXPECT_NE (designCutSection (true, 48000, 300, q), designCookbookSection (3, 48000, 300, 0, q));
    EXPECT_EQ (designCutSection (false, 192000, 25, q), designCookbookSection (4, 192000, 25, 0, q));
    EXPECT_NE (designCutSection (false, 192000, 40, q), designCookbookSection (4, 192000, 40, 0, q));
}

/** A cut measured on the frequency grid: corner, slope in dB/oct between octaves,
    pass-band and stop-band levels, and stability. */
struct CutCase
{
    int shape;
    int slope;
    double fs, f, q;
};

inline std::ostream& operator<< (std::ostream& os, const CutCase& c)
{
    return os << (c.shape == 3 ? "Low cut" : "High cut") << " slope " << c.slope << " at " << c.f << " Hz, " << c.fs << " Hz";
}

class CutResponse : public ::testing::TestWithParam<CutCase>
{
protected:
    struct Tolerances { double corner = 0.15, passBand = 0.1, slope = 0.04; } tolerances;
};

TEST_P (CutResponse, IntegerOrdersFollowTheButterworthPattern)
{
    const auto c = GetParam();
    const auto cascade = designBandFilter (c.shape, c.fs, c.f, 0, c.q, c.slope, nullptr);
    ASSERT_LT (maxPoleRadius (cascade), 1.0);
    const int n = cutSlopeOrders[(size_t) c.slope];
    const bool low = c.shape == 3;
    BandAnalogModel m;
    m.setup (c.shape, c.fs, c.f, 0, c.q, c.slope);

    // -3 dB at the corner for q = 1 (Butterworth), like the analog reference.
    EXPECT_NEAR (digitalDb (cascade, c.f, c.fs), -3.0103, tolerances.corner) << "order " << n;
    // Pass band: exactly 0 dB at DC for High cut, the analog level near Nyquist for Low cut
    // (a Low cut whose corner sits high up cannot keep all of its analog top octave).
    const double passTolerance = c.f < 0.25 * c.fs ? tolerances.passBand : 1.2;
    if (low)
    {
        EXPECT_NEAR (digitalDb (cascade, c.fs * 0.5 * 0.999, c.fs), analogDb (m, c.fs * 0.5 * 0.999), passTolerance);
    }
    else
    {
        EXPECT_NEAR (digitalDb (cascade, 0.0, c.fs), 0.0, 1e-9);
    }

    // Slope between the second and third octave into the stop band: the analog slope,
    // and within a few percent of 6 dB/oct per order.
    const double o2 = low ? c.f / 4 : c.f * 4, o3 = low ? c.f / 8 : c.f * 8;
    if (o3 < c.fs * 0.25 && o3 > 5.0)
    {
        const double slope = digitalDb (cascade, o2, c.fs) - digitalDb (cascade, o3, c.fs);
        const double analogSlope = analogDb (m, o2) - analogDb (m, o3);
        EXPECT_NEAR (slope, analogSlope, tolerances.slope * n) << "order " << n;
        EXPECT_NEAR (slope, 6.0 * n, 0.04 * 6.0 * n) << "order " << n;
    }
}

namespace
{
    std::vector<CutCase> integerCutCases()
    {
        std::vector<CutCase> v;
        for (int shape : { 3, 4 })
            for (int slope = 0; slope < 12; ++slope)
                for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
                    for (double f : { 60.0, 1000.0, 0.3 * fs, 0.45 * fs })
                        v.push_back ({ shape, slope, fs, f, 1.0 });
        return v;
    }
}

INSTANTIATE_TEST_SUITE_P (AllIntegerSlopes, CutResponse, ::testing::ValuesIn (integerCutCases()));

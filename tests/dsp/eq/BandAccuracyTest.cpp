#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace bandtest;

/** How closely a designed band follows its analog reference, measured over gains -12, +6,
    +12 dB, Q 0.5, 1, 3 and the four sample rates, for a band placed near DC (30 Hz), mid
    (1 kHz), high (0.4 fs) or near Nyquist (0.48 fs, the fitted path). Errors are in dB
    and counted only where the analog level is above -40 dB. */
struct AccuracyCase
{
    int shape;
    int position;           // 0 near DC, 1 mid, 2 high, 3 near Nyquist
    double bandTol;         // largest deviation from 20 Hz to 0.45 fs
    double atBandTol;       // deviation at the band frequency
    double nyquistTol;      // deviation at Nyquist
};

inline std::ostream& operator<< (std::ostream& os, const AccuracyCase& c)
{
    const char* where[] { "near DC", "mid", "high", "near Nyquist" };
    return os << "shape " << c.shape << " " << where[c.position];
}

class BandAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P (BandAccuracy, FollowsTheAnalogReference)
{
    const auto c = GetParam();
    double band = 0, atBand = 0, nyq = 0;
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double f = c.position == 0 ? 30.0 : c.position == 1 ? 1000.0 : c.position == 2 ? 0.4 * fs : 0.48 * fs;
        for (double g : { -12.0, 6.0, 12.0 })
            for (double q : { 0.5, 1.0, 3.0 })
            {
                const auto cascade = designBandFilter (c.shape, fs, f, g, q, 3, nullptr);
                ASSERT_LT (maxPoleRadius (cascade), 1.0);
                BandAnalogModel m;
                m.setup (c.shape, fs, f, g, q, 3);

                for (double x = 20; x < 0.45 * fs; x *= 1.02)
                {
                    const double a = analogDb (m, x);
                    if (a > -40)
                        band = std::max (band, std::abs (digitalDb (cascade, x, fs) - a));
                }
                if (analogDb (m, f) > -40)
                    atBand = std::max (atBand, std::abs (digitalDb (cascade, f, fs) - analogDb (m, f)));
                if (analogDb (m, fs / 2) > -40)
                    nyq = std::max (nyq, std::abs (digitalDb (cascade, fs / 2, fs) - analogDb (m, fs / 2)));
                // DC is exact for every shape that passes DC.
                const double dc = analogDb (m, 1e-4);
                if (dc > -40)
                {
                    EXPECT_NEAR (digitalDb (cascade, 0, fs), dc, 1e-6) << fs << " " << g << " " << q;
                }
            }
    }
    EXPECT_LE (band, c.bandTol);
    EXPECT_LE (atBand, c.atBandTol);
    EXPECT_LE (nyq, c.nyquistTol);
    RecordProperty ("bandMaxDb", std::to_string (band));
    RecordProperty ("atBandDb", std::to_string (atBand));
    RecordProperty ("nyquistDb", std::to_string (nyq));
}

INSTANTIATE_TEST_SUITE_P (Shapes, BandAccuracy, ::testing::Values (
    // Bell: exact at its centre on the matched path; Nyquist carries the analog level
    // of 0.45 fs for high bells by design.
    AccuracyCase { 0, 0, 0.001, 1e-6, 0.001 }, AccuracyCase { 0, 1, 0.07, 1e-6, 0.07 },
    AccuracyCase { 0, 2, 0.45, 1e-6, 1.2 }, AccuracyCase { 0, 3, 0.4, 0.7, 0.001 },
    AccuracyCase { 1, 0, 0.02, 0.002, 0.001 }, AccuracyCase { 1, 1, 0.02, 0.002, 0.015 },
    AccuracyCase { 1, 2, 0.33, 0.25, 0.55 }, AccuracyCase { 1, 3, 0.4, 0.6, 0.005 },
    AccuracyCase { 2, 0, 0.02, 0.002, 0.001 }, AccuracyCase { 2, 1, 0.025, 0.002, 0.015 },
    AccuracyCase { 2, 2, 0.33, 0.25, 0.55 }, AccuracyCase { 2, 3, 0.4, 0.6, 0.005 },
    AccuracyCase { 5, 0, 0.45, 1e-6, 0.45 }, AccuracyCase { 5, 1, 0.02, 1e-6, 0.03 },
    AccuracyCase { 5, 2, 0.95, 1e-6, 2.4 }, AccuracyCase { 5, 3, 1.4, 1e-6, 0.001 },
    AccuracyCase { 6, 0, 0.3, 1e-6, 0.001 }, AccuracyCase { 6, 1, 0.55, 1e-6, 1.1 },
    AccuracyCase { 6, 2, 0.4, 1e-6, 0.85 }, AccuracyCase { 6, 3, 0.15, 0.2, 0.001 },
    AccuracyCase { 7, 0, 0.03, 0.002, 0.001 }, AccuracyCase { 7, 1, 0.03, 0.002, 0.03 },
    AccuracyCase { 7, 2, 0.55, 0.36, 0.85 }, AccuracyCase { 7, 3, 0.9, 0.62, 0.005 },
    AccuracyCase { 9, 0, 1e-6, 1e-6, 1e-6 }, AccuracyCase { 9, 3, 1e-6, 1e-6, 1e-6 }));

TEST (BandAccuracy, FlatTiltFollowsTheShelfNetworkAcrossTheAudioBand)
{
    // Worst deviation from 20 Hz to 20 kHz (or 0.45 fs) over pivots 30 Hz to 5 kHz and
    // rates on and between the table's rates.
    for (double maxGain : { 20.0, 30.0 })
    {
        double worst = 0;
        for (double fs : { 22050.0, 44100.0, 48000.0, 50000.0, 96000.0, 100000.0, 192000.0 })
            for (double g = -maxGain; g <= maxGain; g += maxGain / 11)
                for (double f : { 30.0, 100.0, 1000.0, 5000.0 })
                {
                    const auto c = designBandFilter (BandShape::flatTilt, fs, f, g, 1, 0, nullptr);
                    ASSERT_LT (maxPoleRadius (c), 1.0);
                    BandAnalogModel m;
                    m.setup (BandShape::flatTilt, fs, f, g, 1, 0);
                    for (double x = 20; x < std::min (20000.0, 0.45 * fs); x *= 1.03)
                        worst = std::max (worst, std::abs (digitalDb (c, x, fs) - analogDb (m, x)));
                }
        EXPECT_LT (worst, maxGain <= 20 ? 0.1 : 0.4) << maxGain;
    }
    // The slope is a fifth of the tilt per octave: 6 dB/oct at 30 dB.
    const auto c = designBandFilter (BandShape::flatTilt, 48000, 1000, 30, 1, 0, nullptr);
    EXPECT_NEAR (digitalDb (c, 2000, 48000) - digitalDb (c, 1000, 48000), 6.0, 0.1);
    EXPECT_NEAR (digitalDb (c, 200, 48000) - digitalDb (c, 100, 48000), 6.0, 0.1);
}

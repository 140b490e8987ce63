/*
 * Designs bands through designBandFilter and checks the resulting cascades at frequencies where
 * each shape has a known level, mostly DC, the band frequency and Nyquist. Tight tolerances mark
 * points the design meets exactly, and looser ones mark points it only approximates. The later
 * tests cover the input side: clamped frequencies, unused shape codes, settings that are not
 * numbers, and a wide sweep of extreme values that must still give finite, stable sections. The
 * cookbook sections are tested directly at the end.
 */
#include "BandDesignTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace bandtest;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    const double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
}

// ---- Exact properties of the single-section shapes -------------------------------------

TEST (BellDesign, ExactAtDcAndBandFrequencyOnTheMatchedPath)
{
    // The lowest frequency sits just above w0 = 0.03, where the matched path begins: 210.8 Hz at
    // 44.1 kHz. The 1 kHz case stays above it even at 192 kHz, where w0 is 0.0327.
    for (double fs : rates)
        for (double f : { 0.03 * fs / (2 * pi) * 1.001, 1000.0, 5000.0, 0.4 * fs })
            for (double g : { -18.0, -3.0, 1.5, 6.0, 24.0 })
                for (double q : { 0.1, 0.7, 3.0, 25.0 })
                {
                    const auto c = designBandFilter (BandShape::bell, fs, f, g, q, 0, nullptr);
                    ASSERT_EQ (c.count, 1);
                    EXPECT_NEAR (digitalDb (c, 0.0, fs), 0.0, 1e-8) << fs << " " << f << " " << g << " " << q;
                    EXPECT_NEAR (digitalDb (c, f, fs), g, 1e-6) << fs << " " << f << " " << g << " " << q;
                }
}

TEST (BellDesign, MatchedZBelowThirtyMilliradiansIsExactAtDcOnly)
{
    // 100 Hz at 44.1 kHz is w0 = 0.0142.
    const auto c = designBandFilter (BandShape::bell, 44100.0, 100.0, 9.0, 1.0, 0, nullptr);
    EXPECT_NEAR (digitalDb (c, 0.0, 44100.0), 0.0, 1e-9);
    // The band frequency gets only 0.05 dB here, against 1e-6 on the matched path, because
    // matched-Z does not hit the peak exactly.
    EXPECT_NEAR (digitalDb (c, 100.0, 44100.0), 9.0, 0.05);
    // The matched-Z section is the one whose zeros are the prototype's sampled zeros.
    const double A = std::pow (10.0, 9.0 / 40.0), g = 0.7071067811865476;
    const auto zeros = matchedPolePair (A / (2 * g), 2 * pi * 100.0 / 44100.0);
    // Dividing by b0 removes the overall gain and leaves the polynomial of the zeros with a
    // leading 1, the form matchedPolePair returns.
    EXPECT_NEAR (c.sections[0].b1 / c.sections[0].b0, zeros.a1, 1e-12);
    EXPECT_NEAR (c.sections[0].b2 / c.sections[0].b0, zeros.a2, 1e-12);
}

TEST (BellDesign, ZeroGainIsFlatAndCutIsTheExactInverseOfBoost)
{
    for (double fs : rates)
        for (double f : { 40.0, 1000.0, 0.45 * fs })
        {
            const auto flat = designBandFilter (BandShape::bell, fs, f, 0.0, 2.0, 0, nullptr);
            const auto up = designBandFilter (BandShape::bell, fs, f, 6.0, 2.0, 0, nullptr);
            const auto down = designBandFilter (BandShape::bell, fs, f, -6.0, 2.0, 0, nullptr);
            for (double x = 10.0; x < fs / 2; x *= 1.1)
            {
                EXPECT_NEAR (digitalDb (flat, x, fs), 0.0, 1e-9);
                // Levels in dB that add to zero mean the two magnitudes are reciprocal, so a boost
                // followed by the same cut restores the level across the whole band.
                EXPECT_NEAR (digitalDb (up, x, fs) + digitalDb (down, x, fs), 0.0, 1e-8) << fs << " " << f << " " << x;
            }
        }
}

TEST (BellDesign, HighBellKeepsItsPeakAndTheAnalogLevelAtNinetyPercentOfNyquist)
{
    // +12 dB, Q 1 at 15 kHz, 44.1 kHz: exact at 15 kHz, and Nyquist carries the analog
    // bell's level at 0.45 fs (19845 Hz), 10.02 dB, instead of its 8.8 dB at 22050 Hz.
    const auto c = designBandFilter (BandShape::bell, 44100.0, 15000.0, 12.0, 1.0, 0, nullptr);
    EXPECT_NEAR (digitalDb (c, 15000.0, 44100.0), 12.0, 1e-9);
    EXPECT_NEAR (digitalDb (c, 22050.0, 44100.0), 10.02, 0.02);
    BandAnalogModel m;
    m.setup (BandShape::bell, 44100.0, 15000.0, 12.0, 1.0, 0);
    // 19845 Hz is 0.45 times 44100. Comparing with the model at that frequency checks the rule
    // itself, where the 10.02 dB above checks only its rounded result.
    EXPECT_NEAR (digitalDb (c, 22050.0, 44100.0), analogDb (m, 19845.0), 1e-9);
    EXPECT_NEAR (measuredSineGainDb (c, 15000.0, 44100.0, 4000, 44100), 12.0, 0.01);
}

TEST (ShelfDesign, DcAndHighFrequencyGains)
{
    for (double fs : rates)
        for (double g : { -15.0, -6.0, 4.0, 12.0 })
        {
            // At 200 Hz the corner is at least 110 times below Nyquist, so the analog shelf has
            // settled there and its end levels can serve as the target.
            const auto low = designBandFilter (BandShape::lowShelf, fs, 200.0, g, 0.7, 0, nullptr);
            const auto high = designBandFilter (BandShape::highShelf, fs, 200.0, g, 0.7, 0, nullptr);
            EXPECT_NEAR (digitalDb (low, 0.0, fs), g, 1e-9);
            EXPECT_NEAR (digitalDb (low, fs / 2, fs), 0.0, 0.05);
            EXPECT_NEAR (digitalDb (high, 0.0, fs), 0.0, 1e-9);
            EXPECT_NEAR (digitalDb (high, fs / 2, fs), g, 0.05);
            // Half the gain at the band frequency, as the analog shelf.
            EXPECT_NEAR (digitalDb (low, 200.0, fs), g / 2, 0.05);
            EXPECT_NEAR (digitalDb (high, 200.0, fs), g / 2, 0.05);
        }
}

TEST (TiltShelfDesign, RunsFromMinusGainThroughZeroToPlusGain)
{
    for (double fs : rates)
        for (double g : { -9.0, 6.0 })
        {
            const auto c = designBandFilter (BandShape::tiltShelf, fs, 1000.0, g, 1.0, 0, nullptr);
            // The gain is the level at the top, and DC gets its negative, so the whole span is
            // twice the gain: with -9 dB the curve runs from +9 dB at DC to -9 dB at Nyquist.
            EXPECT_NEAR (digitalDb (c, 0.0, fs), -g, 1e-9);
            EXPECT_NEAR (digitalDb (c, 1000.0, fs), 0.0, 0.05);
            EXPECT_NEAR (digitalDb (c, fs / 2, fs), g, 0.05);
        }
    const auto up = designBandFilter (BandShape::tiltShelf, 48000.0, 3000.0, 7.0, 0.5, 0, nullptr);
    const auto down = designBandFilter (BandShape::tiltShelf, 48000.0, 3000.0, -7.0, 0.5, 0, nullptr);
    for (double x = 10.0; x < 24000.0; x *= 1.2)
        EXPECT_NEAR (digitalDb (up, x, 48000.0) + digitalDb (down, x, 48000.0), 0.0, 1e-8);
}

TEST (NotchBandPassAllPass, ExactPoints)
{
    for (double fs : rates)
        for (double f : { 50.0, 1000.0, 0.4 * fs })
            for (double q : { 0.05, 0.7, 8.0, 40.0 })
            {
                // These three shapes have no gain, so the 12 dB passed in must leave no trace in
                // the results.
                const auto notch = designBandFilter (BandShape::notch, fs, f, 12.0, q, 0, nullptr);
                EXPECT_NEAR (std::abs (cascadeResponseAt (notch, 0.0, fs)), 1.0, 1e-10);
                // The null is checked as a linear magnitude because its level in dB would run
                // towards minus infinity.
                EXPECT_LT (std::abs (cascadeResponseAt (notch, f, fs)), 1e-7);

                const auto bp = designBandFilter (BandShape::bandPass, fs, f, 12.0, q, 0, nullptr);
                EXPECT_NEAR (digitalDb (bp, f, fs), 0.0, 1e-8);
                EXPECT_LT (std::abs (cascadeResponseAt (bp, 0.0, fs)), 1e-10);

                const auto ap = designBandFilter (BandShape::allPass, fs, f, 12.0, q, 0, nullptr);
                for (double x = 5.0; x < fs / 2; x *= 1.3)
                    EXPECT_NEAR (std::abs (cascadeResponseAt (ap, x, fs)), 1.0, 1e-9);
            }
}

TEST (BandDesign, FrequencyClampsAndUnusedCodes)
{
    // 5 Hz designs as 10 Hz.
    for (int shape : { 0, 1, 2, 5, 6, 7, 9 })
    {
        const auto a = designBandFilter (shape, 48000.0, 5.0, 6.0, 1.0, 0, nullptr);
        const auto b = designBandFilter (shape, 48000.0, 10.0, 6.0, 1.0, 0, nullptr);
        // Equality is exact: once 5 Hz is clamped to 10 Hz, both calls work from the same numbers.
        for (int i = 0; i < a.count; ++i)
            EXPECT_EQ (a.sections[(size_t) i], b.sections[(size_t) i]) << shape;
    }
    // All pass never takes the near-Nyquist path: above 0.49 fs it is the 0.49 fs design.
    const auto ap = designBandFilter (BandShape::allPass, 48000.0, 23900.0, 0.0, 1.0, 0, nullptr);
    const auto apAt = designBandFilter (BandShape::allPass, 48000.0, 0.49 * 48000.0, 0.0, 1.0, 0, nullptr);
    EXPECT_EQ (ap.sections[0], apAt.sections[0]);

    EXPECT_TRUE (isReset (designBandFilter (42, 48000.0, 1000.0, 6.0, 1.0, 0, nullptr)));
    EXPECT_TRUE (isReset (designBandFilter (10, 48000.0, 1000.0, 6.0, 1.0, 0, nullptr)));
    EXPECT_TRUE (isReset (designBandFilter (-3, 48000.0, 1000.0, 6.0, 1.0, 0, nullptr)));
    EXPECT_TRUE (isReset (designBandFilter (120, 48000.0, 1000.0, 6.0, 1.0, 0, nullptr)));
    // Code 160 is passed a default-constructed spec, which must also give the reset cascade.
    const CreativeFilterSpec spec;
    EXPECT_TRUE (isReset (designBandFilter (160, 48000.0, 1000.0, 6.0, 1.0, 0, &spec)));
}

TEST (BandDesign, SettingsThatAreNotNumbersGiveAFlatStableCascade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry spoils a single setting and leaves the other three usable, so a failure message
    // points to the one that got through.
    struct Bad { double fs, f, g, q; };
    const Bad bad[] { { nan, 1000, 6, 1 }, { 48000, nan, 6, 1 }, { 48000, 1000, nan, 1 }, { 48000, 1000, 6, nan },
                      { inf, 1000, 6, 1 }, { 48000, inf, 6, 1 }, { 48000, 1000, -inf, 1 }, { 48000, 1000, 6, inf },
                      { 0, 1000, 6, 1 }, { -44100, 1000, 6, 1 } };
    // The sweep includes shapes that ignore some settings: a notch has no gain, yet a gain that is
    // not a number must still reset it.
    for (int shape = 0; shape <= 9; ++shape)
        for (int slope : { 0, 3, 12, 13, 17 })
            for (const auto& b : bad)
            {
                const auto c = designBandFilter (shape, b.fs, b.f, b.g, b.q, slope, nullptr);
                EXPECT_TRUE (isReset (c)) << shape << " " << slope << " " << b.fs << " " << b.f << " " << b.g << " " << b.q;
            }
    for (const auto& b : bad)
        EXPECT_EQ (designBellSection (b.fs, b.f, b.g, b.q), BiquadCoeffs {});
}

TEST (BandDesign, ExtremeButFiniteSettingsStayFiniteAndStable)
{
    // The loops make 72000 combinations, including negative and zero frequencies, frequencies past
    // Nyquist, Q at or below zero and slope codes outside the range, so out-of-range input has to
    // be brought into range before any design formula sees it.
    for (int shape = 0; shape <= 9; ++shape)
        for (double fs : { 8000.0, 44100.0, 192000.0, 768000.0 })
            for (double f : { -100.0, 0.0, 1.0, 20.0, 0.47 * fs, 0.5 * fs, 2.0 * fs, 1e9 })
                for (double g : { -200.0, -30.0, 0.0, 30.0, 200.0 })
                    for (double q : { -1.0, 0.0, 0.025, 40.0, 1e6 })
                        for (int slope : { -5, 0, 1, 7, 12, 13, 16, 17, 40 })
                        {
                            const auto c = designBandFilter (shape, fs, f, g, q, slope, nullptr);
                            // Finiteness comes first, since a pole radius means nothing if a
                            // coefficient is not a number. The ASSERTs stop the sweep at the first
                            // bad combination, and the message prints its settings.
                            ASSERT_TRUE (allFinite (c)) << shape << " " << fs << " " << f << " " << g << " " << q << " " << slope;
                            ASSERT_LT (maxPoleRadius (c), 1.0) << shape << " " << fs << " " << f << " " << g << " " << q << " " << slope;
                            ASSERT_GE (c.count, 1);
                            ASSERT_LE (c.count, BiquadCascade::maxSections);
                        }
}

TEST (CookbookSection, HighPassAndLowPassFallbacks)
{
    // The first argument picks the section type: 3 gives the high-pass and 4 the low-pass. With Q
    // = 0.7071 the level at the corner is 20 log10(0.7071) = -3.01 dB for both.
    const auto hp = designCookbookSection (3, 48000.0, 1000.0, 0.0, 0.7071067811865476);
    const auto lp = designCookbookSection (4, 48000.0, 1000.0, 0.0, 0.7071067811865476);
    BiquadCascade h, l;
    // Neither cascade sets its count, so these checks rely on a default-constructed cascade
    // already including section 0.
    h.sections[0] = hp;
    l.sections[0] = lp;
    EXPECT_NEAR (digitalDb (h, 1000.0, 48000.0), -3.0103, 1e-3);
    EXPECT_NEAR (digitalDb (l, 1000.0, 48000.0), -3.0103, 1e-3);
    EXPECT_NEAR (digitalDb (l, 0.0, 48000.0), 0.0, 1e-12);
    EXPECT_NEAR (std::abs (cascadeResponseAt (h, 0.0, 48000.0)), 0.0, 1e-12);
    // Type 0 has no section here and returns the default coefficients.
    EXPECT_EQ (designCookbookSection (0, 48000.0, 1000.0, 0.0, 1.0), BiquadCoeffs {});
}

#include "CreativeTestUtils.h"

#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <gtest/gtest.h>

#include <limits>

using namespace creativetest;

namespace
{
    CreativeFilterSpec phaserSpec (int model, int repeats, double space, double width, double feedback, double mix,
                                   double slope = 12)
    {
        CreativeFilterSpec s;
        s.model = model;
        s.repeats = repeats;
        s.space = space;
        s.width = width;
        s.feedback = feedback;
        s.mix = mix;
        s.slope = slope;
        return s;
    }

    double widthOctaves (double width) { return 0.05 * std::pow (160.0, width / 100.0); }

    Complex firstOrderAllPass (double f0, double hz, double fs)
    {
        const double t = std::tan (pi * std::min (0.4975 * fs, std::max (f0, 1.0)) / fs);
        const double a = (t - 1) / (t + 1);
        const Complex z1 = std::polar (1.0, -2 * pi * hz / fs);
        return (a + z1) / (1.0 + a * z1);
    }
}

TEST (SpacedFrequencies, CentredOnTheBandFrequency)
{
    const auto f = spacedFrequencies (1000, 4, 1, 48000);
    ASSERT_EQ (f.count, 4);
    EXPECT_NEAR (f.hz[0], 1000 * std::pow (2.0, -1.5), 1e-9);
    EXPECT_NEAR (f.hz[1], 1000 * std::pow (2.0, -0.5), 1e-9);
    EXPECT_NEAR (f.hz[2], 1000 * std::pow (2.0, 0.5), 1e-9);
    EXPECT_NEAR (f.hz[3], 1000 * std::pow (2.0, 1.5), 1e-9);

    const auto one = spacedFrequencies (1234, 1, 3, 48000);
    ASSERT_EQ (one.count, 1);
    EXPECT_EQ (one.hz[0], 1234.0);

    // Outside 10 Hz .. 0.47 fs (22560 Hz at 48 kHz) the repeats are left out.
    const auto wide = spacedFrequencies (1000, 5, 4, 48000);   // 3.9, 62.5, 1000, 16000, 256000 Hz
    ASSERT_EQ (wide.count, 3);
    EXPECT_NEAR (wide.hz[0], 62.5, 1e-9);
    EXPECT_NEAR (wide.hz[2], 16000, 1e-9);
    EXPECT_EQ (spacedFrequencies (1000, 40, 0.1, 48000).count, 16);
}

TEST (AllPassRoots, SolveTheirEquation)
{
    for (double x : { 2.0, -0.5, 1.0 / 0.7, -1.0 / 0.3 })
        for (int n : { 1, 3, 8 })
        {
            const auto r = allPassRoots (n, x);
            ASSERT_EQ (r.count, 2 * n);
            for (int k = 0; k < r.count; ++k)
                EXPECT_NEAR (std::abs (std::pow (r.roots[(size_t) k], 2 * n) - x), 0.0, 1e-12 * std::abs (x));
            const auto f = allPassFactors (0.3, n, r);
            EXPECT_EQ (f.count, 2 * n);
        }
    const auto none = allPassFactors (-0.4, 3, AllPassRootList {});
    ASSERT_EQ (none.count, 6);
    EXPECT_EQ (none.factors[5][0], Complex (1.0));
    EXPECT_EQ (none.factors[5][1], Complex (-0.4));
}

TEST (PhaserClassic, IsTheFeedbackAllPassChainOfItsClosedForm)
{
    struct Row { int repeats; double feedback, mix, f0, fs; };
    const Row rows[] {
        { 4, 0, 100, 1000, 48000 }, { 1, 50, 100, 500, 48000 }, { 6, -70, 60, 2000, 44100 },
        { 16, 99, 100, 300, 96000 }, { 3, -99, 30, 8000, 48000 }, { 8, 20, 0, 1000, 48000 },
    };
    for (const auto& r : rows)
    {
        const auto spec = phaserSpec (24, r.repeats, 1, 50, r.feedback, r.mix);
        const auto c = designCreativeFilter (spec, r.fs, r.f0, 0, 1);
        EXPECT_LT (maxPoleRadius (c), 1.0);
        const double wet = r.mix / 200, dry = 1 - wet, fb = r.feedback / 100, cc = wet - dry * fb;
        for (double f : { 0.0, 50.0, 300.0, 1000.0, 3000.0, 9000.0, 17000.0 })
        {
            const Complex A2n = std::pow (firstOrderAllPass (r.f0, f, r.fs), 2 * r.repeats);
            const Complex expected = (dry + cc * A2n) / (1.0 - fb * A2n);
            const Complex measured = responseAt (c, f, r.fs);
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 1e-7 * std::max (1.0, std::abs (expected)))
                << r.repeats << " " << r.feedback << " " << r.mix << " at " << f;
        }
    }
    // Mix 0 with feedback 0 is flat; mix 100 without feedback is R sections with R notches.
    EXPECT_NEAR (responseDb (designCreativeFilter (phaserSpec (24, 4, 1, 50, 0, 0), 48000, 1000, 0, 1), 3000, 48000), 0, 1e-9);
    const auto notches = designCreativeFilter (phaserSpec (24, 5, 1, 50, 0, 100), 48000, 1000, 0, 1);
    EXPECT_EQ (notches.count, 5);
}

TEST (PhaserExtended, IsOneFeedbackAllPassPerFrequency)
{
    // Settings whose series stays within its bound (the test below takes those past it).
    struct Row { int repeats; double space, width, feedback, mix; };
    const Row rows[] { { 3, 1, 50, 0, 100 }, { 5, 0.5, 20, 80, 70 }, { 2, 2, 90, -60, 100 }, { 16, 0.3, 0, 20, 100 } };
    const double fs = 48000, f0 = 1500;
    for (const auto& r : rows)
    {
        const auto c = designCreativeFilter (phaserSpec (25, r.repeats, r.space, r.width, r.feedback, r.mix), fs, f0, 0, 1);
        EXPECT_LT (maxPoleRadius (c), 1.0);
        const auto freqs = spacedFrequencies (f0, r.repeats, r.space, fs);
        EXPECT_EQ (c.count, freqs.count);
        const double wet = r.mix / 200, dry = 1 - wet, fb = r.feedback / 100, cc = wet - dry * fb;
        const double m = widthOctaves (r.width);
        for (double f : { 0.0, 100.0, 700.0, 1500.0, 4000.0, 12000.0 })
        {
            Complex expected = 1.0;
            const Complex z1 = std::polar (1.0, -2 * pi * f / fs), z2 = z1 * z1;
            for (int i = 0; i < freqs.count; ++i)
            {
                const double w = 2 * pi * freqs.hz[(size_t) i] / fs;
                const double alpha = std::sin (w) * std::sinh (std::log (2.0) / 2 * m);
                const double a1 = -2 * std::cos (w) / (1 + alpha), a2 = (1 - alpha) / (1 + alpha);
                const Complex A = (a2 + a1 * z1 + z2) / (1.0 + a1 * z1 + a2 * z2);
                expected *= (dry + cc * A) / (1.0 - fb * A);
            }
            EXPECT_NEAR (std::abs (responseAt (c, f, fs) - expected), 0.0, 1e-9 * std::max (1.0, std::abs (expected)));
        }
    }
    // Without feedback at full mix, (1 + A) / 2 has a notch of infinite depth at each frequency.
    const auto c = designCreativeFilter (phaserSpec (25, 3, 1, 50, 0, 100), fs, f0, 0, 1);
    for (double f : { f0 / 2, f0, 2 * f0 })
        EXPECT_LT (responseDb (c, f, fs), -120.0) << f;
}

TEST (PhaserExtended, NetworksInSeriesBoostNoFurtherThanTwoOfThem)
{
    // One network (dry + c A) / (1 - fb A) peaks where its all-pass is +1 or -1. Every
    // all-pass is +1 at DC and at the Nyquist frequency, so positive feedback stacked all
    // of them there (the first row once gave +212 dB at DC, the second some +545 dB), and
    // wide all-passes close together stacked negative-feedback peaks mid band. The series
    // may boost as far as two networks, or two full series peaks at the band's largest
    // gain of 25 dB where that is more; each row here went past both.
    struct Row
    {
        int repeats;
        double space, width, feedback, mix, f0;
    };
    const Row rows[] {
        { 12, 0.32, 98.2, 97.3, 37, 129.6 }, { 16, 0.3, 0, 99, 100, 1500 },   { 16, 0.05, 100, 99, 100, 1000 },
        { 16, 0.05, 100, -99, 100, 1000 },   { 16, 0.3, 100, -99, 37, 1000 }, { 16, 0.05, 80, -99, 100, 200 },
        { 16, 4, 100, 99, 100, 1000 },       { 14, 0.05, 50, 73.4, 100, 60 },
    };
    const double fs = 48000;
    for (const auto& r : rows)
    {
        const auto c = designCreativeFilter (phaserSpec (25, r.repeats, r.space, r.width, r.feedback, r.mix), fs, r.f0, 0, 1);
        ASSERT_TRUE (allFinite (c));
        EXPECT_LT (maxPoleRadius (c), 1.0);
        const double wet = r.mix / 200, dry = 1 - wet, fb = r.feedback / 100, cc = wet - dry * fb;
        const double single = std::max (std::abs ((dry + cc) / (1 - fb)), std::abs ((dry - cc) / (1 + fb)));
        const double boundDb = std::max (2 * 25.0, 2 * db (single));
        double largest = -1e9;
        for (int i = 0; i <= 8000; ++i)
        {
            const double level = responseDb (c, i == 0 ? 0.0 : 10.0 * std::pow (0.5 * fs / 10.0, i / 8000.0), fs);
            ASSERT_FALSE (std::isnan (level));
            largest = std::max (largest, level);
        }
        const auto label = ::testing::Message() << r.repeats << " networks " << r.space << " oct apart, width " << r.width
                                                << ", feedback " << r.feedback << ", mix " << r.mix;
        EXPECT_LE (largest, boundDb + 0.5) << label;
        // Still as loud as two networks at their peak: the feedback is taken back no further.
        EXPECT_GE (largest, boundDb - 1.0) << label;

        // From rest a unit step for a second and then a unit impulse, the hardest inputs
        // for peaks at DC and at the Nyquist frequency, stay within the response's peak
        // and some overshoot. (A wide all-pass low in the band at high feedback still
        // rings for seconds, as one network alone does.)
        std::vector<std::array<double, 4>> z ((size_t) c.count);
        double loudest = 0.0;
        const int length = (int) fs * 2;
        for (int n = 0; n < length; ++n)
        {
            double x = n < length / 2 ? 1.0 : (n == length / 2 ? (n % 2 == 0 ? 1.0 : -1.0) : 0.0);
            for (int i = 0; i < c.count; ++i)
            {
                const auto& q = c.sections[(size_t) i];
                auto& st = z[(size_t) i];
                const double y = q.b0 * x + q.b1 * st[0] + q.b2 * st[1] - q.a1 * st[2] - q.a2 * st[3];
                st = { x, st[0], y, st[2] };
                x = y;
            }
            ASSERT_TRUE (std::isfinite (x)) << label;
            loudest = std::max (loudest, std::abs (x));
        }
        EXPECT_LE (db (loudest), boundDb + 12.0) << label;
    }
}

TEST (PhaserNotches, AreBandStopsAtEverySpacedFrequency)
{
    for (int model : { 18, 19 })
        for (int repeats : { 1, 4, 16 })
        {
            const double fs = 48000, f0 = 1000;
            const auto spec = phaserSpec (model, repeats, 0.25, 5, 0, 100, 96);
            const auto c = designCreativeFilter (spec, fs, f0, 0, 2);
            EXPECT_LE (c.count, 32);
            EXPECT_LT (maxPoleRadius (c), 1.0);
            EXPECT_NEAR (responseDb (c, 0.0, fs), 0.0, 1e-8) << model << " " << repeats;
            const auto freqs = spacedFrequencies (f0, repeats, 0.25, fs);
            // Each notch's prewarped centre is a zero on the unit circle.
            const double m = widthOctaves (5);
            for (int i = 0; i < freqs.count; ++i)
            {
                const double F = freqs.hz[(size_t) i];
                const double centre = std::atan (std::sqrt (std::tan (pi * F * std::pow (2.0, -m / 2) / fs)
                                                            * std::tan (pi * F * std::pow (2.0, m / 2) / fs))) * fs / pi;
                EXPECT_LT (responseDb (c, centre, fs), -100.0) << model << " " << repeats << " " << F;
            }
        }
    // Sixteen repeats leave two sections per notch, so even 96 dB/oct is second order.
    const auto c = designCreativeFilter (phaserSpec (18, 16, 0.25, 5, 0, 100, 96), 48000, 1000, 0, 1);
    EXPECT_EQ (c.count, 32);
}

TEST (PhaserNotches, InSeriesBoostNoFurtherThanTwoOfThem)
{
    // A resonant notch boosts on its edges, and overlapping neighbours' edges add: the
    // first row (fifteen notches a twentieth of an octave apart, 7.6 octaves wide, Q 13.7)
    // once stood at +192 dB near 117 Hz. At 12 dB/oct every notch is one section pair
    // alone as in the series, so one repeat at each spaced frequency is that notch alone.
    struct Row
    {
        int model, repeats;
        double space, width, q, f0;
    };
    const Row rows[] {
        { 18, 15, 0.05, 99.1, 13.654, 1764.8 },
        { 19, 15, 0.05, 99.1, 13.654, 1764.8 },
        { 18, 15, 0.05, 50, 40, 1764.8 },
        { 19, 15, 0.05, 50, 13.654, 1764.8 },
        { 18, 8, 0.1, 80, 5, 300 },
    };
    const double fs = 48000;
    auto largestDb = [fs] (const BiquadCascade& c)
    {
        double largest = -1e9;
        for (int i = 0; i <= 8000; ++i)
            largest = std::max (largest, responseDb (c, 10.0 * std::pow (0.5 * fs / 10.0, i / 8000.0), fs));
        for (double gap = 1.0 / 16.0; gap > 1.0e-5; gap *= 0.8)
            largest = std::max (largest, responseDb (c, 0.5 * fs * (1.0 - gap), fs));
        return largest;
    };
    for (const auto& r : rows)
    {
        const auto label = ::testing::Message() << "model " << r.model << ", " << r.repeats << " notches " << r.space
                                                << " oct apart, width " << r.width << ", q " << r.q;
        const auto c = designCreativeFilter (phaserSpec (r.model, r.repeats, r.space, r.width, 0, 100), fs, r.f0, 0, r.q);
        ASSERT_TRUE (allFinite (c)) << label;
        EXPECT_LT (maxPoleRadius (c), 1.0) << label;
        EXPECT_NEAR (responseDb (c, 0.0, fs), 0.0, 1e-6) << label;

        double singleDb = 0.0;
        const auto freqs = spacedFrequencies (r.f0, r.repeats, r.space, fs);
        for (int i = 0; i < freqs.count; ++i)
            singleDb = std::max (singleDb, largestDb (designCreativeFilter (phaserSpec (r.model, 1, r.space, r.width, 0, 100), fs,
                                                                            freqs.hz[(size_t) i], 0, r.q)));
        const double largest = largestDb (c);
        EXPECT_LE (largest, 2 * singleDb + 1.0) << label << ": one notch alone " << singleDb << " dB";
        // The resonances are taken back no further than the bound asks.
        EXPECT_GE (largest, 2 * singleDb - 3.0) << label << ": one notch alone " << singleDb << " dB";
    }
}

TEST (PhaserTilts, PeakAtEachFrequency)
{
    for (int model : { 22, 23 })
    {
        const double fs = 48000, f0 = 1000;
        auto spec = phaserSpec (model, 3, 3, 50, 0, 100, 24);
        const auto c = designCreativeFilter (spec, fs, f0, 9, 1);
        EXPECT_LT (maxPoleRadius (c), 1.0);
        for (double F : { 125.0, 1000.0, 8000.0 })
            EXPECT_NEAR (responseDb (c, F, fs), 9.0, 0.1) << model << " " << F;
        EXPECT_NEAR (responseDb (c, 0.0, fs), 0.0, 1e-6);
        EXPECT_NEAR (responseDb (c, 2800.0, fs), 0.0, 0.5);
    }
}

TEST (PhaserTilts, OverlappingPeaksStackNoFurtherThanTwoFullPeaks)
{
    // Wide peaks a fraction of an octave apart: each matched to the band's gain, sixteen
    // of them once stacked to some 400 dB at +25 dB.
    struct Row
    {
        int model, repeats;
        double space, width, qFactors, gainDb;
    };
    const Row rows[] {
        { 23, 16, 0.05, 100, 0, 25 }, { 23, 16, 0.25, 100, 100, 25 },  { 23, 16, 0.5, 100, 0, -25 }, { 23, 16, 1.0, 100, 0, 25 },
        { 22, 16, 0.05, 100, 0, 25 }, { 22, 16, 0.25, 100, 100, -25 }, { 22, 10, 0.1, 100, 50, 25 }, { 23, 8, 0.05, 100, 0, 12 },
    };
    const double fs = 48000, f0 = 1000;
    for (const auto& r : rows)
    {
        auto spec = phaserSpec (r.model, r.repeats, r.space, r.width, 0, 100, 24);
        spec.qUp = spec.qDown = r.qFactors;
        const auto c = designCreativeFilter (spec, fs, f0, r.gainDb, 1);
        EXPECT_LT (maxPoleRadius (c), 1.0);
        double largest = 0.0;
        for (int i = 0; i <= 4000; ++i)
        {
            const double level = responseDb (c, 10.0 * std::pow (0.47 * fs / 10.0, i / 4000.0), fs);
            ASSERT_TRUE (std::isfinite (level));
            largest = std::max (largest, std::abs (level));
        }
        // One rescale of the peaks brings the series to within a few dB of the bound.
        EXPECT_LE (largest, 2.0 * std::abs (r.gainDb) + 3.0)
            << "model " << r.model << ", " << r.repeats << " peaks " << r.space << " oct apart, width " << r.width;
        // Still a boost (or a cut) of at least the band's gain at the series' centre.
        EXPECT_GE (responseDb (c, f0, fs) * (r.gainDb > 0 ? 1.0 : -1.0), std::abs (r.gainDb) - 1.0) << r.model;
    }
}

TEST (PhaserBranches, EachBranchIsUnityAtItsOwnCentre)
{
    for (int model : { 20, 21 })
    {
        const double fs = 48000, f0 = 2000;
        const auto spec = phaserSpec (model, 5, 1, 20, 0, 100, 48);
        PhaserBranches branches {};
        const int k = designPhaserBranches (spec, fs, f0, 3, branches);
        ASSERT_EQ (k, 5);
        const auto freqs = spacedFrequencies (f0, 5, 1, fs);
        const double m = widthOctaves (20);
        for (int j = 0; j < k; ++j)
        {
            const auto& b = branches[(size_t) j];
            EXPECT_LE (b.count, 8);
            EXPECT_LT (maxPoleRadius (b), 1.0);
            const double F = freqs.hz[(size_t) j];
            const double centre = std::atan (std::sqrt (std::tan (pi * F * std::pow (2.0, -m / 2) / fs)
                                                        * std::tan (pi * F * std::pow (2.0, m / 2) / fs))) * fs / pi;
            EXPECT_NEAR (responseDb (b, centre, fs), 0.0, 1e-9);
            EXPECT_LT (responseDb (b, 0.0, fs), -200.0);
        }
    }
    // Every spaced frequency outside 10 Hz .. 0.47 fs: no branch.
    PhaserBranches branches {};
    EXPECT_EQ (designPhaserBranches (phaserSpec (20, 1, 1, 50, 0, 100), 48000, 23000, 1, branches), 0);
    EXPECT_EQ (designPhaserBranches (phaserSpec (20, 4, 1, 50, 0, 100), std::numeric_limits<double>::quiet_NaN(),
                                     1000, 1, branches), 0);
}

TEST (PhaserBranches, NoSectionOfAWideBranchStandsOverTheBranch)
{
    // A band pass seven octaves wide with raised resonances at its edges: each run of its
    // first sections stays within 3 dB of what the whole branch passes at its loudest. Sections
    // that each kept one zero at DC and one at Nyquist stood 20 to 90 dB over it at
    // their own resonances, cancelled only by the sections after them.
    const double fs = 48000;
    for (int model : { 20, 21 })
        for (double width : { 60.0, 97.5 })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << " width " << width);
            auto spec = phaserSpec (model, 16, 2, width, 0, 100, 96);
            PhaserBranches branches {};
            const int k = designPhaserBranches (spec, fs, 4341, 18.5, branches);
            ASSERT_GE (k, 4);
            for (int j = 0; j < k; ++j)
            {
                const BiquadCascade branch = branches[(size_t) j];
                ASSERT_GE (branch.count, 4);
                // A fine grid, and each section's pole frequency, where a resonance stands.
                std::vector<double> probes;
                for (double f = 1.0; f < 0.4999 * fs; f *= 1.002)
                    probes.push_back (f);
                for (int i = 0; i < branch.count; ++i)
                {
                    const auto& c = branch.sections[(size_t) i];
                    if (c.a1 * c.a1 < 4.0 * c.a2)
                        probes.push_back (std::acos (-c.a1 / (2.0 * std::sqrt (c.a2))) * fs / (2.0 * pi));
                }
                double loudest = 0.0;
                for (double f : probes)
                    loudest = std::max (loudest, std::abs (responseAt (branch, f, fs)));
                for (int n = 1; n < branch.count; ++n)
                {
                    BiquadCascade run = branch;
                    run.count = n;
                    double most = 0.0;
                    for (double f : probes)
                        most = std::max (most, std::abs (responseAt (run, f, fs)));
                    EXPECT_LT (db (most), db (loudest) + 3.0) << "branch " << j << ", its first " << n << " sections";
                }
            }
        }
}

TEST (CombPrototype, CornerAndShapePerModel)
{
    struct Row { int model; double width, slope, q, gain; bool highPass; };
    const Row rows[] {
        { 27, 0, 12, 0.7071067811865476, 0, true },     // corner 480 Hz
        { 28, 100, 12, 0.7071067811865476, 0, false },  // corner 23280 Hz
        { 27, 50, 2000, 1.0, 0, true },                 // capped at 36 dB/oct, 6th order
        { 29, 30, 96, 2.0, 0, true },
        { 30, 70, 24, 5.0, 0, false },
    };
    for (const auto& r : rows)
    {
        CreativeFilterSpec spec;
        spec.model = r.model;
        spec.width = r.width;
        spec.slope = r.slope;
        const auto c = designCombFilter (spec, r.gain, r.q);
        EXPECT_LE (c.count, 6);
        EXPECT_LT (maxPoleRadius (c), 1.0);
        if (r.highPass)
        {
            EXPECT_LT (responseDb (c, 0.0, 48000), -200.0);
            EXPECT_NEAR (responseDb (c, 24000.0, 48000), 0.0, 1e-9);
        }
        else
        {
            EXPECT_NEAR (responseDb (c, 0.0, 48000), 0.0, 1e-9);
            EXPECT_LT (responseDb (c, 24000.0, 48000), -200.0);
        }
    }
    // Width 0 puts a plain second-order corner (-3 dB) at 480 Hz, width 100 at 23280 Hz.
    CreativeFilterSpec spec;
    spec.model = 28;
    spec.slope = 12;
    spec.width = 0;
    EXPECT_NEAR (responseDb (designCombFilter (spec, 0, 0.7071067811865476), 480, 48000), db (std::sqrt (0.5)), 1e-9);
    spec.width = 100;
    EXPECT_NEAR (responseDb (designCombFilter (spec, 0, 0.7071067811865476), 23280, 48000), db (std::sqrt (0.5)), 1e-9);

    // Tilts take the gain below the corner.
    spec.model = 31;
    spec.slope = 18;
    spec.width = 50;
    EXPECT_NEAR (responseDb (designCombFilter (spec, 12, 1), 0.0, 48000), 12.0, 1e-8);
    spec.model = 32;
    spec.slope = 400;   // not capped at 36: twelfth order in six sections
    const auto steep = designCombFilter (spec, -10, 1);
    EXPECT_EQ (steep.count, 6);
    EXPECT_NEAR (responseDb (steep, 0.0, 48000), -10.0, 1e-8);

    for (int model : { 26, 0, 12, 35 })
    {
        spec.model = model;
        EXPECT_TRUE (isIdentity (designCombFilter (spec, 6, 1))) << model;
    }
}

TEST (SeriesBoundMemory, AGlideDesignedFromTheLastScaleKeepsEveryBound)
{
    // A band gliding a bounded series designs each step from where its last design's
    // searches ended. Along a glide, across jumps that leave the kept scale far too loud
    // or far too quiet, and back, every such design must stand where the design without
    // a memory stands: its loudest level (boost or cut) within a fraction of a dB of
    // that design's, which the bound tests above hold to the bound.
    struct Row
    {
        int model, repeats;
        double space, width, feedback, gainDb, q;
        double toleranceDb;
    };
    const Row rows[] {
        { 18, 16, 0.05, 99, 0, 0, 13.65, 0.8 },   { 19, 16, 0.05, 99, 0, 0, 13.65, 0.8 }, { 18, 8, 0.1, 80, 0, 0, 5, 0.8 },
        { 22, 16, 0.05, 99, 0, 12, 13.65, 0.05 }, { 23, 16, 0.05, 99, 0, -12, 2, 0.05 },  { 25, 16, 0.05, 99, -99, 0, 1, 0.6 },
        { 25, 16, 0.3, 100, -90, 0, 1, 0.6 },
    };
    const double fs = 48000;
    auto loudestDb = [fs] (const BiquadCascade& c)
    {
        double loudest = 0.0;
        for (int i = 0; i <= 2000; ++i)
            loudest = std::max (loudest, std::abs (responseDb (c, 10.0 * std::pow (0.4995 * fs / 10.0, i / 2000.0), fs)));
        return loudest;
    };
    for (const auto& r : rows)
    {
        auto spec = phaserSpec (r.model, r.repeats, r.space, r.width, r.feedback, 100, 24);
        SeriesBoundMemory memory;
        struct Step
        {
            double f0, q, width;
        };
        std::vector<Step> path;
        for (int i = 0; i <= 40; ++i)
            path.push_back ({ 300.0 * std::pow (8.0, i / 40.0), r.q, r.width });
        path.push_back ({ 2400.0, r.q * 3.0, r.width });         // the kept scale far too loud
        path.push_back ({ 2400.0, r.q * 0.3, r.width * 0.5 });   // and far too quiet
        for (int i = 0; i <= 20; ++i)
            path.push_back ({ 2400.0 * std::pow (0.125, i / 20.0), r.q, r.width });
        for (size_t n = 0; n < path.size(); ++n)
        {
            const auto& s = path[n];
            spec.width = s.width;
            const auto kept = designCreativeFilter (spec, fs, s.f0, r.gainDb, s.q, &memory);
            const auto alone = designCreativeFilter (spec, fs, s.f0, r.gainDb, s.q);
            const auto label = ::testing::Message() << "model " << r.model << " step " << n << " at " << s.f0 << " Hz, q " << s.q
                                                    << ", width " << s.width;
            ASSERT_TRUE (allFinite (kept)) << label;
            EXPECT_LT (maxPoleRadius (kept), 1.0) << label;
            EXPECT_EQ (kept.count, alone.count) << label;
            EXPECT_NEAR (loudestDb (kept), loudestDb (alone), r.toleranceDb) << label;
        }
    }
}

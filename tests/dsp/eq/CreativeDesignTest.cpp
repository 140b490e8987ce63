/*
 * Checks the creative filter designer by comparing its biquad cascades with answers worked out
 * separately. A table of design cases drives two tests: one evaluates the cascade's frequency
 * response at chosen probes, the other runs a sine through its sections sample by sample. Both
 * take their target from one closed-form analog magnitude, so a wrong formula there shows up in
 * both. The later tests pin exact levels, drawn filters, input limits, broken numbers, random
 * settings, the builder and pole helpers, and the route through the general band designer. No
 * state passes between tests.
 */
#include "CreativeTestUtils.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <random>

using namespace creativetest;

namespace
{
    // The order of the calls matters for odd input: a NaN value fails the comparison inside
    // std::max and comes out as lo, and hi wins if the limits are ever crossed.
    double clampd (double v, double lo, double hi) { return std::min (hi, std::max (lo, v)); }

    // One row of the table below. The rows are filled by position, so changing the order of these
    // fields silently changes the meaning of every row.
    struct DesignCase
    {
        int model;
        double fs, f0, gainDb, q, slope, width;
    };

    // Names the whole case in a failure message, since the frequency and level alone would not
    // tell which row failed.
    std::ostream& operator<< (std::ostream& os, const DesignCase& c)
    {
        return os << "model " << c.model << " fs " << c.fs << " f0 " << c.f0 << " gain " << c.gainDb
                  << " q " << c.q << " slope " << c.slope << " width " << c.width;
    }

    // Carries over just the settings that live in the spec. Sample rate, frequency, gain and q
    // reach the designer as separate arguments, and everything else keeps its default.
    CreativeFilterSpec specOf (const DesignCase& c)
    {
        CreativeFilterSpec s;
        s.model = c.model;
        s.slope = c.slope;
        s.width = c.width;
        return s;
    }

    /** The band's analog response at f, from the family's textbook definition: the
        prototype magnitude at the prewarped, normalised frequency. */
    double expectedMagnitude (const DesignCase& c, double f)
    {
        const double fs = c.fs;
        // Applies the frequency limits expected of the designer: at 48 kHz a request for 5 Hz
        // becomes 10 Hz, and 30000 Hz becomes 0.4975 * 48000 = 23880 Hz.
        const double f0 = std::min (0.4975 * fs, std::max (c.f0, 10.0));
        // The raw slope cannot be used, because each model has its own range and step. Model 3
        // with slope 30, for example, is held to 24.
        const double s = specOf (c).snappedSlope();
        // Resonance is counted relative to a Butterworth q, so 0.7071 gives 1 and leaves the pole
        // qualities alone, while 7.071 gives 10.
        const double qf = clampd (c.q / 0.7071067811865476, 0.05, 60.0);
        // Ripple in dB, starting from q = 0.6. There the logarithm is 0 and the floor makes it
        // 0.05 dB; q = 3 gives 13.98 dB, and q = 19 gives just over 30 and is capped.
        const double ripple = clampd (20.0 * std::log10 (std::max (c.q, 0.025) / 0.6), 0.05, 30.0);
        // The 0 to 100 width is an exponential scale in octaves: 0 gives 0.05, 50 gives about 0.63
        // and 100 gives 8.
        const double widthOct = 0.05 * std::pow (160.0, clampd (c.width, 0, 100) / 100.0);
        const double W = analogOmega (f, fs, 0.0, 0.5);
        const double w0 = analogOmega (f0, fs);
        const double G = std::pow (10.0, c.gainDb / 20.0);

        // An odd order has one real pole besides its pairs, which the last argument switches on.
        // That pole has no quality, so at order 1 the factor qf has nothing to act on.
        auto butterLp = [&] (double x, int n) { return lowPassPrototype (x, butterworthQs (n, qf), n % 2 == 1); };
        auto nearest = [] (double x) { return (int) std::round (x); };
        // Each order adds 6 dB per octave, so slope 24 gives order 4. The result stays between 1
        // and the cap.
        auto butterOrder = [&] (int cap) { return std::min (std::max (nearest (s / 6.0), 1), cap); };
        // Chebyshev orders are even, so slopes go in steps of 12: slope 48 gives 2 * 4 = order 8,
        // and the smallest order is 2.
        auto chebyOrder = [&] (int cap) { return std::min (std::max (2 * nearest (s / 12.0), 2), cap); };

        // Band edges for the band pass and stop.
        const double wl = analogOmega (f0 * std::pow (2.0, -widthOct / 2), fs);
        const double wu = analogOmega (std::max (f0 * std::pow (2.0, widthOct / 2), 1.0001 * f0 * std::pow (2.0, -widthOct / 2)), fs);
        // W2 is the squared centre, the product of the edges. B has a tiny floor relative to wu so
        // that dividing by it stays possible if both edges land on the same value.
        const double W2 = wl * wu, B = std::max (wu - wl, 1e-6 * wu);
        // Maps the band onto the low pass prototype: 0 at the centre, +1 at wu and -1 at wl. With
        // W at zero the division gives minus infinity, the far end of the stop band.
        const double xBandPass = (W * W - W2) / (B * W);
        // The negative reciprocal of the band pass variable, so DC lands on the prototype's pass
        // band and the centre on its infinite end.
        const double xBandStop = B * W / (W2 - W * W);

        // Butterworth shelf of order n: |H|^2 = (G + u^2n) / (1/G + u^2n), u = W / w0.
        auto butterShelf = [&] (bool high, double g, int n, double wc)
        {
            const double u2n = std::pow (W / wc, 2.0 * n);
            // The low form gives g at DC and tends to 1 far above the corner; the high form does
            // the reverse. At the corner u2n is 1 and both give the square root of g, half the
            // gain in dB.
            return high ? g * std::sqrt ((1.0 / g + u2n) / (g + u2n)) : std::sqrt ((g + u2n) / (1.0 / g + u2n));
        };
        // A chain of first-order shelves over |gain| / slope octaves.
        auto chainShelf = [&] (bool high, double gainDb)
        {
            // A gain of 10 dB at 3 dB per octave needs 3.33 octaves. The 0.5 floor keeps a very
            // small slope from stretching the span without limit.
            const double span = std::abs (gainDb) / std::max (0.5, s);
            // One stage for each started octave, so 3.33 octaves take 4 stages. Zero gain still
            // yields one stage, which keeps the divisions by n valid.
            const int n = std::min (std::max ((int) std::ceil (span), 1), 64);
            // Linear gain of one stage. The stages multiply, so 10 dB over 4 stages is 2.5 dB
            // each.
            const double v = std::pow (10.0, gainDb / (20.0 * n));
            double mag2 = 1.0;
            for (int i = 0; i < n; ++i)
            {
                // Spreads the stage centres evenly in octaves around f0. Four stages over 3.33
                // octaves sit at -1.25, -0.42, +0.42 and +1.25 octaves.
                const double wi = analogOmega (f0 * std::pow (2.0, ((i + 0.5) / n - 0.5) * span), fs);
                // Works on squared magnitudes, which is why the root is taken after the loop. The
                // high form is 1 at DC and v squared far above its centre, and the low form is the
                // mirror of that.
                mag2 *= high ? v * v * (W * W + wi * wi / v) / (W * W + wi * wi * v)
                             : (W * W + wi * wi * v) / (W * W + wi * wi / v);
            }
            return std::sqrt (mag2);
        };
        auto freeShelf = [&] (bool high, double gainDb)
        {
            // Fractional slopes are allowed here, so from 6 dB per octave up the nearest whole
            // order is used: 18.4 gives order 3. Below 6 even a first-order shelf is too steep,
            // and the chain takes over.
            if (s >= 6.0)
                return butterShelf (high, std::pow (10.0, gainDb / 20.0), std::min (nearest (s / 6.0), 64), w0);
            return chainShelf (high, gainDb);
        };

        switch (c.model)
        {
            case 1:  return butterLp (W / w0, butterOrder (64));
            // A high pass is the same prototype with the frequency ratio turned over.
            case 5:  return butterLp (w0 / W, butterOrder (64));
            case 3:  return butterLp (W / w0, butterOrder (4));
            case 7:  return butterLp (w0 / W, butterOrder (4));
            // The orders of models 4 and 34 are fixed at 2 and 4, whatever slope the row carries.
            case 4:  return butterLp (W / w0, 2);
            case 34: return butterLp (W / w0, 4);
            case 2:  return chebyshevPrototype (W / w0, chebyOrder (64), ripple);
            case 6:  return chebyshevPrototype (w0 / W, chebyOrder (64), ripple);
            case 8:  return butterLp (xBandPass, butterOrder (32));
            case 10: return butterLp (xBandStop, butterOrder (32));
            case 9:  return chebyshevPrototype (xBandPass, chebyOrder (32), ripple);
            case 11: return chebyshevPrototype (xBandStop, chebyOrder (32), ripple);
            case 12: return butterShelf (false, G, std::max (nearest (s / 6.0), 1), w0);
            case 14: return butterShelf (true, G, std::max (nearest (s / 6.0), 1), w0);
            case 13: return freeShelf (false, c.gainDb);
            case 15: return freeShelf (true, c.gainDb);
            // A tilt is a high shelf lowered by half its gain, so 12 dB becomes -6 dB at the
            // bottom and +6 dB at the top.
            case 33: return freeShelf (true, c.gainDb) * std::pow (10.0, -c.gainDb / 40.0);
            case 35: return G;
            default: return 1.0;
        }
    }

    std::vector<double> probesFor (const DesignCase& c)
    {
        // A fixed grid from DC to 80 kHz, so the rows at high sample rates are also probed far
        // above the audible range.
        std::vector<double> probes { 0.0, 15, 40, 100, 250, 600, 1000, 1800, 3500, 7000, 12000, 18000, 23000, 40000, 80000 };
        // Must match the limits in expectedMagnitude, or the close-in probes would miss the corner
        // actually designed.
        const double f0 = std::min (0.4975 * c.fs, std::max (c.f0, 10.0));
        for (double k : { 0.5, 0.8, 0.97, 1.0, 1.03, 1.25, 2.0 })
            probes.push_back (f0 * k);
        std::vector<double> kept;
        // Drops probes at or beyond Nyquist, where the analog target no longer applies. At 44.1
        // kHz the limit is about 22046 Hz, so the 23 kHz probe goes.
        for (double f : probes)
            if (f < 0.4999 * c.fs)
                kept.push_back (f);
        return kept;
    }
}

// Holds no state of its own; it only ties the case table to the two parameterised tests.
class CreativeDesignResponse : public ::testing::TestWithParam<DesignCase> {};

TEST_P (CreativeDesignResponse, MatchesTheAnalogPrototypeAtEveryProbe)
{
    const auto c = GetParam();
    const auto cascade = designCreativeFilter (specOf (c), c.fs, c.f0, c.gainDb, c.q);
    // These are assertions because the checks that follow mean nothing for a cascade without
    // sections or with a count past the limit.
    ASSERT_GE (cascade.count, 1);
    ASSERT_LE (cascade.count, 32);
    // Poles inside the unit circle mean a stable filter. A response check alone cannot show this,
    // since an unstable cascade can have the right magnitude.
    EXPECT_LT (maxPoleRadius (cascade), 1.0) << c;
    for (double f : probesFor (c))
    {
        const double expected = db (expectedMagnitude (c, f));
        const double measured = responseDb (cascade, f, c.fs);
        // Down to -100 dB the levels must agree closely. Below that, tiny rounding errors move the
        // dB value a lot, so it is enough that the output is also very quiet.
        if (expected > -100.0)
            EXPECT_NEAR (measured, expected, 2e-4) << c << " at " << f << " Hz";
        else
            EXPECT_LT (measured, -90.0) << c << " at " << f << " Hz";
    }
}

// Covers what the response formula cannot: the section recursion, its state handling and the order
// in which sections feed each other.
TEST_P (CreativeDesignResponse, ASineRunThroughTheSectionsMeasuresTheSameLevel)
{
    const auto c = GetParam();
    const auto cascade = designCreativeFilter (specOf (c), c.fs, c.f0, c.gainDb, c.q);
    // The state lives outside the lambda so that consecutive blocks join without a break. It also
    // carries over from one test frequency to the next.
    SectionState states[BiquadCascade::maxSections] {};
    auto run = [&] (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The signal stays in double precision through the whole chain and is rounded to float
            // once, at the output.
            double y = x[i];
            for (int k = 0; k < cascade.count; ++k)
                y = processSection (cascade.sections[(size_t) k], states[k], y);
            x[i] = (float) y;
        }
    };
    const double f0 = std::min (0.4975 * c.fs, std::max (c.f0, 10.0));
    // The corner, an octave below and an octave above, with the last held to 0.45 of the sample
    // rate so that it stays under Nyquist.
    for (double f : { f0, 0.5 * f0, std::min (2.0 * f0, 0.45 * c.fs) })
    {
        const double expected = db (expectedMagnitude (c, f));
        // Very quiet outputs and frequencies under 20 Hz are left out of the measurement. For the
        // row designed at 10 Hz, only the 20 Hz point remains.
        if (expected < -60.0 || f < 20.0)
            continue;
        const double measured = db (std::abs (measureGain (run, f, c.fs, 0.25, (int) c.fs, (int) c.fs)));
        EXPECT_NEAR (measured, expected, 0.01) << c << " at " << f << " Hz";
    }
}

// Columns are model, sample rate, frequency, gain in dB, q, slope and width. Each row runs through
// both tests, and columns a model ignores are still filled in because the rows are positional.
INSTANTIATE_TEST_SUITE_P (Models, CreativeDesignResponse, ::testing::Values (
    // Butterworth low and high passes with resonance.
    DesignCase { 1, 48000, 1000, 0, 0.7071067811865476, 12, 50 },
    DesignCase { 1, 48000, 1000, 0, 7.0710678, 12, 50 },
    DesignCase { 1, 44100, 500, 0, 9.0, 6, 50 },           // first order: q has no effect
    DesignCase { 1, 96000, 3000, 0, 1.0, 96, 50 },
    DesignCase { 1, 48000, 2000, 0, 0.7071067811865476, 2000, 50 },   // order 64, 32 sections
    DesignCase { 1, 48000, 5, 0, 2.0, 24, 50 },             // designed at 10 Hz
    DesignCase { 1, 48000, 30000, 0, 2.0, 24, 50 },         // designed at 0.4975 fs
    DesignCase { 5, 48000, 1000, 0, 3.0, 24, 50 },
    DesignCase { 5, 192000, 40, 0, 0.5, 18, 50 },
    DesignCase { 5, 44100, 15000, 0, 40.0, 60, 50 },
    // Chebyshev type I, ripple from q.
    DesignCase { 2, 48000, 1000, 0, 0.6, 24, 50 },
    DesignCase { 2, 48000, 2000, 0, 19.0, 96, 50 },
    DesignCase { 6, 44100, 5000, 0, 3.0, 48, 50 },
    DesignCase { 6, 96000, 80, 0, 1.2, 12, 50 },
    // Linear descriptions of the ladder and Sallen Key models.
    DesignCase { 3, 48000, 800, 0, 4.0, 18, 50 },
    DesignCase { 3, 48000, 800, 0, 0.7, 30, 50 },
    DesignCase { 7, 48000, 800, 0, 4.0, 6, 50 },
    DesignCase { 7, 44100, 300, 0, 1.5, 24, 50 },
    DesignCase { 4, 48000, 1200, 0, 10.0, 12, 50 },
    DesignCase { 34, 48000, 1500, 0, 0.3, 12, 50 },
    // Band passes and stops between the two width edges.
    DesignCase { 8, 48000, 1000, 0, 0.7071067811865476, 12, 50 },
    DesignCase { 8, 48000, 1000, 0, 5.0, 24, 0 },
    DesignCase { 8, 96000, 300, 0, 1.0, 6, 100 },
    DesignCase { 8, 48000, 700, 0, 1.0, 96, 40 },
    DesignCase { 10, 48000, 2000, 0, 2.0, 36, 30 },
    DesignCase { 10, 44100, 100, 0, 0.7, 6, 70 },
    DesignCase { 9, 48000, 1000, 0, 3.0, 24, 60 },
    DesignCase { 11, 44100, 4000, 0, 8.0, 12, 20 },
    DesignCase { 11, 48000, 500, 0, 1.0, 96, 50 },
    // Shelves.
    DesignCase { 12, 48000, 200, 9, 1, 12, 50 },
    DesignCase { 12, 48000, 200, -15, 1, 6, 50 },
    DesignCase { 14, 48000, 5000, 12, 1, 48, 50 },
    DesignCase { 14, 96000, 900, -24, 1, 18, 50 },
    DesignCase { 13, 48000, 300, 10, 1, 3, 50 },            // first-order chain over 3.33 octaves
    DesignCase { 13, 48000, 300, -6, 1, 18.4, 50 },
    DesignCase { 15, 44100, 8000, 24, 1, 2000, 50 },        // order capped at 64
    DesignCase { 15, 48000, 2000, -9, 1, 4.5, 50 },
    // Tilt and Gain.
    DesignCase { 33, 48000, 1000, 12, 1, 6, 50 },
    DesignCase { 33, 48000, 1000, 12, 1, 2, 50 },
    DesignCase { 33, 48000, 1000, -20, 1, 50.5, 50 },
    DesignCase { 35, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 35, 44100, 80, -30, 1, 12, 50 },
    // Models with no cascade of their own are unity.
    DesignCase { 0, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 20, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 21, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 26, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 29, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 32, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { 36, 48000, 1000, 6, 1, 12, 50 },
    DesignCase { -3, 48000, 1000, 6, 1, 12, 50 }));

// ---- Telling cases ----------------------------------------------------------------------

TEST (CreativeDesign, GainIsOneSectionOfPlainGain)
{
    for (double g : { -36.0, -6.0, 0.0, 6.0, 24.0 })
    {
        // The odd frequency and q are there to show that neither has any effect on this model.
        const auto c = designCreativeFilter (specFor (35), 48000, 1234, g, 3.0);
        ASSERT_EQ (c.count, 1);
        EXPECT_DOUBLE_EQ (c.sections[0].b0, std::pow (10.0, g / 20.0));
        EXPECT_EQ (c.sections[0].b1, 0.0);
        EXPECT_EQ (c.sections[0].b2, 0.0);
        EXPECT_EQ (c.sections[0].a1, 0.0);
        EXPECT_EQ (c.sections[0].a2, 0.0);
        for (double f : { 0.0, 20.0, 1000.0, 23999.0 })
            EXPECT_NEAR (responseDb (c, f, 48000), g, 1e-9);
    }
    // A written-out value for 6 dB, so the check does not depend on the same pow expression as the
    // loop above.
    EXPECT_DOUBLE_EQ (designCreativeFilter (specFor (35), 48000, 1000, 6.0, 1.0).sections[0].b0, 1.9952623149688795);
    EXPECT_TRUE (isIdentity (designCreativeFilter (specFor (35), 48000, 1000, 0.0, 1.0)));
}

TEST (CreativeDesign, ResonantLowPassPeaksAtTheBandQ)
{
    // A second-order low pass with pole quality Q has |H| = Q at its corner.
    for (double q : { 0.7071067811865476, 2.0, 7.0710678, 30.0 })
    {
        auto spec = specFor (1);
        // Slope 12 gives order 2, a single pole pair, so no other section adds to the level at the
        // corner. With q = 2 the expected level is 6.02 dB.
        spec.slope = 12;
        const auto c = designCreativeFilter (spec, 48000, 1000, 0, q);
        EXPECT_NEAR (responseDb (c, 1000, 48000), db (q), 1e-6) << q;
    }
}

TEST (CreativeDesign, TiltReachesHalfTheGainEachSide)
{
    auto spec = specFor (33);
    spec.slope = 2;
    const auto c = designCreativeFilter (spec, 48000, 1000, 12, 1);
    EXPECT_EQ (c.count, 3);   // six first-order stages, two per section
    EXPECT_NEAR (responseDb (c, 0.0, 48000), -6.0, 1e-9);
    EXPECT_NEAR (responseDb (c, 24000.0, 48000), 6.0, 1e-6);
    // Looser than the end points because the stages are evenly spaced in Hz octaves but not after
    // prewarping. The top one sits 2.5 octaves up, near 5657 Hz, where the warp is already about 5
    // percent.
    EXPECT_NEAR (responseDb (c, 1000.0, 48000), 0.0, 0.05);
}

TEST (CreativeDesign, BandPassCentreAndNotchDcAreUnity)
{
    // The widest setting is 8 octaves, which puts the upper edge at 32 kHz, above the 24 kHz
    // Nyquist, so the limit on the edge is exercised too.
    for (double width : { 0.0, 35.0, 100.0 })
        for (int model : { 8, 9 })
        {
            auto spec = specFor (model);
            spec.width = width;
            spec.slope = 24;
            const auto c = designCreativeFilter (spec, 48000, 2000, 0, 2.0);
            // The centre is the geometric mean of the prewarped edges (held below Nyquist).
            const double m = 0.05 * std::pow (160.0, width / 100.0);
            const double wl = analogOmega (2000 * std::pow (2.0, -m / 2), 48000), wu = analogOmega (2000 * std::pow (2.0, m / 2), 48000);
            // Inverts the bilinear mapping w = 2 * fs * tan(pi * f / fs), where 96000 is 2 * fs.
            // The plain 2000 Hz would be slightly off, since the edges are symmetric before
            // warping and not after it.
            const double centre = std::atan (std::sqrt (wl * wu) / 96000.0) * 48000 / pi;
            // Holds for the Chebyshev model as well: its order here is even, so the centre is a
            // low point of the ripple, and that point is the one set to unity.
            EXPECT_NEAR (responseDb (c, centre, 48000), 0.0, 1e-9) << model << " " << width;
            EXPECT_LT (responseDb (c, 0.0, 48000), -200.0);
        }
    for (int model : { 10, 11 })
    {
        const auto c = designCreativeFilter (specFor (model), 48000, 2000, 0, 2.0);
        EXPECT_NEAR (responseDb (c, 0.0, 48000), 0.0, 1e-9);
    }
}

// Nyquist stands for infinite analog frequency after the bilinear transform, so a shelf reaches
// its final level exactly there. Resonance may shape the region around the corner but must leave
// both ends alone.
TEST (CreativeDesign, ShelfLevelsAreExactAtDcAndNyquistEvenWhenResonant)
{
    for (double qUp : { 0.0, 60.0 })
        for (double qDown : { 0.0, 100.0 })
            for (int model : { 12, 14 })
            {
                auto spec = specFor (model);
                spec.slope = 36;
                spec.qUp = qUp;
                spec.qDown = qDown;
                const auto c = designCreativeFilter (spec, 48000, 800, 10, 1);
                // The low shelf has its 10 dB at DC and the high shelf at Nyquist, so the two end
                // levels add up to 10 for either model.
                const double lowDb = model == 12 ? 10.0 : 0.0;
                EXPECT_NEAR (responseDb (c, 0.0, 48000), lowDb, 1e-8);
                EXPECT_NEAR (responseDb (c, 24000.0, 48000), 10.0 - lowDb, 1e-6);
                EXPECT_LT (maxPoleRadius (c), 1.0);
            }
}

TEST (CreativeDesign, PeaksMeetTheirGainAtTheCentre)
{
    struct Row { int model; double gain, width, slope, qUp, qDown, fs, f0; };
    // Two shelves a width apart can only reach about slope x width: rows stay where the
    // search can converge. Width 72.74 is two octaves.
    const Row rows[] {
        { 17, 12, 72.74, 12, 0, 0, 48000, 1000 },
        { 17, -18, 85, 12, 0, 0, 48000, 400 },
        { 17, 6, 80, 200, 0, 0, 96000, 3000 },
        { 17, 2, 70, 4, 0, 0, 48000, 700 },         // first-order chains below 6 dB/oct
        { 16, 12, 72.74, 24, 0, 0, 48000, 1000 },
        { 16, -9, 60, 48, 40, 20, 44100, 6000 },
        { 16, 24, 90, 24, 100, 100, 48000, 150 },
    };
    for (const auto& r : rows)
    {
        auto spec = specFor (r.model);
        spec.width = r.width;
        spec.slope = r.slope;
        spec.qUp = r.qUp;
        spec.qDown = r.qDown;
        const auto c = designCreativeFilter (spec, r.fs, r.f0, r.gain, 1.0);
        // Wider than the end checks because the centre gain comes from a search that stops when it
        // is close enough. At DC and Nyquist the gains of the two shelves must cancel.
        EXPECT_NEAR (responseDb (c, r.f0, r.fs), r.gain, 0.005) << r.model << " " << r.gain;
        EXPECT_NEAR (responseDb (c, 0.0, r.fs), 0.0, 1e-6);
        EXPECT_NEAR (responseDb (c, 0.5 * r.fs, r.fs), 0.0, 1e-6);
        EXPECT_LT (maxPoleRadius (c), 1.0);
    }
}

TEST (CreativeDesign, DrawnFilterIsItsLayersThenItsBank)
{
    CreativeFilterSpec spec = specFor (60);
    auto& def = spec.customFilter;
    def.layerCount = 2;
    // With the band at 1000 Hz, 8 dB and q 1.5, this layer becomes a bell at 2000 Hz with 0.5 * 8
    // + 3 = 7 dB and q 3.
    def.layers[0] = { 0, 1.0f, 50.0f, 3.0f, 2.0f, 3 };      // bell an octave up: half the gain + 3 dB, Q x 2
    def.layers[1] = { 3, -2.0f, 100.0f, 0.0f, 1.0f, 7 };    // low cut two octaves down, 24 dB/oct
    def.pointCount = 2;
    def.bankCount = 1;
    def.bank[0] = { 1, -1.0f, 6.0f, 0.7071f };
    // Scales the bank with the band gain, 12 dB being full scale: 6 dB at a band gain of 8 dB
    // becomes 4 dB.
    def.followBandGain = true;

    const double fs = 48000, f0 = 1000, g = 8, q = 1.5;
    const auto c = designCreativeFilter (spec, fs, f0, g, q);
    const auto bell = designBandFilter (0, fs, 2000, 0.5 * g + 3.0, 3.0, 1, nullptr);
    const auto cut = designBandFilter (3, fs, 250, 0.0, 1.5, layerSlopeIndex[7], nullptr);
    // The q is written as a float and widened, to match the rounding of the stored value; a double
    // literal would differ slightly. Unlike a layer's q, it is not multiplied by the band q.
    const auto shelf = designBandFilter (1, fs, 500, 6.0 * g / 12.0, (double) 0.7071f, 1, nullptr);
    ASSERT_EQ (c.count, bell.count + cut.count + shelf.count);
    for (double f : { 30.0, 200.0, 800.0, 2000.0, 9000.0 })
    {
        // Cascaded sections multiply, so their levels in dB add.
        const double expected = responseDb (bell, f, fs) + responseDb (cut, f, fs) + responseDb (shelf, f, fs);
        EXPECT_NEAR (responseDb (c, f, fs), expected, 1e-9) << f;
    }
}

TEST (CreativeDesign, DrawnFilterCountsAreHeldToTheirLimits)
{
    CreativeFilterSpec spec = specFor (60);
    spec.customFilter.layerCount = 9;
    // Fills every layer, so the result shows how many were used: six bells of 6 dB at the same
    // frequency make 36 dB.
    for (auto& layer : spec.customFilter.layers)
        layer = { 0, 0.0f, 100.0f, 0.0f, 1.0f, 3 };
    spec.customFilter.bankCount = 30;
    const auto c = designCreativeFilter (spec, 48000, 1000, 6, 1);
    EXPECT_EQ (c.count, 6 + 22);   // six bells and 22 bank sections
    EXPECT_NEAR (responseDb (c, 1000, 48000), 36.0, 1e-6);

    // Negative counts read as zero, which leaves nothing to design and gives the identity.
    spec.customFilter.layerCount = -2;
    spec.customFilter.bankCount = -1;
    EXPECT_TRUE (isIdentity (designCreativeFilter (spec, 48000, 1000, 6, 1)));
}

// ---- Robustness -------------------------------------------------------------------------

TEST (CreativeDesign, DrawnValuesThatAreNotNumbersReadAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CreativeFilterSpec broken = specFor (60), clean = specFor (60);
    broken.customFilter.layerCount = clean.customFilter.layerCount = 1;
    // Each NaN must act like the value in the same place of the clean spec: no octave offset, the
    // full band gain, no extra dB and an unscaled q.
    broken.customFilter.layers[0] = { 0, nan, nan, nan, nan, 3 };
    clean.customFilter.layers[0] = { 0, 0.0f, 100.0f, 0.0f, 1.0f, 3 };
    broken.customFilter.bankCount = clean.customFilter.bankCount = 1;
    broken.customFilter.bank[0] = { 1, nan, nan, nan };
    clean.customFilter.bank[0] = { 1, 0.0f, 0.0f, 1.0f };
    const auto a = designCreativeFilter (broken, 48000, 1000, 6, 1), b = designCreativeFilter (clean, 48000, 1000, 6, 1);
    ASSERT_TRUE (allFinite (a));
    for (double f : { 100.0, 1000.0, 8000.0 })
        EXPECT_NEAR (responseDb (a, f, 48000), responseDb (b, f, 48000), 1e-12);
}

TEST (CreativeDesign, NonFiniteSettingsGiveAFlatCascade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Each row spoils one of sample rate, frequency, gain and q, in that order; zero and negative
    // sample rates count as unusable too. A NaN let into a recursive filter would stay in its
    // state, so the whole design goes flat.
    for (int model = 0; model <= 36; ++model)
        for (const auto& bad : { std::array<double, 4> { nan, 1000, 6, 1 }, { 48000, nan, 6, 1 }, { 48000, 1000, inf, 1 },
                                 { 48000, 1000, 6, -inf }, { 0, 1000, 6, 1 }, { -48000, 1000, 6, 1 }, { inf, 1000, 6, 1 } })
            EXPECT_TRUE (isIdentity (designCreativeFilter (specFor (model), bad[0], bad[1], bad[2], bad[3]))) << model;
}

// Unlike the four main settings, a broken control does not flatten the design. It falls back on
// its own, so the result must equal the one from untouched controls.
TEST (CreativeDesign, NonFiniteControlsReadAsTheirDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (int model = 0; model <= 36; ++model)
    {
        auto broken = specFor (model);
        broken.slope = nan;
        // Infinity has to read as the default width as well, not as the top of the range.
        broken.width = inf;
        broken.qUp = nan;
        broken.qDown = -inf;
        broken.space = nan;
        broken.feedback = nan;
        broken.mix = inf;
        broken.thickness = nan;
        const auto c = designCreativeFilter (broken, 48000, 1000, 6, 2);
        const auto reference = designCreativeFilter (specFor (model), 48000, 1000, 6, 2);
        ASSERT_TRUE (allFinite (c)) << model;
        EXPECT_LT (maxPoleRadius (c), 1.0) << model;
        for (double f : { 100.0, 1000.0, 5000.0 })
            EXPECT_NEAR (responseDb (c, f, 48000), responseDb (reference, f, 48000), 1e-9) << model;
    }
}

TEST (CreativeDesign, EveryModelIsStableAcrossRandomSettings)
{
    // The fixed seed makes a failing trial repeatable with the same standard library.
    std::mt19937 rng (20240607);
    auto pick = [&rng] (std::initializer_list<double> values)
    {
        std::uniform_int_distribution<size_t> d (0, values.size() - 1);
        return *(values.begin() + d (rng));
    };
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    // Models that always shape the signal: a unity result would mean a rejected design.
    const int alwaysShaping[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 34 };

    for (int trial = 0; trial < 2500; ++trial)
    {
        CreativeFilterSpec spec;
        const int models[] { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                             22, 23, 24, 25, 33, 34, 35 };
        // Goes through the 26 models in turn rather than at random, so each gets at least 96 of
        // the 2500 trials.
        spec.model = models[trial % (int) std::size (models)];
        spec.slope = pick ({ 2.0, 3.5, 6.0, 12.0, 24.0, 50.5, 96.0, 400.0, 2000.0 });
        spec.width = pick ({ 0.0, 10.0, 50.0, 90.0, 100.0 });
        spec.qUp = 100.0 * unit (rng);
        spec.qDown = 100.0 * unit (rng);
        spec.space = pick ({ 0.05, 0.3, 1.0, 4.0 });
        spec.repeats = (int) pick ({ 1, 2, 5, 8, 16 });
        spec.feedback = pick ({ -99.0, -50.0, 0.0, 60.0, 99.0 });
        spec.mix = pick ({ 0.0, 50.0, 100.0 });
        const double fs = pick ({ 44100.0, 48000.0, 96000.0, 192000.0 });
        // Includes 5 Hz and 1 MHz, below and above the usable range, so the frequency limits are
        // tested together with extreme slopes and q values.
        const double f = pick ({ 5.0, 20.0, 200.0, 1000.0, 8000.0, 20000.0, 0.49 * fs, 1.0e6 });
        const double g = pick ({ -36.0, -12.0, -0.5, 0.0, 3.0, 18.0, 36.0 });
        const double q = pick ({ 0.025, 0.3, 0.7071, 2.0, 10.0, 40.0 });

        const auto c = designCreativeFilter (spec, fs, f, g, q);
        ASSERT_GE (c.count, 1);
        ASSERT_LE (c.count, 32);
        ASSERT_TRUE (allFinite (c)) << spec.model;
        EXPECT_LT (maxPoleRadius (c), 1.0) << "model " << spec.model << " fs " << fs << " f " << f << " q " << q;
        // A flat cascade passes the stability checks above, so falling back to one has to be
        // caught separately. Shelves and peaks are not in the list, because a drawn gain of 0 dB
        // may make them flat.
        if (std::find (std::begin (alwaysShaping), std::end (alwaysShaping), spec.model) != std::end (alwaysShaping))
        {
            EXPECT_FALSE (isIdentity (c)) << "model " << spec.model << " fs " << fs << " f " << f << " q " << q
                                          << " slope " << spec.slope << " width " << spec.width;
        }
        for (double probe : { 30.0, 1000.0, 0.45 * fs })
            EXPECT_TRUE (std::isfinite (std::abs (responseAt (c, probe, fs))));
    }
}

TEST (CreativeDesign, BuildersDropWhatDoesNotFit)
{
    // Room for three sections only, fewer than the eight pole pairs of an order 16 filter.
    SectionBuilder b (48000, 3);
    EXPECT_EQ (b.cascade.count, 0);
    appendLowHighPass (b, false, 1000, butterworthPoles (16));   // 8 sections wanted
    EXPECT_EQ (b.cascade.count, 3);
    EXPECT_EQ (b.freeSections(), 0);
    scaleCascadeGain (b, 2.0);   // still works on the first section
    EXPECT_EQ (b.cascade.count, 3);

    SectionBuilder empty (48000, 32);
    EXPECT_TRUE (isIdentity (empty.result()));
    // A cascade with no sections is an empty product, so its response is exactly 1 at any point of
    // the plane.
    EXPECT_EQ (cascadeResponse (empty.cascade, Complex (0.3, 0.2)), Complex (1.0, 0.0));
}

TEST (CreativeDesign, PoleListsOfThePrototypes)
{
    const auto b3 = butterworthPoles (3);
    // A list holds one pole for each conjugate pair, with the real pole of an odd order last.
    // Order 3 therefore has two entries.
    ASSERT_EQ (b3.count, 2);
    EXPECT_NEAR (b3.poles[0].real(), -0.5, 1e-15);
    EXPECT_NEAR (b3.poles[0].imag(), std::sqrt (3.0) / 2, 1e-15);
    EXPECT_EQ (b3.poles[1], Complex (-1.0, 0.0));

    EXPECT_EQ (butterworthPoles (64).count, 32);
    EXPECT_EQ (chebyshevPoles (0, 1.0).count, 0);
    const auto c5 = chebyshevPoles (5, 0.5);
    ASSERT_EQ (c5.count, 3);
    EXPECT_EQ (c5.poles[2].imag(), 0.0);

    // The boost keeps the pole's magnitude and raises its quality.
    auto p = butterworthPoles (4);
    const double before = std::abs (p.poles[0]);
    boostResonance (p, 10.0);
    EXPECT_NEAR (std::abs (p.poles[0]), before, 1e-15);
    // The quality of a pole is its magnitude over twice its negated real part. The first pair of
    // order 4 starts at 1 / (2 * sin(pi / 8)) = 1.307, so a boost of 10 gives 13.07.
    EXPECT_NEAR (std::abs (p.poles[0]) / (-2 * p.poles[0].real()), 10.0 / (2 * std::sin (pi / 8)), 1e-12);
    auto real = butterworthPoles (1);
    // A real pole has no quality to raise, so the boost must leave it untouched.
    boostResonance (real, 10.0);
    EXPECT_EQ (real.poles[0], Complex (-1.0, 0.0));
}

TEST (CreativeDesign, BandDesignUsesTheCreativeDesignerForCreativeShapes)
{
    // A band whose shape is a creative model or its drawn filter gets exactly the creative
    // design, not the flat stand-in; without creative settings there is nothing to design.
    for (int model : { 1, 4, 17, 24, 26, 33, 35, 60 })
    {
        CreativeFilterSpec spec;
        spec.model = model;
        // Creative shapes are numbered from 100, so model 24 is shape 124 and the drawn filter is
        // 160.
        const int shape = model == 60 ? 160 : 100 + model;
        const auto viaBand = designBandFilter (shape, 48000.0, 1200.0, 6.0, 2.0, 3, &spec);
        const auto direct = designCreativeFilter (spec, 48000.0, 1200.0, 6.0, 2.0);
        ASSERT_EQ (viaBand.count, direct.count) << model;
        for (int s = 0; s < (int) direct.count; ++s)
        {
            const auto& a = viaBand.sections[(size_t) s];
            const auto& b = direct.sections[(size_t) s];
            // Exact comparison on purpose: both routes should run the same design on the same
            // inputs, so even a difference in the last bit means the paths have parted.
            EXPECT_EQ (a.b0, b.b0) << model;
            EXPECT_EQ (a.b1, b.b1) << model;
            EXPECT_EQ (a.b2, b.b2) << model;
            EXPECT_EQ (a.a1, b.a1) << model;
            EXPECT_EQ (a.a2, b.a2) << model;
        }
    }
    const auto flat = designBandFilter (101, 48000.0, 1200.0, 6.0, 2.0, 3, nullptr);
    EXPECT_EQ (flat.count, 1);
    EXPECT_EQ (flat.sections[0].b0, 1.0);
    EXPECT_EQ (flat.sections[0].a1, 0.0);
}

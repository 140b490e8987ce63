// The band detector, the gain computer and its envelopes, and the spectral parts' curve
// and speeds: the pieces band control runs for a band's dynamics.

#include "dsp/eq/BandDetector.h"
#include "dsp/eq/BandSpectralParts.h"
#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    double magnitudeAt (const BiquadCoeffs& k, double f, double rate)
    {
        const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * f / rate);
        const auto z2 = z1 * z1;
        return std::abs ((k.b0 + k.b1 * z1 + k.b2 * z2) / (1.0 + k.a1 * z1 + k.a2 * z2));
    }

    // Spectral parts on a wide bell at 1 kHz, sensitive and deep enough to hold a loud
    // tone there well down.
    SpectralPartsSettings heldToneParts (double density)
    {
        SpectralPartsSettings settings;
        settings.on = true;
        settings.shape = BandShape::bell;
        settings.frequency = 1000.0;
        settings.q = 0.5;
        settings.amount = 24.0;
        settings.sensitivity = 100.0;
        settings.density = density;
        return settings;
    }
}

TEST (BandDetector, GainComputerIsLimitedByTheRange)
{
    EXPECT_EQ (dynGainComputer (0.0, -20.0, 0.0), 0.0);
    EXPECT_EQ (dynGainComputer (-60.0, -20.0, 12.0), 0.0);            // well below threshold
    EXPECT_NEAR (dynGainComputer (0.0, -20.0, 12.0), 12.0, 1.0e-9);   // 20 dB over: the whole range
    const double a = dynGainComputer (-18.0, -20.0, 12.0), b = dynGainComputer (-16.0, -20.0, 12.0);
    EXPECT_GT (b, a);                                                 // rises with the level
    EXPECT_NEAR (softKnee (-5.0, 4.0), 0.0, 0.0);
    EXPECT_NEAR (softKnee (5.0, 4.0), 5.0, 0.0);
    EXPECT_NEAR (softKnee (0.0, 4.0), 0.5, 1.0e-12);
}

TEST (BandDetector, GainComputerFollowsItsKneesAtEveryLevel)
{
    // The reduction against the two soft knees composed as designed (the threshold's
    // knee, then the range's), over levels sweeping through both knees and beyond.
    for (const double range : { 0.5, 3.0, 6.0, 12.0, 24.0 })
        for (double level = -80.0; level <= 20.0; level += 0.01)
        {
            const double threshold = -30.0;
            const double over = softKnee (level - threshold - (0.002 * range + 0.03), 4.0 + 0.04667 * range * range);
            const double want = std::clamp (range - softKnee (range - over, std::min (0.25 * range, 1.0)), 0.0, range);
            ASSERT_NEAR (dynGainComputer (level, threshold, range), want, 1.0e-12) << range << " dB range at " << level;
        }
}

TEST (BandDetector, LevelIsTwiceTheMeanSquareInDecibels)
{
    // Noise from 140 dB below full scale to 60 above it, and the window filling at each
    // step: the level against 10·log10 (2 · mean square), floored at -120 dB.
    LevelFollower f;
    resetLevelFollower (f);
    detectorDesign (f, BandShape::bell, fs, 700.0, 0.8);
    constexpr int m = 16;
    std::vector<float> left (m), right (m);
    std::uint32_t seed = 3;
    double worst = 0.0;
    int above = 0;
    for (double scale = 1.0e-7; scale < 2.0e3; scale *= 1.37)
        for (int step = 0; step < 40; ++step)
        {
            for (int i = 0; i < m; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                left[(size_t) i] = (float) (scale * ((double) seed / 4294967296.0 - 0.5));
                right[(size_t) i] = -0.5f * left[(size_t) i];
            }
            const double got = detectLevel (f, left.data(), right.data(), 2, BandPlace::stereo, m, 700.0, fs);
            const double want = std::max (-120.0, 10.0 * std::log10 (2.0 * f.meanSquare + 1.0e-20));
            worst = std::max (worst, std::abs (got - want));
            above += want > -120.0 ? 1 : 0;
        }
    EXPECT_GT (above, 1000);   // most of the sweep lies above the floor
    EXPECT_LT (worst, 1.0e-12);
}

TEST (BandDetector, ReleaseFastTimeFollowsItsBreakpoints)
{
    struct Point { double x, y; };
    for (auto pt : { Point { 111.3, 10.1 }, Point { 146.0, 24.5 }, Point { 239.1, 61.1 }, Point { 362.9, 109.9 }, Point { 538.7, 238.5 } })
        EXPECT_NEAR (releaseFastTime (pt.x), pt.y, 1.0e-9) << pt.x;
    EXPECT_NEAR (releaseFastTime (55.65), 5.05, 1.0e-9);                // proportional below
    EXPECT_NEAR (releaseFastTime (1077.4), 477.0, 1.0e-9);              // and above
    EXPECT_NEAR (releaseFastTime (std::sqrt (146.0 * 239.1)), std::sqrt (24.5 * 61.1), 1.0e-9);   // log-log midpoint
}

TEST (BandDetector, DualReleaseAttacksTogetherAndReleasesInTwoStages)
{
    double fast = 0.0, slow = 0.0;
    dualRelease (fast, slow, 10.0, 10.0, 100.0, 0.01);   // one attack time
    EXPECT_NEAR (slow, 10.0 * (1.0 - std::exp (-1.0)), 1.0e-9);
    EXPECT_EQ (fast, slow);

    fast = slow = 10.0;
    dualRelease (fast, slow, 0.0, 10.0, 111.3, 0.0101);   // the fast stage's own time: 10.1 ms
    EXPECT_NEAR (fast, 10.0 * std::exp (-1.0), 1.0e-9);
    EXPECT_LT (slow, 10.0);
    EXPECT_GT (slow, fast);
}

TEST (BandDetector, SpectralCurveAndSpeeds)
{
    EXPECT_EQ (specCurve (10.0, 0.0), 0.0);
    EXPECT_EQ (specCurve (-4.0, 6.0), 0.0);
    EXPECT_NEAR (specCurve (6.0, 6.0), 6.0, 1.0e-12);
    EXPECT_NEAR (specCurve (3.0, 6.0), 6.0 * 0.5 * 1.5, 1.0e-12);
    EXPECT_NEAR (specAttackMs (0.0), 50.0, 1.0e-12);
    EXPECT_NEAR (specAttackMs (1.0), 0.5, 1.0e-12);
    EXPECT_NEAR (specReleaseMs (1.0), 30.0, 1.0e-9);
    EXPECT_NEAR (specSensOffset (50.0), 4.0, 1.0e-12);
}

TEST (BandDetector, DetectorDesignsListenWhereTheBandActs)
{
    LevelFollower f;
    detectorDesign (f, BandShape::bell, fs, 1000.0, 2.0);
    EXPECT_NEAR (magnitudeAt (f.detector, 1000.0, fs), 1.0, 1.0e-9);   // unit peak band pass
    EXPECT_LT (magnitudeAt (f.detector, 100.0, fs), 0.1);
    EXPECT_FALSE (f.freeMode);

    detectorDesign (f, BandShape::lowShelf, fs, 200.0, 1.0);   // a low shelf listens below it
    EXPECT_NEAR (magnitudeAt (f.detector, 10.0, fs), 1.0, 2.0e-3);
    EXPECT_LT (magnitudeAt (f.detector, 5000.0, fs), 0.01);

    detectorDesign (f, BandShape::tiltShelf, fs, 1000.0, 1.0); // tilts listen to everything
    EXPECT_NEAR (magnitudeAt (f.detector, 17.0, fs), 1.0, 1.0e-12);

    // Frequencies near or past Nyquist are held below 0.45 of the rate.
    detectorDesign (f, BandShape::bell, fs, 30000.0, 2.0);
    EXPECT_NEAR (magnitudeAt (f.detector, 0.45 * fs, fs), 1.0, 1.0e-9);

    detectorDesignFree (f, fs, 500.0, 4000.0);
    EXPECT_TRUE (f.freeMode);
    EXPECT_EQ (f.shape, -2);
    EXPECT_NEAR (magnitudeAt (f.detector, 500.0, fs), std::sqrt (0.5), 1.0e-6);
    EXPECT_NEAR (magnitudeAt (f.second, 4000.0, fs), std::sqrt (0.5), 1.0e-6);

    resetLevelFollower (f);
    EXPECT_EQ (f.levelDb, -120.0);
    EXPECT_EQ (f.meanSquare, 0.0);
}

TEST (BandDetector, FusedDetectionMatchesTheOneSampleFormWithinRounding)
{
    // Every placement and both detector kinds, over 300 sub-blocks of 16 samples of
    // stereo noise whose level steps by 40 dB halfway: the mean square, the level and
    // every filter state of the fused path (where the CPU has it) against the one-sample
    // form's own operations.
    struct Case
    {
        int place;
        int channels;
        bool free;
    };
    const Case cases[] { { BandPlace::stereo, 2, false }, { BandPlace::stereo, 2, true }, { BandPlace::left, 2, false },
                         { BandPlace::right, 2, false },  { BandPlace::mid, 2, false },   { BandPlace::side, 2, true },
                         { BandPlace::stereo, 1, false }, { BandPlace::stereo, 1, true } };
    constexpr int m = 16, subBlocks = 300;
    std::vector<float> left (m * subBlocks), right (m * subBlocks);
    std::uint32_t seed = 12345;
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return (float) ((double) seed / 4294967296.0 - 0.5);
    };
    for (size_t i = 0; i < left.size(); ++i)
    {
        const float scale = i < left.size() / 2 ? 0.005f : 0.5f;
        left[i] = scale * next();
        right[i] = 0.3f * scale * next();
    }

    for (const auto& c : cases)
    {
        LevelFollower fused, plain;
        plain.plainArithmetic = true;
        for (auto* f : { &fused, &plain })
        {
            resetLevelFollower (*f);
            if (c.free)
                detectorDesignFree (*f, fs, 300.0, 3000.0);
            else
                detectorDesign (*f, BandShape::bell, fs, 1000.0, 2.0);
        }
        EXPECT_TRUE (plain.plainArithmetic);   // kept through a reset
        double worstLevel = 0.0, worstShare = 0.0;
        for (int s = 0; s < subBlocks; ++s)
        {
            const float* a = left.data() + s * m;
            const float* b = right.data() + s * m;
            const double lf = detectLevel (fused, a, b, c.channels, c.place, m, 1000.0, fs);
            const double lp = detectLevel (plain, a, b, c.channels, c.place, m, 1000.0, fs);
            worstLevel = std::max (worstLevel, std::abs (lf - lp));
            worstShare = std::max (worstShare, std::abs (fused.meanSquare - plain.meanSquare) / plain.meanSquare);
        }
        const std::string name
            = "place " + std::to_string (c.place) + ", " + std::to_string (c.channels) + " channels" + (c.free ? ", free" : "");
        EXPECT_GT (plain.meanSquare, 1.0e-6) << name;   // the loud half reached it
        EXPECT_LT (worstShare, 1.0e-12) << name;
        EXPECT_LT (worstLevel, 1.0e-10) << name;
        for (size_t k = 0; k < 2; ++k)
        {
            EXPECT_NEAR (fused.detectorStates[k].y1, plain.detectorStates[k].y1, 1.0e-12) << name;
            EXPECT_NEAR (fused.detectorStates[k].y2, plain.detectorStates[k].y2, 1.0e-12) << name;
            EXPECT_EQ (fused.detectorStates[k].x1, plain.detectorStates[k].x1) << name;
            EXPECT_NEAR (fused.secondStates[k].y1, plain.secondStates[k].y1, 1.0e-12) << name;
        }
    }
}

TEST (BandDetector, InlineRoundingIsTheLibrarysForEveryInput)
{
    // Halves either way and just beside them, zeros of both signs, the edge of the
    // doubles that are all whole, and what is not a number or not finite.
    std::vector<double> inputs { 0.0,
                                 -0.0,
                                 0.3,
                                 -0.3,
                                 1.0e-300,
                                 -1.0e-300,
                                 4503599627370495.5,
                                 -4503599627370495.5,
                                 4503599627370496.0,
                                 -4503599627370497.0,
                                 1.0e300,
                                 -1.0e300,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN() };
    for (double half = 0.5; half < 1.0e7; half = half * 3.0 + 1.0)
        for (double h : { half, -half })
            for (double x : { h, std::nextafter (h, 0.0), std::nextafter (h, 2.0 * h) })
                inputs.push_back (x);
    uint32_t seed = 11u;
    for (int k = 0; k < 20000; ++k)
    {
        seed = seed * 1664525u + 1013904223u;
        inputs.push_back (((double) seed / 4294967296.0 - 0.5) * 2400.0);   // gains in hundredths of a dB
    }
    for (double x : inputs)
    {
        const double want = std::round (x), got = roundHalfAway (x);
        if (std::isnan (want))
        {
            EXPECT_TRUE (std::isnan (got));
            continue;
        }
        EXPECT_EQ (want, got) << x;
        EXPECT_EQ (std::signbit (want), std::signbit (got)) << x;
    }
}

TEST (BandDetector, DetectionAndGainStepsWorkedOutAheadAreTheSubBlocksOwnBitForBit)
{
    // The chunk's sub-blocks detected and their gains stepped at once and taken up one by
    // one against detectLevel and bandDynamicsStep sub-block by sub-block: every level,
    // gain, mean square, envelope and filter state the same bit for bit, through a
    // run-away input that restarts the detector, a last sub-block shorter than the rest,
    // and more sub-blocks than one run of them holds (worked out again).
    struct Case
    {
        int place;
        int channels;
        bool autoThreshold;
    };
    const Case cases[] { { BandPlace::stereo, 2, false }, { BandPlace::stereo, 2, true }, { BandPlace::left, 2, false },
                         { BandPlace::right, 2, true },   { BandPlace::mid, 2, false },   { BandPlace::side, 2, true },
                         { BandPlace::stereo, 1, false } };
    constexpr int m = 16;
    constexpr int total = m * (DetectionAhead::most + 9) + 7;
    std::vector<float> left ((size_t) total), right ((size_t) total);
    std::uint32_t seed = 99;
    for (int i = 0; i < total; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[(size_t) i] = (float) ((double) seed / 4294967296.0 - 0.5);
        right[(size_t) i] = 0.7f * left[(size_t) i] + (i % 3 == 0 ? 0.2f : -0.1f);
    }
    left[(size_t) (m * 5 + 3)] = std::numeric_limits<float>::infinity();   // the detector runs away here

    for (const auto& c : cases)
    {
        const std::string name = "place " + std::to_string (c.place) + ", " + std::to_string (c.channels) + " channels";
        LevelFollower each, ahead;
        DetectionAhead steps;
        for (auto* f : { &each, &ahead })
        {
            resetLevelFollower (*f);
            detectorDesign (*f, BandShape::bell, fs, 1500.0, 1.4);
        }
        const float* b = c.channels > 1 ? right.data() : left.data();
        BandDynamicsSettings settings;
        settings.rangeDb = -9.0;
        settings.attackMs = 2.0;
        settings.releaseMs = 300.0;
        settings.autoThreshold = c.autoThreshold;
        settings.thresholdDb = -40.0;
        int restarts = 0;
        double lowest = 0.0;
        for (int start = 0; start < total; start += m)
        {
            const int length = std::min (m, total - start);
            const double want = detectLevel (each, left.data() + start, b + start, c.channels, c.place, length, 1500.0, fs);
            const double wantGain = bandDynamicsStep (each, want, settings, length / fs);
            double got = 0.0, gotGain = 0.0;
            if (! takeDetectionStep (ahead, steps, start, length, got, &gotGain))
            {
                ++restarts;
                detectLevelsAhead (ahead, steps, left.data() + start, b + start, c.channels, c.place, start, total - start, m,
                                   1500.0, fs);
                stepDynamicsAhead (ahead, steps, settings, fs);
                ASSERT_TRUE (takeDetectionStep (ahead, steps, start, length, got, &gotGain)) << name << " at " << start;
            }
            ASSERT_EQ (want, got) << name << " at " << start;
            ASSERT_EQ (wantGain, gotGain) << name << " at " << start;
            ASSERT_EQ (each.fast, ahead.fast) << name << " at " << start;
            ASSERT_EQ (each.slow, ahead.slow) << name << " at " << start;
            ASSERT_EQ (each.programLevel, ahead.programLevel) << name << " at " << start;
            lowest = std::min (lowest, wantGain);
            ASSERT_EQ (each.meanSquare, ahead.meanSquare) << name << " at " << start;
            ASSERT_EQ (each.levelDb, ahead.levelDb) << name << " at " << start;
            for (size_t k = 0; k < 2; ++k)
            {
                ASSERT_EQ (each.detectorStates[k].y1, ahead.detectorStates[k].y1) << name << " at " << start;
                ASSERT_EQ (each.detectorStates[k].y2, ahead.detectorStates[k].y2) << name << " at " << start;
                ASSERT_EQ (each.detectorStates[k].x1, ahead.detectorStates[k].x1) << name << " at " << start;
            }
        }
        EXPECT_EQ (restarts, 2) << name;
        EXPECT_LT (lowest, -0.2) << name;               // the gain moved
        EXPECT_GT (ahead.meanSquare, 1.0e-4) << name;   // it went on after the run-away
    }

    // A step asked for out of its order is not taken, and what was worked out is forgotten.
    LevelFollower f;
    resetLevelFollower (f);
    detectorDesign (f, BandShape::bell, fs, 1500.0, 1.4);
    DetectionAhead steps;
    detectLevelsAhead (f, steps, left.data(), right.data(), 2, BandPlace::stereo, 32, 4 * m, m, 1500.0, fs);
    EXPECT_EQ (steps.count, 4);
    EXPECT_EQ (f.meanSquare, 0.0);   // the follower itself has not moved
    double level = 0.0;
    double gain = 0.0;
    EXPECT_FALSE (takeDetectionStep (f, steps, 32, m, level, &gain));   // no gain steps worked out
    detectLevelsAhead (f, steps, left.data(), right.data(), 2, BandPlace::stereo, 32, 4 * m, m, 1500.0, fs);
    EXPECT_FALSE (takeDetectionStep (f, steps, 48, m, level));
    EXPECT_FALSE (takeDetectionStep (f, steps, 32, m, level));
    EXPECT_EQ (f.meanSquare, 0.0);
}

TEST (BandSpectralParts, ACrossfadeHandsTheBellsMemoriesToTheOldFilterAndStartsTheNewOnesFromRest)
{
    // The old filter plays out what its bells hold; the new filter hears a new input (a
    // band moved to another channel, another shape's output), so its bells start from rest
    // as its sections do. Left with the old memories, a resonant bell rang the loud past
    // out on a near-silent input.
    BandSpectralParts parts;
    parts.specParts = 1;
    parts.specPartFreq[0] = 1000.0f;
    parts.specPartQ = 8.0f;
    {
        // A cut of 12 dB at 1 kHz, Q 8.
        const double w = 2.0 * 3.14159265358979323846 * 1000.0 / fs, alpha = std::sin (w) / (2.0 * 8.0);
        const double a = std::pow (10.0, -12.0 / 40.0), a0 = 1.0 + alpha / a;
        parts.specPartBells[0] = { (1.0 + alpha * a) / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha * a) / a0,
                                   -2.0 * std::cos (w) / a0, (1.0 - alpha / a) / a0 };
    }
    std::vector<double> loud (4800);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = std::sin (2.0 * 3.14159265358979323846 * 1000.0 * (double) i / fs);
    for (int c = 0; c < 2; ++c)
        parts.runBells (c, loud.data(), (int) loud.size());

    parts.handBellStatesToOld();
    std::vector<double> fresh (480, 0.0), old (480, 0.0);
    parts.runBells (0, fresh.data(), (int) fresh.size());
    parts.runOldBells (0, old.data(), (int) old.size());
    const auto peak = [] (const std::vector<double>& v)
    {
        double p = 0.0;
        for (double x : v)
            p = std::max (p, std::abs (x));
        return p;
    };
    EXPECT_EQ (peak (fresh), 0.0);
    EXPECT_GT (peak (old), 0.01);   // the old filter's ring, carried on
}

TEST (BandSpectralParts, ANewPartCountKeepsTheCutThePartsHeldWithoutRinging)
{
    // A tone standing out of a wide bell's range is held down by the part over it; the
    // part count changes (two to eight). Started from rest, the new parts let go of the
    // whole reduction in one sub-block and the tone passed at once; switched in at once at
    // the cuts carried over, the new bells, from rest, rang the tone out above its held
    // level. The reduction stays near what it held, the output near its levels around the change.
    constexpr int m = 16;
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    struct Case
    {
        double from, to;   // densities
    };
    for (const Case c : { Case { 50.0, 67.0 }, Case { 50.0, 0.0 }, Case { 0.0, 100.0 }, Case { 100.0, 33.0 } })
    {
        SCOPED_TRACE ("density " + std::to_string (c.from) + " to " + std::to_string (c.to));
        BandSpectralParts parts;
        SpectralPartsSettings settings = heldToneParts (c.from);
        std::vector<float> x (m);
        long n = 0;
        double outPeak = 0.0;
        auto step = [&]
        {
            for (auto& v : x)
                v = (float) (0.5 * std::sin (twoPi * 1000.0 * (double) n++ / fs));
            const double deepest = runSpectralParts (parts, settings, x.data(), x.data(), 2, 2, m, fs).deepest;
            for (int ch = 0; ch < 2; ++ch)
            {
                double y[m];
                std::copy (x.begin(), x.end(), y);
                parts.runBells (ch, y, m);
                for (double v : y)
                    outPeak = std::max (outPeak, std::abs (v));
            }
            return deepest;
        };
        double held = 0.0;
        for (int i = 0; i < (int) fs / m; ++i)
        {
            if (i == (int) (0.99 * fs) / m)
                outPeak = 0.0;   // the output's peak over the last 10 ms held
            held = step();
        }
        ASSERT_LT (held, -6.0) << "the fixture holds the tone down";
        const double heldPeak = outPeak;
        outPeak = 0.0;
        settings.density = c.to;
        double shallowest = held;
        for (int i = 0; i < (int) (0.01 * fs) / m; ++i)
            shallowest = std::max (shallowest, step());
        EXPECT_LT (shallowest - held, 3.0) << "held " << held << " dB, then " << shallowest << " dB within 10 ms";
        for (int i = 0; i < (int) (0.02 * fs) / m; ++i)
            step();
        const double changePeak = outPeak;
        for (int i = 0; i < (int) fs / m; ++i)
        {
            if (i == (int) (0.99 * fs) / m)
                outPeak = 0.0;
            step();
        }
        // Another layout may cut the tone to another depth: the output between stays near
        // the larger of the two.
        EXPECT_LT (20.0 * std::log10 (changePeak / std::max (heldPeak, outPeak)), 3.0)
            << "output held at " << heldPeak << ", " << changePeak << " within 30 ms of the change, then " << outPeak;
    }
}

TEST (BandSpectralParts, TheOldFilterKeepsItsBellsWhenThePartsAreLaidOutAnewDuringItsFade)
{
    // A band crossfades from its old filter, whose bells hold a tone down; while it fades
    // out the parts are laid out anew (another count, or the band moved). The old path
    // keeps cutting the tone as it did: left without bells it gave the whole cut up in one
    // sub-block, under the fade's weight.
    constexpr int m = 16;
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    struct Case
    {
        const char* name;
        double density, frequency;   // the settings the parts are laid out anew with
    };
    for (const Case c : { Case { "new part count", 67.0, 1000.0 }, Case { "band moved", 50.0, 1300.0 } })
    {
        SCOPED_TRACE (c.name);
        BandSpectralParts parts;
        SpectralPartsSettings settings = heldToneParts (50.0);
        std::vector<float> x (m);
        long n = 0;
        double oldPeak = 0.0;
        auto step = [&] (bool fading)
        {
            for (auto& v : x)
                v = (float) (0.5 * std::sin (twoPi * 1000.0 * (double) n++ / fs));
            const double deepest = runSpectralParts (parts, settings, x.data(), x.data(), 2, 2, m, fs).deepest;
            for (int ch = 0; ch < 2; ++ch)
            {
                double now[m], old[m];
                std::copy (x.begin(), x.end(), now);
                std::copy (x.begin(), x.end(), old);
                parts.runBells (ch, now, m);
                if (fading)
                {
                    parts.runOldBells (ch, old, m);
                    for (double v : old)
                        oldPeak = std::max (oldPeak, std::abs (v));
                }
            }
            return deepest;
        };
        double held = 0.0;
        for (int i = 0; i < (int) fs / m; ++i)
            held = step (false);
        ASSERT_LT (held, -12.0) << "the fixture holds the tone down";

        parts.handBellStatesToOld();   // the crossfade from the old filter starts
        for (int i = 0; i < (int) (0.01 * fs) / m; ++i)
            step (true);
        const double heldPeak = oldPeak;
        ASSERT_LT (20.0 * std::log10 (heldPeak / 0.5), -12.0) << "the old filter's bells hold the tone down";

        oldPeak = 0.0;
        settings.density = c.density;
        settings.frequency = c.frequency;
        for (int i = 0; i < (int) (0.02 * fs) / m; ++i)
            step (true);
        EXPECT_LT (20.0 * std::log10 (oldPeak / heldPeak), 1.0)
            << "the old path held the tone at " << heldPeak << ", then " << oldPeak << " after the new layout";
    }
}

TEST (BandSpectralParts, ALayoutThatLeapsAtTheSameCountFadesOverWithoutABurst)
{
    // A loud tone held down by the parts of a wide bell; the band's Q leaps (as a fast
    // glide through its low values moves it by a good part of an octave within one
    // sub-block), so the parts, at the same count, are laid out anew far from where they
    // stood. Moved at once on their memories, the bells rang out the tone they held as a
    // burst over the whole spectrum. What the bells give away from the tone (its fourth
    // difference, which holds a 1 kHz tone some 70 dB down) stays near its level on
    // either side of the leap (it stood 60 to 73 dB above it).
    constexpr int m = 16;
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    struct Case
    {
        double fromQ, toQ;
    };
    for (const Case c : { Case { 0.5, 0.9 }, Case { 0.9, 0.5 }, Case { 0.4, 2.0 } })
    {
        SCOPED_TRACE ("Q " + std::to_string (c.fromQ) + " to " + std::to_string (c.toQ));
        BandSpectralParts parts;
        SpectralPartsSettings settings = heldToneParts (33.0);
        settings.q = c.fromQ;
        std::vector<float> x (m);
        long n = 0;
        double history[2][4] {};
        double awayPeak = 0.0;
        auto step = [&]
        {
            for (auto& v : x)
                v = (float) (4.0 * std::sin (twoPi * 1000.0 * (double) n++ / fs));
            const double deepest = runSpectralParts (parts, settings, x.data(), x.data(), 2, 2, m, fs).deepest;
            for (int ch = 0; ch < 2; ++ch)
            {
                double y[m];
                std::copy (x.begin(), x.end(), y);
                parts.runBells (ch, y, m);
                auto& h = history[ch];
                for (double v : y)
                {
                    const double away = v - 4.0 * h[0] + 6.0 * h[1] - 4.0 * h[2] + h[3];
                    h[3] = h[2];
                    h[2] = h[1];
                    h[1] = h[0];
                    h[0] = v;
                    awayPeak = std::max (awayPeak, std::abs (away));
                }
            }
            return deepest;
        };
        auto heldAway = [&]
        {
            for (int i = 0; i < (int) fs / m; ++i)
            {
                if (i == (int) (0.95 * fs) / m)
                    awayPeak = 0.0;   // over the last 50 ms held
                step();
            }
            return awayPeak;
        };
        const double before = heldAway();
        ASSERT_LT (step(), -6.0) << "the fixture holds the tone down";
        const float firstBefore = parts.specPartFreq[0];
        awayPeak = 0.0;
        settings.q = c.toQ;
        for (int i = 0; i < (int) (0.05 * fs) / m; ++i)
            step();
        ASSERT_GT (std::abs (std::log2 (parts.specPartFreq[0] / firstBefore)), 0.3) << "the layout leaps";
        const double change = awayPeak;
        const double after = heldAway();
        EXPECT_LT (20.0 * std::log10 (change / std::max (before, after)), 6.0)
            << "away from the tone: " << before << " held, " << change << " within 50 ms of the leap, then " << after;
    }
}

TEST (BandSpectralParts, ALeapDownToTheBottomOfTheRangeDoesNotRingOverTheSignal)
{
    // A band's frequency and Q jump in one sub-block from a wide bell high up to a narrow
    // one at the bottom of the range; its parts leap at the same count, noise playing. The
    // memories the old bells held are nothing like what slow, narrow bells hold: kept, they
    // rang at the new parts' frequencies, near the signal's own level and for most of a
    // second, though every bell cut by about a dB.
    constexpr int m = 16;
    struct Case
    {
        double fromFrequency, fromQ, toFrequency, toQ;
    };
    for (const Case c : { Case { 6525.0, 0.033, 16.1, 31.6 }, Case { 4000.0, 0.3, 25.0, 12.0 }, Case { 1000.0, 0.5, 180.0, 8.0 },
                          Case { 700.0, 2.0, 16.0, 31.6 }, Case { 20.0, 0.5, 2000.0, 0.5 } })
    {
        SCOPED_TRACE (std::to_string (c.fromFrequency) + " Hz to " + std::to_string (c.toFrequency) + " Hz");
        BandSpectralParts parts;
        SpectralPartsSettings settings;
        settings.on = true;
        settings.shape = BandShape::bell;
        settings.frequency = c.fromFrequency;
        settings.q = c.fromQ;
        settings.density = 20.0;
        settings.amount = 12.0;
        std::uint32_t seed = 7;
        std::vector<float> x (m);
        auto step = [&]
        {
            for (auto& v : x)
            {
                seed = seed * 1664525u + 1013904223u;
                v = 0.25f * (2.0f * (float) (seed >> 8) / 16777216.0f - 1.0f);
            }
            runSpectralParts (parts, settings, x.data(), x.data(), 1, 0, m, fs);
            double y[m];
            std::copy (x.begin(), x.end(), y);
            parts.runBells (0, y, m);
            double peak = 0.0;
            for (double v : y)
                peak = std::max (peak, std::abs (v));
            return peak;
        };
        auto held = [&] (double seconds)
        {
            double peak = 0.0;
            for (int i = 0; i < (int) (seconds * fs) / m; ++i)
                peak = std::max (peak, step());
            return peak;
        };
        held (1.0);
        const double before = held (0.5);
        settings.frequency = c.toFrequency;
        settings.q = c.toQ;
        const double change = held (0.5);
        held (1.0);
        const double after = held (0.5);
        EXPECT_LT (20.0 * std::log10 (change / std::max (before, after)), 3.0)
            << before << " held before, " << change << " within half a second of the leap, then " << after;
    }
}

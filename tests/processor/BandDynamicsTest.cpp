// Band dynamics and spectral parts: the gain computer and its envelopes, the detector
// designs, and whole renders where a loud band is turned down (or up) by its range.

#include "RenderHelpers.h"

#include "processor/BandDynamics.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;

    double magnitudeAt (const BiquadCoeffs& c, double f, double rate)
    {
        BiquadCascade cascade;
        cascade.count = 1;
        cascade.sections[0] = c;
        return std::abs (cascadeAt (cascade, f, rate));
    }
}

TEST (BandDynamics, GainComputerIsLimitedByTheRange)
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

TEST (BandDynamics, ReleaseFastTimeFollowsItsBreakpoints)
{
    struct Point { double x, y; };
    for (auto pt : { Point { 111.3, 10.1 }, Point { 146.0, 24.5 }, Point { 239.1, 61.1 }, Point { 362.9, 109.9 }, Point { 538.7, 238.5 } })
        EXPECT_NEAR (releaseFastTime (pt.x), pt.y, 1.0e-9) << pt.x;
    EXPECT_NEAR (releaseFastTime (55.65), 5.05, 1.0e-9);                // proportional below
    EXPECT_NEAR (releaseFastTime (1077.4), 477.0, 1.0e-9);              // and above
    EXPECT_NEAR (releaseFastTime (std::sqrt (146.0 * 239.1)), std::sqrt (24.5 * 61.1), 1.0e-9);   // log-log midpoint
}

TEST (BandDynamics, DualReleaseAttacksTogetherAndReleasesInTwoStages)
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

TEST (BandDynamics, SpectralCurveAndSpeeds)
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

TEST (BandDynamics, DetectorDesignsListenWhereTheBandActs)
{
    LevelFollower f;
    detectorDesign (f, 0, fs, 1000.0, 2.0);
    EXPECT_NEAR (magnitudeAt (f.detector, 1000.0, fs), 1.0, 1.0e-9);   // unit peak band pass
    EXPECT_LT (magnitudeAt (f.detector, 100.0, fs), 0.1);
    EXPECT_FALSE (f.freeMode);

    detectorDesign (f, 1, fs, 200.0, 1.0);   // a low shelf listens below it
    EXPECT_NEAR (magnitudeAt (f.detector, 10.0, fs), 1.0, 2.0e-3);
    EXPECT_LT (magnitudeAt (f.detector, 5000.0, fs), 0.01);

    detectorDesign (f, 7, fs, 1000.0, 1.0);  // tilts listen to everything
    EXPECT_NEAR (magnitudeAt (f.detector, 17.0, fs), 1.0, 1.0e-12);

    // Frequencies near or past Nyquist are held below 0.45 of the rate.
    detectorDesign (f, 0, fs, 30000.0, 2.0);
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

TEST (BandDynamics, GainApproachesItsRangeOnALoudBand)
{
    for (float range : { -12.0f, 12.0f })
    {
        auto p = makeProcessor (fs, 512);
        addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "dyn", 1.0f);
        setBand (*p, 0, "dyn_range", range);
        setBand (*p, 0, "dyn_thr", -26.0f);   // the 0.5 sine sits 20 dB over
        p->prepareToPlay (fs, 512);

        const auto y = process (*p, sine (2, 48000, 1000.0, fs, 0.5f), 512);
        const float gain = p->analysis.bands[0].dynGainDb.load();
        EXPECT_NEAR (gain, range, 0.1f) << "range " << range;
        EXPECT_NEAR (p->modulation.matrix.modSources[0][modsource::dynamics], 1.0f, 0.01f);
        EXPECT_GT (p->modulation.matrix.modSources[0][modsource::sideChain], 0.85f);   // -6 dBFS on the SIDE CHAIN scale

        // The output at the band's centre is the input moved by the dynamic gain.
        const float outPeak = peak (y[0], 40000, 48000);
        EXPECT_NEAR (db (outPeak / 0.5), range, 0.3) << "range " << range;
    }
}

TEST (BandDynamics, QuietSignalLeavesTheBandAlone)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 3.0f, 1.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "dyn_thr", -10.0f);
    p->prepareToPlay (fs, 512);
    process (*p, sine (2, 24000, 1000.0, fs, 0.01f), 512);
    EXPECT_NEAR (p->analysis.bands[0].dynGainDb.load(), 0.0f, 0.01f);

    // Switching dynamics off returns the gain to 0 and the DYNAMICS source with it.
    setBand (*p, 0, "dyn_thr", -60.0f);
    process (*p, sine (2, 24000, 1000.0, fs, 0.5f), 512);
    EXPECT_LT (p->analysis.bands[0].dynGainDb.load(), -1.0f);
    setBand (*p, 0, "dyn", 0.0f);
    process (*p, sine (2, 512, 1000.0, fs, 0.5f), 512);
    EXPECT_EQ (p->analysis.bands[0].dynGainDb.load(), 0.0f);
    EXPECT_EQ (p->modulation.matrix.modSources[0][modsource::dynamics], 0.0f);
}

TEST (BandDynamics, SpectralPartCountFollowsDensity)
{
    struct Case { float density; int parts; };
    for (auto c : { Case { 0.0f, 2 }, Case { 50.0f, 5 }, Case { 100.0f, 8 } })
    {
        auto p = makeProcessor (fs, 512);
        addBand (*p, 0, 0, 1000.0f, 3.0f, 0.5f);
        setBand (*p, 0, "spec", 1.0f);
        setBand (*p, 0, "spec_den", c.density);
        p->prepareToPlay (fs, 512);
        process (*p, noise (2, 4800), 512);
        EXPECT_EQ (p->bandStage.records[0].dynamics.spectral.specParts, c.parts) << c.density;
        EXPECT_EQ (p->analysis.bands[0].specCount.load(), c.parts);
    }
}

TEST (BandDynamics, SpectralPartsStayBelowNyquist)
{
    // A narrow band set above Nyquist at 44.1 kHz would place its parts there without the clamp.
    auto p = makeProcessor (44100.0, 512);
    addBand (*p, 0, 0, 30000.0f, 6.0f, 10.0f);
    setBand (*p, 0, "spec", 1.0f);
    setBand (*p, 0, "spec_den", 100.0f);
    p->prepareToPlay (44100.0, 512);
    const auto y = process (*p, noise (2, 44100, 4, 0.5f), 512);

    const auto& s = p->bandStage.records[0].dynamics.spectral;
    ASSERT_GT (s.specParts, 0);
    for (int i = 0; i < s.specParts; ++i)
    {
        EXPECT_LT (s.specPartFreq[(size_t) i], 0.45f * 44100.0f) << "part " << i;
        EXPECT_GE (s.specPartFreq[(size_t) i], 10.0f);
        EXPECT_GE (s.specPartQ, 0.3f);
    }
    for (float v : y[0])
        ASSERT_TRUE (std::isfinite (v));
}

TEST (BandDynamics, SpectralPartsTameAStandingResonance)
{
    // A strong tone inside a wide band stands out of its spectral balance and is cut.
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 3.0f, 0.3f);
    setBand (*p, 0, "spec", 1.0f);
    setBand (*p, 0, "spec_amt", 12.0f);
    p->prepareToPlay (fs, 512);

    auto x = noise (2, 96000, 8, 0.02f);
    const auto tone = sine (2, 96000, 1000.0, fs, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < x[0].size(); ++i)
            x[(size_t) c][i] += tone[(size_t) c][i];
    process (*p, x, 512);

    const auto& s = p->bandStage.records[0].dynamics.spectral;
    float deepest = 0.0f;
    for (int i = 0; i < s.specParts; ++i)
        deepest = std::min (deepest, s.specPartReduction[(size_t) i]);
    EXPECT_LT (deepest, -3.0f);
    EXPECT_GT (p->modulation.matrix.modSources[0][modsource::spectral], 0.25f);
}

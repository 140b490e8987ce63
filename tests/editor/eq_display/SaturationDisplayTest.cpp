// The saturation measurement on fake rings (what is not a linear copy of the input, its
// peaks, fast settling after a change, the feed and its fade) and the overlay drawn from
// it (the level lookup, the marks and their strength).

#include "DisplayTestSupport.h"

#include <cmath>
#include <functional>
#include <random>

using namespace displaytest;

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    // A display at 48 kHz with one saturating band, which is what makes the saturation feed run,
    // and a way to write made-up signals straight into the analysis rings. No audio is processed:
    // each test decides what the input and the saturation output are.
    struct SatRig : Rig
    {
        SatRig() : Rig (48000.0)
        {
            display->setAnalyzerSpeed (1);   // N 16384 at 48 kHz
            addBand (*processor, 0, 0, 1000.0f, 0.0f, 1.0f);
            setBand (*processor, 0, "sat_on", 1.0f);
        }

        SaturationMeasure& s() { return display->saturation(); }

        /** Writes n samples of input and output (from the input) into both channels' rings. */
        void push (int n, std::function<float (long long)> input, std::function<float (float)> output)
        {
            // Rings 0 and 1 take the input of the two channels, rings 2 and 3 the output. Both
            // channels get the same samples.
            auto& rings = processor->analysis.satRings;
            std::vector<float> in ((size_t) n), out ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                // The sample count runs on from call to call, so a sine has no phase jump where
                // two blocks meet; a jump would spread energy over many bins.
                in[(size_t) i] = input (sample++);
                out[(size_t) i] = output (in[(size_t) i]);
            }
            for (int c = 0; c < 2; ++c)
            {
                ringPush (rings[(size_t) c], in.data(), n);
                ringPush (rings[(size_t) c + 2], out.data(), n);
            }
        }

        void measure (int updates, std::function<float (long long)> input, std::function<float (float)> output)
        {
            // More than one whole frame of 16384 samples, so the first update already finds a full
            // frame.
            push (20000, input, output);
            for (int i = 0; i < updates; ++i)
            {
                // 1600 samples are 33.3 ms, in step with the 0.033 s each update is told.
                push (1600, input, output);
                // The feed call stands left of the ||, so it runs in each round, whatever
                // satFeedActive says, and comes before the display update.
                ASSERT_TRUE (s().updateSaturationFeed (0.033f) || display->analyser().satFeedActive);
                s().updateSaturationDisplay (0.033f);
            }
        }

        long long sample = 0;
    };

    std::function<float (long long)> sine (double hz, float amplitude)
    {
        // Captured by value, because the returned function outlives the arguments. The phase is
        // computed in double so that it stays exact at high sample counts.
        return [=] (long long i) { return amplitude * (float) std::sin (twoPi * hz * (double) i / 48000.0); };
    }
}

TEST (SaturationMeasure, ALinearFilterOfTheInputAddsNothing)
{
    SatRig rig;
    std::mt19937 rng (3u);
    std::normal_distribution<float> nd (0.0f, 0.2f);
    float state = 0.0f;
    // The output is a one-pole low pass of the noise, scaled by 0.3: different from the input, yet
    // linear in it. measure and push copy the functions they are given; capturing by reference
    // keeps one generator and one filter state across all the copies.
    rig.measure (40, [&] (long long) { return nd (rng); }, [&] (float x) { state += 0.3f * (x - state); return 0.3f * state; });
    EXPECT_TRUE (rig.display->analyser().satFeedActive);
    EXPECT_TRUE (rig.processor->analysis.satViewOn.load());
    EXPECT_EQ (rig.s().satFftSize, 16384);
    // The message reads satPeaks[0], which is fine because gtest evaluates it only when the check
    // fails, and then there is a first peak.
    EXPECT_TRUE (rig.s().satPeaks.empty()) << rig.s().satPeaks.size() << " peaks, the first at " << rig.s().satPeaks[0].frequency;
}

TEST (SaturationMeasure, TheHarmonicsOfASoftClipAreItsPeaksLoudestFirst)
{
    SatRig rig;
    // The output handed over is the difference to the input, not the clipped signal. The curve is
    // odd, so a 1 kHz sine makes odd harmonics only, with 3 and 5 kHz the strongest.
    rig.measure (30, sine (1000.0, 0.5f), [] (float x) { return std::tanh (3.0f * x) / 3.0f - x; });
    const auto& peaks = rig.s().satPeaks;
    ASSERT_GE (peaks.size(), 2u);
    // 24000 / 8192 is 2.93 Hz per bin; the zone kept free around 1 kHz below is three bins, about
    // 9 Hz.
    const float bin = 24000.0f / (float) rig.s().satBins;
    EXPECT_NEAR (peaks[0].frequency, 3000.0f, bin);
    EXPECT_NEAR (peaks[1].frequency, 5000.0f, bin);
    EXPECT_GT (peaks[0].level, peaks[1].level);
    for (const auto& p : peaks)
        EXPECT_GT (std::abs (p.frequency - 1000.0f), 3.0f * bin) << "the linear part is not a product";
}

TEST (SaturationMeasure, PeaksNeedSixDecibelsOverTheirNeighbourhoodAndAtMost512Stay)
{
    SatRig rig;
    auto& s = rig.s();
    // Gives the level array its size, so it must come before any direct write to it.
    s.configureSaturationAnalysis (48000.0);
    ASSERT_EQ (s.satBins, 8192);
    for (const auto [rise, kept] : { std::pair { 5.9f, false }, std::pair { 6.0f, true } })
    {
        std::fill (s.satLevelDb.begin(), s.satLevelDb.end(), -60.0f);
        // One bin above a flat floor. The limit includes its own value: a rise of 6.0 dB counts,
        // 5.9 does not.
        s.satLevelDb[1000] = -60.0f + rise;
        s.findPeaks (48000.0);
        EXPECT_EQ (s.satPeaks.size(), kept ? 1u : 0u) << rise;
    }

    std::fill (s.satLevelDb.begin(), s.satLevelDb.end(), -60.0f);
    // One peak more than can stay, 15 bins apart from bin 10 to bin 7690, each 0.01 dB louder than
    // the one before. The first is the quietest and must go, which leaves -49.99 dB at the back
    // and -44.88 dB in front.
    for (int i = 0; i < 513; ++i)
        s.satLevelDb[(size_t) (10 + 15 * i)] = -50.0f + 0.01f * (float) i;
    s.findPeaks (48000.0);
    ASSERT_EQ (s.satPeaks.size(), 512u);
    EXPECT_NEAR (s.satPeaks.front().level, -50.0f + 5.12f, 1e-3f);
    EXPECT_NEAR (s.satPeaks.back().level, -50.0f + 0.01f, 1e-3f) << "the quietest went";
}

TEST (SaturationMeasure, ADriveChangeSettlesFastForOneFrameLengthAndATenth)
{
    SatRig rig;
    rig.measure (20, sine (1000.0, 0.5f), [] (float x) { return 0.1f * x * x * x; });
    // 20 updates of 0.033 s are 0.66 s, longer than the settling time of 0.441 s checked below.
    EXPECT_EQ (rig.s().satSettle, 0.0f);

    setBand (*rig.processor, 0, "sat_drive", 14.0f);
    // A step of 0 s notices the changed setting without using up any of the new settling time.
    rig.s().updateSaturationDisplay (0.0f);
    EXPECT_NEAR (rig.s().satSettle, 16384.0f / 48000.0f + 0.1f, 1e-4f);
    EXPECT_NEAR (rig.s().satSettle, 0.441f, 0.001f);
    int fastUpdates = 0;
    // The count limit ends the loop if the time never runs down. 0.4413 / 0.033 is 13.4, hence 14
    // updates.
    while (rig.s().satSettle > 0.0f && fastUpdates < 100)
    {
        rig.s().updateSaturationDisplay (0.033f);
        ++fastUpdates;
    }
    EXPECT_EQ (fastUpdates, 14);

    // A setting of a band without saturation is not part of the signature.
    const auto signature = rig.s().saturationSignature();
    addBand (*rig.processor, 3, 0, 500.0f, 2.0f, 1.0f);
    EXPECT_EQ (rig.s().saturationSignature(), signature);
    // The same kind of change on the band that does saturate has to alter the signature.
    setBand (*rig.processor, 0, "sat_mix", 50.0f);
    EXPECT_NE (rig.s().saturationSignature(), signature);
}

TEST (SaturationMeasure, WithoutASaturatingBandTheRequestClearsAndTheDisplayFades)
{
    SatRig rig;
    rig.measure (12, sine (1000.0, 0.5f), [] (float x) { return 0.1f * x * x * x; });
    auto& a = rig.display->analyser();
    ASSERT_EQ (a.satFade, 1.0f);

    setBand (*rig.processor, 0, "sat_on", 0.0f);
    float t = 0.0f;
    // Eight steps of 0.01 s. The limit sits just under 0.08, so float rounding in the sum cannot
    // add a ninth.
    while (t < 0.0799f)
    {
        rig.s().updateSaturationFeed (0.01f);
        t += 0.01f;
    }
    EXPECT_FALSE (rig.processor->analysis.satViewOn.load());
    EXPECT_FALSE (a.satFeedActive);
    // After 80 ms the fade is down to 1/e, about 0.37, so 80 ms is its time constant.
    EXPECT_NEAR (a.satFade, std::exp (-1.0f), 0.01f);
    for (int i = 0; i < 100; ++i)
        rig.s().updateSaturationFeed (0.01f);
    // A further second of pure decay would still leave about 1e-6; the fade has to end at exactly
    // 0.
    EXPECT_EQ (a.satFade, 0.0f);
}

// --- The overlay ---------------------------------------------------------------------------

TEST (SaturationOverlay, TheLevelInterpolatesInsideABinAndTakesTheLoudestAcrossBins)
{
    SatRig rig;
    auto& s = rig.s();
    s.configureSaturationAnalysis (48000.0);
    const auto& model = rig.display->model();
    // A straight ramp of 0.01 dB per bin, on which the interpolated level at a fractional bin m is
    // known exactly. 50 Hz falls at about bin 17.07.
    for (int k = 0; k < s.satBins; ++k)
        s.satLevelDb[(size_t) k] = -100.0f + 0.01f * (float) k;
    const float x50 = model.frequencyToX (50.0f);
    const double m = model.xToFrequency (x50) / 24000.0 * s.satBins;
    EXPECT_NEAR (s.satLevelAt (x50, 24000.0, -200.0f), -100.0f + 0.01f * (float) m, 1e-3f);
    EXPECT_NE (std::fmod (m, 1.0), 0.0) << "between two bins";

    const float x10k = model.frequencyToX (10000.0f);
    const int bin = (int) std::lround (10000.0 / 24000.0 * s.satBins);
    // 10 kHz is bin 3413. The loud bin lies three further up, about 9 Hz, still in the same pixel
    // column, so the column must show it in full and not an average.
    s.satLevelDb[(size_t) bin + 3] = -5.0f;
    EXPECT_EQ (s.satLevelAt (x10k, 24000.0, -200.0f), -5.0f);
    EXPECT_EQ (s.satLevelAt (model.frequencyToX (24500.0f), 24000.0, -150.0f), -150.0f) << "beyond the Nyquist frequency";
}

TEST (SaturationOverlay, MarksTheirPlacesAndStrength)
{
    SatRig rig;
    auto& s = rig.s();
    auto& a = rig.display->analyser();
    s.configureSaturationAnalysis (48000.0);
    a.satFade = 1.0f;
    const float bottom = 438.0f, height = 428.0f;
    const auto& model = rig.display->model();

    // The level at a scale position p of the 1 kHz column.
    auto levelAt = [&] (float f, float p) { return p * 105.0f - 125.0f - 4.5f * std::log2 (f / 1000.0f); };
    // At 1 kHz position 0 is -125 dB and position 1 is -20 dB. The 4.5 dB per octave comes off
    // above that: 2 kHz at 0.35 needs 36.75 - 125 - 4.5 = -92.75 dB.
    struct Case { float frequency, position; bool marked; float strength; };
    const Case cases[] = {
        { 1000.0f, 0.10f, true, 0.3f },      // quiet: the least strength
        { 2000.0f, 0.35f, true, 1.0f },      // loud: full strength
        { 3000.0f, 0.5f * 2.9f / (height * 0.9f), false, 0.0f },   // under 3 px above the floor
        { 8.0f, 0.5f, false, 0.0f },         // left of the plot
        { 26000.0f, 0.5f, false, 0.0f },     // right of the plot
    };
    for (const auto& c : cases)
    {
        // The peak is put in by hand; drawing turns it into a mark, or into none, and no
        // measurement is needed.
        s.satPeaks = { { c.frequency, levelAt (c.frequency, c.position) } };
        juce::Image image (juce::Image::RGB, 980, 460, true);
        juce::Graphics g (image);
        s.drawSaturationOverlay (g, bottom, height, 24000.0);
        // Must stop the test on a wrong count, as the first mark is read right after.
        ASSERT_EQ (s.satPeakMarks.size(), c.marked ? 1u : 0u) << c.frequency;
        if (! c.marked)
            continue;
        const auto& m = s.satPeakMarks[0];
        EXPECT_NEAR (m.x, model.frequencyToX (c.frequency), 1e-3f);
        EXPECT_NEAR (m.strength, c.strength, 1e-4f) << c.frequency;
        if (c.strength == 1.0f)
        {
            // The blob reaches 8 image pixels from the peak, and no further.
            const int iw = s.satPeakImage.getWidth();
            // The blob buffer has half the resolution of the view, so mark positions are halved,
            // and it is stored row by row.
            const int r = (int) std::floor (m.y / 2.0f), col = (int) std::floor (m.x / 2.0f);
            auto at = [&] (int cc, int rr) { return s.satPeakBuffer[(size_t) rr * (size_t) iw + (size_t) cc]; };
            EXPECT_GT (at (col - 7, r), 0.0f);
            EXPECT_EQ (at (col - 9, r), 0.0f);
            EXPECT_EQ (at (col, r - 9), 0.0f);
        }
    }
}

TEST (SaturationOverlay, NothingWhileTheAnalyserIsOff)
{
    SatRig rig;
    auto& s = rig.s();
    s.configureSaturationAnalysis (48000.0);
    std::fill (s.satLevelDb.begin(), s.satLevelDb.end(), -40.0f);
    s.satPeaks = { { 2000.0f, -20.0f } };
    for (const bool on : { false, true })
    {
        rig.display->setAnalyzerOn (on);
        // Full fade in both passes, so the missing mark in the first comes from the analyser being
        // off. The marks are emptied each time so that none is carried over.
        rig.display->analyser().satFade = 1.0f;
        s.satPeakMarks.clear();
        juce::Image image (juce::Image::RGB, 980, 460, true);
        juce::Graphics g (image);
        rig.display->paintEntireComponent (g, false);
        EXPECT_EQ (s.satPeakMarks.size(), on ? 1u : 0u) << on;
    }
}

TEST (SaturationOverlay, ScreenshotOfASoftClippedSine)
{
    SatRig rig;
    auto& p = *rig.processor;
    const auto in = sine (220.0, 0.5f);
    auto clip = [] (float x) { return std::tanh (3.0f * x) / 3.0f; };
    double now = 1000.0;
    auto pushAll = [&] (int n)
    {
        std::vector<float> post ((size_t) n);
        // Taken before rig.push, which moves the count on: the post rings must hold the clipped
        // form of the very same samples.
        const long long start = rig.sample;
        for (int i = 0; i < n; ++i)
            post[(size_t) i] = clip (in (start + i));
        rig.push (n, in, [clip] (float x) { return clip (x) - x; });
        for (auto& ring : p.analysis.postRings)
            ringPush (ring, post.data(), n);
    };
    pushAll (20000);
    for (int i = 0; i < 90; ++i)
    {
        // 800 samples are 16.7 ms, the same as the clock step. 90 ticks make 1.5 s, enough for the
        // fade to reach 1.
        pushAll (800);
        now += 16.7;
        rig.display->tick (now);
    }
    EXPECT_EQ (rig.display->analyser().satFade, 1.0f);
    ASSERT_FALSE (rig.s().satPeaks.empty());
    // The third harmonic of 220 Hz; 3 Hz is about one bin.
    EXPECT_NEAR (rig.s().satPeaks[0].frequency, 660.0f, 3.0f);
    juce::Image image (juce::Image::RGB, 980, 460, true);
    juce::Graphics g (image);
    rig.display->paintEntireComponent (g, false);
    EXPECT_FALSE (rig.s().satPeakMarks.empty());
    savePng (image, "saturation-overlay.png");
}

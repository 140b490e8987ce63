// The analyser feed: configuration by rate and speed, levels of a known sine, time
// constants by speed, idle input, peak lines, silence and the pixel lookup.

#include "DisplayTestSupport.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    // Feeds known signals into the processor's analysis rings and checks what the display's
    // analyser makes of them. Most tests build a Rig at a sample rate, pick a speed, push a sine
    // through SineFeed and then call updateAnalyzer with a time step of their own, so every decay
    // can be worked out by hand. The speed has to be set before the push, because it fixes
    // fftSize, which sets both the tone's frequency and the number of samples that fill one
    // transform. The last test sends audio through processBlock instead, to show that the real
    // writer fills the rings the same way.
    constexpr double pi = 3.14159265358979323846;

    // Writes like the audio side: samples first, the running count last. From a fresh ring both
    // counters advance by n, so written masked equals writeIndex, the relation the last test
    // asserts for processBlock. The mask wraps the index, which works only for a power of two
    // size.
    template <typename Fn>
    void pushRing (AnalysisRing& ring, int n, Fn&& sampleAt)
    {
        for (int i = 0; i < n; ++i)
        {
            ring.samples[(size_t) ring.writeIndex] = sampleAt (i);
            ring.writeIndex = (ring.writeIndex + 1) & AnalysisRing::mask;
        }
        ring.written.fetch_add (n);
    }

    /** A sine of amplitude a exactly on FFT bin `bin` into the left and right post rings. */
    struct SineFeed
    {
        // Carried from one push to the next, so that blocks join without a jump. A break in the
        // sine would spread its energy over many bins.
        double phase = 0.0;
        void push (TAVIAudioProcessor& p, int n, int bin, int fftSize, float a, float noise = 0.0f)
        {
            // The seed takes in the phase reached so far, so later blocks get other noise than the
            // first while every run of the test repeats the same values.
            std::mt19937 rng (1234u + (unsigned) phase);
            std::normal_distribution<float> nd (0.0f, noise);
            // A whole number of cycles fits in fftSize samples, which puts the tone on the centre
            // of its bin. Bin 1000 of 16384 at 48 kHz is about 2930 Hz.
            const double w = 2.0 * pi * bin / fftSize;
            std::vector<float> block ((size_t) n);
            for (auto& s : block)
            {
                s = a * (float) std::sin (phase) + (noise > 0.0f ? nd (rng) : 0.0f);
                phase += w;
            }
            for (int c = 0; c < 4; ++c)
            {
                // Starts again at 0 for each ring, so all four receive the same block.
                size_t i = 0;
                pushRing (p.analysis.postRings[(size_t) c], n, [&] (int) { return block[i++]; });
            }
        }
    };
}

TEST (Analyser, ConfigurationByRateAndSpeed)
{
    struct Case { double rate; int speed; int n; int bins; double intervalMs; };
    // The expected bins are 30 kHz divided by the bin width, rounded up and capped at half the
    // transform. 96000 / 32768 is 2.93 Hz a bin, giving 10240; at 44100 Hz the cap of 8192
    // applies. 66149 Hz gives 7430.498, hence 7431. The rows at 66150 and 66149 Hz share a speed
    // and pin the rate at which the size doubles.
    const Case cases[] = {
        { 44100.0, 0, 16384, 8192, 15.0 },  { 44100.0, 3, 8192, 4096, 8.0 },
        { 96000.0, 0, 32768, 10240, 22.0 }, { 96000.0, 3, 16384, 5120, 12.0 },
        { 192000.0, 0, 65536, 10240, 33.0 }, { 192000.0, 3, 32768, 5120, 20.0 },
        { 66150.0, 1, 32768, 14861, 22.0 }, { 66149.0, 1, 16384, 7431, 15.0 },
        { 132300.0, 2, 65536, 14861, 33.0 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.rate);
        auto& d = *rig.display;
        d.setAnalyzerSpeed (c.speed);
        EXPECT_EQ (d.analyser().fftSize, c.n) << c.rate << " speed " << c.speed;
        EXPECT_EQ (d.analyser().fftHalf, c.n / 2);
        EXPECT_EQ (d.analyser().binCount, c.bins) << c.rate << " speed " << c.speed;
        EXPECT_EQ (d.analyser().analyzerIntervalMs, c.intervalMs) << c.rate << " speed " << c.speed;
        EXPECT_EQ (d.analyser().windowGain, c.speed == 3 ? 0.84f : 1.0f);
    }

    // A speed change at one rate keeps the transform but clears every row.
    Rig rig (48000.0);
    auto& d = *rig.display;
    d.setAnalyzerSpeed (0);
    const auto* fft = d.analyser().analyzerFft.get();
    // Marks planted in two different rows and lanes. Neither is the cleared value, so they can
    // only vanish if the speed change wipes the rows.
    d.analyser().levelDb[0][100] = -20.0f;
    d.analyser().smoothedMagnitude[1][5] = 1.0f;
    d.setAnalyzerSpeed (2);
    EXPECT_EQ (d.analyser().analyzerFft.get(), fft);
    EXPECT_EQ (d.analyser().levelDb[0][100], -200.0f);
    EXPECT_EQ (d.analyser().smoothedMagnitude[1][5], 0.0f);
}

TEST (Analyser, SinePeaksAtItsBinAtTheScaledLevel)
{
    for (int speed : { 3, 2 })
    {
        Rig rig (48000.0);
        auto& d = *rig.display;
        auto& p = *rig.processor;
        d.setAnalyzerSpeed (speed);
        const int bin = 1000;
        SineFeed feed;
        // Fills a whole transform before the first update, so that no empty samples lie in the
        // window and lower the level.
        feed.push (p, d.analyser().fftSize, bin, d.analyser().fftSize, 0.5f);
        // Speed 3 has no attack time, so one update is enough. Speed 2 has 0.014 s: 40 updates of
        // 0.016 s make 0.64 s, some 45 time constants, after which the level has met the raw
        // value.
        for (int i = 0; i < (speed == 3 ? 1 : 40); ++i)
        {
            feed.push (p, 512, bin, d.analyser().fftSize, 0.5f);
            d.analyser().updateAnalyzer (0.016f);
        }
        // Bin magnitude x window gain / N: the window's mean 0.42 (Blackman) or 0.5 x 0.84
        // (Hann) on a half-amplitude sine gives 0.5 x 0.21. The frame's raw row shows it in
        // both modes; Fast without smoothing shows it as the level too (Live's "Raw" still
        // smooths across frequency).
        const float expected = 20.0f * std::log10 (0.5f * 0.21f);
        EXPECT_NEAR (20.0f * std::log10 (d.analyser().rawMagnitude[0][(size_t) bin]), expected, 0.05f) << speed;
        if (speed == 2)
        {
            EXPECT_NEAR (d.analyser().levelDb[0][(size_t) bin], expected, 0.05f);
        }
        for (int k = 0; k < d.analyser().binCount; ++k)
        {
            // Leaves out the main lobe of the window, which for Blackman reaches zero three bins
            // from the tone. The rest must lie 40 dB lower; the added 1e-12 keeps the logarithm
            // finite for an empty bin.
            if (std::abs (k - bin) > 3)
            {
                ASSERT_LT (20.0f * std::log10 (d.analyser().rawMagnitude[0][(size_t) k] + 1e-12f), expected - 40.0f) << k;
            }
        }
        EXPECT_FALSE (d.analyser().laneSilent[0]);
    }
}

TEST (Analyser, TimeConstantsBySpeed)
{
    // Seconds, indexed by speed. An attack of 0 means the level jumps straight to the raw value,
    // so the expected factor below is set to 1 there instead of dividing by zero.
    const float attackTaus[4] = { 0.08f, 0.035f, 0.014f, 0.0f };
    const float releaseTaus[4] = { 0.45f, 0.17f, 0.065f, 0.025f };
    for (int speed = 0; speed < 4; ++speed)
    {
        Rig rig (48000.0);
        auto& d = *rig.display;
        auto& p = *rig.processor;
        d.setAnalyzerSpeed (speed);
        SineFeed feed;
        feed.push (p, d.analyser().fftSize, 500, d.analyser().fftSize, 1.0f);
        // The first update after the rows were cleared, so smoothing starts from 0 and the result
        // is raw times the attack factor. At speed 0 that is 1 - exp(-0.02 / 0.08) = 0.22.
        d.analyser().updateAnalyzer (0.02f);
        const float raw = d.analyser().rawMagnitude[0][500];
        const float attack = attackTaus[speed] > 0.0f ? 1.0f - std::exp (-0.02f / attackTaus[speed]) : 1.0f;
        EXPECT_NEAR (d.analyser().smoothedMagnitude[0][500], raw * attack, raw * 1e-5f) << speed;

        // Falling: the ring stays still; after 0.25 s it reads as silence and the level
        // falls with the release time.
        const float before = d.analyser().smoothedMagnitude[0][500];
        d.analyser().updateAnalyzer (0.02f);                    // same data again: same raw
        // With the update above this makes 14 steps, 0.28 s without new samples, just past the
        // idle limit. The next single step then shows pure release: at speed 3 a factor of
        // exp(-0.8) = 0.45.
        for (int i = 0; i < 13; ++i)
            d.analyser().updateAnalyzer (0.02f);
        ASSERT_TRUE (d.analyser().feedIdle);
        const float s0 = d.analyser().smoothedMagnitude[0][500];
        d.analyser().updateAnalyzer (0.02f);
        EXPECT_NEAR (d.analyser().smoothedMagnitude[0][500], s0 * std::exp (-0.02f / releaseTaus[speed]), s0 * 1e-4f + 1e-12f) << speed;
        juce::ignoreUnused (before);
    }
}

TEST (Analyser, IdlePeaksAndSilence)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    d.setAnalyzerSpeed (2);
    SineFeed feed;
    feed.push (p, d.analyser().fftSize, 300, d.analyser().fftSize, 1.0f);
    for (int i = 0; i < 40; ++i)
    {
        feed.push (p, 512, 300, d.analyser().fftSize, 1.0f);
        d.analyser().updateAnalyzer (0.016f);
    }
    EXPECT_FALSE (d.analyser().feedIdle);
    const float peak = d.analyser().peakDb[0][300];
    // On a steady tone the peak line rests on the level, which gives the falls below a known
    // start.
    EXPECT_NEAR (peak, d.analyser().levelDb[0][300], 0.01f);

    // No new samples: idle after 0.25 s, then the trace decays and the peak line falls
    // 5.5 dB per second.
    for (int i = 0; i < 15; ++i)
        d.analyser().updateAnalyzer (0.016f);
    EXPECT_FALSE (d.analyser().feedIdle);
    d.analyser().updateAnalyzer (0.016f);
    EXPECT_TRUE (d.analyser().feedIdle);
    const float p0 = d.analyser().peakDb[0][300];
    EXPECT_NEAR (p0, peak - 5.5f * 0.016f, 0.01f);   // held by the live level until then
    // Ten steps of 0.05 s lower the peak line by 2.75 dB. The level, with a release of 0.065 s,
    // drops by more than 60 dB in the same time, so the two must separate.
    for (int i = 0; i < 10; ++i)
        d.analyser().updateAnalyzer (0.05f);
    EXPECT_NEAR (d.analyser().peakDb[0][300], p0 - 5.5f * 0.5f, 0.01f);
    EXPECT_TRUE (d.analyser().peakActive[0]);
    EXPECT_LT (d.analyser().levelDb[0][300], d.analyser().peakDb[0][300] - 10.0f);

    // Long silence: every level under -150 dB and nothing out of band.
    for (int i = 0; i < 200; ++i)
        d.analyser().updateAnalyzer (0.1f);
    EXPECT_TRUE (d.analyser().laneSilent[0]);
    EXPECT_FALSE (d.analyser().laneSilent[1]);             // the Stereo view never reports lane 1
}

TEST (Analyser, OutOfBandContentIsNotSilence)
{
    Rig rig (96000.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    d.setAnalyzerSpeed (3);
    // A quiet tone at 40 kHz: above the 30 kHz the rows cover, louder than 10^-7.5.
    const int bin = (int) std::lround (40000.0 / 48000.0 * d.analyser().fftHalf);
    SineFeed feed;
    // By the 0.21 scaling of the sine test this reads about 2.1e-7, above 10^-7.5 = 3.2e-8. The
    // second tone, at 1e-8, reads about 2.1e-9 and falls below it.
    feed.push (p, d.analyser().fftSize, bin, d.analyser().fftSize, 1.0e-6f);
    d.analyser().updateAnalyzer (0.016f);
    EXPECT_GT (d.analyser().outOfBand[0], std::pow (10.0f, -7.5f));
    EXPECT_FALSE (d.analyser().laneSilent[0]);

    SineFeed quiet;
    // A full transform of the quiet tone pushes the louder one out of the window, so one update is
    // enough to see silence.
    quiet.push (p, d.analyser().fftSize, bin, d.analyser().fftSize, 1.0e-8f);
    d.analyser().updateAnalyzer (0.016f);
    EXPECT_TRUE (d.analyser().laneSilent[0]);
}

TEST (Analyser, FrequencySmoothing)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    d.setAnalyzerSpeed (3);          // Live: "Raw" still smooths with width 0.016
    d.setAnalyzerSmoothing (0);
    // Sized for the largest half transform, so the row fits whatever the speed selects. It is
    // smoothed in place, hence the refill before the second part.
    std::array<float, EqDisplay::maxHalf> row;
    row.fill (-100.0f);
    row[40] = 0.0f;                   // radius round(40 x 0.016 x 0.62) = 0: kept
    // 2000 x 0.016 x 0.62 is 19.84, rounded to 20. The spike must lose over 10 dB while bin 2010,
    // halfway out, rises from -100 to above -60.
    row[2000] = 0.0f;                 // radius 20: spread
    row[0] = -10.0f;
    d.analyser().smoothAcrossFrequency (row.data());
    EXPECT_EQ (row[40], 0.0f);
    EXPECT_EQ (row[0], -10.0f);
    EXPECT_LT (row[2000], -10.0f);
    EXPECT_GT (row[2010], -60.0f);

    d.setAnalyzerSpeed (0);          // Slow, Raw: untouched
    row.fill (-100.0f);
    row[2000] = 0.0f;
    d.analyser().smoothAcrossFrequency (row.data());
    EXPECT_EQ (row[2000], 0.0f);
    EXPECT_EQ (row[2010], -100.0f);
}

TEST (Analyser, PixelLookupAndPlot)
{
    Rig rig (44100.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    d.setAnalyzerSpeed (1);
    d.setAnalyzerSmoothing (1);
    // 371.52 rounds to bin 372, about 1001 Hz.
    const int bin = (int) std::lround (1000.0 / 22050.0 * d.analyser().fftHalf);
    SineFeed feed;
    feed.push (p, d.analyser().fftSize, bin, d.analyser().fftSize, 0.25f, 0.01f);
    for (int i = 0; i < 50; ++i)
    {
        // After 30 rounds only the noise goes on, so the feed does not turn idle. The last 20
        // rounds push 20480 samples, more than the 16384 of one transform, so the sine has left
        // the window by the end.
        feed.push (p, 1024, bin, d.analyser().fftSize, i < 30 ? 0.25f : 0.0f, 0.01f);
        d.analyser().updateAnalyzer (0.016f);
    }

    const double nyquist = 22050.0;
    float xNyquist = 0.0f;
    // Finds the first column whose left neighbour is at or past Nyquist. Two pixels to its left is
    // then still below Nyquist, so the two lookups after the loop test both sides of the edge.
    for (float x = 10.0f; x < 870.0f; x += 1.0f)
        if (d.model().xToFrequency (x - 1.0f) >= nyquist)
        {
            xNyquist = x;
            break;
        }
    ASSERT_GT (xNyquist, 0.0f);
    EXPECT_EQ (d.analyser().spectrumAt (d.analyser().levelDb[0].data(), xNyquist, nyquist), -200.0f);
    EXPECT_GT (d.analyser().spectrumAt (d.analyser().levelDb[0].data(), xNyquist - 2.0f, nyquist), -200.0f);
    const float x1k = d.model().frequencyToX (1000.0f);
    EXPECT_GT (d.analyser().spectrumAt (d.analyser().peakDb[0].data(), x1k, nyquist), -45.0f);    // the held sine
    EXPECT_LT (d.analyser().spectrumAt (d.analyser().levelDb[0].data(), x1k, nyquist),
               d.analyser().spectrumAt (d.analyser().peakDb[0].data(), x1k, nyquist) - 3.0f);           // falling out of the live level
    EXPECT_LT (d.analyser().spectrumAt (d.analyser().levelDb[0].data(), d.model().frequencyToX (5000.0f), nyquist), -50.0f);

    juce::Image image (juce::Image::RGB, 980, 460, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff0c0c10));
    // Maps -120 to 0 dB onto y 438 up to 18, holding values outside that range at the edges: -60
    // dB lands on 228. The picture is for looking at; no expectation reads it.
    auto yOf = [] (float db) { return 438.0f - juce::jlimit (0.0f, 1.0f, (db + 120.0f) / 120.0f) * 420.0f; };
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    for (float f : { 100.0f, 1000.0f, 10000.0f })
        g.drawVerticalLine ((int) d.model().frequencyToX (f), 10.0f, 438.0f);
    for (float db = -120.0f; db <= 0.0f; db += 20.0f)
        g.drawHorizontalLine ((int) yOf (db), 10.0f, 866.0f);
    juce::Path level, peaks;
    for (float x = 10.0f; x <= 866.0f; x += 1.0f)
    {
        const float l = yOf (d.analyser().spectrumAt (d.analyser().levelDb[0].data(), x, nyquist));
        const float pk = yOf (d.analyser().spectrumAt (d.analyser().peakDb[0].data(), x, nyquist));
        x == 10.0f ? level.startNewSubPath (x, l) : level.lineTo (x, l);
        x == 10.0f ? peaks.startNewSubPath (x, pk) : peaks.lineTo (x, pk);
    }
    g.setColour (juce::Colour (0xff8fb8ff).withAlpha (0.6f));
    g.strokePath (peaks, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colour (d.model().analyzerColour()));
    g.strokePath (level, juce::PathStrokeType (1.5f));
    g.setFont (12.0f);
    g.drawText ("1 kHz sine over white noise, 44.1 kHz, Medium, Smooth; the sine stopped 0.32 s ago: blue is the falling peak line",
                14, 442, 900, 16, juce::Justification::left);
    savePng (image, "analyser-sine-noise.png");
}

TEST (Analyser, ReadsWhatTheAudioPathWrites)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    p.prepareToPlay (48000.0, 512);
    d.setAnalyzerSpeed (2);
    d.setAnalyzerOn (true);
    const int bin = 341;   // 341 x 48000 / 16384 = 999 Hz
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int block = 0; block < 60; ++block)
    {
        // Refilled for every block, because processBlock works in place. Using the analyser's own
        // fftSize keeps the tone on its bin.
        for (int i = 0; i < 512; ++i)
        {
            const float s = 0.5f * (float) std::sin (phase);
            phase += 2.0 * pi * bin / d.analyser().fftSize;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        p.processBlock (buffer, midi);
        // One update for 1024 samples. In total 30720 samples fill the transform, and 30 updates
        // make 0.48 s, far beyond the 0.014 s attack.
        if (block % 2 == 1)
            d.analyser().updateAnalyzer (0.016f);
    }
    ASSERT_EQ (p.analysis.postRings[2].written.load() & AnalysisRing::mask, p.analysis.postRings[2].writeIndex);
    EXPECT_NEAR (d.analyser().levelDb[0][(size_t) bin], 20.0f * std::log10 (0.5f * 0.21f), 0.5f);
}

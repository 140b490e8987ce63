// Harmonic detection on synthetic notes in the processor's input ring (a run per 33 ms
// of a fake clock), the series fit on hand-made peaks, following sets over time, and the
// markers: texts, visibility under a band, dots without a trace, hits and presses.

#include "InputTestSupport.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace displaytest;
using editortest::GestureRecorder;

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    /** Sum of harmonics k with amplitude amp(k), band-limited below 0.48 of the rate.
        sin (k x) comes from the recurrence s(k+1) = 2 cos (x) s(k) - s(k-1), one sine and
        one cosine a sample instead of one sine a harmonic (hundreds at the higher rates);
        in double precision it is the same signal to far below a float's rounding. */
    std::function<float (double)> additive (double f0, double rate, const std::function<double (int)>& amp)
    {
        // Entry 0 is a filler, so that the index into amps is the harmonic number.
        std::vector<double> amps { 0.0 };
        // The amplitudes are worked out once here, not per sample. For 110 Hz at 44100 Hz the
        // limit is 21168 Hz, so k runs from 1 to 192.
        for (int k = 1; k * f0 < 0.48 * rate; ++k)
            amps.push_back (amp (k));
        // Everything is captured by value, so the returned function outlives this call. It keeps
        // no state between samples: the result depends on t alone, and two such functions can be
        // summed freely.
        return [=] (double t)
        {
            const double x = twoPi * f0 * t;
            const double twoCos = 2.0 * std::cos (x);
            // The recurrence starts from s(0) = 0 and s(1) = sin (x). The first pass adds amps[1]
            // sin (x) and then forms 2 cos (x) sin (x) - 0, which is sin (2x) for the next pass.
            double previous = 0.0, current = std::sin (x), v = 0.0;
            for (size_t k = 1; k < amps.size(); ++k)
            {
                v += amps[k] * current;
                const double next = twoCos * current - previous;
                previous = current;
                current = next;
            }
            return (float) v;
        };
    }

    // Amplitudes fall as 1/k: 0.3, 0.15, 0.1 and so on.
    std::function<float (double)> sawtooth (double f0, double rate) { return additive (f0, rate, [] (int k) { return 0.3 / k; }); }
    // Even harmonics get amplitude zero but keep their place in the table, since the recurrence
    // has to step through them: 0.3, 0, 0.1, 0, 0.06.
    std::function<float (double)> square (double f0, double rate) { return additive (f0, rate, [] (int k) { return (k % 2) ? 0.3 / k : 0.0; }); }

    /** A display with HARMONICS placed and on, fed by a signal written into the input ring. */
    struct HarmonicsRig : Rig
    {
        explicit HarmonicsRig (double rate) : Rig (rate), rate (rate)
        {
            display->harmonicsPlaced = true;
            set (*processor, "harm_on", 1.0f);
        }

        HarmonicMarkers& h() { return display->harmonics(); }
        HarmonicFinder& finder() { return display->harmonics().finder; }

        void push (int count)
        {
            std::vector<float> block ((size_t) count);
            // Without a signal the block is silence and the sample counter stands still. With one,
            // the counter runs on across calls, so the phase is continuous from block to block.
            for (auto& s : block)
                s = signal ? signal ((double) (sample++) / rate) : 0.0f;
            ringPush (processor->analysis.inputMonoRing, block.data(), count);
        }

        /** Runs of the harmonic step 33 ms apart, each after 33 ms of new samples. */
        void run (int runs)
        {
            for (int i = 0; i < runs; ++i)
            {
                // 33 ms are 1584 samples at 48000 Hz and 6336 at 192000 Hz. The clock moves by the
                // same 33 ms, which is just enough for updateHarmonics to do a run each time.
                push ((int) std::lround (0.033 * rate));
                nowMs += 33.0;
                h().updateHarmonics (nowMs, 0.033f);
            }
        }

        /** Fills the ring with a signal and lets the sets settle. */
        void play (std::function<float (double)> s, int runs = 20)
        {
            signal = std::move (s);
            // 70000 samples are more than the longest transform tested here, 65536 at 192000 Hz,
            // so the first run already sees a frame filled with the new signal and nothing of the
            // old one.
            push (70000);
            run (runs);
        }

        double rate;
        double nowMs = 1000.0;
        long long sample = 0;
        std::function<float (double)> signal;
    };

    // The detection tests repeat at each of these rates. From 48000 Hz up the transform doubles
    // with the rate, so a bin stays about 2.93 Hz wide.
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
}

// --- Detection on the processor's ring --------------------------------------------------------

TEST (Harmonics, ASineIsOnePeakAndNoSeries)
{
    for (const double rate : rates)
    {
        HarmonicsRig rig (rate);
        rig.play ([] (double t) { return 0.5f * (float) std::sin (twoPi * 1000.0 * t); });
        // The count is asserted first because the next line reads peaks[0]. Exactly one peak also
        // means that no side lobe of the sine was taken for a tone.
        ASSERT_EQ (rig.finder().peaks.size(), 1u) << rate;
        EXPECT_NEAR (rig.finder().peaks[0].frequency, 1000.0f, rig.finder().binWidth) << rate;
        EXPECT_TRUE (rig.finder().series.empty()) << rate;
        EXPECT_TRUE (rig.finder().sets.empty()) << rate;
        EXPECT_TRUE (rig.processor->analysis.inputMonoOn.load()) << "the display asks for the input ring";
    }
}

TEST (Harmonics, ASawtoothIsOneSetWithEveryHarmonicInPlace)
{
    for (const double rate : rates)
    {
        HarmonicsRig rig (rate);
        rig.play (sawtooth (110.0, rate));
        const auto& f = rig.finder();
        ASSERT_EQ (f.sets.size(), 1u) << rate;
        const auto& set = f.sets[0];
        EXPECT_NEAR (set.fundamental, 110.0f, 0.005f * 110.0f) << rate;
        EXPECT_FALSE (set.oddOnly) << rate;
        EXPECT_TRUE (set.confirmed) << rate;
        for (int k = 1; k <= 32; ++k)
        {
            // The tolerance stays at one bin however high the harmonic. For the 32nd at 3520 Hz
            // that is under 0.1 %, tighter than the 0.5 % allowed for the fundamental.
            EXPECT_NEAR (set.slots[(size_t) k].frequency, 110.0f * (float) k, f.binWidth) << rate << " harmonic " << k;
            EXPECT_GT (rig.h().harmonicVisibility (set, k), 0.5f) << rate << " harmonic " << k;
        }
    }
}

TEST (Harmonics, ASquareWaveIsFoundOddOnly)
{
    for (const double rate : rates)
    {
        HarmonicsRig rig (rate);
        rig.play (square (110.0, rate));
        ASSERT_EQ (rig.finder().sets.size(), 1u) << rate;
        EXPECT_TRUE (rig.finder().sets[0].oddOnly) << rate;
        EXPECT_NEAR (rig.finder().sets[0].fundamental, 110.0f, 0.55f) << rate;
    }
}

TEST (Harmonics, TwoSawtoothsAreTwoSets)
{
    for (const double rate : rates)
    {
        HarmonicsRig rig (rate);
        // The ratio of the notes is about 1.4145, close to the square root of two, so neither note
        // lies in the other's harmonic series and one set cannot stand for both.
        auto a = sawtooth (110.0, rate), b = sawtooth (155.6, rate);
        rig.play ([a, b] (double t) { return a (t) + b (t); });
        ASSERT_EQ (rig.finder().sets.size(), 2u) << rate;
        std::vector<float> found { rig.finder().sets[0].fundamental, rig.finder().sets[1].fundamental };
        // The order of the sets is not part of what is tested, so the fundamentals are sorted
        // before they are compared. Both tolerances are 0.5 % of the note.
        std::sort (found.begin(), found.end());
        EXPECT_NEAR (found[0], 110.0f, 0.55f) << rate;
        EXPECT_NEAR (found[1], 155.6f, 0.78f) << rate;
    }
}

TEST (Harmonics, SilenceHasNoPeaksAndRestartsTheSmoothing)
{
    HarmonicsRig rig (48000.0);
    rig.play ([] (double) { return 0.0f; }, 5);
    EXPECT_TRUE (rig.finder().peaks.empty());
    EXPECT_FALSE (rig.finder().hasPreviousFrame);
    // One run is enough to find peaks again, because play fills the whole transform length with
    // the sawtooth before it runs.
    rig.play (sawtooth (110.0, 48000.0), 1);
    EXPECT_FALSE (rig.finder().peaks.empty());
    EXPECT_TRUE (rig.finder().hasPreviousFrame);
}

TEST (Harmonics, TheTransformGrowsWithTheRateAndARateChangeDropsTheSets)
{
    struct Case { double rate; int n; };
    for (const auto c : { Case { 48000.0, 16384 }, Case { 96000.0, 32768 }, Case { 192000.0, 65536 } })
    {
        HarmonicsRig rig (c.rate);
        rig.play (sawtooth (220.0, c.rate), 12);
        EXPECT_EQ (rig.finder().n, c.n);
        // The markers' own sample buffer has to follow the transform length, since it holds the
        // frame that is analysed.
        EXPECT_EQ (rig.h().samples.size(), (size_t) c.n);
        EXPECT_EQ (rig.finder().sets.size(), 1u) << c.rate;
    }

    HarmonicsRig rig (48000.0);
    rig.play (sawtooth (220.0, 48000.0), 12);
    ASSERT_EQ (rig.finder().sets.size(), 1u);
    // The rate changes on the processor while the rig's own rate stays at 48000. That does not
    // matter here: with no signal, push writes zeros whatever the rate.
    rig.processor->sampleRate = 96000.0;
    rig.signal = nullptr;
    rig.push (70000);
    rig.nowMs += 33.0;
    rig.h().updateHarmonics (rig.nowMs, 0.033f);
    EXPECT_EQ (rig.finder().n, 32768);
    // Silence alone would not empty the sets after a single run, because a set is held for about
    // half a second. Their absence therefore shows that the rate change dropped them.
    EXPECT_TRUE (rig.finder().sets.empty());
}

TEST (Harmonics, RunsAtMostEvery33Milliseconds)
{
    HarmonicsRig rig (48000.0);
    rig.play (sawtooth (110.0, 48000.0), 3);
    const double last = rig.h().lastRunMs;
    // The rig's clock is not moved in this test, so both offsets count from the last run. 20 ms
    // later is too early and leaves lastRunMs alone; exactly 33 ms later is already due.
    rig.h().updateHarmonics (rig.nowMs + 20.0, 0.016f);
    EXPECT_EQ (rig.h().lastRunMs, last);
    rig.h().updateHarmonics (rig.nowMs + 33.0, 0.016f);
    EXPECT_EQ (rig.h().lastRunMs, rig.nowMs + 33.0);
}

// --- The fit on hand-made peaks ---------------------------------------------------------------

namespace
{
    // A finder that is prepared but gets no samples: tests write its peaks, series or sets
    // directly and call a single stage, so each limit can be tried apart from the spectrum.
    struct PeakFinder
    {
        PeakFinder() { f.prepare (48000.0); }

        // Replaces the peaks. The last two fields both start at the given strength, so none of it
        // has been used up by a series yet. Callers list the frequencies in ascending order, as
        // the analysis leaves them.
        void peaksAt (std::initializer_list<float> hz, float strength = 0.9f, float prominence = 30.0f)
        {
            f.peaks.clear();
            for (const float x : hz)
                f.peaks.push_back ({ x, -20.0f, prominence, strength, strength });
        }

        HarmonicFinder f;
        HarmonicSettings settings;
    };
}

TEST (HarmonicFit, AFirstMatchAtTheThirdHarmonicCountsOnlyForOddSeries)
{
    PeakFinder p;
    // Against 110 Hz these are harmonics 3, 4, 5 and 6. All four match, yet the total is zero
    // because harmonics 1 and 2 are both absent.
    p.peaksAt ({ 330.0f, 440.0f, 550.0f, 660.0f });
    const auto all = p.f.fitSeries (110.0f, false);
    EXPECT_EQ (all.matched, 4);
    EXPECT_EQ (all.peakFor[1], -1);
    EXPECT_EQ (all.total, 0.0f);

    // Harmonics 3, 5, 7 and 9 of 110 Hz. In an odd series the third is the next one after the
    // fundamental, so the fit still counts with the first one missing.
    p.peaksAt ({ 330.0f, 550.0f, 770.0f, 990.0f });
    const auto odd = p.f.fitSeries (110.0f, true);
    EXPECT_EQ (odd.matched, 4);
    EXPECT_GT (odd.total, 0.0f);

    // With the fundamental and second present the same series counts.
    p.peaksAt ({ 110.0f, 220.0f, 330.0f, 440.0f });
    const auto full = p.f.fitSeries (110.0f, false);
    EXPECT_EQ (full.matched, 4);
    EXPECT_GT (full.total, 0.0f);
    EXPECT_NEAR (full.fundamental, 110.0f, 0.01f);
}

TEST (HarmonicFit, TheLimitsAtSeventyPercent)
{
    PeakFinder p;
    // Two harmonics are too few, three are enough.
    p.peaksAt ({ 200.0f, 400.0f });
    p.f.findSeries (p.settings);
    EXPECT_TRUE (p.f.series.empty());
    p.peaksAt ({ 200.0f, 400.0f, 600.0f });
    p.f.findSeries (p.settings);
    ASSERT_EQ (p.f.series.size(), 1u);
    EXPECT_NEAR (p.f.series[0].fundamental, 200.0f, 0.1f);

    // Energy: three matched peaks of remaining 0.18 each sum below 0.545, of 0.19 above it.
    for (const auto [strength, found] : { std::pair { 0.18f, false }, std::pair { 0.19f, true } })
    {
        p.peaksAt ({ 200.0f, 400.0f, 600.0f }, strength);
        p.f.findSeries (p.settings);
        EXPECT_EQ (! p.f.series.empty(), found) << strength;
    }

    // Score: the fit's score against 0.59; weak prominence lowers it below.
    p.peaksAt ({ 200.0f, 400.0f, 600.0f }, 0.9f, 0.0f);
    EXPECT_LT (p.f.fitSeries (200.0f, false).score, 0.59f);
    p.f.findSeries (p.settings);
    EXPECT_TRUE (p.f.series.empty());
}

TEST (HarmonicPeaks, AProminenceJustUnderTheThresholdIsRefusedJustOverItKept)
{
    // A tone at a bin centre over a fixed noise floor; its level is set so that it stands
    // a chosen number of dB out of the floor curve, measured by the finder itself.
    HarmonicFinder f;
    f.prepare (48000.0);
    std::vector<float> noise ((size_t) f.n), frame ((size_t) f.n);
    // The seed is fixed, so the noise, the bin chosen below and the levels found by halving repeat
    // from run to run.
    std::mt19937 rng (5u);
    std::normal_distribution<float> nd (0.0f, 0.01f);
    for (auto& v : noise)
        v = nd (rng);
    // The tone goes where the noise alone lies deepest under the floor over five bins, so
    // that it is the tone's prominence that is measured and the tone that peaks there.
    f.analyseFrame (noise.data(), 0.033f, {});
    // The highest level relative to the floor curve over bins i - 2 to i + 2. It reads the level
    // and floor of the last analysed frame, so it has to be used before the tone is mixed in.
    auto noiseAround = [&f] (int i)
    {
        float m = -1.0e30f;
        for (int j = i - 2; j <= i + 2; ++j)
            m = std::max (m, f.level[(size_t) j] - f.floorCurve[(size_t) j]);
        return m;
    };
    int bin = 150;
    // Looks through bins 150 to 399, about 439 to 1169 Hz, for the smallest of these maxima. On a
    // tie the lower bin stays.
    for (int i = 150; i < 400; ++i)
        if (noiseAround (i) < noiseAround (bin))
            bin = i;
    const double hz = bin * 48000.0 / f.n;

    // Analyses noise plus tone and returns how far the tone's bin stands above the floor, in dB.
    // The finder is reset first, so that the result depends on this amplitude and not on the trial
    // before it. The peaks of the frame stay in f for found().
    auto analyse = [&] (double amplitude, const HarmonicSettings& settings)
    {
        for (int i = 0; i < f.n; ++i)
            frame[(size_t) i] = noise[(size_t) i] + (float) (amplitude * std::sin (twoPi * hz * i / 48000.0));
        f.reset();
        f.analyseFrame (frame.data(), 0.033f, settings);
        return f.level[(size_t) bin] - f.floorCurve[(size_t) bin];
    };
    auto found = [&]
    {
        // A peak counts as the tone when it lies less than one bin from it; peaks of the noise
        // elsewhere are ignored.
        for (const auto& p : f.peaks)
            if (std::abs (p.frequency - (float) hz) < f.binWidth)
                return true;
        return false;
    };

    // Sensitivity s puts the threshold at 15 - 9 s / 100 dB: 8.7 dB at the fixed 70 %.
    // (Near 100 % this much noise passes the threshold everywhere and the cap of 160 peaks
    // keeps the strongest, so that end is not in the table.)
    struct Case { float sensitivity, prominence; bool kept; };
    // Each pair lies 0.08 dB to either side of its threshold: 8.7 dB at 70 %, 15 dB at 0 %.
    for (const auto c : { Case { 70.0f, 8.62f, false }, Case { 70.0f, 8.78f, true },
                          Case { 0.0f, 14.92f, false }, Case { 0.0f, 15.08f, true } })
    {
        HarmonicSettings settings;
        settings.sensitivity = c.sensitivity;
        // The tone's level in dB of full scale, halved in on the wanted prominence (the
        // noise under the tone makes the relation not quite a straight line).
        double low = -100.0, high = -20.0;
        // Forty halvings shrink the 80 dB range to far below a billionth of a dB. The first trial
        // is -60 dB, an amplitude of 0.001; too little prominence raises the lower end, otherwise
        // the upper end comes down.
        for (int step = 0; step < 40; ++step)
        {
            const double mid = 0.5 * (low + high);
            (analyse (std::pow (10.0, mid / 20.0), settings) < c.prominence ? low : high) = mid;
        }
        // This last analysis at the final level matters for more than the number: it leaves the
        // peaks that found() looks through below.
        const float measured = analyse (std::pow (10.0, 0.5 * (low + high) / 20.0), settings);
        // The 0.02 dB allowed here is smaller than the 0.08 dB between a case and its threshold,
        // so a case that passes this line is on the intended side.
        ASSERT_NEAR (measured, c.prominence, 0.02f) << "the fixture sets the tone's prominence";
        EXPECT_EQ (found(), c.kept) << c.sensitivity << " % at " << measured << " dB";
    }
}

TEST (HarmonicFit, CapsOnPeaksSeriesAndSets)
{
    // Peaks: a comb of 400 sines keeps the 160 strongest, in ascending frequency.
    HarmonicFinder f;
    f.prepare (48000.0);
    std::vector<float> samples ((size_t) f.n);
    for (int i = 0; i < f.n; ++i)
    {
        double v = 0.0;
        for (int k = 0; k < 400; ++k)
            v += 0.002 * (1.0 + 0.002 * k) * std::sin (twoPi * (40 + 40 * k) * f.binWidth * i / 48000.0);
        samples[(size_t) i] = (float) v;
    }
    f.analyseFrame (samples.data(), 0.033f, {});
    ASSERT_EQ ((int) f.peaks.size(), HarmonicFinder::maxPeaks);
    EXPECT_TRUE (std::is_sorted (f.peaks.begin(), f.peaks.end(),
                                 [] (const SpectralPeak& a, const SpectralPeak& b) { return a.frequency < b.frequency; }));

    // Series: seven unrelated notes give at most five.
    PeakFinder p;
    p.f.peaks.clear();
    // Four harmonics a note are one more than a series needs, so the notes compete for the five
    // places and are not turned away for too few matches.
    for (const float f0 : { 61.0f, 83.0f, 113.0f, 151.0f, 199.0f, 263.0f, 347.0f })
        for (int k = 1; k <= 4; ++k)
            p.f.peaks.push_back ({ f0 * (float) k, -20.0f, 30.0f, 0.9f, 0.9f });
    // The loops append note by note, 61, 122, 183, 244 and then 83, so the peaks have to be sorted
    // into the ascending order the analysis delivers.
    std::sort (p.f.peaks.begin(), p.f.peaks.end(), [] (const SpectralPeak& a, const SpectralPeak& b) { return a.frequency < b.frequency; });
    p.f.findSeries (p.settings);
    EXPECT_EQ ((int) p.f.series.size(), HarmonicFinder::maxSeries);

    // Sets: ten series at once start eight.
    p.f.series.clear();
    for (int i = 0; i < 10; ++i)
    {
        HarmonicSeries s;
        // Neighbours are a factor of 1.2 apart, far more than the 48th of an octave at which sets
        // merge, so the cap alone limits the number.
        s.fundamental = 100.0f * std::pow (1.2f, (float) i);
        s.score = 0.8f;
        p.f.series.push_back (s);
    }
    p.f.updateSets (0.033f, p.settings);
    EXPECT_EQ ((int) p.f.sets.size(), HarmonicFinder::maxSets);
    // Ids are handed out from 1 upwards, so the eighth set has id 8 and the two series left over
    // have used none.
    EXPECT_EQ (p.f.sets.back().id, 8);
}

// --- Following ---------------------------------------------------------------------------------

TEST (HarmonicSets, ASetOutlivesItsNoteByTheHoldThenDecaysOutUnlessHovered)
{
    for (const bool hovered : { false, true })
    {
        HarmonicsRig rig (48000.0);
        rig.play (sawtooth (110.0, 48000.0));
        ASSERT_EQ (rig.finder().sets.size(), 1u);
        const int id = rig.finder().sets[0].id;
        if (hovered)
        {
            // The hover is written straight into the input state, without a mouse event, so it
            // stays on this set for the whole test.
            rig.display->input().hoverHarmonic = id;
            rig.display->input().hoverHarmonicNumber = 3;
        }
        const float before = rig.finder().sets[0].confidence;

        // The note stops; within the hold of 0.51 s nothing decays.
        rig.signal = [] (double) { return 0.0f; };
        // Silence pushes the note out of the whole transform length at once. Otherwise the set
        // would go on being matched for some runs and the hold would begin later than stoppedAt.
        rig.push (70000);
        double stoppedAt = rig.nowMs;
        // Fifteen runs of 33 ms make exactly 495 ms, the last run inside the hold; the sixteenth
        // would be at 528 ms.
        while (rig.nowMs - stoppedAt < 495.0)
            rig.run (1);
        ASSERT_EQ (rig.finder().sets.size(), 1u);
        EXPECT_EQ (rig.finder().sets[0].confidence, before) << "held";

        // Past the hold the confidence falls with a time constant of about 0.51 s until
        // the set goes below 0.02.
        int runs = 0;
        // The cap of 150 runs is 4.95 s, well past the expected end. For the hovered set, which
        // does not go away, it is what ends the loop.
        while (! rig.finder().sets.empty() && runs < 150)
        {
            if (hovered)
                EXPECT_EQ (rig.finder().sets[0].confidence, before);
            rig.run (1);
            ++runs;
        }
        if (hovered)
            EXPECT_EQ (rig.finder().sets.size(), 1u) << "the hovered set stays";
        else
        {
            const double gone = (rig.nowMs - stoppedAt) / 1000.0;
            // Hold time plus the decay from the starting confidence to 0.02. From a confidence of
            // 1 that is 0.51 + 0.508 * 3.91, about 2.5 s. The tolerance is a little more than one
            // 33 ms run.
            EXPECT_NEAR (gone, 0.51 + 0.508 * std::log (before / 0.02), 0.05);
        }
    }
}

TEST (HarmonicSets, SetsWithinA48thOfAnOctaveMerge)
{
    struct Case { float second; size_t sets; };
    // The limit is 25 cents. A 60th of an octave is 20 cents, 101.16 Hz, and merges; a 40th is 30
    // cents, 101.75 Hz, and stays apart.
    for (const auto c : { Case { 100.0f * std::pow (2.0f, 1.0f / 60.0f), 1 }, Case { 100.0f * std::pow (2.0f, 1.0f / 40.0f), 2 } })
    {
        PeakFinder p;
        HarmonicSet a, b;
        a.id = 1; a.fundamental = 100.0f; a.confidence = 0.6f;
        b.id = 2; b.fundamental = c.second; b.confidence = 0.9f;
        p.f.sets = { a, b };
        p.f.updateSets (0.033f, p.settings);
        ASSERT_EQ (p.f.sets.size(), c.sets) << c.second;
        if (c.sets == 1)
            EXPECT_EQ (p.f.sets[0].id, 2) << "the more confident set stays";
    }

    // A pinned set wins over a more confident one.
    PeakFinder p;
    HarmonicSet a, b;
    a.id = 1; a.fundamental = 100.0f; a.confidence = 0.3f;
    b.id = 2; b.fundamental = 100.5f; b.confidence = 0.9f;
    p.f.sets = { a, b };
    // Pins the set with id 1; -1 leaves the second place empty. At 100.5 Hz the other set is under
    // 9 cents away, so the two must merge and the pin outweighs the confidence of 0.9.
    p.f.pinned = { 1, -1 };
    p.f.updateSets (0.033f, p.settings);
    ASSERT_EQ (p.f.sets.size(), 1u);
    EXPECT_EQ (p.f.sets[0].id, 1);
}

TEST (HarmonicSets, SwitchedOffTheFadeEndsAfterAboutSixTenthsOfASecondAndClearsEverything)
{
    HarmonicsRig rig (48000.0);
    rig.play (sawtooth (110.0, 48000.0));
    ASSERT_FALSE (rig.finder().sets.empty());
    auto& input = rig.display->input();
    input.hoverHarmonic = rig.finder().sets[0].id;
    input.hoverHarmonicNumber = 2;
    // The fade is set to full by hand, so that the time measured below is that of a complete
    // fade-out.
    rig.h().harmonicFade = 1.0f;

    set (*rig.processor, "harm_on", 0.0f);
    double t = 0.0;
    // Each step is a 16 ms frame, so about 40 steps are expected. The limit of 2 s keeps a fade
    // that never ends from hanging the test.
    while (rig.h().harmonicFade > 0.0f && t < 2.0)
    {
        rig.nowMs += 16.0;
        t += 0.016;
        rig.h().updateHarmonics (rig.nowMs, 0.016f);
    }
    EXPECT_NEAR (t, 0.64, 0.04);
    EXPECT_TRUE (rig.finder().sets.empty());
    EXPECT_EQ (input.hoverHarmonic, -1);
    EXPECT_EQ (input.hoverHarmonicNumber, 0);
    EXPECT_EQ (rig.h().label.set, -1);
    EXPECT_FALSE (rig.processor->analysis.inputMonoOn.load());
    // The run time goes back to 0 along with the sets, the hover and the label, so nothing of the
    // old state is left for the next time the markers are switched on.
    EXPECT_EQ (rig.h().lastRunMs, 0.0);
}

// --- Markers -----------------------------------------------------------------------------------

TEST (HarmonicMarkerTexts, OrdinalsTitlesAndCells)
{
    struct Case { int n; const char* suffix; };
    // 11, 12, 13, 111 and 112 take "th" in spite of their last digit, while 21 and 22 go by it.
    for (const auto c : { Case { 1, "st" }, Case { 2, "nd" }, Case { 3, "rd" }, Case { 4, "th" }, Case { 11, "th" }, Case { 12, "th" },
                          Case { 13, "th" }, Case { 21, "st" }, Case { 22, "nd" }, Case { 111, "th" }, Case { 112, "th" } })
        EXPECT_EQ (ordinalSuffix (c.n), juce::String (c.suffix)) << c.n;

    EXPECT_EQ (harmonicTitle (1), juce::String ("FUNDAMENTAL"));
    EXPECT_EQ (harmonicTitle (12), juce::String ("12th  HARMONIC"));
    EXPECT_EQ (harmonicTitle (22), juce::String ("22nd  HARMONIC"));

    HarmonicSet set;
    // Values that need rounding: a clarity of 0.734 becomes 73 % and a level of -18.26 becomes
    // -18.3 dB.
    set.clarity = 0.734f;
    set.slots[2] = { 220.0f, -18.26f, 1.0f, 0.0f };
    const auto cells = HarmonicMarkers::labelCells (set, 2);
    ASSERT_EQ (cells.size(), 4);
    EXPECT_EQ (cells[0], juce::String ("220.0 Hz"));
    EXPECT_EQ (cells[1], juce::String ("H2"));
    EXPECT_EQ (cells[2], juce::String ("-18.3 dB"));
    EXPECT_EQ (cells[3], juce::String ("73 %"));
}

namespace
{
    /** One confirmed set at 200 Hz with four visible harmonics, the analyser off. */
    struct MarkerRig : InputRig
    {
        MarkerRig()
        {
            d().harmonicsPlaced = true;
            set (p(), "harm_on", 1.0f);
            // With the analyser off there is no trace to sit on, so the dots are placed at the
            // slots' own level of -20 dB.
            d().setAnalyzerOn (false);
            HarmonicSet s;
            s.id = 1;
            s.fundamental = 200.0f;
            s.confidence = 1.0f;
            s.confirmed = true;
            s.clarity = 0.9f;
            for (int k = 1; k <= 4; ++k)
                s.slots[(size_t) k] = { 200.0f * (float) k, -20.0f, 1.0f, 0.0f };
            // The finder gets its rate before the set is put in, since a change of rate drops the
            // sets.
            h().finder.prepare (44100.0);
            h().finder.sets = { s };
            h().harmonicFade = 1.0f;
        }

        HarmonicMarkers& h() { return d().harmonics(); }
        // Where the dot of harmonic k is expected, from the same frequency and level mappings as
        // the markers, so the tests hold no fixed pixel positions.
        juce::Point<float> dot (int k) { return { h().harmonicX (200.0f * (float) k), h().levelToY (200.0f * (float) k, -20.0f) }; }

        // Draws the harmonics layer alone on black, so any brightness in the image comes from the
        // markers.
        juce::Image layer()
        {
            juce::Image image (juce::Image::RGB, d().getWidth(), d().getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            h().drawHarmonicsLayer (g);
            return image;
        }
    };

    float brightness (const juce::Image& image, juce::Point<float> p)
    {
        return image.getPixelAt ((int) std::lround (p.x), (int) std::lround (p.y)).getBrightness();
    }
}

TEST (HarmonicMarkerLayer, ABandOnTheHarmonicHidesOrHalvesIt)
{
    struct Case { float gain; float low, high; };
    // The third dot's brightness without a band is the reference; the cases below are judged by
    // their ratio to it.
    float alone = 0.0f;
    {
        MarkerRig rig;
        alone = brightness (rig.layer(), rig.dot (3));
        ASSERT_GT (alone, 0.5f);
    }
    for (const auto c : { Case { 1.75f, 0.0f, 0.02f }, Case { 1.0f, 0.35f, 0.65f } })
    {
        MarkerRig rig;
        // The band sits a 30th of an octave above the third harmonic, at about 614 Hz. A gain of
        // 1.75 has to hide the dot, a gain of 1 to leave roughly half of it.
        addBand (rig.p(), 0, 0, 600.0f * std::pow (2.0f, 1.0f / 30.0f), c.gain, 2.0f);
        rig.d().model().initialiseNode (0);
        const float b = brightness (rig.layer(), rig.dot (3));
        EXPECT_GE (b / alone, c.low) << c.gain;
        EXPECT_LE (b / alone, c.high) << c.gain;
        EXPECT_GT (brightness (rig.layer(), rig.dot (2)), 0.5f) << "the neighbour stays";
    }
}

TEST (HarmonicMarkerLayer, WithoutATraceDotsSitAtTheLevelWithAGlow)
{
    for (const bool hovered : { false, true })
    {
        MarkerRig rig;
        if (hovered)
        {
            rig.d().input().hoverHarmonic = 1;
            rig.d().input().hoverHarmonicNumber = 2;
        }
        const auto image = rig.layer();
        const auto p = rig.dot (2);
        EXPECT_GT (brightness (image, p), 0.6f);
        EXPECT_GT (brightness (image, p + juce::Point<float> (0.0f, 7.0f)), 0.01f) << "inside the glow";
        // 12 px lies between the two glow radii, 10 and 14. An 8-bit pixel's smallest step is
        // about 0.004, so below 0.003 means fully black.
        const float outside = brightness (image, p + juce::Point<float> (0.0f, 12.0f));
        if (hovered)
            EXPECT_GT (outside, 0.003f) << "the hovered glow is 14 px";
        else
            EXPECT_LT (outside, 0.003f) << "the glow is 10 px";
        EXPECT_LT (brightness (image, p + juce::Point<float> (0.0f, 16.0f)), 0.003f);
    }
}

TEST (HarmonicMarkerHits, WithinEighteenPixelsAnd48AboveTheDotOnlyWhileShown)
{
    MarkerRig rig;
    const auto p = rig.dot (2);
    std::int32_t set = -1, number = 0;
    struct Case { float dx, dy; bool hit; };
    // The area is not symmetrical: it reaches 18 px to each side and 48 px up, while a point 40 px
    // below the dot still hits.
    for (const auto c : { Case { 0.0f, 0.0f, true }, Case { 17.5f, 0.0f, true }, Case { -17.5f, 0.0f, true },
                          Case { 19.0f, 0.0f, false }, Case { 0.0f, -47.0f, true }, Case { 0.0f, -50.0f, false },
                          Case { 0.0f, 40.0f, true } })
    {
        const bool hit = rig.h().harmonicMarkerAt (p + juce::Point<float> (c.dx, c.dy), set, number);
        EXPECT_EQ (hit, c.hit) << c.dx << ", " << c.dy;
        if (hit)
        {
            EXPECT_EQ (set, 1);
            EXPECT_EQ (number, 2);
        }
    }
    // Just under half faded in, the markers no longer take the mouse. The last hit left set at 1,
    // so the -1 below shows that a miss writes it back.
    rig.h().harmonicFade = 0.49f;
    EXPECT_FALSE (rig.h().harmonicMarkerAt (p, set, number));
    EXPECT_EQ (set, -1);
}

TEST (HarmonicMarkerHits, AboveTheTraceOfAShownLane)
{
    MarkerRig rig;
    rig.d().setAnalyzerOn (true);
    auto& a = rig.d().analyser();
    // A flat trace at -40 dB on a lane that is not silent, while the slot's level is -20 dB. The
    // 48 px upwards now count from the trace, not from the slot's level.
    a.levelDb[0].fill (-40.0f);
    a.laneSilent = { false, false };
    const float x = rig.h().harmonicX (400.0f);
    const float trace = rig.h().traceYAt (x, 0);
    std::int32_t set = -1, number = 0;
    EXPECT_TRUE (rig.h().harmonicMarkerAt ({ x, trace - 45.0f }, set, number));
    EXPECT_EQ (number, 2);
    EXPECT_FALSE (rig.h().harmonicMarkerAt ({ x, trace - 52.0f }, set, number));
    EXPECT_TRUE (rig.h().harmonicMarkerAt ({ x, trace + 30.0f }, set, number));
}

TEST (HarmonicMarkerPress, MakesAQ8BellCuttingSixWhenReleasedAtOnceOrSelectsTheBandThere)
{
    {
        MarkerRig rig;
        // The recorder is attached before the click, so it sees the parameter changes of the press
        // from the first one on.
        GestureRecorder recorder (rig.p());
        rig.click (rig.dot (2));
        ASSERT_GT (rig.plain (0, "used"), 0.5f);
        EXPECT_EQ ((int) rig.plain (0, "type"), 0);
        EXPECT_NEAR (rig.plain (0, "freq"), 400.0f, 0.5f);
        EXPECT_NEAR (rig.plain (0, "q"), 8.0f, 0.01f);
        EXPECT_NEAR (rig.plain (0, "gain"), -6.0f, 0.01f);
        EXPECT_EQ (rig.d().model().selectedBand, 0);
        // The harmonic stays the active one after the release, so the new band remains tied to the
        // marker it came from.
        EXPECT_EQ (rig.d().input().activeHarmonicSet, 1);
        EXPECT_EQ (rig.d().input().activeHarmonicNumber, 2);
        EXPECT_TRUE (recorder.balanced());
        EXPECT_TRUE (recorder.valuesInsideGestures());
    }
    {
        // Dragged: the band keeps the dragged gain.
        MarkerRig rig;
        const auto p = rig.dot (2);
        // Dragging 30 px up has to end above 1 dB, which shows that the -6 dB of a plain click is
        // not applied on release.
        rig.dragTo (p, p + juce::Point<float> (0.0f, -30.0f));
        ASSERT_GT (rig.plain (0, "used"), 0.5f);
        EXPECT_GT (rig.plain (0, "gain"), 1.0f);
    }
    {
        MarkerRig rig;
        // A band at 402 Hz is under 9 cents from the second harmonic at 400 Hz, near enough for
        // the press to select it.
        addBand (rig.p(), 5, 0, 402.0f, 0.0f, 1.0f);
        rig.click (rig.dot (2));
        EXPECT_EQ (rig.d().model().selectedBand, 5);
        // A new band would have gone into slot 0, as in the first case, so the slots below 5 are
        // checked to be unused. The gain still at 0 shows that the selected band was not cut
        // either.
        for (int b = 0; b < 5; ++b)
            EXPECT_LT (rig.plain (b, "used"), 0.5f) << "no band made";
        EXPECT_EQ (rig.plain (5, "gain"), 0.0f);
    }
}

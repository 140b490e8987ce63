#include "CreativeTestUtils.h"

#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativePrototypes.h"
#include "dsp/eq/PhaserCombDesign.h"
#include "dsp/eq/SeriesBoundProbes.h"

#include <gtest/gtest.h>

using namespace creativetest;

namespace
{
    CreativeFilterSpec tiltSpec (int model, int repeats, double space, double width, double qUp, double qDown)
    {
        CreativeFilterSpec s;
        s.model = model;
        s.repeats = repeats;
        s.space = space;
        s.width = width;
        s.qUp = qUp;
        s.qDown = qDown;
        s.slope = 24;
        return s;
    }

    constexpr double fs = 48000;
    constexpr double seriesStackOfTwo = 2.0;   // two full peaks on top of each other
    constexpr int densePoints = 8000;          // some 720 an octave, far denser than the design's probes

    double denseHz (int i)
    {
        return 10.0 * std::pow (0.47 * fs / 10.0, (double) i / densePoints);
    }

    // The largest level, boost or cut, on the dense grid, and where it is.
    struct Loudest
    {
        double db = 0.0, hz = 0.0;
    };
    Loudest loudestOnDenseGrid (const BiquadCascade& c)
    {
        Loudest l;
        int at = 0;
        for (int i = 0; i <= densePoints; ++i)
        {
            const double level = std::abs (responseDb (c, denseHz (i), fs));
            if (! std::isfinite (level) || level > l.db)
            {
                l = { level, denseHz (i) };
                at = i;
            }
        }
        // A resonance narrower than the grid's step: a finer sweep between the loudest
        // point's neighbours.
        constexpr int fine = 400;
        const double lo = denseHz (std::max (at - 1, 0)), hi = denseHz (std::min (at + 1, densePoints));
        for (int i = 0; i <= fine && std::isfinite (l.db); ++i)
        {
            const double hz = lo * std::pow (hi / lo, (double) i / fine);
            const double level = std::abs (responseDb (c, hz, fs));
            if (! std::isfinite (level) || level > l.db)
                l = { level, hz };
        }
        // A notch or a resonance narrower than even that stands at the angle of its
        // section's zeros or poles.
        for (int i = 0; i < c.count; ++i)
        {
            const auto& q = c.sections[(size_t) i];
            for (const auto& [c0, c1, c2] :
                 { std::array<double, 3> { q.b0, q.b1, q.b2 }, std::array<double, 3> { 1.0, q.a1, q.a2 } })
            {
                if (c0 == 0.0 || ! (c1 * c1 < 4.0 * c0 * c2))
                    continue;   // real roots: no resonance on the unit circle
                const Complex root = (-c1 + std::sqrt (Complex (c1 * c1 - 4.0 * c0 * c2))) / (2.0 * c0);
                const double hz = std::abs (std::arg (root)) * fs / (2.0 * pi);
                if (! (hz >= 10.0 && hz <= 0.47 * fs))
                    continue;
                const double level = std::abs (responseDb (c, hz, fs));
                if (! std::isfinite (level) || level > l.db)
                    l = { level, hz };
            }
        }
        return l;
    }
}

TEST (PhaserTiltBound, EverySeriesStaysWithinTwoFullPeaks)
{
    // Each peak is matched to the band's gain at its centre, and the series as a whole
    // boosts or cuts no further than two full peaks on top of each other (within 1 %):
    // twice the gain, or twice what one peak alone reaches where its resonance (poles or
    // zeros raised apart) rings louder than its gain. A resonant peak's ringing does not
    // follow its gain, so one rescale of the series by its excess left such series up to
    // some 200 dB over the bound, and the design's probe grid missed narrow resonances
    // between its probes. The level is measured here on a grid of its own, and one peak
    // alone as a band of one repeat at the same frequency and slope (the series' slope
    // held to what its sections allow each peak, so that the lone peak is the series' own).
    int over = 0;
    double worstExcessDb = 0.0;
    for (int model : { CreativeModel::phaserTiltResonant, CreativeModel::phaserTiltEq })
        for (int repeats : { 2, 8, 16 })
            for (double space : { 0.05, 1.0, 4.0 })
                for (double width : { 0.0, 100.0 })
                    for (double qUp : { 0.6, 100.0 })
                        for (double qDown : { 0.0, 100.0 })
                            for (double f0 : { 67.0, 2000.0 })
                                for (double gainDb : { -24.0, -3.6, 5.0, 24.0 })
                                {
                                    auto spec = tiltSpec (model, repeats, space, width, qUp, qDown);
                                    spec.slope = std::min (spec.slope, 6.0 * (std::max (2, 32 / repeats) / 2));
                                    const auto c = designCreativeFilter (spec, fs, f0, gainDb, 1);
                                    const auto label = ::testing::Message()
                                                       << "model " << model << ", " << repeats << " peaks " << space
                                                       << " oct apart, width " << width << ", q-up " << qUp << ", q-down "
                                                       << qDown << ", at " << f0 << " Hz, " << gainDb << " dB";
                                    ASSERT_TRUE (allFinite (c)) << label;
                                    EXPECT_LT (maxPoleRadius (c), 1.0) << label;

                                    double fullPeakDb = std::abs (gainDb);
                                    auto lone = spec;
                                    lone.repeats = 1;
                                    const auto freqs = spacedFrequencies (std::min (f0, 0.4975 * fs), repeats, space, fs);
                                    for (int i = 0; i < freqs.count && model == CreativeModel::phaserTiltResonant; ++i)
                                        fullPeakDb = std::max (
                                            fullPeakDb,
                                            loudestOnDenseGrid (designCreativeFilter (lone, fs, freqs.hz[(size_t) i], gainDb, 1))
                                                .db);
                                    const double bound = 2.0 * fullPeakDb * 1.01;
                                    const auto loudest = loudestOnDenseGrid (c);
                                    worstExcessDb = std::max (worstExcessDb, loudest.db - bound);
                                    if (! (loudest.db <= bound + 0.01))
                                    {
                                        ++over;
                                        ADD_FAILURE()
                                            << label << ": " << loudest.db << " dB at " << loudest.hz << " Hz, bound " << bound;
                                    }
                                }
    EXPECT_EQ (over, 0) << "worst excess " << worstExcessDb << " dB";
}

TEST (PhaserTiltBound, AGainGlideThroughTheBoundMovesSmoothly)
{
    // A band gliding its gain from +1 to +24 dB takes its series through the bound, each
    // design from the last one's memory as the band keeps it, and without one. Between
    // neighbouring gains the response may move, anywhere, by no more than twice what the
    // bound itself moves (two full peaks, each moving by the gain's step): a search that
    // ends somewhere else within its tolerance at each step would step by up to 0.5 dB.
    // The rows take the series past one rescale: overlapping plain peaks, and resonant
    // ones whose ringing does not follow their gain.
    struct Row
    {
        int model, repeats;
        double space, width, qUp, qDown, f0;
    };
    const Row rows[] {
        { CreativeModel::phaserTiltEq, 16, 0.05, 100, 0, 0, 1000 },
        { CreativeModel::phaserTiltResonant, 16, 0.05, 100, 0.6, 0, 1000 },
        { CreativeModel::phaserTiltResonant, 16, 0.1, 100, 50, 0, 1000 },
        { CreativeModel::phaserTiltResonant, 2, 0.05, 100, 0.6, 100, 67 },
    };
    constexpr int steps = 240;
    const double gainStep = 23.0 / steps;
    for (const auto& r : rows)
        for (bool withMemory : { false, true })
        {
            auto spec = tiltSpec (r.model, r.repeats, r.space, r.width, r.qUp, r.qDown);
            spec.slope = std::min (spec.slope, 6.0 * (std::max (2, 32 / r.repeats) / 2));
            SeriesBoundMemory memory;
            BiquadCascade last;
            double worstStepDb = 0.0, worstAtDb = 0.0;
            for (int i = 0; i <= steps; ++i)
            {
                const double g = 1.0 + gainStep * i;
                const auto c = designCreativeFilter (spec, fs, r.f0, g, 1, withMemory ? &memory : nullptr);
                ASSERT_TRUE (allFinite (c));
                if (i > 0)
                    for (int j = 0; j <= densePoints; j += 4)
                    {
                        const double step = std::abs (responseDb (c, denseHz (j), fs) - responseDb (last, denseHz (j), fs));
                        if (step > worstStepDb)
                        {
                            worstStepDb = step;
                            worstAtDb = g;
                        }
                    }
                last = c;
            }
            EXPECT_LE (worstStepDb, 2.0 * seriesStackOfTwo * gainStep)
                << "model " << r.model << ", " << r.repeats << " peaks " << r.space << " oct apart, q-up " << r.qUp << ", q-down "
                << r.qDown << (withMemory ? ", with memory" : "") << ": a step at " << worstAtDb << " dB";
        }
}

namespace
{
    /** The series with no bound: each peak as the band's one peak at its gain, built
        straight from the peak prototype at every spaced frequency. */
    BiquadCascade unboundedSeries (const CreativeFilterSpec& spec, double f0, double gainDb)
    {
        const auto v = creativeDesignValues (spec, fs, f0, 1);
        const auto freqs = spacedFrequencies (v.f0, v.repeats, spec.space, fs);
        SectionBuilder b (fs, BiquadCascade::maxSections);
        for (int i = 0; i < freqs.count; ++i)
            appendShelfPairPeak (b, freqs.hz[(size_t) i], gainDb, v.widthOct, true, v.slope, v.zeroFactor, v.poleFactor);
        return b.cascade;
    }

    constexpr int glidePoints = 1000;
    std::vector<double> glideCurve (const BiquadCascade& c)
    {
        std::vector<double> db ((size_t) glidePoints + 1);
        for (int i = 0; i <= glidePoints; ++i)
            db[(size_t) i] = responseDb (c, 10.0 * std::pow (0.47 * fs / 10.0, (double) i / glidePoints), fs);
        return db;
    }
    double largestChange (const std::vector<double>& a, const std::vector<double>& b)
    {
        double m = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            m = std::max (m, std::abs (a[i] - b[i]));
        return m;
    }
    double loudest (const std::vector<double>& a)
    {
        double m = 0.0;
        for (double x : a)
            m = std::max (m, std::abs (x));
        return m;
    }
}

TEST (PhaserTiltBound, AGainGlideOfStackedResonancesStepsNoFurtherThanTheSeriesItself)
{
    // Resonant peaks a twentieth of an octave apart (or an octave, wide) stack their
    // ringing far past the bound at every gain (+100 dB and more). A glide of the band's
    // gain from -24 to +24 dB in steps of 0.1 dB, designed afresh and from the band's
    // memory: between neighbouring gains the bounded response may move, anywhere, by no
    // more than the series with no bound moves between the same gains, or than two full
    // peaks' own change (twice two gain steps), whichever is more. A bound searched on the
    // gain alone left these series flat at low gains and then stepped them up by 15 to 60
    // dB; with no bound at all they stood at +130 dB. And the series is taken back no
    // further than its bound asks: it keeps at least the lesser of its own level and two
    // peaks' gain (one setting here came out flat at every gain).
    struct Row
    {
        int repeats;
        double space, width, qUp, qDown, f0;
    };
    const Row rows[] {
        { 8, 0.05, 100, 0.6, 100, 2000 }, { 8, 0.05, 100, 100, 0, 2000 }, { 8, 0.05, 100, 100, 0, 67 },
        { 8, 0.05, 100, 0.6, 100, 67 },   { 8, 1.0, 100, 100, 0, 2000 },
    };
    constexpr double gainStep = 0.1;
    constexpr int steps = 480;
    for (const auto& r : rows)
    {
        auto spec = tiltSpec (CreativeModel::phaserTiltResonant, r.repeats, r.space, r.width, r.qUp, r.qDown);
        spec.slope = std::min (spec.slope, 6.0 * (std::max (2, 32 / r.repeats) / 2));
        const auto label = ::testing::Message() << r.repeats << " peaks " << r.space << " oct apart, width " << r.width
                                                << ", q-up " << r.qUp << ", q-down " << r.qDown << ", at " << r.f0 << " Hz";
        SeriesBoundMemory memory;
        std::vector<double> lastAfresh, lastRemembered, lastUnbounded;
        double worstExcessDb = 0.0, worstAtDb = 0.0, worstShortfallDb = 0.0, shortAtDb = 0.0;
        for (int i = 0; i <= steps; ++i)
        {
            const double g = -24.0 + gainStep * i;
            const auto afresh = designCreativeFilter (spec, fs, r.f0, g, 1);
            const auto remembered = designCreativeFilter (spec, fs, r.f0, g, 1, &memory);
            ASSERT_TRUE (allFinite (afresh) && allFinite (remembered)) << label;
            const auto a = glideCurve (afresh), m = glideCurve (remembered), u = glideCurve (unboundedSeries (spec, r.f0, g));
            const double kept = std::min (loudest (u), 2.0 * std::abs (g)) - loudest (a);
            if (kept > worstShortfallDb)
            {
                worstShortfallDb = kept;
                shortAtDb = g;
            }
            if (i > 0)
            {
                const double allowed = std::max (largestChange (u, lastUnbounded), 2.0 * seriesStackOfTwo * gainStep);
                const double excess = std::max (largestChange (a, lastAfresh), largestChange (m, lastRemembered)) - allowed;
                if (excess > worstExcessDb)
                {
                    worstExcessDb = excess;
                    worstAtDb = g;
                }
            }
            lastAfresh = a;
            lastRemembered = m;
            lastUnbounded = u;
        }
        EXPECT_LE (worstExcessDb, 0.05) << label << ": a step at " << worstAtDb << " dB";
        EXPECT_LE (worstShortfallDb, 0.5) << label << ": taken back too far at " << shortAtDb << " dB";
    }
}

TEST (PhaserTiltBound, TheSeriesPowerOfAProbeIsItsOwnWhateverIsMeasuredWithIt)
{
    // The series' measures take the power kernel's probes in any grouping (the grid with
    // its roots in one pass, the refinements a few at a time, a last probe repeated to
    // fill a vector), and hand each probe's power on as its level: a probe's power must be
    // the same bits however many probes are measured with it, for first-order series and
    // second-order ones alike, and match the cascade's own response.
    struct Case
    {
        int model, repeats;
        double slope, qUp, qDown;
    };
    const Case cases[] = {
        { CreativeModel::phaserTiltEq, 16, 24, 0, 0 },            // first-order shelves
        { CreativeModel::phaserTiltEq, 4, 24, 0, 0 },             // second-order shelves
        { CreativeModel::phaserTiltResonant, 8, 12, 0.6, 100 },   // resonant second-order
        { CreativeModel::phaserTiltResonant, 3, 48, 100, 0 },
    };
    constexpr int probeCount = 37;   // not a whole number of vectors
    std::array<double, probeCount> c1 {}, c2 {}, hz {};
    for (int j = 0; j < probeCount; ++j)
    {
        hz[(size_t) j] = 10.0 * std::pow (0.47 * fs / 10.0, (j + 0.37) / probeCount);
        c1[(size_t) j] = std::cos (2.0 * pi * hz[(size_t) j] / fs);
        c2[(size_t) j] = 2.0 * c1[(size_t) j] * c1[(size_t) j] - 1.0;
    }
    for (const auto& k : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << k.model << ", " << k.repeats << " repeats");
        auto spec = tiltSpec (k.model, k.repeats, 0.3, 40, k.qUp, k.qDown);
        spec.slope = k.slope;
        const auto c = designCreativeFilter (spec, fs, 1000.0, 9.0, 1.0);
        ASSERT_GT (c.count, 4);
        std::array<double, probeCount> together {};
        seriesbound::seriesPowers (c, 0, c1.data(), c2.data(), probeCount, together.data());
        const auto range = seriesbound::seriesPowerRange (c, 0, c1.data(), c2.data(), probeCount);
        EXPECT_EQ (range.largest, seriesbound::powerRangeOf (together.data(), probeCount).largest);
        EXPECT_EQ (range.smallest, seriesbound::powerRangeOf (together.data(), probeCount).smallest);
        for (int j = 0; j < probeCount; ++j)
        {
            double alone = 0.0;
            seriesbound::seriesPowers (c, 0, &c1[(size_t) j], &c2[(size_t) j], 1, &alone);
            EXPECT_EQ (alone, together[(size_t) j]) << "probe " << j;
            // Among the next few probes, from where it starts a vector of its own.
            const int n = std::min (5, probeCount - j);
            std::array<double, 5> among {};
            seriesbound::seriesPowers (c, 0, &c1[(size_t) j], &c2[(size_t) j], n, among.data());
            EXPECT_EQ (among[0], together[(size_t) j]) << "probe " << j;
            EXPECT_NEAR (10.0 * std::log10 (together[(size_t) j]), responseDb (c, hz[(size_t) j], fs), 1e-6) << "probe " << j;
        }
    }
}

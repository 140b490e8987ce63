#include "CreativeTestUtils.h"

#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/PhaserCombDesign.h"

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
        for (int i = 0; i <= densePoints; ++i)
        {
            const double level = std::abs (responseDb (c, denseHz (i), fs));
            if (! std::isfinite (level) || level > l.db)
                l = { level, denseHz (i) };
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
    for (int model : { 22, 23 })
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
                                    for (int i = 0; i < freqs.count && model == 22; ++i)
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
        { 23, 16, 0.05, 100, 0, 0, 1000 },
        { 22, 16, 0.05, 100, 0.6, 0, 1000 },
        { 22, 16, 0.1, 100, 50, 0, 1000 },
        { 22, 2, 0.05, 100, 0.6, 100, 67 },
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

#include "CreativeTestUtils.h"

#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/NotchStages.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace creativetest;

namespace
{
    constexpr double fs = 48000.0;

    struct SeriesCase
    {
        int model, repeats;
        double width, q, slope;
    };

    CreativeFilterSpec seriesSpec (const SeriesCase& c)
    {
        CreativeFilterSpec s;
        s.model = c.model;
        s.repeats = c.repeats;
        s.width = c.width;
        s.space = 2.0;
        s.slope = c.slope;
        return s;
    }

    std::vector<double> cascadeOutput (const BiquadCascade& c, const std::vector<double>& x)
    {
        std::vector<SectionState> st ((size_t) c.count);
        std::vector<double> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
        {
            double v = x[n];
            for (int s = 0; s < c.count; ++s)
                v = processSection (c.sections[(size_t) s], st[(size_t) s], v);
            y[n] = v;
        }
        return y;
    }

    std::vector<double> stagesOutput (const NotchStages& stages, std::vector<double> x)
    {
        SectionState st[NotchStages::maxSections] {};
        for (size_t start = 0; start < x.size(); start += 16)
            runNotchStages (stages, st, x.data() + start, (int) std::min<size_t> (16, x.size() - start));
        return x;
    }

    /** Noise at 0.07 into a band held still or moved, the design renewed every 16
        samples; the loudest sample after it settled. */
    template<typename OctavesAt>
    double movedPeak (const CreativeFilterSpec& spec, double centre, double q, int settle, int length, OctavesAt octavesAt)
    {
        NotchStages stages;
        SectionState st[NotchStages::maxSections] {};
        std::mt19937 noise (5);
        std::uniform_real_distribution<double> u (-0.07, 0.07);
        double peak = 0.0, x[16];
        for (int start = 0; start < length; start += 16)
        {
            makeNotchStages (designCreativeFilter (spec, fs, centre * std::pow (2.0, octavesAt (start)), 0.0, q), stages);
            if (! stages.active)
                return -1.0;
            for (auto& v : x)
                v = u (noise);
            runNotchStages (stages, st, x, 16);
            if (start >= settle)
                for (double v : x)
                    peak = std::max (peak, std::isfinite (v) ? std::abs (v) : 1.0e30);
        }
        return peak;
    }
}

TEST (NotchStages, PlayTheSameFilterAsTheCascade)
{
    // Series of notches narrow and wide, few and many, of both models; every notch of a
    // series is one stage of the cascade's sections that share its zeros.
    const SeriesCase cases[] {
        { CreativeModel::phaserNotchResonant, 1, 97.5, 18.5, 145 },   // one notch of 24 sections
        { CreativeModel::phaserNotchResonant, 4, 50, 0.7, 24 },
        { CreativeModel::phaserNotchResonant, 16, 97.5, 18.5, 145 },
        { CreativeModel::phaserNotchResonant, 5, 20, 5, 6 },   // first-order prototype
        { CreativeModel::phaserNotchMultiResonant, 1, 80, 18.5, 96 },
        { CreativeModel::phaserNotchMultiResonant, 4, 97.5, 5, 48 },
        { CreativeModel::phaserNotchMultiResonant, 16, 97.5, 18.5, 96 },
        { CreativeModel::phaserNotchMultiResonant, 16, 5, 0.7, 12 },
    };
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> u (-1.0, 1.0);
    std::vector<double> x (4096);
    x[0] = 1.0;   // an impulse, then noise
    for (size_t n = 2048; n < x.size(); ++n)
        x[n] = u (rng);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " repeats " << c.repeats << " width " << c.width);
        const auto cascade = designCreativeFilter (seriesSpec (c), fs, 1000.0, 0.0, c.q);
        NotchStages stages;
        makeNotchStages (cascade, stages);
        ASSERT_TRUE (stages.active);
        EXPECT_EQ (stages.sectionCount, cascade.count);
        // A stage for each prototype pole pair (or section) of each notch.
        const auto notches = std::max (1, (int) spacedFrequencies (1000.0, c.repeats, 2.0, fs).count);
        EXPECT_GE (stages.stageCount, notches);
        EXPECT_LE (stages.stageCount, (cascade.count + notches) / 2 + notches);

        // One channel, and two at once (the second on the input reversed).
        std::vector<double> reversed (x.rbegin(), x.rend());
        const auto want = cascadeOutput (cascade, x), wantSecond = cascadeOutput (cascade, reversed);
        const auto got = stagesOutput (stages, x);
        std::vector<double> first = x, second = reversed;
        SectionState left[NotchStages::maxSections] {}, right[NotchStages::maxSections] {};
        for (size_t start = 0; start < x.size(); start += 16)
            runNotchStages (stages, left, right, first.data() + start, second.data() + start, 16);
        double peak = 0.0, error = 0.0;
        for (size_t n = 0; n < x.size(); ++n)
        {
            peak = std::max ({ peak, std::abs (want[n]), std::abs (wantSecond[n]) });
            error = std::max (
                { error, std::abs (want[n] - got[n]), std::abs (want[n] - first[n]), std::abs (wantSecond[n] - second[n]) });
        }
        EXPECT_LT (error, 1e-6 * peak) << "peak " << peak;
    }
}

TEST (NotchStages, PairTheSectionsOfOnePrototypePoleAndRunTheCascadeWhereTheyCannotBeMade)
{
    NotchStages stages;
    // One notch of a second-order prototype, wide: its two sections, a decade and more
    // apart, are one stage.
    CreativeFilterSpec spec = seriesSpec ({ CreativeModel::phaserNotchResonant, 1, 97.5, 0.7, 12 });
    const auto wide = designCreativeFilter (spec, fs, 1000.0, 0.0, 0.7);
    ASSERT_EQ (wide.count, 2);
    makeNotchStages (wide, stages);
    EXPECT_TRUE (stages.active);
    EXPECT_EQ (stages.stageCount, 1);

    // A notch of 16 sections, some of its pairs' poles nearly meeting, run as pairs and
    // sections alone: each section's resonator takes the slot that mirrors the section's
    // place in the notch, whichever stage holds it, so that a pair coming apart or joining
    // as the band's Q moves leaves every state with its own poles.
    spec = seriesSpec ({ CreativeModel::phaserNotchMultiResonant, 1, 30, 18.5, 90 });
    const auto mixed = designCreativeFilter (spec, fs, 1000.0, 0.0, 18.5);
    ASSERT_EQ (mixed.count, 16);
    makeNotchStages (mixed, stages);
    ASSERT_TRUE (stages.active);
    EXPECT_GT (stages.stageCount, 8);    // some sections alone
    EXPECT_LT (stages.stageCount, 16);   // some paired
    for (int i = 0; i < mixed.count; ++i)
    {
        const int slot = mixed.count - 1 - i;
        const StateVariableSection own (mixed.sections[(size_t) i]);
        EXPECT_DOUBLE_EQ (stages.resonators[(size_t) slot].a1, own.a1) << i;
        EXPECT_DOUBLE_EQ (stages.resonators[(size_t) slot].a3, own.a3) << i;
    }

    // Sections that share their zeros but no prototype pole pair, two alike among them:
    // each a stage of its own.
    BiquadCascade c;
    c.count = 3;
    c.sections[0] = c.sections[1] = { 0.9, -1.6, 0.9, -1.7, 0.8 };
    c.sections[2] = { 0.9, -1.6, 0.9, -1.75, 0.9 };
    makeNotchStages (c, stages);
    EXPECT_TRUE (stages.active);
    EXPECT_EQ (stages.stageCount, 3);

    // A pole on the unit circle: the cascade runs as it is.
    c.sections[1] = { 1.0, -1.9, 1.0, -1.9, 1.0 };
    makeNotchStages (c, stages);
    EXPECT_FALSE (stages.active);
}

TEST (NotchStages, AWideResonantSeriesMovedStaysNearItsHeldLevel)
{
    // Notches seven octaves wide with their edges' resonance raised, the band's frequency
    // moved by a sine or hopped by a square as its automation does, the design renewed
    // every 16 samples under the running stages. Each plays within 6 dB of the loudest
    // of the frequencies it passes held still. The same series run as its cascade (every
    // section carrying the notch's zeros) played 20 to 450 dB over it; each notch run as
    // one stage, up to 99 dB; its sections not paired where their poles nearly meet, as
    // much again.
    const double centre = 4341, depthOct = 0.18;
    const int settle = (int) (2.0 * fs), length = (int) (3.0 * fs);
    const SeriesCase cases[] {
        { CreativeModel::phaserNotchResonant, 16, 97.5, 18.5, 145 },
        { CreativeModel::phaserNotchResonant, 4, 97.5, 5, 145 },
        { CreativeModel::phaserNotchResonant, 2, 97.5, 18.5, 90 },    // notches of 15 sections
        { CreativeModel::phaserNotchResonant, 1, 97.5, 0.05, 138 },   // 23 sections, the sharpest pair damped
        { CreativeModel::phaserNotchMultiResonant, 16, 97.5, 18.5, 145 },
        { CreativeModel::phaserNotchMultiResonant, 4, 80, 18.5, 145 },
        { CreativeModel::phaserNotchMultiResonant, 4, 97.5, 5, 145 },
        { CreativeModel::phaserNotchMultiResonant, 2, 50, 18.5, 90 },   // pairs whose poles nearly meet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "model " << c.model << " repeats " << c.repeats << " width " << c.width << " q "
                                         << c.q);
        const auto spec = seriesSpec (c);
        double held = 0.0;
        for (double k : { -1.0, 0.0, 1.0 })
            held = std::max (held, movedPeak (spec, centre, c.q, settle, length, [&] (int) { return k * depthOct; }));
        ASSERT_GT (held, 0.001);

        const auto phase = [settle] (int n, double hz) { return n < settle ? 0.0 : hz * (n - settle) / fs; };
        for (double hz : { 2.0, 16.0 })
        {
            const double sine = movedPeak (spec, centre, c.q, settle, length,
                                           [&] (int n) { return depthOct * std::sin (2 * pi * phase (n, hz)); });
            EXPECT_LT (sine, 2.0 * held) << hz << " Hz, held " << held;
        }
        const double square = movedPeak (
            spec, centre, c.q, settle, length,
            [&] (int n) { return n < settle ? 0.0 : (std::fmod (phase (n, 16), 1.0) < 0.5 ? 0.5 : -0.5) * depthOct; });
        EXPECT_LT (square, 2.0 * held) << "held " << held;
    }
}

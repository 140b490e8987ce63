// Band saturation: the parallel structure (mix, output compensation, residual), the
// region and colour filters, the curve tables, and what prepare redesigns.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/SaturationBand.h"

#include <gtest/gtest.h>

using namespace stereotest;

namespace
{
SaturationBandParams params (int model, float driveDb, float mix, float outputDb)
{
    SaturationBandParams p;
    p.model = model;
    p.driveDb = driveDb;
    p.mix = mix;
    p.outputDb = outputDb;
    return p;
}

/** Mono run in 512-sample blocks with fixed settings; harmonics and energies collected. */
struct Run
{
    std::vector<float> out, harmonic;
    double energy[2] {};
};

Run run (SaturationBand& s, std::vector<float> x, const SaturationBandParams& p)
{
    Run r;
    r.harmonic.assign (x.size(), 0.0f);
    for (size_t i = 0; i < x.size(); i += 512)
    {
        const int n = (int) std::min<size_t> (512, x.size() - i);
        float* ch[1] { x.data() + i };
        float* h[2] { r.harmonic.data() + i, nullptr };
        s.process (ch, 1, n, p, p, h, r.energy);
    }
    r.out = std::move (x);
    return r;
}

double compensation (int model, float driveDb, float outputDb)
{
    const auto& m = saturationModel (model);
    return std::pow (10.0, (m.makeupPerDriveDb * driveDb + outputDb + m.makeupOffsetDb) / 20.0);
}

bool statesClear (const SaturationBand::Channel& c)
{
    for (const Biquad* b : { &c.regionFilter, &c.emphasis, &c.deEmphasis, &c.outputLowPass, &c.residualDcBlock,
                             &c.evenDcBlock, &c.shapedUp[0], &c.shapedUp[1], &c.shapedDown[0], &c.shapedDown[1],
                             &c.linearDown[1], &c.plainUp[0], &c.evenDown[1], &c.colourHighPass, &c.colourPeak,
                             &c.colourShelf })
        if (b->s1 != 0.0 || b->s2 != 0.0)
            return false;
    return true;
}
} // namespace

TEST (SaturationBand, MixZeroGivesTheInput)
{
    for (int model : { 0, 1, 3, 6, 9 })
        for (int region : { 0, 1, 2, 3 })
        {
            SaturationBand s;
            s.prepare (model, 48000, region, 800, 1.0);
            const auto in = noise (2048);
            const auto r = run (s, in, params (model, 30, 0, 6));
            EXPECT_EQ (maxDifference (r.out.data(), in.data(), 0, 2048), 0.0) << model << " " << region;
        }
}

TEST (SaturationBand, FullMixOnTheWholeSignalIsCompensatedSaturation)
{
    // Region 0 and mix 1: out = k y. Without a colour equaliser or low-pass y = x + D and the
    // harmonic output is k D, so out minus harmonics is the compensated input; with the colour
    // equaliser the linear part is k colour (x).
    struct Case { int model; float driveDb, outputDb; };
    for (auto c : { Case { 0, 10, 0 }, Case { 2, 25, -3 }, Case { 4, 0, 6 }, Case { 6, 35, 0 }, Case { 9, 15, 2 } })
    {
        SaturationBand s;
        s.prepare (c.model, 48000, 0, 1000, 1.0);
        const auto in = sine (220, 48000, 9600, 0.6);
        const auto r = run (s, in, params (c.model, c.driveDb, 1, c.outputDb));
        const double k = compensation (c.model, c.driveDb, c.outputDb);
        double worst = 0.0;
        for (int i = 0; i < 9600; ++i)
            worst = std::max (worst, std::abs (r.out[(size_t) i] - r.harmonic[(size_t) i] - k * in[(size_t) i]));
        EXPECT_LT (worst, 1.0e-5) << c.model;
        EXPECT_GT (rms (r.harmonic.data(), 4800, 9600), 1.0e-4) << "the clipper distorts at this drive";
    }
}

TEST (SaturationBand, LowDriveLeavesAlmostNoResidual)
{
    for (int model = 0; model < numSaturationModels; ++model)
    {
        SaturationBand s;
        s.prepare (model, 48000, 1, 1000, 1.0);
        const auto r = run (s, sine (1000, 48000, 9600, 0.5), params (model, -40, 1, 0));
        ASSERT_GT (r.energy[1], 0.0);
        EXPECT_LT (r.energy[0] / r.energy[1], 1.0e-6) << saturationModel (model).name;
    }
}

TEST (SaturationBand, OutputLowPassOnlyBelowTheLimit)
{
    const double fs = 48000, K = 2.0 * fs;
    struct Case { int model; double lowPassHz; bool filtered; };
    for (auto c : { Case { 1, 8021.96, true }, Case { 3, 94076.55, true }, Case { 2, 95779.39, false } })
    {
        SaturationBand s;
        s.prepare (c.model, fs, 0, 1000, 1.0);
        const auto& lp = s.channels[0].outputLowPass.c;
        EXPECT_EQ (saturationModel (c.model).lowPassHz, c.lowPassHz);
        if (c.filtered)
        {
            const double p7 = 2.0 * pi * c.lowPassHz;
            EXPECT_NEAR (lp.b0, p7 / (p7 + K), 1e-15);
            EXPECT_NEAR (lp.a1, (p7 - K) / (p7 + K), 1e-15);
        }
        else
        {
            EXPECT_EQ (lp, BiquadCoeffs {});
        }
    }
}

TEST (SaturationBand, ColourModelsLowPassOnlyTheResidual)
{
    // At low drive "Purple" and "Hot Iron" pass the colour equaliser times k: a 15 kHz tone is
    // not cut by their output low-pass (8 kHz for "Purple"), which acts on the residual alone.
    const double fs = 48000;
    for (int model : { 1, 3 })
    {
        SaturationBand s;
        s.prepare (model, fs, 0, 1000, 1.0);
        const auto in = sine (15000, fs, 9600, 0.5);
        const auto r = run (s, in, params (model, -40, 1, 0));
        const auto& ch = s.channels[0];
        const double colour = std::abs (responseAt (ch.colourHighPass.c, 15000, fs) * responseAt (ch.colourPeak.c, 15000, fs)
                                        * responseAt (ch.colourShelf.c, 15000, fs));
        const double expect = 0.5 * colour * compensation (model, -40, 0);
        EXPECT_NEAR (measureTone (r.out.data(), 4800, 9600, 15000, fs).amplitude / expect, 1.0, 0.005)
            << saturationModel (model).name;
    }
}

TEST (SaturationBand, RegionFilters)
{
    const double fs = 48000;
    struct Case { int region; double hz, q, designHz, designQ; };
    for (auto c : { Case { 1, 1000, 0.1, 1000, 0.3 }, Case { 1, 1000, 2.0, 1000, 2.0 }, Case { 1, 30000, 1.0, 0.49 * fs, 1.0 } })
    {
        SaturationBand s;
        s.prepare (2, fs, c.region, c.hz, c.q);
        EXPECT_EQ (s.channels[0].regionFilter.c, designUnityBandPass (c.designHz, c.designQ, fs));
        EXPECT_NEAR (std::abs (responseAt (s.channels[1].regionFilter.c, c.designHz, fs)), 1.0, 1e-9);
    }

    SaturationBand low, high, whole;
    low.prepare (2, fs, 2, 500, 1.0);
    high.prepare (2, fs, 3, 500, 1.0);
    whole.prepare (2, fs, 0, 500, 1.0);
    EXPECT_NEAR (std::abs (responseAt (low.channels[0].regionFilter.c, 50, fs)), 1.0, 1e-3);
    EXPECT_LT (std::abs (responseAt (low.channels[0].regionFilter.c, 10000, fs)), 0.01);
    EXPECT_NEAR (std::abs (responseAt (high.channels[0].regionFilter.c, 10000, fs)), 1.0, 1e-3);
    EXPECT_EQ (whole.channels[0].regionFilter.c, BiquadCoeffs {});
}

TEST (SaturationBand, PrepareRedesignsOnlyWhatChanged)
{
    const double fs = 48000;
    SaturationBand s;
    s.prepare (5, fs, 1, 1000, 1.0);
    run (s, noise (1024), params (5, 20, 1, 0));
    const auto before = s.channels[0];

    // 0.05 %: nothing at all.
    s.prepare (5, fs, 1, 1000.5, 1.0005);
    EXPECT_EQ (s.bandFrequency, 1000.0);
    EXPECT_EQ (s.channels[0].regionFilter.c, before.regionFilter.c);
    EXPECT_EQ (s.channels[0].regionFilter.s1, before.regionFilter.s1);

    // 0.2 %: the region filter only, memories kept.
    s.prepare (5, fs, 1, 1002, 1.0);
    EXPECT_NE (s.channels[0].regionFilter.c, before.regionFilter.c);
    EXPECT_EQ (s.channels[0].regionFilter.s1, before.regionFilter.s1);
    EXPECT_EQ (s.channels[0].shapedUp[0].s1, before.shapedUp[0].s1);

    // A model change redesigns the model's sections and keeps the region filter's memories;
    // the new model's own start from the remembered signal at the next process call.
    const auto region = s.channels[0].regionFilter;
    s.prepare (6, fs, 1, 1002, 1.0);
    EXPECT_NE (s.channels[0].emphasis.c, before.emphasis.c);
    EXPECT_EQ (s.channels[0].regionFilter.s1, region.s1);
    EXPECT_TRUE (s.settlePending);

    // A rate change starts everything from rest.
    s.prepare (6, 44100, 1, 1002, 1.0);
    EXPECT_TRUE (statesClear (s.channels[0]));
    EXPECT_FALSE (s.settlePending);
}

TEST (SaturationBand, OneSampleBlockUsesTheCurrentValues)
{
    const auto prev = params (2, -10, 0.2f, -6), cur = params (2, 30, 0.9f, 3);
    SaturationBand a, b;
    a.prepare (2, 48000, 0, 1000, 1);
    b.prepare (2, 48000, 0, 1000, 1);
    float x = 0.7f, y = 0.7f;
    float* ca[1] { &x };
    float* cb[1] { &y };
    a.process (ca, 1, 1, prev, cur, nullptr, nullptr);
    b.process (cb, 1, 1, cur, cur, nullptr, nullptr);
    EXPECT_NEAR (x, y, 1e-6f);
    EXPECT_NE (x, 0.7f);
}

TEST (SaturationBand, NonFiniteInputGivesSilenceAndClearsThatChannel)
{
    for (float bad : { std::nanf (""), INFINITY })
    {
        SaturationBand s;
        s.prepare (1, 48000, 1, 1000, 1);
        auto l = noise (512, 0.5, 1), r = noise (512, 0.5, 2);
        l[511] = bad;
        float* ch[2] { l.data(), r.data() };
        const auto p = params (1, 20, 1, 0);
        double energy[2] {};
        s.process (ch, 2, 512, p, p, nullptr, energy);
        EXPECT_EQ (l[511], 0.0f);
        EXPECT_TRUE (statesClear (s.channels[0]));
        EXPECT_FALSE (statesClear (s.channels[1]));
        EXPECT_TRUE (clean (l.data(), 512));
        EXPECT_TRUE (std::isfinite (energy[0]) && std::isfinite (energy[1]));
    }
}

TEST (SaturationBand, NonFiniteControlsCountAsDry)
{
    SaturationBand s;
    s.prepare (2, 48000, 0, 1000, 1);
    const auto in = noise (1024);
    auto p = params (2, std::nanf (""), std::nanf (""), INFINITY);
    const auto r = run (s, in, p);
    EXPECT_EQ (maxDifference (r.out.data(), in.data(), 0, 1024), 0.0);

    // A non-finite frequency, Q or rate keeps the last design.
    const auto region = s.channels[0].regionFilter.c;
    s.prepare (2, std::nan (""), 0, std::nan (""), INFINITY);
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.bandFrequency, 1000.0);
    EXPECT_EQ (s.channels[0].regionFilter.c, region);
}

TEST (SaturationBand, HermiteLookupsMatchTheCurves)
{
    for (int model = 0; model < numSaturationModels; ++model)
    {
        const double* v = softClipCurve (model);
        const double c = saturationModel (model).clipOrder;
        double worst = 0.0;
        for (double x = -63.99; x < 63.99; x += 0.0173)
        {
            if (std::abs (x) <= 0.03125)
                continue;
            const double direct = x / std::pow (1.0 + std::pow (std::abs (x), c), 1.0 / c);
            worst = std::max (worst, std::abs (hermiteLookup (v, v + softClipCurveCount, x, 64, 1.0 / 128, softClipCurveCount) - direct));
        }
        EXPECT_LT (worst, 2.0e-6) << saturationModel (model).name;
        // The table's own points are exact.
        EXPECT_DOUBLE_EQ (v[8192 + 128], 1.0 / std::pow (2.0, 1.0 / c));
    }

    const double* t = tanhCurve();
    double worst = 0.0;
    for (double x = -19.98; x < 19.98; x += 0.0071)
        worst = std::max (worst, std::abs (hermiteLookup (t, t + tanhCurveCount, x, 20, 1.0 / 64, tanhCurveCount) - std::tanh (x)));
    EXPECT_LT (worst, 1.0e-8);
    EXPECT_EQ (softClipCurve (-5), softClipCurve (0));
    EXPECT_EQ (softClipCurve (42), softClipCurve (9));
}

TEST (SaturationBand, StereoRunsEachChannelAsMono)
{
    // Both channels run side by side; each must come out exactly as it would alone, a
    // non-finite sample on one side included.
    for (int model : { 0, 1, 6 })
    {
        SaturationBand stereo, left, right;
        for (auto* s : { &stereo, &left, &right })
            s->prepare (model, 44100, 1, 700, 0.8);
        auto l = noise (2048, 0.7, 1), r = noise (2048, 0.7, 2);
        l[999] = std::nanf ("");
        auto ml = l, mr = r;
        std::vector<float> hs (2048, 0.0f), hl (2048, 0.0f);
        const auto prev = params (model, 5, 0.3f, 0), cur = params (model, 25, 1, -3);
        for (int i = 0; i < 2048; i += 256)
        {
            float* st[2] { l.data() + i, r.data() + i };
            float* sh[2] { hs.data() + i, nullptr };
            stereo.process (st, 2, 256, i == 0 ? prev : cur, cur, sh, nullptr);
            float* a[1] { ml.data() + i };
            float* ah[1] { hl.data() + i };
            left.process (a, 1, 256, i == 0 ? prev : cur, cur, ah, nullptr);
            float* b[1] { mr.data() + i };
            right.process (b, 1, 256, i == 0 ? prev : cur, cur, nullptr, nullptr);
        }
        EXPECT_EQ (maxDifference (l.data(), ml.data(), 0, 2048), 0.0) << model;
        EXPECT_EQ (maxDifference (r.data(), mr.data(), 0, 2048), 0.0) << model;
        EXPECT_EQ (maxDifference (hs.data(), hl.data(), 0, 2048), 0.0) << model;
        EXPECT_EQ (l[999], 0.0f);
    }
}

TEST (SaturationBand, ClipperEvaluationMatchesTheCurve)
{
    // The table serves 0.03125 < |v| < 63.99; tiny and huge inputs are computed directly
    // and match the formula to double precision.
    for (int model = 0; model < numSaturationModels; ++model)
    {
        const double c = saturationModel (model).clipOrder;
        for (double v : { 0.0, 1e-12, -3e-7, 0.001, -0.0171, 0.03125, -0.03125, 0.5, -7.3, 63.5, 64.0, -900.0, 1e12 })
        {
            const double direct = v / std::pow (1.0 + std::pow (std::abs (v), c), 1.0 / c);
            const bool table = std::abs (v) > 0.03125 && std::abs (v) < 63.9921875;
            EXPECT_NEAR (saturationClip (model, v), direct, table ? 2.0e-6 : 1.0e-15 * std::max (1.0, std::abs (direct)))
                << saturationModel (model).name << " at " << v;
        }
    }
}

namespace
{
    /** A band saturation taking a loud program in 512-sample stereo blocks, with a hot
    whole-signal saturation after it (drive 40 dB, output +14 dB, as band saturations in
    series meet each other), recording per block the band's largest sample-to-sample step
    and the following saturation's peak. */
    struct SeriesRun
    {
        std::vector<double> step, after;
        std::vector<float> band[2];   // the band's own output
    };

    constexpr int seriesBlocks = 24, seriesChange = 16;

    SeriesRun runSeries (int modelBefore, int modelAfter, int region)
    {
        SaturationBand band, hot;
        const auto hotParams = params (4, 39.9f, 0.425f, 14.4f);
        auto l = sine (60, 48000, seriesBlocks * 512, 12.0), r = sine (60, 48000, seriesBlocks * 512, 12.0, 1.0);
        const auto tl = sine (190, 48000, seriesBlocks * 512, 4.0), tr = sine (190, 48000, seriesBlocks * 512, 4.0, 2.0);
        const auto nl = noise (seriesBlocks * 512, 0.3, 5), nr = noise (seriesBlocks * 512, 0.3, 6);
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] += tl[i] + nl[i];
            r[i] += tr[i] + nr[i];
        }
        SeriesRun out;
        float last[2] {};
        for (int b = 0; b < seriesBlocks; ++b)
        {
            const int model = b < seriesChange ? modelBefore : modelAfter;
            band.prepare (model, 48000, region, 6547, 1.53);
            hot.prepare (4, 48000, 0, 14.1, 1.0);
            float* ch[2] { l.data() + b * 512, r.data() + b * 512 };
            const auto p = params (model, 5, 0.591f, 9.6f);
            band.process (ch, 2, 512, p, p, nullptr, nullptr);
            for (int c = 0; c < 2; ++c)
                out.band[c].insert (out.band[c].end(), ch[c], ch[c] + 512);
            double step = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    step = std::max (step, (double) std::abs (ch[c][i] - (i > 0 ? ch[c][i - 1] : last[c])));
                    if (i == 511)
                        last[c] = ch[c][i];
                }
            hot.process (ch, 2, 512, hotParams, hotParams, nullptr, nullptr);
            double peak = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    peak = std::max (peak, (double) std::abs (ch[c][i]));
            out.step.push_back (step);
            out.after.push_back (peak);
        }
        return out;
    }
}   // namespace

TEST (SaturationBand, ModelChangeUnderLoudProgramDoesNotStep)
{
    // Every pair of models, switched at a block boundary under a loud program with a strong
    // low tone: the band's largest sample step in the switch block, and the peak of the hot
    // saturation after it, stay within 6 dB of the larger of the two models' own on the same
    // program, each held still.
    for (int region : { 0, 2 })
    {
        std::vector<SeriesRun> held;
        for (int m = 0; m < numSaturationModels; ++m)
            held.push_back (runSeries (m, m, region));
        auto steadyOf = [] (const std::vector<double>& v) { return *std::max_element (v.begin() + seriesChange - 4, v.end()); };

        for (int from = 0; from < numSaturationModels; ++from)
            for (int to = 0; to < numSaturationModels; ++to)
            {
                if (from == to)
                    continue;
                const auto run = runSeries (from, to, region);
                const double stepBound = std::max (steadyOf (held[(size_t) from].step), steadyOf (held[(size_t) to].step));
                const double afterBound = std::max (steadyOf (held[(size_t) from].after), steadyOf (held[(size_t) to].after));
                EXPECT_LE (run.step[seriesChange], 2.0 * stepBound)
                    << saturationModel (from).name << " -> " << saturationModel (to).name << ", region " << region;
                EXPECT_LE (run.after[seriesChange], 2.0 * afterBound)
                    << saturationModel (from).name << " -> " << saturationModel (to).name << ", region " << region;
            }
    }
}

TEST (SaturationBand, ModelChangeTakesUpTheNewModelsRunningSound)
{
    // After the change has glided out (5 ms), the band moves as one that ran the new model
    // all along: its sample steps differ from that band's by under 5.5 % of the largest
    // (restarted from rest the new model's sections differed by up to a third). The steps
    // leave out the slow offset of the DC blocks, which a short history cannot tell from a
    // low tone. The largest step is the held band's own: "Hygge I" on the whole signal
    // compresses this program's highs as much as its lows, so its steps are the smallest
    // of the models' (1.22, where a band that lifted the highs made 2.06) while the
    // takeover's own error stays about 0.06.
    for (int region : { 0, 2 })
        for (int from = 0; from < numSaturationModels; ++from)
            for (int to = 0; to < numSaturationModels; ++to)
            {
                if (from == to)
                    continue;
                const auto run = runSeries (from, to, region);
                const auto held = runSeries (to, to, region);
                const size_t start = seriesChange * 512 + 240;
                double worst = 0.0, largest = 0.0;
                for (int c = 0; c < 2; ++c)
                    for (size_t i = start; i < run.band[c].size(); ++i)
                    {
                        const double heldStep = held.band[c][i] - held.band[c][i - 1];
                        worst = std::max (worst, std::abs (run.band[c][i] - run.band[c][i - 1] - heldStep));
                        largest = std::max (largest, std::abs (heldStep));
                    }
                EXPECT_LT (worst, 0.055 * largest)
                    << saturationModel (from).name << " -> " << saturationModel (to).name << ", region " << region;
            }
}

// Facts of the response graphs a user can check, the response caches, and the curves'
// behaviour for unprepared bays and hostile values.

#include "editor/units/RackResponses.h"
#include "editor/units/UnitCurveSupport.h"
#include "editor/units/UnitResponses.h"

#include "dsp/rack_tone/Mq4Engine.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Te2Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

using namespace unitcurvetest;
using unitcurves::EngineMirror;

namespace
{
    // A bay with its snapshot and an updated mirror, ready to be asked for a response. The members
    // are initialised in the order declared: the snapshot is read from the stored bay, so bay has
    // to come first.
    struct Drawn
    {
        FakeBay bay;
        unitcurves::Snapshot snapshot;
        EngineMirror mirror;

        // The parameter b has been moved from by the time the snapshot is taken, so the snapshot
        // reads the member. A bayRate of 0 stands for a bay that was not prepared, as
        // UnpreparedBaysDrawFlat uses it.
        explicit Drawn (FakeBay b, double rate = 48000.0, double bayRate = 48000.0)
            : bay (std::move (b)), snapshot (bay.snapshot (rate, bayRate))
        {
            // The curve functions read their filter sections from the mirror's engines, so the
            // update has to come before the first query.
            mirror.update (snapshot);
        }
        // Takes a frequency in hertz, on the grid or not; the tests that call responseDbAt() pass
        // a grid index from 0 to 240 instead.
        double at (double hz) { return unitcurves::absoluteResponseDb (snapshot, mirror, hz); }
    };
}

// The 240 steps span three decades, so 80 steps make one decade: index 80 is 20 * 1000^(80/240) =
// 200 Hz. Both ends are included, hence 241 points.
TEST (Responses, GridRunsTwentyHertzToTwentyKilohertz)
{
    EXPECT_DOUBLE_EQ (unitcurves::gridFrequency (0), 20.0);
    EXPECT_NEAR (unitcurves::gridFrequency (80), 200.0, 1e-9);
    EXPECT_NEAR (unitcurves::gridFrequency (240), 20000.0, 1e-8);
    EXPECT_EQ (unitcurves::gridFrequencies().size(), 241u);
}

TEST (Responses, Mq4CentredKnobsDrawTheMainPath)
{
    FakeBay b (ModuleKind::mq4);
    // A knob at 0.5 has band weight 0, as the loop at the end of this test confirms, so these five
    // bands add nothing to the main path.
    for (const char* s : { "q_sub", "q_40", "q_160", "q_650", "q_2k5" })
        b.set (s, 0.5f);
    b.set ("q_airf", 0.0f).set ("q_trim", 1.0f).set ("q_in", 1.0f);
    Drawn d (std::move (b));
    const auto& e = d.mirror.bay().tone->mq4;
    for (double hz : { 30.0, 400.0, 3000.0, 15000.0 })
    {
        std::complex<double> h = 1.0;
        // The sections run in series, so their complex responses multiply. The polar value is z^-1
        // at this frequency, and it must use the rate the sections were designed for, not the
        // bay's 48 kHz.
        for (const auto& s : e.main)
            h *= rackresponse::biquadResponseAt (s, std::polar (1.0, -2.0 * pi * hz / e.designRate));
        EXPECT_NEAR (d.at (hz), 20.0 * std::log10 (std::abs (h)), 1e-9) << hz;
    }
    // The Part's weights at knob 0 are the engine's.
    const double w0[5] { -0.0602256, -0.0763981, -0.0620187, -0.0676968, -0.0582266 };
    // Fixes the weight curve at three places: slightly negative at the bottom of the knob, 0 at
    // the centre and 1 at the top.
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_NEAR (mq4BandWeightFor (j, 0.0f), w0[j], 5e-6) << j;   // the engine holds them to four places
        EXPECT_DOUBLE_EQ (mq4BandWeightFor (j, 0.5f), 0.0);
        EXPECT_DOUBLE_EQ (mq4BandWeightFor (j, 1.0f), 1.0);
    }
}

TEST (Responses, Mq4OutDrawsFlat)
{
    FakeBay b (ModuleKind::mq4);
    // Settings off their centres, so that a graph which ignored the switch would not come out
    // flat. The comparison with 0 is exact: with the unit out, no filter rounding may show.
    b.set ("q_in", 0.0f).set ("q_sub", 1.0f).set ("q_trim", 0.2f);
    Drawn d (std::move (b));
    for (int k = 0; k < 241; k += 20)
        EXPECT_EQ (unitcurves::responseDbAt (d.snapshot, d.mirror, k), 0.0);
}

TEST (Responses, Fr4CentredKnobsDrawFlat)
{
    FakeBay b (ModuleKind::fr4);
    for (const char* s : { "r_40", "r_150", "r_1k8", "r_16k", "r_out" })
        b.set (s, 0.5f);
    Drawn d (std::move (b));
    for (int k = 0; k < 241; k += 10)
        EXPECT_NEAR (unitcurves::responseDbAt (d.snapshot, d.mirror, k), 0.0, 1e-9);
}

// The expected value is built from the bands one at a time. Each single-band response has its own
// automatic trim taken off, the bare peaks are multiplied, and the trim for seven equal gains, -g,
// is applied once: at g = 3 the sum of the peaks less 3 dB, at g = -5 the sum plus 5 dB.
TEST (Responses, Tb252EqualGainsDrawSevenPeaksLessTheTrim)
{
    for (float g : { 3.0f, -5.0f })
    {
        FakeBay b (ModuleKind::tb252);
        for (const char* s : { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k" })
            b.set (s, g);
        Drawn d (std::move (b));
        const float gains[7] { g, g, g, g, g, g, g };
        for (double hz : { 60.0, 900.0, 10000.0 })
        {
            double product = 1.0;
            for (int i = 0; i < 7; ++i)
            {
                // Cleared on each turn, so one band alone has a gain.
                float one[7] {};
                one[i] = g;
                product *= std::pow (10.0, (rackresponse::tb252Response (one, hz, 48000.0) - tb252AutoTrimDb (one)) / 20.0);
            }
            EXPECT_NEAR (rackresponse::tb252Response (gains, hz, 48000.0), 20.0 * std::log10 (product) - g, 1e-4) << hz;
        }
    }
    // Gains of 0.04 dB round to nothing.
    const float tiny[7] { 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f, 0.04f };
    EXPECT_NEAR (rackresponse::tb252Response (tiny, 130.0, 48000.0), 0.0, 1e-9);
}

TEST (Responses, Ox15EveryVariantPassesZeroAtOneKilohertz)
{
    // 1 kHz comes first, so t[0] is the reference point; the table follows the order of the list,
    // which need not be sorted.
    const std::vector<double> oneK { 1000.0, 20.0, 20000.0 };
    for (int v = 0; v <= 4; ++v)
    {
        const auto t = rackresponse::ox15BuildResponseTable (v, oneK);
        // An assertion, since the lines below index three entries and a shorter table must end the
        // test here.
        ASSERT_EQ (t.size(), 3u);
        EXPECT_NEAR (t[0], 0.0, 1e-9) << v;
        EXPECT_TRUE (std::isfinite (t[1]) && std::isfinite (t[2]));
    }
    // The path switch at Input picks the input path whatever the speed and EQ.
    FakeBay b (ModuleKind::ox15);
    // Speed and EQ stay the same between the first two checks, so the step from variant 4 to 3
    // comes from the path switch alone.
    b.set ("ox_path", 0.0f).set ("ox_ips", 0.0f).set ("ox_eq", 1.0f);
    EXPECT_EQ (unitcurves::ResponseCaches::ox15Variant (b.snapshot()), 4);
    b.set ("ox_path", 1.0f);
    EXPECT_EQ (unitcurves::ResponseCaches::ox15Variant (b.snapshot()), 3);
    b.set ("ox_ips", 1.0f).set ("ox_eq", 0.0f);
    EXPECT_EQ (unitcurves::ResponseCaches::ox15Variant (b.snapshot()), 0);
}

TEST (Responses, CachesRebuildOnlyOnAKeyChange)
{
    // The counters are shared by the whole test program, so only differences from the starting
    // value mean anything. The first expected build presumes that variant 2 is not already the one
    // held.
    const int ox = unitcurves::ResponseCaches::ox15Builds();
    unitcurves::ResponseCaches::ox15 (2);
    unitcurves::ResponseCaches::ox15 (2);
    EXPECT_EQ (unitcurves::ResponseCaches::ox15Builds(), ox + 1);
    // Only the latest variant is kept: 3 replaces 2, and asking for 2 again builds once more,
    // which brings the total to three.
    unitcurves::ResponseCaches::ox15 (3);
    unitcurves::ResponseCaches::ox15 (2);
    EXPECT_EQ (unitcurves::ResponseCaches::ox15Builds(), ox + 3);

    const int dl = unitcurves::ResponseCaches::dl88Builds();
    unitcurves::ResponseCaches::dl88 (7, 48000.0);
    unitcurves::ResponseCaches::dl88 (7, 48000.0);
    EXPECT_EQ (unitcurves::ResponseCaches::dl88Builds(), dl + 1);
    // The key has two parts. Here only the rate changes, in the next call only the first argument,
    // and each costs one build.
    unitcurves::ResponseCaches::dl88 (7, 96000.0);
    unitcurves::ResponseCaches::dl88 (8, 96000.0);
    EXPECT_EQ (unitcurves::ResponseCaches::dl88Builds(), dl + 3);
}

TEST (Responses, ShortTablesReadFlat)
{
    EngineMirror unprepared;
    const std::vector<std::complex<double>> none;
    // An empty table has no entry 100, and the mirror has not been updated either; the answer must
    // be 0 dB rather than a read past the end, although the blend of 0.6 asks for the table.
    EXPECT_DOUBLE_EQ (unitcurves::dl88ResponseAt (none, 100, 0.6, unprepared, 1000.0), 0.0);
    // Blend 0 leaves only the tilt stages, whatever the table holds.
    FakeBay b (ModuleKind::dl88);
    b.set ("y_lf", 6.0f).set ("y_hf", -4.0f).set ("y_blend", 0.0f);
    Drawn d (std::move (b));
    // Full length, so the length check does not hide it. Each entry has a magnitude of about 3.6,
    // or 11 dB, so any share of the table leaking through at blend 0 would break the tolerance of
    // 1e-9.
    const std::vector<std::complex<double>> wild (241, std::complex<double> (3.0, -2.0));
    const auto& e = d.mirror.bay().tone->dl88;
    for (int k : { 0, 100, 240 })
    {
        // The index selects the table entry and the frequency drives the tilt filters, so the two
        // arguments have to describe the same point.
        const double f = unitcurves::gridFrequency (k);
        const auto z = std::polar (1.0, -2.0 * pi * f / e.rate);
        const double tilt = 20.0 * std::log10 (std::abs (rackresponse::bayBiquadResponse (z, e.lfShelf) * rackresponse::bayBiquadResponse (z, e.hfShelf)));
        EXPECT_NEAR (unitcurves::dl88ResponseAt (wild, k, 0.0, d.mirror, f), tilt, 1e-9);
    }
}

TEST (Responses, Pq1aOutDrawsTheLinePath)
{
    // The line path the engine plays with "EQ In" off, whatever the knobs, at 192 kHz:
    // -0.522, -0.418 and +0.158 dB at 100 Hz, 1 kHz and 10 kHz. (With its sections' poles
    // and zeros the other way round it would read -6.975, -7.079 and -7.655 dB.)
    FakeBay b (ModuleKind::pq1a);
    b.set ("pq_in", 0.0f).set ("pq_lfb", 8.0f).set ("pq_hfb", 3.0f);
    Drawn d (std::move (b));
    EXPECT_NEAR (d.at (100.0), -0.522, 2e-3);
    EXPECT_NEAR (d.at (1000.0), -0.418, 2e-3);
    EXPECT_NEAR (d.at (10000.0), 0.158, 2e-3);
    FakeBay other (ModuleKind::pq1a);
    // The same switch position with the other knobs at their defaults: equal readings show that
    // the boosts set above do not reach the line path.
    other.set ("pq_in", 0.0f);
    Drawn plain (std::move (other));
    EXPECT_DOUBLE_EQ (plain.at (1000.0), d.at (1000.0));
}

TEST (Responses, Bt2PlainDrawsTheCouplingHighPasses)
{
    // With drive, relief and transformer off, the coupling filters are what remains. 5 Hz and 2 Hz
    // lie below the graph's 20 Hz start, so the response function is called directly.
    Bt2Params p;
    p.bt_pre = p.bt_post = 0.0f;
    p.bt_relief = 0.0f;
    p.bt_xfmr = false;
    EXPECT_NEAR (rackresponse::bt2Response (p, 5.0), -0.74, 0.01);
    EXPECT_NEAR (rackresponse::bt2Response (p, 1000.0), 0.0, 1e-3);
    EXPECT_LT (rackresponse::bt2Response (p, 2.0), -3.0);
}

TEST (Responses, UnpreparedBaysDrawFlat)
{
    for (int kind : { 18, 19, 20, 21, 24, 28, 29, 42 })
    {
        FakeBay b (kind);
        // The bay rate of 0 is what leaves the engines unprepared; the first rate stays valid. The
        // mirror must then read exactly 0 dB and not evaluate filters that have no design.
        Drawn d (std::move (b), 48000.0, 0.0);
        for (int k = 0; k < 241; k += 30)
            EXPECT_EQ (unitcurves::responseDbAt (d.snapshot, d.mirror, k), 0.0) << kind;
    }
}

TEST (Responses, EveryKindFiniteForHostileValues)
{
    const float hostile[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };
    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        // Multiband is let through for its band levels, which the inner loop checks along with the
        // response curve.
        if (! unitcurves::isResponseKind (kind) && kind != ModuleKind::multiband)
            continue;
        for (float h : hostile)
        {
            FakeBay b (kind);
            // Writes straight into the store, past set(). The type is spared, because it selects
            // the kind under test.
            for (int i = 0; i < bayParamSuffixCount; ++i)
                if (i != bayParamSuffixIndex ("type"))
                    b.store[(size_t) i].store (h);
            // The first rate is tried at zero and NaN too, while the bay rate stays usable. A new
            // mirror for each rate keeps an earlier update from hiding a bad one.
            for (double rate : { 48000.0, 0.0, std::numeric_limits<double>::quiet_NaN() })
            {
                const auto s = b.snapshot (rate, 44100.0);
                EngineMirror m;
                m.update (s);
                const auto curve = unitcurves::responseCurve (s, m);
                for (double v : curve)
                    ASSERT_TRUE (std::isfinite (v)) << "kind " << kind << " value " << h;
                for (int band = 0; band < 4; ++band)
                    ASSERT_TRUE (std::isfinite (unitcurves::multibandBandLevelDb (s, band, 1000.0, h))) << kind;
            }
        }
    }
}

TEST (Responses, Ax102ThruIsFlat)
{
    // "Thru" plays the dry input: whatever the tape settings, the graph is a flat line.
    FakeBay b (ModuleKind::ax102);
    b.set ("l_path", 3.0f).set ("l_ips", 0.0f).set ("l_emph", 1.0f).set ("l_tape", 3.0f);
    Drawn d (std::move (b));
    for (int k = 0; k < 241; k += 20)
        EXPECT_EQ (unitcurves::responseDbAt (d.snapshot, d.mirror, k), 0.0) << k;
    // The repro path at the same settings is not flat: the sweep measures its shape.
    FakeBay r (ModuleKind::ax102);
    // Only the path differs from the bay above, so the flat line there comes from the path and not
    // from neutral tape settings. Index 240 is 20 kHz.
    r.set ("l_path", 1.0f).set ("l_ips", 0.0f).set ("l_emph", 1.0f).set ("l_tape", 3.0f);
    Drawn repro (std::move (r));
    EXPECT_GT (std::abs (unitcurves::responseDbAt (repro.snapshot, repro.mirror, 240)), 0.5);
}

TEST (Responses, NewKindsFiniteForRandomSettings)
{
    // Random values across and far beyond every row's range, the rates a host may give.
    std::mt19937 random (55);
    // The fixed seed makes a failing trial repeatable. One generator runs through all the kinds,
    // so adding or reordering kinds changes the values that later ones receive.
    std::uniform_real_distribution<float> wide (-300.0f, 300.0f);
    for (int kind : { ModuleKind::mg4, ModuleKind::hx69, ModuleKind::ax102, ModuleKind::hg2 })
        for (int trial = 0; trial < 12; ++trial)
        {
            FakeBay b (kind);
            for (int i = 0; i < bayParamSuffixCount; ++i)
                if (i != bayParamSuffixIndex ("type"))
                    b.store[(size_t) i].store (trial % 2 == 0 ? wide (random) : std::floor (wide (random) / 60.0f));
            // Even trials use fractional values across the full range, odd ones whole numbers from
            // about -5 to 4, which suit switches. The rate changes with period three and the style
            // with period two, so twelve trials meet each of the six pairings twice.
            const double rate = trial % 3 == 0 ? 44100.0 : trial % 3 == 1 ? 96000.0 : 192000.0;
            Drawn d (std::move (b), rate, rate);
            const auto curve = unitcurves::responseCurve (d.snapshot, d.mirror);
            for (double v : curve)
                ASSERT_TRUE (std::isfinite (v)) << "kind " << kind << " trial " << trial;
        }
}

TEST (Responses, Hg2MirrorDesignsAtTheBaysRate)
{
    // The curve's sections are the ones of the bay's rate, not the 48 kHz an engine
    // starts from.
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        // Host and bay rate are set alike, and 48 kHz is left out of the list because a mirror
        // that ignored the rate would pass there.
        Drawn d (FakeBay (ModuleKind::hg2), rate, rate);
        EXPECT_DOUBLE_EQ (d.mirror.bay().tone->hg2.sampleRate, rate);
    }
}

TEST (Responses, Te2EvaluatesAtItsInternalRate)
{
    struct Case { double rate, internal; };
    // The engine runs at four times 44.1 and 48 kHz, twice 96 kHz, and 176.4 kHz unchanged.
    // Filters evaluated at the bay's own rate instead would be off most near the top of the range,
    // which is why a point at 15 kHz is read as well.
    for (const auto c : { Case { 44100.0, 176400.0 }, Case { 48000.0, 192000.0 }, Case { 96000.0, 192000.0 }, Case { 176400.0, 176400.0 } })
    {
        Drawn d (FakeBay (ModuleKind::te2), c.rate, c.rate);
        EXPECT_DOUBLE_EQ (d.mirror.bay().tone->te2.internalRate, c.internal) << c.rate;
        EXPECT_TRUE (std::isfinite (d.at (15000.0)));
    }
}

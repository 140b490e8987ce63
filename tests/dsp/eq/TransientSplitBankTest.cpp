/*
 * Renders signals in place through a prepared TransientSplitBank and compares the result with the
 * input, a reference level, or the bank's masks and section gains. State carries over from one
 * render call to the next until prepare runs again, and several tests rely on that to warm up,
 * settle or recover. The central identity is that with both part gains at 1 and no maps, the
 * transient and tonal parts add up to the input. The drum-hit and bad-parameter tests run two
 * banks side by side, so that their outputs differ only through the signal or the parameters.
 */
#include "dsp/eq/TransientSplitBank.h"

#include "GlobalBlockTestUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace blocktest;

namespace
{
    using Signal = std::vector<std::vector<float>>;
    constexpr int bands = TransientSplitBank::numBands;

    std::unique_ptr<TransientSplitBank> makeBank (double fs)
    {
        auto b = std::make_unique<TransientSplitBank>();
        b->prepare (fs);
        return b;
    }

    // Processes x in place. It takes one or two channels, since ch has two slots, and all must be
    // as long as the first, whose size sets the number of samples. Null maps stand for no map.
    void render (TransientSplitBank& e, Signal& x, const TransientSplitParams& p, int block = 100,
                 const float* transientMap = nullptr, const float* tonalMap = nullptr)
    {
        inBlocks ((int) x[0].size(), block, [&] (int start, int m)
        {
            float* ch[2] {};
            for (size_t c = 0; c < x.size(); ++c)
                ch[c] = x[c].data() + start;
            e.process (ch, (int) x.size(), m, p, transientMap, tonalMap);
        });
    }

    /** A sustained 440 Hz tone with a drum-like hit (decaying noise burst) at `hit`. */
    std::vector<float> toneAndHit (int n, int hit, bool withHit)
    {
        auto x = sine (440.0, 48000.0, n, 0.2f);
        if (withHit)
        {
            // The burst starts at the hit and decays by a factor e every 600 samples, 12.5 ms at
            // 48 kHz. The tone below it is the same with or without the hit, so subtracting the
            // two signals leaves the hit alone.
            const auto burst = noise (n - hit, 7, 0.8f);
            for (int i = hit; i < n; ++i)
                x[(size_t) i] += burst[(size_t) (i - hit)] * (float) std::exp (-(i - hit) / 600.0);
        }
        return x;
    }
}

//==============================================================================
class SplitBankAtRate : public ::testing::TestWithParam<double> {};

TEST_P (SplitBankAtRate, NeutralIsExactAndUnityGainsSumBackToTheInput)
{
    const double fs = GetParam();
    // The bank first runs at 32 kHz with its transient part muted. Any envelope, filter state or
    // part gain that survived the second prepare would show up in the comparisons below.
    auto e = makeBank (32000.0);
    Signal warm { noise (5000, 1, 0.5f), noise (5000, 2, 0.5f) };
    TransientSplitParams loud;
    loud.transientGain = 0.0f;
    render (*e, warm, loud);
    e->prepare (fs);

    const Signal in { toneAndHit (9600, 4000, true), noise (9600, 3, 0.5f) };
    auto out = in;
    TransientSplitParams neutral;
    neutral.neutral = true;
    neutral.transientGain = 0.0f;   // ignored while neutral
    // 77 doesn't divide 9600, so the blocks never line up with a round length and the last one is
    // shorter (52 samples).
    render (*e, out, neutral, 77);
    EXPECT_EQ (out, in);

    // Gains 1 without maps: T + R = x to rounding.
    out = in;
    render (*e, out, {}, 77);
    // Neutral has to be bit-exact, but here the parts are computed and added again, so a rounding
    // error of 1e-6 is allowed.
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (maxAbsDiff (in[(size_t) c].data(), out[(size_t) c].data(), 9600), 1.0e-6) << c;

    // The split itself acts: with the transient part removed the output differs.
    out = in;
    // A bank that merely copied its input would pass both checks above; this one fails it.
    render (*e, out, loud, 77);
    EXPECT_GT (maxAbsDiff (in[0].data(), out[0].data(), 9600), 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rates, SplitBankAtRate, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

//==============================================================================
struct TopBandCase { double fs, topHz; };

class SplitBankTopBand : public ::testing::TestWithParam<TopBandCase> {};

TEST_P (SplitBankTopBand, BandsRunGeometricallyFrom30Hz)
{
    const auto c = GetParam();
    auto e = makeBank (c.fs);
    EXPECT_NEAR (e->bandCentreHz (0), 30.0, 1.0e-9);
    // In these cases the top centre is the lower of 16 kHz and 0.42 of the rate: 0.42 x 32000 =
    // 13440, while 0.42 x 44100 = 18522 is over 16 kHz.
    EXPECT_NEAR (e->bandCentreHz (bands - 1), c.topHz, c.topHz * 1.0e-12);
}

INSTANTIATE_TEST_SUITE_P (Rates, SplitBankTopBand, ::testing::Values (
    TopBandCase { 44100.0, 16000.0 }, TopBandCase { 32000.0, 13440.0 }, TopBandCase { 96000.0, 16000.0 }));

//==============================================================================
TEST (SplitBank, SilenceGivesMasksOfOne)
{
    auto e = makeBank (48000.0);
    // Noise moves the envelopes first, so the masks of 1 are reached by decay and not just left
    // over from prepare. The 3 s of silence that follow are 15 times the slowest fall time.
    Signal x { noise (4800, 1, 0.5f) };
    render (*e, x, {});
    Signal quiet { std::vector<float> (3 * 48000, 0.0f) };   // the 30 Hz band's slow envelope falls over 200 ms
    render (*e, quiet, {});
    for (int b = 0; b < bands; ++b)
        EXPECT_EQ (e->maskAt (b), 1.0) << b;
    EXPECT_TRUE (cleanSignal (quiet[0]));
}

TEST (SplitBank, SectionGainsStayWithinTheirRange)
{
    auto e = makeBank (48000.0);
    for (double target : { -1000.0, -60.0, 40.0, 1000.0 })
    {
        double targets[bands], gains[bands];
        // Neighbouring bands ask for opposite gains, which overlapping sections can hardly
        // deliver; the solver is pushed well outside its limits of -72 and +12 dB.
        for (int b = 0; b < bands; ++b)
            targets[b] = (b % 2 == 0) ? target : -target;
        e->solveSectionGains (targets, gains);
        for (int b = 0; b < bands; ++b)
        {
            EXPECT_GE (gains[b], -72.0) << target;
            EXPECT_LE (gains[b], 12.0) << target;
        }
    }
    // A lone target: the section at that band does most of the work, its neighbours
    // compensate the overlap.
    double targets[bands] {}, gains[bands];
    targets[16] = -6.0;
    e->solveSectionGains (targets, gains);
    // The positive neighbours take back part of the cut at band 16, so its own section must go
    // below the -6 dB asked for.
    EXPECT_LT (gains[16], -6.0);
    EXPECT_GT (gains[15], 0.0);
}

struct MapCase { const char* what; float mapDb; bool sections; };

class SplitBankMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P (SplitBankMaps, SmallMapsBuildNoSections)
{
    const auto c = GetParam();
    auto e = makeBank (48000.0);
    // One linear gain per bin of a 1024-point spectrum, DC to Nyquist (1024 / 2 + 1 = 513). At 48
    // kHz a bin is 46.875 Hz wide, so bin 40 is 1875 Hz.
    std::vector<float> map (513, 1.0f);
    for (int k = 40; k < 80; ++k)   // about 1.9 to 3.7 kHz
        map[(size_t) k] = (float) std::pow (10.0, c.mapDb / 20.0);
    Signal x { noise (512, 1, 0.5f) };
    // Both parts get the same map, so both section counts have to agree with the case. A single
    // block is enough for the maps to take effect.
    render (*e, x, {}, 512, map.data(), map.data());
    EXPECT_EQ (e->transientSectionCount() > 0, c.sections) << c.what;
    EXPECT_EQ (e->tonalSectionCount() > 0, c.sections) << c.what;
    for (int b = 0; b < bands; ++b)
    {
        const double g = e->transientSectionGainDb (b);
        // Small gains are dropped to exactly 0 and not kept as tiny sections, so nothing may lie
        // between 0 and 0.03 dB.
        EXPECT_TRUE (g == 0.0 || std::abs (g) >= 0.03) << c.what << " band " << b;
        EXPECT_GE (g, -72.0);
        EXPECT_LE (g, 12.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Maps, SplitBankMaps, ::testing::Values (
    MapCase { "within 0.01 dB: no sections", 0.009f, false },
    MapCase { "gains within 0.03 dB are dropped", 0.03f, false },
    MapCase { "a 6 dB lift builds sections", 6.0f, true },
    MapCase { "a 60 dB cut builds sections", -60.0f, true }));

TEST (SplitBank, AUserMapShapesItsPart)
{
    // A tonal map of -12 dB over 2..4 kHz, transient part untouched: a steady 3 kHz tone
    // (tonal) drops by about 12 dB, a 300 Hz tone passes.
    std::vector<float> tonalMap (513, 1.0f);
    // Bins 43 to 85 cover about 2016 to 3984 Hz, and a gain of 0.25 is -12.04 dB.
    for (int k = 43; k < 86; ++k)
        tonalMap[(size_t) k] = 0.25f;
    for (auto [freq, expectDb] : { std::pair<double, double> { 3000.0, -12.0 }, { 300.0, 0.0 } })
    {
        auto e = makeBank (48000.0);
        Signal x { sine (freq, 48000.0, 48000, 0.3f) };
        render (*e, x, {}, 512, nullptr, tonalMap.data());
        // Only the second half second is measured, when the envelopes and sections have settled. A
        // sine of amplitude 0.3 has an RMS of 0.3 / sqrt (2), about 0.212.
        EXPECT_NEAR (db (rms (x[0].data() + 24000, 24000) / (0.3 / std::sqrt (2.0))), expectDb, 1.5) << freq;
    }
}

TEST (SplitBank, TransientGainZeroCutsADrumHitWithin16SamplesAndKeepsTheTone)
{
    constexpr int n = 24000, hit = 12000;
    auto e = makeBank (48000.0);
    TransientSplitParams p;
    p.transientGain = 0.0f;
    Signal tone { toneAndHit (n, hit, false) };
    render (*e, tone, p, 256);
    // The sustained tone stays (within 1 dB once settled).
    EXPECT_NEAR (db (rms (tone[0].data() + 6000, 6000) / (0.2 / std::sqrt (2.0))), 0.0, 1.0);

    // A fresh bank with the same settings: up to the hit both banks see identical input, so the
    // outputs part only because of the hit.
    auto f = makeBank (48000.0);
    Signal hitSignal { toneAndHit (n, hit, true) };
    const auto in = hitSignal[0];
    render (*f, hitSignal, p, 256);
    // What the hit adds, before and after the split, from 16 samples after its onset on.
    std::vector<float> addedIn (256), addedOut (256);
    for (int i = 0; i < 256; ++i)
    {
        addedIn[(size_t) i] = in[(size_t) (hit + 16 + i)] - tone[0][(size_t) (hit + 16 + i)];
        addedOut[(size_t) i] = hitSignal[0][(size_t) (hit + 16 + i)] - tone[0][(size_t) (hit + 16 + i)];
    }
    // The window runs from 16 to 271 samples after the onset, so the first third of a millisecond
    // may pass. -6 dB means at most half the added level is left.
    EXPECT_LT (db (rms (addedOut.data(), 256) / rms (addedIn.data(), 256)), -6.0);
}

TEST (SplitBank, ExtremeInputInEitherChannelStaysFiniteAndRecovers)
{
    // Poison reaches only the second channel's states: every state is checked.
    for (int channel : { 0, 1 })
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
        {
            auto e = makeBank (48000.0);
            TransientSplitParams p;
            p.transientGain = 0.5f;
            Signal x { noise (4800, 1, 0.5f), noise (4800, 2, 0.5f) };
            for (int i = 2000; i < 2005; ++i)
                x[(size_t) channel][(size_t) i] = bad;
            render (*e, x, p, 512);
            EXPECT_TRUE (cleanSignal (x[0]) && cleanSignal (x[1])) << channel << " " << bad;

            // The same bank continues without prepare, so it has to clear the poisoned states by
            // itself.
            const Signal in { noise (4800, 3, 0.5f), noise (4800, 4, 0.5f) };
            auto out = in;
            render (*e, out, {}, 512);
            // Once the part gains have glided back to 1 (a few control updates), T + R = x.
            for (int c = 0; c < 2; ++c)
                EXPECT_LT (maxAbsDiff (in[(size_t) c].data() + 2400, out[(size_t) c].data() + 2400, 2400), 1.0e-6) << channel << " " << bad;
        }
}

TEST (SplitBank, NonFiniteParametersFallBackToZeroOrUnity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN and both infinities are spread over all five fields. The first three must act as 0 and
    // the two gains as 1.
    TransientSplitParams bad;
    bad.separation = nan;
    bad.decay = inf;
    bad.smoothingMs = nan;
    bad.transientGain = nan;
    bad.tonalGain = -inf;
    TransientSplitParams fallback;
    fallback.separation = 0.0f;
    fallback.decay = 0.0f;
    fallback.smoothingMs = 0.0f;
    fallback.transientGain = 1.0f;
    fallback.tonalGain = 1.0f;

    const Signal in { toneAndHit (9600, 4000, true), noise (9600, 3, 0.5f) };
    auto a = in, b = in;
    auto e = makeBank (48000.0), f = makeBank (48000.0);
    render (*e, a, bad);
    render (*f, b, fallback);
    // Bit equality shows that each bad value is replaced as a whole. It would also fail on NaN
    // output, because NaN doesn't compare equal to itself.
    EXPECT_EQ (a, b);
    EXPECT_TRUE (cleanSignal (a[0]) && cleanSignal (a[1]));
}

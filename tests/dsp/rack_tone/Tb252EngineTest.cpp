/*
 * Exercises a seven-band equaliser engine from its constant tables up to whole signals. Tables,
 * the output curve, the automatic trim and the band redesign are checked by calling them directly;
 * the audio tests go through Tb252Run, which feeds one engine block by block. Expected values are
 * built from the same parts: a measured level is the band's gain plus the trim, and a measured
 * sample is the shaped input 31 samples earlier. That delay ties the flat, latency and dry-path
 * tests together, so a change to it must reach all of them.
 */
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Tb252Tables.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using toneTest::rms;
    using toneTest::sine;

    // Plays mono signals through one engine. Filter and delay state live in the engine and carry
    // over from block to block and from one process call to the next, so a second call continues
    // the sound; a fresh start needs a new Tb252Run. Rate, mix and params are read at each block
    // and may be changed between calls.
    struct Tb252Run
    {
        std::unique_ptr<Tb252Engine> engine = std::make_unique<Tb252Engine>();
        Tb252Params params;
        double rate = 48000.0;
        float mix = 1.0f;
        float inPeak = 0.0f, outPeak = 0.0f;

        Tb252Run() { params.tb_50 = params.tb_130 = params.tb_320 = params.tb_800 = params.tb_2k = params.tb_5k = params.tb_12k = 0.0f; }

        // The signal is taken by value and processed in place, so the caller's input stays intact
        // for comparison with the result.
        std::vector<float> process (std::vector<float> x, int block = 512)
        {
            std::vector<float> ramp ((size_t) block, 1.0f);
            for (size_t start = 0; start < x.size(); start += (size_t) block)
            {
                // The last block may be short: 1000 samples in blocks of 97 give ten full blocks
                // and one of 30. The ramp is sized for a full block, so it covers the short one
                // too.
                const int n = (int) std::min ((size_t) block, x.size() - start);
                float* ch[] { x.data() + start };
                engine->process (ch, 1, n, params, ramp.data(), rate, inPeak, outPeak, mix);
            }
            return x;
        }
    };

}

TEST (Tb252, TablesHoldTheirStatedValues)
{
    const float first[7] { 0.2014f, 0.0997f, 0.2016f, 0.118f, 0.2715f, 0.1317f, 0.1431f };
    const float last[7] { 0.8563f, 0.862f, 1.051f, 1.06f, 1.191f, 1.036f, 1.363f };
    // Each band owns 80 entries counted from 1: band 0 is 1 to 80, band 1 is 81 to 160. Values
    // rise within a band but drop at the border, from 0.8563 to 0.0997, so the inner loop stops at
    // s = 79 to keep s + 1 in the same row.
    for (int band = 0; band < 7; ++band)
    {
        EXPECT_EQ (tb252QTable[80 * band + 1], first[band]) << band;
        EXPECT_EQ (tb252QTable[80 * band + 80], last[band]) << band;
        for (int s = 1; s < 80; ++s)
            EXPECT_LT (tb252QTable[80 * band + s], tb252QTable[80 * band + s + 1]) << band << " " << s;
    }

    // Both kernels are symmetric, so each delays by its centre tap: 37 samples for 75 taps and 25
    // for 51. Together that is 62 samples at the doubled rate, or 31 at the engine's own rate, the
    // latency expected further down. Changing a tap count moves that latency.
    auto halfBand = [] (const float* h, int taps) {
        const int centre = taps / 2;
        EXPECT_EQ (h[centre], 0.5f);
        double sum = 0.0;
        for (int i = 0; i < taps; ++i)
        {
            EXPECT_EQ (h[i], h[taps - 1 - i]) << taps << " tap " << i;
            // Taps an even distance from the centre must be exactly zero. The remainder is
            // compared with 0 because it is -1, not 1, for odd offsets left of the centre.
            if (i != centre && (i - centre) % 2 == 0)
                EXPECT_EQ (h[i], 0.0f) << taps << " tap " << i;
            else
                EXPECT_NE (h[i], 0.0f) << taps << " tap " << i;
            sum += h[i];
        }
        EXPECT_NEAR (sum, 1.0, 1e-6) << taps;
        // A half-band: -6 dB at a quarter of the doubled rate, stop band beyond 0.3.
        auto gain = [&] (double f) {
            std::complex<double> r = 0.0;
            for (int i = 0; i < taps; ++i)
                r += (double) h[i] * std::polar (1.0, -2.0 * M_PI * f * i);
            return std::abs (r);
        };
        // At a quarter of the rate the taps at odd offsets cancel in symmetric pairs, which leaves
        // the centre tap's 0.5.
        EXPECT_NEAR (gain (0.25), 0.5, 1e-6) << taps;
        EXPECT_NEAR (gain (0.1), 1.0, 1e-3) << taps;
        for (double f = 0.32; f <= 0.5; f += 0.005)
            EXPECT_LT (20.0 * std::log10 (gain (f)), -60.0) << taps << " at " << f;
    };
    halfBand (tb252UpKernel, 75);
    halfBand (tb252DownKernel, 51);
}

TEST (Tb252, OutputStageCurveAndItsLimit)
{
    const std::pair<float, double> points[] { { 0.1f, 0.1 }, { 0.5f, 0.499759555 }, { 1.0f, 0.994698644 },
                                              { 2.0f, 1.93859601 }, { 6.0f, 4.486076355 } };
    for (const auto& [x, y] : points)
    {
        // The table has a step of 0.001, so 0.5 sits at index 500. Rounding keeps the index right
        // where the float product lands just below a whole number.
        EXPECT_EQ (tb252Curve[(int) std::lround (x * 1000.0f)], y) << x;
        EXPECT_NEAR (tb252Shape (-x), -y, 1e-6) << x;   // the negative half is the curve itself
    }
    for (int i = 0; i < 6000; ++i)
        ASSERT_LT (tb252Curve[i], tb252Curve[i + 1]) << i;
    for (int i = 0; i <= 100; ++i)
        ASSERT_NEAR (tb252Curve[i], i / 1000.0, 1e-5) << i;   // close to the identity below 0.1

    // Straight on above 6, with the slope the table ends on.
    constexpr double slope = 0.37765499999942165;
    // Four units past the end of the table: 4 * 0.377655 + 4.486076 gives about 5.9967, negated.
    EXPECT_NEAR (tb252Shape (-10.0f), -(4.0 * slope + 4.486076355), 1e-5);
    EXPECT_NEAR (tb252Shape (-7.0f) - tb252Shape (-6.5f), -0.5 * slope, 1e-5);
    EXPECT_NEAR ((tb252Curve[6000] - tb252Curve[5999]) / 0.001, slope, 1e-3);

    // The positive half is limited, the negative half is not.
    EXPECT_EQ (tb252Shape (1.7f), 1.567105532f);
    EXPECT_EQ (tb252Shape (50.0f), 1.567105532f);
    EXPECT_LT (tb252Shape (-1.7f), -1.6f);
    EXPECT_NEAR (tb252Shape (1.0f), 0.994698644, 1e-6);
}

TEST (Tb252, FlatGainsPlayTheShapedInputThirtyOneSamplesLate)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        Tb252Run run;
        run.rate = fs;
        const auto input = sine ((size_t) fs / 2, 50.0, fs, 2.5f);
        const auto out = run.process (input);
        for (int b = 0; b < 7; ++b)
            EXPECT_FALSE (run.engine->active[b]);
        EXPECT_EQ (run.engine->trimGain, 1.0f);
        double worst = 0.0, top = 0.0, bottom = 0.0;
        // Starting at 2000 skips the start-up and keeps i - 31 from wrapping below zero.
        for (size_t i = 2000; i < out.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (out[i] - tb252Shape (input[i - 31])));
            top = std::max (top, (double) out[i]);
            bottom = std::min (bottom, (double) out[i]);
        }
        EXPECT_LT (worst, 0.01) << fs;                 // the resampler's ripple on the limited top
        EXPECT_NEAR (top, 1.567105532, 0.01) << fs;
        EXPECT_NEAR (bottom, tb252Shape (-2.5f), 0.01) << fs;   // the curve at 2.5, unlimited
        EXPECT_LT (bottom, -2.0) << fs;
    }

    // A quiet tone passes almost untouched.
    Tb252Run run;
    // At 0.05 the curve is within 1e-5 of the identity, so the output can be compared with the
    // delayed input itself.
    const auto input = sine (8000, 1000.0, 48000.0, 0.05f);
    const auto out = run.process (input);
    for (size_t i = 1000; i < out.size(); ++i)
        ASSERT_NEAR (out[i], input[i - 31], 2e-4) << i;
}

TEST (Tb252, AutomaticTrim)
{
    // The trim is the negated mean of the rounded, clamped gains, itself rounded to 0.1 dB. Six
    // bands at -8 and one at 1 sum to -47; divided by 7 that is -6.71, so the trim is +6.7.
    const struct
    {
        float gains[7];
        float trimDb;
    } cases[] {
        { { 3, 3, 0, 0, 0, 0, 0 }, -0.9f },
        { { 0, 0, 0, 0, 0, 0, 0 }, 0.0f },
        { { 8, 8, 8, 8, 8, 8, 8 }, -8.0f },
        { { 20, 20, 20, 20, 20, 20, 20 }, -8.0f },      // clamped before the mean
        { { -8, -8, -8, -8, -8, -8, 1 }, 6.7f },
        { { 1.04f, 1.02f, 0, 0, 0, 0, 0 }, -0.3f },     // 1.0 and 1.0: mean 0.29
        { { 0.05f, 0, 0, 0, 0, 0, 0 }, 0.0f },          // 0.05 rounds away from zero to 0.1; the mean 0.014 to 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tb252AutoTrimDb (c.gains), c.trimDb, 1e-6) << c.gains[0] << " " << c.gains[6];
}

TEST (Tb252, OnlyAChangeOfTheRoundedGainRedesigns)
{
    Tb252Engine e;
    // Gains are compared after rounding to 0.1 dB: 1.02 and 1.04 both become 1.0 and keep the
    // design, while 1.06 becomes 1.1 and redesigns one band. The trim for 1.0 is -1.0 / 7, rounded
    // to -0.1 dB.
    float gains[7] { 1.02f, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (e.designBands (gains), 7);   // the first pass designs every band
    // A copy, so the old coefficients survive the later redesign for comparison.
    const auto section = e.section[0];
    const float trim = e.trimGain;
    EXPECT_NEAR (20.0 * std::log10 (trim), -0.1, 1e-5);

    gains[0] = 1.04f;
    EXPECT_EQ (e.designBands (gains), 0);
    EXPECT_EQ (e.trimGain, trim);
    EXPECT_EQ (e.section[0].b0, section.b0);

    gains[0] = 1.06f;
    EXPECT_EQ (e.designBands (gains), 1);
    EXPECT_NE (e.section[0].b0, section.b0);
}

TEST (Tb252, BandsLiftTheirCentresByTheirGainLessTheTrim)
{
    for (int band : { 1, 3, 5 })
        for (float gain : { 6.0f, -4.5f })
        {
            const double fs = 48000.0, hz = tb252BandHz[band];
            Tb252Run flat, lifted;
            // The order must match tb252BandHz and the gains array, since one band index addresses
            // all three.
            float* g[] { &lifted.params.tb_50, &lifted.params.tb_130, &lifted.params.tb_320, &lifted.params.tb_800,
                         &lifted.params.tb_2k, &lifted.params.tb_5k, &lifted.params.tb_12k };
            *g[band] = gain;
            float gains[7] {};
            gains[band] = gain;
            // Even lifted by 6 dB, a 0.05 tone stays just under 0.1, where the output curve is
            // nearly straight, so the level change comes from the band and the trim.
            const auto tone = sine ((size_t) fs, hz, fs, 0.05f);
            const double db = 20.0 * std::log10 (rms (lifted.process (tone), 24000) / rms (flat.process (tone), 24000));
            // With 6 dB on one band the mean is 0.857, the trim -0.9 and the expected lift 5.1 dB;
            // with -4.5 dB the trim is +0.6 and the result -3.9 dB.
            EXPECT_NEAR (db, gain + tb252AutoTrimDb (gains), 0.05) << band << " " << gain;
        }
}

TEST (Tb252, LatencyIsThirtyOneAtEveryRateAndNoneWithZeroDelay)
{
    prepareToneKernels();
    for (double fs : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::tb252, fs, Sx1Params {}), 31) << fs;
        // Two units in a row add their delays, 2 * 31 = 62.
        const int kinds[8] { ModuleKind::tb252, ModuleKind::tb252, 0, 0, 0, 0, 0, 0 };
        const Sx1Params sx1[8] {};
        EXPECT_EQ (rackLatencySamples (kinds, fs, false, sx1), 62) << fs;
        EXPECT_EQ (rackLatencySamples (kinds, fs, true, sx1), 0) << fs;

        for (bool zero : { false, true })
        {
            Tb252Run run;
            run.rate = fs;
            run.engine->zeroLatency = zero;
            std::vector<float> impulse (512, 0.0f);
            // The impulse sits at index 0, so the index of the output's peak is the delay itself.
            impulse[0] = 0.5f;
            const auto out = run.process (impulse);
            size_t peak = 0;
            for (size_t i = 1; i < out.size(); ++i)
                if (std::abs (out[i]) > std::abs (out[peak]))
                    peak = i;
            // Zero delay reports 0, yet the filtering may still put the peak a few samples in,
            // hence a bound instead of an exact index.
            if (zero)
                EXPECT_LE (peak, 6u) << fs;
            else
                EXPECT_EQ (peak, 31u) << fs;
        }
    }
}

TEST (Tb252, TheDryPathIsDelayedByExactlyTheLatency)
{
    // The dry ring is read before it is written: 31 samples, not 30.
    Tb252Run run;
    run.mix = 0.0f;
    // A raised band makes the wet path differ from the input, so any of it leaking into the dry
    // output breaks the exact comparison.
    run.params.tb_2k = 5.0f;
    std::vector<float> input (1000);
    // Since 37 and 101 share no factor, 101 successive samples all differ, and a delay off by one
    // sample cannot pass.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((i * 37) % 101) / 101.0f - 0.5f;
    // Blocks of 97 do not line up with the 31-sample delay, and the last one, 30 samples, is
    // shorter than it, so the ring has to carry over block edges.
    const auto out = run.process (input, 97);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], i >= 31 ? input[i - 31] : 0.0f) << i;
}

TEST (Tb252, AMixLoweredAsTheBandsJumpUpComesWithThemAtOnce)
{
    // The bands take their new gains at once: raised up to 12 dB they make the wet twice
    // as loud, while a mix lowered from 90 % to 6 % on its 10 ms glide still weighed it at
    // nearly the old share (5 to 6 dB above both settings at these programs).
    Tb252Run run;
    const float cut[7] { 1.9f, -0.7f, -7.0f, -4.0f, 1.4f, -0.3f, -6.0f };
    const float lift[7] { -2.2f, 3.6f, 3.1f, -6.5f, 3.8f, 3.6f, 6.4f };
    auto set = [&run] (const float (&g)[7])
    {
        auto& p = run.params;
        p.tb_50 = g[0];
        p.tb_130 = g[1];
        p.tb_320 = g[2];
        p.tb_800 = g[3];
        p.tb_2k = g[4];
        p.tb_5k = g[5];
        p.tb_12k = g[6];
    };
    // The engine is kept across passes while the noise seeds differ, 1 and 2, then 3 and 4, up to
    // 8. Each run lasts 24000 samples, far longer than the 480 of a 10 ms mix glide, so the mix
    // settles before the next change.
    for (unsigned program = 1; program <= 7; program += 2)
    {
        set (cut);
        run.mix = 0.9f;
        const auto before = run.process (toneTest::noise (24000, 0.5f, program));
        set (lift);
        run.mix = 0.06f;
        const auto after = run.process (toneTest::noise (24000, 0.5f, program + 1u));
        EXPECT_LT (toneTest::jumpOvershootDb (before, after, 4800), 1.5) << "program " << program;
    }
}

/*
 * Checks the shared parts of the tone engines from the outside in: the choice of a fitted rate,
 * the resampler kernels and the chain built on them, the filter designs, and the laws that join
 * dry and wet. Filters are judged by their response, computed either from biquad coefficients or
 * from an impulse sent through the chain with a model that does nothing. The delay and mix checks
 * ask for exact equality where a sample must pass unchanged, and tolerances elsewhere cover
 * rounding or a stated design limit. State carries over between calls, so a test that needs a
 * fresh start makes a new object or clears the old one.
 */
#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

namespace
{
    // The coefficients are normalised to a0 = 1, and a1 and a2 stand in the denominator with plus
    // signs; a design with the opposite sign convention would fail here.
    std::complex<double> responseAt (const ToneBiquad& s, double f, double fs)
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * f / fs);
        return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
    }

    /** The chain's impulse response at the base rate with the model passing its input. */
    std::vector<double> chainImpulse (const ToneChainKernels& k, int factor, int length)
    {
        // The state must outlive the loop: the response spreads over later samples, which are read
        // out while zeros go in. The empty model leaves the filters alone to shape the result.
        ToneChainState st;
        std::vector<double> out ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            double x[1] { n == 0 ? 1.0 : 0.0 };
            runToneChain<1> (st, k, factor, x, [] (double*) {});
            out[(size_t) n] = x[0];
        }
        return out;
    }

    // Passing fs = 1.0 makes f a fraction of the rate, as the kernel checks do; the chain checks
    // pass hertz.
    double magnitudeDb (const std::vector<double>& h, double f, double fs)
    {
        std::complex<double> sum;
        for (size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar (1.0, -2.0 * M_PI * f * (double) n / fs);
        return 20.0 * std::log10 (std::abs (sum));
    }
}

TEST (ToneRates, ClassBoundaries)
{
    // The expected indices follow different orders: class4 has 48000 at 0, 44100 at 1, 96000 at 2
    // and 88200 at 3, with -1 from 150000 up, while split and fitted6 rise with the rate. The
    // split changes at the round figures 46000, 70000 and 92000, so 46000 gives split 1 but
    // fitted6 0.
    struct Case { double fs; int class4, split, fitted6; };
    const Case cases[] {
        { 44100, 1, 0, 0 }, { 46050, 0, 1, 1 }, { 45999, 1, 0, 0 }, { 46000, 1, 1, 0 }, { 48000, 0, 1, 1 },
        { 69999, 0, 1, 2 }, { 70000, 0, 2, 2 }, { 88200, 3, 2, 2 }, { 91999, 3, 2, 2 }, { 92000, 3, 3, 2 },
        { 92100, 2, 3, 3 }, { 96000, 2, 3, 3 }, { 149999, 2, 3, 4 }, { 150000, -1, 3, 4 }, { 192000, -1, 3, 5 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (nearestRateClass4 (c.fs), c.class4) << c.fs;
        EXPECT_EQ (splitRateClass4 (c.fs), c.split) << c.fs;
        EXPECT_EQ (nearestFittedRate6 (c.fs), c.fitted6) << c.fs;
        EXPECT_EQ (te2NearestRate6 (c.fs), c.fitted6) << c.fs;
    }
    // Every comparison with NaN is false, yet the result must still be a usable table index.
    EXPECT_EQ (nearestFittedRate6 (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (nearestFittedRate4 (192000.0), 3);
}

TEST (ToneRates, LogMidpointPicksTheLowerFittedRate)
{
    // The midpoint is geometric: between 44100 and 48000 it is about 46009 Hz, not 46050, so 46050
    // already belongs to 48000.
    const double rates[] { 44100, 48000, 88200, 96000, 176400, 192000 };
    for (int i = 0; i + 1 < 6; ++i)
    {
        // Either side of the log midpoint.
        const double mid = std::sqrt (rates[i] * rates[i + 1]);
        EXPECT_EQ (nearestFittedRate6 (mid * (1.0 - 1e-9)), i) << mid;
        EXPECT_EQ (nearestFittedRate6 (mid * (1.0 + 1e-9)), i + 1) << mid;
    }
    // Exactly at the midpoint the lower rate is kept.
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_EQ (nearestFittedRate6 (std::sqrt (rates[i] * rates[i + 1])), i) << i;
    EXPECT_EQ (nearestFittedRate4 (std::sqrt (44100.0 * 48000.0)), 0);
}

TEST (ToneKernels, StatedProperties)
{
    double dc87 = 0, dc17 = 0;
    for (int i = 0; i < 87; ++i)
    {
        dc87 += resamplerKernel87[i];
        EXPECT_EQ (resamplerKernel87[i], resamplerKernel87[86 - i]);
    }
    for (int i = 0; i < 17; ++i)
    {
        dc17 += resamplerKernel17[i];
        EXPECT_EQ (resamplerKernel17[i], resamplerKernel17[16 - i]);
    }
    EXPECT_NEAR (dc87, 1.0, 0.005);
    EXPECT_NEAR (dc17, 1.0, 0.002);

    const std::vector<double> h87 (resamplerKernel87, resamplerKernel87 + 87), h17 (resamplerKernel17, resamplerKernel17 + 17);
    for (double f = 0.0; f <= 0.23; f += 0.0025)
        EXPECT_NEAR (magnitudeDb (h87, f, 1.0), 0.0, 0.05) << f;
    for (double f = 0.28; f <= 0.5; f += 0.0025)
        EXPECT_LT (magnitudeDb (h87, f, 1.0), -82.0) << f;
    for (double f = 0.0; f <= 0.1; f += 0.005)
        EXPECT_NEAR (magnitudeDb (h17, f, 1.0), 0.0, 0.1) << f;
    EXPECT_NEAR (magnitudeDb (h17, 0.2, 1.0), -3.0, 0.1);
    for (double f = 0.35; f <= 0.5; f += 0.005)
        EXPECT_LT (magnitudeDb (h17, f, 1.0), -60.0) << f;
}

TEST (ToneChain, ImpulsePeaksAtTheChainDelayAndIsSymmetric)
{
    ToneChainKernels k;
    k.set (resamplerKernel87, resamplerKernel17);
    for (int factor : { 4, 2 })
    {
        const int delay = toneChainDelay (factor);
        // A symmetric response with its centre at the delay spans 2 * delay + 1 samples; the 16
        // more show that nothing follows it.
        const auto h = chainImpulse (k, factor, 2 * delay + 1 + 16);
        size_t peak = 0;
        for (size_t i = 1; i < h.size(); ++i)
            if (std::abs (h[i]) > std::abs (h[peak]))
                peak = i;
        EXPECT_EQ ((int) peak, delay) << factor;
        EXPECT_NEAR (h[(size_t) delay], 0.5, 0.5);
        for (int i = 1; i <= delay; ++i)
            EXPECT_NEAR (h[(size_t) (delay - i)], h[(size_t) (delay + i)], 1e-12) << factor << " at " << i;
        // Exact zero is right here, not a tolerance: a finite kernel has nothing left to add once
        // the impulse has passed through.
        for (size_t i = (size_t) (2 * delay + 1); i < h.size(); ++i)
            EXPECT_EQ (h[i], 0.0);
        double dc = 0;
        for (double v : h)
            dc += v;
        EXPECT_NEAR (dc, 1.0, 0.01) << factor;
    }
}

TEST (ToneChain, MinimumPhaseChainKeepsTheLinearMagnitude)
{
    ToneChainKernels linear, minimum;
    linear.set (resamplerKernel87, resamplerKernel17);
    minimum.set (minPhaseKernelFor (resamplerKernel87, 87).data(), minPhaseKernelFor (resamplerKernel17, 17).data());
    for (int factor : { 4, 2 })
    {
        // Both pairs run the model at 192 kHz: 4 x 48000 and 2 x 96000.
        const double fs = factor == 4 ? 48000.0 : 96000.0;
        const auto a = chainImpulse (linear, factor, 400);
        const auto b = chainImpulse (minimum, factor, 400);
        for (double f = 20.0; f <= 20000.0; f *= 1.1)
            EXPECT_NEAR (magnitudeDb (b, f, fs), magnitudeDb (a, f, fs), 0.01) << factor << "x at " << f;

        size_t peak = 0;
        for (size_t i = 1; i < b.size(); ++i)
            if (std::abs (b[i]) > std::abs (b[peak]))
                peak = i;
        EXPECT_LE (peak, 6u) << factor;   // the energy comes at once, not after the chain delay
        // A nonzero first sample shows that the chain answers in the very call that receives the
        // impulse.
        EXPECT_NE (b[0], 0.0);
    }
}

TEST (ToneDesign, PeakThenInverseIsFlat)
{
    // The specs cover no gain, cuts and a strong boost; at 0 dB both filters have to be flat.
    const PeakSpec specs[] { { 1000.0, 1.0, 0.0 }, { 1600.0, 0.7, -2.3 }, { 7000.0, 0.7, -1.5 }, { 3000.0, 2.0, 12.0 } };
    for (const auto& spec : specs)
        for (double fs : { 88200.0, 192000.0 })
        {
            ToneBiquad peak, inverse;
            designPeakPair (spec, fs, peak, inverse);
            for (double f = 10.0; f < fs / 2; f *= 1.3)
                EXPECT_NEAR (std::abs (responseAt (peak, f, fs) * responseAt (inverse, f, fs)), 1.0, 1e-12) << spec.frequency << " at " << f;
            // The product above would also be 1 if both filters were flat, so the peak's own gain
            // is checked at its centre.
            EXPECT_NEAR (20.0 * std::log10 (std::abs (responseAt (peak, spec.frequency, fs))), spec.gainDb, 0.05);
        }
}

TEST (ToneDesign, FittedBiquadsAreTheBilinearTransformOfTheLogParameters)
{
    // One resonant section (1 kHz zeros, 2 kHz poles), two flat ones; gain 0.5.
    const double w1 = 2 * M_PI * 1000.0, w2 = 2 * M_PI * 2000.0;
    // The layout is a log gain, then four logs a section: zero frequency, zero Q, pole frequency,
    // pole Q, with frequencies in radians per second. In the last two sections the zero pair
    // equals the pole pair, so they cancel.
    const double p[13] { std::log (0.5), std::log (w1), std::log (2.0), std::log (w2), std::log (0.7),
                         1.0, 0.0, 1.0, 0.0, 5.0, 0.3, 5.0, 0.3 };
    ToneBiquad s[3];
    const double fs = 192000.0;
    // The gain comes back as the return value and is not folded into the sections, which is why
    // the analogue formula below has no factor of 0.5.
    EXPECT_DOUBLE_EQ (designFittedBiquads (p, fs, s), 0.5);
    for (double f : { 100.0, 1000.0, 5000.0 })
    {
        // The bilinear transform maps analogue frequency 2 fs tan (pi f / fs) to f.
        const double wa = 2 * fs * std::tan (M_PI * f / fs);
        const std::complex<double> jw (0.0, wa);
        // Near DC this tends to (1000 / 2000) squared = 0.25, and at high frequencies to 1.
        const auto analog = (jw * jw + jw * w1 / 2.0 + w1 * w1) / (jw * jw + jw * w2 / 0.7 + w2 * w2);
        EXPECT_NEAR (std::abs (responseAt (s[0], f, fs)), std::abs (analog), 1e-9);
        EXPECT_NEAR (std::abs (responseAt (s[1], f, fs)), 1.0, 1e-12);
    }

    // Warped to another rate, the section keeps its DC and Nyquist gains; to its own
    // rate it stays as it is.
    const ToneBiquad same = warpBiquadToRate (s[0], fs, fs);
    EXPECT_DOUBLE_EQ (same.b0, s[0].b0);
    EXPECT_DOUBLE_EQ (same.a2, s[0].a2);
    const ToneBiquad warped = warpBiquadToRate (s[0], fs, 176400.0);
    EXPECT_NEAR (std::abs (responseAt (warped, 0.0, 176400.0)), std::abs (responseAt (s[0], 0.0, fs)), 1e-12);
    // The frequencies differ because each is the Nyquist frequency of its own rate: 88200 for
    // 176400 and 96000 for 192000.
    EXPECT_NEAR (std::abs (responseAt (warped, 88200.0, 176400.0)), std::abs (responseAt (s[0], 96000.0, fs)), 1e-9);
}

TEST (ToneDesign, ResonatorBankTapsAreLowPassAndBandPass)
{
    ResonatorBank bank;
    const double fs = 96000.0;
    // Five sections spread evenly in log frequency lie a factor of about 3.16 apart: 100, 316,
    // 1000, 3162 and 10000 Hz. The 11 weights are one for the direct path and two for each
    // section.
    designResonatorBank (bank, 5, 100.0, 10000.0, 2.0, fs);
    ASSERT_EQ (bank.sections.size(), 5u);
    ASSERT_EQ (bank.weights.size(), 11u);
    // The state needs one entry a section, so its size has to match the bank before the first run.
    DoubleVectorPair state;
    state.resize (5);

    // Direct path only: the bank passes its input.
    EXPECT_EQ (runResonatorBank (bank, state, 0.25), 0.25);

    // The low-pass tap of section 2 (1 kHz) passes DC at unity; its band-pass tap blocks it.
    bank.weights.assign (11, 0.0);
    // Section i has its low-pass weight at 1 + 2 i and its band-pass weight one later, so section
    // 2 uses 5 and 6.
    bank.weights[5] = 1.0;
    state.clear();
    double y = 0;
    for (int i = 0; i < 20000; ++i)
        y = runResonatorBank (bank, state, 1.0);
    EXPECT_NEAR (y, 1.0, 1e-9);
    bank.weights[5] = 0.0;
    bank.weights[6] = 1.0;
    // Without this the low-pass run's settled state would carry over, and the band-pass tap would
    // not be tested from rest.
    state.clear();
    for (int i = 0; i < 20000; ++i)
        y = runResonatorBank (bank, state, 1.0);
    EXPECT_NEAR (y, 0.0, 1e-9);
}

TEST (ToneMixLaw, DryRingDelaysByExactlyTheLatency)
{
    for (int delay : { 0, 1, 59, 107, 255 })
    {
        ToneDryRing ring;
        for (int n = 0; n < 300; ++n)
        {
            // The delay is given with each push. At 59 the impulse pushed at n = 3 returns at n =
            // 62; at 0 it returns from the same call, so the new sample must be readable at once.
            const float out = ring.push (n == 3 ? 1.0f : 0.0f, delay);
            EXPECT_EQ (out, n == 3 + delay ? 1.0f : 0.0f) << delay << " at " << n;
        }
    }
}

TEST (ToneMixLaw, MixAndRampEnds)
{
    const float dry = 0.3172f;
    const double wet = -0.77;
    EXPECT_EQ (toneMixSample (dry, wet, 0.0, 1.0f, false), dry);
    EXPECT_EQ (toneMixSample (dry, wet, 1.0, 0.0f, false), dry);
    EXPECT_EQ (toneMixSample (dry, wet, 1.0, 1.0f, false), (float) wet);
    EXPECT_EQ (toneMixSample (0.5f, 2.4e-9, 1.0, 1.0f, false), (float) 2.4e-9);   // a quiet wet under a loud dry survives
    // The last argument forces the dry sample whatever the mix, here 0.6 with the ramp fully open.
    EXPECT_EQ (toneMixSample (dry, wet, 0.6, 1.0f, true), dry);
    // The mix is applied first and the ramp then blends from dry towards that result: the mix
    // gives -0.2264, and half the way there from 0.3172 is 0.0454.
    EXPECT_FLOAT_EQ (toneMixSample (dry, wet, 0.5, 0.5f, false), dry + 0.5f * ((float) (0.5 * dry + 0.5 * wet) - dry));
    // A wet value that is not finite gives silence, not the dry sample.
    EXPECT_EQ (toneMixSample (dry, std::numeric_limits<double>::infinity(), 1.0, 1.0f, false), 0.0f);
    EXPECT_EQ (toneMixSample (dry, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0f, false), 0.0f);
}

namespace
{
    // A start pair and a target pair of weights. Both dry and wet must change within a case,
    // because the test divides by each difference.
    struct BlendCase
    {
        const char* name;
        ToneBlendGlide::Shape shape;
        double fromDry, fromWet, toDry, toWet;
    };

    void PrintTo (const BlendCase& c, std::ostream* os)
    {
        *os << c.name;
    }
}

class ToneBlendGlideCases : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P (ToneBlendGlideCases, EverySampleIsABlendOfTheTwoPairsAndTheGlideArrivesExactly)
{
    const auto& c = GetParam();
    ToneBlendGlide g;
    g.begin (c.fromDry, c.fromWet, c.shape);   // the first block: at its pair at once
    EXPECT_EQ (g.dry, c.fromDry);
    EXPECT_EQ (g.wet, c.fromWet);
    g.begin (c.toDry, c.toWet, c.shape);
    // The step is the fraction of the remaining distance covered by one sample, about 1/480 for 10
    // ms at 48 kHz.
    const double step = ToneMixGlide::stepFor (48000.0);
    double lastShare = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        g.next (step);
        const double dryShare = (g.dry - c.fromDry) / (c.toDry - c.fromDry);
        const double wetShare = (g.wet - c.fromWet) / (c.toWet - c.fromWet);
        ASSERT_NEAR (dryShare, wetShare, 1e-9) << n;    // on the line between the pairs
        ASSERT_GE (dryShare, lastShare - 1e-12) << n;   // onward, never back
        ASSERT_LE (dryShare, 1.0) << n;
        lastShare = dryShare;
        // 10 ms: 63 % of the way, the wet's in dB where it keeps its sign.
        const bool inDecibels = c.shape == ToneBlendGlide::Shape::decibels && c.fromWet * c.toWet > 0.0;
        // n = 479 is the 480th step. From -0.02 to -2.0 the wet then stands near -0.367, which is
        // 63 % of the 40 dB but just 18 % of the linear way; the dry weight has covered the same
        // 18 %.
        if (n == 479 && inDecibels)
            EXPECT_NEAR (std::log (g.wet / c.fromWet) / std::log (c.toWet / c.fromWet), 1.0 - std::exp (-1.0), 1e-3);
        if (n == 479 && ! inDecibels)
            EXPECT_NEAR (dryShare, 1.0 - std::exp (-1.0), 1e-3);
    }
    // One second is 100 time constants, and the glide must end on the target itself, with no
    // residue of the exponential approach.
    EXPECT_EQ (g.dry, c.toDry);
    EXPECT_EQ (g.wet, c.toWet);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P (
    Pairs, ToneBlendGlideCases,
    ::testing::Values (BlendCase { "PlainThroughZero", ToneBlendGlide::Shape::plain, 0.5, -0.5, 0.4, 0.9 },
                       BlendCase { "DecibelsRising40dB", ToneBlendGlide::Shape::decibels, 0.6, -0.02, 0.3, -2.0 },
                       BlendCase { "DecibelsFalling", ToneBlendGlide::Shape::decibels, 0.1, 3.0, 0.7, 0.1 },
                       // Opposite signs glide as plain weights, through zero.
                       BlendCase { "DecibelsThroughZero", ToneBlendGlide::Shape::decibels, 0.5, -0.5, 0.2, 0.8 }),
    [] (const ::testing::TestParamInfo<BlendCase>& i) { return std::string (i.param.name); });

TEST (ToneBlendGlide, ATargetChangedMidwayGlidesOnFromWhereTheWeightsStand)
{
    ToneBlendGlide g;
    // The first call on a new glide sets the weights at once; the second sets a target, and 100
    // steps of 0.01 bring dry to about 0.366 and wet to 0.634.
    g.begin (1.0, 0.0, ToneBlendGlide::Shape::plain);
    g.begin (0.0, 1.0, ToneBlendGlide::Shape::plain);
    for (int n = 0; n < 100; ++n)
        g.next (0.01);
    const double dry = g.dry, wet = g.wet;
    g.begin (0.5, -1.0, ToneBlendGlide::Shape::plain);
    // A new target must not move the weights by itself, or the output would jump at the block
    // boundary.
    EXPECT_EQ (g.dry, dry);
    EXPECT_EQ (g.wet, wet);
    g.next (0.01);
    // The next step is measured from the present weights, not from the old start: dry goes from
    // 0.3660 to about 0.3674.
    EXPECT_NEAR (g.dry, dry + 0.01 * (0.5 - dry), 1e-12);
    EXPECT_NEAR (g.wet, wet + 0.01 * (-1.0 - wet), 1e-12);
}

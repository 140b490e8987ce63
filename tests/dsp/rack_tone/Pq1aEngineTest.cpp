// The PQ-1A: its network against an independent nodal solve of the same circuit, the
// stated response figures, the resampler and band-edge kernels, the latency against the
// measured delay, and the crossfades.

#include "dsp/rack/RackLatency.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Pq1aKernels.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    double db (cd v) { return 20.0 * std::log10 (std::abs (v)); }

    /** A block of 512 samples of noise at half scale, the same for the same seed. */
    std::vector<float> halfScaleNoise (unsigned seed)
    {
        std::vector<float> v (512);
        juce::Random r ((juce::int64) seed);
        for (auto& x : v)
            x = 0.5f * (2.0f * r.nextFloat() - 1.0f);
        return v;
    }

    struct Knobs
    {
        double lfb = 0, lfa = 0, hfb = 0, hfq = 0, hfa = 0;   // 0..1
        int lf = 3, hf = 1, as = 1;                           // parameter defaults
    };

    /** The continuous network at s = j 2 pi f, times 15, by a complex nodal solve written
        out from the circuit description. */
    cd continuousNetwork (const Knobs& k, double f)
    {
        static constexpr double c0[] { 2.0522950061798775e-08, 1.5720381257305085e-08, 1.064459663681869e-08, 7.985316891635702e-09,
                                       7.971912605642716e-09, 5.360051144689141e-09, 1.8533209934686603e-09 };
        static constexpr double l1[] { 0.1409248099637409, 0.0947938657229315, 0.0948992978602214, 0.04993698454043829,
                                       0.03210628222836779, 0.03261055352787057, 0.0552279440339337 };
        static constexpr double rs[] { 47.27531821483866, 65.69555924176616, 51.58332227586487, 54.960215084532514,
                                       51.536639633386386, 52.651976175805004, 41.77555434856411 };
        static constexpr double c2[] { 2.275722327465154e-07, 1.3178541316043847e-07, 5.4512055833795126e-08, 3.079248353131506e-08 };
        static constexpr double c4[] { 5.46809484203063e-06, 2.3420478099442125e-06, 1.2430811289933644e-06, 7.575960771591303e-07 };
        static constexpr double c3[] { 2.5068870852170067e-07, 1.2360249219998364e-07, 6.312584328929676e-08 };
        const cd s (0.0, 2.0 * pi * f);
        Eigen::Matrix<cd, 12, 12> y = Eigen::Matrix<cd, 12, 12>::Zero();
        auto g2 = [&] (int i, int j, cd g) { y (i, i) += g; y (j, j) += g; y (i, j) -= g; y (j, i) -= g; };
        auto r = [] (double ohms) { return cd (1.0 / std::max (ohms, 0.001)); };
        const double nh = pq1aKnobTaper (0, k.hfb), nq = pq1aKnobTaper (1, k.hfq), na = pq1aKnobTaper (2, k.lfa);
        const double nb = pq1aKnobTaper (3, k.lfb), nt = pq1aKnobTaper (4, k.hfa);
        y (0, 0) += 35021.4342535134;
        g2 (0, 1, r ((1 - nh) * 10000.00000000001));
        g2 (1, 2, r (nh * 10000.00000000001));
        g2 (1, 7, s * c0[k.hf]);
        g2 (7, 8, 1.0 / (s * l1[k.hf]));
        g2 (8, 2, r ((nq * 0.9999 + 0.0001) * 2600.1590306762782 + rs[k.hf]));
        g2 (2, 10, s * c2[k.lf]);
        g2 (10, 3, 37.198279492657285);
        g2 (2, 3, r (na * 39683.553003171415 + 40.94374654958115));
        g2 (3, 4, 0.0005471181402977697);
        g2 (4, 5, 0.0011894402433125027);
        y (4, 4) += 0.0022115275440163693 - 0.0005471181402977697 - 0.0011894402433125027;
        g2 (2, 6, r ((1 - nt) * 1884.3780726623236));
        g2 (6, 5, r (nt * 1884.3780726623236));
        g2 (6, 9, 0.010574338887055865);
        g2 (9, 5, s * c3[k.as]);
        y (5, 5) += r (nb * 113164118.09067996 + 1.7637033581628225);
        g2 (5, 11, s * c4[k.lf]);
        y (11, 11) += 35.255348486868726;
        Eigen::Matrix<cd, 12, 1> rhs = Eigen::Matrix<cd, 12, 1>::Zero();
        rhs (0) = 34967.01509866894;
        const Eigen::Matrix<cd, 12, 1> v = y.partialPivLu().solve (rhs);
        return 15.0 * v (4);
    }

    cd makeUp (double f, double rate)
    {
        const cd z1 = std::polar (1.0, -2.0 * pi * f / rate);
        return (2.1067529655156334 + 1.3515338835959863 * z1) / (1.0 + 0.0701110450306673 * z1);
    }

    /** The frequency response of a discretised design (network only) from its rows:
        h' = A h + B x, o = C h + D x. */
    cd designResponse (const Pq1aDesign& d, double f, double rate)
    {
        Eigen::Matrix<double, 5, 5> a;
        Eigen::Matrix<double, 5, 1> b;
        Eigen::Matrix<double, 1, 5> c;
        for (int k = 0; k < 5; ++k)
        {
            const double sign = d.isInductor[k] ? -1.0 : 1.0;
            for (int j = 0; j < 5; ++j)
                a (k, j) = sign * (2.0 * d.conductance[k] * d.rows[k][j] - (k == j ? 1.0 : 0.0));
            b (k) = sign * 2.0 * d.conductance[k] * d.rows[k][5];
            c (k) = d.rows[5][k];
        }
        const cd z = std::polar (1.0, 2.0 * pi * f / rate);
        const Eigen::Matrix<cd, 5, 5> m = z * Eigen::Matrix<cd, 5, 5>::Identity() - a.cast<cd>();
        const Eigen::Matrix<cd, 5, 1> h = m.partialPivLu().solve (b.cast<cd>());
        return d.rows[5][5] + (c.cast<cd>() * h) (0);
    }

    Pq1aDesign designFor (const Knobs& k, double rate)
    {
        Pq1aDesign d;
        pq1aDesignCircuit (d, k.lfb, k.lfa, k.hfb, k.hfq, k.hfa, k.lf, k.hf, k.as, 1.0 / rate);
        return d;
    }

    cd firResponse (const double* h, int n, double f, double rate)
    {
        cd s = 0.0;
        for (int k = 0; k < n; ++k)
            s += h[k] * std::polar (1.0, -2.0 * pi * f * k / rate);
        return s;
    }

    constexpr double anchorRate = 176400.0;   // 44.1 kHz at 4x
}

TEST (Pq1aNetwork, DiscreteDesignIsTheContinuousNetworkAtTheWarpedFrequency)
{
    const Knobs cases[] {
        {}, { 1, 0, 0, 0, 0 }, { 0, 1, 0, 0, 0 }, { 0, 0, 1, 0, 0 }, { 0, 0, 1, 1, 0 }, { 0, 0, 0, 0, 1 },
        { 0.37, 0.61, 0.5, 0.22, 0.83, 0, 6, 2 }, { 1, 1, 1, 1, 1, 2, 3, 0 },
    };
    for (const auto& k : cases)
    {
        const auto d = designFor (k, anchorRate);
        for (double f : { 20.0, 100.0, 1000.0, 4000.0, 10000.0, 20000.0 })
        {
            const double warped = anchorRate / pi * std::tan (pi * f / anchorRate);
            EXPECT_NEAR (db (designResponse (d, f, anchorRate)), db (continuousNetwork (k, warped)), 1e-6) << f;
        }
    }
}

TEST (Pq1aNetwork, StatedResponses)
{
    struct Case { Knobs k; double f, dB, tol; };
    const Case cases[] {
        { {}, 20.0, 1.15, 0.1 }, { {}, 100.0, 1.15, 0.1 }, { {}, 1000.0, 1.15, 0.1 },
        { {}, 10000.0, 1.05, 0.1 }, { {}, 20000.0, 0.75, 0.1 },
        { { 1, 0, 0, 0, 0 }, 100.0, 14.4, 0.1 }, { { 1, 0, 0, 0, 0 }, 20.0, 17.5, 0.1 },
        { { 0, 1, 0, 0, 0 }, 100.0, -17.3, 0.1 },
        { { 1, 1, 0, 0, 0 }, 100.0, 13.0, 0.5 }, { { 1, 1, 0, 0, 0 }, 1000.0, -5.9, 0.1 },
        { { 0, 0, 1, 0, 0 }, 4000.0, 20.8, 0.1 }, { { 0, 0, 1, 1, 0 }, 4000.0, 12.0, 0.5 },
        { { 0, 0, 0, 0, 1 }, 10000.0, -15.2, 0.15 }, { { 0, 0, 0, 0, 1, 3, 1, 0 }, 5000.0, -15.3, 0.1 },
    };
    for (const auto& c : cases)
    {
        const auto d = designFor (c.k, anchorRate);
        EXPECT_NEAR (db (designResponse (d, c.f, anchorRate) * makeUp (c.f, anchorRate)), c.dB, c.tol)
            << c.f << " Hz, lfb " << c.k.lfb << " lfa " << c.k.lfa << " hfb " << c.k.hfb << " hfq " << c.k.hfq << " hfa " << c.k.hfa;
    }
}

TEST (Pq1aNetwork, OutPathResponse)
{
    auto outPath = [] (double f) {
        const cd z1 = std::polar (1.0, -2.0 * pi * f / anchorRate);
        cd h = pq1aOutPathGain;
        for (const auto& s : pq1aOutPath)
            h *= (1.0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
        return h;
    };
    EXPECT_NEAR (db (outPath (100.0)), -0.52, 0.1);
    EXPECT_NEAR (db (outPath (8000.0)), 0.15, 0.1);
    EXPECT_NEAR (db (outPath (20000.0)), -0.2, 0.1);
}

TEST (Pq1aNetwork, PotEndsStayFiniteAndTheTaperKeepsItsDip)
{
    EXPECT_DOUBLE_EQ (pq1aKnobTaper (0, 1.0), 1.0);
    EXPECT_EQ (pq1aKnobTaper (3, 0.0), 0.0);
    EXPECT_NEAR (pq1aKnobTaper (2, 0.5), std::exp (-1.738302), 1e-12);
    // The measured HF boost pot falls between its 0.02 and 0.03 points; kept as measured.
    EXPECT_GT (pq1aKnobTaper (0, 0.02), pq1aKnobTaper (0, 0.03));
    for (double v : { 0.0, 1.0 })
    {
        const auto d = designFor ({ v, v, v, v, v, 0, 6, 2 }, 192000.0);
        for (const auto& row : d.rows)
            for (double e : row)
                EXPECT_TRUE (std::isfinite (e)) << v;
    }
}

TEST (Pq1aKernels, HalfBandStagesAndBandEdgeFigures)
{
    for (int cls = 0; cls < 4; ++cls)
    {
        const auto& k = pq1aClassKernels (cls);
        const int c = (k.stageATaps - 1) / 2;
        double sum = 0.0;
        for (int i = 0; i < k.stageATaps; ++i)
        {
            sum += k.stageA[i];
            if (i != c && (i - c) % 2 == 0)
            {
                EXPECT_EQ (k.stageA[i], 0.0);
            }
        }
        EXPECT_NEAR (sum, 1.0, 1e-12);
        EXPECT_NEAR (k.stageA[c], 0.5, 1e-6);
    }

    // Stage A at twice the host rate: flat to, and 60 dB down from, the stated corners.
    const double rate[] { 48000.0, 44100.0, 96000.0, 88200.0 };
    const double flatTo[] { 22800.0, 21050.0, 43800.0, 40300.0 }, downFrom[] { 25600.0, 23400.0, 53400.0, 49100.0 };
    for (int cls = 0; cls < 4; ++cls)
    {
        const auto& k = pq1aClassKernels (cls);
        EXPECT_GT (db (firResponse (k.stageA, k.stageATaps, flatTo[cls] * 0.99, 2 * rate[cls])), -0.1) << cls;
        EXPECT_LT (db (firResponse (k.stageA, k.stageATaps, downFrom[cls] * 1.01, 2 * rate[cls])), -60.0) << cls;
    }

    struct Point { int cls; double f, dB, tol; };
    const Point points[] {
        { 0, 21900.0, -3.0, 0.1 }, { 1, 22000.0, 4.4, 0.1 }, { 2, 35000.0, -3.0, 0.1 }, { 3, 32000.0, -3.0, 0.1 },
    };
    for (const auto& p : points)
    {
        const auto& k = pq1aClassKernels (p.cls);
        EXPECT_NEAR (db (firResponse (k.bandEdge, k.bandEdgeTaps, p.f, rate[p.cls])), p.dB, p.tol) << p.cls;
    }
    const double flatEdge[] { 20700.0, 20500.0, 20000.0, 20000.0 };
    for (int cls = 0; cls < 4; ++cls)
    {
        const auto& k = pq1aClassKernels (cls);
        double sum = 0.0;
        for (int i = 0; i < k.bandEdgeTaps; ++i)
        {
            sum += k.bandEdge[i];
            EXPECT_EQ (k.bandEdge[i], k.bandEdge[k.bandEdgeTaps - 1 - i]);
        }
        EXPECT_NEAR (sum, 1.0, 1e-12);
        for (double f = 10.0; f <= flatEdge[cls]; f += 97.0)
            ASSERT_LT (std::abs (db (firResponse (k.bandEdge, k.bandEdgeTaps, f, rate[cls]))), 0.1) << cls << " " << f;
    }
}

TEST (Pq1aEngine, LatencyIsTheMeasuredDelayOfTheChain)
{
    struct Case { double rate; int latency; };
    for (const auto& c : { Case { 48000.0, 363 }, Case { 46050.0, 363 }, Case { 44100.0, 373 }, Case { 88200.0, 120 },
                           Case { 96000.0, 120 }, Case { 192000.0, 0 } })
    {
        auto e = std::make_unique<Pq1aEngine>();
        e->prepare (c.rate);
        EXPECT_EQ (e->latency, c.latency) << c.rate;
        EXPECT_EQ (pq1aLatencySamples (c.rate), c.latency);
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::pq1a, c.rate, Sx1Params {}), c.latency);

        // The chain alone around a model that passes its input: a linear-phase impulse
        // response centred on the latency, so a half-sample offset would show as two
        // equal peaks instead of one.
        std::vector<double> h (1200);
        for (size_t n = 0; n < h.size(); ++n)
        {
            double x[1] { n == 0 ? 1.0 : 0.0 };
            e->runChain<1> (x, [] (double*) {});
            h[n] = x[0];
        }
        size_t peak = 0;
        for (size_t n = 1; n < h.size(); ++n)
            if (std::abs (h[n]) > std::abs (h[peak]))
                peak = n;
        EXPECT_EQ ((int) peak, c.latency) << c.rate;
        for (int k = 1; k <= c.latency; ++k)
            ASSERT_NEAR (h[(size_t) (c.latency - k)], h[(size_t) (c.latency + k)], 1e-12) << c.rate << " " << k;
    }
}

namespace
{
    struct Pq1aRun
    {
        std::unique_ptr<Pq1aEngine> e = std::make_unique<Pq1aEngine>();
        Pq1aParams p;
        double rate;

        explicit Pq1aRun (double fs) : rate (fs) { e->prepare (fs); }

        /** Runs a block of a sine (or the given samples) and returns the output of channel 0. */
        std::vector<float> block (const std::vector<float>& in, float mix = 1.0f, int channels = 2)
        {
            std::vector<float> l = in, r = in;
            float* ch[2] { l.data(), r.data() };
            e->process (ch, channels, (int) in.size(), p, nullptr, mix);
            return l;
        }
    };

    std::vector<float> sine (int n, double f, double fs, int offset = 0, float amp = 0.5f)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = amp * (float) std::sin (2.0 * pi * f * (i + offset) / fs);
        return v;
    }
}

TEST (Pq1aEngine, SteadyGainMatchesTheDesignedChain)
{
    // 1 kHz at 44.1 kHz, knobs at 0: the network and make-up (+1.15 dB) through a flat chain.
    Pq1aRun run (44100.0);
    std::vector<float> out;
    for (int b = 0; b < 20; ++b)
        out = run.block (sine (2048, 1000.0, 44100.0, b * 2048));
    double peak = 0.0;
    for (size_t i = 1024; i < out.size(); ++i)
        peak = std::max (peak, (double) std::abs (out[i]));
    const auto d = designFor ({}, 176400.0);
    const double expected = std::abs (designResponse (d, 1000.0, 176400.0) * makeUp (1000.0, 176400.0)) * 0.5;
    EXPECT_NEAR (20.0 * std::log10 (peak / expected), 0.0, 0.02);
}

TEST (Pq1aEngine, MixZeroIsTheAlignedDry)
{
    for (bool zero : { false, true })
    {
        Pq1aRun run (48000.0);
        run.e->zeroLatency = zero;
        const auto in = sine (2048, 440.0, 48000.0);
        const auto out = run.block (in, 0.0f);
        const int delay = zero ? 0 : 363;
        for (int i = delay; i < 2048; ++i)
            ASSERT_EQ (out[(size_t) i], in[(size_t) (i - delay)]) << zero << " " << i;
    }
}

TEST (Pq1aEngine, HighFreqMovesCrossfadeAndASecondMoveWaits)
{
    Pq1aRun run (48000.0);
    run.p.pq_hfb = 10.0f;
    const int n = 48000;
    int pos = 0;
    auto next = [&] (int len) { auto out = run.block (sine (len, 3000.0, 48000.0, pos)); pos += len; return out; };
    next (4800);
    run.p.pq_hff = 2;
    next (16);
    EXPECT_EQ (run.e->designedSwitches[1], 2);
    EXPECT_LT (run.e->crossfade, 1.0);
    run.p.pq_hff = 4;                       // a second move within the 25 ms
    int elapsed = 16;
    double before = run.e->crossfade;
    while (run.e->designedSwitches[1] == 2 && elapsed < 4800)
    {
        before = run.e->crossfade;
        next (16);
        elapsed += 16;
    }
    // Applied at the first chunk after the first crossfade (1200 samples) has ended.
    EXPECT_EQ (run.e->designedSwitches[1], 4);
    EXPECT_EQ (before, 1.0);
    EXPECT_EQ (elapsed, 1200 + 16);
    EXPECT_LT (run.e->crossfade, 1.0);

    // Click-free: through the whole exchange the sample-to-sample step never exceeds the
    // largest step of the steady boosted sine by much.
    Pq1aRun a (48000.0), b (48000.0);
    a.p.pq_hfb = b.p.pq_hfb = 10.0f;
    double steady = 0.0, moving = 0.0;
    float lastA = 0.0f, lastB = 0.0f;
    for (int blk = 0; blk < n / 480; ++blk)
    {
        if (blk == 30)
            b.p.pq_hff = 6;
        const auto in = sine (480, 3000.0, 48000.0, blk * 480);
        const auto oa = a.block (in), ob = b.block (in);
        for (size_t i = 0; i < in.size(); ++i)
        {
            if (blk >= 20)
            {
                steady = std::max (steady, (double) std::abs (oa[i] - lastA));
                moving = std::max (moving, (double) std::abs (ob[i] - lastB));
            }
            lastA = oa[i];
            lastB = ob[i];
        }
    }
    EXPECT_LT (moving, 1.05 * steady);
}

TEST (Pq1aEngine, EqInFadesOverTwentyMilliseconds)
{
    Pq1aRun run (48000.0);
    run.block (sine (512, 100.0, 48000.0));
    run.p.pq_in = false;
    run.block (sine (480, 100.0, 48000.0));
    EXPECT_NEAR (run.e->eqInMix, 0.5, 1e-9);
    run.block (sine (480, 100.0, 48000.0));
    EXPECT_EQ (run.e->eqInMix, 0.0);
}

TEST (Pq1aEngine, NonFiniteInputClearsTheChannelAndSilenceStaysSilent)
{
    Pq1aRun run (44100.0);
    std::vector<float> bad (512, 0.1f);
    bad[100] = std::numeric_limits<float>::infinity();
    const auto out = run.block (bad);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
    const auto silent = run.block (std::vector<float> (4096, 0.0f));
    for (float v : silent)
        ASSERT_EQ (v, 0.0f);
}

TEST (Pq1aEngine, MonoLeavesTheSecondChannelAlone)
{
    Pq1aRun run (48000.0);
    std::vector<float> l = sine (512, 500.0, 48000.0), r (512, 0.25f);
    float* ch[2] { l.data(), r.data() };
    run.e->process (ch, 1, 512, run.p, nullptr, 1.0f);
    for (float v : r)
        ASSERT_EQ (v, 0.25f);
    EXPECT_EQ (run.e->circuit[1][0].yPrev, 0.0);
}

TEST (Pq1aEngine, TheDesignFadingOutOfASwitchMoveFollowsTheKnobs)
{
    // The HF boost turned down from 9.8 to 1.4 and the mix raised from 16 % to 100 %, with
    // Low Freq moved (100 to 60 CPS) or left: the switch move fades the old design out over
    // 25 ms. Held at the knobs of the move, it played the old boost all that while under
    // the rising mix. It follows the knobs as the active design does, so the move adds
    // nothing to what the knobs' own glide plays.
    auto transitionPeak = [&] (int lowFreqAfter)
    {
        Pq1aRun run (48000.0);
        run.p.pq_hfb = 9.8f;
        run.p.pq_hfq = 6.5f;
        run.p.pq_hff = 4;                   // 10 KCS
        run.p.pq_lff = 3;                   // 100 CPS
        for (unsigned b = 0; b < 47; ++b)   // half a second
            run.block (halfScaleNoise (b), 0.155f);
        run.p.pq_hfb = 1.4f;
        run.p.pq_lff = lowFreqAfter;
        double peak = 0.0;
        for (unsigned b = 0; b < 5; ++b)   // 53 ms
            for (float v : run.block (halfScaleNoise (1000u + b), 0.997f))
                peak = std::max (peak, (double) std::abs (v));
        return peak;
    };
    const double moved = transitionPeak (2), left = transitionPeak (3);
    EXPECT_LT (20.0 * std::log10 (moved / left), 0.5) << "moved " << moved << ", left " << left;
}

TEST (Pq1aEngine, AMixRaisedAsEqInSwitchesOffWaitsForTheNetworkToLeave)
{
    // A hot HF boost played under a mix that left it nearly unheard, then "EQ In" switched
    // off with the mix raised: the network fades out over 20 ms while the mix rose on its
    // own 10 ms, so the old boost was weighed at the new share (7 to 12 dB over both
    // settings). The 50 ms after the change stay within 6 dB of the louder setting.
    struct Case
    {
        float hfBoost, bandwidth, mixBefore, mixAfter;
    };
    for (const Case c : { Case { 9.6f, 2.3f, 0.014f, 0.784f }, Case { 10.0f, 0.0f, 0.0f, 1.0f } })
    {
        Pq1aRun run (48000.0);
        run.p.pq_hfb = c.hfBoost;
        run.p.pq_hfq = c.bandwidth;
        run.p.pq_hff = 4;   // 10 KCS
        auto peakOf = [] (const std::vector<float>& v)
        {
            double peak = 0.0;
            for (float x : v)
                peak = std::max (peak, (double) std::abs (x));
            return peak;
        };
        double before = 0.0, transition = 0.0, after = 0.0;
        for (unsigned b = 0; b < 47; ++b)   // half a second
        {
            const double peak = peakOf (run.block (halfScaleNoise (b), c.mixBefore));
            if (b >= 28)
                before = std::max (before, peak);
        }
        run.p.pq_in = false;
        for (unsigned b = 0; b < 47; ++b)
        {
            const double peak = peakOf (run.block (halfScaleNoise (1000u + b), c.mixAfter));
            if (b < 5)   // 53 ms
                transition = std::max (transition, peak);
            else if (b >= 28)
                after = std::max (after, peak);
        }
        EXPECT_LE (transition, 2.0 * std::max (before, after))
            << "boost " << c.hfBoost << ": " << 20.0 * std::log10 (transition / std::max (before, after)) << " dB";
    }
}

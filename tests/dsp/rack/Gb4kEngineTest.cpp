// The GB-4K: its generated curves and kernels against their measured points, its delay
// against the latency it reports (and none with "Rack Zero Delay"), the level the curves
// read, the makeup, and an audio path that neither allocates nor locks.

#include "EngineTestSupport.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack/Gb4kEngine.h"
#include "dsp/rack/RackLatency.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace enginetest;

namespace
{
    double kernelDb (const double* h, double hz, double rate)
    {
        // This sums the taps' response at one frequency and keeps its magnitude, so the kernel's
        // delay and phase drop out. That lets linear-phase and minimum-phase kernels be compared
        // directly. At 0 Hz it is the plain sum of the taps.
        std::complex<double> sum = 0.0;
        for (int k = 0; k < 129; ++k)
            sum += h[k] * std::polar (1.0, -2.0 * pi * hz * k / rate);
        return db (std::abs (sum));
    }

    RackSlotParams gbParams()
    {
        return paramsFor (ModuleKind::gb4k);
    }

    /** Gain of the path for a quiet 1 kHz tone, in dB. */
    double quietGainDb (RackSlotState& bay, const RackSlotParams& p)
    {
        Block b (8192);
        // 0.001 is -60 dB. With the default offset of about -19.6 dB the curves read it near -80
        // dB, below their lowest knee at -41, so the gain measured is that of the path without
        // compression.
        fillSine (b.left, 0.001, 1000.0, bay.sampleRate);
        b.right = b.left;
        b.run (bay, p);
        // Half the peak-to-peak swing: the DC blockers' start-up offset cancels out.
        const auto [lo, hi] = std::minmax_element (b.left.begin() + 4096, b.left.end());
        // Half the swing divided by the input's amplitude gives the gain: a swing of 0.002 is 0
        // dB.
        return db ((*hi - *lo) / 2.0 / 0.001);
    }
}

TEST (Gb4kTables, CurvesPassTheirPointsAndNeverRise)
{
    struct Point { double level, value; };
    const Point points[3][8] {
        { { -25, -4.431 }, { -15, -9.977 }, { -5, -14.99 }, { 0, -17.35 }, { 5, -20 }, { 15, -26.14 }, { 25, -33.11 }, { 35, -40.51 } },
        { { -25, -2.166 }, { -15, -9.091 }, { -5, -16.65 }, { 0, -20.59 }, { 5, -24.61 }, { 15, -32.85 }, { 25, -41.3 }, { 35, -49.88 } },
        { { -25, -0.156 }, { -15, -8.382 }, { -5, -17.28 }, { 0, -21.76 }, { 5, -26.26 }, { 15, -35.31 }, { 25, -44.42 }, { 35, -53.57 } } };
    // These are the levels at which each curve first leaves zero, in the same row order as the
    // points.
    const int knees[3] { -41, -30, -25 };

    for (int r = 0; r < 3; ++r)
    {
        // The curves hold one entry per dB from -75 to 35, so the index is the level plus 75: -25
        // dB is entry 50 and 35 dB is entry 110, the last.
        for (const auto& pt : points[r])
            EXPECT_NEAR (gb4kCurves[r][(int) pt.level + 75], pt.value, 1e-9) << r << " at " << pt.level;
        for (int level = -75; level < knees[r]; ++level)
            ASSERT_EQ (gb4kCurves[r][level + 75], 0.0) << r << " at " << level;
        EXPECT_LT (gb4kCurves[r][knees[r] + 75], 0.0) << r;
        // The entries are gains in dB, so a curve that never rises never reduces a louder signal
        // less. Equal neighbours are allowed because of the flat stretch below the knee.
        for (int j = 1; j < 111; ++j)
            ASSERT_LE (gb4kCurves[r][j], gb4kCurves[r][j - 1]) << r << " at " << j;
    }
}

TEST (Gb4kTables, CurveReadingExtendsTheLastSegment)
{
    // Levels below the table read as no reduction. The function returns the reduction as a
    // positive number, the table's value with its sign turned.
    EXPECT_DOUBLE_EQ (gb4kGainReductionCurve (0, -100.0), 0.0);
    // A ratio index outside 0 to 2 is held to the nearest row: -3 reads row 0 and 7 reads row 2.
    EXPECT_DOUBLE_EQ (gb4kGainReductionCurve (-3, 0.0), 17.35);
    EXPECT_DOUBLE_EQ (gb4kGainReductionCurve (7, 0.0), 21.76);
    // 45 dB lies 10 dB past the last entry, so ten times the last step is added to 49.88, which
    // comes to about 58.5 dB.
    EXPECT_NEAR (gb4kGainReductionCurve (1, 45.0), 49.88 + 10.0 * (gb4kCurves[1][109] - gb4kCurves[1][110]), 1e-9);
    // Between entries the reading is linear: -0.5 dB falls midway between entry 74 (-1 dB) and
    // entry 75 (0 dB), so it is their average.
    EXPECT_NEAR (gb4kGainReductionCurve (0, -0.5), (17.35 + -gb4kCurves[0][74]) / 2.0, 1e-9);
}

struct KernelEdge
{
    int kernel;   // 0 A, 1 B
    double hz, rate, db, tolerance;
};

class Gb4kKernelEdge : public ::testing::TestWithParam<KernelEdge> {};

TEST_P (Gb4kKernelEdge, MagnitudeAtTheBandEdge)
{
    const auto c = GetParam();
    // The taps carry no rate of their own; it just scales the frequency. Kernel A is read at
    // 0.4535 of the rate for 20 kHz at 44.1 kHz, and at 0.4583 for 22 kHz at 48 kHz.
    EXPECT_NEAR (kernelDb (c.kernel == 0 ? gb4kKernelA : gb4kKernelB, c.hz, c.rate), c.db, c.tolerance);
}

// The tolerances widen where the response falls steeply, to 0.25 dB at the -3 dB point and 0.5 dB
// at -66 dB. The rows at 0 Hz follow from the sum of the taps: 1.0031 is 0.0269 dB.
INSTANTIATE_TEST_SUITE_P (Table, Gb4kKernelEdge, ::testing::Values (
    KernelEdge { 0, 20000, 44100, -0.10, 0.005 }, KernelEdge { 0, 21000, 44100, -3.0, 0.25 },
    KernelEdge { 0, 22000, 48000, -0.29, 0.005 }, KernelEdge { 0, 0, 44100, 0.0269, 0.0005 },
    KernelEdge { 1, 24000, 96000, -0.83, 0.005 }, KernelEdge { 1, 30000, 96000, -66.0, 0.5 },
    KernelEdge { 1, 0, 96000, 0.0269, 0.0005 }));

TEST (Gb4kTables, KernelsAreSymmetricWithTheirMeasuredTaps)
{
    for (const double* h : { gb4kKernelA, gb4kKernelB })
    {
        // Symmetry about tap 64 is what makes the phase linear. It delays the signal by 64
        // samples, which is part of the latency the engine reports.
        for (int k = 0; k < 64; ++k)
            ASSERT_EQ (h[k], h[128 - k]) << k;
        EXPECT_EQ (std::max_element (h, h + 129) - h, 64);
        EXPECT_NEAR (std::accumulate (h, h + 129, 0.0), 1.0031, 5e-5);
    }
    EXPECT_NEAR (gb4kKernelA[64], 0.970608152842, 1e-13);
    EXPECT_NEAR (gb4kKernelB[64], 0.539417180243, 1e-13);
    EXPECT_NEAR (gb4kKernelB[63], 0.3158, 5e-5);
    EXPECT_NEAR (gb4kKernelB[65], 0.3158, 5e-5);
}

TEST (Gb4kTables, MinimumPhaseKernelsKeepTheMagnitude)
{
    Gb4kEngine e;
    e.resolveKernels();
    for (int k = 0; k < 2; ++k)
    {
        const double* linear = k == 0 ? gb4kKernelA : gb4kKernelB;
        const double rate = k == 0 ? 48000.0 : 96000.0;
        ASSERT_NE (e.minPhaseKernels[k], nullptr);
        // The pointers themselves are compared: the engine has to borrow the array in the shared
        // store, not hold a copy, and a second lookup has to return the same array.
        EXPECT_EQ (e.minPhaseKernels[k], minPhaseKernelFor (linear, 129).data());
        for (double hz : { 100.0, 5000.0, 15000.0, 20000.0 })
            EXPECT_NEAR (kernelDb (e.minPhaseKernels[k], hz, rate), kernelDb (linear, hz, rate), 0.02) << k << " " << hz;
        // The largest tap has to come within the first 8, where the linear-phase kernels have
        // theirs at 64. This is what lets the path run without a reported delay.
        EXPECT_LT (std::max_element (e.minPhaseKernels[k], e.minPhaseKernels[k] + 129) - e.minPhaseKernels[k], 8);
    }
}

struct DelayCase
{
    double rate;
    int latency;
};

class Gb4kDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P (Gb4kDelay, MeasuredDelayIsTheReportedLatency)
{
    const auto c = GetParam();
    EXPECT_EQ (rackKindLatencySamples (ModuleKind::gb4k, c.rate, Sx1Params {}), c.latency);

    // Switched in: the band-limited impulse peaks at the latency.
    auto bay = preparedBay (c.rate);
    Block in (512);
    // The impulses start three samples apart, so the two peaks show that each channel keeps its
    // own timing.
    in.left[0] = 0.5f;
    in.right[3] = 0.25f;
    in.run (*bay, gbParams());
    EXPECT_EQ (peakIndex (in.left), (size_t) c.latency);
    EXPECT_EQ (peakIndex (in.right), (size_t) c.latency + 3);

    // Switched out (ramp 0): exactly the dry signal, delayed by the latency.
    auto bay2 = preparedBay (c.rate);
    Block out (512);
    out.left[0] = 0.5f;
    std::fill (out.ramp.begin(), out.ramp.end(), 0.0f);
    out.run (*bay2, gbParams());
    // The dry signal must pass through a pure delay, bit for bit. If its delay differed from the
    // wet's, blending the two during a fade or at a partial mix would cancel some frequencies.
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], i == (size_t) c.latency ? 0.5f : 0.0f) << i;
}

// The latency is a count of samples with two values, one for the 44.1 and 48 kHz cases and one
// from 88.2 kHz up, so it is the same at 96 and 192 kHz although the time it takes is halved.
INSTANTIATE_TEST_SUITE_P (Table, Gb4kDelay, ::testing::Values (
    DelayCase { 44100.0, 86 }, DelayCase { 48000.0, 86 }, DelayCase { 88200.0, 118 }, DelayCase { 96000.0, 118 },
    DelayCase { 192000.0, 118 }));

TEST (Gb4k, RackZeroDelayTakesTheMinimumPhasePathWithoutDelay)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        auto bay = preparedBay (rate);
        auto p = gbParams();
        p.zeroLatency = true;

        Block dryOnly (256);
        dryOnly.left[0] = 0.5f;
        std::fill (dryOnly.ramp.begin(), dryOnly.ramp.end(), 0.0f);
        dryOnly.run (*bay, p);
        EXPECT_EQ (dryOnly.left[0], 0.5f) << rate;   // the dry is not delayed
        EXPECT_EQ (peakOf (dryOnly.left, 1), 0.0) << rate;

        // The same bay plays on. The 256 samples before this block are longer than the 129 taps,
        // so the first impulse has left the kernel's reach by now.
        Block wet (256);
        wet.left[0] = 0.5f;
        wet.run (*bay, p);
        EXPECT_NE (wet.left[0], 0.0f) << rate;       // the response starts at once
        EXPECT_LT (peakIndex (wet.left), 8u) << rate;
    }
}

TEST (Gb4k, TheCurvesReadFullScaleAtAboutMinusNineteenPointSix)
{
    Gb4kParams p;
    EXPECT_NEAR (gb4kLevelOffsetDb (p), -19.6, 0.05);
    p.b_thr = 14.0f;
    EXPECT_NEAR (gb4kLevelOffsetDb (p) - gb4kLevelOffsetDb (Gb4kParams {}), 1.3245, 1e-6);
    p.b_head = 4;
    // The threshold is still 14 here, so the two changes must simply add: 1.3245 dB from the
    // threshold and 4 dB from the other setting.
    EXPECT_NEAR (gb4kLevelOffsetDb (p) - gb4kLevelOffsetDb (Gb4kParams {}), 1.3245 + 4.0, 1e-6);

    // A lower threshold compresses a full-scale tone harder.
    float reduction[2] {};
    for (int k = 0; k < 2; ++k)
    {
        auto bay = preparedBay (48000.0);
        auto q = gbParams();
        q.gb4k.b_thr = k == 0 ? 15.0f : 5.0f;
        // 9600 samples are 200 ms, which gives the detector time to build up its reduction before
        // the meter is read.
        Block b (9600);
        fillSine (b.left, 1.0, 1000.0, 48000.0);
        b.right = b.left;
        b.run (*bay, q);
        reduction[k] = bay->gainReduction.load();
    }
    EXPECT_GT (reduction[0], 1.0f);
    EXPECT_GT (reduction[1], reduction[0] + 3.0f);
}

TEST (Gb4k, ReleaseSettingAddsItsMakeup)
{
    struct Case { int release; double addedDb; };
    const double kernel = kernelDb (gb4kKernelA, 1000.0, 48000.0);
    double fastest = 0.0;
    // Release 0 has to come first, because the later cases are compared with the gain it stores in
    // `fastest`.
    for (const auto& c : { Case { 0, 0.028 }, Case { 3, 0.134 }, Case { 4, 0.051 } })
    {
        auto bay = preparedBay (48000.0);
        auto p = gbParams();
        p.gb4k.b_rel = c.release;
        const double gain = quietGainDb (*bay, p);
        // The path's gain is the 3 dB default makeup, the release setting's addition and the
        // kernel's own gain at 1 kHz.
        EXPECT_NEAR (gain, 3.0 + c.addedDb + kernel, 0.005) << c.release;
        // Taking the difference from release 0 cancels the kernel and any constant error of
        // measurement, which allows the much tighter tolerance. For release 3 it is 0.134 - 0.028
        // = 0.106 dB.
        if (c.release == 0)
            fastest = gain;
        else
            EXPECT_NEAR (gain - fastest, c.addedDb - 0.028, 1e-4) << c.release;
        EXPECT_NEAR (gb4kMakeupDb (p.gb4k), 3.0 + c.addedDb, 1e-6);
    }
}

TEST (Gb4k, MakeupGlidesWithoutSteps)
{
    // A quiet 1 kHz tone while the makeup jumps from 0 to 15 dB: no sample moves further
    // from the last than the tone itself does at its final level.
    auto bay = preparedBay (48000.0);
    auto p = gbParams();
    std::vector<float> out;
    for (int k = 0; k < 8; ++k)
    {
        Block b (512);
        // The offset continues the tone's phase from block to block; without it the input itself
        // would have steps at the block edges.
        fillSine (b.left, 0.001, 1000.0, 48000.0, (size_t) k * 512);
        b.right = b.left;
        p.gb4k.b_makeup = k < 3 ? 0.0f : 15.0f;
        b.run (*bay, p);
        // The first block is left out because it holds the start-up and the delay's silence, whose
        // edge is not part of the glide.
        if (k >= 1)
            out.insert (out.end(), b.left.begin(), b.left.end());
    }
    double largest = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max (largest, (double) std::abs (out[i] - out[i - 1]));
    const double finalAmplitude = peakOf (out, out.size() - 480);
    // This shows that the makeup did arrive. A glide that hardly moved would pass the step limit
    // below without trouble.
    EXPECT_GT (db (finalAmplitude / peakOf (std::vector<float> (out.begin(), out.begin() + 480))), 14.5);
    // A sine of amplitude A moves by at most 2A sin(pi f / rate) per sample, here about 0.13 A,
    // and 2 % is allowed on top. A sudden 15 dB at a crest would step by about 0.82 A.
    EXPECT_LT (largest, 1.02 * finalAmplitude * 2.0 * std::sin (pi * 1000.0 / 48000.0));
}

TEST (Gb4k, SideChainFilterSparesTheLows)
{
    float reduction[2] {};
    for (int k = 0; k < 2; ++k)
    {
        auto bay = preparedBay (48000.0);
        auto p = gbParams();
        p.gb4k.b_scf = k == 0 ? 0.0f : 1.0f;   // off, 500 Hz
        Block b (9600);
        fillSine (b.left, 1.0, 40.0, 48000.0);
        b.right = b.left;
        b.run (*bay, p);
        reduction[k] = bay->gainReduction.load();
    }
    // The filter acts on what the detector hears: 40 Hz lies over three octaves below 500 Hz, so
    // the same full-scale tone has to cause at least 3 dB less reduction.
    EXPECT_GT (reduction[0], reduction[1] + 3.0f);
}

TEST (Gb4k, AutoReleaseLetsGoSlowerAfterLongCompression)
{
    // The same loud-then-quiet step after a short and after a long loud stretch: after
    // the long one more reduction is left 100 ms into the quiet part.
    auto leftAfter = [] (int loudBlocks)
    {
        auto bay = preparedBay (48000.0);
        auto p = gbParams();
        p.gb4k.b_thr = 0.0f;
        // Each block is 10 ms, so the two calls below compare 50 ms of loud signal with 3 s.
        for (int k = 0; k < loudBlocks; ++k)
        {
            Block b (480);
            fillSine (b.left, 1.0, 1000.0, 48000.0, (size_t) k * 480);
            b.right = b.left;
            b.run (*bay, p);
        }
        Block quiet (4800, 0.0f);
        quiet.run (*bay, p);
        return bay->gb4k.reductionDb;
    };
    EXPECT_GT (leftAfter (300), 1.5 * leftAfter (5));
}

TEST (Gb4k, ProcessNeitherAllocatesNorLocks)
{
    auto bay = preparedBay (48000.0);   // the kernels are looked up here, on this "message thread"
    auto p = gbParams();
    Block b (512);
    fillSine (b.left, 0.9, 1000.0, 48000.0);
    b.right = b.left;

    // The bay and the block are built before the probe starts, so their own allocations are not
    // counted.
    RealTimeProbe::start();
    b.run (*bay, p);                    // linear-phase path
    p.zeroLatency = true;
    b.run (*bay, p);                    // the zero-delay switch resets and re-prepares
    bay->sampleRate = 96000.0;
    b.run (*bay, p);                    // a rate change prepares on the audio thread
    // The run after this reset has to prepare again from the kernels already looked up, since
    // asking the store for them would take its lock.
    resetSlotEngines (*bay);
    b.run (*bay, p);
    RealTimeProbe::stop();
    EXPECT_EQ (RealTimeProbe::allocations(), 0);
    EXPECT_EQ (RealTimeProbe::locks(), 0);
    // At 96 kHz the zero-delay path has to use entry 1, the minimum-phase form of kernel B.
    EXPECT_EQ (bay->gb4k.minPhaseKernel, bay->gb4k.minPhaseKernels[1]);

    // The probe does see the kernel store's lock.
    RealTimeProbe::start();
    (void) minPhaseKernelFor (gb4kKernelA, 129);
    RealTimeProbe::stop();
    // The zero counts above mean something only if the probe can see a lock at all, which this
    // lookup shows.
    EXPECT_GT (RealTimeProbe::locks(), 0);
}

TEST (Gb4k, ADeeperSettingAtASlowAttackUnderARaisedMixStaysNearBothSettings)
{
    // Loud noise; a threshold lowered 24 dB (or a harder ratio) at the slowest attack
    // while the mix rises from 1 % to 92 %: the first milliseconds play no louder than
    // either setting settles at. The mix came in at once and the reduction at its 20 ms
    // attack, so the raised wet passed nearly unreduced (9 dB over both).
    constexpr int slowest = 5, twoToOne = 0, tenToOne = 2;
    struct Case
    {
        float thrFrom, thrTo;
        int ratioFrom, ratioTo;
        float mixFrom, mixTo;
    };
    // The first two rows lower the threshold by 23.7 dB, the first while also moving to the
    // gentler ratio. The third keeps the threshold and changes the ratio alone.
    const Case cases[] {
        { 14.1f, -9.6f, tenToOne, twoToOne, 0.013f, 0.915f },
        { 14.1f, -9.6f, twoToOne, twoToOne, 0.013f, 0.915f },
        { -9.6f, -9.6f, twoToOne, tenToOne, 0.013f, 0.915f },
    };
    // The seed is fixed so that a failure can be repeated. The generator runs on through the
    // cases, so each one hears different noise.
    std::mt19937 rng (9);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    for (const auto& c : cases)
    {
        auto bay = preparedBay (48000.0);
        auto p = gbParams();
        p.gb4k.b_makeup = 15.0f;
        p.gb4k.b_att = slowest;
        // The bay is shared by both calls and not reset, so the second starts from the detector
        // and gain state the first left. `left` just receives the output, and its size must be a
        // multiple of 512 or the last copy would run past its end; 24576 is 48 blocks.
        auto play = [&] (float thr, int ratio, float mix, std::vector<float>& left)
        {
            p.gb4k.b_thr = thr;
            p.gb4k.b_ratio = ratio;
            p.mix = mix;
            for (size_t start = 0; start < left.size(); start += 512)
            {
                Block b (512);
                for (int i = 0; i < 512; ++i)
                {
                    b.left[(size_t) i] = u (rng);
                    b.right[(size_t) i] = u (rng);
                }
                b.run (*bay, p);
                std::copy (b.left.begin(), b.left.end(), left.begin() + (std::ptrdiff_t) start);
            }
        };
        std::vector<float> before (24576), after (24576);
        play (c.thrFrom, c.ratioFrom, c.mixFrom, before);
        play (c.thrTo, c.ratioTo, c.mixTo, after);
        // Each setting's settled level is the peak of its last 200 ms, and the louder of the two
        // is the reference.
        const double steady = std::max (peakOf (before, before.size() - 9600), peakOf (after, after.size() - 9600));
        // 2400 samples are the first 50 ms under the new setting, well past the 20 ms attack.
        const double jump = peakOf (std::vector<float> (after.begin(), after.begin() + 2400));
        // A factor of 1.4 allows about 2.9 dB over the settled peak, while an overshoot of 9 dB
        // would be a factor of about 2.8 and fail.
        EXPECT_LE (jump, 1.4 * steady) << c.thrFrom << " -> " << c.thrTo << " dB, ratio " << c.ratioFrom << " -> " << c.ratioTo;
    }
}

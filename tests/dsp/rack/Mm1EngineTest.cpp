// The MM-1 mastering maximiser: its fitted tables, the latency it plays against the one it
// reports, the ceiling, the limiter's look-ahead, the styles' detectors, the zero-delay
// path and the timer's kernel loads.

#include "EngineTestSupport.h"

#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace enginetest;

namespace
{
    /** The zero-phase amplitude of a symmetric kernel of n taps centred on c. */
    double amplitudeAt (const float* h, int n, int c, double hz, double rate)
    {
        // The taps at c + k and c - k are equal and combine to 2 h cos(wk), which leaves a real
        // amplitude without phase. Only the upper half is read, so the result holds only if the
        // kernel really is symmetric. At 0 Hz every cosine is 1 and the result is the sum of all
        // taps.
        const double w = 2.0 * pi * hz / rate;
        double a = h[c];
        for (int k = 1; c + k < n; ++k)
            a += 2.0 * (double) h[c + k] * std::cos (w * k);
        return a;
    }

    double dbAt (const float* h, double hz, double rate = 48000.0, int n = mm1KernelTaps, int c = mm1KernelCentre)
    {
        // The amplitude of a symmetric kernel can turn negative in its stop band, hence the
        // absolute value. The tiny lower bound keeps the logarithm finite at an exact null.
        return db (std::max (std::abs (amplitudeAt (h, n, c, hz, rate)), 1e-300));
    }

    RackSlotParams mm1Params (int style = 0, float amount = 50.0f, bool zero = false)
    {
        auto p = paramsFor (ModuleKind::mm1);
        p.mix = 1.0f;
        p.zeroLatency = zero;
        p.mm1.mm_style = style;
        p.mm1.mm_amount = amount;
        return p;
    }

    /** A bay at a rate whose MM-1 already holds its zero-delay kernels, as after the timer. */
    std::unique_ptr<RackSlotState> bayWithKernels (double rate)
    {
        auto s = preparedBay (rate);
        // A refused load is reported here, close to its cause, instead of surfacing later as an
        // odd result on the zero-delay path.
        EXPECT_TRUE (mm1LoadZeroDelayKernels (s->mm1));
        return s;
    }

    /** Runs a stereo signal through the bay in blocks; returns both channels. */
    std::pair<std::vector<float>, std::vector<float>> runStereo (RackSlotState& s, const RackSlotParams& p,
                                                                 std::vector<float> left, std::vector<float> right,
                                                                 float ramp = 1.0f, int block = 512)
    {
        // One constant ramp value serves every block: 0 plays the dry side alone, 1 the processed
        // one.
        std::vector<float> rampBlock ((size_t) block, ramp);
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
            float* ch[] { left.data() + start, right.data() + start };
            runSlotEngine (s, ch, 2, n, p, rampBlock.data());
        }
        return { left, right };
    }

    std::vector<float> runMono (RackSlotState& s, const RackSlotParams& p, std::vector<float> x, float ramp = 1.0f)
    {
        // The same signal goes to both channels and the left result comes back.
        return runStereo (s, p, x, x, ramp).first;
    }

    /** A loud program: two tones and a decaying burst every 4800 samples. */
    std::vector<float> program (size_t n, double rate, double level)
    {
        std::vector<float> v (n);
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            // The burst restarts by sample count, not by time: every 100 ms at 48000, every 25 ms
            // at 192000. It falls by a factor of e every 300 samples, so it is practically gone
            // after 4800.
            const double burst = std::exp (-(double) (i % 4800) / 300.0);
            // The three parts can add up to at most 1.4 times the level, so a level of 0.9 may
            // peak near 1.26 and gives the limiter work.
            v[i] = (float) (level * (0.5 * std::sin (2.0 * pi * 70.0 * t) + 0.3 * std::sin (2.0 * pi * 3100.0 * t)
                                     + 0.6 * burst * std::sin (2.0 * pi * 9000.0 * t)));
        }
        return v;
    }
}

//==============================================================================
TEST (Mm1Tables, KernelsAreSymmetricWithUnitDcAndTheStatedMagnitudes)
{
    for (int k = 0; k < 3; ++k)
    {
        const float* h = mm1Kernel (k);
        double sum = 0.0;
        for (int i = 0; i < mm1KernelTaps; ++i)
            sum += h[i];
        // The sum of the taps is the gain at 0 Hz, so a sum of 1 means a constant signal keeps its
        // level.
        EXPECT_NEAR (sum, 1.0, 1e-4) << k;
        // Mirrored taps must be equal to the bit, since amplitudeAt reads just one half. The
        // centre tap is its own mirror and needs no check.
        for (int i = 0; i < mm1KernelCentre; ++i)
            ASSERT_EQ (h[i], h[mm1KernelTaps - 1 - i]) << k << " tap " << i;
    }

    struct Anchor { int kernel; double hz, dbWanted, tolerance; };
    // The tolerances widen down the slope, where a small shift in frequency moves the level by
    // much more: 0.02 dB near the flat part, up to 1 dB at -60.
    const Anchor anchors[] {
        { 0, 22900.0, -1.0, 0.05 }, { 0, 23350.0, -3.0, 0.05 }, { 0, 24000.0, -6.0, 0.05 },
        { 1, 59.0, -0.1, 0.02 }, { 1, 96.0, -3.0, 0.05 }, { 1, 109.0, -6.0, 0.05 }, { 1, 138.0, -20.0, 0.5 }, { 1, 173.0, -60.0, 1.0 },
        { 2, 3500.0, -0.1, 0.02 }, { 2, 5200.0, -3.0, 0.05 }, { 2, 5800.0, -6.0, 0.05 }, { 2, 7200.0, -20.0, 0.5 },
    };
    for (const auto& a : anchors)
        EXPECT_NEAR (dbAt (mm1Kernel (a.kernel), a.hz), a.dbWanted, a.tolerance) << a.kernel << " at " << a.hz;

    double worstFlat = 0.0;
    // Kernel 0 must stay within 0.1 dB of flat up to 22300 Hz, just below its first anchor, where
    // it already starts to fall.
    for (double f = 0.0; f <= 22300.0; f += 10.0)
        worstFlat = std::max (worstFlat, std::abs (dbAt (mm1Kernel (0), f)));
    EXPECT_LT (worstFlat, 0.1);

    struct Stop { int kernel; double from, floorDb; };
    for (const auto& s : { Stop { 1, 200.0, -110.0 }, Stop { 2, 10000.0, -90.0 } })
    {
        // The start value lies far below both floors, so the loop finds the highest point of the
        // stop band. The fine grid of 2 Hz keeps a narrow lobe from slipping between two readings.
        double peak = -400.0;
        for (double f = s.from; f <= 24000.0; f += 2.0)
            peak = std::max (peak, dbAt (mm1Kernel (s.kernel), f));
        EXPECT_LT (peak, s.floorDb) << s.kernel;
    }
}

TEST (Mm1Tables, StyleTableRunsThroughItsMeasuredRows)
{
    struct Told { int style, step; double v[11]; };
    const Told told[] {
        { 0, 0, { 0.433265, 3.63353, 30.9584, 4.14015, 20.6971, 52.3761, 0.661569, 0.301773, 0.00114133, 4596.89, 6493.55 } },
        { 0, 10, { -20.4043, 1.55888, 29.9653, 6, 22.0822, 50.3512, 0.000641521, 0.3, 0.00094901, 4555.11, 6439.71 } },
        { 0, 20, { -37.0657, 1.64349, 56.3988, 5.99996, 21.2821, 56.3958, 0.000001, 0.306794, 0.000001, 4411.16, 6222.34 } },
        { 1, 10, { -12.2709, 138.146, 11.9759, 2.99989, 16.4686, 11.4637, 0.000001, 0.3, 0.000001, 5353, 8672.73 } },
        { 1, 20, { -25.7986, 43.4685, 15.2977, 2.99991, 14.3586, 14.8558, 0.000001, 0.3, 0.000001, 5108.76, 8346.19 } },
        { 3, 10, { -11.5091, 4.29549, 16.4491, 4.9779, 22.4409, 26.7419, 0.0992179, 0.913435, 0.00189833, 4856.69, 7724.78 } },
        { 4, 0, { 5.99942, 5.05663, 2.12624, 3.38129, 2.3177, 0.79841, 0.000001, 0.3, 0.000001, 1485.21, 10455.8 } },
        { 4, 20, { -22.4749, 3.97971, 1.49589, 8.99946, 2.7162, 0.966303, 0.000001, 0.318819, 0.000001, 743.54, 9744.47 } },
    };
    // The tolerance is relative above 1 and absolute below it: about 4.6e-6 for an entry of
    // 4596.89, 1e-9 for one of 0.3.
    for (const auto& t : told)
        for (int c = 0; c < 11; ++c)
            EXPECT_NEAR (mm1StyleRow (t.style, t.step)[c], t.v[c], 1e-9 * std::max (1.0, std::abs (t.v[c]))) << t.style << "/" << t.step << "/" << c;

    // Between and past the measured rows: linear in columns 0..3, geometric in 4..10.
    const auto course = [] (int style, int column, int a, int b, int at)
    {
        // The position may lie outside the two rows, and then the course runs on past them. From
        // rows 10 and 20 to step 0 the factor is -1, which gives 2x - y in a linear column and x *
        // x / y in a geometric one. Column 0 turns negative in the table, so a logarithm could not
        // carry it.
        const double x = mm1StyleRow (style, a)[column], y = mm1StyleRow (style, b)[column];
        const double f = (double) (at - a) / (b - a);
        return column < 4 ? x + (y - x) * f : std::exp (std::log (x) + (std::log (y) - std::log (x)) * f);
    };
    for (int c = 0; c < 11; ++c)
    {
        const double tol = 1e-7;
        // Step 5 lies halfway between the told rows 0 and 10 of style 0: column 0 goes from
        // 0.433265 to -20.4043 and must read about -9.9855.
        EXPECT_NEAR (mm1StyleRow (0, 5)[c], course (0, c, 0, 10, 5), tol * std::abs (course (0, c, 0, 10, 5)) + 1e-12) << c;
        // Style 4 is spanned from row 0 straight to row 20, so step 13 stands at 0.65 of the way.
        EXPECT_NEAR (mm1StyleRow (4, 13)[c], course (4, c, 0, 20, 13), tol * std::abs (course (4, c, 0, 20, 13)) + 1e-12) << c;
        // Here the wanted step lies before the first row used. Column 0 of style 1 continues from
        // -25.7986 and -12.2709 to about 1.2568 at step 0.
        EXPECT_NEAR (mm1StyleRow (1, 0)[c], course (1, c, 10, 20, 0), tol * std::abs (course (1, c, 10, 20, 0)) + 1e-12) << c;
        for (int step = 0; step < 21; ++step)
        {
            EXPECT_EQ (mm1StyleRow (2, step)[c], mm1StyleRow (1, step)[c]);   // "Punch" plays "Loud"'s rows
            // "Wide" follows "Transparent" around its one measured row.
            const double w = mm1StyleRow (3, step)[c], w10 = mm1StyleRow (3, 10)[c];
            const double t = mm1StyleRow (0, step)[c], t10 = mm1StyleRow (0, 10)[c];
            // "Wide" moves by the same difference as "Transparent" in the linear columns and by
            // the same ratio in the geometric ones. In column 0 at step 0 that is -11.5091 +
            // (0.433265 + 20.4043), about 9.3285.
            if (c < 4)
                EXPECT_NEAR (w - w10, t - t10, 1e-6) << step << "/" << c;
            else
                EXPECT_NEAR (w / w10, t / t10, 1e-6 * std::max (1.0, t / t10)) << step << "/" << c;
        }
    }
}

TEST (Mm1Tables, GainTablesPassThroughTheirBreakpoints)
{
    struct Point { int table, style, amount; float dbWanted; };   // table 0 wet, 1 dry, 2 side
    // The amount is used directly as an index into the table. Neighbouring points such as 91 and
    // 92, or 8 and 9, pin both sides of a place where the course bends or jumps.
    const Point points[] {
        { 0, 0, 0, 0.0f }, { 0, 0, 50, 0.5f }, { 0, 0, 91, 5.83f }, { 0, 0, 92, 5.97f }, { 0, 0, 100, 7.01f }, { 0, 0, 25, 0.25f },
        { 1, 0, 96, 6.49f }, { 0, 1, 8, 0.08f }, { 0, 1, 9, 0.29f }, { 0, 1, 51, 1.13f }, { 0, 1, 98, 4.94f }, { 0, 1, 99, 4.97f },
        { 1, 1, 75, 1.25f }, { 0, 2, 100, 3.0f }, { 1, 2, 75, 1.75f }, { 0, 3, 100, 5.0f }, { 2, 0, 75, 3.0f },
        { 0, 4, 90, 0.9f }, { 0, 4, 91, 1.11f }, { 0, 4, 99, 1.99f }, { 1, 4, 50, 0.5f },
    };
    for (const auto& p : points)
    {
        // The side table is the same for every style, so the style of its one point is not used.
        const float* t = p.table == 0 ? mm1WetMakeupDb (p.style) : (p.table == 1 ? mm1DryGainDb (p.style) : mm1SideGainDb());
        EXPECT_NEAR (t[p.amount], p.dbWanted, 1e-6f) << p.table << "/" << p.style << "/" << p.amount;
    }
}

TEST (Mm1Tables, KernelsAtOtherRatesKeepTheirCornersInHertz)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        const auto& set = mm1KernelSetFor (rate);
        // The centre scales with the rate so that the kernel covers the same time: 2400 and 4801
        // taps in all at 96000. At 44100 the product is 1102.5, which lround takes up to 1103,
        // giving 2207 taps.
        const int c = (int) std::lround (1200.0 * rate / 48000.0);
        ASSERT_EQ (set.length, 2 * c + 1) << rate;
        EXPECT_EQ (set.linear[0][(size_t) c], 1.0f);   // the full band passes untouched
        // Only the two filtering bands are checked for their sum and their minimum-phase twin,
        // which must have the same length as the linear one.
        for (int band = 1; band < 3; ++band)
        {
            double sum = 0.0;
            for (float v : set.linear[band])
                sum += v;
            EXPECT_NEAR (sum, 1.0, 1e-4) << rate;
            ASSERT_EQ ((int) set.minimum[band].size(), set.length);
        }
        // The corners are the -3 dB anchors of the 48000 tables, read at the new rate: a kernel
        // that was merely reused would have moved them in proportion to the rate.
        EXPECT_NEAR (dbAt (set.linear[1].data(), 96.0, rate, set.length, c), -3.0, 0.1) << rate;
        EXPECT_NEAR (dbAt (set.linear[2].data(), 5200.0, rate, set.length, c), -3.0, 0.1) << rate;
    }
    // Comparing addresses proves that a second request gets the same object, not an equal copy.
    EXPECT_EQ (&mm1KernelSetFor (96000.0), &mm1KernelSetFor (96000.0));   // made once, shared
}

//==============================================================================
TEST (Mm1Engine, MeasuredDelayEqualsTheReport)
{
    struct Case { double rate; int latency; };
    for (auto c : { Case { 44100.0, 3743 }, Case { 48000.0, 4028 }, Case { 96000.0, 7544 }, Case { 192000.0, 14576 } })
    {
        ASSERT_EQ (rackKindLatencySamples (ModuleKind::mm1, c.rate, Sx1Params {}), c.latency);
        // The dry and the processed side must arrive at the same sample, or a ramp or mix between
        // them would blend two shifted copies.
        for (float ramp : { 0.0f, 1.0f })
        {
            auto s = preparedBay (c.rate);
            std::vector<float> impulse ((size_t) c.latency + 2048, 0.0f);
            impulse[0] = 0.25f;   // the very first sample after the reset counts too
            // An amount of 0 leaves the small impulse nearly at its level, so the peak is clear to
            // find and stays above 0.2 of its 0.25.
            const auto out = runMono (*s, mm1Params (0, 0.0f), impulse, ramp);
            EXPECT_EQ ((int) peakIndex (out), c.latency) << c.rate << " ramp " << ramp;
            EXPECT_GT (std::abs (out[(size_t) c.latency]), 0.2f) << c.rate << " ramp " << ramp;
            if (ramp == 0.0f)
                EXPECT_EQ (out[(size_t) c.latency], 0.25f);   // the dry side, exactly
        }
    }
}

TEST (Mm1Engine, ZeroDelayPlaysUndelayedWithOrWithoutItsKernels)
{
    // Until the timer has loaded the minimum-phase kernels (and they have run long enough
    // to be warm) the input takes the zero-delay limiter straight away, so what plays
    // matches the 0 reported; then the minimum-phase bands take over, still undelayed.
    for (bool loaded : { false, true })
    {
        // preparedBay leaves the minimum-phase kernels unloaded, which is the state before the
        // timer's first visit.
        auto s = loaded ? bayWithKernels (48000.0) : preparedBay (48000.0);
        std::vector<float> signal (12288, 0.0f);
        // The impulse waits 8192 samples, 16 full blocks, so that loaded kernels have warmed up
        // and taken over before it arrives.
        const size_t at = 8192;
        signal[at] = 0.25f;
        const auto out = runMono (*s, mm1Params (0, 0.0f, true), signal);
        EXPECT_GE (peakIndex (out), at) << loaded;
        EXPECT_LE (peakIndex (out), at + 8) << loaded;
        EXPECT_GT (std::abs (out[peakIndex (out)]), 0.1f) << loaded;
        double tail = 0.0;   // the minimum-phase bands ring on; the bare limiter does not
        // The window starts 16 samples after the impulse, beyond the 8 allowed for the peak, so it
        // hears only what rings on afterwards.
        for (size_t i = at + 16; i < at + 400; ++i)
            tail += std::abs (out[i]);
        if (loaded)
            EXPECT_GT (tail, 1e-4) << loaded;
        else
            EXPECT_EQ (tail, 0.0);
    }
    // Loud input without kernels still holds the ceiling.
    auto s = preparedBay (48000.0);
    auto p = mm1Params (1, 80.0f, true);
    p.mm1.mm_lgain = 18.0f;
    EXPECT_LE (peakOf (runMono (*s, p, program (24000, 48000.0, 0.9))), mm1Ceiling + 1e-6);
}

TEST (Mm1Engine, NothingLeavesAboveTheCeilingTimesTrim)
{
    for (bool zero : { false, true })
        for (int style = 0; style < 5; ++style)
            for (float amount : { 0.0f, 50.0f, 100.0f })
            {
                // Each combination of path, style and amount gets a new bay, so no gain state
                // carries over from one to the next.
                auto s = bayWithKernels (48000.0);
                auto p = mm1Params (style, amount, zero);
                p.mm1.mm_lgain = 18.0f;
                p.mm1.mm_trim = -0.5f;
                p.mm1.mm_lift = 1.0f;
                p.mm1.mm_mix = 60.0f;
                // The right channel has the opposite polarity and a lower level, so the mid and
                // side parts both carry signal and the channels load the limiter differently.
                const auto [l, r] = runStereo (*s, p, program (24000, 48000.0, 0.9), program (24000, 48000.0, -0.7));
                // The trim acts after the ceiling: -0.5 dB is a factor of about 0.944, so the
                // bound is that much lower than the ceiling.
                const double limit = mm1Ceiling * std::pow (10.0, -0.5 / 20.0) + 1e-6;
                EXPECT_LE (std::max (peakOf (l), peakOf (r)), limit) << style << " " << amount << " zero " << zero;
                // Reading starts at sample 8000, well past the 4028 of latency on the delayed
                // path. The lower bound keeps a silent or crushed output from passing as one under
                // the ceiling.
                EXPECT_GT (peakOf (l, 8000), 0.5 * limit) << style << " " << amount;
                EXPECT_GT (s->gainReduction.load(), 0.0f);
            }
}

TEST (Mm1Engine, LimiterOutputsNothingForItsLookAheadAfterAReset)
{
    auto s = preparedBay (48000.0);
    auto& e = s->mm1;
    const int lookahead = mm1LookaheadSamples (48000.0);
    ASSERT_EQ (lookahead, 2304);
    // The second round repeats the first after mm1Reset. Samples left in the look-ahead buffer
    // would show as output during its first 2304 pushes.
    for (int round = 0; round < 2; ++round)
    {
        for (int k = 0; k < lookahead + 600; ++k)
        {
            double l, r;
            // The two inputs differ in size as well as sign, so their sum of 0.25 cannot cancel to
            // 0 and hide an early output.
            mm1LimiterPush (e, 0.5, -0.25, mm1Ceiling, l, r);
            if (k < lookahead)
                ASSERT_EQ (l + r, 0.0) << k;
            else
                ASSERT_DOUBLE_EQ (l, 0.5) << k;   // under the ceiling: the input, look-ahead late
        }
        mm1Reset (e);
    }

    // A step above the ceiling is brought under it before it leaves, without a gap: the
    // output stays under the ceiling and well above silence.
    for (int k = 0; k < 20000; ++k)
    {
        double l, r;
        // The step enters at push 6000 and leaves 2304 later, at 8304. From 12001 on the output
        // must exceed 0.5, which the earlier 0.3 could not reach, so this also shows that the step
        // came through.
        const double x = k < 6000 ? 0.3 : 1.8;
        mm1LimiterPush (e, x, x, mm1Ceiling, l, r);
        ASSERT_LE (std::abs (l), mm1Ceiling);
        if (k > 12000)
            ASSERT_GT (l, 0.5) << k;
    }
}

TEST (Mm1Engine, WideRunsOnlyTheMidDetector)
{
    // A pure side signal: the mid detector hears nothing, so "Wide" reduces nothing,
    // while "Transparent" (one detector per channel) clamps down.
    std::vector<float> left (16384), right (16384);
    fillSine (left, 0.3, 1000.0, 48000.0);   // low enough that the limiter does nothing
    // With right equal to minus left the mid signal is exactly 0 at every sample and everything
    // lies in the side.
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    for (int style : { 3, 0 })
    {
        auto s = preparedBay (48000.0);
        runStereo (*s, mm1Params (style, 100.0f), left, right);
        const auto& d = s->mm1.detectors;
        if (style == 3)
        {
            // The second detector must not have run at all in "Wide", so its state is still
            // exactly what the preparation left, not merely small.
            EXPECT_EQ (d[1].envelope + d[1].level + d[1].shelfOut, 0.0);
            EXPECT_LT (s->gainReduction.load(), 1e-3f);
        }
        else
        {
            // In "Transparent" the second detector follows the right channel, which is as loud as
            // the left one despite its sign.
            EXPECT_GT (d[1].envelope, 0.05);
            EXPECT_GT (s->gainReduction.load(), 1.0f);
        }
    }
}

TEST (Mm1Engine, StyleChangeClearsTheDetectorsAmountChangeDoesNot)
{
    auto s = preparedBay (48000.0);
    std::vector<float> tone (8192);
    fillSine (tone, 0.7, 500.0, 48000.0);
    runMono (*s, mm1Params (0, 50.0f), tone);
    const double before = s->mm1.detectors[0].envelope;
    ASSERT_GT (before, 0.1);

    // A single silent sample lets the engine see the new settings while the envelope has almost no
    // time to release, so a large drop can only come from clearing.
    Block one (1, 0.0f);
    one.run (*s, mm1Params (0, 90.0f));
    EXPECT_GT (s->mm1.detectors[0].envelope, 0.5 * before);   // amount moved: kept

    one.run (*s, mm1Params (4, 90.0f));
    // One sample took less than half off the envelope in the check above, so a fall to under a
    // thousandth tells clearing from release.
    EXPECT_LT (s->mm1.detectors[0].envelope, 1e-3 * before);   // style moved: cleared
    EXPECT_EQ (s->mm1.detectors[1].level, 0.0);
}

TEST (Mm1Engine, AMonoBayPlaysItsChannelAsTwoAndWritesOne)
{
    const auto x = program (12000, 48000.0, 0.8);
    auto stereo = preparedBay (48000.0);
    // This stereo run with the same signal on both sides is the reference for the mono bay.
    const auto both = runStereo (*stereo, mm1Params (4, 70.0f), x, x);

    auto mono = preparedBay (48000.0);
    auto y = x;
    std::vector<float> ramp (512, 1.0f);
    for (size_t start = 0; start < y.size(); start += 512)
    {
        // The second channel pointer is null and the channel count is 1, so an engine that touched
        // the right channel would crash here. The last of the blocks has 224 samples.
        float* ch[] { y.data() + start, nullptr };
        runSlotEngine (*mono, ch, 1, (int) std::min<size_t> (512, y.size() - start), mm1Params (4, 70.0f), ramp.data());
    }
    EXPECT_EQ (y, both.first);
}

TEST (Mm1Engine, AnUnpreparedRateIsPassedAndHandedToTheTimer)
{
    auto s = preparedBay (48000.0);
    // The rate is changed behind the engine's back, without a preparation, so the next block finds
    // a mismatch.
    s->sampleRate = 96000.0;
    Block b (512, 0.3f);
    // The probe covers only the run; the Block is built before it starts, because its vectors
    // allocate. The settings are built inside, so making them must not allocate either.
    RealTimeProbe::start();
    b.run (*s, mm1Params());
    RealTimeProbe::stop();
    EXPECT_EQ (RealTimeProbe::allocations(), 0);
    EXPECT_EQ (RealTimeProbe::locks(), 0);
    // The input comes out unchanged and without delay: 0.3 from the first sample on.
    EXPECT_EQ (b.left, std::vector<float> (512, 0.3f));
    ASSERT_TRUE (s->mm1.prepareRequest.pending());
    EXPECT_FALSE (mm1LoadZeroDelayKernels (s->mm1));   // the timer leaves it to its preparation

    // The service call takes the open request and prepares for 96000, which the dry delay of 7544
    // samples shows: it is the latency reported at that rate. The zero-delay kernels are not ready
    // yet after this one call.
    serviceSlotEngines (*s, ModuleKind::mm1, mm1Params());
    EXPECT_FALSE (s->mm1.prepareRequest.pending());
    EXPECT_EQ (s->mm1.dryLength, 7544);
    EXPECT_FALSE (s->mm1.kernelsReady.load());
}

TEST (Mm1Engine, BlocksNeverAllocateOrLockOnEitherPath)
{
    for (bool zero : { false, true })
    {
        auto s = bayWithKernels (48000.0);
        // The signal is filled before the probe starts, so only the engine's own work is counted.
        Block b (4096);
        fillSine (b.left, 0.9, 300.0, 48000.0);
        b.right = b.left;
        RealTimeProbe::start();
        b.run (*s, mm1Params (4, 80.0f, zero));
        RealTimeProbe::stop();
        EXPECT_EQ (RealTimeProbe::allocations(), 0) << zero;
        EXPECT_EQ (RealTimeProbe::locks(), 0) << zero;
    }
}

TEST (Mm1Engine, RefusedKernelLoadsAreRetried)
{
    auto s = preparedBay (48000.0);
    auto& e = s->mm1;
    // A response left pending in the low band's filter makes its next load refuse.
    const float* path[] { e.kernels->minimum[1].data() };
    // The response is loaded directly into the filter, past the engine, so the engine's own flag
    // for this band stays false.
    ASSERT_TRUE (e.zeroDelayFilters[1].loadImpulseResponse (0, path, e.kernelLength));

    // The load as a whole reports failure, yet the other two bands are still loaded and keep their
    // flags. kernelsReady waits until all three are in.
    EXPECT_FALSE (mm1LoadZeroDelayKernels (e));
    EXPECT_TRUE (e.kernelLoaded[0]);
    EXPECT_FALSE (e.kernelLoaded[1]);
    EXPECT_TRUE (e.kernelLoaded[2]);
    EXPECT_FALSE (e.kernelsReady.load());

    // Once the audio side has taken the pending response, the next tick finishes.
    std::vector<float> l (512), r (512);
    float* ch[] { l.data(), r.data() };
    // Processing a block is what takes the pending response over, which frees the filter for the
    // next load.
    e.zeroDelayFilters[1].process (ch, 2, 512);
    EXPECT_TRUE (mm1LoadZeroDelayKernels (e));
    EXPECT_TRUE (e.kernelsReady.load());

    // New kernels belong to the new preparation, so the flags of the old ones must fall even
    // though the rate is the same.
    mm1Prepare (e, 48000.0);   // a new preparation starts over
    EXPECT_FALSE (e.kernelsReady.load());
    EXPECT_FALSE (e.kernelLoaded[0] || e.kernelLoaded[1] || e.kernelLoaded[2]);
}

TEST (Mm1Engine, ExtremeInputStaysFiniteAndRecoversAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (bool zero : { false, true })
        {
            auto s = bayWithKernels (rate);
            auto p = mm1Params (4, 100.0f, zero);
            p.mm1.mm_lift = 0.5f;
            std::vector<float> bad (4096);
            fillExtremes (bad);
            const auto out = runMono (*s, p, bad);
            EXPECT_TRUE (allFinite (out)) << rate << " zero " << zero;
            // The program lasts 0.6 seconds at each rate, for instance 115200 samples at 192000,
            // many times the latency, so the last 4000 samples hold nothing of the bad input's
            // passage.
            const auto late = runMono (*s, p, program ((size_t) (rate * 0.6), rate, 0.5));
            EXPECT_TRUE (allFinite (late));
            EXPECT_GT (peakOf (late, late.size() - 4000), 0.2) << rate << " zero " << zero << " plays again";
            EXPECT_TRUE (std::isfinite (s->gainReduction.load()));
        }
}

TEST (Mm1Engine, SilenceAndKindSwitchesStartClean)
{
    for (bool zero : { false, true })
    {
        auto s = bayWithKernels (48000.0);
        for (float v : runMono (*s, mm1Params (2, 60.0f, zero), std::vector<float> (12000, 0.0f)))
            ASSERT_EQ (v, 0.0f);
        // This loud pass fills every delay line and raises the gain states. Without a full reset
        // its last samples would come out during the silence below, which at 12000 samples is
        // longer than the delay.
        runMono (*s, mm1Params (2, 60.0f, zero), program (12000, 48000.0, 0.9));
        resetSlotEngines (*s);   // what the rack pass does when the bay's kind changes
        for (float v : runMono (*s, mm1Params (2, 60.0f, zero), std::vector<float> (12000, 0.0f)))
            ASSERT_EQ (v, 0.0f) << zero;
        EXPECT_EQ (s->gainReduction.load(), 0.0f);
    }
}

TEST (Mm1Engine, MasteringTimerVsAudio)
{
    // The timer's preparations and kernel loads against the audio thread's blocks on the
    // same bay, through rate changes, style changes and "Rack Zero Delay" switches.
    auto bay = preparedBay (48000.0);
    // The block count goes from the audio thread to the timer side and the rate goes the other
    // way; the loop below uses the count to decide when to change the rate.
    std::atomic<int> blocksDone { 0 };
    std::atomic<double> rate { 48000.0 };
    constexpr int blocks = 600;

    std::thread audio ([&]
    {
        std::vector<float> l (256), r (256), ramp (256, 1.0f);
        for (int b = 0; b < blocks; ++b)
        {
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = 0.5f * (float) std::sin (0.07 * (double) (i + (size_t) b * 256));
            float* ch[] { l.data(), r.data() };
            // While the audio thread runs, it is the only one here that writes the bay's rate. The
            // main thread writes it directly only after the join.
            bay->sampleRate = rate.load();
            // The style changes with every block and the path every 40 blocks, so both meet
            // preparations and kernel loads at many different moments.
            runSlotEngine (*bay, ch, 2, 256, mm1Params (b % 5, 70.0f, (b / 40) % 2 == 1), ramp.data());
            blocksDone.store (b + 1);
        }
    });

    while (blocksDone.load() < blocks)
    {
        const int done = blocksDone.load();
        // The rate moves after 200 and after 400 finished blocks, so each of the three rates is
        // played for roughly a third of the run.
        rate.store (done < 200 ? 48000.0 : (done < 400 ? 96000.0 : 44100.0));
        serviceSlotEngines (*bay, ModuleKind::mm1, mm1Params());
        mm1LoadZeroDelayKernels (bay->mm1);
        std::this_thread::yield();
    }
    audio.join();

    // Whatever the last tick left, one more block and tick settle the bay at its rate.
    serviceSlotEngines (*bay, ModuleKind::mm1, mm1Params());   // a request still open
    // The block at 44100 makes the engine ask for a preparation if it still holds another rate,
    // and the service call after it carries that out. Only then are the rate and the kernel load
    // certain.
    bay->sampleRate = 44100.0;
    Block last (256, 0.1f);
    last.run (*bay, mm1Params());
    serviceSlotEngines (*bay, ModuleKind::mm1, mm1Params());
    EXPECT_EQ (bay->mm1.sampleRate, 44100.0);
    EXPECT_TRUE (mm1LoadZeroDelayKernels (bay->mm1));
}

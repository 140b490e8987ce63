// The audio road's block loops against the plain per-sample rule they stand for, in both
// their four-wide and eight-wide forms, over lengths and starting offsets that leave
// every kind of head and tail, with non-finite and oversized samples among the values.

#include "processor/SampleKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    /** Noise with a NaN, both infinities, a huge value, a -0 and a full-scale sample
        sprinkled in. */
    std::vector<float> nastySignal (int n, unsigned seed)
    {
        std::vector<float> x ((size_t) n);
        // Unsigned arithmetic wraps by definition, so a seed gives the same signal on every
        // platform.
        std::uint32_t state = seed * 2654435761u + 1u;
        const float specials[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1.0e30f, -0.0f, 1.0f, -1.0e6f };
        for (int i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits map onto -1 up to just under 1, in steps a float holds exactly: 0
            // gives -1 and 12582912 gives 0.5.
            x[(size_t) i] = (float) ((double) (state >> 8) / 8388608.0 - 1.0);
            // The low five bits run through all 32 values before repeating, so one sample in every
            // 32 in a row is replaced. The bits above them choose which special value goes in.
            if ((state & 31u) == 7u)
                x[(size_t) i] = specials[(state >> 5) % 7u];
        }
        return x;
    }

    // The rule for bad samples: NaN and both infinities become +0, while finite values pass
    // unchanged, however large, including -0.
    float finite (float v) { return std::isfinite (v) ? v : 0.0f; }

    // Comparing bits tells -0 from +0, which == would treat as equal.
    bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    struct Case { int length, offset; };
    // Offsets stay below 8 and the signals are made 8 samples longer than the run, so there is
    // always at least one sample beyond its end. The empty run checks that a kernel given nothing
    // writes nothing.
    const Case cases[] { { 0, 0 }, { 1, 0 }, { 3, 1 }, { 7, 2 }, { 8, 0 }, { 9, 3 }, { 16, 5 }, { 37, 6 }, { 300, 7 }, { 512, 0 } };

    using ViewsKernel = void (*) (float*, float*, float*, float*, const float*, const float*, int);

    // A failed ASSERT leaves only this helper, so the test's remaining checks still run.
    void checkViews (ViewsKernel kernel, const char* name)
    {
        for (const auto& c : cases)
        {
            const auto l = nastySignal (c.length + 8, 1), r = nastySignal (c.length + 8, 2);
            alignas (64) float out[4][600];
            // The fill value marks samples the kernel has not written; the check after the loop
            // looks for it just past the run.
            for (auto& o : out)
                std::fill (std::begin (o), std::end (o), 9.0f);
            // The four outputs at one offset from their 64-byte boundaries, as the rings are.
            kernel (out[0] + c.offset, out[1] + c.offset, out[2] + c.offset, out[3] + c.offset,
                    l.data() + c.offset, r.data() + c.offset, c.length);
            // This call belongs between the kernel and the first read of its outputs.
            samplekernels::streamDone();
            for (int i = 0; i < c.length; ++i)
            {
                const float a = l[(size_t) (c.offset + i)], b = r[(size_t) (c.offset + i)];
                // Here the views are formed first and cleaned afterwards. With a NaN on the left
                // and 0.5 on the right, mid, side and left become 0 and right stays 0.5.
                const float want[4] { finite ((a + b) * 0.5f), finite ((a - b) * 0.5f), finite (a), finite (b) };
                for (int v = 0; v < 4; ++v)
                    ASSERT_TRUE (sameBits (out[v][c.offset + i], want[v]))
                        << name << " view " << v << " length " << c.length << " sample " << i;
            }
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ (out[v][c.offset + c.length], 9.0f) << name << ": written past the run";
        }
    }

    void checkLevels (samplekernels::StereoLevels (*kernel) (const float*, const float*, int), const char* name)
    {
        for (const auto& c : cases)
        {
            const auto l = nastySignal (c.length + 8, 3), r = nastySignal (c.length + 8, 4);
            const auto got = kernel (l.data() + c.offset, r.data() + c.offset, c.length);
            float peak[4] {};
            double energy[4] {};
            for (int i = 0; i < c.length; ++i)
            {
                // Unlike in the views, the inputs are cleaned before mid and side are formed: a
                // NaN on the left and 0.5 on the right give a mid of 0.25 and a side of -0.25.
                const float a = finite (l[(size_t) (c.offset + i)]), b = finite (r[(size_t) (c.offset + i)]);
                const float v[4] { a, b, (a + b) * 0.5f, (a - b) * 0.5f };
                for (int k = 0; k < 4; ++k)
                {
                    peak[k] = std::max (peak[k], std::abs (v[k]));
                    // Energy is summed in double because the square of 1e30 is beyond a float's
                    // range.
                    energy[k] += (double) v[k] * v[k];
                }
            }
            const float gotPeak[4] { got.peakLeft, got.peakRight, got.peakMid, got.peakSide };
            const double gotEnergy[4] { got.energyLeft, got.energyRight, got.energyMid, got.energySide };
            for (int k = 0; k < 4; ++k)
            {
                // A maximum does not depend on the order of the samples, so peaks must match
                // exactly. A sum does, through rounding, so energies get a tolerance that grows
                // with their size.
                EXPECT_EQ (gotPeak[k], peak[k]) << name << " peak " << k << " length " << c.length;
                EXPECT_NEAR (gotEnergy[k], energy[k], 1.0e-12 * (1.0 + energy[k])) << name << " energy " << k << " length " << c.length;
                EXPECT_TRUE (std::isfinite (gotEnergy[k]));
            }
        }
    }

    void checkGuard (void (*kernel) (float*, int, float), const char* name)
    {
        // With the largest float as bound, only NaN and the infinities are zeroed. With 2, 1e30
        // and -1e6 go as well, while 1 stays.
        for (const float bound : { std::numeric_limits<float>::max(), 2.0f })
            for (const auto& c : cases)
            {
                auto x = nastySignal (c.length + 8, 5);
                const auto before = x;
                kernel (x.data() + c.offset, c.length, bound);
                // The whole vector is checked, since samples on either side of the run must come
                // through unchanged.
                for (int i = 0; i < (int) x.size(); ++i)
                {
                    const float v = before[(size_t) i];
                    const bool inRun = i >= c.offset && i < c.offset + c.length;
                    // The negated comparison also catches NaN, for which every ordered comparison
                    // is false.
                    const float want = inRun && ! (std::abs (v) <= bound) ? 0.0f : v;
                    // A NaN can be expected only outside the run, and there any NaN is accepted,
                    // whatever its bits.
                    ASSERT_TRUE (sameBits (x[(size_t) i], want) || (std::isnan (want) && std::isnan (x[(size_t) i])))
                        << name << " bound " << bound << " length " << c.length << " sample " << i;
                }
            }
    }
}

TEST (SampleKernels, FourWideLoopsFollowThePlainRule)
{
    checkViews (samplekernels::streamStereoViews, "four-wide views");
    checkLevels (samplekernels::stereoLevels, "four-wide levels");
    checkGuard (samplekernels::zeroBeyond, "four-wide guard");
}

TEST (SampleKernels, EightWideLoopsFollowThePlainRule)
{
    // Running instructions the CPU lacks would end the whole test process, so this check comes
    // before any wide kernel is called.
    if (! samplekernels::wideAvailable())
        GTEST_SKIP() << "this CPU has no AVX2 and FMA";
    checkViews (samplekernels::wide::streamStereoViews, "eight-wide views");
    checkLevels (samplekernels::wide::stereoLevels, "eight-wide levels");
    checkGuard (samplekernels::wide::zeroBeyond, "eight-wide guard");
}

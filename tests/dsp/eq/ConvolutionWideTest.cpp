#include "dsp/eq/ConvolutionWide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

// The wide loops of the first partition against a plain double sum, over spans and run
// lengths that end inside a vector, on either side of each tile size, with and without
// summing into what the outputs held, and with outputs past the run that must stay put.
// The taps are zero outside their span and the inputs sit between margins of a large
// value: an output that took a tap or a sample it should not have shows it.

namespace
{
    using Span = void (*) (const float*, int, int, const float*, int, float*, bool) noexcept;
    using SpanPair = void (*) (const float*, int, int, const float*, const float*, int, float*, float*, bool) noexcept;

    struct Form
    {
        const char* name;
        bool available;
        Span single;
        SpanPair pair;
    };

    std::vector<float> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = dist (rng);
        return v;
    }

    constexpr float sentinel = 1234.5f;

    /** Checks y[0..count) against held + the sum, and that nothing past count changed. */
    void expectSpan (const std::vector<float>& g, int begin, int end, const float* f, int count, bool add,
                     const std::vector<float>& held, const std::vector<float>& y, const std::string& what)
    {
        for (int u = 0; u < count; ++u)
        {
            double s = add ? (double) held[(size_t) u] : 0.0;
            double size = std::abs (s);
            for (int j = begin; j < end; ++j)
            {
                s += (double) g[(size_t) j] * (double) f[u + j];
                size += std::abs ((double) g[(size_t) j] * (double) f[u + j]);
            }
            ASSERT_NEAR (y[(size_t) u], s, 1e-6 * size + 1e-7) << what << " output " << u;
        }
        for (size_t u = (size_t) count; u < y.size(); ++u)
            ASSERT_EQ (y[u], sentinel) << what << " wrote past the run at " << u;
    }
}   // namespace

TEST (ConvolutionWideSpan, EveryFormMatchesThePlainSum)
{
    const Form forms[] {
        { "eight", convolutionwide::availableHere(), convolutionwide::directSpan, convolutionwide::directSpanPair },
        { "sixteen", convolutionwide::wideAvailableHere(), convolutionwide::directSpanWide, convolutionwide::directSpanPairWide },
    };
    constexpr int tapLead = 16, inputLead = 16, inputTrail = 32;
    constexpr float margin = 1.0e6f;
    const auto taps = noise (512, 1);
    const auto f0 = noise (1024, 2), f1 = noise (1024, 3);
    const int spans[][2] { { 0, 512 }, { 64, 512 }, { 0, 448 }, { 511, 512 }, { 0, 1 }, { 100, 107 }, { 200, 200 } };
    const int counts[] { 1, 7, 15, 16, 17, 31, 33, 63, 64, 65, 100, 127, 128, 129, 250, 511, 512 };

    int formsRun = 0;
    for (const auto& form : forms)
    {
        if (! form.available)
            continue;
        ++formsRun;
        for (const auto& span : spans)
            for (int count : counts)
                for (bool add : { false, true })
                {
                    const std::string what = std::string (form.name) + " taps " + std::to_string (span[0]) + ".."
                                             + std::to_string (span[1]) + " count " + std::to_string (count)
                                             + (add ? " adding" : "");
                    std::vector<float> padded ((size_t) (512 + 2 * tapLead), 0.0f);
                    std::copy (taps.begin() + span[0], taps.begin() + span[1], padded.begin() + tapLead + span[0]);
                    const std::vector<float> g (padded.begin() + tapLead, padded.end() - tapLead);
                    // The samples a run reads, between the margins; the second input lies
                    // differently against the vector size from the first.
                    const int reach = count + std::max (span[1], 1) - 1;
                    auto placed = [&] (const std::vector<float>& source, int shift)
                    {
                        std::vector<float> v ((size_t) (inputLead + shift + reach + inputTrail), margin);
                        std::copy (source.begin(), source.begin() + reach, v.begin() + inputLead + shift);
                        return v;
                    };
                    const auto inputA = placed (f0, 0), inputB = placed (f1, 5);
                    const float* a = inputA.data() + inputLead;
                    const float* b = inputB.data() + inputLead + 5;
                    const auto held0 = noise (count, 4), held1 = noise (count, 5);
                    std::vector<float> y0 (held0), y1 (held1);
                    y0.resize ((size_t) count + 20, sentinel);
                    y1.resize ((size_t) count + 20, sentinel);

                    form.single (padded.data() + tapLead, span[0], span[1], a, count, y0.data(), add);
                    expectSpan (g, span[0], span[1], a, count, add, held0, y0, what);

                    std::vector<float> p0 (held0), p1 (held1);
                    p0.resize ((size_t) count + 20, sentinel);
                    p1.resize ((size_t) count + 20, sentinel);
                    form.pair (padded.data() + tapLead, span[0], span[1], a, b, count, p0.data(), p1.data(), add);
                    expectSpan (g, span[0], span[1], a, count, add, held0, p0, what + " pair, first");
                    expectSpan (g, span[0], span[1], b, count, add, held1, p1, what + " pair, second");
                }
    }
    if (formsRun == 0)
        GTEST_SKIP() << "no wide form runs on this CPU";
}

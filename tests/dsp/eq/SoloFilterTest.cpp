// The band solo's filter narrowed while its band takes a new shape: the old filter and
// the joined sections in series, measured with steady sines against their designs.

#include "dsp/eq/SoloFilter.h"
#include "dsp/eq/CookbookPass.h"
#include "dsp/eq/MatchedSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    struct Sections
    {
        std::vector<BiquadCoeffs> list;
        const BiquadCoeffs* data() const { return list.data(); }
        int count() const { return (int) list.size(); }
    };

    /** A fourth-order Butterworth pass, as the solo's designs make them. */
    Sections pass (bool highPass, double hz)
    {
        return { { designCookbookPass (highPass, fs, hz, 0.5412), designCookbookPass (highPass, fs, hz, 1.3066) } };
    }

    double gainDb (const std::vector<const Sections*>& chain, double hz)
    {
        double squared = 1.0;
        for (const auto* s : chain)
            for (const auto& c : s->list)
                squared *= sectionMagnitudeSquared (c, juce::MathConstants<double>::twoPi * hz / fs);
        return 10.0 * std::log10 (squared);
    }

    /** Plays a unit sine for half a second (fades and transients die out) and returns its
        gain in dB over the last 0.2 s, by correlation with the input. */
    double measuredDb (SoloFilter& filter, double hz)
    {
        constexpr int length = 24000, tail = 9600;
        std::vector<float> x ((size_t) length);
        for (int i = 0; i < length; ++i)
            x[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / fs);
        for (int start = 0; start < length; start += 512)
        {
            float* channels[1] { x.data() + start };
            filter.process (channels, 1, std::min (512, length - start));
        }
        double s = 0.0, c = 0.0;
        for (int i = length - tail; i < length; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * hz * i / fs;
            s += x[(size_t) i] * std::sin (phase);
            c += x[(size_t) i] * std::cos (phase);
        }
        return 20.0 * std::log10 (std::hypot (s, c) * 2.0 / tail);
    }
}

TEST (SoloFilter, ANarrowedFilterPassesWhatBothPassAndADesignEndsIt)
{
    const auto below2k = pass (false, 2000.0), above500 = pass (true, 500.0), above1k = pass (true, 1000.0);
    for (const double hz : { 100.0, 1000.0, 6000.0 })
    {
        SCOPED_TRACE (hz);
        SoloFilter filter;
        filter.prepare (fs);
        filter.design (true, below2k.data(), below2k.count(), true);
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &below2k }, hz), 0.05);

        filter.narrow (above500.data(), above500.count());
        EXPECT_TRUE (filter.narrowed());
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &below2k, &above500 }, hz), 0.05);

        // Narrowed again: the new sections take the place of those joined before.
        filter.narrow (above1k.data(), above1k.count());
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &below2k, &above1k }, hz), 0.05);

        // Narrowed to nothing: the old filter alone.
        filter.narrow (nullptr, 0);
        EXPECT_FALSE (filter.narrowed());
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &below2k }, hz), 0.05);

        filter.narrow (above500.data(), above500.count());
        measuredDb (filter, hz);
        filter.design (true, above1k.data(), above1k.count(), true);
        EXPECT_FALSE (filter.narrowed());
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &above1k }, hz), 0.05);
    }
}

TEST (SoloFilter, NarrowingAPassingFilterHearsTheJoinedSectionsAlone)
{
    const auto above1k = pass (true, 1000.0);
    for (const double hz : { 100.0, 6000.0 })
    {
        SCOPED_TRACE (hz);
        SoloFilter filter;
        filter.prepare (fs);
        filter.design (true, nullptr, 0, true);   // a shape whose solo passes the signal
        EXPECT_NEAR (measuredDb (filter, hz), 0.0, 0.01);
        filter.narrow (above1k.data(), above1k.count());
        EXPECT_NEAR (measuredDb (filter, hz), gainDb ({ &above1k }, hz), 0.05);
    }
}

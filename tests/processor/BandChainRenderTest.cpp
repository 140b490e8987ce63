// Whole-processor renders of settled band sets against a plain double cascade of the
// bands' own designs: the band stage's fast path stays within -120 dB of it for every
// basic shape, slopes, rates and block sizes, and a band automated every block still
// glides to its target.

#include "RenderHelpers.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    struct RenderCase
    {
        const char* name;
        double rate;
        int block;
        int bands;
        bool mixed;    // every basic shape and several slopes, or Bell bands only
        bool placed;   // placements Left, Right, Stereo, Mid, Side in turn, or Stereo only
    };

    /** The bands' designs run one after the other in double, sample by sample: first the
        Left, Right and Stereo bands on their channels, then the Mid and Side bands on the
        mid or side signal, as the band stage orders them. */
    Signal referenceRender (const TAVIAudioProcessor& p, const std::vector<int>& bands, const Signal& input)
    {
        Signal out = input;
        std::vector<std::array<SectionState, BiquadCascade::maxSections>> states (bands.size() * 2);
        auto run = [&] (size_t k, int lane, double x)
        {
            const auto& cascade = ProcessorTestHook::bandStage (p).records[(size_t) bands[k]].bandCascade;
            for (int s = 0; s < cascade.count; ++s)
                x = processSection (cascade.sections[(size_t) s], states[k * 2 + (size_t) lane][(size_t) s], x);
            return x;
        };
        for (size_t i = 0; i < input[0].size(); ++i)
        {
            double lane[2] { input[0][i], input[1][i] };
            for (size_t k = 0; k < bands.size(); ++k)
            {
                const int place = ProcessorTestHook::bandStage (p).records[(size_t) bands[k]].designedPlace;
                for (int c = 0; c < 2; ++c)
                    if (place == 2 || place == c)
                        lane[c] = run (k, c, lane[c]);
            }
            double mid = (lane[0] + lane[1]) * 0.5, side = (lane[0] - lane[1]) * 0.5;
            for (size_t k = 0; k < bands.size(); ++k)
            {
                const int place = ProcessorTestHook::bandStage (p).records[(size_t) bands[k]].designedPlace;
                if (place == 3)
                    mid = run (k, 0, mid);
                if (place == 4)
                    side = run (k, 1, side);
            }
            out[0][i] = (float) (mid + side);
            out[1][i] = (float) (mid - side);
        }
        return out;
    }

    double errorDb (const Signal& got, const Signal& want)
    {
        double e = 0.0, s = 0.0;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < want[0].size(); ++i)
            {
                e += std::pow ((double) got[(size_t) c][i] - want[(size_t) c][i], 2.0);
                s += std::pow ((double) want[(size_t) c][i], 2.0);
            }
        return e <= 0.0 ? -400.0 : 10.0 * std::log10 (e / s);
    }
}

TEST (BandChainRender, SettledBandSetsMatchThePlainCascade)
{
    const RenderCase cases[] {
        { "8 Bell bands", 48000.0, 512, 8, false, false },
        { "24 mixed bands", 96000.0, 100, 24, true, false },
        { "100 mixed bands", 44100.0, 64, 100, true, false },
        { "12 mixed bands at 192 kHz", 192000.0, 1024, 12, true, false },
        { "20 mixed bands in every placement", 48000.0, 256, 20, true, true },
        { "10 Bell bands in every placement at 192 kHz", 192000.0, 512, 10, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (c.rate, c.block);
        std::vector<int> bands;
        for (int b = 0; b < c.bands; ++b)
        {
            // Every basic shape but the flat tilt; the cuts and the band pass stay at the
            // edges (and wide) so that what passes stays far above the float output's grain.
            const int shape = c.mixed ? (b % 10 == 8 ? 0 : b % 10) : 0;
            float freq = 20.0f * std::pow (1000.0f, c.bands > 1 ? b / (float) (c.bands - 1) : 0.0f);
            float q = 0.5f + (float) (b % 4);
            if (shape == 3)
                freq = 25.0f;
            if (shape == 4)
                freq = 16000.0f;
            if (shape == 6)
                q = 0.2f;
            addBand (*p, b, shape, freq, b % 2 ? -4.0f : 5.0f, q, c.placed ? b % 5 : 2, b % 8);
            bands.push_back (b);
        }
        // Prepared with the bands on: they start at their settings, fully faded in.
        p->prepareToPlay (c.rate, c.block);

        const auto input = noise (2, 12000, 3);
        const auto got = process (*p, input, c.block);
        EXPECT_LT (errorDb (got, referenceRender (*p, bands, input)), -120.0);
    }
}

TEST (BandChainRender, BandAutomatedEveryBlockStillGlides)
{
    // The host moves a Bell's gain a little every block: the band's gain glide follows
    // (no block skips the change), and the output has no step.
    auto p = makeProcessor (48000.0, 256);
    addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
    addBand (*p, 1, 0, 200.0f, 3.0f, 1.0f);
    p->prepareToPlay (48000.0, 256);

    float gain = 0.0f;
    float largestStep = 0.0f;
    float last = 0.0f;
    for (int block = 0; block < 80; ++block)
    {
        gain = juce::jmin (12.0f, gain + 0.3f);
        setBand (*p, 0, "gain", gain);
        Signal x = silence (2, 256);   // a sine continuous across blocks
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                x[(size_t) c][(size_t) i] = (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                                       * (block * 256 + i) / 48000.0));
        const auto y = process (*p, x, 256);
        for (int i = 0; i < 256; ++i)
        {
            largestStep = std::max (largestStep, std::abs (y[0][(size_t) i] - last));
            last = y[0][(size_t) i];
        }
        EXPECT_NEAR (ProcessorTestHook::bandStage (*p).gainGlides[0].target, gain, 1.0e-4) << block;
    }
    // The glide arrived at the last target, and the output moved no faster than a
    // 1 kHz sine at the final level can (0.25 at +12 dB is about 1.0, so 2 pi f / fs).
    process (*p, silence (2, 256), 256);
    EXPECT_NEAR (ProcessorTestHook::bandStage (*p).gainGlides[0].current, 12.0, 0.2);
    EXPECT_LT (largestStep, 1.1 * 1.0 * 2.0 * juce::MathConstants<double>::pi * 1000.0 / 48000.0 + 0.01);
}

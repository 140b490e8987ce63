// Creative bands heard through processBlock: the designed models sound as designed, the
// runtime models (ladders, combs, branch banks) really run and stay finite, the comb
// delay lines arrive from the timer at the processor's rate, model changes do not click
// and a drawn custom filter shapes its band as drawn.

#include "RenderHelpers.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativeRuntime.h"
#include "processor/BandCreativeSpec.h"
#include "processor/BandServices.h"
#include "processor/BandStage.h"
#include "processor/ParameterReads.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** A band running creative model `model` (1..35) around `freq`. */
    void addCreativeBand (TAVIAudioProcessor& p, int band, int model, float freq, float gain, float q)
    {
        addBand (p, band, 0, freq, gain, q);
        setBand (p, band, "adv", (float) model);
    }

    /** The processor's response at one frequency, measured on a steady sine: the Hann
        windowed correlation of the output's tail against the input's. */
    std::complex<double> sineProbe (TAVIAudioProcessor& p, double freq, double rate = fs, int length = 24000,
                                    int window = 9600)
    {
        const auto x = sine (2, length, freq, rate, 0.25f);
        const auto y = process (p, x, 256);
        std::complex<double> X, Y;
        for (int i = 0; i < window; ++i)
        {
            const int n = length - window + i;
            const double w = 0.5 - 0.5 * std::cos (twoPi * i / window);
            const auto e = std::polar (w, -twoPi * freq * n / rate);
            X += (double) x[0][(size_t) n] * e;
            Y += (double) y[0][(size_t) n] * e;
        }
        return Y / X;
    }

    /** The creative filter settings the band designs from, with the band's design inputs beside it. */
    struct BandDesign
    {
        int shape;
        CreativeFilterSpec spec;
        double gain;
    };

    BandDesign designOf (TAVIAudioProcessor& p, int band)
    {
        BandDesign d;
        d.shape = bandFilterCode (p, band);
        fillCreativeSpec (p, band, d.spec);
        d.gain = bandTypeIgnoresGain (d.shape) ? 0.0 : (double) paramValue (p.params.bands[(size_t) band].gain);
        return d;
    }

    BiquadCascade designedCascade (TAVIAudioProcessor& p, int band, double rate, const CreativeFilterSpec& spec)
    {
        const auto d = designOf (p, band);
        const auto& b = p.params.bands[(size_t) band];
        return designBandFilter (d.shape, rate, b.freq->load(), d.gain, b.q->load(), (int) creativeSpecKey (spec), &spec);
    }

    /** Comb Classic's linear response: (1 - M/2) + (M/2) D z^-d / (1 - fb D z^-d), with
        the loop's one-pole low pass D = (1 - c) / (1 - c z^-1). */
    std::complex<double> combClassicAt (double freq, double rate, double combHz, double feedbackPct, double mixPct,
                                        double widthPct)
    {
        const double d = rate / combHz;
        const double v = juce::jlimit (0.02, 0.98, widthPct / 100.0);
        const double c = std::exp (-twoPi * (0.5 - 0.45 * v));
        const double fb = feedbackPct / 100.0, m = mixPct / 100.0;
        const auto z1 = std::polar (1.0, -twoPi * freq / rate);
        const auto zd = std::polar (1.0, -twoPi * freq * d / rate);
        const auto D = (1.0 - c) / (1.0 - c * z1);
        return (1.0 - m / 2.0) + (m / 2.0) * D * zd / (1.0 - fb * D * zd);
    }

    /** The linear ladder (drive 0): mode-weighted stage outputs over the resonance loop. */
    std::complex<double> ladderAt (double freq, double rate, double cutoff, double q, const std::array<float, 5>& w)
    {
        const double g = std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        const double k = 4.0 * std::min (0.985, std::max (0.0, 1.0 - 0.5 / std::max (0.025, q)));
        const auto z1 = std::polar (1.0, -twoPi * freq / rate);
        const auto L = g * (1.0 + z1) / ((1.0 + g) + (g - 1.0) * z1);
        const auto num = (double) w[0] + (double) w[1] * L + (double) w[2] * L * L + (double) w[3] * L * L * L
                         + (double) w[4] * L * L * L * L;
        return num / (1.0 + k * L * L * L * L) * (1.0 + k / 2.0);
    }

    bool allFiniteAndNoDenormals (const Signal& y, float limit, float& worst)
    {
        worst = 0.0f;
        for (const auto& c : y)
            for (float v : c)
            {
                if (! std::isfinite (v) || (v != 0.0f && std::abs (v) < FLT_MIN))
                    return false;
                worst = std::max (worst, std::abs (v));
            }
        return worst < limit;
    }
}

//==============================================================================
struct DesignedModelCase
{
    const char* name;
    int model;
    float freq, gain, q;
};

class DesignedCreativeModel : public ::testing::TestWithParam<DesignedModelCase> {};

TEST_P (DesignedCreativeModel, SineProbesMatchTheDesignedCascade)
{
    const auto c = GetParam();
    ASSERT_FALSE (isStatefulCreativeModel (c.model));
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, c.model, c.freq, c.gain, c.q);
    setBand (*p, 0, "adv_width", 30.0f);
    p->prepareToPlay (fs, 256);

    const auto d = designOf (*p, 0);
    ASSERT_EQ (d.shape, BandShape::creativeBase + c.model);
    const auto cascade = designedCascade (*p, 0, fs, d.spec);
    for (double probe : { 90.0, 400.0, (double) c.freq, 2300.0, 7000.0 })
    {
        const auto expected = cascadeAt (cascade, probe, fs);
        const auto measured = sineProbe (*p, probe);
        EXPECT_NEAR (std::abs (measured - expected), 0.0, 2.0e-4 * std::max (1.0, std::abs (expected)))
            << c.name << " at " << probe << " Hz: measured " << db (std::abs (measured)) << " dB, designed "
            << db (std::abs (expected)) << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Models, DesignedCreativeModel, ::testing::Values (
    DesignedModelCase { "PeakEq", CreativeModel::peakEq, 1000.0f, 9.0f, 1.5f },
    DesignedModelCase { "LowPassResonant", CreativeModel::lowPassResonant, 1800.0f, 0.0f, 2.0f },
    DesignedModelCase { "HighShelfEq", CreativeModel::highShelfEq, 2500.0f, -7.0f, 1.0f },
    DesignedModelCase { "PhaserNotchResonant", CreativeModel::phaserNotchResonant, 900.0f, 0.0f, 1.0f },
    DesignedModelCase { "Tilt", CreativeModel::tilt, 1200.0f, 6.0f, 1.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (CreativeBand, CombRunsOnTheLinesTheTimerPublishes)
{
    // A comb set while audio runs: before the timer built its lines the comb passes its
    // input (its cascade is unity).
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, CreativeModel::combClassic, 1000.0f, 0.0f, 1.0f);
    setBand (*p, 0, "adv_fb", 60.0f);
    setBand (*p, 0, "adv_width", 40.0f);
    ASSERT_FALSE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());
    const auto x = impulse (2, 16384);
    const auto before = process (*p, x, 256);
    EXPECT_LT (maxAbsDiff (before[0], x[0]), 1.0e-6f);

    runTimerTick (*p);
    ASSERT_TRUE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get()->size, 16384);   // 9600 + 16 raised to a power of two
    p->prepareToPlay (fs, 256);                              // the same rate keeps the lines
    ASSERT_TRUE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());

    const auto y = process (*p, x, 256);
    const auto spec = designOf (*p, 0).spec;
    const auto cascade = designedCascade (*p, 0, fs, spec);
    double largestDeparture = 0.0;
    for (double probe : { 300.0, 500.0, 1000.0, 1500.0, 4200.0 })
    {
        const auto expected = combClassicAt (probe, fs, 1000.0, 60.0, 100.0, 40.0);
        const auto measured = responseAt (y[0], probe, fs);
        EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-3 * std::max (1.0, std::abs (expected))) << probe << " Hz";
        largestDeparture = std::max (largestDeparture, std::abs (measured - cascadeAt (cascade, probe, fs)));
    }
    EXPECT_GT (largestDeparture, 0.5);   // the comb, not its cascade, shaped the band

    // A song that holds the comb when it is prepared has its lines from the preparation,
    // before any tick: its first blocks are the comb's.
    auto song = std::make_unique<TAVIAudioProcessor>();
    addCreativeBand (*song, 0, CreativeModel::combClassic, 1000.0f, 0.0f, 1.0f);
    setBand (*song, 0, "adv_fb", 60.0f);
    setBand (*song, 0, "adv_width", 40.0f);
    song->prepareToPlay (fs, 256);
    ASSERT_TRUE (ProcessorTestHook::creativeDelays (*song)[0].isPublished());
    const auto first = process (*song, x, 256);
    for (double probe : { 300.0, 500.0, 1000.0, 1500.0, 4200.0 })
    {
        const auto expected = combClassicAt (probe, fs, 1000.0, 60.0, 100.0, 40.0);
        EXPECT_NEAR (std::abs (responseAt (first[0], probe, fs) - expected), 0.0, 1.0e-3 * std::max (1.0, std::abs (expected)))
            << probe << " Hz, before any tick";
    }
}

TEST (CreativeBand, LadderRunsItsOwnStructureNotItsDisplayCascade)
{
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, CreativeModel::lowPassXpander, 2000.0f, 0.0f, 2.0f);
    p->prepareToPlay (fs, 256);

    const auto y = process (*p, impulse (2, 16384), 256);
    const auto spec = designOf (*p, 0).spec;
    const auto weights = xpanderModeWeights (spec.xpanderMode());
    const auto cascade = designedCascade (*p, 0, fs, spec);
    double largestDeparture = 0.0;
    for (double probe : { 200.0, 1000.0, 1800.0, 2000.0, 2600.0, 8000.0 })
    {
        const auto expected = ladderAt (probe, fs, 2000.0, 2.0, weights);
        const auto measured = responseAt (y[0], probe, fs);
        EXPECT_NEAR (std::abs (measured - expected), 0.0, 1.0e-4 * std::max (1.0, std::abs (expected))) << probe << " Hz";
        largestDeparture = std::max (largestDeparture, std::abs (measured - cascadeAt (cascade, probe, fs)));
    }
    EXPECT_GT (largestDeparture, 0.05);
}

TEST (CreativeBand, TimerBuildsLinesOnlyForUsedCombBands)
{
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, CreativeModel::combNotchResonant, 500.0f, 0.0f, 1.0f);
    addCreativeBand (*p, 1, CreativeModel::peakEq, 500.0f, 3.0f, 1.0f);
    addCreativeBand (*p, 2, CreativeModel::lowPassXpander, 500.0f, 0.0f, 1.0f);
    addCreativeBand (*p, 3, CreativeModel::combClassic, 500.0f, 0.0f, 1.0f);
    setBand (*p, 3, "cust", 1.0f);                             // the drawn filter runs instead
    setBand (*p, 4, "adv", (float) CreativeModel::combTiltEq); // never used

    runTimerTick (*p);
    EXPECT_TRUE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());
    for (int b = 1; b <= 4; ++b)
        EXPECT_FALSE (ProcessorTestHook::creativeDelays (*p)[(size_t) b].isPublished()) << "band " << b;

    // A second tick leaves the published lines alone: the audio thread may be in them.
    const auto* lines = ProcessorTestHook::creativeDelays (*p)[0].get();
    runTimerTick (*p);
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get(), lines);
}

//==============================================================================
struct StatefulCase
{
    const char* name;
    int model;
    float freq, q;
    std::vector<std::pair<const char*, float>> controls;
};

class StatefulCreativeModel : public ::testing::TestWithParam<StatefulCase> {};

TEST_P (StatefulCreativeModel, FullScaleNoiseStaysFiniteAndSilenceStaysSilent)
{
    const auto c = GetParam();
    ASSERT_TRUE (isStatefulCreativeModel (c.model));
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, c.model, c.freq, 12.0f, c.q);
    for (const auto& [suffix, value] : c.controls)
        setBand (*p, 0, suffix, value);
    p->prepareToPlay (fs, 256);
    runTimerTick (*p);

    // A fresh band given silence gives exact silence.
    const auto quiet = process (*p, silence (2, 4096), 256);
    for (const auto& ch : quiet)
        for (float v : ch)
            ASSERT_EQ (v, 0.0f) << c.name;

    // Full-scale noise, then silence: finite throughout, bounded, and the tail decays
    // without denormal values.
    float worst = 0.0f;
    EXPECT_TRUE (allFiniteAndNoDenormals (process (*p, noise (2, 48000, 7, 1.0f), 256), 1.0e4f, worst))
        << c.name << " peak " << worst;
    EXPECT_TRUE (allFiniteAndNoDenormals (process (*p, silence (2, 96000), 256), 1.0e4f, worst)) << c.name;

    // It also changed the noise: the runtime, not a unity cascade, ran.
    const auto x = noise (2, 4800, 3, 0.5f);
    auto q = makeProcessor (fs, 256);
    addCreativeBand (*q, 0, c.model, c.freq, 12.0f, c.q);
    for (const auto& [suffix, value] : c.controls)
        setBand (*q, 0, suffix, value);
    q->prepareToPlay (fs, 256);
    runTimerTick (*q);
    EXPECT_GT (maxAbsDiff (process (*q, x, 256)[0], x[0]), 0.01f) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Models, StatefulCreativeModel, ::testing::Values (
    StatefulCase { "CombClassicFullFeedback", CreativeModel::combClassic, 300.0f, 1.0f, { { "adv_fb", 99.0f }, { "adv_width", 2.0f } } },
    StatefulCase { "CombClassicNegativeFeedback", CreativeModel::combClassic, 30000.0f, 1.0f, { { "adv_fb", -99.0f } } },
    StatefulCase { "CombNotchMultiResonant", CreativeModel::combNotchMultiResonant, 700.0f, 12.0f, {} },
    StatefulCase { "CombTiltEq", CreativeModel::combTiltEq, 20.0f, 1.0f, {} },
    StatefulCase { "LowPassXpanderDriven", CreativeModel::lowPassXpander, 800.0f, 40.0f, { { "adv_drive", 100.0f }, { "adv_dtype", 3.0f } } },
    StatefulCase { "HighPassXpander", CreativeModel::highPassXpander, 3000.0f, 40.0f, { { "adv_drive", 100.0f }, { "adv_dtype", 1.0f } } },
    StatefulCase { "XpanderThick", CreativeModel::xpander, 150.0f, 20.0f, { { "adv_thick", 100.0f }, { "adv_drive", 60.0f }, { "adv_mode", 7.0f } } },
    StatefulCase { "SallenKeyDriven", CreativeModel::lowPassSallenKey, 1200.0f, 40.0f, { { "adv_drive", 100.0f }, { "adv_sym", 100.0f }, { "adv_out", 100.0f } } },
    StatefulCase { "PhaserBandPassMulti", CreativeModel::phaserBandPassMultiResonant, 600.0f, 30.0f, { { "adv_rep", 16.0f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct ExtremeCase
{
    const char* name;
    int model;
    float freq, gain, q;
    std::vector<std::pair<const char*, float>> controls;
    double loudestDb;   // the design's largest level allowed, over the input
};

class CreativeBandAtExtremes : public ::testing::TestWithParam<ExtremeCase>
{
};

TEST_P (CreativeBandAtExtremes, StartsFromRestBoundedAndNeverRestartsWhileNothingChanges)
{
    const auto c = GetParam();
    constexpr int block = 512;
    auto p = makeProcessor (fs, block);
    addCreativeBand (*p, 0, c.model, c.freq, c.gain, c.q);
    setBand (*p, 0, "place", 3.0f);   // Mid
    for (const auto& [suffix, value] : c.controls)
        setBand (*p, 0, suffix, value);
    p->prepareToPlay (fs, block);
    runTimerTick (*p);
    const auto& r = ProcessorTestHook::bandStage (*p).records[0];

    // Silence, then noise, then a step: what a band meets after a reconfiguration's
    // silence, and the hardest input for a peak at DC.
    const float level = 0.25f;
    const int quiet = 10 * block, noisy = 140 * block, stepped = 50 * block;
    auto input = silence (2, quiet + noisy + stepped + 80 * block);
    const auto n = noise (2, noisy, 5, level);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noisy + stepped; ++i)
            input[(size_t) ch][(size_t) (quiet + i)] = i < noisy ? n[(size_t) ch][(size_t) i] : level;

    float loudest = 0.0f;
    for (int start = 0; start < (int) input[0].size(); start += block)
    {
        Signal part (2);
        for (int ch = 0; ch < 2; ++ch)
            part[(size_t) ch].assign (input[(size_t) ch].begin() + start, input[(size_t) ch].begin() + start + block);
        const auto y = process (*p, part, block);
        for (const auto& ch : y)
            for (float v : ch)
            {
                ASSERT_TRUE (std::isfinite (v)) << c.name << " at " << start;
                loudest = std::max (loudest, std::abs (v));
            }
        // Nothing changes after the band's first design: no crossfade or warm-up restarts.
        ASSERT_GE (r.bandXfadePos, 1.0f) << c.name << " at " << start;
    }
    // Within the design's bound over the input (and 12 dB of overshoot from rest).
    EXPECT_LE (20.0 * std::log10 (loudest / level), c.loudestDb + 12.0) << c.name << " peak " << loudest;
}

// Twelve Phaser Extended networks at 97.3 % feedback and a wide width once gave +212 dB at
// DC and rang for seconds; sixteen at -99 % a fraction of an octave apart some +380 dB mid
// band. The series bound is two networks' peak (34 dB at 99 % and full mix) or 50 dB.
INSTANTIATE_TEST_SUITE_P (
    Models, CreativeBandAtExtremes,
    ::testing::Values (
        ExtremeCase {
            "PhaserExtendedWideHighFeedback",
            CreativeModel::phaserExtended,
            129.6f,
            24.0f,
            11.9f,
            { { "adv_rep", 12.0f }, { "adv_fb", 97.3f }, { "adv_mix", 37.0f }, { "adv_width", 98.2f }, { "adv_space", 0.32f } },
            50.0 },
        ExtremeCase {
            "PhaserExtendedFullFeedback",
            CreativeModel::phaserExtended,
            1000.0f,
            0.0f,
            1.0f,
            { { "adv_rep", 16.0f }, { "adv_fb", 99.0f }, { "adv_mix", 100.0f }, { "adv_width", 100.0f }, { "adv_space", 0.05f } },
            68.7 },
        ExtremeCase { "PhaserExtendedNegativeFeedback",
                      CreativeModel::phaserExtended,
                      1000.0f,
                      0.0f,
                      1.0f,
                      { { "adv_rep", 16.0f },
                        { "adv_fb", -99.0f },
                        { "adv_mix", 100.0f },
                        { "adv_width", 100.0f },
                        { "adv_space", 0.05f } },
                      68.7 },
        ExtremeCase { "PhaserClassicFullFeedback",
                      CreativeModel::phaserClassic,
                      200.0f,
                      0.0f,
                      1.0f,
                      { { "adv_rep", 16.0f }, { "adv_fb", 99.0f }, { "adv_mix", 100.0f } },
                      34.2 },
        ExtremeCase { "PhaserTiltStackedPeaks",
                      CreativeModel::phaserTiltEq,
                      1000.0f,
                      25.0f,
                      1.0f,
                      { { "adv_rep", 16.0f }, { "adv_width", 100.0f }, { "adv_space", 0.05f } },
                      50.0 },
        // An asymmetric Sallen Key latched its band-pass state and ramped its low-pass
        // state to some 118 on noise at 0.05 (20 Hz), 2.6 at 75 Hz. Its bound is its resonance
        // peak at its output level.
        ExtremeCase {
            "SallenKeyAsymmetricLowBand", CreativeModel::lowPassSallenKey, 20.0f, 0.0f, 5.0f, { { "adv_sym", 100.0f } }, 14.0 },
        ExtremeCase { "SallenKeyAsymmetricDriven",
                      CreativeModel::lowPassSallenKey,
                      75.0f,
                      -23.1f,
                      1.619f,
                      { { "adv_drive", 76.2f }, { "adv_sym", 81.6f }, { "adv_out", -22.9f } },
                      2.6 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (CreativeBand, ModelChangesWhileAudioPlaysDoNotClick)
{
    constexpr int block = 64;
    constexpr double signalHz = 220.0;
    auto p = makeProcessor (fs, block);
    addCreativeBand (*p, 0, CreativeModel::peakEq, 1000.0f, 6.0f, 1.0f);
    p->prepareToPlay (fs, block);

    const int models[] { CreativeModel::combClassic, CreativeModel::lowPassXpander, CreativeModel::phaserBandPassResonant,
                         CreativeModel::combNotchResonant, CreativeModel::lowPassSallenKey, CreativeModel::peakEq,
                         CreativeModel::xpander, CreativeModel::combClassic };
    const int length = 96000;
    const auto input = sine (2, length, signalHz, fs, 0.25f);
    std::vector<float> out;
    for (int start = 0, index = 0; start < length; start += block, ++index)
    {
        // The timer runs about every 33 ms, as it does beside the audio.
        if (index % 25 == 0)
            runTimerTick (*p);
        if (start >= 9600 && index % 150 == 0)
            setBand (*p, 0, "adv", (float) models[(size_t) ((index / 150) % 8)]);
        Signal part (2);
        for (int ch = 0; ch < 2; ++ch)
            part[(size_t) ch].assign (input[(size_t) ch].begin() + start, input[(size_t) ch].begin() + start + block);
        const auto y = process (*p, part, block);
        out.insert (out.end(), y[0].begin(), y[0].end());
    }

    // A click-free signal of this peak level moves at most about peak x 2 pi f / fs per
    // sample; skip the sine's own start.
    const float bound = 1.5f * peak (out, 0, out.size()) * (float) (twoPi * signalHz / fs) + 1.0e-4f;
    EXPECT_LT (maxStep (out, 2400), bound);
    for (float v : out)
        ASSERT_TRUE (std::isfinite (v));
}

//==============================================================================
TEST (CreativeBand, DrawnFilterShapesItsBandAndARedrawRedesigns)
{
    auto p = makeProcessor (fs, 256);
    constexpr int band = 6;
    CustomFilterDef def;
    def.layerCount = 2;
    def.layers[0] = { 0, 0.0f, 100.0f, 0.0f, 1.0f, 3 };     // a bell at the band, taking its gain
    def.layers[1] = { 2, 1.5f, 0.0f, -6.0f, 0.7f, 3 };      // a fixed -6 dB high shelf 1.5 octaves up
    def.bankCount = 1;
    def.bank[0] = { 0, -2.0f, 5.0f, 2.0f };                  // a fitted bell 2 octaves down
    p->customFilters.store (p->parameters.state, band, def, "Drawn");

    addBand (*p, band, 0, 1000.0f, 6.0f, 1.0f);
    setBand (*p, band, "cust", 1.0f);
    p->prepareToPlay (fs, 256);
    ASSERT_EQ (bandFilterCode (*p, band), BandShape::customFilter);

    auto expectDrawn = [&] (const CustomFilterDef& drawn, const char* what)
    {
        CreativeFilterSpec spec;
        initCreativeFilterSpec (spec);
        spec.model = CreativeModel::custom;
        spec.customFilter = drawn;
        const auto cascade = designBandFilter (BandShape::customFilter, fs, 1000.0, 6.0, 1.0, (int) creativeSpecKey (spec), &spec);
        for (double probe : { 100.0, 250.0, 1000.0, 2800.0, 9000.0 })
        {
            const auto expected = cascadeAt (cascade, probe, fs);
            const auto measured = sineProbe (*p, probe);
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 2.0e-4 * std::max (1.0, std::abs (expected)))
                << what << " at " << probe << " Hz: measured " << db (std::abs (measured)) << " dB, drawn "
                << db (std::abs (expected)) << " dB";
        }
    };
    expectDrawn (def, "first drawing");

    // Redrawn while playing: the same structure with other values, then one with another.
    def.bank[0].gain = -9.0f;
    def.layers[1].fixedGain = 4.0f;
    p->customFilters.store (p->parameters.state, band, def, "Drawn");
    expectDrawn (def, "redrawn values");

    def.layerCount = 1;
    def.bankCount = 2;
    def.bank[1] = { 1, 2.5f, 8.0f, 0.7f };
    p->customFilters.store (p->parameters.state, band, def, "Drawn");
    expectDrawn (def, "redrawn structure");
}

TEST (CreativeBand, DrawnFilterEntersTheSpecAndItsHash)
{
    auto p = makeProcessor (fs, 256);
    CustomFilterDef def;
    def.layerCount = 1;
    def.layers[0] = { 0, 0.0f, 100.0f, 0.0f, 1.0f, 3 };
    p->customFilters.store (p->parameters.state, 2, def, "A");
    setBand (*p, 2, "cust", 1.0f);

    CreativeFilterSpec a;
    fillCreativeSpec (*p, 2, a);
    EXPECT_EQ (a.model, 60);
    EXPECT_EQ (a.customFilter.layerCount, 1);

    def.layers[0].q = 2.0f;
    p->customFilters.store (p->parameters.state, 2, def, "A");
    CreativeFilterSpec b;
    fillCreativeSpec (*p, 2, b);
    EXPECT_NE (creativeSpecHash (a), creativeSpecHash (b));
    EXPECT_EQ (creativeSpecKey (a), creativeSpecKey (b));   // same structure: no crossfade needed

    def.layers[0].shape = 1;
    p->customFilters.store (p->parameters.state, 2, def, "A");
    CreativeFilterSpec c;
    fillCreativeSpec (*p, 2, c);
    EXPECT_NE (creativeSpecKey (b), creativeSpecKey (c));   // another layer kind is a new filter
}

//==============================================================================
TEST (CreativeBand, RateChangeReplacesTheLinesInThePreparation)
{
    auto p = makeProcessor (48000.0, 256);
    addCreativeBand (*p, 0, CreativeModel::combClassic, 1000.0f, 0.0f, 1.0f);
    p->prepareToPlay (48000.0, 256);
    runTimerTick (*p);
    ASSERT_TRUE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get()->sampleRate, 48000.0);

    auto expectComb = [&] (double rate)
    {
        const auto y = process (*p, impulse (2, 32768), 256);
        for (double probe : { 250.0, 1000.0, 1700.0, 5000.0 })
        {
            const auto expected = combClassicAt (probe, rate, 1000.0, 0.0, 100.0, 50.0);
            EXPECT_NEAR (std::abs (responseAt (y[0], probe, rate) - expected), 0.0, 1.0e-3) << rate << " Hz rate, " << probe << " Hz";
        }
    };
    expectComb (48000.0);
    process (*p, noise (2, 9600, 5, 0.8f), 256);   // the 48 kHz lines now hold sound

    // At the new rate the 48 kHz lines are withdrawn and the preparation builds lines for
    // 96 kHz, as the first tick would: the comb plays at the new rate from its first block.
    p->prepareToPlay (96000.0, 512);
    ASSERT_TRUE (ProcessorTestHook::creativeDelays (*p)[0].isPublished());
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get()->sampleRate, 96000.0);
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get()->size, creativeDelayLineSize (96000.0));
    expectComb (96000.0);
}

TEST (CreativeBand, PreparingAgainSilencesTheLinesItKeeps)
{
    auto p = makeProcessor (fs, 256);
    addCreativeBand (*p, 0, CreativeModel::combClassic, 200.0f, 0.0f, 1.0f);
    setBand (*p, 0, "adv_fb", 95.0f);
    p->prepareToPlay (fs, 256);
    runTimerTick (*p);
    process (*p, noise (2, 24000, 9, 0.9f), 256);

    // The lines survive a preparation at the same rate, but nothing of the noise rings on.
    const auto* lines = ProcessorTestHook::creativeDelays (*p)[0].get();
    p->prepareToPlay (fs, 256);
    EXPECT_EQ (ProcessorTestHook::creativeDelays (*p)[0].get(), lines);
    const auto y = process (*p, silence (2, 9600), 256);
    EXPECT_EQ (peak (y[0], 0, y[0].size()), 0.0f);
    EXPECT_EQ (peak (y[1], 0, y[1].size()), 0.0f);
}

//==============================================================================
namespace
{
    /** The loudest sample of each 512-sample block of noise at `amplitude` through p, the
        timer ticking every block; `noiseSeed` picks the noise, so that two processors hear
        the same. */
    std::vector<float> noiseBlockPeaks (TAVIAudioProcessor& p, int blocks, int noiseSeed, float amplitude = 0.1f)
    {
        constexpr int block = 512;
        const auto input = noise (2, blocks * block, noiseSeed, amplitude);
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
        {
            runTimerTick (p);
            Signal part (2);
            for (int ch = 0; ch < 2; ++ch)
                part[(size_t) ch].assign (input[(size_t) ch].begin() + b * block, input[(size_t) ch].begin() + (b + 1) * block);
            const auto y = process (p, part, block);
            peaks.push_back (std::max (peak (y[0], 0, (size_t) block), peak (y[1], 0, (size_t) block)));
        }
        return peaks;
    }
}

// A band that becomes a phaser series while audio plays: the new shape runs unheard from
// rest and then crossfades from the old filter, which keeps the old values. The new one
// must start at its own frequency and Q, not glide there from the old shape's (here six
// octaves and a Q of 0.7 to 0.2), or the crossfade plays designs on the way that neither
// setting holds, far above the sound on either side of the change.
TEST (CreativeBand, ANewShapeStartsAtItsOwnSettingsRatherThanGlidingFromTheOldShapes)
{
    auto configure = [] (TAVIAudioProcessor& p)
    {
        addCreativeBand (p, 0, CreativeModel::phaserTiltEq, 14564.0f, -20.0f, 0.204f);
        for (const auto& [suffix, value] : { std::pair { "adv_slope", 88.8f },
                                             { "adv_width", 41.7f },
                                             { "adv_qup", 80.5f },
                                             { "adv_qdown", 16.3f },
                                             { "adv_space", 0.09f },
                                             { "adv_rep", 9.0f },
                                             { "adv_fb", -66.6f },
                                             { "adv_mix", 68.3f },
                                             { "adv_drive", 85.0f },
                                             { "adv_dtype", 1.0f },
                                             { "adv_out", -90.3f },
                                             { "adv_thick", 77.6f } })
            setBand (p, 0, suffix, value);
    };
    auto held = makeProcessor (fs, 512);
    configure (*held);
    const auto after = noiseBlockPeaks (*held, 200, 7);
    const float heldAfter = *std::max_element (after.begin() + 100, after.end());

    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, BandShape::highCut, 200.0f, 0.0f, 0.7f, BandPlace::stereo, 7);
    const auto before = noiseBlockPeaks (*p, 100, 7);
    const float heldBefore = *std::max_element (before.begin() + 50, before.end());
    configure (*p);
    const auto changed = noiseBlockPeaks (*p, 100, 8);
    const float loudest = *std::max_element (changed.begin(), changed.end());
    EXPECT_GT (heldAfter, 1.0e-3f);
    EXPECT_LT (loudest, 2.0f * std::max (heldBefore, heldAfter)) << "held " << heldBefore << " before, " << heldAfter << " after";
}

TEST (CreativeBand, AGlidingBoundedSeriesPlaysTheSameBytesEveryTime)
{
    // Bands whose overlapping repeats are bounded, their frequency swept by automation so
    // that each redesigns every sub-block from where its last design's search ended: the
    // same settings and input give the same output to the byte, in a new processor and in
    // the same one prepared again after the sweep.
    for (int model : { CreativeModel::phaserNotchResonant, CreativeModel::phaserNotchMultiResonant,
                       CreativeModel::phaserTiltResonant, CreativeModel::phaserExtended })
    {
        auto setUp = [model] (TAVIAudioProcessor& p)
        {
            for (int b = 0; b < 2; ++b)
            {
                addCreativeBand (p, b, model, 300.0f * (float) (1 + 2 * b), 12.0f, 13.65f);
                setBand (p, b, "adv_rep", 16.0f);
                setBand (p, b, "adv_space", 0.05f);
                setBand (p, b, "adv_width", 99.0f);
                setBand (p, b, "adv_fb", model == CreativeModel::phaserExtended ? -99.0f : 0.0f);
            }
            p.prepareToPlay (fs, 512);
            runTimerTick (p);
        };
        const auto x = noise (2, 512 * 48, 5, 0.1f);
        auto sweep = [&x] (TAVIAudioProcessor& p)
        {
            Signal y = x;
            for (int block = 0; block < 48; ++block)
            {
                for (int b = 0; b < 2; ++b)
                    setBand (p, b, "freq", 300.0f * (float) (1 + 2 * b) * std::pow (8.0f, (float) block / 47.0f));
                Signal part (2);
                for (int c = 0; c < 2; ++c)
                    part[(size_t) c].assign (x[(size_t) c].begin() + block * 512, x[(size_t) c].begin() + (block + 1) * 512);
                part = process (p, part, 512);
                for (int c = 0; c < 2; ++c)
                    std::copy (part[(size_t) c].begin(), part[(size_t) c].end(), y[(size_t) c].begin() + block * 512);
            }
            return y;
        };
        auto first = makeProcessor (fs, 512);
        setUp (*first);
        const auto y = sweep (*first);
        float worst = 0.0f;
        ASSERT_TRUE (allFiniteAndNoDenormals (y, 1.0e4f, worst)) << "model " << model << ": " << worst;

        auto second = makeProcessor (fs, 512);
        setUp (*second);
        EXPECT_TRUE (sweep (*second) == y) << "model " << model << " in a new processor";
        setUp (*first);
        EXPECT_TRUE (sweep (*first) == y) << "model " << model << " prepared again";
    }
}

namespace
{
    /** The loudest sample of each 512-sample block of a sine at 0.1 through p, the timer
        ticking every block, the sine's phase counted from sample `start`. */
    std::vector<float> sineBlockPeaks (TAVIAudioProcessor& p, int blocks, double freq, int start)
    {
        constexpr int block = 512;
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
        {
            runTimerTick (p);
            Signal part (2, std::vector<float> ((size_t) block));
            for (auto& channel : part)
                for (int i = 0; i < block; ++i)
                    channel[(size_t) i] = 0.1f * (float) std::sin (twoPi * freq * (start + b * block + i) / fs);
            const auto y = process (p, part, block);
            peaks.push_back (std::max (peak (y[0], 0, (size_t) block), peak (y[1], 0, (size_t) block)));
        }
        return peaks;
    }
}

// A creative model's sections started from rest ring at their own resonances with the
// level of the whole signal, however little of it the model passes: a Comb Tilt EQ
// cutting 24.8 dB at 32.5 Hz, its slowest resonance falling by e in about a quarter of a
// second, given a sine at 65 Hz that it cuts. A new width restarts the comb under the old
// one until that start has rung down; a new slope, number of repeats or model (a new
// structure) restarts it as well and came in after a shape's 50 ms warm-up, ringing some
// 9 dB above the steady level on either side.
TEST (CreativeBand, ARestartedCombRingsOutUnheardWhicheverSettingRestartsIt)
{
    struct Row
    {
        const char* name;
        const char* id;
        float from, to;
    };
    const Row rows[] {
        { "Slope", "adv_slope", 143.8f, 96.0f },
        { "Repeats", "adv_rep", 6.0f, 9.0f },
        { "ModelFromCombTiltResonant", "adv", (float) CreativeModel::combTiltResonant, (float) CreativeModel::combTiltEq },
        { "Width", "adv_width", 68.9f, 40.0f },
    };
    constexpr double sineHz = 65.0;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto configure = [&r] (TAVIAudioProcessor& p, float value)
        {
            addCreativeBand (p, 0, CreativeModel::combTiltEq, 32.5f, -24.8f, 0.036f);
            setBand (p, 0, r.id, value);
        };
        auto held = makeProcessor (fs, 512);
        configure (*held, r.to);
        const auto after = sineBlockPeaks (*held, 300, sineHz, 0);
        const float heldAfter = *std::max_element (after.begin() + 200, after.end());

        auto p = makeProcessor (fs, 512);
        configure (*p, r.from);
        const auto before = sineBlockPeaks (*p, 300, sineHz, 0);
        const float heldBefore = *std::max_element (before.begin() + 200, before.end());
        setBand (*p, 0, r.id, r.to);
        const auto changed = sineBlockPeaks (*p, 100, sineHz, 300 * 512);
        const float loudest = *std::max_element (changed.begin(), changed.end());
        EXPECT_GT (std::min (heldBefore, heldAfter), 1.0e-3f);
        EXPECT_LT (loudest, 2.0f * std::max (heldBefore, heldAfter))
            << "held " << heldBefore << " before, " << heldAfter << " after";
    }
}

// A Phaser Notch Resonant of fifteen notches rings some 39 dB over noise when narrow
// (Q 13.4) and passes about the noise when wide (Q 0.094). Widened on its own it glides
// down within a few blocks. Widened with a new slope, or while a new slope's hand-over
// runs (the old filter alone for 50 ms, then 50 ms of crossfade), the wide design takes
// the hand-over's place as its target: the narrow one is heard for that one hand-over,
// never above the louder of the two settings held still, and not for a hand-over of its
// own after it.
TEST (CreativeBand, ANarrowResonantSeriesWidenedComesDownWithinItsHandOver)
{
    struct Row
    {
        const char* name;
        float slopeFrom, slopeTo;
        int qLateBlocks;   // the Q move this many blocks after the slope's
    };
    const Row rows[] {
        { "QAlone", 35.1f, 35.1f, 0 },
        { "QWithANewSlope", 35.1f, 1639.7f, 0 },
        { "QDuringASlopeHandOver", 35.1f, 1639.7f, 2 },
        { "QAsASlopeHandOverEnds", 35.1f, 1639.7f, 8 },
    };
    constexpr float qFrom = 13.379f, qTo = 0.094f;
    // 50 ms alone, 50 ms of crossfade and a Q glide of at most 22 ms: 122 ms, 11.4 blocks.
    constexpr int handOverBlocks = 12;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto configure = [] (TAVIAudioProcessor& p, float q, float slope)
        {
            addCreativeBand (p, 0, CreativeModel::phaserNotchResonant, 708.7f, -24.3f, q);
            for (const auto& [suffix, value] : { std::pair { "adv_width", 88.0f },
                                                 { "adv_qup", 13.2f },
                                                 { "adv_qdown", 73.4f },
                                                 { "adv_space", 0.06f },
                                                 { "adv_rep", 15.0f },
                                                 { "adv_fb", -81.2f },
                                                 { "adv_mix", 7.2f } })
                setBand (p, 0, suffix, value);
            setBand (p, 0, "adv_slope", slope);
        };
        auto held = makeProcessor (fs, 512);
        configure (*held, qTo, r.slopeTo);
        const auto after = noiseBlockPeaks (*held, 200, 7);
        const float heldAfter = *std::max_element (after.begin() + 100, after.end());

        auto p = makeProcessor (fs, 512);
        configure (*p, qFrom, r.slopeFrom);
        const auto before = noiseBlockPeaks (*p, 200, 7);
        const float heldBefore = *std::max_element (before.begin() + 100, before.end());
        setBand (*p, 0, "adv_slope", r.slopeTo);
        auto changed = noiseBlockPeaks (*p, r.qLateBlocks, 8);
        setBand (*p, 0, "q", qTo);
        const auto rest = noiseBlockPeaks (*p, 60, 9);
        changed.insert (changed.end(), rest.begin(), rest.end());
        const float loudest = *std::max_element (changed.begin(), changed.end());
        const float afterHandOver = *std::max_element (changed.begin() + r.qLateBlocks + handOverBlocks, changed.end());
        // The two settings lie far apart, or the test would not tell the old one's hold.
        EXPECT_GT (heldBefore, 4.0f * heldAfter);
        EXPECT_LT (loudest, 2.0f * std::max (heldBefore, heldAfter))
            << "held " << heldBefore << " before, " << heldAfter << " after";
        EXPECT_LT (afterHandOver, 2.0f * heldAfter) << "held " << heldBefore << " before, " << heldAfter << " after";
    }
}

namespace
{
    float loudestFrom (const std::vector<float>& peaks, size_t from)
    {
        return *std::max_element (peaks.begin() + (long) from, peaks.end());
    }
}

// A Mid band's creative model exchanged for another under loud noise: a resonant series
// that lifts its input some 27 to 32 dB for a model near unity. Played through, the
// exchange stays within the louder of the two models held still. Exchanged while the
// band is silent (its placement muted, the band placed on the muted channel) and then
// heard again, the band fades in with its new model alone: the old series, unheard since
// the band fell silent, is no sound to hand over from. Kept as the old filter it started
// from rest and played at its own level through the new model's warm-up and crossfade.
TEST (CreativeBand, AModelExchangedUnderLoudNoisePlaysNoDesignAboveTheModelsHeld)
{
    struct Row
    {
        const char* name;
        int from, to;
        float freq, gain, q;
        std::vector<std::pair<const char*, float>> controls;
        bool whileSilent;
    };
    const std::vector<std::pair<const char*, float>> multiNotch {
        { "adv_slope", 1114.1f }, { "adv_width", 55.8f }, { "adv_qup", 66.2f }, { "adv_qdown", 1.0f },  { "adv_space", 2.3f },
        { "adv_rep", 6.0f },      { "adv_fb", 75.5f },    { "adv_mix", 56.7f }, { "adv_drive", 84.4f }, { "adv_dtype", 3.0f },
        { "adv_sym", -94.6f },    { "adv_out", 49.7f },   { "adv_mode", 4.0f }, { "adv_thick", 5.8f }
    };
    const std::vector<std::pair<const char*, float>> notchSeries {
        { "adv_slope", 1897.9f }, { "adv_width", 73.3f }, { "adv_qup", 66.3f }, { "adv_qdown", 99.4f },
        { "adv_space", 0.11f },   { "adv_rep", 15.0f },   { "adv_fb", 90.9f },  { "adv_mix", 38.1f },
        { "adv_drive", 54.4f },   { "adv_dtype", 3.0f },  { "adv_sym", -54.0f }
    };
    const Row rows[] {
        { "PhaserToXpanderPlayed", CreativeModel::phaserNotchMultiResonant, CreativeModel::xpander, 351.9f, 14.3f, 22.0f,
          multiNotch, false },
        { "PhaserToXpanderWhileSilent", CreativeModel::phaserNotchMultiResonant, CreativeModel::xpander, 351.9f, 14.3f, 22.0f,
          multiNotch, true },
        { "NotchSeriesToGainWhileSilent", CreativeModel::phaserNotchResonant, CreativeModel::gain, 110.2f, -2.2f, 20.5f,
          notchSeries, true },
    };
    constexpr float amplitude = 1.0f;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto configure = [&r] (TAVIAudioProcessor& p, int model)
        {
            addCreativeBand (p, 0, model, r.freq, r.gain, r.q);
            setBand (p, 0, "place", (float) BandPlace::mid);
            for (const auto& [suffix, value] : r.controls)
                setBand (p, 0, suffix, value);
            set (p, "lr_right_off", 1.0f);
        };
        auto heldFrom = makeProcessor (fs, 512);
        configure (*heldFrom, r.from);
        const float levelFrom = loudestFrom (noiseBlockPeaks (*heldFrom, 200, 7, amplitude), 100);
        auto heldTo = makeProcessor (fs, 512);
        configure (*heldTo, r.to);
        const float levelTo = loudestFrom (noiseBlockPeaks (*heldTo, 200, 7, amplitude), 100);
        // The two models lie far apart, or the test would not tell the old one's sound.
        ASSERT_GT (levelFrom, 8.0f * levelTo);

        auto p = makeProcessor (fs, 512);
        configure (*p, r.from);
        noiseBlockPeaks (*p, 150, 7, amplitude);
        float bound = 2.0f * std::max (levelFrom, levelTo);
        if (r.whileSilent)
        {
            setBand (*p, 0, "place", (float) BandPlace::right);
            const float muted = loudestFrom (noiseBlockPeaks (*p, 40, 9, amplitude), 20);
            setBand (*p, 0, "adv", (float) r.to);
            noiseBlockPeaks (*p, 10, 10, amplitude);
            setBand (*p, 0, "place", (float) BandPlace::mid);
            bound = 2.0f * std::max (muted, levelTo);
        }
        else
            setBand (*p, 0, "adv", (float) r.to);
        const float loudest = loudestFrom (noiseBlockPeaks (*p, 60, 8, amplitude), 0);
        EXPECT_LT (loudest, bound) << "held " << levelFrom << " before, " << levelTo << " after";
    }
}

// A band's Peak Resonant boost (+19.5 dB, 43.6 Hz, Q 0.4) passes loud noise at about its
// level; the resonant band-pass phaser it is exchanged for, of thirteen branches whose
// slowest pole falls by e in some 1.3 s, plays it some 18 dB lower, narrowed or not. The
// new model's start rings at most at the input's level, which the boost plays anyway: the
// band hands over as a shape does (50 ms alone, 50 ms of crossfade) and plays its new
// model's level after it. Held for the model's warm-up, the boost stood half a second
// over the settings that asked for the phaser.
TEST (CreativeBand, ABoostExchangedForAQuieterResonantModelIsNotHeldForItsWarmUp)
{
    struct Row
    {
        const char* name;
        int qLateBlocks;   // the Q move this many blocks after the model's, or none
    };
    const Row rows[] { { "ModelAlone", -1 }, { "ModelThenANarrowerQ", 3 } };
    constexpr float freq = 43.6f, gain = 19.5f, qFrom = 0.404f, qTo = 1.799f;
    auto configure = [] (TAVIAudioProcessor& p, int model, float q)
    {
        addCreativeBand (p, 0, model, freq, gain, q);
        for (const auto& [suffix, value] : { std::pair { "adv_slope", 126.6f },
                                             { "adv_width", 23.1f },
                                             { "adv_qup", 46.2f },
                                             { "adv_qdown", 22.8f },
                                             { "adv_space", 0.09f },
                                             { "adv_rep", 13.0f },
                                             { "adv_fb", -88.5f },
                                             { "adv_mix", 77.2f },
                                             { "adv_drive", 64.6f } })
            setBand (p, 0, suffix, value);
    };
    auto heldLevel = [&configure] (int model, float q)
    {
        auto held = makeProcessor (fs, 512);
        configure (*held, model, q);
        return loudestFrom (noiseBlockPeaks (*held, 200, 7), 100);
    };
    const float levelBoost = heldLevel (CreativeModel::peakResonant, qFrom);
    const float levelPhaser = std::max (heldLevel (CreativeModel::phaserBandPassResonant, qFrom),
                                        heldLevel (CreativeModel::phaserBandPassResonant, qTo));
    // The two designs lie far apart, or the test would not tell the old one's hold.
    ASSERT_GT (levelBoost, 5.0f * levelPhaser);

    // 50 ms alone, 50 ms of crossfade and some slack: 12 blocks.
    constexpr size_t handOverBlocks = 12;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto p = makeProcessor (fs, 512);
        configure (*p, CreativeModel::peakResonant, qFrom);
        noiseBlockPeaks (*p, 150, 7);
        setBand (*p, 0, "adv", (float) CreativeModel::phaserBandPassResonant);
        auto changed = noiseBlockPeaks (*p, std::max (0, r.qLateBlocks), 8);
        if (r.qLateBlocks >= 0)
            setBand (*p, 0, "q", qTo);
        const auto rest = noiseBlockPeaks (*p, 80, 9);
        changed.insert (changed.end(), rest.begin(), rest.end());
        EXPECT_LT (loudestFrom (changed, 0), 2.0f * levelBoost);
        EXPECT_LT (loudestFrom (changed, handOverBlocks), 2.0f * levelPhaser)
            << "held " << levelBoost << " before, " << levelPhaser << " after";
    }
}

// A series of notches seven octaves wide with their edges' resonance raised, its band
// frequency moved by automation a block at a time: it plays within 6 dB of the loudest of
// the frequencies it passes held still. Run as a cascade (every section carrying its
// notch's zeros, the one at the low edge lifting everything under the notch by up to
// 130 dB at its own resonance) it played up to 4.6 times over them, hopped.
TEST (CreativeBand, AWideResonantNotchSeriesMovedStaysNearItsHeldLevel)
{
    constexpr int block = 128;
    constexpr float centre = 4341.0f, depthOct = 0.18f;
    constexpr int settleBlocks = (int) (3.0 * fs / block), movedBlocks = (int) (2.0 * fs / block);
    for (int model : { CreativeModel::phaserNotchResonant, CreativeModel::phaserNotchMultiResonant })
    {
        SCOPED_TRACE (model);
        // The loudest block once settled, the frequency at octavesAt (block) from the start.
        auto run = [&] (auto octavesAt)
        {
            auto p = makeProcessor (fs, block);
            addCreativeBand (*p, 0, model, centre, 0.0f, 18.5f);
            for (const auto& [suffix, value] :
                 { std::pair { "adv_width", 97.5f }, { "adv_rep", 16.0f }, { "adv_space", 2.0f }, { "adv_slope", 96.0f } })
                setBand (*p, 0, suffix, value);
            const auto input = noise (2, (settleBlocks + movedBlocks) * block, 11, 0.07f);
            float loudest = 0.0f;
            for (int b = 0; b < settleBlocks + movedBlocks; ++b)
            {
                setBand (*p, 0, "freq", centre * std::exp2 (octavesAt (b)));
                runTimerTick (*p);
                Signal part (2);
                for (int ch = 0; ch < 2; ++ch)
                    part[(size_t) ch].assign (input[(size_t) ch].begin() + b * block,
                                              input[(size_t) ch].begin() + (b + 1) * block);
                const auto y = process (*p, part, block);
                if (b >= settleBlocks)
                    loudest = std::max (loudest, std::max (peak (y[0], 0, (size_t) block), peak (y[1], 0, (size_t) block)));
            }
            return loudest;
        };
        float held = 0.0f;
        for (float k : { -1.0f, 0.0f, 1.0f })
            held = std::max (held, run ([&] (int) { return k * depthOct; }));
        ASSERT_GT (held, 0.01f);
        // Moved as a sine, and hopped between its ends as a square, twice and four times
        // a second; the frequency's glide carries each hop over some milliseconds.
        for (double hz : { 2.0, 4.0 })
        {
            const auto cycles = [&] (int b) { return hz * (b - settleBlocks) * block / fs; };
            const float moved
                = run ([&] (int b) { return b < settleBlocks ? 0.0f : depthOct * (float) std::sin (twoPi * cycles (b)); });
            const float hopped = run (
                [&] (int b) { return b < settleBlocks ? 0.0f : (std::fmod (cycles (b), 1.0) < 0.5 ? depthOct : -depthOct); });
            EXPECT_LT (moved, 2.0f * held) << hz << " Hz, held " << held;
            EXPECT_LT (hopped, 2.0f * held) << hz << " Hz, held " << held;
        }
    }
}

// Band dynamics and spectral parts through the processor: whole renders where a loud band
// is turned down (or up) by its range and its spectral parts tame what stands out.

#include "RenderHelpers.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "editor/modules/LinkModel.h"
#include "processor/BandDynamics.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <functional>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;

    /** One programme played on in pieces: a tone the spectral parts cut, under noise. */
    class HeldTone
    {
    public:
        HeldTone (TAVIAudioProcessor& processor, int length)
            : p (processor),
              x (noise (2, length, 8, 0.02f))
        {
            const auto tone = sine (2, length, 1000.0, fs, 0.5f);
            for (int c = 0; c < 2; ++c)
                for (size_t i = 0; i < x[0].size(); ++i)
                    x[(size_t) c][i] += tone[(size_t) c][i];
        }

        Signal play (int length)
        {
            Signal part (2);
            for (int c = 0; c < 2; ++c)
                part[(size_t) c].assign (x[(size_t) c].begin() + (long) at, x[(size_t) c].begin() + (long) at + length);
            at += (size_t) length;
            return process (p, part, 512);
        }

    private:
        TAVIAudioProcessor& p;
        Signal x;
        size_t at = 0;
    };

    /** The deepest reduction of band 0's spectral parts, dB. */
    float deepestSpectralCut (TAVIAudioProcessor& p)
    {
        const auto& spectral = ProcessorTestHook::bandStage (p).records[0].dynamics.spectral;
        float deepest = 0.0f;
        for (int i = 0; i < spectral.specParts; ++i)
            deepest = std::min (deepest, spectral.specPartReduction[(size_t) i]);
        return deepest;
    }
}

TEST (BandDynamics, GainApproachesItsRangeOnALoudBand)
{
    for (float range : { -12.0f, 12.0f })
    {
        auto p = makeProcessor (fs, 512);
        addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "dyn", 1.0f);
        setBand (*p, 0, "dyn_range", range);
        setBand (*p, 0, "dyn_thr", -26.0f);   // the 0.5 sine sits 20 dB over
        p->prepareToPlay (fs, 512);

        const auto y = process (*p, sine (2, 48000, 1000.0, fs, 0.5f), 512);
        const float gain = p->analysis.bands[0].dynGainDb.load();
        EXPECT_NEAR (gain, range, 0.1f) << "range " << range;
        EXPECT_NEAR (p->modulation.matrix.modSources[0][modsource::dynamics], 1.0f, 0.01f);
        EXPECT_GT (p->modulation.matrix.modSources[0][modsource::sideChain], 0.85f);   // -6 dBFS on the SIDE CHAIN scale

        // The output at the band's centre is the input moved by the dynamic gain.
        const float outPeak = peak (y[0], 40000, 48000);
        EXPECT_NEAR (db (outPeak / 0.5), range, 0.3) << "range " << range;
    }
}

TEST (BandDynamics, QuietSignalLeavesTheBandAlone)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 3.0f, 1.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "dyn_thr", -10.0f);
    p->prepareToPlay (fs, 512);
    process (*p, sine (2, 24000, 1000.0, fs, 0.01f), 512);
    EXPECT_NEAR (p->analysis.bands[0].dynGainDb.load(), 0.0f, 0.01f);

    // Switching dynamics off returns the gain to 0 and the DYNAMICS source with it.
    setBand (*p, 0, "dyn_thr", -60.0f);
    process (*p, sine (2, 24000, 1000.0, fs, 0.5f), 512);
    EXPECT_LT (p->analysis.bands[0].dynGainDb.load(), -1.0f);
    setBand (*p, 0, "dyn", 0.0f);
    process (*p, sine (2, 512, 1000.0, fs, 0.5f), 512);
    EXPECT_EQ (p->analysis.bands[0].dynGainDb.load(), 0.0f);
    EXPECT_EQ (p->modulation.matrix.modSources[0][modsource::dynamics], 0.0f);
}

TEST (BandDynamics, ARangeOfZeroReleasesThenRestsTheDetector)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 3.0f, 1.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "dyn_range", -12.0f);
    setBand (*p, 0, "dyn_thr", -26.0f);
    p->prepareToPlay (fs, 512);
    process (*p, sine (2, 24000, 1000.0, fs, 0.5f), 512);
    const auto& source = p->modulation.matrix.modSources[0];
    ASSERT_LT (p->analysis.bands[0].dynGainDb.load(), -10.0f);

    // The gain a range of 0 leaves behind goes by the release, not at once.
    setBand (*p, 0, "dyn_range", 0.0f);
    process (*p, sine (2, 512, 1000.0, fs, 0.5f), 512);
    EXPECT_LT (p->analysis.bands[0].dynGainDb.load(), -5.0f);
    EXPECT_GT (source[modsource::sideChain], 0.5f);

    // Once it is back at 0 the detector rests: no side-chain level, nothing to move.
    process (*p, sine (2, 96000, 1000.0, fs, 0.5f), 512);
    EXPECT_EQ (p->analysis.bands[0].dynGainDb.load(), 0.0f);
    EXPECT_EQ (source[modsource::sideChain], 0.0f);
    EXPECT_EQ (source[modsource::dynamics], 0.0f);

    // A range again starts it from silence.
    setBand (*p, 0, "dyn_range", -12.0f);
    process (*p, sine (2, 24000, 1000.0, fs, 0.5f), 512);
    EXPECT_LT (p->analysis.bands[0].dynGainDb.load(), -10.0f);
}

TEST (BandDynamics, SpectralPartCountFollowsDensity)
{
    struct Case { float density; int parts; };
    for (auto c : { Case { 0.0f, 2 }, Case { 50.0f, 5 }, Case { 100.0f, 8 } })
    {
        auto p = makeProcessor (fs, 512);
        addBand (*p, 0, 0, 1000.0f, 3.0f, 0.5f);
        setBand (*p, 0, "spec", 1.0f);
        setBand (*p, 0, "spec_den", c.density);
        p->prepareToPlay (fs, 512);
        process (*p, noise (2, 4800), 512);
        EXPECT_EQ (ProcessorTestHook::bandStage (*p).records[0].dynamics.spectral.specParts, c.parts) << c.density;
        EXPECT_EQ (p->analysis.bands[0].specCount.load(), c.parts);
    }
}

TEST (BandDynamics, SpectralPartsStayBelowNyquist)
{
    // A narrow band set above Nyquist at 44.1 kHz would place its parts there without the clamp.
    auto p = makeProcessor (44100.0, 512);
    addBand (*p, 0, 0, 30000.0f, 6.0f, 10.0f);
    setBand (*p, 0, "spec", 1.0f);
    setBand (*p, 0, "spec_den", 100.0f);
    p->prepareToPlay (44100.0, 512);
    const auto y = process (*p, noise (2, 44100, 4, 0.5f), 512);

    const auto& s = ProcessorTestHook::bandStage (*p).records[0].dynamics.spectral;
    ASSERT_GT (s.specParts, 0);
    for (int i = 0; i < s.specParts; ++i)
    {
        EXPECT_LT (s.specPartFreq[(size_t) i], 0.45f * 44100.0f) << "part " << i;
        EXPECT_GE (s.specPartFreq[(size_t) i], 10.0f);
        EXPECT_GE (s.specPartQ, 0.3f);
    }
    for (float v : y[0])
        ASSERT_TRUE (std::isfinite (v));
}

TEST (BandDynamics, SpectralPartsTameAStandingResonance)
{
    // A strong tone inside a wide band stands out of its spectral balance and is cut.
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 3.0f, 0.3f);
    setBand (*p, 0, "spec", 1.0f);
    setBand (*p, 0, "spec_amt", 12.0f);
    p->prepareToPlay (fs, 512);

    auto x = noise (2, 96000, 8, 0.02f);
    const auto tone = sine (2, 96000, 1000.0, fs, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < x[0].size(); ++i)
            x[(size_t) c][i] += tone[(size_t) c][i];
    process (*p, x, 512);

    const auto& s = ProcessorTestHook::bandStage (*p).records[0].dynamics.spectral;
    float deepest = 0.0f;
    for (int i = 0; i < s.specParts; ++i)
        deepest = std::min (deepest, s.specPartReduction[(size_t) i]);
    EXPECT_LT (deepest, -3.0f);
    EXPECT_GT (p->modulation.matrix.modSources[0][modsource::spectral], 0.25f);
}

TEST (BandDynamics, AChunkOfManySubBlocksFollowsWhatChunksOfOneGive)
{
    // Within a chunk a band whose dynamics alone move repeats its detector and gain step
    // with the settings the chunk's first sub-block read. Chunks of one sub-block read them
    // every sub-block: the gains must be the same at every block's end, and the output the
    // same within rounding, through settings changed between blocks, a gain glide, the
    // automatic threshold, and a link that moves the threshold within every block.
    struct Case
    {
        const char* name;
        std::function<void (TAVIAudioProcessor&)> setup;
        std::function<void (TAVIAudioProcessor&, int)> atBlock;   // before the 512-sample block of this index
        int band = 3;                                             // the dynamic band
    };
    auto bands = [] (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < 6; ++b)
            addBand (p, b, 0, 60.0f * std::pow (2.6f, (float) b), b % 2 == 0 ? 4.0f : -4.0f, 1.5f);
        setBand (p, 3, "dyn", 1.0f);
        setBand (p, 3, "dyn_thr", -34.0f);
    };
    const Case cases[] {
        { "threshold and range changed between blocks", bands,
          [] (TAVIAudioProcessor& p, int k)
          {
              if (k == 20)
                  setBand (p, 3, "dyn_thr", -24.0f);
              if (k == 40)
                  setBand (p, 3, "dyn_range", 9.0f);
          } },
        { "band gain glides", bands,
          [] (TAVIAudioProcessor& p, int k)
          {
              if (k == 30)
                  setBand (p, 3, "gain", -7.0f);
          } },
        { "automatic threshold, fast attack, long release",
          [&bands] (TAVIAudioProcessor& p)
          {
              bands (p);
              setBand (p, 3, "dyn_auto", 1.0f);
              setBand (p, 3, "dyn_att", 0.5f);
              setBand (p, 3, "dyn_rel", 900.0f);
          },
          {} },
        { "a link moves the threshold",
          [&bands] (TAVIAudioProcessor& p)
          {
              bands (p);
              setBand (p, 1, "lfo", 1.0f);
              setBand (p, 1, "lfo_sync", 0.0f);
              setBand (p, 1, "lfo_rate", 7.0f);
              setBand (p, 1, "lfo_depth", 0.0f);
              links::Link link (modsource::automation, 1, modtarget::dynThreshold, 3, 0.6f);
              ASSERT_TRUE (links::LinkModel (p.linkSet).validateLink (link, nullptr));
          },
          {} },
        // No idle band ahead of it: its later sub-blocks' input is read from the channels.
        { "the dynamic band first",
          [&bands] (TAVIAudioProcessor& p)
          {
              bands (p);
              setBand (p, 3, "dyn", 0.0f);
              setBand (p, 0, "dyn", 1.0f);
              setBand (p, 0, "dyn_thr", -40.0f);
          },
          {},
          0 },
    };

    const int blocks = 60;
    const auto input = noise (2, 512 * blocks, 5, 0.3f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> gains[2];
        Signal outputs[2];
        for (int run = 0; run < 2; ++run)
        {
            const int block = run == 0 ? 512 : 16;
            auto p = makeProcessor (fs, block);
            c.setup (*p);
            p->prepareToPlay (fs, block);
            outputs[run] = input;
            juce::MidiBuffer midi;
            for (int start = 0; start < 512 * blocks; start += block)
            {
                if (start % 512 == 0 && c.atBlock)
                    c.atBlock (*p, start / 512);
                float* channels[2] { outputs[run][0].data() + start, outputs[run][1].data() + start };
                juce::AudioBuffer<float> buffer (channels, 2, block);
                p->processBlock (buffer, midi);
                if ((start + block) % 512 == 0)
                    gains[run].push_back (p->analysis.bands[(size_t) c.band].dynGainDb.load());
            }
        }
        ASSERT_EQ (gains[0].size(), gains[1].size());
        for (size_t k = 0; k < gains[0].size(); ++k)
            ASSERT_EQ (gains[0][k], gains[1][k]) << "after block " << k;
        double error = 0.0, power = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < input[0].size(); ++i)
            {
                error += std::pow ((double) outputs[0][(size_t) ch][i] - outputs[1][(size_t) ch][i], 2.0);
                power += std::pow ((double) outputs[1][(size_t) ch][i], 2.0);
            }
        EXPECT_LT (10.0 * std::log10 (error / power + 1.0e-40), -120.0);
        // The gain moved: the band's dynamics acted all along.
        EXPECT_LT (*std::min_element (gains[0].begin(), gains[0].end()), -1.0f);
    }
}

TEST (BandDynamics, SpectralCutStaysOnThroughAModelCrossfade)
{
    // A creative model whose own settings jump plays its old filter alone for a while,
    // then crossfades from it. The band's spectral bells cut both filters: the tone they
    // hold down must not come up by their cut the moment the change is taken, nor while
    // the filters cross. The settings changed here are ones the model does not use, so
    // the band's sound should not move at all.
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, BandShape::bell, 1000.0f, 3.0f, 0.3f);
    setBand (*p, 0, "adv", (float) CreativeModel::peakEq);
    setBand (*p, 0, "spec", 1.0f);
    setBand (*p, 0, "spec_amt", 12.0f);
    p->prepareToPlay (fs, 512);

    constexpr int settle = 96256, piece = 9728, between = 48128;
    HeldTone programme (*p, settle + 2 * (piece + between));
    auto play = [&programme] (int length) { return programme.play (length); };

    const auto settled = play (settle);
    const auto& r = ProcessorTestHook::bandStage (*p).records[0];
    ASSERT_LT (deepestSpectralCut (*p), -6.0f);   // a cut the change would show
    const float before = peak (settled[0], settle - 4800, settle);

    struct Case
    {
        const char* suffix;
        float value;
    };
    for (auto c : { Case { "adv_dtype", 1.0f }, Case { "adv_mode", 2.0f } })
    {
        setBand (*p, 0, c.suffix, c.value);
        auto y = play (512);
        ASSERT_LT (r.bandXfadePos, 0.0f) << c.suffix << ": the change plays the old filter alone first";
        const auto rest = play (piece - 512);
        y[0].insert (y[0].end(), rest[0].begin(), rest[0].end());
        // The old filter alone (50 ms), then the crossfade (50 ms).
        for (size_t from = 0; from + 480 <= 9600; from += 480)
            EXPECT_NEAR (db (peak (y[0], from, from + 480) / before), 0.0, 0.5) << c.suffix << ", at sample " << from;
        play (between);
    }
}

TEST (BandDynamics, SpectralCutStaysOnTheOldFilterWhenTheNewShapeTakesNoGain)
{
    // A new shape that takes no gain (a band pass, a gain-less creative model) has no
    // spectral parts; the band plays its old filter alone for a while, then crossfades
    // from it. The old filter is heard as it was, its bells cutting the tone they held
    // down: let go at once, the tone came up by their cut while the old filter played on.
    struct Case
    {
        const char* name;
        const char* suffix;
        float value;
    };
    for (const auto& c : { Case { "band pass", "type", (float) BandShape::bandPass },
                           Case { "gain-less model", "adv", (float) CreativeModel::phaserBandPassResonant } })
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, 512);
        addBand (*p, 0, BandShape::bell, 1000.0f, 3.0f, 0.3f);
        setBand (*p, 0, "spec", 1.0f);
        setBand (*p, 0, "spec_amt", 12.0f);
        p->prepareToPlay (fs, 512);

        constexpr int settle = 96256, piece = 48128;
        HeldTone programme (*p, settle + piece);
        auto play = [&programme] (int length) { return programme.play (length); };

        const auto settled = play (settle);
        const auto& r = ProcessorTestHook::bandStage (*p).records[0];
        ASSERT_LT (deepestSpectralCut (*p), -6.0f);   // a cut the change would show
        const float before = peak (settled[0], settle - 4800, settle);

        setBand (*p, 0, c.suffix, c.value);
        const auto y = play (piece);
        ASSERT_GE (r.bandXfadePos, 1.0f) << "the crossfade is over";
        const float after = peak (y[0], piece - 4800, piece);
        // The old filter alone (50 ms) as it played, then the crossfade to the new one.
        for (size_t from = 0; from + 480 <= 2400; from += 480)
            EXPECT_NEAR (db (peak (y[0], from, from + 480) / before), 0.0, 0.5) << "at sample " << from;
        for (size_t from = 0; from + 480 <= 9600; from += 480)
            EXPECT_LT (db (peak (y[0], from, from + 480) / std::max (before, after)), 0.5) << "at sample " << from;
    }
}

TEST (BandDynamics, ABandSwitchedOffFadesOutAsItPlayed)
{
    // Over its 20 ms switch-off fade a band's part of the output (output less input) goes
    // from what the band played down to nothing: in each 5 ms it stands at the fade's level
    // times the part the same band still plays when left on. Its dynamic gain and spectral
    // parts stay where they stood meanwhile; dropped at once, the band's part stepped away
    // under the fade (that of a tilt held 20 dB above its set gain by its dynamics stood up
    // to 17 dB off the fade's level, a bell's spectral cut 4 dB), a step whose ringing stood
    // far out where later stages left little else.
    constexpr int bell = 0, flatTilt = 8, placeLeft = 0, placeSide = 4;
    struct Case
    {
        const char* name;
        bool spectral;   // a bell's spectral parts on a standing tone, else a dynamic tilt
        int place;
        const char* id;   // a band parameter's suffix, or a global's id
        bool global;
    };
    const Case cases[] {
        { "dynamic tilt, band switched off", false, placeSide, "on", false },
        { "dynamic tilt, band deleted", false, placeSide, "used", false },
        { "dynamic tilt, Side channel switched off", false, placeSide, "ms_side_off", true },
        { "dynamic tilt, Left channel switched off", false, placeLeft, "lr_left_off", true },
        { "spectral parts, band switched off", true, placeSide, "on", false },
        { "spectral parts, Left channel switched off", true, placeLeft, "lr_left_off", true },
    };
    constexpr int settle = 48128, window = 240;   // the switch at a block's start; 5 ms windows

    for (const auto& c : cases)
    {
        auto x = silence (2, settle + 4 * window);
        x[0] = noise (1, (int) x[0].size(), 11, c.spectral ? 0.02f : 0.25f)[0];
        x[1] = noise (1, (int) x[0].size(), 12, c.spectral ? 0.02f : 0.25f)[0];
        if (c.spectral)   // a tone on the left: on the side too
            for (size_t i = 0; i < x[0].size(); ++i)
                x[0][i] += 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / fs);

        Signal y[2];   // [0] switched off at `settle`, [1] left on
        for (int run = 0; run < 2; ++run)
        {
            auto p = makeProcessor (fs, 512);
            if (c.spectral)
            {
                addBand (*p, 0, bell, 1000.0f, 3.0f, 0.3f, c.place);
                setBand (*p, 0, "spec", 1.0f);
                setBand (*p, 0, "spec_amt", 12.0f);
            }
            else
            {
                addBand (*p, 0, flatTilt, 345.0f, -5.0f, 0.9f, c.place);
                setBand (*p, 0, "dyn", 1.0f);
                setBand (*p, 0, "dyn_range", 20.0f);
                setBand (*p, 0, "dyn_thr", -80.0f);   // held at the whole range
                setBand (*p, 0, "dyn_att", 0.5f);
                setBand (*p, 0, "dyn_rel", 1000.0f);
            }
            p->prepareToPlay (fs, 512);
            Signal first (2), second (2);
            for (int ch = 0; ch < 2; ++ch)
            {
                first[(size_t) ch].assign (x[(size_t) ch].begin(), x[(size_t) ch].begin() + settle);
                second[(size_t) ch].assign (x[(size_t) ch].begin() + settle, x[(size_t) ch].end());
            }
            y[run] = process (*p, first, 512);
            if (c.spectral)
            {
                const auto& parts = ProcessorTestHook::bandStage (*p).records[0].dynamics.spectral;
                float deepest = 0.0f;
                for (int i = 0; i < parts.specParts; ++i)
                    deepest = std::min (deepest, parts.specPartReduction[(size_t) i]);
                ASSERT_LT (deepest, -3.0f) << c.name;
            }
            else
                ASSERT_NEAR (p->analysis.bands[0].dynGainDb.load(), 20.0f, 0.1f) << c.name;
            if (run == 0 && c.global)
                set (*p, c.id, 1.0f);
            else if (run == 0)
                setBand (*p, 0, c.id, 0.0f);
            const auto rest = process (*p, second, 512);
            for (int ch = 0; ch < 2; ++ch)
                y[run][(size_t) ch].insert (y[run][(size_t) ch].end(), rest[(size_t) ch].begin(), rest[(size_t) ch].end());
        }

        // The band's part, windows of its energy over the channel it works on.
        const int ch = c.place == placeLeft ? 0 : 1;
        auto partEnergy = [&] (const Signal& out, int w)
        {
            double e = 0.0;
            for (int i = settle + w * window; i < settle + (w + 1) * window; ++i)
            {
                const double d = (double) out[(size_t) ch][(size_t) i] - (double) x[(size_t) ch][(size_t) i];
                e += d * d;
            }
            return e;
        };
        for (int w = 0; w < 4; ++w)
        {
            const double a = 1.0 - w / 4.0, b = 1.0 - (w + 1) / 4.0;   // the fade's level over the window
            const double fadeRms = std::sqrt ((a * a + a * b + b * b) / 3.0);
            const double ratio = std::sqrt (partEnergy (y[0], w) / partEnergy (y[1], w));
            EXPECT_NEAR (db (ratio), db (fadeRms), 1.5) << c.name << ", window " << w;
        }
    }
}

// The Unmask and resonance-control curves in a running program: the processor's engines
// act on real audio through processBlock, the display takes the tables they publish and
// draws a curve that is no longer flat.

#include "DisplayTestSupport.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    constexpr double fs = 48000.0;
    // At 48 kHz one block lasts about 10.7 ms.
    constexpr int block = 512;

    /** A stereo processor with a stereo side-chain input, prepared. */
    std::unique_ptr<TAVIAudioProcessor> sideChainProcessor()
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        // A throw, because gtest's ASSERT macros return without a value and can't be used in a
        // function that returns a pointer.
        if (! p->setBusesLayout (layout))
            throw std::runtime_error ("no side-chain layout");
        // Comes after the layout is set, so that the engines are prepared with the side-chain bus
        // in place.
        p->prepareToPlay (fs, block);
        return p;
    }

    /** Blocks of quiet noise on the track with a loud 2.5 kHz tone on it (what resonance
        control cuts) and a loud 1 kHz tone on the side chain (what Unmask makes room for). */
    void play (TAVIAudioProcessor& p, int blocks)
    {
        // A fixed seed makes each call play the same noise, so the test's result doesn't vary
        // between runs.
        std::mt19937 rng (3u);
        std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
        juce::MidiBuffer midi;
        const int channels = p.getTotalNumInputChannels();
        // Static, so the tones carry on in phase from one call to the next, even across tests;
        // starting again at zero would put a click into the signal.
        static long long t = 0;
        for (int b = 0; b < blocks; ++b)
        {
            // Channels 0 and 1 are written without a check, so the buffer has at least two.
            // Channels from 2 up are the side chain.
            juce::AudioBuffer<float> buffer (std::max (channels, 2), block);
            for (int i = 0; i < block; ++i, ++t)
            {
                const double s = (double) t / fs;
                const float tone = (float) (0.3 * std::sin (2.0 * M_PI * 2500.0 * s));
                buffer.setSample (0, i, tone + noise (rng));
                buffer.setSample (1, i, tone + noise (rng));
                for (int c = 2; c < channels; ++c)
                    buffer.setSample (c, i, (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * s)));
            }
            p.processBlock (buffer, midi);
        }
    }

    // Draws one overlay alone on black, so that any bright pixel comes from that curve and not
    // from the rest of the display.
    juce::Image drawnCurve (EqDisplay& d, bool resonance)
    {
        juce::Image image (juce::Image::RGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        resonance ? d.unmask().drawResonanceOverlay (g) : d.unmask().drawMaskOverlay (g);
        return image;
    }

    // The limit of 0.1 means that a grey pixel counts from level 26 of 255.
    int litPixels (const juce::Image& image)
    {
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.1f ? 1 : 0;
        return lit;
    }

    /** The brightest pixel within 2 px of a point. */
    float brightnessNear (const juce::Image& image, juce::Point<float> at)
    {
        // Searching a 5 by 5 square allows for the rounding of the point and for the soft edge of
        // the line.
        float best = 0.0f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                best = std::max (best, image.getPixelAt (juce::roundToInt (at.x) + dx, juce::roundToInt (at.y) + dy).getBrightness());
        return best;
    }

    // The comparison is exact because the bank should hold the engine's own numbers, not
    // recalculated ones. It reads the engine as it is now, so no audio may be processed between
    // the display's tick and this call. An ASSERT that fails in here leaves only this helper, and
    // the test goes on.
    template <typename Engine, typename Bank>
    void expectBankHoldsTheEngine (const Engine& engine, const Bank& bank, const char* what)
    {
        for (int i = 0; i < Bank::size; ++i)
        {
            ASSERT_EQ (bank.centre[(size_t) i], engine.bandCentreHz (i)) << what << " band " << i;
            ASSERT_EQ (bank.q[(size_t) i], engine.peakingQ (i)) << what << " band " << i;
            ASSERT_EQ (bank.weight[(size_t) i], engine.overlapWeight (i)) << what << " band " << i;
            ASSERT_EQ (bank.liveDb[(size_t) i], engine.bandGainDb (i)) << what << " band " << i;
        }
    }
}

TEST (UnmaskEngineTables, TheDisplayDrawsWhatTheRunningEnginesCut)
{
    struct Case { const char* what; bool resonance; const char* on; const char* amount; };
    for (const auto c : { Case { "unmask", false, "mask_on", "mask_amount" },
                          Case { "resonance control", true, "res_on", "res_amount" } })
    {
        auto p = sideChainProcessor();
        // Declared after the processor it refers to, so it is destroyed first.
        auto display = std::make_unique<EqDisplay> (*p);
        display->setSize (980, 460);
        auto& o = display->unmask();
        (c.resonance ? display->resonancePlaced : display->unmaskPlaced) = true;
        set (*p, c.on, 1.0f);
        set (*p, c.amount, 80.0f);

        double ms = 0.0;
        // 40 ticks of 16.7 ms are about 0.67 s of display time, enough for the overlay to fade in
        // before any audio has been played.
        for (int i = 0; i < 40; ++i)
            display->tick (ms += 16.7);
        // Fatal, because with the overlay still faded out the empty picture below would prove
        // nothing about the gains.
        ASSERT_GT (c.resonance ? o.resonanceOverlayFade : o.maskOverlayFade, 0.9f) << c.what;
        EXPECT_EQ (litPixels (drawnCurve (*display, c.resonance)), 0) << c.what << ": nothing cuts yet";

        play (*p, 60);   // 0.64 s
        // The engines publish during processBlock; this tick is where the display picks their
        // tables up.
        display->tick (ms += 16.7);

        // The engine's own depth is checked first, so a failure tells an idle engine apart from a
        // display that didn't take its table.
        const float deepest = c.resonance ? p->resonance[0].deepestCutDb() : p->unmask[0].deepestDipDb();
        ASSERT_GT (deepest, 3.0f) << c.what << ": the engine acts on this signal";
        if (c.resonance)
            expectBankHoldsTheEngine (p->resonance[0], o.resonanceBanks[0], c.what);
        else
            expectBankHoldsTheEngine (p->unmask[0], o.unmaskBanks[0], c.what);

        float lowest = 0.0f;
        const auto points = o.gainCurvePoints (c.resonance, lowest);
        // Screen y grows downwards, so the reversed comparison makes min_element return the point
        // with the largest y, which is the deepest cut.
        EXPECT_LT (lowest, -1.0f) << c.what;
        const auto deepestPoint = *std::min_element (points.begin(), points.end(),
                                                     [] (auto a, auto b) { return a.y > b.y; });
        // Turns x back into a frequency: the 856 px from x = 10 span 10 Hz to 25 kHz on a log
        // scale, so x = 438, halfway, is 10 * 50 = 500 Hz. The check below allows half an octave
        // either way, about 1768 to 3536 Hz around the 2.5 kHz tone.
        const double deepestHz = 10.0 * std::pow (2500.0, (deepestPoint.x - 10.0) / (980.0 - 124.0));
        // The cut sits on the tone the engine works on: 2.5 kHz on the track, 1 kHz on the side chain.
        EXPECT_NEAR (std::log2 (deepestHz / (c.resonance ? 2500.0 : 1000.0)), 0.0, 0.5) << c.what << " " << deepestHz;

        const auto image = drawnCurve (*display, c.resonance);
        EXPECT_GT (litPixels (image), 200) << c.what;
        EXPECT_GT (brightnessNear (image, deepestPoint), 0.6f) << c.what << ": the line runs through the deepest point";
        // Looks 20 px above the zero line at the same x, so a curve drawn upside down fails here.
        EXPECT_LT (brightnessNear (image, { deepestPoint.x, o.gainY (0.0f) - 20.0f }), 0.1f) << c.what << ": nothing above the zero line";
    }
}

TEST (UnmaskEngineTables, ABankKeepsItsTableUntilTheEnginePublishesANewOne)
{
    auto p = sideChainProcessor();
    auto display = std::make_unique<EqDisplay> (*p);
    auto& o = display->unmask();
    o.unmaskBanks[0].liveDb[4] = -5.0f;   // a table set by hand, as no engine has published since
    // No block has been processed yet, so there is nothing to take and the value set by hand has
    // to survive.
    EXPECT_FALSE (o.takeEngineTables (false));
    EXPECT_EQ (o.unmaskBanks[0].liveDb[4], -5.0f);

    set (*p, "mask_on", 1.0f);
    // Four blocks, about 43 ms, are enough for a first table, which then replaces the -5 dB.
    play (*p, 4);
    EXPECT_TRUE (o.takeEngineTables (false));
    EXPECT_EQ (o.unmaskBanks[0].liveDb[4], p->unmask[0].bandGainDb (4));
    EXPECT_EQ (o.unmaskBanks[0].centre[31], p->unmask[0].bandCentreHz (31));
    EXPECT_FALSE (o.takeEngineTables (false)) << "nothing new published";

    // A range change moves the centres the curve is drawn on.
    set (*p, "mask_lo", 200.0f);
    // Both ends of the range move, and bands 0 and 31 should land on them. The new centres reach
    // the display only through a table published after more audio.
    set (*p, "mask_hi", 2000.0f);
    play (*p, 2);
    EXPECT_TRUE (o.takeEngineTables (false));
    EXPECT_NEAR (o.unmaskBanks[0].centre[0], 200.0f, 0.5f);
    EXPECT_NEAR (o.unmaskBanks[0].centre[31], 2000.0f, 2.0f);
    EXPECT_EQ (o.unmaskBanks[0].q[0], p->unmask[0].peakingQ (0));
}

// Offline renders through processBlock: measured band responses against the designed
// cascades, bypass, non-finite input, block-size independence and rate changes.

#include "RenderHelpers.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;

    /** The designed cascade of a band at the values its parameters actually hold. */
    BiquadCascade designedCascadeOf (TAVIAudioProcessor& p, int band, double rate)
    {
        const auto& b = p.params.bands[(size_t) band];
        const int type = (int) b.type->load();
        const int slope = (type == 3 || type == 4) ? (int) b.slope->load() : 1;
        const double gain = bandTypeIgnoresGain (type) ? 0.0 : b.gain->load();
        return designBandFilter (type, rate, b.freq->load(), gain, b.q->load(), slope, nullptr);
    }

    /** The 2 x 2 impulse responses of the processor: [input channel][output channel]. */
    struct StereoResponse
    {
        std::vector<float> h[2][2];
    };

    StereoResponse measureStereo (TAVIAudioProcessor& p, double rate, int length = 32768, int block = 512)
    {
        StereoResponse r;
        for (int in = 0; in < 2; ++in)
        {
            p.prepareToPlay (rate, block);
            auto x = silence (2, length);
            x[(size_t) in][0] = 1.0f;
            const auto y = process (p, x, block);
            r.h[in][0] = y[0];
            r.h[in][1] = y[1];
        }
        return r;
    }

    struct BandCase
    {
        const char* name;
        int type;
        float freq, gain, q;
        int place, slope;
    };

    class BandResponse : public ::testing::TestWithParam<BandCase> {};
}

TEST_P (BandResponse, MeasuredResponseMatchesDesignForEveryPlacement)
{
    const auto c = GetParam();
    auto p = makeProcessor (fs);
    addBand (*p, 0, c.type, c.freq, c.gain, c.q, c.place, c.slope);

    const auto response = measureStereo (*p, fs);
    const auto cascade = designedCascadeOf (*p, 0, fs);

    for (double probe : { 40.0, 200.0, 700.0, 1000.0, 3100.0, 9000.0, 17000.0 })
    {
        const auto h = cascadeAt (cascade, probe, fs);
        // What each input channel should become at each output, by placement.
        std::complex<double> expected[2][2];
        switch (c.place)
        {
            case 0:  expected[0][0] = h;   expected[1][1] = 1.0; break;
            case 1:  expected[0][0] = 1.0; expected[1][1] = h;   break;
            case 2:  expected[0][0] = h;   expected[1][1] = h;   break;
            case 3:  expected[0][0] = expected[1][1] = (h + 1.0) * 0.5; expected[0][1] = expected[1][0] = (h - 1.0) * 0.5; break;
            default: expected[0][0] = expected[1][1] = (1.0 + h) * 0.5; expected[0][1] = expected[1][0] = (1.0 - h) * 0.5; break;
        }
        for (int in = 0; in < 2; ++in)
            for (int out = 0; out < 2; ++out)
            {
                const auto measured = responseAt (response.h[in][out], probe, fs);
                EXPECT_NEAR (std::abs (measured - expected[in][out]), 0.0, 2.0e-4 * std::max (1.0, std::abs (expected[in][out])))
                    << c.name << " at " << probe << " Hz, input " << in << " output " << out
                    << ": measured " << db (std::abs (measured)) << " dB, designed " << db (std::abs (expected[in][out])) << " dB";
            }
    }
}

INSTANTIATE_TEST_SUITE_P (Bands, BandResponse, ::testing::Values (
    BandCase { "BellBoostStereo", 0, 1000.0f, 9.0f, 1.5f, 2, 3 },
    BandCase { "BellCutLeft", 0, 3100.0f, -12.0f, 4.0f, 0, 3 },
    BandCase { "LowShelfRight", 1, 200.0f, 6.0f, 0.7f, 1, 3 },
    BandCase { "HighShelfMid", 2, 5000.0f, -8.0f, 1.0f, 3, 3 },
    BandCase { "LowCut48Side", 3, 300.0f, 0.0f, 0.71f, 4, 5 },
    BandCase { "HighCut12Stereo", 4, 8000.0f, 0.0f, 1.0f, 2, 1 },
    BandCase { "NotchMid", 5, 700.0f, 0.0f, 8.0f, 3, 3 },
    BandCase { "TiltShelfStereo", 7, 1000.0f, 6.0f, 1.0f, 2, 3 }));

TEST (AudioBlock, SeveralBandsRunInSeriesWithTheirPlacements)
{
    auto p = makeProcessor (fs);
    addBand (*p, 0, 0, 500.0f, 6.0f, 1.0f, 0);     // Left bell
    addBand (*p, 3, 2, 6000.0f, -6.0f, 0.8f, 3);   // Mid high shelf
    addBand (*p, 7, 0, 2000.0f, 4.0f, 2.0f, 2);    // Stereo bell

    const auto response = measureStereo (*p, fs);
    const auto left = designedCascadeOf (*p, 0, fs);
    const auto mid = designedCascadeOf (*p, 3, fs);
    const auto stereo = designedCascadeOf (*p, 7, fs);

    // Left, Right and Stereo bands run first, then Mid and Side bands.
    for (double probe : { 100.0, 500.0, 2000.0, 6000.0, 12000.0 })
    {
        const auto hl = cascadeAt (left, probe, fs), hm = cascadeAt (mid, probe, fs), hs = cascadeAt (stereo, probe, fs);
        // Impulse on the left: after the first pass L = hl hs, R = 0; then mid/side.
        const auto l = hl * hs;
        const auto expectedLL = (hm * l + l) * 0.5;
        const auto expectedLR = (hm * l - l) * 0.5;
        EXPECT_NEAR (std::abs (responseAt (response.h[0][0], probe, fs) - expectedLL), 0.0, 2.0e-4 * std::max (1.0, std::abs (expectedLL)));
        EXPECT_NEAR (std::abs (responseAt (response.h[0][1], probe, fs) - expectedLR), 0.0, 2.0e-4 * std::max (1.0, std::abs (expectedLR)));
    }
}

TEST (AudioBlock, BypassGivesTheInputBackAfterItsFade)
{
    auto p = makeProcessor (fs);
    addBand (*p, 0, 0, 1000.0f, 12.0f, 1.0f);
    set (*p, "out_gain", 6.0f);
    set (*p, "bypass", 1.0f);
    p->prepareToPlay (fs, 512);

    const auto input = noise (2, 9600);
    const auto output = process (*p, input, 512);
    // Bypassed from the start: the equaliser and its output gain are out of the path.
    EXPECT_LT (maxAbsDiff (output[0], input[0]), 1.0e-7f);
    EXPECT_LT (maxAbsDiff (output[1], input[1]), 1.0e-7f);

    // Switching bypass on while audio plays: within 30 ms the output is the input again.
    set (*p, "bypass", 0.0f);
    process (*p, noise (2, 4800, 5), 512);
    set (*p, "bypass", 1.0f);
    const auto input2 = noise (2, 9600, 9);
    const auto output2 = process (*p, input2, 512);
    std::vector<float> tailIn (input2[0].begin() + 1440, input2[0].end());
    std::vector<float> tailOut (output2[0].begin() + 1440, output2[0].end());
    EXPECT_LT (maxAbsDiff (tailIn, tailOut), 1.0e-6f);
    EXPECT_GT (maxAbsDiff (std::vector<float> (input2[0].begin(), input2[0].begin() + 200),
                           std::vector<float> (output2[0].begin(), output2[0].begin() + 200)), 1.0e-3f);
}

TEST (AudioBlock, NonFiniteInputBecomesSilenceAtItsPositionOnly)
{
    // With no band the road is transparent, so the cleaned samples show directly.
    {
        auto p = makeProcessor (fs);
        auto input = noise (2, 2048);
        input[0][100] = std::numeric_limits<float>::quiet_NaN();
        input[1][300] = std::numeric_limits<float>::infinity();
        input[0][700] = -std::numeric_limits<float>::infinity();
        input[1][900] = 1.0e31f;
        const auto output = process (*p, input, 512);
        for (auto [channel, index] : { std::pair { 0, 100 }, std::pair { 1, 300 }, std::pair { 0, 700 }, std::pair { 1, 900 } })
        {
            EXPECT_EQ (output[(size_t) channel][(size_t) index], 0.0f);
            input[(size_t) channel][(size_t) index] = 0.0f;
        }
        EXPECT_LT (maxAbsDiff (output[0], input[0]), 1.0e-7f);
        EXPECT_LT (maxAbsDiff (output[1], input[1]), 1.0e-7f);
    }

    // With bands the bad sample is processed as 0 and nothing after it is harmed.
    auto dirty = makeProcessor (fs);
    auto clean = makeProcessor (fs);
    for (auto* p : { dirty.get(), clean.get() })
    {
        addBand (*p, 0, 0, 1000.0f, 12.0f, 8.0f);
        addBand (*p, 1, 3, 80.0f, 0.0f, 0.7f, 2, 7);
        p->prepareToPlay (fs, 512);
    }
    auto input = noise (2, 8192, 3);
    auto cleaned = input;
    input[0][1000] = std::numeric_limits<float>::infinity();
    input[1][1000] = std::numeric_limits<float>::quiet_NaN();
    cleaned[0][1000] = cleaned[1][1000] = 0.0f;
    const auto a = process (*dirty, input, 512);
    const auto b = process (*clean, cleaned, 512);
    for (int c = 0; c < 2; ++c)
    {
        for (float v : a[(size_t) c])
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_LT (maxAbsDiff (a[(size_t) c], b[(size_t) c]), 1.0e-7f);
    }
}

TEST (AudioBlock, BlockSizesGiveTheSameOutputAsOneLongRender)
{
    auto configure = [] (TAVIAudioProcessor& p)
    {
        addBand (p, 0, 0, 1000.0f, 9.0f, 2.0f);
        addBand (p, 2, 1, 120.0f, -6.0f, 0.7f, 3);
        addBand (p, 5, 4, 9000.0f, 0.0f, 0.7f, 0, 4);
        set (p, "out_gain", -3.0f);
        set (p, "in_gain", 2.0f);
        p.prepareToPlay (fs, 512);
    };

    const auto input = noise (2, 12000, 11);
    auto reference = makeProcessor (fs, 512);
    configure (*reference);
    const auto expected = process (*reference, input, 12000);   // one long render, longer than prepared

    for (int block : { 1, 16, 17, 512, 700, 4096 })
    {
        auto p = makeProcessor (fs, 512);
        configure (*p);
        const auto output = process (*p, input, block);
        EXPECT_LT (maxAbsDiff (output[0], expected[0]), 1.0e-6f) << "block " << block;
        EXPECT_LT (maxAbsDiff (output[1], expected[1]), 1.0e-6f) << "block " << block;
    }
}

TEST (AudioBlock, RateChangeRedesignsEveryBand)
{
    auto p = makeProcessor (48000.0, 512);
    addBand (*p, 0, 0, 2000.0f, 10.0f, 3.0f);
    addBand (*p, 1, 3, 100.0f, 0.0f, 0.7f, 2, 3);
    p->prepareToPlay (48000.0, 512);
    process (*p, noise (2, 4800), 512);

    p->prepareToPlay (96000.0, 1024);
    const auto response = process (*p, impulse (2, 65536), 1024);
    const auto bell = designedCascadeOf (*p, 0, 96000.0);
    const auto cut = designedCascadeOf (*p, 1, 96000.0);
    for (double probe : { 50.0, 100.0, 2000.0, 5000.0, 30000.0 })
    {
        const auto expected = cascadeAt (bell, probe, 96000.0) * cascadeAt (cut, probe, 96000.0);
        const auto measured = responseAt (response[0], probe, 96000.0);
        EXPECT_NEAR (db (std::abs (measured)), db (std::abs (expected)), 0.01) << probe << " Hz";
    }
}

TEST (AudioBlock, EmptyBuffersAreLeftAlone)
{
    auto p = makeProcessor (fs);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> none (0, 512);
    p->processBlock (none, midi);   // no channel to touch, nothing may be read or written

    juce::AudioBuffer<float> empty (2, 0);
    p->processBlock (empty, midi);
    SUCCEED();
}

TEST (AudioBlock, MonoBusProcessesItsOneChannel)
{
    auto p = makeProcessor (fs, 256, 1);
    ASSERT_EQ (p->getMainBusNumInputChannels(), 1);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f, 3);   // a Mid band on one channel acts on that channel
    p->prepareToPlay (fs, 256);
    const auto y = process (*p, impulse (1, 16384), 256);
    const auto expected = cascadeAt (designedCascadeOf (*p, 0, fs), 1000.0, fs);
    EXPECT_NEAR (db (std::abs (responseAt (y[0], 1000.0, fs))), db (std::abs (expected)), 0.01);
}

TEST (AudioBlock, SideChainIsCleanedLikeTheInput)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (p->setBusesLayout (layout));
    addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (*p, 0, "dyn", 1.0f);
    setBand (*p, 0, "sc_ext", 1.0f);
    setBand (*p, 0, "dyn_thr", -60.0f);
    setBand (*p, 0, "dyn_range", -12.0f);
    p->prepareToPlay (fs, 256);

    juce::AudioBuffer<float> buffer (4, 256);
    juce::MidiBuffer midi;
    juce::Random random (7);
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        buffer.setSample (2, 17, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (3, 99, std::numeric_limits<float>::infinity());
        p->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getSample (2, 17), 0.0f);
        EXPECT_EQ (buffer.getSample (3, 99), 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    EXPECT_TRUE (p->analysis.sideChainPresent.load());
    // The side chain drove the detector: the band cut.
    EXPECT_LT (p->analysis.bands[0].dynGainDb.load(), -1.0f);
}

TEST (AudioBlock, EngineSwitchFadesOutHoldsSilenceAndFadesIn)
{
    // Switching the tonal/transient split on changes the engines: 10 ms out, at least
    // 8 ms of silence while the switch is made, 10 ms back in.
    auto p = makeProcessor (fs, 64);
    auto dc = silence (2, 2400);
    for (auto& c : dc)
        std::fill (c.begin(), c.end(), 0.5f);
    set (*p, "tt_on", 1.0f);
    const auto y = process (*p, dc, 64);

    const int fade = 480, hold = 384;
    EXPECT_GT (y[0][0], 0.49f);
    EXPECT_NEAR (y[0][240], 0.25f, 0.01f);                  // half way down the raised-cosine fade
    for (int i = fade; i < 512 + hold; ++i)                 // silent until the block after the fade, then the hold
        ASSERT_EQ (y[0][(size_t) i], 0.0f) << i;
    EXPECT_NEAR (y[0][(size_t) (512 + hold + fade / 2)], 0.25f, 0.01f);
    EXPECT_FLOAT_EQ (y[0][(size_t) (512 + hold + fade + 10)], 0.5f);
    EXPECT_LT (maxStep (y[0]), 0.5f * 3.2f / fade);          // a smooth fade: never a step
    EXPECT_EQ (ProcessorTestHook::road (*p).reconfigState, 0);
    EXPECT_TRUE (ProcessorTestHook::road (*p).ttActive);
}

TEST (AudioBlock, ListenPolarityAndGainsTakeTheirRamps)
{
    auto p = makeProcessor (fs, 480);
    const auto x = noise (2, 4800, 2);

    p->listenLeft.store (true);   // key "3": both sides play the left channel after 15 ms
    auto y = process (*p, x, 480);
    for (size_t i = 720; i < x[0].size(); ++i)
    {
        ASSERT_NEAR (y[0][i], x[0][i], 1.0e-6f);
        ASSERT_NEAR (y[1][i], x[0][i], 1.0e-6f);
    }
    p->listenLeft.store (false);
    p->listenSide.store (true);   // key "2": +side on the left, -side on the right
    y = process (*p, x, 480);
    for (size_t i = 1440; i < x[0].size(); ++i)
    {
        const float side = (x[0][i] - x[1][i]) * 0.5f;
        ASSERT_NEAR (y[0][i], side, 1.0e-6f);
        ASSERT_NEAR (y[1][i], -side, 1.0e-6f);
    }
    p->listenSide.store (false);
    process (*p, x, 480);

    set (*p, "phase_inv", 1.0f);   // 10 ms to the flipped polarity
    set (*p, "out_gain", -6.0f);   // 30 ms to the new output gain
    set (*p, "in_gain", 3.0f);
    y = process (*p, x, 480);
    const float gain = -std::pow (10.0f, -6.0f / 20.0f) * std::pow (10.0f, 3.0f / 20.0f);
    for (size_t i = 1440; i < x[0].size(); ++i)
        ASSERT_NEAR (y[0][i], gain * x[0][i], 1.0e-5f);
    EXPECT_GT (std::abs (y[0][100] - gain * x[0][100]), 1.0e-3f);
}

TEST (AudioBlock, GainsThatChangeTogetherGlideInDecibelsTogether)
{
    // Gains in series that change at the same moment the opposite way glide in decibels
    // over the same time, so that their product goes from where it was to where it goes.
    // Glided in a straight line each, or one far faster than the other, the product rose
    // far over both ends: the input gain down by 24 dB and the output gain up by as much
    // played 13 dB over the unchanged level halfway; a transient part's output brought up
    // by 25 dB in a few milliseconds met the output gain still high, 14 dB over both.
    struct Setting
    {
        float inDb, outDb, transientDb;
    };
    struct Case
    {
        const char* name;
        int phaseMode;
        bool split;
        Setting before, after;
    };
    const Case cases[] {
        { "input down, output up", 0, false, { 12.0f, -12.0f, 0.0f }, { -12.0f, 12.0f, 0.0f } },
        { "transient up, output down (zero latency)", 0, true, { 0.0f, 7.4f, -16.8f }, { 0.0f, -11.2f, 8.6f } },
        { "transient up, output down (natural phase)", 1, true, { 0.0f, 7.4f, -16.8f }, { 0.0f, -11.2f, 8.6f } },
    };
    constexpr int block = 480, window = 240;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        set (*p, "phase_mode", (float) c.phaseMode);
        if (c.split)
        {
            set (*p, "tt_on", 1.0f);
            set (*p, "tt_solo_t", 1.0f);
        }
        auto place = [&] (const Setting& s)
        {
            set (*p, "in_gain", s.inDb);
            set (*p, "out_gain", s.outDb);
            set (*p, "tt_out_t", s.transientDb);
        };
        place (c.before);
        const auto x = noise (2, 4 * 48000, 3, 0.25f);
        auto play = [&, at = (size_t) 0] (int length) mutable
        {
            Signal part (2);
            for (int ch = 0; ch < 2; ++ch)
                part[(size_t) ch].assign (x[(size_t) ch].begin() + (long) at, x[(size_t) ch].begin() + (long) at + length);
            at += (size_t) length;
            return process (*p, part, block);
        };
        auto loudest = [&] (const Signal& y, size_t from, size_t to)
        {
            float m = 0.0f;
            for (const auto& ch : y)
                m = std::max (m, peak (ch, from, to));
            return m;
        };
        const auto held = play (96000);
        const float before = loudest (held, 96000 - 4800, 96000);
        place (c.after);
        const auto changed = play (96000);
        const float after = loudest (changed, 96000 - 4800, 96000);
        float worst = 0.0f;
        for (size_t from = 0; from + window <= 9600; from += window)
            worst = std::max (worst, loudest (changed, from, from + window));
        EXPECT_LT (db (worst / std::max (before, after)), 1.0)
            << before << " before, " << after << " after, " << worst << " on the way";
    }
}

// The band stage heard through processBlock: edits while audio plays never click, the
// fades and crossfades take the times they are meant to, LFOs keep the song's tempo,
// and the solo filter has the shape its band asks for.

#include "RenderHelpers.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "processor/BandServices.h"
#include "processor/ModulationServices.h"
#include "processor/PhaseModeServices.h"
#include "processor/RackServices.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 64;

    /** The largest step a click-free signal of this peak level can take at this frequency. */
    float clickBound (const std::vector<float>& y, double freq)
    {
        return 1.5f * peak (y, 0, y.size()) * (float) (juce::MathConstants<double>::twoPi * freq / fs) + 1.0e-4f;
    }

    struct ClickCase
    {
        const char* name;
        double signalHz;
        std::function<void (TAVIAudioProcessor&)> setup;
        std::function<void (TAVIAudioProcessor&, int step)> edit;   // called before every block from the edit on
    };

    class BandEdits : public ::testing::TestWithParam<ClickCase> {};

    struct TestPlayHead : juce::AudioPlayHead
    {
        double bpm = 120.0, ppq = 0.0;
        bool playing = true;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            info.setTimeSignature (TimeSignature { 3, 4 });
            return info;
        }
    };
}

TEST_P (BandEdits, NeverJumpBeyondTheSignalsOwnSlope)
{
    const auto c = GetParam();
    auto p = makeProcessor (fs, block);
    c.setup (*p);
    p->prepareToPlay (fs, block);

    const int length = 48000;
    const auto input = sine (2, length, c.signalHz, fs, 0.25f);
    std::vector<float> out;
    int step = 0;
    for (int start = 0; start < length; start += block)
    {
        if (start >= 9600)
            c.edit (*p, step++);
        Signal part (2);
        for (int ch = 0; ch < 2; ++ch)
            part[(size_t) ch].assign (input[(size_t) ch].begin() + start, input[(size_t) ch].begin() + start + block);
        const auto y = process (*p, part, block);
        out.insert (out.end(), y[0].begin(), y[0].end());
    }

    // Skip the first samples, where the sine itself starts from 0 against a settled filter.
    EXPECT_LT (maxStep (out, 2400), clickBound (out, c.signalHz)) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (WhileAudioPlays, BandEdits, ::testing::Values (
    ClickCase { "SwitchOnAndOff", 220.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 220.0f, 12.0f, 1.0f); setBand (p, 0, "on", 0.0f); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 40 == 0) setBand (p, 0, "on", (step / 40) % 2 == 0 ? 1.0f : 0.0f); } },
    ClickCase { "ChangeType", 220.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 220.0f, 12.0f, 1.0f); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 60 == 0) setBand (p, 0, "type", (float) ((step / 60) % 5)); } },
    ClickCase { "ChangePlacement", 220.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 220.0f, 12.0f, 1.0f); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 50 == 0) setBand (p, 0, "place", (float) ((step / 50) % 5)); } },
    ClickCase { "SweepFrequency", 600.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 200.0f, 12.0f, 2.0f); },
                [] (TAVIAudioProcessor& p, int step) { setBand (p, 0, "freq", 200.0f * std::pow (10.0f, (float) ((step % 300) / 300.0))); } },
    ClickCase { "JumpGain", 1000.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 1000.0f, -12.0f, 1.0f); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 30 == 0) setBand (p, 0, "gain", (step / 30) % 2 == 0 ? 12.0f : -12.0f); } },
    ClickCase { "ChangeCutSlope", 300.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 3, 250.0f, 0.0f, 0.7f, 2, 1); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 70 == 0) setBand (p, 0, "slope", (float) ((step / 70) % 8)); } },
    // A drawn filter with nothing drawn passes its input; the Bell comes in from it at once.
    ClickCase { "ToAndFromAnEmptyDrawnFilter", 220.0,
                [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 220.0f, 12.0f, 1.0f); setBand (p, 0, "cust", 1.0f); },
                [] (TAVIAudioProcessor& p, int step) { if (step % 40 == 0) setBand (p, 0, "cust", (step / 40) % 2 == 0 ? 0.0f : 1.0f); } }));
// clang-format on

TEST (BandStage, SwitchingOnFadesInOver20Milliseconds)
{
    auto p = makeProcessor (fs, block);
    addBand (*p, 0, 0, 220.0f, 12.0f, 1.0f);
    setBand (*p, 0, "on", 0.0f);
    p->prepareToPlay (fs, block);
    process (*p, sine (2, 4800, 220.0, fs), block);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).activeBandCount, 0);

    setBand (*p, 0, "on", 1.0f);
    auto& ramp = ProcessorTestHook::bandStage (*p).bandOnRamps[0];
    process (*p, sine (2, 480, 220.0, fs), 480);
    EXPECT_NEAR (ramp.getCurrentValue(), 0.5f, 0.01f);
    process (*p, sine (2, 480, 220.0, fs), 480);
    EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 1.0f);

    // Switching off fades out just as long, and then the band no longer takes part.
    setBand (*p, 0, "on", 0.0f);
    process (*p, sine (2, 960, 220.0, fs), 960);
    EXPECT_FLOAT_EQ (ramp.getCurrentValue(), 0.0f);
    process (*p, sine (2, 64, 220.0, fs), 64);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).activeBandCount, 0);
}

TEST (BandStage, ShapeChangePlaysTheOldFilterThenCrossfades)
{
    // Three processors fed the same signal: one changes Bell to Low cut, two never change.
    auto changing = makeProcessor (fs, block), bell = makeProcessor (fs, block), cut = makeProcessor (fs, block);
    addBand (*changing, 0, 0, 220.0f, 12.0f, 1.0f);
    addBand (*bell, 0, 0, 220.0f, 12.0f, 1.0f);
    addBand (*cut, 0, 3, 220.0f, 12.0f, 1.0f);
    for (auto* p : { changing.get(), bell.get(), cut.get() })
        p->prepareToPlay (fs, block);

    const int length = 24000, changeAt = 4800;
    const auto input = noise (2, length, 21);
    std::vector<float> outChanging, outBell, outCut;
    for (int start = 0; start < length; start += block)
    {
        if (start == changeAt)
            setBand (*changing, 0, "type", 3.0f);
        Signal part (2);
        for (int c = 0; c < 2; ++c)
            part[(size_t) c].assign (input[(size_t) c].begin() + start, input[(size_t) c].begin() + start + block);
        auto append = [&part] (TAVIAudioProcessor& p, std::vector<float>& out)
        {
            const auto y = process (p, part, block);
            out.insert (out.end(), y[0].begin(), y[0].end());
        };
        append (*changing, outChanging);
        append (*bell, outBell);
        append (*cut, outCut);
    }

    auto maxDiff = [] (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
    {
        float m = 0.0f;
        for (int i = from; i < to; ++i)
            m = std::max (m, std::abs (a[(size_t) i] - b[(size_t) i]));
        return m;
    };
    const int fade = (int) (0.05 * fs);
    // 50 ms of the old Bell alone, while the new filter settles unheard.
    EXPECT_LT (maxDiff (outChanging, outBell, changeAt, changeAt + fade), 1.0e-6f);
    // Then a 50 ms crossfade: halfway, neither filter alone.
    EXPECT_GT (maxDiff (outChanging, outBell, changeAt + fade + fade / 2, changeAt + fade + fade / 2 + 200), 1.0e-3f);
    EXPECT_GT (maxDiff (outChanging, outCut, changeAt + fade + fade / 2, changeAt + fade + fade / 2 + 200), 1.0e-3f);
    // After both, the Low cut alone.
    EXPECT_LT (maxDiff (outChanging, outCut, changeAt + 2 * fade + 64, length), 1.0e-5f);
}

namespace
{
    struct PassingDesignCase
    {
        const char* name;
        int shape, place;
        float gainDb;
    };

    class ChangeFromAPassingDesign : public ::testing::TestWithParam<PassingDesignCase>
    {
    };
}

// A band whose drawn filter has nothing drawn passes its input as it is. Its move to a
// shape has no old sound to keep through a warm-up and a crossfade: the new shape comes in
// as it does when the band is switched on with it at that moment, over the band's 20 ms
// fade from its input.
TEST_P (ChangeFromAPassingDesign, ComesInAsTheBandSwitchedOnWithIt)
{
    const auto c = GetParam();
    auto changing = makeProcessor (fs, block), switchedOn = makeProcessor (fs, block);
    addBand (*changing, 0, c.shape, 700.0f, c.gainDb, 1.0f, c.place);
    setBand (*changing, 0, "cust", 1.0f);
    addBand (*switchedOn, 0, c.shape, 700.0f, c.gainDb, 1.0f, c.place);
    setBand (*switchedOn, 0, "on", 0.0f);
    for (auto* p : { changing.get(), switchedOn.get() })
        p->prepareToPlay (fs, block);

    const int length = 19200, changeAt = 4800;
    const auto input = noise (2, length, 29);
    Signal outChanging (2), outSwitchedOn (2);
    for (int start = 0; start < length; start += block)
    {
        if (start == changeAt)
        {
            setBand (*changing, 0, "cust", 0.0f);
            setBand (*switchedOn, 0, "on", 1.0f);
        }
        Signal part (2);
        for (int ch = 0; ch < 2; ++ch)
            part[(size_t) ch].assign (input[(size_t) ch].begin() + start, input[(size_t) ch].begin() + start + block);
        auto append = [&part] (TAVIAudioProcessor& p, Signal& out)
        {
            const auto y = process (p, part, block);
            for (int ch = 0; ch < 2; ++ch)
                out[(size_t) ch].insert (out[(size_t) ch].end(), y[(size_t) ch].begin(), y[(size_t) ch].end());
        };
        append (*changing, outChanging);
        append (*switchedOn, outSwitchedOn);
    }

    float before = 0.0f, during = 0.0f, after = 0.0f;
    const int fade = (int) (0.02 * fs);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float d = std::abs (outChanging[(size_t) ch][(size_t) i] - outSwitchedOn[(size_t) ch][(size_t) i]);
            float& worst = i < changeAt ? before : i < changeAt + fade + block ? during : after;
            worst = std::max (worst, d);
        }
    // Before the change both pass the noise untouched.
    EXPECT_LT (before, 1.0e-6f);
    // Through the fade the two ramps may stand a sample apart; the old design played on
    // alone for 50 ms would differ by the whole of what the new shape takes out or adds.
    const float level = peak (input[0], 0, input[0].size());
    EXPECT_LT (during, 0.01f * level);
    EXPECT_LT (after, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Shapes, ChangeFromAPassingDesign,
                          ::testing::Values (PassingDesignCase { "HighCutStereo", BandShape::highCut, BandPlace::stereo, 0.0f },
                                             PassingDesignCase { "BellMid", BandShape::bell, BandPlace::mid, 12.0f }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (BandStage, PlacementChangeCrossfadesFor20Milliseconds)
{
    auto p = makeProcessor (fs, 16);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    p->prepareToPlay (fs, 16);
    process (*p, noise (2, 1600), 16);

    setBand (*p, 0, "place", 3.0f);
    auto& r = ProcessorTestHook::bandStage (*p).records[0];
    process (*p, noise (2, 16), 16);
    EXPECT_EQ (r.designedPlace, 3);
    EXPECT_EQ (r.bandOldPlace, 2);
    EXPECT_NEAR (r.bandXfadePos, 16.0f / 960.0f, 1.0e-5f);
    process (*p, noise (2, 944), 16);
    EXPECT_NEAR (r.bandXfadePos, 1.0f, 1.0e-5f);
    process (*p, noise (2, 16), 16);
    EXPECT_FLOAT_EQ (r.bandXfadePos, 1.0f);
}

TEST (BandStage, FrequencySweepInterpolatesWithoutCrossfade)
{
    auto p = makeProcessor (fs, 16);
    addBand (*p, 0, 0, 500.0f, 6.0f, 1.0f);
    p->prepareToPlay (fs, 16);
    process (*p, noise (2, 160), 16);

    auto& r = ProcessorTestHook::bandStage (*p).records[0];
    setBand (*p, 0, "freq", 2000.0f);
    bool interpolated = false;
    for (int i = 0; i < 200; ++i)   // a two-octave move glides for about 60 ms
    {
        process (*p, noise (2, 16, i), 16);
        EXPECT_FLOAT_EQ (r.bandXfadePos, 1.0f);
        interpolated = interpolated || r.bandInterpolate;
    }
    EXPECT_TRUE (interpolated);
    EXPECT_NEAR (r.designedFreq, 2000.0f, 0.5f);
}

TEST (BandStage, HostLockedLfoKeepsTheSongsBeat)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    setBand (*p, 0, "lfo", 1.0f);
    setBand (*p, 0, "lfo_sync", 1.0f);
    setBand (*p, 0, "lfo_div", 3.0f);   // a quarter note: one cycle per beat
    p->prepareToPlay (fs, 512);

    TestPlayHead head;
    p->setPlayHead (&head);
    const double beatsPerBlock = 512.0 / fs * 2.0;   // 120 BPM
    for (int i = 0; i < 20; ++i)
    {
        head.ppq = 10.3 + i * beatsPerBlock;
        process (*p, noise (2, 512, i), 512);
        // The last sub-block's phase: its centre, 504 samples into the block, on the song.
        const double expected = std::fmod (head.ppq + 504.0 / fs * 2.0, 1.0);
        EXPECT_NEAR (p->analysis.bands[0].lfoPhase.load(), expected, 1.0e-4) << "block " << i;
    }
    EXPECT_DOUBLE_EQ (p->beatsPerBar.load(), 3.0);
    EXPECT_TRUE (p->transportPlaying.load());
    p->setPlayHead (nullptr);
}

TEST (BandStage, FreeRunningLfoWithTheInternalTransportRunsAt120Bpm)
{
    auto p = makeProcessor (fs, 480);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    setBand (*p, 0, "lfo", 1.0f);
    setBand (*p, 0, "lfo_div", 3.0f);
    setBand (*p, 0, "lfo_depth", 100.0f);
    p->prepareToPlay (fs, 480);
    p->internalTempoBpm.store (240.0);
    p->internalTransportRunning.store (true);

    // 0.5 s is one cycle at 120 BPM; the internal tempo moves only the song position.
    std::vector<float> offsets;
    for (int i = 0; i < 110; ++i)
    {
        process (*p, noise (2, 480, i), 480);
        offsets.push_back (p->analysis.bands[0].modFreqOct.load());
    }
    EXPECT_NEAR (p->internalPosBeats.load(), 110 * 0.04, 1.0e-9);
    EXPECT_NEAR (p->analysis.bands[0].lfoPhase.load(), std::fmod (110 * 480 / fs * 2.0, 1.0), 1.0e-6);

    int upward = 0;
    for (size_t i = 1; i < offsets.size(); ++i)
        upward += offsets[i - 1] < 0.0f && offsets[i] >= 0.0f;
    EXPECT_EQ (upward, 2);   // a cycle each 0.5 s
    EXPECT_NEAR (*std::max_element (offsets.begin() + 10, offsets.end()), 2.0f, 0.05f);   // full depth: two octaves
}

TEST (BandStage, FreeRateLfoIsClampedToItsRange)
{
    auto p = makeProcessor (fs, 480);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);
    setBand (*p, 0, "lfo", 1.0f);
    setBand (*p, 0, "lfo_sync", 0.0f);
    setBand (*p, 0, "lfo_rate", 4.0f);
    p->prepareToPlay (fs, 480);
    process (*p, noise (2, 480 * 10), 480);   // 0.1 s at 4 Hz: 0.4 of a cycle
    EXPECT_NEAR (p->analysis.bands[0].lfoPhase.load(), 0.4, 1.0e-4);
}

TEST (BandStage, SoloFilterHasTheShapeOfItsBand)
{
    BiquadCoeffs sections[8];
    EXPECT_EQ (soloFilterDesign (7, fs, 1000.0, 1.0, 3, sections), 0);   // tilt: passes
    EXPECT_EQ (soloFilterDesign (8, fs, 1000.0, 1.0, 3, sections), 0);
    EXPECT_EQ (soloFilterDesign (12, fs, 1000.0, 1.0, 3, sections), 0);
    EXPECT_EQ (soloFilterDesign (1, fs, 1000.0, 1.0, 3, sections), 2);
    EXPECT_EQ (soloFilterDesign (0, fs, 1000.0, 1.0, 3, sections), 4);
    EXPECT_EQ (soloFilterDesign (3, fs, 1000.0, 1.0, 7, sections), 4);    // 96 dB/oct: order 16, capped at 8
    EXPECT_EQ (soloFilterDesign (3, fs, 1000.0, 1.0, 0, sections), 1);    // 6 dB/oct: one section
    EXPECT_NEAR (sections[0].b0 + sections[0].b1 + sections[0].b2, 1.0 + sections[0].a1 + sections[0].a2, 1.0e-12);   // a low-pass at DC

    // A Bell's solo passes its centre and rejects far away.
    const int count = soloFilterDesign (0, fs, 1000.0, 1.0, 3, sections);
    BiquadCascade c;
    c.count = count;
    for (int i = 0; i < count; ++i)
        c.sections[(size_t) i] = sections[i];
    EXPECT_GT (db (std::abs (cascadeAt (c, 1000.0, fs))), -1.0);
    EXPECT_LT (db (std::abs (cascadeAt (c, 50.0, fs))), -40.0);
    EXPECT_LT (db (std::abs (cascadeAt (c, 20000.0, fs))), -40.0);
}

TEST (BandStage, OnlyTheFirstSoloedBandIsHeard)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 2, 0, 5000.0f, 0.0f, 1.0f);
    addBand (*p, 6, 0, 300.0f, 0.0f, 1.0f);
    setBand (*p, 2, "solo", 1.0f);
    setBand (*p, 6, "solo", 1.0f);
    p->prepareToPlay (fs, 512);
    const auto y = process (*p, impulse (2, 16384), 512);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).soloBand, 2);
    EXPECT_GT (db (std::abs (responseAt (y[0], 5000.0, fs))), -1.0);
    EXPECT_LT (db (std::abs (responseAt (y[0], 300.0, fs))), -30.0);
}

// A soloed band on a switched-off side is silent and designs nothing, so its filter keeps
// the shape it had; a new shape of it is soloed all the same, not held between the old
// solo and the new one until the side comes back.
TEST (BandStage, ASilentSoloedBandsNewShapeIsSoloed)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 2, BandShape::highShelf, 2000.0f, 0.0f, 1.0f, BandPlace::left);
    setBand (*p, 2, "solo", 1.0f);
    process (*p, silence (2, 9600), 512);
    set (*p, "lr_left_off", 1.0f);
    process (*p, silence (2, 9600), 512);
    setBand (*p, 2, "type", (float) BandShape::lowShelf);
    process (*p, silence (2, 24000), 512);

    const auto y = process (*p, impulse (2, 16384), 512);
    EXPECT_GT (db (std::abs (responseAt (y[1], 200.0, fs))), -1.0) << "the low shelf's solo passes below it";
    EXPECT_LT (db (std::abs (responseAt (y[1], 20000.0, fs))), -30.0);
}

// A band soloed while it crossfades to a new shape is first heard through both the pass
// the solo was and its new region; a solo switched off again before that crossfade ends
// leaves the whole signal, as any solo switched off does.
TEST (BandStage, ASoloEndedWhileItsBandChangesShapeLeavesTheWholeSignal)
{
    auto p = makeProcessor (fs, 512);
    addBand (*p, 2, BandShape::tiltShelf, 300.0f, 0.0f, 20.0f);
    process (*p, silence (2, 9600), 512);
    setBand (*p, 2, "type", (float) BandShape::notch);
    process (*p, noise (2, 512), 512);
    setBand (*p, 2, "solo", 1.0f);
    process (*p, noise (2, 1024), 512);
    setBand (*p, 2, "solo", 0.0f);
    process (*p, silence (2, 24000), 512);

    const auto y = process (*p, impulse (2, 16384), 512);
    for (const double hz : { 3000.0, 10000.0 })
        EXPECT_NEAR (db (std::abs (responseAt (y[0], hz, fs))), 0.0, 0.5) << hz << " Hz";
}

// While one band moves, the idle bands after it (left, right and stereo ones, then mid and
// side ones) run over the whole chunk once its sub-blocks are done: the chain must sound
// as when every sub-block runs band by band, as in blocks of one sub-block.
TEST (BandStage, IdleBandsAfterAMovingOneSoundAsInSubBlocks)
{
    auto whole = makeProcessor (fs, 512), pieces = makeProcessor (fs, 16);
    for (auto* p : { whole.get(), pieces.get() })
    {
        addBand (*p, 0, BandShape::bell, 200.0f, 6.0f, 1.0f, BandPlace::stereo);
        addBand (*p, 1, BandShape::bell, 1000.0f, -4.0f, 1.5f, BandPlace::stereo);
        setBand (*p, 1, "dyn", 1.0f);
        setBand (*p, 1, "dyn_thr", -30.0f);
        addBand (*p, 2, BandShape::bell, 3000.0f, 5.0f, 2.0f, BandPlace::left);
        addBand (*p, 3, BandShape::highShelf, 8000.0f, -3.0f, 0.7f, BandPlace::stereo);
        addBand (*p, 4, BandShape::bell, 5000.0f, 4.0f, 1.0f, BandPlace::side);
        addBand (*p, 5, BandShape::lowShelf, 120.0f, 3.0f, 0.7f, BandPlace::mid);
    }
    const auto input = noise (2, 48000, 9);
    const auto a = process (*whole, input, 512), b = process (*pieces, input, 16);

    double difference = 0.0, level = 0.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
        {
            const double d = (double) a[ch][i] - b[ch][i];
            difference += d * d;
            level += (double) b[ch][i] * b[ch][i];
        }
    EXPECT_GT (level, 1.0);
    EXPECT_LT (difference, 1.0e-12 * level);   // within -120 dB
}

TEST (BandStage, ServicesFollowTheirParameters)
{
    auto p = makeProcessor (fs, 512);
    setBand (*p, 4, "adv", 33.0f);
    EXPECT_EQ (bandFilterCode (*p, 4), 133);
    setBand (*p, 4, "cust", 1.0f);
    EXPECT_EQ (bandFilterCode (*p, 4), 160);
    EXPECT_EQ (creativeModelIndex (*p, 4), 60);

    EXPECT_EQ (rateFactor (44100.0), 1);
    EXPECT_EQ (rateFactor (60000.0), 2);
    EXPECT_EQ (rateFactor (192000.0), 4);
    EXPECT_EQ (rateFactor (384000.0), 8);
    EXPECT_EQ (linearPhaseLength (4, 96000.0), 262144);
    EXPECT_EQ (linearPhaseLength (9, 48000.0), 131072);

    EXPECT_FLOAT_EQ (lfoShapeValue (1, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ (lfoShapeValue (4, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ (lfoShapeValue (7, 0.3f), 0.0f);
    EXPECT_NEAR (lfoShapeValue (0, 0.25f), 1.0f, 1.0e-6f);

    // No link acts: the value passes unchanged even outside the parameter's range.
    EXPECT_FLOAT_EQ (modulatedParamValue (*p, 3, 0, 99.0f), 99.0f);
    EXPECT_FALSE (isLinkTargetBand (*p, 0));

    set (*p, "lr_left_off", 1.0f);
    EXPECT_TRUE (isPlacementMuted (*p, 0));
    EXPECT_FALSE (isPlacementMuted (*p, 2));

    addBand (*p, 1, 0, 1000.0f, 3.0f, 1.0f);
    setBand (*p, 1, "bphase", 3.0f);
    EXPECT_TRUE (isBandLinearPhaseEligible (*p, 1));
    setBand (*p, 1, "dyn", 1.0f);
    EXPECT_FALSE (isBandLinearPhaseEligible (*p, 1));   // a dynamic band moves: it cannot sit in a fixed kernel
    EXPECT_TRUE (phaseModesInUse (*p).linear);
    EXPECT_EQ (getBayKind (*p, 8), 0);
    EXPECT_EQ (getBayKind (*p, -1), 0);

    setRackBays (*p, 0);
    EXPECT_EQ ((int) p->parameters.state.getProperty ("rackBays"), 1);
    setRackBays (*p, 12);
    EXPECT_EQ ((int) p->parameters.state.getProperty ("rackBays"), 8);
}

//==============================================================================
// A band that stood idle over many small blocks passes its control by while nothing of it
// changes; a change then must still reach it. Each case edits an idle band (its own setting
// or a shared one) and afterwards sounds as a processor that had the new settings all along.
namespace
{
    struct IdleEdit
    {
        const char* name;
        int type, place;
        std::function<void (TAVIAudioProcessor&)> edit;
    };

    class IdleBandEdits : public ::testing::TestWithParam<IdleEdit> {};

    /** One block of each processor, in place on its own output from `start`. */
    void processSideBySide (TAVIAudioProcessor& a, Signal& outA, TAVIAudioProcessor& b, Signal& outB, int start, int blockSize)
    {
        juce::MidiBuffer midi;
        for (const auto& pair : { std::make_pair (&a, &outA), std::make_pair (&b, &outB) })
        {
            float* pointers[2] { (*pair.second)[0].data() + start, (*pair.second)[1].data() + start };
            juce::AudioBuffer<float> buffer (pointers, 2, blockSize);
            pair.first->processBlock (buffer, midi);
        }
    }
}

TEST_P (IdleBandEdits, ReachTheBandAsIfSetFromTheStart)
{
    const auto& c = GetParam();
    constexpr int smallBlock = 128;
    auto edited = makeProcessor (fs, smallBlock), reference = makeProcessor (fs, smallBlock);
    addBand (*edited, 0, c.type, 2000.0f, 9.0f, 1.0f, c.place);
    addBand (*reference, 0, c.type, 2000.0f, 9.0f, 1.0f, c.place);
    c.edit (*reference);

    const int length = 48000, editAt = 19200, tail = 9600;   // idle for 0.4 s; 0.2 s compared
    const auto input = noise (2, length, 5);
    Signal outEdited = input, outReference = input;
    for (int start = 0; start < length; start += smallBlock)
    {
        if (start == editAt)
            c.edit (*edited);
        processSideBySide (*edited, outEdited, *reference, outReference, start, smallBlock);
    }

    double difference = 0.0, level = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = length - tail; i < length; ++i)
        {
            const double d = outEdited[(size_t) ch][(size_t) i] - outReference[(size_t) ch][(size_t) i];
            difference += d * d;
            level += (double) outReference[(size_t) ch][(size_t) i] * outReference[(size_t) ch][(size_t) i];
        }
    EXPECT_LT (difference, 1.0e-8 * level) << c.name;   // within -80 dB
}

INSTANTIATE_TEST_SUITE_P (AfterIdleBlocks, IdleBandEdits, ::testing::Values (
    IdleEdit { "own shape", BandShape::bell, BandPlace::stereo, [] (TAVIAudioProcessor& p) { setBand (p, 0, "type", (float) BandShape::highCut); } },
    IdleEdit { "own slope", BandShape::lowCut, BandPlace::stereo, [] (TAVIAudioProcessor& p) { setBand (p, 0, "slope", 1.0f); } },
    IdleEdit { "own placement", BandShape::bell, BandPlace::stereo, [] (TAVIAudioProcessor& p) { setBand (p, 0, "place", (float) BandPlace::side); } },
    IdleEdit { "shared mid mute", BandShape::bell, BandPlace::mid, [] (TAVIAudioProcessor& p) { set (p, "ms_mid_off", 1.0f); } }),
    [] (const ::testing::TestParamInfo<IdleEdit>& info) { return std::string ("Case") + std::to_string (info.index); });

//==============================================================================
// A band switched off stops once its fade ends, and the scan then passes it by; switched
// on again it must start afresh, as a band that was never on: the same sound as a
// processor whose band stayed off until then, its creative states taken anew.
namespace
{
    struct RestartCase
    {
        const char* name;
        int model;       // CreativeModel::off for a plain Bell
        bool stateful;   // whether the model runs states of its own
        int offBlocks;   // blocks the band stays off: past its fade, or within it
    };

    class StoppedBandRestart : public ::testing::TestWithParam<RestartCase>
    {
    };
}

TEST_P (StoppedBandRestart, SoundsAsABandSwitchedOnTheFirstTime)
{
    const auto& c = GetParam();
    constexpr int smallBlock = 128;
    ASSERT_EQ (isStatefulCreativeModel (c.model), c.stateful) << c.name;
    auto cycled = makeProcessor (fs, smallBlock), reference = makeProcessor (fs, smallBlock);
    for (auto* p : { cycled.get(), reference.get() })
    {
        addBand (*p, 0, BandShape::bell, 1500.0f, 9.0f, 2.0f);
        if (c.model != CreativeModel::off)
            setBand (*p, 0, "adv", (float) c.model);
    }
    setBand (*reference, 0, "on", 0.0f);

    const int offAt = 9600, onAt = offAt + c.offBlocks * smallBlock, length = onAt + 19200, tail = 9600;
    const auto input = noise (2, length, 11);
    Signal outCycled = input, outReference = input;
    for (int start = 0; start < length; start += smallBlock)
    {
        if (start == offAt)
            setBand (*cycled, 0, "on", 0.0f);
        if (start == onAt)
        {
            setBand (*cycled, 0, "on", 1.0f);
            setBand (*reference, 0, "on", 1.0f);
        }
        processSideBySide (*cycled, outCycled, *reference, outReference, start, smallBlock);
        if (start == onAt - smallBlock && c.offBlocks > 20)
            EXPECT_EQ (ProcessorTestHook::bandStage (*cycled).activeBandCount, 0) << c.name;   // stopped before the restart
    }
    EXPECT_EQ (ProcessorTestHook::bandStage (*cycled).activeBandCount, 1) << c.name;

    double difference = 0.0, level = 0.0, change = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = length - tail; i < length; ++i)
        {
            const double ref = outReference[(size_t) ch][(size_t) i];
            const double d = outCycled[(size_t) ch][(size_t) i] - ref;
            const double x = input[(size_t) ch][(size_t) i];
            difference += d * d;
            level += ref * ref;
            change += (ref - x) * (ref - x);
        }
    EXPECT_GT (change, 1.0e-3 * level) << c.name;       // the band is heard
    EXPECT_LT (difference, 1.0e-8 * level) << c.name;   // and within -80 dB of the reference
}

INSTANTIATE_TEST_SUITE_P (
    AfterTheFade, StoppedBandRestart,
    ::testing::Values (RestartCase { "bell, stopped for 0.5 s", CreativeModel::off, false, 188 },
                       RestartCase { "bell, on again as the fade ends", CreativeModel::off, false, 8 },
                       RestartCase { "stateful ladder, stopped for 0.5 s", CreativeModel::lowPassXpander, true, 188 },
                       RestartCase { "stateful phaser, stopped for 0.5 s", CreativeModel::phaserBandPassResonant, true, 188 }),
    [] (const ::testing::TestParamInfo<RestartCase>& info) { return std::string ("Case") + std::to_string (info.index); });

//==============================================================================
// A band switched off and, once silent, on again with another design before the scan
// stops it. Its own fade from silence hands it over from its input: it sounds as the band
// switched on with that design does from the first sample, whatever the design's start
// rings. Held unheard for a warm-up first, the band passed its whole input for some 100 ms
// after it was switched on, the depth of its cut above the level it settles at; crossfaded
// in from the input on top of its fade, it held part of that input for 50 ms.
namespace
{
    struct ChangedWhileSilentCase
    {
        const char* name;
        int shape, model;   // the design the band comes back with (CreativeModel::off: a plain shape)
        float freq, q;      // held across the change, as is the gain
    };

    class DesignChangedWhileSilent : public ::testing::TestWithParam<ChangedWhileSilentCase>
    {
    };
}

TEST_P (DesignChangedWhileSilent, SoundsAsTheBandSwitchedOnWithIt)
{
    const auto& c = GetParam();
    constexpr int smallBlock = 128;
    constexpr float gainDb = 9.0f;   // held across the change, as are the frequency and Q: nothing glides
    const float freq = c.freq, q = c.q;
    auto cycled = makeProcessor (fs, smallBlock), reference = makeProcessor (fs, smallBlock);
    addBand (*cycled, 0, BandShape::bell, freq, gainDb, q);
    addBand (*reference, 0, c.shape, freq, gainDb, q);
    if (c.model != CreativeModel::off)
        setBand (*reference, 0, "adv", (float) c.model);
    setBand (*reference, 0, "on", 0.0f);

    // Off for 8 blocks: past the band's 20 ms fade, well before the scan would stop it.
    const int offAt = 9600, onAt = offAt + 8 * smallBlock, length = onAt + 9600;
    const auto input = noise (2, length, 13, 0.5f);
    Signal outCycled = input, outReference = input;
    for (int start = 0; start < length; start += smallBlock)
    {
        if (start == offAt)
            setBand (*cycled, 0, "on", 0.0f);
        if (start == onAt)
        {
            setBand (*cycled, 0, "type", (float) c.shape);
            if (c.model != CreativeModel::off)
                setBand (*cycled, 0, "adv", (float) c.model);
            setBand (*cycled, 0, "on", 1.0f);
            setBand (*reference, 0, "on", 1.0f);
        }
        processSideBySide (*cycled, outCycled, *reference, outReference, start, smallBlock);
    }
    ASSERT_EQ (ProcessorTestHook::bandStage (*cycled).activeBandCount, 1) << "the band was stopped";

    // From the moment it is on the two sound alike, and the cut is heard: past a shape's
    // crossfade (50 ms) the reference stands well below the noise it is given.
    const int settledFrom = onAt + (int) (0.05 * fs) + smallBlock;
    float worst = 0.0f, settled = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = onAt; i < length; ++i)
        {
            worst = std::max (worst, std::abs (outCycled[(size_t) ch][(size_t) i] - outReference[(size_t) ch][(size_t) i]));
            if (i >= settledFrom)
                settled = std::max (settled, std::abs (outReference[(size_t) ch][(size_t) i]));
        }
    EXPECT_LT (settled, 0.5f * peak (input[0], 0, input[0].size()));
    EXPECT_LT (worst, 1.0e-3f * settled) << "loudest difference " << worst << " against the settled peak " << settled;
}

INSTANTIATE_TEST_SUITE_P (
    BeforeTheScanStopsIt, DesignChangedWhileSilent,
    ::testing::Values (
        ChangedWhileSilentCase { "BellToHighCut", BandShape::highCut, CreativeModel::off, 1500.0f, 0.5f },
        ChangedWhileSilentCase { "BellToLadder", BandShape::bell, CreativeModel::lowPassXpander, 1500.0f, 0.5f },
        // Designs whose start from rest rings for longer than the crossfade.
        ChangedWhileSilentCase { "BellToResonantLadder", BandShape::bell, CreativeModel::lowPassXpander, 250.0f, 4.0f },
        ChangedWhileSilentCase { "BellToSallenKey", BandShape::bell, CreativeModel::lowPassSallenKey, 250.0f, 2.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A band whose gain is lowered while a change of its shape or placement waits for a
// running crossfade: the crossfade's new filter still follows the gain's glide, so the
// cut is heard once its glide has landed, as on a band with no change waiting. The Bell
// at +24 dB turns into a Low shelf (50 ms unheard, then 50 ms of crossfade); 60 ms on, a
// second change waits for that crossfade, and a block later the gain falls to -18 dB.
// From 30 ms after the cut each 10 ms window stands no louder than the louder of the
// two designs the band hands over between, each set at -18 dB from the start.
namespace
{
    struct WaitingCase
    {
        const char* name;
        const char* suffix;   // the parameter of the change that waits
        float value;
        int heardShape, heardPlace;   // the settings it leads to
        int channel;                  // the channel measured
    };

    class ChangeWaitingForACrossfade : public ::testing::TestWithParam<WaitingCase>
    {
    };
}

TEST_P (ChangeWaitingForACrossfade, LetsALoweredGainBeHeard)
{
    const auto& c = GetParam();
    auto changing = makeProcessor (fs, block), waitedFor = makeProcessor (fs, block), runningOne = makeProcessor (fs, block);
    addBand (*changing, 0, BandShape::bell, 1000.0f, 24.0f, 0.7f);
    addBand (*waitedFor, 0, c.heardShape, 1000.0f, -18.0f, 0.7f, c.heardPlace);
    addBand (*runningOne, 0, BandShape::lowShelf, 1000.0f, -18.0f, 0.7f);
    for (auto* p : { changing.get(), waitedFor.get(), runningOne.get() })
        p->prepareToPlay (fs, block);

    const int length = 48000, shapeAt = 19200, waitingAt = shapeAt + 2880, gainAt = waitingAt + block;
    const auto input = noise (2, length, 7);
    std::vector<float> outChanging, outWaitedFor, outRunning;
    for (int start = 0; start < length; start += block)
    {
        if (start == shapeAt)
            setBand (*changing, 0, "type", (float) BandShape::lowShelf);
        if (start == waitingAt)
            setBand (*changing, 0, c.suffix, c.value);
        if (start == gainAt)
            setBand (*changing, 0, "gain", -18.0f);
        Signal part (2);
        for (int ch = 0; ch < 2; ++ch)
            part[(size_t) ch].assign (input[(size_t) ch].begin() + start, input[(size_t) ch].begin() + start + block);
        const auto y = process (*changing, part, block);
        outChanging.insert (outChanging.end(), y[(size_t) c.channel].begin(), y[(size_t) c.channel].end());
        const auto z = process (*waitedFor, part, block);
        outWaitedFor.insert (outWaitedFor.end(), z[(size_t) c.channel].begin(), z[(size_t) c.channel].end());
        const auto w = process (*runningOne, part, block);
        outRunning.insert (outRunning.end(), w[(size_t) c.channel].begin(), w[(size_t) c.channel].end());
    }

    const float held
        = std::max (peak (outWaitedFor, (size_t) gainAt, (size_t) length), peak (outRunning, (size_t) gainAt, (size_t) length));
    float loudest = 0.0f;
    int loudestAt = 0;
    constexpr int window = 480;   // 10 ms
    for (int from = gainAt + 1440; from + window <= length; from += window)
    {
        const float level = peak (outChanging, (size_t) from, (size_t) (from + window));
        if (level > loudest)
        {
            loudest = level;
            loudestAt = from - gainAt;
        }
    }
    EXPECT_LT (loudest, 1.5f * held) << c.name << ": " << 20.0 * std::log10 (loudest / held) << " dB over the held level, "
                                     << loudestAt / 48 << " ms after the cut";
}

INSTANTIATE_TEST_SUITE_P (GainLowered, ChangeWaitingForACrossfade,
                          ::testing::Values (WaitingCase { "placement to Right", "place", (float) BandPlace::right,
                                                           BandShape::lowShelf, BandPlace::right, 1 },
                                             WaitingCase { "shape to High shelf", "type", (float) BandShape::highShelf,
                                                           BandShape::highShelf, BandPlace::stereo, 0 }),
                          [] (const ::testing::TestParamInfo<WaitingCase>& info)
                          { return std::string ("Case") + std::to_string (info.index); });

// Changes a host automates must not blast the output: the peak while a change takes
// effect stays within 6 dB of the steady levels of the settings before and after it.
// Each case holds a setting until it is steady, makes one change and holds again; noise
// at -20 dB full scale plays throughout, different on the two channels.

#include "../processor/RenderHelpers.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "processor/TimerTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    // A setting's steady level is the peak of 2 s held, after 500 ms to settle: the
    // widener's pitch shifters realign every 0.1 to 1.5 s, and a widened image beats
    // with them.
    constexpr int holdSamples = 120000;
    constexpr int steadySamples = 96000;
    constexpr int changeSamples = 24000;   // the 500 ms after a change

    /** Noise at 0.1 on each channel, its own on each, the same in every run; or with the
        share `shared` of the left channel's noise in the right one (negative: inverted). */
    struct NoisePlayer
    {
        explicit NoisePlayer (TAVIAudioProcessor& processor, float sharedShare = 0.0f)
            : p (processor),
              shared (sharedShare)
        {
        }

        /** Plays `length` samples and returns the peak of the output from `from` on. */
        float play (int length, int from = 0)
        {
            auto x = silence (2, length);
            for (auto& c : x)
                for (auto& v : c)
                    v = 0.1f * (2.0f * noise.nextFloat() - 1.0f);
            if (shared != 0.0f)
                for (size_t i = 0; i < x[1].size(); ++i)
                    x[1][i] = shared * x[0][i] + (1.0f - std::abs (shared)) * x[1][i];
            const auto y = process (p, x, block);
            float m = 0.0f;
            for (const auto& c : y)
                for (size_t i = (size_t) from; i < c.size(); ++i)
                    m = std::isfinite (c[i]) ? std::max (m, std::abs (c[i])) : 3.0e38f;
            return m;
        }

        TAVIAudioProcessor& p;
        float shared = 0.0f;
        juce::Random noise { 77 };
    };

    struct ChangeLevels
    {
        float before = 0, during = 0, after = 0;
        float bound() const { return 2.0f * std::max (before, after) + 1.0e-6f; }
    };

    std::ostream& operator<< (std::ostream& os, const ChangeLevels& l)
    {
        return os << "steady before " << l.before << ", peak during the change " << l.during << ", steady after " << l.after;
    }

    /** Holds, changes, holds: the three levels. */
    ChangeLevels measureChange (TAVIAudioProcessor& p, const std::function<void()>& change, float sharedNoise = 0.0f)
    {
        NoisePlayer player (p, sharedNoise);
        ChangeLevels l;
        runTimerTick (p);
        l.before = player.play (holdSamples, holdSamples - steadySamples);
        change();
        runTimerTick (p);
        l.during = player.play (changeSamples);
        l.after = player.play (holdSamples, holdSamples - steadySamples);
        return l;
    }
}

//==============================================================================
// The band wideners run as a chain, each on the one before's output; with many of them
// widening, rotating and lifting the whole signal their gains multiply and then largely
// cancel. Switched on band by band, the partly faded chain cancelled nothing and blasted
// the image by up to 60 dB (and a reverb in the rack rang with it for seconds).
struct WidenerSwitchCase
{
    const char* name;
    int seed;
    float modeBefore, modeAfter, onBefore, onAfter;
};

void PrintTo (const WidenerSwitchCase& c, std::ostream* os) { *os << c.name; }

class WidenerSwitch : public ::testing::TestWithParam<WidenerSwitchCase> {};

TEST_P (WidenerSwitch, TheImageCrossfadesWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    juce::Random rng (c.seed);
    auto between = [&rng] (float lo, float hi) { return lo + (hi - lo) * rng.nextFloat(); };

    // Forty flat bands over the whole signal, each with a widener of its own.
    for (int b = 0; b < 40; ++b)
    {
        addBand (*p, b, 7, 1000.0f, 0.0f, 1.0f);
        setBand (*p, b, "width", between (0.0f, 300.0f));
        setBand (*p, b, "wrot", between (-100.0f, 100.0f));
        setBand (*p, b, "wpan", between (-100.0f, 100.0f));
        setBand (*p, b, "wlevel", between (-24.0f, 13.9f));
        setBand (*p, b, "wfx", rng.nextBool() ? 1.0f : 0.0f);
        setBand (*p, b, "wfxtype", (float) rng.nextInt (3));
        setBand (*p, b, "wmix", between (0.0f, 100.0f));
    }
    set (*p, "wd_width", between (0.0f, 300.0f));
    set (*p, "wd_rot", between (-100.0f, 100.0f));
    set (*p, "wd_level", between (-24.0f, 13.9f));
    set (*p, "wd_mode", c.modeBefore);
    set (*p, "wd_on", c.onBefore);

    const auto levels = measureChange (*p, [&] { set (*p, "wd_mode", c.modeAfter); set (*p, "wd_on", c.onAfter); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (Switches, WidenerSwitch, ::testing::Values (
    WidenerSwitchCase { "GlobalToBands", 1, 0.0f, 1.0f, 1.0f, 1.0f },
    WidenerSwitchCase { "GlobalToBandsOtherSettings", 2, 0.0f, 1.0f, 1.0f, 1.0f },
    WidenerSwitchCase { "BandsToGlobal", 3, 1.0f, 0.0f, 1.0f, 1.0f },
    WidenerSwitchCase { "BandsSwitchedOn", 4, 1.0f, 1.0f, 0.0f, 1.0f },
    WidenerSwitchCase { "BandsSwitchedOnOtherSettings", 5, 1.0f, 1.0f, 0.0f, 1.0f },
    WidenerSwitchCase { "BandsSwitchedOff", 6, 1.0f, 1.0f, 1.0f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

// A band's own widener takes its region through a split filter that follows the band's
// frequency glide block by block; a large jump fed the split's old memories to poles far
// from the old ones (some 20 dB above both steady levels).
TEST (WidenerSwitch, ABandWidenersSplitFollowsAFrequencyJump)
{
    for (const auto& [from, to] : { std::pair { 6600.0f, 44.9f }, std::pair { 44.9f, 6600.0f } })
    {
        SCOPED_TRACE (from);
        auto p = makeProcessor (fs, block);
        addBand (*p, 83, 0, from, 0.0f, 1.0f);
        setBand (*p, 83, "wfx", 1.0f);
        set (*p, "wd_mode", 1.0f);
        set (*p, "wd_on", 1.0f);
        const auto levels = measureChange (*p, [&, to = to] { setBand (*p, 83, "freq", to); });
        EXPECT_LE (levels.during, levels.bound()) << levels;
    }
}

//==============================================================================
// A creative model that runs its own sections (the phaser's band-pass branches, the
// combs' prototypes) took a jump of its width, slope, spacing or repeats by swapping
// coefficients under its memories; resonant sections fed memories of other poles rang
// orders of magnitude above the signal (18 to 3.2e8 in one block for a Q width move from
// 97 % to 37 %). Such a jump now crossfades from the old state.
struct CreativeJumpCase
{
    const char* name;
    int model;
    float freq, q;
    const char* id;
    float from, to;
    float slope = 48.0f, space = 0.5f;
    int repeats = 6;
};

void PrintTo (const CreativeJumpCase& c, std::ostream* os) { *os << c.name; }

class CreativeJump : public ::testing::TestWithParam<CreativeJumpCase> {};

TEST_P (CreativeJump, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    addBand (*p, 0, 0, c.freq, 0.0f, c.q);
    setBand (*p, 0, "adv", (float) c.model);
    setBand (*p, 0, "adv_slope", c.slope);
    setBand (*p, 0, "adv_space", c.space);
    setBand (*p, 0, "adv_rep", (float) c.repeats);
    setBand (*p, 0, c.id, c.from);

    const auto levels = measureChange (*p, [&] { setBand (*p, 0, c.id, c.to); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
    EXPECT_GT (levels.after, 1.0e-4f) << "the band passes the noise";
}

INSTANTIATE_TEST_SUITE_P (Jumps, CreativeJump, ::testing::Values (
    CreativeJumpCase { "PhaserBandPassWidthNarrows", 20, 190.0f, 9.4f, "adv_width", 97.0f, 37.0f },
    CreativeJumpCase { "PhaserBandPassWidthWidens", 20, 2560.0f, 9.5f, "adv_width", 24.0f, 89.0f, 1400.0f, 1.2f, 12 },
    CreativeJumpCase { "PhaserBandPassSteeper", 20, 800.0f, 6.0f, "adv_slope", 24.0f, 300.0f },
    CreativeJumpCase { "PhaserBandPassSpacing", 20, 800.0f, 6.0f, "adv_space", 0.2f, 2.0f },
    CreativeJumpCase { "PhaserBandPassFewerRepeats", 20, 335.0f, 2.1f, "adv_rep", 14.0f, 2.0f, 350.0f, 1.9f },
    CreativeJumpCase { "PhaserMultiResonantWidth", 21, 600.0f, 4.0f, "adv_width", 90.0f, 20.0f },
    CreativeJumpCase { "CombBandPassWidth", 28, 300.0f, 8.0f, "adv_width", 90.0f, 15.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

// A creative model started afresh rings at its own resonances with the level of all the
// signal it is given, however little of it the model passes: behind a band pass at 17 Hz,
// a band pass far above it whose spacing jumped so that its lowest branches reach down
// there rang for half a second some 50 dB above both steady levels. The new model now
// rings out unheard, for as long as its slowest resonance takes, before the crossfade.
TEST (CreativeJump, ARestartedModelRingsOutUnheard)
{
    auto p = makeProcessor (fs, block);
    addBand (*p, 59, 0, 17.4f, 0.0f, 1.0f);
    setBand (*p, 59, "adv", 21.0f);   // Phaser Band Pass Multi Resonant
    addBand (*p, 75, 0, 3690.0f, 0.0f, 1.0f);
    setBand (*p, 75, "adv", 21.0f);

    const auto levels = measureChange (*p, [&] { setBand (*p, 75, "adv_space", 3.1f); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

//==============================================================================
// The tape machine's record level drives the tape and, with its automatic gain, makes the
// level up again after the transport's wow line. Made up at the line's output, the samples
// already on the line at the old level came off at the new make-up gain: a jump of the
// record level 20 dB down put out 10 ms some 20 dB above both steady levels.
namespace
{
    /** Puts a module kind, by its choice text, into a bay. */
    void putModule (TAVIAudioProcessor& p, int bay, const juce::String& name)
    {
        const auto id = "ins" + juce::String (bay) + "_type";
        auto* kind = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id));
        ASSERT_NE (kind, nullptr);
        const int index = kind->choices.indexOf (name);
        ASSERT_GE (index, 0) << name;
        set (p, id, (float) index);
    }
}

TEST (TapeRecordLevel, AJumpStaysWithinTheLevelsOnEitherSide)
{
    auto p = makeProcessor (fs, block);
    putModule (*p, 2, "AX-102");
    auto* rec = p->parameters.getParameter ("ins2_l_rec");
    ASSERT_NE (rec, nullptr);

    const auto levels = measureChange (*p, [&] { rec->setValueNotifyingHost (0.093f); });   // -29.8 dB
    EXPECT_LE (levels.during, levels.bound()) << levels;
    EXPECT_GT (levels.after, 0.05f) << "the tape passes the noise";
}

// The tube saturator raises its drive and lowers its make-up together as its saturation
// turns up. Glided as plain gains, their product swelled mid-way: a jump from no
// saturation to full put out 60 ms some 30 dB above both steady levels.
class TubeSaturationJump : public ::testing::TestWithParam<float> {};

TEST_P (TubeSaturationJump, StaysWithinTheLevelsOnEitherSide)
{
    auto p = makeProcessor (fs, block);
    putModule (*p, 4, "SK-1");
    auto* saturation = p->parameters.getParameter ("ins4_n_sat");
    ASSERT_NE (saturation, nullptr);
    saturation->setValueNotifyingHost (0.0f);

    const auto levels = measureChange (*p, [&] { saturation->setValueNotifyingHost (GetParam()); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (FromNone, TubeSaturationJump, ::testing::Values (0.13f, 0.4f, 1.0f));

// The tube preamplifier raises its input gain and lowers its output's make-up together
// when its input switches to a microphone. Glided as plain gains, their product swelled
// mid-way: 50 ms some 14 dB above the level before, 8 dB above the level after.
TEST (PreampInput, ASwitchToAMicrophoneStaysWithinTheLevelsOnEitherSide)
{
    auto p = makeProcessor (fs, block);
    putModule (*p, 6, "TP-610");
    auto* input = p->parameters.getParameter ("ins6_z_input");
    ASSERT_NE (input, nullptr);
    input->setValueNotifyingHost (0.0f);

    const auto levels = measureChange (*p, [&] { input->setValueNotifyingHost (1.0f); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

//==============================================================================
// A band's saturation takes its region of the spectrum through a filter that follows the
// band's frequency glide, block by block. A large jump, which the glide makes within two
// or three blocks, fed that filter's old memories to poles far from the old ones; the
// ringing, saturated, came out 30 dB above both steady levels.
struct SaturatedMoveCase
{
    const char* name;
    int type;
    float from, to;
};

void PrintTo (const SaturatedMoveCase& c, std::ostream* os) { *os << c.name; }

class SaturatedBandMove : public ::testing::TestWithParam<SaturatedMoveCase> {};

TEST_P (SaturatedBandMove, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    addBand (*p, 96, c.type, c.from, 0.0f, 1.0f);
    setBand (*p, 96, "sat_on", 1.0f);
    const auto levels = measureChange (*p, [&] { setBand (*p, 96, "freq", c.to); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (Jumps, SaturatedBandMove, ::testing::Values (
    SaturatedMoveCase { "BellDown", 0, 16200.0f, 19.1f },
    SaturatedMoveCase { "BellUp", 0, 19.1f, 16200.0f },
    SaturatedMoveCase { "LowShelfDown", 1, 12000.0f, 30.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The band heard alone switched at once: its filter took a new shape under old memories,
// a new band opened mid-wave, and a band soloed while it was still fading in or changing
// its shape opened onto a region its filter did not yet act on. Each clicked or swelled
// 15 to 35 dB above the levels on either side.
struct SoloCase
{
    const char* name;
    float probeHz;   // a sine here, inside what is soloed, shows a click as a step
    std::function<void (TAVIAudioProcessor&)> setting, change;
};

namespace
{
    /** The largest sample-to-sample step of a sine through the road: steady before, in
        the 100 ms after the change, steady after. A click is a step far above the sine's. */
    ChangeLevels measureSteps (TAVIAudioProcessor& p, float hz, const std::function<void()>& change)
    {
        int at = 0;
        auto play = [&] (int length, int from)
        {
            auto x = silence (2, length);
            for (int i = 0; i < length; ++i, ++at)
                x[0][(size_t) i] = x[1][(size_t) i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * at / fs);
            const auto y = process (p, x, block);
            return std::max (maxStep (y[0], (size_t) from), maxStep (y[1], (size_t) from));
        };
        ChangeLevels l;
        runTimerTick (p);
        l.before = play (48000, 24000);
        change();
        runTimerTick (p);
        l.during = play (4800, 1);
        l.after = play (48000, 24000);
        return l;
    }
}

void PrintTo (const SoloCase& c, std::ostream* os) { *os << c.name; }

class SoloChange : public ::testing::TestWithParam<SoloCase> {};

TEST_P (SoloChange, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    c.setting (*p);
    const auto levels = measureChange (*p, [&] { c.change (*p); });
    EXPECT_LE (levels.during, levels.bound()) << levels;

    auto q = makeProcessor (fs, block);
    c.setting (*q);
    const auto steps = measureSteps (*q, c.probeHz, [&] { c.change (*q); });
    EXPECT_LE (steps.during, steps.bound()) << "steps of a " << c.probeHz << " Hz sine: " << steps;
}

INSTANTIATE_TEST_SUITE_P (Changes, SoloChange, ::testing::Values (
    SoloCase { "SoloOn", 1000.0f,
               [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 1000.0f, 6.0f, 4.0f); },
               [] (TAVIAudioProcessor& p) { setBand (p, 0, "solo", 1.0f); } },
    SoloCase { "QOfASoloedBandPass", 610.0f,
               [] (TAVIAudioProcessor& p) { addBand (p, 0, 6, 610.0f, 0.0f, 1.0f, 4); setBand (p, 0, "solo", 1.0f); },
               [] (TAVIAudioProcessor& p) { setBand (p, 0, "q", 11.7f); } },
    SoloCase { "ShapeOfASoloedBand", 300.0f,
               [] (TAVIAudioProcessor& p) { addBand (p, 0, 0, 86.6f, 0.0f, 1.0f); setBand (p, 0, "solo", 1.0f); },
               [] (TAVIAudioProcessor& p) { setBand (p, 0, "type", 4.0f); } },
    SoloCase { "ASoloedBandCreated", 6500.0f,
               [] (TAVIAudioProcessor& p) { setBand (p, 0, "freq", 6500.0f); setBand (p, 0, "q", 2.8f); setBand (p, 0, "gain", 6.4f);
                                            setBand (p, 0, "solo", 1.0f); },
               [] (TAVIAudioProcessor& p) { setBand (p, 0, "used", 1.0f); setBand (p, 0, "on", 1.0f); } }),
    [] (const auto& info) { return std::string (info.param.name); });

// A soloed band that changes its shape keeps its old region heard until its own crossfade
// is over (its old filter still plays meanwhile), and a second change of shape waits for
// the running crossfade before its own starts. Another band's change in that time was
// heard through the old region alone: a tilt shelf's solo passes the whole curve, so a
// side high cut switched off under it uncovered the whole side for some 40 ms, 20 dB
// above both the old solo (the side cut away) and the new one (a narrow region of it).
struct SoloShapeWaitCase
{
    const char* name;
    std::vector<int> shapes;   // the soloed band's shapes, one block apart
};

void PrintTo (const SoloShapeWaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoloShapeWait : public ::testing::TestWithParam<SoloShapeWaitCase>
{
};

TEST_P (SoloShapeWait, AnotherBandSwitchedOffMeanwhileStaysWithinTheLevelsOnEitherSide)
{
    auto p = makeProcessor (fs, block);
    addBand (*p, 7, BandShape::tiltShelf, 300.0f, 0.0f, 20.0f);
    setBand (*p, 7, "solo", 1.0f);
    addBand (*p, 11, BandShape::highCut, 68.0f, 0.0f, 0.71f, BandPlace::side, 9);   // 42 dB/oct

    // The side alone: the high cut takes away all but its lowest octaves.
    NoisePlayer player (*p, -1.0f);
    ChangeLevels l;
    runTimerTick (*p);
    l.before = player.play (holdSamples, holdSamples - steadySamples);
    int played = 0;
    for (const int shape : GetParam().shapes)
    {
        setBand (*p, 7, "type", (float) shape);
        runTimerTick (*p);
        l.during = std::max (l.during, player.play (block));
        played += block;
    }
    // Two blocks on: inside the first shape's warm-up.
    l.during = std::max (l.during, player.play (2 * block));
    played += 2 * block;
    setBand (*p, 11, "on", 0.0f);
    runTimerTick (*p);
    l.during = std::max (l.during, player.play (changeSamples - played));
    l.after = player.play (holdSamples, holdSamples - steadySamples);
    EXPECT_LE (l.during, l.bound()) << l;
}

INSTANTIATE_TEST_SUITE_P (Shapes, SoloShapeWait,
                          ::testing::Values (SoloShapeWaitCase { "OneChange", { BandShape::notch } },
                                             SoloShapeWaitCase { "AChangeWaitingForTheLast",
                                                                 { BandShape::highShelf, BandShape::notch } }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Switching the processing off or on crossfades it against the dry signal in 20 ms while
// the output and automatic gains faded out in 30 ms: for those 10 ms a gain that made up
// for the bands' cuts reached the dry signal, some 20 dB above both settings.
struct BypassCase
{
    const char* name;
    float before, after;
    bool autoGain;
};

void PrintTo (const BypassCase& c, std::ostream* os) { *os << c.name; }

class BypassSwitch : public ::testing::TestWithParam<BypassCase> {};

TEST_P (BypassSwitch, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    // Two wide cuts the output gain (and the automatic gain) make up for.
    addBand (*p, 0, 0, 1000.0f, -25.0f, 0.1f);
    addBand (*p, 1, 0, 4000.0f, -25.0f, 0.1f);
    set (*p, "out_gain", 12.0f);
    set (*p, "auto_gain", c.autoGain ? 1.0f : 0.0f);
    set (*p, "bypass", c.before);
    const auto levels = measureChange (*p, [&] { set (*p, "bypass", c.after); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (Switches, BypassSwitch, ::testing::Values (
    BypassCase { "Off", 0.0f, 1.0f, false },
    BypassCase { "On", 1.0f, 0.0f, false },
    BypassCase { "OffWithAutomaticGain", 0.0f, 1.0f, true },
    BypassCase { "OnWithAutomaticGain", 1.0f, 0.0f, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// A band's saturation runs after the equaliser's crossfade with the dry signal. Stopped
// at once by the switch while the crossfade still ran, it no longer held down a boost
// that its output level made up for: the boost reached the output some 10 dB above both
// settings.
TEST (BypassSwitch, ASaturationHoldingABoostDownStaysUntilTheCrossfadeEnds)
{
    for (const float before : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (before);
        auto p = makeProcessor (fs, block);
        addBand (*p, 35, 0, 230.0f, 25.0f, 0.3f);
        addBand (*p, 98, 0, 20000.0f, 0.0f, 1.0f);
        setBand (*p, 98, "adv", 35.0f);   // a creative model: its saturation takes the whole signal
        setBand (*p, 98, "sat_on", 1.0f);
        setBand (*p, 98, "sat_out", -24.0f);
        set (*p, "bypass", before);
        const auto levels = measureChange (*p, [&] { set (*p, "bypass", 1.0f - before); });
        EXPECT_LE (levels.during, levels.bound()) << levels;
    }
}

// Under the global bypass the rack's bays faded out and in all at once, each on its own
// ramp. A bay boosting 24 dB ahead of a bay that clips it back down then passed half its
// boost through a half-faded clipper: the chain made a level none of its settings make.
// The bays now go out first to last and come back last to first.
TEST (BypassSwitch, ABoostABayLaterHoldsDownStaysHeldWhileTheRackGoesOutAndComesBack)
{
    for (const float before : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (before);
        auto p = makeProcessor (fs, block);
        putModule (*p, 1, "CL-13");
        putModule (*p, 2, "CL-13");
        set (*p, "ins1_cl_out", 24.0f);     // 0.1 noise comes out near 1.6
        set (*p, "ins2_cl_ceil", -24.0f);   // and is clipped back to about 0.06
        set (*p, "bypass", before);
        const auto levels = measureChange (*p, [&] { set (*p, "bypass", 1.0f - before); });
        EXPECT_LE (levels.during, levels.bound()) << levels;
        EXPECT_LT (std::max (levels.before, levels.after), 0.2f) << "the clipper holds the boost down: " << levels;
    }
}

//==============================================================================
// The Mid and Side bands filter after all the Left, Right and Stereo bands. A band whose
// placement moved it between the two ran its crossfade at its new place in the order:
// the old filter, whose memories held the loud signal before a cut further on, rang out
// past that cut, and the cut was fed the signal from before the moved band (a click 15 dB
// above the levels on either side). Such a move now fades the old filter out where it was
// and the new one in where it now is.
struct PlacementCase
{
    const char* name;
    float before, after;
    bool spectral;
};

void PrintTo (const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PlacementAcrossPasses : public ::testing::TestWithParam<PlacementCase> {};

TEST_P (PlacementAcrossPasses, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    // A tilt that leaves mostly the highs, a resonant notch over them and a high cut after
    // it that takes the highs away again: what is heard is what the cut lets through.
    addBand (*p, 17, 0, 1000.0f, -21.2f, 1.0f);
    setBand (*p, 17, "adv", 23.0f);                 // Phaser Tilt EQ
    addBand (*p, 26, 0, 1000.0f, 0.0f, 1.0f, (int) c.before);
    setBand (*p, 26, "adv", 19.0f);                 // Phaser Notch Multi Resonant
    setBand (*p, 26, "spec", c.spectral ? 1.0f : 0.0f);
    addBand (*p, 35, 4, 1000.0f, 0.0f, 1.0f);       // High cut

    const auto levels = measureChange (*p, [&] { setBand (*p, 26, "place", c.after); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (Moves, PlacementAcrossPasses, ::testing::Values (
    PlacementCase { "StereoToSide", 2.0f, 4.0f, false },
    PlacementCase { "StereoToMid", 2.0f, 3.0f, false },
    PlacementCase { "StereoToSideSpectral", 2.0f, 4.0f, true },
    PlacementCase { "MidToStereo", 3.0f, 2.0f, false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The same move with the moved band lifting or cutting the whole signal. Its two fades,
// the old filter's out in the first pass and the new one's in in the second, ran at once:
// halfway the signal went through both filters at half weight, and a lift was heard
// twice over, 11 dB above both placements for a flat 21.6 dB and 20 to 30 dB for a
// lifting tilt model. Where the two designs' gains say so, the fades now run one after
// the other, each over half the crossfade: the old one out first for a lift, the new one
// in first for a cut (the band absent in between would bring a cut back whole, the last
// case on a mono signal, which the fades run at once passed too).
struct PassMoveCase
{
    const char* name;
    int type, model;
    float freq, gain, before, after;
    bool mono;
};

void PrintTo (const PassMoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class MoveBetweenPasses : public ::testing::TestWithParam<PassMoveCase>
{
};

TEST_P (MoveBetweenPasses, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    addBand (*p, 40, c.type, c.freq, c.gain, 1.0f, (int) c.before);
    setBand (*p, 40, "adv", (float) c.model);
    const auto levels = measureChange (
        *p, [&] { setBand (*p, 40, "place", c.after); }, c.mono ? 1.0f : 0.0f);
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (
    Moves, MoveBetweenPasses,
    ::testing::Values (PassMoveCase { "FlatLiftStereoToMid", BandShape::bell, 35, 1000.0f, 21.6f, 2.0f, 3.0f, false },
                       PassMoveCase { "FlatLiftSideToStereo", BandShape::bell, 35, 1000.0f, 21.6f, 4.0f, 2.0f, false },
                       PassMoveCase { "LiftingTiltModelRightToMid", BandShape::bell, 23, 1000.0f, 21.6f, 1.0f, 3.0f, false },
                       PassMoveCase { "BroadCutStereoToMid", BandShape::lowShelf, 0, 16000.0f, -21.6f, 2.0f, 3.0f, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A new shape or model is heard only after its start has rung out unheard (50 ms, longer
// for a restarted creative model) and a crossfade, while the automatic gain took the new
// design at once: a narrow band pass made up by some 30 dB, changed to a model that passes
// everything, kept that make-up while its gain came down over its ramp, and the new
// filter came in under it 7 to 14 dB above both steady levels. The gain now takes a
// band's new design as its crossfade begins and comes down along it.
struct AutoGainShapeCase
{
    const char* name;
    int modelBefore, modelAfter;
    float freq, q, width;
};

void PrintTo (const AutoGainShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoGainShapeChange : public ::testing::TestWithParam<AutoGainShapeCase>
{
};

TEST_P (AutoGainShapeChange, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    addBand (*p, 0, BandShape::bell, c.freq, 0.0f, c.q);
    setBand (*p, 0, "adv_width", c.width);
    setBand (*p, 0, "adv_space", 0.25f);
    setBand (*p, 0, "adv_slope", 5.7f);
    setBand (*p, 0, "adv", (float) c.modelBefore);
    set (*p, "auto_gain", 1.0f);

    const auto levels = measureChange (*p, [&] { setBand (*p, 0, "adv", (float) c.modelAfter); });
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

constexpr int narrowPass = CreativeModel::bandPassMultiResonant, widePass = CreativeModel::highPassMultiResonant;

INSTANTIATE_TEST_SUITE_P (
    Changes, AutoGainShapeChange,
    ::testing::Values (AutoGainShapeCase { "NarrowBandPassToHighPass", narrowPass, widePass, 43.0f, 4.0f, 3.6f },
                       AutoGainShapeCase { "BandPassToHighPass", narrowPass, widePass, 43.0f, 1.835f, 15.0f },
                       AutoGainShapeCase { "WiderBandPassToHighPass", narrowPass, widePass, 80.0f, 4.0f, 15.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The automatic gain measures what the equaliser puts out, solo included: held on a narrow
// soloed band, its trim rises to its +18 dB bound. When the solo ended (the band deleted,
// switched off or no longer soloed) the whole signal came back under that trim, 11-13 dB
// above the steady level after. The whole curve is now measured beside the solo and its
// trim taken over when the solo ends, the gain falling in 2 ms.
struct SoloEndCase
{
    const char* name;
    const char* suffix;            // the soloed band's setting that ends its solo
    bool autoGainOffToo = false;   // the automatic gain switched off in the same block
};

void PrintTo (const SoloEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class SoloEndUnderAutomaticGain : public ::testing::TestWithParam<SoloEndCase>
{
};

namespace
{
    /** A narrow band on the side soloed under the automatic gain (and, where the solo is to
        move, a wide bell soloed after it), then the setting that ends that band's solo. */
    ChangeLevels levelsAfterTheNarrowSoloEnds (const SoloEndCase& c, bool anotherSoloWaits)
    {
        auto p = makeProcessor (fs, block);
        addBand (*p, 16, BandShape::bandPass, 46.2f, 0.0f, 6.5f, BandPlace::side);
        setBand (*p, 16, "solo", 1.0f);
        addBand (*p, 40, BandShape::bell, 2000.0f, -10.0f, 0.5f);
        if (anotherSoloWaits)
        {
            addBand (*p, 51, BandShape::bell, 1732.0f, 0.0f, 0.2f);
            setBand (*p, 51, "solo", 1.0f);
        }
        set (*p, "auto_gain", 1.0f);
        return measureChange (*p,
                              [&]
                              {
                                  setBand (*p, 16, c.suffix, 0.0f);
                                  if (c.autoGainOffToo)
                                      set (*p, "auto_gain", 0.0f);
                              });
    }
}

TEST_P (SoloEndUnderAutomaticGain, StaysWithinTheLevelsOnEitherSide)
{
    const auto levels = levelsAfterTheNarrowSoloEnds (GetParam(), false);
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

// The gain switched off as the solo ends released its lift over its usual 150 ms while
// the whole signal came back in 20 ms: it too now falls ahead of the solo's crossfade.
INSTANTIATE_TEST_SUITE_P (Ends, SoloEndUnderAutomaticGain,
                          ::testing::Values (SoloEndCase { "BandDeleted", "used" }, SoloEndCase { "BandSwitchedOff", "on" },
                                             SoloEndCase { "SoloOff", "solo" },
                                             SoloEndCase { "SoloOffAndTheGainSwitchedOff", "solo", true },
                                             SoloEndCase { "BandDeletedAndTheGainSwitchedOff", "used", true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A solo that moves to another band (the first soloed one deleted, switched off or no
// longer soloed) opens onto another region under the gain the old one was heard with.
// Held on a narrow band where the program is quiet, that gain stood at the prediction's
// bound, its trim learnt and its short-term ceiling measured on the quiet band alone: the
// new band's region came in 12 to 24 dB above where it settles, falling over seconds. A
// solo that moves is met like one that ends: the gain takes over the whole curve's trim
// and short-term mean, the most the new region can call for, and learns it from there.
class SoloMoveUnderAutomaticGain : public ::testing::TestWithParam<SoloEndCase>
{
};

TEST_P (SoloMoveUnderAutomaticGain, StaysWithinTheLevelsOnEitherSide)
{
    const auto levels = levelsAfterTheNarrowSoloEnds (GetParam(), true);
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

INSTANTIATE_TEST_SUITE_P (Moves, SoloMoveUnderAutomaticGain,
                          ::testing::Values (SoloEndCase { "BandDeleted", "used" }, SoloEndCase { "BandSwitchedOff", "on" },
                                             SoloEndCase { "SoloOff", "solo" }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A side's bypass switches off the bands placed on it, and the program they cut comes
// back on that side. Under the automatic gain the trim learnt while those bands cut it
// met the uncovered side at once, for as long as the short-term ceiling took to see it
// and its ramp to bring the gain down: 3 to 4 dB over twice the louder level with a high
// cut at 60 Hz on each side. A band switched off on one side uncovers it the same way.
// Switched back on, the cut comes back while the gain climbs again. Neither setting calls
// for more than its own steady level, so the switch stays under the louder of the two:
// with the trim lowered only by the lift the prediction lost, the uncovered side stood
// some 2 dB over both for 40 ms (0.59 against 0.48 before and 0.27 after).
struct OneSideSwitchCase
{
    const char* name;
    const char* id;   // a side's bypass, or the setting of band 3 (the one on that side)
    int band;         // -1 for a side's bypass
    int placeUncovered, placeOther;
    float before, after;
    // The other side's band is retuned 50 ms ahead of the switch: the new prediction's
    // slow means wait out their hold, and the short-term means speak for the curve heard.
    bool justRetuned = false;
    float sharedNoise = 0.0f;   // of the left channel's noise in the right (NoisePlayer)
};

void PrintTo (const OneSideSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

class OneSideSwitchUnderAutomaticGain : public ::testing::TestWithParam<OneSideSwitchCase>
{
};

TEST_P (OneSideSwitchUnderAutomaticGain, StaysWithinTheLevelsOnEitherSide)
{
    const auto& c = GetParam();
    auto p = makeProcessor (fs, block);
    // A high cut far down on each of the two sides: the gain makes up for most of it.
    addBand (*p, 3, BandShape::highCut, 60.0f, 0.0f, 0.5f, c.placeUncovered);
    addBand (*p, 4, BandShape::highCut, 60.0f, 0.0f, 0.5f, c.placeOther);
    set (*p, "auto_gain", 1.0f);
    const auto switchTo = [&] (float value)
    {
        if (c.band >= 0)
            setBand (*p, c.band, c.id, value);
        else
            set (*p, c.id, value);
    };
    switchTo (c.before);
    const auto levels = measureChange (
        *p,
        [&]
        {
            if (c.justRetuned)
            {
                setBand (*p, 4, "freq", 62.0f);
                runTimerTick (*p);
                NoisePlayer (*p, c.sharedNoise).play ((int) (0.05 * fs));
            }
            switchTo (c.after);
        },
        c.sharedNoise);
    EXPECT_LE (levels.during, std::max (levels.before, levels.after)) << levels;
}

constexpr int sideBypass = -1;

INSTANTIATE_TEST_SUITE_P (
    Switches, OneSideSwitchUnderAutomaticGain,
    ::testing::Values (
        OneSideSwitchCase { "LeftOff", "lr_left_off", sideBypass, BandPlace::left, BandPlace::right, 0.0f, 1.0f },
        OneSideSwitchCase { "RightOff", "lr_right_off", sideBypass, BandPlace::right, BandPlace::left, 0.0f, 1.0f },
        OneSideSwitchCase { "MidOff", "ms_mid_off", sideBypass, BandPlace::mid, BandPlace::side, 0.0f, 1.0f },
        OneSideSwitchCase { "SideOff", "ms_side_off", sideBypass, BandPlace::side, BandPlace::mid, 0.0f, 1.0f },
        OneSideSwitchCase { "LeftBandOff", "on", 3, BandPlace::left, BandPlace::right, 1.0f, 0.0f },
        OneSideSwitchCase { "LeftBackOn", "lr_left_off", sideBypass, BandPlace::left, BandPlace::right, 1.0f, 0.0f },
        OneSideSwitchCase { "RightBackOn", "lr_right_off", sideBypass, BandPlace::right, BandPlace::left, 1.0f, 0.0f },
        OneSideSwitchCase { "MidBackOn", "ms_mid_off", sideBypass, BandPlace::mid, BandPlace::side, 1.0f, 0.0f },
        OneSideSwitchCase { "SideBackOn", "ms_side_off", sideBypass, BandPlace::side, BandPlace::mid, 1.0f, 0.0f },
        OneSideSwitchCase { "LeftBandOn", "on", 3, BandPlace::left, BandPlace::right, 0.0f, 1.0f },
        OneSideSwitchCase { "LeftOffJustAfterRetune", "lr_left_off", sideBypass, BandPlace::left, BandPlace::right, 0.0f, 1.0f,
                            true },
        OneSideSwitchCase { "MidOffJustAfterRetune", "ms_mid_off", sideBypass, BandPlace::mid, BandPlace::side, 0.0f, 1.0f,
                            true },
        // The program mostly in the middle, or mostly on the side: the uncovered side brings
        // back far more than the half of it.
        OneSideSwitchCase { "MidOffMostlyMid", "ms_mid_off", sideBypass, BandPlace::mid, BandPlace::side, 0.0f, 1.0f, false,
                            0.8f },
        OneSideSwitchCase { "SideOffMostlySide", "ms_side_off", sideBypass, BandPlace::side, BandPlace::mid, 0.0f, 1.0f, false,
                            -0.8f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Eight bells that cut 30 dB at rest and open fully on the program (dynamic, +30 dB over
// -90 dB): the automatic gain's prediction reads their rest designs, far over its 36 dB
// bound, while the program passes them. A ninth band's frequency moves every block, as a
// host's automation does, so a new prediction comes every block, the slow means never
// run and the gain is the short-term ceiling's alone. A broad cut switched off there
// left the prediction at its bound and the ceiling measured under the cut: the program
// came back under the gain that made up for the cut, 7 to 16 dB over the louder steady
// level, until the ceiling's 20 ms means and 20 ms ramp had heard it.
struct CutUnderOpenBellsCase
{
    const char* name;
    int shape;
    float freq, gain, q;
    int place = BandPlace::stereo;
};

void PrintTo (const CutUnderOpenBellsCase& c, std::ostream* os)
{
    *os << c.name;
}

/** The open bells, the moving band and the cut, with the automatic gain on, played with
    noise: each block's band move, then the block. */
struct OpenBellsRig
{
    static constexpr int cut = 12, moving = 30;
    std::unique_ptr<TAVIAudioProcessor> p = makeProcessor (fs, block);
    juce::Random noise { 77 };
    int blocks = 0;

    explicit OpenBellsRig (const CutUnderOpenBellsCase& c)
    {
        const float bells[] { 125.0f, 250.0f, 500.0f, 1000.0f, 2000.0f, 4000.0f, 8000.0f, 10000.0f };
        for (int k = 0; k < 8; ++k)
        {
            addBand (*p, k, BandShape::bell, bells[k], -30.0f, 0.5f);
            setBand (*p, k, "dyn", 1.0f);
            setBand (*p, k, "dyn_range", 30.0f);
            setBand (*p, k, "dyn_thr", -90.0f);
        }
        addBand (*p, cut, c.shape, c.freq, c.gain, c.q, c.place);
        addBand (*p, moving, BandShape::bell, 9000.0f, 0.5f, 1.0f);
        set (*p, "auto_gain", 1.0f);
    }

    /** The loudest and the quietest block's peak from `from` on. */
    std::pair<float, float> play (int length, int from)
    {
        float loudest = 0.0f, quietest = 3.0e38f;
        for (int pos = 0; pos < length; pos += block)
        {
            setBand (*p, moving, "freq", blocks++ % 2 == 0 ? 9000.0f : 9100.0f);
            auto x = silence (2, block);
            for (auto& channel : x)
                for (auto& v : channel)
                    v = 0.1f * (2.0f * noise.nextFloat() - 1.0f);
            const auto y = process (*p, x, block);
            if (pos < from)
                continue;
            float m = 0.0f;
            for (const auto& channel : y)
                for (float v : channel)
                    m = std::isfinite (v) ? std::max (m, std::abs (v)) : 3.0e38f;
            loudest = std::max (loudest, m);
            quietest = std::min (quietest, m);
        }
        return { loudest, quietest };
    }
};

class CutOffUnderOpenBells : public ::testing::TestWithParam<CutUnderOpenBellsCase>
{
};

TEST_P (CutOffUnderOpenBells, StaysWithinTheLevelsOnEitherSide)
{
    OpenBellsRig rig (GetParam());
    ChangeLevels levels;
    runTimerTick (*rig.p);
    levels.before = rig.play (holdSamples, holdSamples - steadySamples).first;
    setBand (*rig.p, OpenBellsRig::cut, "on", 0.0f);
    runTimerTick (*rig.p);
    levels.during = rig.play (changeSamples, 0).first;
    levels.after = rig.play (holdSamples, holdSamples - steadySamples).first;
    EXPECT_LE (levels.during, levels.bound()) << levels;
}

// What the gain expects of a cut that leaves rests on the ceiling as measured: the cut
// switched off and on again every block for 40 blocks (each switch off uncovers the
// program at once, each switch on hides it again) must not pile the expectations up and
// hold the gain down once the switching has stopped: the gain rises back along its usual
// ramp, and half a second on the quietest block over the next 250 ms stands within 6 dB
// of the quietest block of the steady level that follows.
TEST (CutOffUnderOpenBellsAgain, GainComesBackOnceTheSwitchingStops)
{
    OpenBellsRig rig (CutUnderOpenBellsCase { "BroadBell", BandShape::bell, 1000.0f, -30.0f, 0.1f });
    runTimerTick (*rig.p);
    rig.play (holdSamples, holdSamples);
    for (int k = 0; k < 40; ++k)
    {
        setBand (*rig.p, OpenBellsRig::cut, "on", k % 2 == 0 ? 0.0f : 1.0f);
        runTimerTick (*rig.p);
        rig.play (block, block);
    }
    const int settle = (int) (0.5 * fs), window = (int) (0.25 * fs);
    const float quietAfterSwitching = rig.play (settle + window, settle).second;
    rig.play (holdSamples, holdSamples);
    const float quietSteady = rig.play (settle + window, settle).second;
    EXPECT_GE (quietAfterSwitching, 0.5f * quietSteady) << "quietest block half a second after the switching "
                                                        << quietAfterSwitching << ", quietest steady block " << quietSteady;
}

INSTANTIATE_TEST_SUITE_P (Cuts, CutOffUnderOpenBells,
                          ::testing::Values (CutUnderOpenBellsCase { "BroadBell", BandShape::bell, 1000.0f, -30.0f, 0.1f },
                                             CutUnderOpenBellsCase { "HighShelf", BandShape::highShelf, 100.0f, -30.0f, 0.7f }),
                          [] (const auto& info) { return std::string (info.param.name); });

// A cut on one channel of a pair takes at most half of the program with it, so switched
// off there it brings back 3 dB of a program whose channels are alike and apart, however
// deep it was. The gain that stands under the ceiling it met until the ceiling has heard
// the program come back must expect that much, not half of the cut's depth: it held the
// program 6 to 7 dB under both steady levels (quietest blocks 0.12 against 0.27) for the
// 40 ms of its watch. The program only grows when a cut leaves, so no block of the change
// stands more than 3 dB under the quieter steady level.
class OneSidedCutOffUnderOpenBells : public ::testing::TestWithParam<CutUnderOpenBellsCase>
{
};

TEST_P (OneSidedCutOffUnderOpenBells, StaysWithinTheLevelsOnEitherSide)
{
    OpenBellsRig rig (GetParam());
    runTimerTick (*rig.p);
    const auto before = rig.play (holdSamples, holdSamples - steadySamples);
    setBand (*rig.p, OpenBellsRig::cut, "on", 0.0f);
    runTimerTick (*rig.p);
    const auto during = rig.play (changeSamples, 0);
    const auto after = rig.play (holdSamples, holdSamples - steadySamples);
    ChangeLevels levels { before.first, during.first, after.first };
    EXPECT_LE (levels.during, levels.bound()) << levels;
    const float quietestSteady = std::min (before.second, after.second);
    EXPECT_GE (during.second, 0.7f * quietestSteady)
        << "quietest block during the change " << during.second << ", quietest steady block " << quietestSteady;
}

INSTANTIATE_TEST_SUITE_P (
    Cuts, OneSidedCutOffUnderOpenBells,
    ::testing::Values (CutUnderOpenBellsCase { "SideBroadBell", BandShape::bell, 1000.0f, -30.0f, 0.1f, BandPlace::side },
                       CutUnderOpenBellsCase { "LeftHighShelf", BandShape::highShelf, 100.0f, -30.0f, 0.7f, BandPlace::left },
                       CutUnderOpenBellsCase { "MidHighShelf", BandShape::highShelf, 100.0f, -30.0f, 0.7f, BandPlace::mid }),
    [] (const auto& info) { return std::string (info.param.name); });

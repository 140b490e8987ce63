// The band saturation, band phase rotation, depth bank and stereo widener as the audio
// road drives them: the render with all four on equals the engines run alone on the
// equaliser's output, and only boosted stereo bands reach the depth bank.

#include "PhaseModeDrive.h"
#include "RenderHelpers.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/PhaseRotator.h"
#include "dsp/eq/SaturationBand.h"
#include "dsp/eq/StereoDepthBank.h"
#include "dsp/eq/Widener.h"
#include "processor/BandStage.h"

#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
constexpr double rate = 48000.0;
constexpr int hostBlock = 512, subBlock = 16;

void bellWithBlocks (TAVIAudioProcessor& p, bool blocksOn)
{
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    setBand (p, 0, "sdepth", blocksOn ? 50.0f : 0.0f);
    setBand (p, 0, "prot", blocksOn ? 75.0f : 0.0f);
    setBand (p, 0, "sat_on", blocksOn ? 1.0f : 0.0f);
    setBand (p, 0, "sat_model", 3.0f);
    setBand (p, 0, "sat_drive", 18.0f);
    setBand (p, 0, "sat_mix", 80.0f);
    set (p, "ph_mode", 1.0f);
    set (p, "wd_on", blocksOn ? 1.0f : 0.0f);
    set (p, "wd_width", 160.0f);
    set (p, "wd_fx", 1.0f);
    set (p, "wd_fxtype", 1.0f);
    set (p, "wd_mix", 50.0f);
}

Signal withSilenceBefore (const Signal& s, int lead)
{
    Signal out = silence ((int) s.size(), lead + (int) s[0].size());
    for (size_t c = 0; c < s.size(); ++c)
        std::copy (s[c].begin(), s[c].end(), out[c].begin() + lead);
    return out;
}
} // namespace

TEST (StereoBlocksStage, RenderMatchesTheEnginesRunAlone)
{
    auto withBlocks = makeProcessor (rate, hostBlock);
    auto plain = makeProcessor (rate, hostBlock);
    bellWithBlocks (*withBlocks, true);
    bellWithBlocks (*plain, false);

    // A silent lead lets every fade settle; the blocks then see the same signal.
    const int lead = 24 * hostBlock, length = 48 * hostBlock;
    auto input = noise (2, length, 3, 0.3f);
    for (int i = 0; i < length; ++i)
        input[1][(size_t) i] = 0.6f * input[1][(size_t) i] + 0.4f * input[0][(size_t) i];
    const auto full = withSilenceBefore (input, lead);
    const auto rendered = process (*withBlocks, full, hostBlock);
    const auto equalised = process (*plain, full, hostBlock);

    // The same engines, alone, on the equaliser's output: depth and rotation per sub-block,
    // saturation and widener per host block, in the audio road's order.
    const auto& stage = ProcessorTestHook::bandStage (*withBlocks);
    const DepthItem* items = stage.depthItems.data();
    ASSERT_TRUE (items[0].active);
    EXPECT_EQ (items[0].fade, 1.0f);
    const double f = std::exp (stage.freqGlides[0].current), q = stage.qGlides[0].current;
    const auto rotation = designPhaseRotator (75.0, f, q, rate);

    // The settings as the parameters hold them (snapped to their steps, scaled as floats).
    auto raw = [&] (const char* id) { return withBlocks->parameters.getRawParameterValue (id)->load(); };

    auto depth = std::make_unique<StereoDepthBank>();
    depth->prepare (rate, hostBlock);
    PhaseRotator rotator;
    rotator.prepare (rate);
    SaturationBand saturation;
    saturation.prepare (3, rate, 1, (float) f, (float) std::max (q, 0.025));
    SaturationBandParams sat;
    sat.model = 3;
    sat.driveDb = raw ("b1_sat_drive");
    sat.mix = raw ("b1_sat_mix") * 0.01f;
    Widener widener;
    widener.prepare (rate);
    widener.reset();
    WidenerParams wide;
    wide.width = raw ("wd_width") * 0.01f;
    wide.delayMs = raw ("wd_delay");
    wide.fxOn = true;
    wide.fxType = 1;
    wide.fxMix = 0.5f;

    auto reference = equalised;
    const int total = lead + length;
    for (int start = 0; start < total; start += hostBlock)
    {
        float* l = reference[0].data() + start;
        float* r = reference[1].data() + start;
        for (int j = 0; j < hostBlock; j += subBlock)
        {
            depth->process (l + j, r + j, subBlock, items);
            float* ch[2] { l + j, r + j };
            rotator.process (ch, 2, subBlock, rotation, true);
        }
        float* ch[2] { l, r };
        saturation.process (ch, 2, hostBlock, sat, sat, nullptr, nullptr);
        widener.process (l, r, hostBlock, wide, 1.0f);
    }

    double worst = 0.0, change = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = lead; i < total; ++i)
        {
            worst = std::max (worst, (double) std::abs (rendered[(size_t) c][(size_t) i] - reference[(size_t) c][(size_t) i]));
            change = std::max (change, (double) std::abs (rendered[(size_t) c][(size_t) i] - equalised[(size_t) c][(size_t) i]));
        }
    EXPECT_GT (change, 0.05) << "the four blocks audibly act";
    EXPECT_LT (worst, 2.0e-5);
}

TEST (StereoBlocksStage, OnlyBoostedStereoBandsReachTheDepthBank)
{
    struct Case { int type; float gain; int place; float depth; int channels; bool reaches; int shape; };
    for (auto c : { Case { 0, 6, 2, 50, 2, true, 0 }, Case { 1, 4, 2, 100, 2, true, 1 }, Case { 2, 3, 2, 20, 2, true, 2 },
                    Case { 0, -6, 2, 50, 2, false, 0 }, Case { 0, 6, 3, 50, 2, false, 0 }, Case { 0, 6, 4, 50, 2, false, 0 },
                    Case { 5, 6, 2, 50, 2, false, 0 }, Case { 3, 0, 2, 50, 2, false, 0 }, Case { 0, 6, 2, 50, 1, false, 0 },
                    Case { 0, 6, 2, 0, 2, false, 0 } })
    {
        auto p = makeProcessor (rate, hostBlock, c.channels);
        addBand (*p, 4, c.type, 2000.0f, c.gain, 1.0f, c.place);
        setBand (*p, 4, "sdepth", c.depth);
        process (*p, noise (c.channels, 4 * hostBlock), hostBlock);
        const auto& item = ProcessorTestHook::bandStage (*p).depthItems[4];
        EXPECT_EQ (item.active, c.reaches) << "type " << c.type << " gain " << c.gain << " place " << c.place
                                           << " channels " << c.channels;
        if (c.reaches)
        {
            EXPECT_EQ (item.shape, c.shape);
            EXPECT_NEAR (item.depth, c.depth * 0.01, 1e-6);
            EXPECT_NEAR (item.gainDb, c.gain, 1e-4);
            EXPECT_NEAR (item.q, 0.7071067811865476, 1e-6);
            EXPECT_TRUE (ProcessorTestHook::depthBank (*p).anySectionActive());
        }
        else
        {
            EXPECT_FALSE (ProcessorTestHook::depthBank (*p).anySectionActive());
        }
    }
}

TEST (StereoBlocksStage, GlobalWidenerStopsAfterItsFade)
{
    auto p = makeProcessor (rate, hostBlock);
    set (*p, "wd_on", 1.0f);
    set (*p, "wd_width", 250.0f);
    const auto in = noise (2, 8 * hostBlock, 5);
    process (*p, in, hostBlock);
    EXPECT_TRUE (ProcessorTestHook::road (*p).globalWidenerActive);
    EXPECT_EQ (ProcessorTestHook::widener (*p).fadeLevel(), 1.0);

    set (*p, "wd_on", 0.0f);
    process (*p, in, hostBlock);
    EXPECT_FALSE (ProcessorTestHook::road (*p).globalWidenerActive);
    EXPECT_EQ (ProcessorTestHook::widener (*p).tailLength(), 0);
    const auto out = process (*p, in, hostBlock);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8 * hostBlock; ++i)
            ASSERT_EQ (out[(size_t) c][(size_t) i], in[(size_t) c][(size_t) i]);
}

TEST (StereoBlocksStage, BandWidenersStopAfterTheirFadeAndStartAgain)
{
    // The same band with and without its widener: while the widener runs the outputs
    // differ, once it has faded out they are the same again, and switched back on it runs.
    auto p = makeProcessor (rate, hostBlock);
    auto plain = makeProcessor (rate, hostBlock);
    for (auto* q : { p.get(), plain.get() })
        addBand (*q, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (*p, 0, "width", 250.0f);
    set (*p, "wd_mode", 1.0f);
    set (*p, "wd_on", 1.0f);
    runTimerTick (*p);   // the timer takes the band wideners' lines for bands mode

    const auto in = noise (2, 4 * hostBlock, 9);
    auto differs = [&]
    {
        const auto a = process (*p, in, hostBlock), b = process (*plain, in, hostBlock);
        return a != b;
    };
    EXPECT_TRUE (differs());
    EXPECT_TRUE (ProcessorTestHook::widenerBands (*p)[0].active);

    set (*p, "wd_on", 0.0f);
    differs();   // the fade out
    EXPECT_FALSE (ProcessorTestHook::widenerBands (*p)[0].active);
    EXPECT_FALSE (differs());

    set (*p, "wd_on", 1.0f);
    EXPECT_TRUE (differs());
    EXPECT_TRUE (ProcessorTestHook::widenerBands (*p)[0].active);
}

TEST (StereoBlocksStage, BandRotationMovesToAnotherPlacementWithoutAStep)
{
    // A band turning the phase of a 1 kHz tone (opposite on the two channels) is moved to
    // another placement: the rotation fades out where it ran and in again on the new
    // channels. Switched at once, the channel it left stepped from the turned tone to the
    // plain one, and a channel it kept met the memories of the other channel's tone.
    struct Move
    {
        int from, to;
    };
    for (const Move move : { Move { BandPlace::stereo, BandPlace::right }, Move { BandPlace::stereo, BandPlace::left },
                             Move { BandPlace::left, BandPlace::right }, Move { BandPlace::right, BandPlace::mid } })
    {
        auto p = makeProcessor (rate, hostBlock);
        addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "prot", 90.0f);
        setBand (*p, 0, "place", (float) move.from);
        set (*p, "ph_mode", 1.0f);

        constexpr int lead = 16 * hostBlock, after = 16 * hostBlock;
        auto tone = sine (2, lead + after, 1000.0, rate, 0.5f);
        for (auto& v : tone[1])
            v = -v;
        auto slice = [&tone] (int from, int length)
        {
            Signal s = silence (2, length);
            for (int c = 0; c < 2; ++c)
                std::copy (tone[(size_t) c].begin() + from, tone[(size_t) c].begin() + from + length, s[(size_t) c].begin());
            return s;
        };
        const auto before = process (*p, slice (0, lead), hostBlock);
        setBand (*p, 0, "place", (float) move.to);
        const auto moved = process (*p, slice (lead, after), hostBlock);

        // The largest sample-to-sample step of a 0.5 tone at 1 kHz, with room for the
        // fades; a step from a tone turned by 90 degrees to the plain one is some 0.7.
        const float toneStep = 0.5f * (float) (juce::MathConstants<double>::twoPi * 1000.0 / rate);
        for (int c = 0; c < 2; ++c)
        {
            float previous = before[(size_t) c].back(), largest = 0.0f;
            for (float v : moved[(size_t) c])
            {
                largest = std::max (largest, std::abs (v - previous));
                previous = v;
            }
            EXPECT_LT (largest, 1.5f * toneStep) << "from " << move.from << " to " << move.to << ", channel " << c;
        }
    }
}

// A band saturation's output and drive glide over the same time whatever the host's block
// size: the level of a saturated tone steps +48 dB and passes halfway (in decibels) about
// 256 samples (5.3 ms at 48 kHz) after the change, in 1-sample blocks as in 512-sample ones.
// Glided over one block, 16-sample blocks took it in a third of a millisecond.
TEST (StereoBlocksStage, SaturationLevelGlidesOverTheSameTimeAtAnyBlockSize)
{
    constexpr double toneHz = 1000.0;
    constexpr int period = 48;   // samples of one cycle of the tone
    const int lead = 9600, after = 2400;
    for (const int blockSize : { 1, 16, 64, 512 })
    {
        auto p = makeProcessor (rate, blockSize);
        addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "sat_on", 1.0f);
        setBand (*p, 0, "sat_model", 2.0f);
        setBand (*p, 0, "sat_drive", -20.0f);
        setBand (*p, 0, "sat_out", -24.0f);
        p->prepareToPlay (rate, blockSize);

        const auto tone = sine (2, lead + after, toneHz, rate, 0.1f);
        auto part = [&tone] (int from, int length)
        {
            Signal s (2);
            for (int c = 0; c < 2; ++c)
                s[(size_t) c].assign (tone[(size_t) c].begin() + from, tone[(size_t) c].begin() + from + length);
            return s;
        };
        const auto before = process (*p, part (0, lead), blockSize);
        setBand (*p, 0, "sat_out", 24.0f);
        const auto changed = process (*p, part (lead, after), blockSize);

        // Each cycle's peak after the change, against the held levels on either side.
        const float low = peak (before[0], (size_t) (lead - 10 * period), (size_t) lead);
        const float high = peak (changed[0], (size_t) (after - 10 * period), (size_t) after);
        ASSERT_GT (high / low, 100.0f) << blockSize;   // the step is some 40 dB or more
        const float halfway = std::sqrt (low * high);
        int crossing = -1;
        for (int start = 0; start + period <= after && crossing < 0; start += period)
            if (peak (changed[0], (size_t) start, (size_t) (start + period)) > halfway)
                crossing = start;
        EXPECT_GE (crossing, 192) << "block " << blockSize;
        EXPECT_LE (crossing, 288) << "block " << blockSize;
    }
}

namespace
{
    /** Band 0: a 1 kHz bell whose saturation lifts it 24 dB (a plain gain at this drive),
        with the band's widener taking 18 dB off again in bands mode; the global widener's
        level is `globalDb`. */
    void hotBandUnderItsWidener (TAVIAudioProcessor& p, bool bandsMode, float globalDb)
    {
        addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f);
        setBand (p, 0, "sat_on", 1.0f);
        setBand (p, 0, "sat_drive", -20.0f);
        setBand (p, 0, "sat_out", 24.0f);
        setBand (p, 0, "wlevel", -18.0f);
        set (p, "wd_level", globalDb);
        set (p, "wd_mode", bandsMode ? 1.0f : 0.0f);
        set (p, "wd_on", 1.0f);
    }
}

// A block that switches the phase mode and the widener together: the bands and their
// saturations play their old settings through the switch's fade-out and take the new ones
// in its silence, and the widener must go with them, playing as if its change had come in
// that silence. Taken at once, the old hot saturation met the new widener: switched off
// (or its cut raised), the widener's own 20 ms fade let the saturation's lift through the
// fade-out, up to 1.8 times what the held change plays there.
TEST (StereoBlocksStage, WidenerTakesItsChangeInAPhaseSwitchsSilence)
{
    constexpr int block = 64;
    constexpr int blocksPerTick = 24;   // the timer's 30 Hz in audio time
    struct Case
    {
        const char* name;
        bool bandsMode;
        float globalDb;
        const char* id;   // what changes with the switch
        int band;         // -1: a global parameter
        float value;
    };
    for (const auto& c : { Case { "BandsWidenerOff", true, 0.0f, "wd_on", -1, 0.0f },
                           Case { "BandsToGlobalMode", true, 0.0f, "wd_mode", -1, 0.0f },
                           Case { "BandsCutRaised", true, 0.0f, "wlevel", 0, 0.0f },
                           Case { "GlobalCutRaised", false, -18.0f, "wd_level", -1, 0.0f },
                           Case { "GlobalWidenerOff", false, -18.0f, "wd_on", -1, 0.0f } })
    {
        auto changed = makeProcessor (rate, block);
        auto reference = makeProcessor (rate, block);
        auto applyChange = [&c] (TAVIAudioProcessor& p)
        {
            if (c.band < 0)
                set (p, c.id, c.value);
            else
                setBand (p, c.band, c.id, c.value);
        };
        for (auto* p : { changed.get(), reference.get() })
        {
            hotBandUnderItsWidener (*p, c.bandsMode, c.globalDb);
            ASSERT_GE (phasedrive::engage (*p, block), 0) << c.name;
        }

        const auto tone = sine (2, 200 * block, 1000.0, rate, 0.1f);
        int position = 0, blocksPlayed = 0;
        auto play = [&] (TAVIAudioProcessor& p)
        {
            if (blocksPlayed % blocksPerTick == 0)
                phasedrive::settleTimer (p);
            Signal x (2);
            for (int ch = 0; ch < 2; ++ch)
                x[(size_t) ch].assign (tone[(size_t) ch].begin() + position, tone[(size_t) ch].begin() + position + block);
            return process (p, x, block);
        };
        auto playBoth = [&] (float& changedPeak, float& referencePeak, float& difference)
        {
            const auto y = play (*changed), r = play (*reference);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    changedPeak = std::max (changedPeak, std::abs (y[(size_t) ch][(size_t) i]));
                    referencePeak = std::max (referencePeak, std::abs (r[(size_t) ch][(size_t) i]));
                    difference = std::max (difference, std::abs (y[(size_t) ch][(size_t) i] - r[(size_t) ch][(size_t) i]));
                }
            position += block;
            ++blocksPlayed;
        };

        // The widener settles (a band chain fills its lines and fades in), then plays.
        float leadPeak = 0.0f, oldPeak = 0.0f, unused = 0.0f, startDifference = 0.0f;
        for (int b = 0; b < 40; ++b)
            playBoth (leadPeak, unused, startDifference);
        for (int b = 0; b < 8; ++b)
            playBoth (oldPeak, unused, startDifference);
        ASSERT_EQ (startDifference, 0.0f) << c.name;
        ASSERT_GT (oldPeak, 0.02f) << c.name;

        // The switch, and the change with it (the reference takes its change once the
        // output has faded to silence).
        for (auto* p : { changed.get(), reference.get() })
            set (*p, "phase_mode", 1.0f);
        applyChange (*changed);
        bool referenceChanged = false;
        float fadePeak = 0.0f, fadeReferencePeak = 0.0f, fadeDifference = 0.0f;
        float laterPeak = 0.0f, laterReferencePeak = 0.0f, laterDifference = 0.0f;
        while (blocksPlayed < 200)
        {
            if (! referenceChanged)
                playBoth (fadePeak, fadeReferencePeak, fadeDifference);
            else
                playBoth (laterPeak, laterReferencePeak, laterDifference);
            const auto& road = ProcessorTestHook::road (*reference);
            if (! referenceChanged && (road.reconfigState != ReconfigState::fadingOut || road.reconfigLevel <= 0.0f))
            {
                applyChange (*reference);
                referenceChanged = true;
            }
        }
        EXPECT_TRUE (phasedrive::phaseModesSettled (*changed)) << c.name;
        ASSERT_GT (laterReferencePeak, 0.02f) << c.name;
        EXPECT_LE (fadeReferencePeak, oldPeak * 1.01f) << c.name;
        EXPECT_LT (fadeDifference, 1.0e-6f) << c.name << ": through the fade-out " << fadePeak << " against " << fadeReferencePeak
                                            << " (the old settings played " << oldPeak << ")";
        EXPECT_LT (laterDifference, 1.0e-6f)
            << c.name << ": after the silence " << laterPeak << " against " << laterReferencePeak;
    }
}

/*
 * Checks a newly built processor: its answers to a host, the state it starts with, the wiring of
 * its parameter cache, and the life of the graphics holder that processors share. The cache points
 * straight at the values owned by the parameter tree, so a change made on a parameter shows
 * through it, and a count per band tells that one of the band's values moved. The environment test
 * changes a variable of the whole process and puts it back at the end.
 */
#include "StubProcessor.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <map>

TEST (ProcessorConstruction, NameBusesAndFixedAnswers)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    EXPECT_EQ (p->getName(), juce::String ("TAVI"));

    ASSERT_EQ (p->getBusCount (true), 2);
    ASSERT_EQ (p->getBusCount (false), 1);
    EXPECT_EQ (p->getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p->getBus (true, 1)->getName(), juce::String ("Sidechain"));
    EXPECT_EQ (p->getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_TRUE (p->getBus (true, 0)->isEnabled());
    EXPECT_FALSE (p->getBus (true, 1)->isEnabled());
    EXPECT_EQ (p->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    EXPECT_EQ (p->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_EQ (p->getCurrentProgram(), 0);
    EXPECT_TRUE (p->getProgramName (0).isEmpty());
    EXPECT_EQ (p->parameters.state.getType().toString(), juce::String ("STATE"));
}

TEST (ProcessorConstruction, FreshStateCarriesModuleIdVersion)
{
    auto owned = std::make_unique<TAVIAudioProcessor>();
    auto& p = *owned;
    EXPECT_EQ ((int) p.parameters.state.getProperty ("modIdsV"), 2);
    for (const auto& band : p.modAutoBands)
        EXPECT_EQ (band.load(), -1);
    for (auto active : ProcessorTestHook::moduleActive (p))
        EXPECT_EQ (active, 1);
}

// Compares addresses, not values: a cached copy with the right number would still miss later
// changes. The ids count from 1, so index 0 is b1 and index 99 is b100.
TEST (ProcessorConstruction, CachedPointersPointAtTheirParameters)
{
    auto owned = std::make_unique<TAVIAudioProcessor>();
    auto& p = *owned;
    EXPECT_EQ (p.params.outGain, p.parameters.getRawParameterValue ("out_gain"));
    EXPECT_EQ (p.params.bands[0].freq, p.parameters.getRawParameterValue ("b1_freq"));
    EXPECT_EQ (p.params.bands[99].q, p.parameters.getRawParameterValue ("b100_q"));
    EXPECT_EQ (p.params.bands[99].freqParam, p.parameters.getParameter ("b100_freq"));
    EXPECT_EQ (p.params.bays[7].on, p.parameters.getRawParameterValue ("ins8_on"));
    // An unknown id gives null on both sides of the comparisons above, which would then pass;
    // these two checks rule that out for the ids they cover.
    ASSERT_NE (p.params.outGain, nullptr);
    ASSERT_NE (p.params.bands[0].freq, nullptr);
}

// The band stage reads a band's values again only once its count of changes moved: every
// value slot of the band must count, whichever way the value is set, and no other band.
TEST (ProcessorConstruction, EveryValueOfABandCountsItsChanges)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    constexpr int band = 6;
    std::map<const std::atomic<float>*, juce::RangedAudioParameter*> byValue;
    for (auto* param : p->parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            byValue[p->parameters.getRawParameterValue (ranged->paramID)] = ranged;

    // Reads the start of the band as an array of value slots, which holds only while the members
    // before freqParam are all of that one type. With 8-byte slots an offset of 576 gives 72. A
    // value added after freqParam would not be walked here.
    const auto* slots = reinterpret_cast<const ParameterCache::Value*> (&p->params.bands[band]);
    constexpr int slotCount = (int) (offsetof (ParameterCache::Band, freqParam) / sizeof (ParameterCache::Value));
    ASSERT_EQ (slotCount, 72);
    for (int k = 0; k < slotCount; ++k)
    {
        ASSERT_NE (slots[k], nullptr) << k;
        auto* param = byValue[slots[k]];
        ASSERT_NE (param, nullptr) << k;
        // Taken afresh on each pass, since the slots before this one have already moved the band's
        // count.
        const auto before = p->params.bandChanges[band].load();
        const auto neighbour = p->params.bandChanges[band + 1].load();
        // Jumps to the far end of the range, so the value is sure to change: 0.3 goes to 1, 0.5
        // goes to 0.
        const float next = param->getValue() < 0.5f ? 1.0f : 0.0f;
        if (k % 2 == 0)
            param->setValueNotifyingHost (next);
        else
        {
            param->setValue (next);   // as a VST3 host's automation arrives
            param->sendValueChangedMessageToListeners (next);
        }
        EXPECT_NE (p->params.bandChanges[band].load(), before) << param->paramID;
        EXPECT_EQ (p->params.bandChanges[band + 1].load(), neighbour) << param->paramID;
    }

    const auto counts = p->params.bandChanges[band].load();
    p->parameters.getParameter ("out_gain")->setValueNotifyingHost (0.9f);
    EXPECT_EQ (p->params.bandChanges[band].load(), counts);
}

TEST (ProcessorConstruction, MissingIdLeavesPointerNull)
{
    juce::AudioProcessorValueTreeState::ParameterLayout tiny;
    tiny.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "out_gain", 1 }, "Output",
                                                           juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f), 0.0f));
    // Declared before the tree, which keeps a reference to it and so must be destroyed first.
    StubProcessor dummy;
    juce::AudioProcessorValueTreeState tree (dummy, nullptr, "STATE", std::move (tiny));

    ParameterCache cache;
    bool attachedBeforeGlobals = false;
    // The flag starts false, so a true at the end shows that fill ran the callback.
    cache.fill (tree, [&] { attachedBeforeGlobals = cache.globals.bypass == nullptr && cache.bands[99].qParam == nullptr; });
    EXPECT_NE (cache.outGain, nullptr);
    EXPECT_EQ (cache.inGain, nullptr);
    EXPECT_EQ (cache.bands[0].freq, nullptr);
    EXPECT_EQ (cache.globals.rackZero, nullptr);
    EXPECT_TRUE (attachedBeforeGlobals);
}

TEST (ProcessorConstruction, BusLayouts)
{
    auto owned = std::make_unique<TAVIAudioProcessor>();
    auto& p = *owned;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    // Input and output must match and be mono or stereo; the sidechain may be off, mono or stereo,
    // whatever the main width. With hasSide false the layout has a single input bus, and side
    // appears only in the failure text.
    struct Case { juce::AudioChannelSet in, side, out; bool hasSide, accepted; };
    const Case cases[] {
        { stereo, none,   stereo, true,  true },
        { mono,   none,   mono,   true,  true },
        { stereo, stereo, stereo, true,  true },
        { stereo, mono,   stereo, true,  true },
        { mono,   stereo, mono,   true,  true },
        { stereo, quad,   stereo, true,  false },
        { mono,   none,   stereo, true,  false },
        { quad,   none,   quad,   true,  false },
        { stereo, none,   stereo, false, true },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        if (c.hasSide)
            layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
    }
}

TEST (GraphicsWarmup, ProcessorsShareOneHolder)
{
    auto first = std::make_unique<TAVIAudioProcessor>();
    auto second = std::make_unique<TAVIAudioProcessor>();
    EXPECT_EQ (ProcessorTestHook::gfxWarmup (*first).get(), ProcessorTestHook::gfxWarmup (*second).get());

    // Weak, because a strong reference held by the test would itself keep the holder alive. The
    // last check also needs no other processor to be alive in the process.
    std::weak_ptr<TaviGfxWarmup> watch = ProcessorTestHook::gfxWarmup (*first);
    first.reset();
    EXPECT_FALSE (watch.expired());   // the second processor keeps it alive
    second.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (GraphicsWarmup, EnvironmentSwitch)
{
    // The test runner sets TAVI_NO_GFX_WARMUP; check both ways explicitly.
    const char* saved = std::getenv ("TAVI_NO_GFX_WARMUP");
    // Copied, because setenv may overwrite the text that getenv points to. Afterwards saved only
    // tells whether the variable existed.
    const std::string restore = saved != nullptr ? saved : "";

    setenv ("TAVI_NO_GFX_WARMUP", "1", 1);
    {
        TaviGfxWarmup holder;
        EXPECT_FALSE (holder.startedThread());
        EXPECT_FALSE (holder.thread.joinable());
    }

    setenv ("TAVI_NO_GFX_WARMUP", "", 1);
    {
        TaviGfxWarmup holder;
        EXPECT_TRUE (holder.startedThread());
        // Waits for the thread to end, so that the image is complete before it is read.
        holder.thread.join();
        EXPECT_TRUE (holder.image.isValid());
        EXPECT_EQ (holder.image.getWidth(), 4);
    }

    // The checks above are all EXPECT, which carry on after a failure, so this restore is reached
    // even then.
    if (saved != nullptr)
        setenv ("TAVI_NO_GFX_WARMUP", restore.c_str(), 1);
    else
        unsetenv ("TAVI_NO_GFX_WARMUP");
}

#include "platform/Edition.h"
#include "processor/StateAdoption.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <memory>

// Tests build the processor of every edition from one build: the override changes what
// getEdition answers, and with it the parameter layout, only for its lifetime.
TEST (EditionOverride, ChangesTheEditionForItsLifetime)
{
    const int built = getEdition();
    {
        ScopedEditionOverride two (2);
        EXPECT_EQ (getEdition(), 2);
        {
            ScopedEditionOverride zero (0);
            EXPECT_EQ (getEdition(), 0);
        }
        EXPECT_EQ (getEdition(), 2);
    }
    EXPECT_EQ (getEdition(), built);

    TempAppData appData;
    for (int edition : { 0, 1, 2 })
    {
        ScopedEditionOverride scope (edition);
        auto p = std::make_unique<TAVIAudioProcessor>();
        // The 3D depth of a band exists only in the equaliser product.
        EXPECT_EQ (p->parameters.getParameter ("b1_sdepth") != nullptr, edition == 1) << edition;
    }
}

// While a loaded state replaces the tree, parameter listeners see the busy flag; an
// ordinary edit does not.
TEST (StateAdoption, BusyFlagIsSetOnlyWhileALoadedStateIsAdopted)
{
    TempAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();

    struct Watch : juce::AudioProcessorParameter::Listener
    {
        explicit Watch (std::atomic<bool>& f) : flag (f) {}
        void parameterValueChanged (int, float) override { ++changes; busySeen += flag.load() ? 1 : 0; }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<bool>& flag;
        int changes = 0, busySeen = 0;
    } watch (p->treeAdoptingState);

    auto* gain = p->parameters.getParameter ("b1_gain");
    ASSERT_NE (gain, nullptr);
    juce::MemoryBlock chunk;
    gain->setValueNotifyingHost (0.8f);
    p->getStateInformation (chunk);
    gain->setValueNotifyingHost (0.2f);

    gain->addListener (&watch);
    gain->setValueNotifyingHost (0.3f);
    EXPECT_EQ (watch.busySeen, 0);

    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    gain->removeListener (&watch);
    EXPECT_GT (watch.changes, 1);
    EXPECT_EQ (watch.busySeen, watch.changes - 1);   // every change of the load saw the flag
    EXPECT_FALSE (p->treeAdoptingState.load());
    EXPECT_NEAR (gain->getValue(), 0.8f, 1e-6f);
}

TEST (StateAdoption, ScopedFlagRestoresWhatItFound)
{
    std::atomic<bool> busy { false };
    {
        ScopedStateAdoption outer (busy);
        EXPECT_TRUE (busy.load());
        {
            ScopedStateAdoption inner (busy);
            EXPECT_TRUE (busy.load());
        }
        EXPECT_TRUE (busy.load());   // still inside the outer adoption
    }
    EXPECT_FALSE (busy.load());
}

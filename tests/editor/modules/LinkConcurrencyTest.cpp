// A host loads songs on a thread of its own while the cable overlay paints and answers the
// mouse on the message thread. Under ThreadSanitizer (scripts/test.sh) this runs clean, and
// every list the overlay reads is one of the two songs' lists, whole.

#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/LinkModel.h"
#include "editor/modules/LinkTargets.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using links::Link;

namespace
{
    // Makes a saved song by linking in a throwaway processor and asking it for its state. Each
    // link goes in through LinkModel, so one it refuses fails the test here instead of showing up
    // later as a torn list.
    juce::MemoryBlock songWith (std::initializer_list<Link> list)
    {
        auto owned = std::make_unique<TAVIAudioProcessor>();   // too big for the stack
        auto& p = *owned;
        for (int b = 0; b < 8; ++b)
            p.parameters.getParameter (bandParamId (b, "used"))->setValueNotifyingHost (1.0f);
        for (auto l : list)
            EXPECT_TRUE (links::LinkModel (p.linkSet).validateLink (l, nullptr));
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        return chunk;
    }

    // Compares the amounts as well as the ends, in list order and without tolerance: a list read
    // during a load has to match one song entry by entry.
    bool sameEnds (const std::vector<Link>& a, const std::vector<Link>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (! links::isSameLink (a[i], b[i]) || a[i].amt != b[i].amt)
                return false;
        return true;
    }
}

TEST (LinkConcurrency, TheOverlayReadsWhileAHostThreadLoadsSongs)
{
    TempAppData appData;
    // The songs hold 3 and 5 links and share no whole entry (0 goes to 28 in one and to 29 in the
    // other), so a mixture of the two matches neither.
    const std::vector<Link> first { { 0, 1, 28, 1, 0.5f }, { 8, -1, 6, -1, -0.25f }, { 2, -1, 33, -1, 1.0f } };
    const std::vector<Link> second { { 0, 1, 29, 1, 0.75f }, { 8, -1, 31, -1, 0.1f }, { 2, -1, 20, -1, -1.0f },
                                     { 4, 1, 36, 1, 0.5f }, { 10, 1, 7, -1, 0.3f } };
    const auto songA = songWith ({ first[0], first[1], first[2] });
    const auto songB = songWith ({ second[0], second[1], second[2], second[3], second[4] });

    auto owned = std::make_unique<TAVIAudioProcessor>();
    auto& processor = *owned;
    juce::TextButton phase;
    ModuleCardControls controls;
    DevicePanel strip;
    strip.catalogue = controls.buildCatalogue (phase);
    strip.defaultOrder = ModuleCardControls::defaultOrder();
    strip.visibleWidth = 3000;
    strip.setBounds (0, 0, 3000, 158);
    strip.attachRow();
    strip.restoreLayout ("0,13,8,9,11,12,15,1,14|2,3,4,5,6,7,10");
    strip.placeCardsAtSlots();
    LinkLayer layer (processor, strip);
    strip.addAndMakeVisible (layer);
    layer.setBounds (0, 0, 3000, 158);
    layer.selectedBand = [] { return 1; };
    layer.knobForTarget = [&controls] (int kind) { return linkTargetControl (controls, kind); };
    // Song A is in before the thread starts; an empty list would count as torn on the first read.
    processor.setStateInformation (songA.getData(), (int) songA.getSize());

    std::atomic<bool> stop { false };
    std::atomic<int> loads { 0 };
    std::thread host ([&] {
        // Starts with song B because A is already loaded, so each load really swaps the list.
        for (int i = 0; ! stop.load() && i < 400; ++i)
        {
            const auto& song = (i % 2) == 0 ? songB : songA;
            processor.setStateInformation (song.getData(), (int) song.getSize());
            loads.fetch_add (1);
        }
    });

    juce::Image image (juce::Image::ARGB, 3000, 158, true);
    int reads = 0, torn = 0;
    // Ends after 40 loads, or after 20000 reads if the loads come slowly.
    while (loads.load() < 40 && reads < 20000)
    {
        const auto list = processor.linkSet.copyLinkList();
        torn += sameEnds (list, first) || sameEnds (list, second) ? 0 : 1;
        juce::Graphics g (image);
        layer.paint (g);
        layer.mouseMove (editortest::mouseEvent (layer, { 180.0f, 19.0f }));
        ++reads;
    }
    // The thread uses this function's locals by reference and must be joined before they go;
    // destroying a joinable std::thread ends the program.
    stop.store (true);
    host.join();

    EXPECT_EQ (torn, 0);
    EXPECT_GT (reads, 0);
    // Empties the row while the controls still live. The locals then go in reverse order: layer,
    // strip, controls.
    strip.row.removeAllChildren();
}

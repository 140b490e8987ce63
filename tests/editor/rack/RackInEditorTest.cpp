/*
 * Opens the desktop editor in two editions on a three-bay rack, steps its frames by hand and
 * checks that the rack shows, ticks and opens a unit from EDIT. Two bays get a module and the
 * third stays empty.
 */
#include "editor/support/EditorFixture.h"

#include "processor/RackServices.h"

#include <gtest/gtest.h>

namespace
{
    void fill (TAVIAudioProcessor& p)
    {
        p.bayOperations.insertModuleWithDefaults (0, ModuleKind::rms160Compressor);
        p.bayOperations.insertModuleWithDefaults (1, ModuleKind::fc670);
        setRackBays (p, 3);
    }
}

TEST (RackInEditor, BothRackEditionsRunTheRackOnTheDesktop)
{
    for (int edition : { 2, 0 })
    {
        editortest::EditorFixture f (edition, true, fill);
        auto& e = *f.editor;
        auto& rack = e.screens.rackScreen;
        if (edition == 0)
            e.screens.showScreen (-2);   // the rack
        f.tickFrames (5, 16.7);
        // Five, one and thirty ticks make 36, so a count above 30 leaves a margin of five; the
        // single 1200 ms step carries the editor more than a second forward at once.
        f.tickFrames (1, 1200.0);
        f.tickFrames (30, 16.7);
        ASSERT_TRUE (rack.isShowing()) << edition;
        EXPECT_GT (rack.frameTicks, 30) << edition;
        EXPECT_NE (rack.bayModule (0), nullptr) << edition;
        EXPECT_NE (rack.bayModule (1), nullptr) << edition;
        EXPECT_EQ (rack.laidOutBays, 3) << edition;
        if (edition == 2)
            EXPECT_NEAR (e.getWidth(), rack.preferredSize().x, 1);   // whole pixels at the desktop scale

        // EDIT on a faceplate opens the unit of its bay.
        int opened = -1;
        // The editor's own handler is kept while a recorder takes its place, then put back and
        // called for real, which must hide the rack.
        auto previous = rack.onOpenFullScreen;
        rack.onOpenFullScreen = [&opened] (int bay) { opened = bay; };
        auto* m = rack.bayModule (1);
        editortest::click (*m, m->editArea().getCentre().toFloat());
        EXPECT_EQ (opened, 1) << edition;
        editortest::saveScreenshot (editortest::render (e), "rack-in-editor-ed" + juce::String (edition) + ".png");
        rack.onOpenFullScreen = previous;
        rack.onOpenFullScreen (1);
        EXPECT_FALSE (rack.isVisible()) << edition;
    }
}

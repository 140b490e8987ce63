// Every kind's unit screen keeps its lines clear of its titles: no grid line, trace band
// or bar of the meter history, the response, the transfer plot, the test tone or the band
// graph crosses a title or read-out (the 0 dB line used to run through the meter panel's
// title); and the screen at rest repaints nothing, its picture a whole repaint's.

#include "editor/support/EditorHarness.h"
#include "editor/units/InstanceScreen.h"
#include "parameters/ParameterLayout.h"
#include "processor/RackServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct Rig
    {
        // The unit screen as the rack product shows it: the editor's 980 x 490 less the
        // 76 px strip on the right.
        Rig() { screen.setBounds (0, 0, 904, 490); }

        void show (int kind)
        {
            processor->bayOperations.clearBay (0);
            ASSERT_EQ (processor->bayOperations.insertModuleWithDefaults (0, kind), 0) << kind;
            screen.showSlot (0);
        }

        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        InstanceScreen screen { *processor };
    };

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (UnitScreenRoom, NoLineOfAnyKindsUnitScreenCrossesItsTitles)
{
    Rig rig;
    int screens = 0;
    for (int kind = 1; kind <= lastModuleKind; ++kind)
    {
        rig.show (kind);
        if (rig.screen.family == 0)
            continue;
        ++screens;
        for (int i = 0; i < 3; ++i)
            rig.screen.frameTick();
        const auto f = rig.screen.furniture();
        EXPECT_FALSE (f.titles.empty()) << kind;
        for (const auto& [title, area] : f.titles)
            for (const auto& line : f.lines)
                EXPECT_FALSE (area.intersects (line)) << "kind " << kind << ": \"" << title << "\" at " << area.toString()
                                                      << " crossed by a line at " << line.toString();
        if (kind == ModuleKind::rms160Compressor || kind == ModuleKind::saturation || kind == ModuleKind::multiband)
            editortest::saveScreenshot (editortest::render (rig.screen), "unit-room-kind" + juce::String (kind) + ".png");
    }
    EXPECT_GT (screens, 3);
}

TEST (UnitScreenRoom, AtRestTheScreenAsksForNoRepaintAndShowsAWholeRepaintsPicture)
{
    Rig rig;
    for (int kind : { (int) ModuleKind::rms160Compressor, (int) ModuleKind::saturation, (int) ModuleKind::multiband })
    {
        rig.show (kind);
        for (int i = 0; i < 400; ++i)
            rig.screen.frameTick();
        ASSERT_TRUE (rig.screen.isStill()) << kind;
        const int repaints = rig.screen.frameRepaints;
        const auto before = editortest::render (rig.screen);
        for (int i = 0; i < 50; ++i)
            rig.screen.frameTick();
        EXPECT_EQ (rig.screen.frameRepaints, repaints) << kind;
        const auto after = editortest::render (rig.screen);
        EXPECT_TRUE (samePixels (before, after)) << kind;

        // A knob's parameter moved by the host repaints the curve at the next frame.
        auto* p = rig.processor->parameters.getParameter (bayParamId (0, kind == ModuleKind::saturation ? "s_drive"
                                                                        : kind == ModuleKind::multiband ? "m_x1" : "c_thr"));
        ASSERT_NE (p, nullptr) << kind;
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.2f : 0.8f);
        rig.screen.frameTick();
        EXPECT_FALSE (rig.screen.isStill()) << kind;
        EXPECT_EQ (rig.screen.frameRepaints, repaints + 1) << kind;
    }
}

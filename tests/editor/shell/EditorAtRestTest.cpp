// The editor at rest spends nothing it need not: with no audio arriving the analyser
// leaves out its steps and the display asks for no frames, and the first new audio
// brings both back; a pointer elsewhere leaves the tooltips asleep.

#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    void feed (TAVIAudioProcessor& p, double& phase)
    {
        for (auto& ring : p.analysis.postRings)
        {
            double ph = phase;
            for (int i = 0; i < 800; ++i)
            {
                ring.samples[(size_t) ring.writeIndex] = (float) (0.3 * std::sin (ph));
                ring.writeIndex = (ring.writeIndex + 1) & AnalysisRing::mask;
                ph += 0.0917;
            }
            ring.written.fetch_add (800);
        }
        phase += 800 * 0.0917;
    }
}

TEST (EditorAtRest, TheAnalyserSleepsWithoutAudioAndWakesWithIt)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    e.coverDone = true;
    e.eqDisplay.setAnalyzerOn (true);
    f.tickFrames (120, 16.7);   // two seconds without audio: everything settles

    const auto& frame = e.eqDisplay.frame();
    const auto skippedBefore = frame.analyserStepsSkipped;
    f.tickFrames (60, 16.7);
    EXPECT_GE (frame.analyserStepsSkipped - skippedBefore, 55);   // (nearly) every step left out
    EXPECT_GT (frame.framesSinceRepaint, 6);                      // and no frame asked for

    // Music arrives: the next steps run and the display repaints.
    double phase = 0.0;
    const auto skippedAtRest = frame.analyserStepsSkipped;
    bool repainted = false;
    for (int i = 0; i < 10; ++i)
    {
        feed (*f.processor, phase);
        f.tickFrames (1, 16.7);
        repainted = repainted || frame.framesSinceRepaint == 0;
    }
    EXPECT_EQ (frame.analyserStepsSkipped, skippedAtRest);
    EXPECT_TRUE (repainted);
    EXPECT_FALSE (e.eqDisplay.analyser().laneSilent[0]);
}

TEST (EditorAtRest, TheTooltipsSleepWhileThePointerIsElsewhere)
{
    EditorFixture f (1);
    f.tickFrames (30, 16.7);
    EXPECT_FALSE (f.editor->tooltips.watching());
}

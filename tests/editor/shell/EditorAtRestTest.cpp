// The editor at rest spends nothing it need not: with no audio arriving the analyser
// leaves out its steps and the display asks for no frames, and the first new audio
// brings both back; a pointer elsewhere leaves the tooltips asleep; once nothing moves
// the frame loop works only for the strip's drift steps, its slow timer slows, and every
// kind of change wakes both at once.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/modules/KeptLayer.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/ImageCompare.h"
#include "parameters/ParameterLayout.h"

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
    // The frame loop is kept awake (as by a pointer moving elsewhere), so that what is
    // measured is the analyser's own sleep.
    auto awakeFrames = [&] (int n) {
        for (int i = 0; i < n; ++i)
        {
            e.rest.wake();
            f.tickFrames (1, 16.7);
        }
    };
    awakeFrames (120);   // two seconds without audio: everything settles

    const auto& frame = e.eqDisplay.frame();
    const auto skippedBefore = frame.analyserStepsSkipped;
    awakeFrames (60);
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

namespace
{
    /** Frames at 100 calls a second (as a display without a refresh rate calls them) until
        the loop rests: false when it never does within ten seconds. */
    bool tickUntilResting (EditorFixture& f)
    {
        for (int i = 0; i < 1000 && ! f.editor->rest.resting(); ++i)
            f.tickFrames (1, 10.0);
        return f.editor->rest.resting();
    }

    void pointerTo (juce::Component& editor, juce::Point<float> at)
    {
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    }

    /** The editor past its opening cover and tour, with the pointer beside the window. */
    void pastOpeningPointerAway (TAVIAudioProcessorEditor& e)
    {
        e.coverDone = true;
        e.guideStarted = true;
        pointerTo (e, { -40.0f, -40.0f });
    }

    /** The drawing clock held at one time while it lives, so that pictures compare. */
    struct HeldDrawingClock
    {
        HeldDrawingClock()
        {
            setDrawingClock ([] { return 12.5; });
        }
        ~HeldDrawingClock() { setDrawingClock ({}); }
    };
}

TEST (EditorAtRest, TheFrameLoopRestsOnTheDriftStepsAndItsTimerSlows)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    e.coverDone = true;
    e.guideStarted = true;               // no tour starts by itself
    pointerTo (e, { -40.0f, -40.0f });   // the pointer rests beside the window
    ASSERT_TRUE (e.moduleStrip.devicePanel.isShowing());

    // Awake, the loop works every second call (about 50 a second) and the timer runs at 30.
    f.tickFrames (20, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_EQ (e.getTimerInterval(), 33);
    EXPECT_GE (f.tickFrames (100, 10.0), 45);

    EXPECT_FALSE (f.processor->timersResting());
    EXPECT_TRUE (f.processor->parameterTreeTimerRuns());

    ASSERT_TRUE (tickUntilResting (f));
    EXPECT_EQ (e.getTimerInterval(), TAVIAudioProcessorEditor::restTimerMs);
    auto& strip = e.moduleStrip.devicePanel;
    EXPECT_TRUE (strip.restingDrift());
    // The processor's timer slows and the parameter tree's copying timer stops.
    EXPECT_TRUE (f.processor->timersResting());
    EXPECT_EQ (f.processor->timerIntervalMs(), TAVIAudioProcessor::restingTimerMs);
    EXPECT_FALSE (f.processor->parameterTreeTimerRuns());
    // A second at rest: one worked frame per shown step of the strip's drift (every fourth
    // step of 1/15 s, so 3.75 a second), each shown step drawn, and the display asks for
    // nothing.
    std::vector<std::int64_t> drawn;
    int worked = 0;
    for (int i = 0; i < 100; ++i)
    {
        worked += f.tickFrames (1, 10.0);
        if (drawn.empty() || drawn.back() != e.stripStepDrawn())
            drawn.push_back (e.stripStepDrawn());
    }
    EXPECT_GE (worked, 3);
    EXPECT_LE (worked, 4);
    ASSERT_GE (drawn.size(), 3u);
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ (drawn[i] - drawn[i - 1], DevicePanel::restStride);
    EXPECT_GT (e.eqDisplay.frame().framesSinceRepaint, 6);
    EXPECT_TRUE (e.rest.resting());

    // The pointer coming in wakes the strip to every step at the next worked call.
    pointerTo (e, { 300.0f, 200.0f });
    f.tickFrames (2, 10.0);
    EXPECT_FALSE (strip.restingDrift());
    EXPECT_EQ (e.stripStepDrawn(), DevicePanel::driftStepAt (f.clock.ms));
    const auto wokenAt = e.stripStepDrawn();
    f.tickFrames (14, 10.0);   // 140 ms: two steps on, each drawn
    EXPECT_EQ (e.stripStepDrawn(), DevicePanel::driftStepAt (f.clock.ms));
    EXPECT_GE (e.stripStepDrawn() - wokenAt, 2);
}

TEST (EditorAtRest, EachKindOfChangeWakesTheFrameLoop)
{
    // What the listeners report wakes the loop at its next worked call (the pacing works
    // every second call); a popup, which none reports, at the next shown drift step (at
    // most four steps of 1/15 s away).
    struct Change { const char* what; int calls; std::function<void (EditorFixture&)> make; };
    const Change changes[] = {
        { "a parameter change (the host's automation)", 2, [] (EditorFixture& f) { f.setParameter (bandParamId (0, "gain"), 6.0f); } },
        { "sound arriving", 2, [] (EditorFixture& f) { f.processor->analysis.peakLeft.store (0.25f); } },
        { "the pointer moving over the editor", 2, [] (EditorFixture& f) { pointerTo (*f.editor, { 300.0f, 200.0f }); } },
        { "a popup opening", 28, [] (EditorFixture& f) { f.editor->settingsMenu.menuPanel.enterModalState (false); } },
        { "a key going down on the editor", 2, [] (EditorFixture& f) { f.editor->keyStateChanged (true); } },
        { "the pointer moving over a card on the strip", 2, [] (EditorFixture& f) { pointerTo (*f.editor, { 420.0f, 560.0f }); } },
    };
    for (const auto& change : changes)
    {
        EditorFixture f (1, true);
        auto& e = *f.editor;
        pastOpeningPointerAway (e);
        ASSERT_TRUE (tickUntilResting (f)) << change.what;
        const int wakes = e.rest.wakes;

        change.make (f);
        f.tickFrames (change.calls, 10.0);
        EXPECT_FALSE (e.rest.resting()) << change.what;
        EXPECT_EQ (e.rest.wakes, wakes + 1) << change.what;
        EXPECT_EQ (e.getTimerInterval(), 33) << change.what;
        EXPECT_FALSE (e.moduleStrip.devicePanel.restingDrift()) << change.what;
        EXPECT_FALSE (f.processor->timersResting()) << change.what;
        EXPECT_EQ (f.processor->timerIntervalMs(), 33) << change.what;
        EXPECT_TRUE (f.processor->parameterTreeTimerRuns()) << change.what;
        EXPECT_GE (f.tickFrames (50, 10.0), 22) << change.what;

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        f.processor->analysis.peakLeft.store (0.0f);
    }
}

TEST (EditorAtRest, ClosingTheEditorAtRestGivesTheProcessorItsTimersBack)
{
    // The processor goes on without an editor (a host closes the window): its timers must
    // not stay slowed.
    EditorFixture f (1, true);
    f.editor->coverDone = true;
    f.editor->guideStarted = true;
    pointerTo (*f.editor, { -40.0f, -40.0f });
    ASSERT_TRUE (tickUntilResting (f));
    ASSERT_TRUE (f.processor->timersResting());

    f.editor.reset();
    EXPECT_FALSE (f.processor->timersResting());
    EXPECT_TRUE (f.processor->parameterTreeTimerRuns());
}

TEST (EditorAtRest, TheScreensWithClocksOfTheirOwnNeverRest)
{
    // The home page moves on its own: the frame loop keeps its full rate under it, however
    // long nothing else moves. (The rack and the unit screens rest once nothing they show
    // moves: tests/editor/rack/RackRestTest.cpp.)
    struct Screen { const char* what; int edition, index; };
    for (const auto& screen : { Screen { "the home page", 0, -3 } })
    {
        EditorFixture f (screen.edition, true);
        auto& e = *f.editor;
        pastOpeningPointerAway (e);
        e.showScreen (screen.index);
        EXPECT_FALSE (tickUntilResting (f)) << screen.what;
        EXPECT_GE (f.tickFrames (100, 10.0), 45) << screen.what;
    }
}

TEST (EditorAtRest, NothingAsksTheWindowSystemForThePointerAtRest)
{
    // JUCE asks the window system where the pointer is ten times a second for as long as
    // anything listens to the whole desktop (its text fields do, all the time): at rest that
    // poll stops, the next pointer event starts it again and wakes the loop, and the next
    // rest stops it once more.
    EditorFixture f (1, true);
    auto& e = *f.editor;
    pastOpeningPointerAway (e);
    f.tickFrames (20, 10.0);
    EXPECT_TRUE (FrameRest::desktopPointerPollRuns());   // awake, JUCE's poll runs as it would
    ASSERT_TRUE (tickUntilResting (f));
    EXPECT_FALSE (FrameRest::desktopPointerPollRuns());

    pointerTo (e, { 300.0f, 200.0f });
    EXPECT_TRUE (FrameRest::desktopPointerPollRuns());
    f.tickFrames (2, 10.0);
    EXPECT_FALSE (e.rest.resting());

    pointerTo (e, { -40.0f, -40.0f });
    ASSERT_TRUE (tickUntilResting (f));
    EXPECT_FALSE (FrameRest::desktopPointerPollRuns());
    // A pointer event on another window starts the poll without waking the editor; the
    // next resting frame stops it again.
    juce::Component other;
    other.setBounds (1200, 100, 200, 100);
    other.addToDesktop (0);
    other.setVisible (true);
    pointerTo (other, { 50.0f, 50.0f });
    ASSERT_TRUE (FrameRest::desktopPointerPollRuns());
    f.tickFrames (30, 10.0);
    EXPECT_TRUE (e.rest.resting());
    EXPECT_FALSE (FrameRest::desktopPointerPollRuns());
}

TEST (EditorAtRest, TheTooltipsSleepWhileThePointerIsElsewhere)
{
    EditorFixture f (1);
    f.tickFrames (30, 16.7);
    EXPECT_FALSE (f.editor->tooltips.watching());
}

TEST (EditorAtRest, TheLogoMovesEvery33msAndAtRestTheSheenStepsOnceASecond)
{
    // Awake, the logo is repainted in the display's repaint frames at least 33 ms apart and
    // no later than the next frame after that; the pass over the boxes' and buttons' sheen
    // runs at least 66 ms apart, only in the logo's frames. At rest the equaliser's logo
    // still moves in every resting frame and its sheen steps once a second; the rack
    // product's logo and sheen stand still with its badge.
    struct Case
    {
        const char* what;
        int edition;
        bool movesAtRest;
    };
    for (const auto& c : { Case { "the equaliser screen", 1, true }, Case { "the rack product", 2, false } })
    {
        SCOPED_TRACE (c.what);
        EditorFixture f (c.edition, true);
        auto& e = *f.editor;
        pastOpeningPointerAway (e);
        f.tickFrames (20, 10.0);

        std::vector<double> logoAt, sheenAt;
        double lastWorkedMs = 0.0;
        for (int i = 0; i < 200; ++i)
        {
            e.rest.wake();
            const int logo = e.logoFrames(), sheen = e.sheenPasses();
            if (f.tickFrames (1, 10.0) > 0)
            {
                if (e.logoFrames() > logo)
                    logoAt.push_back (f.clock.ms);
                if (e.sheenPasses() > sheen)
                {
                    sheenAt.push_back (f.clock.ms);
                    EXPECT_GT (e.logoFrames(), logo) << "a sheen pass outside the logo's frames";
                }
                lastWorkedMs = f.clock.ms;
            }
        }
        ASSERT_GE (logoAt.size(), 40u);
        ASSERT_GE (sheenAt.size(), 20u);
        for (size_t i = 1; i < logoAt.size(); ++i)
        {
            EXPECT_GE (logoAt[i] - logoAt[i - 1], 33.0);
            EXPECT_LE (logoAt[i] - logoAt[i - 1], 45.0);   // the frames are 20 ms apart
        }
        for (size_t i = 1; i < sheenAt.size(); ++i)
            EXPECT_GE (sheenAt[i] - sheenAt[i - 1], 66.0);
        EXPECT_GT (lastWorkedMs, 0.0);

        ASSERT_TRUE (tickUntilResting (f));
        const int logo = e.logoFrames();
        int worked = 0;
        std::vector<double> restingSheenAt;
        for (int i = 0; i < 400; ++i)
        {
            const int sheen = e.sheenPasses();
            worked += f.tickFrames (1, 10.0);
            if (e.sheenPasses() > sheen)
                restingSheenAt.push_back (f.clock.ms);
        }
        ASSERT_TRUE (e.rest.resting());
        EXPECT_GE (worked, c.movesAtRest ? 10 : 1);
        EXPECT_EQ (e.logoFrames() - logo, c.movesAtRest ? worked : 0);
        // At rest the sheen steps once a second, no sooner and no later than the resting
        // frame after that: three or four steps in 4 s.
        if (c.movesAtRest)
        {
            EXPECT_GE (restingSheenAt.size(), 3u);
            EXPECT_LE (restingSheenAt.size(), 4u);
            for (size_t i = 1; i < restingSheenAt.size(); ++i)
            {
                EXPECT_GE (restingSheenAt[i] - restingSheenAt[i - 1], TAVIAudioProcessorEditor::restingSheenStepMs);
                EXPECT_LE (restingSheenAt[i] - restingSheenAt[i - 1], TAVIAudioProcessorEditor::restingSheenStepMs + 300.0);
            }
        }
        else
            EXPECT_TRUE (restingSheenAt.empty());
    }
}

TEST (EditorAtRest, AtRestTheLogoPaintsOverAPictureOfWhatLiesUnderIt)
{
    // At rest the logo holds a picture of what lies under it and paints alone; the window
    // must look exactly as when everything under it paints again, also after the logo
    // moved or the display painted at rest. A wake lets the picture go.
    HeldDrawingClock heldClock;
    EditorFixture f (1, true);
    auto& e = *f.editor;
    pastOpeningPointerAway (e);
    auto& logo = e.header.logoButton;
    EXPECT_FALSE (logo.holdsUnderlay());
    ASSERT_TRUE (tickUntilResting (f));
    f.tickFrames (2, 10.0);   // (one of two calls 10 ms apart is paced out)

    // Pixels of the window over the logo that differ between the held picture and a paint
    // of everything under the logo (which lets the picture go).
    auto heldAgainstPainted = [&]
    {
        const auto area = logo.getBounds().getIntersection (e.getLocalBounds());
        const auto held = e.createComponentSnapshot (area, true, 1.0f);
        logo.dropUnderlay();
        const auto painted = e.createComponentSnapshot (area, true, 1.0f);
        return editortest::differingPixels (held, painted);
    };
    ASSERT_TRUE (logo.holdsUnderlay());
    EXPECT_TRUE (logo.isOpaque());
    EXPECT_EQ (heldAgainstPainted(), 0);
    EXPECT_FALSE (logo.isOpaque());

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "the logo moved", [&] { logo.setTopLeftPosition (logo.getX() + 3, logo.getY() + 5); } },
        { "the display painted", [&] { editortest::render (e.eqDisplay); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        f.tickFrames (2, 10.0);
        ASSERT_TRUE (logo.holdsUnderlay());
        change.apply();
        f.tickFrames (2, 10.0);
        ASSERT_TRUE (logo.holdsUnderlay());
        EXPECT_EQ (heldAgainstPainted(), 0);
    }

    f.tickFrames (2, 10.0);
    ASSERT_TRUE (logo.holdsUnderlay());
    e.rest.wake();
    f.tickFrames (2, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_FALSE (logo.holdsUnderlay());
    EXPECT_FALSE (logo.isOpaque());
}

TEST (EditorAtRest, AtRestTheBoxesOverTheDisplayRepaintOverItsHeldPicture)
{
    // At rest the display is held in a kept picture, so that the boxes and buttons over it
    // repaint (their sheen moves) without painting it again. The window over the display
    // must look exactly as when the display paints, also after a box repainted or the
    // display repainted. A wake lets it go.
    HeldDrawingClock heldClock;
    EditorFixture f (1, true);
    auto& e = *f.editor;
    pastOpeningPointerAway (e);
    auto& display = e.eqDisplay;
    EXPECT_EQ (display.getCachedComponentImage(), nullptr);
    ASSERT_TRUE (tickUntilResting (f));
    f.tickFrames (2, 10.0);

    auto* box = e.header.boxes().front();
    const auto area = display.getBounds().getIntersection (e.getLocalBounds());
    ASSERT_TRUE (area.intersects (box->getBounds()));   // the case the picture is for

    // Pixels of the window over the display that differ between the held picture and the
    // display painting itself (the loop takes a new picture in its next frame).
    auto heldAgainstPainted = [&]
    {
        const auto held = e.createComponentSnapshot (area, true, 1.0f);
        display.setCachedComponentImage (nullptr);
        const auto painted = e.createComponentSnapshot (area, true, 1.0f);
        return editortest::differingPixels (held, painted);
    };

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "nothing", [] {} },
        { "a box repainted", [&] { box->repaint(); } },
        { "the display repainted", [&] { display.repaint(); } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        f.tickFrames (2, 10.0);
        ASSERT_NE (display.getCachedComponentImage(), nullptr);
        (void) e.createComponentSnapshot (area, true, 1.0f);   // the picture is filled
        change.apply();
        f.tickFrames (2, 10.0);
        ASSERT_TRUE (e.rest.resting());
        ASSERT_NE (display.getCachedComponentImage(), nullptr);
        EXPECT_EQ (heldAgainstPainted(), 0);
    }

    f.tickFrames (2, 10.0);
    ASSERT_NE (display.getCachedComponentImage(), nullptr);
    e.rest.wake();
    f.tickFrames (2, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_EQ (display.getCachedComponentImage(), nullptr);
}

TEST (EditorAtRest, AtRestTheBoxesLayEachLevelOfTheirSheenFromAKeptPicture)
{
    // At rest the boxes and buttons over the display change only by their sheen's level:
    // each level is painted once and laid from its picture when it comes back, looking as
    // the box paints (to the two levels by which a box's kept picture already differs from
    // its paint of a later moment inside its body); the logo draws its resting orbits. A
    // wake ends both.
    EditorFixture f (1, true);
    setDrawingClock ([&f] { return f.clock.ms * 0.001; });
    auto& e = *f.editor;
    pastOpeningPointerAway (e);
    ASSERT_TRUE (tickUntilResting (f));
    auto* box = e.header.boxes().front();
    auto* layer = dynamic_cast<KeptLayer*> (box->getCachedComponentImage());
    ASSERT_NE (layer, nullptr);
    EXPECT_TRUE (layer->keepsLooks());
    EXPECT_TRUE ((bool) e.header.logoButton.getProperties()[EqLookAndFeel::logoRestingProperty]);

    const auto area = box->getBounds();
    const int paintsBefore = layer->paints;
    (void) e.createComponentSnapshot (area, true, 1.0f);
    int steps = 0;
    for (int i = 0; i < 6000; ++i)   // a minute of resting frames
    {
        const int passes = e.sheenPasses();
        f.tickFrames (1, 10.0);
        if (e.sheenPasses() > passes)
        {
            ++steps;
            (void) e.createComponentSnapshot (area, true, 1.0f);
        }
    }
    ASSERT_TRUE (e.rest.resting());
    EXPECT_GE (steps, 50);
    EXPECT_GT (layer->keptLooks(), 1u) << "the sheen moved";
    EXPECT_EQ ((size_t) (layer->paints - paintsBefore), layer->keptLooks()) << "each level painted once";

    const auto kept = e.createComponentSnapshot (area, true, 1.0f);
    layer->keepLooks (false);
    box->repaint();
    const auto painted = e.createComponentSnapshot (area, true, 1.0f);
    int most = 0;
    for (int y = 0; y < kept.getHeight(); ++y)
        for (int x = 0; x < kept.getWidth(); ++x)
        {
            const auto a = kept.getPixelAt (x, y), b = painted.getPixelAt (x, y);
            most = std::max ({ most, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                               std::abs (a.getBlue() - b.getBlue()) });
        }
    EXPECT_LE (most, 2);

    e.rest.wake();
    f.tickFrames (2, 10.0);
    EXPECT_FALSE (e.rest.resting());
    EXPECT_FALSE (layer->keepsLooks());
    EXPECT_FALSE ((bool) e.header.logoButton.getProperties()[EqLookAndFeel::logoRestingProperty]);
    setDrawingClock ({});
}

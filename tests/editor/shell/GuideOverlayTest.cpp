/*
 * Drives a guided-tour overlay on a fake clock and checks its motion, layout, navigation and
 * pixels against numbers worked out by hand. Time passes only when a test advances the clock and
 * calls tick, so a fade or slide can be halted at a chosen moment and its state read. The overlay
 * cases hand their steps to a fixture, open the tour with start(), change it by calls or key
 * presses and let frames pass with run(). spotTarget() and cardTarget() give the place being moved
 * to, while a tween's value is the place reached so far, so targets can be checked straight after
 * a change.
 */
#include "editor/look/EditorSeams.h"
#include "editor/shell/GuideOverlay.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Tween = GuideOverlay::Tween;

    // The target is a function, not a fixed rectangle, because the overlay asks for the area when
    // it lays a step out. The rectangle is captured by value, so the step may outlive the caller's
    // argument.
    GuideStep stepAt (juce::Rectangle<int> target, juce::String text = {})
    {
        return { "Title", text, [target] { return target; } };
    }

    /** An overlay of 980 x 618 on a fake clock, ticked as the editor's frames would. */
    struct OverlayFixture
    {
        // Size and steps have to be in place before start(): an empty list keeps the tour closed,
        // and the spot and card places are worked out from the bounds.
        explicit OverlayFixture (std::vector<GuideStep> s)
        {
            overlay.setBounds (0, 0, 980, 618);
            overlay.steps = std::move (s);
        }

        // Plays whole frames, moving the clock before each tick so that the overlay sees the time
        // at the frame's end. run (0.18) gives 18 ticks of 10 ms.
        void run (double seconds, double frameMs = 10.0)
        {
            // The 1e-9 keeps a product that rounds a hair above a whole number of frames from
            // adding one tick too many.
            for (double t = 0.0; t < seconds * 1000.0 - 1e-9; t += frameMs)
            {
                clock.advance (frameMs);
                overlay.tick (clock.ms);
            }
        }

        // The order of these three matters: members are built from top to bottom and destroyed in
        // reverse, so the clock exists before the seam that reads it, and the seam is set before
        // the overlay is built and until it is gone.
        editortest::FakeClock clock;
        ScopedEditorSeams seams { { [this] { return clock.ms; }, {}, {}, {} } };
        GuideOverlay overlay;
    };
}

// --- Tween -------------------------------------------------------------------------------------

TEST (GuideTween, FromRestFollowsTheQuinticSmoothStep)
{
    Tween t;
    t.animateTo (1.0f, 1.0f);
    float elapsed = 0.0f;
    for (float at : { 0.1f, 0.25f, 0.5f, 0.8f, 0.95f })
    {
        // step() takes the time since the last step, not the time since the start, hence the
        // difference: 0.1, then 0.15, then 0.25 and so on.
        t.step (at - elapsed);
        elapsed = at;
        // With a distance and a duration of 1 the curve is 10t^3 - 15t^4 + 6t^5; at t = 0.5 that
        // is 1.25 - 0.9375 + 0.1875 = 0.5.
        const float expected = 10.0f * at * at * at - 15.0f * at * at * at * at + 6.0f * at * at * at * at * at;
        EXPECT_NEAR (t.value, expected, 1e-5f) << at;
    }
    // This step goes from 0.95 past the end at 1.0. It still returns true because the value
    // changed; only the next one, with nothing left to move, returns false.
    EXPECT_TRUE (t.step (0.1f));
    EXPECT_FLOAT_EQ (t.value, 1.0f);   // lands exactly on the target
    EXPECT_FALSE (t.moving());
    EXPECT_FALSE (t.step (0.1f));
}

TEST (GuideTween, ANewTargetMidMoveKeepsValueAndSpeed)
{
    Tween t;
    t.animateTo (100.0f, 0.5f);
    t.step (0.2f);
    const float value = t.value, speed = t.velocity();
    ASSERT_GT (speed, 0.0f);

    // The new target lies behind the moving value. Since the speed is kept, the value first runs
    // on upwards and then turns back, without a kink where the target changed.
    t.animateTo (-40.0f, 0.4f);
    EXPECT_FLOAT_EQ (t.value, value);
    EXPECT_NEAR (t.velocity(), speed, std::abs (speed) * 1e-4f);

    // A tiny step later the value has moved on with the old speed, not jumped.
    t.step (0.001f);
    EXPECT_NEAR (t.value, value + speed * 0.001f, 0.01f);
    t.step (1.0f);
    EXPECT_FLOAT_EQ (t.value, -40.0f);
}

TEST (GuideTween, TheSameTargetChangesNothing)
{
    Tween t;
    t.animateTo (5.0f, 0.5f);
    t.step (0.1f);
    const Tween before = t;
    // Asking again for the same target must not restart the move, even with another duration;
    // otherwise repeated layout calls would keep putting off its end. The 2.0 is therefore
    // ignored.
    t.animateTo (5.0f, 2.0f);
    EXPECT_EQ (t.duration, before.duration);
    EXPECT_EQ (t.elapsed, before.elapsed);
    // A quintic has six coefficients. Comparing them exactly shows that the curve was not fitted
    // again from the present position.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (t.c[i], before.c[i]) << i;

    // At rest on its target a new move of zero length stays at rest.
    Tween rest;
    rest.setNow (3.0f);
    rest.animateTo (3.0f, 1.0f);
    EXPECT_FALSE (rest.moving());
}

// --- Places ------------------------------------------------------------------------------------

TEST (GuideOverlayLayout, CardGoesBelowAboveRightLeftElseCentred)
{
    // The spot is the target grown by 5 px on each side and kept 2 px inside the window. The card
    // is 340 px wide, stands 14 px from the spot and stays 10 px inside the window. For "below"
    // its x is 200 - 170 = 30 and its y is 155 + 14 = 169; "above" gives 445 - 14 - 124 = 307,
    // because below it would end at 693, past 618.
    struct Case { const char* name; juce::Rectangle<int> target; juce::Rectangle<float> spot; juce::Point<int> card; };
    // Empty texts: the card is 124 px high.
    const Case cases[] = {
        { "below", { 100, 100, 200, 50 }, { 95, 95, 210, 60 }, { 30, 169 } },
        { "above", { 100, 450, 200, 100 }, { 95, 445, 210, 110 }, { 30, 307 } },
        { "right", { 100, 100, 200, 480 }, { 95, 95, 210, 490 }, { 319, 278 } },
        { "left", { 700, 100, 200, 480 }, { 695, 95, 210, 490 }, { 341, 278 } },
        { "centred on the spot", { 100, 20, 800, 580 }, { 95, 15, 810, 590 }, { 330, 248 } },
        { "10 px in on the right", { 900, 100, 60, 60 }, { 895, 95, 70, 70 }, { 630, 179 } },
        { "10 px in on the left", { 0, 0, 10, 10 }, { 2, 2, 13, 13 }, { 10, 29 } },
        { "past the edge, cut 2 px in", { 900, 400, 200, 300 }, { 895, 395, 83, 221 }, { 630, 257 } },
        { "logo", { 10, 10, 72, 72 }, { 5, 5, 82, 82 }, { 10, 101 } },
    };
    for (const auto& c : cases)
    {
        OverlayFixture f ({ stepAt (c.target) });
        f.overlay.start();
        EXPECT_EQ (f.overlay.spotTarget(), c.spot) << c.name;
        // The places are read straight after start(), without a frame, since they are targets and
        // don't depend on how far the opening fade has come.
        EXPECT_EQ (f.overlay.cardTarget().getTopLeft().toInt(), c.card) << c.name;
        EXPECT_FLOAT_EQ (f.overlay.cardTarget().getHeight(), 124.0f) << c.name;
    }
}

TEST (GuideOverlayLayout, NoUsableTargetCentresTheCardWithoutSpot)
{
    // Four ways to have nothing to point at. Each has to end like a step without target: no spot,
    // and the card in the middle at (980 - 340) / 2 = 320 and (618 - 124) / 2 = 247.
    const std::function<juce::Rectangle<int>()> targets[] = {
        {},                                                   // no function
        [] { return juce::Rectangle<int> (); },               // an empty area
        [] { return juce::Rectangle<int> (300, 300, 0, 40); },// no width
        [] { return juce::Rectangle<int> (2000, 10, 50, 50); },// wholly outside
    };
    int i = 0;
    for (const auto& target : targets)
    {
        OverlayFixture f ({ GuideStep { "T", {}, target } });
        f.overlay.start();
        EXPECT_LT (f.overlay.spotTarget().getWidth(), 1.0f) << i;
        EXPECT_EQ (f.overlay.cardTarget().getTopLeft().toInt(), juce::Point<int> (320, 247)) << i;
        ++i;
    }
}

TEST (GuideOverlayLayout, StepChangesTakeBetween036And062Seconds)
{
    struct Case { juce::Rectangle<int> from, to; float seconds; };
    // The time is 0.34 s plus the distance over 2600, held between 0.36 and 0.62. Ten pixels would
    // give 0.344 and are raised to the floor; the last case is over 1000 px, would give more than
    // 0.7 and is cut to the ceiling.
    const Case cases[] = {
        { { 100, 100, 200, 50 }, { 110, 100, 200, 50 }, 0.36f },   // 10 px aside: the floor
        { { 100, 100, 200, 50 }, { 100, 360, 200, 50 }, 0.44f },   // 260 px down: 0.34 + 260 / 2600
        { { 2, 2, 20, 20 }, { 900, 560, 60, 40 }, 0.62f },          // across the window: the ceiling
    };
    for (const auto& c : cases)
    {
        OverlayFixture f ({ stepAt (c.from), stepAt (c.to) });
        f.overlay.start();
        f.run (1.0);
        f.overlay.next();
        EXPECT_NEAR (f.overlay.moveDuration(), c.seconds, 1e-4f) << c.to.toString();
        // The card takes 0.04 s longer than the spot. The longer axis is read because the card may
        // move along one only: in the 260 px case its x stays at 30, and a tween given its old
        // target keeps its old duration.
        EXPECT_NEAR (juce::jmax (f.overlay.cardX.duration, f.overlay.cardY.duration), c.seconds + 0.04f, 1e-4f);
    }
}

TEST (GuideOverlayLayout, DotsReadCurrentPassedAndComing)
{
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (3.0f, 3), 0.9f);
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (3.0f, 1), 0.45f);
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (3.0f, 2), 0.45f);
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (3.0f, 4), 0.14f);
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (3.0f, 9), 0.14f);
    // Half way between two dots both are half lit, never below what they will become.
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (2.5f, 2), 0.45f);
    // Dot 3 is still to come and would rest at 0.14, but at half a step away it already has half
    // of the current dot's 0.9.
    EXPECT_FLOAT_EQ (GuideOverlay::dotAlpha (2.5f, 3), 0.45f);
}

// --- Navigation ----------------------------------------------------------------------------

TEST (GuideOverlayNavigation, AOneStepTourCanOnlyFinish)
{
    OverlayFixture f ({ stepAt ({ 100, 100, 50, 50 }) });
    f.overlay.start();
    EXPECT_TRUE (f.overlay.isVisible());
    EXPECT_EQ (f.overlay.nextButton.getButtonText(), "Finish");
    EXPECT_FALSE (f.overlay.backButton.isEnabled());
    f.run (0.5);
    EXPECT_FLOAT_EQ (f.overlay.backOpacity.value, 0.35f);
    // The component stores its alpha in 8 bits, so 0.35 comes back only to within about 1/255; the
    // tween's own value above is exact.
    EXPECT_NEAR (f.overlay.backButton.getAlpha(), 0.35f, 0.005f);

    // Going back from step 0 does nothing; in particular it doesn't close the tour.
    f.overlay.back();
    EXPECT_FALSE (f.overlay.isClosing());
    for (int key : { juce::KeyPress::rightKey, juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
    {
        // A fresh overlay for each key, because the first press already closes the tour and later
        // keys would then be swallowed without effect.
        OverlayFixture g ({ stepAt ({ 100, 100, 50, 50 }) });
        g.overlay.start();
        EXPECT_TRUE (g.overlay.keyPressed (juce::KeyPress (key)));
        EXPECT_TRUE (g.overlay.isClosing()) << key;
    }
}

TEST (GuideOverlayNavigation, NextReadsFinishOnTheLastStepAndBackLightsUp)
{
    OverlayFixture f ({ stepAt ({ 100, 100, 50, 50 }), stepAt ({ 500, 100, 50, 50 }), stepAt ({ 100, 400, 50, 50 }) });
    f.overlay.start();
    EXPECT_EQ (f.overlay.nextButton.getButtonText(), "Next");
    f.overlay.next();
    EXPECT_TRUE (f.overlay.backButton.isEnabled());
    f.overlay.next();
    EXPECT_EQ (f.overlay.getCurrentStep(), 2);
    EXPECT_EQ (f.overlay.nextButton.getButtonText(), "Finish");
    f.run (1.0);
    EXPECT_FLOAT_EQ (f.overlay.backOpacity.value, 1.0f);
    EXPECT_FLOAT_EQ (f.overlay.dotPosition.value, 2.0f);
    // Out-of-range steps are clamped, so -5 means step 0, and the buttons are brought up to date
    // just as after next() and back().
    f.overlay.goToStep (-5);
    EXPECT_EQ (f.overlay.getCurrentStep(), 0);
    EXPECT_FALSE (f.overlay.backButton.isEnabled());
    EXPECT_EQ (f.overlay.nextButton.getButtonText(), "Next");
}

TEST (GuideOverlayNavigation, GhostsOnlyForContentThatHadEntered)
{
    std::vector<GuideStep> s;
    // Six steps allow the five next() calls below; one more call would stand on the last step and
    // finish the tour instead.
    for (int i = 0; i < 6; ++i)
        s.push_back (stepAt ({ 100 + 50 * i, 100, 50, 50 }, "Text " + juce::String (i)));
    OverlayFixture f (s);
    f.overlay.start();
    f.run (0.5);
    EXPECT_EQ (f.overlay.busyGhosts(), 0);

    f.overlay.next();                   // the first content had fully entered
    EXPECT_EQ (f.overlay.busyGhosts(), 1);
    f.run (0.2);                        // its 0.12 s are over
    EXPECT_EQ (f.overlay.busyGhosts(), 0);

    // Two changes 0.1 s apart: each content had begun to show, two ghosts fade together.
    f.overlay.next();
    f.run (0.1);
    // The ghost of the change before is 0.1 s old and lives 0.12 s, and the content now leaving
    // passed its 0.09 s delay, so both are counted.
    f.overlay.next();
    EXPECT_EQ (f.overlay.busyGhosts(), 2);
    f.run (0.2);
    EXPECT_EQ (f.overlay.busyGhosts(), 0);

    // A change within 0.09 s of the last: the interrupted content leaves no ghost.
    f.overlay.next();
    EXPECT_EQ (f.overlay.busyGhosts(), 1);
    f.run (0.05);
    // Only 0.05 s have passed: the older ghost is still fading, and the content now replaced had
    // not begun to show, so the count stays at 1.
    f.overlay.next();
    EXPECT_EQ (f.overlay.busyGhosts(), 1);
}

TEST (GuideOverlayNavigation, KeysAreConsumedOnlyWhileActive)
{
    OverlayFixture f ({ stepAt ({ 100, 100, 50, 50 }), stepAt ({ 400, 100, 50, 50 }) });
    int closed = 0;
    f.overlay.onClose = [&closed] { ++closed; };
    EXPECT_FALSE (f.overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));

    f.overlay.start();
    f.run (0.5);
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));   // on step 0: nothing
    EXPECT_EQ (f.overlay.getCurrentStep(), 0);
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (f.overlay.getCurrentStep(), 1);
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (f.overlay.getCurrentStep(), 0);

    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (f.overlay.isClosing());
    f.run (0.1);
    // Copies, not references, so that the running tweens can be compared with their state at this
    // moment. A second finish() that restarted the fade would reset elapsed.
    const auto fade = f.overlay.opacity, sink = f.overlay.cardY;
    // Escape, Skip and the arrows in the closing fade change nothing, and stay consumed.
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (f.overlay.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    f.overlay.finish();
    EXPECT_EQ (f.overlay.opacity.duration, fade.duration);
    EXPECT_EQ (f.overlay.opacity.elapsed, fade.elapsed);
    EXPECT_EQ (f.overlay.cardY.target, sink.target);
    EXPECT_EQ (f.overlay.getCurrentStep(), 0);

    // With the 0.1 s above this carries the fade past its end. onClose must have run once by then,
    // although finish() and Escape came again during the fade.
    f.run (0.3);
    EXPECT_FALSE (f.overlay.isActive());
    EXPECT_FALSE (f.overlay.isVisible());
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (f.overlay.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (f.overlay.isAnimating());
}

TEST (GuideOverlayNavigation, AnEmptyTourDoesNotStart)
{
    OverlayFixture f ({});
    f.overlay.start();
    EXPECT_FALSE (f.overlay.isActive());
    EXPECT_FALSE (f.overlay.isVisible());
}

// --- Clock and size ------------------------------------------------------------------------

TEST (GuideOverlayClock, SettlesAndStopsItsAnimation)
{
    OverlayFixture f ({ stepAt ({ 100, 100, 50, 50 }), stepAt ({ 600, 300, 50, 50 }) });
    f.overlay.start();
    EXPECT_TRUE (f.overlay.isAnimating());
    f.run (0.7);
    EXPECT_FLOAT_EQ (f.overlay.opacity.value, 1.0f);
    // Once all moves have landed the overlay stops asking for frames; next() has to wake it again.
    EXPECT_FALSE (f.overlay.isAnimating());
    f.overlay.next();
    EXPECT_TRUE (f.overlay.isAnimating());
    // A frame gap longer than 50 ms counts as 50 ms: the move is not skipped.
    f.clock.advance (500.0);
    f.overlay.tick (f.clock.ms);
    EXPECT_TRUE (f.overlay.spotCentreX.moving());
    f.run (1.0);
    EXPECT_FALSE (f.overlay.isAnimating());
    EXPECT_FLOAT_EQ (f.overlay.spotCentreX.value, f.overlay.spotCentreX.target);
}

TEST (GuideOverlayClock, ResizeReplacesAtOnceAndTheBackdrop180msLater)
{
    // Captured by reference below, so changing it later stands for a new layout. It is declared
    // before the fixture and so outlives the overlay that reads it.
    int targetX = 100;
    OverlayFixture f ({ GuideStep { "T", {}, [&targetX] { return juce::Rectangle<int> (targetX, 100, 200, 50); } } });
    f.overlay.makeBackdrop = [] { return juce::Image (juce::Image::ARGB, 4, 4, true); };
    f.overlay.start();
    f.run (1.0);
    EXPECT_EQ (f.overlay.backdropBuilds(), 1);

    targetX = 300;   // the editor's layout moved the part
    // targetX must change first, because the resize itself asks for the target again. The spot
    // becomes 295 to 505 with its centre at 400, and the card's x is 400 - 170 = 230, set without
    // a slide.
    f.overlay.setBounds (0, 0, 900, 600);
    EXPECT_FALSE (f.overlay.spotCentreX.moving());
    EXPECT_FLOAT_EQ (f.overlay.spotCentreX.value, 400.0f);
    EXPECT_EQ (f.overlay.cardTarget().getTopLeft().toInt(), juce::Point<int> (230, 169));
    EXPECT_FLOAT_EQ (f.overlay.cardX.value, 230.0f);

    // After 180 ms the old backdrop is still in use; two more frames bring the one rebuild, and
    // the half second after that adds none.
    f.run (0.18);
    EXPECT_EQ (f.overlay.backdropBuilds(), 1);
    f.run (0.02);
    EXPECT_EQ (f.overlay.backdropBuilds(), 2);
    f.run (0.5);
    EXPECT_EQ (f.overlay.backdropBuilds(), 2);
}

TEST (GuideOverlayPaint, ScrimDarkensWhiteTo82AndLeavesTheSpotClear)
{
    OverlayFixture f ({ stepAt ({ 600, 100, 200, 100 }) });
    f.overlay.start();
    f.run (1.0);
    juce::Image image (juce::Image::RGB, 980, 618, false);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        // The image was created uncleared, so the white fill comes first. The tour has run for 1
        // s, so the fade is over and the scrim has its full strength: 82 of 255 leaves about 32 %
        // of the white.
        f.overlay.paintEntireComponent (g, false);
    }
    // Points well away from the spot (595 to 805 across, 95 to 205 down) and from the card below
    // it, whose shadow would darken them further.
    for (auto p : { juce::Point<int> (900, 600), juce::Point<int> (20, 20), juce::Point<int> (500, 60) })
    {
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_NEAR (c.getRed(), 82, 1) << p.toString();
        EXPECT_NEAR (c.getGreen(), 82, 1);
        EXPECT_NEAR (c.getBlue(), 82, 1);
    }
    EXPECT_EQ (image.getPixelAt (700, 150), juce::Colours::white);   // inside the spotlight
}

TEST (GuideOverlayPaint, TheCutShadowMatchesAShadowBlurredForTheCard)
{
    // Declared outside the loop, so one image serves all the heights, from 80 to 598 px, and a
    // shadow fitted to one height must not spoil the next.
    juce::Image tall;
    for (float h : { 80.0f, 124.0f, 215.0f, 333.0f, 598.0f })
    {
        const juce::Rectangle<float> card (120.0f, 60.0f, 340.0f, h);
        juce::Image cut (juce::Image::ARGB, 600, 720, true), direct (juce::Image::ARGB, 600, 720, true);
        {
            juce::Graphics g (cut);
            GuideOverlay::drawCardShadow (g, card, tall);
        }
        {
            juce::Graphics g (direct);
            juce::Path shape;
            shape.addRoundedRectangle (card, 14.0f);
            // The reference: a shadow blurred afresh for this very card, with black at 0.5, a
            // radius of 18 and an offset of 6 px down.
            juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 18, { 0, 6 }).drawForPath (g, shape);
        }
        int worst = 0, shaded = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 600; ++x)
            {
                const int a = cut.getPixelAt (x, y).getAlpha(), b = direct.getPixelAt (x, y).getAlpha();
                worst = juce::jmax (worst, std::abs (a - b));
                shaded += b > 8 ? 1 : 0;
            }
        EXPECT_LE (worst, 2) << h;
        // Two empty images would also match, so at least half the card's area must be shaded; for
        // h = 80 that is more than 13600 pixels.
        EXPECT_GT (shaded, 340 * (int) h / 2) << h;   // there is a shadow to compare
    }
}

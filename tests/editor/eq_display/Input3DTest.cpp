// The 3D view's pointer rules through the display's own events: turning the camera,
// deselecting with a still click, zooming about the pointer, Alt+wheel depth, node drags
// seen from above, the side and the front, and a band made on the floor.

#include "InputTestSupport.h"

#include "dsp/eq/BandTypes.h"

namespace
{
    using namespace displaytest;
    using Recorder = editortest::GestureRecorder;
    // JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the drags below use
    // the platform's own command key.
    const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier };

    /** The 3D view with its camera settled on a preset. */
    struct Rig3D : InputRig
    {
        // View 3 is opened by the base rig before the camera is settled, so every test starts with
        // a camera that has no glide left to run.
        Rig3D() : InputRig (3) { settleCamera(); }

        void settleCamera()
        {
            // The camera is stepped directly at 1/60 s until animate() reports that nothing moves,
            // with 400 steps as a stop against an endless loop. The fake clock stands still
            // meanwhile. The one frame afterwards ticks the display with the settled camera.
            for (int i = 0; i < 400 && d().camera().animate (1.0f / 60.0f); ++i) {}
            frame();
        }
        void preset (int n)
        {
            d().setCameraPreset (n);
            settleCamera();
        }
        // The depth is written before initialiseNode(), so the node is set up with it already in
        // place. That is why the tests here run a single frame before reading a position, not the
        // ninety frames of settle().
        int addSceneBand (int band, float hz, float db, float depth)
        {
            addBand (p(), band, BandShape::bell, hz, db, 1.0f, 3);
            setBand (p(), band, "sdepth", depth);
            d().model().initialiseNode (band);
            return band;
        }
        // Recorded events carry the parameter's place in the processor's list, not its ID, so the
        // ID has to be turned into an index first. An unknown ID gives -1.
        int paramIndex (int band, const char* suffix)
        {
            const auto id = bandParamId (band, suffix);
            const auto& params = p().getParameters();
            for (int i = 0; i < params.size(); ++i)
                if (auto* w = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]); w != nullptr && w->paramID == id)
                    return i;
            return -1;
        }
        /** Begin, value and end counts of one parameter in a recording. */
        std::array<int, 3> counts (const Recorder& r, int band, const char* suffix)
        {
            const int index = paramIndex (band, suffix);
            std::array<int, 3> n {};
            for (const auto& e : r.events())
                if (e.index == index)
                    ++n[(size_t) e.kind];
            return n;
        }
    };
}

TEST (Input3D, AHundredPixelDragTurnsTheCameraAndAStillClickDeselects)
{
    Rig3D rig;
    auto& cam = rig.d().camera();
    const float yaw = cam.yaw, pitch = cam.pitch;
    // The preset is set without settling, so the camera has not moved yet when the drag begins.
    // The drag has to start from the yaw shown at that moment and cancel the pending glide.
    rig.d().setCameraPreset (1);
    rig.dragTo ({ 300.0f, 60.0f }, { 400.0f, 60.0f });
    // 100 pixels turn the camera by 0.6 radians, or 0.006 per pixel. The target is moved along
    // with the shown yaw, otherwise the camera would glide on after the release.
    EXPECT_NEAR (cam.yaw, yaw + 0.6f, 1.0e-5f);
    EXPECT_EQ (cam.targetYaw, cam.yaw);
    EXPECT_NEAR (cam.pitch, pitch, 1.0e-5f);
    EXPECT_EQ (cam.preset, 0);
    // At the yaw's rate 400 pixels would be 2.4 radians, far past the limit. Dragging down raises
    // the pitch.
    rig.dragTo ({ 300.0f, 60.0f }, { 300.0f, 460.0f });
    EXPECT_FLOAT_EQ (cam.pitch, 1.54f);   // held at straight down

    rig.addSceneBand (0, 1000.0f, 6.0f, 0.0f);
    rig.d().model().selectedBand = 0;
    rig.d().model().picked[0] = true;
    // Press and release at one point with no drag between them clear both the selection and the
    // picks, and leave no undo record.
    rig.click ({ 300.0f, 60.0f });
    EXPECT_EQ (rig.d().model().selectedBand, -1);
    EXPECT_FALSE (rig.d().model().picked[0]);
    EXPECT_EQ (rig.undoRecords(), 0u);
}

TEST (Input3D, CtrlWheelZoomsAboutThePointerWithinItsLimits)
{
    Rig3D rig;
    auto& cam = rig.d().camera();
    const juce::Point<float> pointer (620.0f, 180.0f);
    std::array<float, 3> under {};
    // This finds the scene point under the pointer on the plane of depth 0.3 (axis 2). The assert
    // stops the test if the pointer's ray gives no such point, since the later comparison would
    // mean nothing.
    ASSERT_TRUE (cam.projectionFromScreen (pointer, 2, 0.3f, under));
    rig.notches (pointer, 2.0f, juce::ModifierKeys::commandModifier);
    // The wheel moves the target at once, while the shown zoom follows as the camera animates.
    // Hence the check on both sides of settleCamera().
    EXPECT_GT (cam.targetZoom, 1.5f);
    rig.settleCamera();
    EXPECT_GT (cam.zoom, 1.5f);
    // The same scene point has to project back to within half a pixel of the pointer, which holds
    // only if the pan makes up for the zoom.
    EXPECT_LT (cam.projectToScreen (under[0], under[1], under[2]).getDistanceFrom (pointer), 0.5f);

    // 60 notches in and then 120 out go well past both ends, so the target rests on its limits of
    // 4 and 0.5.
    for (int i = 0; i < 20; ++i)
        rig.notches (pointer, 3.0f, juce::ModifierKeys::commandModifier);
    EXPECT_FLOAT_EQ (cam.targetZoom, 4.0f);
    for (int i = 0; i < 40; ++i)
        rig.notches (pointer, -3.0f, juce::ModifierKeys::commandModifier);
    EXPECT_FLOAT_EQ (cam.targetZoom, 0.5f);
    rig.settleCamera();
    // Zoomed all the way out, the sideways pan gathered by zooming about the pointer has to be
    // gone.
    EXPECT_EQ (cam.panX, 0.0f);
}

TEST (Input3D, AltWheelOverANodeStepsItsDepthByFive)
{
    Rig3D rig;
    rig.addSceneBand (0, 800.0f, 3.0f, 40.0f);
    rig.frame();
    const auto node = rig.d().model().nodePosition (0);
    EXPECT_EQ (rig.d().input().nodeAt (node), 0);
    rig.notches (node, 1.0f, juce::ModifierKeys::altModifier);
    EXPECT_FLOAT_EQ (rig.plain (0, "sdepth"), 45.0f);
    // The vertical travel is zero here and -0.5 is the horizontal part, in display units and not
    // notches. It takes one step back, from 45 to 40.
    rig.wheel (node, 0.0f, juce::ModifierKeys::altModifier, -0.5f);   // sideways counts too
    EXPECT_FLOAT_EQ (rig.plain (0, "sdepth"), 40.0f);
}

TEST (Input3D, NodeDragsWriteThePairTheirViewAllowsOneGestureEach)
{
    struct Case { int preset; const char* a; const char* b; const char* untouched; };
    for (const auto& c : { Case { 1, "freq", "sdepth", "gain" }, Case { 3, "gain", "sdepth", "freq" }, Case { 0, "freq", "gain", "sdepth" } })
    {
        Rig3D rig;
        // The preset has to settle before the node position is read, since the same band projects
        // to another pixel under each camera.
        rig.preset (c.preset);
        rig.addSceneBand (0, 700.0f, 2.0f, 40.0f);
        rig.frame();
        const float before[3] { rig.plain (0, "freq"), rig.plain (0, "gain"), rig.plain (0, "sdepth") };
        const auto node = rig.d().model().nodePosition (0);
        ASSERT_EQ (rig.d().input().nodeAt (node), 0) << c.preset;
        Recorder recorder (rig.p());
        // The drag is diagonal so that both screen directions, and with them both parameters of
        // the pair, get a change.
        rig.dragTo (node, node + juce::Point<float> (-40.0f, -25.0f));
        EXPECT_TRUE (recorder.balanced()) << c.preset;
        EXPECT_TRUE (recorder.valuesInsideGestures()) << c.preset;
        for (const char* moved : { c.a, c.b })
        {
            const auto n = rig.counts (recorder, 0, moved);
            EXPECT_EQ (n[0], 1) << c.preset << " " << moved;
            EXPECT_GT (n[1], 0) << c.preset << " " << moved;
            EXPECT_EQ (n[2], 1) << c.preset << " " << moved;
        }
        const auto still = rig.counts (recorder, 0, c.untouched);
        // Only value events are ruled out for the third parameter; its begin and end counts are
        // left unchecked.
        EXPECT_EQ (still[1], 0) << c.preset << " " << c.untouched;
        const float after[3] { rig.plain (0, "freq"), rig.plain (0, "gain"), rig.plain (0, "sdepth") };
        int changed = 0;
        for (int i = 0; i < 3; ++i)
            changed += std::abs (after[i] - before[i]) > 1.0e-3f ? 1 : 0;
        // The event counts show that values were sent. This shows that exactly two of the three
        // parameters really ended up different.
        EXPECT_EQ (changed, 2) << c.preset;
        // Two parameters have a gesture each, yet the whole drag is undone in one step.
        EXPECT_EQ (rig.undoRecords(), 1u) << c.preset;
    }
}

TEST (Input3D, CtrlDragOnANodeFollowsThePointerInDepth)
{
    Rig3D rig;
    rig.addSceneBand (0, 700.0f, 2.0f, 10.0f);
    rig.frame();
    const auto node = rig.d().model().nodePosition (0);
    auto& cam = rig.d().camera();
    // Frequency and height are held at the node's own values and only the depth is changed, so the
    // target pixel is where this band would be drawn at 80 %. Full depth is 0.9 in the scene: 0.72
    // / 0.9 = 0.8.
    const float x = cam.frequencyToSceneX (700.0f), y = cam.nodeSceneHeight (0);
    const auto deep = cam.projectToScreen (x, y, 0.72f);   // 80 % of the depth
    Recorder recorder (rig.p());
    rig.dragTo (node, node + (deep - node), ctrlLeft);
    EXPECT_NEAR (rig.plain (0, "sdepth"), 80.0f, 1.0f);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (rig.counts (recorder, 0, "sdepth")[0], 1);
    EXPECT_EQ (rig.undoRecords(), 1u);
}

TEST (Input3D, ADoubleClickOnTheFloorSeenFromAboveMakesAZeroDecibelBellAtThatDepth)
{
    Rig3D rig;
    rig.preset (1);
    auto& cam = rig.d().camera();
    const juce::Point<float> at (420.0f, 200.0f);
    std::array<float, 3> hit {};
    // Axis 1 is the height, fixed here at that of 0 dB. The hit then gives the frequency in its
    // first element and the depth in its third, which are compared with the new band below.
    ASSERT_TRUE (cam.projectionFromScreen (at, 1, cam.gainToSceneHeight (0.0f), hit));
    Recorder recorder (rig.p());
    rig.d().mouseDoubleClick (rig.event (at, left));
    const int band = rig.d().model().selectedBand;
    ASSERT_GE (band, 0);
    EXPECT_EQ ((int) rig.plain (band, "type"), BandShape::bell);
    EXPECT_FLOAT_EQ (rig.plain (band, "gain"), 0.0f);
    EXPECT_NEAR (rig.plain (band, "sdepth"), hit[2] / 0.9f * 100.0f, 0.5f);   // the parameter's own step
    EXPECT_NEAR (rig.plain (band, "freq"), cam.sceneXToFrequency (hit[0]), 0.5f);
    EXPECT_EQ (rig.counts (recorder, band, "sdepth")[0], 1);   // the host sees the depth as an edit
    EXPECT_TRUE (recorder.valuesInsideGestures());
    EXPECT_EQ (rig.undoRecords(), 1u);

    // On the camera buttons nothing is made.
    rig.d().model().selectedBand = -1;
    // The view is painted once before the button areas are read, so the double-click aims at
    // buttons as they are drawn.
    juce::Image image (juce::Image::ARGB, 980, 460, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        rig.d().paintEntireComponent (g, false);
    }
    rig.d().mouseDoubleClick (rig.event (rig.d().scene().cameraButtonAreas[1].getCentre(), left));
    EXPECT_EQ (rig.d().model().selectedBand, -1);
}

TEST (Input3D, NodesAreHitRingedAndCardedWhereTheSceneDrawsThem)
{
    Rig3D rig;
    rig.addSceneBand (0, 1200.0f, 6.0f, 60.0f);
    rig.frame();
    auto& model = rig.d().model();
    const auto projected = rig.d().camera().nodeAnchor3D (0);
    // The positions are compared exactly, because hit test, readout and drawing have to share one
    // projection.
    EXPECT_EQ (model.nodePosition (0), projected);
    EXPECT_EQ (model.nodeAnchor (0), projected);
    const juce::Point<float> flat (model.frequencyToX (1200.0f), model.gainToY (6.0f, -1));
    // The plain 2D place of the band has to be well away from the projected one, or the miss
    // expected at that place would prove nothing.
    ASSERT_GT (flat.getDistanceFrom (projected), 30.0f);
    EXPECT_EQ (rig.d().input().nodeAt (projected), 0);
    EXPECT_EQ (rig.d().input().nodeAt (flat), -1);

    // The readout card stands by the drawn node.
    juce::Rectangle<float> card;
    std::array<ReadoutCell, 4> cells;
    ASSERT_GT (model.buildBandReadout (0, card, cells), 0);
    EXPECT_LT (card.getCentre().getDistanceFrom (projected), 80.0f);

    // A right press there arms the ring for the band.
    rig.press (projected, right);
    EXPECT_TRUE (rig.d().ring().ringArmed);
    EXPECT_EQ (rig.d().ring().ringBand, 0);
    rig.release (projected, false, right);
}

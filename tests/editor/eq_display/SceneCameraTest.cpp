// The 3D view's camera: where the front face lands, the presets and their easing, the
// ray back into the scene, the pan of an anchored zoom and the depth search.

#include "DisplayTestSupport.h"

#include <random>

namespace
{
    using namespace displaytest;

    /** A display in the 3D view with the camera at the given angles, settled. */
    struct CameraRig : Rig
    {
        explicit CameraRig (int w = 980, int h = 460) : Rig (44100.0, w, h) { display->setView (3); }
        SceneCamera& cam() { return display->camera(); }
        // Sets current and target values alike and stops the zoom's motion, so animate has nothing
        // left to ease and build sees these angles at once. Pan and the anchor keep what they had.
        void aim (float yaw, float pitch, float zoom = 1.0f)
        {
            auto& c = cam();
            c.yaw = c.targetYaw = yaw;
            c.pitch = c.targetPitch = pitch;
            c.zoom = c.targetZoom = zoom;
            c.zoomVelocity = 0.0f;
        }
    };
}

TEST (SceneCamera, AtZeroAnglesTheFrontFaceCoversThePlot)
{
    CameraRig rig;
    rig.aim (0.0f, 0.0f);
    const auto c = rig.cam().build();
    EXPECT_NEAR (c.scale, 1348.2f, 0.1f);
    EXPECT_NEAR (rig.cam().sceneHeight(), 1.0f, 1.0e-6f);
    // The face spans 856 px for two scene units across and 428 px for one unit up, so both axes
    // get 428 px per unit. With a scale of 1348.2 that puts the face 1348.2 / 428 = 3.15 units in
    // front of the camera.
    const auto a = rig.cam().projectToScreen (-1.0f, 0.0f, 0.0f), b = rig.cam().projectToScreen (1.0f, 1.0f, 0.0f);
    EXPECT_NEAR (a.x, 10.0f, 0.01f);
    EXPECT_NEAR (a.y, 438.0f, 0.01f);
    EXPECT_NEAR (b.x, 866.0f, 0.01f);
    EXPECT_NEAR (b.y, 10.0f, 0.01f);
}

TEST (SceneCamera, PresetsEaseFromTheFrontViewOrFromWhereTheCameraIs)
{
    CameraRig rig;   // entering 3D chose preset 0 from the parked camera
    auto& c = rig.cam();
    EXPECT_FALSE (rig.display->model().view3DFlat);
    EXPECT_EQ (c.preset, 0);
    EXPECT_EQ (c.yaw, 0.0f);
    EXPECT_FLOAT_EQ (c.targetYaw, -0.24f);
    EXPECT_FLOAT_EQ (c.targetPitch, 0.32f);

    struct Row { int preset; float yaw, pitch; };
    // Preset 0 comes last, so the unknown preset below has a known 0 to leave in place.
    for (const auto& row : { Row { 1, 0.0f, 1.54f }, Row { 3, -1.5f, 0.1f }, Row { 4, 1.5f, 0.1f }, Row { 0, -0.24f, 0.32f } })
    {
        c.yaw = 0.7f;   // an active camera eases from where it is
        rig.display->setCameraPreset (row.preset);
        EXPECT_EQ (c.preset, row.preset);
        EXPECT_EQ (c.yaw, 0.7f);
        EXPECT_FLOAT_EQ (c.targetYaw, row.yaw);
        EXPECT_FLOAT_EQ (c.targetPitch, row.pitch);
        EXPECT_EQ (c.targetZoom, 1.0f);
    }
    rig.display->setCameraPreset (2);   // no such preset
    EXPECT_EQ (c.preset, 0);
}

TEST (SceneCamera, AnimationSettlesExactlyAndThenReportsNoChange)
{
    CameraRig rig;
    auto& c = rig.cam();
    // Yaw and pitch are still on their way from the front view to preset 0, so three eases have to
    // end.
    c.targetZoom = 2.0f;
    int frames = 0;
    // The cap turns an ease that never ends into a failed EXPECT_LT instead of a hang; 2000 frames
    // are 33 s of camera time.
    while (c.animate (1.0f / 60.0f) && frames < 2000)
        ++frames;
    EXPECT_LT (frames, 2000);
    // Compared exactly, so the ease must end by landing on the target and not just near it.
    EXPECT_EQ (c.yaw, c.targetYaw);
    EXPECT_EQ (c.pitch, c.targetPitch);
    EXPECT_NEAR (c.zoom, 2.0f, 1.0e-5f);
    EXPECT_FALSE (c.animate (1.0f / 60.0f));
    // A parked camera does nothing.
    rig.display->setView (0);
    // Gives the camera somewhere to go, so a false from animate can't just mean that it was
    // settled already.
    c.targetYaw = 1.0f;
    EXPECT_FALSE (c.animate (1.0f / 60.0f));
}

TEST (SceneCamera, ScreenPointsGoBackIntoTheSceneOnEachAxis)
{
    CameraRig rig;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> yaw (-1.57f, 1.57f), pitch (-0.2f, 1.54f), unit (0.0f, 1.0f);
    std::vector<std::pair<float, float>> angles { { -0.24f, 0.32f }, { 0.0f, 1.54f }, { -1.5f, 0.1f }, { 1.5f, 0.1f } };
    for (int i = 0; i < 20; ++i)
        angles.push_back ({ yaw (rng), pitch (rng) });
    int checked = 0;
    for (const auto& [y, p] : angles)
    {
        rig.aim (y, p);
        const auto c = rig.cam().build();
        for (int k = 0; k < 30; ++k)
        {
            const std::array<float, 3> point { unit (rng) * 2.0f - 1.0f, unit (rng) * rig.cam().sceneHeight(), unit (rng) * 0.9f };
            const auto screen = SceneCamera::project (c, point[0], point[1], point[2]);
            for (int axis = 0; axis < 3; ++axis)
            {
                // Only rays that cross the plane clearly (a grazing ray magnifies rounding).
                const float u = (screen.x - c.centreX) / c.scale, v = -(screen.y - c.centreY) / c.scale;
                // The ray's step along this axis per unit of depth. v is negated above because
                // screen y grows downwards. The plane is met at a distance of (plane - position) /
                // dir, so a small dir blows up the rounding in u and v.
                const float dir = c.right[(size_t) axis] * u + c.up[(size_t) axis] * v + c.forward[(size_t) axis];
                if (std::abs (dir) < 0.1f)
                    continue;
                std::array<float, 3> back {};
                // The plane goes through the point's own coordinate on this axis, so the ray must
                // meet it at the point itself.
                ASSERT_TRUE (SceneCamera::projectionFromScreen (c, screen, axis, point[(size_t) axis], back));
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR (back[(size_t) j], point[(size_t) j], 1.0e-4f) << "yaw " << y << " pitch " << p << " axis " << axis;
                ++checked;
            }
        }
    }
    // Guards against the skip above eating the test: 24 poses x 30 points x 3 axes give at most
    // 2160 checks.
    EXPECT_GT (checked, 1000);
}

TEST (SceneCamera, ParallelRaysAndPlanesBehindOrAtTheCameraGiveNoPoint)
{
    CameraRig rig;
    rig.aim (0.0f, 0.0f);
    const auto c = rig.cam().build();
    std::array<float, 3> out {};
    // Looking straight ahead, the ray through the centre's height runs along y = const.
    EXPECT_FALSE (SceneCamera::projectionFromScreen (c, { 300.0f, c.centreY }, 1, 0.5f, out));
    // The plane at the camera's own depth (t = 0) and one behind it (t < 0).
    EXPECT_FALSE (SceneCamera::projectionFromScreen (c, { 300.0f, 200.0f }, 2, c.position[2], out));
    EXPECT_FALSE (SceneCamera::projectionFromScreen (c, { 300.0f, 200.0f }, 2, c.position[2] - 1.0f, out));
    // In front of the camera but too near: facing straight ahead the ray gains one unit of z per
    // unit of t, so this is t = 0.04, and a hit that close is refused as well.
    EXPECT_FALSE (SceneCamera::projectionFromScreen (c, { 300.0f, 200.0f }, 2, c.position[2] + 0.04f, out));
    EXPECT_TRUE (SceneCamera::projectionFromScreen (c, { 300.0f, 200.0f }, 2, 0.0f, out));
}

TEST (SceneCamera, SmallDisplaysAndStraightDownStayFinite)
{
    // At 980x460 the plot runs from 10 to 866 and from 10 to 438, which leaves margins of 124 and
    // 32 px. The same margins give 124x32 a plot of no size and 100x20 a negative one.
    for (auto [w, h] : { std::pair { 100, 20 }, std::pair { 124, 32 }, std::pair { 980, 460 } })
    {
        CameraRig rig (w, h);
        for (float pitch : { 0.0f, 1.54f, -0.2f })
        {
            rig.aim (0.4f, pitch);
            const auto c = rig.cam().build();
            EXPECT_TRUE (std::isfinite (c.scale) && std::isfinite (c.centreX) && std::isfinite (c.centreY)) << w << "x" << h;
            const auto p = SceneCamera::project (c, 0.3f, 0.1f, 0.4f);
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
        }
    }
}

TEST (SceneCamera, AnchoredZoomOutLeavesNoPanAndZoomInKeepsTheAnchor)
{
    CameraRig rig;
    rig.aim (-0.24f, 0.32f);
    auto& c = rig.cam();
    c.zoomAbout ({ 300.0f, 150.0f }, -3.0f);
    // The request runs into the lower zoom limit of 0.5; the ten steps further down run into the
    // upper one of 4.
    EXPECT_FLOAT_EQ (c.targetZoom, 0.5f);
    for (int i = 0; i < 200; ++i)
        c.animate (1.0f / 60.0f);
    EXPECT_EQ (c.panX, 0.0f);
    EXPECT_EQ (c.panY, 0.0f);
    EXPECT_FALSE (c.zoomAnchored);
    for (int i = 0; i < 10; ++i)
        c.zoomAbout ({ 300.0f, 150.0f }, 2.0f);
    EXPECT_FLOAT_EQ (c.targetZoom, 4.0f);
}

TEST (SceneCamera, DepthSearchFindsTheNearestProjectionAsAScanDoes)
{
    CameraRig rig;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (const auto& [yaw, pitch] : { std::pair { -0.24f, 0.32f }, std::pair { 1.5f, 0.1f }, std::pair { 0.0f, 1.54f }, std::pair { 0.9f, 0.7f } })
    {
        rig.aim (yaw, pitch);
        const auto c = rig.cam().build();
        for (int k = 0; k < 40; ++k)
        {
            const float x = unit (rng) * 2.0f - 1.0f, y = unit (rng);
            const juce::Point<float> target (unit (rng) * 980.0f, unit (rng) * 460.0f);
            const float found = rig.cam().depthNearestScreenPoint (x, y, target);
            float best = 1.0e30f;
            for (int i = 0; i <= 20000; ++i)
                best = std::min (best, SceneCamera::project (c, x, y, 0.9f * (float) i / 20000.0f).getDistanceFrom (target));
            EXPECT_GE (found, 0.0f);
            EXPECT_LE (found, 0.9f);
            // Distances are compared and not depths: seen nearly end-on, the line of depths covers
            // few pixels, and quite different depths lie about equally near the target.
            EXPECT_NEAR (SceneCamera::project (c, x, y, found).getDistanceFrom (target), best, 0.02f);
        }
    }
}

TEST (SceneCamera, EdgePointTakesTheFartherSideAndTheFrontOnTies)
{
    CameraRig rig;
    rig.aim (0.0f, 0.0f);
    auto& cam = rig.cam();
    // Straight on, the back of the left edge lies right of its front.
    const auto front = cam.projectToScreen (-1.0f, 0.5f, 0.0f), back = cam.projectToScreen (-1.0f, 0.5f, 0.9f);
    // The front is at x = 438 - 428 = 10 and the back, 0.9 deeper, at 438 - 1348.2 / 4.05 = 105.
    // So true, the left side, takes the front and false takes the back.
    EXPECT_EQ (cam.edgePoint (-1.0f, 0.5f, true), front);
    EXPECT_EQ (cam.edgePoint (-1.0f, 0.5f, false), back);
    EXPECT_EQ (cam.edgePoint (0.0f, 0.5f, true), cam.projectToScreen (0.0f, 0.5f, 0.0f));   // a tie at x = 0
}

// The 3D view's scene mapping and orbit camera: the camera that fits the scene box into
// the plot, projection and the ray back into the scene, the presets, the easing of angles
// and zoom, the pan that keeps a zoom under the pointer, and the small searches the
// drags and labels use.

#include "editor/eq_display/SceneCamera.h"

#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/PlotArea.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Vec = std::array<float, 3>;
    float dot (const Vec& a, const Vec& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    Vec sub (const Vec& a, const Vec& b) noexcept { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }

    // Distance from the camera to the middle of the scene box, the point (0, sceneHeight() / 2,
    // 0.45) around which it turns.
    constexpr float orbitDistance = 3.6f;
    // Lowest depth used as a divisor, so points beside or behind the camera neither divide by zero
    // nor flip to the other side.
    constexpr float depthFloor = 0.05f;
}

SceneCamera::SceneCamera (DisplayModel& m) : model (m) {}

// --- Scene mapping --------------------------------------------------------------------------

float SceneCamera::sceneHeight() const noexcept
{
    // The scene is always 2 units wide, from -1 to 1, so this height keeps the plot's proportions:
    // 1000 by 500 pixels gives 1.0.
    return 2.0f * (float) std::max (PlotArea::height (model.getHeight()), 1)
           / (float) std::max (PlotArea::width (model.getWidth()), 1);
}

// Logarithmic, with 10 Hz at -1 and 25 kHz at 1; 500 Hz lands at 0, since 50 is the square root of
// 2500. Frequencies outside that span go past the edges, and the lower bound only keeps the
// logarithm defined.
float SceneCamera::frequencyToSceneX (float hz) const noexcept
{
    const float p = (float) PlotArea::width (model.getWidth());
    return (std::log (std::max (hz, 1.0e-3f) / 10.0f) / std::log (2500.0f) * p) / std::max (p, 1.0f) * 2.0f - 1.0f;
}

// Inverse of frequencyToSceneX(), except that the result is held to 10 Hz to 25 kHz, so a position
// outside the box gives its nearest edge.
float SceneCamera::sceneXToFrequency (float x) const noexcept
{
    const float p = (float) PlotArea::width (model.getWidth());
    const float t = ((x + 1.0f) * 0.5f * std::max (p, 1.0f)) / (p != 0.0f ? p : 1.0f);
    return juce::jlimit (10.0f, 25000.0f, 10.0f * std::pow (2500.0f, t));
}

// 0 dB lies at half height. Gains may overshoot the range by 8 %: with a range of 12 dB the limit
// is 12.96 dB, at 1.04 times the scene height.
float SceneCamera::gainToSceneHeight (float gainDb) const noexcept
{
    const float r = std::max (model.dbRange, 1.0f);
    const float g = juce::jlimit (-1.08f * r, 1.08f * r, gainDb);
    return (r + g) / (2.0f * r) * sceneHeight();
}

// Inverse of gainToSceneHeight() but without its limit, so a height outside the box gives a gain
// beyond the range.
float SceneCamera::sceneHeightToGain (float y) const noexcept
{
    const float r = std::max (model.dbRange, 1.0f);
    return r * (2.0f * y / sceneHeight() - 1.0f);
}

// --- Camera and projection ------------------------------------------------------------------

Camera3D SceneCamera::build() const noexcept
{
    const float W = (float) model.getWidth(), H = (float) model.getHeight();
    const float A = sceneHeight();
    const float sy = std::sin (yaw), cy = std::cos (yaw), sp = std::sin (pitch), cp = std::cos (pitch);

    Camera3D c;
    // With both angles at 0 the camera looks straight along +z from z = 0.45 - 3.6 = -3.15. The
    // forward, right and up vectors stay perpendicular and of unit length, which
    // projectionFromScreen() relies on.
    c.forward = { -sy * cp, -sp, cy * cp };
    c.position = { orbitDistance * sy * cp, orbitDistance * sp + A * 0.5f, 0.45f - orbitDistance * cy * cp };
    c.right = { cy, 0.0f, sy };
    c.up = { -sp * sy, cp, sp * cy };

    // Collects the extent of the box's eight corners as seen at scale 1, with v pointing down like
    // screen coordinates. The fit below is derived from it.
    float umin = 1.0e9f, umax = -1.0e9f, vmin = 1.0e9f, vmax = -1.0e9f;
    for (float x : { -1.0f, 1.0f })
        for (float y : { 0.0f, A })
            for (float z : { 0.0f, 0.9f })
            {
                const Vec d = sub ({ x, y, z }, c.position);
                const float depth = std::max (dot (d, c.forward), depthFloor);
                const float u = dot (d, c.right) / depth, v = -dot (d, c.up) / depth;
                umin = std::min (umin, u);
                umax = std::max (umax, u);
                vmin = std::min (vmin, v);
                vmax = std::max (vmax, v);
            }

    // Turned away from straight-on, the box keeps some room for the labels around it.
    const float f = juce::jlimit (0.0f, 1.0f, (std::abs (pitch) + std::abs (yaw)) * 4.0f);
    // The room reaches its full size once the two angles add up to 0.25 rad: the margin grows from
    // 10 to 50 pixels, with 46 more taken off the right and 24 off the bottom.
    const float m = 10.0f + 40.0f * f;
    const float rightEdge = PlotArea::right (W) - 46.0f * f;
    const float bottomEdge = PlotArea::bottom (H) - 24.0f * f;
    // The smaller ratio lets the box fit in both directions. Zoom multiplies afterwards, so the
    // box fills the fitted area at zoom 1 and outgrows it above that.
    c.scale = std::min ((rightEdge - m) / std::max (umax - umin, 1.0e-4f), (bottomEdge - m) / std::max (vmax - vmin, 1.0e-4f)) * zoom;
    c.plotCentreX = (m + rightEdge) * 0.5f;
    c.plotCentreY = (m + bottomEdge) * 0.5f;
    // Puts the middle of the projected box, not the projected orbit centre, on the plot centre.
    // The two differ because perspective enlarges the nearer side.
    c.centreX = c.plotCentreX - (umax + umin) * c.scale * 0.5f + panX;
    c.centreY = c.plotCentreY - (vmax + vmin) * c.scale * 0.5f + panY;
    return c;
}

juce::Point<float> SceneCamera::project (const Camera3D& c, float x, float y, float z) noexcept
{
    const Vec d = sub ({ x, y, z }, c.position);
    const float depth = std::max (dot (d, c.forward), depthFloor);
    return { dot (d, c.right) * c.scale / depth + c.centreX, c.centreY - dot (d, c.up) * c.scale / depth };
}

// Unlike project(), this does not limit the depth, so a point behind the camera gives a negative
// value.
float SceneCamera::depthOf (const Camera3D& c, float x, float y, float z) noexcept
{
    return dot (sub ({ x, y, z }, c.position), c.forward);
}

// Intersects the view ray through a screen point with the plane where the given axis has the given
// value. On failure it returns false and leaves out untouched.
bool SceneCamera::projectionFromScreen (const Camera3D& c, juce::Point<float> p, int axis, float value, Vec& out) noexcept
{
    if (axis < 0 || axis > 2 || ! (c.scale != 0.0f))
        return false;
    const float u = (p.x - c.centreX) / c.scale, v = -(p.y - c.centreY) / c.scale;
    Vec dir;
    // Not normalised: its part along forward is exactly 1, so t below is the depth in front of the
    // camera.
    for (int i = 0; i < 3; ++i)
        dir[(size_t) i] = c.right[(size_t) i] * u + c.up[(size_t) i] * v + c.forward[(size_t) i];
    // A ray almost parallel to the plane would meet it very far away or not at all. The negated
    // comparison also rejects NaN.
    if (! (std::abs (dir[(size_t) axis]) >= 1.0e-5f))
        return false;
    const float t = (value - c.position[(size_t) axis]) / dir[(size_t) axis];
    // Refuses hits behind the camera or nearer than 0.05, the range in which project() limits the
    // depth and cannot be reversed.
    if (! (t >= 0.05f))
        return false;
    for (int i = 0; i < 3; ++i)
        out[(size_t) i] = c.position[(size_t) i] + t * dir[(size_t) i];
    return true;
}

float SceneCamera::bandDepth (int band) const noexcept
{
    return band >= 0 && band < DisplayModel::numBands ? model.depth01 (band) : 0.0f;
}

float SceneCamera::nodeSceneHeight (int band) const noexcept
{
    if (band < 0 || band >= DisplayModel::numBands)
        return gainToSceneHeight (0.0f);
    const float range = model.dbRange;
    const float H = (float) model.getHeight();
    const float g = juce::jlimit (-range, range, model.nodeGain[(size_t) band]);
    // Through the flat plot's own mapping and back, so the node sits where the 2D view
    // would put it on the gain axis.
    const float y = model.gainToY (g, model.laneOfBand (band));
    const float span = std::max (PlotArea::bottom (H) - 24.0f, 1.0f);
    // Reverses the axis mapping: y = 24 gives +range and y = 24 + span gives -range. The result is
    // held to 25 dB either way.
    const float back = juce::jlimit (-25.0f, 25.0f, (1.0f - (y - 24.0f) / span) * 2.0f * range - range);
    return gainToSceneHeight (back);
}

juce::Point<float> SceneCamera::nodeAnchor3D (int band) const noexcept
{
    if (band < 0 || band >= DisplayModel::numBands)
        return {};
    // The box is 0.9 deep, so a band depth of 0 to 1 covers it from front to back.
    return projectToScreen (frequencyToSceneX (model.nodeFrequency[(size_t) band]), nodeSceneHeight (band), 0.9f * bandDepth (band));
}

// Finds the depth at which the point (x, y, z) appears closest to the target, by a golden section
// search over the box's depth. It expects the distance to have a single minimum there.
float SceneCamera::depthNearestScreenPoint (float x, float y, juce::Point<float> target) const noexcept
{
    const auto c = build();
    auto distance = [&] (float z) { return project (c, x, y, z).getDistanceSquaredFrom (target); };
    float lo = 0.0f, hi = 0.9f;
    // The first probes, at 0.382 and 0.618 of the 0.9 depth. In this ratio one probe can be reused
    // after each narrowing, so a step needs only one new projection.
    float a = 0.3437694f, b = 0.5562306f;
    float fa = distance (a), fb = distance (b);
    constexpr float ratio = 0.618034f;
    // Each step keeps 0.618 of the interval; after 28 it is about a millionth of a unit wide.
    for (int i = 0; i < 28; ++i)
    {
        if (fa < fb)
        {
            hi = b;
            b = a;
            fb = fa;
            a = hi - ratio * (hi - lo);
            fa = distance (a);
        }
        else
        {
            lo = a;
            a = b;
            fa = fb;
            b = lo + ratio * (hi - lo);
            fb = distance (b);
        }
    }
    float z = 0.5f * (lo + hi);
    float best = distance (z);
    // The search only approaches the ends of the box, so both are tested separately. Ties go to an
    // end, and to the back if both are equal.
    if (const float d0 = distance (0.0f); d0 <= best)
    {
        z = 0.0f;
        best = d0;
    }
    if (distance (0.9f) <= best)
        z = 0.9f;
    return z;
}

juce::Point<float> SceneCamera::edgePoint (float x, float y, bool leftmost) const noexcept
{
    const auto c = build();
    const auto front = project (c, x, y, 0.0f), back = project (c, x, y, 0.9f);
    if (leftmost)
        return back.x < front.x ? back : front;
    // When front and back share the same x, the front point is returned for either side.
    return back.x > front.x ? back : front;
}

// --- Motion ---------------------------------------------------------------------------------

bool SceneCamera::presetAngles (int n, float& y, float& p) noexcept
{
    // An unknown number returns false and leaves both angles as they were. The angles stay within
    // the limits of orbit(), and the side presets pass the 1 rad threshold of isSideView().
    switch (n)
    {
        case CameraPreset::perspective:
            y = -0.24f;
            p = 0.32f;
            return true;
        case CameraPreset::top:
            y = 0.0f;
            p = 1.54f;
            return true;
        case CameraPreset::left:
            y = -1.5f;
            p = 0.1f;
            return true;
        case CameraPreset::right:
            y = 1.5f;
            p = 0.1f;
            return true;
        default: return false;
    }
}

void SceneCamera::setPreset (int n) noexcept
{
    float y = 0.0f, p = 0.0f;
    if (! presetAngles (n, y, p))
        return;
    preset = n;
    if (model.view3DFlat)
    {
        // From the parked camera the scene swings out of the flat front view.
        yaw = pitch = 0.0f;
        zoom = 1.0f;
        zoomVelocity = 0.0f;
        panX = panY = 0.0f;
        zoomAnchored = false;
        // animate() does nothing while the view is flat, so the flag must be cleared for the swing
        // to start.
        model.view3DFlat = false;
    }
    // Only the targets are set here; animate() moves the camera. Returning to zoom 1 also lets it
    // release a zoom anchor.
    targetZoom = 1.0f;
    targetYaw = y;
    targetPitch = p;
}

bool SceneCamera::animate (float dt) noexcept
{
    if (! model.view3D || model.view3DFlat)
        return false;
    // The share of the angle's distance left after this frame. With dt = 0.016 it is about 0.86,
    // so the camera turns 14 % of the remaining way.
    const float k = std::exp (-dt / 0.11f);

    const float yawBefore = yaw, pitchBefore = pitch, zoomBefore = zoom;
    // Zoom is eased as a logarithm, so going from 1 to 2 feels the same as going from 2 to 4.
    float z = std::log (std::max (zoom, 0.001f));
    const float zt = std::log (std::max (targetZoom, 0.001f));
    float v = zoomVelocity;
    // Four small steps, from a frame time of at most 50 ms, keep the spring stable after a long
    // pause. Its damping of 30 is twice the root of 225, the critical value, which approaches the
    // target without swinging past it.
    const float h = juce::jlimit (0.001f, 0.05f, dt) / 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        v += ((zt - z) * 225.0f - v * 30.0f) * h;
        z += v * h;
    }
    // Speed is checked as well as distance, so passing the target quickly does not count as having
    // arrived.
    const bool zoomSettled = std::abs (zt - z) < 2.0e-4f && std::abs (v) < 0.002f;
    if (zoomSettled)
    {
        v = 0.0f;
        z = zt;
    }
    zoom = std::exp (z);
    zoomVelocity = v;
    // The anchor is kept while zoomed in, because dropping it resets the pan to 0. Near zoom 1 the
    // permitted pan is almost 0 anyway, so nothing jumps.
    if (zoomAnchored && zoomSettled && targetZoom <= 1.0005f)
        zoomAnchored = false;

    bool changed = true;
    if (std::abs (targetYaw - yaw) < 0.001f && std::abs (targetPitch - pitch) < 0.001f && zoomSettled)
    {
        yaw = targetYaw;
        pitch = targetPitch;
        // The frame that snaps onto the targets still reports a change if it moved something; the
        // following ones return false.
        changed = yaw != yawBefore || pitch != pitchBefore || zoom != zoomBefore;
    }
    else
    {
        yaw += (targetYaw - yaw) * (1.0f - k);
        pitch += (targetPitch - pitch) * (1.0f - k);
    }

    // Must follow the updates above, since panFromAnchor() builds the camera from the new angles
    // and zoom.
    if (zoomAnchored)
        panFromAnchor();
    else
        panX = panY = 0.0f;
    return changed;
}

void SceneCamera::panFromAnchor() noexcept
{
    // The plot centre and the scale do not depend on the pan.
    const auto c = build();
    // The pan limit grows with the zoom: at zoom 2 a plot 1000 pixels wide may shift by 500 either
    // way, and at 1 or below not at all.
    const float e = std::max (zoom - 1.0f, 0.0f) * 0.5f;
    const float ex = e * (float) std::max (PlotArea::width (model.getWidth()), 1),
                ey = e * (float) std::max (PlotArea::height (model.getHeight()), 1);
    // Solves pointer = plot centre + pan + scale * anchor for the pan, which holds the anchored
    // spot under the pointer until the limit is reached.
    panX = juce::jlimit (-ex, ex, anchorScreenX - c.plotCentreX - c.scale * anchorU);
    panY = juce::jlimit (-ey, ey, anchorScreenY - c.plotCentreY - c.scale * anchorV);
}

void SceneCamera::orbit (float dx, float dy) noexcept
{
    // Angle and target are set together, so the view follows the drag directly and animate() has
    // nothing to ease back to. A movement of 100 turns it by 0.6 rad.
    yaw = targetYaw = juce::jlimit (-1.57f, 1.57f, yaw + 0.006f * dx);
    pitch = targetPitch = juce::jlimit (-0.2f, 1.54f, pitch + 0.006f * dy);
    preset = CameraPreset::perspective;
}

void SceneCamera::zoomAbout (juce::Point<float> pointer, float wheelStep) noexcept
{
    const auto c = build();
    anchorScreenX = pointer.x;
    anchorScreenY = pointer.y;
    // Stores the pointer's place relative to the plot centre with the current pan and scale
    // removed, so that panFromAnchor() can find it again at any zoom.
    anchorU = (pointer.x - c.plotCentreX - panX) / std::max (c.scale, 0.001f);
    anchorV = (pointer.y - c.plotCentreY - panY) / std::max (c.scale, 0.001f);
    zoomAnchored = true;
    // Multiplies the target rather than the current zoom, so quick wheel steps add up while the
    // easing is still under way. A step of 1 is a factor of about 1.82.
    targetZoom = juce::jlimit (0.5f, 4.0f, targetZoom * std::exp (0.6f * wheelStep));
}

bool SceneCamera::looksFromAbove() const noexcept
{
    return model.is3DActive() && pitch > 1.0f;
}

bool SceneCamera::isSideView() const noexcept
{
    // The pitch condition makes this and looksFromAbove() exclude each other: above 1 rad of pitch
    // the view counts as from above, whatever the yaw.
    return model.is3DActive() && std::abs (yaw) > 1.0f && pitch <= 1.0f;
}

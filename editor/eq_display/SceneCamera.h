#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/eq_display/NodeProjection.h"

#include <array>
#include <cstdint>

class DisplayModel;

/** The 3D view's camera presets, as the preset buttons carry them (there is no preset 2). */
namespace CameraPreset
{
    enum : int
    {
        perspective = 0,
        top = 1,
        left = 3,
        right = 4
    };
}

/** The camera of one frame: where it stands, its axes, the projection scale (pixels per
    scene unit at unit depth), the projection centre (with the pan) and the plot centre
    (without it). */
struct Camera3D
{
    std::array<float, 3> position {}, right {}, up {}, forward {};
    float scale = 1.0f, centreX = 0.0f, centreY = 0.0f, plotCentreX = 0.0f, plotCentreY = 0.0f;
};

/** The 3D view's scene and its orbit camera.

    The scene: x from -1 (10 Hz) to +1 (25 kHz), logarithmic; y from 0 (the bottom of the
    gain range) to the scene height A, the plot's aspect in half plot widths; z from 0
    (front) to 0.9 (back), the analyser's history and the bands' depth. The camera orbits
    the box's centre at a distance of 3.6 and fits the box into the plot; it eases towards
    its target angles and zooms on a spring in log space, about the pointer when asked.

    Plain C++ over the model (size, range, nodes, view), which it places the nodes for in
    the active 3D view (NodeProjection); message thread. */
class SceneCamera final : public NodeProjection
{
public:
    explicit SceneCamera (DisplayModel&);

    // --- State ---------------------------------------------------------------------------
    std::int32_t preset = CameraPreset::perspective;   // the preset last chosen (CameraPreset)
    float yaw = 0.0f, pitch = 0.0f, zoom = 1.0f;
    float targetYaw = 0.0f, targetPitch = 0.0f, targetZoom = 1.0f;
    float zoomVelocity = 0.0f;                    // the zoom spring, log-zoom units per second
    float panX = 0.0f, panY = 0.0f;               // screen offset of the scene, pixels
    float anchorU = 0.0f, anchorV = 0.0f;         // the zoom anchor, unit-scale screen offset
    float anchorScreenX = 0.0f, anchorScreenY = 0.0f;
    bool zoomAnchored = false;

    // --- Scene mapping -------------------------------------------------------------------
    float sceneHeight() const noexcept;
    float frequencyToSceneX (float hz) const noexcept;
    float sceneXToFrequency (float x) const noexcept;
    float gainToSceneHeight (float gainDb) const noexcept;
    /** A scene height back to dB on the plot's range (what a drag from the side writes). */
    float sceneHeightToGain (float y) const noexcept;

    // --- Camera and projection -------------------------------------------------------------
    Camera3D build() const noexcept;
    static juce::Point<float> project (const Camera3D&, float x, float y, float z) noexcept;
    juce::Point<float> projectToScreen (float x, float y, float z) const noexcept { return project (build(), x, y, z); }
    /** Where the ray through the screen point meets the plane axis (0 x, 1 y, 2 z) = value;
        false for a ray along the plane or a hit less than 0.05 in front of the camera. */
    static bool projectionFromScreen (const Camera3D&, juce::Point<float>, int axis, float value, std::array<float, 3>& out) noexcept;
    bool projectionFromScreen (juce::Point<float> p, int axis, float value, std::array<float, 3>& out) const noexcept
    {
        return projectionFromScreen (build(), p, axis, value, out);
    }
    /** The camera depth of a scene point (not floored). */
    static float depthOf (const Camera3D&, float x, float y, float z) noexcept;

    /** The scene height of the band's node: its animated gain on the plot's range. */
    float nodeSceneHeight (int band) const noexcept;
    /** The screen point of the band's node at its depth. */
    juce::Point<float> nodeAnchor3D (int band) const noexcept override;
    /** The band's depth 0..1 ("sdepth" / 100), 0 for a band above 99 or without it. */
    float bandDepth (int band) const noexcept;
    /** The depth 0..0.9 whose projection of (x, y, depth) lies nearest the screen point. */
    float depthNearestScreenPoint (float x, float y, juce::Point<float> target) const noexcept;
    /** The screen point of (x, y, 0) or (x, y, 0.9), whichever lies further left (or
        right); the front one on ties. */
    juce::Point<float> edgePoint (float x, float y, bool leftmost) const noexcept;

    // --- Motion ----------------------------------------------------------------------------
    /** Chooses a preset; from a parked camera it first restarts at the front view (and
        unparks it). */
    void setPreset (int presetNumber) noexcept;
    /** One frame of easing; true when the angles or the zoom moved. */
    bool animate (float seconds) noexcept;
    void panFromAnchor() noexcept;
    /** Turns the camera by a pointer movement (current and target together). */
    void orbit (float dx, float dy) noexcept;
    /** Starts a zoom by a wheel step that keeps the scene under the pointer. */
    void zoomAbout (juce::Point<float> pointer, float wheelStep) noexcept;

    /** Seen from above (pitch over 1 rad) or from the side (yaw beyond 1 rad, pitch at
        most 1), in the active 3D view. */
    bool looksFromAbove() const noexcept;
    bool isSideView() const noexcept;

    /** The preset table: yaw and pitch of each CameraPreset; false for any other number. */
    static bool presetAngles (int presetNumber, float& yawOut, float& pitchOut) noexcept;

private:
    DisplayModel& model;
};

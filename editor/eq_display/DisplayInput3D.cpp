// The 3D view's pointer rules: the camera buttons, turning the camera, moving a node in
// the scene, dragging a band's depth along the view ray, zooming about the pointer and
// creating a band on the floor or the front plane with a double-click.

#include "editor/eq_display/DisplayInput.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/ScenePainter.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Scene depth 0 to 0.9 becomes 0 to 100 percent, limited at both ends: 0.45 gives 50. drag3D
    // multiplies by the same 0.9 to place the front-view drag plane, so the two must change
    // together.
    float depthPercent (float sceneDepth) noexcept { return juce::jlimit (0.0f, 100.0f, sceneDepth / 0.9f * 100.0f); }
}

// Tries the uses of a press in order and returns true once one has taken it. The tests depend on
// that order: the camera buttons win over what lies behind them, and a depth drag with Ctrl or Alt
// wins over turning the camera or moving the node.
bool DisplayInput::press3D (juce::Point<float> pos, const juce::ModifierKeys& mods, int band)
{
    const bool right = mods.isRightButtonDown(), middle = mods.isMiddleButtonDown();
    const bool shift = mods.isShiftDown(), ctrl = mods.isCommandDown(), alt = mods.isAltDown();
    auto& camera = display.camera();

    // The buttons answer whenever the 3D view is chosen, even while is3DActive() is false. Area i
    // belongs to preset i, so both arrays must keep the same order.
    if (model.view3D && ! right)
    {
        const auto& areas = display.scene().cameraButtonAreas;
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].contains (pos))
            {
                display.setCameraPreset (ScenePainter::buttonPresets[i]);
                return true;
            }
    }

    if (model.is3DActive())
    {
        // Without this test a plain press on the readout panel would count as a press on empty
        // scene and start turning the camera. False leaves the press to the caller.
        const bool panelPress = band < 0 && ! right && ! shift && ! middle && readoutPanelContains (pos);
        if (panelPress)
            return false;
        if (band >= 0 && (ctrl || alt) && ! right)
        {
            beginDepthDrag (band, pos, true);
            return true;
        }
        if (right)
            return band < 0;   // a right press on a node leads to the ring
        // A middle press turns the camera even when it lands on a node. The drag starts with moved
        // false, which is how release3D recognises a still click.
        if (band < 0 || middle)
        {
            cameraDrag = { true, false, pos };
            return true;
        }
        // Sets dragBand and dragMovesGain, which drag3D reads, and opens the frequency and gain
        // gestures. The depth gesture is added below where the view needs it.
        beginBandDrag (band, pos);
        model.picked.fill (false);
        nodeDrag3D.active = true;
        // Keeps the node from jumping to the pointer. With the anchor at (200, 100) and a press at
        // (203, 98) the offset is (-3, 2); a pointer at (213, 98) then aims at (210, 100).
        nodeDrag3D.offset = camera.nodeAnchor3D (band) - pos;
        // Only the views from above and from the side write depth during a node drag. The choice
        // is stored at the press, and release3D ends the depth gesture by this flag instead of
        // asking the camera again.
        nodeDrag3D.depthGesture = camera.looksFromAbove() || camera.isSideView();
        if (nodeDrag3D.depthGesture)
            if (auto* depth = model.findBandParameter (band, "sdepth"))
                depth->beginChangeGesture();
        return true;
    }

    // The flat display in 3D mode has no view ray to follow, so this depth drag works from
    // vertical pointer travel alone.
    if (model.view3D && band >= 0 && (ctrl || alt) && ! right)
    {
        beginDepthDrag (band, pos, false);
        return true;
    }
    return false;
}

// Opens a depth gesture that stays open until release3D ends it. The band must be a valid index,
// since it is used on the node arrays; a band without a depth parameter starts no drag.
void DisplayInput::beginDepthDrag (int band, juce::Point<float> pos, bool inScene)
{
    auto* depth = model.findBandParameter (band, "sdepth");
    if (depth == nullptr)
        return;
    const auto& camera = display.camera();
    depthDragBand = band;
    depthDrag.startY = pos.y;
    depthDrag.depth = model.depthValue (band);
    depthDrag.mode3D = inScene;
    depthDrag.last = pos;
    if (inScene)
    {
        // The node's scene x and height are frozen for the whole drag, so only depth can answer
        // the pointer. The travel is added up from the node's anchor, not from the press point, so
        // a press beside the node's centre causes no jump.
        depthDrag.sceneX = camera.frequencyToSceneX (model.nodeFrequency[(size_t) band]);
        depthDrag.sceneY = camera.nodeSceneHeight (band);
        depthDrag.accumulated = camera.nodeAnchor3D (band);
    }
    depth->beginChangeGesture();
    // Picks are dropped only when the drag changes the selection; a depth drag on the band already
    // selected leaves them.
    if (band != model.selectedBand)
    {
        model.selectedBand = band;
        model.picked.fill (false);
    }
    display.shared.needsRepaint = true;
}

// Serves one running drag per call, a depth drag before a camera drag before a node drag, and
// returns false when none is active.
bool DisplayInput::drag3D (juce::Point<float> pos, const juce::ModifierKeys& mods)
{
    auto& camera = display.camera();
    if (depthDragBand >= 0)
    {
        // Shift moves a tenth as fast.
        const float f = mods.isShiftDown() ? 0.1f : 1.0f;
        // Travel is taken from the last event, not from the press, so pressing or releasing Shift
        // midway changes the speed from there on without a jump.
        const auto d = pos - depthDrag.last;
        depthDrag.last = pos;
        // In the flat display 1.5 pixels are one percent: 30 pixels up add 20, or 2 with Shift. In
        // the scene the slowed travel is collected in a point of its own, which may drift away
        // from the real pointer.
        if (depthDrag.mode3D)
        {
            // The depth whose projection lies nearest the pointer's path.
            depthDrag.accumulated += d * f;
            depthDrag.depth = depthPercent (camera.depthNearestScreenPoint (depthDrag.sceneX, depthDrag.sceneY, depthDrag.accumulated));
        }
        else
        {
            // Upwards deepens.
            depthDrag.depth = juce::jlimit (0.0f, 100.0f, depthDrag.depth - f * d.y * (2.0f / 3.0f));
        }
        model.setBandParameter (depthDragBand, "sdepth", depthDrag.depth);
        display.shared.needsRepaint = true;
        return true;
    }

    if (cameraDrag.active)
    {
        const auto d = pos - cameraDrag.last;
        cameraDrag.last = pos;
        // There is no tolerance: a single pixel marks the drag as moved, and coming back to the
        // start does not undo that.
        if (d.x != 0.0f || d.y != 0.0f)
            cameraDrag.moved = true;
        camera.orbit (d.x, d.y);
        display.shared.needsRepaint = true;
        return true;
    }

    // dragBand is tested as well because deleteBand sets it to -1 when the dragged band is deleted
    // during the drag.
    if (nodeDrag3D.active && dragBand >= 0)
    {
        const int band = dragBand;
        const auto target = pos + nodeDrag3D.offset;
        const auto cam = camera.build();
        // Gain stays within the visible scale and never beyond 25 dB: a range of 12 allows -12 to
        // 12, a range of 30 allows -25 to 25.
        const float limit = std::min (model.dbRange, 25.0f);
        auto gainAt = [&] (float sceneY) { return juce::jlimit (-limit, limit, camera.sceneHeightToGain (sceneY)); };
        std::array<float, 3> hit {};
        if (camera.looksFromAbove())
        {
            // From above, the pointer is projected onto the level plane at the node's own height,
            // so x gives frequency and z gives depth while gain stays untouched. If the projection
            // fails, nothing is written and the band keeps its values.
            if (SceneCamera::projectionFromScreen (cam, target, 1, camera.nodeSceneHeight (band), hit))
            {
                model.setBandParameter (band, "freq", camera.sceneXToFrequency (hit[0]));
                model.setBandParameter (band, "sdepth", depthPercent (hit[2]));
            }
        }
        else if (camera.isSideView())
        {
            // From the side, the plane stands at the node's frequency. Height gives gain and z
            // gives depth; frequency cannot be read along this view and is not written.
            if (SceneCamera::projectionFromScreen (cam, target, 0, camera.frequencyToSceneX (model.nodeFrequency[(size_t) band]), hit))
            {
                if (dragMovesGain)
                    model.setBandParameter (band, "gain", gainAt (hit[1]));
                model.setBandParameter (band, "sdepth", depthPercent (hit[2]));
            }
        }
        else if (SceneCamera::projectionFromScreen (cam, target, 2, camera.bandDepth (band) * 0.9f, hit))
        {
            // In the remaining views the plane lies at the band's own depth, parallel to the
            // front, so the drag changes frequency and gain and leaves depth alone.
            model.setBandParameter (band, "freq", camera.sceneXToFrequency (hit[0]));
            if (dragMovesGain)
                model.setBandParameter (band, "gain", gainAt (hit[1]));
        }
        pointerInside = true;
        pointerAt = pos;
        display.shared.needsRepaint = true;
        return true;
    }
    return false;
}

// Ends what press3D began. Depth and camera drags are finished here and return true. A node drag
// returns false, because only its depth gesture is ended here, not the frequency and gain gestures
// from beginBandDrag.
bool DisplayInput::release3D (const juce::MouseEvent& e)
{
    if (depthDragBand >= 0)
    {
        if (auto* depth = model.findBandParameter (depthDragBand, "sdepth"))
            depth->endChangeGesture();
        depthDragBand = -1;
        display.shared.needsRepaint = true;
        return true;
    }

    if (cameraDrag.active)
    {
        cameraDrag.active = false;
        // A still click on the scene deselects.
        if (! cameraDrag.moved && ! e.mods.isMiddleButtonDown())
        {
            model.selectedBand = -1;
            model.picked.fill (false);
            boxActive = false;
        }
        display.shared.needsRepaint = true;
        return true;
    }

    if (nodeDrag3D.active)
    {
        nodeDrag3D.active = false;
        if (dragBand >= 0 && nodeDrag3D.depthGesture)
            if (auto* depth = model.findBandParameter (dragBand, "sdepth"))
                depth->endChangeGesture();
        nodeDrag3D.depthGesture = false;
        // drag3D writes the parameters directly and never moves dragPoint, which still holds the
        // place from the press. Running applyBandDrag now would send the band back there.
        dragApplyPending = false;
    }
    return false;
}

void DisplayInput::zoomCamera (juce::Point<float> pos, float dy)
{
    display.camera().zoomAbout (pos, dy);
    display.shared.needsRepaint = display.shared.layersDirty = true;
}

// Turns a double-click on empty scene into a point on one plane and creates a bell there. A side
// view looks along the frequency axis, so it gives no frequency and creates nothing.
void DisplayInput::createBandOnPlane (juce::Point<float> pos)
{
    display.shared.needsRepaint = true;
    const auto& areas = display.scene().cameraButtonAreas;
    // The union is the rectangle around the first and fourth button, so a double-click in a gap
    // between buttons creates no band either.
    if (areas[0].getUnion (areas[3]).contains (pos))
        return;
    auto& camera = display.camera();
    if (camera.isSideView())
        return;

    // Seen from above the floor at 0 dB takes the click, else the front plane.
    const bool above = camera.pitch > 1.0f;
    std::array<float, 3> hit {};
    if (! camera.projectionFromScreen (pos, above ? 1 : 2, above ? camera.gainToSceneHeight (0.0f) : 0.0f, hit))
        return;
    // Points beyond the ends of the frequency axis are ignored, not moved to the nearest end.
    if (hit[0] < -1.0f || hit[0] > 1.0f)
        return;

    const float frequency = camera.sceneXToFrequency (hit[0]);
    float gain = 0.0f;
    if (! above)
    {
        // The front plane is 2 units wide, so its height is twice the plot's height over its
        // width, and that height covers -R to R. An 800 by 400 plot gives a span of 1; with R at
        // 12, a hit at 0.75 gives 0.75 * 24 - 12 = 6 dB. The lower limits of 1 prevent a division
        // by zero in an empty plot.
        const float R = std::max (model.dbRange, 1.0f);
        const float span = 2.0f * (float) std::max (PlotArea::height (model.getHeight()), 1)
                           / (float) std::max (PlotArea::width (model.getWidth()), 1);
        gain = juce::jlimit (-std::min (R, 25.0f), std::min (R, 25.0f), hit[1] / span * 2.0f * R - R);
    }
    // The given frequency and gain replace those addBandAt would read from the point. The point
    // still decides the lane when the display has two. A negative result means no slot was free.
    const int band = addBandAt (pos, BandSpec { frequency, gain, 1.0f, BandShape::bell });
    if (band < 0)
        return;
    // addBandAt leaves the slot's depth as it was, so a click on the floor has to write its own. A
    // click on the front plane keeps the depth found in the slot.
    if (above)
    {
        // The clicked depth is an edit of its own for the host as well.
        if (auto* depth = model.findBandParameter (band, "sdepth"))
        {
            depth->beginChangeGesture();
            model.setBandParameter (band, "sdepth", depthPercent (hit[2]));
            depth->endChangeGesture();
        }
    }
    selectBand (band);
}

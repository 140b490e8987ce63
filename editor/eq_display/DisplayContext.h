#pragma once

#include "editor/eq_display/DisplayShared.h"

class BandValueEntry;
class DisplayAnalyser;
class DisplayCurves;
class DisplayInput;
class DisplayModel;
class DisplayPainter;
class FocusGlow;
class FrameUpdate;
class HarmonicMarkers;
class InteractionAnimation;
class NodeAnimation;
class PhaseView;
class RightClickRing;
class SaturationMeasure;
class SceneCamera;
class ScenePainter;
class TerrainHistory;
class UnmaskOverlay;
class WidthDisplay;

/** What the display's larger parts (the input, the paint, the frame update, the 3D scene,
    the interaction animation and the curve snapshot) work with: the component they draw
    into and take events from, the shared state, and the other parts. The display fills it
    before it builds its parts; a part keeps the reference and reaches the others only when
    it runs. The smaller parts take just the parts they read instead. */
struct DisplayContext
{
    juce::Component& component;
    DisplayShared& shared;

    DisplayModel& modelPart;
    SceneCamera& cameraPart;
    DisplayCurves& curvesPart;
    DisplayAnalyser& analyserPart;
    TerrainHistory& terrainPart;
    NodeAnimation& nodeAnimationPart;
    InteractionAnimation& animationPart;
    RightClickRing& ringPart;
    BandValueEntry& entryPart;
    DisplayInput& inputPart;
    FrameUpdate& framePart;
    HarmonicMarkers& harmonicsPart;
    UnmaskOverlay& unmaskPart;
    SaturationMeasure& saturationPart;
    DisplayPainter& painterPart;
    ScenePainter& scenePart;
    PhaseView& phasePart;
    FocusGlow& focusGlowPart;
    WidthDisplay& widthPart;

    DisplayModel& model() const noexcept { return modelPart; }
    SceneCamera& camera() const noexcept { return cameraPart; }
    DisplayCurves& curves() const noexcept { return curvesPart; }
    DisplayAnalyser& analyser() const noexcept { return analyserPart; }
    TerrainHistory& terrain() const noexcept { return terrainPart; }
    NodeAnimation& nodeAnimation() const noexcept { return nodeAnimationPart; }
    InteractionAnimation& animation() const noexcept { return animationPart; }
    RightClickRing& ring() const noexcept { return ringPart; }
    BandValueEntry& entry() const noexcept { return entryPart; }
    DisplayInput& input() const noexcept { return inputPart; }
    FrameUpdate& frame() const noexcept { return framePart; }
    HarmonicMarkers& harmonics() const noexcept { return harmonicsPart; }
    UnmaskOverlay& unmask() const noexcept { return unmaskPart; }
    SaturationMeasure& saturation() const noexcept { return saturationPart; }
    DisplayPainter& painter() const noexcept { return painterPart; }
    ScenePainter& scene() const noexcept { return scenePart; }
    PhaseView& phaseView() const noexcept { return phasePart; }
    FocusGlow& focusGlow() const noexcept { return focusGlowPart; }
    WidthDisplay& widthDisplay() const noexcept { return widthPart; }

    /** Chooses a camera preset (CameraPreset; others change nothing) and marks the whole
        display for repaint. */
    void setCameraPreset (int preset) const;
};

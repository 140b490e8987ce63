#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/BandCurves.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/CurveSnapshot.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayPainter.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/FocusGlow.h"
#include "editor/eq_display/FrameUpdate.h"
#include "editor/eq_display/HarmonicMarkers.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PhaseView.h"
#include "editor/eq_display/RightClickRing.h"
#include "editor/eq_display/SaturationMeasure.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/ScenePainter.h"
#include "editor/eq_display/TerrainHistory.h"
#include "editor/eq_display/UnmaskOverlay.h"
#include "editor/eq_display/WidthDisplay.h"
#include "editor/look/BackgroundMedia.h"
#include "processor/AnalysisData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

struct EditorServices;

/** The analyser and curve component of the equaliser screen, made of parts:

    - model: the bands as the display reads them from the processor, the view, the plot
      geometry, the band nodes and the selection (plain C++);
    - curves: each band's magnitude and phase at the 320 columns;
    - analyser: the spectrum from the processor's analysis rings;
    - nodeAnimation and animation: the nodes' motion and the interaction animations;
    - input, ring and entry: pointer, keys and wheel, the right-click ring, the value field;
    - frame: the frame update (`tick`) and the repaint rate;
    - painter: the layers `paint` draws in order, with their caches;
    - camera, terrain and scene: the 3D view's orbit camera, its analyser history and its
      frame (the rasterised terrain, the scene overlays and the camera buttons);
    - harmonics, unmask and saturation: the module displays (the harmonic markers, the
      Unmask and resonance-control overlays, what the saturation adds).

    The component is the only piece that knows every part. It builds them with what each
    works with: the smaller parts get the few parts they read, the larger ones (input,
    painter, frame, scene, animation) a DisplayContext it fills first. The flags, the
    callbacks and the backdrop that the editor and the parts share are its DisplayShared
    base, so that the editor sets them on the display itself.

    The object is several megabytes of inline arrays: allocate it on the heap. Everything
    runs on the message thread. */
class EqDisplay : public juce::Component, public DisplayShared
{
public:
    static constexpr int numBands = DisplayModel::numBands;
    static constexpr int columns = BandCurveTables::columns;
    static constexpr int maxHalf = DisplayAnalyser::maxHalf;

    explicit EqDisplay (const EditorServices&);
    ~EqDisplay() override;

    // --- Parts -------------------------------------------------------------------------------
    DisplayModel& model() noexcept { return modelPart; }
    const DisplayModel& model() const noexcept { return modelPart; }
    DisplayCurves& curves() noexcept { return curvesPart; }
    DisplayAnalyser& analyser() noexcept { return analyserPart; }
    NodeAnimation& nodeAnimation() noexcept { return nodeAnimationPart; }
    InteractionAnimation& animation() noexcept { return animationPart; }
    DisplayInput& input() noexcept { return inputPart; }
    RightClickRing& ring() noexcept { return ringPart; }
    BandValueEntry& entry() noexcept { return entryPart; }
    FrameUpdate& frame() noexcept { return framePart; }
    HarmonicMarkers& harmonics() noexcept { return harmonicsPart; }
    const HarmonicMarkers& harmonics() const noexcept { return harmonicsPart; }
    UnmaskOverlay& unmask() noexcept { return unmaskPart; }
    SaturationMeasure& saturation() noexcept { return saturationPart; }
    DisplayPainter& painter() noexcept { return painterPart; }
    SceneCamera& camera() noexcept { return cameraPart; }
    const SceneCamera& camera() const noexcept { return cameraPart; }
    TerrainHistory& terrain() noexcept { return terrainPart; }
    ScenePainter& scene() noexcept { return scenePart; }
    // The phase view, the focus band's glow and the stereo width glow
    PhaseView& phaseView() noexcept { return phasePart; }
    FocusGlow& focusGlow() noexcept { return focusGlowPart; }
    WidthDisplay& widthDisplay() noexcept { return widthPart; }

    // --- Settings ------------------------------------------------------------------------
    void setView (int view);
    void setShowReadouts (bool);
    void setShowPhase (bool);
    void setAnalyzerOn (bool);
    void setAnalyzerPre (bool);
    void setAnalyzerSpeed (int speed);
    void setAnalyzerSmoothing (int mode);
    /** Chooses a camera preset (CameraPreset; others change nothing); from the parked
        camera the scene first starts at the front view. */
    void setCameraPreset (int preset);

    /** The curve snapshot's type (the snapshot itself is the shared `curveSnapshot`). */
    using Thumb = CurveThumb;
    /** Takes a fresh snapshot of the curves (and the band curves the 3D view draws). */
    void captureCurveSnapshot() { ::captureCurveSnapshot (context); }

    // --- Queries -------------------------------------------------------------------------
    int currentView() const noexcept { return modelPart.currentView(); }
    bool isRingShown() const noexcept { return ringPart.isRingShown(); }
    bool isRepaintIdle() const noexcept { return framePart.isRepaintIdle(); }
    float bandValue (int band, const char* name) const noexcept { return modelPart.bandValue (band, name); }
    juce::Point<float> nodeAnchor (int band) const noexcept { return modelPart.nodeAnchor (band); }
    int countPickedBands() const noexcept { return modelPart.countPickedBands(); }
    /** Opens the ring for the ring band at its node, ready to take the next click (the
        band card's stand-in for a band it has no controls for); an unused band only
        drops the pending right-click. */
    void placeBandPopup() { ringPart.openSticky(); }

    // --- Frame, paint and events -------------------------------------------------------------
    void tick (double nowMs) { framePart.tick (nowMs); }
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    // What the parts reach of the display; filled before any part is built.
    DisplayContext context;
    DisplayModel modelPart;
    SceneCamera cameraPart;
    DisplayCurves curvesPart;
    DisplayAnalyser analyserPart;
    TerrainHistory terrainPart;
    NodeAnimation nodeAnimationPart;
    InteractionAnimation animationPart;
    RightClickRing ringPart;
    BandValueEntry entryPart;
    DisplayInput inputPart;
    FrameUpdate framePart;
    HarmonicMarkers harmonicsPart;
    UnmaskOverlay unmaskPart;
    SaturationMeasure saturationPart;
    DisplayPainter painterPart;
    ScenePainter scenePart;
    PhaseView phasePart;
    FocusGlow focusGlowPart;
    WidthDisplay widthPart;
    // The display reads the analyser sets and the width scope while it lives.
    ReaderHold analyserReading, widthReading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqDisplay)
};

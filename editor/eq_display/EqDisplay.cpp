// The display component: its parts, the settings the editor gives it, the paint that
// lists the layers in their order, and the events it hands to its input.

#include "editor/eq_display/EqDisplay.h"

#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>

EqDisplay::EqDisplay (const EditorServices& p)
    : context { *this,         *this,     modelPart, cameraPart,    curvesPart, analyserPart,  terrainPart, nodeAnimationPart,
                animationPart, ringPart,  entryPart, inputPart,     framePart,  harmonicsPart, unmaskPart,  saturationPart,
                painterPart,   scenePart, phasePart, focusGlowPart, widthPart },
      modelPart (p),
      cameraPart (modelPart),
      curvesPart (modelPart),
      analyserPart (modelPart, animationPart, saturationPart, unmaskPart, *this),
      terrainPart (modelPart, analyserPart),
      nodeAnimationPart (modelPart, inputPart),
      animationPart (context),
      ringPart (modelPart, inputPart, framePart, *this),
      entryPart (modelPart, animationPart, nodeAnimationPart, *this, *this),
      inputPart (context),
      framePart (context),
      harmonicsPart (modelPart, analyserPart, inputPart, *this),
      unmaskPart (modelPart, analyserPart, *this),
      saturationPart (modelPart, analyserPart),
      painterPart (context),
      scenePart (context),
      phasePart (modelPart, curvesPart, inputPart, animationPart),
      focusGlowPart (modelPart, analyserPart, animationPart),
      widthPart (modelPart, analyserPart, curvesPart, painterPart, *this)
{
    modelPart.projection = &cameraPart;
    analyserReading.hold (&p.analysis.analyserReaders);
    widthReading.hold (&p.widthScopeReaders);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    analyserPart.configureAnalyzer (modelPart.sampleRate());
    addChildComponent (entryPart.valueEntry);
}

EqDisplay::~EqDisplay() = default;

// --- Settings ---------------------------------------------------------------------------

void EqDisplay::setView (int view)
{
    auto& m = modelPart;
    const bool was3D = m.view3D;
    m.view3D = view == DisplayView::threeD;
    m.laneMode = view == DisplayView::threeD ? DisplayView::stereo
                                             : std::clamp (view, (int) DisplayView::stereo, (int) DisplayView::leftRight);
    if (m.view3D && ! was3D)
        setCameraPreset (CameraPreset::perspective);
    if (! m.view3D)
    {
        m.view3DFlat = true;
        cameraPart.zoomVelocity = 0.0f;
        cameraPart.zoomAnchored = false;
    }
    // The lane solos belong to their own views.
    auto& processor = m.processor;
    if (view != DisplayView::leftRight)
    {
        processor.listenLeft.store (false);
        processor.listenRight.store (false);
    }
    if (view != DisplayView::midSide)
    {
        processor.listenMid.store (false);
        processor.listenSide.store (false);
    }

    // The new view shows its own bands: a selection or picks of others are dropped.
    if (m.selectedBand >= 0 && ! m.isUsed (m.selectedBand))
    {
        m.selectedBand = -1;
        if (onBandSelected)
            onBandSelected (-1);
    }
    for (int b = 0; b < numBands; ++b)
        if (! m.isUsed (b))
            m.picked[(size_t) b] = false;
    inputPart.dragBand = inputPart.hoverBand = -1;
    needsRepaint = layersDirty = true;
}

void EqDisplay::setShowReadouts (bool on)
{
    modelPart.readoutsOn = on;
    needsRepaint = true;
    if (! on)
        inputPart.hoverValueKind = inputPart.valueDragKind = -1;
}

void EqDisplay::setShowPhase (bool on)
{
    animationPart.phaseView = on;
    needsRepaint = true;
}

void EqDisplay::setAnalyzerOn (bool on)
{
    analyserPart.analyzerOn = on;
    modelPart.processor.analysis.analyserOn.store (on);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerPre (bool pre)
{
    analyserPart.analyzerPre = pre;
    modelPart.processor.analysis.analyserPre.store (pre);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerSpeed (int speed)
{
    analyserPart.analyzerSpeed = std::clamp (speed, 0, 3);
    analyserPart.configureAnalyzer (modelPart.sampleRate());
}

void EqDisplay::setAnalyzerSmoothing (int mode)
{
    analyserPart.analyzerSmoothing = std::clamp (mode, 0, 2);
    needsRepaint = true;
}

void EqDisplay::setCameraPreset (int preset)
{
    context.setCameraPreset (preset);
}

void DisplayContext::setCameraPreset (int preset) const
{
    cameraPart.setPreset (preset);
    shared.needsRepaint = shared.layersDirty = true;
}

void EqDisplay::resized()
{
    modelPart.setSize (getWidth(), getHeight());
    needsRepaint = layersDirty = true;
    backgroundMedia.setDisplayWidth (getWidth());
}

// --- Paint ------------------------------------------------------------------------------

void EqDisplay::paint (juce::Graphics& g)
{
    auto& p = painterPart;
    DisplayPainter::PaintTimer timer (p.paintMsAverage);     // folds the paint time in on leaving by any path
    ++p.paintCount;
    p.checkRenderer();
    auto f = p.frameValues (g);
    if (modelPart.is3DActive())
        scenePart.startFrame (g);   // the pool renders the terrain while the backdrop is drawn
    else
    {
        // The pool draws the filled spectrum while the backdrop is drawn.
        auto planned = f;
        p.planPlot (planned);
        p.startAnalyserShapes (g, planned);
    }
    p.drawBackdrop (g, f);
    if (! p.clipToVisibleRegion (g, f))
        return;
    if (modelPart.is3DActive())
    {
        p.draw3DView (g);
        p.restoreCoveredArea (g, f, false);
        return;
    }

    // The 2D view, bottom to top.
    p.planPlot (f);
    p.publishSpectrumSnapshot (f);
    p.startFocusGlow (f);       // the glow's pool renders the haze while the analyser is drawn
    p.drawLaneHighlight (g, f);
    p.drawAnalyserLayer (g, f.scale, f.upper.bottom, f.upperHeight, f.lower.top, f.plotBottom, f.lowerHeight, f.nyquist, f.focus);
    // The pool makes the width glow's strands (laid out for the plot clip they are drawn
    // under) while the focus glow, the grid and the band areas are drawn.
    p.placeColumns (f);
    p.updateBandCurves (f.bypassed);
    {
        juce::Graphics::ScopedSaveState plot (g);
        g.reduceClipRegion (f.plotClip);
        // The pool is asked for (and so made) only when there are strands to make.
        widthPart.startWidthGlow (g, p.paintColumnX.data(),
                                  [&p]() -> juce::ThreadPool* { return p.glowStrokesOnPool ? &p.strokePoolOf() : nullptr; });
    }
    p.drawFurtherTraces (g, f);
    p.drawLaneDivider (g, f);
    p.drawFocusGlow (g, f);
    p.drawGrid (g, f);
    p.drawModuleOverlays (g);

    p.beginPlotClip (g, f);
    p.publishSummedResponse (f);
    p.drawBandAreaLayer (g, f);
    p.drawResponseAndPhase (g, f);
    p.drawOtherLaneDim (g, f);
    p.drawDynamicRangePreview (g, f);
    p.drawFocusCurve (g, f);
    p.drawNewBandPreview (g, p.paintColumnX, f.width, f.height);
    p.endPlotClip (g);

    p.drawPhaseOverlayLayer (g, f);
    p.drawPointerLine (g, f);
    p.drawBoxPick (g);
    p.drawBandMarkers (g, f.bypassed, f.focus);
    p.drawTopOverlays (g);
    p.restoreCoveredArea (g, f, true);
}

// --- Events -----------------------------------------------------------------------------

void EqDisplay::mouseMove (const juce::MouseEvent& e) { inputPart.mouseMove (e); }
void EqDisplay::mouseExit (const juce::MouseEvent& e) { inputPart.mouseExit (e); }
void EqDisplay::mouseDown (const juce::MouseEvent& e) { inputPart.mouseDown (e); }
void EqDisplay::mouseDrag (const juce::MouseEvent& e) { inputPart.mouseDrag (e); }
void EqDisplay::mouseUp (const juce::MouseEvent& e) { inputPart.mouseUp (e); }
void EqDisplay::mouseDoubleClick (const juce::MouseEvent& e) { inputPart.mouseDoubleClick (e); }
void EqDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w) { inputPart.mouseWheelMove (e, w); }
bool EqDisplay::keyPressed (const juce::KeyPress& key) { return inputPart.keyPressed (key); }

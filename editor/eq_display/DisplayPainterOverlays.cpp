// The module overlays (the Unmask cut and curves, the resonance-control curve and the
// harmonic markers, drawn by their own parts) and the layers whose displays are still to
// come: the comparison trace and its overlay, the resonance marks and the summed response
// beyond the lanes' totals, each drawing nothing yet in its place. The 3D scene and its
// camera buttons are handed to the scene painter.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/HarmonicMarkers.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PhaseView.h"
#include "editor/eq_display/ScenePainter.h"
#include "editor/eq_display/UnmaskOverlay.h"

void DisplayPainter::drawModuleOverlays (juce::Graphics& g)
{
    {
        const auto upper = model.laneBounds (0), lower = model.laneBounds (1);
        display.unmask().drawUnmaskCutTrace (g, upper.bottom, upper.bottom - upper.top, lower.bottom, lower.bottom - lower.top,
                                             model.sampleRate() * 0.5);
    }
    drawMaskOverlay (g);
    drawResonanceOverlay (g);
    drawResonances (g);
    drawHarmonicsLayer (g);
}

void DisplayPainter::drawPhaseOverlayLayer (juce::Graphics& g, const PaintFrame& f)
{
    if (animation.phaseViewFade > 0.001f)
        display.phaseView().drawPhaseOverlay (g, f.rate, f.bypassed);
}

void DisplayPainter::drawAnalyzerTrace (juce::Graphics&, float, float, float, float, double) {}
void DisplayPainter::drawTraceOverlay (juce::Graphics&, const juce::Path*, float, float, double) {}
void DisplayPainter::drawHarmonicsLayer (juce::Graphics& g) { display.harmonics().drawHarmonicsLayer (g); }
void DisplayPainter::drawResonances (juce::Graphics&) {}
void DisplayPainter::drawMaskOverlay (juce::Graphics& g) { display.unmask().drawMaskOverlay (g); }
void DisplayPainter::drawResonanceOverlay (juce::Graphics& g) { display.unmask().drawResonanceOverlay (g); }
void DisplayPainter::drawSummedResponse (juce::Graphics&, const std::array<float, columns>&) {}
void DisplayPainter::drawHarmonicMarkers (juce::Graphics& g) { display.harmonics().drawHarmonicLabel (g); }
void DisplayPainter::drawResonanceFixMarker (juce::Graphics&) {}
// The 3D view's frame and controls are the scene painter's.
void DisplayPainter::drawTerrain3D (juce::Graphics& g) { display.scene().drawTerrain3D (g); }
void DisplayPainter::drawCameraPresetButtons (juce::Graphics& g) { display.scene().drawCameraPresetButtons (g); }
void DisplayPainter::drawDepthHint (juce::Graphics& g) { display.scene().drawDepthHint (g); }

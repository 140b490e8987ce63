// The curve snapshot: the analyser trace, the summed response and the band nodes of the
// display, normalised to its plot, refreshed at every 3D frame and for the miniatures
// while the display is hidden.

#include "editor/eq_display/CurveSnapshot.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayPainter.h"
#include "editor/eq_display/PlotArea.h"

#include <algorithm>
#include <cmath>

void captureCurveSnapshot (DisplayContext& display)
{
    auto& model = display.model();
    auto& analyser = display.analyser();
    auto& painter = display.painter();
    auto& snap = display.shared.curveSnapshot;
    const int W = model.getWidth(), H = model.getHeight();
    if (W <= 125 || H <= 33)
        return;

    const float w = (float) W, h = (float) H;
    const float p = std::max (PlotArea::width (w), 1.0f), q = std::max (PlotArea::height (h), 1.0f);
    const double rate = model.sampleRate(), nyquist = rate * 0.5;
    const bool bypassed = model.bypassed();
    const float R = model.dbRange;

    // 1. The analyser trace, kept as it was while there is none.
    snap.hasSpectrum = analyser.analyzerOn && ! analyser.laneSilent[0];
    if (snap.hasSpectrum)
        for (int i = 0; i < CurveThumb::columns; ++i)
        {
            const float x = (float) i * p / 319.0f + PlotArea::leftEdge;
            snap.spectrum[(size_t) i]
                = (PlotArea::bottom (h) - analyser.spectrumY (x, nyquist, PlotArea::bottom (h), PlotArea::height (h))) / q;
        }

    // 2. The band curves of the active bands (the same store and rule as the 2D paint).
    display.curves().setCurveSampleRate (rate);
    painter.updateBandCurves (bypassed);

    // 3. Nodes and states.
    int used = 0;
    for (int b = 0; b < CurveThumb::numBands; ++b)
    {
        const auto i = (size_t) b;
        snap.bandState[i] = 0;
        if (! model.isUsed (b))
            continue;
        ++used;
        const bool active = model.isOn (b) && ! model.bandLaneIsOff (b);
        snap.bandState[i] = active && ! bypassed ? 1 : 2;
        snap.nodeX[i] = (model.bandX (b) - PlotArea::leftEdge) / p;
        const float g = juce::jlimit (-R, R, model.nodeGain[i]);
        snap.nodeY[i] = ((1.0f - (g + R) / (2.0f * R)) * (PlotArea::bottom (h) - 24.0f) + 24.0f - PlotArea::topEdge) / q;
    }

    // 4. The summed response and the marks.
    auto yOf = [&] (float db) { return ((1.0f - (R + db) / (2.0f * R)) * (h - 46.0f) + 24.0f - PlotArea::topEdge) / q; };
    const auto& freq = display.curves().columnFreq;
    const float logSpan = std::log (2500.0f);
    for (int k = 0; k < CurveThumb::columns; ++k)
    {
        float sum = 0.0f;
        for (int b = 0; b < CurveThumb::numBands; ++b)
            if (painter.bandCurveValid[(size_t) b])
                sum += painter.bandCurves[(size_t) b][(size_t) k];
        const float x = std::log (freq[(size_t) k] / 10.0f) / logSpan * PlotArea::width (w) + PlotArea::leftEdge;
        snap.curveX[(size_t) k] = (x - PlotArea::leftEdge) / p;
        snap.curveY[(size_t) k] = yOf (sum);
    }
    snap.zeroDbY = yOf (0.0f);
    snap.usedCount = used;
    auto markX = [&] (float f) { return std::log (f / 10.0f) / logSpan * PlotArea::width (w) / p; };
    snap.x10Hz = markX (10.0f);
    snap.x100Hz = markX (100.0f);
    snap.x1kHz = markX (1000.0f);
    snap.snapshotRange = R;
    ++snap.generation;
}

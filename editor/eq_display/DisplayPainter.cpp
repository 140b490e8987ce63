// The painter's frame: the paint timer, the renderer rule and the image type of the cached
// layers, the values one paint computes once, the visible region and the 3D branch, and
// the hashes the layer keys are made of.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // A plain function, so that the paint timer can hold it as its default clock where a caller
    // supplies none.
    double hiResMs() { return juce::Time::getMillisecondCounterHiRes(); }
}

// Asks the context for its parts during construction, so the display must have them ready before
// it makes the painter.
DisplayPainter::DisplayPainter (DisplayContext& d)
    : display (d),
      model (d.model()),
      curves (d.curves()),
      analyser (d.analyser()),
      animation (d.animation())
{
}

DisplayPainter::~DisplayPainter()
{
    // Shapes still on the pool are drawn before the layer they draw into goes.
    finishAnalyserShapes();
}

// --- Timer, hashes and rules ----------------------------------------------------------------

DisplayPainter::PaintTimer::PaintTimer (double& a, double (*c)()) noexcept
    : average (a), clock (c != nullptr ? c : &hiResMs), start (clock())
{
}

DisplayPainter::PaintTimer::~PaintTimer()
{
    // One paint counts for at most 100 ms, which limits how far a single stall can pull the
    // average. Each paint then moves it a tenth of the way: from 4 ms, a paint of 14 ms gives 5.
    // The average is written on destruction, so it must outlive the timer.
    const double elapsed = std::min (clock() - start, 100.0);
    average += (elapsed - average) * 0.1;
}

std::uint64_t DisplayPainter::hashFloat (std::uint64_t key, float value) noexcept
{
    // Hashes the exact bit pattern, copied because reading a float through an integer pointer is
    // undefined. Values that compare equal can still differ here, as 0.0 and -0.0 do.
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return hashWord (key, bits);
}

bool DisplayPainter::rendererIsNative (bool hasPeer, const juce::String& engineName) noexcept
{
    // A window that names no engine draws through the software path as well.
    return hasPeer && engineName.isNotEmpty() && engineName != "Software Renderer";
}

int DisplayPainter::analyserBlock (float scale) noexcept
{
    const float r = std::round (scale);
    // Whole scales from 2 up give their own number, with a small tolerance for inexact ones: 1.995
    // gives 2, while 1.5 and 2.25 give 1.
    return scale >= 1.99f && std::abs (scale - r) < 0.01f ? (int) r : 1;
}

juce::Image DisplayPainter::createLayerImage (juce::Image::PixelFormat format, int width, int height, bool clear) const
{
    // A display without a size yet would ask for a zero or negative image; each side is at least
    // one pixel instead.
    width = width < 2 ? 1 : width;
    height = height < 2 ? 1 : height;
    if (useNativeImages)
        return juce::Image (format, width, height, clear, juce::NativeImageType());
    return juce::Image (format, width, height, clear, juce::SoftwareImageType());
}

void DisplayPainter::trace (const char* layer) const
{
    if (paintTrace != nullptr)
        paintTrace->push_back (layer);
}

void DisplayPainter::drawLayerImage (juce::Graphics& g, const juce::Image& image, float scale)
{
    // Images are drawn with the context's current opacity, so one left by earlier drawing would
    // fade the layer.
    g.setOpacity (1.0f);
    // At scale 1 image pixels and screen pixels match, so a direct blend is tried first, with the
    // normal draw as the fallback when it returns false. At other scales the layer is in physical
    // pixels and is shrunk: 1600 pixels at scale 2 cover 800.
    if (scale == 1.0f)
    {
        if (! directraster::blendImage (g, image, image.getBounds()))
            g.drawImageAt (image, 0, 0);
    }
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void DisplayPainter::drawStretched (juce::Graphics& g, const juce::Image& image, float width, float height)
{
    // An invalid image has no width or height to divide by below.
    if (! image.isValid())
        return;
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::scale (width / (float) image.getWidth(),
                                                                 height / (float) image.getHeight()));
}

// --- Frame ------------------------------------------------------------------------------------

void DisplayPainter::checkRenderer()
{
    bool native = false;
    // A supplied name function takes precedence over the window. With neither that nor a peer, the
    // result stays non-native.
    if (rendererName)
        native = rendererIsNative (true, rendererName());
    else if (auto* peer = display.component.getPeer())
    {
        const auto engines = peer->getAvailableRenderingEngines();
        const int current = peer->getCurrentRenderingEngine();
        // An index outside the engine list becomes an empty name, which rendererIsNative treats as
        // software.
        native = rendererIsNative (true, juce::isPositiveAndBelow (current, engines.size()) ? engines[current] : juce::String());
    }
    if (native != useNativeImages)
    {
        // The cached layers were made as the other image type, so they are dropped together with
        // the switch; createLayerImage uses the new flag from here on.
        useNativeImages = native;
        backdropLayer = {};
        backdropBase = {};
        curveLayer = {};
    }
}

DisplayPainter::PaintFrame DisplayPainter::frameValues (juce::Graphics& g) const
{
    PaintFrame f;
    f.width = (float) display.component.getWidth();
    f.height = (float) display.component.getHeight();
    f.rate = model.sampleRate();
    f.bypassed = model.bypassed();
    f.bounds = display.component.getLocalBounds().toFloat();
    // Never below 1, so a layer is not enlarged by drawLayerImage's division.
    f.scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    return f;
}

bool DisplayPainter::clipToVisibleRegion (juce::Graphics& g, const PaintFrame& f) const
{
    // Leaves out the rightmost 76 pixels, so a width of 800 is clipped to 724. The result is false
    // when nothing remains to be painted.
    return g.reduceClipRegion (0, 0, juce::roundToInt (f.width - 76.0f), display.component.getHeight());
}

void DisplayPainter::restoreCoveredArea (juce::Graphics& g, const PaintFrame& f, bool withGrid)
{
    if (! display.shared.coveredArea)
        return;
    const auto area = display.shared.coveredArea();
    // A cheap test on the bounding box first; the exact region is applied below, inside the saved
    // state, so neither the clip nor the opacity reaches later drawing.
    if (area.isEmpty() || ! g.getClipBounds().intersects (area.getBounds().getSmallestIntegerContainer()))
        return;
    trace ("covered");
    juce::Graphics::ScopedSaveState keep (g);
    if (! g.reduceClipRegion (area))
        return;
    g.setOpacity (1.0f);
    // The backdrop goes first because the grid lies on top of it. Both are drawn whole, and the
    // clip confines them to the covered area.
    drawLayerImage (g, backdropLayer.image, f.scale);
    if (withGrid && gridImage.isValid())
        drawStretched (g, gridImage, f.width, f.height);
}

void DisplayPainter::draw3DView (juce::Graphics& g)
{
    trace ("terrain");
    // Later calls paint over earlier ones: the terrain is the base, and the ring ends up above the
    // readout.
    drawTerrain3D (g);
    drawCameraPresetButtons (g);
    drawDepthHint (g);
    // The same height as the model's readoutFont, in which buildBandReadout measures the cells.
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    trace ("readout");
    drawBandReadout (g);
    if (display.ring().ringFade > 0.0f)
    {
        trace ("ring");
        display.ring().drawRightClickRing (g);
    }
}

void DisplayPainter::planPlot (PaintFrame& f) const
{
    // Needs the height, rate and bypass state that frameValues fills in, so it has to run after it
    // on the same frame.
    f.plotBottom = PlotArea::bottom (f.height);
    f.plotHeight = f.plotBottom - PlotArea::topEdge;
    f.nyquist = f.rate * 0.5;
    // With a single lane both calls return the full plot, so upper and lower are then equal.
    f.upper = model.laneBounds (0);
    f.lower = model.laneBounds (1);
    f.upperHeight = f.upper.bottom - f.upper.top;
    f.lowerHeight = f.lower.bottom - f.lower.top;
    // No focused band, or a bypassed equaliser, gives a focus of zero.
    f.focus = animation.focusBand >= 0 && ! f.bypassed ? animation.focusStrength() : 0.0f;
    f.gridInLayer = ! model.splitOn();
    // Falls from 1 to 0.2 as the phase view fades in; halfway it is 0.6.
    f.shade = 1.0f - 0.8f * animation.phaseViewFade;
    f.plotClip = { 0, 10, display.component.getWidth(), juce::roundToInt (f.plotHeight) };
}

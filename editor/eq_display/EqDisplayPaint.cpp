// The display's paint: the cached backdrop, then the 2D layers in their fixed order (or
// the 3D view), the band curve cache, the cached curve layer with its key, the published
// curve snapshot and the paint timer.

#include "editor/eq_display/EqDisplay.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Default clock for PaintTimer, in milliseconds. Its zero point is arbitrary, so only the
    // difference between two readings means anything.
    double hiResMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // Draws an image made at physical pixel size back in component units. At scale 1.5 an 800 unit
    // wide component has a 1200 pixel image, and shrinking by 1 / 1.5 gives 800 units that land
    // one to one on the physical pixels.
    void drawLayerImage (juce::Graphics& g, const juce::Image& image, float scale)
    {
        // JUCE draws images with the opacity of the current fill, so a translucent colour set by
        // an earlier layer would fade the image without this reset.
        g.setOpacity (1.0f);
        if (scale == 1.0f)
            g.drawImageAt (image, 0, 0);
        else
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }

    // Fits the whole image to the given size whatever its resolution, so the grid image can be
    // drawn at a scale slightly different from the one it was rendered at.
    void drawStretched (juce::Graphics& g, const juce::Image& image, float width, float height)
    {
        // An invalid image has zero width and height, which would make both scale factors
        // divisions by zero.
        if (! image.isValid())
            return;
        g.setOpacity (1.0f);
        g.drawImageTransformed (image, juce::AffineTransform::scale (width / (float) image.getWidth(),
                                                                     height / (float) image.getHeight()));
    }
}

// --- Timer, hashes and the renderer rule -------------------------------------------------

EqDisplay::PaintTimer::PaintTimer (double& a, double (*c)()) noexcept
    : average (a), clock (c != nullptr ? c : &hiResMs), start (clock())
{
}

// Running in the destructor means that a paint that returns early is measured too.
EqDisplay::PaintTimer::~PaintTimer()
{
    // A single paint counts for at most 100 ms, so one long stall cannot dominate the average.
    const double elapsed = std::min (clock() - start, 100.0);
    // Exponential moving average with a weight of one tenth: an average of 4 ms and a paint of 14
    // ms give 5 ms.
    average += (elapsed - average) * 0.1;
}

// Hashes the exact bit pattern, so the smallest change of a value changes the input of the key.
// 0.0 and -0.0 compare equal as floats but hash differently, which costs at most a needless
// redraw.
std::uint64_t EqDisplay::hashFloat (std::uint64_t key, float value) noexcept
{
    std::uint32_t bits = 0;
    // memcpy is the well defined way to read the bits of a float; a pointer cast would break the
    // aliasing rules.
    std::memcpy (&bits, &value, sizeof (bits));
    return hashWord (key, bits);
}

// An empty name counts as software, which is also what paint passes when the peer's current engine
// index is out of range.
bool EqDisplay::rendererIsNative (bool hasPeer, const juce::String& engineName) noexcept
{
    // A window that names no engine draws through the software path as well.
    return hasPeer && engineName.isNotEmpty() && engineName != "Software Renderer";
}

// Gives the whole-number scale from 2 upwards and 1 for everything else: 2.0 gives 2 and 3.0 gives
// 3, while 1.5 and 2.5 give 1 because they are not close to an integer.
int EqDisplay::analyserBlock (float scale) noexcept
{
    const float r = std::round (scale);
    return scale >= 1.99f && std::abs (scale - r) < 0.01f ? (int) r : 1;
}

// --- Band curves ---------------------------------------------------------------------------

void EqDisplay::updateBandCurves (bool bypassed)
{
    // The rate comes from the curve state, so paint calls setCurveSampleRate before this method.
    // It is part of each record, so a rate change forces every visible band to be computed again.
    const double rate = curves.curveRate;
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        // Only the visibility flag is cleared for a hidden band. Its cache record stays, so a band
        // switched back on with unchanged values can reuse its curve.
        bandCurveValid[i] = false;
        if (bypassed || bandValue (b, "on") < 0.5f || bandValue (b, "used") < 0.5f || bandLaneIsOff (b))
            continue;

        const int shape = effectiveBandType (b);
        const bool hasGain = shapeHasGain (shape);
        // The sum is limited first and scaled afterwards: offsets and node gain adding up to 30 dB
        // become 25, and a node scale of 0.5 then gives 12.5. Shapes without gain use 0, so their
        // record does not change with the gain values.
        const double gain = hasGain ? (double) juce::jlimit (-25.0f, 25.0f, dynGainOffset[i] + nodeGain[i] + modGainOffset[i])
                                          * (double) nodeScale[i]
                                    : 0.0;
        const float frequency = modulatedFrequency (b), q = modulatedQ (b), slope = nodeSteepness[i];
        const int extra = processor.analysis.bands[i].specCount.load (std::memory_order_relaxed);
        auto& record = bandCurveCache[i];

        // Reuse needs exact equality of every input, with no tolerance. Shapes from 100 upwards
        // and bands with a positive specCount are computed on every paint, because the record does
        // not hold everything their curve depends on.
        const bool reuse = extra <= 0 && shape < 100 && record.valid && record.shape == shape && record.gain == gain
                        && record.frequency == frequency && record.q == q && record.slope == slope && record.rate == rate;
        if (! reuse)
        {
            auto* curve = bandCurves[i].data();
            const auto spec = makeCreativeFilterSpec (b);
            computeBandCurve (shape, (float) gain, frequency, q, slope, curve, &spec);
            ++curveEvaluations;
            // For shapes from 100 upwards the node scale is applied to the finished curve, column
            // by column. Scales of 0.999 and above count as full and skip the loop.
            if (shape >= 100 && nodeScale[i] < 0.999f)
                for (int k = 0; k < columns; ++k)
                    curve[k] *= nodeScale[i];
            // Extra stages change the curve in place, after the base curve is computed. The order
            // matters because computeBandCurve fills the same buffer.
            const bool added = hasGain && addBandExtraStages (b, curve);
            // The last field marks the record as reusable. It is false when extra stages were
            // added or the shape is 100 or higher, so the next paint computes the band again even
            // if the stored values match.
            record = { shape, gain, frequency, q, slope, rate, shape < 100 && ! added };
        }
        bandCurveValid[i] = true;
    }
}

// Folds what the cached grid and band area image depends on into one number. Anything new that
// drawBandAreas reads must be added here, or the image stays stale. The pixel scale is not
// included; paint compares it separately. The call must follow the filling of paintColumnX and
// updateBandCurves, since both are hashed.
std::uint64_t EqDisplay::curveLayerKey (float shade, bool gridInLayer, bool bypassed, float focus) const noexcept
{
    const float width = (float) getWidth(), height = (float) getHeight();
    std::uint64_t k = hashStart;
    for (float v : { width, height, 10.0f, height - 22.0f, dbRange, shade })
        k = hashFloat (k, v);
    k = hashWord (k, gridInLayer ? 1u : 0u);
    // The rebuild count stands in for the grid's pixels, so a newly rendered grid also renews the
    // layer that contains it.
    k = hashWord (k, (std::uint64_t) gridRebuilds);
    k = hashWord (k, hasTwoLanes() ? 1u : 0u);
    k = hashWord (k, bypassed ? 1u : 0u);
    k = hashWord (k, (std::uint64_t) laneMode);
    // The offset of 2 keeps the value positive when no band is selected: -1 becomes 1 and band 0
    // becomes 2.
    k = hashWord (k, (std::uint64_t) (selectedBand + 2));
    k = hashWord (k, (std::uint64_t) (focusBand + 2));
    k = hashFloat (k, focus);
    // Lane -1 is the undivided plot, 0 and 1 are the two lanes. The y positions of two gain values
    // capture the vertical mapping of each.
    for (int lane = -1; lane <= 1; ++lane)
    {
        const auto span = laneBounds (lane);
        k = hashWord (k, laneIsOff (lane) ? 1u : 0u);
        for (float v : { gainToY (0.0f, lane), gainToY (10.0f, lane), span.top, span.bottom })
            k = hashFloat (k, v);
    }
    // Three sample columns stand for the whole frequency to x mapping, which avoids hashing every
    // position.
    for (int c : { 0, 160, 319 })
        k = hashFloat (k, paintColumnX[(size_t) c]);
    for (int b = 0; b < numBands; ++b)
    {
        const bool shown = bandCurveValid[(size_t) b];
        // The flag is hashed for hidden bands too, so the same curve shown by a different band
        // gives a different sequence.
        k = hashWord (k, shown ? 1u : 0u);
        if (! shown)
            continue;
        k = hashWord (k, (std::uint64_t) (laneOfBand (b) + 2));
        k = hashWord (k, bandShade (b));
        k = hashWord (k, bandShadeDim (b));
        // Every column value is hashed, so a band recomputed with an identical result keeps the
        // cached layer usable.
        for (float v : bandCurves[(size_t) b])
            k = hashFloat (k, v);
    }
    return k;
}

// --- Paint -------------------------------------------------------------------------------

void EqDisplay::paint (juce::Graphics& g)
{
    // 1. Start
    PaintTimer timer (paintMsAverage);
    // Counts every call, including those that return before the 2D layers.
    ++paintCount;
    // Records the layer names in drawing order when a trace list is attached and does nothing
    // otherwise. Keep each call next to the drawing it names.
    auto trace = [this] (const char* name) { if (paintTrace != nullptr) paintTrace->push_back (name); };

    // 2. Renderer
    bool native = false;
    // A set rendererName callback replaces the peer lookup. With neither a callback nor a peer,
    // native stays false.
    if (rendererName)
        native = rendererIsNative (true, rendererName());
    else if (auto* peer = getPeer())
    {
        const auto engines = peer->getAvailableRenderingEngines();
        const int current = peer->getCurrentRenderingEngine();
        native = rendererIsNative (true, juce::isPositiveAndBelow (current, engines.size()) ? engines[current] : juce::String());
    }
    // Both cached layers are dropped when the renderer kind changes, so they are created again
    // during this paint instead of being carried over.
    if (native != useNativeImages)
    {
        useNativeImages = native;
        backdropLayer = {};
        curveLayer = {};
    }

    // 3. Frame values
    const float width = (float) getWidth(), height = (float) getHeight();
    const double rate = sampleRate();
    const bool bypassed = readRaw (bypassParam) > 0.5f;
    const auto bounds = getLocalBounds().toFloat();
    // Scales below 1 are raised to 1, so layer images never have fewer pixels than the component
    // has units.
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);

    // 4. Backdrop
    {
        trace ("backdrop");
        juce::Image frame;
        std::int32_t frameCount = 0;
        {
            // The lock covers only the two copies. juce::Image is a reference-counted handle, so
            // the copy is cheap, and taking the generation under the same lock keeps it matched to
            // the frame.
            const juce::ScopedLock lock (backgroundMedia.lock);
            frame = backgroundMedia.frame;
            frameCount = backgroundMedia.generation;
        }
        const float opacity = backdropAmount;
        const bool useFrame = frame.isValid() && opacity > 0.001f;
        // The tint count fills the upper half, the opacity counts in thousandths (0.5 becomes
        // 500), and a frame in use adds its generation. The added 1 makes generation 0 contribute
        // 2, so a first frame differs from no frame.
        const std::uint64_t key = ((std::uint64_t) (std::uint32_t) backdrop.changeCount << 32)
                                ^ ((std::uint64_t) std::lround (opacity * 1000.0f) * 0x9E3779B1ull)
                                ^ (useFrame ? 2ull * ((std::uint64_t) frameCount + 1ull) : 0ull);
        // A component with no size still gets an image of at least one pixel, because JUCE images
        // cannot be empty.
        const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * height));
        auto& layer = backdropLayer;
        const bool sized = layer.image.isValid() && layer.image.getWidth() == iw && layer.image.getHeight() == ih;
        if (! (sized && layer.key == key && layer.scale == scale))
        {
            // The image is allocated only on a size change and is not cleared, since the first
            // fill below covers the full bounds.
            if (! sized)
                layer.image = createLayerImage (juce::Image::RGB, iw, ih, false);
            juce::Graphics lg (layer.image);
            // From here on drawing uses component units; the transform maps them to physical
            // pixels.
            lg.addTransform (juce::AffineTransform::scale (scale));
            const auto c0 = backdrop.tint (0xff040404u), c1 = backdrop.tint (0xff151516u);
            lg.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, c0, 0.0f, height, false));
            lg.fillRect (bounds);
            lg.setGradientFill (juce::ColourGradient (juce::Colour (0x12ffffffu), width * 0.5f, height * 0.35f,
                                                      juce::Colour (0x00ffffffu), width * 0.5f, height * 1.1f, true));
            lg.fillRect (bounds);
            if (useFrame)
            {
                lg.setOpacity (opacity);
                lg.drawImageWithin (frame, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
                lg.setOpacity (1.0f);
            }
            // The key and scale are stored together with the new pixels, so the next paint with
            // equal values only draws the image.
            layer.key = key;
            layer.scale = scale;
        }
        drawLayerImage (g, layer.image, scale);
    }

    // 5. Visible region: the strip of the level meter on the right is never painted.
    if (! g.reduceClipRegion (0, 0, juce::roundToInt (width - 76.0f), getHeight()))
        return;

    // 6. 3D view
    if (is3DActive())
    {
        trace ("terrain");
        drawTerrain3D (g);
        drawCameraPresetButtons (g);
        drawDepthHint (g);
        g.setFont (g.getCurrentFont().withHeight (11.0f));
        trace ("readout");
        drawBandReadout (g);
        if (ringFade > 0.0f)
        {
            trace ("ring");
            drawRightClickRing (g);
        }
        // The 3D view leaves here, so this paint does not touch the curve snapshot, which keeps
        // the values of the last 2D paint.
        return;
    }

    // 7. 2D frame values
    const float plotBottom = height - 22.0f, plotHeight = plotBottom - 10.0f;
    const double nyquist = rate * 0.5;
    const auto upper = laneBounds (0), lower = laneBounds (1);
    const float upperHeight = upper.bottom - upper.top, lowerHeight = lower.bottom - lower.top;
    // Focus is 0 without a focus band or when bypassed, which switches off the glow and the focus
    // curve further down.
    const float focus = focusBand >= 0 && ! bypassed ? focusStrength() : 0.0f;

    // 8. Spectrum snapshot
    if (analyzerOn && ! laneSilent[0])
    {
        curveSnapshot.hasSpectrum = true;
        for (int k = 0; k < columns; ++k)
        {
            // Spreads the columns evenly over the plot: the first lies at 10 and the last at width
            // - 114, which is 686 for a width of 800.
            const float x = (width - 124.0f) * (float) k / 319.0f + 10.0f;
            const float y = spectrumY (x, nyquist, plotBottom, plotHeight);
            // Stored as a height above the plot bottom: 0 at the bottom, 1 at the top. This is the
            // opposite direction to curveY, which grows downwards. With a plot height of 368 and a
            // bottom of 378, y = 194 gives 0.5.
            curveSnapshot.spectrum[(size_t) k] = (plotBottom - y) / std::max (plotHeight, 1.0f);
        }
    }
    else
        curveSnapshot.hasSpectrum = false;

    // 9. Lane highlight
    if (hasTwoLanes())
    {
        const int selectedLane = selectedBand >= 0 && bandUsed (selectedBand) ? laneOfBand (selectedBand) : -1;
        int hoveredLane = -1;
        // No lane counts as hovered while a band is dragged or when the pointer is outside the
        // plot.
        if (pointerInside && dragBand < 0 && pointerAt.x >= 10.0f && pointerAt.x <= width - 114.0f
            && pointerAt.y >= 10.0f && pointerAt.y <= plotBottom)
            hoveredLane = laneAtY (pointerAt.y);
        for (int lane = 0; lane < 2; ++lane)
        {
            const auto span = laneBounds (lane);
            const juce::Rectangle<float> r (10.0f, span.top, width - 124.0f, span.bottom - span.top);
            if (lane == selectedLane)
            {
                trace ("laneHighlight");
                g.setColour (paletteWithAlpha (paletteAccent, 0.035f));
                g.fillRoundedRectangle (r, 4.0f);
                g.setColour (paletteWithAlpha (paletteAccent, 0.15f));
                // Moving the outline in by half a unit keeps the one unit stroke inside the lane
                // rectangle.
                g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
            }
            else if (lane == hoveredLane)
            {
                trace ("laneHighlight");
                g.setColour (paletteWithAlpha (paletteAccent, 0.02f));
                g.fillRoundedRectangle (r, 4.0f);
            }
        }
    }

    // 10. Analyser layer and traces
    trace ("analyser");
    drawAnalyserLayer (g, scale, upper.bottom, upperHeight, lower.top, plotBottom, lowerHeight, nyquist, focus);

    // 11. Further analyser traces
    if (analyzerOn)
    {
        drawAnalyzerTrace (g, upper.bottom, upperHeight, plotBottom, lowerHeight, nyquist);
        // The overlay receives the live trace path only if that trace was drawn and the analyser
        // is not in pre mode; otherwise it gets a null pointer.
        drawTraceOverlay (g, ! analyzerPre && liveTraceDrawn ? &liveTracePath : nullptr, upper.bottom, upperHeight, nyquist);
    }

    // 12. Labels font and lane divider
    g.setFont (makeUiFont (9.5f, 0.2f, true));
    if (hasTwoLanes())
    {
        trace ("laneDivider");
        g.setColour (paletteWithAlpha (paletteAccent, 0.08f));
        g.drawHorizontalLine (juce::roundToInt (plotHeight * 0.5f + 10.0f), 10.0f, width - 114.0f);
        if (laneSilent[1] && analyzerOn)
            drawMinusInfLabel (g, 32.0f, lower.top + 14.0f);
    }

    // 13. Focus glow on the analyser trace (its gradient belongs to the focus glow layer,
    // which draws nothing yet).
    if (focus > 0.01f && ! bypassed)
    {
        trace ("focusGlow");
        drawFocusHighlight (g, upper.bottom, upperHeight, nyquist);
    }

    // 14. Grid image
    const bool gridInLayer = readRaw (ttOnParam) <= 0.5f;
    // This must come before the curve layer key is built, because the key includes gridRebuilds.
    // Scale differences up to 0.01 keep the existing grid image.
    if (layersDirty || ! gridImage.isValid() || std::abs (scale - gridScale) > 0.01f)
        renderGridImage (scale);
    // Here the grid goes straight to the screen, below the module overlays. In the other mode it
    // is part of the curve layer and therefore lands above them.
    if (! gridInLayer)
    {
        trace ("grid");
        drawStretched (g, gridImage, width, height);
    }

    // 15. Module overlays
    drawHarmonicsLayer (g);
    drawResonances (g);
    drawMaskOverlay (g);
    drawResonanceOverlay (g);

    // 16. Plot clip and columns
    g.saveState();
    const juce::Rectangle<int> plotClip (0, 10, getWidth(), juce::roundToInt (plotHeight));
    // This clip holds until the restoreState after the new-band preview. Code in between that
    // lifts it must set it again.
    g.reduceClipRegion (plotClip);
    setCurveSampleRate (rate);
    // The column positions are refreshed before anything uses them: the snapshot, the layer key,
    // the band areas and the overlay paths all read this array.
    for (int k = 0; k < columns; ++k)
        paintColumnX[(size_t) k] = frequencyToX (columnFreq[(size_t) k]);

    // 17. Band curves
    updateBandCurves (bypassed);

    // 18. Published summed response
    {
        const float zero = gainToY (0.0f, -1);
        for (int k = 0; k < columns; ++k)
        {
            // Band curves are in dB, so adding them combines the bands: +6 and -2 give +4. Hidden
            // bands add nothing, and with bypass on the result is the flat zero line.
            float sum = 0.0f;
            for (int b = 0; b < numBands; ++b)
                if (bandCurveValid[(size_t) b])
                    sum += bandCurves[(size_t) b][(size_t) k];
            // Positions are stored relative to the plot, 0 at its left or top edge and 1 at its
            // right or bottom edge, so a reader can draw them at another size. The lower limit of
            // 1 prevents division by zero in a tiny component.
            curveSnapshot.curveX[(size_t) k] = (paintColumnX[(size_t) k] - 10.0f) / std::max (width - 124.0f, 1.0f);
            curveSnapshot.curveY[(size_t) k] = (gainToY (sum, -1) - 10.0f) / std::max (plotHeight, 1.0f);
        }
        curveSnapshot.zeroDbY = (zero - 10.0f) / std::max (plotHeight, 1.0f);
        // Raised after the snapshot's values are written, so a changed number means a complete new
        // curve.
        ++curveSnapshot.generation;
    }

    // 19. Band areas
    const float shade = 1.0f - 0.8f * phaseViewFade;
    BandAreaArgs areaArgs { &paintColumnX, 1.0f, bypassed };
    // With two lanes each is drawn separately; otherwise lane -1 covers the whole plot. The lambda
    // takes its target so the same drawing can go to the screen or into the layer image.
    auto drawAreas = [&] (juce::Graphics& target)
    {
        if (hasTwoLanes())
        {
            drawBandAreas (areaArgs, target, 0);
            drawBandAreas (areaArgs, target, 1);
        }
        else
            drawBandAreas (areaArgs, target, -1);
    };
    if (! gridInLayer)
    {
        trace ("bandAreas");
        drawAreas (g);
    }
    else
    {
        const auto key = curveLayerKey (shade, gridInLayer, bypassed, focus);
        // Counts consecutive paints whose key or scale differed from the paint before. Keys A, A,
        // B, C give 0, 1 and 2 after the first, so a single change still renders the image and
        // only the second in a row switches to direct drawing.
        curveKeyChanges = key == previousCurveKey && scale == previousCurveScale ? 0 : std::min (curveKeyChanges + 1, 1000);
        previousCurveKey = key;
        previousCurveScale = scale;

        if (useNativeImages && curveKeyChanges >= 2)
        {
            // The key moves on every paint: drawing directly is cheaper than rendering an
            // image that the next paint throws away.
            trace ("curveLayerDirect");
            // Clearing the key makes the image render again once the cached path is back in use.
            curveLayer.key = 0;
            // Lifts the plot clip so that the grid's labels outside the plot are drawn.
            g.restoreState();
            // The grid and the areas are composed as one group, as they would be in the layer
            // image. The inner save and restore must balance before the group ends.
            g.beginTransparencyLayer (1.0f);
            drawStretched (g, gridImage, width, height);
            g.saveState();
            g.reduceClipRegion (plotClip);
            drawAreas (g);
            g.restoreState();
            g.endTransparencyLayer();
            // Puts the saved state and plot clip back, so the restoreState after the preview finds
            // the same nesting in each branch.
            g.saveState();
            g.reduceClipRegion (plotClip);
        }
        else
        {
            trace ("curveLayer");
            const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * height));
            auto& layer = curveLayer;
            const bool sized = layer.image.isValid() && layer.image.getWidth() == iw && layer.image.getHeight() == ih;
            // When the image is still good drawAreas does not run, so the summed response uses the
            // totals left by the last run of the band areas.
            if (! (sized && layer.key == key && layer.scale == scale))
            {
                // The layer is transparent, so old pixels would show through the new drawing; a
                // reused image has to be wiped first.
                if (sized)
                    layer.image.clear (layer.image.getBounds());
                else
                    layer.image = createLayerImage (juce::Image::ARGB, iw, ih, true);
                juce::Graphics lg (layer.image);
                lg.addTransform (juce::AffineTransform::scale (scale));
                drawStretched (lg, gridImage, width, height);
                // The clip is set after the grid is drawn, so the labels stay whole and only the
                // band areas are cut to the plot.
                lg.reduceClipRegion (plotClip);
                drawAreas (lg);
                layer.key = key;
                layer.scale = scale;
            }
            // The grid reaches its labels outside the plot: lift the plot clip for it.
            g.restoreState();
            drawLayerImage (g, layer.image, scale);
            g.saveState();
            g.reduceClipRegion (plotClip);
        }
    }

    // 20. Summed response (the totals are the band areas' own) and the phase curves
    drawSummedResponse (g, paintColumnX);
    if (phaseViewFade > 0.001f)
        drawPhaseCurves (g, rate, bypassed, paintColumnX);

    // 21. Selected band overlays
    const bool selectedUsed = selectedBand >= 0 && bandUsed (selectedBand);
    const int selectedLane = selectedUsed ? laneOfBand (selectedBand) : -1;
    // A band that belongs to no single lane has lane -1, and then neither lane is dimmed.
    if (hasTwoLanes() && selectedUsed && selectedLane >= 0)
    {
        trace ("otherLaneDim");
        const auto other = laneBounds (1 - selectedLane);
        g.setColour (paletteWithAlpha (paletteShadow, 0.22f));
        g.fillRect (juce::Rectangle<float> (10.0f, other.top, width - 124.0f, other.bottom - other.top));
    }
    // Narrows the current clip and cannot widen it, so each use sits between saveState and
    // restoreState.
    auto laneClip = [&] (int lane)
    {
        const auto span = laneBounds (lane);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, span.top, width, span.bottom - span.top).toNearestInt());
    };
    auto curvePath = [&] (const float* curve, int lane)
    {
        juce::Path p;
        // JUCE paths store three floats per point, a marker and two coordinates, so this avoids
        // regrowing the path while points are added.
        p.preallocateSpace (3 * columns + 3);
        for (int k = 0; k < columns; ++k)
        {
            const float x = paintColumnX[(size_t) k], y = gainToY (curve[k], lane);
            if (k == 0) p.startNewSubPath (x, y); else p.lineTo (x, y);
        }
        return p;
    };
    // The dashed curve needs an active, used band with gain and dynamics switched on. With two
    // lanes it also needs a definite lane to be clipped to.
    if (! bypassed && selectedUsed && bandValue (selectedBand, "on") > 0.5f && bandHasGain (selectedBand)
        && readRaw (dynParams[(size_t) selectedBand]) > 0.5f && (! hasTwoLanes() || selectedLane >= 0))
    {
        trace ("dynamicRange");
        const auto i = (size_t) selectedBand;
        g.saveState();
        laneClip (selectedLane);
        // Adds the range to the node's own gain to show where the dynamics can take the band. The
        // limit applies to the sum: 20 plus 12 is drawn at 25.
        const float gain = juce::jlimit (-25.0f, 25.0f, readRaw (dynRangeParams[i]) + nodeGain[i]);
        const auto spec = makeCreativeFilterSpec (selectedBand);
        computeBandCurve (effectiveBandType (selectedBand), gain, nodeFrequency[i], nodeQ[i], (float) slopePositionOf (3.0f),
                          curveScratch.data(), &spec);
        // The path is built at once because the focus curve below writes into the same scratch
        // buffer.
        const auto path = curvePath (curveScratch.data(), selectedLane);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, path, dashes, 2);
        g.setColour (juce::Colour (bandShadeDim (selectedBand)).withAlpha (shade * 0.45f));
        // createDashedStroke returns the outline of the dashes, so the result is filled and not
        // stroked.
        g.fillPath (dashed);
        g.restoreState();
    }
    if (focus > 0.01f && ! bypassed && focusBand >= 0 && bandValue (focusBand, "on") > 0.5f
        && (! hasTwoLanes() || laneOfBand (focusBand) >= 0))
    {
        trace ("focusCurve");
        const auto i = (size_t) focusBand;
        const int lane = laneOfBand (focusBand);
        g.saveState();
        laneClip (lane);
        const int shape = effectiveBandType (focusBand);
        // Limits and then scales the gain in the same order as updateBandCurves, so the curve
        // follows the moving band and not its resting value.
        const float gain = shapeHasGain (shape) ? juce::jlimit (-25.0f, 25.0f, dynGainOffset[i] + nodeGain[i] + modGainOffset[i]) * nodeScale[i] : 0.0f;
        const auto spec = makeCreativeFilterSpec (focusBand);
        computeBandCurve (shape, gain, modulatedFrequency (focusBand), modulatedQ (focusBand), nodeSteepness[i], curveScratch.data(), &spec);
        const auto path = curvePath (curveScratch.data(), lane);
        // Three strokes from wide and faint to narrow and strong form a glow around the line. At
        // full focus and shade the last has an alpha of 0.486 * 0.25, about 0.12.
        const float alphas[3] = { 0.0243f, 0.05832f, 0.486f }, widths[3] = { 16.0f, 7.0f, 1.8f };
        for (int pass = 0; pass < 3; ++pass)
        {
            g.setColour (paletteWithAlpha (paletteAccent, focus * alphas[pass] * 0.25f * shade));
            g.strokePath (path, juce::PathStrokeType (widths[pass], juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        g.restoreState();
    }

    // 22. New-band preview, then the end of the plot clip
    trace ("preview");
    drawNewBandPreview (g, paintColumnX, width, height);
    // Ends the plot clip, so the markers and overlays that follow may reach past the plot edges.
    g.restoreState();

    // 23. Phase overlay
    if (phaseViewFade > 0.001f)
        drawPhaseOverlay (g, rate, bypassed);

    // 24. Pointer line
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    // The line is drawn only while its fade is visible; at full fade its alpha is 0.16.
    if (pointerLineFade > 0.01f)
    {
        trace ("pointerLine");
        juce::Path line, dashed;
        line.startNewSubPath (pointerAt.x, 10.0f);
        line.lineTo (pointerAt.x, plotBottom);
        const float dashes[] = { 3.0f, 4.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (paletteWithAlpha (paletteAccent, pointerLineFade * 0.16f));
        g.fillPath (dashed);
    }

    // 25. Box selection and markers
    drawBoxPick (g);
    trace ("markers");
    drawBandMarkers (g, bypassed, focus);

    // 26. Overlays on top
    trace ("readout");
    drawBandReadout (g);
    drawHarmonicMarkers (g);
    drawResonanceFixMarker (g);
    if (ringFade > 0.0f)
    {
        trace ("ring");
        drawRightClickRing (g);
    }
    if (soloMode >= 0)
        drawSoloChip (g);
    // Reached when view3D is set but is3DActive returned false, so the camera buttons and depth
    // hint also appear over the 2D drawing.
    if (view3D)
    {
        drawCameraPresetButtons (g);
        drawDepthHint (g);
    }
    // 27. The timer folds the paint time in on leaving.
}

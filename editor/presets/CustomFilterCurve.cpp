// The custom filter editor's drawing area: the plot's coordinates, painting with the
// gliding response, and the freehand stroke and point editing.

#include "editor/presets/CustomFilterPanel.h"

#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModelNames.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterFit.h"
#include "processor/EditorServices.h"
#include "processor/ProcessorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Draws the custom filter plot and turns mouse input into edits of the owner's point list.
    // Points are stored as octaves from the band's frequency and dB, so the drawing moves along
    // the axis with the band; the coordinate methods convert between those units and pixels for
    // both painting and hit testing. A press deletes a point, grabs one or starts a stroke, and
    // each stroke sample rebuilds the list from the copy taken at the press. Edits go through the
    // owner's apply calls, while paint computes the fitted filter's response afresh and moves the
    // displayed curve towards it.
    constexpr float plotLeft = 8.0f, plotTop = 6.0f;
    constexpr double octaveLimit = 10.0, gainLimit = 30.0;
    constexpr double spanMargin = 0.1;          // octaves of earlier points a stroke replaces beyond its span
    constexpr double pointSpacing = 1.0 / 6.0;  // octaves between the points a stroke lays
    constexpr double pointGap = 0.02;           // octaves a dragged point keeps from its neighbours

    // The literal's type picks the overload: an int is an alpha out of 255, a float a fraction. So
    // 18 is about 7 % and 0.1f is 10 %.
    juce::Colour whiteAlpha (int alpha) { return juce::Colours::white.withAlpha ((juce::uint8) alpha); }
    juce::Colour whiteAlpha (float alpha) { return juce::Colours::white.withAlpha (alpha); }

    /** Halves away from zero. */
    int roundAway (double v) { return (int) std::round (v); }

    double plotFrequency (int i)
    {
        // Equal ratios between neighbours, from 20 Hz at index 0 to 20 kHz at the last, so the
        // points lie evenly spaced along the logarithmic axis.
        return 20.0 * std::pow (1000.0, (double) i / (double) (CustomFilterPanel::Curve::responsePoints - 1));
    }

    double sampleRateOf (const EditorServices& p)
    {
        // Before the processor has a sample rate it reports none above 0, and 48 kHz stands in so
        // that a response can still be designed.
        return p.audioProcessor.getSampleRate() > 0.0 ? p.audioProcessor.getSampleRate() : 48000.0;
    }
}

CustomFilterPanel::Curve::Curve (CustomFilterPanel& o) : owner (o)
{
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
}

// --- Coordinates and band values ----------------------------------------------------------

float CustomFilterPanel::Curve::xForFrequency (double hz) const noexcept
{
    // The plot keeps 8 px free at both sides, hence 16. In a component 616 px wide, 1 kHz lands at
    // 8 + 0.566 * 600, about x = 348. The result is not clamped: frequencies outside 20 Hz to 20
    // kHz fall beyond the plot's edges.
    const double width = juce::jmax (getWidth() - 16, 0);
    return plotLeft + (float) (std::log (juce::jmax (hz, 1.0) / 20.0) / std::log (1000.0) * width);
}

double CustomFilterPanel::Curve::frequencyForX (float x) const noexcept
{
    // Inverse of xForFrequency, with the width held to at least 1 to avoid dividing by zero. The
    // result is above zero for x positions around the plot, so callers can take its logarithm.
    return 20.0 * std::pow (1000.0, (double) (x - plotLeft) / (double) juce::jmax (getWidth() - 16, 1));
}

float CustomFilterPanel::Curve::yForGain (double db) const noexcept
{
    const double half = juce::jmax (getHeight() - 12, 0) / 2.0;
    // The limit of 1.2 lets a curve run to 36 dB, past the 30 dB edge, so it leaves the plot
    // instead of flattening along its border. With a height of 312, half is 150 and +12 dB sits at
    // 6 + 150 - 60 = 96.
    return (float) (plotTop + half - half * juce::jlimit (-1.2, 1.2, db / gainLimit));
}

double CustomFilterPanel::Curve::gainForY (float y) const noexcept
{
    const double half = juce::jmax (getHeight() - 12, 0) / 2.0;
    if (half <= 0.0)
        return 0.0;
    // Unlike yForGain this does not clamp, so a mouse outside the plot gives more than 30 dB and
    // the callers limit it themselves. The early return above covers a component too low to have a
    // plot.
    return ((double) y - (plotTop + half)) / half * -gainLimit;
}

double CustomFilterPanel::Curve::bandFrequency() const
{
    if (! owner.hasBand())
        return 1000.0;
    auto* v = owner.processor.parameters.getRawParameterValue (bandParamId (owner.band, "freq"));
    // The frequency is divided by and its ratio passed to a logarithm elsewhere, so the lower
    // bound of 10 Hz matters as much as the fallback of 1 kHz for a lacking band or parameter.
    return juce::jlimit (10.0, 30000.0, v != nullptr ? (double) v->load() : 1000.0);
}

double CustomFilterPanel::Curve::bandGain() const
{
    if (! owner.hasBand())
        return 0.0;
    auto* v = owner.processor.parameters.getRawParameterValue (bandParamId (owner.band, "gain"));
    return v != nullptr ? (double) v->load() : 0.0;
}

double CustomFilterPanel::Curve::bandQ() const
{
    auto* v = owner.hasBand() ? owner.processor.parameters.getRawParameterValue (bandParamId (owner.band, "q")) : nullptr;
    return juce::jmax (0.025, v != nullptr ? (double) v->load() : 1.0);
}

std::array<float, CustomFilterPanel::Curve::responsePoints> CustomFilterPanel::Curve::computedResponse() const
{
    const double rate = sampleRateOf (owner.processor);
    CreativeFilterSpec spec;
    initCreativeFilterSpec (spec);
    spec.customFilter = owner.definition;
    spec.model = creativeCustomModel;
    const auto cascade = designCreativeFilter (spec, rate, bandFrequency(), bandGain(), bandQ());
    std::array<float, responsePoints> out {};
    // Capped just below half the sample rate, where a digital response ends. At 32 kHz every point
    // above 15680 Hz shows the level at 15680 Hz; at 44.1 kHz the cap is 21609 Hz and no point
    // reaches it.
    for (int i = 0; i < responsePoints; ++i)
        out[(size_t) i] = (float) cascadeMagnitudeDbAt (cascade, juce::jmin (plotFrequency (i), 0.49 * rate), rate);
    return out;
}

void CustomFilterPanel::Curve::glideResponse (const std::array<float, responsePoints>& target)
{
    const double now = owner.nowMs();
    // Time since the last paint, at most 0.1 s, so a paint after a long pause still glides by a
    // limited step. A clock that went backwards counts as no time.
    const double dt = juce::jlimit (0.0, 0.1, (now - lastPaintMs) / 1000.0);
    lastPaintMs = now;
    // An exponential step that depends on elapsed time, not on the number of paints: after one
    // glideSeconds about 63 % of the distance is covered, however many frames it took.
    const float step = (float) (1.0 - std::exp (-dt / glideSeconds));
    bool moving = false;
    for (size_t i = 0; i < target.size(); ++i)
    {
        float& shown = displayedResponse[i];
        // The first response ever shown is taken over at once, as there is nothing earlier to
        // glide from.
        shown = responseInitialised ? shown + (target[i] - shown) * step : target[i];
        // The exponential alone would only creep towards its target. Snapping within settledDb
        // makes the exact comparison below turn false, which is what lets the timer stop.
        if (std::abs (shown - target[i]) <= settledDb)
            shown = target[i];
        moving = moving || shown != target[i];
    }
    responseInitialised = true;
    if (moving && ! isTimerRunning())
        startTimer (16);
    else if (! moving)
        stopTimer();
}

// --- Painting -----------------------------------------------------------------------------

void CustomFilterPanel::Curve::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float plotW = juce::jmax (w - 16.0f, 0.0f), plotH = juce::jmax (h - 12.0f, 0.0f);

    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (whiteAlpha (0.1f));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.0f);

    const auto gridFont = makeUiFont (8.0f, 0.1f, false);
    g.setFont (gridFont);
    for (int db : { -24, -12, 0, 12, 24 })
    {
        const float y = yForGain (db);
        g.setColour (whiteAlpha (db == 0 ? 0.16f : 0.06f));
        g.fillRect (plotLeft, y, plotW, 1.0f);
        if (db != 0)
        {
            g.setColour (juce::Colour (paletteTextDim).withMultipliedAlpha (0.6f));
            g.drawText ((db > 0 ? "+" : "") + juce::String (db), juce::Rectangle<float> (8.0f, y - 11.0f, 26.0f, 10.0f),
                        juce::Justification::centredLeft, false);
        }
    }
    for (int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const bool major = hz == 100 || hz == 1000 || hz == 10000;
        const float x = xForFrequency (hz);
        g.setColour (whiteAlpha (major ? 0.07f : 0.03f));
        g.fillRect (x, plotTop, 1.0f, plotH);
        if (major)
        {
            g.setColour (juce::Colour (paletteTextDim).withMultipliedAlpha (0.6f));
            g.drawText (hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz),
                        juce::Rectangle<float> (x + 3.0f, h - 17.0f, 30.0f, 10.0f), juce::Justification::centredLeft, false);
        }
    }

    // Everything below is placed relative to the band's frequency. Without a band just the
    // background and grid are drawn, and the glide state stays as it was.
    if (! owner.hasBand())
        return;

    // Needed because yForGain returns positions up to 20 % beyond the plot's half height.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (juce::Rectangle<float> (plotLeft, plotTop, plotW, plotH).getSmallestIntegerContainer());

    const auto& def = owner.definition;
    const double bandHz = bandFrequency();
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded;

    if (def.pointCount > 0)
    {
        juce::Path drawn;
        for (int i = 0; i < responsePoints; ++i)
        {
            const double f = plotFrequency (i);
            // The drawing is looked up by distance from the band in octaves: with the band at 1
            // kHz, the plot point at 4 kHz reads the curve at +2.
            const juce::Point<float> pt (xForFrequency (f), yForGain (drawnCurveAt (def, (float) std::log2 (f / bandHz))));
            if (i == 0) drawn.startNewSubPath (pt);
            else drawn.lineTo (pt);
        }
        g.setColour (whiteAlpha (0.1f));
        g.strokePath (drawn, juce::PathStrokeType (4.0f, joint, cap));
        g.setColour (whiteAlpha (0.5f));
        g.strokePath (drawn, juce::PathStrokeType (1.2f, joint, cap));
    }

    // Painting is what advances the glide, so this must come before the displayed values are read,
    // and every extra repaint is one more step.
    glideResponse (computedResponse());
    juce::Path response;
    for (int i = 0; i < responsePoints; ++i)
    {
        const juce::Point<float> pt (xForFrequency (plotFrequency (i)), yForGain (displayedResponse[(size_t) i]));
        if (i == 0) response.startNewSubPath (pt);
        else response.lineTo (pt);
    }
    // The outline is closed along the 0 dB line, not the bottom, so boosts fill downwards to it
    // and cuts upwards.
    auto area = response;
    area.lineTo (plotLeft + plotW, yForGain (0.0));
    area.lineTo (plotLeft, yForGain (0.0));
    area.closeSubPath();
    g.setColour (whiteAlpha (18));
    g.fillPath (area);
    g.setColour (whiteAlpha (31));
    g.strokePath (response, juce::PathStrokeType (5.0f, joint, cap));
    g.setColour (whiteAlpha (242));
    g.strokePath (response, juce::PathStrokeType (1.8f, joint, cap));

    g.setColour (whiteAlpha (56));
    g.fillRect (xForFrequency (bandHz) - 0.5f, plotTop, 1.0f, plotH);

    // A dragged point wins over the hovered one, and a stroke hides both because it rebuilds the
    // list and a remembered index may then mean another point. The bounds test below also covers
    // an index left over after a deletion.
    const int active = draggedPoint >= 0 ? draggedPoint : (stroking ? -1 : hoverPoint);
    if (active >= 0 && active < def.pointCount)
    {
        const auto& p = def.points[(size_t) active];
        const juce::Point<float> c (xForFrequency (bandHz * std::pow (2.0, (double) p.x)), yForGain (p.y));
        g.setColour (whiteAlpha (46));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (c));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (c));
    }

    if (stroking)
    {
        g.setColour (whiteAlpha (31));
        g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (lastStrokeMouse));
        g.setColour (whiteAlpha (217));
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (lastStrokeMouse));
    }

    if (def.pointCount <= 0)
    {
        g.setColour (juce::Colour (paletteText).withAlpha ((juce::uint8) 178));
        g.setFont (makeUiFont (10.5f, 0.05f, false));
        g.drawText ("Click or drag here to draw the shape you want", juce::Rectangle<float> (plotLeft, plotTop, plotW, plotH),
                    juce::Justification::centred, false);
    }
}

// --- Mouse --------------------------------------------------------------------------------

int CustomFilterPanel::Curve::pointAt (juce::Point<float> position) const
{
    const auto& def = owner.definition;
    const double bandHz = bandFrequency();
    int best = -1;
    // The nearest point closer than 8 px wins; at exactly 8 px there is no hit, and of two equally
    // near points the lower index is kept. The result is -1 when none qualifies.
    float bestDistance = 8.0f;
    for (int i = 0; i < juce::jlimit (0, CustomFilterDef::maxPoints, (int) def.pointCount); ++i)
    {
        const auto& p = def.points[(size_t) i];
        const juce::Point<float> c (xForFrequency (bandHz * std::pow (2.0, (double) p.x)), yForGain (p.y));
        const float d = c.getDistanceFrom (position);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void CustomFilterPanel::Curve::mouseMove (const juce::MouseEvent& e)
{
    const int hit = pointAt (e.position);
    setMouseCursor (hit >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::CrosshairCursor);
    // Repaints only when the marked point changes, as each paint designs the filter anew.
    if (hit != hoverPoint)
    {
        hoverPoint = hit;
        repaint();
    }
}

void CustomFilterPanel::Curve::mouseExit (const juce::MouseEvent&)
{
    hoverPoint = -1;
    repaint();
}

void CustomFilterPanel::Curve::mouseDown (const juce::MouseEvent& e)
{
    // The press is claimed before the band is checked, so a press without a band is still owned
    // and mouseUp ends it.
    if (! ownPress.begin() || ! owner.hasBand())
        return;
    draggedPoint = -1;
    stroking = false;
    auto& def = owner.definition;

    if (e.mods.isPopupMenu())
    {
        const int hit = pointAt (e.position);
        if (hit < 0)
            return;
        // Closes the gap by moving later points down, which keeps their order. Deleting index 1 of
        // 4 copies 2 to 1 and 3 to 2, then the count drops to 3.
        for (int i = hit; i + 1 < def.pointCount; ++i)
            def.points[(size_t) i] = def.points[(size_t) i + 1];
        --def.pointCount;
        owner.armed = true;
        owner.fitAndApply();
        owner.layoutControls();
        return;
    }

    const int hit = pointAt (e.position);
    if (hit >= 0)
    {
        // Grabbing alone changes nothing; the point first moves in mouseDrag.
        draggedPoint = hit;
        return;
    }
    // The untouched copy is what every sample of this stroke rebuilds from. Bins must be empty
    // here, since that makes the first sample start fresh instead of joining up with the previous
    // stroke. A plain click ends up as one point.
    strokeBase = def;
    strokeBins.clear();
    addStrokeSample (e.position);
}

void CustomFilterPanel::Curve::mouseDrag (const juce::MouseEvent& e)
{
    if (! ownPress.owns() || ! owner.hasBand() || e.mods.isPopupMenu())
        return;
    auto& def = owner.definition;
    const double o = juce::jlimit (-octaveLimit, octaveLimit, std::log2 (frequencyForX (e.position.x) / bandFrequency()));
    const double gain = juce::jlimit (-gainLimit, gainLimit, gainForY (e.position.y));

    if (draggedPoint >= 0 && draggedPoint < def.pointCount)
    {
        const int k = draggedPoint;
        // The point stays between its neighbours, so the list remains sorted and draggedPoint
        // keeps naming the same point throughout the drag.
        const double lower = k > 0 ? def.points[(size_t) k - 1].x + pointGap : -octaveLimit;
        // With neighbours at 1.00 and 1.03 octaves, lower is 1.02 but the upper bound would be
        // 1.01. Raising it to lower gives jlimit a valid range.
        const double upper = juce::jmax (lower, k + 1 < def.pointCount ? def.points[(size_t) k + 1].x - pointGap : octaveLimit);
        auto& p = def.points[(size_t) k];
        p.x = (float) juce::jlimit (lower, upper, o);
        // Shift holds the gain, so the point moves in frequency only.
        if (! e.mods.isShiftDown())
            p.y = (float) gain;
        owner.armed = true;
        owner.requestApply();
        return;
    }
    if (stroking)
        addStrokeSample (e.position);
}

void CustomFilterPanel::Curve::mouseUp (const juce::MouseEvent&)
{
    if (! ownPress.owns())
        return;
    ownPress.end();
    draggedPoint = -1;
    stroking = false;
    strokeBins.clear();
    // Moves during the drag only call requestApply; the release flushes so that the final position
    // is applied.
    owner.flushApply();
    owner.layoutControls();
    repaint();
}

void CustomFilterPanel::Curve::addStrokeSample (juce::Point<float> position)
{
    const double o = juce::jlimit (-octaveLimit, octaveLimit, std::log2 (frequencyForX (position.x) / bandFrequency()));
    const double gain = juce::jlimit (-gainLimit, gainLimit, gainForY (position.y));
    // The stroke is gathered in bins of a twelfth of an octave, keyed by distance from the band:
    // half an octave above it is bin 6. The limit of 10 octaves keeps keys within -120 to 120.
    const int b = roundAway (o * 12.0);
    const int p = roundAway (lastStrokeOctaves * 12.0);

    if (stroking && ! strokeBins.empty())
    {
        // Fast mouse moves skip bins, so those between the last sample and this one are
        // interpolated: from bin 3 at 0 dB to bin 6 at 6 dB they get 0, 2, 4 and 6. The bins
        // therefore never have gaps, and drawing back over them replaces their values. Staying in
        // one bin takes the new gain directly, which also avoids dividing by zero.
        for (int j = juce::jmin (p, b); j <= juce::jmax (p, b); ++j)
            strokeBins[j] = (float) (b == p ? gain : lastStrokeGain + (gain - lastStrokeGain) * (double) (j - p) / (double) (b - p));
    }
    else
    {
        strokeBins[b] = (float) gain;
    }
    // Updated only after the fill above, which needs the previous sample's position and gain.
    lastStrokeOctaves = o;
    lastStrokeGain = gain;
    lastStrokeMouse = position;
    stroking = true;

    const double lo = strokeBins.begin()->first / 12.0;
    const double hi = strokeBins.rbegin()->first / 12.0;

    // Two passes of a 1-2-1 smoothing over a copy; the stroke's own bins stay raw.
    auto smoothed = strokeBins;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Each pass reads from a copy, so a bin just smoothed does not feed into the next one.
        // Five bins of 0, 0, 8, 0, 0 give 4 in the middle after the first pass and 3 after the
        // second. The two end bins lack a neighbour and keep their values.
        const auto before = smoothed;
        for (auto& [bin, value] : smoothed)
        {
            const auto left = before.find (bin - 1), right = before.find (bin + 1);
            if (left != before.end() && right != before.end())
                value = 0.25f * left->second + 0.5f * before.at (bin) + 0.25f * right->second;
        }
    }

    std::vector<CustomFilterPoint> points;
    for (int i = 0; i < juce::jlimit (0, CustomFilterDef::maxPoints, (int) strokeBase.pointCount); ++i)
    {
        const auto& q = strokeBase.points[(size_t) i];
        // Earlier points survive only outside the stroke's span and margin: a stroke from 0 to 1
        // octave drops those from -0.1 to 1.1. Reading them from strokeBase keeps points laid by
        // earlier samples of this stroke from counting as old ones.
        if (q.x < lo - spanMargin || q.x > hi + spanMargin)
            points.push_back (q);
    }
    const int kept = (int) points.size();

    int n = 1;
    // A stroke within one bin stays at one point. One octave gives 6 steps and so 7 points, while
    // a single step between bins is raised to 2 to keep both ends. If the room left is short,
    // fewer points spread over the same span. The inner minimum of 2 only keeps the limits in
    // order when less room remains; the loop below enforces the maximum.
    if (hi - lo >= 1.0e-6)
        // The span is a whole number of bins; the guard keeps an exact multiple of the
        // spacing from losing its last point to rounding.
        n = juce::jlimit (2, juce::jmax (CustomFilterDef::maxPoints - kept, 2),
                          (int) std::floor ((hi - lo) / pointSpacing + 1.0e-9) + 1);
    for (int i = 0; i < n && (int) points.size() < CustomFilterDef::maxPoints; ++i)
    {
        // The first and last points fall exactly on the ends of the span; n == 1 is handled apart
        // because n - 1 would be zero.
        const double x = n == 1 ? lo : lo + (double) i * (hi - lo) / (double) (n - 1);
        auto it = smoothed.lower_bound (roundAway (x * 12.0));
        const float y = it != smoothed.end() ? it->second : smoothed.rbegin()->second;
        points.push_back ({ (float) x, y });
    }
    // The new points were appended after the kept ones, on whichever side those lie. Dragging
    // takes its limits from the adjacent entries, so the list must be in order again.
    std::stable_sort (points.begin(), points.end(), [] (const CustomFilterPoint& a, const CustomFilterPoint& c) { return a.x < c.x; });

    auto& def = owner.definition;
    def.pointCount = (std::int32_t) points.size();
    for (size_t i = 0; i < points.size(); ++i)
        def.points[i] = points[i];
    owner.armed = true;
    owner.requestApply();
    owner.layoutControls();
}

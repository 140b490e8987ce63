// The phase view: band and summed phase per lane, its grid, the zero-latency reference,
// the polarity animation and the band labels; then the degree scale, the POLARITY badge
// and the pointer readout that sit around it.

#include "editor/eq_display/PhaseView.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/LayerTiles.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneDrawing.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
    // Draws each lane's band phases and their sum into a kept picture, with the scale, badge and
    // readout painted apart from it. drawPhaseView hashes the picture's inputs through viewKey and
    // calls renderPhaseView when the key, scale or size differs. Within a lane the bands add up in
    // total, the polarity shift lowers it, drawLaneSum strokes it, and a copy goes to phaseSum for
    // drawReadout. Band curves come from bandPhase, which keeps one per band and mode. The buffers
    // cur, prev, ref and total are shared between these steps, so their order matters.
    float smooth (float v) noexcept
    {
        v = juce::jlimit (0.0f, 1.0f, v);
        return v * v * (3.0f - 2.0f * v);
    }

    /** smoothstep of a blend, exactly 1 once the blend has arrived. */
    float blendWeight (float b) noexcept { return b >= 1.0f ? 1.0f : smooth (b); }

    juce::Colour white (float alpha) { return paletteWithAlpha (0xffffffff, alpha); }

    double hiResSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

    const juce::String degreeSign = juce::String::charToString ((juce::juce_wchar) 0x00b0);
    const juce::String polaritySign = juce::String::charToString ((juce::juce_wchar) 0x00d8);

    float textWidth (const juce::Font& font, const juce::String& text) { return font.getStringWidthFloat (text); }
}

PhaseView::PhaseView (DisplayModel& modelIn, DisplayCurves& curvesIn, const DisplayInput& inputIn,
                      InteractionAnimation& animationIn)
    : model (modelIn),
      curves (curvesIn),
      input (inputIn),
      animation (animationIn)
{
    scaleLabels.reserve (64);
    phaseKeys.resize ((size_t) (DisplayModel::numBands * cachedModes));
    phaseCurves.resize (phaseKeys.size());
    // Reserved up front, so that adding one point per column does not reallocate while drawing.
    curvePoints.reserve (columns);
    thinPoints.reserve (columns);
}

// Compares exactly, so the smallest change of an input counts. has is left out: it is the result
// kept with the key, and a key fresh from keyOf does not know it yet.
bool PhaseView::PhaseKey::operator== (const PhaseKey& o) const noexcept
{
    return valid == o.valid && dynamics == o.dynamics && lfo == o.lfo && code == o.code && steepness == o.steepness
        && gain == o.gain && frequency == o.frequency && q == o.q && rotation == o.rotation && rate == o.rate
        && curveRate == o.curveRate;
}

// Gathers what a band's curve depends on. From creativeBase on it stops at the code, and neither
// caller uses such a key to recognise a curve or a picture.
PhaseView::PhaseKey PhaseView::keyOf (int b, double sampleRate) const noexcept
{
    const auto i = (size_t) b;
    const int code = model.effectiveBandType (b);
    PhaseKey key;
    key.valid = true;
    key.code = code;
    if (code >= BandShape::creativeBase)
        return key;
    key.dynamics = model.bandShowsDynamics (b);
    key.lfo = model.lfoOn (b);
    key.steepness = model.nodeSteepness[i];
    // Node gain, dynamic offset and modulation are summed, limited and then scaled: 20 + 3 + 6 dB
    // becomes 25, and 12.5 at a nodeScale of 0.5. A shape without gain gets 0, so that a gain
    // without effect does not make its curve stale.
    key.gain = DisplayModel::shapeHasGain (code)
                   ? juce::jlimit (-25.0f, 25.0f, model.dynGainOffset[i] + model.nodeGain[i] + model.modGainOffset[i]) * model.nodeScale[i]
                   : 0.0f;
    key.frequency = model.modulatedFrequency (b);
    key.q = model.modulatedQ (b);
    key.rotation = model.bandRotation (b);
    key.rate = sampleRate;
    key.curveRate = curves.tables.curveRate;
    return key;
}

// Copies the band's curve for one mode to out, computing it when the stored key no longer matches.
// When a cached slot has no curve, out is left untouched, so a caller must clear or ignore it on
// false.
bool PhaseView::bandPhase (int b, int mode, double sampleRate, float* out)
{
    const auto i = (size_t) b;
    const int code = model.effectiveBandType (b);
    // A creative band's curve follows its model's own settings: never cached.
    if (code >= BandShape::creativeBase || mode < 0 || mode >= cachedModes)
    {
        ++phaseEvaluations;
        return curves.computeBandPhase (b, mode, sampleRate, out);
    }
    auto key = keyOf (b, sampleRate);

    // Each mode has its own slot, so during a mode change the previous and the current curve stay
    // cached side by side.
    const auto slot = i * (size_t) cachedModes + (size_t) mode;
    auto& stored = phaseKeys[slot];
    auto& curve = phaseCurves[slot];
    if (! (stored == key))
    {
        ++phaseEvaluations;
        // has is stored along with the key, so a band without a curve is not computed again until
        // one of its inputs changes.
        key.has = curves.computeBandPhase (b, mode, sampleRate, curve.data());
        stored = key;
    }
    if (stored.has)
        std::copy (curve.begin(), curve.end(), out);
    return stored.has;
}

// Adds one value per column to the path as a sub-path of its own. The two point vectors are
// overwritten by each call, so nothing may hold on to them.
void PhaseView::addColumnCurve (juce::Path& path, const float* degrees, int lane, const float* columnX)
{
    curvePoints.clear();
    for (int k = 0; k < columns; ++k)
        curvePoints.push_back ({ columnX[k], phaseToY (degrees[k], lane) });
    scenedraw::thinPolyline (curvePoints, 0.05f, thinPoints);
    path.startNewSubPath (thinPoints.front());
    for (size_t k = 1; k < thinPoints.size(); ++k)
        path.lineTo (thinPoints[k]);
}

// --- Rules ------------------------------------------------------------------------------------

float PhaseView::phaseGridStep (float range) noexcept
{
    // The bounds are inclusive: a range of 180 gives steps of 45, so four lines to each side,
    // while 181 already gives 90. Past the last bound the step stays at 1440.
    static constexpr float bounds[7] = { 45.0f, 90.0f, 180.0f, 360.0f, 720.0f, 1440.0f, 2880.0f };
    static constexpr float steps[8] = { 15.0f, 30.0f, 45.0f, 90.0f, 180.0f, 360.0f, 720.0f, 1440.0f };
    for (int i = 0; i < 7; ++i)
        if (range <= bounds[i])
            return steps[i];
    return steps[7];
}

juce::String PhaseView::labelText (float value)
{
    // Exactly 0 is what drawBandCurves passes for a selected band without a phase curve. The
    // labels of extremes start at 0.5 degrees, so they do not end up here.
    if (value == 0.0f)
        return "0" + degreeSign + " (linear phase)";
    const float m = std::abs (value);
    // One decimal is shown below 10 degrees and whole degrees from there on: 4.25 keeps a decimal,
    // while -45.4 reads as -45.
    const juce::String number = m < 10.0f ? juce::String (m, 1) : juce::String ((int) std::lround (m));
    return (value > 0.0f ? "+" : "-") + number + degreeSign;
}

juce::String PhaseView::readoutText (float hz, float degrees)
{
    // Below 0.05 in size the number prints as 0.0, so it gets no sign.
    const juce::String sign = degrees >= 0.05f ? "+" : degrees <= -0.05f ? "-" : "";
    return formatFrequency (hz) + "   " + sign + juce::String (std::abs (degrees), 1) + degreeSign;
}

// Places degrees on the lane's gain scale: with 180 degrees shown and a dbRange of 12, 90 degrees
// lies where +6 dB would. The lower limit on the scale avoids a division by zero.
float PhaseView::phaseToY (float degrees, int lane) const noexcept
{
    const float scale = std::max (animation.phaseScaleShown, 1.0e-3f);
    return model.gainToY (degrees / scale * model.dbRange, lane);
}

// --- Phase view -----------------------------------------------------------------------------

namespace
{
    // The FNV-1a scheme, fed whole words instead of bytes, so the order of the values counts as
    // well as the values. Floating-point numbers go in by bit pattern: 0.0 and -0.0 give different
    // keys, which costs no more than an extra render.
    struct KeyHash
    {
        std::uint64_t k = 0xcbf29ce484222325ull;
        void word (std::uint64_t w) noexcept { k = (k ^ w) * 0x100000001b3ull; }
        void real (float v) noexcept
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &v, sizeof bits);
            word (bits);
        }
        void real (double v) noexcept
        {
            std::uint64_t bits = 0;
            std::memcpy (&bits, &v, sizeof bits);
            word (bits);
        }
    };
}

// Hashes what renderPhaseView draws from. It returns false and leaves key alone when a band that
// is on has a creative shape, whose curve follows settings that are not hashed. Whatever is added
// to the picture must be added here too, or an outdated picture stays on screen.
bool PhaseView::viewKey (double sampleRate, bool bypassed, const float* columnX, float scale, std::uint64_t& key) const
{
    KeyHash h;
    h.real ((float) model.getWidth());
    h.real ((float) model.getHeight());
    h.real (scale);
    h.real (sampleRate);
    h.real (curves.tables.curveRate);
    h.word (bypassed ? 1u : 0u);
    for (float v : { animation.phaseViewFade, animation.phaseScaleTarget, animation.phaseScaleShown, animation.phaseInvertFade, model.dbRange })
        h.real (v);
    h.word (model.hasTwoLanes() ? 1u : 0u);
    const int selected = model.selectedBand;
    h.word ((std::uint64_t) (selected + 1));
    // The node's frequency places the zero label of a selected band that has no curve.
    if (selected >= 0 && selected < DisplayModel::numBands)
        h.real (model.nodeFrequency[(size_t) selected]);
    // Lane -1 is the undivided plot, 0 and 1 are the two halves.
    for (int lane = -1; lane <= 1; ++lane)
    {
        const auto span = model.laneBounds (lane);
        h.real (span.top);
        h.real (span.bottom);
        h.word (model.laneIsOff (lane) ? 1u : 0u);
    }
    for (int k = 0; k < columns; ++k)
        h.real (columnX[k]);
    for (int b = 0; b < DisplayModel::numBands; ++b)
    {
        const auto i = (size_t) b;
        const bool used = model.isUsed (b);
        h.word (used ? 1u : 0u);
        // An unused band adds no more than its flag, so its other values can change without a new
        // render.
        if (! used)
            continue;
        h.word ((std::uint64_t) (model.isOn (b) ? 1 : 0) | (model.bandLaneIsOff (b) ? 2u : 0u));
        h.word ((std::uint64_t) (model.laneOfBand (b) + 2));
        // Hashed before the test for being on, because nonZeroLatencyShare also counts bands that
        // are in use but switched off. The offset of 8 keeps small negative modes from filling the
        // upper bits.
        h.word ((std::uint64_t) (animation.lastPhaseMode[i] + 8) | ((std::uint64_t) (animation.previousPhaseMode[i] + 8) << 8));
        h.real (animation.phaseModeBlend[i]);
        h.word (bandShadeDim (b));
        if (! model.isOn (b))
            continue;
        // The rates in this key are not hashed again, as they went in once at the top.
        const auto pk = keyOf (b, sampleRate);
        if (pk.code >= BandShape::creativeBase)
            return false;
        h.word ((std::uint64_t) (pk.code + 1) | (pk.dynamics ? (std::uint64_t) 1 << 32 : 0u) | (pk.lfo ? (std::uint64_t) 1 << 33 : 0u));
        for (float v : { pk.steepness, pk.gain, pk.frequency, pk.q })
            h.real (v);
        h.real (pk.rotation);
    }
    key = h.k;
    return true;
}

void PhaseView::drawPhaseView (juce::Graphics& g, double sampleRate, bool bypassed, const float* columnX)
{
    // The picture is made in physical pixels, but not below one per logical unit.
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    std::uint64_t key = 0;
    if (! viewKey (sampleRate, bypassed, columnX, scale, key))
    {
        // The direct render overwrites phaseSum, so the kept picture no longer belongs to it. Were
        // it still valid, a return to the old key would show that picture with the wrong values in
        // the readout.
        keptValid = false;
        renderPhaseView (g, sampleRate, bypassed, columnX);
        return;
    }
    const int iw = std::max (1, juce::roundToInt (scale * (float) model.getWidth()));
    const int ih = std::max (1, juce::roundToInt (scale * (float) model.getHeight()));
    if (! keptValid || key != keptKey || keptScale != scale || keptView.getWidth() != iw || keptView.getHeight() != ih)
    {
        if (keptView.getWidth() != iw || keptView.getHeight() != ih)
            keptView = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        else
            keptView.clear (keptView.getBounds());
        {
            juce::Graphics ig (keptView);
            if (scale != 1.0f)
                ig.addTransform (juce::AffineTransform::scale (scale));
            renderPhaseView (ig, sampleRate, bypassed, columnX);
        }
        ++viewRenders;
        keptKey = key;
        keptScale = scale;
        keptValid = true;
        keptMaxPhase = animation.phaseMaxShown;

        layertiles::findTiles (keptView, scale, keptTiles);
        if (scale == 1.0f)
            keptRuns.find (keptView);
    }
    else
    {
        // A render also leaves these two values behind, so reusing the picture has to restore
        // them. phaseSum needs no copy, since it still holds the sums of the render that made the
        // picture.
        phaseSumValid = true;
        animation.phaseMaxShown = keptMaxPhase;
    }

    // Drawn 1:1, only the picture's runs of pixels are blended; else its tiles are drawn.
    if (scale == 1.0f && keptRuns.blend (g, keptView))
        return;
    // Also reached at 1:1 when blend returns false.
    layertiles::drawTiles (g, keptView, keptTiles, scale);
}

void PhaseView::renderPhaseView (juce::Graphics& g, double sampleRate, bool bypassed, const float* columnX)
{
    const float L = animation.phaseViewFade;
    const bool twoLanes = model.hasTwoLanes();
    const int laneCount = twoLanes ? 2 : 1;
    // Taken from the target, not from the scale shown, so the spacing changes once instead of
    // passing through other steps while the scale eases.
    const float step = phaseGridStep (animation.phaseScaleTarget);
    const float h = nonZeroLatencyShare (bypassed);

    float maxPhase = 0.0f;
    std::array<PhaseLabel, maxLabels> labels;
    int labelCount = 0;
    const float invert = smooth (animation.phaseInvertFade);

    for (int laneIndex = 0; laneIndex < laneCount; ++laneIndex)
    {
        // A single lane is -1 to the model but uses index 0 in laneRecords and phaseSum.
        const int lane = twoLanes ? laneIndex : -1;
        auto& record = laneRecords[(size_t) laneIndex];
        record = {};
        const auto span = model.laneBounds (lane);
        g.saveState();
        // Keeps curves that run past the lane's range out of the other lane; restoreState lifts
        // the clip again.
        g.reduceClipRegion (0, juce::roundToInt (span.top), model.getWidth(), juce::roundToInt (span.bottom - span.top));
        const LanePass pass { lane,    span.top, span.bottom, phaseToY (0.0f, lane), model.laneIsOff (lane), bypassed, sampleRate,
                              columnX, L,        record };

        drawPhaseGrid (g, pass, step);
        // Cleared per lane, or the second lane would start from the first one's sum.
        std::fill (total.begin(), total.end(), 0.0f);
        drawBandCurves (g, pass, labels.data(), labelCount, maxPhase);
        // What the phase would be with every band at zero latency, dashed (a switched-off
        // lane has no bands to refer to).
        if (h > 0.01f && ! pass.laneOff)
            drawZeroLatencyReference (g, pass, h, maxPhase);
        // The global polarity inversion turns the sum down by up to 180 degrees.
        const bool polarity = invert > 0.001f && ! bypassed;
        // The shift comes before drawLaneSum, which strokes total as it stands. The tag follows
        // last, so it lies on top of the curve and finds its height from the shifted values.
        if (polarity)
            drawPolarityShift (g, pass, invert);
        drawLaneSum (g, pass, maxPhase);
        if (polarity)
            drawPolarityTag (g, pass, invert);

        // Copied after the shift, so the readout includes the polarity inversion.
        phaseSum[(size_t) laneIndex] = total;
        g.restoreState();
    }

    phaseSumValid = true;
    animation.phaseMaxShown = maxPhase;
    // Drawn after both lanes and outside their clips, so no curve covers a label.
    drawLabels (g, labels.data(), labelCount, L);
}

// The largest share by which any band in use is away from zero latency, used to fade the
// reference. A band leaving zero latency gives 0.25 at a blend weight of 0.25; a change between
// two other modes stays at 1. Bypassed, the result is 0 and the reference is not drawn.
float PhaseView::nonZeroLatencyShare (bool bypassed) const
{
    float h = 0.0f;
    if (! bypassed)
        for (int b = 0; b < DisplayModel::numBands; ++b)
        {
            const auto i = (size_t) b;
            if (! model.isUsed (b))
                continue;
            const float c = animation.lastPhaseMode[i] != PhaseMode::zeroLatency ? 1.0f : 0.0f;
            const float p = animation.previousPhaseMode[i] != PhaseMode::zeroLatency ? 1.0f : 0.0f;
            h = std::max (h, p + (c - p) * blendWeight (animation.phaseModeBlend[i]));
        }
    return h;
}

// Decides which bands count in a lane, for the curves and the reference alike, so both cover the
// same bands. While bypassed none does, and the sum stays at zero before any shift.
bool PhaseView::bandDrawn (int b, const LanePass& pass) const
{
    return ! pass.bypassed && ! pass.laneOff && model.isOn (b) && model.isUsed (b) && ! model.bandLaneIsOff (b)
           && (! model.hasTwoLanes() || model.laneOfBand (b) == pass.lane);
}

void PhaseView::drawPhaseGrid (juce::Graphics& g, const LanePass& pass, float step)
{
    const float width = (float) model.getWidth();
    g.setColour (white (pass.fade * 0.06f));
    const float shown = animation.phaseScaleShown;
    // The 0.1 % margin keeps the outermost line despite rounding: with 180 degrees shown and steps
    // of 45, the line at 180 is drawn. The zero line is not part of this loop.
    if (shown * 1.001f >= step && PlotArea::right (width) > PlotArea::leftEdge)
        for (float m = step; m <= shown * 1.001f; m += step)
            for (float sign : { 1.0f, -1.0f })
            {
                const float y = phaseToY (sign * m, pass.lane);
                if (y > pass.top + 15.0f)
                {
                    g.fillRect (PlotArea::leftEdge, std::round (y), PlotArea::width (width), 1.0f);
                    ++pass.record.gridLines;
                }
            }
}

// Adds each band of the lane to total, draws its curve and collects its labels. labelCount and
// maxPhase run on from lane to lane, which is why they come in by reference.
void PhaseView::drawBandCurves (juce::Graphics& g, const LanePass& pass, PhaseLabel* labels, int& labelCount, float& maxPhase)
{
    const float L = pass.fade;
    const float width = (float) model.getWidth();
    const int lane = pass.lane;
    const float* columnX = pass.columnX;
    const int selected = model.selectedBand;
    for (int b = 0; b < DisplayModel::numBands; ++b)
    {
        if (! bandDrawn (b, pass))
            continue;
        const auto i = (size_t) b;
        bool has = bandPhase (b, animation.lastPhaseMode[i], pass.sampleRate, cur.data());
        if (! has)
            std::fill (cur.begin(), cur.end(), 0.0f);
        const float s = blendWeight (animation.phaseModeBlend[i]);
        // During a mode change the curve is a mix of both modes: 90 degrees before and 30 now give
        // 75 at s = 0.25. A mode without a curve counts as flat zero, so the phase fades in or
        // out.
        if (s < 1.0f)
        {
            const bool hadPrev = bandPhase (b, animation.previousPhaseMode[i], pass.sampleRate, prev.data());
            if (! hadPrev)
                std::fill (prev.begin(), prev.end(), 0.0f);
            for (int k = 0; k < columns; ++k)
                cur[(size_t) k] = prev[(size_t) k] + (cur[(size_t) k] - prev[(size_t) k]) * s;
            has = has || hadPrev;
        }
        const bool isSelected = b == selected;
        if (! has)
        {
            if (isSelected && labelCount < maxLabels)
            {
                // The inner maximum keeps the upper limit from falling below the lower one in a
                // narrow view.
                const float x
                    = juce::jlimit (14.0f, std::max (width - 118.0f, 14.0f), model.frequencyToX (model.nodeFrequency[i]));
                labels[(size_t) labelCount++] = { b, lane, x, pass.zeroY, 0.0f, 1.0f };
            }
            continue;
        }

        // Both start at zero, so a curve that stays on one side has 0 as its other extreme, and
        // the 0.5 degree test below drops that label.
        float maximum = 0.0f, minimum = 0.0f;
        int maxAt = 0, minAt = 0;
        for (int k = 0; k < columns; ++k)
        {
            const float v = cur[(size_t) k];
            total[(size_t) k] += v;
            if (v > maximum)
            {
                maximum = v;
                maxAt = k;
            }
            if (v < minimum)
            {
                minimum = v;
                minAt = k;
            }
        }
        juce::Path path;
        addColumnCurve (path, cur.data(), lane, columnX);
        maxPhase = std::max ({ maxPhase, maximum, -minimum });
        const auto grey = juce::Colour (bandShadeDim (b));
        if (isSelected)
        {
            // The fill reuses the curve and closes it along the lane's zero line.
            juce::Path fill (path);
            fill.lineTo (columnX[columns - 1], pass.zeroY);
            fill.lineTo (columnX[0], pass.zeroY);
            fill.closeSubPath();
            g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, L * 0.12f)));
            g.fillPath (fill);
        }
        g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, L * (isSelected ? 0.95f : 0.6f))));
        g.strokePath (
            path, juce::PathStrokeType (isSelected ? 1.6f : 1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        ++pass.record.bandCurves;

        // The larger extreme is always labelled, the smaller from 20 % of it on.
        const float peak = std::max ({ maximum, -minimum, 1.0e-6f });
        const float extremes[2] = { maximum, minimum };
        const int at[2] = { maxAt, minAt };
        for (int e = 0; e < 2; ++e)
        {
            // With extremes of 100 and -30 degrees the smaller has a share of 0.3 and gets half
            // opacity; from 40 % on it is fully opaque.
            const float a = juce::jlimit (0.0f, 1.0f, (std::abs (extremes[e]) / peak - 0.2f) / 0.2f);
            if (std::abs (extremes[e]) >= 0.5f && a > 0.01f && labelCount < maxLabels)
                labels[(size_t) labelCount++] = { b, lane, columnX[at[e]], phaseToY (extremes[e], lane), extremes[e], a };
        }
    }
}

// Sums the lane's bands as if each ran at zero latency. It overwrites cur and ref, so it can run
// once drawBandCurves is done with cur and before drawPolarityShift fills ref anew.
void PhaseView::drawZeroLatencyReference (juce::Graphics& g, const LanePass& pass, float h, float& maxPhase)
{
    std::fill (ref.begin(), ref.end(), 0.0f);
    for (int b = 0; b < DisplayModel::numBands; ++b)
        if (bandDrawn (b, pass) && bandPhase (b, PhaseMode::zeroLatency, pass.sampleRate, cur.data()))
            for (int k = 0; k < columns; ++k)
                ref[(size_t) k] += cur[(size_t) k];
    juce::Path path;
    float largest = 0.0f;
    for (int k = 0; k < columns; ++k)
        largest = std::max (largest, std::abs (ref[(size_t) k]));
    addColumnCurve (path, ref.data(), pass.lane, pass.columnX);
    // Weighted by the fade, so the reported maximum grows smoothly: a reference peak of 120
    // degrees counts as 60 at h = 0.5.
    maxPhase = std::max (maxPhase, largest * h);
    juce::Path dashed;
    const float dashes[] = { 5.0f, 4.0f };
    // createDashedStroke returns the outline of the dashes, which is why the result is filled and
    // not stroked.
    juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, path, dashes, 2);
    g.setColour (white (pass.fade * 0.38f * h));
    g.fillPath (dashed);
    pass.record.reference = true;
}

// Lowers total by up to 180 degrees, 90 at invert = 0.5, and shows the way from the old sum to the
// new one. ref holds the sum from before the shift until the arrows are drawn.
void PhaseView::drawPolarityShift (juce::Graphics& g, const LanePass& pass, float invert)
{
    const float L = pass.fade;
    const int lane = pass.lane;
    const float* columnX = pass.columnX;
    const float shift = -180.0f * invert;
    pass.record.polarity = true;
    ref = total;
    for (auto& v : total)
        v += shift;
    juce::Path band;
    // Runs forward along the shifted sum and back along the unshifted one, which encloses the area
    // between them.
    for (int k = 0; k < columns; ++k)
    {
        const float y = phaseToY (total[(size_t) k], lane);
        if (k == 0)
            band.startNewSubPath (columnX[0], y);
        else
            band.lineTo (columnX[k], y);
    }
    for (int k = columns - 1; k >= 0; --k)
        band.lineTo (columnX[k], phaseToY (ref[(size_t) k], lane));
    band.closeSubPath();
    // The gradient runs between the two heights at the first column and gets stronger towards the
    // shifted sum.
    g.setGradientFill (juce::ColourGradient (white (L * 0.02f * invert), 0.0f, phaseToY (ref[0], lane),
                                             white (L * 0.15f * invert), 0.0f, phaseToY (total[0], lane), false));
    g.fillPath (band);

    juce::Path unshifted, dashed;
    addColumnCurve (unshifted, ref.data(), lane, columnX);
    const float dashes[] = { 4.0f, 4.0f };
    juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, unshifted, dashes, 2);
    g.setColour (white (L * 0.4f * invert));
    g.fillPath (dashed);

    for (float t : { 0.10f, 0.26f, 0.42f, 0.58f, 0.74f, 0.90f })
    {
        // Turns a share of the width into a column: 0.10 gives 31.9, rounded to 32.
        const int i = juce::jlimit (0, columns - 1, (int) std::lround (t * 319.0f));
        const float yr = phaseToY (ref[(size_t) i], lane), ys = phaseToY (total[(size_t) i], lane);
        // An arrow needs room: a gap of 14 pixels shows nothing, 25 gives half opacity and 36
        // full.
        const float a = juce::jlimit (0.0f, 1.0f, (std::abs (ys - yr) - 14.0f) / 22.0f);
        if (a <= 0.0f)
            continue;
        // y grows downwards, so dir is 1 when the shifted sum lies below. The arrow then points
        // down, and its tip stops 3 pixels short of the curve.
        const float dir = yr > ys ? -1.0f : 1.0f;
        g.setColour (white (L * 0.5f * invert * a));
        const float y0 = ys - 9.0f * dir, y1 = yr + 4.0f * dir;
        g.fillRect (juce::Rectangle<float> (columnX[i] - 0.6f, std::min (y0, y1), 1.2f, std::abs (y1 - y0)));
        juce::Path head;
        head.addTriangle (columnX[i] - 4.0f, ys - 10.0f * dir, columnX[i] + 4.0f, ys - 10.0f * dir, columnX[i], ys - 3.0f * dir);
        g.fillPath (head);
        ++pass.record.arrows;
    }
}

void PhaseView::drawLaneSum (juce::Graphics& g, const LanePass& pass, float& maxPhase)
{
    const float L = pass.fade;
    juce::Path sum;
    // Measured on the sum as drawn, after any polarity shift, so the reported maximum covers the
    // shifted curve too.
    for (int k = 0; k < columns; ++k)
        maxPhase = std::max (maxPhase, std::abs (total[(size_t) k]));
    addColumnCurve (sum, total.data(), pass.lane, pass.columnX);
    const juce::PathStrokeType wide (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (white (L * 0.08f));
    g.strokePath (sum, wide);
    // A lane that is off, or the bypass, dims the main line to 35 % but leaves the wide glow
    // beneath it as it is.
    pass.record.sumAlpha = pass.laneOff || pass.bypassed ? L * 0.35f : L;
    g.setColour (white (pass.record.sumAlpha));
    g.strokePath (sum, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PhaseView::drawPolarityTag (juce::Graphics& g, const LanePass& pass, float invert)
{
    const float L = pass.fade;
    const float width = (float) model.getWidth();
    const float shift = -180.0f * invert;
    // The angle follows the animation, so the text counts from 0 up to 180 as the inversion fades
    // in.
    const juce::String text
        = polaritySign + "  POLARITY INVERTED   -" + juce::String ((int) std::lround (std::abs (shift))) + degreeSign;
    pass.record.polarityText = text;
    const auto font = makeUiFont (8.5f, 0.15f, true);
    const float w = std::ceil (textWidth (font, text)) + 20.0f;
    float x = pass.columnX[255] - w / 2.0f;
    x = x < 14.0f ? 14.0f : std::min (x, PlotArea::right (width) - w - 4.0f);
    // Sits 6 pixels under the shifted sum at column 255, moved where needed so that it stays
    // within the lane.
    float y = phaseToY (total[255], pass.lane) + 6.0f;
    y = y < pass.top + 2.0f ? pass.top + 2.0f : std::min (y, pass.bottom - 20.0f);
    const juce::Rectangle<float> box (x, y, w, 18.0f);
    g.setColour (paletteWithAlpha (0xff000000, L * 0.62f * invert));
    g.fillRoundedRectangle (box, 9.0f);
    g.setColour (white (L * 0.35f * invert));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), 17.0f, 9.0f, 1.0f);
    g.setColour (paletteWithAlpha (0xffeeeeee, L * 0.95f * invert));
    g.setFont (font);
    g.drawText (text, box, juce::Justification::centred, true);
}

void PhaseView::drawLabels (juce::Graphics& g, const PhaseLabel* labels, int count, float fade)
{
    const float width = (float) model.getWidth();
    const int selected = model.selectedBand;
    const juce::Font font (10.0f, juce::Font::plain);
    g.setFont (font);
    placedCount = 0;

    // The selected band's labels go first. A label placed earlier keeps its spot, so the other
    // bands' labels give way to them.
    for (int pass = 0; pass < 2; ++pass)
        for (int n = 0; n < count; ++n)
        {
            const auto& label = labels[n];
            if ((label.band == selected) != (pass == 0))
                continue;
            const auto span = model.laneBounds (label.lane);
            const juce::String text = labelText (label.value);
            const float w = std::ceil (textWidth (font, text)) + 10.0f;
            // A label whose point lies more than a pixel outside the lane is dropped, not moved to
            // the border.
            if (label.y < span.top - 1.0f || label.y > span.bottom + 1.0f)
                continue;
            // Positive values go above their point and negative ones below it, 6 pixels away in
            // both cases: 21 is the height of 15 plus that gap.
            float y = label.value >= 0.0f ? label.y - 21.0f : label.y + 6.0f;
            y = y < span.top + 2.0f ? span.top + 2.0f : std::min (y, span.bottom - 17.0f);
            float x = label.x - w / 2.0f;
            x = x < 12.0f ? 12.0f : std::min (x, PlotArea::right (width) - w - 2.0f);
            juce::Rectangle<float> area (x, y, w, 15.0f);
            // The top left corner stays free; a label that would reach into it moves to the right
            // of it, before the overlap test sees its place.
            if (area.intersects (juce::Rectangle<float> (0.0f, 0.0f, 86.0f, 88.0f)))
                area.setX (88.0f);
            // Growing the box by 2 pixels asks for a small gap between labels, not just for no
            // overlap.
            const auto grown = area.expanded (2.0f);
            bool overlaps = false;
            for (int k = 0; k < placedCount && ! overlaps; ++k)
                overlaps = grown.intersects (placedLabels[(size_t) k].area);
            // Skipping here also leaves out the dot on the curve, as that is drawn further down.
            if (overlaps || placedCount >= maxLabels)
                continue;
            placedLabels[(size_t) placedCount++] = { label.band, label.value, area, text };

            const float a = fade * label.alpha * (label.band == selected ? 1.0f : 0.85f);
            const auto grey = juce::Colour (bandShadeDim (label.band));
            g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, a)));
            g.fillEllipse (label.x - 2.5f, label.y - 2.5f, 5.0f, 5.0f);
            g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                                       (juce::uint8) std::min ((int) std::lround (std::max (a, 0.0f) * 200.0f), 255)));
            g.fillRoundedRectangle (area, 4.0f);
            g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, a * 0.55f)));
            g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (w - 1.0f, 0.0f), 14.0f, 4.0f, 1.0f);
            g.setColour (paletteWithAlpha (0xffeeeeee, a));
            g.drawText (text, area, juce::Justification::centred, true);
        }
}

// --- Scale, badge and readout -----------------------------------------------------------------

void PhaseView::drawPhaseOverlay (juce::Graphics& g, double, bool bypassed)
{
    // These parts are painted anew each time, so the moving pointer and the running waves do not
    // force a render of the kept picture.
    const float v = animation.phaseViewFade;
    drawScaleLabels (g, v);
    drawPolarityBadge (g, bypassed, v);
    drawReadout (g, v);
}

void PhaseView::drawScaleLabels (juce::Graphics& g, float v)
{
    const float width = (float) model.getWidth(), plotRight = PlotArea::right (width);
    const float plotBottom = PlotArea::bottom ((float) model.getHeight()),
                mid = (plotBottom - PlotArea::topEdge) * 0.5f + PlotArea::topEdge;
    const bool twoLanes = model.hasTwoLanes();
    const float fullScale = std::max (animation.phaseScaleShown, 1.0e-3f);
    const float P = phaseGridStep (animation.phaseScaleTarget);
    // The small addition absorbs rounding: 180 / 45 must count as 4 steps even if the quotient
    // comes out just below.
    const int N = (int) std::floor (fullScale / P + 0.001f);
    const auto alpha = (float) std::min ((int) std::lround (255.0f * std::max (v, 0.0f)), 255) / 255.0f;
    scaleLabels.clear();

    for (int laneIndex = 0; laneIndex < (twoLanes ? 2 : 1); ++laneIndex)
    {
        const int lane = twoLanes ? laneIndex : -1;
        // With two lanes each one ends 5 pixels short of the middle.
        const float top = lane == 1 ? mid + 5.0f : PlotArea::topEdge;
        const float bottom = lane == 0 ? mid - 5.0f : plotBottom;
        for (int i = -N; i <= N; ++i)
        {
            const float d = (float) i * P;
            const float y = std::round (model.gainToY (d / fullScale * model.dbRange, lane)) + 0.5f;
            if (y < top - 2.0f || y > bottom + 2.0f)
                continue;
            // Together with the test for the other lane this keeps labels clear of the split,
            // where the two scales would run into each other.
            if (lane == 0 && y > bottom - 5.0f)
                continue;
            if (lane == 1 && y < top + 5.0f)
                continue;
            const juce::String text = juce::String (i > 0 ? "+" : i < 0 ? "-" : "") + juce::String ((int) std::lround (std::abs (d))) + degreeSign;
            juce::Font font (11.0f);
            const float w = textWidth (font, text);
            // A wide text gets a smaller font so it fits: 40 pixels at height 11 lead to a height
            // of 8.8.
            if (w > 32.0f)
                font = font.withHeight (11.0f * 32.0f / w);
            scaleLabels.push_back ({ lane, d, y, font.getHeight(), text });
            g.setFont (font);
            g.setColour (juce::Colour (i == 0 ? paletteHighlight : paletteTextDim).withAlpha (alpha));
            g.drawText (text, juce::Rectangle<float> (plotRight + 5.0f, y - 6.0f, 34.0f, 12.0f), juce::Justification::centredLeft, true);
        }
    }
}

// Writes 151 points over two full periods, so both buffers need that many entries. The second wave
// is scaled by 1 - 2k: equal to the reference at k = 0, flat at 0.5 and mirrored at 1. Bypassed,
// both waves are the same.
void PhaseView::polarityWaves (float k, bool bypassed, float phase, float* reference, float* second) noexcept
{
    const float a = bypassed ? 1.0f : 1.0f - 2.0f * k;
    for (int i = 0; i <= 150; ++i)
    {
        const float s = std::sin ((float) i / 150.0f * 2.0f * juce::MathConstants<float>::twoPi - phase);
        reference[i] = 14.28f * s;
        second[i] = 14.28f * s * a;
    }
}

void PhaseView::drawPolarityBadge (juce::Graphics& g, bool bypassed, float v)
{
    const float k = smooth (animation.phaseInvertFade);
    // Reset before the early return, so the value reads 0 whenever the badge is not drawn.
    badgeAlpha = 0.0f;
    if (! (k > 0.01f))
        return;
    const float L = k * v * (bypassed ? 0.4f : 1.0f);
    badgeAlpha = L;
    const float c = (float) model.getHeight() - 92.0f;

    g.setColour (paletteWithAlpha (paletteShadow, L * 0.66f));
    g.fillRoundedRectangle ({ 22.0f, c, 168.0f, 58.0f }, 7.0f);
    g.setColour (paletteWithAlpha (paletteAccent, L * 0.16f));
    g.drawRoundedRectangle ({ 22.5f, c + 0.5f, 167.0f, 57.0f }, 7.0f, 1.0f);

    g.setFont (makeUiFont (7.5f, 0.2f, true));
    const juce::Rectangle<float> header (31.0f, c + 5.0f, 150.0f, 11.0f);
    g.setColour (paletteWithAlpha (paletteTextDim, L));
    g.drawText ("POLARITY", header, juce::Justification::centredLeft, true);
    g.setColour (paletteWithAlpha (paletteText, L * 0.95f));
    g.drawText (polaritySign + " FLIPPED", header, juce::Justification::centredRight, true);

    const float m = c + 36.0f;
    g.setColour (paletteWithAlpha (paletteAccent, L * 0.1f));
    g.fillRect (juce::Rectangle<float> (31.0f, m - 0.5f, 150.0f, 1.0f));

    // A clock that has been set takes the place of the system's, which makes the position of the
    // wave controllable.
    const double seconds = waveClock != nullptr ? waveClock() : hiResSeconds();
    const double cycles = seconds * 0.55;
    // Just the fraction of a cycle is turned into an angle, so precision does not suffer at large
    // clock values: 10 s are 5.5 cycles, which gives a phase of pi.
    const float phase = (float) (cycles - std::floor (cycles)) * juce::MathConstants<float>::twoPi;
    polarityWaves (k, bypassed, phase, referenceWave.data(), secondWave.data());
    juce::Path first, second;
    for (int i = 0; i <= 150; ++i)
    {
        const float x = 31.0f + (float) i;
        if (i == 0)
        {
            first.startNewSubPath (x, m - referenceWave[0]);
            second.startNewSubPath (x, m - secondWave[0]);
        }
        else
        {
            first.lineTo (x, m - referenceWave[(size_t) i]);
            second.lineTo (x, m - secondWave[(size_t) i]);
        }
    }
    juce::Path dashed;
    const float dashes[] = { 3.0f, 3.0f };
    juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createDashedStroke (dashed, first, dashes, 2);
    g.setColour (paletteWithAlpha (paletteAccent, L * 0.35f));
    g.fillPath (dashed);
    g.setColour (paletteWithAlpha (paletteAccent, L * 0.1f));
    g.strokePath (second, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (paletteWithAlpha (paletteAccent, L * 0.95f));
    g.strokePath (second, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PhaseView::drawReadout (juce::Graphics& g, float v)
{
    // Cleared first, so each early return leaves a readout that counts as not shown.
    readout = {};
    const float width = (float) model.getWidth(), plotRight = PlotArea::right (width);
    const float w = animation.pointerLineFade;
    const auto at = input.pointerAt;
    const bool dragging = input.dragBand >= 0 || input.depthDragBand >= 0;
    // Without a rendered lane sum there is nothing to read. The negated comparison also turns away
    // a NaN fade.
    if (! phaseSumValid || ! input.pointerInside || dragging || ! (w > 0.01f) || at.x < PlotArea::leftEdge || at.x > plotRight)
        return;

    const bool twoLanes = model.hasTwoLanes();
    const int lane = twoLanes ? model.laneAtY (at.y) : -1;
    const auto span = model.laneBounds (lane);
    // The plot runs logarithmically from 10 Hz to 25 kHz, so its middle is 10 * sqrt(2500) = 500
    // Hz.
    const float f = 10.0f * std::pow (2500.0f, juce::jlimit (0.0f, 1.0f, (at.x - PlotArea::leftEdge) / PlotArea::width (width)));
    // The same frequency as a position among the columns: 500 Hz gives 159.5, halfway between
    // columns 159 and 160.
    const float b = juce::jlimit (0.0f, 319.0f, std::log (f / 10.0f) / std::log (2500.0f) * 319.0f);
    // Limited to 318 so that j + 1 is still a column; at the right edge the fraction becomes 1 and
    // the last value is read in full.
    const int j = std::min ((int) std::floor (b), 318);
    const auto& row = phaseSum[lane == 1 ? 1u : 0u];
    const float p = row[(size_t) j] + (row[(size_t) j + 1] - row[(size_t) j]) * (b - (float) j);
    const float y = phaseToY (p, lane);
    // No dot or text when the sum itself lies outside the lane at this position.
    if (y < span.top || y > span.bottom)
        return;

    const float a = w * v;
    g.setColour (paletteWithAlpha (paletteWhite, a));
    g.fillEllipse (at.x - 3.0f, y - 3.0f, 6.0f, 6.0f);

    const juce::String text = readoutText (f, p);
    const juce::Font font (10.5f);
    const float A = textWidth (font, text) + 12.0f;
    // The box changes to the pointer's left side when it would pass the plot's right edge.
    const float bx = at.x + 10.0f + A > plotRight ? at.x - 10.0f - A : at.x + 10.0f;
    // The inner maximum keeps the limits in order when the lane is lower than the box.
    const float by = juce::jlimit (span.top + 2.0f, std::max (span.bottom - 18.0f, span.top + 2.0f), y - 22.0f);
    const juce::Rectangle<float> box (bx, by, A, 16.0f);
    g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0,
                               (juce::uint8) std::min ((int) std::lround (std::max (a, 0.0f) * 216.0f), 255)));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (paletteWithAlpha (paletteAccent, a * 0.25f));
    g.drawRoundedRectangle (bx + 0.5f, by + 0.5f, std::max (A - 1.0f, 0.0f), 15.0f, 4.0f, 1.0f);
    g.setFont (font);
    g.setColour (paletteWithAlpha (paletteText, a));
    g.drawText (text, box, juce::Justification::centred, false);
    readout = { true, lane, p, { at.x, y }, box, text };
}

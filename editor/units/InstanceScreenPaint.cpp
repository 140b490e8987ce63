/*
 * Draws the unit screen's picture under its child controls and can report where part of that
 * picture lies. The paint entry fills the background and header, then hands over by layout family:
 * multiband draws its own graph, while the compressor and saturation families get a meter panel
 * and a curve panel. Curves come from a parameter snapshot taken during the paint, while moving
 * traces and dots come from the meter rings, with ringPos marking the newest frame. The furniture
 * query draws nothing and recomputes the same geometry from the same helpers and literals, so a
 * box, font or scale changed in a paint method has to change there too.
 */
#include "editor/units/InstanceScreen.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "editor/units/BayValueReaders.h"
#include "editor/units/UnitCurves.h"
#include "editor/units/UnitResponses.h"
#include "editor/units/UnitTexts.h"
#include "processor/EditorServices.h"
#include "processor/RackStage.h"

#include <cmath>

using rackkinds::UnitLayout;

namespace
{
    const juce::Colour brightText (0xffeeeeeeu), dimText (0xff8d8d8du), panelFill (0xff0b0b0cu);
    const juce::Colour white = juce::Colours::white;

    juce::Colour whiteAt (float alpha) { return white.withAlpha (alpha); }

    // The outline is inset by half a pixel and shortened by one, so a one pixel stroke falls
    // inside the panel instead of straddling its edge. A panel narrower than a pixel gets size
    // zero rather than a negative one.
    void drawUnitPanel (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (panelFill);
        g.fillRoundedRectangle (r, 6.0f);
        // The cast selects the 8-bit overload, where 20 means 20/255 or about 0.08 opacity; a
        // plain float argument would be read on a 0 to 1 scale.
        g.setColour (white.withAlpha ((juce::uint8) 20));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                juce::jmax (0.0f, r.getHeight() - 1.0f), 6.0f, 1.0f);
    }

    // Sets the colour and font itself and leaves both set in the context, so a caller that goes on
    // with text() afterwards must choose its own again if it wants another look.
    void drawSectionLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Justification j)
    {
        g.setColour (dimText);
        g.setFont (makeUiFont (7.0f, 0.18f, true));
        g.drawText (text, r, j, false);
    }

    // Draws with whatever font and colour the context holds at the time, without an ellipsis when
    // the string is too long for the box.
    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Justification j)
    {
        g.drawText (s, r, j, false);
    }

    /** The square of side min (w, h) - 28 centred in the rectangle inset by 14. */
    juce::Rectangle<float> plotSquare (juce::Rectangle<float> c)
    {
        // In a 300 by 200 panel the side is 200 - 28 = 172. A panel smaller than 28 either way
        // gives an empty square instead of a negative size.
        const float side = juce::jmax (0.0f, juce::jmin (c.getWidth(), c.getHeight()) - 28.0f);
        return c.reduced (14.0f).withSizeKeepingCentre (side, side);
    }

    // Maps -60..0 dB to 0..1 and clamps outside that range: -60 gives 0, -12 gives 0.8, and +3
    // stays at 1. History and transfer plot both scale through it, so a trace cannot leave its
    // plot and the two agree on where a level lies.
    float levelFraction (float v) { return juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f); }

    /** The settings line of the transfer plot, above its square (clear of its grid). */
    juce::Rectangle<float> settingsLineBox (juce::Rectangle<float> S) { return { S.getX(), S.getY() - 13.0f, S.getWidth() - 4.0f, 10.0f }; }

    /** The saturation unit's test tone (the upper part of the meter panel, below its
        title) and its harmonic bars (the lower part); the bars stop below their title. */
    juce::Rectangle<float> toneArea (juce::Rectangle<float> M)
    {
        // For a meter panel 200 high: 55 % is 110, the inset leaves 90, and trimming the title row
        // leaves 80.
        return M.withHeight (M.getHeight() * 0.55f).reduced (12.0f, 10.0f).withTrimmedTop (10.0f);
    }
    juce::Rectangle<float> harmonicsArea (juce::Rectangle<float> M)
    {
        // Begins exactly where the tone's 55 % ends; both fractions must keep adding up to 1. With
        // the same panel of 200 it is 90 high before the inset and 70 after.
        return juce::Rectangle<float> (M.getX(), M.getY() + M.getHeight() * 0.55f, M.getWidth(), M.getHeight() * 0.45f).reduced (12.0f, 10.0f);
    }
    // Height kept free above the tallest bar; the bar scale and the furniture's bar area both
    // subtract it.
    constexpr float harmonicsTitleRoom = 8.0f;
    /** The band graph's frequency lines start below the row of band titles. */
    constexpr float bandTitleRoom = 16.0f;

    // Must stay equal to the font drawSectionLabel sets, because furniture() measures with this
    // one the ink of labels painted with the other.
    const juce::Font sectionFont() { return makeUiFont (7.0f, 0.18f, true); }

    // A live-level marker: a faint halo of radius 7 under a solid core of radius 3, centred on the
    // point.
    void dot (juce::Graphics& g, juce::Point<float> p)
    {
        g.setColour (whiteAt (0.25f));
        g.fillEllipse (p.x - 7.0f, p.y - 7.0f, 14.0f, 14.0f);
        g.setColour (white);
        g.fillEllipse (p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);
    }
}

void InstanceScreen::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101011u), 0.0f, 0.0f, juce::Colour (0xff060606u), 0.0f, H, false));
    g.fillRect (0.0f, 0.0f, W, H);
    // The background is already filled here, so a screen that points at no bay is still fully
    // covered; without a bay there is no parameter or meter to read below.
    if (slot < 0 || family == UnitLayout::none)
        return;

    g.setColour (brightText);
    g.setFont (makeUiFont (12.0f, 0.34f, true));
    text (g, unittexts::title (kind), { 20.0f, 32.0f, 420.0f, 16.0f }, juce::Justification::centredLeft);

    const auto a = headerButtonArea().toFloat();
    // Half the height as corner radius turns the back link into a pill whatever its size.
    const float corner = a.getHeight() * 0.5f;
    g.setColour (whiteAt (headerHover ? 0.16f : 0.07f));
    g.fillRoundedRectangle (a, corner);
    g.setColour (whiteAt (headerHover ? 0.5f : 0.18f));
    g.drawRoundedRectangle (a.reduced (0.5f), corner, 1.0f);
    g.setColour (headerHover ? brightText : dimText);
    g.setFont (makeUiFont (7.5f, 0.2f, true));
    text (g, juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9  BACK TO RACK")), a, juce::Justification::centred);

    // The multiband layout has one wide graph with its own panel, so it leaves before the meter
    // and curve panels are drawn.
    if (family == UnitLayout::multiband)
    {
        paintMultiband (g);
        return;
    }
    drawUnitPanel (g, meterArea().toFloat());
    drawUnitPanel (g, curveArea().toFloat());
    // The none and multiband layouts have returned by now, so the else branch takes whatever is
    // left. A layout added later needs its own branch here, and one in furniture(), where the
    // fall-through case is multiband instead.
    if (family == UnitLayout::compressor)
        paintDynamics (g);
    else
        paintSaturation (g);
}

void InstanceScreen::paintMultiband (juce::Graphics& g)
{
    const auto P = bandGraphArea().toFloat();
    const auto G = P.reduced (10.0f, 14.0f);
    // The graph spans +6 dB at the top to -24 dB at the bottom, clamped: 0 dB lies a fifth of the
    // way down, -6 dB two fifths. furniture() repeats this formula for its grid lines.
    auto bandDbToY = [G] (float v) { return G.getY() + juce::jlimit (0.0f, 1.0f, (6.0f - v) / 30.0f) * G.getHeight(); };

    g.setColour (panelFill);
    g.fillRoundedRectangle (P, 6.0f);
    g.setColour (whiteAt (0.08f));
    g.drawRoundedRectangle (P.reduced (0.5f), 6.0f, 1.0f);

    g.setFont (makeUiFont (7.0f, 0.1f, false));
    for (int v : { 0, -6, -12, -18, -24 })
    {
        const float y = bandDbToY ((float) v);
        g.setColour (whiteAt (v == 0 ? 0.1f : 0.05f));
        g.fillRect (G.getX(), y, G.getWidth(), 1.0f);
        g.setColour (dimText.withAlpha (0.7f));
        text (g, juce::String (v), { G.getRight() - 24.0f, y - 11.0f, 22.0f, 10.0f }, juce::Justification::centredRight);
    }
    for (int f : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
    {
        const float x = frequencyToX ((float) f);
        g.setColour (whiteAt (0.04f));
        // Starts below the band titles so that a vertical line does not cut through their text.
        g.fillRect (x, G.getY() + bandTitleRoom, 1.0f, G.getHeight() - bandTitleRoom);
        g.setColour (dimText.withAlpha (0.6f));
        text (g, unittexts::bandGridLabel (f), { x - 16.0f, G.getBottom() + 1.0f, 32.0f, 10.0f }, juce::Justification::centred);
    }

    const auto value = [this] (const char* s) { return readBayParamValue (processor, slot, s); };
    const float crossovers[3] { value ("m_x1"), value ("m_x2"), value ("m_x3") };
    static const char* const onIds[4] { "m1_on", "m2_on", "m3_on", "m4_on" };
    static const char* const soloIds[4] { "m1_solo", "m2_solo", "m3_solo", "m4_solo" };
    static const char* const gainIds[4] { "m1_gain", "m2_gain", "m3_gain", "m4_gain" };
    // Solo has to be known for the whole unit before the first band is drawn, since one soloed
    // band dims the others, including those drawn before it.
    bool anySolo = false;
    for (auto* id : soloIds)
        anySolo = anySolo || value (id) > 0.5f;

    // One snapshot serves the four bands, so their curves are computed from the same settings even
    // if a parameter moves while the loop runs.
    const auto snapshot = unitcurves::takeSnapshot (processor, slot);
    const auto& units = processor.rack.bayUnits[(size_t) juce::jlimit (0, 7, slot)];
    // Band n lies between edges n-1 and n; the outer bands end at 20 Hz and 20 kHz, where the
    // response axis of the other screens ends too.
    const float edges[5] { 20.0f, crossovers[0], crossovers[1], crossovers[2], 20000.0f };
    for (int n = 1; n <= 4; ++n)
    {
        const bool on = value (onIds[n - 1]) > 0.5f, solo = value (soloIds[n - 1]) > 0.5f;
        // A band that is switched off counts as having no reduction, whatever its meter last held.
        // Relaxed order is enough because the value is shown on its own and no other data depends
        // on when it was written.
        const float reduction = on ? units.bandReduction[n - 1].load (std::memory_order_relaxed) : 0.0f;
        // The curve shows the band as it plays now, gain less current reduction: +3 dB of gain
        // with 4.5 dB of reduction shifts it by -1.5 dB.
        const float offset = value (gainIds[n - 1]) - reduction;
        const float dim = anySolo && ! solo ? 0.3f : 1.0f;

        // Two paths from the same points: the fill is closed along the bottom of the graph, while
        // the stroke stays open so that no outline runs down the sides or along the base.
        juce::Path fill, stroke;
        fill.startNewSubPath (G.getX(), G.getBottom());
        for (int j = 0; j <= 200; ++j)
        {
            const float x = G.getX() + G.getWidth() * (float) j / 200.0f;
            // Works back from pixel to frequency, so the 201 samples are evenly spaced on screen
            // whatever the frequency scale. xToFrequency must therefore stay the inverse of
            // frequencyToX, or the curves drift from the grid and markers.
            const double level = unitcurves::multibandBandLevelDb (snapshot, n - 1, xToFrequency (x), offset);
            const juce::Point<float> p (x, bandDbToY ((float) level));
            fill.lineTo (p);
            if (j == 0) stroke.startNewSubPath (p); else stroke.lineTo (p);
        }
        fill.lineTo (G.getRight(), G.getBottom());
        fill.closeSubPath();
        // Higher bands are slightly more opaque, 0.05 for band 1 up to 0.155 for band 4, which
        // keeps overlapping fills apart.
        g.setColour (whiteAt ((0.05f + 0.035f * (float) (n - 1)) * dim));
        g.fillPath (fill);
        g.setColour (whiteAt (0.85f * dim));
        g.strokePath (stroke, juce::PathStrokeType (1.4f));

        // The geometric mean is the middle of a band on a logarithmic axis: edges of 20 and 125 Hz
        // give 50 Hz, not 72.5. The lower bound of zero keeps a negative product from turning the
        // root into NaN.
        const float centre = std::sqrt (juce::jmax (0.0f, edges[n - 1] * edges[n]));
        g.setColour (brightText.withAlpha (dim));
        g.setFont (makeUiFont (8.0f, 0.06f, true));
        text (g, unittexts::bandLabel (n, reduction), { frequencyToX (centre) - 50.0f, G.getY() + 2.0f, 100.0f, 12.0f },
              juce::Justification::centred);
    }

    // Markers come after the band curves so they stay on top. The handle height is fixed at the -6
    // dB line and says nothing about level.
    for (int j = 0; j < 3; ++j)
    {
        const float x = frequencyToX (crossovers[j]);
        const bool hot = j == hoverMarker || j == dragMarker;
        g.setColour (whiteAt (hot ? 0.55f : 0.22f));
        g.fillRect (x - 0.5f, G.getY() + bandTitleRoom, 1.0f, G.getHeight() - bandTitleRoom);
        const float handleY = bandDbToY (-6.0f);
        // Filling the handle with the panel colour first hides the marker line and curves behind
        // it, so the ring reads as hollow.
        g.setColour (panelFill);
        g.fillEllipse (x - 6.0f, handleY - 6.0f, 12.0f, 12.0f);
        g.setColour (whiteAt (hot ? 1.0f : 0.7f));
        g.drawEllipse (x - 6.0f, handleY - 6.0f, 12.0f, 12.0f, 1.3f);
        g.setFont (makeUiFont (7.5f, 0.05f, true));
        text (g, unittexts::crossoverLabel (crossovers[j]), { x - 40.0f, handleY + 8.0f, 80.0f, 11.0f }, juce::Justification::centred);
    }

    g.setFont (makeUiFont (10.0f, 0.1f, true));
    g.setColour (brightText);
    // The numbers of the four control rows are painted rather than being components. They hang
    // from the bottom edge at a pitch of 28, so the first starts 122 above it and the last 38.
    for (int k = 0; k < 4; ++k)
        text (g, juce::String (k + 1), { 20.0f, (float) (getHeight() - 122 + 28 * k), 20.0f, 20.0f }, juce::Justification::centred);
}

void InstanceScreen::paintDynamics (juce::Graphics& g)
{
    const int K = kind;
    const auto C = curveArea().toFloat();
    const unittexts::ValueOf value = [this] (const char* s) { return readBayParamValue (processor, slot, s); };
    const auto snapshot = unitcurves::takeSnapshot (processor, slot);
    // Computed once and passed on, so the threshold line in the history and the knee in the
    // transfer plot come from the same values.
    const auto over = unittexts::overlays (K, value);
    paintReductionHistory (g, over);

    if (K == ModuleKind::sx1)
    {
        // The rate can still be zero before the host has set one; 48000 stands in so that the text
        // lines have a usable rate.
        const double rate = processor.audioProcessor.getSampleRate() > 0.0 ? processor.audioProcessor.getSampleRate() : 48000.0;
        const auto lines = unittexts::sx1Lines (processor.rack.readSx1Params (slot), rate);
        // This kind shows text in place of a curve. The loop reads ten entries, so sx1Lines must
        // supply at least that many; at a pitch of 14 the last one ends 154 below the panel's top.
        for (int i = 0; i < 10; ++i)
            drawSectionLabel (g, lines[(size_t) i],
                              { C.getX() + 18.0f, C.getY() + 18.0f + 14.0f * (float) i, C.getWidth() - 36.0f, 10.0f },
                              juce::Justification::centredLeft);
        return;
    }

    if (unittexts::drawsResponse (K))
        paintDynamicsResponse (g, snapshot, value);
    else
        paintTransferPlot (g, snapshot, over, value);
}

void InstanceScreen::paintReductionHistory (juce::Graphics& g, const unittexts::Overlays& over)
{
    const int K = kind;
    const auto M = meterArea().toFloat();

    // Meter history.
    const auto L = historyArea();
    auto historyY = [L] (float v) { return L.getBottom() - L.getHeight() * levelFraction (v); };
    g.setFont (makeUiFont (7.0f, 0.1f, false));
    for (int v : { 0, -12, -24, -36, -48 })
    {
        const float y = historyY ((float) v);
        g.setColour (whiteAt (0.05f));
        g.fillRect (L.getX(), y, L.getWidth(), 1.0f);
        g.setColour (dimText.withAlpha (0.7f));
        text (g, juce::String (v), { L.getRight() - 26.0f, y - 11.0f, 24.0f, 10.0f }, juce::Justification::centredRight);
    }
    if (over.thresholdLine)
    {
        const float y = historyY (over.threshold);
        juce::Path line, dashed;
        line.startNewSubPath (L.getX(), y);
        line.lineTo (L.getRight(), y);
        const float dashes[2] { 4.0f, 4.0f };
        // The dashed stroke comes back as an outline of the dashes, which is why it is filled
        // rather than stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (whiteAt (0.35f));
        g.fillPath (dashed);
        drawSectionLabel (g, "THRESHOLD", { L.getX() + 4.0f, y - 12.0f, 90.0f, 10.0f }, juce::Justification::centredLeft);
    }

    juce::Path inputArea, outputTrace, reductionArea, reductionTrace;
    inputArea.startNewSubPath (L.getX(), L.getBottom());
    // The input area is built up from the floor of the plot, the reduction area hangs down from
    // its ceiling, so the two start at opposite edges.
    reductionArea.startNewSubPath (L.getX(), L.getY());
    for (int i = 0; i < 360; ++i)
    {
        // Walks the ring from oldest to newest. With ringPos at 10, the first step reads entry 11
        // and the last (10 + 1 + 359) % 360 = 10, the newest frame, at the right edge.
        const auto at = (size_t) ((ringPos + 1 + i) % 360);
        const float x = L.getX() + L.getWidth() * (float) i / 359.0f;
        inputArea.lineTo (x, historyY (meterRings[0][at]));
        const juce::Point<float> out (x, historyY (meterRings[1][at]));
        // Reduction has its own scale, positive dB growing downwards with 30 dB as the full
        // height, so 6 dB reaches a fifth of the way down. It cannot be read against the level
        // grid.
        const juce::Point<float> red (x, L.getY() + L.getHeight() * juce::jlimit (0.0f, 1.0f, meterRings[2][at] / 30.0f));
        reductionArea.lineTo (red);
        if (i == 0)
        {
            outputTrace.startNewSubPath (out);
            reductionTrace.startNewSubPath (red);
        }
        else
        {
            outputTrace.lineTo (out);
            reductionTrace.lineTo (red);
        }
    }
    inputArea.lineTo (L.getRight(), L.getBottom());
    inputArea.closeSubPath();
    reductionArea.lineTo (L.getRight(), L.getY());
    reductionArea.closeSubPath();
    g.setColour (whiteAt (0.1f));
    g.fillPath (inputArea);
    g.setColour (whiteAt (0.45f));
    g.strokePath (outputTrace, juce::PathStrokeType (1.1f));
    g.setColour (whiteAt (0.1f));
    g.fillPath (reductionArea);
    g.setColour (whiteAt (0.95f));
    g.strokePath (reductionTrace, juce::PathStrokeType (1.6f));

    drawSectionLabel (g, "INPUT", { M.getX() + 12.0f, M.getBottom() - 16.0f, 60.0f, 10.0f }, juce::Justification::centredLeft);
    drawSectionLabel (g, unittexts::laneTitle (K), { M.getX() + 12.0f, M.getY() + 4.0f, 220.0f, 10.0f }, juce::Justification::centredLeft);
    g.setColour (brightText);
    g.setFont (makeUiFont (13.0f, 0.06f, false));
    // The read-out takes the newest frame, the same value as the right end of the reduction trace.
    // Its box ends 40 from the panel's right edge, just clear of the 0 dB number, whose box starts
    // 36 from it.
    text (g, unittexts::reductionReadout (K, meterRings[2][(size_t) ringPos]), { M.getRight() - 160.0f, M.getY() + 10.0f, 120.0f, 18.0f },
          juce::Justification::centredRight);
}

void InstanceScreen::paintDynamicsResponse (juce::Graphics& g, const unitcurves::Snapshot& snapshot,
                                            const unittexts::ValueOf& value)
{
    const int K = kind;
    const auto C = curveArea().toFloat();
    const auto R = C.reduced (18.0f, 22.0f);
    // Logarithmic axis over three decades: 20 Hz is at the left edge, 200 Hz at one third, 20 kHz
    // at the right, since 20000 / 20 = 1000. The frequency must be above zero.
    auto fx = [R] (float f) { return R.getX() + std::log (f / 20.0f) / std::log (1000.0f) * R.getWidth(); };
    // Covers -12 to +24 dB, so 0 dB lies a third of the way up; values beyond are held at the
    // edge.
    auto dy = [R] (float v) { return R.getBottom() - R.getHeight() * juce::jlimit (0.0f, 1.0f, (v + 12.0f) / 36.0f); };
    g.setFont (makeUiFont (7.0f, 0.1f, false));
    for (int f : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const float x = fx ((float) f);
        g.setColour (whiteAt (0.05f));
        g.fillRect (x, R.getY(), 1.0f, R.getHeight());
        g.setColour (dimText.withAlpha (0.7f));
        text (g, unittexts::responseGridLabel (f), { x - 14.0f, R.getBottom() + 3.0f, 28.0f, 9.0f },
              juce::Justification::centred);
    }
    for (int v : { -12, -6, 0, 6, 12, 18, 24 })
    {
        const float y = dy ((float) v);
        g.setColour (whiteAt (v == 0 ? 0.16f : 0.05f));
        g.fillRect (R.getX(), y, R.getWidth(), 1.0f);
        g.setColour (dimText.withAlpha (0.7f));
        text (g, unittexts::signedDbLabel (v), { R.getX() - 18.0f, y - 5.0f, 16.0f, 10.0f }, juce::Justification::centredRight);
    }
    // The mirror must be brought to this snapshot before the curve is asked for, since the curve
    // is made from both. Because it changes a member, this paint step cannot be const.
    responseMirror.update (snapshot);
    const auto response = unitcurves::responseCurve (snapshot, responseMirror);
    juce::Path curve;
    for (int k = 0; k < unitcurves::responsePoints; ++k)
    {
        const juce::Point<float> p (fx ((float) unitcurves::gridFrequency (k)), dy ((float) response[(size_t) k]));
        if (k == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    g.setColour (white.withAlpha ((juce::uint8) 235));
    g.strokePath (curve, juce::PathStrokeType (1.8f));
    drawSectionLabel (g, unittexts::infoLine (K, value), { R.getX(), C.getY() + 6.0f, R.getWidth(), 10.0f },
                      juce::Justification::centredRight);
    g.setColour (dimText);
    g.setFont (makeUiFont (7.0f, 0.18f, true));
    text (g, "RESPONSE", { R.getX(), C.getY() + 6.0f, 120.0f, 10.0f }, juce::Justification::centredLeft);
}

void InstanceScreen::paintTransferPlot (juce::Graphics& g, const unitcurves::Snapshot& snapshot, const unittexts::Overlays& over,
                                        const unittexts::ValueOf& value)
{
    const int K = kind;
    // Transfer plot.
    const auto S = transferSquare();
    auto tx = [S] (float v) { return S.getX() + levelFraction (v) * S.getWidth(); };
    auto ty = [S] (float v) { return S.getBottom() - S.getHeight() * levelFraction (v); };
    g.setColour (whiteAt (0.05f));
    for (int v : { -48, -36, -24, -12 })
    {
        g.fillRect (tx ((float) v), S.getY(), 1.0f, S.getHeight());
        g.fillRect (S.getX(), ty ((float) v), S.getWidth(), 1.0f);
    }
    g.setColour (whiteAt (0.12f));
    // The diagonal is unity: output equals input. The distance of the curve below it is the
    // reduction at that level.
    g.drawLine (S.getX(), S.getBottom(), S.getRight(), S.getY(), 1.0f);
    if (over.knee > 0.1f)
    {
        // The knee is centred on the threshold: -20 dB with a knee of 12 shades -26 to -14. Both
        // ends pass through the clamped scale, so the band stops at the square's edge. A knee of
        // 0.1 dB or less is not shaded.
        const float x0 = tx (over.threshold - over.knee / 2.0f), x1 = tx (over.threshold + over.knee / 2.0f);
        g.setColour (whiteAt (0.05f));
        g.fillRect (juce::Rectangle<float> (x0, S.getY(), x1 - x0, S.getHeight()));
    }
    juce::Path curve;
    for (int j = 0; j <= 120; ++j)
    {
        // Half a dB per step from -60 to 0 dB; step 40, for example, is -40 dB.
        const float v = -60.0f + 0.5f * (float) j;
        const juce::Point<float> p (tx (v), ty ((float) unitcurves::levelCurveAt (snapshot, v)));
        if (j == 0) curve.startNewSubPath (p); else curve.lineTo (p);
    }
    g.setColour (whiteAt (0.92f));
    g.strokePath (curve, juce::PathStrokeType (1.8f));
    const float input = meterRings[0][(size_t) ringPos];
    // No dot at or below the floor, where it would sit in the corner as if there were signal. Its
    // height is computed from the curve, not taken from the output meter, so it rides on the drawn
    // line.
    if (input > -60.0f)
        dot (g, { tx (input), ty ((float) unitcurves::levelCurveAt (snapshot, input)) });
    drawSectionLabel (g, "IN", { S.getRight() - 30.0f, S.getBottom() - 12.0f, 28.0f, 10.0f }, juce::Justification::centredRight);
    drawSectionLabel (g, "OUT", { S.getX() + 2.0f, S.getY() + 2.0f, 40.0f, 10.0f }, juce::Justification::centredLeft);
    drawSectionLabel (g, unittexts::settingsLine (K, value), settingsLineBox (S), juce::Justification::centredRight);
}

void InstanceScreen::paintSaturation (juce::Graphics& g)
{
    const auto C = curveArea().toFloat(), M = meterArea().toFloat();
    const auto snapshot = unitcurves::takeSnapshot (processor, slot);
    // The stored value is a float; truncating and limiting it to 0..3 keeps it a valid index into
    // the four names, whose order must match the satCurve choices.
    const int type = juce::jlimit (0, 3, (int) readBayParamValue (processor, slot, "s_type"));

    const auto S = plotSquare (C);
    // Takes amplitudes, not dB. The width spans -1..1 and the height -1.1..1.1, leaving headroom
    // for overshoot: in a square 220 high, an output of 1 is 100 above the centre. The unity line
    // goes through the same mapping, so it ends just short of the corners.
    auto p = [S] (float a, float b) {
        return juce::Point<float> (S.getX() + S.getWidth() / 2.0f + S.getWidth() * a / 2.0f,
                                   S.getY() + S.getHeight() / 2.0f - S.getHeight() * juce::jlimit (-1.1f, 1.1f, b) * 0.5f / 1.1f);
    };
    g.setColour (whiteAt (0.06f));
    g.fillRect (S.getCentreX(), S.getY(), 1.0f, S.getHeight());
    g.fillRect (S.getX(), S.getCentreY(), S.getWidth(), 1.0f);
    g.setColour (whiteAt (0.12f));
    g.drawLine (juce::Line<float> (p (-1.0f, -1.0f), p (1.0f, 1.0f)), 1.0f);

    const auto shape = unitcurves::saturationCurve (snapshot);
    juce::Path curve;
    for (int i = 0; i <= 160; ++i)
    {
        // Point i stands for an input of -1 + i / 80, so the shape needs 161 entries evenly spread
        // over -1..1, with entry 80 at zero input.
        const auto pt = p (-1.0f + 2.0f * (float) i / 160.0f, shape[(size_t) i]);
        if (i == 0) curve.startNewSubPath (pt); else curve.lineTo (pt);
    }
    g.setColour (whiteAt (0.92f));
    g.strokePath (curve, juce::PathStrokeType (1.8f));
    const float input = meterRings[0][(size_t) ringPos];
    if (input > -60.0f)
    {
        // Turns the metered dB into the amplitude this plot uses: -6 dB gives about 0.5. Levels
        // above 0 dB are held at 1, the right edge. The result is positive, so the dot stays in
        // the right half.
        const float a = juce::jmin (1.0f, std::pow (10.0f, input / 20.0f));
        dot (g, p (a, unitcurves::saturationTransfer (snapshot, a)));
    }
    static const char* const types[4] { "SILK", "GLOW", "BITE", "VELVET" };
    drawSectionLabel (g, "TRANSFER", { C.getX() + 10.0f, C.getY() + 6.0f, 90.0f, 10.0f }, juce::Justification::centredLeft);
    drawSectionLabel (g, types[type], { C.getRight() - 70.0f, C.getY() + 6.0f, 60.0f, 10.0f }, juce::Justification::centredRight);

    const auto U = toneArea (M), V = harmonicsArea (M);

    const auto tone = unitcurves::analyseTestTone (snapshot);
    g.setColour (whiteAt (0.05f));
    g.fillRect (U.getX(), U.getCentreY(), U.getWidth(), 1.0f);
    juce::Path testTone, processed;
    // Two cycles of 256 steps each. The modulo reads the one processed cycle twice, and step 512
    // returns to entry 0 to complete the second.
    for (int j = 0; j <= 512; ++j)
    {
        const float x = U.getX() + U.getWidth() * (float) j / 512.0f;
        // A peak of 0.5 is the -6 dB named in the title.
        const float t = 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) j / 256.0f);
        const float o = juce::jlimit (-1.1f, 1.1f, tone.tone[(size_t) (j % 256)]);
        // Both traces share one scale, so their heights can be compared. At 0.45 of the height per
        // unit, the limit of 1.1 reaches 0.495, just inside the area's half height.
        const juce::Point<float> a (x, U.getCentreY() - U.getHeight() * t * 0.45f), b (x, U.getCentreY() - U.getHeight() * o * 0.45f);
        if (j == 0) { testTone.startNewSubPath (a); processed.startNewSubPath (b); }
        else { testTone.lineTo (a); processed.lineTo (b); }
    }
    g.setColour (whiteAt (0.22f));
    g.strokePath (testTone, juce::PathStrokeType (1.0f));
    g.setColour (whiteAt (0.92f));
    g.strokePath (processed, juce::PathStrokeType (1.6f));
    drawSectionLabel (g, "TEST TONE  -6 dB", { M.getX() + 10.0f, M.getY() + 6.0f, 140.0f, 10.0f }, juce::Justification::centredLeft);

    const float slotWidth = V.getWidth() / 10.0f;
    for (int n = 1; n <= 10; ++n)
    {
        const float level = (float) tone.barDb (n - 1);
        // -80 dB gives no bar and 0 dB the full room; quieter harmonics are held at zero height.
        // With an area 70 high the room is 70 - 14 - 8 = 48, so -20 dB gives 36. The 14 at the
        // bottom belongs to the labels.
        const float height = juce::jmax (0.0f, (V.getHeight() - 14.0f - harmonicsTitleRoom) * (level / 80.0f + 1.0f));
        const juce::Rectangle<float> bar (V.getX() + (float) (n - 1) * slotWidth + slotWidth / 4.0f, V.getBottom() - 14.0f - height,
                                          slotWidth / 2.0f, height);
        g.setColour (whiteAt (n == 1 ? 0.35f : 0.85f));
        g.fillRoundedRectangle (bar, 2.0f);
        g.setColour (dimText);
        g.setFont (makeUiFont (7.0f, 0.1f, true));
        text (g, n == 1 ? juce::String ("F") : "H" + juce::String (n), { bar.getCentreX() - 14.0f, V.getBottom() - 11.0f, 28.0f, 10.0f },
              juce::Justification::centred);
    }
    drawSectionLabel (g, "HARMONICS", { V.getX(), V.getY() - 4.0f, 100.0f, 10.0f }, juce::Justification::centredLeft);
}

juce::Rectangle<float> InstanceScreen::historyArea() const
{
    const auto M = meterArea().toFloat();
    // The top offset of 32 leaves room for the 0 dB number, drawn 11 above its line. The bottom
    // lies 20 above the panel's end, 4 clear of the INPUT title.
    return { M.getX() + 10.0f, M.getY() + 32.0f, juce::jmax (0.0f, M.getWidth() - 20.0f), juce::jmax (0.0f, M.getHeight() - 52.0f) };
}

juce::Rectangle<float> InstanceScreen::transferSquare() const
{
    // Uses the whole curve panel, so the compressor's transfer plot and the saturation plot get
    // the same square.
    return plotSquare (curveArea().toFloat());
}

InstanceScreen::Furniture InstanceScreen::furniture() const
{
    Furniture f;
    // The same condition that stops the paint: with no bay shown there are no titles or lines to
    // report.
    if (slot < 0 || family == UnitLayout::none)
        return f;
    const auto M = meterArea().toFloat(), C = curveArea().toFloat();
    const unittexts::ValueOf value = [this] (const char* s) { return readBayParamValue (processor, slot, s); };
    // Measures the ink rather than the layout box, so the font and justification given must be
    // those of the paint. Empty strings are left out, as they leave no ink.
    auto title = [&f] (const juce::String& t, juce::Rectangle<float> box, const juce::Font& font, juce::Justification j) {
        if (t.isNotEmpty())
            f.titles.push_back ({ t, textInkBounds (t, box, font, j) });
    };
    auto across = [&f] (juce::Rectangle<float> area, float y) { f.lines.push_back ({ area.getX(), y, area.getWidth(), 1.0f }); };
    auto down = [&f] (juce::Rectangle<float> area, float x) { f.lines.push_back ({ x, area.getY(), 1.0f, area.getHeight() }); };
    const auto left = juce::Justification::centredLeft, right = juce::Justification::centredRight;

    if (family == UnitLayout::compressor)
    {
        const int K = kind;
        const auto L = historyArea();
        for (int v : { 0, -12, -24, -36, -48 })
            across (L, L.getBottom() - L.getHeight() * levelFraction ((float) v));
        across (L, L.getY());            // the reduction trace at rest
        across (L, L.getBottom() - 1.0f);  // the input below the floor
        title ("INPUT", { M.getX() + 12.0f, M.getBottom() - 16.0f, 60.0f, 10.0f }, sectionFont(), left);
        title (unittexts::laneTitle (K), { M.getX() + 12.0f, M.getY() + 4.0f, 220.0f, 10.0f }, sectionFont(), left);
        // This and the band labels further down depend on live meters, so the result describes the
        // moment of the call and can differ from the last painted frame.
        title (unittexts::reductionReadout (K, meterRings[2][(size_t) ringPos]), { M.getRight() - 160.0f, M.getY() + 10.0f, 120.0f, 18.0f },
               makeUiFont (13.0f, 0.06f, false), right);
        // The text panel has no grid or titles to report, so only the meter panel's entries are
        // returned.
        if (K == ModuleKind::sx1)
            return f;
        if (unittexts::drawsResponse (K))
        {
            const auto R = C.reduced (18.0f, 22.0f);
            for (int fr : { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
                down (R, R.getX() + std::log ((float) fr / 20.0f) / std::log (1000.0f) * R.getWidth());
            for (int v : { -12, -6, 0, 6, 12, 18, 24 })
                across (R, R.getBottom() - R.getHeight() * juce::jlimit (0.0f, 1.0f, ((float) v + 12.0f) / 36.0f));
            title (unittexts::infoLine (K, value), { R.getX(), C.getY() + 6.0f, R.getWidth(), 10.0f }, sectionFont(), right);
            title ("RESPONSE", { R.getX(), C.getY() + 6.0f, 120.0f, 10.0f }, sectionFont(), left);
            return f;
        }
        const auto S = transferSquare();
        for (int v : { -48, -36, -24, -12 })
        {
            down (S, S.getX() + levelFraction ((float) v) * S.getWidth());
            across (S, S.getBottom() - S.getHeight() * levelFraction ((float) v));
        }
        title ("IN", { S.getRight() - 30.0f, S.getBottom() - 12.0f, 28.0f, 10.0f }, sectionFont(), right);
        title ("OUT", { S.getX() + 2.0f, S.getY() + 2.0f, 40.0f, 10.0f }, sectionFont(), left);
        title (unittexts::settingsLine (K, value), settingsLineBox (S), sectionFont(), right);
        return f;
    }

    if (family == UnitLayout::saturation)
    {
        const auto S = transferSquare();
        down (S, S.getCentreX());
        across (S, S.getCentreY());
        const int type = juce::jlimit (0, 3, (int) readBayParamValue (processor, slot, "s_type"));
        static const char* const types[4] { "SILK", "GLOW", "BITE", "VELVET" };
        title ("TRANSFER", { C.getX() + 10.0f, C.getY() + 6.0f, 90.0f, 10.0f }, sectionFont(), left);
        title (types[type], { C.getRight() - 70.0f, C.getY() + 6.0f, 60.0f, 10.0f }, sectionFont(), right);
        const auto U = toneArea (M), V = harmonicsArea (M);
        // The processed tone may swing to 1.1 of the test tone's half height either way.
        f.lines.push_back (U.withSizeKeepingCentre (U.getWidth(), U.getHeight() * 0.45f * 2.2f));
        // The area the bars can take, from the title room down to the label row; its height is the
        // same expression the bar scale multiplies.
        f.lines.push_back ({ V.getX(), V.getY() + harmonicsTitleRoom, V.getWidth(), V.getHeight() - 14.0f - harmonicsTitleRoom });
        title ("TEST TONE  -6 dB", { M.getX() + 10.0f, M.getY() + 6.0f, 140.0f, 10.0f }, sectionFont(), left);
        title ("HARMONICS", { V.getX(), V.getY() - 4.0f, 100.0f, 10.0f }, sectionFont(), left);
        return f;
    }

    // The Multiband's band graph.
    const auto G = bandGraphArea().toFloat().reduced (10.0f, 14.0f);
    for (int v : { 0, -6, -12, -18, -24 })
        across (G, G.getY() + juce::jlimit (0.0f, 1.0f, (6.0f - (float) v) / 30.0f) * G.getHeight());
    for (int fr : { 50, 100, 200, 500, 1000, 2000, 5000, 10000 })
        down (G.withTrimmedTop (bandTitleRoom), frequencyToX ((float) fr));
    // The band graph's dB numbers are reported as titles, unlike those of the history and response
    // grids, so their font and boxes must follow paintMultiband too.
    for (int v : { 0, -6, -12, -18, -24 })
    {
        const float y = G.getY() + juce::jlimit (0.0f, 1.0f, (6.0f - (float) v) / 30.0f) * G.getHeight();
        title (juce::String (v), { G.getRight() - 24.0f, y - 11.0f, 22.0f, 10.0f }, makeUiFont (7.0f, 0.1f, false), right);
    }
    const float crossovers[3] { value ("m_x1"), value ("m_x2"), value ("m_x3") };
    const float edges[5] { 20.0f, crossovers[0], crossovers[1], crossovers[2], 20000.0f };
    // The half pixel matches the painted marker line, which is centred on the crossover, whereas
    // grid lines start at their frequency.
    for (float x : crossovers)
        down (G.withTrimmedTop (bandTitleRoom), frequencyToX (x) - 0.5f);
    const auto& units = processor.rack.bayUnits[(size_t) juce::jlimit (0, 7, slot)];
    static const char* const onIds[4] { "m1_on", "m2_on", "m3_on", "m4_on" };
    for (int n = 1; n <= 4; ++n)
    {
        const float reduction = value (onIds[n - 1]) > 0.5f ? units.bandReduction[n - 1].load (std::memory_order_relaxed) : 0.0f;
        const float centre = std::sqrt (juce::jmax (0.0f, edges[n - 1] * edges[n]));
        title (unittexts::bandLabel (n, reduction), { frequencyToX (centre) - 50.0f, G.getY() + 2.0f, 100.0f, 12.0f },
               makeUiFont (8.0f, 0.06f, true), juce::Justification::centred);
    }
    return f;
}

// The plot's static scale, rendered into a cached image: frequency lines with their labels
// under the plot, decibel lines with their labels right of it, once per lane; and the
// analyser's vertical scale (tilted 4.5 dB per octave around 1 kHz).

#include "editor/eq_display/EqDisplay.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct GridLine { float hz; const char* label; };
    constexpr GridLine majorLines[] = { { 10.0f, "10" }, { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" },
                                        { 200.0f, "200" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 2000.0f, "2k" },
                                        { 5000.0f, "5k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" }, { 25000.0f, "25k" } };
    constexpr float minorLines[] = { 30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900,
                                     3000, 4000, 6000, 7000, 8000, 9000, 15000 };

    // Whole-number steps: renderGridImage casts the result to int and takes a remainder by it. A
    // range of 6 gives lines every 3 dB, 18 every 6, 25 every 5, and 30 every 10.
    float decibelStep (float range) noexcept
    {
        if (range <= 6.0f) return 3.0f;
        if (range <= 18.0f) return 6.0f;
        if (range <= 25.0f) return 5.0f;
        return 10.0f;
    }
}

// Draws in component coordinates and lets the transform enlarge them, so the positions below do
// not depend on the scale. An empty component returns before layersDirty is cleared, leaving the
// flag and the cached image as they were.
void EqDisplay::renderGridImage (float scale)
{
    const int W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;
    gridScale = scale;
    layersDirty = false;
    ++gridRebuilds;
    // Both sides are held at one pixel or more, since a small component at a low scale could round
    // to zero.
    gridImage = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) W * scale)),
                             std::max (1, juce::roundToInt ((float) H * scale)), true);
    juce::Graphics g (gridImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (makeUiFont (11.0f, 0.0f, false));

    const float width = (float) W, height = (float) H;
    const int laneCount = hasTwoLanes() ? 2 : 1;
    struct Span { float top, bottom; int lane; };
    Span lanes[2];
    if (laneCount == 1)
        lanes[0] = { 10.0f, height - 22.0f, -1 };
    else
    {
        // Both lanes get the same height with a 10 px gap between them. At height 400 they run
        // from 10 to 189 and from 199 to 378.
        lanes[0] = { 10.0f, (height - 32.0f) / 2.0f + 5.0f, 0 };
        lanes[1] = { (height - 32.0f) / 2.0f + 15.0f, height - 22.0f, 1 };
    }
    // Logarithmic from 10 Hz at x = 10 to 25 kHz at width - 114, rounded to whole units. At width
    // 924, 1 kHz lies at 0.5886 of 800, which gives column 481.
    auto columnOf = [&] (float hz) { return (float) juce::roundToInt (std::log (hz / 10.0f) / std::log (2500.0f) * (width - 124.0f) + 10.0f); };
    const juce::Colour dim (paletteTextDim);

    for (const auto& line : majorLines)
    {
        const float x = columnOf (line.hz);
        g.setColour (juce::Colour::fromRGBA (255, 255, 255, 17));
        for (int l = 0; l < laneCount; ++l)
            if (lanes[l].bottom > lanes[l].top)
                g.fillRect (x, lanes[l].top, 1.0f, lanes[l].bottom - lanes[l].top);
        if (line.hz == 20000.0f)
            continue;          // too close to 25k for a label of its own
        g.setColour (dim);
        const float y = height - 15.0f;
        // The two end labels are aligned to the plot's edges so they stay inside it. The others
        // are centred on x + 0.5, the middle of the one-unit line.
        if (line.hz == 10.0f)
            g.drawText (line.label, juce::Rectangle<float> (10.0f, y, 40.0f, 12.0f), juce::Justification::centredLeft, false);
        else if (line.hz == 25000.0f)
            g.drawText (line.label, juce::Rectangle<float> (width - 114.0f - 40.0f, y, 40.0f, 12.0f), juce::Justification::centredRight, false);
        else
            g.drawText (line.label, juce::Rectangle<float> (x - 19.5f, y, 40.0f, 12.0f), juce::Justification::centred, false);
    }
    g.setColour (juce::Colour::fromRGBA (255, 255, 255, 8));
    for (float hz : minorLines)
    {
        const float x = columnOf (hz);
        for (int l = 0; l < laneCount; ++l)
            if (lanes[l].bottom > lanes[l].top)
                g.fillRect (x, lanes[l].top, 1.0f, lanes[l].bottom - lanes[l].top);
    }

    // The step follows dbRangeTarget while the extent follows dbRange, so whenever the two differ
    // the spacing is already the target's.
    const float step = decibelStep (dbRangeTarget);
    // The small addition lets a range that falls just short of a whole number, such as 11.9995,
    // still count as 12.
    const int v = (int) std::floor (dbRange + 0.001f);
    const int s = (int) step;
    // Starts on a multiple of the step so the loop lands on 0 dB. With v = 20 and s = 6 it runs
    // from -18 to 18.
    const int first = -(v - v % s);
    const float fade = 1.0f - phaseViewFade;
    // Lines fade to about a quarter (alpha 17 down to 4) as phaseViewFade reaches 1, whereas the
    // labels vanish entirely.
    const auto lineAlpha = (juce::uint8) juce::roundToInt (17.0f * (1.0f - 0.75f * phaseViewFade));
    for (int l = 0; l < laneCount; ++l)
    {
        const auto& lane = lanes[l];
        if (width - 114.0f > 10.0f)
        {
            g.setColour (juce::Colour::fromRGBA (255, 255, 255, lineAlpha));
            g.fillRect (10.0f, lane.top, width - 124.0f, 1.0f);
        }
        for (int db = first; db <= v; db += s)
        {
            const float y = (float) juce::roundToInt (gainToY ((float) db, lane.lane));
            // Leaves out lines within 15 px of the lane's top, which keeps their labels clear of
            // the top edge.
            if (! (y > lane.top + 15.0f))
                continue;
            // The zero line keeps its full strength whatever the fade, so it remains the reference
            // when the other lines dim.
            g.setColour (db == 0 ? juce::Colour::fromRGBA (255, 255, 255, 41) : juce::Colour::fromRGBA (255, 255, 255, lineAlpha));
            g.fillRect (10.0f, y, width - 124.0f, 1.0f);
            if (fade >= 0.01f)
            {
                const juce::String text = db > 0 ? "+" + juce::String (db) : db < 0 ? "-" + juce::String (-db) : juce::String ("0");
                g.setColour ((db == 0 ? juce::Colour (paletteHighlight) : dim).withMultipliedAlpha (fade));
                g.drawText (text, juce::Rectangle<float> (width - 106.0f, y - 6.0f, 36.0f, 12.0f), juce::Justification::centredLeft, false);
            }
        }
    }
}

// Turns x back into a frequency, adds the tilt, then maps -125 to -20 dB onto 0 to 1. At 2 kHz a
// level of -77 becomes (4.5 - 77 + 125) / 105 = 0.5.
float EqDisplay::spectrumLevel01 (float x, float level) const noexcept
{
    const float span = (float) (getWidth() - 124);
    // Columns outside the plot take the nearest edge's frequency, and a component too narrow for a
    // plot uses 10 Hz instead of dividing by zero.
    const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 10.0f) / span) : 0.0f;
    const float f = 10.0f * std::pow (2500.0f, t);
    return juce::jlimit (0.0f, 1.0f, (4.5f * std::log2 (f / 1000.0f) + level + 125.0f) / 105.0f);
}

// A full level reaches 90 % of the height, leaving headroom above the trace. With bottom 378,
// height 368 and a level of 0.5, y is 212.4.
float EqDisplay::spectrumY (float x, double nyquist, float bottom, float height) const noexcept
{
    const float level = spectrumAt (levelDb[0].data(), x, nyquist);
    return bottom - spectrumLevel01 (x, level) * height * 0.9f;
}

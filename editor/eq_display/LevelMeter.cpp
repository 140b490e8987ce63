// The output meter: cached static parts, then per channel the glows, the fast cap, the
// slow column, the hold marker and the hold text.

#include "editor/eq_display/LevelMeter.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

// Draws a two-channel level meter that lets mouse clicks through to what lies behind it. The
// setters keep the new values and call ask() only when something changed enough to matter. paint()
// lays down a cached image of the scale, tracks and letters, then draws the moving parts over it
// from the stored levels. levelToY() places both the cached ticks and the moving parts, which is
// what keeps them aligned. The cache depends on the size, the pixel scale and the mid/side flag,
// so a change to any of these must lead to a rebuild.
LevelMeter::LevelMeter()
{
    setInterceptsMouseClicks (false, false);
}

void LevelMeter::setLevels (float s0, float s1, float f0, float f1, float h0, float h1)
{
    const std::array<float, 6> next { s0, s1, f0, f1, h0, h1 };
    const std::array<float, 6> now { slowLevel[0], slowLevel[1], fastLevel[0], fastLevel[1], holdLevel[0], holdLevel[1] };
    bool moved = false;
    // The negated comparison makes a NaN difference count as movement.
    for (size_t i = 0; i < 6; ++i)
        moved = moved || ! (std::abs (next[i] - now[i]) < 0.01f);
    // Leaving the stored levels alone here lets a slow drift add up: steps of 0.004 are ignored
    // twice, and the third, 0.012 from the stored value, gets through.
    if (! moved)
        return;
    slowLevel = { s0, s1 };
    fastLevel = { f0, f1 };
    holdLevel = { h0, h1 };
    ask();
}

void LevelMeter::setMidSide (bool on)
{
    if (on == midSide)
        return;
    midSide = on;
    // The channel letters are part of the cached image.
    cache = {};
    ask();
}

void LevelMeter::setColour (std::uint32_t argb)
{
    if (argb == colour)
        return;
    // The cache holds no bar colour, so it stays valid.
    colour = argb;
    ask();
}

void LevelMeter::resized()
{
    cache = {};
}

// Maps 0 dB to y = 18 and -60 dB to 18 + G, clamping beyond. At height 338, G is 300: -30 dB lands
// at 168, +6 dB at 18 and -100 dB at 318.
float LevelMeter::levelToY (float v) const noexcept
{
    const float G = (float) getHeight() - 38.0f;
    return (1.0f - juce::jlimit (0.0f, 1.0f, (v + 60.0f) / 60.0f)) * G + 18.0f;
}

juce::String LevelMeter::holdText (float db)
{
    // Exactly -100 dB, anything lower and NaN all read -INF.
    return db > -100.0f ? juce::String (db, 1) : juce::String ("-INF");
}

void LevelMeter::buildCache (float D)
{
    const float W = (float) getWidth(), H = (float) getHeight(), G = H - 38.0f;
    // Sized in physical pixels, at least 1 x 1 so that an empty component still gets a valid
    // image; it starts clear because the display shows through it.
    cache = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (W * D)), std::max (1, juce::roundToInt (H * D)), true);
    cacheScale = D;
    ++cacheBuilds;
    juce::Graphics g (cache);
    g.addTransform (juce::AffineTransform::scale (D));
    // Two 18 px tracks with 6 px between them; paint() repeats these expressions for the bars, so
    // change both together. At W = 72 they start at 9 and 33, and the scale numbers at 54.
    const float x0 = (W - 12.0f) / 2.0f - 21.0f, x1 = (W - 12.0f) / 2.0f + 3.0f;

    auto scaleFont = makeUiFont (9.0f, 0.02f, false);
    scaleFont.setHorizontalScale (0.75f);
    g.setFont (scaleFont);
    g.setColour (juce::Colour (0xff8d8d8du).withAlpha (0.9f));
    for (int v : { 0, -6, -12, -18, -24, -36, -48, -60 })
        g.drawText (juce::String (v), juce::Rectangle<float> (x1 + 21.0f, levelToY ((float) v) - 6.0f, 15.0f, 12.0f),
                    juce::Justification::centredLeft, false);

    const char* letters[2] = { midSide ? "M" : "L", midSide ? "S" : "R" };
    for (int j = 0; j < 2; ++j)
    {
        const float x = j == 0 ? x0 : x1;
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        // The track reaches 3 px past the level range at both ends.
        g.fillRoundedRectangle (x, 15.0f, 18.0f, G + 6.0f, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (x + 0.5f, 15.5f, 17.0f, G + 5.0f, 6.0f, 1.0f);
        for (int v : { -6, -12, -18, -24, -36, -48 })
        {
            g.setColour (juce::Colours::white.withAlpha (v == -18 ? 0.16f : 0.1f));
            g.fillRoundedRectangle (x + 3.0f, levelToY ((float) v) - 0.5f, 4.0f, 1.0f, 0.5f);
        }
        g.setFont (makeUiFont (9.0f, 0.02f, false));
        g.setColour (juce::Colour (0xff8d8d8du));
        g.drawText (letters[j], juce::Rectangle<float> (x - 3.0f, H - 16.0f, 24.0f, 14.0f), juce::Justification::centred, false);
    }
}

void LevelMeter::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight(), G = H - 38.0f;
    const float D = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! cache.isValid() || D != cacheScale)
        buildCache (D);
    // The static parts lie over the display, which repaints every frame: laid straight
    // into the target's pixels where the renderer allows (same bytes).
    if (D != 1.0f || ! directraster::blendImage (g, cache, cache.getBounds()))
        g.drawImageTransformed (cache, juce::AffineTransform::scale (1.0f / D));

    const auto base = juce::Colour (colour);
    // Brightness is scaled so that 0.933 and above becomes full; 0.4665 becomes 0.5. The alpha of
    // the set colour is dropped, as each part below applies its own.
    const auto bar = juce::Colour::fromHSV (base.getHue(), base.getSaturation(), std::min (base.getBrightness() / 0.933f, 1.0f), 1.0f);
    const float B = 18.0f + G;
    for (int j = 0; j < 2; ++j)
    {
        const float xj = j == 0 ? (W - 12.0f) / 2.0f - 21.0f : (W - 12.0f) / 2.0f + 3.0f;
        // Centres the 13 px bar in its 18 px track.
        const float x = xj + 2.5f;
        const float slow = slowLevel[(size_t) j], fast = fastLevel[(size_t) j], hold = holdLevel[(size_t) j];

        // 1. Tops and visibilities
        const float M = std::max (levelToY (slow), 18.0f);
        const float yf = levelToY (fast);
        // The cap's top never falls below the slow column's top: with M = 150, a fast level at y =
        // 200 gives P = 150, and the cap is then skipped.
        const float P = yf < 18.0f ? 18.0f : std::min (M, yf);
        // Parts fade in over the 6 dB above -64, so they don't pop at the bottom: -61 dB gives
        // 0.5, and -58 dB or more gives 1.
        const float a = juce::jlimit (0.0f, 1.0f, (slow + 64.0f) / 6.0f);
        const float f = juce::jlimit (0.0f, 1.0f, (fast + 64.0f) / 6.0f);
        // Glow strength follows the slow level over a wider span, from 0 at -62 dB to 1 at -22 dB.
        const float k = juce::jlimit (0.0f, 1.0f, (slow + 62.0f) / 40.0f);

        // 2. Side glows
        auto glowBand = [&] (float top, float height, float alpha)
        {
            if (height <= 0.0f || alpha <= 0.0f)
                return;
            g.setGradientFill (juce::ColourGradient (bar.withAlpha (0.0f), x - 10.0f, 0.0f, bar.withAlpha (alpha), x, 0.0f, false));
            g.fillRect (x - 10.0f, top, 10.0f, height);
            g.setGradientFill (juce::ColourGradient (bar.withAlpha (alpha), x + 13.0f, 0.0f, bar.withAlpha (0.0f), x + 23.0f, 0.0f, false));
            g.fillRect (x + 13.0f, top, 10.0f, height);
        };
        if (a > 0.0f)
        {
            const float u = k * a * 0.3f * 0.62f;
            // Eight 3 px strips soften the glow's upper end with a smoothstep, from about 0.011 u
            // in the first to 0.989 u in the last; the rest of the bar's height then gets a steady
            // u.
            for (int s = 0; s < 8; ++s)
            {
                const float top = M - 2.0f + 3.0f * (float) s;
                if (top >= B)
                    break;
                const float t = ((float) s + 0.5f) / 8.0f;
                glowBand (top, std::min (3.0f, B - top), u * t * t * (3.0f - 2.0f * t));
            }
            const float below = M - 2.0f + 24.0f;
            if (below < B)
                glowBand (below, B - below, u);
        }

        // 3. Fast cap
        if (f > 0.0f && M - 0.5f > P)
        {
            // With a slow column showing, the cap ends 18 px below M, where the column drawn over
            // it reaches its full strength (its 23 px stop counts from M - 5). Without one, or
            // with too little room, it runs to the bottom.
            const float E = a > 0.0f && M + 18.0f < B ? M + 18.0f : B;
            // A cap shorter than 13 px gets a flatter top, so the curve never needs more than half
            // its height.
            const float r = std::min ((E - P) / 2.0f, 6.5f);
            juce::Path cap;
            cap.startNewSubPath (x, P + r);
            // Each curve approximates a quarter ellipse, 6.5 wide and r high, with 0.55 as the
            // control point factor.
            cap.cubicTo (x, P + r - 0.55f * r, x + 6.5f - 0.55f * 6.5f, P, x + 6.5f, P);
            cap.cubicTo (x + 6.5f + 0.55f * 6.5f, P, x + 13.0f, P + r - 0.55f * r, x + 13.0f, P + r);
            cap.lineTo (x + 13.0f, E);
            cap.lineTo (x, E);
            cap.closeSubPath();
            g.setGradientFill (juce::ColourGradient (bar.withAlpha (0.34f * f), 0.0f, P, bar.withAlpha (0.08f * f), 0.0f, a > 0.0f ? M : B, false));
            g.fillPath (cap);
            g.setGradientFill (juce::ColourGradient (bar.withAlpha (0.55f * f), 0.0f, P, bar.withAlpha (0.0f), 0.0f, P + 4.0f, false));
            g.fillRect (x + 1.0f, P, 11.0f, 4.0f);
        }

        // 4. Slow column
        if (a > 0.0f)
        {
            const float V = std::max (M - 5.0f, 18.0f), h = B - V;
            if (h > 0.5f)
            {
                juce::ColourGradient column (bar.withAlpha (0.0f), 0.0f, V,
                                             juce::Colour::fromHSV (bar.getHue(), bar.getSaturation(), bar.getBrightness() * 0.74f, a), 0.0f, B, false);
                // Stops are fractions of the column's height, so the fade keeps its length in
                // pixels: at h = 230 the 23 px stop sits at 0.1. On a short column they clamp to
                // 1.
                column.addColour (juce::jlimit (0.0, 1.0, 13.1 / std::max ((double) h, 1.0)), bar.withAlpha (0.55f * a));
                column.addColour (juce::jlimit (0.0, 1.0, 23.0 / std::max ((double) h, 1.0)), bar.withAlpha (a));
                g.setGradientFill (column);
                juce::Path body;
                // Only the bottom corners are rounded; the top edge is fully transparent and needs
                // no shape.
                body.addRoundedRectangle (x, V, 13.0f, h, std::min (h / 2.0f, 6.5f), std::min (h / 2.0f, 6.5f), false, false, true, true);
                g.fillPath (body);
                // The highlight streak is about h - 9 px long, so this limit leaves it some 20 px
                // for its 20.8 px fade-in.
                if (h > 29.0f)
                {
                    g.setGradientFill (juce::ColourGradient (bar.withAlpha (0.0f), 0.0f, M, bar.withAlpha (0.5f * a), 0.0f, M + 20.8f, false));
                    g.fillRoundedRectangle (x + 2.5f, M, 2.0f, B - M - 4.0f, 1.0f);
                }
            }
        }

        // 5. Hold marker
        if (hold > -64.0f)
        {
            // The 1.5 px shift centres the 3 px marker on its level; the halo extends 2 px beyond
            // it on every side.
            const float o = juce::jlimit (0.0f, 1.0f, (hold + 64.0f) / 6.0f), yh = levelToY (hold) - 1.5f;
            g.setColour (bar.withAlpha (0.16f * o));
            g.fillRoundedRectangle (x, yh - 2.0f, 13.0f, 7.0f, 3.5f);
            g.setColour (bar.withAlpha (o));
            g.fillRoundedRectangle (x + 2.0f, yh, 9.0f, 3.0f, 1.5f);
        }

        // 6. Hold text
        g.setFont (makeUiFont (8.5f, -0.02f, false));
        g.setColour (juce::Colour (0xffeeeeeeu));
        // Drawn even when the marker is hidden: a hold of -80 dB still shows as -80.0. Long text
        // may be squeezed to 80 % of its width to stay on one line.
        g.drawFittedText (holdText (hold), juce::Rectangle<float> (xj - 3.0f, 0.0f, 24.0f, 14.0f).toNearestInt(),
                          juce::Justification::centred, 1, 0.8f);
    }
}

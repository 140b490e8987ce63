// Text buttons of every style (plain, ghost, lit, switch, chevron, flat, symbol, delete,
// destructive) and the breathing menu logo with its orbits.

#include "editor/look/EqLookAndFeel.h"

#include "editor/look/KeptCoverage.h"
#include "editor/look/PixelBlend.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

namespace
{
    // The "hover" property, a stored fraction, wins over the highlighted flag. A button without
    // the property gets a plain step instead of a fade: 1 while highlighted, 0 otherwise.
    float buttonHover (juce::Button& b, bool highlighted)
    {
        const auto& props = b.getProperties();
        if (props.contains ("hover"))
            return (float) (double) props["hover"];
        return highlighted ? 1.0f : 0.0f;
    }

    // The button's area drawn in by q on each side. Sizes are held at zero, so a button narrower
    // than 2q gives an empty body and not a negative one. With q = 0.5 a 100 x 30 button gives 99
    // x 29 at (0.5, 0.5), which puts a one-pixel outline on whole pixels.
    juce::Rectangle<float> insetBody (juce::Component& c, float q)
    {
        return { q, q, juce::jmax ((float) c.getWidth() - 2.0f * q, 0.0f), juce::jmax ((float) c.getHeight() - 2.0f * q, 0.0f) };
    }

    juce::Colour accentAt (float alpha) { return paletteWithAlpha (paletteAccent, alpha); }

    // The alpha bits are forced on before withAlpha replaces them, so callers may pass a bare
    // six-digit rgb value.
    juce::Colour red (std::uint32_t rgb, float alpha)
    {
        return juce::Colour (0xff000000u | rgb).withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    juce::Colour textColourFor (juce::TextButton& b, bool on)
    {
        return b.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId)
            .withMultipliedAlpha (b.isEnabled() ? 1.0f : 0.5f);
    }

    // The empty check matters: containsOnly is true for an empty string. A sign or a decimal point
    // also makes the result false, so "12" passes while "-3" and "1.5" do not.
    bool onlyDigits (const juce::String& s)
    {
        return s.isNotEmpty() && s.containsOnly ("0123456789");
    }
}

// Returns the alpha byte of the body's outline, or -1 where no sheen applies. drawButtonBackground
// strokes with this value and stores it in "sheenDrawn", so a change to the style choices in
// either method has to be made in both.
int EqLookAndFeel::buttonSheenLevel (juce::Button& button, bool highlighted)
{
    // The same choices as the body's drawing below: no sheen on symbols, delete buttons
    // and lit bodies.
    const auto& props = button.getProperties();
    if (props.contains ("glyph") || props.contains ("ctxDelete"))
        return -1;
    const bool toggle = button.getToggleState();
    // A switch or "keepDark" button that is on keeps the dark body and shows its state by a
    // stronger outline, a base of 0.22 where a plain one has 0.09.
    const bool keptDark = toggle && (props.contains ("onoff") || props.contains ("keepDark"));
    if (toggle && ! keptDark)
        return -1;
    // Must be the same rectangle as the body in drawButtonBackground, since its centre decides the
    // sheen.
    const auto body = insetBody (button, (float) (int) props.getWithDefault ("glowPad", 0) + 0.5f);
    const float h = buttonHover (button, highlighted);
    // The pulse is sampled at the body centre's x on the screen, so the result depends on where
    // the window and the button stand. A disabled button gets no pulse.
    const float s = button.isEnabled() ? sheenPulse ((float) button.localPointToGlobal (body.getCentre()).x) : 0.0f;
    const float b = keptDark ? 0.22f : (props.contains ("ghost") ? 0.07f : 0.09f);
    return (int) accentAt (0.2f * h + b + 0.05f * s).getAlpha();
}

void EqLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool highlighted, bool down)
{
    const auto& props = button.getProperties();
    // One pixel less than the button each way; with the half-pixel origin below, outlines lie
    // wholly inside the bounds.
    const float W = juce::jmax ((float) button.getWidth() - 1.0f, 0.0f), H = juce::jmax ((float) button.getHeight() - 1.0f, 0.0f);
    const juce::Rectangle<float> full (0.5f, 0.5f, W, H);
    const float h = buttonHover (button, highlighted);
    const bool toggle = button.getToggleState(), enabled = button.isEnabled();

    if (props.contains ("glyph"))
    {
        if (props["glyph"].toString() == "menu")
        {
            // The menu disc goes by the raw flags and not by the faded hover, so it appears and
            // vanishes at once.
            if (! toggle && ! highlighted)
                return;
            // With W = H = 48, k is 8 and the disc starts at 6.5 with a size of 32 + 4 = 36, so
            // its centre is 24.5, the centre of the full rectangle.
            const float k = W / 6.0f;
            g.setColour (accentAt (toggle ? 0.1f : 0.06f));
            g.fillEllipse (k - 1.5f, k - 1.5f, juce::jmax (W - 2.0f * k, 0.0f) + 4.0f, juce::jmax (H - 2.0f * k, 0.0f) + 4.0f);
            return;
        }
        if (! enabled)
            return;
        // A press gives the full 0.14 whether or not the hover fade has begun; otherwise the disc
        // follows the fade up to 0.08. With neither, nothing is drawn.
        float alpha = 0.0f;
        if (h > 0.01f)
            alpha = down ? 0.14f : 0.08f * h;
        else if (down)
            alpha = 0.14f;
        else
            return;
        g.setColour (accentAt (alpha));
        g.fillEllipse (full);
        return;
    }

    if (props.contains ("ctxDelete"))
    {
        // The parts add up: 0.1 at rest, 0.34 fully hovered, 0.46 when also pressed. The return
        // below leaves "sheenDrawn" untouched, in line with the -1 that buttonSheenLevel gives for
        // this style.
        const float d = down ? 0.12f : 0.0f;
        g.setColour (red (0xff6a6a, 0.1f + 0.24f * h + d));
        g.fillRoundedRectangle (full, 8.0f);
        g.setColour (red (0xff8a8a, 0.32f + 0.5f * h));
        g.drawRoundedRectangle ({ 1.0f, 1.0f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f) }, 8.0f, 1.0f);
        return;
    }

    // "glowPad" is a margin in whole pixels between the button's bounds and its visible body. The
    // half pixel on top of it aligns the outline.
    const int p = (int) props.getWithDefault ("glowPad", 0);
    const auto body = insetBody (button, (float) p + 0.5f);
    const bool keptDark = toggle && (props.contains ("onoff") || props.contains ("keepDark"));
    const bool lit = toggle && ! keptDark;
    const bool ghost = props.contains ("ghost");
    float c = 6.0f;

    if (lit)
    {
        // A grey close to white that hover lifts only slightly: 255 - 35 = 220 at rest, 255 - 35 /
        // 1.08, cut to 222, when hovered. Pressing divides by 1.12, so 220 becomes 196.
        int level = (int) (255.0 - 35.0 / (1.0 + 0.08 * (double) h));
        if (down)
            level = (int) ((double) level / 1.12);
        g.setColour (juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level));
        g.fillRoundedRectangle (body, c);
    }
    else
    {
        // Half the height as radius turns a ghost button into a pill. c is kept outside the
        // branches because the hover fade at the end needs the same corners.
        c = ghost ? body.getHeight() / 2.0f : 6.0f;
        g.setColour (accentAt (0.04f * h + (ghost ? 0.04f : 0.055f) + (down ? 0.05f : 0.0f)));
        g.fillRoundedRectangle (body, c);
        // The level goes in as a byte, so the outline has exactly the alpha that buttonSheenLevel
        // reports. In this branch the level is never -1; the jmax guards the cast, which would
        // wrap -1 round to 255.
        g.setColour (juce::Colour (paletteAccent).withAlpha ((juce::uint8) juce::jmax (0, buttonSheenLevel (button, highlighted))));
        g.drawRoundedRectangle (body, c, 1.0f);
    }
    // Records the sheen in buttonSheenLevel's own terms, with -1 for a lit body, so the stored
    // value can be compared directly with a later call.
    button.getProperties().set ("sheenDrawn", buttonSheenLevel (button, highlighted));
    drawHoverFade (g, button, body, c, enabled ? h : 0.0f);
}

namespace
{
    /** The pulsing red glow of a destructive action while hovered. */
    void drawDestructiveGlow (juce::Graphics& g, juce::Rectangle<float> full, float pulseHover)
    {
        const float W = full.getWidth(), H = full.getHeight();
        // P swings between 0 and 1. At 0.0062 radians per millisecond a full pulse takes about
        // 1013 ms.
        const float P = 0.5f + 0.5f * (float) std::sin (0.0062 * lookAndFeelNowMs());
        g.saveState();
        // The outline below is centred on the rectangle's edge, so half of its 1.2 width would
        // spill outside without this clip.
        juce::Path clip;
        clip.addRoundedRectangle (full, 6.0f);
        g.reduceClipRegion (clip);
        g.setColour (red (0xff5555, (0.11f + 0.07f * P) * pulseHover));
        g.fillRoundedRectangle (full, 6.0f);
        // Seven nested outlines build an inward glow. They step in by 0.8 with a 1.6 stroke, so
        // neighbours overlap by half, and they fade with the square of f: the first has f = 0.875
        // and 77% of a, the last f = 0.125 and under 2%.
        const float a = (0.06f + 0.14f * P) * pulseHover;
        for (int i = 1; i <= 7; ++i)
        {
            const float d = 0.8f * (float) i;
            const float f = 1.0f - 0.125f * (float) i;
            g.setColour (red (0xff5555, a * f * f));
            // The rings take only their size from full and assume its origin is (0.5, 0.5), as
            // drawButtonText passes it. The corner radius shrinks with the inset but stops at 1:
            // at i = 7 it would be 6 - 5.6 = 0.4.
            g.drawRoundedRectangle ({ 0.5f + d, 0.5f + d, juce::jmax (W - 2.0f * d, 0.0f), juce::jmax (H - 2.0f * d, 0.0f) },
                                    juce::jmax (6.0f - d, 1.0f), 1.6f);
        }
        g.setColour (red (0xff5555, (0.5f + 0.4f * P) * pulseHover));
        g.drawRoundedRectangle (full, 6.0f, 1.2f);
        g.restoreState();
    }
}

// Glow and right-click mark go underneath, then exactly one content style is drawn. The order of
// the tests decides between styles: switch, chevron and flat each require an empty glyph, so a
// glyph wins over all three, and a button with both "onoff" and "chevron" is drawn as a switch.
void EqLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& props = button.getProperties();
    const float width = (float) button.getWidth(), height = (float) button.getHeight();
    const float W = juce::jmax (width - 1.0f, 0.0f), H = juce::jmax (height - 1.0f, 0.0f);
    const juce::Rectangle<float> full (0.5f, 0.5f, W, H);
    const bool toggle = button.getToggleState(), enabled = button.isEnabled();
    const auto text = button.getButtonText();

    // Stage 1: the pulsing red glow of a destructive action while hovered.
    const float pulseHover = props.contains ("hover") ? (float) (double) props["hover"] : 0.0f;
    // Unlike buttonHover there is no fallback to the highlighted flag: a button without the
    // "hover" property shows no red glow.
    if (props.contains ("signout") && enabled && pulseHover > 0.01f)
        drawDestructiveGlow (g, full, pulseHover);

    // Stage 2: the current right-click target.
    if ((bool) props.getWithDefault ("rcHot", false) && ! props.contains ("ctxDelete"))
    {
        g.setColour (accentAt (0x24 / 255.0f));
        g.fillRoundedRectangle (full, 6.0f);
        g.setColour (accentAt (0xe6 / 255.0f));
        g.drawRoundedRectangle (full, 6.0f, 1.4f);
    }

    // Stage 3: the content.
    const auto glyph = props.getWithDefault ("glyph", juce::String()).toString();
    const int p = (int) props.getWithDefault ("glowPad", 0);
    const float q = (float) p + 0.5f;
    const float iw = juce::jmax (width - 2.0f * q, 0.0f), ih = juce::jmax (height - 2.0f * q, 0.0f);
    const float h = buttonHover (button, highlighted);

    if (glyph.isEmpty() && props.contains ("onoff"))
    {
        // "swPos" is the knob's travel, 0 for off and 1 for on, and lets it stand between the two.
        // Without it the knob jumps with the toggle state.
        const double pos = props.contains ("swPos") ? (double) props["swPos"] : (toggle ? 1.0 : 0.0);
        // The compact switch is chosen by the height inside the padding: without "glowPad" a
        // 20-pixel button has ih = 19 and is small, a 21-pixel one has ih = 20 and is not.
        const bool small = ih < 20.0f;
        const float tw = small ? 20.0f : 26.0f, th = small ? 10.0f : 13.0f, k = small ? 6.0f : 8.0f;
        const float x = small ? q + 5.0f : q + 12.0f;
        const float y = small ? q + ih / 2.0f - 5.0f : q + ih / 2.0f - 6.5f;
        const float fp = (float) pos;

        g.setColour (accentAt (0.1f + 0.2f * fp));
        g.fillRoundedRectangle (x, y, tw, th, th / 2.0f);
        g.setColour (accentAt (0.3f + 0.35f * fp));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (tw - 1.0f, 0.0f), juce::jmax (th - 1.0f, 0.0f), th / 2.0f, 1.0f);
        g.setColour (accentAt (0.55f + 0.45f * fp));
        // The travel is the track less the knob and 2.5 at either end. For the large switch that
        // is 26 - 8 - 5 = 13, so at fp = 1 the knob ends at 23.5 of 26.
        g.fillEllipse (x + 2.5f + (tw - k - 5.0f) * fp, y + 2.5f, k, k);

        // The label keeps the off colour in both states; the track and knob alone show which one
        // holds.
        const auto colour = button.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (enabled ? 1.0f : 0.5f);
        if (small && iw < 80.0f)
        {
            auto font = getTextButtonFont (button, button.getHeight());
            font.setHeight (9.0f);
            // Compact labels sit on whole pixels. nearbyint rounds halves to the even neighbour in
            // the default mode, so q = 0.5 gives 0 while both 1.5 and 2.5 give 2.
            const float rq = std::nearbyint (q);
            drawGlowText (g, button, text, { rq + 27.0f, rq, juce::jmax (std::nearbyint (iw) - 28.0f, 0.0f), std::nearbyint (ih) },
                          juce::Justification::centredLeft, font, colour, enabled, 0.65f, 1);
        }
        else
        {
            // The label starts 14 after the track and stops 8 short of the body's right edge.
            // Without padding the track begins at 12.5, so x0 is 12.5 + 26 + 14 = 52.5.
            const float x0 = x + tw + 14.0f;
            drawGlowText (g, button, text, { x0, q, juce::jmax (juce::jmax (q + iw - x0, 0.0f) - 8.0f, 0.0f), ih },
                          juce::Justification::centredLeft, getTextButtonFont (button, button.getHeight()), colour, enabled, 0.7f, 1);
        }

        const auto valueText = props.getWithDefault ("valueText", juce::String()).toString();
        if (! small && valueText.isNotEmpty())
        {
            // Numbers are set larger and in the main text colour; any other value, including one
            // with a unit or a sign, gets the small dim lettering.
            const bool digits = onlyDigits (valueText);
            drawGlowText (g, button, valueText, { q, q, juce::jmax (iw - 10.0f, 0.0f), ih }, juce::Justification::centredRight,
                          digits ? makeUiFont (10.5f, 0.02f, false) : makeUiFont (8.0f, 0.2f, true),
                          juce::Colour (digits ? paletteText : paletteTextDim), enabled, 0.7f, 1);
        }
        return;
    }

    if (glyph.isEmpty() && props.contains ("chevron"))
    {
        // The property's presence selects this style and its value is how far the chevron has
        // turned. Clamping comes first because the easing below overshoots its 0 to 1 range for
        // inputs outside it.
        const float c = juce::jlimit (0.0f, 1.0f, (float) (double) props["chevron"]);
        // Smoothstep: slow at both ends and exact at 0, 0.5 and 1. For c = 0.25 it gives 0.0625 x
        // 2.5 = 0.156.
        const float s = c * c * (3.0f - 2.0f * c);
        // The text area ends 22 before the body's right edge, which leaves room for the chevron
        // centred 13.5 from that edge.
        drawGlowText (g, button, text, { q + 6.0f, q, juce::jmax (juce::jmax (iw - 6.0f, 0.0f) - 22.0f, 0.0f), ih },
                      juce::Justification::centred, getTextButtonFont (button, button.getHeight()),
                      textColourFor (button, toggle), enabled, 0.7f, 1);

        juce::Path chevron;
        // The points lie around the origin so that the rotation turns the chevron in place; the
        // translation must come after it. Hover nudges it one pixel in the direction it points:
        // down at s = 0, up at s = 1, and not at all halfway.
        chevron.startNewSubPath (-3.5f, -1.5f);
        chevron.lineTo (0.0f, 2.0f);
        chevron.lineTo (3.5f, -1.5f);
        chevron.applyTransform (juce::AffineTransform::rotation (s * juce::MathConstants<float>::pi)
                                    .translated (q + iw - 13.5f, q + ih / 2.0f + 0.25f + (1.0f - 2.0f * s) * h));
        juce::Colour colour (paletteTextDim);
        if (! enabled)
            colour = paletteWithAlpha (paletteTextDim, 0.4f);
        else if (toggle)
            colour = juce::Colour (paletteText).interpolatedWith (juce::Colour (paletteTextDim), 0.35f);
        g.setColour (colour);
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    if (glyph.isEmpty() && props.contains ("flat"))
    {
        // Fixed margins of 6 and 1 are used here, so "glowPad" has no effect on a flat button's
        // text.
        drawGlowText (g, button, text, { 6.0f, 1.0f, juce::jmax (width - 12.0f, 0.0f), juce::jmax (height - 2.0f, 0.0f) },
                      juce::Justification::centred, getTextButtonFont (button, button.getHeight()),
                      textColourFor (button, toggle), enabled, 0.7f, 1);
        return;
    }

    if (glyph.isNotEmpty())
    {
        const float m = juce::jmin (width, height);
        if (glyph == "menu")
        {
            drawMenuLogo (g, button, highlighted, m);
            return;
        }
        // Any glyph other than "menu" is drawn as a cross; the name "close" changes nothing but
        // its colour.
        const float alpha = ! enabled ? 0.35f : (highlighted ? 1.0f : 0.9f);
        const auto colour = juce::Colour ((toggle || glyph == "close") ? paletteText : paletteTextDim).withAlpha (alpha);
        // The arms scale with the shorter side: m = 24 gives j = 4.08, a cross about 8 pixels
        // wide. Built around the origin, it is then moved to the button's centre.
        const float j = 0.17f * m;
        juce::Path cross;
        cross.startNewSubPath (-j, -j);
        cross.lineTo (j, j);
        cross.startNewSubPath (-j, j);
        cross.lineTo (j, -j);
        cross.applyTransform (juce::AffineTransform::translation (width / 2.0f, height / 2.0f));
        g.setColour (colour);
        g.strokePath (cross, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    // The default layout of a text button.
    const auto font = getTextButtonFont (button, button.getHeight());
    // The side indents grow with the button but are capped by the font, and are smaller on a
    // connected side. For 80 x 24 with a font of height 15: yIndent is 4, cornerSize 12, the cap
    // 9, each free side min (9, 2 + 6) = 8, a connected one 2 + 3 = 5. Two free sides leave 64 for
    // the text.
    const int bw = button.getWidth(), bh = button.getHeight();
    const int yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) bh));
    const int cornerSize = juce::jmin (bw, bh) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = bw - leftIndent - rightIndent;
    // A button too narrow for its indents shows no text at all.
    if (textWidth > 0)
        drawGlowText (g, button, text, juce::Rectangle<int> (leftIndent, yIndent, textWidth, bh - 2 * yIndent).toFloat(),
                      juce::Justification::centred, font, textColourFor (button, toggle), enabled, 0.7f, 2);
}

// Must run before anything that reads logoLayers: the composites and orbits take their pixel size,
// scale and m from what is set here. It returns at once while the key stands. The key includes
// whether the logo image is valid, so layers built without it are rebuilt once it loads.
void EqLookAndFeel::prepareLogoLayers (int width, int height, float m, float scale)
{
    auto& L = logoLayers;
    if (L.width == width && L.height == height && L.m == m && L.scale == scale && L.withLogo == menuLogo.isValid())
        return;
    // Drops the composites and orbit layers along with the rest. They are looked up by opacity
    // bytes or position alone, so any that survived a change of size would be returned at the old
    // one.
    L = {};
    L.width = width;
    L.height = height;
    L.m = m;
    L.scale = scale;
    L.withLogo = menuLogo.isValid();

    // Each layer as the logo's own drawing would place it, at full strength: the breathing
    // only changes how strongly each is laid on, so a frame blits them instead of
    // resampling the logo five times.
    const int pw = juce::jmax (1, juce::roundToInt ((float) width * scale)), ph = juce::jmax (1, juce::roundToInt ((float) height * scale));
    auto layer = [&] (auto&& draw) {
        juce::Image image (juce::Image::ARGB, pw, ph, true);
        juce::Graphics lg (image);
        // Drawing is done in a 96 x 96 design square. For m = 48 at a scale of 2 the factors
        // cancel: the layer is 96 pixels wide and one design unit is one pixel.
        lg.addTransform (juce::AffineTransform::scale (scale).scaled (m / 96.0f));
        lg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        draw (lg);
        return image;
    };

    L.glow = layer ([] (juce::Graphics& lg) {
        juce::ColourGradient glow (paletteWithAlpha (paletteAccent, 1.0f), 48.0f, 48.0f,
                                   paletteWithAlpha (paletteAccent, 0.0f), 48.0f + 47.0f, 48.0f, true);
        // The stop lies at 0.8510638 x 47 = 40 units from the centre, the outer orbit's radius.
        // The ellipse below reaches past the gradient's 47 units, where the colour is already
        // fully clear.
        glow.addColour (0.8510638, paletteWithAlpha (paletteAccent, 0.2647059f));
        lg.setGradientFill (glow);
        lg.fillEllipse (48.0f - 54.4f, 48.0f - 54.4f, 108.8f, 108.8f);
    });
    // The areas must be taken after the layer is drawn, since composeLogoLayers touches nothing
    // outside them.
    L.glowAreas = pixelblend::coveredAreas (L.glow);
    if (! L.withLogo)
        return;
    // Enlargements of the 64-unit logo, all centred on (48, 48): the widest is 76.8 units across,
    // the narrowest 65.92. Stacked, they fade outwards as fewer of them overlap.
    const float halos[] = { 1.20f, 1.13f, 1.07f, 1.03f };
    for (size_t i = 0; i < L.halos.size(); ++i)
        L.halos[i] = layer ([this, side = 64.0f * halos[i]] (juce::Graphics& lg) {
            lg.drawImage (menuLogo, { 48.0f - side / 2.0f, 48.0f - side / 2.0f, side, side }, juce::RectanglePlacement::centred);
        });
    L.logo = layer ([this] (juce::Graphics& lg) {
        lg.drawImage (menuLogo, { 16.0f, 16.0f, 64.0f, 64.0f }, juce::RectanglePlacement::centred);
    });
    for (size_t i = 0; i < L.halos.size(); ++i)
        L.haloAreas[i] = pixelblend::coveredAreas (L.halos[i]);
    L.logoAreas = pixelblend::coveredAreas (L.logo);
}

namespace
{
    /** What g.drawImageAt (image, 0, 0) draws at full opacity for an ARGB image, with the
        same bytes, laid a row at a time straight into the software renderer's target
        (ARGB or the window's packed RGB); false, with nothing drawn, where the context is
        of another kind, is not at a whole-pixel offset, clips by more than rectangles or
        draws at less than full opacity. */
    bool layStraightIn (juce::Graphics& g, const juce::Image& image, juce::Point<int> at = {})
    {
        using State = keptcoverage::SoftwareState;
        // All conditions are checked before the first pixel is written, so after a false the
        // caller can draw the whole image the ordinary way. The test for alpha 255 relies on the
        // caller having set full opacity.
        auto* state = keptcoverage::softwareStateOf (g);
        if (state == nullptr || state->clip == nullptr || ! state->transform.isOnlyTranslated
            || state->fillType.colour.getAlpha() != 255 || image.getFormat() != juce::Image::ARGB)
            return false;
        auto* list = dynamic_cast<State::RectangleListRegionType*> (state->clip.get());
        const auto format = state->image.getFormat();
        if (list == nullptr || (format != juce::Image::ARGB && format != juce::Image::RGB))
            return false;
        // Both the renderer's offset and at count target pixels. Adding them gives the image's
        // origin in the target; subtracting the sum below leads back to image coordinates.
        const auto offset = state->transform.offset + at;
        // Limiting the area to both the image and the target keeps the raw row pointers in bounds,
        // even where a clip rectangle reaches further.
        const auto area = (image.getBounds() + offset).getIntersection (state->image.getBounds());
        const juce::Image::BitmapData d (state->image, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData s (image, juce::Image::BitmapData::readOnly);
        for (const auto& r : list->clip)
        {
            const auto part = r.getIntersection (area);
            for (int y = part.getY(); y < part.getBottom(); ++y)
            {
                const auto* src
                    = reinterpret_cast<const juce::PixelARGB*> (s.getPixelPointer (part.getX() - offset.x, y - offset.y));
                auto* dest = d.getPixelPointer (part.getX(), y);
                if (format == juce::Image::ARGB)
                    pixelblend::blendRow (reinterpret_cast<juce::PixelARGB*> (dest), src, part.getWidth());
                else
                    pixelblend::blendRow (reinterpret_cast<juce::PixelRGB*> (dest), src, part.getWidth());
            }
        }
        return true;
    }

    /** The byte the renderer lays a layer on at for an opacity. */
    int opacityByte (float opacity)
    {
        // Going through Colour gives the same rounding from float to byte as a colour's own alpha,
        // which the cached composites depend on.
        return (int) juce::Colours::black.withAlpha (opacity).getAlpha();
    }

    // The orbits: each turns once in its period, the outer one clockwise from twelve
    // o'clock, the inner one the other way from six.
    constexpr double outerOrbitSeconds = 6.5, innerOrbitSeconds = 9.5;

    // Draws in the 96 x 96 square, so the caller must have set the matching transform. turn is the
    // fraction of a revolution: at 0.25 the outer head has gone from twelve to three o'clock, and
    // the inner one, running the other way from six, is at three as well.
    void drawOrbit (juce::Graphics& g, bool outer, float turn)
    {
        const float twoPi = juce::MathConstants<float>::twoPi, pi = juce::MathConstants<float>::pi;
        if (outer)
            drawOrbitArc (g, { 48.0f, 48.0f }, juce::Colour (paletteAccent), twoPi * turn, 40.0f, 1.0f, true);
        else
            drawOrbitArc (g, { 48.0f, 48.0f }, juce::Colour (paletteAccent), pi - twoPi * turn, 37.0f, 0.45f, false);
    }

    /** Grid steps to an orbit's turn at rest. */
    int restingOrbitPositions (bool outer)
    {
        // The period is divided into whole steps: with a 100 ms step the outer orbit would have 65
        // positions and the inner one 95.
        return juce::roundToInt ((outer ? outerOrbitSeconds : innerOrbitSeconds) * 1000.0 / EqLookAndFeel::restingOrbitStepMs);
    }

    /** The most composites the resting logo keeps: a breath passes fewer pairs of bytes. */
    constexpr size_t keptRestingComposites = 64;
}

// Set to true on the menu button, this makes drawMenuLogo take the cached resting path; unset, it
// reads as false and the logo moves.
const juce::Identifier EqLookAndFeel::logoRestingProperty { "logoResting" };

void EqLookAndFeel::composeLogoLayers (float glowOpacity, float haloOpacity, float logoOpacity)
{
    // The renderer lays a layer on at its opacity's byte: while the bytes stand, so does
    // the composite.
    auto& L = logoLayers;
    // Without a logo the other two bytes are pinned to 0, so changes in opacities that draw
    // nothing do not force a new composite.
    const std::array<int, 3> alphas { opacityByte (glowOpacity), L.withLogo ? opacityByte (haloOpacity) : 0,
                                      L.withLogo ? opacityByte (logoOpacity) : 0 };
    if (L.composite.isValid() && alphas == L.compositeAlphas)
        return;
    // The same image is cleared and reused from one breath step to the next. The clearing is
    // required because the layers are blended over what is there. Whoever wants to keep a result
    // must copy it, as restingComposite does.
    if (! L.composite.isValid())
        L.composite = juce::Image (juce::Image::ARGB, L.glow.getWidth(), L.glow.getHeight(), true);
    else
        L.composite.clear (L.composite.getBounds());
    L.compositeAlphas = alphas;
    // Counts real rebuilds; calls answered by the early return above do not add to it.
    ++logoCompositions;

    // Each layer goes on as setOpacity and drawImageAt would lay it, over the parts of it
    // that hold anything.
    const juce::Image::BitmapData out (L.composite, juce::Image::BitmapData::readWrite);
    auto layOn = [&out] (const juce::Image& layer, const juce::RectangleList<int>& areas, int opacityByte)
    {
        const juce::Image::BitmapData in (layer, juce::Image::BitmapData::readOnly);
        for (const auto& r : areas)
            for (int y = r.getY(); y < r.getBottom(); ++y)
                pixelblend::layImageRow (reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (r.getX(), y)),
                                         reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (r.getX(), y)),
                                         r.getWidth(), opacityByte, r.getX() == 0);
    };
    // The order is back to front: glow, halos from widest to narrowest, then the logo on top.
    layOn (L.glow, L.glowAreas, alphas[0]);
    if (L.withLogo)
    {
        for (size_t i = 0; i < L.halos.size(); ++i)
            layOn (L.halos[i], L.haloAreas[i], alphas[1]);
        layOn (L.logo, L.logoAreas, alphas[2]);
    }
}

// Looks the composite up by its three opacity bytes and builds it on a miss. The reference points
// into a vector, so it holds until the next miss or until prepareLogoLayers resets the layers; use
// it before either.
const juce::Image& EqLookAndFeel::restingComposite (float glowOpacity, float haloOpacity, float logoOpacity)
{
    auto& L = logoLayers;
    const std::array<int, 3> alphas { opacityByte (glowOpacity), L.withLogo ? opacityByte (haloOpacity) : 0,
                                      L.withLogo ? opacityByte (logoOpacity) : 0 };
    for (const auto& kept : L.restComposites)
        if (kept.alphas == alphas)
            return kept.image;
    composeLogoLayers (glowOpacity, haloOpacity, logoOpacity);
    // The oldest entry goes first, however recently it was used, which keeps the linear search
    // above to 64 entries at most.
    if (L.restComposites.size() >= keptRestingComposites)
        L.restComposites.erase (L.restComposites.begin());
    // The copy is essential: juce::Image shares its pixels between handles, so without it the next
    // composition would overwrite every kept entry.
    L.restComposites.push_back ({ alphas, L.composite.createCopy() });
    return L.restComposites.back().image;
}

// Renders an orbit position on first use and keeps it. position must lie in 0 to
// restingOrbitPositions - 1, as it indexes the vector unchecked.
const EqLookAndFeel::LogoLayers::OrbitLayer& EqLookAndFeel::restingOrbit (bool outer, int position)
{
    auto& L = logoLayers;
    auto& layers = outer ? L.outerOrbit : L.innerOrbit;
    const int positions = restingOrbitPositions (outer);
    if ((int) layers.size() != positions)
        layers.assign ((size_t) positions, {});
    auto& layer = layers[(size_t) position];
    // The flag is tested and not the image, because a layer that came out empty has no valid image
    // and would otherwise be rendered again on each call.
    if (layer.drawn)
        return layer;
    layer.drawn = true;
    ++logoOrbitRenders;
    // Drawn as the moving logo draws it, into a clear layer of the button's pixels, and
    // kept where it holds anything.
    juce::Image full (juce::Image::ARGB, L.glow.getWidth(), L.glow.getHeight(), true, juce::SoftwareImageType());
    {
        // The inner scope ends this Graphics before the pixels are read below.
        juce::Graphics lg (full);
        lg.addTransform (juce::AffineTransform::scale (L.scale).scaled (L.m / 96.0f));
        drawOrbit (lg, outer, (float) position / (float) positions);
    }
    const auto area = pixelblend::coveredAreas (full).getBounds();
    // Position in layer pixels, not button units; drawMenuLogo has to add it when laying the
    // cropped image.
    layer.at = area.getPosition();
    // getClippedImage still refers to the full-size pixels; the copy lets those be freed and keeps
    // just the crop. An empty area leaves the image invalid, which drawMenuLogo checks for.
    if (! area.isEmpty())
        layer.image = full.getClippedImage (area).createCopy();
    return layer;
}

void EqLookAndFeel::drawMenuLogo (juce::Graphics& g, juce::TextButton& button, bool highlighted, float m)
{
    g.saveState();
    // The logo is fetched on first paint, and before prepareLogoLayers, which asks whether it is
    // valid. Without one, the glow and orbits are still drawn.
    if (! menuLogo.isValid() && logoBytes != nullptr && logoSize > 0)
        menuLogo = juce::ImageCache::getFromMemory (logoBytes, (int) logoSize);
    const double nowMs = lookAndFeelNowMs();
    const double t = nowMs * 0.001;

    // The breath runs between 0 and 1 and takes 2 pi / 1.1, about 5.7 seconds.
    const float b = 0.5f + 0.5f * (float) std::sin (1.1 * t);
    const bool lifted = highlighted || button.getToggleState();
    const float e = lifted ? 1.3f : 1.0f;

    // The glow and the logo with its four halos, from layers made once per size.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    prepareLogoLayers (button.getWidth(), button.getHeight(), m, scale);
    // Takes layer pixels back to button units, undoing the scale the layers were made at.
    const auto place = juce::AffineTransform::scale (1.0f / scale);
    // Breathing moves the glow between 0.22 and 0.34, or up to 0.442 when lifted by hover or
    // toggle. The halos move between 0.09 and 0.16 in the same rhythm.
    const float glowOpacity = juce::jlimit (0.0f, 1.0f, (0.22f + 0.12f * b) * e);
    const float haloOpacity = juce::jlimit (0.0f, 1.0f, (0.09f + 0.07f * b) * e);
    const float logoOpacity = lifted ? 1.0f : 0.96f;
    const bool resting = (bool) button.getProperties()[logoRestingProperty];
    // In the moving case the comma first brings the shared composite up to date, then yields it.
    // Both arms are const references, so no image is copied here.
    const auto& composite
        = resting ? restingComposite (glowOpacity, haloOpacity, logoOpacity)
                  : (composeLogoLayers (glowOpacity, haloOpacity, logoOpacity), (const juce::Image&) logoLayers.composite);
    // layStraightIn refuses anything below full opacity, and the fallback would apply the opacity
    // a second time, as it is already in the composite.
    g.setOpacity (1.0f);
    if (! layStraightIn (g, composite))
        g.drawImageTransformed (composite, place);

    if (resting)
    {
        // At rest each orbit stands at the grid's last step and is laid from its layer.
        const auto step = (std::int64_t) std::floor (nowMs / restingOrbitStepMs);
        for (const bool outer : { true, false })
        {
            const auto positions = (std::int64_t) restingOrbitPositions (outer);
            // The double modulo keeps the index in range even for a negative step: with 65
            // positions, 130 gives 0 and -1 gives 64. Each orbit wraps by its own count.
            const auto& layer = restingOrbit (outer, (int) (((step % positions) + positions) % positions));
            // The shift is in layer pixels and so has to come before the scaling: at a scale of 2
            // an offset of (20, 10) lands at (10, 5) in the button.
            if (layer.image.isValid() && ! layStraightIn (g, layer.image, layer.at))
                g.drawImageTransformed (
                    layer.image, juce::AffineTransform::translation ((float) layer.at.x, (float) layer.at.y).followedBy (place));
        }
        g.restoreState();
        return;
    }

    // The orbits move every frame: drawn afresh, in the 96 x 96 square centred on (48, 48).
    g.addTransform (juce::AffineTransform::scale (m / 96.0f));
    // The fraction is taken in double and narrowed afterwards, since a large clock value would
    // lose its fine steps as a float. For the outer orbit t = 8.125 gives 1.25 turns and so 0.25.
    const auto frac = [] (double v) { return (float) (v - std::floor (v)); };
    drawOrbit (g, true, frac (t / outerOrbitSeconds));
    drawOrbit (g, false, frac (t / innerOrbitSeconds));
    g.restoreState();
}

// Draws a comet: 30 short strokes trailing 1.8 radians behind the head, then a soft dot on it.
// Angles start at twelve o'clock and grow clockwise; the direction flag only decides on which side
// of the head the tail lies.
void drawOrbitArc (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float head, float radius,
                   float strength, bool clockwise)
{
    const float dir = clockwise ? 1.0f : -1.0f;
    const auto at = [&] (float angle) {
        return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle));
    };
    // The renderer would size each short stroke's coverage by the whole clip; a table just
    // large enough for the stroke fills the same pixels.
    auto* state = keptcoverage::softwareStateOf (g);
    // Read once for all strokes, so the transform must not change inside the loop.
    const auto transform = keptcoverage::deviceTransformOf (state);
    juce::Path stroke;
    for (int k = 0; k < 30; ++k)
    {
        // f runs from 1 at the head towards 0, thinning the stroke linearly and fading it by the
        // square. At k = 15, f is 0.5: a quarter of the head's alpha and a width of 1.05 where the
        // head has 1.6.
        const float f = 1.0f - (float) k / 30.0f;
        const auto segment = colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.38f * strength * f * f));
        if (segment.getAlpha() == 0)
            continue;   // the tail's faintest end: a fill at alpha 0 changes no pixel
        g.setColour (segment);
        // The path is reused; without clearing it, every fill would cover the earlier segments
        // again.
        stroke.clear();
        // Each segment spans 0.06 radians and begins where its neighbour ends, short enough for
        // straight lines to read as a curve.
        stroke.addLineSegment ({ at (head - (float) (k + 1) * 1.8f * dir / 30.0f), at (head - (float) k * 1.8f * dir / 30.0f) },
                               0.5f + 1.1f * f);
        // Without a software state the coverage is null, and the stroke path is passed along for
        // either case.
        keptcoverage::fillCoverage (g, state, state != nullptr ? keptcoverage::coverageOf (stroke, transform, false) : nullptr,
                                    stroke, false);
    }
    const auto tip = at (head);
    // The gradient reaches zero alpha at 7 units, the radius of the ellipse below, so the dot has
    // no visible rim.
    juce::ColourGradient glow (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * strength)), tip.x, tip.y,
                               colour.withAlpha (0.0f), tip.x + 7.0f, tip.y, true);
    g.setGradientFill (glow);
    g.fillEllipse (tip.x - 7.0f, tip.y - 7.0f, 14.0f, 14.0f);
}

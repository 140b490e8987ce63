/*
 * Draws the panels, outlines and text that the editor's views share, and supplies the blur, easing
 * and number formatting that go with them. Panel painting splits into still layers, which a
 * caller's cache can keep as one picture, and a light band computed anew on every call from the
 * drawing clock. Text goes through a process-wide map of finished glyph layouts, stamped by a
 * second clock. Both clocks fall back to the editor's own when no function is set. These statics
 * have no lock, so the calls that reach them have to stay on one thread.
 */
#include "editor/look/SharedDrawing.h"

#include "editor/look/EditorSeams.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace
{
    std::function<double()>& drawingClock()
    {
        static std::function<double()> clock;
        return clock;
    }

    // Glyphs are stored at their final positions but without a colour, so the position has to be
    // part of the key while one layout serves any colour.
    struct CachedLayout
    {
        juce::GlyphArrangement glyphs;
        bool laidOut = false;
        std::uint32_t lastUseMs = 0;
    };

    using TextKey = std::pair<const juce::Component*, juce::String>;

    // The component pointer in the key is only compared, never followed, so an entry may outlive
    // its component until a purge removes it.
    std::map<TextKey, CachedLayout>& textLayoutCache()
    {
        static std::map<TextKey, CachedLayout> cache;
        return cache;
    }

    std::function<std::uint32_t()>& textCacheClock()
    {
        static std::function<std::uint32_t()> clock;
        return clock;
    }

    std::uint32_t textCacheNow()
    {
        auto& clock = textCacheClock();
        return clock ? clock() : (std::uint32_t) editorSeams().now();
    }

    // Rounding lets tiny shifts share a layout: x positions 10.01 and 10.04 both become "10.0",
    // and the first one laid out is drawn for both.
    juce::String oneDecimal (float v) { return juce::String (v, 1); }
}

// --- Colours and clocks ---------------------------------------------------------------

juce::Colour paletteWithAlpha (std::uint32_t argb, float fraction) noexcept
{
    // Rounds to the nearest byte and clamps, so 0.5 gives 127.5 and then 128, while 1.2 gives 306
    // and then 255.
    const auto alpha = (int) juce::jlimit (0L, 255L, std::lround (255.0 * (double) fraction));
    // The colour's own alpha is dropped, not multiplied: 0xffffffff at 0.5 becomes 0x80ffffff.
    return juce::Colour ((argb & 0x00ffffffu) | ((std::uint32_t) alpha << 24));
}

void setDrawingClock (std::function<double()> secondsClock)
{
    drawingClock() = std::move (secondsClock);
}

double drawingSeconds()
{
    auto& clock = drawingClock();
    // The editor's clock counts milliseconds, hence the factor; a function that was set must
    // already answer in seconds.
    return clock ? clock() : editorSeams().now() * 0.001;
}

bool popupNeedsSquareBackground (bool insideParent)
{
    return ! insideParent && ! juce::Desktop::canUseSemiTransparentWindows();
}

// --- Outlines and panels --------------------------------------------------------------

void drawSoftGlow (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, float /*strength*/, float spread)
{
    g.setColour (paletteWithAlpha (paletteAccent, 0.1f));
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);

    // Spread works only as a switch: any value above zero draws the same second outline.
    if (spread > 0.0f)
    {
        // Taking 2.4 from each side costs 4.8 in width and height; the floor at zero keeps an area
        // 4 wide from getting a negative width. The corner radius shrinks by the same inset, so 14
        // becomes 11.6 and the two curves stay parallel.
        const auto inner = juce::Rectangle<float> (area.getX() + 2.4f, area.getY() + 2.4f,
                                                   juce::jmax (0.0f, area.getWidth() - 4.8f),
                                                   juce::jmax (0.0f, area.getHeight() - 4.8f));
        g.setColour (paletteWithAlpha (paletteAccent, 0.03f));
        g.drawRoundedRectangle (inner, juce::jmax (cornerRadius - 2.4f, 1.0f), 0.8f);
    }
}

void drawHoverFade (juce::Graphics& g, juce::Component&, juce::Rectangle<float> area, float cornerRadius, float amount)
{
    if (amount <= 0.01f)
        return;

    // Only the fill follows the amount: at 0.5 its alpha runs from 22 at the top to 8 at the
    // bottom, while the outline drawn after it keeps its fixed alpha.
    g.setGradientFill (juce::ColourGradient (paletteWithAlpha (paletteAccent, 0.17f * amount), 0.0f, area.getY(),
                                             paletteWithAlpha (paletteAccent, 0.06f * amount), 0.0f, area.getBottom(),
                                             false));
    g.fillRoundedRectangle (area, cornerRadius);
    drawSoftGlow (g, area, cornerRadius, 0.55f * amount, 0.0f);
}

namespace
{
    /** The panel's layers under its light band: shadow, glow, the frosted picture of the
        component behind, the fill and the two still gradients. */
    void drawPanelBase (juce::Graphics& g, juce::Component& panel, juce::Rectangle<float> area, juce::Component* behind)
    {
        const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        juce::Path panelPath;
        panelPath.addRoundedRectangle (area, 14.0f);

        // Shadow and glow come first so that the fill laid over them hides the part inside the
        // panel.
        juce::DropShadow (paletteWithAlpha (paletteShadow, 0.55f), 18, { 0, 6 }).drawForPath (g, panelPath);
        drawSoftGlow (g, area, 14.0f, 0.38f, 10.0f);

        bool frosted = false;
        if (behind != nullptr)
        {
            // Panel and component behind are both placed in their common parent, so the region
            // goes through parent coordinates into those of the component behind. With the panel
            // at 100, the area at 10 and the other component at 30, it starts at 100 + 10 - 30 =
            // 80. The intersection cuts off what lies beyond that component.
            const auto region = juce::Rectangle<int> (juce::roundToInt (panel.getX() + x) - behind->getX(),
                                                      juce::roundToInt (panel.getY() + y) - behind->getY(),
                                                      juce::roundToInt (w), juce::roundToInt (h))
                                    .getIntersection (behind->getLocalBounds());
            // An empty intersection fails here too; the panel then keeps frosted false and gets
            // the nearly opaque fill.
            if (region.getWidth() >= 9 && region.getHeight() >= 9)
            {
                // At a fifth of the size, a 300 x 200 region becomes 60 x 40 pixels, which makes
                // the blur cheap and lets the 9-pixel kernel span about 45 units of the panel.
                const auto snapshot = behind->createComponentSnapshot (region, false, 0.2f);
                if (snapshot.isValid())
                {
                    juce::ImageConvolutionKernel kernel (9);
                    kernel.createGaussianBlur (4.0f);
                    // The convolution needs source and destination of equal size and format, so
                    // both images copy the snapshot's. The second pass blurs the first one's
                    // result for a wider, softer blur.
                    juce::Image first (snapshot.getFormat(), snapshot.getWidth(), snapshot.getHeight(), true, juce::NativeImageType());
                    juce::Image second (snapshot.getFormat(), snapshot.getWidth(), snapshot.getHeight(), true, juce::NativeImageType());
                    kernel.applyToImage (first, snapshot, snapshot.getBounds());
                    kernel.applyToImage (second, first, first.getBounds());

                    // Undoes the earlier conversion to reach the panel's coordinates: 80 + 30 -
                    // 100 = 10, the area's own x again.
                    const auto target = region.toFloat() + behind->getPosition().toFloat() - panel.getPosition().toFloat();
                    juce::Graphics::ScopedSaveState save (g);
                    g.reduceClipRegion (panelPath);
                    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                    g.setOpacity (1.0f);
                    g.drawImage (second, target);
                    // The second, weaker drawing thickens see-through parts: a pixel of alpha 0.5
                    // ends at 0.5 + 0.5 x 0.275, about 0.64. Opaque pixels stay as they are.
                    g.setOpacity (0.55f);
                    g.drawImage (second, target);
                    frosted = true;
                }
            }
        }

        g.setOpacity (1.0f);
        // Over a frosted picture the fill has alpha 112 to 128 of 255 so that the blur shows
        // through; without one it is 247 to 249 and hides what is behind.
        g.setGradientFill (juce::ColourGradient (juce::Colour (frosted ? 0x70202024u : 0xf7262629u), 0.0f, y,
                                                 juce::Colour (frosted ? 0x800a0a0du : 0xf90a0a0bu), 0.0f, y + h, false));
        g.fillRoundedRectangle (area, 14.0f);

        juce::Graphics::ScopedSaveState save (g);
        // The two sheens below fill plain rectangles, which would paint over the rounded corners
        // without this clip.
        g.reduceClipRegion (panelPath);

        // A radial sheen: the second point only sets the radius, here the length of (230, 150),
        // about 275 units whatever the panel's size.
        g.setGradientFill (juce::ColourGradient (paletteWithAlpha (paletteAccent, 0.15f), x + 40.0f, y + 6.0f,
                                                 paletteWithAlpha (paletteAccent, 0.0f), x + 270.0f, y + 156.0f, true));
        g.fillRect (area);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x1cffffffu), x + w * 0.5f, y,
                                                 juce::Colour (0x00ffffffu), x + w * 0.5f, y + 0.55f * h, false));
        g.fillRect (area);
    }
}

void drawPanelBackground (juce::Graphics& g, juce::Component& panel, juce::Rectangle<float> area, juce::Component* behind,
                          PanelBackdropCache* cache)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto t = drawingSeconds();

    if (cache == nullptr)
    {
        drawPanelBase (g, panel, area, behind);
    }
    else
    {
        // The floor keeps the division by scale further down finite and the picture from shrinking
        // to nothing.
        const float scale = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());
        const auto bounds = panel.getLocalBounds();
        // Besides the owner's stale mark, a changed area, scale or panel size forces a rebuild. A
        // fresh cache starts stale and without a picture, so the first paint builds it.
        if (cache->stale || ! cache->picture.isValid() || cache->area != area || cache->scale != scale
            || cache->picture.getWidth() != juce::roundToInt ((float) bounds.getWidth() * scale)
            || cache->picture.getHeight() != juce::roundToInt ((float) bounds.getHeight() * scale))
        {
            // Holds the whole panel in physical pixels, 600 x 400 for 300 x 200 at scale 2, and
            // starts transparent so the corners outside the rounded shape stay clear.
            cache->picture = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) bounds.getWidth() * scale)),
                                          juce::jmax (1, juce::roundToInt ((float) bounds.getHeight() * scale)), true);
            juce::Graphics pg (cache->picture);
            // Lets the base be drawn in the panel's own units, exactly as without a cache.
            pg.addTransform (juce::AffineTransform::scale (scale));
            drawPanelBase (pg, panel, area, behind);
            cache->area = area;
            cache->scale = scale;
            cache->stale = false;
            ++cache->rebuilds;
        }
        juce::Graphics::ScopedSaveState save (g);
        // Image drawing takes on the context's current opacity, so one left over by the caller
        // would fade the picture.
        g.setOpacity (1.0f);
        g.drawImageTransformed (cache->picture, juce::AffineTransform::scale (1.0f / scale));
    }

    {
        juce::Path panelPath;
        panelPath.addRoundedRectangle (area, 14.0f);
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (panelPath);

        // The fractional part of 0.045 t restarts the band about every 22 seconds. Its centre runs
        // from 90 left of the area to 90 right of it: with x 0 and w 300, p = 0.5 gives 480 x 0.5
        // - 90 = 150, the middle.
        const auto p = (float) (0.045 * t - std::floor (0.045 * t));
        const auto q = (w + 180.0f) * p + x - 90.0f;
        // The ends lie at opposite heights, which slants the band. Both are transparent, so
        // filling the whole area tints only the stretch between them.
        juce::ColourGradient band (paletteWithAlpha (paletteAccent, 0.0f), q - 90.0f, y,
                                   paletteWithAlpha (paletteAccent, 0.0f), q + 90.0f, y + h, false);
        band.addColour (0.5, paletteWithAlpha (paletteAccent, 0.075f));
        g.setGradientFill (band);
        g.fillRect (area);
    }

    // Drawn after the clip is released, so the outline's outer half is not cut off, and on top of
    // the band.
    drawSoftGlow (g, area, 14.0f, 0.5f, 0.0f);
}

// --- Text -----------------------------------------------------------------------------

namespace textcache
{
    size_t size() { return textLayoutCache().size(); }
    void clear() { textLayoutCache().clear(); }
    void setClock (std::function<std::uint32_t()> clock) { textCacheClock() = std::move (clock); }
}

void drawGlowText (juce::Graphics& g, const juce::Component& component, const juce::String& text,
                   juce::Rectangle<float> area, juce::Justification justification, const juce::Font& font,
                   juce::Colour colour, bool /*glow*/, float minimumHorizontalScale, int maximumLines)
{
    if (text.isEmpty())
        return;

    auto& cache = textLayoutCache();
    const auto now = textCacheNow();

    // Purging has to come before the lookup, since it could otherwise erase the entry about to be
    // drawn. It starts at 601 entries; if dropping the old ones is not enough, everything goes, so
    // the map never grows past 601 here.
    if (cache.size() > textcache::purgeAbove)
    {
        for (auto it = cache.begin(); it != cache.end();)
        {
            // Unsigned subtraction survives the counter's wrap: now 100 and last use 4294967196
            // give an age of 200 ms.
            if ((std::uint32_t) (now - it->second.lastUseMs) > textcache::maxAgeMs)
                it = cache.erase (it);
            else
                ++it;
        }
        if (cache.size() > textcache::purgeAbove)
            cache.clear();
    }

    // A control character between the fields keeps text that itself holds digits or commas from
    // running into the numbers after it.
    const juce::juce_wchar sep = 1;
    juce::String key;
    key << text << juce::String::charToString (sep)
        << oneDecimal (area.getX()) << "," << oneDecimal (area.getY()) << ","
        << oneDecimal (area.getWidth()) << "," << oneDecimal (area.getHeight())
        << juce::String::charToString (sep) << font.toString()
        << juce::String::charToString (sep) << juce::String (justification.getFlags())
        << juce::String::charToString (sep) << juce::String (minimumHorizontalScale, 2)
        << juce::String::charToString (sep) << juce::String (maximumLines);

    // A missing key inserts an empty entry with laidOut false, which the block below fills once.
    // The stamp is renewed on every draw, so text still on screen does not age out.
    auto& entry = cache[{ &component, key }];
    entry.lastUseMs = now;

    if (! entry.laidOut)
    {
        const auto minScale = minimumHorizontalScale <= 0.0f ? 0.7f : minimumHorizontalScale;
        entry.glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    justification, maximumLines, minScale);
        entry.laidOut = true;
    }

    g.setColour (colour);
    // No transform is needed, as the glyphs were laid out at the area's own position.
    entry.glyphs.draw (g, juce::AffineTransform());
}

juce::String formatFrequency (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 3) + " kHz";
    if (hz >= 100.0)
        return juce::String (hz, 1) + " Hz";
    return juce::String (hz, 2) + " Hz";
}

// --- Blur -----------------------------------------------------------------------------

void boxBlurRows (float* image, float* scratch, int width, int height, int radius) noexcept
{
    if (image == nullptr || scratch == nullptr || width <= 0 || height <= 0 || radius < 1)
        return;

    // The divisor is the full window even at the edges, so borders darken: 1, 1, 1 with radius 1
    // becomes 0.67, 1, 0.67.
    const float norm = 1.0f / (float) (2 * radius + 1);

    // One pass along lines of `count` samples `stride` apart, starting every `step`.
    auto pass = [radius, norm] (const float* src, float* dst, int lines, int count, int step, int stride) noexcept
    {
        for (int line = 0; line < lines; ++line)
        {
            const float* s = src + (size_t) line * (size_t) step;
            float* d = dst + (size_t) line * (size_t) step;
            float sum = 0.0f;
            // Primes the window for sample 0, whose left half lies outside the line; a line
            // shorter than the radius ends the sum early.
            for (int i = 0; i <= juce::jmin (radius, count - 1); ++i)
                sum += s[(size_t) i * (size_t) stride];
            for (int i = 0; i < count; ++i)
            {
                d[(size_t) i * (size_t) stride] = sum * norm;
                // Sliding the window costs one addition and one subtraction per sample, whatever
                // the radius. The leaving sample is read after its place was written in dst, so
                // src and dst must be different buffers.
                const int entering = i + radius + 1, leaving = i - radius;
                if (entering < count) sum += s[(size_t) entering * (size_t) stride];
                if (leaving >= 0)     sum -= s[(size_t) leaving * (size_t) stride];
            }
        }
    };

    for (int repeat = 0; repeat < 3; ++repeat)
    {
        // Rows go from image to scratch, then columns from scratch back to image, so the result
        // always ends in image and scratch holds leftovers.
        pass (image, scratch, height, width, width, 1);
        pass (scratch, image, width, height, 1, width);
    }
}

// --- Easing and animation -------------------------------------------------------------

float easeOutBack (float x) noexcept
{
    // Runs from 0 to 1 but overshoots on the way: 0.5 gives 1 + 0.3 - 0.275 = 1.025, and the peak
    // is about 1.053 near x = 0.64.
    const float u = juce::jlimit (0.0f, 1.0f, x) - 1.0f;
    return 1.0f + 1.2f * u * u + 2.2f * u * u * u;
}

float easeOutCubic (float x) noexcept
{
    const float u = 1.0f - juce::jlimit (0.0f, 1.0f, x);
    return 1.0f - u * u * u;
}

// The times are those for a full unit of travel, not for the remaining distance: 0.016 s at a rise
// of 0.2 s moves 0.08. Clamping lands exactly on the target, which the equality test relies on;
// the landing call still returns true, so the final value gets its repaint.
bool approachLinear (float& value, float target, float frameSeconds, float riseSeconds, float fallSeconds) noexcept
{
    if (value == target)
        return false;

    if (target > value)
        value = juce::jmin (target, value + frameSeconds / riseSeconds);
    else
        value = juce::jmax (target, value - frameSeconds / fallSeconds);
    return true;
}

void animatePopIn (juce::Component& c, float progress, juce::Point<float> pivot, float startScale, float verticalOffset)
{
    const float p = juce::jlimit (0.0f, 1.0f, progress);
    c.setAlpha (progress >= 1.0f ? 1.0f : easeOutCubic (p));

    if (progress >= 1.0f)
    {
        // Sets the transform only when one is left, so calls after the end of the animation leave
        // the component alone.
        if (! c.getTransform().isIdentity())
            c.setTransform ({});
        return;
    }

    // Scale may pass 1 briefly through the overshoot: from 0.9 at half way it is 0.9 + 0.1 x 1.025
    // = 1.0025. The offset shrinks with the cube, so 10 is down to 1.25 by then.
    const float s = startScale + (1.0f - startScale) * easeOutBack (p);
    const float drop = (1.0f - p) * (1.0f - p) * (1.0f - p) * verticalOffset;
    c.setTransform (juce::AffineTransform::scale (s, s, pivot.x, pivot.y).translated (0.0f, drop));
}

float sheenPulse (float screenX) noexcept
{
    const double t = drawingSeconds();
    const double phase = t / 6.5 - std::floor (t / 6.5);
    // One wave spans 900 pixels and travels right once every 6.5 seconds. The last line smooths
    // it, so 0.25 becomes about 0.16 while 0, 0.5 and 1 stay put.
    const double c = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * phase
                                           - juce::MathConstants<double>::twoPi * (double) screenX / 900.0);
    return (float) (c * c * (3.0 - 2.0 * c));
}

float shimmerWave (float x, float t, float k, float s) noexcept
{
    // Sine times cosine stays within -1 to 1, so the result stays within 0 to 1.
    return 0.5f + 0.5f * std::sin (0.018f * x * (s + 1.0f) + 0.55f * t * k + 3.0f * s) * std::cos (0.3f * t * k + 0.007f * x);
}

juce::Rectangle<float> textInkBounds (const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                                      juce::Justification justification)
{
    juce::GlyphArrangement arrangement;
    // Laid out at the origin first, without an ellipsis, then moved into the box by the
    // justification below.
    arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), false);
    if (arrangement.getNumGlyphs() == 0)
        return {};
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                               justification);
    juce::Rectangle<float> ink;
    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        juce::Path outline;
        arrangement.getGlyph (i).createPath (outline);
        // Glyphs without an outline, such as spaces, are skipped. The first real outline replaces
        // the empty rectangle, since a union with it would stretch the bounds to (0, 0).
        if (! outline.isEmpty())
            ink = ink.isEmpty() ? outline.getBounds() : ink.getUnion (outline.getBounds());
    }
    return ink;
}

// The backdrop tint: the picture's analysis into a mood colour and two tiny maps, the
// slow follow of that colour, and the tint, accent and map drawing every panel uses.

#include "editor/eq_display/BackdropTint.h"

#include "editor/look/BackgroundMedia.h"
#include "editor/look/SharedDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Strength, saturation and brightness all land on their targets within this distance. An
    // exponential approach would otherwise creep on and report a change for many more frames.
    constexpr float snapBelow = 0.0015f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** value moved by k towards target, landing on it once closer than snapBelow. */
    bool follow (float& value, float target, float k) noexcept
    {
        // Exact equality is reachable because of the snap below, so a settled value reports no
        // change.
        if (value == target)
            return false;
        value += k * (target - value);
        if (std::abs (target - value) < snapBelow)
            value = target;
        return true;
    }

    // Channels run 0..255, not 0..1.
    struct Rgb { float r = 0, g = 0, b = 0; };

    /** One pixel as an unpremultiplied colour; a transparent pixel is black. */
    Rgb readPixel (const juce::Image::BitmapData& bits, juce::Image::PixelFormat format, int x, int y) noexcept
    {
        const auto* p = bits.getPixelPointer (x, y);
        switch (format)
        {
            case juce::Image::ARGB:
            {
                const auto* px = reinterpret_cast<const juce::PixelARGB*> (p);
                const float a = (float) px->getAlpha();
                if (a <= 0.0f)
                    return {};
                // PixelARGB stores premultiplied channels, so they are divided by alpha: red 64 at
                // alpha 128 comes back as 127.5. The cap at 255 holds any result that lands above
                // full scale.
                const float k = 255.0f / a;
                return { std::min (255.0f, px->getRed() * k), std::min (255.0f, px->getGreen() * k), std::min (255.0f, px->getBlue() * k) };
            }
            case juce::Image::RGB:
            {
                const auto* px = reinterpret_cast<const juce::PixelRGB*> (p);
                return { (float) px->getRed(), (float) px->getGreen(), (float) px->getBlue() };
            }
            case juce::Image::SingleChannel:
            {
                const float v = (float) *p;
                return { v, v, v };
            }
            case juce::Image::UnknownFormat:
            default:
                return {};
        }
    }

    /** Hue 0..1 (0 for a grey), saturation and brightness 0..1 of a colour in 0..255. */
    void toHsv (Rgb c, float& h, float& s, float& v) noexcept
    {
        const float hi = std::max ({ c.r, c.g, c.b }), lo = std::min ({ c.r, c.g, c.b });
        v = hi / 255.0f;
        s = hi > 0.0f ? (hi - lo) / hi : 0.0f;
        h = 0.0f;
        if (s <= 0.0f)
            return;
        // d is above zero here because greys have already returned. The largest channel picks the
        // sector: pure blue gives 4 / 6 = 0.667. A red leaning to blue comes out negative and is
        // wrapped: (255, 0, 51) gives -0.033, then 0.967.
        const float d = hi - lo;
        if (hi == c.r)
            h = (c.g - c.b) / d;
        else if (hi == c.g)
            h = 2.0f + (c.b - c.r) / d;
        else
            h = 4.0f + (c.r - c.g) / d;
        h /= 6.0f;
        if (h < 0.0f)
            h += 1.0f;
    }
}

// Keeps the grid cells roughly square: an aspect of 1.6 gives 25 rows. Very wide displays get 6
// rows and anything square or taller gets 40; the floor of 0.1 prevents a division by zero.
int BackdropTint::rowsForAspect (float aspect) noexcept
{
    const int rows = (int) std::lround (40.0f / std::max (aspect, 0.1f));
    return rows <= 5 ? 6 : std::min (rows, 40);
}

void BackdropTint::analyseFrame (const juce::Image& frame, float aspect)
{
    const int W = frame.getWidth(), H = frame.getHeight();
    // An empty frame leaves the previous targets and maps in place.
    if (W <= 0 || H <= 0)
        return;

    // The part of the frame the display shows: its aspect, centred.
    juce::Rectangle<int> crop (0, 0, W, H);
    if (aspect > 0.05f)
    {
        // A frame wider than the display loses its sides, otherwise its top and bottom: 1920 x
        // 1080 at aspect 1.6 keeps 1728 columns starting at 96.
        if (aspect < (float) W / (float) H)
        {
            const int w = std::max (1, (int) std::lround ((float) H * aspect));
            crop = { (W - w) / 2, 0, w, H };
        }
        else
        {
            const int h = std::max (1, (int) std::lround ((float) W / aspect));
            crop = { 0, (H - h) / 2, W, h };
        }
    }

    const int rows = rowsForAspect (aspect);
    const int cw = crop.getWidth(), ch = crop.getHeight();
    const juce::Image::BitmapData bits (frame, juce::Image::BitmapData::readOnly);
    const auto format = frame.getFormat();

    // Left uncleared, since the loops below set every cell.
    juce::Image map (juce::Image::ARGB, mapColumns, rows, false);
    double sumQSin = 0.0, sumQCos = 0.0, sumQS = 0.0, sumQ = 0.0, sumS = 0.0, sumV = 0.0;
    for (int r = 0; r < rows; ++r)
    {
        // Neighbouring cells share integer edges, so no pixel row is skipped or counted twice.
        // When the crop has fewer pixels than the grid has cells, the max still gives each cell
        // one pixel.
        const int y0 = r * ch / rows, y1 = std::max (y0 + 1, (r + 1) * ch / rows);
        for (int c = 0; c < mapColumns; ++c)
        {
            const int x0 = c * cw / mapColumns, x1 = std::max (x0 + 1, (c + 1) * cw / mapColumns);
            // Samples a sparse grid instead of every pixel: a cell 43 pixels wide is read in steps
            // of 7, which is 7 columns.
            const int stepX = std::max ((x1 - x0) / 6, 1), stepY = std::max ((y1 - y0) / 6, 1);
            Rgb sum;
            int n = 0;
            for (int y = y0; y < y1; y += stepY)
                for (int x = x0; x < x1; x += stepX)
                {
                    const auto px = readPixel (bits, format, juce::jlimit (0, W - 1, crop.getX() + x), juce::jlimit (0, H - 1, crop.getY() + y));
                    sum.r += px.r; sum.g += px.g; sum.b += px.b;
                    ++n;
                }
            const float inv = 1.0f / (float) std::max (n, 1);
            float u, s, v;
            toHsv ({ sum.r * inv, sum.g * inv, sum.b * inv }, u, s, v);
            // Vivid, bright cells dominate the mood colour: a full colour weighs 1.002 and a grey
            // 0.002. The constant also keeps sumQ above zero for a black picture, which the
            // division below relies on.
            const double q = s * v * v + 0.002;
            // Hue is a circle, so it is averaged as a vector: 0.95 and 0.05 meet at 0, where a
            // plain mean would give the opposite hue, 0.5.
            sumQSin += q * std::sin (twoPi * u);
            sumQCos += q * std::cos (twoPi * u);
            sumQS += q * s;
            sumQ += q;
            sumS += s;
            sumV += v;
            // The map is kept dark, with brightness between 0.06 and 0.46.
            map.setPixelAt (c, r, juce::Colour::fromHSV (u, 0.9f * s, 0.4f * v + 0.06f, 1.0f));
        }
    }

    const double cells = (double) (mapColumns * rows);
    double h = std::atan2 (sumQSin, sumQCos) / (double) twoPi;
    if (h < 0.0)
        h += 1.0;
    targetHue = (float) h;
    // The weighted saturation alone would let one small vivid patch colour a grey picture. The
    // plain mean scales it down: a mean of 0.1 leaves 30 %, and from a third upwards nothing is
    // lost.
    targetSaturation = (float) juce::jlimit (0.0, 1.0, (sumQS / sumQ) * juce::jlimit (0.0, 1.0, 3.0 * sumS / cells));
    targetBrightness = (float) (sumV / cells);
    hasTarget = true;

    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (2.0f);
    for (int pass = 0; pass < 2; ++pass)
    {
        // From a copy: JUCE's convolution given one image for both would read pixels it
        // has already blurred.
        const auto source = map.createCopy();
        blur.applyToImage (map, source, map.getBounds());
    }

    juce::Image mirrored (juce::Image::ARGB, mapColumns, rows, true);
    {
        juce::Graphics g (mirrored);
        g.drawImageTransformed (map, juce::AffineTransform::verticalFlip ((float) rows));
    }
    colourMap = map;
    mirroredMap = mirrored;
}

// Analysis runs first, so that the glides below already head for the new targets in the same call.
bool BackdropTint::updateFrame (const BackgroundMedia& media, float opacity, float aspect, float frameSeconds, double nowMs)
{
    bool changed = false;
    float targetStrength = 0.0f;
    // Targets and maps survive the loss of the background, so the tint fades out in the old
    // picture's colour.
    if (media.mode() == BackgroundMedia::none)
        lastFrameNumber = 0;
    else
    {
        const auto counter = media.frameCounter();
        const double interval = media.mode() == BackgroundMedia::video ? videoAnalysisMs : 0.0;
        if (counter != lastFrameNumber && nowMs - lastAnalysisMs >= interval)
        {
            // The frame is held by this reference only while it is analysed; the decoder
            // may hand over the next one meanwhile.
            const auto frame = media.currentFrame();
            // An invalid frame updates neither the number nor the time, so the next call tries
            // again.
            if (frame.isValid())
            {
                lastFrameNumber = counter;
                lastAnalysisMs = nowMs;
                analyseFrame (frame, aspect);
                changed = true;
            }
        }
        // Full strength is reached at an opacity of 0.35; 0.14 gives 0.4.
        targetStrength = colourMap.isValid() ? juce::jlimit (0.0f, 1.0f, opacity / 0.35f) : 0.0f;
    }

    // A tint fading in starts at the picture's colour instead of sweeping towards it.
    if (strength < 0.002f && targetStrength > 0.0f && hasTarget)
    {
        hue = targetHue;
        saturation = targetSaturation;
        brightness = targetBrightness;
    }

    if (strength != targetStrength)
    {
        // The exponential step makes the fade independent of frame rate: two half-length frames
        // move it as far as one whole frame.
        strength += (1.0f - std::exp (-4.0f * frameSeconds)) * (targetStrength - strength);
        if (std::abs (targetStrength - strength) < snapBelow)
            strength = targetStrength;
        changed = true;
    }

    if (hasTarget)
    {
        const float k = 1.0f - std::exp (-3.0f * frameSeconds);
        // Takes the short way round the hue circle: from 0.95 to 0.05 the difference of -0.9
        // becomes +0.1, and the floor below wraps a result past 1.
        float d = targetHue - hue;
        if (d > 0.5f)
            d -= 1.0f;
        else if (d < -0.5f)
            d += 1.0f;
        // Hue is not snapped; it rests within 0.0005 of its target and then stops reporting
        // changes.
        if (std::abs (d) > 0.0005f)
        {
            const float moved = hue + k * d;
            hue = moved - std::floor (moved);
            changed = true;
        }
        changed |= follow (saturation, targetSaturation, k);
        changed |= follow (brightness, targetBrightness, k);
    }

    // Rises once per call at most, however many values moved.
    if (changed)
        ++changeCount;
    return changed;
}

juce::Colour BackdropTint::tint (juce::Colour c) const
{
    if (strength <= 0.001f)
        return c;
    // Brightness follows the fill's own, so lighter panels stay lighter than darker ones until the
    // cap at 1. Alpha is taken from the fill as well.
    const auto mix = juce::Colour::fromHSV (hue, juce::jlimit (0.0f, 0.8f, 1.15f * saturation),
                                            juce::jlimit (0.0f, 1.0f, 1.5f * c.getBrightness() + 0.022f + 0.05f * brightness),
                                            c.getFloatAlpha());
    return c.interpolatedWith (mix, strength);
}

juce::Colour backdropAccent (const BackdropTint& t)
{
    const auto accent = juce::Colour (paletteAccent);
    if (t.strength <= 0.001f)
        return accent;
    // Full brightness and a saturation of at most 0.7 keep the accent light whatever the picture.
    return accent.interpolatedWith (juce::Colour::fromHSV (t.hue, juce::jlimit (0.0f, 0.7f, 1.2f * t.saturation), 1.0f, 1.0f), t.strength);
}

void BackdropTint::drawImage (juce::Graphics& g, juce::Rectangle<float> area, float verticalOffset, float x, float width, float opacity) const
{
    if (strength <= 0.001f || opacity <= 0.0f || ! mirroredMap.isValid() || area.isEmpty() || width <= 1.0f)
        return;
    const float rows = (float) mirroredMap.getHeight();
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity * strength));
    // Each row is 1 / (rows * 0.0024) px high, so the rows cancel out over the whole map: 25 rows
    // of 16.7 px make the same height as 40 of 10.4 px.
    g.drawImageTransformed (mirroredMap, juce::AffineTransform::scale (width / (float) mapColumns, 1.0f / (rows * 0.0024f))
                                             .translated (x, area.getY() - verticalOffset));
}

void BackdropTint::drawFilmstrip (juce::Graphics& g, juce::Rectangle<float> area, float opacity, float from, float to) const
{
    if (strength <= 0.001f || opacity <= 0.0f || ! colourMap.isValid() || area.isEmpty())
        return;
    const int R = colourMap.getHeight();
    // With 25 rows, 0.5 to 0.6 starts at row 12 and takes 3 rows, 2.5 rounded up. The clamps keep
    // the source inside the map: from = 1 still draws the last row.
    const int first = juce::jlimit (0, R - 1, (int) std::floor ((float) R * from));
    int rows = (int) std::ceil ((to - from) * (float) R);
    rows = rows < 1 ? 1 : std::min (rows, R - first);
    const auto dest = area.getSmallestIntegerContainer();
    juce::Graphics::ScopedSaveState save (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity * strength));
    g.drawImage (colourMap, dest.getX(), dest.getY(), dest.getWidth(), dest.getHeight(), 0, first, mapColumns, rows);
}

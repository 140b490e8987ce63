// The module strip's drifting backdrop: the glows, the light band and the shades at a
// quarter of the size, stretched over the ground or a picture, and the top fade; over a
// picture the kept ground is composed with them pixel by pixel.

#include "editor/modules/DevicePanel.h"
#include "editor/modules/StretchImage.h"
#include "editor/modules/StripDrift.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/look/GradientFill.h"
#include "editor/look/PixelBlend.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
    using namespace stripdrift;

#if TAVI_PIXELBLEND_AVX2
    /** Eight pixels at a time of a row of the picture backdrop from x while eight fit (the
        steps of the four-at-a-time loop below); returns where it stopped. */
    __attribute__ ((target ("avx2"))) int composeEight (const juce::PixelARGB* gr, const juce::PixelARGB* gl,
                                                        const juce::PixelARGB* sp, juce::PixelARGB* d, int x, int end,
                                                        bool fading, juce::uint32 fill, int fadeLevel, bool wholePicture) noexcept
    {
        const __m256i fill8 = _mm256_set1_epi32 ((int) fill);
        for (; x + 8 <= end; x += 8)
        {
            __m256i p = pixelblend::blendEight (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (gr + x)),
                                                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (gl + x)));
            if (fading)
            {
                const __m256i picture = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (sp + x));
                p = pixelblend::blendEight (p, fill8);
                p = pixelblend::blendEight (p, wholePicture ? picture : pixelblend::scaleEight (picture, fadeLevel));
            }
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + x), p);
        }
        return x;
    }
#endif
}

void DevicePanel::renderBackdrop (juce::Graphics& g, int width, int height, float scale, double seconds,
                                  const juce::RectangleList<int>* only)
{
    const float W = (float) width, H = (float) height;
    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;

    // Without a background picture the ground is one colour, and the glows are laid
    // straight over it into the backdrop's own pixels (the same pixels, in one pass).
    const bool plainGround = tint.strength <= 0.001f && background.isValid()
                             && background.getWidth() == juce::roundToInt (W * scale)
                             && background.getHeight() == juce::roundToInt (H * scale);
    // Over a picture at a pixel scale of 1 the kept ground and fade are laid pixel by pixel.
    const bool composed = keepPictureLayers && ! plainGround && scale == 1.0f && tint.strength > 0.001f && background.isValid()
                          && background.getWidth() == width && background.getHeight() == height;
    if (! plainGround && ! composed)
    {
        g.fillAll (tint.tint (0xff050505u));
        tint.drawImage (g, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 0.9f);
    }

    // The layers of the step the resting drift has just looked at are those of this render.
    const auto key = backdropKeyFor ((std::int64_t) std::llround (seconds * 15.0));
    if (dueGlow.isValid() && dueGlowKey == key && dueGlow.getWidth() == juce::jmax (1, (width + 3) / 4)
        && dueGlow.getHeight() == juce::jmax (1, (height + 3) / 4))
    {
        std::swap (glowLayer, dueGlow);
        // The layers swapped out differ from these only where the looks since the copy
        // rendered: kept, the next look brings them up to date there instead of copying.
        spareGlow = dueGlowCopied ? std::move (dueGlow) : juce::Image();
        spareGlowBehind = dueGlowRendered;
    }
    else
    {
        makeGlowLayer (glowLayer, width, height, seconds, tint);
        spareGlow = {};
    }
    dueGlow = {};
    dueGlowCopied = false;
    dueGlowRendered.clear();

    if (plainGround)
    {
        const auto ground = juce::Colour (tint.tint (0xff050505u)).getPixelARGB();
        if (only != nullptr)
            for (const auto& r : *only)
                upscaleBilinearIn (glowLayer, background, r, &ground);
        else
            upscaleBilinear (glowLayer, background, &ground);
    }
    else
    {
        const int fw = juce::jmax (1, juce::roundToInt (W * scale)), fh = juce::jmax (1, juce::roundToInt (H * scale));
        if (glowFull.getWidth() != fw || glowFull.getHeight() != fh)
            glowFull = juce::Image (juce::Image::ARGB, fw, fh, false, juce::SoftwareImageType());
        if (only != nullptr)
            for (const auto& r : *only)
                upscaleBilinearIn (glowLayer, glowFull, r);
        else
            upscaleBilinear (glowLayer, glowFull);
        if (composed && composePictureBackdrop (width, height, tint, only))
            return;
        juce::Graphics::ScopedSaveState save (g);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.drawImageAt (glowFull, 0, 0);
    }
    drawTopFade (g, W, tint);
}

bool DevicePanel::composePictureBackdrop (int width, int height, const BackdropTint& tint, const juce::RectangleList<int>* only)
{
    // Over a picture the ground (the dark fill and the picture over it) and the picture the
    // top fade lays row by row never move: both are kept, and a render lays the glows and
    // the fade's rows over the kept ground pixel by pixel with the renderer's own blends, in
    // the order and with the levels the renderer's fills would use, so the bytes are those
    // of drawing it all again.
    if (! background.isValid() || background.getWidth() != width || background.getHeight() != height
        || glowFull.getWidth() != width || glowFull.getHeight() != height || tint.strength <= 0.001f)
        return false;
    const float W = (float) width, H = (float) height;
    const auto groundColour = tint.tint (0xff050505u), fadeColour = tint.tint (0xff040404u);
    // What the kept layers were made for, compared as numbers (a render at rest makes no text).
    const PictureLayersKey key { (std::int64_t) tint.changeCount,
                                 { tint.strength, tint.hue, tint.saturation, backdropOriginY, backdropOriginX, backdropWidth },
                                 { groundColour.getARGB(), fadeColour.getARGB() },
                                 { width, height } };
    if (! (key == pictureKey) || ! pictureGround.isValid())
    {
        pictureGround = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        pictureSpans = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics ground (pictureGround);
            ground.fillAll (groundColour);
            tint.drawImage (ground, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 0.9f);
        }
        {
            // The picture's own pixels where it lands (at full opacity over nothing: the
            // renderer's span unchanged); each of the fade's rows draws it at the same place.
            juce::Graphics spans (pictureSpans);
            tint.drawImage (spans, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 2.0f / tint.strength);
        }
        pictureKey = key;
    }

    // The fade's rows: a fill of the fade colour at a falling alpha, then the picture at a
    // falling opacity (the renderer's level for a fully covered run of it).
    constexpr int fadeRows = 22;
    std::array<juce::PixelARGB, fadeRows> fill {};
    std::array<juce::uint32, fadeRows> level {};
    for (int i = 0; i < fadeRows; ++i)
    {
        const float f = 1.0f - ((float) i + 0.5f) / (float) fadeRows;
        fill[(size_t) i]
            = fadeColour.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt ((float) fadeColour.getAlpha() * f), 255))
                  .getPixelARGB();
        const auto alpha
            = (juce::uint32) juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * f * tint.strength)).getAlpha();
        level[(size_t) i] = (255u * (alpha + 1u)) >> 8;
    }

    const juce::Image::BitmapData ground (pictureGround, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData spans (pictureSpans, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData glows (glowFull, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (background, juce::Image::BitmapData::readWrite);
    auto compose = [&] (juce::Rectangle<int> area)
    {
        area = area.getIntersection (background.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* gr = reinterpret_cast<const juce::PixelARGB*> (ground.getLinePointer (y));
            const auto* gl = reinterpret_cast<const juce::PixelARGB*> (glows.getLinePointer (y));
            const auto* sp = reinterpret_cast<const juce::PixelARGB*> (spans.getLinePointer (y));
            auto* d = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));
            const int fadeRow = y / 2;
            const bool fading = fadeRow < fadeRows;
            const auto fadeFill = fading ? fill[(size_t) fadeRow] : juce::PixelARGB();
            // The picture at full opacity where its level is (nearly) whole, as the renderer lays it.
            const int fadeLevel = fading ? (int) level[(size_t) fadeRow] : 0;
            const bool wholePicture = fadeLevel >= 0xfe;
            int x = area.getX();
#if TAVI_PIXELBLEND_AVX2
            if (pixelblend::hasAvx2())
                x = composeEight (gr, gl, sp, d, x, area.getRight(), fading, fadeFill.getNativeARGB(), fadeLevel, wholePicture);
#endif
#if defined(__SSE2__)
            // Four pixels at a time, with the same integer steps as the pixels' own blends.
            const __m128i fill4 = _mm_set1_epi32 ((int) fadeFill.getNativeARGB());
            for (; x + 4 <= area.getRight(); x += 4)
            {
                __m128i p = pixelblend::blendFour (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (gr + x)),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (gl + x)));
                if (fading)
                {
                    const __m128i picture = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sp + x));
                    p = pixelblend::blendFour (p, fill4);
                    p = pixelblend::blendFour (p, wholePicture ? picture : pixelblend::scaleFour (picture, fadeLevel));
                }
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + x), p);
            }
#endif
            for (; x < area.getRight(); ++x)
            {
                auto p = gr[x];
                p.blend (gl[x]);
                if (fading)
                {
                    p.blend (fadeFill);
                    if (wholePicture)
                        p.blend (sp[x]);
                    else
                        p.blend (sp[x], (juce::uint32) fadeLevel);
                }
                d[x] = p;
            }
        }
    };
    if (only != nullptr)
        for (const auto& r : *only)
            compose (r);
    else
        compose (background.getBounds());
    return true;
}

void DevicePanel::makeGlowLayer (juce::Image& into, int width, int height, double seconds, const BackdropTint& tint)
{
    const int sw = juce::jmax (1, (width + 3) / 4), sh = juce::jmax (1, (height + 3) / 4);
    if (into.getWidth() != sw || into.getHeight() != sh)
        into = juce::Image (juce::Image::ARGB, sw, sh, true, juce::SoftwareImageType());
    makeGlowLayerIn (into, width, height, seconds, tint, juce::RectangleList<int> (into.getBounds()));
}

void DevicePanel::makeGlowLayerIn (juce::Image& into, int width, int height, double seconds, const BackdropTint& tint,
                                   const juce::RectangleList<int>& areas)
{
    const float W = (float) width, H = (float) height;
    // The glows, the light band, the vignette and the floor shade change over tens of
    // pixels: they are drawn at a quarter of the size and laid over it smoothly, which
    // keeps a render well within its share of a frame.
    const int sw = into.getWidth(), sh = into.getHeight();
    {
        // Cleared row by row in place (a clear through the image makes a renderer per area).
        juce::Image::BitmapData pixels (into, juce::Image::BitmapData::readWrite);
        for (const auto& r : areas)
        {
            const auto area = r.getIntersection (into.getBounds());
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memset (pixels.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * (size_t) pixels.pixelStride);
        }
    }
    const auto smallScale = juce::AffineTransform::scale ((float) sw / W, (float) sh / H);
    // Laid straight into the layer's pixels, each area's the bytes a whole render gives.
    layGlows (into, smallScale, gradientfill::Areas (areas, into.getBounds()), W, H, (float) seconds, tint);
    // The vignette and the floor shade never move: each is filled once into a clear layer,
    // which leaves exactly what the fill lays over every pixel, and that is laid over the
    // moving glows with the renderer's own blend, the same pixels as filling them again.
    if (shadeLayers[0].getWidth() != sw || shadeLayers[0].getHeight() != sh || shadeLayersSize != juce::Point<float> (W, H))
    {
        for (int k = 0; k < 2; ++k)
        {
            shadeLayers[k] = juce::Image (juce::Image::ARGB, sw, sh, true, juce::SoftwareImageType());
            juce::Graphics layer (shadeLayers[k]);
            layer.addTransform (smallScale);
            paintShade (layer, W, H, k);
        }
        shadeLayersSize = { W, H };
    }
    {
        juce::Image::BitmapData glows (into, juce::Image::BitmapData::readWrite);
        for (const auto& shade : shadeLayers)
        {
            const juce::Image::BitmapData over (shade, juce::Image::BitmapData::readOnly);
            for (const auto& r : areas)   // the list's areas never overlap
            {
                const auto area = r.getIntersection (into.getBounds());
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    pixelblend::blendRow (reinterpret_cast<juce::PixelARGB*> (glows.getPixelPointer (area.getX(), y)),
                                          reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (area.getX(), y)),
                                          area.getWidth());
            }
        }
    }
}

void DevicePanel::drawTopFade (juce::Graphics& g, float W, const BackdropTint& tint)
{
    // The top fade into the display above.
    const auto c = tint.tint (0xff040404u);
    if (tint.strength <= 0.001f)
    {
        g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, c.withAlpha (0.0f), 0.0f, 44.0f, false));
        g.fillRect (0.0f, 0.0f, W, 44.0f);
    }
    else
    {
        for (int i = 0; i < 22; ++i)
        {
            const float f = 1.0f - ((float) i + 0.5f) / 22.0f;
            const auto strip = juce::Rectangle<float> (0.0f, 2.0f * (float) i, W, 2.0f);
            g.setColour (c.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt ((float) c.getAlpha() * f), 255)));
            g.fillRect (strip);
            tint.drawImage (g, strip, backdropOriginY + 2.0f * (float) i, backdropOriginX, backdropWidth, 0.9f * f);
        }
    }
}

std::int64_t DevicePanel::backdropKeyFor (std::int64_t step) const
{
    const std::int64_t picture = backdrop != nullptr ? (std::int64_t) (std::uint32_t) backdrop->changeCount : 0;
    return (step * 1000003) ^ (picture << 40) ^ (std::int64_t) juce::roundToInt (backdropOriginY * 16.0f)
           ^ ((std::int64_t) juce::roundToInt (backdropOriginX) << 20);
}

void DevicePanel::layGlows (juce::Image& into, const juce::AffineTransform& transform, const gradientfill::Areas& areas, float W,
                            float H, float ts, const BackdropTint& tint) const
{
    auto base = juce::Colours::white;
    if (tint.strength > 0.001f)
        base = juce::Colours::white.interpolatedWith (
            juce::Colour::fromHSV (tint.hue, juce::jmin (juce::jmax (tint.saturation * 1.2f, 0.0f), 0.7f), 1.0f, 1.0f),
            tint.strength);
    auto baseAt
        = [base] (float alphaByte) { return base.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alphaByte))); };

    for (const auto& glow : glowsAt (W, H, ts))
    {
        const float x = glow.x, y = glow.y, r = glow.r, a = glow.alphaByte;
        juce::ColourGradient gradient (baseAt (a), x, y, baseAt (0.0f), x + r, y, true);
        gradient.addColour (0.45, baseAt (a * 0.45f));
        juce::Path ellipse;
        ellipse.addEllipse (x - r, y - 0.55f * r, 2.0f * r, 1.1f * r);
        gradientfill::fillPath (into, ellipse, transform, gradient, areas);
    }

    // A light band wandering across.
    const float c = bandCentreAt (W, ts);
    juce::ColourGradient band (baseAt (0.0f), c - 0.25f * W, 0.0f, baseAt (0.0f), c + 0.25f * W, 0.0f, false);
    band.addColour (0.5, baseAt (15.0f));
    gradientfill::fillRect (into, { 0.0f, 0.0f, W, H }, transform, band, areas);
}

void DevicePanel::paintShade (juce::Graphics& g, float W, float H, int which)
{
    // Vignette (0) and floor shade (1), laid over the glows in that order.
    if (which == 0)
    {
        juce::ColourGradient vignette (juce::Colours::black.withAlpha ((juce::uint8) 0), 0.5f * W, 0.5f * H,
                                       juce::Colours::black.withAlpha ((juce::uint8) 128), 0.5f * W + 0.62f * W, 0.5f * H, true);
        vignette.addColour (0.65, juce::Colours::black.withAlpha ((juce::uint8) 26));
        g.setGradientFill (vignette);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), 0.0f, 0.6f * H,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 140), 0.0f, H, false));
    }
    g.fillRect (0.0f, 0.0f, W, H);
}

// The focus band's haze over the analyser and the gradient of the brighter spectrum line.

#include "editor/eq_display/FocusGlow.h"

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/SharedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

FocusGlow::FocusGlow (EqDisplay& d)
    : display (d), createdAt (juce::Time::getMillisecondCounterHiRes() * 0.001)
{
}

float FocusGlow::spreadForQ (float q) noexcept
{
    return juce::jlimit (0.035f, 0.2f, std::sqrt (1.0f / std::max (q, 0.2f)) * 0.1f);
}

bool FocusGlow::focusBandRegion (int& type, float& centre, float& spread) const noexcept
{
    const auto& model = display.model();
    const int band = display.animation().focusBand;
    if (band < 0 || band >= DisplayModel::numBands)
        return false;
    type = model.effectiveBandType (band);
    centre = (model.frequencyToX (model.nodeFrequency[(size_t) band]) - 10.0f) / std::max ((float) model.getWidth() - 124.0f, 1.0f);
    spread = DisplayModel::shapeHasQ (type) ? spreadForQ (model.nodeQ[(size_t) band]) : spreadForQ (1.0f);
    return true;
}

bool FocusGlow::accumulateHaze (float bottom, float spectrumHeight, float nyquist)
{
    int type = 0;
    float centre = 0.0f, spread = 0.1f;
    if (! focusBandRegion (type, centre, spread))
        return false;
    const auto& model = display.model();
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    const float S = std::max (spectrumHeight / 184.0f, 0.8f);
    const int iw = std::max ((int) std::lround (width / 2.0f), 8), ih = std::max ((int) std::lround (height / 2.0f), 8);
    if (image.getWidth() != iw || image.getHeight() != ih)
    {
        image = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        drawnArea = {};
    }
    buffer.resize ((size_t) (iw * ih));
    scratch.resize ((size_t) (iw * ih));
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    const float T = (float) (clock ? clock() : juce::Time::getMillisecondCounterHiRes() * 0.001 - createdAt);

    hazeBounds = {};
    int left = iw, top = ih, right = -1, bottomRow = -1;
    auto addSpan = [&] (int k, float y0, float y1, float amount)
    {
        const int r0 = juce::jlimit (0, ih - 1, (int) std::floor (std::min (y0, y1) / 2.0f));
        const int r1 = juce::jlimit (0, ih - 1, (int) std::floor (std::max (y0, y1) / 2.0f));
        for (int r = r0; r <= r1; ++r)
            buffer[(size_t) (r * iw + k)] += amount;
        left = std::min (left, k);
        right = std::max (right, k);
        top = std::min (top, r0);
        bottomRow = std::max (bottomRow, r1);
    };

    const float plotWidth = std::max (width - 124.0f, 1.0f);
    for (int k = 0; k < iw; ++k)
    {
        const float x = 2.0f * (float) k + 1.0f;
        if (x < 10.0f || x > width - 114.0f)
            continue;
        const float p = (x - 10.0f) / plotWidth;
        const float a = bandShapeWeight (type, centre, spread, p);
        if (a < 0.01f)
            continue;
        const float ys = display.analyser().spectrumY (x, nyquist, bottom, spectrumHeight);
        const float up = (0.75f + 0.25f * shimmerWave (299.0f * p, T, 1.0f, 0.0f)) * (26.0f + 120.0f * a) * S;
        const float down = (0.75f + 0.25f * shimmerWave (299.0f * p, T, 0.8f, 1.0f)) * (16.0f + 80.0f * a) * S;
        for (float f : { 1.0f, 0.78f, 0.58f, 0.40f, 0.24f, 0.12f })
            addSpan (k, ys, ys - up * f, a * 0.04f);
        for (float f : { 1.0f, 0.70f, 0.45f, 0.22f })
            addSpan (k, ys, std::min (ys + down * f, bottom), a * 0.025f);
    }
    if (right >= left)
        hazeBounds = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottomRow + 1);
    return true;
}

namespace
{
    std::uint64_t mix (std::uint64_t key, std::uint64_t word) noexcept { return (key ^ word) * 0x100000001b3ull; }
    std::uint64_t mixFloat (std::uint64_t key, float v) noexcept
    {
        std::uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        return mix (key, bits);
    }
}

void FocusGlow::blurHaze (float* image, float* scratch, std::vector<float>& sums, int width, int height, int radius) noexcept
{
    if (width <= 0 || height <= 0 || radius < 1)
        return;
    const float norm = 1.0f / (float) (2 * radius + 1);
    sums.resize ((size_t) width);
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        for (int line = 0; line < height; ++line)
        {
            const float* s = image + (size_t) line * (size_t) width;
            float* d = scratch + (size_t) line * (size_t) width;
            float sum = 0.0f;
            for (int i = 0; i <= std::min (radius, width - 1); ++i)
                sum += s[i];
            for (int i = 0; i < width; ++i)
            {
                d[i] = sum * norm;
                const int entering = i + radius + 1, leaving = i - radius;
                if (entering < width) sum += s[entering];
                if (leaving >= 0)     sum -= s[leaving];
            }
        }
        float* total = sums.data();
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (int i = 0; i <= std::min (radius, height - 1); ++i)
        {
            const float* s = scratch + (size_t) i * (size_t) width;
            for (int c = 0; c < width; ++c)
                total[c] += s[c];
        }
        for (int i = 0; i < height; ++i)
        {
            float* d = image + (size_t) i * (size_t) width;
            for (int c = 0; c < width; ++c)
                d[c] = total[c] * norm;
            const int entering = i + radius + 1, leaving = i - radius;
            if (entering < height)
            {
                const float* s = scratch + (size_t) entering * (size_t) width;
                for (int c = 0; c < width; ++c)
                    total[c] += s[c];
            }
            if (leaving >= 0)
            {
                const float* s = scratch + (size_t) leaving * (size_t) width;
                for (int c = 0; c < width; ++c)
                    total[c] -= s[c];
            }
        }
    }
}

std::uint64_t FocusGlow::hazeKey (float bottom, float spectrumHeight, float nyquist, double seconds) const noexcept
{
    const auto& model = display.model();
    const auto& animation = display.animation();
    int type = 0;
    float centre = 0.0f, spread = 0.0f;
    focusBandRegion (type, centre, spread);
    std::uint64_t k = 0xcbf29ce484222325ull;
    for (float v : { bottom, spectrumHeight, nyquist, (float) model.getWidth(), (float) model.getHeight(), centre, spread,
                     animation.focusFade, animation.selectedBandActivity })
        k = mixFloat (k, v);
    std::uint64_t secondsBits = 0;
    std::memcpy (&secondsBits, &seconds, sizeof secondsBits);
    k = mix (k, secondsBits);
    k = mix (k, (std::uint64_t) (type + 1));
    k = mix (k, (std::uint64_t) juce::Colour (model.analyzerColour()).getARGB());
    for (float v : display.analyser().levelDb[0])
        k = mixFloat (k, v);
    return k;
}

void FocusGlow::upscale (int x0, int y0, int x1, int y1, float sx, float sy)
{
    // Each display pixel's centre read bilinearly from the half-resolution haze, as a
    // smooth stretch of the image would, but straight into pixels that are drawn 1:1.
    const int iw = image.getWidth(), ih = image.getHeight();
    const int n = x1 - x0;
    auto place = [] (int count, int first, float scale, std::vector<int>& index, std::vector<float>& weight)
    {
        index.resize ((size_t) count);
        weight.resize ((size_t) count);
        for (int j = 0; j < count; ++j)
        {
            const float s = ((float) (first + j) + 0.5f) / scale - 0.5f;
            const float f = std::floor (s);
            index[(size_t) j] = (int) f;
            weight[(size_t) j] = s - f;
        }
    };
    place (n, x0, sx, columnIndex, columnWeight);
    place (y1 - y0, y0, sy, rowIndex, rowWeight);

    // The colour at each alpha, premultiplied.
    const juce::Colour colour (display.model().analyzerColour());
    const auto red = (std::uint32_t) colour.getRed(), green = (std::uint32_t) colour.getGreen(), blue = (std::uint32_t) colour.getBlue();
    for (std::uint32_t a = 0; a < 256; ++a)
        premultiplied[a].setARGB ((juce::uint8) a, (juce::uint8) ((red * a + 127) / 255), (juce::uint8) ((green * a + 127) / 255),
                                  (juce::uint8) ((blue * a + 127) / 255));

    // A source row stretched across the columns; at the image's edges its outermost
    // pixels carry on, as a stretch of the image would read them.
    stretchedRows[0].resize ((size_t) n);
    stretchedRows[1].resize ((size_t) n);
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    auto stretchRow = [&] (int y, std::vector<float>& out)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (juce::jlimit (0, ih - 1, y)));
        for (int c = 0; c < n; ++c)
        {
            const int i = columnIndex[(size_t) c];
            const float a = (float) line[juce::jlimit (0, iw - 1, i)].getAlpha(), b = (float) line[juce::jlimit (0, iw - 1, i + 1)].getAlpha();
            out[(size_t) c] = a + (b - a) * columnWeight[(size_t) c];
        }
    };

    juce::Image::BitmapData target (fullImage, juce::Image::BitmapData::writeOnly);
    int held[2] = { std::numeric_limits<int>::min(), std::numeric_limits<int>::min() };
    for (int r = 0; r < y1 - y0; ++r)
    {
        const int top = rowIndex[(size_t) r];
        for (int k = 0; k < 2; ++k)
        {
            const int want = top + k;
            if (held[0] == want || held[1] == want)
                continue;
            const int slot = held[0] == top || held[0] == top + 1 ? 1 : 0;
            stretchRow (want, stretchedRows[(size_t) slot]);
            held[slot] = want;
        }
        const auto& upper = stretchedRows[held[0] == top ? 0u : 1u];
        const auto& lower = stretchedRows[held[0] == top + 1 ? 0u : 1u];
        const float wy = rowWeight[(size_t) r];
        auto* line = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y0 + r)) + x0;
        for (int c = 0; c < n; ++c)
        {
            const float a = upper[(size_t) c] + (lower[(size_t) c] - upper[(size_t) c]) * wy;
            line[c] = premultiplied[(size_t) juce::jlimit (0, 255, (int) (a + 0.5f))];
        }
    }
}

void FocusGlow::drawFocusGlow (juce::Graphics& g, float bottom, float spectrumHeight, float nyquist)
{
    const double seconds = clock ? clock() : juce::Time::getMillisecondCounterHiRes() * 0.001 - createdAt;
    const auto key = hazeKey (bottom, spectrumHeight, nyquist, seconds);
    const auto& model = display.model();
    const int W = std::max (model.getWidth(), 1), H = std::max (model.getHeight(), 1);
    const bool reuse = key == lastKey && fullImage.isValid() && fullImage.getWidth() == W && fullImage.getHeight() == H;
    if (! reuse)
    {
        lastKey = key;
        if (! renderHaze (bottom, spectrumHeight, nyquist))
            return;
    }
    if (drawn.isEmpty())
        return;
    g.saveState();
    g.reduceClipRegion (drawn);
    g.setOpacity (1.0f);
    g.drawImageAt (fullImage, 0, 0);
    g.restoreState();
}

bool FocusGlow::renderHaze (float bottom, float spectrumHeight, float nyquist)
{
    if (! accumulateHaze (bottom, spectrumHeight, nyquist))
    {
        drawn = {};
        return false;
    }
    ++hazeRenders;
    const auto& model = display.model();
    const auto& animation = display.animation();
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    const float S = std::max (spectrumHeight / 184.0f, 0.8f);
    const int iw = image.getWidth(), ih = image.getHeight();

    blurRadius = std::max ((int) std::lround (6.0f * S), 1);
    // Three box passes spread the haze by three radii at most: only that much around
    // what the spans reached is blurred (the rest of the buffer stays zero).
    const auto area = hazeBounds.expanded (3 * blurRadius + 1).getIntersection ({ 0, 0, iw, ih });
    if (! area.isEmpty())
    {
        const int aw = area.getWidth(), ah = area.getHeight();
        region.resize ((size_t) (aw * ah));
        for (int r = 0; r < ah; ++r)
            std::copy_n (buffer.data() + (size_t) ((area.getY() + r) * iw + area.getX()), aw, region.data() + (size_t) (r * aw));
        blurHaze (region.data(), scratch.data(), columnSums, aw, ah, blurRadius);
        for (int r = 0; r < ah; ++r)
            std::copy_n (region.data() + (size_t) (r * aw), aw, buffer.data() + (size_t) ((area.getY() + r) * iw + area.getX()));
    }

    const float v = juce::jlimit (0.0f, 1.0f, animation.focusFade * animation.selectedBandActivity);
    const float m = v * v * (3.0f - 2.0f * v);
    const juce::Colour colour (model.analyzerColour());
    const auto red = (std::uint32_t) colour.getRed(), green = (std::uint32_t) colour.getGreen(), blue = (std::uint32_t) colour.getBlue();

    // Only the pixels the haze reaches are converted and drawn; the rest of the image
    // stays clear from the frame before.
    image.clear (drawnArea);
    int x0 = iw, y0 = ih, x1 = -1, y1 = -1;
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int r = area.getY(); r < area.getBottom(); ++r)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (r));
            const float* row = buffer.data() + (size_t) (r * iw);
            for (int k = area.getX(); k < area.getRight(); ++k)
            {
                const float value = juce::jlimit (0.0f, 1.0f, row[k] * m);
                const auto alpha = (std::uint32_t) (value * 255.0f + 0.5f);
                if (alpha == 0)
                    continue;
                line[k].setARGB ((juce::uint8) alpha, (juce::uint8) ((red * alpha + 127) / 255), (juce::uint8) ((green * alpha + 127) / 255),
                                 (juce::uint8) ((blue * alpha + 127) / 255));
                x0 = std::min (x0, k);
                x1 = std::max (x1, k);
                y0 = std::min (y0, r);
                y1 = std::max (y1, r);
            }
        }
    }
    drawnArea = {};
    const int W = std::max (model.getWidth(), 1), H = std::max (model.getHeight(), 1);
    if (! fullImage.isValid() || fullImage.getWidth() != W || fullImage.getHeight() != H)
    {
        fullImage = juce::Image (juce::Image::ARGB, W, H, false, juce::SoftwareImageType());
    }
    // Every pixel of `drawn` is written below and only `drawn` is ever drawn: nothing
    // needs clearing.
    drawn = {};
    if (x1 < x0)
        return true;
    // One clear pixel around keeps the stretched edges fading to nothing.
    drawnArea = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1).expanded (1).getIntersection (image.getBounds());
    const float sx = width / (float) iw, sy = height / (float) ih;
    const int X0 = juce::jlimit (0, W, (int) std::floor ((float) drawnArea.getX() * sx));
    const int Y0 = juce::jlimit (0, H, (int) std::floor ((float) drawnArea.getY() * sy));
    const int X1 = juce::jlimit (0, W, (int) std::ceil ((float) drawnArea.getRight() * sx));
    const int Y1 = juce::jlimit (0, H, (int) std::ceil ((float) drawnArea.getBottom() * sy));
    if (X1 <= X0 || Y1 <= Y0)
        return true;
    drawn = juce::Rectangle<int>::leftTopRightBottom (X0, Y0, X1, Y1);
    upscale (X0, Y0, X1, Y1, sx, sy);
    return true;
}

juce::ColourGradient FocusGlow::focusGradient (float offset, float scale, float alpha) const
{
    int type = 0;
    float centre = 0.0f, spread = 0.1f;
    if (! focusBandRegion (type, centre, spread))
    {
        type = 0;
        centre = 0.0f;
        spread = 0.1f;
    }
    const float width = (float) display.model().getWidth();
    const juce::Colour colour (display.model().analyzerColour());
    auto at = [&] (float p)
    {
        const float w = juce::jlimit (0.0f, 1.0f, bandShapeWeight (type, centre, spread, p) * scale + offset);
        return colour.withAlpha (juce::jlimit (0.0f, 1.0f, w * alpha));
    };
    juce::ColourGradient gradient (at (0.0f), 10.0f, 0.0f, at (1.0f), width - 114.0f, 0.0f, false);
    for (int k = 1; k <= 47; ++k)
        gradient.addColour ((double) k / 48.0, at ((float) k / 48.0f));
    return gradient;
}

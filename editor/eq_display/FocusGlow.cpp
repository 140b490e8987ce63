// The focus band's haze over the analyser and the gradient of the brighter spectrum line.

#include "editor/eq_display/FocusGlow.h"

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/SharedDrawing.h"

#include <algorithm>
#include <cmath>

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

    auto addSpan = [&] (int k, float y0, float y1, float amount)
    {
        const int r0 = juce::jlimit (0, ih - 1, (int) std::floor (std::min (y0, y1) / 2.0f));
        const int r1 = juce::jlimit (0, ih - 1, (int) std::floor (std::max (y0, y1) / 2.0f));
        for (int r = r0; r <= r1; ++r)
            buffer[(size_t) (r * iw + k)] += amount;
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
    return true;
}

void FocusGlow::drawFocusGlow (juce::Graphics& g, float bottom, float spectrumHeight, float nyquist)
{
    if (! accumulateHaze (bottom, spectrumHeight, nyquist))
        return;
    const auto& model = display.model();
    const auto& animation = display.animation();
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    const float S = std::max (spectrumHeight / 184.0f, 0.8f);
    const int iw = image.getWidth(), ih = image.getHeight();

    blurRadius = std::max ((int) std::lround (6.0f * S), 1);
    boxBlurRows (buffer.data(), scratch.data(), iw, ih, blurRadius);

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
        for (int r = 0; r < ih; ++r)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (r));
            const float* row = buffer.data() + (size_t) (r * iw);
            for (int k = 0; k < iw; ++k)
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
    if (x1 < x0)
        return;
    // One clear pixel around keeps the stretched edges fading to nothing.
    drawnArea = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1).expanded (1).getIntersection (image.getBounds());
    const float sx = width / (float) iw, sy = height / (float) ih;
    g.saveState();
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImage (image.getClippedImage (drawnArea),
                 juce::Rectangle<float> ((float) drawnArea.getX() * sx, (float) drawnArea.getY() * sy,
                                         (float) drawnArea.getWidth() * sx, (float) drawnArea.getHeight() * sy),
                 juce::RectanglePlacement::stretchToFit);
    g.restoreState();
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

// The band card's backing: shadow, frosted glass of the display behind, fill, sheen and
// outline, over a rounded rectangle whose corners follow the card's size.

#include "editor/eq_display/BandPanel.h"

#include <algorithm>

// Control points 0.45 of the radius from the corner come close to a quarter ellipse; a radius of
// 12 puts them 5.4 pixels away. The two radii are limited separately, so a card 20 wide and 40
// high gets corners 10 by 12.
juce::Path BandPanel::cardOutline (juce::Rectangle<float> card)
{
    const float w = card.getWidth(), h = card.getHeight();
    const float rx = std::min (w / 2.0f, 12.0f), ry = std::min (h / 2.0f, 12.0f);
    const float cx = 0.45f * rx, cy = 0.45f * ry;
    const float l = card.getX(), t = card.getY(), r = card.getRight(), b = card.getBottom();
    juce::Path path;
    path.startNewSubPath (l + rx, t);
    path.lineTo (r - rx, t);
    path.cubicTo (r - cx, t, r, t + cy, r, t + ry);
    path.lineTo (r, b - ry);
    path.cubicTo (r, b - cy, r - cx, b, r - rx, b);
    path.lineTo (l + rx, b);
    path.cubicTo (l + cx, b, l, b - cy, l, b - ry);
    path.lineTo (l, t + ry);
    path.cubicTo (l, t + cy, l + cx, t, l + rx, t);
    path.closeSubPath();
    return path;
}

void BandPanel::paint (juce::Graphics& g)
{
    // A margin of 14 pixels on each side leaves room for the shadow: a panel 128 wide holds a card
    // 100 wide. Smaller panels end at 0, not below.
    const float w = std::max ((float) getWidth() - 28.0f, 0.0f), h = std::max ((float) getHeight() - 28.0f, 0.0f);
    const juce::Rectangle<float> card (14.0f, 14.0f, w, h);

    // 1. Outline path
    const auto path = cardOutline (card);

    // 2. Shadow
    juce::DropShadow (juce::Colours::black.withAlpha (0.4f), 12, { 0, 4 }).drawForPath (g, path);

    // 3. Glass
    glassDrawn = false;
    if (glassSource != nullptr)
    {
        // The card's corner in the source's coordinates. Both positions are relative to a parent,
        // so the panel and the source must share one. A panel at (100, 50) over a source at (20,
        // 10) gives (94, 54).
        const auto offset = getPosition() - glassSource->getPosition() + juce::Point<int> (14, 14);
        const auto area = juce::Rectangle<int> (offset.x, offset.y, (int) w, (int) h).getIntersection (glassSource->getLocalBounds());
        if (area.getWidth() >= 9 && area.getHeight() >= 9)
        {
            // At quarter scale the 9-pixel kernel spans about 36 screen pixels with little work,
            // and scaling the result back up softens it further.
            const auto snapshot = glassSource->createComponentSnapshot (area, false, 0.25f);
            if (snapshot.isValid())
            {
                juce::Image blurred (snapshot.getFormat(), snapshot.getWidth(), snapshot.getHeight(), true);
                juce::ImageConvolutionKernel kernel (9);
                kernel.createGaussianBlur (2.6f);
                kernel.applyToImage (blurred, snapshot, snapshot.getBounds());
                g.saveState();
                // Keeps the rectangular picture inside the rounded corners; restoreState lifts the
                // clip for the later layers.
                g.reduceClipRegion (path);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                // Undoes the offset above: (94, 54) comes back as (14, 14). An area cut by the
                // source's edge still lands over what it shows.
                const auto local = area - getPosition() + glassSource->getPosition();
                g.drawImage (blurred, local.toFloat());
                g.restoreState();
                glassDrawn = true;
            }
        }
    }

    // 4. Fill
    g.setGradientFill (glassDrawn ? juce::ColourGradient (juce::Colour (0x4a141416u), 0.0f, 14.0f, juce::Colour (0x62060607u), 0.0f, 14.0f + h, false)
                                  : juce::ColourGradient (juce::Colour (0xf71a1a1du), 0.0f, 14.0f, juce::Colour (0xf9070708u), 0.0f, 14.0f + h, false));
    // Over glass the fill's opacity is about 0.29 to 0.38, so the blur shows through; without
    // glass it is about 0.97 and hides what lies behind.
    g.fillRoundedRectangle (card, 12.0f);

    // 5. Sheen
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x0effffffu), card.getCentreX(), 14.0f,
                                             juce::Colour (0x00ffffffu), card.getCentreX(), 14.0f + 0.55f * h, false));
    g.fillRoundedRectangle (card, 12.0f);

    // 6. Outline
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // The half-pixel inset centres the stroke so that it covers whole pixels, 14 to 15 on the left
    // edge.
    g.drawRoundedRectangle (14.5f, 14.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 12.0f, 1.0f);
}

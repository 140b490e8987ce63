/*
 * Pictures a band's shape in two independent ways: as a small stroked icon, and as a smooth weight
 * telling how far the shape reaches along an axis. Both switch on the BandShape codes, keep no
 * state and treat a code without its own case as a bell.
 */
#include "editor/eq_display/BandShapeDrawing.h"

#include "dsp/eq/BandTypes.h"

#include <cmath>

void drawBandTypeIcon (juce::Graphics& g, int code, juce::Rectangle<float> area, float opacity, juce::Colour colour)
{
    if (opacity < 0.01f)
        return;

    // y0 is the top edge, so a higher level means a smaller y. Insets of 1 or 2 pixels keep most
    // strokes off the border, and fixed offsets from xc keep details such as the 8-pixel notch the
    // same size in a wider area.
    const float x0 = area.getX(), x1 = area.getRight(), y0 = area.getY(), y1 = area.getBottom();
    const float xc = area.getCentreX(), yc = area.getCentreY(), w = area.getWidth();

    juce::Path p;
    switch (code)
    {
        case BandShape::lowShelf:
            p.startNewSubPath (x0, y0 + 1);
            p.lineTo (x0 + 0.28f * w, y0 + 1);
            // Both control points share xc, which makes an even S with level ends. In an area 20
            // wide it runs from 5.6 to 14.4.
            p.cubicTo (xc, y0 + 1, xc, y1 - 1, x1 - 0.28f * w, y1 - 1);
            p.lineTo (x1, y1 - 1);
            break;
        case BandShape::highShelf:
            p.startNewSubPath (x0, y1 - 1);
            p.lineTo (x0 + 0.28f * w, y1 - 1);
            p.cubicTo (xc, y1 - 1, xc, y0 + 1, x1 - 0.28f * w, y0 + 1);
            p.lineTo (x1, y0 + 1);
            break;
        case BandShape::lowCut:
            p.startNewSubPath (x0, y1);
            p.cubicTo (xc - 2, y1, xc - 3, yc - 3, xc + 2, y0 + 2);
            p.lineTo (x1, y0 + 2);
            break;
        case BandShape::highCut:
            p.startNewSubPath (x0, y0 + 2);
            p.lineTo (xc - 2, y0 + 2);
            p.cubicTo (xc + 3, yc - 3, xc + 2, y1, x1, y1);
            break;
        case BandShape::notch:
            p.startNewSubPath (x0, y0 + 1);
            p.lineTo (xc - 4, y0 + 1);
            p.lineTo (xc, y1 - 1);
            p.lineTo (xc + 4, y0 + 1);
            p.lineTo (x1, y0 + 1);
            break;
        case BandShape::bandPass:
            p.startNewSubPath (x0, y1 - 1);
            p.cubicTo (xc - 5, y1 - 1, xc - 3, y0 + 1, xc, y0 + 1);
            p.cubicTo (xc + 3, y0 + 1, xc + 5, y1 - 1, x1, y1 - 1);
            break;
        case BandShape::tiltShelf:
            p.startNewSubPath (x0, y1 - 1);
            p.lineTo (x0 + 0.18f * w, y1 - 1);
            p.cubicTo (xc - 3, y1 - 1, xc + 3, y0 + 1, x1 - 0.18f * w, y0 + 1);
            p.lineTo (x1, y0 + 1);
            break;
        case BandShape::flatTilt:
            p.startNewSubPath (x0, y1 - 1);
            p.lineTo (x1, y0 + 1);
            break;
        case BandShape::allPass:
            p.startNewSubPath (x0, yc);
            p.lineTo (x1, yc);
            // A second sub-path, so the 6-pixel hump crosses the level line without being joined
            // to it.
            p.startNewSubPath (xc - 5, yc + 3);
            p.cubicTo (xc - 2, yc + 3, xc - 2, yc - 3, xc, yc - 3);
            p.cubicTo (xc + 2, yc - 3, xc + 2, yc + 3, xc + 5, yc + 3);
            break;
        case BandShape::customFilter:
            p.startNewSubPath (x0, yc + 1);
            p.cubicTo (x0 + 0.15f * w, y0, x0 + 0.3f * w, y0 + 1, xc - 2, yc);
            p.cubicTo (xc + 1, y1, xc + 4, y1 - 1, x1 - 0.22f * w, yc - 1);
            p.cubicTo (x1 - 0.12f * w, y0 + 1, x1 - 2, y0 + 3, x1, y0 + 2);
            break;
        // Every code not listed above gets the bell icon.
        default:
            p.startNewSubPath (x0, y1 - 1);
            p.cubicTo (xc - 6, y1 - 1, xc - 4, y0 + 1, xc, y0 + 1);
            p.cubicTo (xc + 4, y0 + 1, xc + 6, y1 - 1, x1, y1 - 1);
            break;
    }

    // The limit matters because the cast to a byte would wrap: an opacity of 1.5 gives 383 and is
    // held at 255. The result replaces the colour's own alpha.
    g.setColour (colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (opacity * 255.0f))));
    g.strokePath (p, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// The width divides the distance, so it must be above 0; a negative one would turn the shelves and
// cuts round.
float bandShapeWeight (int bandType, float centre, float width, float x) noexcept
{
    const float d = x - centre;
    switch (bandType)
    {
        case BandShape::lowShelf:
        case BandShape::lowCut:
            // A logistic step: 0.5 at the centre, about 0.88 one width below it and 0.12 one width
            // above.
            return 1.0f / (1.0f + std::exp (d / (width * 0.5f)));
        case BandShape::highShelf:
        case BandShape::highCut:
            // The same step mirrored, so the weight grows towards higher x.
            return 1.0f / (1.0f + std::exp (-d / (width * 0.5f)));
        default:
            // A Gaussian: 1 at the centre, about 0.61 one width away and 0.14 at two, alike on
            // both sides.
            return std::exp (-0.5f * (d / width) * (d / width));
    }
}

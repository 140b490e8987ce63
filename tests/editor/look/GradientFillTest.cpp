// Gradient fills laid straight into an image's pixels against the software renderer's own
// fills: the same bytes over the whole image, and in a few areas exactly the whole fill's
// bytes with every pixel outside them left as it was.

#include "editor/look/GradientFill.h"

#include <gtest/gtest.h>

namespace
{
    // Checks the gradientfill functions byte for byte against juce::Graphics. Each trial fills the
    // same random shape and gradient into copies of one noisy ground, once through Graphics and
    // once directly, and counts the pixels that differ. A further copy is filled in a few areas
    // only and compared with the whole fill inside them and with the ground outside. One seeded
    // generator feeds all the trials, so an added or moved random call changes every trial after
    // it.
    juce::Image noise (int w, int h, juce::Random& random)
    {
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Every fifth column is clear, every seventh of the rest opaque: x = 7 is opaque,
                // x = 35 clear because the first test wins. The colour parts are drawn from 0 to
                // a, since a premultiplied part may not exceed its alpha.
                const int a = x % 5 == 0 ? 0 : (x % 7 == 0 ? 255 : random.nextInt (256));
                *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                    = juce::PixelARGB ((juce::uint8) a, (juce::uint8) random.nextInt (a + 1),
                                       (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1));
            }
        return image;
    }

    // Pixels apart between two images of one size, over an area or everywhere.
    int pixelsApart (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Compares the stored premultiplied values, as colours converted back by getPixelAt could
        // hide a difference in rounding. The area is not checked against the images, so callers
        // must pass one that lies inside both.
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int apart = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                apart += reinterpret_cast<const juce::PixelARGB*> (da.getPixelPointer (x, y))->getNativeARGB()
                                 != reinterpret_cast<const juce::PixelARGB*> (db.getPixelPointer (x, y))->getNativeARGB()
                             ? 1
                             : 0;
        return apart;
    }

    struct FillCase
    {
        const char* name;
        bool radial, ellipse;
        juce::AffineTransform transform;
    };
}

TEST (GradientFill, GivesTheRenderersBytesWholeAndInAreas)
{
    const FillCase cases[] = {
        { "radial ellipse, quarter scale", true, true, juce::AffineTransform::scale (245.0f / 980.0f, 40.0f / 158.0f) },
        { "radial ellipse, uneven scale", true, true, juce::AffineTransform::scale (0.37f, 0.61f).translated (1.3f, -2.2f) },
        { "radial ellipse, moved only", true, true, juce::AffineTransform::translation (3.0f, 1.0f) },
        { "radial ellipse, rotated", true, true, juce::AffineTransform::rotation (0.3f).scaled (0.5f) },
        { "linear rectangle, quarter scale", false, false, juce::AffineTransform::scale (245.0f / 980.0f, 40.0f / 158.0f) },
        { "linear rectangle, fractional edges", false, false,
          juce::AffineTransform::scale (0.3f, 0.27f).translated (0.4f, 0.6f) },
        { "radial rectangle, uneven scale", true, false, juce::AffineTransform::scale (0.41f, 0.23f) },
        { "linear ellipse, plain", false, true, {} },
    };
    juce::Random random (91);
    for (const auto& c : cases)
        for (int trial = 0; trial < 12; ++trial)
        {
            SCOPED_TRACE (juce::String (c.name) + ", trial " + juce::String (trial));
            const int w = 40 + random.nextInt (220), h = 11 + random.nextInt (60);
            const auto inverse = c.transform.inverted();
            // A shape about the size of the image in the coordinates the transform maps onto it.
            juce::Point<float> centre ((float) random.nextInt (w), (float) random.nextInt (h));
            // The centre is picked in image pixels and taken back through the inverse, so the
            // transform lands it inside the image: at a scale of 0.25, pixel 50 becomes 200 and is
            // drawn at 50 again.
            centre.applyTransform (inverse);
            // The root of the determinant is the transform's mean scale, so dividing by it keeps
            // the drawn size in step with the image. With w + h = 240 and a factor of 0.5 the
            // radius is 120 pixels, or 480 units at a scale of 0.25. The small term keeps the
            // divisor above zero.
            const float r = (float) (w + h) * (0.2f + 0.6f * random.nextFloat())
                            / std::sqrt (std::abs (c.transform.getDeterminant()) + 1e-6f);
            const auto colour
                = [&random] { return juce::Colour (random.nextInt()).withAlpha ((juce::uint8) random.nextInt (256)); };
            // Linear ones across, slanted and down in turn.
            const int slant = c.radial ? 0 : trial % 3;
            // Slant 0 puts the second point r to the right, 1 also moves it down by 0.3 r, and 2
            // puts it straight below. Radial gradients keep slant 0, which makes r their radius.
            juce::ColourGradient gradient (colour(), centre.x, centre.y, colour(), centre.x + (slant == 2 ? 0.0f : r),
                                           centre.y + (slant == 1 ? 0.3f * r : (slant == 2 ? r : 0.0f)), c.radial);
            gradient.addColour (0.2 + 0.6 * random.nextDouble(), colour());
            const auto shape = juce::Rectangle<float> (centre.x - r, centre.y - 0.55f * r, 2.0f * r, 1.1f * r);

            // The ground itself is never drawn on. Each fill gets createCopy, because a plain copy
            // of a juce::Image shares its pixels.
            const auto ground = noise (w, h, random);
            auto drawn = ground.createCopy();
            {
                juce::Graphics g (drawn);
                g.addTransform (c.transform);
                g.setGradientFill (gradient);
                if (c.ellipse)
                    g.fillEllipse (shape);
                else
                    g.fillRect (shape);
            }
            // The direct rectangle fill is used only without rotation or shear. The one rotated
            // case in the table is an ellipse, so no case is left without a fill.
            const bool rotates = c.transform.mat01 != 0.0f || c.transform.mat10 != 0.0f;
            auto lay = [&] (juce::Image& into, const juce::RectangleList<int>& list)
            {
                const gradientfill::Areas areas (list, into.getBounds());
                if (c.ellipse)
                {
                    juce::Path outline;
                    outline.addEllipse (shape);
                    gradientfill::fillPath (into, outline, c.transform, gradient, areas);
                }
                else if (! rotates)
                    gradientfill::fillRect (into, shape, c.transform, gradient, areas);
            };
            auto laid = ground.createCopy();
            lay (laid, juce::RectangleList<int> (laid.getBounds()));
            EXPECT_EQ (pixelsApart (drawn, laid, drawn.getBounds()), 0);
            // Guards against two untouched images passing as equal: at 100 x 40, more than 200
            // pixels must have changed.
            EXPECT_GT (pixelsApart (drawn, ground, drawn.getBounds()), w * h / 20) << "the fill did reach the image";

            // A few areas, some across the image's edges: the whole fill's bytes inside
            // them, the ground's outside.
            juce::RectangleList<int> areas;
            // Left edges run from -5 to w - 6, so some areas begin outside the image.
            for (int k = 0; k < 4; ++k)
                areas.add (juce::Rectangle<int> (random.nextInt (w) - 5, random.nextInt (h) - 3, 1 + random.nextInt (w / 2),
                                                 1 + random.nextInt (h / 2)));
            auto partly = ground.createCopy();
            lay (partly, areas);
            // The image less the areas: with the clipped areas, these pieces cover every pixel of
            // the image once.
            juce::RectangleList<int> outside (partly.getBounds());
            outside.subtract (areas);
            for (const auto& a : areas)
                EXPECT_EQ (pixelsApart (partly, laid, a.getIntersection (partly.getBounds())), 0);
            for (const auto& o : outside)
                EXPECT_EQ (pixelsApart (partly, ground, o), 0);
        }
}

/*
 * Keeps a component's drawing in a software ARGB image and lays that image down on later paints,
 * so that the component draws again only over the parts that were invalidated. paint() compares
 * the valid region with the bounds, then either takes the stored picture of the current look or
 * paints what is missing, and blends the result. The invalidate calls shrink the valid region and
 * drop the stored looks as well, unless repaintForLook() is running.
 */
#include "editor/modules/KeptLayer.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/look/PixelBlend.h"

KeptLayer::KeptLayer (juce::Component& c, std::function<bool()> staleCheck)
    : owner (c),
      stale (std::move (staleCheck))
{
}

void KeptLayer::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto bounds = owner.getLocalBounds();
    const auto pixels = bounds * scale;
    if (image.isNull() || image.getBounds() != pixels)
    {
        // A new size or scale starts from a clear image, and nothing kept at the old one can be
        // used.
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()), true,
                             juce::SoftwareImageType());
        valid.clear();
        looks.clear();
    }
    if (stale && stale())
        valid.clear();
    if (! valid.containsRectangle (bounds))
    {
        const bool byLook = keeping && lookNow != nullptr;
        const int look = byLook ? lookNow() : -1;
        const auto kept = std::find_if (looks.begin(), looks.end(), [look] (const Look& l) { return l.look == look; });
        if (byLook && kept != looks.end() && kept->image.getBounds() == pixels)
        {
            image = kept->image;
            covered = kept->covered;
            if (lookShown)
                lookShown (look);
        }
        else
        {
            if (byLook)
            {
                // The picture of another look stays as it is: this one gets an image of its own.
                image = juce::Image (juce::Image::ARGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()),
                                     false, juce::SoftwareImageType());
                // The new image's pixels are not initialised, so none of it may count as valid;
                // the fill below then clears it whole.
                valid.clear();
            }
            juce::Graphics layer (image);
            auto& context = layer.getInternalContext();
            context.addTransform (juce::AffineTransform::scale (scale));
            for (const auto& r : valid)
                context.excludeClipRectangle (r);
            context.setFill (juce::Colours::transparentBlack);
            // Replaces the old pixels, since blending transparent black over them would change
            // nothing.
            context.fillRect (bounds, true);
            context.setFill (juce::Colours::black);
            owner.paintEntireComponent (layer, true);
            ++paints;
            covered = pixelblend::coveredAreas (image);
            if (byLook)
            {
                if (looks.size() >= maxLooks)
                    looks.erase (looks.begin());
                // Image copies share their pixels, so this entry and `image` are one picture until
                // the next look gets its own.
                looks.push_back ({ look, image, *covered });
            }
        }
    }
    valid = bounds;
    g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
    // Laid only where the component left anything in the image.
    if (! covered.has_value())
        covered = pixelblend::coveredAreas (image);
    if (scale == 1.0f && owner.getAlpha() >= 1.0f && directraster::blendImage (g, image, image.getBounds(), &*covered))
        return;
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale ((float) bounds.getWidth() / (float) pixels.getWidth(),
                                                          (float) bounds.getHeight() / (float) pixels.getHeight()),
                            false);
}

void KeptLayer::keepLooks (bool keep)
{
    keeping = keep;
    if (! keep)
        looks.clear();
}

void KeptLayer::repaintForLook()
{
    // The flag has to be up during repaint(), which calls invalidateAll() before it returns.
    repaintingForLook = true;
    owner.repaint();
    repaintingForLook = false;
}

bool KeptLayer::invalidateAll()
{
    valid.clear();
    if (! repaintingForLook)
        looks.clear();
    return true;
}

bool KeptLayer::invalidate (const juce::Rectangle<int>& area)
{
    valid.subtract (area);
    if (! repaintingForLook)
        looks.clear();
    return true;
}

void KeptLayer::releaseResources()
{
    image = {};
    looks.clear();
}

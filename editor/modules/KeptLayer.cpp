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
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, pixels.getWidth()), juce::jmax (1, pixels.getHeight()), true,
                             juce::SoftwareImageType());
        valid.clear();
    }
    if (stale && stale())
        valid.clear();
    if (! valid.containsRectangle (bounds))
    {
        juce::Graphics layer (image);
        auto& context = layer.getInternalContext();
        context.addTransform (juce::AffineTransform::scale (scale));
        for (const auto& r : valid)
            context.excludeClipRectangle (r);
        context.setFill (juce::Colours::transparentBlack);
        context.fillRect (bounds, true);
        context.setFill (juce::Colours::black);
        owner.paintEntireComponent (layer, true);
        covered.reset();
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

bool KeptLayer::invalidateAll()
{
    valid.clear();
    return true;
}

bool KeptLayer::invalidate (const juce::Rectangle<int>& area)
{
    valid.subtract (area);
    return true;
}

void KeptLayer::releaseResources()
{
    image = {};
}

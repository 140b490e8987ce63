/*
 * Turns a stored ARGB value into the rack's accent colour, and forwards font requests to the
 * shared typeface.
 */
#include "editor/rack/RackStyle.h"

#include "editor/look/UiFont.h"
#include "processor/EditorServices.h"

juce::Colour rackAccentFromArgb (std::uint32_t argb)
{
    const auto c = juce::Colour (argb).withAlpha ((juce::uint8) 0xff);
    const float s = c.getSaturation(), b = c.getBrightness();
    // Both tests must pass: 0xffe0e0e0 (saturation 0, brightness 0.88) turns white, while
    // 0xff808080 (brightness 0.50) is lifted to 0.55.
    if (s < 0.08f && b > 0.85f)
        return juce::Colour (0xffffffffu);
    return c.withBrightness (juce::jmax (b, 0.55f));
}

juce::Colour rackAccentColour (const EditorServices& p)
{
    return rackAccentFromArgb (p.specColA.load (std::memory_order_relaxed));
}

juce::Font rackFont (float height, float extraKerning, bool bold)
{
    return makeUiFont (height, extraKerning, bold);
}

#include "editor/look/UiFont.h"

#include "TaviFonts.h"

juce::Typeface::Ptr uiTypeface (bool bold)
{
    // Created once and kept for the life of the process: every font of the editor
    // shares these two faces.
    static const juce::Typeface::Ptr regular = juce::Typeface::createSystemTypefaceFor (
        TaviFonts::InterRegular_otf, (size_t) TaviFonts::InterRegular_otfSize);
    static const juce::Typeface::Ptr boldFace = juce::Typeface::createSystemTypefaceFor (
        TaviFonts::InterBold_otf, (size_t) TaviFonts::InterBold_otfSize);
    return bold ? boldFace : regular;
}

juce::Font makeUiFont (float height, float extraKerning, bool bold)
{
    auto typeface = uiTypeface (bold);
    juce::Font font = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    font.setHeight (height);
    if (typeface == nullptr && bold)
        font.setBold (true);
    font.setExtraKerningFactor (extraKerning);
    return font;
}

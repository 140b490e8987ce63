#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/** Drawing, easing and formatting helpers that every panel of the editor shares, and the
    seven fixed colours of the interface. Message thread only. */

inline constexpr std::uint32_t paletteAccent    = 0xffffffff;
inline constexpr std::uint32_t paletteShadow    = 0xff000000;
inline constexpr std::uint32_t paletteText      = 0xffeeeeee;
inline constexpr std::uint32_t paletteTextDim   = 0xff8d8d8d;
inline constexpr std::uint32_t paletteHighlight = 0xfff2f2f2;
inline constexpr std::uint32_t paletteSurface   = 0xff232325;
inline constexpr std::uint32_t paletteWhite     = 0xffffffff;

/** The colour a rounded popup's square window is filled with where the desktop cannot
    show through it: the darkest colour of the card it carries. */
inline constexpr std::uint32_t popupSquareColour = 0xff0e0e11;

/** True when a rounded popup must paint its whole square: it is a window of its own
    (not a child of the editor) and the desktop cannot make windows see-through. */
bool popupNeedsSquareBackground (bool insideParent);

/** A palette colour with its alpha replaced by the byte nearest to 255 x fraction. */
juce::Colour paletteWithAlpha (std::uint32_t argb, float fraction) noexcept;

/** What a frosted panel keeps of its background between paints: the shadow, the blurred
    picture of the component behind and the fills under the light band, as one picture.
    The owner marks it stale whenever the component behind may have changed; it is drawn
    anew on the next paint (and whenever the panel's size or scale changes). */
struct PanelBackdropCache
{
    void invalidate() noexcept { stale = true; }

    juce::Image picture;
    juce::Rectangle<float> area;
    float scale = 0.0f;
    bool stale = true;
    /** How many times the picture was drawn anew (read by tests). */
    int rebuilds = 0;
};

/** The frosted panel: shadow, outline, optionally a blurred picture of the component
    behind (sharing the panel's parent), gradient fill, sheens and a slow light band.
    With a cache, everything but the light band and the outline comes from its picture
    while that is fresh: the panel can then be drawn every frame for its light band at
    the cost of one picture. */
void drawPanelBackground (juce::Graphics&, juce::Component& panel, juce::Rectangle<float> area,
                          juce::Component* behind, PanelBackdropCache* cache = nullptr);

/** The faint outline of a rounded rectangle; with a spread a second one inset by 2.4.
    The strength does not change the drawing. */
void drawSoftGlow (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, float strength, float spread);

/** A component's hover highlight: accent gradient and outline; nothing at 0.01 or less. */
void drawHoverFade (juce::Graphics&, juce::Component&, juce::Rectangle<float> area, float cornerRadius, float amount);

/** Fitted text in the colour, laid out once per distinct key through the text cache.
    The glow flag does not change the drawing. */
void drawGlowText (juce::Graphics&, const juce::Component&, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, const juce::Font& font, juce::Colour colour, bool glow,
                   float minimumHorizontalScale, int maximumLines);

/** Three separable box blurs of the given radius (at least 1) over a width x height
    float image, row by row; scratch is of the same size. Samples outside count as 0. */
void boxBlurRows (float* image, float* scratch, int width, int height, int radius) noexcept;

/** "1.000 kHz" from 1000 Hz up; "440.0 Hz" from 100 Hz; "99.00 Hz" below. */
juce::String formatFrequency (double hz);

float easeOutBack (float x) noexcept;
float easeOutCubic (float x) noexcept;

/** Moves value towards target by frameSeconds / riseSeconds (up) or / fallSeconds (down)
    without passing it; false when the value already was the target. */
bool approachLinear (float& value, float target, float frameSeconds, float riseSeconds, float fallSeconds) noexcept;

/** Fades and scales a popup in about a pivot as progress goes 0 -> 1. */
void animatePopIn (juce::Component&, float progress, juce::Point<float> pivot, float startScale, float verticalOffset);

float sheenPulse (float screenX) noexcept;
float shimmerWave (float x, float t, float k, float s) noexcept;

// --- The text layout cache behind drawGlowText ------------------------------------------
namespace textcache
{
    constexpr size_t purgeAbove = 600;
    constexpr std::uint32_t maxAgeMs = 5000;

    size_t size();
    void clear();

    /** The millisecond clock the cache stamps its entries with; an empty function puts
        the editor's clock (editorSeams()) back. Tests step their own clock. */
    void setClock (std::function<std::uint32_t()> clock);
}

/** Seconds of the clock that moves the panels' light bands and pulses; an empty
    function puts the editor's clock (editorSeams()) back. */
void setDrawingClock (std::function<double()> secondsClock);
double drawingSeconds();

/** Where the ink of one line of text drawn into a box with a justification falls: laid
    out as the graphics context's drawText lays out one line, then bounded by the glyphs'
    own outlines (empty for a text with no glyph). The rooms of labels and titles are
    checked against it. */
juce::Rectangle<float> textInkBounds (const juce::String& text, juce::Rectangle<float> box, const juce::Font& font,
                                      juce::Justification justification = juce::Justification::centred);

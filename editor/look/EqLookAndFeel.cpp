// The look and feel's colour scheme and fonts, labels and frames, combo boxes, popup
// menus and the card behind them. Buttons and sliders are drawn in their own files.

#include "editor/look/EqLookAndFeel.h"

#include "editor/look/PopupPress.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include "TaviLogo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// Static, so every look and feel shares one entrance clock, the compact menus included.
// drawPopupMenuBackground sets both times and drawPopupMenuItem reads the opening time.
double EqLookAndFeel::menuOpenTime = 0.0;
double EqLookAndFeel::menuLastPaintTime = 0.0;

void EqLookAndFeel::noteMenuStillOpen()
{
    // Moves the last paint forward without painting, so the next background paint finds a gap
    // below 300 ms and keeps menuOpenTime. One note covers the next 300 ms; a menu that stays
    // unpainted for longer needs another.
    menuLastPaintTime = lookAndFeelNowMs();
}

double lookAndFeelNowMs()
{
    return drawingSeconds() * 1000.0;
}

// Stores just the address and size of the embedded PNG; nothing is decoded here, so a caller can
// still point logoBytes elsewhere before the first draw.
EqLookAndFeel::EqLookAndFeel()
    : logoBytes (TaviLogo::menu_logo_png), logoSize ((size_t) TaviLogo::menu_logo_pngSize)
{
    using juce::Colour;
    // Set in this order; components may still override any of them with setColour.
    setColour (juce::ResizableWindow::backgroundColourId, Colour (0xff0a0a0au));
    setColour (juce::TextButton::buttonColourId, Colour (0xff1b1b1bu));
    setColour (juce::TextButton::buttonOnColourId, Colour (paletteHighlight));
    setColour (juce::TextButton::textColourOffId, Colour (paletteText));
    setColour (juce::TextButton::textColourOnId, Colour (paletteShadow));
    setColour (juce::ComboBox::backgroundColourId, Colour (0xff1b1b1bu));
    setColour (juce::ComboBox::outlineColourId, Colour (0xff2c2c2cu));
    setColour (juce::ComboBox::textColourId, Colour (paletteText));
    setColour (juce::ComboBox::arrowColourId, Colour (paletteTextDim));
    // Not opaque, so the menu window stays transparent around its rounded card.
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xf7141415u));
    setColour (juce::PopupMenu::textColourId, Colour (paletteText));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (paletteHighlight));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (paletteShadow));
    setColour (juce::Label::textColourId, Colour (paletteTextDim));
    setColour (juce::Slider::textBoxTextColourId, Colour (paletteText));
    // Zero alpha: the value box of a slider has neither outline nor fill, and what is drawn
    // beneath it shows through.
    setColour (juce::Slider::textBoxOutlineColourId, Colour (0x00000000u));
    setColour (juce::Slider::textBoxBackgroundColourId, Colour (0x00000000u));
    setColour (juce::Slider::textBoxHighlightColourId, Colour (0x55ffffffu));
    setColour (juce::Slider::rotarySliderFillColourId, Colour (paletteHighlight));
    setColour (juce::TextEditor::backgroundColourId, Colour (0xff050505u));
    setColour (juce::TextEditor::textColourId, Colour (paletteText));
    setColour (juce::TextEditor::outlineColourId, Colour (0xff2c2c2cu));
    setColour (juce::TextEditor::focusedOutlineColourId, Colour (paletteTextDim));
    setColour (juce::CaretComponent::caretColourId, Colour (paletteText));

    // Text that JUCE draws itself (text editors, tooltips) uses the interface face too.
    setDefaultSansSerifTypeface (uiTypeface (false));
}

EqLookAndFeel::~EqLookAndFeel()
{
    menuLogo = juce::Image();
}

// --- Fonts ------------------------------------------------------------------------------

juce::Font EqLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // The presence of the entry decides, not its value: a button with "ghost" set to false still
    // gets the small font. The same holds for the other entries tested with contains().
    return button.getProperties().contains ("ghost") ? makeUiFont (10.5f, 0.02f, false) : makeUiFont (11.5f, 0.06f, false);
}

juce::Font EqLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return box.getProperties().contains ("compact") ? makeUiFont (10.5f, 0.02f, false) : makeUiFont (12.5f, 0.02f, false);
}

juce::Font EqLookAndFeel::getPopupMenuFont()
{
    return makeUiFont (11.5f, 0.02f, false);
}

// The inherited drawPopupMenuItem reaches this font through the virtual call, so compact items are
// drawn in the same font they are measured with.
juce::Font CompactMenuLookAndFeel::getPopupMenuFont()
{
    return makeUiFont (10.5f, 0.02f, false);
}

// --- Labels and frames ----------------------------------------------------------------

void EqLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const bool editing = label.isBeingEdited();
    if (label.getProperties().contains ("pill") && ! editing)
    {
        // The pill is the text's width plus 9 pixels on each side, at most the label's width, and
        // centred: text 40 wide in a label of 100 gives a pill of 58 starting at x 21. It is left
        // out during editing, when the text editor covers the label.
        const float pw = juce::jmin (label.getFont().getStringWidthFloat (label.getText()) + 18.0f, (float) label.getWidth());
        const float r = ((float) label.getHeight() - 1.0f) / 2.0f;
        g.setColour (paletteWithAlpha (paletteAccent, 0x14 / 255.0f));
        g.fillRoundedRectangle ((float) label.getWidth() / 2.0f - pw / 2.0f, 0.5f, pw, (float) label.getHeight() - 1.0f, r);
    }

    // Ordinary labels, and a combo box's label while it is edited, take JUCE's own drawing on top
    // of any pill; the rest of the method is for the text of combo boxes alone.
    if (label.findParentComponentOfClass<juce::ComboBox>() == nullptr || editing)
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    // The text of a combo box: no outline, laid out through the shared text cache.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    const auto colour = label.findColour (juce::Label::textColourId)
                            .withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f);
    // As many whole lines as fit, but at least one: a height of 30 with a 12.5 font allows 2
    // lines, and a height of 10 still allows 1.
    const int lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));
    drawGlowText (g, label, label.getText(), area, label.getJustificationType(), font, colour, label.isEnabled(),
                  label.getMinimumHorizontalScale(), lines);
}

void EqLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
    // Editor windows show no frame lines.
}

// --- Combo boxes ------------------------------------------------------------------------

namespace
{
    bool mouseOverOrChild (juce::Component& c)
    {
        // Children count too: the box's text label lies on top of it, and the hover would
        // otherwise drop out whenever the mouse is over the text.
        return c.isMouseOver (true);
    }

    float hoverAmount (juce::Component& c, bool fallbackOver)
    {
        // An animated "hover" entry wins over the real mouse state and is used as it stands,
        // without limiting. Components that do not animate jump between 0 and 1.
        const auto& props = c.getProperties();
        if (props.contains ("hover"))
            return (float) (double) props["hover"];
        return fallbackOver ? 1.0f : 0.0f;
    }

    bool disabledOrParentDisabled (juce::Component& c)
    {
        // JUCE's isEnabled() is already false when a parent is disabled, so one call answers both
        // cases.
        return ! c.isEnabled();
    }
}

// Used by the drawing and by whoever decides on a repaint, so both get the same number for the
// same moment. Buttons go to buttonSheenLevel; a component that is neither button nor combo box
// gives -1.
int EqLookAndFeel::sheenLevel (juce::Component& c)
{
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return buttonSheenLevel (*button, button->isOver());
    auto* box = dynamic_cast<juce::ComboBox*> (&c);
    if (box == nullptr)
        return -1;

    const auto& props = box->getProperties();
    // Must match the body worked out in drawComboBox, so that the sheen is taken at the middle of
    // what is drawn.
    const float q = (float) (int) props.getWithDefault ("glowPad", 0) + 0.5f;
    const juce::Point<float> centre ((float) box->getWidth() * 0.5f, q + juce::jmax ((float) box->getHeight() - 2.0f * q, 0.0f) * 0.5f);
    const float h = hoverAmount (*box, mouseOverOrChild (*box));
    // The pulse is read at the box's horizontal place on the screen, so boxes at different places
    // can be at different points of it. A disabled box gets none, and its level then changes with
    // the hover alone.
    const float s = box->isEnabled() ? sheenPulse ((float) box->localPointToGlobal (centre).x) : 0.0f;
    // Reduced to the alpha byte, so that changes too small to alter the drawn colour compare as
    // equal.
    return (int) paletteWithAlpha (paletteAccent, 0.2f * h + (props.contains ("ghost") ? 0.07f : 0.09f) + 0.05f * s).getAlpha();
}

void EqLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                  juce::ComboBox& box)
{
    const auto& props = box.getProperties();
    const int p = (int) props.getWithDefault ("glowPad", 0);
    // glowPad keeps a margin free around the body, and the extra half pixel puts the one-pixel
    // outline on whole pixels. With a pad of 6 a box of 100 by 36 has a body of 87 by 23 at 6.5,
    // with ends of radius 11.5.
    const float q = (float) p + 0.5f;
    const float iw = juce::jmax ((float) width - 2.0f * q, 0.0f), ih = juce::jmax ((float) height - 2.0f * q, 0.0f);
    const juce::Rectangle<float> body (q, q, iw, ih);
    const float c = ih / 2.0f;
    const bool enabled = box.isEnabled();
    const float h = hoverAmount (box, mouseOverOrChild (box));
    const bool ghost = props.contains ("ghost");

    g.setColour (paletteWithAlpha (paletteAccent, 0.04f * h + (ghost ? 0.04f : 0.055f) + (isButtonDown ? 0.04f : 0.0f)));
    g.fillRoundedRectangle (body, c);

    // Asked once, then both stored and drawn: the stored level has to be the one on the screen, or
    // a later comparison with sheenLevel would miss a repaint or ask for a needless one.
    const int sheen = sheenLevel (box);
    box.getProperties().set ("sheenDrawn", sheen);
    g.setColour (juce::Colour (paletteAccent).withAlpha ((juce::uint8) sheen));
    g.drawRoundedRectangle (body, c, 1.0f);

    drawHoverFade (g, box, body, c, enabled ? h : 0.0f);

    // The chevron sinks by up to a pixel on hover.
    const float ax = (float) width - 14.0f - (float) p, ay = (float) height / 2.0f + h;
    juce::Path chevron;
    chevron.startNewSubPath (ax - 3.5f, ay - 1.5f);
    chevron.lineTo (ax, ay + 2.0f);
    chevron.lineTo (ax + 3.5f, ay - 1.5f);
    g.setColour (disabledOrParentDisabled (box) ? juce::Colour (paletteTextDim).withAlpha ((juce::uint8) 0x66)
                                                : juce::Colour (paletteTextDim));
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int p = (int) box.getProperties().getWithDefault ("glowPad", 0);
    const int width = box.getWidth(), height = box.getHeight();
    if (p > 0)
    {
        // "textMid" leaves 22 pixels free on both sides inside the pad, which centres the text on
        // the box, but needs at least 90 pixels for it. With a pad of 6, a width of 150 leaves 94
        // and the label sits at x 28; a width of 140 would leave 84, so the label starts at x 7
        // with 105 pixels, clear of the chevron on the right.
        if (box.getProperties().contains ("textMid") && width - 2 * p - 44 > 89)
            label.setBounds (p + 22, 1, width - 2 * p - 44, height - 2);
        else
            label.setBounds (p + 1, 1, juce::jmax (width - 2 * p - 23, 0), height - 2);
    }
    else
    {
        label.setBounds (1, 1, width - 30, height - 2);
    }
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options EqLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The editor as parent: menus become children of it, so they can fade in (window
    // peers on some systems ignore a window's alpha).
    juce::Component* parent = box.findParentComponentOfClass<juce::AudioProcessorEditor>();
    // A box outside any plug-in editor falls back to its outermost component, so the menu still
    // becomes a child and not a window of its own.
    if (parent == nullptr)
        parent = box.getTopLevelComponent();

    // One column, so a long list scrolls instead of spreading sideways. The standard item height
    // passed here does not decide the rows: both getIdealPopupMenuItemSize methods ignore it and
    // answer with fixed heights.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withParentComponent (parent)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight())
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

// --- Popup menus ------------------------------------------------------------------------

void EqLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A menu counts as newly opened when no menu background was painted for 300 ms.
    const double now = lookAndFeelNowMs();
    // For example, a menu first painted at 1000 ms and again at 1016 keeps 1000 as its opening
    // time; if the next paint comes at 1400, the gap of 384 ms starts the entrance again. The
    // window paints its background before its items, so they already read the new time.
    if (now - menuLastPaintTime > 300.0)
        menuOpenTime = now;
    menuLastPaintTime = now;

    // The card stands 4.5 pixels in from each edge of the window: a menu of 100 by 60 gets a card
    // of 91 by 51. The sizes stop at 0 for a window smaller than the margins.
    drawCardBackground (g, { 4.5f, 4.5f, juce::jmax ((float) width - 9.0f, 0.0f), juce::jmax ((float) height - 9.0f, 0.0f) }, 8.0f);
}

void EqLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                        const juce::PopupMenu::Options& options)
{
    // The square goes down before the card, which leaves the pixels outside its rounded outline
    // untouched; in the other order it would cover the card.
    if (popupNeedsSquareBackground (options.getParentComponent() != nullptr))
        g.fillAll (juce::Colour (popupSquareColour));
    drawPopupMenuBackground (g, width, height);
}

void EqLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // A press that closes the menu must not also act on what lies under it.
    popupPress::watchMenuWindow (window);
    // A component that is not opaque makes its parent paint beneath it first. A menu with a window
    // of its own has no parent to do that and keeps the setting it came with.
    if (window.getParentComponent() != nullptr)
        window.setOpaque (false);
}

int EqLookAndFeel::getPopupMenuBorderSize()
{
    // Greater than the card's 4.5 pixel margin, so items start 1.5 pixels inside the card's edge.
    return 6;
}

void EqLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String&, const juce::Drawable*,
                                       const juce::Colour*)
{
    const float x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
    if (isSeparator)
    {
        g.setColour (paletteWithAlpha (paletteAccent, 0x12 / 255.0f));
        // The halving is done in whole numbers, so the line falls on one pixel row: an item 7 high
        // has it 3 pixels down. Separators return before the entrance code and do not fade.
        g.fillRect (x + 12.0f, y + (float) ((area.getHeight() - 1) / 2), w - 24.0f, 1.0f);
        return;
    }

    // Entrance: lower items start later (at most 0.1 s), each fades and rises over 0.34 s.
    const double t = (lookAndFeelNowMs() - menuOpenTime) * 0.001;
    const double delay = juce::jlimit (0.0, 0.1, 0.0004 * (double) area.getY());
    const float u = (float) juce::jlimit (0.0, 1.0, (t - delay) / 0.34);
    // A cubic that starts fast and settles slowly: at half time, u = 0.5 gives e = 0.875, so the
    // item is drawn at 87.5 % opacity and 0.375 pixels below its final place.
    const float e = 1.0f - std::pow (1.0f - u, 3.0f);
    // Once u reaches 1, e is exactly 1, and later paints skip the extra layer and draw directly.
    const bool entering = e < 1.0f;
    if (entering)
    {
        g.saveState();
        g.addTransform (juce::AffineTransform::translation (0.0f, 3.0f * (1.0f - e)));
        g.beginTransparencyLayer (e);
    }

    const juce::Rectangle<float> body (x + 3.0f, y + 1.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    juce::Colour textColour;
    // The order matters: an inactive item under the mouse stays dim and gets no highlight, and a
    // highlighted one takes the accent colour whether ticked or not.
    if (! isActive)
    {
        textColour = juce::Colour (paletteTextDim).withAlpha ((juce::uint8) 0x73);
    }
    else if (isHighlighted)
    {
        g.setColour (paletteWithAlpha (paletteAccent, 0x17 / 255.0f));
        g.fillRoundedRectangle (body, 5.0f);
        textColour = juce::Colour (paletteAccent);
    }
    else
    {
        textColour = juce::Colour (isTicked ? paletteText : paletteTextDim);
    }

    // Keeps the text clear of the mark on the right. In an item 120 wide the text gets 96 pixels,
    // or 84 with a tick or an arrow, whose centre lies 13 pixels from the right edge.
    const float reserve = (isTicked || hasSubMenu) ? 12.0f : 0.0f;
    g.setFont (getPopupMenuFont());
    g.setColour (textColour);
    // One line, shortened when it does not fit. A minimum scale of 0 asks JUCE for its default
    // limit on squeezing the letters.
    g.drawFittedText (text, juce::Rectangle<float> (x + 12.0f, y, juce::jmax (juce::jmax (w - 24.0f, 0.0f) - reserve, 0.0f),
                                                     juce::jmax (h, 0.0f)).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.0f);

    // The tick and the submenu arrow share this spot, which is why the space is reserved once; an
    // item with both shows the dot over the arrow.
    const float ax = body.getRight() - 10.0f, ay = body.getCentreY();
    if (hasSubMenu)
    {
        juce::Path arrow;
        arrow.startNewSubPath (ax - 1.5f, ay - 3.0f);
        arrow.lineTo (ax + 1.5f, ay);
        arrow.lineTo (ax - 1.5f, ay + 3.0f);
        g.setColour (textColour);
        g.strokePath (arrow, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (isTicked)
    {
        g.setColour (juce::Colour (paletteText));
        g.fillEllipse (ax - 2.0f, ay - 2.0f, 4.0f, 4.0f);
    }

    // Undone in reverse order: the layer is laid down while the shift still applies, then the
    // state from before it comes back. Both halves hang on the same flag, so they stay paired.
    if (entering)
    {
        g.endTransparencyLayer();
        g.restoreState();
    }
}

void EqLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth,
                                               int& idealHeight)
{
    idealHeight = isSeparator ? 7 : 22;
    // Rounded up so that the text is not cut by a fraction of a pixel. The 40 covers 12 pixels on
    // each side and 12 for a mark, with 4 to spare; a change to the insets in drawPopupMenuItem
    // has to be followed here.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 40;
}

void CompactMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int,
                                                        int& idealWidth, int& idealHeight)
{
    idealHeight = isSeparator ? 7 : 18;
    // The same insets as the normal menus, with 2 pixels to spare instead of 4. The font call
    // resolves to the smaller font of this class.
    idealWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text)) + 38;
}

// --- The card ---------------------------------------------------------------------------

void drawCardBackground (juce::Graphics& g, juce::Rectangle<float> area, float corner)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The glows depend on this time alone and keep no state, so cards painted at the same moment
    // have their glows at the same relative places, and a card moves only when it is repainted.
    const double t = lookAndFeelNowMs() * 0.001;

    // Corners a little squarer than circular arcs.
    const float rx = juce::jmin (w / 2.0f, corner), ry = juce::jmin (h / 2.0f, corner);
    // Each radius stops at half its side, so the corners of a small card meet without crossing.
    // The factor sets how far the curve's control points lie from the corner: 3.6 pixels for a
    // radius of 8.
    const float kx = 0.45f * rx, ky = 0.45f * ry;
    juce::Path outline;
    outline.startNewSubPath (x, y + ry);
    outline.cubicTo (x, y + ky, x + kx, y, x + rx, y);
    outline.lineTo (x + w - rx, y);
    outline.cubicTo (x + w - kx, y, x + w, y + ky, x + w, y + ry);
    outline.lineTo (x + w, y + h - ry);
    outline.cubicTo (x + w, y + h - ky, x + w - kx, y + h, x + w - rx, y + h);
    outline.lineTo (x + rx, y + h);
    outline.cubicTo (x + kx, y + h, x, y + h - ky, x, y + h - ry);
    outline.closeSubPath();

    g.saveState();
    // The fills below are plain rectangles; this clip is what gives them the rounded shape.
    g.reduceClipRegion (outline);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf4232328u), 0.0f, y, juce::Colour (0xf60e0e11u), 0.0f, y + h, false));
    g.fillRect (area);

    struct Glow { float cx, cy, alpha; };
    // The reach of each glow, three quarters of the longer side, so that the three overlap. An
    // empty card gives 0 and skips them, as a radial gradient needs a radius.
    const float m = 0.75f * juce::jmax (w, h);
    // Each centre swings around a fixed share of the card: the first between 0.02 and 0.42 of the
    // width, once in about 20 seconds. The rates all differ, so the glows drift against each other
    // instead of moving as one.
    const Glow glows[] = {
        { x + w * (float) (0.22 + 0.2 * std::sin (0.31 * t)), y + h * (float) (0.18 + 0.15 * std::cos (0.23 * t)), 0.17f },
        { x + w * (float) (0.82 + 0.15 * std::cos (0.19 * t + 1.7)), y + h * (float) (0.88 + 0.12 * std::sin (0.27 * t + 0.6)), 0.12f },
        { x + w * (float) (0.55 + 0.3 * std::sin (0.13 * t + 3.1)), y + h * (float) (0.5 + 0.25 * std::cos (0.17 * t + 2.2)), 0.07f },
    };
    if (m > 0.0f)
    {
        for (const auto& glow : glows)
        {
            // The second point lies m to the right of the centre and so sets the radius of the
            // gradient.
            juce::ColourGradient gradient (paletteWithAlpha (paletteAccent, glow.alpha), glow.cx, glow.cy,
                                           paletteWithAlpha (paletteAccent, 0.0f), glow.cx + m, glow.cy, true);
            // At 45 % of the radius a straight fade would still have 55 % of its strength; this
            // stop takes it down to 35 %, for a small bright middle and a long faint edge.
            gradient.addColour (0.45, paletteWithAlpha (paletteAccent, 0.35f * glow.alpha));
            g.setGradientFill (gradient);
            g.fillRect (area);
        }
    }

    // The top sheen fades out over 45 % of the height, at most 36 pixels: 27 on a card 60 high,
    // and the full 36 from 80 upwards.
    g.setGradientFill (juce::ColourGradient (paletteWithAlpha (paletteAccent, 0.1f), 0.0f, y,
                                             paletteWithAlpha (paletteAccent, 0.0f), 0.0f, y + juce::jmin (0.45f * h, 36.0f), false));
    g.fillRect (area);
    // The clip has to go before the outline is stroked, since it would cut away the outer half of
    // the line.
    g.restoreState();

    // Brighter at the top than at the bottom, in step with the sheen inside.
    g.setGradientFill (juce::ColourGradient (paletteWithAlpha (paletteAccent, 0.2f), 0.0f, y,
                                             paletteWithAlpha (paletteAccent, 0.06f), 0.0f, y + h, false));
    g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

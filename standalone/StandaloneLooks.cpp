/*
 * Draws the standalone program's window furniture with two looks, one for the settings card's
 * combo boxes and menus and one for the main window's title bar, its buttons and its popup menus.
 * JUCE calls the look methods while it lays out and paints, and they take sizes and state from the
 * arguments and from the component being drawn. The two button classes paint themselves from the
 * highlight and press flags that juce::Button hands them. Outlined rounded shapes share
 * insetShape, so their one-pixel strokes stay inside the bounds. Text in menus is measured in one
 * call and drawn in another, so font and margins have to agree between them.
 */
#include "standalone/StandaloneLooks.h"

#include "editor/look/PopupPress.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

namespace taviapp
{
    namespace
    {
        juce::Colour col (std::uint32_t argb) noexcept { return juce::Colour (argb); }
        // alphaByte has to lie in 0 to 255, since the cast keeps only the low eight bits: 256
        // would come out as fully transparent.
        juce::Colour whiteAlpha (int alphaByte) noexcept { return juce::Colour ((juce::uint8) 255, 255, 255, (juce::uint8) alphaByte); }
    }

    // Half a pixel in from each side, because a stroke is centred on its path: at width 100 the
    // outline runs from 0.5 to 99.5, and a 1 px stroke fills the pixel columns 0 and 99 exactly
    // instead of being clipped and blurred. Sizes under 1 give an empty rectangle, not a negative
    // one.
    juce::Rectangle<float> insetShape (float width, float height) noexcept
    {
        return { 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) };
    }

    //==============================================================================
    SettingsLnf::SettingsLnf()
    {
        // These entries serve JUCE's own drawing and the combo box's text label. drawComboBox and
        // drawPopupMenuBackground below take their colours straight from the constants, so a new
        // value for the box's background, outline or arrow, or for the menu background, has to be
        // made there as well.
        setColour (juce::ComboBox::textColourId, col (colours::light));
        setColour (juce::ComboBox::backgroundColourId, col (colours::panel));
        setColour (juce::ComboBox::outlineColourId, col (colours::edge));
        setColour (juce::ComboBox::arrowColourId, col (colours::light));
        setColour (juce::PopupMenu::backgroundColourId, col (colours::panel));
        setColour (juce::PopupMenu::textColourId, col (colours::light));
        setColour (juce::PopupMenu::highlightedBackgroundColourId, col (0xFFE8E8E8));
        setColour (juce::PopupMenu::highlightedTextColourId, col (colours::ink));
        setColour (juce::ResizableWindow::backgroundColourId, col (colours::ink));
        setColour (juce::TextButton::buttonColourId, col (colours::panel));
        setColour (juce::TextButton::textColourOffId, col (colours::light));
    }

    SettingsLnf::~SettingsLnf() = default;

    void SettingsLnf::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        g.fillAll (col (colours::panel));
        g.setColour (col (colours::edge));
        g.drawRect (0, 0, width, height, 1);
    }

    juce::Font SettingsLnf::getPopupMenuFont() { return makeUiFont (12.5f, 0.01f, false); }
    juce::Font SettingsLnf::getComboBoxFont (juce::ComboBox&) { return makeUiFont (12.5f, 0.01f, false); }

    void SettingsLnf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
    {
        // The label ends 23 px before the right edge, which keeps long text clear of the chevron
        // that drawComboBox starts at 18 px from that edge.
        label.setBounds (3, 1, box.getWidth() - 26, box.getHeight() - 2);
        label.setFont (makeUiFont (12.5f, 0.01f, false));
    }

    // The button rectangle JUCE passes is ignored; the chevron is placed from the box's own width
    // and height, to match the room positionComboBoxText leaves.
    void SettingsLnf::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
    {
        const auto shape = insetShape ((float) width, (float) height);
        g.setColour (col (colours::panel));
        g.fillRoundedRectangle (shape, 6.0f);

        // The true counts child components too: the text label covers most of the box, and without
        // it the highlight would drop out whenever the mouse is over the text. An open popup keeps
        // the box lit after the mouse has moved into the list.
        const bool hot = box.isMouseOver (true) || box.isPopupActive();
        g.setColour (col (hot ? 0xFF7C7F86 : colours::edge));
        g.drawRoundedRectangle (shape, 6.0f, 1.0f);

        const float w = (float) width, h = (float) height;
        juce::Path chevron;
        // An 8 by 4 px arrow around the box's middle line. In a 100 by 24 box it runs from (82,
        // 10) down to (86, 14) and up to (90, 10).
        chevron.startNewSubPath (w - 18.0f, h / 2.0f - 2.0f);
        chevron.lineTo (w - 14.0f, h / 2.0f + 2.0f);
        chevron.lineTo (w - 10.0f, h / 2.0f - 2.0f);

        const bool enabled = box.isEnabled() && (box.getParentComponent() == nullptr || box.getParentComponent()->isEnabled());
        g.setColour (col (colours::light).withAlpha (enabled ? 0.9f : 0.35f));
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    void SettingsLnf::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&)
    {
        g.setColour (col (0xFF2A2C30));
        g.drawRect (0, 0, w, h, 1);
    }

    //==============================================================================
    TitleLnf::TitleLnf()
    {
        setColour (juce::ResizableWindow::backgroundColourId, col (colours::titleBar));
        setColour (juce::PopupMenu::backgroundColourId, col (0xF0141416));
        setColour (juce::PopupMenu::textColourId, col (colours::dim));
    }

    TitleLnf::~TitleLnf() = default;

    void TitleLnf::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                               int, int, const juce::Image*, bool)
    {
        g.fillAll (col (colours::titleBar));

        // A faint glow that rises from below the bar.
        const float fw = (float) w, fh = (float) h, k = fw * 460.0f / 980.0f;
        // A radial gradient: the first point is its centre, the second sets its radius. At a width
        // of 980, k is 460, so the centre lies 161 px below the bar and the radius is 345 px. The
        // bar's bottom edge is thus already about 47% of the way out, and the glow fades further
        // towards the top and the sides.
        g.setGradientFill (juce::ColourGradient (whiteAlpha (0x12), fw / 2.0f, fh + 0.35f * k,
                                                 whiteAlpha (0), fw / 2.0f, fh + 1.1f * k, true));
        g.fillRect (0, 0, w, h);

        g.setFont (makeUiFont (11.5f, 0.32f, false));
        g.setColour (col (colours::caption).withAlpha (window.isActiveWindow() ? 1.0f : 0.6f));
        // Centred on the whole bar, not on the space between the buttons. The 1.84 equals half of
        // 11.5 times 0.32, the figures given to makeUiFont above, so check it when either of those
        // changes.
        g.drawText (window.getName().toUpperCase(), juce::Rectangle<float> (1.84f, 0.0f, fw, fh),
                    juce::Justification::centred, false);
    }

    // The window that asks for the button takes ownership of it. A type other than close or
    // minimise counts as maximise, and TitleGlyphButton::paintButton falls back in the same way,
    // so name and glyph agree.
    juce::Button* TitleLnf::createDocumentWindowButton (int buttonType)
    {
        const char* name = buttonType == juce::DocumentWindow::closeButton      ? "close"
                         : buttonType == juce::DocumentWindow::minimiseButton   ? "minimise"
                                                                                : "maximise";
        auto* button = new TitleGlyphButton (name, buttonType);
        // A click on the title bar leaves the keys with the editor.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        return button;
    }

    void TitleLnf::positionDocumentWindowButtons (juce::DocumentWindow&, int x, int y, int w, int h,
                                                  juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                  juce::Button* closeButton, bool)
    {
        // Places the buttons from right to left, close outermost, with 8 px left at the edge and 2
        // px between them. With x 0 and w 400 they start at 368, 342 and 316. A button the window
        // lacks is null and takes no room, so the next one moves into its place.
        int right = x + w - 32;
        for (auto* b : { closeButton, maximiseButton, minimiseButton })
        {
            if (b == nullptr)
                continue;
            b->setBounds (right, y + (h - 20) / 2, 24, 20);
            right -= 26;
        }
    }

    void TitleLnf::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&, juce::ResizableWindow&)
    {
        g.setColour (col (0xFF26262A));
        g.fillRect (0, 0, w, 1);
        g.fillRect (0, 0, 1, h);
        g.fillRect (w - 1, 0, 1, h);
        g.setColour (col (colours::ink));
        // Starts and ends one pixel in, so the side lines keep their colour down to the corners.
        g.fillRect (1, h - 1, w - 2, 1);
    }

    // Only the rounded shape is painted; the pixels outside its corners stay as they were. The
    // second fill lays a thin white tint over the dark base.
    void TitleLnf::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
    {
        const auto shape = insetShape ((float) width, (float) height);
        g.setColour (col (0xF5141416));
        g.fillRoundedRectangle (shape, 10.0f);
        g.setColour (whiteAlpha (0x0d));
        g.fillRoundedRectangle (shape, 10.0f);
        g.setColour (whiteAlpha (0x1f));
        g.drawRoundedRectangle (shape, 10.0f, 1.0f);
    }

    void TitleLnf::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                       const juce::PopupMenu::Options& options)
    {
        // The opaque fill has to come first: it covers the corners that the rounded background
        // leaves unpainted, and drawn later it would hide that background.
        if (popupNeedsSquareBackground (options.getParentComponent() != nullptr))
            g.fillAll (col (0xFF141416));
        drawPopupMenuBackground (g, width, height);
    }

    void TitleLnf::preparePopupMenuWindow (juce::Component& window) { popupPress::watchMenuWindow (window); }

    int TitleLnf::getPopupMenuBorderSize() { return 6; }
    juce::Font TitleLnf::getPopupMenuFont() { return makeUiFont (12.5f, 0.02f, false); }

    void TitleLnf::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight)
    {
        // The base class measures the text with getPopupMenuFont, so that font has to stay the
        // same as the one drawPopupMenuItem sets. The additions make room for the pill and the
        // side margins; separators keep the base size.
        juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        if (! isSeparator)
        {
            idealWidth += 16;
            idealHeight += 6;
        }
    }

    // Shows only the text and the row's state: ticks, submenu arrows, shortcut text, icons and a
    // custom text colour are not drawn.
    void TitleLnf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                      bool isHighlighted, bool, bool, const juce::String& text, const juce::String&,
                                      const juce::Drawable*, const juce::Colour*)
    {
        if (isSeparator)
        {
            g.setColour (whiteAlpha (0x14));
            g.fillRect (area.getX() + 12, area.getY() + (area.getHeight() - 1) / 2, juce::jmax (area.getWidth() - 24, 0), 1);
            return;
        }

        const auto x = (float) area.getX(), y = (float) area.getY();
        const auto width = (float) area.getWidth(), height = (float) area.getHeight();

        // Starts with the colour for an inactive row, which stays in force even under the mouse.
        // The cast selects the byte overload of withAlpha, where 0x73 is about 45%; the float
        // overload expects 0 to 1.
        juce::Colour textColour = col (colours::dim).withAlpha ((juce::uint8) 0x73);
        if (isActive && isHighlighted)
        {
            // Insets of 1.5 px above and below leave 3 px between the pills of neighbouring rows.
            // A row 24 px high gives a pill of 21 px with a radius of 10.5, so its ends are half
            // circles.
            const juce::Rectangle<float> pill (x + 3.0f, y + 1.5f, juce::jmax (width - 6.0f, 0.0f), juce::jmax (height - 3.0f, 0.0f));
            const auto radius = pill.getHeight() / 2.0f;
            g.setColour (whiteAlpha (0x14));
            g.fillRoundedRectangle (pill, radius);
            g.setColour (whiteAlpha (0x24));
            g.drawRoundedRectangle (pill, radius, 1.0f);
            textColour = col (colours::bright);
        }
        else if (isActive)
        {
            textColour = col (colours::dim);
        }

        g.setColour (textColour);
        g.setFont (makeUiFont (12.5f, 0.02f, false));
        g.drawFittedText (text, juce::Rectangle<int> (area.getX() + 14, area.getY(), juce::jmax (area.getWidth() - 28, 0), area.getHeight()),
                          juce::Justification::centredLeft, 1);
    }

    //==============================================================================
    TitleGlyphButton::TitleGlyphButton (const juce::String& name, int kind) : juce::Button (name), buttonType (kind)
    {
        setRepaintsOnMouseActivity (true);
    }

    TitleGlyphButton::~TitleGlyphButton() = default;

    void TitleGlyphButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        // Leaves a 1 px margin on each side: at 24 by 20 the highlight is 22 by 18 and the glyph's
        // centre is (12, 10).
        const float w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
        const float cx = w / 2.0f + 1.0f, cy = h / 2.0f + 1.0f;

        if (highlighted || down)
        {
            g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.07f));
            g.fillRoundedRectangle (1.0f, 1.0f, w, h, h / 2.0f);
        }

        g.setColour (col (highlighted || down ? colours::bright : colours::dim));
        if (buttonType == juce::DocumentWindow::closeButton)
        {
            g.drawLine (cx - 3.6f, cy - 3.6f, cx + 3.6f, cy + 3.6f, 1.3f);
            g.drawLine (cx - 3.6f, cy + 3.6f, cx + 3.6f, cy - 3.6f, 1.3f);
        }
        else if (buttonType == juce::DocumentWindow::minimiseButton)
        {
            g.drawLine (cx - 4.5f, cy, cx + 4.5f, cy, 1.3f);
        }
        else
        {
            g.drawRoundedRectangle (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f, 1.5f, 1.2f);
        }
    }

    //==============================================================================
    TitleIconButton::TitleIconButton (const juce::String& name) : juce::Button (name) {}
    TitleIconButton::~TitleIconButton() = default;

    void TitleIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto shape = insetShape ((float) getWidth(), (float) getHeight());
        const auto radius = shape.getHeight() / 2.0f;

        // The fill's alpha adds up by state: 0.045 at rest, 0.085 under the mouse, 0.125 when also
        // pressed.
        g.setColour (juce::Colours::white.withAlpha (0.045f + (highlighted ? 0.04f : 0.0f) + (down ? 0.04f : 0.0f)));
        g.fillRoundedRectangle (shape, radius);
        g.setColour (juce::Colours::white.withAlpha (0.1f + (highlighted ? 0.2f : 0.0f)));
        g.drawRoundedRectangle (shape, radius, 1.0f);

        g.setColour (col (highlighted || down ? colours::bright : colours::dim));
        const float left = shape.getWidth() / 2.0f + 0.5f - 5.5f, right = left + 11.0f;
        // Knob positions as fractions of the 11 px track, one per row, so the loop's count has to
        // match this array.
        const float knobs[] = { 0.28f, 0.72f, 0.45f };
        for (int i = 0; i < 3; ++i)
        {
            const float y = shape.getHeight() / 2.0f + 0.5f + (float) (i - 1) * 3.6f;
            const float knobX = left + 11.0f * knobs[i];
            // Each line stops 1 px short of its knob, which has a radius of 1.7. The first knob
            // sits 3.08 px along, leaving a stub of 0.38 px on its left; a knob nearer than 2.7 px
            // to an end gets no line on that side, since it would run backwards.
            if (knobX - 2.7f > left)
                g.drawLine (left, y, knobX - 2.7f, y, 1.1f);
            if (knobX + 2.7f < right)
                g.drawLine (knobX + 2.7f, y, right, y, 1.1f);
            g.drawEllipse (knobX - 1.7f, y - 1.7f, 3.4f, 3.4f, 1.1f);
        }
    }
}

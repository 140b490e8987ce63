#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The two looks of the standalone program's dark user interface and the small buttons
    of its title bar. The main window owns both looks. */
namespace taviapp
{
    namespace colours
    {
        constexpr std::uint32_t ink = 0xFF0D0E10, panel = 0xFF17191C, edge = 0xFF2C2F34, light = 0xFFE6E6E6,
                                bright = 0xFFECECEE, dim = 0xFF9A9A9F, caption = 0xFFBDBDC1, white = 0xFFFFFFFF;
        constexpr std::uint32_t titleBar = 0xFF151516;
    }

    /** An area of a given size inset by half a pixel, so that 1-pixel outlines fall on
        whole pixels. */
    juce::Rectangle<float> insetShape (float width, float height) noexcept;

    /** The look of the settings card's dialog and of everything in it. */
    class SettingsLnf : public juce::LookAndFeel_V4
    {
    public:
        SettingsLnf();
        ~SettingsLnf() override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    };

    /** The main window's look: title bar, its buttons, window border and popup menus. */
    class TitleLnf : public juce::LookAndFeel_V4
    {
    public:
        TitleLnf();
        ~TitleLnf() override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        /** The rounded menu on a square of its own colour where the desktop cannot show
            through its window (no compositor). */
        void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                                 const juce::PopupMenu::Options&) override;
        /** A press that closes the menu by landing beside it is not also a press on the
            editor below. */
        void preparePopupMenuWindow (juce::Component&) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                        int& idealWidth, int& idealHeight) override;
        int getPopupMenuBorderSize() override;
        void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
        void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                         int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
        juce::Button* createDocumentWindowButton (int buttonType) override;
        void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                            int titleBarH, juce::Button* minimiseButton,
                                            juce::Button* maximiseButton, juce::Button* closeButton,
                                            bool positionTitleBarButtonsOnLeft) override;
    };

    /** Close, minimise or maximise in the title bar: a glyph on a pill that shows under
        the mouse. */
    class TitleGlyphButton : public juce::Button
    {
    public:
        TitleGlyphButton (const juce::String& name, int kind);
        ~TitleGlyphButton() override;

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

        int buttonType;   // JUCE's title-bar button kind: 1 minimise, 2 maximise, 4 close
    };

    /** The options button at the left of the title bar: three small sliders on a pill. */
    class TitleIconButton : public juce::Button
    {
    public:
        explicit TitleIconButton (const juce::String& name);
        ~TitleIconButton() override;

        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstddef>
#include <vector>

/** The editor's one look and feel: the dark palette, the fonts, and the drawing of
    buttons, sliders, combo boxes, labels and popup menus. Components choose among the
    drawing styles through named entries of their property set ("glowPad", "ghost",
    "onoff", "glyph", "valueField", "knobGap", "bipolar", ...) and pass animated amounts
    the same way ("hover", "swPos", "chevron", "rcHot", "openAt", "valueOverride", ...).
    The look and feel only reads those properties. Message thread only. */
class EqLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EqLookAndFeel();
    ~EqLookAndFeel() override;

    // Buttons and the menu logo.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    // Sliders.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Combo boxes and popup menus.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** The card, on a square of its darkest colour where the menu is a window of its own
        and the desktop cannot show through it (no compositor): no unpainted corner shows. */
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    /** A menu inside the editor lets the editor paint beneath it, so its rounded corners
        show what is behind them even where windows cannot be see-through. */
    void preparePopupMenuWindow (juce::Component&) override;
    int getPopupMenuBorderSize() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // Labels and window frames.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    /** The logo image, decoded from logoBytes on its first draw; empty until then, and
        while the bytes do not decode. */
    juce::Image menuLogo;
    /** The encoded logo: the embedded PNG unless a caller points it elsewhere. */
    const void* logoBytes = nullptr;
    size_t logoSize = 0;
    /** How many times the logo's layers were laid together into one image. */
    int logoCompositions = 0;
    /** How many times an orbit of the resting logo was drawn into a layer of its own. */
    int logoOrbitRenders = 0;

    /** The property of the logo button that says the editor rests (a bool; absent: awake).
        At rest the logo's orbits step on a grid of restingOrbitStepMs, a whole number of
        steps to each orbit's turn, so that each position is drawn once into a layer and laid
        from it after; the breathing's composites are kept by their bytes. The orbits keep
        their speeds; each resting frame shows them where they were at the grid's last step. */
    static const juce::Identifier logoRestingProperty;
    static constexpr double restingOrbitStepMs = 250.0;

    /** The process-wide times (ms) of the popup entrance: when the current menu opened and
        when a menu background was last painted. */
    static double menuOpenTime, menuLastPaintTime;
    /** A menu is still open though nothing painted it lately: a later paint of it (its
        highlight moving) is no new menu and replays no entrance. */
    static void noteMenuStillOpen();

    /** The alpha byte the slow sheen gives the outline of a box or a text button at this
        moment, or -1 for one drawn without a sheen (a lit button, a symbol, a delete
        button). The drawing keeps the level it used in the property "sheenDrawn", so a
        repaint for the sheen's sake is needed only when the two differ: most frames the
        sheen moves less than one step of alpha and the picture would not change. */
    static int sheenLevel (juce::Component&);

private:
    static int buttonSheenLevel (juce::Button&, bool highlighted);
    void drawMenuLogo (juce::Graphics&, juce::TextButton&, bool highlighted, float m);
    void prepareLogoLayers (int width, int height, float m, float scale);
    /** Lays the logo's layers into logoLayers.composite at these strengths, unless it
        already holds them at the same bytes. */
    void composeLogoLayers (float glowOpacity, float haloOpacity, float logoOpacity);
    /** The resting logo's composite at these strengths: a kept one, or laid and kept. */
    const juce::Image& restingComposite (float glowOpacity, float haloOpacity, float logoOpacity);

    /** The logo's still layers at one button size and pixel scale: its glow, its four
        halos and the logo itself, each at full strength; and all of them laid at the
        strengths of one moment into `composite`, which a frame lays on in one pass. The
        renderer takes an opacity as a byte, and the breathing moves those bytes only every
        few frames: `compositeAlphas` keeps the glow's, the halos' and the logo's bytes
        the composite was laid at (-1: not laid yet). */
    struct LogoLayers
    {
        /** One position of a resting orbit, drawn alone into a clear layer cut to where it
            holds anything; `at` is its top left in the button's pixels. */
        struct OrbitLayer
        {
            juce::Image image;   // none where the position draws nothing
            juce::Point<int> at;
            bool drawn = false;
        };
        /** Composites of the resting logo, kept by their bytes. */
        struct KeptComposite
        {
            std::array<int, 3> alphas;
            juce::Image image;
        };

        juce::Image glow, logo, composite;
        std::vector<OrbitLayer> outerOrbit, innerOrbit;   // one per grid step of each orbit's turn
        std::vector<KeptComposite> restComposites;
        std::array<juce::Image, 4> halos;
        std::array<int, 3> compositeAlphas { -1, -1, -1 };
        /** Where each layer holds anything (pixelblend::coveredAreas): laying a layer
            only there gives the same composite. */
        juce::RectangleList<int> glowAreas, logoAreas;
        std::array<juce::RectangleList<int>, 4> haloAreas;
        int width = 0, height = 0;
        float m = 0.0f, scale = 0.0f;
        bool withLogo = false;
    } logoLayers;

    /** The layer of one resting orbit position, drawn on first use. */
    const LogoLayers::OrbitLayer& restingOrbit (bool outer, int position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqLookAndFeel)
};

/** The same menus, denser: smaller font and item heights (the band slope menu). */
class CompactMenuLookAndFeel : public EqLookAndFeel
{
public:
    CompactMenuLookAndFeel() = default;

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};

/** The animated dark card behind popup menus and the gain list: rounded outline, dark
    gradient, three slowly drifting glows and a top sheen. */
void drawCardBackground (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius);

/** One orbiting arc of the logo: a tail fading over 1.8 radians behind the head, and a
    soft round head. Angles run clockwise from twelve o'clock. */
void drawOrbitArc (juce::Graphics&, juce::Point<float> centre, juce::Colour colour, float headAngle, float radius,
                   float strength, bool clockwise);

/** The milliseconds the look and feel animates by (the drawing clock, in ms). */
double lookAndFeelNowMs();

// The look and feel measured: its colour scheme, fonts and sizes, where it puts combo box
// text and knob text boxes, what its drawing leaves at named pixels, the popup entrance
// over time, and the logo image.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"

#include "TaviLogo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
    /** Puts the drawing clock on a time the test sets, and back afterwards. */
    struct DrawingClock
    {
        DrawingClock() { setDrawingClock ([this] { return ms * 0.001; }); }
        ~DrawingClock() { setDrawingClock ({}); }
        double ms = 1.0e6;
    };

    juce::Image blackImage (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        return image;
    }

    int grey (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getRed(); }
}

// --- Tables -------------------------------------------------------------------------------

TEST (LookAndFeelScheme, ColourIdsHoldTheDarkPalette)
{
    EqLookAndFeel lf;
    struct Row { int id; std::uint32_t argb; };
    const Row rows[] = {
        { 0x1005700, 0xff0a0a0a }, { 0x1000100, 0xff1b1b1b }, { 0x1000101, paletteHighlight }, { 0x1000102, paletteText },
        { 0x1000103, paletteShadow }, { 0x1000b00, 0xff1b1b1b }, { 0x1000c00, 0xff2c2c2c }, { 0x1000a00, paletteText },
        { 0x1000e00, paletteTextDim }, { 0x1000700, 0xf7141415 }, { 0x1000600, paletteText }, { 0x1000900, paletteHighlight },
        { 0x1000800, paletteShadow }, { 0x1000281, paletteTextDim }, { 0x1001400, paletteText }, { 0x1001700, 0x00000000 },
        { 0x1001500, 0x00000000 }, { 0x1001600, 0x55ffffff }, { 0x1001311, paletteHighlight }, { 0x1000200, 0xff050505 },
        { 0x1000201, paletteText }, { 0x1000205, 0xff2c2c2c }, { 0x1000206, paletteTextDim }, { 0x1000204, paletteText },
    };
    EXPECT_EQ (std::size (rows), 24u);
    for (const auto& r : rows)
        EXPECT_EQ (lf.findColour (r.id).getARGB(), r.argb) << std::hex << r.id;

    // The menu background is not opaque, so the menu window stays see-through round its card.
    EXPECT_FALSE (lf.findColour (juce::PopupMenu::backgroundColourId).isOpaque());
}

TEST (LookAndFeelScheme, FontsPerStyle)
{
    EqLookAndFeel lf;
    CompactMenuLookAndFeel compact;
    juce::TextButton plain, ghost;
    ghost.getProperties().set ("ghost", true);
    juce::ComboBox box, compactBox;
    compactBox.getProperties().set ("compact", true);

    struct Row { const char* what; juce::Font font; float height, kerning; };
    const Row rows[] = {
        { "plain button", lf.getTextButtonFont (plain, 28), 11.5f, 0.06f },
        { "ghost button", lf.getTextButtonFont (ghost, 28), 10.5f, 0.02f },
        { "combo box", lf.getComboBoxFont (box), 12.5f, 0.02f },
        { "compact combo box", lf.getComboBoxFont (compactBox), 10.5f, 0.02f },
        { "popup menu", lf.getPopupMenuFont(), 11.5f, 0.02f },
        { "compact popup menu", compact.getPopupMenuFont(), 10.5f, 0.02f },
    };
    for (const auto& r : rows)
    {
        EXPECT_FLOAT_EQ (r.font.getHeight(), r.height) << r.what;
        EXPECT_FLOAT_EQ (r.font.getExtraKerningFactor(), r.kerning) << r.what;
        EXPECT_FALSE (r.font.isBold()) << r.what;
        EXPECT_EQ (r.font.getTypefaceName(), makeUiFont (10.0f, 0.0f, false).getTypefaceName()) << r.what;
    }
}

TEST (LookAndFeelScheme, MenuBorderAndItemSizes)
{
    EqLookAndFeel lf;
    CompactMenuLookAndFeel compact;
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 6);
    EXPECT_EQ (compact.getPopupMenuBorderSize(), 6);

    const juce::String text ("Natural phase");
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize (text, true, 40, w, h);
    EXPECT_EQ (h, 7);
    lf.getIdealPopupMenuItemSize (text, false, 40, w, h);   // the standard height is ignored
    EXPECT_EQ (h, 22);
    EXPECT_EQ (w, (int) std::ceil (makeUiFont (11.5f, 0.02f, false).getStringWidthFloat (text)) + 40);

    compact.getIdealPopupMenuItemSize (text, true, 40, w, h);
    EXPECT_EQ (h, 7);
    compact.getIdealPopupMenuItemSize (text, false, 40, w, h);
    EXPECT_EQ (h, 18);
    EXPECT_EQ (w, (int) std::ceil (makeUiFont (10.5f, 0.02f, false).getStringWidthFloat (text)) + 38);
}

TEST (LookAndFeelScheme, ComboPopupOptionsTakeTheEditorAsParent)
{
    editortest::EditorFixture f (1);
    auto& box = f.editor->header.presetBox;
    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);

    const auto options = f.editor->lookAndFeel.getOptionsForComboBoxPopupMenu (box, *label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getParentComponent(), f.editor.get());
    EXPECT_EQ (options.getMinimumWidth(), box.getWidth());
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), label->getHeight());
    EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);

    // Outside any editor the box's own top-level component is the parent.
    juce::Component holder;
    juce::ComboBox loose;
    juce::Label looseLabel;
    holder.addAndMakeVisible (loose);
    EXPECT_EQ (f.editor->lookAndFeel.getOptionsForComboBoxPopupMenu (loose, looseLabel).getParentComponent(), &holder);
}

TEST (LookAndFeelScheme, ComboTextPlacement)
{
    EqLookAndFeel lf;
    struct Row { int pad; bool textMid; int width; juce::Rectangle<int> expect; };
    const Row rows[] = {
        { 0, false, 120, { 1, 1, 90, 26 } },      // no pad: 30 px kept free for the chevron
        { 4, false, 120, { 5, 1, 89, 26 } },
        { 4, true, 142, { 26, 1, 90, 26 } },      // inner width 90: centred between insets
        { 4, true, 141, { 5, 1, 110, 26 } },      // inner width 89: falls back to the left
        { 4, false, 20, { 5, 1, 0, 26 } },
    };
    for (const auto& r : rows)
    {
        juce::ComboBox box;
        box.setSize (r.width, 28);
        if (r.pad > 0) box.getProperties().set ("glowPad", r.pad);
        if (r.textMid) box.getProperties().set ("textMid", true);
        box.getProperties().set ("compact", true);
        juce::Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), r.expect) << "pad " << r.pad << " width " << r.width;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 10.5f);
    }
}

TEST (LookAndFeelScheme, KnobGapPutsThePillUnderTheKnob)
{
    EqLookAndFeel lf;
    struct Row { int gap; juce::Slider::SliderStyle style; juce::Rectangle<int> slider, textBox; };
    juce::Slider reference (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    reference.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
    reference.setSize (60, 80);
    const auto plain = lf.juce::LookAndFeel_V4::getSliderLayout (reference);

    const Row rows[] = {
        { 6, juce::Slider::RotaryVerticalDrag, { 0, 0, 60, 58 }, { 5, 64, 50, 16 } },
        { 6, juce::Slider::Rotary, { 0, 0, 60, 58 }, { 5, 64, 50, 16 } },
        { 100, juce::Slider::RotaryHorizontalVerticalDrag, { 0, 0, 60, 0 }, { 5, 64, 50, 16 } },
        { 0, juce::Slider::RotaryVerticalDrag, plain.sliderBounds, plain.textBoxBounds },
    };
    for (const auto& r : rows)
    {
        juce::Slider s (r.style, juce::Slider::TextBoxBelow);
        s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
        s.setSize (60, 80);
        s.getProperties().set ("knobGap", r.gap);
        const auto layout = lf.getSliderLayout (s);
        EXPECT_EQ (layout.sliderBounds, r.slider) << "gap " << r.gap;
        EXPECT_EQ (layout.textBoxBounds, r.textBox) << "gap " << r.gap;
    }

    // A linear slider keeps JUCE's layout whatever the gap.
    juce::Slider linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    linear.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
    linear.setSize (60, 80);
    const auto linearPlain = lf.juce::LookAndFeel_V4::getSliderLayout (linear);
    linear.getProperties().set ("knobGap", 6);
    EXPECT_EQ (lf.getSliderLayout (linear).sliderBounds, linearPlain.sliderBounds);

    // The knob's text box becomes a pill in the small number font.
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    knob.getProperties().set ("knobGap", 4);
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (knob));
    EXPECT_TRUE (box->getProperties().contains ("pill"));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 10.5f);
}

// --- Pixel probes ---------------------------------------------------------------------------

TEST (LookAndFeelPixels, LitButtonGreyAndKeptDark)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::TextButton b ("x");
    b.setSize (80, 28);
    b.setToggleState (true, juce::dontSendNotification);
    b.getProperties().set ("hover", 0.0);

    struct Row { const char* what; bool down; bool keepDark; int expect; };
    const Row rows[] = { { "lit", false, false, 220 }, { "lit, pressed", true, false, 196 } };
    for (const auto& r : rows)
    {
        auto image = blackImage (80, 28);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, b, {}, false, r.down);
        EXPECT_EQ (image.getPixelAt (40, 14).getARGB(), juce::Colour ((juce::uint8) r.expect, (juce::uint8) r.expect, (juce::uint8) r.expect).getARGB()) << r.what;
    }

    // keepDark: the toggled body stays a faint accent over the dark ground, outline starting at 0.22.
    b.getProperties().set ("keepDark", true);
    auto image = blackImage (80, 28);
    {
        juce::Graphics g (image);
        lf.drawButtonBackground (g, b, {}, false, false);
    }
    EXPECT_LE (grey (image, 40, 14), 20);
    EXPECT_GE (grey (image, 40, 0), 45);   // top outline line, centred on y 0.5
}

TEST (LookAndFeelPixels, DeleteButtonIgnoresTheRightClickHighlight)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::TextButton b;
    b.setSize (90, 28);
    b.getProperties().set ("hover", 1.0);
    b.getProperties().set ("ctxDelete", true);
    b.getProperties().set ("rcHot", true);

    auto image = blackImage (90, 28);
    {
        juce::Graphics g (image);
        lf.drawButtonBackground (g, b, {}, true, false);
        lf.drawButtonText (g, b, true, false);
    }
    const auto body = image.getPixelAt (45, 14);
    EXPECT_NEAR (body.getRed(), juce::roundToInt (255 * 0.34), 3);    // 0xff6a6a at 0.1 + 0.24 h
    EXPECT_NEAR (body.getGreen(), juce::roundToInt (0x6a * 0.34), 3);
    EXPECT_LT (body.getGreen(), body.getRed() - 40);                  // no white wash over it

    // The same button without ctxDelete gets the white right-click highlight.
    b.getProperties().remove ("ctxDelete");
    auto hot = blackImage (90, 28);
    {
        juce::Graphics g (hot);
        lf.drawButtonText (g, b, true, false);
    }
    EXPECT_NEAR (grey (hot, 45, 14), 0x24, 2);
}

TEST (LookAndFeelPixels, SwitchKnobHalfWayAtHalfPosition)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    struct Row { const char* what; int w, h; juce::Point<int> half, off, on; };
    const Row rows[] = {
        // small: track 20 x 10 at (5.5, 4), knob 6; large: track 26 x 13 at (12.5, 8.5), knob 8;
        // the knob (alpha 0.775) lies over the track (alpha 0.2)
        { "small", 120, 18, { 15, 9 }, { 11, 9 }, { 20, 9 } },
        { "large", 160, 30, { 25, 15 }, { 19, 15 }, { 32, 15 } },
    };
    for (const auto& r : rows)
    {
        for (bool toggled : { false, true })
        {
            juce::TextButton b ("Analyzer");
            b.setSize (r.w, r.h);
            b.getProperties().set ("onoff", true);
            b.getProperties().set ("swPos", 0.5);
            b.setToggleState (toggled, juce::dontSendNotification);
            auto image = blackImage (r.w, r.h);
            {
                juce::Graphics g (image);
                lf.drawButtonText (g, b, false, false);
            }
            EXPECT_NEAR (grey (image, r.half.x, r.half.y), juce::roundToInt (255 * (0.775 + 0.225 * 0.2)), 4) << r.what << " toggled " << toggled;
            EXPECT_LT (grey (image, r.off.x, r.off.y), 90) << r.what;
            EXPECT_LT (grey (image, r.on.x, r.on.y), 90) << r.what;
        }
    }
}

TEST (LookAndFeelPixels, BipolarSliderAtZeroDrawsNoBar)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::Slider s (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    s.setRange (-10.0, 10.0);
    s.setSize (212, 20);
    s.getProperties().set ("bipolar", true);
    const float x0 = 6.0f, L = 200.0f, zeroX = x0 + L * 0.5f;
    const int cy = 10;

    auto draw = [&] (double value) {
        s.setValue (value, juce::dontSendNotification);
        auto image = blackImage (212, 20);
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 0, 0, 212, 20, x0 + L * (float) s.valueToProportionOfLength (value), 0.0f, 0.0f,
                             juce::Slider::LinearHorizontal, s);
        return image;
    };

    const auto atZero = draw (0.0);
    // Either side of zero only the faint track: no value bar of any width.
    EXPECT_NEAR (grey (atZero, (int) zeroX + 30, cy), 0x1a, 2);
    EXPECT_NEAR (grey (atZero, (int) zeroX - 30, cy), 0x1a, 2);

    // Off zero the bar runs from zero to the value, and the zero tick stands above it.
    const auto atFive = draw (5.0);
    EXPECT_GT (grey (atFive, (int) zeroX + 30, cy), 230);
    EXPECT_NEAR (grey (atFive, (int) zeroX - 30, cy), 0x1a, 2);
    EXPECT_NEAR (grey (atFive, juce::roundToInt (zeroX), cy - 4), 0x59, 3);
    EXPECT_LT (grey (atFive, juce::roundToInt (zeroX) + 3, cy - 4), 3);
}

TEST (LookAndFeelPixels, ValueFieldHandleKeepsClearOfTheEnd)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    s.setValue (0.0, juce::dontSendNotification);
    s.setSize (120, 20);
    s.getProperties().set ("valueField", true);

    auto image = blackImage (120, 20);
    {
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 0, 0, 120, 20, 0.0f, 0.0f, 1.0f, s);
    }
    // fh 19, r 9.5: the handle core centres on 0.55 r + 0.5 = 5.7, never on the edge.
    EXPECT_GT (grey (image, 5, 10), 110);
    EXPECT_LT (grey (image, 2, 10), 60);
    // No value fill between the start and the handle's glow.
    EXPECT_LT (grey (image, 1, 10), 40);
}

TEST (LookAndFeelPixels, DisabledKnobHasNoHalo)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::Slider s (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    s.setValue (0.5, juce::dontSendNotification);
    s.setSize (100, 100);
    s.getProperties().set ("hover", 1.0);
    s.getProperties().set ("star", true);
    const auto params = s.getRotaryParameters();

    auto draw = [&] (bool enabled) {
        s.setEnabled (enabled);
        auto image = blackImage (100, 100);
        juce::Graphics g (image);
        lf.drawRotarySlider (g, 20, 20, 60, 60, 0.5f, params.startAngleRadians, params.endAngleRadians, s);
        return image;
    };
    // R 28 about (50, 50): 1.1 R above the centre lies in the halo only.
    const auto enabled = draw (true);
    const auto disabled = draw (false);
    EXPECT_GT (grey (enabled, 50, 19), 4);
    EXPECT_EQ (grey (disabled, 50, 19), 0);
    // The pointer (paletteText, straight up at the middle position) is still drawn.
    EXPECT_GT (grey (disabled, 50, 40), 200);
    EXPECT_GT (grey (enabled, 50, 40), 200);
}

// --- Popup entrance ---------------------------------------------------------------------------

namespace
{
    /** Alpha of a highlighted item's body at its middle, drawn on a clear image. */
    int itemAlphaAt (EqLookAndFeel& lf, int itemY, bool active = true)
    {
        juce::Image image (juce::Image::ARGB, 200, 300, true);
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, itemY, 200, 22 }, false, active, true, false, false, "Item", {}, nullptr, nullptr);
        return image.getPixelAt (180, itemY + 11).getAlpha();
    }
}

TEST (PopupEntrance, ItemsFadeInTopFirst)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    EqLookAndFeel::menuLastPaintTime = 0.0;
    juce::Image card (juce::Image::ARGB, 200, 300, true);
    {
        juce::Graphics g (card);
        lf.drawPopupMenuBackground (g, 200, 300);
    }
    EXPECT_DOUBLE_EQ (EqLookAndFeel::menuOpenTime, clock.ms);

    const int full = 0x17;
    clock.ms += 50.0;
    EXPECT_GT (itemAlphaAt (lf, 0), 5);          // the top item starts at once
    EXPECT_EQ (itemAlphaAt (lf, 250), 0);
    clock.ms += 50.0;                            // 0.1 s: the one at y 250 only now starts
    EXPECT_EQ (itemAlphaAt (lf, 250), 0);
    clock.ms += 50.0;
    EXPECT_GT (itemAlphaAt (lf, 250), 0);
    EXPECT_LT (itemAlphaAt (lf, 250), full - 3);
    clock.ms = EqLookAndFeel::menuOpenTime + 440.0;
    for (int y : { 0, 100, 250, 280 })
        EXPECT_NEAR (itemAlphaAt (lf, y), full, 1) << y;
}

TEST (PopupEntrance, MenusOpenedWithin300msShareOneOpenTime)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    CompactMenuLookAndFeel compact;
    EqLookAndFeel::menuLastPaintTime = 0.0;
    juce::Image card (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (card);

    lf.drawPopupMenuBackground (g, 100, 100);
    const double opened = EqLookAndFeel::menuOpenTime;
    clock.ms += 250.0;
    compact.drawPopupMenuBackground (g, 100, 100);   // a second menu, shortly after
    EXPECT_DOUBLE_EQ (EqLookAndFeel::menuOpenTime, opened);
    clock.ms += 200.0;
    EXPECT_NEAR (itemAlphaAt (compact, 0), 0x17, 1);  // shown without a new entrance

    clock.ms += 301.0;                               // a menu after a quiet spell starts over
    compact.drawPopupMenuBackground (g, 100, 100);
    EXPECT_DOUBLE_EQ (EqLookAndFeel::menuOpenTime, clock.ms);
    EXPECT_EQ (itemAlphaAt (compact, 0), 0);
}

TEST (PopupEntrance, AMenuOpenAtRestReplaysNoEntranceWhenItsHighlightMoves)
{
    // An open menu is not painted once its items are in place; the frame notes that it is
    // still open, so the paint its moving highlight asks for later is no new menu.
    DrawingClock clock;
    EqLookAndFeel lf;
    EqLookAndFeel::menuLastPaintTime = 0.0;
    juce::Image card (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (card);
    lf.drawPopupMenuBackground (g, 100, 100);
    const double opened = EqLookAndFeel::menuOpenTime;
    for (int i = 0; i < 60; ++i)   // a second at rest, frames noting the open menu
    {
        clock.ms += 16.7;
        EqLookAndFeel::noteMenuStillOpen();
    }
    lf.drawPopupMenuBackground (g, 100, 100);
    EXPECT_DOUBLE_EQ (EqLookAndFeel::menuOpenTime, opened);
    EXPECT_NEAR (itemAlphaAt (lf, 0), 0x17, 1);
}

TEST (PopupEntrance, DisabledItemStaysDimWhenHighlighted)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    EqLookAndFeel::menuOpenTime = clock.ms - 1000.0;
    juce::Image image (juce::Image::ARGB, 200, 22, true);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 22 }, false, false, true, false, false, "Linear: Maximum", {}, nullptr, nullptr);
    }
    int maxAlpha = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto p = image.getPixelAt (x, y);
            maxAlpha = juce::jmax (maxAlpha, (int) p.getAlpha());
            if (p.getAlpha() > 0x40)
            {
                EXPECT_NEAR (p.getRed(), 0x8d, 6) << x << ", " << y;
            }
        }
    EXPECT_NEAR (maxAlpha, 0x73, 3);                 // text drawn, at 0x73 at most
    EXPECT_EQ (image.getPixelAt (180, 11).getAlpha(), 0);   // no highlight body
}

// --- Logo ---------------------------------------------------------------------------------------

TEST (MenuLogo, EmbeddedImageIs320SquareWithAlpha)
{
    juce::PNGImageFormat png;
    juce::MemoryInputStream in (TaviLogo::menu_logo_png, (size_t) TaviLogo::menu_logo_pngSize, false);
    const auto image = png.decodeImage (in);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 320);
    EXPECT_EQ (image.getHeight(), 320);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);           // transparent corner
    EXPECT_GT (image.getPixelAt (160, 160 - 128).getAlpha(), 200); // on the ring
}

TEST (MenuLogo, UndecodableDataStillDrawsGlowAndOrbits)
{
    DrawingClock clock;
    auto drawLogo = [&] (EqLookAndFeel& lf) {
        juce::TextButton logo;
        logo.setSize (96, 96);
        logo.getProperties().set ("glyph", "menu");
        auto image = blackImage (96, 96);
        juce::Graphics g (image);
        lf.drawButtonText (g, logo, false, false);
        return image;
    };

    EqLookAndFeel good;
    const auto withLogo = drawLogo (good);
    EXPECT_TRUE (good.menuLogo.isValid());

    EqLookAndFeel broken;
    const char junk[] = "not an image";
    broken.logoBytes = junk;
    broken.logoSize = sizeof (junk);
    const auto without = drawLogo (broken);
    EXPECT_FALSE (broken.menuLogo.isValid());

    // The glow lights the middle, and the orbit head at twelve o'clock (t = 1000 s, head
    // angle 2 pi frac (1000 / 6.5)) shows on the ring of radius 40.
    EXPECT_GT (grey (without, 48, 48), 30);
    const float head = juce::MathConstants<float>::twoPi * (float) (1000.0 / 6.5 - std::floor (1000.0 / 6.5));
    const int hx = juce::roundToInt (48.0f + 40.0f * std::sin (head)), hy = juce::roundToInt (48.0f - 40.0f * std::cos (head));
    EXPECT_GT (grey (without, hx, hy), 40);
    // The picture itself only with the good data.
    EXPECT_GT (editortest::countBright (withLogo, { 16, 16, 64, 64 }, 0.8f), editortest::countBright (without, { 16, 16, 64, 64 }, 0.8f) + 200);
}

TEST (MenuLogo, NoBackgroundUnlessHighlightedOrToggled)
{
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::TextButton logo;
    logo.setSize (96, 96);
    logo.getProperties().set ("glyph", "menu");
    auto draw = [&] (bool highlighted) {
        juce::Image image (juce::Image::ARGB, 96, 96, true);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, logo, {}, highlighted, false);
        return image;
    };
    EXPECT_EQ (draw (false).getPixelAt (48, 48).getAlpha(), 0);
    EXPECT_NEAR (draw (true).getPixelAt (48, 48).getAlpha(), juce::roundToInt (0.06 * 255), 1);
    logo.setToggleState (true, juce::dontSendNotification);
    EXPECT_NEAR (draw (false).getPixelAt (48, 48).getAlpha(), juce::roundToInt (0.1 * 255), 1);
}

TEST (MenuLogo, LayersAreLaidTogetherAgainWhenTheirStrengthsChange)
{
    // The logo's still layers go on as one image laid together at the moment's strengths.
    // A warm look and feel, which laid them for an earlier moment, must draw what a fresh
    // one draws at each new moment, state and size; at the same moment it lays nothing
    // again.
    DrawingClock clock;
    juce::TextButton logo;
    logo.setSize (96, 96);
    logo.getProperties().set ("glyph", "menu");
    auto draw = [&] (EqLookAndFeel& lf)
    {
        auto image = blackImage (logo.getWidth(), logo.getHeight());
        juce::Graphics g (image);
        lf.drawButtonText (g, logo, false, false);
        return image;
    };
    auto sameBytes = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    EqLookAndFeel warm;
    const auto first = draw (warm);
    EXPECT_EQ (warm.logoCompositions, 1);
    EXPECT_TRUE (sameBytes (draw (warm), first));
    EXPECT_EQ (warm.logoCompositions, 1) << "nothing changed: the composite stands";

    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "later in the breath", [&] { clock.ms += 1400.0; } },
        { "toggled on (lifted)", [&] { logo.setToggleState (true, juce::dontSendNotification); } },
        { "back to rest", [&] { logo.setToggleState (false, juce::dontSendNotification); } },
        { "a smaller button", [&] { logo.setSize (66, 66); } },
        { "half a breath on", [&] { clock.ms += 2850.0; } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        const int before = warm.logoCompositions;
        change.apply();
        EqLookAndFeel fresh;
        const auto expected = draw (fresh);
        EXPECT_TRUE (sameBytes (draw (warm), expected));
        EXPECT_EQ (warm.logoCompositions, before + 1);
    }
}

TEST (MenuLogo, LaidStraightInGivesTheRenderersPixels)
{
    // Through a clip of rectangles the logo's composite goes straight into the target's
    // pixels; through a clip the renderer keeps as coverage (an ellipse around the whole
    // picture) it goes through the renderer. Both must leave the same bytes, over a
    // picture, in the window's RGB and in ARGB, at an offset.
    DrawingClock clock;
    EqLookAndFeel lf;
    juce::TextButton logo;
    logo.setSize (96, 96);
    logo.getProperties().set ("glyph", "menu");
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const bool lifted : { false, true })
        {
            SCOPED_TRACE (juce::String (format == juce::Image::RGB ? "RGB" : "ARGB") + (lifted ? ", lifted" : ""));
            logo.setToggleState (lifted, juce::dontSendNotification);
            auto draw = [&] (bool throughTheRenderer)
            {
                juce::Image image (format, 120, 110, true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff502818), 120.0f,
                                                         110.0f, false));
                g.fillAll();
                if (throughTheRenderer)
                {
                    juce::Path around;
                    around.addEllipse (-200.0f, -200.0f, 520.0f, 510.0f);
                    g.reduceClipRegion (around);
                }
                g.setOrigin ({ 11, 6 });
                lf.drawButtonText (g, logo, false, false);
                return image;
            };
            const auto through = draw (true), straight = draw (false);
            int differing = 0;
            for (int y = 0; y < through.getHeight(); ++y)
                for (int x = 0; x < through.getWidth(); ++x)
                    differing += straight.getPixelAt (x, y) != through.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
}

TEST (MenuLogo, AtRestEachOrbitPositionIsDrawnOnceAndLaidAsDrawn)
{
    // At rest the orbits stand on a 250 ms grid and are laid from layers drawn once per
    // position, and the breathing's composites are kept by their bytes. A warm look and
    // feel must lay exactly what a fresh one draws at the same moment, over a picture, in
    // the window's RGB and in ARGB, at an offset; after one turn of each orbit nothing is
    // drawn again. At a step of the grid a resting frame looks as the moving logo does at
    // that moment, to a level (the orbits go on through a layer).
    DrawingClock clock;
    clock.ms = 3.0e6;   // on a step of the grid
    juce::TextButton logo;
    logo.setSize (96, 96);
    logo.getProperties().set ("glyph", "menu");
    auto draw = [&] (EqLookAndFeel& lf, juce::Image::PixelFormat format, bool resting)
    {
        logo.getProperties().set (EqLookAndFeel::logoRestingProperty, resting);
        juce::Image image (format, 120, 110, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xff502818), 120.0f, 110.0f, false));
        g.fillAll();
        g.setOrigin ({ 11, 6 });
        lf.drawButtonText (g, logo, false, false);
        return image;
    };
    auto differing = [] (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                n += std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                             || std::abs (p.getBlue() - q.getBlue()) > tolerance || p.getAlpha() != q.getAlpha()
                         ? 1
                         : 0;
            }
        return n;
    };

    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        SCOPED_TRACE (format == juce::Image::RGB ? "RGB" : "ARGB");
        EqLookAndFeel warm;
        // Moments a warm look and feel meets again: the same step, an outer or an inner
        // orbit's turn on, a breath on.
        const double moments[] = { 0.0, 120.0, 250.0, 6500.0, 9500.0, 5712.0, 16000.0 };
        const double start = clock.ms;
        for (const double at : moments)
        {
            SCOPED_TRACE (at);
            clock.ms = start + at;
            EqLookAndFeel fresh;
            EXPECT_EQ (differing (draw (warm, format, true), draw (fresh, format, true), 0), 0);
        }
        for (const double at : { 0.0, 250.0, 1000.0, 3250.0 })
        {
            SCOPED_TRACE (at);
            clock.ms = start + at;
            EqLookAndFeel fresh;
            EXPECT_EQ (differing (draw (fresh, format, true), draw (fresh, format, false), 1), 0);
        }

        // Every step of one turn of the slower orbit (9.5 s): each position of both orbits
        // drawn once; the next turn draws none again.
        for (int step = 0; step < 38; ++step)
        {
            clock.ms = start + 250.0 * step;
            draw (warm, format, true);
        }
        EXPECT_EQ (warm.logoOrbitRenders, 26 + 38);
        for (int step = 38; step < 76; ++step)
        {
            clock.ms = start + 250.0 * step + 100.0;
            draw (warm, format, true);
        }
        EXPECT_EQ (warm.logoOrbitRenders, 26 + 38);
        clock.ms = start;
    }
}

TEST (MenuLogo, OrbitArcsFillWhatTheRenderersStrokesFill)
{
    // Each short stroke of an orbit's tail is filled from coverage sized to the stroke;
    // the pixels must be those of the renderer's own line drawing, through a clip that
    // cuts the tail, at an offset and under a scale.
    auto rendererArc = [] (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, float head, float radius,
                           float strength, bool clockwise)
    {
        const float dir = clockwise ? 1.0f : -1.0f;
        const auto at = [&] (float angle)
        { return juce::Point<float> (centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle)); };
        for (int k = 0; k < 30; ++k)
        {
            const float f = 1.0f - (float) k / 30.0f;
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.38f * strength * f * f)));
            g.drawLine ({ at (head - (float) (k + 1) * 1.8f * dir / 30.0f), at (head - (float) k * 1.8f * dir / 30.0f) },
                        0.5f + 1.1f * f);
        }
        const auto tip = at (head);
        juce::ColourGradient glow (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.45f * strength)), tip.x, tip.y,
                                   colour.withAlpha (0.0f), tip.x + 7.0f, tip.y, true);
        g.setGradientFill (glow);
        g.fillEllipse (tip.x - 7.0f, tip.y - 7.0f, 14.0f, 14.0f);
    };
    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        juce::AffineTransform transform;
        bool cutClip;
    };
    const Case cases[] = {
        { "ARGB", juce::Image::ARGB, {}, false },
        { "window image (RGB)", juce::Image::RGB, {}, false },
        { "RGB, clip cutting the tail", juce::Image::RGB, {}, true },
        { "RGB, at an offset", juce::Image::RGB, juce::AffineTransform::translation (13.0f, 7.0f), false },
        { "ARGB, scaled", juce::Image::ARGB, juce::AffineTransform::scale (1.37f), true },
    };
    for (const auto& c : cases)
        for (const float head : { 0.3f, 2.2f, 4.9f })
        {
            SCOPED_TRACE (juce::String (c.what) + ", head " + juce::String (head));
            auto draw = [&] (bool renderers)
            {
                juce::Image image (c.format, 150, 150, true, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff102030), 0.0f, 0.0f, juce::Colour (0xff405020), 150.0f,
                                                         150.0f, false));
                g.fillAll();
                if (c.cutClip)
                {
                    juce::RectangleList<int> clip ({ 0, 0, 150, 47 });
                    clip.add ({ 0, 61, 70, 89 });
                    g.reduceClipRegion (clip);
                }
                g.addTransform (c.transform);
                for (const bool clockwise : { true, false })
                {
                    if (renderers)
                        rendererArc (g, { 48.0f, 48.0f }, juce::Colour (0xff9fd8ff), head, clockwise ? 40.0f : 37.0f,
                                     clockwise ? 1.0f : 0.45f, clockwise);
                    else
                        drawOrbitArc (g, { 48.0f, 48.0f }, juce::Colour (0xff9fd8ff), head, clockwise ? 40.0f : 37.0f,
                                      clockwise ? 1.0f : 0.45f, clockwise);
                }
                return image;
            };
            const auto expected = draw (true), drawn = draw (false);
            int differing = 0;
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 150; ++x)
                    differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
}

TEST (LookAndFeelLabels, ComboTextGoesThroughTheTextCacheOtherLabelsDoNot)
{
    EqLookAndFeel lf;
    textcache::clear();
    juce::Label loose ("loose", "Stereo");
    loose.setSize (80, 20);
    juce::Image image (juce::Image::ARGB, 80, 20, true);
    {
        juce::Graphics g (image);
        lf.drawLabel (g, loose);
    }
    EXPECT_EQ (textcache::size(), 0u);
    EXPECT_GT (editortest::countBright (image, image.getBounds(), 0.3f), 5);   // JUCE's own label drawing

    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.setSize (120, 28);
    box.addItem ("Stereo", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    juce::Label* inner = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            inner = l;
    ASSERT_NE (inner, nullptr);
    {
        juce::Graphics g (image);
        lf.drawLabel (g, *inner);
    }
    EXPECT_EQ (textcache::size(), 1u);
    box.setLookAndFeel (nullptr);
    textcache::clear();

    // A pill behind a label's text, but not while it is being edited.
    juce::Label pill ("pill", "4.20 kHz");
    pill.setSize (100, 18);
    pill.getProperties().set ("pill", true);
    pill.setJustificationType (juce::Justification::centred);
    const float pw = pill.getFont().getStringWidthFloat (pill.getText()) + 18.0f;
    const int inPill = juce::roundToInt (50.0f - pw / 2.0f + 3.0f), outside = juce::roundToInt (50.0f - pw / 2.0f - 3.0f);
    juce::Image pillImage (juce::Image::ARGB, 100, 18, true);
    {
        juce::Graphics g (pillImage);
        lf.drawLabel (g, pill);
    }
    EXPECT_NEAR (pillImage.getPixelAt (inPill, 9).getAlpha(), 0x14, 2);   // inside the pill, left of the text
    EXPECT_EQ (pillImage.getPixelAt (outside, 9).getAlpha(), 0);
}

// --- Popups where windows cannot be see-through ------------------------------------------

// A rounded menu must leave no unpainted corner: inside the editor the editor paints beneath
// it; as a window of its own on a desktop without a compositor it fills its whole square.
TEST (LookAndFeelPopups, NoUnpaintedCornerWithOrWithoutTransparentWindows)
{
    EqLookAndFeel lf;

    juce::Component parent, child, alone;
    parent.addAndMakeVisible (child);
    for (auto* c : { &child, &alone })
        c->setOpaque (true);   // as JUCE marks a menu's window where transparency is missing
    lf.preparePopupMenuWindow (child);
    lf.preparePopupMenuWindow (alone);
    EXPECT_FALSE (child.isOpaque());   // the editor paints the corners' pixels
    EXPECT_TRUE (alone.isOpaque());    // a window of its own paints them itself

    for (const bool inside : { true, false })
    {
        juce::Image image (juce::Image::ARGB, 120, 80, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);   // what an unpainted window shows
            auto options = juce::PopupMenu::Options();
            if (inside)
                options = options.withParentComponent (&parent);
            lf.drawPopupMenuBackgroundWithOptions (g, 120, 80, options);
        }
        const auto corner = image.getPixelAt (1, 1);
        const bool square = ! inside && ! juce::Desktop::canUseSemiTransparentWindows();
        if (square)
            EXPECT_EQ (corner.getARGB(), popupSquareColour) << "inside " << inside;
        else
            EXPECT_EQ (corner.getARGB(), 0xffffffffu) << "inside " << inside;   // left to what is behind
        EXPECT_EQ (popupNeedsSquareBackground (inside), square);
    }
}

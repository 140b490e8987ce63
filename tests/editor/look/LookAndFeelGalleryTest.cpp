// Every drawing style of the look and feel side by side, and a popup menu as it shows
// once its entrance has finished: written as screenshots and probed at a few points.

#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Widgets.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // Draws controls in many styles into one image and two popup menus into another, saves them as
    // screenshots and probes a few pixels. The gallery owns its controls and makes each through
    // one template that sets named properties, so states such as hovering are shown without a
    // mouse. Both tests replace the shared drawing clock before they draw, which keeps
    // time-dependent drawing repeatable, and put an empty one back at the end so that it does not
    // reach later tests.
    struct Gallery : public juce::Component
    {
        Gallery()
        {
            setLookAndFeel (&lf);
            setSize (760, 420);
        }
        ~Gallery() override
        {
            for (auto& c : owned)
                c->setLookAndFeel (nullptr);
            // The base class destructor runs after lf is destroyed, so the gallery has to let go
            // of lf here, in the body.
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff0b0b0cu));
            g.setColour (juce::Colour (paletteTextDim));
            g.setFont (12.0f);
        }

        // Makes a T from the trailing arguments and hands ownership to the gallery. The properties
        // are set before the bounds, so a layout triggered by setBounds already finds them.
        template <typename T, typename... Args>
        T& add (juce::Rectangle<int> bounds, std::initializer_list<std::pair<const char*, juce::var>> props, Args&&... args)
        {
            auto c = std::make_unique<T> (std::forward<Args> (args)...);
            for (const auto& p : props)
                c->getProperties().set (p.first, p.second);
            c->setBounds (bounds);
            addAndMakeVisible (*c);
            // Taken before the move, which leaves c empty. The reference stays good when the
            // vector grows, since only the pointers move and not the controls.
            auto& ref = *c;
            owned.push_back (std::move (c));
            return ref;
        }

        juce::TextButton& button (int x, int y, const char* text, std::initializer_list<std::pair<const char*, juce::var>> props,
                                  bool toggled = false, int w = 110, int h = 28)
        {
            auto& b = add<juce::TextButton> ({ x, y, w, h }, props, text);
            b.setToggleState (toggled, juce::dontSendNotification);
            return b;
        }

        // Declared before the controls, so it is destroyed after them.
        EqLookAndFeel lf;
        std::vector<std::unique_ptr<juce::Component>> owned;
    };
}

TEST (LookAndFeelGallery, EveryStyleAndState)
{
    // A standing clock gives both renders below, at 1x and 2x, the same moment of any moving
    // effect.
    setDrawingClock ([] { return 1000.0; });
    Gallery gallery;

    // Row 1: text buttons.
    int x = 10;
    // Each step of 120 leaves a gap of 10 after a button 110 wide. The third button, Lit,
    // therefore starts at 250, which the pixel probe at the end relies on.
    gallery.button (x, 10, "Plain", {});
    gallery.button (x += 120, 10, "Hovered", { { "hover", 1.0 } });
    gallery.button (x += 120, 10, "Lit", { { "hover", 0.0 } }, true);
    gallery.button (x += 120, 10, "Ghost", { { "ghost", true }, { "glowPad", 4 } });
    // Kept-dark buttons bring their own light text for the on state, as the header's do.
    gallery.button (x += 120, 10, "Kept dark", { { "ghost", true }, { "keepDark", true }, { "glowPad", 4 } }, true)
        .setColour (juce::TextButton::textColourOnId, juce::Colour (paletteText));
    gallery.button (x += 120, 10, "Disabled", {}).setEnabled (false);

    // Row 2: chevron, flat, delete, destructive, right-click target, cross glyph.
    x = 10;
    gallery.button (x, 50, "Bypass & gain", { { "ghost", true }, { "keepDark", true }, { "glowPad", 4 }, { "chevron", 0.0 } }, false, 140);
    gallery.button (x += 150, 50, "Open", { { "ghost", true }, { "keepDark", true }, { "glowPad", 4 }, { "chevron", 1.0 } }, true, 110)
        .setColour (juce::TextButton::textColourOnId, juce::Colour (paletteText));
    gallery.button (x += 120, 50, "Flat text", { { "flat", true } });
    gallery.button (x += 120, 50, "Delete band", { { "ctxDelete", true }, { "hover", 0.5 }, { "rcHot", true } });
    gallery.button (x += 120, 50, "Remove all", { { "signout", true }, { "hover", 1.0 } });
    gallery.button (x += 120, 50, "Target", { { "rcHot", true } });
    gallery.button (x += 120, 56, "", { { "glyph", "close" }, { "hover", 1.0 } }, false, 22, 22);

    // Row 3: switches, small and large, off, half-way and on, with a value.
    x = 10;
    gallery.button (x, 96, "Off", { { "onoff", true } }, false, 120, 18);
    // swPos holds the switch between its two ends, a state the toggle alone, on or off, cannot
    // express.
    gallery.button (x += 130, 96, "Half", { { "onoff", true }, { "swPos", 0.5 } }, false, 120, 18);
    gallery.button (x += 130, 96, "On", { { "onoff", true } }, true, 120, 18);
    gallery.button (x += 130, 92, "Analyzer", { { "onoff", true }, { "valueText", "42" } }, true, 170, 28);
    gallery.button (x += 180, 92, "Source", { { "onoff", true }, { "valueText", "POST" } }, false, 170, 28);

    // Row 4: knobs (plain, bipolar, hovered with star, motion blur, disabled, with text pill).
    auto knob = [&] (int kx, double value, std::initializer_list<std::pair<const char*, juce::var>> props, bool enabled = true) -> juce::Slider& {
        auto& s = gallery.add<juce::Slider> ({ kx, 130, 70, 70 }, props, juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // The range puts zero in the middle, which gives the bipolar knob a centre to start from.
        // A value of 0.3 lies at 65 % of the travel: 1.3 of 2.
        s.setRange (-1.0, 1.0);
        s.setValue (value, juce::dontSendNotification);
        s.setEnabled (enabled);
        return s;
    };
    knob (10, 0.3, {});
    knob (90, -0.4, { { "bipolar", true } });
    knob (170, 0.6, { { "hover", 1.0 }, { "star", true } });
    knob (250, 0.2, { { "blurPos", 0.8 } });
    knob (330, 0.5, { { "hover", 1.0 } }, false);
    auto& pill = gallery.add<juce::Slider> ({ 410, 125, 80, 90 }, { { "knobGap", 4 } }, juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // The box is read-only, 56 wide and 16 high, and takes its height from the slider's 90.
    pill.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 56, 16);
    pill.setRange (0.0, 10.0, 0.1);
    pill.setValue (6.4, juce::dontSendNotification);

    // Row 5: value fields and horizontal sliders.
    auto field = [&] (int fx, int fy, double value, std::initializer_list<std::pair<const char*, juce::var>> props) {
        auto& s = gallery.add<juce::Slider> ({ fx, fy, 150, 20 }, props, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // With a range of 0 to 100 a value is also its share of the field: 62 lies at 62 %, and 50
        // in the bipolar field is exactly its middle.
        s.setRange (0.0, 100.0, 0.1);
        s.setValue (value, juce::dontSendNotification);
    };
    field (10, 230, 0.0, { { "valueField", true }, { "fieldLabel", "MIX" } });
    field (170, 230, 62.0, { { "valueField", true }, { "fieldLabel", "DRIVE" }, { "hover", 1.0 } });
    field (330, 230, 70.0, { { "valueField", true }, { "flat", true }, { "fieldLabel", "FLAT" } });
    field (490, 230, 50.0, { { "valueField", true }, { "bipolar", true }, { "fieldLabel", "PAN" }, { "valueOverride", "CENTRE" } });

    auto linear = [&] (int lx, int ly, double lo, double value, std::initializer_list<std::pair<const char*, juce::var>> props) {
        auto& s = gallery.add<juce::Slider> ({ lx, ly, 220, 24 }, props, juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        // The lower end varies so that the bipolar slider, from -10 to 10, has zero at its centre.
        // Its value of 4 then lies at 70 % of the track.
        s.setRange (lo, 10.0);
        s.setValue (value, juce::dontSendNotification);
    };
    linear (10, 265, 0.0, 6.0, {});
    linear (250, 265, -10.0, 4.0, { { "bipolar", true } });
    linear (490, 265, 0.0, 3.0, { { "rainbow", true } });

    // Row 6: combo boxes, a label pill, the logo and a card.
    auto combo = [&] (int cx, int w, const char* text, std::initializer_list<std::pair<const char*, juce::var>> props) -> SoftCombo& {
        auto& c = gallery.add<SoftCombo> ({ cx, 305, w, 28 }, props);
        // The item has to exist before its id can be selected, and ids start at 1 because JUCE
        // keeps 0 for no selection.
        c.addItem (text, 1);
        c.setSelectedId (1, juce::dontSendNotification);
        return c;
    };
    combo (10, 120, "Plain box", {});
    combo (140, 120, "Ghost", { { "ghost", true }, { "glowPad", 4 }, { "compact", true } });
    combo (270, 160, "Text in the middle", { { "ghost", true }, { "glowPad", 4 }, { "compact", true }, { "textMid", true } })
        .setJustificationType (juce::Justification::centred);
    combo (440, 120, "Disabled", { { "hover", 1.0 } }).setEnabled (false);
    auto& label = gallery.add<juce::Label> ({ 10, 350, 120, 18 }, { { "pill", true } });
    label.setText ("4.20 kHz", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    // Its centre, 570 + 48 by 300 + 48, is probed below, so a move here must be followed there.
    auto& logo = gallery.button (570, 300, "", { { "glyph", "menu" } }, false, 96, 96);
    juce::ignoreUnused (logo);

    struct Card : public juce::Component
    {
        // The half pixel inset lets a one pixel outline centred on the edge fall on whole pixels
        // instead of blurring across two.
        void paint (juce::Graphics& g) override { drawCardBackground (g, getLocalBounds().toFloat().reduced (0.5f), 8.0f); }
    };
    gallery.add<Card> ({ 400, 345, 148, 70 }, {});

    // The probes use this render, where layout coordinates are also pixel coordinates. The 2x one
    // is only saved.
    const auto image = editortest::renderEntire (gallery);
    editortest::saveScreenshot (image, "lookandfeel-gallery.png");
    editortest::saveScreenshot (editortest::renderEntire (gallery, 2.0f), "lookandfeel-gallery@2x.png");

    // A few of the styles, probed: the lit button body, the knob pointer, the logo glow.
    EXPECT_EQ (image.getPixelAt (250 + 10, 10 + 5).getRed(), 220);
    EXPECT_GT (image.getPixelAt (570 + 48, 300 + 48).getBrightness(), 0.3f);
    // Bright pixels are counted over the whole first knob, because the pointer is thin and its
    // place depends on the value.
    EXPECT_GT (editortest::countBright (image, { 10, 130, 70, 70 }, 0.8f), 30);

    setDrawingClock ({});
}

TEST (LookAndFeelGallery, PopupMenuAfterItsEntrance)
{
    double ms = 50000.0;
    // The clock reads ms by reference and gives seconds, so raising ms later moves the time on for
    // the drawing code.
    setDrawingClock ([&ms] { return ms * 0.001; });
    EqLookAndFeel lf;
    CompactMenuLookAndFeel compact;
    // This value is static and outlives a menu, so it is cleared to keep a time left by an earlier
    // test out of this one.
    EqLookAndFeel::menuLastPaintTime = 0.0;

    struct Item { const char* text; bool separator, active, highlighted, ticked, sub; };
    // One row for each state: ticked, highlighted, separator, plain, inactive, and with a submenu.
    const Item items[] = {
        { "Zero latency", false, true, false, true, false },
        { "Natural phase", false, true, true, false, false },
        { "", true, true, false, false, false },
        { "Linear: Low", false, true, false, false, false },
        { "Linear: Maximum", false, false, false, false, false },
        { "More", false, true, false, false, true },
    };

    // Two columns of 190, each a menu 180 wide and a gap of 10.
    juce::Image image (juce::Image::ARGB, 380, 170, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff0b0b0cu));
        int column = 0;
        // The cast gives both entries one pointer type, which the braced list needs.
        for (EqLookAndFeel* menu : { &lf, (EqLookAndFeel*) &compact })
        {
            // Restores the origin after each column, so that the next offset counts from the
            // image's left edge again.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (column * 190, 0);
            int w = 0, h = 0, total = 0;
            for (const auto& item : items)
            {
                // The heights are summed in a pass of their own, because the background needs the
                // full height and must be painted before the items. The width returned is not
                // used: rows fill the 180 less both borders.
                menu->getIdealPopupMenuItemSize (item.text, item.separator, 22, w, h);
                total += h;
            }
            const int border = menu->getPopupMenuBorderSize();
            menu->drawPopupMenuBackground (g, 180, total + 2 * border);
            // The background is painted first, at 50.0 s for the first menu, and its items at 50.5
            // s. The second menu goes from 50.5 s to 51.0 s.
            ms += 500.0;   // the items once the entrance has run
            int y = border;
            for (const auto& item : items)
            {
                menu->getIdealPopupMenuItemSize (item.text, item.separator, 22, w, h);
                menu->drawPopupMenuItem (g, { border, y, 180 - 2 * border, h }, item.separator, item.active, item.highlighted,
                                         item.ticked, item.sub, item.text, {}, nullptr, nullptr);
                y += h;
            }
            ++column;
        }
    }
    editortest::saveScreenshot (image, "popup-menu.png");

    // The highlighted item's soft body sits between the card and the white text.
    const auto highlight = image.getPixelAt (160, 6 + 22 + 11);
    // This counts the separator as a full row. If it is lower, y = 83 still falls on a row that is
    // not highlighted, so the card shows there.
    const auto card = image.getPixelAt (160, 6 + 3 * 22 + 11);
    EXPECT_GT (highlight.getBrightness(), card.getBrightness() + 0.04f);
    // The clock refers to the local ms, so it must be taken out before the test returns.
    setDrawingClock ({});
}

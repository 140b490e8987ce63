/*
 * Lays out, hit-tests and paints the small controls of the settings card. The chip row stores no
 * rectangles: painting, hit testing and height each compute them afresh from the chip texts and a
 * width, so chip index and rectangle index always match. A click is passed on as an index through
 * onToggle and leaves the chip's own flag alone, so the owner has to refill the chips to show a
 * change. The three buttons hold no state here; they paint what juce::Button tells them about
 * hover, press and toggle.
 */
#include "standalone/CardWidgets.h"

#include "editor/look/UiFont.h"
#include "standalone/StandaloneLooks.h"

namespace taviapp
{
    namespace
    {
        // Has to equal the width the card gives its chip rows, or preferredHeight counts other
        // line breaks than paint draws.
        constexpr int rowWidth = 328;   // the card's row width
        juce::Font chipFont() { return makeUiFont (11.0f, 0.04f, false); }
    }

    //==============================================================================
    ChipRow::ChipRow() = default;
    ChipRow::~ChipRow() = default;

    std::vector<juce::Rectangle<int>> ChipRow::layoutChips (int width) const
    {
        // Holds one rectangle for each chip, in chip order; chipAt and paint index both lists with
        // the same number.
        std::vector<juce::Rectangle<int>> rects;
        rects.reserve (chips.size());
        const auto font = chipFont();
        int x = 0, y = 0;
        for (const auto& chip : chips)
        {
            // The text width is rounded up and padded by 20, so a text of 41.3 gives a chip 62
            // wide. A chip wider than the row is cut to the row's width.
            const int w = juce::jmin (juce::roundToInt (std::ceil (font.getStringWidthFloat (chip.text))) + 20, width);
            // The x > 0 test keeps a chip that fills the row from leaving an empty line above it.
            // With width 328, a chip 62 wide at x = 280 would end at 342 and so wraps.
            if (x > 0 && x + w > width)
            {
                x = 0;
                y += 26;
            }
            rects.emplace_back (x, y, w, 21);
            x += w + 5;
        }
        return rects;
    }

    int ChipRow::preferredHeight() const
    {
        if (chips.empty())
            return emptyText.isNotEmpty() ? 18 : 0;
        // Lines only run downwards, so the last chip's bottom is the row's height: 21 for one
        // line, 47 for two. back() needs the empty case handled above.
        return layoutChips (rowWidth).back().getBottom();
    }

    int ChipRow::chipAt (juce::Point<int> p) const
    {
        // Uses the real width, as paint does. A point in the gap between two chips hits none and
        // gives -1.
        const auto rects = layoutChips (getWidth());
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].contains (p))
                return (int) i;
        return -1;
    }

    void ChipRow::setHover (int index)
    {
        // Mouse moves within one chip end here, without a repaint for each.
        if (index == hoverIndex)
            return;
        hoverIndex = index;
        setMouseCursor (index < 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor);
        repaint();
    }

    void ChipRow::mouseMove (const juce::MouseEvent& e) { setHover (chipAt (e.getPosition())); }
    void ChipRow::mouseExit (const juce::MouseEvent&) { setHover (-1); }

    void ChipRow::mouseUp (const juce::MouseEvent& e)
    {
        const int index = chipAt (e.getPosition());
        // A release that ends a drag toggles nothing, and an unset onToggle is skipped because
        // calling an empty std::function throws.
        if (index >= 0 && ! e.mouseWasDraggedSinceMouseDown() && onToggle)
            onToggle (index);
    }

    void ChipRow::paint (juce::Graphics& g)
    {
        g.setFont (chipFont());
        if (chips.empty())
        {
            g.setColour (juce::Colour (0xFF7C7F86));
            g.drawText (emptyText, getLocalBounds(), juce::Justification::centredLeft, true);
            return;
        }

        const auto rects = layoutChips (getWidth());
        for (size_t i = 0; i < chips.size(); ++i)
        {
            const auto r = rects[i];
            // The half-pixel inset puts the one-pixel outline on whole pixels; the limits keep a
            // tiny chip from getting a negative size.
            const juce::Rectangle<float> shape ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f,
                                                juce::jmax ((float) r.getWidth() - 1.0f, 0.0f),
                                                juce::jmax ((float) r.getHeight() - 1.0f, 0.0f));
            const auto radius = shape.getHeight() / 2.0f;
            const bool on = chips[i].on, hovered = (int) i == hoverIndex;

            juce::Colour outline (0xFF33363B), text (0xFF8A8D93);
            if (on)
            {
                g.setColour (juce::Colour (0xFFE8E8E8));
                g.fillRoundedRectangle (shape, radius);
                outline = juce::Colour (0xFFE8E8E8);
                text = juce::Colour (colours::ink);
            }
            else if (hovered)
            {
                outline = juce::Colour (0xFF7C7F86);
                text = juce::Colour (colours::light);
            }

            g.setColour (outline);
            g.drawRoundedRectangle (shape, radius, 1.0f);
            g.setColour (text);
            // Trimming 8 on each side leaves 4 of the 20 padding as slack; a text too long for a
            // capped chip is squeezed to 80 % before it is shortened.
            g.drawFittedText (chips[i].text, r.withTrimmedLeft (8).withTrimmedRight (8), juce::Justification::centred, 1, 0.8f);
        }
    }

    //==============================================================================
    PillButton::PillButton (const juce::String& label) : juce::Button (label) { setButtonText (label); }
    PillButton::~PillButton() = default;

    void PillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto shape = insetShape ((float) getWidth(), (float) getHeight());
        const auto radius = shape.getHeight() / 2.0f;
        // Pressed wins over hover for the fill and the text, while the outline follows hover
        // alone.
        g.setColour (juce::Colour (down ? 0xFFE8E8E8 : 0xFF17191C));
        g.fillRoundedRectangle (shape, radius);
        g.setColour (juce::Colour (highlighted ? 0xFF7C7F86 : 0xFF33363B));
        g.drawRoundedRectangle (shape, radius, 1.0f);
        g.setColour (juce::Colour (down ? 0xFF0D0E10 : highlighted ? 0xFFE6E6E6 : 0xFF8A8D93));
        g.setFont (makeUiFont (10.5f, 0.12f, false));
        g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
    }

    //==============================================================================
    CloseButton::CloseButton (const juce::String& name) : juce::Button (name) {}
    CloseButton::~CloseButton() = default;

    void CloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
    {
        const auto shape = insetShape ((float) getWidth(), (float) getHeight());
        g.setColour (juce::Colour (down ? 0xFFE8E8E8 : highlighted ? 0xFF17191C : 0xFF0D0E10));
        g.fillEllipse (shape);
        g.setColour (juce::Colour (highlighted ? 0xFF7C7F86 : 0xFF33363B));
        g.drawEllipse (shape, 1.0f);

        const auto c = shape.getCentre();
        g.setColour (juce::Colour (down ? 0xFF0D0E10 : 0xFFE6E6E6));
        // Two strokes reaching 3.5 from the centre each way make a cross 7 wide, whatever the
        // button's size.
        g.drawLine (c.x - 3.5f, c.y - 3.5f, c.x + 3.5f, c.y + 3.5f, 1.3f);
        g.drawLine (c.x - 3.5f, c.y + 3.5f, c.x + 3.5f, c.y - 3.5f, 1.3f);
    }

    //==============================================================================
    SwitchButton::SwitchButton (const juce::String& name) : juce::Button (name) {}
    SwitchButton::~SwitchButton() = default;

    void SwitchButton::paintButton (juce::Graphics& g, bool highlighted, bool)
    {
        const bool on = getToggleState();
        // The track keeps its size in any bounds, so a larger button only widens the area that
        // takes clicks.
        const auto track = getLocalBounds().toFloat().withSizeKeepingCentre (28.0f, 15.0f);
        g.setColour (juce::Colour (on ? 0xFFE8E8E8 : highlighted ? 0xFF33363B : 0xFF2C2F34));
        g.fillRoundedRectangle (track, 7.5f);

        // The knob is 11 wide with a margin of 2. In a button 34 wide the track runs from 3 to 31,
        // so the knob sits at 5 when off and at 18 when on.
        const float knobX = on ? track.getRight() - 2.0f - 11.0f : track.getX() + 2.0f;
        g.setColour (juce::Colour (on ? 0xFF0D0E10 : 0xFF8A8D93));
        g.fillEllipse (knobX, track.getY() + 2.0f, 11.0f, 11.0f);
    }
}

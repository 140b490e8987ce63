// Typing a band value into the readout card: the field opens over the clicked cell with
// the present value, follows the card while it is open, and on commit reads exactly one
// number with its unit and sets the band parameter as one gesture.

#include "editor/eq_display/BandValueEntry.h"

#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/look/SharedDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
    const char* suffixOfKind (int kind) noexcept
    {
        return readoutParamSuffix (kind);
    }

    /** One decimal number: an optional sign, digits with at most one point, at least one
        digit, and nothing else. */
    bool isSingleNumber (const juce::String& text) noexcept
    {
        int i = 0, digits = 0, points = 0;
        const int n = text.length();
        if (n > 0 && (text[0] == '+' || text[0] == '-'))
            ++i;
        for (; i < n; ++i)
        {
            const auto c = text[i];
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && points == 0)
                ++points;
            else
                return false;
        }
        // Accepts ".5" and "5.", but not an empty text, a lone sign or a lone point.
        return digits > 0;
    }
}

// Strips the unit that fits the kind, then demands a plain number, so a unit of another kind makes
// the entry fail. The value may be used only when the result is true. As a frequency, "1,5 kHz"
// becomes "1.5khz", then 1.5 times 1000, which is 1500.
bool parseValueEntry (int kind, const juce::String& typed, float& value)
{
    auto text = typed.trim().toLowerCase().replaceCharacter (',', '.').removeCharacters (" ");
    double factor = 1.0;
    if (kind == ReadoutKind::frequency)
    {
        // The longest ending is tested first: "2khz" also ends in "hz", and removing only that
        // would leave "2k", which is not a number.
        if (text.endsWith ("khz")) { text = text.dropLastCharacters (3); factor = 1000.0; }
        else if (text.endsWith ("hz")) text = text.dropLastCharacters (2);
        else if (text.endsWith ("k")) { text = text.dropLastCharacters (1); factor = 1000.0; }
    }
    else if (kind == ReadoutKind::gain)
    {
        if (text.endsWith ("db"))
            text = text.dropLastCharacters (2);
    }
    else if (text.startsWith ("q"))
        text = text.substring (1);

    // Text such as "--5", "5-" or "1.2.3" would otherwise read as a part of itself or 0.
    if (! isSingleNumber (text))
        return false;
    value = (float) (text.getDoubleValue() * factor);
    return std::isfinite (value);
}

BandValueEntry::BandValueEntry (DisplayModel& modelIn, InteractionAnimation& animationIn, NodeAnimation& nodeAnimationIn,
                                DisplayShared& sharedIn, juce::Component& componentIn)
    : model (modelIn),
      animation (animationIn),
      nodeAnimation (nodeAnimationIn),
      shared (sharedIn),
      component (componentIn)
{
    valueEntry.setMultiLine (false);
    valueEntry.setJustification (juce::Justification::centred);
    valueEntry.setFont (juce::Font (12.0f));
    valueEntry.setIndents (4, 0);
    valueEntry.setBorder (juce::BorderSize<int> (1));
    // This filters single characters only; their order and meaning are checked by parseValueEntry
    // on commit.
    valueEntry.setInputRestrictions (12, "0123456789.,+-khzdbqKHZDBQ ");
    valueEntry.onReturnKey = [this] { commitValueEntry (true); };
    // Clicking elsewhere accepts the text just as Return does; only Escape discards it.
    valueEntry.onFocusLost = [this] { commitValueEntry (true); };
    valueEntry.onEscapeKey = [this] { commitValueEntry (false); };
}

juce::String BandValueEntry::valueEntryText (int kind, float v)
{
    if (v == 0.0f)
        v = 0.0f;                       // no "-0"
    auto text = juce::String (v, kind == ReadoutKind::q ? 3 : 2);
    // Zeros are removed only behind a point; otherwise a whole number such as 100 would shrink to
    // 1.
    if (text.containsChar ('.'))
    {
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }
    // A small negative value rounds to a signed zero: -0.001 prints as "-0.00" and is cut down to
    // "-0".
    if (text == "-0")
        text = "0";
    if (kind == ReadoutKind::gain && v > 0.0f)
        text = "+" + text;
    return text;
}

void BandValueEntry::openValueEntry (int band, int kind)
{
    // The range test relies on the kinds from frequency to q being numbered in one run.
    if (band < 0 || band >= DisplayModel::numBands || kind < ReadoutKind::frequency || kind > ReadoutKind::q
        || ! model.isUsed (band))
        return;
    const float v = model.bandValue (band, suffixOfKind (kind));
    valueEntryBand = band;
    valueEntryKind = kind;
    valueEntryCommitting = false;
    animation.readoutBand = band;

    const juce::Colour c (bandShadeDim (band));
    valueEntry.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0b0cu));
    valueEntry.setColour (juce::TextEditor::textColourId, juce::Colour (paletteAccent));
    valueEntry.setColour (juce::TextEditor::highlightColourId, c.withAlpha ((juce::uint8) 0x73));
    valueEntry.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (paletteAccent));
    valueEntry.setColour (juce::TextEditor::outlineColourId, c.withAlpha ((juce::uint8) 0xcc));
    valueEntry.setColour (juce::TextEditor::focusedOutlineColourId, c);
    valueEntry.setColour (juce::CaretComponent::caretColourId, juce::Colour (paletteAccent));

    valueEntry.setText (valueEntryText (kind, v), juce::dontSendNotification);
    // Placing comes after the band and kind are stored, which it reads, and before the field is
    // shown, so it does not appear at its former spot.
    placeValueEntry();
    valueEntry.setVisible (true);
    // JUCE expects a component to be on screen when it takes the keyboard focus.
    if (component.isShowing())
        valueEntry.grabKeyboardFocus();
    // With everything selected, the first key typed replaces the old value.
    valueEntry.selectAll();
    shared.needsRepaint = true;
    component.repaint();
}

// Looks up the cell of the open kind in a freshly built readout, so it can be called again
// whenever the card moves. If the readout has no such cell, the field keeps its bounds.
void BandValueEntry::placeValueEntry()
{
    if (valueEntryBand < 0)
        return;
    juce::Rectangle<float> card;
    std::array<ReadoutCell, 4> cells;
    const int count = model.buildBandReadout (valueEntryBand, card, cells);
    for (int n = 0; n < count; ++n)
    {
        const auto& cell = cells[(size_t) n];
        if (cell.kind != valueEntryKind)
            continue;
        // The field is centred on its cell and at least 72 wide: a cell at x 100 and 40 wide gives
        // a field from 84 to 156.
        const float w = std::max (72.0f, std::max (cell.width + 16.0f, 0.0f));
        valueEntry.setBounds (juce::roundToInt (cell.x + cell.width * 0.5f - w / 2.0f), juce::roundToInt (card.getY() + 1.0f),
                              juce::roundToInt (w), juce::roundToInt (card.getHeight() - 2.0f));
        return;
    }
}

// Closes the field in every case and writes the parameter only when commit is true, the band is
// still in use and the text is a valid number.
void BandValueEntry::commitValueEntry (bool commit)
{
    // Hiding the field or moving the focus can trigger onFocusLost, which calls this method again;
    // the flag and the cleared band make that inner call return at once.
    if (valueEntryBand < 0 || valueEntryCommitting)
        return;
    valueEntryCommitting = true;
    const auto text = valueEntry.getText();
    // Copied before the members are reset, since the rest of the method still needs them.
    const int band = valueEntryBand, kind = valueEntryKind;
    valueEntryBand = valueEntryKind = -1;
    valueEntry.setVisible (false);

    float value = 0.0f;
    if (commit && model.isUsed (band) && parseValueEntry (kind, text, value))
        if (auto* param = model.findBandParameter (band, suffixOfKind (kind)))
        {
            const auto& range = param->getNormalisableRange();
            // Out-of-range input is pulled to the nearest end, not refused: where the range ends
            // at 30, typing 50 sets 30.
            value = value < range.start ? range.start : std::min (value, range.end);
            param->beginChangeGesture();
            model.setBandParameter (band, suffixOfKind (kind), value);
            param->endChangeGesture();
            if (kind == ReadoutKind::q)
                nodeAnimation.qFlash = 1.0f;
        }

    // Hands the keyboard back to the display. The flag is cleared only afterwards, because this
    // focus change can also reach onFocusLost.
    if (component.isShowing())
        component.grabKeyboardFocus();
    valueEntryCommitting = false;
    shared.needsRepaint = true;
    component.repaint();
}

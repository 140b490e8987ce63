// The band card beside a node, its right-click highlight and hit test, the display's band
// requests, the slope menu, the group-edit predicate and the card's share of the frame.

#include "editor/shell/BandControls.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/EqDisplay.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/shell/FrameFunctions.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

namespace
{
    bool valid (int band) { return band >= 0 && band <= 99; }

    // A null component counts as outside the area, so pressAt treats a press that hit no component
    // as one beside the card.
    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }

    bool mouseIsOver (juce::Component& c)
    {
        return c.isMouseOver (false) && c.isEnabled() && c.isVisible();
    }
}

// --- Opening, closing, layout ---------------------------------------------------------------

void BandControls::openBandCard (int band)
{
    // Besides the range check, a band whose "used" value lies below 0.5 is refused, so the card
    // cannot be opened on an empty slot.
    if (band < 0 || band > 99 || bandRaw (band, "used") < 0.5f)
        return;
    // Selecting comes first because refreshBandControls reads the selected band, not
    // bandCard.band; without it the card would show the rows of the band selected before.
    if (band != selected)
        selectBand (band);
    bandCard.band = band;
    cardOpen = cardOpenedByClick = true;
    refreshBandControls (true);
    layoutBandCard();
    // The factor 3 makes the card opaque after a third of the fade: a cardAlpha of 0.2 gives 0.6,
    // and 0.34 already gives 1. A card reopened while fading out goes on from its present
    // cardAlpha.
    bandCard.setAlpha (juce::jlimit (0.0f, 1.0f, 3.0f * cardAlpha));
    bandCard.setVisible (true);
    bandCard.toFront (false);
    // placeBandCard returns at once for a hidden card, so it has to run after setVisible and after
    // the layout has set the size it reads.
    placeBandCard();
}

void BandControls::closeBandCard()
{
    // This sets the goal only. fadeCard then lowers cardAlpha frame by frame, hides the card at 0
    // and sets bandCard.band to -1.
    cardOpen = false;
    markRightClickTarget (nullptr);
}

void BandControls::leaveEqualiser()
{
    cardOpen = cardOpenedByClick = false;
    markRightClickTarget (nullptr);
}

bool BandControls::bandCardHasControls() const
{
    // isVisible reads a component's own flag, so the answer also holds while the card itself is
    // hidden. refreshBandControls hides the buttons, the slope box and the split controls named
    // here, which leaves the creative rows to decide.
    const auto& c = bandCardControls;
    if (c.dynamicButton.isVisible() || c.soloButton.isVisible() || c.automationButton.isVisible() || slopeBox.isVisible()
        || splitCombo.isVisible() || transKnob.isVisible() || tonalKnob.isVisible())
        return true;
    for (auto* r : const_cast<BandCardControls&> (c).creativeRows())
        if (r->isVisible())
            return true;
    return false;
}

void BandControls::layoutBandCard()
{
    auto& c = bandCardControls;
    // Both buttons are children of the card but get no row. Hiding them also keeps them out of
    // hitBandCardControl, which skips invisible controls.
    powerButton.setVisible (false);
    deleteBandButton.setVisible (false);

    // The vector holds the rows from top to bottom; moving an entry moves its row on the card.
    std::vector<juce::Component*> order { &c.soloButton, &c.phaseBox };
    for (auto* r : c.creativeRows()) order.push_back (r);
    for (auto* r : std::initializer_list<juce::Component*> { &slopeBox, &c.dynamicButton, &c.rangeKnob, &c.thresholdKnob, &c.attackKnob,
                                                             &c.releaseKnob, &c.autoThrButton, &c.extButton, &c.sideChainSwitch,
                                                             &c.freeButton, &c.freeSwitch, &c.loKnob, &c.hiKnob, &c.spectralButton,
                                                             &c.detailKnob, &c.tiltButton, &c.automationButton, &c.lfoTargetBox,
                                                             &c.lfoShapeBox, &c.syncButton, &c.lfoLengthBox, &c.rateKnob, &c.depthKnob,
                                                             &splitCombo, &transKnob, &tonalKnob })
        order.push_back (r);

    bool anyCreative = false;
    for (auto* r : c.creativeRows()) anyCreative = anyCreative || r->isVisible();
    const bool split = splitCombo.isVisible() || transKnob.isVisible() || tonalKnob.isVisible();
    // The rows are 44 px narrower than the card, so the three widths 140, 164 and 204 give rows of
    // 96, 120 and 160 px.
    int width = 140;
    if (c.dynamicButton.isVisible() && c.rangeKnob.isVisible())
        width = 204;
    else if (anyCreative || split || (c.automationButton.isVisible() && c.depthKnob.isVisible()))
        width = 164;

    // n grows for visible controls only, so hidden ones leave no gap: the third visible row sits
    // at y = 22 + 2 * 22 = 66.
    int n = 0;
    for (auto* r : order)
        if (r->isVisible())
            r->setBounds (22, 22 + 22 * n++, width - 44, 18);
    // Three rows give a height of 108. With no visible row the height is still that of one row,
    // 64, so the card never collapses.
    bandCard.setSize (width, juce::jmax (n, 1) * 22 + 42);
}

void BandControls::placeBandCard()
{
    if (bandCard.band < 0 || ! bandCard.isVisible())
        return;
    auto& eqDisplay = services.eqDisplay;
    // The anchor is relative to the display, while the card is placed in the coordinates of the
    // display's parent; that is why d.getX() and d.getY() are added below.
    const auto node = eqDisplay.nodeAnchor (bandCard.band);
    const auto d = eqDisplay.getBounds().toFloat();
    const float cw = (float) bandCard.getWidth(), ch = (float) bandCard.getHeight();
    // The card has a border of 14 px on each side around its body. m is the width of the body, and
    // x and y are the body's corner until setBounds takes the 14 px off again.
    const float m = cw - 28.0f;

    // Beside the node, flipped to its left near the right edge, kept 6 px inside.
    const float right = d.getX() + (d.getWidth() >= 77.0f ? d.getWidth() - 76.0f : 0.0f);
    float x = d.getX() + node.x + 22.0f;
    // For a display at x = 0 that is 800 px wide, right is 724. A 164 px card has m = 136, so it
    // flips once x passes 548, which means a node beyond 526.
    const bool flipped = x + m > right - 40.0f;
    if (flipped)
        x = d.getX() + node.x - 22.0f - m;
    // This is written out instead of using jlimit, which asserts when its upper limit falls below
    // the lower one, as it would in a display narrower than the card.
    x = x < d.getX() + 6.0f ? d.getX() + 6.0f : juce::jmin (x, right - 6.0f - m);
    float y = d.getY() + node.y - 8.0f;
    y = y < d.getY() + 6.0f ? d.getY() + 6.0f : juce::jmin (y, d.getBottom() - 6.0f - (ch - 28.0f));
    bandCard.setBounds ((int) std::floor (x) - 14, (int) std::floor (y) - 14, (int) cw, (int) ch);

    // Pop-in: grows from the corner next to the node while it fades in.
    const float a = juce::jlimit (0.0f, 1.0f, cardAlpha);
    // The transform stays the identity once the fade is complete, so an open card is drawn without
    // scaling.
    juce::AffineTransform t;
    if (a < 1.0f)
    {
        const float s = 0.72f + 0.28f * easeOutBack (a);
        // The pivot is the body's edge on the node's side: its left edge at 14, or its right edge
        // at m + 14 when flipped. The offset (1 - s) * px keeps that point still while s changes.
        const float px = flipped ? m + 14.0f : 14.0f;
        const float k = 1.0f - a;
        // The last term lifts the card a little at the start and lets it settle: 5 px at a = 0,
        // about 0.6 px at a = 0.5, nothing at 1.
        t = juce::AffineTransform (s, 0.0f, (1.0f - s) * px, 0.0f, s, (1.0f - s) * 14.0f - 5.0f * k * k * k);
    }
    // fadeCard calls this method on each run, so the comparison spares the card a needless
    // transform change while nothing moves.
    if (bandCard.getTransform() != t)
        bandCard.setTransform (t);
}

// --- Right-click highlight and hits ---------------------------------------------------------

std::array<juce::Component*, 19> BandControls::rightClickControls()
{
    auto& c = bandCardControls;
    // The order matters where two areas might overlap, because hitBandCardControl returns the
    // first match. The knobs are absent, so the pointer over a knob row yields no target.
    return { &powerButton, &c.soloButton, &slopeBox, &c.dynamicButton, &c.autoThrButton, &c.extButton, &c.freeButton,
             &c.spectralButton, &c.tiltButton, &c.automationButton, &c.syncButton, &c.lfoTargetBox, &c.lfoShapeBox,
             &c.lfoLengthBox, &c.phaseBox, &c.driveTypeBox, &c.modeBox, &splitCombo, &deleteBandButton };
}

void BandControls::markRightClickTarget (juce::Component* target)
{
    for (auto* c : rightClickControls())
    {
        const bool hot = c == target;
        // The "rcHot" property carries the highlight to fadeControls. Comparing first limits the
        // repaint to the control that loses the mark and the one that gains it.
        if ((bool) c->getProperties().getWithDefault ("rcHot", false) != hot)
        {
            c->getProperties().set ("rcHot", hot);
            c->repaint();
        }
    }
    hotControl = target;
    bandHighlight = -1;
}

juce::Component* BandControls::hitBandCardControl (juce::Point<float> p) const
{
    // The card takes no hits until it is fully opaque: at 0.35 the drawn alpha, three times
    // cardAlpha, has already reached 1.
    if (bandCard.band < 0 || ! bandCard.isVisible() || cardAlpha < 0.35f)
        return nullptr;
    // The point arrives in display coordinates. Adding the display's position and taking off the
    // card's makes it card-local: (30, 40) in a display at (100, 50) with the card at (120, 80)
    // becomes (10, 10).
    const auto local = (p + services.eqDisplay.getPosition().toFloat()).roundToInt() - bandCard.getPosition();
    for (auto* c : const_cast<BandControls*> (this)->rightClickControls())
    {
        if (! c->isVisible() || ! c->isEnabled())
            continue;
        // Rows are 18 px high at a spacing of 22, so 2 px more above and below make neighbours
        // meet without overlapping: y 20 to 41 for the first row, 42 to 63 for the second.
        if (c->getBounds().expanded (3, 2).contains (local))
            return c;
    }
    return nullptr;
}

// --- The display's band requests ------------------------------------------------------------

void BandControls::bandCardRequested (int band)
{
    if (band < 0 || band > 99)
        return;
    // The card is opened first because that binds and refreshes the controls of this band, and the
    // check below needs their up-to-date visibility.
    if (bandRaw (band, "used") >= 0.5f)
        openBandCard (band);
    if (bandCard.band == band && ! bandCardHasControls())
    {
        // Nothing for the card to show: the display's own popup takes the band.
        auto& eqDisplay = services.eqDisplay;
        // closeBandCard would let the card fade beside the popup, so the state is reset here and
        // the card vanishes at once.
        cardOpen = cardOpenedByClick = false;
        markRightClickTarget (nullptr);
        cardAlpha = 0.0f;
        bandCard.setVisible (false);
        // The ring gets its band before the popup is placed, and ringOpen is copied into ringArmed
        // after that; keep the three steps in this order.
        eqDisplay.ring().ringBand = band;
        eqDisplay.placeBandPopup();
        eqDisplay.ring().ringArmed = eqDisplay.ring().ringOpen;
    }
}

// A band outside 0..99 (also below 0, as a missing or retyped selection may report) is
// refused by every handler.

void BandControls::bandSelectedOnDisplay (int band)
{
    if (valid (band))
        selectBand (band);
}

void BandControls::toggleBandOn (int band)
{
    if (! valid (band))
        return;
    if (auto* on = bandParameter (band, "on"))
    {
        // While the flag is up, bandGroupMirrorEnabled returns true, so the write below counts as
        // the user's own edit. The setter restores the former value on every way out.
        const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
        on->beginChangeGesture();
        on->setValueNotifyingHost (on->getValue() > 0.5f ? 0.0f : 1.0f);
        on->endChangeGesture();
    }
}

void BandControls::ringPhaseChosen (int band, int value)
{
    if (! valid (band))
        return;
    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    // The selection stays as it is, unlike in ringTypeChosen and ringChannelChosen, because
    // writeIfDifferent takes the band as an argument.
    writeIfDifferent (band, "bphase", (float) value);
}

void BandControls::ringTypeChosen (int band, int code)
{
    if (! valid (band))
        return;
    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    // onBandTypeChosen writes through setBandParam, which addresses the selected band, so the
    // selection has to move before the choice is applied.
    if (band != selected)
        selectBand (band);
    if (code == BandShape::customFilter)
    {
        if (onOpenCustomFilterEditor)
            onOpenCustomFilterEditor (band);
    }
    else
    {
        // Item ids are the shape code plus one. The box is set silently and the handler called
        // directly, since a notification would run the handler a second time.
        bandTypeBox.setSelectedId (code + 1, juce::dontSendNotification);
        onBandTypeChosen();
    }
}

void BandControls::ringChannelChosen (int band, int value)
{
    if (! valid (band))
        return;
    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    if (band != selected)
        selectBand (band);
    writeIfDifferent (band, "place", (float) value);
}

void BandControls::slopeMenuRequested (int band, juce::Rectangle<int> area)
{
    if (valid (band))
        showSlopeMenu (band, area);
}

void BandControls::ringOpened()
{
    // closeBandCard leaves this flag alone, so it is cleared here; left standing, it would
    // describe a press that no longer matters.
    cardOpenedByClick = false;
    closeBandCard();
}

void BandControls::pointerOverControls (juce::Point<float> p)
{
    markRightClickTarget (hitBandCardControl (p));
}

void BandControls::pointerReleasedOverControls (juce::Point<float> p, bool click)
{
    auto* c = hitBandCardControl (p);
    markRightClickTarget (nullptr);
    // The hit may be a button, which gets an asynchronous click, or a combo box, which opens its
    // list.
    if (auto* b = dynamic_cast<juce::Button*> (c))
        b->triggerClick();
    else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        box->showPopup();
    else if (c == nullptr && ! click)
    {
        // A release beside the controls closes the card only when it ended a drag or a hold; after
        // a plain click the card stays open.
        cardOpen = false;
        markRightClickTarget (nullptr);
    }
}

// --- The slope menu -------------------------------------------------------------------------

juce::PopupMenu BandControls::buildSlopeMenu (int band)
{
    // The raw value is the parameter's index, not the menu row. Index 4 is looked up as row 10,
    // "36 dB/oct".
    const int current = juce::jlimit (0, 17, (int) bandRaw (band, "slope"));
    const int ticked = slopetable::paramToMenu[current];

    juce::PopupMenu menu;
    menu.setLookAndFeel (&services.compactMenuLook);
    for (int position = 0; position < slopetable::count; ++position)
    {
        if (position == slopetable::count - 1)
            menu.addSeparator();
        // Ids start at 1 because a popup menu reports 0 when it is dismissed without a choice.
        menu.addItem (position + 1, slopetable::menuText[position], true, position == ticked);
    }
    return menu;
}

void BandControls::showSlopeMenu (int band, juce::Rectangle<int> area)
{
    if (bandParameter (band, "slope") == nullptr || ! services.showMenu)
        return;
    // The band is captured by value, so the choice goes to the band the menu was opened for, even
    // if the selection changes while it is up.
    services.showMenu (buildSlopeMenu (band), area, [this, band] (int result) { applySlopeMenuResult (band, result); });
}

void BandControls::applySlopeMenuResult (int band, int result)
{
    if (result <= 0)
        return;
    auto* slope = bandParameter (band, "slope");
    if (slope == nullptr)
        return;
    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    // This turns the menu row back into the parameter's index: result 11 is row 10, which is index
    // 4.
    const float value = (float) slopetable::menuToParam[juce::jmin (result - 1, 17)];
    slope->beginChangeGesture();
    slope->setValueNotifyingHost (slope->convertTo0to1 (value));
    slope->endChangeGesture();
}

// --- Group edits, presses and the frame -----------------------------------------------------

bool BandControls::bandGroupMirrorEnabled() const
{
    // The user's own edits: a band edit the display asked for, or the floating band
    // panel, visible now or within the last 1.5 s.
    return bandEditFlag || bandCard.isVisible()
        || (lastBandEditMs > 0.0 && editorSeams().now() - lastBandEditMs < 1500.0);
}

void BandControls::pressAt (const juce::Component* c)
{
    if (cardOpen)
    {
        // The press that opened the card (a child's handler runs before this one) never
        // closes it.
        if (cardOpenedByClick)
            cardOpenedByClick = false;
        else if (! isOrIsInside (c, bandCard))
        {
            cardOpen = cardOpenedByClick = false;
            markRightClickTarget (nullptr);
        }
    }
}

void BandControls::fadeControls (float frameSeconds, int frameCounter)
{
    if (isShownNow (bandTypePanel) || isShownNow (bandCard))
    {
        for (juce::Component* c : { (juce::Component*) &powerButton, (juce::Component*) &deleteBandButton, (juce::Component*) &bandTypeBox,
                                    (juce::Component*) &channelBox, (juce::Component*) &slopeBox })
        {
            // A control marked by markRightClickTarget glows like a hovered one, because during a
            // right-button drag the pointer need not count as being over it.
            const float target = (mouseIsOver (*c) && c->isEnabled()) ? 1.0f
                                 : ((bool) c->getProperties().getWithDefault ("rcHot", false) ? 1.0f : 0.0f);
            if (framefunctions::fadeHoverProperty (frameSeconds, *c, target, 0.08f, 0.0f))
                c->repaint();
        }
        // The panels draw the plot beneath them as frosted glass, so they are repainted even when
        // their own controls rest; every second frame halves that cost.
        if (frameCounter % 2 == 0)
        {
            if (isShownNow (bandTypePanel)) bandTypePanel.repaint();
            if (isShownNow (bandCard)) bandCard.repaint();
        }
    }
}

void BandControls::fadeCard (float frameSeconds)
{
    // The card belongs to the selected band. It closes as soon as the selection moves elsewhere or
    // its band is no longer used.
    if (bandCard.band >= 0 && cardOpen
        && (bandCard.band != services.eqDisplay.model().selectedBand || bandRaw (bandCard.band, "used") < 0.5f))
        closeBandCard();
    if (approachLinear (cardAlpha, cardOpen ? 1.0f : 0.0f, frameSeconds, 0.3f, 0.12f))
    {
        bandCard.setAlpha (juce::jlimit (0.0f, 1.0f, 3.0f * cardAlpha));
        bandCard.setVisible (cardAlpha > 0.0f);
    }
    // The band is kept during the fade-out so that the card can still follow its node; it is
    // forgotten once the card is fully gone.
    if (bandCard.band >= 0 && ! cardOpen && cardAlpha <= 0.0f)
    {
        bandCard.band = -1;
        markRightClickTarget (nullptr);
    }
    // Placing the card here keeps it beside a node that is being dragged and moves the pop-in on
    // with cardAlpha.
    placeBandCard();
}

void BandControls::stampVisibleCard (double nowMs)
{
    // The stamp lets bandGroupMirrorEnabled stay true for 1.5 s after the card goes: a last stamp
    // at 10000 ms holds until just before 11500. nowMs must come from the same clock as
    // editorSeams().now().
    if (bandCard.isVisible())
        lastBandEditMs = nowMs;
}

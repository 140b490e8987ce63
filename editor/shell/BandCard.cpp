// The band card beside a node, its right-click highlight and hit test, the display's band
// requests, the slope menu and the group-edit predicate.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/SharedDrawing.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

// --- Opening, closing, layout ---------------------------------------------------------------

void TAVIAudioProcessorEditor::openBandCard (int band)
{
    if (band < 0 || band > 99 || bandRaw (band, "used") < 0.5f)
        return;
    if (band != selectedBand)
        selectBand (band);
    bandCard.band = band;
    bandCardOpen = bandCardOpenedByClick = true;
    refreshedBand = -1;
    refreshBandControls();
    layoutBandCard();
    bandCard.setAlpha (juce::jlimit (0.0f, 1.0f, 3.0f * bandCardAlpha));
    bandCard.setVisible (true);
    bandCard.toFront (false);
    placeBandCard();
}

void TAVIAudioProcessorEditor::closeBandCard()
{
    bandCardOpen = false;
    markRightClickTarget (nullptr);
}

bool TAVIAudioProcessorEditor::bandCardHasControls() const
{
    const auto& c = bandControls;
    if (c.dynamicButton.isVisible() || c.soloButton.isVisible() || c.automationButton.isVisible() || slopeBox.isVisible()
        || splitCombo.isVisible() || transKnob.isVisible() || tonalKnob.isVisible())
        return true;
    for (auto* r : const_cast<BandCardControls&> (c).creativeRows())
        if (r->isVisible())
            return true;
    return false;
}

void TAVIAudioProcessorEditor::layoutBandCard()
{
    auto& c = bandControls;
    powerButton.setVisible (false);
    deleteBandButton.setVisible (false);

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
    int width = 140;
    if (c.dynamicButton.isVisible() && c.rangeKnob.isVisible())
        width = 204;
    else if (anyCreative || split || (c.automationButton.isVisible() && c.depthKnob.isVisible()))
        width = 164;

    int n = 0;
    for (auto* r : order)
        if (r->isVisible())
            r->setBounds (22, 22 + 22 * n++, width - 44, 18);
    bandCard.setSize (width, juce::jmax (n, 1) * 22 + 42);
}

void TAVIAudioProcessorEditor::placeBandCard()
{
    if (bandCard.band < 0 || ! bandCard.isVisible())
        return;
    const auto node = eqDisplay.nodeAnchor (bandCard.band);
    const auto d = eqDisplay.getBounds().toFloat();
    const float cw = (float) bandCard.getWidth(), ch = (float) bandCard.getHeight();
    const float m = cw - 28.0f;

    // Beside the node, flipped to its left near the right edge, kept 6 px inside.
    const float right = d.getX() + (d.getWidth() >= 77.0f ? d.getWidth() - 76.0f : 0.0f);
    float x = d.getX() + node.x + 22.0f;
    const bool flipped = x + m > right - 40.0f;
    if (flipped)
        x = d.getX() + node.x - 22.0f - m;
    x = x < d.getX() + 6.0f ? d.getX() + 6.0f : juce::jmin (x, right - 6.0f - m);
    float y = d.getY() + node.y - 8.0f;
    y = y < d.getY() + 6.0f ? d.getY() + 6.0f : juce::jmin (y, d.getBottom() - 6.0f - (ch - 28.0f));
    bandCard.setBounds ((int) std::floor (x) - 14, (int) std::floor (y) - 14, (int) cw, (int) ch);

    // Pop-in: grows from the corner next to the node while it fades in.
    const float a = juce::jlimit (0.0f, 1.0f, bandCardAlpha);
    juce::AffineTransform t;
    if (a < 1.0f)
    {
        const float s = 0.72f + 0.28f * easeOutBack (a);
        const float px = flipped ? m + 14.0f : 14.0f;
        const float k = 1.0f - a;
        t = juce::AffineTransform (s, 0.0f, (1.0f - s) * px, 0.0f, s, (1.0f - s) * 14.0f - 5.0f * k * k * k);
    }
    if (bandCard.getTransform() != t)
        bandCard.setTransform (t);
}

// --- Right-click highlight and hits ---------------------------------------------------------

std::array<juce::Component*, 19> TAVIAudioProcessorEditor::rightClickControls()
{
    auto& c = bandControls;
    return { &powerButton, &c.soloButton, &slopeBox, &c.dynamicButton, &c.autoThrButton, &c.extButton, &c.freeButton,
             &c.spectralButton, &c.tiltButton, &c.automationButton, &c.syncButton, &c.lfoTargetBox, &c.lfoShapeBox,
             &c.lfoLengthBox, &c.phaseBox, &c.driveTypeBox, &c.modeBox, &splitCombo, &deleteBandButton };
}

void TAVIAudioProcessorEditor::markRightClickTarget (juce::Component* target)
{
    for (auto* c : rightClickControls())
    {
        const bool hot = c == target;
        if ((bool) c->getProperties().getWithDefault ("rcHot", false) != hot)
        {
            c->getProperties().set ("rcHot", hot);
            c->repaint();
        }
    }
    rightClickTarget = target;
    bandHighlight = -1;
}

juce::Component* TAVIAudioProcessorEditor::hitBandCardControl (juce::Point<float> p) const
{
    if (bandCard.band < 0 || ! bandCard.isVisible() || bandCardAlpha < 0.35f)
        return nullptr;
    const auto local = (p + eqDisplay.getPosition().toFloat()).roundToInt() - bandCard.getPosition();
    for (auto* c : const_cast<TAVIAudioProcessorEditor*> (this)->rightClickControls())
    {
        if (! c->isVisible() || ! c->isEnabled())
            continue;
        if (c->getBounds().expanded (3, 2).contains (local))
            return c;
    }
    return nullptr;
}

// --- The display's band requests ------------------------------------------------------------

void TAVIAudioProcessorEditor::bandCardRequested (int band)
{
    if (band < 0 || band > 99)
        return;
    if (bandRaw (band, "used") >= 0.5f)
        openBandCard (band);
    if (bandCard.band == band && ! bandCardHasControls())
    {
        // Nothing for the card to show: the display's own popup takes the band.
        bandCardOpen = bandCardOpenedByClick = false;
        markRightClickTarget (nullptr);
        bandCardAlpha = 0.0f;
        bandCard.setVisible (false);
        eqDisplay.ring().ringBand = band;
        eqDisplay.placeBandPopup();
        eqDisplay.ring().ringArmed = eqDisplay.ring().ringOpen;
    }
}

juce::PopupMenu TAVIAudioProcessorEditor::buildSlopeMenu (int band)
{
    const int current = juce::jlimit (0, 17, (int) bandRaw (band, "slope"));
    const int ticked = slopetable::paramToMenu[current];

    juce::PopupMenu menu;
    menu.setLookAndFeel (&compactMenuLookAndFeel);
    for (int position = 0; position < slopetable::count; ++position)
    {
        if (position == slopetable::count - 1)
            menu.addSeparator();
        menu.addItem (position + 1, slopetable::menuText[position], true, position == ticked);
    }
    return menu;
}

void TAVIAudioProcessorEditor::showSlopeMenu (int band, juce::Rectangle<int> area)
{
    if (bandParameter (band, "slope") == nullptr)
        return;
    auto menu = buildSlopeMenu (band);

    if (menuAnchor.getParentComponent() != this)
        addChildComponent (menuAnchor);
    menuAnchor.setBounds (getLocalArea (nullptr, area));

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&menuAnchor)
                             .withParentComponent (this)
                             .withMinimumWidth (80)
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (17)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<TAVIAudioProcessorEditor> (this), band] (int result) {
        if (safe != nullptr)
            safe->applySlopeMenuResult (band, result);
    });

    // The menu's window opens transparent and the frame loop fades it in.
    if (auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating())
    {
        auto* ownTop = getTopLevelComponent();
        for (int i = modal->getNumModalComponents(); --i >= 0;)
        {
            auto* c = modal->getModalComponent (i);
            if (c == nullptr || dynamic_cast<juce::DocumentWindow*> (c) != nullptr || c == ownTop)
                continue;
            c->setAlpha (0.0f);
            c->getProperties().set ("openAt", editorSeams().now());
            break;
        }
    }
}

void TAVIAudioProcessorEditor::applySlopeMenuResult (int band, int result)
{
    if (result <= 0)
        return;
    auto* slope = bandParameter (band, "slope");
    if (slope == nullptr)
        return;
    const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
    const float value = (float) slopetable::menuToParam[juce::jmin (result - 1, 17)];
    slope->beginChangeGesture();
    slope->setValueNotifyingHost (slope->convertTo0to1 (value));
    slope->endChangeGesture();
}

// --- Wiring ---------------------------------------------------------------------------------

void TAVIAudioProcessorEditor::wireBandCallbacks()
{
    auto& d = eqDisplay;
    // A band outside 0..99 (also below 0, as a missing or retyped selection may report)
    // is refused by every handler.
    auto valid = [] (int band) { return band >= 0 && band <= 99; };
    auto writeIfDifferent = [this] (int band, const char* suffix, float plain) {
        auto* p = bandParameter (band, suffix);
        if (p == nullptr)
            return;
        const float v = p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain));
        if (std::abs (p->getValue() - v) <= 1.0e-6f)
            return;
        p->beginChangeGesture();
        p->setValueNotifyingHost (v);
        p->endChangeGesture();
    };

    d.onBandSelected = [this, valid] (int band) { if (valid (band)) selectBand (band); };
    d.onBandRightClick = [this] (int band) { bandCardRequested (band); };
    d.onToggleBandOn = [this, valid] (int band) {
        if (! valid (band))
            return;
        if (auto* on = bandParameter (band, "on"))
        {
            const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
            on->beginChangeGesture();
            on->setValueNotifyingHost (on->getValue() > 0.5f ? 0.0f : 1.0f);
            on->endChangeGesture();
        }
    };
    d.onRingPhaseChosen = [this, valid, writeIfDifferent] (int band, int value) {
        if (! valid (band))
            return;
        const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
        writeIfDifferent (band, "bphase", (float) value);
    };
    d.onRingTypeChosen = [this, valid] (int band, int code) {
        if (! valid (band))
            return;
        const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
        if (band != selectedBand)
            selectBand (band);
        if (code == 160)
            openCustomFilterEditor (band);
        else
        {
            bandTypeBox.setSelectedId (code + 1, juce::dontSendNotification);
            onBandTypeChosen();
        }
    };
    d.onRingChannelChosen = [this, valid, writeIfDifferent] (int band, int value) {
        if (! valid (band))
            return;
        const juce::ScopedValueSetter<bool> editing (bandEditFlag, true);
        if (band != selectedBand)
            selectBand (band);
        writeIfDifferent (band, "place", (float) value);
    };
    d.onSlopeMenu = [this, valid] (int band, juce::Rectangle<int> area) { if (valid (band)) showSlopeMenu (band, area); };
    d.onRingOpened = [this] {
        bandCardOpenedByClick = false;
        closeBandCard();
    };
    d.onCloseCard = [this] { closeBandCard(); };
    d.onPointerOverControls = [this] (juce::Point<float> p) { markRightClickTarget (hitBandCardControl (p)); };
    d.onPointerReleasedOverControls = [this] (juce::Point<float> p, bool click) {
        auto* c = hitBandCardControl (p);
        markRightClickTarget (nullptr);
        if (auto* b = dynamic_cast<juce::Button*> (c))
            b->triggerClick();
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            box->showPopup();
        else if (c == nullptr && ! click)
        {
            bandCardOpen = false;
            markRightClickTarget (nullptr);
        }
    };
}

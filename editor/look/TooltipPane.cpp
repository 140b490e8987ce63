// The tooltip of a window part: the control under the pointer, the rest it needs before
// its text shows, and the moments no tip may show (a held button, a popup, the last press).

#include "editor/look/TooltipPane.h"

TooltipPane::TooltipPane (std::function<double()> clockMs)
    : juce::TooltipWindow (nullptr, delayMs), clock (std::move (clockMs))
{
    // The pointer passes through the tip to the control it describes.
    setInterceptsMouseClicks (false, false);
}

void TooltipPane::timerCallback()
{
    update (clock ? clock() : juce::Time::getMillisecondCounterHiRes());
}

TooltipPane::Pointer TooltipPane::currentPointer() const
{
    if (pointer)
        return pointer();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    Pointer p;
    p.under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    p.screenPosition = source.getScreenPosition();
    p.lastPressPosition = source.getLastMouseDownPosition();
    p.buttonDown = source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    return p;
}

juce::String TooltipPane::getTipFor (juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        if (! c.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
}

bool TooltipPane::belongsHere (juce::Component& c) const
{
    auto* owner = getParentComponent();
    if (owner == nullptr || (&c != owner && ! owner->isParentOf (&c)))
        return false;
    // A part between the control and this pane with a pane of its own shows the tip.
    for (auto* p = c.getParentComponent(); p != nullptr && p != owner; p = p->getParentComponent())
        for (auto* child : p->getChildren())
            if (child != this && dynamic_cast<TooltipPane*> (child) != nullptr)
                return false;
    return true;
}

void TooltipPane::update (double nowMs)
{
    const auto p = currentPointer();
    juce::String tip;
    if (p.under != nullptr && ! p.buttonDown && p.under != this && belongsHere (*p.under))
        tip = getTipFor (*p.under);

    const bool moved = p.screenPosition.getDistanceFrom (lastPosition) > 12.0f;
    const bool changed = tip != lastTip || p.under != lastComponent.getComponent();
    lastPosition = p.screenPosition;
    if (changed || moved || p.buttonDown)
        restingSinceMs = nowMs;
    lastComponent = p.under;
    lastTip = tip;

    if (tip.isEmpty())
    {
        if (isVisible())
            hideTip();
        return;
    }

    // A press on the control hides its tip until the pointer moves on.
    if (p.lastPressPosition == p.screenPosition)
        return;

    const bool due = isVisible() ? (changed && tip != shownTip) : nowMs - restingSinceMs >= delayMs;
    if (due)
    {
        shownTip = tip;
        displayTip (p.screenPosition.roundToInt(), tip);
    }
}

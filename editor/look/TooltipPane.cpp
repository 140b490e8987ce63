// The tooltip of a window part: the control under the pointer, the rest it needs before
// its text shows, the moments no tip may show (a held button, a popup, the last press),
// and the timer that runs only while the pointer is about.

#include "editor/look/TooltipPane.h"

TooltipPane::TooltipPane (std::function<double()> clockMs) : clock (std::move (clockMs))
{
    // The pointer passes through the tip to the control it describes.
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
}

TooltipPane::~TooltipPane()
{
    if (auto* o = owner.getComponent())
        o->removeMouseListener (this);
}

double TooltipPane::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void TooltipPane::parentHierarchyChanged()
{
    if (owner.getComponent() == getParentComponent())
        return;
    if (auto* o = owner.getComponent())
        o->removeMouseListener (this);
    owner = getParentComponent();
    if (auto* o = owner.getComponent())
        o->addMouseListener (this, true);
}

void TooltipPane::pointerMoved()
{
    // Looks at the pointer about eight times a second while it moves over the owner, as
    // JUCE's own tooltip does.
    if (! isTimerRunning())
        startTimer (123);
}

void TooltipPane::timerCallback()
{
    update (now());
}

TooltipPane::Pointer TooltipPane::currentPointer() const
{
    if (pointer)
        return pointer();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    Pointer p;
    p.under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    if (p.under == nullptr || ! belongsHere (*p.under))
        return {};
    p.screenPosition = source.getScreenPosition();
    p.lastPressPosition = source.getLastMouseDownPosition();
    p.buttonDown = source.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    p.presses = pressesSeen;
    return p;
}

juce::String TooltipPane::tipFor (juce::Component& c)
{
    if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        if (! c.isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
}

bool TooltipPane::belongsHere (juce::Component& c) const
{
    auto* o = getParentComponent();
    if (o == nullptr || &c == this || (&c != o && ! o->isParentOf (&c)))
        return false;
    // A part between the control and this pane with a pane of its own shows the tip.
    for (auto* p = c.getParentComponent(); p != nullptr && p != o; p = p->getParentComponent())
        for (auto* child : p->getChildren())
            if (dynamic_cast<TooltipPane*> (child) != nullptr)
                return false;
    return true;
}

void TooltipPane::update (double nowMs)
{
    const auto p = currentPointer();
    juce::String tip;
    if (p.under != nullptr && ! p.buttonDown && belongsHere (*p.under))
        tip = tipFor (*p.under);

    const bool moved = p.screenPosition.getDistanceFrom (lastPosition) > 12.0f;
    const bool newControl = p.under != lastComponent.getComponent();
    const bool changed = tip != lastTip || newControl;
    lastPosition = p.screenPosition;
    if (changed || moved || p.buttonDown)
        restingSinceMs = nowMs;
    // A hover begins: presses before it do not count, but a press the pane had no look
    // at since the pointer came (a click straight after the move) is this hover's when
    // the pointer is still at its pixel.
    if (newControl)
        pressesAtHoverStart = p.presses != pressesLastSeen && p.lastPressPosition == p.screenPosition ? pressesLastSeen
                                                                                                      : p.presses;
    pressesLastSeen = p.presses;
    lastComponent = p.under;
    lastTip = tip;

    if (tip.isEmpty())
    {
        hide();
        stopTimer();   // nothing to wait for until the pointer moves or a button goes up
        return;
    }

    // A press on the control hides its tip until the pointer moves on. Only a press of this
    // hover: the pointer put back on the very pixel of an earlier click (a steady hand, or
    // a script) has left the control in between and wants its tip like any other hover.
    if (p.presses != pressesAtHoverStart && p.lastPressPosition == p.screenPosition)
        return;

    const bool due = isVisible() ? (changed && tip != shownTip) : nowMs - restingSinceMs >= delayMs;
    if (due)
        show (tip, p.screenPosition);
}

void TooltipPane::show (const juce::String& tip, juce::Point<float> screenPosition)
{
    auto* o = getParentComponent();
    if (o == nullptr)
        return;
    shownTip = tip;
    const auto at = o->getLocalPoint (nullptr, screenPosition).roundToInt();
    setBounds (getLookAndFeel().getTooltipBounds (tip, at, o->getLocalBounds()));
    setVisible (true);
    toFront (false);
    repaint();
}

void TooltipPane::hide()
{
    if (isVisible())
        setVisible (false);
    shownTip.clear();
}

void TooltipPane::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, shownTip, getWidth(), getHeight());
}

// The guided tour's layer: its animated values, the navigation between steps, the places
// of the spotlight and the card, the clock and the drawing.

#include "editor/shell/GuideOverlay.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

namespace
{
    // Equals the 0.09 s wait plus the 0.33 s slide in entranceProgress. Change them together, or
    // the clock may stop before the text has fully arrived.
    constexpr float entranceEnd = 0.42f;   // enterTime at which the entrance is over
    constexpr float ghostSeconds = 0.12f;
    // In drawContent the text starts 64 px below the card's top (18 + 12 + 6 + 20 + 8), which
    // leaves 60 px under it for the gap and the buttons.
    constexpr int cardExtra = 124;         // margins, counter, title, gaps and the button row

    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }
}

// --- Tween -------------------------------------------------------------------------------

void GuideOverlay::Tween::animateTo (float newTarget, float seconds) noexcept
{
    // Asking again for the target of a running move changes nothing; a restart at each call would
    // keep pushing the arrival back.
    if (newTarget == target && moving())
        return;

    float v = 0.0f, a = 0.0f;
    if (moving())
    {
        // The polynomial runs over t from 0 to 1, so its speed is per move, not per second. k
        // converts it to the new move's length: 100 px per 0.4 s move becomes 50 px per 0.2 s
        // move. Acceleration needs the factor twice.
        const float t = elapsed / duration, k = seconds / duration;
        v = (c[1] + 2.0f * c[2] * t + 3.0f * c[3] * t * t + 4.0f * c[4] * t * t * t + 5.0f * c[5] * t * t * t * t) * k;
        a = (2.0f * c[2] + 6.0f * c[3] * t + 12.0f * c[4] * t * t + 20.0f * c[5] * t * t * t) * k * k;
    }

    target = newTarget;
    c[0] = value;
    elapsed = 0.0f;
    const float D = newTarget - value;
    // With no distance, speed or acceleration left there is nothing to animate, and a zero
    // duration makes moving() false. A value that passes its target at speed still gets a move,
    // which brings it back.
    if (D == 0.0f && v == 0.0f && a == 0.0f)
    {
        duration = 0.0f;
        c[1] = c[2] = c[3] = c[4] = c[5] = 0.0f;
        return;
    }
    c[1] = v;
    c[2] = a * 0.5f;
    // These three make the curve reach the target at t = 1 with zero speed and acceleration. From
    // rest they are 10 D, -15 D and 6 D, so at t = 0.5 the value has gone 1.25 - 0.9375 + 0.1875 =
    // 0.5 of the way.
    c[3] = 10.0f * D - 6.0f * v - 1.5f * a;
    c[4] = 8.0f * v - 15.0f * D + 1.5f * a;
    c[5] = 6.0f * D - 3.0f * v - 0.5f * a;
    // A duration of zero would count as rest, and the value would never get to its new target.
    duration = juce::jmax (seconds, 0.001f);
}

bool GuideOverlay::Tween::step (float dt) noexcept
{
    if (! moving())
        return false;
    elapsed = juce::jmin (elapsed + dt, duration);
    if (elapsed >= duration)
    {
        // Takes the target itself, not the polynomial's sum, so rounding leaves no remainder.
        // elapsed now equals duration, which ends the move.
        value = target;
    }
    else
    {
        const float t = elapsed / duration;
        value = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * (c[4] + t * c[5]))));
    }
    // True on the landing frame as well, so advance still repaints the final position.
    return true;
}

void GuideOverlay::Tween::setNow (float x) noexcept
{
    // Drops a running move along with its speed; the next animateTo starts from rest.
    value = target = c[0] = x;
    c[1] = c[2] = c[3] = c[4] = c[5] = 0.0f;
    elapsed = duration = 0.0f;
}

float GuideOverlay::Tween::velocity() const noexcept
{
    if (! moving())
        return 0.0f;
    const float t = elapsed / duration;
    // Dividing by the duration turns speed per move into speed per second.
    return (c[1] + 2.0f * c[2] * t + 3.0f * c[3] * t * t + 4.0f * c[4] * t * t * t + 5.0f * c[5] * t * t * t * t) / duration;
}

// --- Construction ------------------------------------------------------------------------

GuideOverlay::GuideOverlay()
{
    for (auto* b : { &skipButton, &backButton, &nextButton })
    {
        b->getProperties().set ("glowPad", 4);
        addAndMakeVisible (*b);
    }
    skipButton.getProperties().set ("ghost", true);
    backButton.getProperties().set ("ghost", true);
    skipButton.setTooltip ("End the guide (Esc). It is always in the logo menu: SETTINGS > GUIDE");
    skipButton.onClick = [this] { finish(); };
    backButton.onClick = [this] { back(); };
    nextButton.onClick = [this] { next(); };

    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    for (auto& g : ghosts)
        freeGhost (g);
}

GuideOverlay::~GuideOverlay()
{
    stopTimer();
}

void GuideOverlay::freeGhost (Ghost& g) noexcept
{
    g = Ghost {};
}

int GuideOverlay::busyGhosts() const noexcept
{
    int n = 0;
    for (const auto& g : ghosts)
        n += g.step >= 0 ? 1 : 0;
    return n;
}

// --- Text --------------------------------------------------------------------------------

void GuideOverlay::buildLayouts()
{
    // Runs from start, one layout per step in the same order, so a step's index serves both
    // vectors. Texts changed during a tour show at the next start.
    layouts.clear();
    layouts.reserve (steps.size());
    for (const auto& s : steps)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (3.0f);

        // Pieces between "**" alternate normal and bold; an empty piece still switches.
        juce::String rest = s.text;
        bool bold = false;
        while (true)
        {
            // "Press **Play** now" gives "Press " normal, "Play" bold and " now" normal. An
            // unpaired mark leaves the rest of the text bold.
            const int mark = rest.indexOf ("**");
            const auto piece = mark < 0 ? rest : rest.substring (0, mark);
            if (piece.isNotEmpty())
                text.append (piece, makeUiFont (12.5f, 0.0f, bold), juce::Colour (bold ? 0xffffffffu : 0xffc9c9ccu));
            if (mark < 0)
                break;
            rest = rest.substring (mark + 2);
            bold = ! bold;
        }

        juce::TextLayout layout;
        // 304 px is the card's 340 less 18 px on both sides, the width drawContent draws at. The
        // huge height lets long texts wrap without being cut.
        layout.createLayout (text, 304.0f, 10000000.0f);
        layouts.push_back (std::move (layout));
    }
}

int GuideOverlay::cardHeightFor (int step) const
{
    // A step without a layout gets a card with no room for text, 124 px high.
    if (step < 0 || step >= (int) layouts.size())
        return cardExtra;
    // Rounded up so that the last line keeps its lowest pixels: a text 51.2 px high gives 52 + 124
    // = 176.
    return (int) std::ceil (layouts[(size_t) step].getHeight()) + cardExtra;
}

// --- Geometry ------------------------------------------------------------------------------

juce::Rectangle<float> GuideOverlay::spotFor (juce::Rectangle<int> t, int W, int H) noexcept
{
    if (t.getWidth() > 0 && t.getHeight() > 0)
    {
        // In a 1000 x 700 overlay a target at (0, 100) of 200 x 40 gives left 2, top 95, right 205
        // and bottom 145: a spot of 203 x 50, cut at the left edge.
        const int left = juce::jmax (2, t.getX() - 5);
        const int top = juce::jmax (2, t.getY() - 5);
        const int right = juce::jmin (juce::jmax (0, W - 4) + 2, t.getRight() + 5);
        const int bottom = juce::jmin (juce::jmax (0, H - 4) + 2, t.getBottom() + 5);
        if (right - left < 0 || bottom - top < 0)
            return {};
        return { (float) left, (float) top, (float) (right - left), (float) (bottom - top) };
    }
    // The spot shrinks to the middle of the overlay instead of vanishing, so the next step can
    // grow it from there. paint draws no hole for it.
    return { (float) W * 0.5f, (float) H * 0.5f, 0.0f, 0.0f };
}

juce::Point<int> GuideOverlay::placeCard (juce::Rectangle<float> spot, int W, int H, int h) noexcept
{
    // 350 is the card's width plus the 10 px margin. In an overlay too small for the card the
    // limit stays at 10, so the top-left corner remains in view and the card runs over the right
    // or bottom edge.
    const float maxX = (float) juce::jmax (10, W - 350);
    const float maxY = (float) juce::jmax (10, H - h - 10);
    auto clampTo = [] (float v, float hi) { return v < 10.0f ? 10.0f : juce::jmin (v, hi); };

    float x, y;
    if (spot.getWidth() < 1.0f)
    {
        x = clampTo ((float) W * 0.5f - 170.0f, maxX);
        y = clampTo ((float) H * 0.5f - (float) h * 0.5f, maxY);
    }
    else
    {
        const float cx = clampTo (spot.getX() + spot.getWidth() * 0.5f - 170.0f, maxX);
        // With H = 700, h = 180 and a spot ending at 145, the card would take 159 to 339 and fits
        // below. A spot from 550 to 600 leaves no room there, so the card goes above it, at 550 -
        // 14 - 180 = 356.
        if (spot.getBottom() + 14.0f + (float) h <= (float) H - 10.0f)
        {
            x = cx;
            y = spot.getBottom() + 14.0f;
        }
        else if (spot.getY() - 14.0f - (float) h >= 10.0f)
        {
            x = cx;
            y = spot.getY() - 14.0f - (float) h;
        }
        else
        {
            // Reached by spots too tall for a card below or above. With W = 1000, a spot ending at
            // x = 600 puts the card at 614, as 954 is within 990. The 354 in the next test is the
            // card's width plus the 14 px gap.
            if (spot.getRight() + 14.0f + (float) cardWidth <= (float) W - 10.0f)
                x = spot.getRight() + 14.0f;
            else if (spot.getX() - 354.0f >= 10.0f)
                x = spot.getX() - 354.0f;
            else
                x = cx;
            y = clampTo (spot.getCentreY() - (float) h * 0.5f, maxY);
        }
    }
    return { juce::roundToInt (x), juce::roundToInt (y) };
}

float GuideOverlay::dotAlpha (float position, int i) noexcept
{
    // q is how far the row has moved past dot i. At position 1.5 dots 1 and 2 both have 0.9 * 0.5
    // = 0.45, so the highlight fades across from one to the other during a glide.
    const float q = position - (float) i;
    return juce::jmax (0.9f * juce::jmax (0.0f, 1.0f - std::abs (q)), 0.14f + 0.31f * clamp01 (q));
}

juce::Rectangle<float> GuideOverlay::spotTarget() const noexcept
{
    return { spotCentreX.target - spotWidth.target * 0.5f, spotCentreY.target - spotHeight.target * 0.5f,
             spotWidth.target, spotHeight.target };
}

juce::Rectangle<float> GuideOverlay::cardTarget() const noexcept
{
    return { cardX.target, cardY.target, (float) cardWidth, cardHeight.target };
}

void GuideOverlay::applyLayout (bool animated)
{
    const int W = getWidth(), H = getHeight();
    juce::Rectangle<int> area;
    // Calling an empty std::function throws, hence the test. The area then stays empty and spotFor
    // falls back to the centre.
    if (currentStep >= 0 && currentStep < (int) steps.size() && steps[(size_t) currentStep].target)
        area = steps[(size_t) currentStep].target();
    const auto spot = spotFor (area, W, H);
    const int h = cardHeightFor (currentStep);
    auto place = placeCard (spot, W, H, h);
    // finish lowers the card by 10 px. A resize during the fade has to keep that drop, or the card
    // would jump back up.
    const float x = (float) place.x, y = (float) place.y + (closing ? 10.0f : 0.0f);

    if (animated)
    {
        const float cardMove = std::hypot (cardX.value - x, cardY.value - y);
        const float sizeMove = std::abs (spotWidth.value - spot.getWidth()) * 0.5f + std::abs (spotHeight.value - spot.getHeight()) * 0.5f;
        const float centreMove = std::hypot (spotCentreX.value - spot.getCentreX(), spotCentreY.value - spot.getCentreY());
        // Longer ways take longer, by the largest of the three moves: 260 px gives 0.1 + 0.34 =
        // 0.44 s. Moves below 52 px take 0.36 s, those above 728 px 0.62 s.
        const float d = juce::jlimit (0.36f, 0.62f, juce::jmax (cardMove, sizeMove, centreMove) / 2600.0f + 0.34f);
        // The four spot values share one duration, so position and size arrive together; the card
        // follows 0.04 s later.
        spotCentreX.animateTo (spot.getCentreX(), d);
        spotCentreY.animateTo (spot.getCentreY(), d);
        spotWidth.animateTo (spot.getWidth(), d);
        spotHeight.animateTo (spot.getHeight(), d);
        cardX.animateTo (x, d + 0.04f);
        cardY.animateTo (y, d + 0.04f);
        cardHeight.animateTo ((float) h, 0.4f);
    }
    else
    {
        spotCentreX.setNow (spot.getCentreX());
        spotCentreY.setNow (spot.getCentreY());
        spotWidth.setNow (spot.getWidth());
        spotHeight.setNow (spot.getHeight());
        cardX.setNow (x);
        cardY.setNow (y);
        cardHeight.setNow ((float) h);
    }
}

void GuideOverlay::layoutButtons()
{
    // Works from the current values, not the targets, so it must run after each step of the tweens
    // for the buttons to travel with the card. The bounds are 4 px larger on each side than the
    // nominal button: Next spans 238 to 322 in the card, 18 px from its right edge.
    const int by = juce::roundToInt (cardY.value + juce::jmax (cardHeight.value, 60.0f) - 44.0f) - 4;
    skipButton.setBounds (juce::roundToInt (cardX.value + 18.0f) - 4, by, 104, 34);
    nextButton.setBounds (juce::roundToInt (cardX.value + 238.0f) - 4, by, 92, 34);
    backButton.setBounds (nextButton.getX() - 72, by, 78, 34);

    // A fade that is reversed midway keeps its speed for a moment and can run past 0 or 1.
    const float a = clamp01 (opacity.value);
    skipButton.setAlpha (a);
    nextButton.setAlpha (a);
    backButton.setAlpha (a * clamp01 (backOpacity.value));
}

// --- Lifecycle and navigation --------------------------------------------------------------

void GuideOverlay::start()
{
    // Without steps nothing is shown, and onClose is not called either.
    if (steps.empty())
        return;

    active = true;
    closing = false;
    currentStep = 0;
    buildLayouts();
    // Without makeBackdrop the image is invalid, and drawCard then uses its nearly opaque fill.
    backdrop = makeBackdrop ? makeBackdrop() : juce::Image();
    if (makeBackdrop)
        ++backdropBuildCount;
    backdropPending = false;
    shownStep = 0;
    for (auto& g : ghosts)
        freeGhost (g);
    enterTime = entranceEnd;   // the first content shows without sliding
    direction = 1;

    applyLayout (false);
    // The final place must be read first, because setNow overwrites the target too. The card then
    // rises 16 px into it while everything else is already in place.
    const float y = cardY.target;
    cardY.setNow (y + 16.0f);
    cardY.animateTo (y, 0.55f);
    opacity.setNow (0.0f);
    opacity.animateTo (1.0f, 0.36f);
    dotPosition.setNow (0.0f);
    backOpacity.setNow (0.35f);
    backButton.setEnabled (false);
    // A tour of one step can only finish.
    nextButton.setButtonText (steps.size() == 1 ? "Finish" : "Next");

    setAlpha (1.0f);
    setVisible (true);
    toFront (false);
    lastSpotArea = lastCardArea = {};
    layoutButtons();
    repaint();
    startAnimation();
    // JUCE expects a component to be on screen when it grabs the focus.
    if (isShowing())
        grabKeyboardFocus();
}

void GuideOverlay::goToStep (int index)
{
    const int count = (int) steps.size();
    if (count == 0)
        return;
    // An index out of range goes to the first or last step. If that is the current step, the
    // running animations are left alone.
    const int i = juce::jlimit (0, count - 1, index);
    if (i == currentStep)
        return;

    const int newDirection = i > currentStep ? 1 : -1;
    const float p = entranceProgress();
    // A step left during the first 0.09 s of its entrance has not appeared yet, so it leaves no
    // ghost. Quick presses therefore do not fill the slots.
    if (p > 0.003f)
    {
        Ghost* slot = nullptr;
        for (auto& g : ghosts)
            if (g.step < 0) { slot = &g; break; }
        if (slot == nullptr)
        {
            // With all slots busy the faintest ghost gives way, as its loss shows least.
            slot = &ghosts[0];
            for (auto& g : ghosts)
                if (ghostOpacity (g) < ghostOpacity (*slot))
                    slot = &g;
        }
        // The ghost takes over the opacity and offset at which the text stands now, so a
        // half-entered text leaves without a jump. This must come before direction and shownStep
        // change below, since both still describe the old step here.
        slot->step = shownStep;
        slot->startOpacity = p;
        slot->startOffset = (float) direction * 16.0f * (1.0f - p);
        slot->elapsed = 0.0f;
        slot->direction = newDirection;
    }

    direction = newDirection;
    currentStep = shownStep = i;
    enterTime = 0.0f;
    applyLayout (true);
    dotPosition.animateTo ((float) i, 0.45f);
    backOpacity.animateTo (i > 0 ? 1.0f : 0.35f, 0.25f);
    backButton.setEnabled (i > 0);
    const juce::String label = i == count - 1 ? "Finish" : "Next";
    if (nextButton.getButtonText() != label)
    {
        nextButton.setButtonText (label);
        nextButton.repaint();
    }
    startAnimation();
}

void GuideOverlay::next()
{
    if (! active || closing)
        return;
    if (currentStep >= (int) steps.size() - 1)
        finish();
    else
        goToStep (currentStep + 1);
}

void GuideOverlay::back()
{
    if (! active || closing || currentStep == 0)
        return;
    goToStep (currentStep - 1);
}

void GuideOverlay::finish()
{
    if (! active || closing)
        return;
    // From here next, back and finish do nothing. advance hides the overlay and calls onClose once
    // the fade has ended.
    closing = true;
    opacity.animateTo (0.0f, 0.26f);
    // Counted from the target, so closing during a glide still ends 10 px below the card's proper
    // place.
    cardY.animateTo (cardY.target + 10.0f, 0.3f);
    startAnimation();
}

// --- Clock -----------------------------------------------------------------------------------

void GuideOverlay::startAnimation()
{
    if (! animating)
    {
        animating = true;
        // Zero means there is no previous frame. The pause since the last animation would
        // otherwise count as time passed.
        lastTickMs = 0.0;
    }
    startTimer (16);
}

void GuideOverlay::timerCallback()
{
    const double now = editorSeams().now();
    // Ticks only when no frame has come yet or the last is over 40 ms old, so the editor's frames
    // and the timer do not both drive the animation.
    if (lastTickMs <= 0.0 || now - lastTickMs > 40.0)
        tick (now);
}

void GuideOverlay::tick (double nowMs)
{
    if (! active)
        return;

    // Waits until 180 ms after the latest resize, so dragging the window's edge does not rebuild
    // the picture at each size. It stands outside the animating test because the editor's frames
    // may come while nothing moves.
    if (backdropPending && nowMs - resizeTimeMs > 180.0)
    {
        backdropPending = false;
        if (makeBackdrop)
        {
            backdrop = makeBackdrop();
            ++backdropBuildCount;
            repaint();
        }
    }

    if (animating)
    {
        // After a 300 ms hitch the animation goes on by 50 ms instead of leaping ahead. A clock
        // that steps back still gives 1 ms, never a negative time.
        const float dt = lastTickMs > 0.0 ? (float) juce::jlimit (0.001, 0.05, (nowMs - lastTickMs) / 1000.0) : 1.0f / 60.0f;
        lastTickMs = nowMs;
        advance (dt);
    }
}

float GuideOverlay::entranceProgress() const noexcept
{
    // Stays at 0 for 0.09 s while the old text leaves, then eases out. At enterTime 0.255 e is 0.5
    // and the progress 1 - 0.125 = 0.875.
    const float e = clamp01 ((enterTime - 0.09f) / 0.33f);
    const float r = 1.0f - e;
    return 1.0f - r * r * r;
}

float GuideOverlay::ghostOpacity (const Ghost& g) const noexcept
{
    const float s = clamp01 (g.elapsed / ghostSeconds);
    // An S-curve: after 0.06 s of the 0.12 s the ghost is at half its starting opacity.
    const float S = (3.0f - 2.0f * s) * s * s;
    return (1.0f - S) * g.startOpacity;
}

juce::Rectangle<int> GuideOverlay::spotRepaintArea() const
{
    // A width can dip below zero while a tween still carries its old speed. The 12 px added around
    // covers the halo, which reaches 6.75 px out.
    const float w = juce::jmax (0.0f, spotWidth.value), h = juce::jmax (0.0f, spotHeight.value);
    return juce::Rectangle<float> (spotCentreX.value - w * 0.5f - 12.0f, spotCentreY.value - h * 0.5f - 12.0f, w + 24.0f, h + 24.0f)
        .getSmallestIntegerContainer();
}

juce::Rectangle<int> GuideOverlay::cardRepaintArea() const
{
    // The 30 px around the card take in its shadow; drawCard clips to the same margin.
    return juce::Rectangle<float> (cardX.value - 30.0f, cardY.value - 30.0f, 400.0f, juce::jmax (cardHeight.value, 60.0f) + 60.0f)
        .getSmallestIntegerContainer();
}

void GuideOverlay::advance (float dt)
{
    const float opacityBefore = opacity.value;
    opacity.step (dt);
    bool spotMoved = false, cardMoved = false;
    for (auto* t : { &spotCentreX, &spotCentreY, &spotWidth, &spotHeight })
        spotMoved = t->step (dt) || spotMoved;
    for (auto* t : { &cardX, &cardY, &cardHeight })
        cardMoved = t->step (dt) || cardMoved;
    const bool dotsMoved = dotPosition.step (dt);
    const bool backMoved = backOpacity.step (dt);
    // Read before enterTime is raised, so the frame that completes the entrance is still painted.
    const bool entering = enterTime < entranceEnd;
    enterTime = juce::jmin (enterTime + dt, entranceEnd);
    bool ghostsMoved = false;
    for (auto& g : ghosts)
        if (g.step >= 0)
        {
            // Set before the slot is freed, so the ghost's last trace is wiped from the card.
            ghostsMoved = true;
            g.elapsed += dt;
            if (g.elapsed >= ghostSeconds)
                freeGhost (g);
        }

    // The state is settled before onClose and nothing is touched after it, so a callback may call
    // start again at once.
    if (closing && ! opacity.moving())
    {
        closing = animating = active = false;
        stopTimer();
        setVisible (false);
        if (onClose)
            onClose();
        return;
    }

    layoutButtons();

    const auto spotArea = spotRepaintArea(), cardArea = cardRepaintArea();
    const bool opacityChanged = opacity.value != opacityBefore;
    if (opacityChanged)
    {
        // The scrim covers the whole overlay, so a change of opacity changes every pixel.
        repaint();
    }
    else
    {
        // The union with the previous area erases the spot from where it was.
        if (spotMoved)
            repaint (lastSpotArea.getUnion (spotArea));
        if (cardMoved || dotsMoved || entering || ghostsMoved)
            repaint (lastCardArea.getUnion (cardArea));
    }
    lastSpotArea = spotArea;
    lastCardArea = cardArea;

    // Stops after a frame in which nothing moved. opacity.moving() is asked as well, because a
    // fade can pass a frame without changing its value.
    if (! (opacityChanged || spotMoved || cardMoved || dotsMoved || backMoved || entering || ghostsMoved || opacity.moving()))
    {
        animating = false;
        stopTimer();
    }
}

// --- Input and size --------------------------------------------------------------------------

bool GuideOverlay::keyPressed (const juce::KeyPress& key)
{
    if (! active)
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
        next();
    else if (code == juce::KeyPress::leftKey)
        back();
    else if (code == juce::KeyPress::escapeKey)
        finish();
    // Unknown keys are swallowed too, as are those pressed during the closing fade, so none
    // reaches the editor while the tour is active.
    return true;
}

void GuideOverlay::resized()
{
    if (active)
    {
        // Jumps to the new places, since a glide would trail behind the window's edge. The old
        // backdrop is stretched to the new size until tick rebuilds it.
        applyLayout (false);
        backdropPending = true;
        resizeTimeMs = editorSeams().now();
        layoutButtons();
        repaint();
    }
    else
    {
        layoutButtons();
    }
}

// --- Painting ----------------------------------------------------------------------------------

void GuideOverlay::paint (juce::Graphics& g)
{
    const float a = clamp01 (opacity.value);
    if (a <= 0.001f)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = juce::jmax (spotWidth.value, 0.0f), h = juce::jmax (spotHeight.value, 0.0f);
    const juce::Rectangle<float> spot (spotCentreX.value - w * 0.5f, spotCentreY.value - h * 0.5f, w, h);
    const bool hasSpot = w >= 1.0f && h >= 1.0f;
    // The corner shrinks with the spot: one 8 px wide has a radius of 4.
    const float r = juce::jmin (w * 0.5f, h * 0.5f, 10.0f);

    // The scrim with the spotlight's hole.
    juce::Path scrim;
    scrim.addRectangle (0.0f, 0.0f, W, H);
    if (hasSpot)
        scrim.addRoundedRectangle (spot, r);
    // With the even-odd rule the spot, lying inside both shapes, counts as outside and stays open.
    // Non-zero winding would fill it.
    scrim.setUsingNonZeroWinding (false);
    g.setColour (juce::Colours::black.withAlpha (0.68f * a));
    g.fillPath (scrim);

    // The spotlight's rim: a soft halo and a crisp line.
    if (hasSpot)
    {
        // The rim fades in with the spot's size: at 15 px it has half its strength, from 30 px on
        // all of it.
        const float glow = clamp01 (juce::jmin (w, h) / 30.0f) * a;
        // From the outermost ring, 6 px out at 0.035, to the innermost, 1.5 px out at 0.14.
        for (int n = 4; n >= 1; --n)
        {
            const float grow = 1.5f * (float) n;
            auto ring = spot.expanded (grow);
            ring.setSize (juce::jmax (0.0f, ring.getWidth()), juce::jmax (0.0f, ring.getHeight()));
            g.setColour (juce::Colours::white.withAlpha ((float) (5 - n) * 0.035f * glow));
            g.drawRoundedRectangle (ring, r + grow, 1.5f);
        }
        g.setColour (juce::Colours::white.withAlpha (0.55f * glow));
        g.drawRoundedRectangle (spot, r, 1.2f);
    }

    drawCard (g, a);
}

void GuideOverlay::drawCard (juce::Graphics& g, float a)
{
    const float ch = juce::jmax (cardHeight.value, 60.0f);
    const juce::Rectangle<float> card (cardX.value, cardY.value, (float) cardWidth, ch);

    juce::Graphics::ScopedSaveState saved (g);
    // Also keeps the transparency layer below to the card's size instead of the overlay's.
    g.reduceClipRegion (card.expanded (30.0f).getSmallestIntegerContainer());
    // The layer fades the card as one picture; fading each part alone would let the lower ones
    // show through. At full opacity it is left out to save the work.
    const bool layer = a < 0.999f;
    if (layer)
        g.beginTransparencyLayer (a);

    const float corner = juce::jmin (14.0f, card.getWidth() * 0.5f, card.getHeight() * 0.5f);
    juce::Path shape;
    shape.addRoundedRectangle (card, corner);

    drawCardShadow (g, card, shadowPicture);

    {
        juce::Graphics::ScopedSaveState inside (g);
        g.reduceClipRegion (shape);
        const bool frosted = backdrop.isValid();
        if (frosted)
        {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (1.0f);
            // Drawn at the overlay's size and clipped to the card, so the card shows the piece of
            // the picture that lies behind it.
            g.drawImage (backdrop, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()),
                         juce::RectanglePlacement::stretchToFit);
        }
        g.setGradientFill (juce::ColourGradient (juce::Colour (frosted ? 0x6e1d1d21u : 0xf01a1a1du), card.getX(), card.getY(),
                                                 juce::Colour (frosted ? 0x8c0a0a0du : 0xf50b0b0du), card.getX(), card.getBottom(), false));
        g.fillRect (card);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.12f), card.getX() + 30.0f, card.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), card.getX() + 250.0f, card.getY() + 140.0f, true));
        g.fillRect (card);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x16ffffffu), card.getX(), card.getY(),
                                                 juce::Colour (0x00ffffffu), card.getX(), card.getY() + ch * 0.5f, false));
        g.fillRect (card);
    }

    drawSoftGlow (g, card, 14.0f, 0.45f, 0.0f);

    // The step dots, ending 18 px before the card's right edge.
    const int N = (int) steps.size();
    // A dot is 7 px wide with a 3 px gap. Five dots take 35 + 12 = 47 px, so the row runs from 275
    // to 322 in the card.
    const float rowStart = card.getX() + 322.0f - (float) (7 * N + 3 * (N - 1));
    for (int i = 0; i < N; ++i)
    {
        g.setColour (juce::Colours::white.withAlpha (dotAlpha (dotPosition.value, i)));
        g.fillRoundedRectangle (rowStart + 10.0f * (float) i, card.getY() + 23.0f, 7.0f, 2.0f, 1.0f);
    }

    // The content: leaving ghosts, then the entering step; never over the button row.
    {
        juce::Graphics::ScopedSaveState content (g);
        // The card's height may still be gliding when a longer text appears; the clip holds that
        // text back until there is room.
        g.reduceClipRegion (juce::Rectangle<float> (card.getX() + 2.0f, card.getY(), 336.0f, ch - 50.0f).getSmallestIntegerContainer());
        auto drawWith = [&] (int step, float alpha, float offset) {
            if (alpha >= 0.997f)
            {
                drawContent (g, step, offset);
            }
            else
            {
                g.beginTransparencyLayer (alpha);
                drawContent (g, step, offset);
                g.endTransparencyLayer();
            }
        };
        for (const auto& ghost : ghosts)
        {
            const float o = ghostOpacity (ghost);
            if (ghost.step >= 0 && ghost.step < N && o > 0.003f)
            {
                const float s = clamp01 (ghost.elapsed / ghostSeconds);
                const float S = (3.0f - 2.0f * s) * s * s;
                // The ghost moves on 12 px against the tour's direction: going forward, from
                // offset 0, it is at -6 when S is 0.5.
                drawWith (ghost.step, o, ghost.startOffset - (float) ghost.direction * 12.0f * S);
            }
        }
        const float p = entranceProgress();
        // Going forward the text comes from 16 px to the right, going back from the left, and ends
        // at offset 0.
        if (p > 0.003f && shownStep >= 0 && shownStep < N)
            drawWith (shownStep, p, (float) direction * 16.0f * (1.0f - p));
    }

    if (layer)
        g.endTransparencyLayer();
}

void GuideOverlay::drawCardShadow (juce::Graphics& g, juce::Rectangle<float> card, juce::Image& tallShadow)
{
    const float corner = juce::jmin (14.0f, card.getWidth() * 0.5f, card.getHeight() * 0.5f);
    const juce::DropShadow shadow (juce::Colours::black.withAlpha (0.5f), 18, { 0, 6 });

    // Blurring the shadow would be most of a frame's drawing. It is blurred once for a tall
    // card; a card of another height takes its top half from the picture's top and its
    // bottom half from the picture's bottom (the rows between are all alike).
    constexpr int margin = 28, tallCard = 640;
    // Halves can be joined only where the rows are alike. Corner, blur and drop reach 14 + 18 + 6
    // = 38 px into the card, just within the 40 px half of an 80 px card. Other sizes are blurred
    // afresh at each drawing.
    if (card.getWidth() != (float) cardWidth || card.getHeight() < 80.0f || card.getHeight() > (float) tallCard)
    {
        juce::Path shape;
        shape.addRoundedRectangle (card, corner);
        shadow.drawForPath (g, shape);
        return;
    }
    if (! tallShadow.isValid())
    {
        // The caller keeps the picture, so it must pass the same image each time to gain from it.
        // The 28 px margin holds the blur and the drop, 18 + 6 = 24.
        tallShadow = juce::Image (juce::Image::ARGB, cardWidth + 2 * margin, tallCard + 2 * margin, true);
        juce::Graphics sg (tallShadow);
        juce::Path local;
        local.addRoundedRectangle ((float) margin, (float) margin, (float) cardWidth, (float) tallCard, 14.0f);
        shadow.drawForPath (sg, local);
    }
    const int x = juce::roundToInt (card.getX()) - margin, y = juce::roundToInt (card.getY()) - margin;
    // A card at y = 100 and 200 high has its picture start at 72, split at 200 and end at 328. The
    // second drawing places the 696 px picture at -368, so its last row lands on the shadow's end.
    const int h = juce::roundToInt (card.getHeight()), split = y + margin + h / 2;
    const int bottom = y + h + 2 * margin;
    g.setOpacity (1.0f);
    {
        juce::Graphics::ScopedSaveState top (g);
        g.reduceClipRegion (x, y, tallShadow.getWidth(), split - y);
        g.drawImageAt (tallShadow, x, y);
    }
    {
        juce::Graphics::ScopedSaveState low (g);
        g.reduceClipRegion (x, split, tallShadow.getWidth(), bottom - split);
        g.drawImageAt (tallShadow, x, bottom - tallShadow.getHeight());
    }
}

void GuideOverlay::drawContent (juce::Graphics& g, int step, float offset)
{
    const float ch = juce::jmax (cardHeight.value, 60.0f);
    // Only the x position takes the offset, so texts slide sideways.
    auto area = juce::Rectangle<float> (cardX.value, cardY.value, (float) cardWidth, ch).reduced (18.0f).translated (offset, 0.0f);

    const auto counter = "STEP " + juce::String (step + 1) + " OF " + juce::String ((int) steps.size());
    g.setFont (makeUiFont (8.5f, 0.28f, true));
    g.setColour (juce::Colour (0xffa2a2a6u));
    g.drawText (counter, area.removeFromTop (juce::jmin (12.0f, area.getHeight())), juce::Justification::centredLeft, false);
    area.removeFromTop (juce::jmin (6.0f, area.getHeight()));

    g.setFont (makeUiFont (15.0f, 0.04f, true));
    g.setColour (juce::Colours::white);
    // step indexes the vector unchecked; drawCard has already tested it against the number of
    // steps.
    g.drawText (steps[(size_t) step].title, area.removeFromTop (juce::jmin (20.0f, area.getHeight())), juce::Justification::centredLeft, true);
    area.removeFromTop (juce::jmin (8.0f, area.getHeight()));

    if (step < (int) layouts.size())
    {
        const auto& layout = layouts[(size_t) step];
        // Drawn at its full height even on a card that is still growing; drawCard's clip cuts what
        // does not fit.
        layout.draw (g, { area.getX(), area.getY(), 304.0f, layout.getHeight() });
    }
}

// The frame loop: pacing, each part's share of the frame in its order, the repaints the
// frame throttles, the renderer choice and the 30 Hz fallback timer.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/EqLookAndFeel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/modules/KeptLayer.h"
#include "editor/modules/LinkEdits.h"
#include "parameters/ParameterLayout.h"
#include "platform/Edition.h"
#include "processor/AppearanceSettings.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"
#include "processor/LinkSlots.h"

#include <cmath>

namespace
{
    float rawValue (const EditorServices& p, const juce::String& id, float fallback = 0.0f)
    {
        auto* v = p.parameters.getRawParameterValue (id);
        return v != nullptr ? v->load() : fallback;
    }

    /** TAVI_RENDERER, read once per process and lower-cased. */
    const juce::String& rendererSetting()
    {
        static const juce::String value = juce::SystemStats::getEnvironmentVariable ("TAVI_RENDERER", {}).toLowerCase();
        return value;
    }
}

// --- Renderer choice --------------------------------------------------------------------

int TAVIAudioProcessorEditor::rendererIndexFor (const juce::String& value, const juce::StringArray& engines)
{
    if (value.isEmpty())
        return -1;
    return engines.indexOf (value == "d2d" ? "Direct2D" : "Software Renderer");
}

void TAVIAudioProcessorEditor::applyRendererChoice()
{
    const auto& value = rendererSetting();
    if (value.isEmpty())
        return;

    auto* peer = isOnDesktop() ? getPeer() : (getParentComponent() != nullptr ? getParentComponent()->getPeer() : nullptr);
    if (peer == nullptr)
        return;

    if (peer != rendererPeer)
    {
        rendererPeer = peer;
        rendererIndex = rendererIndexFor (value, peer->getAvailableRenderingEngines());
    }
    if (rendererIndex >= 0 && rendererIndex != peer->getCurrentRenderingEngine())
        peer->setCurrentRenderingEngine (rendererIndex);
}

void TAVIAudioProcessorEditor::parentHierarchyChanged()
{
    applyRendererChoice();
}

// --- Hooks of the frame ------------------------------------------------------------------

void TAVIAudioProcessorEditor::repaintTextButtons (juce::Component& root, bool includeFlat)
{
    repaintTextButtons (root, includeFlat, {});
}

void TAVIAudioProcessorEditor::repaintTextButtons (juce::Component& root, bool includeFlat,
                                                   const std::function<bool (juce::Component&)>& changed)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;   // a hidden subtree is never repainted
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const auto& props = button->getProperties();
            if (! props.contains ("glyph") && (includeFlat || ! props.contains ("flat")) && (! changed || changed (*button)))
            {
                if (changed)
                    repaintForSheen (*button);
                else
                    button->repaint();
            }
        }
        repaintTextButtons (*child, includeFlat, changed);
    }
}

void TAVIAudioProcessorEditor::repaintForSheen (juce::Component& c)
{
    if (auto* layer = dynamic_cast<KeptLayer*> (c.getCachedComponentImage()))
        layer->repaintForLook();
    else
        c.repaint();
}

bool TAVIAudioProcessorEditor::sheenMoved (juce::Component& c)
{
    // The drawing notes the sheen's alpha it used; the same alpha draws the same pixels.
    return EqLookAndFeel::sheenLevel (c) != (int) c.getProperties().getWithDefault ("sheenDrawn", -1);
}

bool TAVIAudioProcessorEditor::linkTouchesUnusedBand (const links::Link& link) const
{
    // The raw "used" value: a band that only belongs to another view still exists, and a
    // view change must not cut its links.
    auto unused = [this] (int band) {
        return band >= 0 && band < 100 && rawValue (processor, bandParamId (band, "used")) < 0.5f;
    };
    return unused (link.sb) || unused (link.db);
}

// --- The frame ---------------------------------------------------------------------------

void TAVIAudioProcessorEditor::frameTick()
{
    const auto& seams = editorSeams();

    // Pacing: on displays faster than about 95 Hz only every second or third call works.
    const double now = seams.now();
    const double dt = frames.lastTickCallMs > 0.0 ? now - frames.lastTickCallMs : 16.7;
    frames.lastTickCallMs = now;
    if (dt >= 3.0)
    {
        frames.frameIntervalAvgMs += (juce::jmin (dt, 50.0) - frames.frameIntervalAvgMs) * 0.05;
        const int every = juce::jmax (1, (int) std::ceil (11.0 / frames.frameIntervalAvgMs - 0.05));
        if (++frames.frameSkipCount < every)
            return;
        frames.frameSkipCount = 0;
    }

    const double t = seams.now();
    holdDisplayPictureAtRest();
    holdLogoUnderlayAtRest();
    // At rest the frame works only when something wakes it or the strip's drift steps.
    if (! rest.shouldWork (t))
        return;
    // A wake shows every step of the strip's drift again from this frame on.
    paceTimer();

    const float frameSeconds = frames.lastFrameMs > 0.0 ? (float) juce::jlimit (0.001, 0.1, (t - frames.lastFrameMs) / 1000.0) : 1.0f / 60.0f;
    frames.lastFrameMs = t;
    frames.lastFrameSeconds = frameSeconds;
    ++frames.workedFrames;

    frameWork (t, frameSeconds);
    rest.noteFrame (t, frameWasQuiet());
    paceTimer();
    holdDisplayPictureAtRest();
    holdLogoUnderlayAtRest();
}

bool TAVIAudioProcessorEditor::frameWasQuiet()
{
    const auto& strip = moduleStrip.devicePanel;
    return coverDone
        && eqDisplay.frame().framesSinceRepaint > 0
        && ! frames.pointerOver
        && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
        && ! guideOverlay.isVisible()
        && ! (strip.isVisible() && strip.movedLastTick)
        && ! moduleStrip.modulePicker.isVisible()
        && ! moduleStrip.modAutoPanel.isVisible()
        // The rack and a unit screen rest once nothing they show moves (the rack's badge
        // and space stop with the loop); the INSTANCES panel and the home page keep their
        // own clocks and never rest.
        && (! screens.rackScreen.isVisible() || screens.rackScreen.isStill())
        && (! screens.instanceScreen.isVisible() || screens.instanceScreen.isStill())
        && ! screens.instancePanel.isVisible()
        && ! screens.homePage.isVisible();
}

void TAVIAudioProcessorEditor::holdDisplayPictureAtRest()
{
    // At rest the display stands still, but the boxes and buttons over it still repaint as
    // their sheen moves. Held in a kept picture, the display is laid again from it under
    // each such repaint instead of painting itself; its own repaints still paint it (only
    // where they ask). The picture is let go as the loop wakes or the backdrop changes.
    const bool hold = rest.resting() && ! fullWindowRackVisible() && isShownNow (eqDisplay);
    const bool held = eqDisplay.getCachedComponentImage() != nullptr;
    if (held && (! hold || eqDisplay.backdrop.changeCount != frames.displayHeldBackdrop))
        eqDisplay.setCachedComponentImage (nullptr);
    else if (hold && ! held)
    {
        frames.displayHeldBackdrop = eqDisplay.backdrop.changeCount;
        eqDisplay.setCachedComponentImage (new KeptLayer (eqDisplay));
    }
}

void TAVIAudioProcessorEditor::holdLogoUnderlayAtRest()
{
    // At rest the logo still moves; holding a picture of what lies under it lets each of
    // its repaints paint the logo alone, not the display and the editor under it. The
    // picture is let go as the loop wakes, and whenever anything under the logo may have
    // changed: the display painted, the backdrop moved, the logo moved or hid.
    auto& logo = header.logoButton;
    const auto key = std::make_tuple (eqDisplay.curveSnapshot.generation, eqDisplay.backdrop.changeCount, logo.getBounds());
    if (logo.holdsUnderlay() && (! rest.resting() || key != frames.logoUnderlayKey || ! isShownNow (logo)))
        logo.dropUnderlay();
    if (rest.resting() && ! logo.holdsUnderlay() && ! fullWindowRackVisible() && logo.holdUnderlay())
        // Taken after the picture: its own paint of the display counts as one.
        frames.logoUnderlayKey
            = std::make_tuple (eqDisplay.curveSnapshot.generation, eqDisplay.backdrop.changeCount, logo.getBounds());
}

void TAVIAudioProcessorEditor::paceTimer()
{
    const double now = editorSeams().now();
    // At rest the frames come from the window's own frame callback, which runs anyway; the
    // slow timer is then only a fallback for a window whose frame callback stops, and each
    // call of it wakes the program for nothing: once a second.
    const int wanted = rest.resting() ? restTimerMs : 33;
    if (isTimerRunning() && getTimerInterval() != wanted)
        startTimer (wanted);
    // At rest the strip shows every fourth step of its drift and the processor's timers
    // slow; a wake brings both back at once.
    moduleStrip.devicePanel.setRestingDrift (rest.resting(), now);
    processor.setTimersResting (isTimerRunning() && rest.resting());
    for (auto* layer : sheenLayers)
        if (layer->keepsLooks() != rest.resting())
            layer->keepLooks (rest.resting());
    // At rest the logo's orbits step on a grid and are laid from layers drawn once.
    auto& logoProperties = header.logoButton.getProperties();
    if ((bool) logoProperties[EqLookAndFeel::logoRestingProperty] != rest.resting())
        logoProperties.set (EqLookAndFeel::logoRestingProperty, rest.resting());
    // Every resting frame: a pointer event on another window of the program (the title bar,
    // say) starts the desktop's poll again without waking the editor.
    if (rest.resting())
        FrameRest::stopDesktopPointerPoll();
}

void TAVIAudioProcessorEditor::frameWork (double now, float frameSeconds)
{
    const int edition = getEdition();
    const auto& seams = editorSeams();

    applyRendererChoice();

    eqDisplay.harmonicsPlaced = moduleStrip.containsModule (ModuleId::harmonics);
    eqDisplay.resonancePlaced = moduleStrip.containsModule (ModuleId::resonance);
    eqDisplay.unmaskPlaced = moduleStrip.containsModule (ModuleId::unmask);
    eqDisplay.widenerPlaced = moduleStrip.containsModule (ModuleId::widener);

    eqDisplay.tick (now);
    if (guideOverlay.isVisible())
        guideOverlay.tick (now);

    // The tour starts by itself once, in the equaliser product, after the cover is gone,
    // for a user who has not seen it yet.
    if (! guideStarted && coverDone && isShownNow (*this) && edition == Edition::equaliser)
    {
        guideStarted = true;
        if (juce::SystemStats::getEnvironmentVariable ("TAVI_NO_GUIDE", {}).isEmpty() && ! isGuideSeen())
        {
            setGuideSeen();
            buildGuideSteps();
        }
    }

    // One off-screen paint of the strip, so that its first real paint is quick.
    moduleStrip.warmUpOnce (isShownNow (*this));

    // The rack's ambient clocks stand still while the loop rests: its resting frames then
    // find nothing to repaint.
    screens.rackScreen.clockRuns = ! rest.resting();
    screens.frame (frameSeconds);

    // Opening cover: opaque for four shown frames, then a smootherstep fade of 1100 ms.
    if (! coverDone && isShownNow (*this))
    {
        ++coverFrames;
        if (coverFrames <= 4)
            coverAlpha = 1.0f;
        else
        {
            if (coverStartMs <= 0.0)
                coverStartMs = now;
            const double p = juce::jlimit (0.0, 1.0, (now - coverStartMs) / 1100.0);
            coverAlpha = (float) (1.0 - p * p * p * (p * (6.0 * p - 15.0) + 10.0));
            if (p >= 1.0)
            {
                coverAlpha = 0.0f;
                coverDone = true;
            }
        }
        repaint();
    }

    outputMeter.updateOutputMeter (frameSeconds);

    // Keys held with Shift, for the modifier taps. The live modifier flags and the
    // window's focus are questions to the window system: they are asked only while the
    // pointer is over the editor, a tap is pending or the key events say a modifier is
    // held (with the pointer elsewhere the keys come only through the focused window,
    // whose key events keep JUCE's modifier flags up to date).
    {
        const bool pointerOver = isMouseOver (true);
        frames.pointerOver = pointerOver;
        const auto known = juce::ModifierKeys::currentModifiers;
        const bool askLive = seams.modifiers || pointerOver || taps.ctrlShiftArmed || taps.shiftArmed
                             || known.isShiftDown() || known.isCtrlDown();
        const auto mods = askLive ? seams.currentModifiers() : known;
        bool letterOrDigit = false, other = false;
        if (mods.isShiftDown())
        {
            for (int k = 'A'; k <= 'Z' && ! letterOrDigit; ++k) letterOrDigit = seams.isKeyDown (k);
            for (int k = '0'; k <= '9' && ! letterOrDigit; ++k) letterOrDigit = seams.isKeyDown (k);
            for (int k : { juce::KeyPress::tabKey, juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::spaceKey,
                           juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey,
                           juce::KeyPress::upKey, juce::KeyPress::downKey })
                if (! other) other = seams.isKeyDown (k);
        }
        // Without Shift or Ctrl held and no tap pending, the taps do not read it.
        const bool tapsLook = mods.isShiftDown() || mods.isCtrlDown() || taps.ctrlShiftArmed || taps.shiftArmed;
        const bool active = tapsLook && isShownNow (*this) && (pointerOver || (getPeer() != nullptr && getPeer()->isFocused()));
        detectModifierTaps (mods, letterOrDigit, other, active, now);
    }

    settingsMenu.fadeSwitches (frameSeconds);
    bandControls.fadeControls (frameSeconds, frames.frameCounter);
    fadePanels (frameSeconds);
    ++frames.frameCounter;
    // The logo moves every 33 ms in the display's repaint frames; the pass over the boxes'
    // and buttons' sheen is taken in the same frames, so that their repaints join. At rest
    // the logo moves in the resting frames and the sheen steps once a second, both over the
    // display's held picture (the rack product's logo stands still with its badge, and so
    // does the sheen). Its pulse is a function of the time, so a step lands where it would.
    const bool logoFrame
        = now - frames.logoStampMs >= 33.0 && eqDisplay.isRepaintIdle() && ! (rest.resting() && fullWindowRackVisible());
    if (logoFrame)
        frames.logoStampMs = now;
    throttleRepaints (now, logoFrame && (! rest.resting() || now - frames.stamp66Ms >= restingSheenStepMs));

    bandControls.stampVisibleCard (now);

    header.writeBadgeTexts();

    if (logoFrame)
    {
        ++frames.logoFrames;
        header.logoButton.repaint();
    }

    stripRoll.step (frameSeconds, now);
    moduleStrip.frame (frameSeconds, now, eqDisplay.isVisible(), eqDisplay.model().selectedBand);

    if (! processor.linkSet.getLinkList().empty())
        removeLinksIf (processor, [this] (const links::Link& l) { return linkTouchesUnusedBand (l); });

    moduleStrip.tickPicker (frameSeconds);

    settingsMenu.frame (frameSeconds, now, header.menuWanted());

    processor.history.commitPending (false);

    if (eqDisplay.backdrop.changeCount != frames.backdropChangeSeen)
    {
        frames.backdropChangeSeen = eqDisplay.backdrop.changeCount;
        if (edition == Edition::homePage)
            repaint (0, 460, getWidth(), 30);
        for (juce::Component* c : { (juce::Component*) &moduleStrip.devicePanel, (juce::Component*) &screens.instancePanel,
                                    (juce::Component*) &screens.rackScreen })
            if (isShownNow (*c))
                c->repaint();
    }
}

void TAVIAudioProcessorEditor::fadePanels (float frameSeconds)
{
    bandControls.fadeCard (frameSeconds);
    customFilterEditor.frame (frameSeconds, frames.frameCounter, eqDisplay.frame().framesSinceRepaint == 0);
    settingsMenu.fadeMenu (frameSeconds, header.menuWanted());
    // Presets (before the frame counter moves on).
    presetMenu.presetTick (frames.frameCounter);
    header.fadeGainList (frameSeconds);
}

void TAVIAudioProcessorEditor::throttleRepaints (double now, bool sheenFrame)
{
    if (now - frames.stamp33Ms >= 33.0)
    {
        frames.stamp33Ms = now;
        for (juce::Component* c : { (juce::Component*) &settingsMenu.menuPanel, (juce::Component*) &moduleStrip.modAutoPanel,
                                    (juce::Component*) &header.gainList })
            if (isShownNow (*c))
                c->repaint();
    }

    // Each step of the strip's drift is drawn once; at rest only where it shows.
    if (moduleStrip.devicePanel.animates() && isShownNow (moduleStrip.devicePanel))
    {
        const auto step = moduleStrip.devicePanel.shownStepAt (now);
        if (moduleStrip.devicePanel.restingDrift())
        {
            frames.stripStepDrawn = step;
            moduleStrip.devicePanel.repaintRestingDrift (now);
        }
        else if (step != frames.stripStepDrawn)
        {
            frames.stripStepDrawn = step;
            moduleStrip.devicePanel.repaint();
        }
    }

    const bool repaintFrame = eqDisplay.isRepaintIdle();
    if (now - frames.stamp66Ms >= 66.0 && repaintFrame && sheenFrame)
    {
        frames.stamp66Ms = now;
        ++frames.sheenPasses;
        const bool full = now - frames.stamp200Ms >= 200.0;
        if (full)
            frames.stamp200Ms = now;
        // Boxes and buttons change here only by their sheen; each repaints when its sheen
        // has moved far enough to show (every change of state repaints it anyway).
        auto repaintBox = [full] (juce::ComboBox* box) {
            if (isShownNow (*box) && (full || ! box->getProperties().contains ("flat")) && sheenMoved (*box))
                repaintForSheen (*box);
        };
        for (auto* box : header.boxes()) repaintBox (box);
        for (auto* box : bandControls.boxes()) repaintBox (box);
        for (auto* box : settingsMenu.boxes()) repaintBox (box);
        repaintTextButtons (*this, full, &sheenMoved);
    }

    if (repaintFrame)
    {
        auto* c = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        for (; c != nullptr && c != this; c = c->getParentComponent())
        {
            auto* button = dynamic_cast<juce::TextButton*> (c);
            const bool candidate = (button != nullptr && ! button->getProperties().contains ("glyph")
                                    && ! button->getProperties().contains ("ctxDelete"))
                                   || dynamic_cast<juce::ComboBox*> (c) != nullptr;
            if (candidate)
            {
                if (c->isEnabled() && isShownNow (*c) && isParentOf (c))
                    c->repaint();
                break;
            }
        }
    }

    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
    {
        auto* c = modal.getModalComponent (i);
        if (c == nullptr || c == this || dynamic_cast<juce::DocumentWindow*> (c) != nullptr)
            continue;
        auto& props = c->getProperties();
        if (props.contains ("openAt"))
        {
            const double age = (now - (double) props["openAt"]) / 1000.0;
            if (age < 0.5)
                c->setAlpha (age >= 0.34 ? 1.0f : easeOutCubic ((float) (age / 0.34)));
        }
        // A menu's items rise into place over their first 0.44 s; after that an open menu
        // repaints itself when its highlight moves. Painting it every frame would paint
        // whatever lies under it too (the display, a card), keeping the window too busy to
        // answer the pointer and the keys at once.
        if (! props.contains ("shownAt"))
            props.set ("shownAt", props.getWithDefault ("openAt", now));
        if (now - (double) props["shownAt"] < 600.0)
            c->repaint();
        else if (c->getName() == "menu")
            EqLookAndFeel::noteMenuStillOpen();
    }
}

void TAVIAudioProcessorEditor::timerCallback()
{
    if (editorSeams().now() - frames.lastFrameMs > 80.0)
        frameTick();

    bandControls.refreshBandControls();

    // The live mouse buttons are a question to the window system: asked only when there
    // is something to save.
    if (settingsMenu.appearanceDirty())
        settingsMenu.saveAppearanceWhenIdle (editorSeams().currentModifiers().isAnyMouseButtonDown());
}

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/modules/LinkEdits.h"
#include "editor/look/SharedDrawing.h"
#include "parameters/ParameterLayout.h"
#include "processor/AppearanceSettings.h"
#include "platform/Edition.h"
#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <cmath>

namespace
{
    float rawValue (TAVIAudioProcessor& p, const juce::String& id, float fallback = 0.0f)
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

    bool mouseIsOver (juce::Component& c)
    {
        return c.isMouseOver (false) && c.isEnabled() && c.isVisible();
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
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;   // a hidden subtree is never repainted
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            const auto& props = button->getProperties();
            if (! props.contains ("glyph") && (includeFlat || ! props.contains ("flat")))
                button->repaint();
        }
        repaintTextButtons (*child, includeFlat);
    }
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
    const double dt = lastTickCallMs > 0.0 ? now - lastTickCallMs : 16.7;
    lastTickCallMs = now;
    if (dt >= 3.0)
    {
        frameIntervalAvgMs += (juce::jmin (dt, 50.0) - frameIntervalAvgMs) * 0.05;
        const int every = juce::jmax (1, (int) std::ceil (11.0 / frameIntervalAvgMs - 0.05));
        if (++frameSkipCount < every)
            return;
        frameSkipCount = 0;
    }

    const double t = seams.now();
    const float frameSeconds = lastFrameMs > 0.0 ? (float) juce::jlimit (0.001, 0.1, (t - lastFrameMs) / 1000.0) : 1.0f / 60.0f;
    lastFrameMs = t;
    lastFrameSeconds = frameSeconds;
    ++workedFrames;

    frameWork (t, frameSeconds);
}

void TAVIAudioProcessorEditor::frameWork (double now, float frameSeconds)
{
    const int edition = getEdition();
    const auto& seams = editorSeams();

    applyRendererChoice();

    eqDisplay.harmonicsPlaced = devicePanel.containsModule (7);
    eqDisplay.resonancePlaced = devicePanel.containsModule (8);
    eqDisplay.unmaskPlaced = devicePanel.containsModule (9);
    eqDisplay.widenerPlaced = devicePanel.containsModule (14);

    eqDisplay.tick (now);
    if (guideOverlay.isVisible())
        guideOverlay.tick (now);

    // The tour starts by itself once, in the equaliser product, after the cover is gone.
    if (! guideStarted && coverDone && isShowing() && edition == 1)
    {
        guideStarted = true;
        if (juce::SystemStats::getEnvironmentVariable ("TAVI_NO_GUIDE", {}).isEmpty() && ! isGuideSeen())
        {
            setGuideSeen();
            buildGuideSteps();
        }
    }

    // One off-screen paint of the strip, so that its first real paint is quick.
    if (! stripWarmedUp && isShowing() && edition != 2 && devicePanel.getWidth() > 0 && devicePanel.getHeight() > 0)
    {
        stripWarmedUp = true;
        if (! devicePanel.isShowing())
        {
            juce::Image image (juce::Image::ARGB, devicePanel.getWidth(), devicePanel.getHeight(), true);
            juce::Graphics g (image);
            devicePanel.paintEntireComponent (g, true);
        }
    }

    if (instancePanel.isShowing())
    {
        const auto colour = processor.specColA.load();
        if (eqDisplay.curveSnapshot.generation != instancePanelGeneration || colour != instancePanelColour)
        {
            instancePanelGeneration = eqDisplay.curveSnapshot.generation;
            instancePanelColour = colour;
            instancePanel.repaintRow (0);
        }
        instancePanel.recordActivity();
        instancePanel.repaintRow (1);
    }

    if (instanceScreen.isVisible() && instanceScreen.shownBay >= 0)
    {
        const int bay = instanceScreen.shownBay;
        const int kind = getBayKind (processor, bay);
        if (kind != instanceScreen.openedKind)
            showScreen (kind != 0 ? bay : -2);
        instanceScreen.recordMeterHistory();
        instanceScreen.repaint();
    }

    if (rackScreen.isVisible())
        rackScreen.frameTick (frameSeconds);
    if (homePage.isVisible())
        homePage.tick (frameSeconds);

    // Opening cover: opaque for four shown frames, then a smootherstep fade of 1100 ms.
    if (! coverDone && isShowing())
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

    updateOutputMeter (frameSeconds);

    // Keys held with Shift, for the modifier taps.
    {
        const auto mods = seams.currentModifiers();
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
        const bool active = isShowing() && (isMouseOver (true) || (getPeer() != nullptr && getPeer()->isFocused()));
        detectModifierTaps (mods, letterOrDigit, other, active, now);
    }

    fadeSwitches (frameSeconds);
    fadePanels (frameSeconds, now);
    ++frameCounter;
    throttleRepaints (now);

    if (bandCard.isVisible())
        lastBandEditMs = now;

    writeBadgeTexts();

    if (now - logoStampMs >= 33.0 && eqDisplay.isRepaintIdle())
    {
        logoStampMs = now;
        logoButton.repaint();
    }

    rollModuleStrip (frameSeconds, now);

    if (devicePanel.isVisible())
    {
        refreshModuleStrip();
        devicePanel.tick (frameSeconds);
        syncModuleBands();
    }

    if (modAutoPanel.isVisible())
    {
        if (devicePanel.isVisible() && eqDisplay.isVisible() && devicePanel.containsModule (modAutoPanel.moduleId))
        {
            positionModAutoPanel();
            modAutoPanel.appear = juce::jmin (1.0f, modAutoPanel.appear + frameSeconds / 0.45f);
            animatePopIn (modAutoPanel, modAutoPanel.appear,
                          { modAutoPanel.getWidth() * 0.5f, modAutoPanel.getHeight() - 14.0f }, 0.9f, 8.0f);
        }
        else
        {
            modAutoPanel.close();
        }
    }

    if (! processor.linkSet.getLinkList().empty())
        removeLinksIf (processor, [this] (const links::Link& l) { return linkTouchesUnusedBand (l); });

    if (modulePicker.isVisible())
    {
        if (devicePanel.isVisible()) modulePicker.tick (frameSeconds);
        else modulePicker.setVisible (false);
    }

    if (removeAllDeadline > 0.0 && (now >= removeAllDeadline || ! logoButton.getToggleState()))
        resetRemoveUnitsButton();

    {
        const float target = removeAllButton.isMouseOver (false) && removeAllButton.isEnabled() && removeAllButton.isVisible() ? 1.0f : 0.0f;
        float h = (float) removeAllButton.getProperties().getWithDefault ("hover", 0.0f);
        if (h != target)
        {
            h += (1.0f - std::exp (-frameSeconds / 0.09f)) * (target - h);
            if (std::abs (target - h) < 0.004f)
                h = target;
            removeAllButton.getProperties().set ("hover", h);
        }
        removeAllButton.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteText).interpolatedWith (juce::Colour (0xffffa8a8u), h));
        if (h > 0.0f && menuPanel.isShowing())
            removeAllButton.repaint();
    }

    processor.history.commitPending (false);

    if (eqDisplay.backdrop.changeCount != backdropChangeSeen)
    {
        backdropChangeSeen = eqDisplay.backdrop.changeCount;
        if (edition == 0)
            repaint (0, 460, getWidth(), 30);
        for (juce::Component* c : { (juce::Component*) &devicePanel, (juce::Component*) &instancePanel, (juce::Component*) &rackScreen })
            if (c->isShowing())
                c->repaint();
    }
}

void TAVIAudioProcessorEditor::fadeSwitches (float frameSeconds)
{
    for (auto* button : { &analyzerToggle, &readoutToggle })
    {
        const float target = button->getToggleState() ? 1.0f : 0.0f;
        float v = (float) button->getProperties().getWithDefault ("swPos", target);
        if (v == target)
            continue;
        v += (1.0f - std::exp (-frameSeconds / 0.06f)) * (target - v);
        if (std::abs (target - v) < 0.01f)
            v = target;
        button->getProperties().set ("swPos", v);
        button->repaint();
    }

    if (bandTypePanel.isShowing() || bandCard.isShowing())
    {
        for (juce::Component* c : { (juce::Component*) &powerButton, (juce::Component*) &deleteBandButton, (juce::Component*) &bandTypeBox,
                                    (juce::Component*) &channelBox, (juce::Component*) &slopeBox })
        {
            const float target = (mouseIsOver (*c) && c->isEnabled()) ? 1.0f
                                 : ((bool) c->getProperties().getWithDefault ("rcHot", false) ? 1.0f : 0.0f);
            float h = (float) c->getProperties().getWithDefault ("hover", 0.0f);
            if (h != target)
            {
                h += (1.0f - std::exp (-frameSeconds / 0.08f)) * (target - h);
                if (std::abs (target - h) < 0.002f)
                    h = target;
                c->getProperties().set ("hover", h);
                c->repaint();
            }
        }
        if (frameCounter % 2 == 0)
        {
            if (bandTypePanel.isShowing()) bandTypePanel.repaint();
            if (bandCard.isShowing()) bandCard.repaint();
        }
    }
}

void TAVIAudioProcessorEditor::fadePanels (float frameSeconds, double)
{
    // Band card.
    if (bandCard.band >= 0 && bandCardOpen
        && (bandCard.band != eqDisplay.model().selectedBand || rawValue (processor, bandParamId (bandCard.band, "used")) < 0.5f))
        closeBandCard();
    if (approachLinear (bandCardAlpha, bandCardOpen ? 1.0f : 0.0f, frameSeconds, 0.3f, 0.12f))
    {
        bandCard.setAlpha (juce::jlimit (0.0f, 1.0f, 3.0f * bandCardAlpha));
        bandCard.setVisible (bandCardAlpha > 0.0f);
    }
    if (bandCard.band >= 0 && ! bandCardOpen && bandCardAlpha <= 0.0f)
    {
        bandCard.band = -1;
        markRightClickTarget (nullptr);
    }
    placeBandCard();

    // Drawn-filter editor.
    if (customFilterOpen
        && (! customFilterPanel.hasBand() || rawValue (processor, bandParamId (customFilterPanel.band, "used")) < 0.5f))
        customFilterOpen = false;
    customFilterPanel.frameTick();
    if (approachLinear (customFilterAlpha, customFilterOpen ? 1.0f : 0.0f, frameSeconds, 0.3f, 0.15f))
    {
        customFilterPanel.setAlpha (easeOutCubic (customFilterAlpha));
        customFilterPanel.setVisible (customFilterAlpha > 0.0f);
    }
    if (! customFilterOpen && customFilterAlpha <= 0.0f && customFilterPanel.isVisible())
        customFilterPanel.setVisible (false);
    if (customFilterPanel.isVisible() && frameCounter % 2 == 0)
        customFilterPanel.repaint();

    // Settings menu.
    if (approachLinear (menuPanelAlpha, logoButton.getToggleState() ? 1.0f : 0.0f, frameSeconds, 0.55f, 0.22f))
    {
        menuPanel.setVisible (menuPanelAlpha > 0.0f);
        animatePopIn (menuPanel, menuPanelAlpha, { 30.0f, 14.0f }, 0.88f, 10.0f);
    }

    // Presets (before the frame counter moves on).
    presetTick();

    // Gain list.
    if (approachLinear (gainListPos, bypassGainButton.getToggleState() ? 1.0f : 0.0f, frameSeconds, 0.34f, 0.15f))
    {
        gainList.setVisible (gainListPos > 0.0f);
        if (gainListPos > 0.0f)
            gainList.toFront (false);
        const float eased = easeOutCubic (gainListPos);
        gainList.setAlpha (eased);
        bypassGainButton.getProperties().set ("chevron", eased);
        bypassGainButton.repaint();
    }
    if (gainList.isShowing())
    {
        const float values[] = { gainList.bypass != nullptr ? gainList.bypass->getValue() : 0.0f,
                                 gainList.inGain != nullptr ? gainList.inGain->getValue() : 0.0f,
                                 gainList.outGain != nullptr ? gainList.outGain->getValue() : 0.0f,
                                 gainList.autoGain != nullptr ? gainList.autoGain->getValue() : 0.0f,
                                 (float) juce::roundToInt (processor.autoGainDb.load() * 10.0f) };
        auto& kept = gainList.getProperties();
        bool changed = false;
        for (int i = 0; i < 5; ++i)
        {
            const juce::Identifier id ("v" + juce::String (i));
            if (! kept.contains (id) || (float) kept[id] != values[i])
            {
                kept.set (id, values[i]);
                changed = true;
            }
        }
        if (changed)
            gainList.repaint();
    }
}

void TAVIAudioProcessorEditor::throttleRepaints (double now)
{
    if (now - stamp33Ms >= 33.0)
    {
        stamp33Ms = now;
        for (juce::Component* c : { (juce::Component*) &menuPanel, (juce::Component*) &modAutoPanel, (juce::Component*) &gainList })
            if (c->isShowing())
                c->repaint();
        if (devicePanel.isShowing() && now - stripStampMs >= 66.0)
        {
            stripStampMs = now;
            devicePanel.repaint();
        }
    }

    const bool repaintFrame = eqDisplay.isRepaintIdle();
    if (now - stamp66Ms >= 66.0 && repaintFrame)
    {
        stamp66Ms = now;
        const bool full = now - stamp200Ms >= 200.0;
        if (full)
            stamp200Ms = now;
        for (auto* box : { &phaseModeBox, &bandTypeBox, &slopeBox, &channelBox, &viewBox, &rangeBox, &presetBox,
                           &sourceBox, &speedBox, &smoothingBox })
            if (box->isShowing() && (full || ! box->getProperties().contains ("flat")))
                box->repaint();
        repaintTextButtons (*this, full);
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
                if (c->isEnabled() && c->isShowing() && isParentOf (c))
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
        if (c->getProperties().contains ("openAt"))
        {
            const double age = (now - (double) c->getProperties()["openAt"]) / 1000.0;
            if (age < 0.5)
                c->setAlpha (age >= 0.34 ? 1.0f : easeOutCubic ((float) (age / 0.34)));
        }
        c->repaint();
    }
}

void TAVIAudioProcessorEditor::writeBadgeTexts()
{
    const bool bypass = rawValue (processor, "bypass") > 0.5f;
    const bool autoGain = rawValue (processor, "auto_gain") > 0.5f;
    float g = processor.autoGainDb.load();
    if (std::abs (g) < 0.05f)
        g = 0.0f;
    const auto gainText = juce::String (g >= 0.0f ? "+" : "") + juce::String (g, 1) + " dB";

    const auto text = bypass ? juce::String ("Bypassed") : (autoGain ? "Auto gain  " + gainText : juce::String ("Bypass & gain"));
    if (text != bypassGainButton.getButtonText())
    {
        bypassGainButton.setButtonText (text);
        bypassGainButton.setColour (juce::TextButton::textColourOffId,
                                    juce::Colour (bypass || autoGain ? paletteText : paletteTextDim));
    }
}

void TAVIAudioProcessorEditor::timerCallback()
{
    if (editorSeams().now() - lastFrameMs > 80.0)
        frameTick();

    refreshBandControls();

    if (appearanceDirty && ! editorSeams().currentModifiers().isAnyMouseButtonDown())
    {
        appearanceDirty = false;
        saveAppearance (processor);
    }
}

// The editor object: its parts put into the window in the order their controls stack,
// wired to each other and to the processor, and the editor's own small operations.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/look/UiFont.h"
#include "editor/modules/KeptLayer.h"
#include "editor/shell/GuideSteps.h"
#include "editor/shell/Screens.h"
#include "parameters/ParameterLayout.h"
#include "platform/Edition.h"
#include "processor/AnalysisData.h"
#include "processor/AppearanceSettings.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"

TAVIAudioProcessorEditor::TAVIAudioProcessorEditor (const EditorServices& p)
    : juce::AudioProcessorEditor (p.audioProcessor),
      processor (p),
      eqDisplay (p),
      outputMeter ({ outputMeterSource (p), [this] { return processor.sampleRate; },
                     [this] { return eqDisplay.currentView() == 1; },
                     [this] { return eqDisplay.frame().framesSinceRepaint == 0; }, [this] { return processor.specColA.load(); },
                     [] { return editorSeams().now(); } }),
      screens ({ p, getEdition(), eqDisplay, outputMeter.levelMeter, outputMeter.peakButton }),
      bandControls ({ p, eqDisplay, compactMenuLookAndFeel, [this] { return header.viewBox.getSelectedId(); },
                      [this] (juce::PopupMenu menu, juce::Rectangle<int> area, std::function<void (int)> onResult)
                      { showCompactMenu (std::move (menu), area, std::move (onResult)); } }),
      settingsMenu ({ p, eqDisplay, screens.rackScreen, getEdition(), [this] { return screens.screenKind(); } }),
      header ({ p, getEdition() }),
      moduleStrip ({ p, &eqDisplay.backdrop, getEdition() }),
      customFilterEditor ({ p, eqDisplay,
                            [this] (int band)
                            {
                                if (band != bandControls.selectedBand())
                                    bandControls.selectBand (band);
                            } }),
      presetMenu ({ p.parameters, header.presetBox, header.presetNameField, [this] { clearDisplaySelection(); } }),
      stripRoll ({ getEdition(), *this, moduleStrip.advancedButton, moduleStrip.devicePanel, moduleStrip.rollPosition(),
                   [] { return rollInsideEnabled (getEdition() == Edition::rack); },
                   [this] (int reveal) { moduleStrip.placeRollCover (reveal, getWidth(), getHeight(), contentHeight()); },
                   header.logoButton, [this] { return screens.rackScreen.isVisible(); },
                   [this] { return screens.rackScreen.browser.isVisible(); },
                   [this] { return screens.rackScreen.preferredSize(); }, [this] { return screens.rackScreen.badgeBounds(); },
                   [this] { resized(); } }),
      vblank (this, [this] { frameTick(); })
{
    const int edition = getEdition();
    lookAndFeel.setDefaultSansSerifTypeface (uiTypeface (false));
    compactMenuLookAndFeel.setDefaultSansSerifTypeface (uiTypeface (false));

    // The display, with the meter beside it.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (eqDisplay);
    outputMeter.addMeterTo (*this);

    // The screens other than the equaliser, hidden.
    screens.buildInstanceControls (*this);

    // The band panels and the menu (hidden), the logo.
    bandControls.addPanelsTo (*this);
    settingsMenu.addPanelTo (*this);
    header.addLogoTo (*this);

    // The module strip and the lower strip.
    moduleStrip.buildModuleControls (*this);
    moduleStrip.addAdvancedButtonTo (*this);
    screens.addHomeButtonTo (*this);

    wireParts();

    // Clicks anywhere reach the editor (an open popup closes on a click outside it).
    addMouseListener (this, true);

    // The header boxes just above the display, the peak read-out, Undo, Redo and Flat.
    header.addBoxesTo (*this);
    eqDisplay.setView (DisplayView::stereo);
    outputMeter.addReadoutTo (*this);
    screens.addHistoryButtonsTo (*this);

    // The menu's rows, the current preset, the band controls, the drawn-filter editor.
    settingsMenu.setUpRows();
    settingsMenu.restoreBackground();
    presetMenu.restoreCurrentPreset();
    bandControls.setUpControls();
    customFilterEditor.addTo (*this);

    // Focus and the guide.
    setWantsKeyboardFocus (true);
    addChildComponent (guideOverlay);
    guideOverlay.onClose = [this] { grabKeyboardFocus(); };

    // Header controls that repaint rarely draw from an image, laid straight into the
    // window's pixels (they lie over the display, which repaints every frame).
    for (juce::Component* c : { (juce::Component*) &header.viewBox, (juce::Component*) &header.presetBox,
                                (juce::Component*) &header.rangeBox, (juce::Component*) &header.phaseModeBox,
                                (juce::Component*) &header.bypassGainButton })
        c->setCachedComponentImage (new KeptLayer (*c));
    // So do the buttons just above the display, but their outline's sheen follows the
    // clock: painted again when it moved a visible step.
    for (auto* b : { &screens.undoButton, &screens.redoButton, &screens.flatButton, &outputMeter.peakButton })
        b->setCachedComponentImage (new KeptLayer (*b, [b] { return sheenMoved (*b); }));
    // At rest each of them changes only by its sheen's level, which comes back: a picture
    // of each level is kept then.
    for (juce::Component* c :
         { (juce::Component*) &header.viewBox, (juce::Component*) &header.presetBox, (juce::Component*) &header.rangeBox,
           (juce::Component*) &header.phaseModeBox, (juce::Component*) &header.bypassGainButton,
           (juce::Component*) &screens.undoButton, (juce::Component*) &screens.redoButton, (juce::Component*) &screens.flatButton,
           (juce::Component*) &outputMeter.peakButton })
        if (auto* layer = dynamic_cast<KeptLayer*> (c->getCachedComponentImage()))
        {
            layer->lookNow = [c] { return EqLookAndFeel::sheenLevel (*c); };
            layer->lookShown = [c] (int level) { c->getProperties().set ("sheenDrawn", level); };
            sheenLayers.push_back (layer);
        }

    // One off-screen paint of the hidden strip fills its caches before first use.
    juce::Timer::callAfterDelay (600, [safe = juce::Component::SafePointer<TAVIAudioProcessorEditor> (this)] {
        warmUpRender (safe);
    });

    // Size by edition.
    setResizable (false, false);
    if (edition == Edition::rack)
    {
        screens.rackScreen.fillsEditor = true;
        const auto size = screens.rackScreen.preferredSize();
        setSize (size.x, size.y);
    }
    else
    {
        moduleStrip.openAtStart (edition != Edition::homePage);
        setSize (980, edition != Edition::homePage ? contentHeight() + 158 : contentHeight());
    }

    // Window size.
    setWindowSize (edition == Edition::equaliser ? 1 : getUiSize(), false);

    // Frame loop fallback and the first screen. At rest the frame loop asks whether sound
    // arrived and draws each step of the strip's drift.
    rest.audioHeard = [this] {
        // The meter's peaks gather until its next frame takes them.
        const auto& a = processor.analysis;
        for (const auto* peak : { &a.peakLeft, &a.peakRight, &a.peakMid, &a.peakSide })
            if (peak->load (std::memory_order_relaxed) > 1.0e-5f)
                return true;
        return false;
    };
    rest.driftStep = [this] (double nowMs) {
        const auto& strip = moduleStrip.devicePanel;
        return strip.animates() && isShownNow (strip) ? strip.shownStepAt (nowMs) : (std::int64_t) -1;
    };
    startTimerHz (30);
    showScreen (edition == Edition::equaliser ? Screen::equaliser : (edition == Edition::rack ? Screen::rack : Screen::home));

    // Clicks on buttons and boxes leave the keys with the display; the tooltips go on top
    // of everything.
    keepFocusOffButtonsAndBoxes (*this);
    addChildComponent (tooltips);
}

void TAVIAudioProcessorEditor::wireParts()
{
    // The header's boxes and buttons lie over the display, translucent: the display keeps
    // its plot out of their bodies, so none of it seems drawn over a control.
    eqDisplay.coveredArea = [this] {
        juce::Path area;
        for (juce::Component* c : { (juce::Component*) &header.viewBox, (juce::Component*) &header.phaseModeBox,
                                    (juce::Component*) &header.presetBox, (juce::Component*) &header.rangeBox,
                                    (juce::Component*) &header.bypassGainButton, (juce::Component*) &screens.undoButton,
                                    (juce::Component*) &screens.redoButton, (juce::Component*) &screens.flatButton })
        {
            if (! c->isVisible() || c->getParentComponent() == nullptr)
                continue;
            // The body the look draws: inside the glow pad, a pill for the ghost kinds.
            const auto& props = c->getProperties();
            const float pad = (float) (int) props.getWithDefault ("glowPad", 0) + 0.5f;
            const auto body = eqDisplay.getLocalArea (c->getParentComponent(), c->getBounds().toFloat()).reduced (pad);
            if (body.isEmpty())
                continue;
            const bool pill = dynamic_cast<juce::ComboBox*> (c) != nullptr || props.contains ("ghost");
            area.addRoundedRectangle (body, pill ? body.getHeight() / 2.0f : 6.0f);
        }
        return area;
    };

    // The display's band requests.
    eqDisplay.onBandSelected = [this] (int band) { bandControls.bandSelectedOnDisplay (band); };
    eqDisplay.onBandRightClick = [this] (int band) { bandControls.bandCardRequested (band); };
    eqDisplay.onToggleBandOn = [this] (int band) { bandControls.toggleBandOn (band); };
    eqDisplay.onRingPhaseChosen = [this] (int band, int value) { bandControls.ringPhaseChosen (band, value); };
    eqDisplay.onRingTypeChosen = [this] (int band, int code) { bandControls.ringTypeChosen (band, code); };
    eqDisplay.onRingChannelChosen = [this] (int band, int value) { bandControls.ringChannelChosen (band, value); };
    eqDisplay.onSlopeMenu = [this] (int band, juce::Rectangle<int> area) { bandControls.slopeMenuRequested (band, area); };
    eqDisplay.onRingOpened = [this] { bandControls.ringOpened(); };
    eqDisplay.onCloseCard = [this] { bandControls.closeBandCard(); };
    eqDisplay.onPointerOverControls = [this] (juce::Point<float> p) { bandControls.pointerOverControls (p); };
    eqDisplay.onPointerReleasedOverControls = [this] (juce::Point<float> p, bool click) {
        bandControls.pointerReleasedOverControls (p, click);
    };
    eqDisplay.onRangeStep = [this] (int step) { header.stepRange (step); };

    // The header.
    header.onViewChosen = [this] (int view) {
        eqDisplay.setView (view);
        bandControls.refreshBandControls();   // the band's channel box follows the view
    };
    header.onRangeChosen = [this] (float db) {
        eqDisplay.model().dbRangeTarget = db;
        eqDisplay.needsRepaint = true;
    };
    header.onPresetChosen = [this] (int itemId) { presetMenu.onPresetMenuResult (itemId); };

    // The band controls and the drawn-filter editor.
    bandControls.onOpenCustomFilterEditor = [this] (int band) { customFilterEditor.openCustomFilterEditor (band); };
    bandControls.onDrawingStored = [this] (int band) { customFilterEditor.bandDrawingReplaced (band); };
    bandControls.onBandBound = [this] (int band) { moduleStrip.bindModuleControls (band); };
    customFilterEditor.onApplied = [this] {
        bandControls.updateBandTypeButton();
        bandControls.refreshBandControls (true);
        bandControls.layoutBandTypePanel();
        repaint();
    };
    customFilterEditor.onLibraryChanged = [this] { bandControls.buildBandTypeMenu(); };

    // The settings menu.
    settingsMenu.onWindowSizeChosen = [this] (int index) {
        if (index != windowSize.index)
            setWindowSize (index, true);
    };
    settingsMenu.onShowGuide = [this] {
        header.logoButton.setToggleState (false, juce::sendNotification);
        buildGuideSteps();
    };
    settingsMenu.onLookChanged = [this] { repaint(); };
    settingsMenu.onSectionChanged = [this] {
        if (getWidth() > 0)
            resized();
    };

    // The module strip's link overlay and "Fix all".
    moduleStrip.displaySelectedBand = [this] { return eqDisplay.model().selectedBand; };
    moduleStrip.editorSelectedBand = [this] { return bandControls.selectedBand(); };
    moduleStrip.onFixAllResonances = [this] { eqDisplay.input().fixAllResonances(); };
    moduleStrip.sideChainSilentSeconds = [this] { return (double) eqDisplay.sideChainSilence; };
    moduleStrip.popupBackdropSource = &eqDisplay;

    // The module strip.
    moduleStrip.onPhaseShiftToggled = [this] (bool on) {
        eqDisplay.setShowPhase (on);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
    };

    // The screens.
    screens.onLeaveEqualiser = [this] { bandControls.leaveEqualiser(); };
    screens.onScreenShown = [this] (int index) {
        // "Advanced" hides; on the equaliser it stays on, so the strip stays open.
        moduleStrip.screenShown (index == -1);
        // The menu above every other screen; a unit screen has no menu.
        auto& logo = header.logoButton;
        if (index != -1)
        {
            settingsMenu.menuPanel.toFront (false);
            logo.toFront (false);
        }
        if (index >= 0)
        {
            if (logo.getToggleState())
                logo.setToggleState (false, juce::sendNotification);
            logo.setVisible (false);
        }
        else
        {
            logo.setVisible (true);
        }
    };
    screens.onScreenKindChanged = [this] (int kind) {
        settingsMenu.screenKindChanged (kind);
        if (getWidth() > 0)
            resized();
    };
    screens.onFlat = [this] { flatAllBands(); };
    screens.homePage.mediaHolder = &eqDisplay.backgroundMedia;
}

TAVIAudioProcessorEditor::~TAVIAudioProcessorEditor()
{
    // A popup menu still open would call back into controls that are about to go.
    juce::PopupMenu::dismissAllActiveMenus();

    stopTimer();
    processor.setTimersResting (false);
    textcache::clear();
    eqDisplay.harmonicsPlaced = eqDisplay.resonancePlaced = eqDisplay.unmaskPlaced = eqDisplay.widenerPlaced = false;

    processor.harmonicsRequest.store (false);
    processor.listenMid.store (false);
    processor.listenSide.store (false);
    processor.listenLeft.store (false);
    processor.listenRight.store (false);
    processor.soloBay.store (-1);

    setLookAndFeel (nullptr);
    vblank = juce::VBlankAttachment();
    // The parts' parameter attachments go with the parts, each before the control it drives.
}

bool TAVIAudioProcessorEditor::warmUpRender (juce::Component::SafePointer<TAVIAudioProcessorEditor> editor)
{
    if (editor == nullptr || editor->moduleStrip.devicePanel.isVisible() || editor->moduleStrip.devicePanel.getWidth() <= 0)
        return false;

    auto& strip = editor->moduleStrip.devicePanel;
    const auto image = strip.createComponentSnapshot ({ 0, 0, strip.getWidth(), strip.getHeight() }, true, 1.0f);
    return image.isValid();
}

int TAVIAudioProcessorEditor::contentHeight() const noexcept
{
    return getEdition() == Edition::homePage ? 490 : 460;
}

void TAVIAudioProcessorEditor::showCompactMenu (juce::PopupMenu menu, juce::Rectangle<int> area, std::function<void (int)> onResult)
{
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
    menu.showMenuAsync (options, [safe = juce::Component::SafePointer<TAVIAudioProcessorEditor> (this),
                                  onResult = std::move (onResult)] (int result) {
        if (safe != nullptr && onResult)
            onResult (result);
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

void TAVIAudioProcessorEditor::flatAllBands()
{
    // Every band goes, used or not, each as its own gesture and all as one undo step.
    EqHistory::ScopedTransaction step (processor.history);
    for (int band = 0; band < 100; ++band)
        if (auto* used = processor.parameters.getParameter (bandParamId (band, "used")))
        {
            used->beginChangeGesture();
            used->setValueNotifyingHost (0.0f);
            used->endChangeGesture();
        }
    clearDisplaySelection();
    eqDisplay.animation().pickingActive = false;
}

void TAVIAudioProcessorEditor::clearDisplaySelection()
{
    eqDisplay.model().selectedBand = -1;
    eqDisplay.model().picked.fill (false);
    eqDisplay.input().boxActive = false;
    eqDisplay.needsRepaint = eqDisplay.layersDirty = true;
    eqDisplay.repaint();
}

bool TAVIAudioProcessorEditor::buildGuideSteps()
{
    startGuidedTour (*this);
    if (! guideOverlay.isActive())
        return false;
    ++guideStartCount;
    return true;
}

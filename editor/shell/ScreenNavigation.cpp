#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "platform/Edition.h"
#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"

namespace
{
    /** The sibling directly above c in its parent's child order, or null when topmost. */
    juce::Component* siblingAbove (juce::Component& c)
    {
        auto* parent = c.getParentComponent();
        if (parent == nullptr)
            return nullptr;
        const int index = parent->getIndexOfChildComponent (&c);
        return index + 1 < parent->getNumChildComponents() ? parent->getChildComponent (index + 1) : nullptr;
    }

    /** Puts c directly behind the component that lay above it (left alone when gone). */
    void putBackBehind (juce::Component& c, juce::Component* above)
    {
        if (above != nullptr && above->getParentComponent() == c.getParentComponent())
            c.toBehind (above);
    }
}

void TAVIAudioProcessorEditor::showScreen (int index)
{
    const int edition = getEdition();

    // 1. An empty bay or an index past the rack shows the rack.
    if (index >= 0 && (index > 7 || getBayKind (processor, index) <= 0))
        index = -2;

    // 2. What the edition offers.
    if (edition == 1)
    {
        instancePanel.shownScreen = -1;
        index = -1;
    }
    else
    {
        if (edition == 2 && (index == -3 || index == -1))
            index = -2;
        instancePanel.shownScreen = index;

        // 3. Leaving the equaliser drops its selection.
        if (index == -2 || index >= 0)
        {
            bandCardOpen = bandCardOpenedByClick = false;
            markRightClickTarget (nullptr);
            eqDisplay.model().selectedBand = -1;
            eqDisplay.model().picked.fill (false);
            eqDisplay.input().boxActive = false;
            eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        }
    }

    // 4. Unit screen.
    if (index >= 0)
    {
        instanceScreen.showSlot (index);
        const auto d = eqDisplay.getBounds();
        instanceScreen.setBounds (d.withWidth (juce::jmax (d.getWidth() - 76, 0)));
        instanceScreen.setVisible (true);
    }
    else
    {
        instanceScreen.showSlot (-1);
        instanceScreen.setVisible (false);
    }

    // 5. Rack screen, with the meter and the peak read-out raised above it.
    if (index == -2)
    {
        rackScreen.inset = rackScreen.fillsEditor ? 0 : 76;
        rackScreen.setBounds (rackScreen.fillsEditor ? getLocalBounds() : eqDisplay.getBounds());
        rackScreen.syncBaysWithProcessor();
        rackScreen.setVisible (true);
        if (rackRaiseMarker == nullptr)
        {
            meterAbove = siblingAbove (levelMeter);
            peakAbove = siblingAbove (peakButton);
            levelMeter.toFront (false);
            peakButton.toFront (false);
            rackRaiseMarker = &rackScreen;
        }
    }
    else
    {
        rackScreen.setVisible (false);
        if (rackRaiseMarker != nullptr)
        {
            if (peakAbove.getComponent() == &levelMeter)
            {
                putBackBehind (levelMeter, meterAbove.getComponent());
                peakButton.toBehind (&levelMeter);
            }
            else
            {
                putBackBehind (levelMeter, meterAbove.getComponent());
                putBackBehind (peakButton, peakAbove.getComponent());
            }
            rackRaiseMarker = nullptr;
        }
    }

    // 6. Home page.
    if ((index == -3) != homePage.isVisible())
    {
        homePage.setVisible (index == -3);
        eqDisplay.setVisible (index != -3);
        levelMeter.setVisible (index != -3);
        if (index == -3)
            homePage.toFront (false);
    }

    // 7. Lower strip: the frame loop opens the module strip while Advanced is on.
    advancedButton.setVisible (false);
    advancedButton.setToggleState (index == -1, juce::dontSendNotification);

    // Undo, Redo and Flat act on the equaliser: shown only on its screen.
    for (auto* b : { &undoButton, &redoButton, &flatButton })
        b->setVisible (index == -1);

    // 8. Home button.
    homeButton.setVisible (edition == 0 && index != -3);
    homeButton.setButtonText ("Home");
    homeButton.setTooltip ("Home: back to the home menu, to open the TAVI EQ or the TAVI RACK (both keep playing)");

    // 9. Menu above the screen; a unit screen keeps the kind it was opened from.
    if (index != -1)
    {
        menuPanel.toFront (false);
        logoButton.toFront (false);
    }
    if (index >= 0)
    {
        if (logoButton.getToggleState())
            logoButton.setToggleState (false, juce::sendNotification);
        logoButton.setVisible (false);
        instancePanel.repaint();
        return;
    }

    // 10. Screen kind.
    logoButton.setVisible (true);
    const int kind = index == -3 ? 0 : (index == -2 ? 2 : 1);
    if (kind != screenKind)
    {
        screenKind = kind;
        appearanceTab.setVisible (kind == 1);
        keybindsTab.setVisible (kind == 1);
        rackTab.setVisible (kind == 2);
        menuPanel.backdropSource = kind == 2 ? nullptr : &eqDisplay;
        selectMenuTab (menuTab);
        if (getWidth() > 0)
            resized();
    }

    // 11.
    instancePanel.repaint();
}

void TAVIAudioProcessorEditor::selectMenuTab (int tab)
{
    // A tab stays only where the screen offers it; otherwise the menu falls back to SETTINGS.
    const bool offered = tab == 0 || (screenKind == 1 && (tab == 1 || tab == 2)) || (screenKind == 2 && tab == 3);
    const int next = offered ? tab : 0;
    const bool changed = next != menuTab;
    menuTab = next;

    settingsTab.setToggleState (menuTab == 0, juce::dontSendNotification);
    appearanceTab.setToggleState (menuTab == 1, juce::dontSendNotification);
    keybindsTab.setToggleState (menuTab == 2, juce::dontSendNotification);
    rackTab.setToggleState (menuTab == 3, juce::dontSendNotification);

    const bool edition1 = getEdition() == 1;
    const bool settings = menuTab == 0, eqSettings = settings && screenKind == 1;
    for (auto* c : std::initializer_list<juce::Component*> { &analyzerLabel, &analyzerToggle, &valuesLabel, &readoutToggle,
                                                             &sourceLabel, &sourceBox, &speedLabel, &speedBox, &smoothingLabel,
                                                             &smoothingBox, &guideLabel, &showGuideButton })
        c->setVisible (eqSettings);
    for (auto* c : std::initializer_list<juce::Component*> { &sizeLabel, &smallButton, &mediumButton, &largeButton })
        c->setVisible (settings && ! edition1);
    for (auto* c : std::initializer_list<juce::Component*> { &swatchRow, &hueSlider, &saturationSlider, &brightnessSlider, &hueLabel,
                                                             &saturationLabel, &brightnessLabel, &imageButton, &videoButton,
                                                             &clearBackgroundButton, &opacitySlider, &backgroundLabel })
        c->setVisible (menuTab == 1);
    if (menuTab == 1)
        syncColourSliders();
    keybindList.setVisible (menuTab == 2);
    for (auto* c : std::initializer_list<juce::Component*> { &rackVisualizerLabel, &rackSpaceLabel, &rackUnitsLabel, &rackClearLabel,
                                                             &rackZeroLabel, &zeroDelayToggle, &rackVisualizerToggle, &rackSpaceToggle,
                                                             &allInButton, &allOutButton, &removeAllButton })
        c->setVisible (menuTab == 3);

    if (changed && getWidth() > 0)
        resized();
}

void TAVIAudioProcessorEditor::buildInstanceControls()
{
    addChildComponent (instancePanel);
    addChildComponent (instanceScreen);
    addChildComponent (rackScreen);
    addChildComponent (homePage);

    instancePanel.onOpen = [this] (int screen) { showScreen (screen); };
    instancePanel.thumbSource = [this]() -> const EqDisplay::Thumb* { return &eqDisplay.curveSnapshot; };
    instanceScreen.onBack = [this] { showScreen (-2); };
    rackScreen.onBack = [this] { showScreen (-1); };
    rackScreen.onOpenUnit = [this] (int bay) { showScreen (bay); };

    homePage.onOpen = [this] (int card) { showScreen (card == 0 ? -1 : -2); };
    homePage.thumbSource = [this]() -> const EqDisplay::Thumb* { return &eqDisplay.curveSnapshot; };
    homePage.snapshotRequest = [this] {
        if (! eqDisplay.isVisible())
            eqDisplay.captureCurveSnapshot();
    };
    homePage.bayModule = [this] (int bay) -> RackModule* { return bay >= 0 && bay < 8 ? rackScreen.bayModule (bay) : nullptr; };
    homePage.rackTick = [this] (float frameSeconds) {
        if (rackScreen.isVisible())
            return;
        rackScreen.syncBaysWithProcessor();
        if (rackScreen.laidOutBays != visibleBayCount (processor) || rackScreen.laidOutAddSlot != rackScreen.showsAddBaySlot())
            rackScreen.resized();
        for (int bay = 0; bay < 8; ++bay)
            if (auto* module = rackScreen.bayModule (bay))
                module->frameTick (frameSeconds);
    };
}

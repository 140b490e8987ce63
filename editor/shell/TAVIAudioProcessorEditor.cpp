#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/AppearanceSettings.h"
#include "platform/Edition.h"
#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

namespace
{
    juce::RangedAudioParameter* parameterById (TAVIAudioProcessor& p, const char* id)
    {
        return p.parameters.getParameter (id);
    }
}

TAVIAudioProcessorEditor::TAVIAudioProcessorEditor (TAVIAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      eqDisplay (p),
      linkLayer (p, devicePanel),
      modAutoPanel (p),
      instancePanel (p),
      instanceScreen (p),
      rackScreen (p),
      homePage (p),
      customFilterPanel (p),
      gainList (p),
      vblank (this, [this] { frameTick(); })
{
    const int edition = getEdition();
    auto& state = processor.parameters.state;
    lookAndFeel.setDefaultSansSerifTypeface (uiTypeface (false));
    compactMenuLookAndFeel.setDefaultSansSerifTypeface (uiTypeface (false));

    // 3. Look and feel, the display and its tint, the meter.
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (eqDisplay);
    devicePanel.backdrop = &eqDisplay.backdrop;
    instancePanel.backdrop = &eqDisplay.backdrop;
    rackScreen.backdrop = &eqDisplay.backdrop;
    addAndMakeVisible (levelMeter);

    // 4. Units, rack and home page.
    buildInstanceControls();

    // 5. Band panels and the menu.
    addChildComponent (bandTypePanel);
    addChildComponent (bandCard);
    bandTypePanel.display = &eqDisplay;
    bandCard.display = &eqDisplay;
    bandTypePanel.glassSource = bandCard.glassSource = &eqDisplay;   // the frosted look reads the plot beneath
    menuPanel.display = &eqDisplay;
    addChildComponent (menuPanel);
    addAndMakeVisible (logoButton);

    // 6. The module strip.
    buildModuleControls();

    // 7. Lower strip.
    advancedButton.setClickingTogglesState (true);
    advancedButton.setTooltip ("Open or close the band's modules below the display");
    addAndMakeVisible (advancedButton);
    homeButton.setTooltip ("Home: back to the home menu, to open the TAVI EQ or the TAVI RACK (both keep playing)");
    homeButton.onClick = [this] { showScreen (-3); };
    addAndMakeVisible (homeButton);

    // 8. Display callbacks and the band group mirror.
    bandGroupMirror = std::make_unique<BandGroupMirror> (processor, eqDisplay);
    bandGroupMirror->isEnabled = [this] { return bandGroupMirrorEnabled(); };
    wireBandCallbacks();

    // 9. Clicks anywhere reach the editor (an open popup closes on a click outside it).
    addMouseListener (this, true);

    // 10. Logo button.
    logoButton.setClickingTogglesState (true);
    logoButton.getProperties().set ("glyph", "menu");
    logoButton.setTooltip ("Settings");

    // 11. Header: its buttons, the four boxes, the preset name field, the peak read-out.
    setUpHeader();

    // 12.-16. Menu rows, presets, band strip, tabs, sections.
    setUpMenuRows();

    // 17. Band controls.
    bindBandControls();
    refreshedBand = -1;
    refreshBandControls();

    // 18.-19. Focus and the guide.
    setWantsKeyboardFocus (true);
    styleSectionLabel (guideLabel, "GUIDE", juce::Justification::centredLeft);
    showGuideButton.setTooltip ("Show the guide again: a short tour of every part of TAVI");
    showGuideButton.onClick = [this] {
        logoButton.setToggleState (false, juce::sendNotification);
        buildGuideSteps();
    };
    menuPanel.addAndMakeVisible (guideLabel);
    menuPanel.addAndMakeVisible (showGuideButton);
    addChildComponent (guideOverlay);
    guideOverlay.onClosed = [this] { grabKeyboardFocus(); };

    // 20. Header controls that repaint rarely draw from an image.
    for (juce::Component* c : { (juce::Component*) &viewBox, (juce::Component*) &presetBox, (juce::Component*) &rangeBox,
                                (juce::Component*) &phaseModeBox, (juce::Component*) &bypassGainButton })
        c->setBufferedToImage (true);

    // 21. One off-screen paint of the hidden strip fills its caches before first use.
    juce::Timer::callAfterDelay (600, [safe = juce::Component::SafePointer<TAVIAudioProcessorEditor> (this)] {
        warmUpRender (safe);
    });

    // 22.-23. Size by edition.
    setResizable (false, false);
    if (edition == 2)
    {
        rackScreen.fillsEditor = true;
        const auto size = rackScreen.preferredSize();
        setSize (size.x, size.y);
    }
    else
    {
        advancedButton.setToggleState (edition != 0, juce::dontSendNotification);
        moduleStripRoll = edition != 0 ? 1.0f : 0.0f;
        devicePanel.setVisible (edition != 0);
        devicePanel.setAlpha (1.0f);
        setSize (980, edition != 0 ? contentHeight() + 158 : contentHeight());
    }

    // 24. Window size.
    setWindowSize (edition == 1 ? 1 : getUiSize(), false);

    // 25.-26. Frame loop fallback and the first screen.
    startTimerHz (30);
    showScreen (edition == 1 ? -1 : (edition == 2 ? -2 : -3));
    juce::ignoreUnused (state);
}

TAVIAudioProcessorEditor::~TAVIAudioProcessorEditor()
{
    // A popup menu still open would call back into controls that are about to go.
    juce::PopupMenu::dismissAllActiveMenus();

    stopTimer();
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
    // The parameter attachments go before the controls they drive.
    zeroDelayAttachment.reset();
    phaseModeAttachment.reset();
    linearResolutionAttachment.reset();
}

bool TAVIAudioProcessorEditor::warmUpRender (juce::Component::SafePointer<TAVIAudioProcessorEditor> editor)
{
    if (editor == nullptr || editor->devicePanel.isVisible() || editor->devicePanel.getWidth() <= 0)
        return false;

    auto& strip = editor->devicePanel;
    const auto image = strip.createComponentSnapshot ({ 0, 0, strip.getWidth(), strip.getHeight() }, true, 1.0f);
    return image.isValid();
}

int TAVIAudioProcessorEditor::contentHeight() const noexcept
{
    return getEdition() == 0 ? 490 : 460;
}

bool TAVIAudioProcessorEditor::fullWindowRackVisible() const
{
    return rackScreen.fillsEditor && rackScreen.isVisible();
}

// --- Set-up of the header and the menu rows ----------------------------------------------

void TAVIAudioProcessorEditor::setUpMenuRows()
{
    const int edition = getEdition();
    auto& state = processor.parameters.state;

    // Section titles.
    styleSectionLabel (analyzerLabel, "ANALYZER", juce::Justification::centredLeft);
    styleSectionLabel (valuesLabel, "VALUES", juce::Justification::centredLeft);
    styleSectionLabel (sourceLabel, "SOURCE", juce::Justification::centredLeft);
    styleSectionLabel (speedLabel, "SPEED", juce::Justification::centredLeft);
    styleSectionLabel (smoothingLabel, "SMOOTHING", juce::Justification::centredLeft);
    styleSectionLabel (sizeLabel, "SIZE", juce::Justification::centredLeft);
    for (auto* l : { &analyzerLabel, &valuesLabel, &sourceLabel, &speedLabel, &smoothingLabel })
        menuPanel.addAndMakeVisible (*l);

    // Analyser settings, each read from the song's state with its default.
    const bool anaOn = state.getProperty ("anaOn", true);
    const bool readoutOn = state.getProperty ("readoutOn", true);
    const bool anaPre = state.getProperty ("anaPre", false);
    const int anaSpeed = juce::jlimit (0, 3, (int) state.getProperty ("anaSpeed2", 3));
    // Smoothing restarts at Raw with every editor; written only when it is not Raw
    // already, so that opening the editor does not mark the song as changed.
    if ((int) state.getProperty ("anaSmooth", 0) != 0)
        state.setProperty ("anaSmooth", 0, nullptr);

    for (auto* t : { &analyzerToggle, &readoutToggle })
    {
        t->getProperties().set ("onoff", true);
        t->setClickingTogglesState (true);
        menuPanel.addAndMakeVisible (*t);
    }
    analyzerToggle.setToggleState (anaOn, juce::dontSendNotification);
    analyzerToggle.setButtonText (anaOn ? "On" : "Off");
    analyzerToggle.setTooltip ("Switch the spectrum analyzer on / off (off = no analysis work at all)");
    analyzerToggle.onClick = [this] {
        const bool on = analyzerToggle.getToggleState();
        analyzerToggle.setButtonText (on ? "On" : "Off");
        eqDisplay.setAnalyzerOn (on);
        processor.analysis.analyserOn.store (on);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("anaOn", on, nullptr);
    };
    readoutToggle.setToggleState (readoutOn, juce::dontSendNotification);
    readoutToggle.setButtonText (readoutOn ? "On" : "Off");
    readoutToggle.setTooltip ("Show the frequency, gain and Q numbers next to a band");
    readoutToggle.onClick = [this] {
        const bool on = readoutToggle.getToggleState();
        readoutToggle.setButtonText (on ? "On" : "Off");
        eqDisplay.setShowReadouts (on);
        if (! on)
        {
            // A value being hovered or dragged in a read-out that goes away ends there.
            eqDisplay.input().hoverValueKind = eqDisplay.input().hoverValueBand = -1;
            eqDisplay.input().valueDragKind = eqDisplay.input().valueDragBand = -1;
        }
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("readoutOn", on, nullptr);
    };

    // Window size row (hidden in the equaliser product, which has one size).
    const char* sizeTips1[] = { "A smaller plugin window (75 %)", "The normal plugin window (100 %)", "A bigger plugin window (115 %)" };
    const char* sizeTips0[] = { "A smaller plugin window (80 %)", "The normal plugin window (110 %)", "A bigger plugin window (125 %)" };
    juce::TextButton* sizeButtons[] = { &smallButton, &mediumButton, &largeButton };
    for (int i = 0; i < 3; ++i)
    {
        auto* b = sizeButtons[i];
        b->setRadioGroupId (62);
        b->setClickingTogglesState (true);
        b->setTooltip (edition == 1 ? sizeTips1[i] : sizeTips0[i]);
        b->onClick = [this, i] { if (i != sizeIndex) setWindowSize (i, true); };
        if (edition == 1) menuPanel.addChildComponent (*b);
        else menuPanel.addAndMakeVisible (*b);
    }
    if (edition == 1) menuPanel.addChildComponent (sizeLabel);
    else menuPanel.addAndMakeVisible (sizeLabel);

    setUpPhaseShiftToggle();
    phaseShiftToggle.setToggleState ((bool) state.getProperty ("phaseView", false), juce::dontSendNotification);
    devicePanel.addAndMakeVisible (phaseShiftToggle);

    sourceBox.addItem ("Post EQ", 1);
    sourceBox.addItem ("Pre EQ", 2);
    sourceBox.setSelectedId (anaPre ? 2 : 1, juce::dontSendNotification);
    sourceBox.setTooltip ("Show the signal after the EQ (what you hear) or before it (what goes in)");
    sourceBox.onChange = [this] {
        const bool pre = sourceBox.getSelectedId() == 2;
        eqDisplay.setAnalyzerPre (pre);
        processor.analysis.analyserPre.store (pre);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("anaPre", pre, nullptr);
    };
    speedBox.addItem ("Slow", 1);
    speedBox.addItem ("Medium", 2);
    speedBox.addItem ("Fast", 3);
    speedBox.addItem ("Live", 4);
    speedBox.setSelectedId (anaSpeed + 1, juce::dontSendNotification);
    speedBox.setTooltip ("How quickly the analyzer reacts and falls back");
    speedBox.onChange = [this] {
        const int speed = juce::jlimit (0, 3, speedBox.getSelectedId() - 1);
        eqDisplay.setAnalyzerSpeed (speed);
        eqDisplay.analyser().configureAnalyzer (processor.sampleRate > 0.0 ? processor.sampleRate : 44100.0);
        processor.parameters.state.setProperty ("anaSpeed2", speedBox.getSelectedId() - 1, nullptr);
    };
    smoothingBox.addItem ("Raw", 1);
    smoothingBox.addItem ("Smooth", 2);
    smoothingBox.addItem ("Very smooth", 3);
    smoothingBox.setSelectedId (1, juce::dontSendNotification);
    smoothingBox.setTooltip ("How much the curve is smoothed across frequency");
    smoothingBox.onChange = [this] {
        eqDisplay.setAnalyzerSmoothing (juce::jlimit (0, 2, smoothingBox.getSelectedId() - 1));
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("anaSmooth", smoothingBox.getSelectedId() - 1, nullptr);
    };
    for (auto* b : { &sourceBox, &speedBox, &smoothingBox })
        menuPanel.addAndMakeVisible (*b);

    eqDisplay.setView (0);
    eqDisplay.setShowReadouts (readoutOn);
    eqDisplay.setShowPhase (state.getProperty ("phaseView", false));
    eqDisplay.setAnalyzerOn (anaOn);
    eqDisplay.setAnalyzerPre (anaPre);
    eqDisplay.setAnalyzerSpeed (anaSpeed);
    eqDisplay.setAnalyzerSmoothing (0);

    // 13. Presets.
    restoreCurrentPreset();

    // 14. Band type menu, band strip, drawn-filter editor.
    buildBandTypeMenu();
    powerButton.setButtonText ("Power");
    bandCard.addAndMakeVisible (powerButton);
    bandCard.addAndMakeVisible (deleteBandButton);
    bandCard.addChildComponent (splitCombo);
    bandCard.addChildComponent (transKnob);
    bandCard.addChildComponent (tonalKnob);
    bandTypePanel.addAndMakeVisible (bandTypeBox);
    bandTypePanel.addAndMakeVisible (channelBox);
    setUpBandControls();
    customFilterPanel.componentBehind = &eqDisplay;
    customFilterPanel.onApplied = [this] {
        updateBandTypeButton();
        refreshedBand = -1;
        refreshBandControls();
        layoutBandTypePanel();
        repaint();
    };
    customFilterPanel.onClose = [this] { customFilterOpen = false; };
    customFilterPanel.onLibraryChanged = [this] { buildBandTypeMenu(); };
    addChildComponent (customFilterPanel);

    // 15. Menu tabs, key list, rack and appearance sections.
    juce::TextButton* tabs[] = { &settingsTab, &appearanceTab, &keybindsTab, &rackTab };
    for (int i = 0; i < 4; ++i)
    {
        tabs[i]->setRadioGroupId (61);
        tabs[i]->setClickingTogglesState (true);
        tabs[i]->onClick = [this, i] { selectMenuTab (i); };
        if (i < 3) menuPanel.addAndMakeVisible (*tabs[i]);
        else menuPanel.addChildComponent (*tabs[i]);
    }
    settingsTab.setToggleState (true, juce::dontSendNotification);
    menuPanel.addChildComponent (keybindList);
    keybindList.clock = [this] { return editorSeams().now(); };

    styleSectionLabel (rackVisualizerLabel, "VISUALIZER", juce::Justification::centredLeft);
    styleSectionLabel (rackSpaceLabel, "SPACE", juce::Justification::centredLeft);
    styleSectionLabel (rackUnitsLabel, "UNITS", juce::Justification::centredLeft);
    styleSectionLabel (rackClearLabel, "CLEAR", juce::Justification::centredLeft);
    styleSectionLabel (rackZeroLabel, "ZERO DELAY", juce::Justification::centredLeft);
    for (auto* c : std::initializer_list<juce::Component*> { &rackVisualizerLabel, &rackSpaceLabel, &rackUnitsLabel, &rackClearLabel,
                                                             &rackZeroLabel, &zeroDelayToggle, &rackVisualizerToggle, &rackSpaceToggle,
                                                             &allInButton, &allOutButton, &removeAllButton })
        menuPanel.addChildComponent (*c);

    makeSettingToggle (rackVisualizerToggle, "rackVis", "The glowing spectrum on the rack's nameplate (off = no analysis work for it)",
                       [this] (bool v) { if (v != rackScreen.nameplateSpectrum) { rackScreen.nameplateSpectrum = v; rackScreen.repaint(); } }, true);
    makeSettingToggle (rackSpaceToggle, "rackSpace", "The animated space around the rack: haze, stars and light lines (off = the plain EQ background)",
                       [this] (bool v) { if (v != rackScreen.space) { rackScreen.space = v; rackScreen.repaint(); } }, false);
    allInButton.setTooltip ("Switch every unit in the rack in");
    allOutButton.setTooltip ("Switch every unit in the rack out (bypassed) - their settings stay");
    removeAllButton.setTooltip ("Take every unit out of the rack (click twice)");
    allInButton.onClick = [this] { setAllUnitsIn (true); };
    allOutButton.onClick = [this] { setAllUnitsIn (false); };
    removeAllButton.onClick = [this] { removeAllUnits(); };
    zeroDelayToggle.setTooltip ("Zero delay: every unit in the rack runs without latency, so nothing on this track is late. The units keep their tone; "
                                "look-ahead parts (limiters, de-essers) react without looking ahead. Off = each unit exactly as matched.");
    removeAllButton.getProperties().set ("signout", true);
    zeroDelayToggle.getProperties().set ("onoff", true);
    zeroDelayToggle.setClickingTogglesState (true);
    if (auto* zero = parameterById (processor, "rack_zero"))
    {
        zeroDelayAttachment = std::make_unique<juce::ParameterAttachment> (*zero, [this] (float v) {
            zeroDelayToggle.setToggleState (v > 0.5f, juce::dontSendNotification);
            zeroDelayToggle.setButtonText (v > 0.5f ? "On" : "Off");
        });
        zeroDelayToggle.onClick = [this] {
            if (zeroDelayAttachment != nullptr)
                zeroDelayAttachment->setValueAsCompleteGesture (zeroDelayToggle.getToggleState() ? 1.0f : 0.0f);
        };
        zeroDelayAttachment->sendInitialUpdate();
    }

    // 15.-16. Analyser colour and background.
    setUpAppearanceSection();
}

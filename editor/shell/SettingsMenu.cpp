// The settings menu: its rows (each from the song's state with its default), their
// handlers, the tabs, and the rack section's actions on every unit.

#include "editor/shell/SettingsMenu.h"

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/rack/RackScreen.h"
#include "editor/shell/Screens.h"
#include "editor/shell/ShellStyles.h"
#include "platform/Edition.h"
#include "processor/AnalysisData.h"
#include "processor/AppearanceSettings.h"
#include "processor/BayOperations.h"
#include "processor/EditorServices.h"
#include "processor/ProcessorServices.h"

#include <cmath>

// Builds the rows of the settings menu from the song's state and carries each change to the
// display, the rack or the processor, and back into what is stored. The rows are created once and
// then only shown or hidden: selectMenuTab decides from the open tab, the screen kind and the
// edition which of them are visible. Controls are set without notification, so filling them in
// does not run the handlers that store a value. Colour and background changes only raise a flag,
// and saveAppearanceWhenIdle writes them out later. The fade and frame calls advance the
// animations and end the wait for the second click of the remove button.
SettingsMenu::SettingsMenu (Services s) : services (std::move (s)) {}

SettingsMenu::~SettingsMenu()
{
    // The parameter attachment goes before the switch it drives.
    zeroDelayAttachment.reset();
}

// The panel is added hidden; fadeMenu makes it visible once its alpha rises above 0.
void SettingsMenu::addPanelTo (juce::Component& host)
{
    menuPanel.display = &services.eqDisplay;
    host.addChildComponent (menuPanel);
}

// Meant to run once: a second run would add the same item ids to the combo boxes again. Which rows
// end up showing is settled later by selectMenuTab, so the visibility given here is only a
// starting state.
void SettingsMenu::setUpRows()
{
    setUpSettingsRows();
    setUpTabsAndRack();
    setUpAppearanceSection();

    styleSectionLabel (guideLabel, "GUIDE", juce::Justification::centredLeft);
    showGuideButton.setTooltip ("Show the guide again: a short tour of every part of TAVI");
    // The callback is looked up at the click, not here, so it may be assigned after the rows are
    // set up, and an unset one is simply skipped.
    showGuideButton.onClick = [this] { if (onShowGuide) onShowGuide(); };
    menuPanel.addAndMakeVisible (guideLabel);
    menuPanel.addAndMakeVisible (showGuideButton);
}

// --- SETTINGS -------------------------------------------------------------------------------

void SettingsMenu::setUpSettingsRows()
{
    // The handlers below capture processor and eqDisplay by reference. These are references to the
    // objects behind the services, not to locals, so they stay valid after this method returns, as
    // long as those objects outlive the menu.
    const int edition = services.edition;
    auto& processor = services.processor;
    auto& eqDisplay = services.eqDisplay;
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
    // The stored speed is clamped because it indexes four choices: a stored 7 becomes 3 (Live) and
    // a stored -2 becomes 0 (Slow). The speed box shows it as id speed + 1.
    const int anaSpeed = juce::jlimit (0, 3, (int) state.getProperty ("anaSpeed2", 3));
    // Smoothing restarts at Raw with every editor; written only when it is not Raw
    // already, so that opening the editor does not mark the song as changed.
    if ((int) state.getProperty ("anaSmooth", 0) != 0)
        state.setProperty ("anaSmooth", 0, nullptr);

    // With setClickingTogglesState the button flips before onClick runs, so the handlers read the
    // new state from getToggleState and must not invert it themselves.
    for (auto* t : { &analyzerToggle, &readoutToggle })
    {
        t->getProperties().set ("onoff", true);
        t->setClickingTogglesState (true);
        menuPanel.addAndMakeVisible (*t);
    }
    analyzerToggle.setToggleState (anaOn, juce::dontSendNotification);
    analyzerToggle.setButtonText (anaOn ? "On" : "Off");
    analyzerToggle.setTooltip ("Switch the spectrum analyzer on / off (off = no analysis work at all)");
    // One click reaches three holders of the same setting: the display that draws, the processor's
    // analysis flag, and the song's state, from which the next editor starts. Leaving one out
    // would let them disagree.
    analyzerToggle.onClick = [this, &processor, &eqDisplay] {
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
    readoutToggle.onClick = [this, &processor, &eqDisplay] {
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
        // Radio groups work among the children of one parent, and the tabs sit in this same panel
        // with group 61. Sharing an id would make a click on a tab switch off the chosen size
        // button.
        b->setRadioGroupId (62);
        b->setClickingTogglesState (true);
        b->setTooltip (edition == Edition::equaliser ? sizeTips1[i] : sizeTips0[i]);
        // Only the index goes out (0 small, 1 medium, 2 large); nothing is stored here.
        // showWindowSize is the way back, and sets the toggles for the size in use.
        b->onClick = [this, i] { if (onWindowSizeChosen) onWindowSizeChosen (i); };
        if (edition == Edition::equaliser)
            menuPanel.addChildComponent (*b);
        else
            menuPanel.addAndMakeVisible (*b);
    }
    if (edition == Edition::equaliser)
        menuPanel.addChildComponent (sizeLabel);
    else
        menuPanel.addAndMakeVisible (sizeLabel);

    // Combo box ids start at 1 because JUCE keeps 0 for "nothing selected". Stored values start at
    // 0, hence the + 1 and - 1 around the speed and smoothing ids: "Live" is id 4 and is stored as
    // 3.
    sourceBox.addItem ("Post EQ", 1);
    sourceBox.addItem ("Pre EQ", 2);
    sourceBox.setSelectedId (anaPre ? 2 : 1, juce::dontSendNotification);
    sourceBox.setTooltip ("Show the signal after the EQ (what you hear) or before it (what goes in)");
    sourceBox.onChange = [this, &processor, &eqDisplay] {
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
    speedBox.onChange = [this, &processor, &eqDisplay] {
        const int speed = juce::jlimit (0, 3, speedBox.getSelectedId() - 1);
        eqDisplay.setAnalyzerSpeed (speed);
        // A sample rate of 0 means none is known yet, so the analyser is configured for 44100 Hz
        // until a real rate is there.
        eqDisplay.analyser().configureAnalyzer (processor.sampleRate > 0.0 ? processor.sampleRate : 44100.0);
        processor.parameters.state.setProperty ("anaSpeed2", speedBox.getSelectedId() - 1, nullptr);
    };
    smoothingBox.addItem ("Raw", 1);
    smoothingBox.addItem ("Smooth", 2);
    smoothingBox.addItem ("Very smooth", 3);
    // Raw is selected outright instead of being read from the state, in step with the reset of
    // "anaSmooth" above and the 0 given to the display at the end of this method.
    smoothingBox.setSelectedId (1, juce::dontSendNotification);
    smoothingBox.setTooltip ("How much the curve is smoothed across frequency");
    smoothingBox.onChange = [this, &processor, &eqDisplay] {
        eqDisplay.setAnalyzerSmoothing (juce::jlimit (0, 2, smoothingBox.getSelectedId() - 1));
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("anaSmooth", smoothingBox.getSelectedId() - 1, nullptr);
    };
    for (auto* b : { &sourceBox, &speedBox, &smoothingBox })
        menuPanel.addAndMakeVisible (*b);

    // The handlers have not run, so the display is given the starting values directly. The view
    // starts as stereo whatever was shown before, and "phaseView" is read here although none of
    // the rows set up here changes it.
    eqDisplay.setView (DisplayView::stereo);
    eqDisplay.setShowReadouts (readoutOn);
    eqDisplay.setShowPhase (state.getProperty ("phaseView", false));
    eqDisplay.setAnalyzerOn (anaOn);
    eqDisplay.setAnalyzerPre (anaPre);
    eqDisplay.setAnalyzerSpeed (anaSpeed);
    eqDisplay.setAnalyzerSmoothing (0);
}

// No notification is sent, so showing the size does not ask for it again through
// onWindowSizeChosen. An index outside 0 to 2 leaves all three buttons off.
void SettingsMenu::showWindowSize (int index)
{
    smallButton.setToggleState (index == 0, juce::dontSendNotification);
    mediumButton.setToggleState (index == 1, juce::dontSendNotification);
    largeButton.setToggleState (index == 2, juce::dontSendNotification);
}

// --- Tabs and RACK --------------------------------------------------------------------------

void SettingsMenu::setUpTabsAndRack()
{
    auto& processor = services.processor;
    auto& rackScreen = services.rackScreen;

    // The array order must follow the MenuTab values, since the loop index is what each tab hands
    // to selectMenuTab. A swapped pair would open the wrong section.
    juce::TextButton* tabs[MenuTab::count] = { &settingsTab, &appearanceTab, &keybindsTab, &rackTab };
    for (int i = 0; i < MenuTab::count; ++i)
    {
        tabs[i]->setRadioGroupId (61);
        tabs[i]->setClickingTogglesState (true);
        tabs[i]->onClick = [this, i] { selectMenuTab (i); };
        // The rack tab starts hidden, and screenKindChanged shows it when the rack is the current
        // screen.
        if (i != MenuTab::rack)
            menuPanel.addAndMakeVisible (*tabs[i]);
        else menuPanel.addChildComponent (*tabs[i]);
    }
    settingsTab.setToggleState (true, juce::dontSendNotification);
    menuPanel.addChildComponent (keybindList);
    keybindList.clock = [] { return editorSeams().now(); };

    styleSectionLabel (rackVisualizerLabel, "VISUALIZER", juce::Justification::centredLeft);
    styleSectionLabel (rackSpaceLabel, "SPACE", juce::Justification::centredLeft);
    styleSectionLabel (rackUnitsLabel, "UNITS", juce::Justification::centredLeft);
    styleSectionLabel (rackClearLabel, "CLEAR", juce::Justification::centredLeft);
    styleSectionLabel (rackZeroLabel, "ZERO DELAY", juce::Justification::centredLeft);
    for (auto* c : std::initializer_list<juce::Component*> { &rackVisualizerLabel, &rackSpaceLabel, &rackUnitsLabel, &rackClearLabel,
                                                             &rackZeroLabel, &zeroDelayToggle, &rackVisualizerToggle, &rackSpaceToggle,
                                                             &allInButton, &allOutButton, &removeAllButton })
        menuPanel.addChildComponent (*c);

    // The setter also runs during set-up, inside makeSettingToggle, and repaints the rack only
    // when the value differs from what it already holds. Without a stored value the visualizer
    // starts on and the space starts off.
    makeSettingToggle (rackVisualizerToggle, "rackVis", "The glowing spectrum on the rack's nameplate (off = no analysis work for it)",
                       [&rackScreen] (bool v) { if (v != rackScreen.nameplateSpectrum) { rackScreen.nameplateSpectrum = v; rackScreen.repaint(); } }, true);
    makeSettingToggle (rackSpaceToggle, "rackSpace", "The animated space around the rack: haze, stars and light lines (off = the plain EQ background)",
                       [&rackScreen] (bool v) { if (v != rackScreen.space) { rackScreen.space = v; rackScreen.repaint(); } }, false);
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
    // If the parameter is not found, no attachment or handler is made. Otherwise the parameter is
    // the source of truth, and a change from the host moves the switch as a click does.
    if (auto* zero = processor.parameters.getParameter ("rack_zero"))
    {
        // The parameter is a float, so anything above 0.5 counts as on: 0.5 itself shows "Off",
        // 0.51 shows "On". Setting the toggle without notification keeps this callback from
        // writing the parameter back.
        zeroDelayAttachment = std::make_unique<juce::ParameterAttachment> (*zero, [this] (float v) {
            zeroDelayToggle.setToggleState (v > 0.5f, juce::dontSendNotification);
            zeroDelayToggle.setButtonText (v > 0.5f ? "On" : "Off");
        });
        zeroDelayToggle.onClick = [this] {
            // A complete gesture wraps the change in begin and end, so the host sees one finished
            // edit. The text is not set here; it follows through the attachment's callback.
            if (zeroDelayAttachment != nullptr)
                zeroDelayAttachment->setValueAsCompleteGesture (zeroDelayToggle.getToggleState() ? 1.0f : 0.0f);
        };
        // Runs the callback once with the current value. Until then the switch has no text, as it
        // is declared without one.
        zeroDelayAttachment->sendInitialUpdate();
    }
}

// Wires one on/off switch to a key of the song's state. The key and the setter are copied into the
// handler because the arguments may be temporaries, while the button is held by reference and must
// live as long as its handler. Set-up reads the state without writing it; only a click stores a
// value.
void SettingsMenu::makeSettingToggle (juce::TextButton& button, const juce::Identifier& key, const juce::String& tooltip,
                                      std::function<void (bool)> setter, bool fallback)
{
    auto& processor = services.processor;
    const bool value = processor.parameters.state.getProperty (key, fallback);
    button.getProperties().set ("onoff", true);
    button.setClickingTogglesState (true);
    button.setToggleState (value, juce::dontSendNotification);
    button.setButtonText (value ? "On" : "Off");
    button.setTooltip (tooltip);
    button.onClick = [&processor, &button, key, setter] {
        const bool on = button.getToggleState();
        button.setButtonText (on ? "On" : "Off");
        setter (on);
        processor.parameters.state.setProperty (key, on, nullptr);
    };
    // Brings the target in line with the stored value at once, so it does not have to wait for the
    // first click.
    setter (value);
}

void SettingsMenu::setAllUnitsIn (bool in)
{
    auto& bays = services.processor.bayOperations;
    // A bay is its own owner only where a unit begins. A module across bays 2 and 3 is therefore
    // switched once, through bay 2, and bay 3 is passed over.
    for (int bay = 0; bay < BayOperations::numBays; ++bay)
        if (bays.findBayOwner (bay) == bay)
            bays.setBayParameter (bay, "on", in ? 1.0f : 0.0f, false);
    services.rackScreen.repaint();
}

void SettingsMenu::removeAllUnits()
{
    auto& bays = services.processor.bayOperations;
    int heads = 0;
    // Counts units, not occupied bays: a two-unit module adds 1. With none in the rack the click
    // never arms the button, and any earlier request to click again is withdrawn.
    for (int bay = 0; bay < BayOperations::numBays; ++bay)
        heads += bays.findBayOwner (bay) == bay ? 1 : 0;
    if (heads == 0)
    {
        resetRemoveUnitsButton();
        return;
    }

    const double now = editorSeams().now();
    // The deadline is in milliseconds and 0 when not armed, so a first click always lands here. A
    // click at 10000 sets it to 13000: a second one at 12000 removes the units, while one at 13000
    // or later only asks again.
    if (now >= removeDeadline)
    {
        // First click: ask again for 3 s.
        removeDeadline = now + 3000.0;
        if (removeAllButton.getButtonText() != "Click again to remove")
        {
            removeAllButton.setButtonText ("Click again to remove");
            removeAllButton.repaint();
        }
        return;
    }

    // Disarmed before the units go, so that the next click starts over with the question.
    resetRemoveUnitsButton();
    // From the right, so that a two-unit module is cleared through its own first bay.
    for (int bay = BayOperations::numBays - 1; bay >= 0; --bay)
        if (bays.findBayOwner (bay) == bay)
            bays.clearBay (bay);
    // The processor's side is settled first, then the rack screen takes over the bays, lays itself
    // out and repaints. Laying out before the sync would work from the bays as they were.
    setRackBays (services.processor, 1);
    auto& rackScreen = services.rackScreen;
    rackScreen.syncBaysWithProcessor();
    rackScreen.resized();
    rackScreen.repaint();
}

// The deadline and the text change together: frame takes a deadline above 0 as armed, and the text
// tells the user the same.
void SettingsMenu::resetRemoveUnitsButton()
{
    removeDeadline = 0.0;
    removeAllButton.setButtonText ("Remove all units");
}

// --- APPEARANCE -----------------------------------------------------------------------------

void SettingsMenu::makeColourSlider (juce::Slider& slider, juce::Label& label, const juce::String& title,
                                     double maximum, bool rainbow)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, maximum);
    slider.getProperties().set ("rainbow", rainbow);
    // All three sliders share one handler, because a colour needs hue, saturation and brightness
    // together.
    slider.onValueChange = [this] { colourSlidersMoved(); };
    styleSectionLabel (label, title, juce::Justification::centredLeft);
    menuPanel.addChildComponent (slider);
    menuPanel.addChildComponent (label);
}

void SettingsMenu::colourSlidersMoved()
{
    // Setting the sliders from the stored colour must not store it again.
    if (colourSyncGuard)
        return;
    // The hue slider runs in degrees and the others in percent, while fromHSV wants 0 to 1. Hue
    // 180, saturation 50 and brightness 100 become 0.5, 0.5 and 1.0, a light cyan. The sliders are
    // not set back from the result: a grey has no hue, so dragging the saturation to 0 would also
    // throw the hue slider to 0.
    const auto colour = juce::Colour::fromHSV ((float) (hueSlider.getValue() / 360.0), (float) (saturationSlider.getValue() / 100.0),
                                               (float) (brightnessSlider.getValue() / 100.0), 1.0f);
    services.processor.setSpectrumColour (colour.getARGB());
    appearanceChanged = true;
    swatchRow.currentColour = colour;
    swatchRow.repaint();
    lookChanged();
}

void SettingsMenu::syncColourSliders()
{
    // The reverse of colourSlidersMoved: a stored hue of 0.5 puts the slider at 180. White gives
    // hue 0, saturation 0 and brightness 100.
    const auto accent = juce::Colour (services.processor.specColA.load());
    colourSyncGuard = true;
    hueSlider.setValue (accent.getHue() * 360.0, juce::dontSendNotification);
    saturationSlider.setValue (accent.getSaturation() * 100.0, juce::dontSendNotification);
    brightnessSlider.setValue (accent.getBrightness() * 100.0, juce::dontSendNotification);
    colourSyncGuard = false;
    swatchRow.currentColour = accent;
    swatchRow.repaint();
}

void SettingsMenu::setUpAppearanceSection()
{
    auto& processor = services.processor;
    auto& eqDisplay = services.eqDisplay;

    menuPanel.addChildComponent (swatchRow);
    swatchRow.onPick = [this, &processor, &eqDisplay] (juce::Colour colour)
    {
        // The colour is stored before the sliders are synced, because syncColourSliders reads the
        // stored colour and not the one picked.
        processor.setSpectrumColour (colour.getARGB());
        appearanceChanged = true;
        syncColourSliders();
        lookChanged();
    };
    makeColourSlider (hueSlider, hueLabel, "HUE", 360.0, true);
    makeColourSlider (saturationSlider, saturationLabel, "SATURATION", 100.0, false);
    makeColourSlider (brightnessSlider, brightnessLabel, "BRIGHTNESS", 100.0, false);
    syncColourSliders();

    // Background rows: IMAGE... and VIDEO... choose a file for the display's background
    // media (SettingsMenuBackground.cpp), CLEAR and the opacity act on what it holds.
    styleSectionLabel (backgroundLabel, "BACKGROUND", juce::Justification::centredLeft);
    opacitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    opacitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    opacitySlider.setRange (0.0, 100.0);
    // Only a starting position: it is set without notification, so neither the display nor the
    // song's state takes it from here.
    opacitySlider.setValue (60.0, juce::dontSendNotification);
    opacitySlider.onValueChange = [this, &processor, &eqDisplay] {
        // The slider shows percent, but the display and "bgOpacity" hold a fraction: 35 is kept as
        // 0.35.
        const double v = opacitySlider.getValue() / 100.0;
        eqDisplay.backdropAmount = (float) juce::jlimit (0.0, 1.0, v);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("bgOpacity", v, nullptr);
        appearanceChanged = true;
        lookChanged();
    };
    clearBackgroundButton.onClick = [this, &processor, &eqDisplay] {
        // The media goes before lookChanged, so the repaint that follows already draws without it.
        eqDisplay.backgroundMedia.clear();
        // "bgVideo" stays: it only says what kind the last chosen file was.
        processor.parameters.state.setProperty ("bgPath", juce::String(), nullptr);
        appearanceChanged = true;
        lookChanged();
    };
    imageButton.onClick = [this] { chooseBackgroundFile (false); };
    videoButton.onClick = [this] { chooseBackgroundFile (true); };
    for (auto* c : std::initializer_list<juce::Component*> { &imageButton, &videoButton, &clearBackgroundButton, &opacitySlider, &backgroundLabel })
        menuPanel.addChildComponent (*c);
}

// Meant to be called again and again. A slider drag raises the flag at every step, and waiting for
// the mouse button to come up turns the whole drag into one save. The flag is lowered first, so
// later calls do nothing until the next change.
void SettingsMenu::saveAppearanceWhenIdle (bool mouseButtonDown)
{
    if (appearanceChanged && ! mouseButtonDown)
    {
        appearanceChanged = false;
        services.processor.saveAppearanceSettings();
    }
}

// --- Sections and tabs ----------------------------------------------------------------------

void SettingsMenu::screenKindChanged (int kind)
{
    appearanceTab.setVisible (kind == ScreenKind::equaliser);
    keybindsTab.setVisible (kind == ScreenKind::equaliser);
    rackTab.setVisible (kind == ScreenKind::rack);
    menuPanel.backdropSource = kind == ScreenKind::rack ? nullptr : &services.eqDisplay;
    // selectMenuTab asks services.screenKind for the screen instead of taking this argument, so
    // that function must already return the new kind when this method is called. Choosing the open
    // tab again closes a section the new screen does not offer.
    selectMenuTab (openTab);
}

void SettingsMenu::selectMenuTab (int tab)
{
    // A tab stays only where the screen offers it; otherwise the menu falls back to SETTINGS.
    const int screenKind = services.screenKind();
    // With APPEARANCE open, a change to the rack screen makes this false and SETTINGS opens
    // instead. A value that is no tab at all ends there too.
    const bool offered = tab == MenuTab::settings
                         || (screenKind == ScreenKind::equaliser && (tab == MenuTab::appearance || tab == MenuTab::keybinds))
                         || (screenKind == ScreenKind::rack && tab == MenuTab::rack);
    const int next = offered ? tab : MenuTab::settings;
    // Compared before openTab is overwritten, as afterwards the two would always be equal.
    const bool changed = next != openTab;
    openTab = next;

    // The toggles are set even when the section stays the same, since the request may have been
    // for a tab that was refused. Without notification they do not call this method again through
    // the tabs' onClick.
    settingsTab.setToggleState (openTab == MenuTab::settings, juce::dontSendNotification);
    appearanceTab.setToggleState (openTab == MenuTab::appearance, juce::dontSendNotification);
    keybindsTab.setToggleState (openTab == MenuTab::keybinds, juce::dontSendNotification);
    rackTab.setToggleState (openTab == MenuTab::rack, juce::dontSendNotification);

    const bool edition1 = services.edition == Edition::equaliser;
    // On the home page and the rack, SETTINGS keeps just the window size rows, and in the
    // equaliser edition those are hidden as well.
    const bool settings = openTab == MenuTab::settings, eqSettings = settings && screenKind == ScreenKind::equaliser;
    for (auto* c : std::initializer_list<juce::Component*> { &analyzerLabel, &analyzerToggle, &valuesLabel, &readoutToggle,
                                                             &sourceLabel, &sourceBox, &speedLabel, &speedBox, &smoothingLabel,
                                                             &smoothingBox, &guideLabel, &showGuideButton })
        c->setVisible (eqSettings);
    for (auto* c : std::initializer_list<juce::Component*> { &sizeLabel, &smallButton, &mediumButton, &largeButton })
        c->setVisible (settings && ! edition1);
    for (auto* c : std::initializer_list<juce::Component*> { &swatchRow, &hueSlider, &saturationSlider, &brightnessSlider, &hueLabel,
                                                             &saturationLabel, &brightnessLabel, &imageButton, &videoButton,
                                                             &clearBackgroundButton, &opacitySlider, &backgroundLabel })
        c->setVisible (openTab == MenuTab::appearance);
    // The stored colour is read again at each visit, so the sliders and the swatch row do not show
    // an outdated one.
    if (openTab == MenuTab::appearance)
        syncColourSliders();
    keybindList.setVisible (openTab == MenuTab::keybinds);
    for (auto* c : std::initializer_list<juce::Component*> { &rackVisualizerLabel, &rackSpaceLabel, &rackUnitsLabel, &rackClearLabel,
                                                             &rackZeroLabel, &zeroDelayToggle, &rackVisualizerToggle, &rackSpaceToggle,
                                                             &allInButton, &allOutButton, &removeAllButton })
        c->setVisible (openTab == MenuTab::rack);

    // Called last, when openTab and the visibility of the rows are final, so the listener can lay
    // out the panel from them.
    if (changed && onSectionChanged)
        onSectionChanged();
}

// --- Frame ----------------------------------------------------------------------------------

void SettingsMenu::fadeSwitches (float frameSeconds)
{
    for (auto* button : { &analyzerToggle, &readoutToggle })
    {
        const float target = button->getToggleState() ? 1.0f : 0.0f;
        float v = (float) button->getProperties().getWithDefault ("swPos", target);
        if (v == target)
            continue;
        // Moves a share of the remaining way that depends on the time passed, so the speed is the
        // same at any frame rate. At 60 frames per second each step covers about 24 % of what is
        // left.
        v += (1.0f - std::exp (-frameSeconds / 0.06f)) * (target - v);
        // An exponential approach would creep on without arriving. Snapping to the target gives
        // the exact equality that the test above needs to stop repainting.
        if (std::abs (target - v) < 0.01f)
            v = target;
        button->getProperties().set ("swPos", v);
        button->repaint();
    }
}

void SettingsMenu::fadeMenu (float frameSeconds, bool wanted)
{
    if (approachLinear (panelAlpha, wanted ? 1.0f : 0.0f, frameSeconds, 0.55f, 0.22f))
    {
        // The panel stays visible through the whole fade-out and is hidden only when the alpha has
        // reached 0. Hiding it as soon as it is no longer wanted would cut the fade short.
        menuPanel.setVisible (panelAlpha > 0.0f);
        animatePopIn (menuPanel, panelAlpha, { 30.0f, 14.0f }, 0.88f, 10.0f);
    }
}

void SettingsMenu::frame (float frameSeconds, double now, bool menuWanted)
{
    // The time passed in must come from the same millisecond clock as editorSeams().now(), which
    // set the deadline. Closing the menu also disarms the button, so a click after reopening it
    // asks first, even within the 3 s.
    if (removeDeadline > 0.0 && (now >= removeDeadline || ! menuWanted))
        resetRemoveUnitsButton();

    // A disabled or hidden button counts as not hovered, so its red fades out even if the mouse
    // rests over it.
    const float target = removeAllButton.isMouseOver (false) && removeAllButton.isEnabled() && removeAllButton.isVisible() ? 1.0f : 0.0f;
    float h = (float) removeAllButton.getProperties().getWithDefault ("hover", 0.0f);
    if (h != target)
    {
        // The same approach as in fadeSwitches but slower: about 17 % of the remaining way per
        // frame at 60 frames per second, with a finer snap at the end.
        h += (1.0f - std::exp (-frameSeconds / 0.09f)) * (target - h);
        if (std::abs (target - h) < 0.004f)
            h = target;
        removeAllButton.getProperties().set ("hover", h);
    }
    removeAllButton.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteText).interpolatedWith (juce::Colour (0xffffa8a8u), h));
    // Repaints while some red is left and the panel is on show. The last step to 0 needs no call
    // here, as a TextButton repaints itself when setColour changes its colour.
    if (h > 0.0f && isShownNow (menuPanel))
        removeAllButton.repaint();
}

// The custom filter editor's card: its controls, the library box, fitting and
// publishing the working definition.

#include "editor/presets/CustomFilterPanel.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "editor/presets/BandShapeMenu.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterFit.h"
#include "processor/EditorServices.h"

void storeCustomFilter (const EditorServices& p, int band, const CustomFilterDef& def, const juce::String& name)
{
    if ((unsigned) band < 100u)
        p.customFilters.store (p.parameters.state, band, def, name);
}

CustomFilterDef readCustomFilter (const EditorServices& p, int band)
{
    return (unsigned) band < 100u ? p.customFilters.read (band) : CustomFilterDef {};
}

namespace
{
    constexpr const char* followTip = "The drawing scales with the band's GAIN: at +12 dB it is exactly as drawn, at 0 dB flat, "
                                      "at -12 dB upside down (so the node, dynamics and automation can push it). "
                                      "Off: it plays exactly as drawn.";
    constexpr const char* saveTip = "Save this filter as a preset: it is then listed in every band's Shape list under Custom";
    constexpr const char* clearTip = "Remove the drawing (the layers stay)";
    constexpr const char* drawTip = "Draw: click or drag to draw the shape. Drag a point to move it (Shift: sideways only); "
                                    "right-click a point to remove it.";
}

CustomFilterPanel::CustomFilterPanel (const EditorServices& p)
    : processor (p)
{
    followButton.setClickingTogglesState (true);
    followButton.getProperties().set ("onoff", true);
    followButton.setTooltip (followTip);
    // The click has already flipped the toggle when this runs, so the state read is the new one.
    // Switching it does not arm the panel, so on an unarmed panel the change stays in the working
    // copy.
    followButton.onClick = [this] {
        definition.followBandGain = followButton.getToggleState();
        fitAndApply();
    };

    saveButton.setTooltip (saveTip);
    saveButton.onClick = [this] { saveToLibrary(); };
    doneButton.onClick = [this] { if (onClose) onClose(); };
    clearButton.setTooltip (clearTip);
    // Arming before fitAndApply makes it store the empty drawing and switch the band's drawn
    // filter on; unarmed, the clear would stay inside the panel.
    clearButton.onClick = [this] {
        definition.pointCount = 0;
        definition.bankCount = 0;
        fitError = 0.0f;
        armed = true;
        fitAndApply();
        layoutControls();
    };

    loadBox.getProperties().set ("compact", true);
    loadBox.setTextWhenNothingSelected ("Load preset...");
    loadBox.setTextWhenNoChoicesAvailable ("No saved drawings");
    loadBox.onChange = [this] { loadFromLibrary(); };

    nameField.setFont (makeUiFont (11.0f, 0.02f, false));
    nameField.setTextToShowWhenEmpty ("Name your filter", juce::Colour (paletteTextDim));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 13));
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 38));
    nameField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white.withAlpha ((juce::uint8) 115));
    nameField.setColour (juce::TextEditor::textColourId, juce::Colour (paletteText));
    nameField.setColour (juce::CaretComponent::caretColourId, juce::Colour (paletteText));
    nameField.setIndents (6, 3);
    nameField.onTextChange = [this] {
        name = nameField.getText().trim();
        fitAndApply();
    };
    nameField.onReturnKey = [this] { saveToLibrary(); };

    for (juce::Component* c : { (juce::Component*) &nameField, (juce::Component*) &loadBox, (juce::Component*) &saveButton,
                                (juce::Component*) &doneButton, (juce::Component*) &followButton, (juce::Component*) &clearButton,
                                (juce::Component*) &curve })
        addAndMakeVisible (c);
    curve.setTooltip (drawTip);
    curve.repaint();

    setWantsKeyboardFocus (true);
    setSize (panelWidth, panelHeight);
    setVisible (false);
}

CustomFilterPanel::~CustomFilterPanel() = default;

double CustomFilterPanel::nowMs() const
{
    return editorSeams().now();
}

// --- Loading, fitting, publishing ---------------------------------------------------------

void CustomFilterPanel::loadBand (int newBand)
{
    flushApply();   // what the previous band was given last reaches it before the switch
    band = newBand;
    applyPending = false;
    // A gesture left unfinished would carry a point index or stroke bins of the previous
    // definition into the new one.
    curve.draggedPoint = -1;
    curve.stroking = false;
    curve.strokeBins.clear();
    if (! hasBand())
        return;

    const auto* cust = processor.parameters.getRawParameterValue (bandParamId (band, "cust"));
    const bool drawnOn = cust != nullptr && cust->load() > 0.5f;
    if (drawnOn)
    {
        definition = readCustomFilter (processor, band);
        name = processor.customFilters.getName (band);
    }
    else
    {
        definition = CustomFilterDef {};
        name.clear();
    }
    // A band whose drawn filter is off keeps its sound (and any drawing stored for it)
    // until the user draws, loads or clears.
    armed = drawnOn;
    definition.layerCount = 0;
    // fitAndApply stores "Custom" for an unnamed drawing, so that name is shown as an empty field
    // with its prompt. Setting the text silently keeps onTextChange from publishing in the middle
    // of the load.
    nameField.setText (name == "Custom" ? juce::String() : name, juce::dontSendNotification);

    refreshLibrary();
    layoutControls();
    fitAndApply();
}

// Fits the working definition at the band's frequency and the current sample rate, then publishes
// it if the panel is armed. Unarmed, the fit still refreshes the panel while the band's store and
// parameter stay untouched. Clearing applyPending at the start lets a direct call also settle a
// request waiting for the next frame.
void CustomFilterPanel::fitAndApply()
{
    applyPending = false;
    if (! hasBand())
        return;

    auto* freq = processor.parameters.getRawParameterValue (bandParamId (band, "freq"));
    // A missing parameter gives 1000 Hz and a value of 5 Hz is raised to 10, so the fit gets a
    // frequency within 10 to 30000. The rate falls back to 48000 until the processor reports one
    // above zero.
    const double bandHz = juce::jlimit (10.0, 30000.0, freq != nullptr ? (double) freq->load() : 1000.0);
    const double rate = processor.audioProcessor.getSampleRate() > 0.0 ? processor.audioProcessor.getSampleRate() : 48000.0;
    if (definition.pointCount <= 0)
    {
        definition.bankCount = 0;
        fitError = 0.0f;
    }
    else
    {
        fitError = fitCustomFilter (definition, rate, bandHz);
    }

    if (armed)
    {
        // The drawing is stored before the parameter goes on, so that whatever reacts to the
        // switch finds the new definition.
        storeCustomFilter (processor, band, definition, name.isEmpty() ? juce::String ("Custom") : name);
        // The gesture is sent to the host while the parameter is still off, so the repeated
        // publishes of a stroke do not each notify it.
        if (auto* cust = processor.parameters.getParameter (bandParamId (band, "cust")))
            if (cust->getValue() < 0.5f)
            {
                cust->beginChangeGesture();
                cust->setValueNotifyingHost (1.0f);
                cust->endChangeGesture();
            }
    }

    curve.repaint();
    repaint();
    if (onApplied)
        onApplied();
}

// The curve is repainted without waiting for the fit, so the drawn points can follow the mouse
// until the next flush.
void CustomFilterPanel::requestApply()
{
    applyPending = true;
    curve.repaint();
}

bool CustomFilterPanel::flushApply()
{
    if (! applyPending)
        return false;
    fitAndApply();
    return true;
}

// Expiry is checked here because showStatus starts no timer; without a repaint the old text would
// stay on the card.
void CustomFilterPanel::frameTick()
{
    flushApply();
    // The status line goes at the frame its time is up.
    if (statusMessage.isNotEmpty() && nowMs() >= statusExpiryMs)
    {
        statusMessage.clear();
        repaint();
    }
}

void CustomFilterPanel::layoutControls()
{
    // Set silently, because a notification would run onClick and with it another fit and publish.
    followButton.setToggleState (definition.followBandGain, juce::dontSendNotification);
    const bool hasPoints = definition.pointCount > 0;
    clearButton.setEnabled (hasPoints);
    clearButton.setAlpha (hasPoints ? 1.0f : 0.38f);
    // The editor opens the panel at height 100, and this brings it to 380. The explicit resized()
    // call covers the case where the height is already right and setSize is skipped.
    if (getHeight() != panelHeight)
        setSize (getWidth() < 1 ? panelWidth : getWidth(), panelHeight);
    resized();
    repaint();
}

// --- The library --------------------------------------------------------------------------

void CustomFilterPanel::refreshLibrary()
{
    library = listCustomFilterFiles();
    loadBox.clear (juce::dontSendNotification);
    for (size_t i = 0; i < library.size(); ++i)
    {
        // A heading starts at the first entry and wherever the factory value changes, so one
        // heading per group needs the list to come grouped by it. Item ids are the index plus one,
        // since 0 means no selection: library[4] has id 5, and skipping an unnamed entry leaves a
        // gap without shifting later ids.
        if (i == 0 || library[i].factory != library[i - 1].factory)
            loadBox.addSectionHeading (savedFilterHeader (library[i]));
        if (library[i].name.isNotEmpty())
            loadBox.addItem (library[i].name, (int) i + 1);
    }
    loadBox.setTextWhenNoChoicesAvailable ("No saved drawings");
}

// Works on the trimmed field text; a blank name or a failed save returns false before the library
// is read again or the band republished.
bool CustomFilterPanel::saveToLibrary()
{
    name = nameField.getText().trim();
    if (name.isEmpty())
    {
        showStatus ("Type a name first");
        if (isShowing())
            nameField.grabKeyboardFocus();
        return false;
    }
    if (! saveCustomFilter (name, definition))
    {
        showStatus ("Could not save");
        return false;
    }
    refreshLibrary();
    fitAndApply();
    if (onLibraryChanged)
        onLibraryChanged();
    showStatus ("Saved \"" + name + "\" - it is in every band's Shape list under Custom");
    return true;
}

void CustomFilterPanel::loadFromLibrary()
{
    const int a = loadBox.getSelectedId();
    if (a >= 1 && (size_t) a <= library.size())
    {
        const auto& entry = library[(size_t) a - 1];
        definition = entry.definition;
        definition.layerCount = 0;
        name = entry.name;
        nameField.setText (name, juce::dontSendNotification);
        // Must be set before fitAndApply, which would otherwise leave the loaded drawing
        // unpublished on a band whose drawn filter is off.
        armed = true;
        layoutControls();
        fitAndApply();
        showStatus ("Loaded " + name);
    }
    // Back to no selection, so choosing the same entry again counts as a change; silent, so this
    // handler is not run a second time.
    loadBox.setSelectedId (0, juce::dontSendNotification);
}

void CustomFilterPanel::showStatus (const juce::String& text)
{
    statusMessage = text;
    // A newer message replaces the old one and restarts the time: shown at 10000 ms, it goes at
    // 12500.
    statusExpiryMs = nowMs() + statusMs;
    repaint();
}

juce::String CustomFilterPanel::visibleStatus() const
{
    return nowMs() < statusExpiryMs ? statusMessage : juce::String();
}

// --- Component ----------------------------------------------------------------------------

void CustomFilterPanel::resized()
{
    // The right-hand controls follow the width: at 600 the curve spans x 30 to 570 and DONE 480 to
    // 570.
    const int w = getWidth();
    loadBox.setBounds (w - 170, 30, 140, 18);
    nameField.setBounds (74, 56, 220, 20);
    saveButton.setBounds (302, 56, 130, 20);
    curve.setBounds (30, 86, w - 60, 210);
    followButton.setBounds (30, 304, 170, 18);
    clearButton.setBounds (208, 304, 130, 18);
    doneButton.setBounds (w - 120, 330, 90, 20);
}

bool CustomFilterPanel::hitTest (int x, int y)
{
    // Clicks in the margin around the card go to whatever lies behind: at 600 x 380 the panel
    // takes x 14 to 585 and y 14 to 365. The inset has to match the 14 px used for the card in
    // paint().
    return x >= cardInset && x < getWidth() - cardInset && y >= cardInset && y < getHeight() - cardInset;
}

bool CustomFilterPanel::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key; other keys, and Escape with Shift, Ctrl or Alt, return
    // false and pass on to the parent component.
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

void CustomFilterPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    drawPanelBackground (g, *this, { 14.0f, 14.0f, (float) juce::jmax (w - 28, 0), (float) juce::jmax (h - 28, 0) },
                         componentBehind, &backdropCache);

    g.setColour (juce::Colour (paletteText));
    g.setFont (makeUiFont (10.0f, 0.3f, true));
    g.drawText ("CUSTOM FILTER", juce::Rectangle<int> (30, 30, 200, 18), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (paletteTextDim));
    g.setFont (makeUiFont (9.0f, 0.25f, true));
    g.drawText ("BAND " + juce::String (band + 1), juce::Rectangle<int> (170, 30, 80, 18), juce::Justification::centredLeft, false);
    g.drawText ("NAME", juce::Rectangle<int> (30, 56, 40, 20), juce::Justification::centredLeft, false);

    if (definition.pointCount > 0)
    {
        // A drawing of 6 points with 4 filters and an error of 0.42 reads "6 points, 4 filters,
        // within 0.4 dB". From an error of 1 dB the line takes the main text colour instead of the
        // dim one.
        const juce::String line = juce::String (definition.pointCount) + " points, " + juce::String (definition.bankCount)
                                  + " filters, within " + juce::String (fitError, 1) + " dB";
        g.setColour (juce::Colour (fitError < 1.0f ? paletteTextDim : paletteText));
        g.setFont (makeUiFont (9.0f, 0.05f, false));
        const int x0 = clearButton.getRight() + 12;
        g.drawText (line, juce::Rectangle<int> (x0, clearButton.getY(), juce::jmax (0, w - 30 - x0), 18),
                    juce::Justification::centredRight, false);
    }

    const auto status = visibleStatus();
    if (status.isNotEmpty())
    {
        g.setColour (juce::Colour (paletteText));
        g.setFont (makeUiFont (9.5f, 0.02f, false));
        // At width 600 this spans x 40 to 470, ending 10 px before DONE.
        g.drawText (status, juce::Rectangle<int> (40, 330, juce::jmax (0, w - 170), 20), juce::Justification::centred, false);
    }
}

// The header bar: the look of each control, its items and starting value, its handler
// (view, dB range, phase mode and resolution, the preset box's item, the bypass-and-gain
// button with its list), the logo, and the bar's share of the layout and the frame.

#include "editor/shell/HeaderBar.h"

#include "dsp/eq/BandTypes.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/look/UiFont.h"
#include "editor/shell/Screens.h"
#include "editor/shell/ShellStyles.h"
#include "platform/Edition.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    /** A parameter's plain value as an integer choice: normalised value clamped to 0..1,
        converted, snapped and rounded. */
    int plainChoice (juce::RangedAudioParameter* p)
    {
        // A missing parameter counts as choice 0, so callers need no null check of their own.
        if (p == nullptr)
            return 0;
        const auto& range = p->getNormalisableRange();
        // getValue is normalised, so it has to be converted before it can serve as an index. In a
        // range of 0 to 4 with step 1, 0.5 becomes 2. Rounding at the end keeps a value such as
        // 1.9999 from being cut to 1.
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
        return juce::roundToInt (plain);
    }

    // isParentOf finds descendants at any depth. A null component counts as outside.
    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }
}

// gainList is declared before services and so is initialised first; it has to take the processor
// from the argument s, not from the member.
HeaderBar::HeaderBar (Services s)
    : gainList (s.processor),
      services (s)
{
    // The toggle state itself is the record of whether the settings menu is wanted; menuWanted,
    // closeOnEscape and pressAt all work on it.
    logoButton.setClickingTogglesState (true);
    logoButton.getProperties().set ("glyph", "menu");
    logoButton.setTooltip ("Settings");
}

HeaderBar::~HeaderBar()
{
    // The parameter attachments go before the box they drive.
    phaseModeAttachment.reset();
    linearResolutionAttachment.reset();
}

// Without an index the button goes on top of the children present at this moment, so a child added
// to the top later would cover it.
void HeaderBar::addLogoTo (juce::Component& host)
{
    host.addAndMakeVisible (logoButton);
}

// Expects the display to be the host's first child already, since index 1 then lies directly above
// it; each further insertion at 1 pushes the earlier boxes up by one. Call it once: a second call
// would add the items again.
void HeaderBar::addBoxesTo (juce::Component& host)
{
    // Bypass and gain, with its list below.
    styleGhostButton (bypassGainButton, true);
    // No click handler is needed: fadeGainList reads this toggle state every frame and opens or
    // closes the list accordingly.
    bypassGainButton.setClickingTogglesState (true);
    bypassGainButton.setTooltip ("Bypass & gain: bypass, input and output gain, auto gain");
    host.addAndMakeVisible (bypassGainButton, 1);
    // Added hidden; fadeGainList makes it visible once the slide begins.
    host.addChildComponent (gainList);

    // Phase mode and linear-phase resolution.
    styleHeaderBox (phaseModeBox, true);
    // A combo box uses id 0 for "nothing selected", so the ids are the mode plus 1. The linear
    // entries start at 11, which keeps them apart from these and lets one id carry both mode and
    // resolution.
    phaseModeBox.addItem ("Zero latency", PhaseMode::zeroLatency + 1);
    phaseModeBox.addItem ("Natural phase", PhaseMode::natural + 1);
    phaseModeBox.addSeparator();
    const char* resolutions[] = { "Low", "Medium", "High", "Very high", "Maximum" };
    for (int r = 0; r < 5; ++r)
        phaseModeBox.addItem (juce::String ("Linear: ") + resolutions[r], 11 + r);
    phaseModeBox.setTooltip ("Phase mode: Zero latency (classic filters), Natural phase (the analog filters' magnitude and phase, "
                             "320 samples - under 7 ms at 48 kHz), Linear phase (no phase shift; the resolution sets the FIR "
                             "length and its latency: Low 64 ms, Medium 107 ms, High 192 ms, Very high 363 ms, Maximum 1.39 s "
                             "at 48 kHz)");
    host.addAndMakeVisible (phaseModeBox, 1);
    phaseModeBox.onChange = [this] {
        // The id is read once, up front: writing the resolution below can call syncPhaseModeBox
        // immediately, which for a moment selects the entry of the old mode again. Id 13 means
        // linear with resolution 2, "Linear: High".
        const int id = phaseModeBox.getSelectedId();
        if (id >= 11 && id <= 15)
        {
            // The resolution first, so the linear mode starts with the chosen length.
            if (linearResolutionAttachment != nullptr)
                linearResolutionAttachment->setValueAsCompleteGesture ((float) (id - 11));
            if (phaseModeAttachment != nullptr)
                phaseModeAttachment->setValueAsCompleteGesture ((float) PhaseMode::linear);
        }
        else if (id == PhaseMode::zeroLatency + 1 || id == PhaseMode::natural + 1)
        {
            if (phaseModeAttachment != nullptr)
                phaseModeAttachment->setValueAsCompleteGesture ((float) (id - 1));
        }
    };
    auto& parameters = services.processor.parameters;
    // The callbacks ignore the value they receive, because the entry to show depends on both
    // parameters together. If a parameter is missing its attachment stays null, which is why the
    // handler above tests for it.
    if (auto* mode = parameters.getParameter ("phase_mode"))
        phaseModeAttachment = std::make_unique<juce::ParameterAttachment> (*mode, [this] (float) { syncPhaseModeBox(); });
    if (auto* res = parameters.getParameter ("lin_res"))
        linearResolutionAttachment = std::make_unique<juce::ParameterAttachment> (*res, [this] (float) { syncPhaseModeBox(); });
    // Creating an attachment does not report the current value, so the box gets its first
    // selection here.
    syncPhaseModeBox();

    // Analyser view.
    viewBox.addItem ("Stereo", viewBoxId (DisplayView::stereo));
    viewBox.addItem ("Mid / Side", viewBoxId (DisplayView::midSide));
    viewBox.addItem ("L / R", viewBoxId (DisplayView::leftRight));
    if (services.edition == Edition::equaliser)
        viewBox.addItem ("3D", viewBoxId (DisplayView::threeD));
    viewBox.setSelectedId (viewBoxId (DisplayView::stereo), juce::dontSendNotification);
    styleHeaderBox (viewBox, true);
    viewBox.setTooltip ("Analyzer view: Stereo, Mid / Side (a separate EQ lane for each channel), L / R, or 3D (each band gets "
                        "a Depth: hold Ctrl (or Alt) and drag a point, Shift for fine steps, or use the DEPTH field in its menu)");
    host.addAndMakeVisible (viewBox, 1);
    viewBox.onChange = [this] {
        // The box ids are one above the view numbers, so the callback receives 0 to 3.
        if (onViewChosen)
            onViewChosen (viewBox.getSelectedId() - 1);
    };

    // Display range; the only header box that follows the mouse wheel.
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
    const char* ranges[] = { " 6 dB", " 12 dB", " 18 dB", " 25 dB" };
    for (int i = 0; i < 4; ++i)
        rangeBox.addItem (plusMinus + ranges[i], i + 1);
    // Starts at 25 dB. The handler is assigned further down and nothing is sent, so onRangeChosen
    // does not hear of this first choice.
    rangeBox.setSelectedId (4, juce::dontSendNotification);
    styleHeaderBox (rangeBox, false);
    rangeBox.setScrollWheelEnabled (true);
    rangeBox.setTooltip ("Gain range of the analyzer");
    host.addAndMakeVisible (rangeBox, 1);
    rangeBox.onChange = [this] {
        // This table must stay in the order of the labels above, as the id is the only link
        // between them: id 3 gives 18 dB. With nothing selected the id is 0, and the clamp turns
        // index -1 into 0, that is 6 dB.
        static constexpr float rangesDb[] = { 6.0f, 12.0f, 18.0f, 25.0f };
        if (onRangeChosen)
            onRangeChosen (rangesDb[juce::jlimit (0, 3, rangeBox.getSelectedId() - 1)]);
    };

    // Presets and the name field above the box.
    styleHeaderBox (presetBox, true);
    presetBox.getProperties().set ("textMid", true);
    presetBox.getProperties().set ("dropBelow", true);
    presetBox.setScrollWheelEnabled (false);
    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.setTooltip ("Presets: load a factory or saved EQ setting, or save the current bands under a name");
    host.addAndMakeVisible (presetBox, 1);
    // The id is handed on unchanged, without the minus 1 of the view box; a cleared selection
    // arrives as 0.
    presetBox.onChange = [this] {
        if (onPresetChosen)
            onPresetChosen (presetBox.getSelectedId());
    };

    presetNameField.setMultiLine (false);
    presetNameField.setReturnKeyStartsNewLine (false);
    presetNameField.setInputRestrictions (40);
    presetNameField.setFont (makeUiFont (12.0f, 0.02f, false));
    presetNameField.setIndents (12, 0);
    presetNameField.setJustification (juce::Justification::centredLeft);
    presetNameField.setTextToShowWhenEmpty ("Preset name", juce::Colour (paletteTextDim));
    presetNameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0b0cu));
    presetNameField.setColour (juce::TextEditor::textColourId, juce::Colour (paletteAccent));
    presetNameField.setColour (juce::TextEditor::highlightColourId, paletteWithAlpha (paletteAccent, 0.25f));
    presetNameField.setColour (juce::TextEditor::outlineColourId, paletteWithAlpha (paletteAccent, 0.35f));
    presetNameField.setColour (juce::TextEditor::focusedOutlineColourId, paletteWithAlpha (paletteAccent, 0.7f));
    host.addChildComponent (presetNameField, 2);
}

// --- Layout -----------------------------------------------------------------------------

void HeaderBar::layoutLogo (bool fullWindowRack, juce::Rectangle<float> badge, int screenKind, juce::Rectangle<int> display)
{
    if (fullWindowRack)
    {
        // Centres the logo across the badge's inner area, inset by 10 on each side, and a quarter
        // of the way down it. A badge of 200 x 400 at the origin gives the centre (100, 105) and,
        // less 46, the corner (54, 59). At 93 pixels wide the button has 46 on either side of its
        // middle pixel.
        const auto cx = (int) std::nearbyint (badge.getX() + 10.0f + juce::jmax (badge.getWidth() - 20.0f, 0.0f) / 2.0f) - 46;
        const auto cy = (int) std::nearbyint (badge.getY() + 10.0f + juce::jmax (badge.getHeight() - 20.0f, 0.0f) / 4.0f) - 46;
        logoButton.setBounds (cx, cy, 93, 93);
    }
    else if (screenKind == ScreenKind::rack)
    {
        logoButton.setBounds (12, 10, 66, 66);
    }
    else
    {
        logoButton.setBounds (display.getX() - 2, display.getY() - 2, 96, 96);
    }
}

void HeaderBar::layoutBoxes (juce::Rectangle<int> display, int W)
{
    const int y = display.getY() + 10;
    const int half = W / 2;
    // s is half the preset box's width, limited by the tighter side of the window's middle. With W
    // = 1200 and a display from x = 10 to 1190, the right allows 236 and the left 270, so the box
    // is 472 wide and starts at 364. In a narrow window the minimum of 40 wins and the side
    // margins shrink.
    const int s = juce::jmax (40, juce::jmin (display.getWidth() - half + display.getX() - 354, half - display.getX() - 320));
    presetBox.setBounds (half - s, y, 2 * s, 28);
    // From here each box is placed from its neighbour, so the order of these lines matters. In the
    // example above the phase box starts at 240, the view box at 134, the bypass button at 842 and
    // the range box at 992.
    phaseModeBox.setBounds (presetBox.getX() - 124, y, 118, 28);
    viewBox.setBounds (phaseModeBox.getX() - 106, y, 104, 28);
    bypassGainButton.setBounds (presetBox.getRight() + 6, y, 148, 28);
    rangeBox.setBounds (bypassGainButton.getRight() + 2, y, 82, 28);
    gainList.setBounds (bypassGainButton.getX(), bypassGainButton.getBottom(), bypassGainButton.getWidth(), 100);
}

// --- Handlers ---------------------------------------------------------------------------

void HeaderBar::syncPhaseModeBox()
{
    auto& parameters = services.processor.parameters;
    const int mode = juce::jlimit ((int) PhaseMode::zeroLatency, (int) PhaseMode::linear,
                                   plainChoice (parameters.getParameter ("phase_mode")));
    const int resolution = juce::jlimit (0, 4, plainChoice (parameters.getParameter ("lin_res")));
    // The reverse of the box's handler: linear with resolution 2 selects id 13, the other modes
    // select mode + 1. Nothing is sent, otherwise a change coming from the host would be written
    // back as a user's gesture.
    phaseModeBox.setSelectedId (mode == PhaseMode::linear ? 11 + resolution : mode + 1, juce::dontSendNotification);
}

void HeaderBar::stepRange (int step)
{
    const int current = rangeBox.getSelectedId();
    // At either end the clamped id equals the current one and nothing is sent: from 4 a step of +1
    // stays at 25 dB. A real change is sent synchronously, so onRangeChosen has run before this
    // returns.
    const int next = juce::jlimit (1, 4, current + step);
    if (next != current)
        rangeBox.setSelectedId (next, juce::sendNotificationSync);
}

bool HeaderBar::closeOnEscape()
{
    // One call closes one thing. With both open the menu goes first and the gain list needs a
    // second press.
    if (logoButton.getToggleState())
        logoButton.setToggleState (false, juce::dontSendNotification);
    else if (bypassGainButton.getToggleState())
        bypassGainButton.setToggleState (false, juce::dontSendNotification);
    else
        return false;
    return true;
}

void HeaderBar::pressAt (const juce::Component* c, const juce::Component& menu)
{
    // A press on the logo is left alone because its own click toggles the state; closing here
    // first would make that click open the menu again. The gain button below is exempt for the
    // same reason.
    if (logoButton.getToggleState() && c != &logoButton && ! isOrIsInside (c, menu))
        logoButton.setToggleState (false, juce::dontSendNotification);

    if (bypassGainButton.getToggleState() && c != &bypassGainButton && c != &gainList)
        bypassGainButton.setToggleState (false, juce::dontSendNotification);
}

// --- Frame ------------------------------------------------------------------------------

void HeaderBar::writeBadgeTexts()
{
    // Every frame: the two values are read through their cached pointers, and the gain is
    // put in words only while it shows.
    auto& processor = services.processor;
    if (bypassValue == nullptr)
        bypassValue = processor.parameters.getRawParameterValue ("bypass");
    if (autoGainValue == nullptr)
        autoGainValue = processor.parameters.getRawParameterValue ("auto_gain");
    // The parameters are stored as floats, so anything above 0.5 counts as on. A pointer that was
    // not found reads as off and is looked up again next frame.
    const bool bypass = bypassValue != nullptr && bypassValue->load() > 0.5f;
    const bool autoGain = autoGainValue != nullptr && autoGainValue->load() > 0.5f;
    juce::String text;
    // Bypass is tested first and hides the auto gain value when both are on.
    if (bypass)
        text = "Bypassed";
    else if (autoGain)
    {
        float g = processor.autoGainDb.load();
        // Values that would round to zero are set to exactly 0, so -0.03 shows as "+0.0" and not
        // "-0.0". The plus sign is added by hand, while a minus comes with the number: 2.34 gives
        // "+2.3", -1.26 gives "-1.3".
        if (std::abs (g) < 0.05f)
            g = 0.0f;
        text = "Auto gain  " + juce::String (g >= 0.0f ? "+" : "") + juce::String (g, 1) + " dB";
    }
    else
        text = "Bypass & gain";
    // Text and colour are touched only when the words change, which spares a repaint per frame.
    // The three states never share a text, so the colour cannot miss a change of state.
    if (text != bypassGainButton.getButtonText())
    {
        bypassGainButton.setButtonText (text);
        bypassGainButton.setColour (juce::TextButton::textColourOffId,
                                    juce::Colour (bypass || autoGain ? paletteText : paletteTextDim));
    }
}

void HeaderBar::fadeGainList (float frameSeconds)
{
    if (approachLinear (gainListPos, bypassGainButton.getToggleState() ? 1.0f : 0.0f, frameSeconds, 0.34f, 0.15f))
    {
        // Visibility follows the position and not the button, so the list stays on screen while it
        // slides shut and is hidden only at 0.
        gainList.setVisible (gainListPos > 0.0f);
        if (gainListPos > 0.0f)
            gainList.toFront (false);
        // One eased value drives both the list's opacity and the button's chevron, which keeps
        // them in step.
        const float eased = easeOutCubic (gainListPos);
        gainList.setAlpha (eased);
        bypassGainButton.getProperties().set ("chevron", eased);
        bypassGainButton.repaint();
    }
    if (isShownNow (gainList))
    {
        // Absent parameters read as 0. The live auto gain is compared in whole tenths of a dB, so
        // a drift from 2.31 to 2.34 stays at 23 and causes no repaint.
        const float values[] = { gainList.bypass != nullptr ? gainList.bypass->getValue() : 0.0f,
                                 gainList.inGain != nullptr ? gainList.inGain->getValue() : 0.0f,
                                 gainList.outGain != nullptr ? gainList.outGain->getValue() : 0.0f,
                                 gainList.autoGain != nullptr ? gainList.autoGain->getValue() : 0.0f,
                                 (float) juce::roundToInt (services.processor.autoGainDb.load() * 10.0f) };
        // The last values seen are kept as the list's own properties "v0" to "v4". The contains
        // test makes the first pass count as a change, even for a value of 0.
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

// --- The logo's picture of what lies under it ----------------------------------------------

bool LogoButton::holdUnderlay()
{
    auto* parent = getParentComponent();
    auto* peer = getPeer();
    // The picture is laid down pixel for pixel, so any scaling or transform would make it differ
    // from what the window shows around it. Refusing here leaves the button as it was.
    if (parent == nullptr || peer == nullptr || ! isShownNow (*this) || getWidth() <= 0 || getHeight() <= 0
        || juce::Component::getApproximateScaleFactorForComponent (this) != 1.0f || peer->getPlatformScaleFactor() != 1.0
        || isTransformed())
        return false;
    // A shown child above the button would be in the picture and then drawn again over it.
    bool above = false;
    // Children are listed from back to front, so the siblings after this button are the ones lying
    // over it. Hidden ones and those that do not touch it are no obstacle.
    for (auto* child : parent->getChildren())
    {
        if (child == this)
            above = true;
        else if (above && child->isVisible() && child->getBounds().intersects (getBounds()))
            return false;
    }
    // The parent's snapshot paints its children too, this button included. The flag makes
    // paintButton return at once, so the logo does not end up in its own background.
    capturing = true;
    auto picture = parent->createComponentSnapshot (getBounds(), false, 1.0f);
    capturing = false;
    if (! picture.isValid())
        return false;
    underlay = picture;
    // Opaque only after the snapshot: JUCE can skip painting what an opaque child covers, and the
    // area under the button would then be missing from the picture.
    setOpaque (true);
    repaint();
    return true;
}

void LogoButton::dropUnderlay()
{
    // Returning early makes repeated calls cheap, with no repaint when nothing is held.
    if (! underlay.isValid())
        return;
    underlay = {};
    setOpaque (false);
    repaint();
}

void LogoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (capturing)
        return;
    // The direct blend is tried first and the ordinary image drawing steps in only when it returns
    // false. The picture was taken over the button's bounds, so it fits at (0, 0) in local
    // coordinates, and it must come before the button's own drawing.
    if (underlay.isValid() && ! directraster::blendImage (g, underlay, underlay.getBounds(), nullptr, false))
        g.drawImageAt (underlay, 0, 0);
    juce::TextButton::paintButton (g, highlighted, down);
}

#pragma once

#include "editor/eq_display/GainList.h"
#include "editor/look/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

struct EditorServices;

/** The logo button. While the editor rests it can hold a picture of what lies under it in
    the window: it is then opaque and lays that picture first, so that its own repaints
    (the logo moves at rest) paint nothing but the button. */
class LogoButton : public juce::TextButton
{
public:
    LogoButton()
        : juce::TextButton ("")
    {
    }

    /** Takes the picture under the button from its parent (the button itself left out)
        and becomes opaque; false, with nothing held, where the button is not shown, sits
        under another shown child, or is not drawn at one window pixel per pixel. */
    bool holdUnderlay();
    /** Lets the picture go: the button is see-through again and repaints. */
    void dropUnderlay();
    bool holdsUnderlay() const noexcept { return underlay.isValid(); }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Image underlay;
    bool capturing = false;
};

/** The header bar of the equaliser screen and the logo button: the analyser view, the
    phase mode with the linear-phase resolution, the preset box with its name field, the
    bypass-and-gain button with the gain list it drops, the display range, and the logo
    that opens the settings menu. The controls are children of the host (the editor):
    the five boxes sit directly above the display, so every panel added later covers
    them. The preset box's menu and naming are the preset menu's work; the header only
    hands on the chosen item. Message thread only. */
class HeaderBar
{
public:
    struct Services
    {
        const EditorServices& processor;   // the gain list, "phase_mode" and "lin_res", the badge's values
        int edition = 1;                 // the 3D view is offered in the equaliser product only
    };

    explicit HeaderBar (Services);
    ~HeaderBar();

    /** The logo button, shown, on top of the host's children. */
    void addLogoTo (juce::Component& host);
    /** The bypass-and-gain button, the phase, view, range and preset boxes (each at child
        index 1, above the display), the hidden gain list and the hidden name field (at
        index 2); binds the phase box to its two parameters. */
    void addBoxesTo (juce::Component& host);

    /** The analyser view picked in the view box: 0 Stereo, 1 Mid / Side, 2 L / R, 3 the 3D view. */
    std::function<void (int view)> onViewChosen;
    /** The display range picked in the range box, in dB (6, 12, 18 or 25). */
    std::function<void (float db)> onRangeChosen;
    /** An item of the preset box's menu. */
    std::function<void (int itemId)> onPresetChosen;

    /** The logo: on the rack's badge when the rack fills the window, small on the rack
        screen, else over the display's top left corner. */
    void layoutLogo (bool fullWindowRack, juce::Rectangle<float> rackBadge, int screenKind, juce::Rectangle<int> display);
    /** The boxes centred on the window's width, 10 px below the display's top. */
    void layoutBoxes (juce::Rectangle<int> display, int width);

    /** Selects the phase box from "phase_mode" and "lin_res", sending nothing. */
    void syncPhaseModeBox();
    /** One step of the range box (the display's wheel over the range scale), clamped. */
    void stepRange (int step);
    /** The bypass-and-gain button's text: "Bypassed", the live auto gain, or its name. */
    void writeBadgeTexts();
    /** Slides the gain list open or closed with its button and refreshes its values. */
    void fadeGainList (float frameSeconds);
    /** Escape: closes the settings menu, else the gain list; false when neither was open. */
    bool closeOnEscape();
    /** A press anywhere in the window closes the menu unless it landed on the logo or in
        the menu, and the gain list unless it landed on its button or in the list. */
    void pressAt (const juce::Component* pressed, const juce::Component& menu);
    /** Whether the logo button asks for the settings menu. */
    bool menuWanted() const { return logoButton.getToggleState(); }
    /** The boxes the frame loop repaints while the display is idle. */
    std::array<juce::ComboBox*, 4> boxes() { return { &phaseModeBox, &viewBox, &rangeBox, &presetBox }; }

    SoftCombo viewBox, phaseModeBox, rangeBox, presetBox;
    juce::TextEditor presetNameField;
    juce::TextButton bypassGainButton { "Bypass & gain" };
    GainList gainList;
    LogoButton logoButton;

private:
    Services services;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* autoGainValue = nullptr;
    float gainListPos = 0.0f;
    // After the phase box, so that they go before it.
    std::unique_ptr<juce::ParameterAttachment> phaseModeAttachment, linearResolutionAttachment;

    JUCE_DECLARE_NON_COPYABLE (HeaderBar)
};

#pragma once

#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/ModAutoPanel.h"
#include "editor/modules/ModulePicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;
struct BackdropTint;

/** The place of the per-band module strip below the display: the strip itself with its
    link cable overlay and roll cover, the card picker and the automation lanes popup
    over the window, the "Advanced" button that opens the strip, the "Phase shift"
    switch on the strip, and the strip's roll. The strip's own pages are not built yet:
    this part lays the strip out, follows the selected band, ticks the popups while they
    show and closes them on a press elsewhere. Message thread only. */
class ModuleStripHost
{
public:
    struct Services
    {
        TAVIAudioProcessor& processor;   // the strip's popups, the "phaseView" state property
        BackdropTint* backdrop = nullptr;
        int edition = 1;
    };

    /** Cover of the strip's roll area. */
    class RollCover : public juce::Component
    {
    public:
        RollCover() { setInterceptsMouseClicks (false, false); }
        juce::Colour colour { 0xff040404u };
        /** The background's tint, which the cover's dark fill takes on. */
        const BackdropTint* backdrop = nullptr;
        void paint (juce::Graphics& g) override;
    };

    explicit ModuleStripHost (Services);

    /** The hidden strip (with its link layer, roll cover and phase switch), the picker and
        the automation popup. */
    void buildModuleControls (juce::Component& host);
    void addAdvancedButtonTo (juce::Component& host);
    /** The opening state: the strip open and shown (the equaliser and rack products) or
        closed and hidden (the home page product). */
    void openAtStart (bool open);
    /** The strip below the content, the full width, 158 px high; "Advanced" on the lower strip row. */
    void layoutModuleStrip (int top, int width, int lowerStripY);

    /** "Phase shift" switched: the phase curves shown or not (the part then writes "phaseView"). */
    std::function<void (bool on)> onPhaseShiftToggled;

    /** The strip follows the selected band. */
    void bindModuleControls (int band);
    /** "Advanced" hides on every screen; on the equaliser it is on, so the strip stays open. */
    void screenShown (bool equaliser);
    bool containsModule (int moduleId) const { return devicePanel.containsModule (moduleId); }

    /** One off-screen paint of the hidden strip, once, while the window shows. */
    void warmUpOnce (bool windowShowing);
    /** The frame's work on the strip: its roll, its pages and the automation popup (which
        closes when its module or the display goes). */
    void frame (float frameSeconds, double nowMs, bool displayVisible);
    /** The picker's animation, hidden with the strip. */
    void tickPicker (float frameSeconds);
    /** A press outside the automation popup closes it, once it has shown for 250 ms. */
    void pressAt (const juce::Component* pressed, double nowMs);

    float moduleStripRoll() const noexcept { return roll; }

    DevicePanel devicePanel;
    RollCover rollCover;
    ModulePicker modulePicker { devicePanel };
    LinkLayer linkLayer;
    ModAutoPanel modAutoPanel;
    juce::TextButton advancedButton { "Advanced" };
    juce::TextButton phaseShiftToggle { "Phase shift" };

private:
    void rollModuleStrip (float frameSeconds, double nowMs);
    void refreshModuleStrip();
    void syncModuleBands();
    void positionModAutoPanel();

    Services services;
    float roll = 0.0f;
    double stripRollStartMs = 0.0;
    float stripRollSpeed = 2.0f;
    bool stripWarmedUp = false;

    JUCE_DECLARE_NON_COPYABLE (ModuleStripHost)
};

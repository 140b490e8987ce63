#pragma once

#include "editor/modules/AutomationCopies.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkLayer.h"
#include "editor/modules/ModAutoPanel.h"
#include "editor/modules/ModuleBandSync.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/modules/ModuleControlBinder.h"
#include "editor/modules/ModulePicker.h"
#include "editor/modules/StripRefresh.h"

#include "editor/look/SharedDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct EditorServices;
struct BackdropTint;

/** 0 at 0, 1 at 1, flat at both ends: t^3 (t (6t - 15) + 10) of x clamped to 0..1. */
float smootherStep (float x) noexcept;

/** Whether the lower strip rolls behind a cover inside the window instead of resizing it:
    "TAVI_ROLL_INSIDE" is non-empty (read once per process) and the editor is not the
    rack-only one. */
bool rollInsideEnabled (bool rackOnlyLayout);

/** The place of the per-band module strip below the display: the strip with its cards,
    their link cable overlay and the strip's roll cover, the card picker and the
    automation lanes popup over the window, the "Advanced" button that opens the strip and
    the "Phase shift" switch on the PHASE card. On its first layout it builds the strip's
    catalogue and restores the song's order; a change of the order is written into the
    song and the appearance file; removing a card switches its module off. Message thread
    only. */
class ModuleStripHost
{
public:
    struct Services
    {
        const EditorServices& processor;   // the strip's popups, the song's order, the switches a removal turns off
        BackdropTint* backdrop = nullptr;
        int edition = 1;
    };

    /** Cover of the part of the lower strip that is not rolled open yet. */
    class RollCover : public juce::Component
    {
    public:
        RollCover()
        {
            setOpaque (true);
            setInterceptsMouseClicks (false, false);
        }
        juce::Colour colour { 0xff040404u };
        /** The background's tint, which the cover's dark fill takes on. */
        const BackdropTint* backdrop = nullptr;
        void paint (juce::Graphics& g) override;
    };

    explicit ModuleStripHost (Services);
    ~ModuleStripHost();

    /** The hidden strip (with its link layer and the card controls' row), the roll cover,
        the picker and the automation popup. */
    void buildModuleControls (juce::Component& host);
    void addAdvancedButtonTo (juce::Component& host);
    /** The opening state: the strip open and shown (the equaliser and rack products) or
        closed and hidden (the home page product). */
    void openAtStart (bool open);
    /** The strip below the content, the full width, 158 px high, its backdrop lined up
        with the display's; "Advanced" on the lower strip row. The first call builds the
        catalogue and restores the song's order; later ones only move the cards. */
    void layoutModuleStrip (int top, int width, int lowerStripY, juce::Rectangle<int> display);

    /** The cover over the lower strip below the content, reveal px of the 158 open; hidden
        once all of it is open or when the window is no taller than the content. */
    void placeRollCover (int reveal, int editorWidth, int editorHeight, int contentHeight);

    /** "Phase shift" switched: the phase curves shown or not (the part then writes "phaseView"). */
    std::function<void (bool on)> onPhaseShiftToggled;

    /** The strip follows the selected band. */
    void bindModuleControls (int band);
    /** "Advanced" hides on every screen; on the equaliser it is on, so the strip stays open. */
    void screenShown (bool equaliser);
    bool containsModule (int moduleId) const { return devicePanel.containsModule (moduleId); }

    /** One off-screen paint of the hidden strip, once, while the window shows. */
    void warmUpOnce (bool windowShowing);
    /** The frame's work on the strip: its pages and the automation popup (which
        closes when its module or the display goes). */
    void frame (float frameSeconds, double nowMs, bool displayVisible, int selectedBand = -1);
    /** The picker's animation, hidden with the strip. */
    void tickPicker (float frameSeconds);
    /** A press outside the automation popup closes it, once it has shown for 250 ms. */
    void pressAt (const juce::Component* pressed, double nowMs);

    /** The strip's order and the AUTOMATION copies' bands into the song ("advLayoutInst",
        "advInstBands"); the copies and the order back from it. */
    void saveModuleLayout();
    void restoreModuleLayout();
    /** A song was loaded while the editor is open: the strip takes the song's order and
        copies, and the band table is written again on the next frame. */
    void songLoaded();

    /** A further AUTOMATION card (the strip's hook for picking it again). */
    int buildAutomationModule (int moduleId, bool forceNew);
    /** The settings a module's lanes popup offers. */
    std::vector<ModAutoPanel::Target> moduleAutomationTargets (int moduleId);
    /** A card's header was clicked: its lanes popup opens (module ids 0..47). */
    void openLanes (int moduleId, double nowMs);

    /** The component the lanes popup's frosted ground shows behind it (the display). */
    juce::Component* popupBackdropSource = nullptr;

    /** How long the side chain has been silent, for the UNMASK status (seconds). */
    std::function<double()> sideChainSilentSeconds;
    /** What the cards' status lines read each frame; the processor's read-outs unless set. */
    std::function<StripReadouts()> readouts;

    // --- The link overlay's wiring ------------------------------------------------------------
    /** The band the display shows selected and the band the editor selected; the link
        overlay takes a band only when both agree and the band is in use. */
    std::function<int()> displaySelectedBand, editorSelectedBand;
    /** "Fix all" of the resonance marks: a corrective band on every marked resonance. */
    std::function<void()> onFixAllResonances;
    /** The "Fix all" action. No card carries the button; it waits here for one. */
    juce::TextButton fixAllButton { "Fix all" };

    /** Once per editor, at the strip's first layout: the overlay over the cards, its
        services, and closing a card taking the card's links with it. */
    void wireLinkLayer();
    /** The band that band-bound link ends take, or -1. */
    int linkSelectedBand() const;
    /** The strip control that edits a link target kind, or none. */
    juce::Component* knobForTarget (int kind);
    bool linkLayerWired() const noexcept { return linksWired; }

    float moduleStripRoll() const noexcept { return roll; }
    /** The roll position itself, which the editor's strip roll moves. */
    float& rollPosition() noexcept { return roll; }
    /** How many times the catalogue was built (once per editor). */
    int catalogueBuilds() const noexcept { return catalogueBuildCount; }

    DevicePanel devicePanel;
    RollCover rollCover;
    ModulePicker modulePicker { devicePanel };
    LinkLayer linkLayer;
    ModAutoPanel modAutoPanel;
    juce::TextButton advancedButton { "Advanced" };
    juce::TextButton phaseShiftToggle { "Phase shift" };
    ModuleCardControls cardControls;
    ModuleControlBinder cardBinder;
    AutomationCopies automationCopies;
    StripRefresh stripRefresh;
    ModuleBandSync bandSync;
    int selectedBand = -1;

private:
    void buildCatalogue();
    void moduleRemoved (int moduleId);
    void layoutChanged();
    void refreshModuleStrip();
    void syncModuleBands();
    StripReadouts processorReadouts() const;

public:
    /** The lanes popup above its card: a body of up to 640 x 176, 10 px above the strip
        where there is room, kept 8 px inside the editor; its bounds 14 px round the body. */
    void positionModAutoPanel();

private:

    Services services;
    juce::Component* hostComponent = nullptr;
    float roll = 0.0f;
    double stripRollStartMs = 0.0;
    float stripRollSpeed = 2.0f;
    bool stripWarmedUp = false;
    int catalogueBuildCount = 0;
    int stateLoadsSeen = 0;
    PanelBackdropCache lanesBackdrop;   // the lanes popup's frosted ground
    bool linksWired = false;

    JUCE_DECLARE_NON_COPYABLE (ModuleStripHost)
};

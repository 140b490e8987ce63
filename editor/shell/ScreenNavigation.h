#pragma once

#include "editor/rack/RackScreen.h"
#include "editor/shell/HomePage.h"
#include "editor/shell/Screens.h"
#include "editor/units/InstancePanel.h"
#include "editor/units/InstanceScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

struct EditorServices;
class EqDisplay;

/** The screens besides the equaliser display (home page, rack, the unit of one bay, the
    INSTANCES panel) and the way between them: which screen a request shows in each
    edition, the screen kind, the home button, and the lower strip's Undo, Redo and Flat
    (shown on the equaliser screen only). While the rack shows, the output meter and its
    read-out are raised above it and afterwards put back where they were.

    Screen index: -3 home page, -2 rack, -1 equaliser, 0..7 the unit of that bay. Screen
    kind: 0 home page, 1 equaliser, 2 rack; a unit screen keeps the kind it was opened
    from. Message thread only. */
class ScreenNavigation
{
public:
    struct Services
    {
        const EditorServices& processor;
        int edition = 1;
        /** The display: its bounds place the unit and rack screens, it hides on the home
            page, its selection goes when the equaliser is left, and its curve snapshot
            feeds the home page and the INSTANCES panel. */
        EqDisplay& eqDisplay;
        /** Raised above the rack while it shows; the meter hides on the home page. */
        juce::Component& levelMeter;
        juce::Component& peakButton;
    };

    explicit ScreenNavigation (Services);

    /** The INSTANCES panel, the unit screen, the rack and the home page, all hidden. */
    void buildInstanceControls (juce::Component& host);
    void addHomeButtonTo (juce::Component& host);
    /** Undo, Redo and Flat, hidden until the equaliser screen shows. */
    void addHistoryButtonsTo (juce::Component& host);

    /** Leaving the equaliser for the rack or a unit: the band card goes (the part drops
        the display's selection itself). */
    std::function<void()> onLeaveEqualiser;
    /** Every request, after the screens changed: the other parts' controls follow. */
    std::function<void (int index)> onScreenShown;
    /** The screen kind changed (never for a unit screen). */
    std::function<void (int kind)> onScreenKindChanged;
    /** The Flat button. */
    std::function<void()> onFlat;

    void showScreen (int index);
    int screenKind() const noexcept { return kind; }
    /** True while the rack fills the whole window (the rack product) and shows. */
    bool fullWindowRackVisible() const;

    /** The home page over the content, the home button and the history buttons on the
        lower strip row, the unit screen beside the meter, the rack on the display (or the
        whole window). */
    void layout (juce::Rectangle<int> window, int contentHeight, int lowerStripY, juce::Rectangle<int> display);

    /** The frame's work on the screens that show: the INSTANCES panel's rows, the unit
        screen (back to the rack when its unit went), the rack and the home page. */
    void frame (float frameSeconds);

    InstancePanel instancePanel;
    InstanceScreen instanceScreen;
    RackScreen rackScreen;
    HomePage homePage;
    juce::TextButton homeButton { "Rack" };
    // Provisional place on the lower strip of the equaliser screen.
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" }, flatButton { "Flat" };

    /** The rack while the meter and the read-out are raised above it, else null. */
    const RackScreen* rackRaiseMarker() const noexcept { return raisedFor; }

private:
    void labelUnitControls();

    Services services;
    juce::Component* host = nullptr;
    int kind = 1;
    RackScreen* raisedFor = nullptr;
    juce::Component::SafePointer<juce::Component> meterAbove, peakAbove;
    std::uint64_t instancePanelGeneration = 0;
    std::uint32_t instancePanelColour = 0;

    JUCE_DECLARE_NON_COPYABLE (ScreenNavigation)
};

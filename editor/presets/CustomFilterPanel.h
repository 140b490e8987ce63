#pragma once

#include "editor/look/PopupPress.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Widgets.h"
#include "presets/CustomFilterFiles.h"
#include "presets/CustomFilterStore.h"
#include "processor/EditorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

/** Publishes a band's drawn filter: the store's definition and name, and the band's
    "BAND" child in the state's "CUSTOMF". Bands outside 0..99 do nothing. */
void storeCustomFilter (const EditorServices&, int band, const CustomFilterDef&, const juce::String& name);

/** The band's published drawn filter (the default one outside 0..99). */
CustomFilterDef readCustomFilter (const EditorServices&, int band);

/** The custom filter editor: a floating 600 x 380 card shown over the equaliser display
    for one band, with the drawing area, a name field, the library of saved drawings, the
    "Follow band gain" switch, "CLEAR DRAWING", "SAVE AS PRESET" and "DONE".

    The panel edits a working copy of the band's definition (never with layers). Every
    change is fitted and published to the band at once; changes that arrive faster than
    the editor's frames (a stroke's mouse steps) are fitted and published once per frame
    and at the end of the stroke. Opening the panel on a band whose drawn filter is off
    changes nothing in the band until the user draws, loads or clears.
    Message thread only. */
class CustomFilterPanel : public juce::Component
{
public:
    /** The drawing area: the user draws the band's curve freehand or moves its points;
        it shows the grid, the drawn curve, the band frequency and the response the band
        has with the fitted bank, gliding to each new result. */
    class Curve : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
    {
    public:
        static constexpr int responsePoints = 260;
        static constexpr double glideSeconds = 0.07;
        static constexpr float settledDb = 0.02f;

        explicit Curve (CustomFilterPanel& owner);

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override {}
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

        /** One sample of the freehand stroke at a position; rebuilds the owner's points. */
        void addStrokeSample (juce::Point<float> position);
        /** The drawn point whose marker centre is closer than 8 px (nearest, first of
            equals), or -1. */
        int pointAt (juce::Point<float> position) const;

        // Coordinates of the plot (area-local pixels).
        float xForFrequency (double hz) const noexcept;
        double frequencyForX (float x) const noexcept;
        float yForGain (double db) const noexcept;
        double gainForY (float y) const noexcept;
        /** The owner's band values: frequency held to 10..30000 Hz (1000 without a band),
            gain in dB (0 without a band), Q at least 0.025. */
        double bandFrequency() const;
        double bandGain() const;
        double bandQ() const;

        /** The band's response with the owner's definition at the 260 plot frequencies. */
        std::array<float, responsePoints> computedResponse() const;
        bool isGliding() const { return isTimerRunning(); }

        CustomFilterPanel& owner;
        /** Only the area's own presses draw: a press that closed a popup menu (the
            library's list opens over the area), and its drag and release, draw nothing. */
        popupPress::Ownership ownPress;
        int draggedPoint = -1;
        int hoverPoint = -1;
        bool stroking = false;
        double lastStrokeOctaves = 0.0, lastStrokeGain = 0.0;
        juce::Point<float> lastStrokeMouse;
        std::map<int, float> strokeBins;
        CustomFilterDef strokeBase {};
        std::array<float, responsePoints> displayedResponse {};
        bool responseInitialised = false;
        double lastPaintMs = 0.0;

    private:
        void timerCallback() override { repaint(); }
        void glideResponse (const std::array<float, responsePoints>& target);
    };

    explicit CustomFilterPanel (const EditorServices&);
    ~CustomFilterPanel() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    bool hitTest (int x, int y) override;

    /** Loads the band's definition and name into the panel (band < 0: nothing else). */
    void loadBand (int band);
    /** Fits the working definition and publishes it to the band. */
    void fitAndApply();
    /** Asks for fitAndApply at the next frame (or the end of the gesture), so that a
        stroke publishes at most once per frame however fast the mouse moves. */
    void requestApply();
    /** Runs a requested fitAndApply now; true when one was pending. */
    bool flushApply();
    /** Called by the editor once per frame. */
    void frameTick();
    void layoutControls();
    void refreshLibrary();
    bool saveToLibrary();
    void loadFromLibrary();
    void showStatus (const juce::String& text);
    /** The status text while it has not expired, else empty. */
    juce::String visibleStatus() const;

    /** The band index, or -1; checked against 0..99 before every read and write. */
    bool hasBand() const noexcept { return (unsigned) band < 100u; }
    double nowMs() const;

    std::function<void()> onApplied, onClose, onLibraryChanged;
    juce::Component* componentBehind = nullptr;
    int band = -1;
    CustomFilterDef definition {};
    juce::String name;
    float fitError = 0.0f;
    juce::TextButton followButton { "Follow band gain" };
    const EditorServices& processor;
    juce::TextButton saveButton { "SAVE AS PRESET" }, doneButton { "DONE" }, clearButton { "CLEAR DRAWING" };
    SoftCombo loadBox;
    juce::TextEditor nameField;
    Curve curve { *this };
    std::vector<SavedCustomFilter> library;
    juce::String statusMessage;
    double statusExpiryMs = 0.0;
    /** The card's frosted background; the editor marks it stale while the display behind
        changes. */
    PanelBackdropCache backdropCache;

    /** Set once the user drew, loaded or cleared: only then does the panel write the
        band (a band whose drawn filter was off keeps its sound and stored drawing). */
    bool armed = false;
    bool applyPending = false;

    static constexpr int panelWidth = 600, panelHeight = 380, cardInset = 14;
    static constexpr double statusMs = 2500.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomFilterPanel)
};

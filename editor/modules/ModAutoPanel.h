#pragma once

#include "processor/ModAutoLane.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

#include "processor/EditorServices.h"

/** The automation lanes popup of one band module, floating above its card: a lane of off
    ranges over song time for the module as a whole (drawn and erased with the mouse,
    snapped to bars, half bars or beats, cleared, inverted, switched), a lane per setting
    of the module that shows and drags its host parameter, and a transport line with the
    program's own transport when the host gives no song position. The ranges live in the
    processor's lanes and the song's "modAuto". Message thread. */
class ModAutoPanel : public juce::Component,
                     private juce::Timer
{
public:
    struct Target
    {
        juce::String name;
        juce::AudioProcessorParameter* parameter = nullptr;
    };

    explicit ModAutoPanel (const EditorServices&);
    ~ModAutoPanel() override;

    std::function<std::vector<Target> (int moduleId)> targetList;
    std::function<void()> onClose;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> drawBackground;

    const EditorServices& processor;
    int moduleId = -1;
    juce::String title;
    float appear = 0.0f;
    double openedAtMs = 0.0;

    double viewStartBars = 0.0, viewSpanBars = 32.0;
    /** The lengths a drawn lane snaps to, in the order of the overview's chips. */
    enum SnapMode : int
    {
        snapToBar = 0,
        snapToHalfBar = 1,
        snapToBeat = 2,
        snapModeCount
    };
    int snapMode = snapToBar;
    int hoverCode = 0;
    bool drawing = false, drawAdds = true;
    double drawAnchorBeat = 0.0;
    ModAutoLane laneSnapshot {};
    bool lastPositionValid = false;
    double lastSongPosition = -1.0;
    bool tempoDragging = false;
    double tempoAtDragStart = 120.0;
    std::vector<Target> targets;
    int selectedLane = -1;
    float lastSeenValue = -1.0f;
    double touchedAtMs = 0.0;
    double lastRecordedPosition = -1.0;
    juce::AudioProcessorParameter* draggedParameter = nullptr;
    std::map<juce::String, std::map<int, float>> touchedValues;

    /** Shows the panel for a module (0..47): its title, its timer, the keyboard focus, the
        time the editor's outside-click guard counts from, and a fresh pop-in. */
    void openFor (int moduleId, const juce::String& title, double nowMs);
    /** Hides the panel: a drawing in progress is kept (written into the song), an open
        value gesture ends; then onClose. */
    void close();

    void refreshTargets();
    juce::AudioProcessorParameter* selectedTarget() const;
    void onLaneMenuResult (int menuId);

    /** What a content point hits: the header's chips (the lane's automate chip, close, the
        target menu), the overview's chips (All on, Invert, the three snap lengths), the
        lane, the position strip and the internal transport's chips (Play, To start, the
        tempo). The hover reads the same codes. */
    enum Hit : int
    {
        hitNone = 0,
        hitAutomate = 1,
        hitClose = 2,
        hitAllOn = 3,
        hitInvert = 4,
        hitLane = 5,
        hitPlay = 6,
        hitToStart = 7,
        hitTempo = 8,
        hitPosition = 9,
        hitSnap = 10,   // 10..12: hitSnap + the SnapMode
        hitTarget = 20
    };

    /** The hit code at a content point (the panel's bounds less 14 px each side). */
    int hitCodeAt (juce::Point<float> content) const;
    int contentWidth() const { return juce::jmax (1, getWidth() - 28); }
    double beatsPerBar() const;
    double beatToX (double beat) const;
    double xToBeat (double x) const;
    double snapStep() const;
    double snapBeat (double beat) const;

    /** The lines of hatching a range from xs to xe draws, lane clipped (for the tests). */
    static int hatchLines (double xs, double xe, double laneLeft, double laneWidth);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

private:
    juce::Point<float> content (const juce::MouseEvent& e) const { return e.position - juce::Point<float> (14.0f, 14.0f); }
    ModAutoLane& lane();
    void applyDrawnRange (double x);
    void dragValueTo (double y);
    void recordTouchedValue (bool force);
    void endValueGesture();
    void endDrawing();

    /** The lane's hatching, drawn once per lane width and strength (0.07 white lines on the
        8 px grid); ranges show it through their clip. */
    const juce::Image& hatching (float laneWidth, float strength, float scale);

    /** The painted layers, back to front: the header's chips, the lane with its bar grid,
        the bar numbers and playhead over it, the bottom row and transport. */
    struct PaintFrame;
    void paintHeader (juce::Graphics&, const PaintFrame&);
    void paintLane (juce::Graphics&, const PaintFrame&);
    void paintParameterLane (juce::Graphics&, const PaintFrame&);
    void paintOffRanges (juce::Graphics&, const PaintFrame&, const juce::Path& laneClip);
    void paintRuler (juce::Graphics&, const PaintFrame&);
    void paintFooter (juce::Graphics&, const PaintFrame&);

    juce::Point<float> downPoint;
    juce::Image hatchImage;
    float hatchStrength = -1.0f, hatchScale = 0.0f;
    double nowMs() const;

    JUCE_DECLARE_NON_COPYABLE (ModAutoPanel)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/PopupPress.h"

#include <array>
#include <cstdint>
#include <optional>

class BandValueEntry;
class DisplayModel;
struct DisplayContext;
class InteractionAnimation;
class NodeAnimation;
class RightClickRing;

/** The display's input over the model: pointer presses, drags, releases and moves (one
    pointer activity at a time), the keys, the wheel and the double-click; what lies under
    the pointer; creating, moving, picking and deleting bands; the value text drags; the
    band lookups and the list of marked resonances.

    Parameter changes are host gestures: a click, a key press or a wheel step is one
    gesture per edited parameter; a drag keeps its gestures open from press to release and
    writes at most once per frame (at once when no frame ran for 40 ms). */
class DisplayInput
{
public:
    static constexpr int numBands = 100;

    explicit DisplayInput (DisplayContext&);

    // --- Events (the display's overrides) ----------------------------------------------
    void mouseMove (const juce::MouseEvent&);
    void mouseExit (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&);
    void mouseDrag (const juce::MouseEvent&);
    void mouseUp (const juce::MouseEvent&);
    void mouseDoubleClick (const juce::MouseEvent&);
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    bool keyPressed (const juce::KeyPress&);

    // --- Bands -------------------------------------------------------------------------
    /** A band to create: frequency (used when above 0), gain, Q and type (negative: chosen
        from the frequency). */
    struct BandSpec
    {
        float frequency = 0.0f, gain = 0.0f, q = 1.0f;
        std::int32_t type = -1;
    };

    /** Creates a band in the first free slot at a point of the plot; -1 when all 100
        slots are used (nothing changes then). */
    int addBandAt (juce::Point<float> point, std::optional<BandSpec> spec = std::nullopt);
    void beginBandDrag (int band, juce::Point<float> point);
    /** Writes frequency and gain of the dragged band (and its picked partners) from
        dragPoint; the gestures are open since the drag began. */
    void applyBandDrag();
    /** One step of a value text drag: the new plain value, clamped to the parameter's
        range, written to the band. */
    float dragValueText (int band, int kind, float value, float delta, bool fine);

    void deleteBand (int band);
    void deletePickedBands();
    void deleteSelectedOrPicked();
    void pickAllUsed();
    void selectNextUsedBand (int step);
    void updateBoxPick();

    // --- What lies under the pointer -------------------------------------------------
    /** The used band of this view whose node is under the point, -1 none. */
    int nodeAt (juce::Point<float>) const noexcept;
    /** The kind (0 frequency, 1 gain, 2 Q, 3 slope) of the readout value text under the
        point, with its band; -1 none. */
    int valueTextAt (juce::Point<float>, int& band) const;
    bool readoutPanelContains (juce::Point<float>) const;
    /** The box of the standing delete prompt beside its band's node. */
    juce::Rectangle<float> deletePromptBox() const noexcept;
    bool deletePromptStands() const noexcept { return deletePrompt.band >= 0 && ! deletePrompt.dismissed; }
    /** The harmonic marker under the point (set id, harmonic number 1..32). */
    bool harmonicMarkerAt (juce::Point<float>, std::int32_t& set, std::int32_t& number) const noexcept;

    // --- Band lookup and resonance marks ---------------------------------------------
    /** One marked resonance. Nothing in the system detects resonances yet, so the list
        stays empty; the code around it is ready for a detector. */
    struct ResonanceMark
    {
        std::int32_t id = 0;
        float frequency = 1000.0f, level = 0.0f, depth = 0.0f, q = 1.0f, score = 0.0f, confidence = 0.0f;
        bool confirmed = false;
    };

    int bandNearFrequency (float hz) const noexcept;
    float fixedAmountNear (float hz) const noexcept;
    int fixAllResonances();
    bool resonanceMarkAt (juce::Point<float>, std::int32_t& id) const noexcept;
    int pressResonance (std::int32_t id, juce::Point<float>);
    const ResonanceMark* findResonanceMark (std::int32_t id) const noexcept;
    float resonanceMarkX (const ResonanceMark&) const noexcept;
    static float resonanceVisibility (const ResonanceMark&) noexcept;

    // --- Wheel -------------------------------------------------------------------------
    /** Wheel deltas in the display's own unit, in which one notch of an ordinary wheel
        is wheelUnitsPerNotch on every platform (JUCE reports different amounts per notch
        on each). Every wheel rule reads deltas through this and nowhere else. */
    static constexpr float wheelUnitsPerNotch = 0.47f;
    static float platformWheelDeltaPerNotch() noexcept;
    static juce::MouseWheelDetails normaliseWheel (const juce::MouseWheelDetails&) noexcept;

    /** The time the input stamps (creation, ring press, the 40 ms drag rule): the
        processor's editor clock. */
    double inputNowMs() const;

    // --- State others read -------------------------------------------------------------
    std::int32_t dragBand = -1, hoverBand = -1;
    /** The band whose depth is being dragged (-1 none); the depth hint lights meanwhile. */
    std::int32_t depthDragBand = -1;
    bool pointerInside = false;
    /** A drag moved since the last frame; the frame update applies it. */
    bool dragApplyPending = false;
    /** Shift came with a press or a wheel movement (the editor clears it). */
    bool shiftUsedWithPointer = false;
    juce::Point<float> pointerAt;

    // Value texts: the one under the pointer and the one being dragged
    std::int32_t valueDragKind = -1, valueDragBand = -1, hoverValueKind = -1, hoverValueBand = -1;

    // The box pick
    bool boxActive = false;
    juce::Point<float> boxStart, boxEnd;

    // The delete prompt beside a node
    struct DeletePrompt { std::int32_t band = -1; bool dismissed = false, pointerOver = false; } deletePrompt;

    // Markers under the pointer
    std::int32_t hoverHarmonic = -1, hoverResonance = -1;
    // The hovered harmonic's number (0 none) and the harmonic pressed last (set id, number)
    std::int32_t hoverHarmonicNumber = 0, activeHarmonicSet = -1, activeHarmonicNumber = 0;
    /** A gain drag that began on a marker has its gesture open. */
    bool markerDragGestureOpen() const noexcept { return markerDrag.active && markerDrag.gestureOpen; }
    /** The harmonic set of the running marker drag, -1 none. */
    std::int32_t markerDragHarmonicSet() const noexcept { return markerDrag.active ? markerDrag.harmonicSet : -1; }

    /** Wheel travel over a cut band not yet turned into slope steps. */
    float slopeWheelAccum = 0.0f;

    // Marked resonances
    std::array<ResonanceMark, 64> resonanceMarks {};
    std::int32_t resonanceMarkCount = 0;

private:
    /** Selects a band and tells the editor. */
    void selectBand (int band);

    // Pointer activities. Only a press of the display's own starts one: a press that
    // closed a popup menu, and its drag and release, change nothing.
    popupPress::Ownership ownPress;
    bool lastPressClosedPopup = false;
    bool dragMovesGain = false, emptyPressPending = false, shiftOverDisplay = false;
    juce::Point<float> emptyPressAt, dragPoint, lastDragAt;
    double bandCreatedAt = -1.0e9;
    float valueDragValue = 0.0f;
    std::array<bool, numBands> pickedAtBoxStart {};
    bool groupDrag = false;
    std::array<float, numBands> groupStartFreq {}, groupStartGain {};
    struct MarkerDrag
    {
        bool active = false, gestureOpen = false, defaultGain = false;
        std::int32_t band = -1, harmonicSet = -1, resonanceId = -1;
        float startGain = 0.0f;
        juce::Point<float> pressAt;
    } markerDrag;

    // The 3D view's drags and the dB scale's wheel
    struct CameraDrag { bool active = false, moved = false; juce::Point<float> last; } cameraDrag;
    struct NodeDrag3D { bool active = false, depthGesture = false; juce::Point<float> offset; } nodeDrag3D;
    struct DepthDrag
    {
        float startY = 0.0f, depth = 0.0f;
        bool mode3D = false;
        float sceneX = 0.0f, sceneY = 0.0f;       // the node in the scene (3D mode)
        juce::Point<float> accumulated, last;
    } depthDrag;

    // The 3D view's pointer rules (DisplayInput3D.cpp): each true when it took the event.
    bool press3D (juce::Point<float>, const juce::ModifierKeys&, int band);
    void beginDepthDrag (int band, juce::Point<float>, bool inScene);
    bool drag3D (juce::Point<float>, const juce::ModifierKeys&);
    bool release3D (const juce::MouseEvent&);
    void zoomCamera (juce::Point<float>, float dy);
    void createBandOnPlane (juce::Point<float>);
    float rangeWheelAccum = 0.0f;

    // The marks' own fades
    float resonanceFade = 0.0f, resonanceLabelFade = 0.0f;
    std::int32_t resonanceLabel = -1;

    DisplayContext& display;
    DisplayModel& model;
    InteractionAnimation& animation;
    NodeAnimation& nodeAnimation;
    RightClickRing& ring;
    BandValueEntry& entry;

    JUCE_DECLARE_NON_COPYABLE (DisplayInput)
};

#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

struct DisplayContext;

/** The display's frame update: advances every animation and analysis step in a fixed
    order and turns what changed into repaints at a rate that follows the display's
    refresh interval and the paint's cost. Also keeps the optional statistics line. */
class FrameUpdate
{
public:
    /** Takes the bands' state as it is at construction (the model comes first). */
    explicit FrameUpdate (DisplayContext&);

    /** One frame at the given time in ms (the frame step is clamped to 1..50 ms). */
    void tick (double nowMs);

    /** The time of the latest frame in ms (the animations' clock). */
    double lastTickMs = 0.0;
    /** Analyser steps left out because nothing could have changed (read by tests). */
    std::int64_t analyserStepsSkipped = 0;

    // Repaint bookkeeping: frames since the latest repaint request, one repaint per
    // repaintEvery frames
    std::int32_t framesSinceRepaint = 100;
    std::int32_t repaintEvery = 1;
    bool isRepaintIdle() const noexcept { return framesSinceRepaint == 0 || framesSinceRepaint > 6; }

    /** Where the statistics line goes; taken from "TAVI_PERFLOG" at the first tick unless
        set before it. Empty: no statistics. */
    juce::String perfLogPath;
    std::int32_t perfTicks = 0;

    /** The harmonic search and its markers' fades (the display's harmonics part). */
    bool updateHarmonics (double nowMs, float step);
    /** The Unmask and resonance-control gain curves' fades and change detection. */
    bool updateMaskOverlay (float step);
    bool updateResonanceOverlay (float step);
    // Steps of the frame update whose displays are not built yet: they report no change.
    bool updateResonanceMarks (float) { return false; }

private:
    // The steps of tick, in their order.
    bool updateState (float step);
    bool runAnimations (float step, double nowMs);
    /** The backdrop tint follows the background picture (its opacity, the display's aspect). */
    bool updateBackdrop (float step, double nowMs);
    bool updateAnalyser (double nowMs);
    bool update3DView (double nowMs);
    bool updateModuleDisplays (double nowMs, float step);
    void adaptRepaintDivider (float step);
    void requestRepaint (bool visible, bool analyserChanged);
    void repaintAfterTick();
    void writeStatisticsLine (double nowMs);

    DisplayContext& display;

    /** What the analyser's step reads besides its own rows: while none of it changes, the
        feed is idle and the last step moved nothing, the next step would draw the same
        picture and is left out. */
    struct AnalyserInputs
    {
        std::int32_t ringWrites = -1, maskWrites = -1, laneMode = -1, focusBand = -1, speed = -1, smoothing = -1;
        bool on = false, pre = false, threeD = false, maskWanted = false;
        double rate = 0.0;
        bool operator== (const AnalyserInputs&) const noexcept;
    };
    AnalyserInputs analyserInputs() const;
    AnalyserInputs analyserInputsSeen;
    bool analyserSettled = false;

    double createdAt = 0.0;                       // seconds, at construction
    double lastAnalyzerMs = 0.0;
    std::int32_t bandStateHashSeen = 0, backdropFrameSeen = 0;
    double frameMsAverage = 16.7;
    std::int32_t repaintFrameCount = 0, everyDownCount = 0;
    bool repaintPending = false, fullRepaintPending = false;
    std::int32_t paintCountAtLog = 0;
    double perfWindowStartMs = 0.0;
    std::array<std::int32_t, 8> perfCounters {};  // state, shown, anims, harm, sat, res, mask, rescut
    bool perfLogResolved = false;

    JUCE_DECLARE_NON_COPYABLE (FrameUpdate)
};

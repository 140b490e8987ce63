// The display's frame update: advances every animation and analysis step in a fixed
// order and turns what changed into repaints at a rate that follows the display's
// refresh interval and the paint's cost. Also keeps the optional statistics line.

#include "editor/eq_display/FrameUpdate.h"

#include "dsp/eq/Unmask.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayPainter.h"
#include "editor/eq_display/HarmonicMarkers.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/TerrainHistory.h"
#include "editor/eq_display/UnmaskOverlay.h"
#include "editor/eq_display/WidthDisplay.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    // Exponential approach: each call covers the share 1 - exp(-step / tau) of what is left, so
    // speed does not hang on the frame rate. With step 1/60 and tau 0.06 that is about 24 %,
    // taking 12 towards 24 to about 14.9. Closer than snap it returns the target itself, which
    // lets callers test for arrival with an exact comparison.
    float ease (float value, float target, float step, float tau, float snap) noexcept
    {
        value += (target - value) * (1.0f - std::exp (-step / tau));
        return std::abs (target - value) < snap ? target : value;
    }

    const juce::String& processPerfLogSetting()
    {
        // Read once per process, at the first call; later changes to the environment go unnoticed.
        // An unset variable gives an empty string, which means no statistics.
        static const juce::String value = []
        {
            const char* v = std::getenv ("TAVI_PERFLOG");
            return v != nullptr ? juce::String (juce::CharPointer_UTF8 (v)) : juce::String();
        }();
        return value;
    }
}

FrameUpdate::FrameUpdate (DisplayContext& d)
    : display (d)
{
    createdAt = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    bandStateHashSeen = display.model().bandStateHash();
}

void FrameUpdate::tick (double nowMs)
{
    // 1. Step
    const float step = lastTickMs > 0.0 ? (float) juce::jlimit (0.001, 0.05, (nowMs - lastTickMs) / 1000.0) : 1.0f / 60.0f;
    // Stored only after the step was taken from the old value. A stall of 2 s advances the
    // animations by 50 ms, and a repeated or earlier time still gives 1 ms, so the step stays
    // above zero.
    lastTickMs = nowMs;

    {
        const auto& unmask = display.model().processor.unmask;
        const bool heard = unmask[0].isActing() || unmask[1].isActing();
        // Seconds since either unmask unit last acted: zero while one acts, then counting up and
        // held at 10.
        display.shared.sideChainSilence = heard ? 0.0f : std::min (display.shared.sideChainSilence + step, 10.0f);
    }

    // 2.-7. State, 8.-12. animations, 13. analyser, 14. 3D, 15.-20. module displays
    bool changed = updateState (step);
    // Counted before the later steps are merged in, so slot 0 stands for the state step alone.
    if (changed)
        ++perfCounters[0];
    // The |= evaluates its right side even when changed is already true. A short-circuiting ||
    // would stop the later steps from advancing during any other change.
    changed |= runAnimations (step, nowMs);
    // Kept apart from changed, because an analyser-only change repaints a smaller area.
    const bool analyserChanged = updateAnalyser (nowMs);
    changed |= update3DView (nowMs);
    changed |= updateModuleDisplays (nowMs, step);
    const bool widthChanged = display.widthDisplay().updateWidthDisplay (step);

    // 21.-25. Repaint
    adaptRepaintDivider (step);
    // Runs after the divider is adapted, so a raised or lowered divider already applies to this
    // frame.
    requestRepaint (changed || widthChanged, analyserChanged);

    // 26. Statistics
    if (! perfLogResolved)
    {
        if (perfLogPath.isEmpty())
            perfLogPath = processPerfLogSetting();
        perfLogResolved = true;
    }
    if (perfLogPath.isNotEmpty())
        writeStatisticsLine (nowMs);
}

bool FrameUpdate::updateState (float step)
{
    auto& model = display.model();
    auto& input = display.input();
    // Taken and cleared before the other steps, so a request raised later in this tick is kept for
    // the next one.
    bool changed = display.shared.needsRepaint;
    display.shared.needsRepaint = false;

    // Applied before the band hash is read below, so band changes made by the drag are picked up
    // in the same tick.
    if (input.dragBand >= 0 && input.dragApplyPending)
    {
        input.applyBandDrag();
        input.dragApplyPending = false;
        changed = true;
    }

    // The exact comparison ends the animation because ease lands on the target once within 0.02.
    // Until then every tick marks the layers dirty.
    if (model.dbRange != model.dbRangeTarget)
    {
        model.dbRange = ease (model.dbRange, model.dbRangeTarget, step, 0.06f, 0.02f);
        display.shared.layersDirty = true;
        changed = true;
    }

    if (const auto h = model.bandStateHash(); h != bandStateHashSeen)
    {
        bandStateHashSeen = h;
        changed = true;
    }

    if (display.shared.backgroundMedia.frameCounter() != backdropFrameSeen)
    {
        backdropFrameSeen = display.shared.backgroundMedia.frameCounter();
        changed = true;
    }

    changed |= display.nodeAnimation().followBandUse();
    return changed;
}

bool FrameUpdate::runAnimations (float step, double nowMs)
{
    bool changed = false;
    // Only the node and interaction steps have counters here; camera and backdrop changes cause
    // repaints that the statistics do not attribute.
    if (display.nodeAnimation().animateNodes (step))
    {
        changed = true;
        ++perfCounters[1];
    }
    if (display.animation().animateInteraction (step))
    {
        changed = true;
        ++perfCounters[2];
    }
    if (display.camera().animate (step))
        changed = true;
    if (updateBackdrop (step, nowMs))
        changed = true;
    return changed;
}

bool FrameUpdate::updateBackdrop (float step, double nowMs)
{
    // The lower bound of 1 avoids a division by zero while the component has no height.
    const float aspect = (float) display.component.getWidth() / (float) std::max (1, display.component.getHeight());
    return display.shared.backdrop.updateFrame (display.shared.backgroundMedia, display.shared.backdropAmount, aspect, step,
                                                nowMs);
}

// A field added to AnalyserInputs must be compared here too, or a change in it would not wake a
// settled analyser.
bool FrameUpdate::AnalyserInputs::operator== (const AnalyserInputs& o) const noexcept
{
    return ringWrites == o.ringWrites && maskWrites == o.maskWrites && laneMode == o.laneMode && focusBand == o.focusBand
           && speed == o.speed && smoothing == o.smoothing && on == o.on && pre == o.pre && threeD == o.threeD
           && maskWanted == o.maskWanted && rate == o.rate;
}

FrameUpdate::AnalyserInputs FrameUpdate::analyserInputs() const
{
    auto& analyser = display.analyser();
    auto& model = display.model();
    auto& analysis = model.processor.analysis;
    AnalyserInputs in;
    in.on = analyser.analyzerOn;
    in.pre = analyser.analyzerPre;
    const auto& rings = in.pre ? analysis.preRings : analysis.postRings;
    // Every ring the step may read is written with the left one, which the step watches.
    in.ringWrites = rings[2].written.load (std::memory_order_acquire);
    in.maskWanted = analyser.maskFeedWanted();
    // Held at 0 while the mask feed is not wanted, so that writes to that ring do not keep the
    // analyser from resting.
    in.maskWrites = in.maskWanted ? analysis.scRings[5].written.load (std::memory_order_acquire) : 0;
    in.laneMode = model.laneMode;
    in.threeD = model.is3DActive();
    in.focusBand = display.animation().focusBand;
    in.speed = analyser.analyzerSpeed;
    in.smoothing = analyser.analyzerSmoothing;
    in.rate = model.sampleRate();
    return in;
}

bool FrameUpdate::updateAnalyser (double nowMs)
{
    // Throttled to the analyser's own interval.
    auto& analyser = display.analyser();
    bool analyserChanged = false;
    // Frames inside the interval fall through and report no change; the other steps of the tick
    // still run at the full frame rate.
    if (nowMs - lastAnalyzerMs >= analyser.analyzerIntervalMs)
    {
        const float analyserStep = lastAnalyzerMs > 0.0 ? (float) juce::jlimit (0.005, 0.1, (nowMs - lastAnalyzerMs) / 1000.0)
                                                        : 0.016f;
        // Moved on even when the step is skipped below, so the first step after a rest covers one
        // interval and not the whole pause.
        lastAnalyzerMs = nowMs;

        // At rest (no audio arriving, nothing left to settle) a step would only redo the
        // same rows: the picture stays, and the idle editor spends nothing on it.
        const auto inputs = analyserInputs();
        if (analyserSettled && analyser.feedIdle && ! analyser.satFeedActive && inputs == analyserInputsSeen)
        {
            ++analyserStepsSkipped;
            return false;
        }
        // This snapshot was taken before the step runs, so audio written during the step shows up
        // as a difference next time.
        analyserInputsSeen = inputs;

        const float activityBefore = display.animation().selectedBandActivity;
        analyserChanged = analyser.updateAnalyzer (analyserStep);
        if (analyser.satFeedActive)
        {
            analyser.updateSaturationDisplay (analyserStep);
            analyserChanged = true;
        }
        // Settled needs both: no reported change and an unmoved band activity, since the step may
        // still be easing that value while reporting nothing. An active saturation feed sets
        // analyserChanged and so prevents resting.
        analyserSettled = ! analyserChanged && display.animation().selectedBandActivity == activityBefore;
    }
    return analyserChanged;
}

bool FrameUpdate::update3DView (double nowMs)
{
    auto& model = display.model();
    bool changed = false;
    if (model.view3D && ! model.view3DFlat && display.terrain().recordTerrainHistory (nowMs))
        changed = true;
    // Alt counts only in the 3D view, so leaving that view with the key held clears altHeld3D and
    // reports one change.
    const bool alt = model.view3D && juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();
    if (alt != model.altHeld3D)
    {
        model.altHeld3D = alt;
        changed = true;
    }
    return changed;
}

bool FrameUpdate::updateHarmonics (double nowMs, float step) { return display.harmonics().updateHarmonics (nowMs, step); }

bool FrameUpdate::updateMaskOverlay (float step) { return display.unmask().updateMaskOverlay (step); }
bool FrameUpdate::updateResonanceOverlay (float step) { return display.unmask().updateResonanceOverlay (step); }

bool FrameUpdate::updateModuleDisplays (double nowMs, float step)
{
    bool changed = false;
    // Each step has its own if, so all five run whatever the others report, and slots 3 to 7 count
    // them separately.
    if (updateHarmonics (nowMs, step)) { changed = true; ++perfCounters[3]; }
    if (display.analyser().updateSaturationFeed (step)) { changed = true; ++perfCounters[4]; }
    if (updateResonanceMarks (step)) { changed = true; ++perfCounters[5]; }
    if (updateMaskOverlay (step)) { changed = true; ++perfCounters[6]; }
    if (updateResonanceOverlay (step)) { changed = true; ++perfCounters[7]; }
    return changed;
}

void FrameUpdate::adaptRepaintDivider (float step)
{
    // 21. Frame interval
    const double f = juce::jlimit (2.0, 50.0, (double) step * 1000.0);
    // Moving average with a weight of 1/20: after a change of refresh rate about 64 % of the
    // difference is made up in 20 frames, so single late frames hardly move the divider.
    frameMsAverage += (f - frameMsAverage) * 0.05;

    // 22. Repaint divider: about one repaint per 12 ms, backing off while painting takes
    // more than 45 % of the frames it spans. Raising is immediate, lowering waits.
    const double paintMsAverage = display.painter().paintMsAverage;
    // At 16.7 ms per frame this gives 1, at 8.33 ms 2 and at 4.17 ms 3. The 0.05 keeps a ratio
    // just above a whole number, such as 2.03, from rounding up.
    int j = std::max (1, (int) std::ceil (12.0 / frameMsAverage - 0.05));
    // Example: at 16.7 ms frames a 10 ms paint exceeds 7.5 ms for j = 1 but not 15 ms for j = 2,
    // so every second frame is painted. Load alone raises the divider to 4 at most.
    if (j < 4)
        while (paintMsAverage > j * 0.45 * frameMsAverage && j < 4)
            ++j;
    if (j == repaintEvery)
        everyDownCount = 0;
    else if (j > repaintEvery)
    {
        repaintEvery = j;
        everyDownCount = 0;
    }
    else if (++everyDownCount > 30)
    {
        // Reached on the 31st frame in a row that asks for a smaller divider; an equal or larger
        // one restarts the count. It takes this frame's value, so it can fall from 4 to 1 at once.
        repaintEvery = j;
        everyDownCount = 0;
    }
}

void FrameUpdate::requestRepaint (bool visible, bool analyserChanged)
{
    // 23.-25. A visible change repaints everything, an analyser-only one the strip below
    // the top margin; either at most once per repaintEvery frames.
    repaintPending = repaintPending || visible || analyserChanged;
    // Sticky until the repaint goes out, so a visible change on a held-back frame is not reduced
    // to the strip by a later analyser-only one.
    fullRepaintPending = fullRepaintPending || visible || display.model().is3DActive();
    ++framesSinceRepaint;
    // The count advances only while something is pending. With a divider of 2, a change after a
    // quiet spell waits one tick; with 1 it is painted in the same tick.
    if (repaintPending && ++repaintFrameCount >= repaintEvery)
    {
        repaintFrameCount = 0;
        repaintPending = false;
        framesSinceRepaint = 0;
        repaintAfterTick();
        // Cleared after the call, because repaintAfterTick reads it to choose the area.
        fullRepaintPending = false;
    }
}

void FrameUpdate::repaintAfterTick()
{
    const int w = display.component.getWidth(), h = display.component.getHeight();
    if (fullRepaintPending)
    {
        display.component.repaint (0, 0, w, h);
        return;
    }
    // Analyser-only changes repaint the strip below the top margin.
    const double lane = display.model().laneMode == DisplayView::stereo ? PlotArea::height (h) : PlotArea::height (h) * 0.5 - 5.0;
    // Rounded down so that a partly covered row is included. A plot height of 400 gives 42 in
    // stereo; the other lane modes use a lane of 195 and give 21.
    const int top = std::max (0, (int) std::floor (lane * 0.1 + 10.0 - 8.0));
    if (w > 0 && h - top > 0)
        display.component.repaint (0, top, w, h - top);
}

void FrameUpdate::writeStatisticsLine (double nowMs)
{
    const auto& painter = display.painter();
    const std::int32_t paintCount = painter.paintCount;
    const double paintMsAverage = painter.paintMsAverage;
    ++perfTicks;
    // The first call only opens the window and writes nothing.
    if (perfWindowStartMs <= 0.0)
    {
        perfWindowStartMs = nowMs;
        paintCountAtLog = paintCount;
        return;
    }
    if (nowMs - perfWindowStartMs < 2000.0)
        return;

    // Rates use the real window length, not the nominal 2 s: 120 ticks in 2016 ms read as 59.5 per
    // second.
    const double s = (nowMs - perfWindowStartMs) / 1000.0;
    char line[512];
    std::snprintf (line, sizeof (line),
                   "ticks/s %.1f  repaints/s %.1f  paint %.2f ms  vblank %.2f ms  every %d   full-why: state %d shown %d "
                   "anims %d harm %d sat %d res %d mask %d rescut %d\n",
                   perfTicks / s, (paintCount - paintCountAtLog) / s, paintMsAverage, frameMsAverage, repaintEvery,
                   perfCounters[0], perfCounters[1], perfCounters[2], perfCounters[3], perfCounters[4],
                   perfCounters[5], perfCounters[6], perfCounters[7]);

    // The stream starts at the end of an existing file, so lines accumulate. A relative path is
    // resolved against the working directory.
    juce::FileOutputStream out (juce::File::getCurrentWorkingDirectory().getChildFile (perfLogPath), 16384);
    if (out.openedOk())
    {
        // Line feeds go out as CR LF; a CR LF already in the text stays as it is.
        juce::String text;
        char previous = 0;
        for (const char* c = line; *c != 0; ++c)
        {
            if (*c == '\n' && previous != '\r')
                text << "\r\n";
            else
                text << juce::String::charToString ((juce::juce_wchar) (unsigned char) *c);
            previous = *c;
        }
        // The null line ending tells writeText to leave the endings prepared above alone.
        out.writeText (text, false, false, nullptr);
        out.flush();
    }

    // The window restarts even if the file could not be opened; that line is dropped, not retried.
    perfCounters.fill (0);
    perfWindowStartMs = nowMs;
    paintCountAtLog = paintCount;
    perfTicks = 0;
}

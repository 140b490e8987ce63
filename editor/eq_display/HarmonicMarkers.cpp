// The harmonics' frame step (fades, the request to the processor, the rate-limited search
// on the newest input samples), the geometry the markers share with the hit test, and the
// press that puts a band on a harmonic.

#include "editor/eq_display/HarmonicMarkers.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/PlotArea.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Moves value by the share 1 - exp (-dt / tau) of the remaining distance, so the fade takes
    // the same time at any frame rate: dt 0.033 with tau 0.12 covers about 24 %. Within snap of
    // the target it lands exactly, which lets callers test for a fade of exactly 0 and makes the
    // returned movement 0 once at rest.
    float approach (float& value, float target, float dt, float tau, float snap) noexcept
    {
        const float before = value;
        value += (target - value) * (1.0f - std::exp (-dt / tau));
        if (std::abs (target - value) < snap)
            value = target;
        return value - before;
    }

    // Expects u in 0..1, so callers clamp first; 0.25 gives about 0.16 and 0.5 stays 0.5.
    float smoothstep (float u) noexcept { return u * u * (3.0f - 2.0f * u); }
}

juce::String ordinalSuffix (int n)
{
    // The last two digits are tested first because 11, 12 and 13 take "th" although they end in 1,
    // 2 and 3; 21 passes this test and gets "st" below.
    const int tens = n % 100;
    if (tens == 11 || tens == 12 || tens == 13)
        return "th";
    switch (n % 10)
    {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

juce::String harmonicTitle (int n)
{
    return n == 1 ? juce::String ("FUNDAMENTAL") : juce::String (n) + ordinalSuffix (n) + "  HARMONIC";
}

HarmonicMarkers::HarmonicMarkers (DisplayModel& modelIn, DisplayAnalyser& analyserIn, DisplayInput& inputIn,
                                  DisplayShared& sharedIn)
    : model (modelIn),
      analyser (analyserIn),
      input (inputIn),
      shared (sharedIn)
{
}

HarmonicMarkers::~HarmonicMarkers()
{
    // The model is held by reference and used here, so it has to outlive this object.
    model.processor.analysis.inputMonoOn.store (false, std::memory_order_relaxed);
}

// --- Frame update -----------------------------------------------------------------------------

bool HarmonicMarkers::updateHarmonics (double nowMs, float dt)
{
    auto& analysis = model.processor.analysis;
    bool changed = false;

    const bool active = shared.harmonicsPlaced && model.harmonicsOn();
    analysis.inputMonoOn.store (active, std::memory_order_relaxed);
    // Dropped on every frame, ahead of the early returns, so that traceYAt rebuilds a lane from
    // the current levels the first time it is asked.
    traceValid = { false, false };

    if (approach (harmonicFade, active ? 1.0f : 0.0f, dt, 0.12f, 0.005f) != 0.0f)
        changed = true;

    // The label follows the hovered harmonic while no band treats it yet.
    float labelTarget = 0.0f;
    // Any failing condition leaves the target at 0 and the label fades out. The number is checked
    // against 1 and 32 before it indexes the slots.
    if (input.hoverHarmonicNumber >= 1 && harmonicFade > 0.5f && input.dragBand < 0 && ! input.markerDragGestureOpen())
        if (const auto* set = finder.findSet (input.hoverHarmonic); set != nullptr && input.hoverHarmonicNumber <= 32)
            if (input.fixedAmountNear (set->slots[(size_t) input.hoverHarmonicNumber].frequency) < 0.5f)
            {
                labelTarget = 1.0f;
                // The label changes only while a harmonic qualifies, so a box that is fading out
                // still shows the harmonic it was opened for.
                if (label.set != input.hoverHarmonic || label.number != input.hoverHarmonicNumber)
                {
                    label = { input.hoverHarmonic, input.hoverHarmonicNumber };
                    changed = true;
                }
            }
    if (approach (harmonicLabelFade, labelTarget, dt, 0.06f, 0.005f) != 0.0f)
        changed = true;

    if (! active)
    {
        // The sets stay until the fade has reached 0, so the markers have something to fade out
        // with. The ids kept by the input refer to those sets and are cleared together with them.
        if (harmonicFade <= 0.0f && ! finder.sets.empty())
        {
            finder.reset();
            input.hoverHarmonic = -1;
            input.hoverHarmonicNumber = 0;
            input.activeHarmonicSet = -1;
            input.activeHarmonicNumber = 0;
            label = {};
            changed = true;
        }
        // Zero stands for no previous run, so the next activation searches at once and assumes a
        // 33 ms step.
        lastRunMs = 0.0;
        return changed;
    }

    // The test that nowMs is not below lastRunMs lets a clock that stepped back start a new run
    // instead of blocking the search until it catches up.
    if (lastRunMs > 0.0 && nowMs >= lastRunMs && nowMs - lastRunMs < 33.0)
        return changed;
    // A pause of 500 ms counts as 0.2 s and a clock that stepped back as 0.01 s, which bounds how
    // far one run can age the sets.
    const float t = lastRunMs > 0.0 ? (float) std::clamp ((nowMs - lastRunMs) / 1000.0, 0.01, 0.2) : 0.033f;
    lastRunMs = nowMs;

    const double rate = model.processor.sampleRate;
    // Comes before finder.n is read below, since the frame length depends on the rate.
    finder.prepare (rate > 0.0 ? rate : 44100.0);
    // An id of -1 pins nothing, as isPinned rejects negative ids.
    finder.pinned[0] = input.hoverHarmonicNumber >= 1 ? input.hoverHarmonic : -1;
    finder.pinned[1] = input.markerDragHarmonicSet();

    // Taken before updateSets so that the run which removes the last set still reports a change
    // and the markers are painted away.
    const bool hadSets = ! finder.sets.empty();
    const auto& ring = analysis.inputMonoRing;
    // The acquire load keeps the sample reads below from being moved ahead of it. The count is
    // only compared for equality, so a wrapped counter does no harm.
    const int count = ring.written.load (std::memory_order_acquire);
    if (count == seenCount)
        idleSeconds += t;
    else
    {
        seenCount = count;
        idleSeconds = 0.0f;
    }

    // Until a quarter of a second has passed without new samples, the same window is analysed
    // again. After that the peaks and series are emptied, so updateSets finds nothing to match; at
    // 33 ms per run this takes eight runs.
    if (idleSeconds > 0.25f)
    {
        finder.peaks.clear();
        finder.series.clear();
        finder.hasPreviousFrame = false;
    }
    else
    {
        const int n = finder.n;
        samples.resize ((size_t) n);
        const auto write = (unsigned) count;   // the counter's low bits are the write index
        // Copies the newest n samples, oldest first: the last pass reads slot write - 1. Unsigned
        // arithmetic keeps the index defined when write is smaller than n, and the mask folds it
        // back into the ring.
        for (int i = 0; i < n; ++i)
            samples[(size_t) i] = ring.samples[(size_t) ((write - (unsigned) n + (unsigned) i) & (unsigned) AnalysisRing::mask)];
        // The order matters: analyseFrame makes the peaks, findSeries claims them for series, and
        // updateSets matches those series to the sets.
        finder.analyseFrame (samples.data(), t, settings);
        finder.findSeries (settings);
    }
    // Runs while idle too, since this is where sets decay and disappear.
    finder.updateSets (t, settings);

    // Checked after updateSets, which may just have dropped or merged the active set.
    if (input.activeHarmonicSet >= 0 && finder.findSet (input.activeHarmonicSet) == nullptr)
    {
        input.activeHarmonicSet = -1;
        input.activeHarmonicNumber = 0;
    }
    return changed || hadSets || ! finder.sets.empty();
}

// --- Geometry ---------------------------------------------------------------------------------

float HarmonicMarkers::harmonicX (float hz) const noexcept
{
    const float span = (float) PlotArea::width (model.getWidth());
    // Logarithmic axis from 10 Hz to 25 kHz: 500 Hz gives log 50 / log 2500 = 0.5, the middle of
    // the plot. The lower bound keeps the logarithm finite; results outside the plot are not
    // clamped.
    return PlotArea::leftEdge + std::log (std::max (hz, 1.0e-3f) / 10.0f) / std::log (2500.0f) * span;
}

float HarmonicMarkers::laneTop (int lane) const noexcept
{
    // The second lane starts 15 px below the half height and the first ends 5 px below it, leaving
    // 10 px between them.
    return lane == 0 ? PlotArea::topEdge : PlotArea::height ((float) model.getHeight()) * 0.5f + 15.0f;
}

float HarmonicMarkers::laneBottom (int lane) const noexcept
{
    const auto h = (float) model.getHeight();
    return lane == 1 || ! model.hasTwoLanes() ? PlotArea::bottom (h) : PlotArea::height (h) * 0.5f + 5.0f;
}

bool HarmonicMarkers::laneShowsAnalyser (int lane) const noexcept
{
    const auto& a = analyser;
    if (! a.analyzerOn)
        return false;
    return lane == 0 ? ! a.laneSilent[0] : model.hasTwoLanes() && ! a.laneSilent[1];
}

float HarmonicMarkers::traceYAt (float x, int lane) const
{
    const int w = model.getWidth();
    auto& cache = traceCache[(size_t) lane];
    // One entry more than the width, so that interpolation can read the right neighbour of the
    // last column.
    if (! traceValid[(size_t) lane] || (int) cache.size() != w + 1)
    {
        const float b = laneBottom (lane), top = laneTop (lane);
        // Columns the loop does not reach keep the lane's bottom as their height.
        cache.assign ((size_t) w + 1, b);
        const double rate = model.sampleRate();
        const double nyquist = (rate > 0.0 ? rate : 44100.0) * 0.5;
        const float span = (float) PlotArea::width (w);
        for (int i = 9; i <= w - 113 && i <= w; ++i)
        {
            if (i < 0)
                continue;
            const float u = span > 0.0f ? std::clamp (((float) i - PlotArea::leftEdge) / span, 0.0f, 1.0f) : 0.0f;
            const float f = 10.0f * std::pow (2500.0f, u);
            const float level = analyser.spectrumAt (analyser.levelDb[(size_t) lane].data(), (float) i, nyquist);
            // The level is tilted by 4.5 dB per octave around 1 kHz, then -125..-20 dB fills 90 %
            // of the lane. At 1 kHz, -72.5 dB gives 0.5 and so 45 % of the lane's height.
            cache[(size_t) i] = b - std::clamp ((4.5f * std::log2 (f / 1000.0f) + level + 125.0f) / 105.0f, 0.0f, 1.0f) * (b - top) * 0.9f;
        }
        traceValid[(size_t) lane] = true;
    }
    if (w <= 0)
        return cache.empty() ? 0.0f : cache[0];
    const float cx = std::clamp (x, 0.0f, (float) w);
    // At x equal to the width this picks the last pair with t = 1, so index i + 1 stays inside the
    // cache.
    const int i = std::min ((int) std::floor (cx), w - 1);
    const float t = cx - (float) i;
    return cache[(size_t) i] + (cache[(size_t) i + 1] - cache[(size_t) i]) * t;
}

float HarmonicMarkers::levelToY (float hz, float levelDb) const noexcept
{
    const float b = PlotArea::bottom ((float) model.getHeight());
    // Same tilt and range as the trace but taken 6.02 dB lower and over the whole plot, whatever
    // the lanes: at 1 kHz, -66.48 dB gives 0.5.
    const float n = (4.5f * std::log2 (std::max (hz, 1.0f) / 1000.0f) + levelDb - 6.02f + 125.0f) / 105.0f;
    const float y = b - (b - PlotArea::topEdge) * std::clamp (n, 0.0f, 1.0f) * 0.9f;
    // The inner max keeps the upper limit from falling below 16 on a very low display, which
    // std::clamp does not allow.
    return std::clamp (y, 16.0f, std::max (16.0f, b - 3.0f));
}

float HarmonicMarkers::harmonicVisibility (const HarmonicSet& set, int h) const noexcept
{
    if (h < 1 || h > 32 || ! set.confirmed)
        return 0.0f;
    // Either confidence alone can hide a marker. The slot counts in full from about 0.71 and the
    // set from 0.625; a slot at 0.5 in a sure set gives 0.78.
    return smoothstep (std::clamp (1.4f * set.slots[(size_t) h].confidence, 0.0f, 1.0f))
         * smoothstep (std::clamp (1.6f * set.confidence, 0.0f, 1.0f));
}

float HarmonicMarkers::harmonicHalfWidth (const HarmonicSet& set, int h, int most) const noexcept
{
    const float f = set.slots[(size_t) h].frequency;
    const float xh = harmonicX (f);
    // A quarter tone is the same distance everywhere on the logarithmic axis: 3.7 px on a plot
    // 1000 px wide, raised to 6.
    float w = std::clamp (harmonicX (std::pow (2.0f, 1.0f / 24.0f) * f) - xh, 6.0f, 16.0f);
    // Taking 45 % of the gap to a visible neighbour leaves a tenth of it free between two columns.
    if (h > 1 && harmonicVisibility (set, h - 1) > 0.05f)
        w = std::min (w, 0.45f * (xh - harmonicX (set.slots[(size_t) h - 1].frequency)));
    if (h < most && h < 32 && harmonicVisibility (set, h + 1) > 0.05f)
        w = std::min (w, 0.45f * (harmonicX (set.slots[(size_t) h + 1].frequency) - xh));
    return std::max (w, 2.5f);
}

// --- Pointer ----------------------------------------------------------------------------------

bool HarmonicMarkers::harmonicMarkerAt (juce::Point<float> p, std::int32_t& setId, std::int32_t& number) const
{
    // Both results are reset before any return, so a miss hands back -1 and 0.
    setId = -1;
    number = 0;
    const auto w = (float) model.getWidth(), h = (float) model.getHeight();
    if (harmonicFade < 0.5f || p.x < PlotArea::leftEdge || p.x > PlotArea::right (w) || p.y < PlotArea::topEdge
        || p.y > PlotArea::bottom (h))
        return false;

    const int most = mostHarmonics();
    const bool anyLane = laneShowsAnalyser (0) || laneShowsAnalyser (1);
    float best = 1.0e9f;
    for (const auto& set : finder.sets)
        for (int k = 1; k <= most; ++k)
        {
            if (harmonicVisibility (set, k) < 0.25f)
                continue;
            const float f = set.slots[(size_t) k].frequency;
            const float x = harmonicX (f);
            const float dx = std::abs (x - p.x);
            // The horizontally nearest hit wins; on an equal distance the one found first stays.
            if (dx > 18.0f || dx >= best)
                continue;
            bool hit = false;
            if (anyLane)
            {
                const float hw = harmonicHalfWidth (set, k, most);
                for (int lane = 0; lane < 2 && ! hit; ++lane)
                {
                    if (! laneShowsAnalyser (lane) || p.y < laneTop (lane) || p.y > laneBottom (lane))
                        continue;
                    // The smallest y over the column's width is the highest point of the trace. A
                    // hit reaches from 48 px above it down to the lane's bottom.
                    float highest = 1.0e9f;
                    for (float c = std::floor (x - hw); c <= std::ceil (x + hw); c += 1.0f)
                        highest = std::min (highest, traceYAt (c, lane));
                    hit = p.y >= highest - 48.0f;
                }
            }
            else
                hit = p.y >= levelToY (f, set.slots[(size_t) k].level) - 48.0f;
            if (hit)
            {
                best = dx;
                setId = set.id;
                number = k;
            }
        }
    return setId >= 0;
}

int HarmonicMarkers::pressHarmonic (std::int32_t setId, std::int32_t number, juce::Point<float> p, bool& created)
{
    created = false;
    const auto* set = finder.findSet (setId);
    if (set == nullptr || number < 1 || number > 32)
        return -1;
    // Marked as active before a band is looked for, so the harmonic stays selected even when no
    // band can be added.
    input.activeHarmonicSet = setId;
    input.activeHarmonicNumber = number;
    shared.needsRepaint = true;

    const float f = set->slots[(size_t) number].frequency;
    if (const int near = input.bandNearFrequency (f); near >= 0)
    {
        model.selectedBand = near;
        if (shared.onBandSelected)
            shared.onBandSelected (near);
        return near;
    }
    // The spec carries the harmonic's own frequency rather than one read from the pointer. A
    // negative index means no band was made, and created stays false.
    const int band = input.addBandAt (p, DisplayInput::BandSpec { f, 0.0f, 8.0f, BandShape::bell });
    created = band >= 0;
    return band;
}

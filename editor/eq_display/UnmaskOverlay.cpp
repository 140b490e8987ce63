// The Unmask stage's measured cut (spectra of the masking rings, the cut trace over the
// analyser) and the gain curves of the Unmask bands and the resonance cuts.

#include "editor/eq_display/UnmaskOverlay.h"

#include "dsp/eq/RealFft.h"
#include "dsp/eq/ResonanceControl.h"
#include "dsp/eq/Unmask.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/OverlayDrawing.h"
#include "editor/eq_display/PlotArea.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

using overlaydraw::alphaByte;
using overlaydraw::ease;

namespace
{
    // The plot's log scale: the share t of the span gives 10 * 2500^t Hz, so the left edge is 10
    // Hz, the middle 10 * 50 = 500 Hz and the right edge 25 kHz. An x outside the plot is held to
    // its ends, and a plot without width reads 10 Hz.
    float plotFrequency (float x, float span) noexcept
    {
        return 10.0f * std::pow (2500.0f, span > 0.0f ? std::clamp ((x - PlotArea::leftEdge) / span, 0.0f, 1.0f) : 0.0f);
    }
}

UnmaskOverlay::UnmaskOverlay (DisplayModel& modelIn, DisplayAnalyser& analyserIn, const DisplayShared& sharedIn)
    : model (modelIn),
      analyser (analyserIn),
      shared (sharedIn)
{
    // The large rows have no initialisers of their own, so they are filled before anything can
    // draw from them.
    resetUnmaskSpectra();
    auto& processor = model.processor;
    for (size_t i = 0; i < 2; ++i)
    {
        unmaskTableVersions[i] = processor.unmask[i].bandTableVersion();
        resonanceTableVersions[i] = processor.resonance[i].bandTableVersion();
    }
}

void UnmaskOverlay::resetUnmaskSpectra() noexcept
{
    // -200 dB is the floor updateUnmaskSpectra gives its levels, so a cleared row reads as silence
    // rather than as 0 dB full level.
    for (auto& lane : spectra)
        for (auto& row : lane)
            row.fill (-200.0f);
    for (auto& lane : smoothed)
        for (auto& row : lane)
            row.fill (0.0f);
    // Row 2 holds a cut, not a level: no cut is 0 dB, so the floor written above has to be
    // replaced here.
    for (auto& lane : spectra)
        lane[2].fill (0.0f);
}

// --- Spectra ----------------------------------------------------------------------------------

float UnmaskOverlay::updateUnmaskSpectra (float attack, float release, const std::function<void (float*)>& smoothing)
{
    // Without a transform the rows and their smoothing stay as they are, and 0 reports no
    // movement.
    if (analyser.analyzerFft == nullptr)
        return 0.0f;
    const int n = analyser.fftSize;
    const int bins = std::min (analyser.binCount, maxBins);
    // The work arrays only grow, so they can be longer than the current size; the transform
    // therefore copies n samples and not the whole array.
    for (auto& w : work)
        if ((int) w.size() < n)
            w.resize ((size_t) n);

    const auto& rings = model.processor.analysis.scRings;
    // One write count places the window in all six rings, so the three spectra cover the same
    // stretch of samples and their difference is the stage's work, not a shift in time.
    const auto write = (unsigned) rings[5].written.load (std::memory_order_acquire);
    const bool twoLanes = model.hasTwoLanes(), midSide = model.laneMode == DisplayView::midSide;
    const float scale = analyser.windowGain / (float) n;
    float* time = analyser.analyzerFft->timeData();
    const auto* out = analyser.analyzerFft->binData();
    const int windowLength = std::min ((int) analyser.analyzerWindow.size(), n);

    // Transforms one work array in the analyser's own buffer, the magnitudes into dest.
    auto transform = [&] (const std::vector<float>& samples, float* dest)
    {
        // The analyser's transform is shared, so its time and bin data are overwritten by each
        // call; the magnitudes are taken out before the next one runs.
        std::copy (samples.begin(), samples.begin() + n, time);
        for (int i = 0; i < windowLength; ++i)
            time[i] *= analyser.analyzerWindow[(size_t) i];
        analyser.analyzerFft->forward();
        for (int k = 0; k < bins; ++k)
            dest[k] = std::sqrt (std::norm (out[k])) * scale;   // cheaper than the overflow-safe abs
    };

    float largest = 0.0f;
    // Pair 0 is the side chain, 1 the track before the stage, 2 the track after it. The order
    // matters: the cut is formed in pair 2 from the row pair 1 has already finished.
    for (int pair = 0; pair < 3; ++pair)
    {
        const auto& left = rings[(size_t) pair * 2].samples;
        const auto& right = rings[(size_t) pair * 2 + 1].samples;
        for (int i = 0; i < n; ++i)
        {
            // Unsigned arithmetic lets the index run back over the ring's start: with write = 5
            // and n = 8 the first sample sits 3 slots before the ring's end. The mask then keeps
            // the value inside the ring.
            const auto at = (size_t) ((write - (unsigned) n + (unsigned) i) & (unsigned) AnalysisRing::mask);
            const float l = left[at], r = right[at];
            work[0][(size_t) i] = midSide ? (l + r) * 0.5f : l;
            work[1][(size_t) i] = midSide ? (l - r) * 0.5f : r;
        }

        // The raw magnitudes of lane 0 and 1 go to the rows' own places for now.
        float* raw0 = spectra[0][pair < 2 ? (size_t) pair : 2].data();
        float* raw1 = spectra[1][pair < 2 ? (size_t) pair : 2].data();
        // The track after the stage has no row of its own. Lane 0 uses the scratch row; lane 1
        // uses its cut row, which works because the cut loop reads each bin before it overwrites
        // that same bin.
        if (pair == 2)
        {
            raw0 = afterScratch.data();
            raw1 = spectra[1][2].data();
        }
        transform (work[0], raw0);
        transform (work[1], raw1);
        // One lane shows the root mean square of both channels: magnitudes 0.3 and 0.1 give sqrt
        // (0.05), about 0.22. Lane 1 is not smoothed or turned into dB then, so its first two rows
        // hold plain magnitudes and must not be read as levels.
        if (! twoLanes)
            for (int k = 0; k < bins; ++k)
                raw0[k] = std::sqrt ((raw0[k] * raw0[k] + raw1[k] * raw1[k]) * 0.5f);

        for (int lane = 0; lane < (twoLanes ? 2 : 1); ++lane)
        {
            float* row = lane == 0 ? raw0 : raw1;
            float* state = smoothed[(size_t) lane][(size_t) pair].data();
            for (int k = 0; k < bins; ++k)
            {
                // The smoothing runs on linear magnitudes and only its result becomes dB. From a
                // state of 0.1, a new 0.3 with an attack of 0.5 moves to 0.2, about -14 dB. The
                // 1e-10 keeps the logarithm finite at zero, where it gives the -200 dB floor. The
                // change is measured against the state before this step, and pair 1 does not count
                // towards it.
                const float d = row[k] - state[k];
                if (pair != 1)
                    largest = std::max (largest, std::abs (d));
                state[k] += d * (d > 0.0f ? attack : release);
                row[k] = std::max (20.0f * std::log10 (state[k] + 1e-10f), -200.0f);
            }
            // Smoothing across frequency works in place on the dB row and comes before the cut is
            // taken, so both sides of the subtraction have been smoothed alike. The time
            // smoothing's state is not touched by it.
            if (smoothing)
                smoothing (row);
        }

        if (pair == 2)
        {
            // The cut: how far the track after the stage lies below the track before it.
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& cut = spectra[(size_t) lane][2];
                if (lane == 1 && ! twoLanes)
                {
                    std::fill (cut.begin(), cut.begin() + bins, 0.0f);
                    continue;
                }
                const float* before = spectra[(size_t) lane][1].data();
                const float* after = lane == 0 ? afterScratch.data() : raw1;
                // Before -30 dB and after -36 dB is a cut of 6 dB; a track that came out louder
                // counts as 0. Bins at or below -150 dB show no cut, or a fall from -160 to -190
                // dB would count as 30 dB in what is practically silence.
                for (int k = 0; k < bins; ++k)
                    cut[(size_t) k] = before[k] > -150.0f ? std::max (before[k] - after[k], 0.0f) : 0.0f;
            }
        }
    }
    return largest;
}

// --- Frame update -----------------------------------------------------------------------------

namespace
{
    // Copies through a local table, so the bank changes only once a read has succeeded. A failed
    // read leaves both the bank and `seen` alone, which makes the next call try again.
    template <typename Engine, size_t N>
    bool copyNewTable (const Engine& engine, uint32_t& seen, eqeval::OverlayBank<N>& bank) noexcept
    {
        if (engine.bandTableVersion() == seen)
            return false;
        BandTable<(int) N> table;
        const auto version = engine.readBandTable (table);
        if (version == 0)
            return false;   // being written over and over: the next frame takes it
        // The version of the table actually read is kept, not the one compared above: a table
        // published between the two calls is then not copied a second time.
        seen = version;
        bank.centre = table.centre;
        bank.q = table.q;
        bank.weight = table.weight;
        bank.liveDb = table.gainDb;
        return true;
    }
}

bool UnmaskOverlay::takeEngineTables (bool resonance) noexcept
{
    auto& processor = model.processor;
    bool changed = false;
    // The |= evaluates its right side even when `changed` is already true, so the second
    // instance's table is taken in the same frame as the first.
    for (size_t i = 0; i < 2; ++i)
        changed |= resonance ? copyNewTable (processor.resonance[i], resonanceTableVersions[i], resonanceBanks[i])
                             : copyNewTable (processor.unmask[i], unmaskTableVersions[i], unmaskBanks[i]);
    return changed;
}

bool UnmaskOverlay::updateMaskOverlay (float dt)
{
    takeEngineTables (false);
    auto& processor = model.processor;
    bool heard = false;
    for (int i = 0; i < 2; ++i)
        heard |= sideChainSignal ? sideChainSignal (i) : processor.unmask[(size_t) i].isActing();
    // The wait counts seconds without a side-chain signal in either instance, and the state on
    // both sides of the update is compared to catch the crossing of 3 s in either direction. The
    // cap at 10 s keeps the sum bounded while staying well past the threshold.
    const bool waitedBefore = unmaskWaitSeconds > 3.0f;
    unmaskWaitSeconds = heard ? 0.0f : std::min (unmaskWaitSeconds + dt, 10.0f);

    const float target = shared.unmaskPlaced && model.maskOn() ? 1.0f : 0.0f;
    bool changed = ease (maskOverlayFade, target, dt, 0.15f, 0.005f);
    // The waiting status shows on the placed module: without it, the crossing changes
    // nothing anyone sees, and a display at rest stays at rest.
    if (! changed && shared.unmaskPlaced && waitedBefore != (unmaskWaitSeconds > 3.0f))
        changed = true;
    if (maskOverlayFade > 0.0f)
        for (int i = 0; i < 32; ++i)
        {
            // The value last reported is kept until the new one is more than 0.02 away. Slow drift
            // therefore adds up: from 0.50, a step to 0.51 reports nothing, and 0.53 does. Storing
            // the value each frame would hide such a drift for good.
            const float amount = std::min (unmaskBanks[0].weight[(size_t) i], unmaskBanks[1].weight[(size_t) i]);
            if (std::abs (amount - maskAmountsSeen[(size_t) i]) > 0.02f)
            {
                maskAmountsSeen[(size_t) i] = amount;
                changed = true;
            }
        }
    return changed;
}

bool UnmaskOverlay::updateResonanceOverlay (float dt)
{
    takeEngineTables (true);
    const float target = shared.resonancePlaced && model.resonanceOn() ? 1.0f : 0.0f;
    bool changed = ease (resonanceOverlayFade, target, dt, 0.15f, 0.005f);
    if (resonanceOverlayFade > 0.0f)
        for (int i = 0; i < 64; ++i)
        {
            // The smaller gain is the deeper cut of the two instances, as in the drawn curve.
            // Changes are held back by the same 0.02 rule as the mask amounts, here in dB.
            const float gain = std::min (resonanceBanks[0].liveDb[(size_t) i], resonanceBanks[1].liveDb[(size_t) i]);
            if (std::abs (gain - resonanceGainsSeen[(size_t) i]) > 0.02f)
            {
                resonanceGainsSeen[(size_t) i] = gain;
                changed = true;
            }
        }
    return changed;
}

// --- Paint ------------------------------------------------------------------------------------

void UnmaskOverlay::drawUnmaskCutTrace (juce::Graphics& g, float bottom0, float height0, float bottom1, float height1, double nyquist)
{
    if (analyser.maskFade < 0.01f || analyser.analyzerPre)
        return;
    const float w = (float) model.getWidth(), span = PlotArea::width (w);
    const juce::Colour grey (0xFF8A8F96u);

    for (int lane = 0; lane < (model.hasTwoLanes() ? 2 : 1); ++lane)
    {
        if (analyser.laneSilent[(size_t) lane])
            continue;
        const float bottom = lane == 0 ? bottom0 : bottom1, height = lane == 0 ? height0 : height1;
        const float* levels = analyser.levelDb[(size_t) lane].data();
        const float* cut = spectra[(size_t) lane][2].data();
        std::vector<juce::Point<float>> top, base;
        float deepest = 0.0f;
        for (float x = PlotArea::leftEdge; x <= PlotArea::right (w); x += 2.0f)
        {
            // Columns are 2 px apart, so x - 1 is the midpoint to the previous one: the trace ends
            // once that midpoint reaches the Nyquist frequency. The first column is exempt.
            if (x > PlotArea::leftEdge && plotFrequency (x - 1.0f, span) >= (float) nyquist)
                break;
            const float l = analyser.spectrumAt (levels, x, nyquist), c = analyser.spectrumAt (cut, x, nyquist);
            // The tilt is 0 at 1 kHz, +4.5 dB at 2 kHz and -4.5 dB at 500 Hz. A tilted level of
            // -72.5 dB then lies halfway between -125 and -20 dB, at 0.45 of the height. `base` is
            // the level as shown, `top` the level with the cut added back.
            const float tilt = 4.5f * std::log2 (plotFrequency (x, span) / 1000.0f);
            base.push_back ({ x, bottom - std::clamp ((tilt + l + 125.0f) / 105.0f, 0.0f, 1.0f) * height * 0.9f });
            top.push_back ({ x, bottom - std::clamp ((tilt + l + c + 125.0f) / 105.0f, 0.0f, 1.0f) * height * 0.9f });
            deepest = std::max (deepest, c);
        }
        if (top.empty() || deepest < 0.05f)
            continue;

        juce::Path line, area;
        for (size_t i = 0; i < top.size(); ++i)
        {
            i == 0 ? line.startNewSubPath (top[i]) : line.lineTo (top[i]);
            i == 0 ? area.startNewSubPath (top[i]) : area.lineTo (top[i]);
        }
        // Back along the lower edge, so the area closes between the two lines. The test comes
        // before the decrement: the body sees size - 1 down to 0 and the unsigned index never
        // wraps inside it.
        for (size_t i = base.size(); i-- > 0;)
            area.lineTo (base[i]);
        area.closeSubPath();
        g.setColour (grey.withAlpha (alphaByte (0.3f * analyser.maskFade)));
        g.fillPath (area);

        juce::Path dashed;
        const float dashes[] = { 3.0f, 2.5f };
        // The dashed stroke comes out as an outline of the dashes, 3 px on and 2.5 px off, which
        // is why it is filled and not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (grey.withAlpha (alphaByte (0.85f * analyser.maskFade)));
        g.fillPath (dashed);
    }
}

float UnmaskOverlay::gainY (float db) const noexcept
{
    // The range maps to 24 px from the top and 22 px from the bottom: at a height of 500 and a
    // range of 12 dB, +12 dB is at 24, 0 dB at 251 and -12 dB at 478.
    const float r = model.dbRange, h = (float) model.getHeight();
    return (1.0f - (db + r) / (2.0f * r)) * (h - 46.0f) + 24.0f;
}

float UnmaskOverlay::maskCurve (double hz) const noexcept
{
    return std::min (eqeval::maskCurveAt (unmaskBanks[0], hz), eqeval::maskCurveAt (unmaskBanks[1], hz));
}

float UnmaskOverlay::resonanceCurve (double hz) const noexcept
{
    return std::min (eqeval::resonanceCutCurveAt (resonanceBanks[0], hz), eqeval::resonanceCutCurveAt (resonanceBanks[1], hz));
}

std::vector<juce::Point<float>> UnmaskOverlay::gainCurvePoints (bool resonance, float& lowest) const
{
    const float span = (float) PlotArea::width (model.getWidth());
    // About one step per 3 px, or per 2 px for the resonance cuts, with a minimum for narrow
    // plots. A span of 900 px gives 300 steps and 301 points, or 450 steps and 451 points.
    const int n = resonance ? std::max ((int) std::floor (span / 2.0f), 96) : std::max ((int) std::floor (span / 3.0f), 64);
    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) n + 1);
    lowest = 0.0f;
    for (int i = 0; i <= n; ++i)
    {
        const float x = PlotArea::leftEdge + (float) i * span / (float) n;
        const double f = 10.0 * std::pow (2500.0, span > 0.0f ? (double) ((x - PlotArea::leftEdge) / span) : 0.0);
        const float v = resonance ? resonanceCurve (f) : maskCurve (f);
        lowest = std::min (lowest, v);
        points.push_back ({ x, gainY (v) });
    }
    return points;
}

void UnmaskOverlay::drawMaskOverlay (juce::Graphics& g) { drawGainCurve (g, false); }
void UnmaskOverlay::drawResonanceOverlay (juce::Graphics& g) { drawGainCurve (g, true); }

void UnmaskOverlay::drawGainCurve (juce::Graphics& g, bool resonance)
{
    const float fade = resonance ? resonanceOverlayFade : maskOverlayFade;
    if (fade < 0.01f)
        return;
    const int w = model.getWidth(), h = model.getHeight();

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (10, 10, PlotArea::width (w), PlotArea::height (h));

    const float zero = gainY (0.0f);
    float lowest = 0.0f;
    const auto points = gainCurvePoints (resonance, lowest);
    juce::Path line, fill;
    // The fill runs from the zero line along the curve and back to the zero line, so it covers
    // just what lies between them.
    fill.startNewSubPath (PlotArea::leftEdge, zero);
    for (size_t i = 0; i < points.size(); ++i)
    {
        i == 0 ? line.startNewSubPath (points[i]) : line.lineTo (points[i]);
        fill.lineTo (points[i]);
    }
    fill.lineTo ((float) PlotArea::right (w), zero);
    fill.closeSubPath();
    // A curve that nowhere falls more than 0.05 dB below zero draws nothing, neither fill nor
    // line.
    if (! (lowest < -0.05f))
        return;

    const float firstAlpha = (resonance ? 0.04f : 0.05f) * fade;
    // The fill grows denser from the zero line to the lowest point. For the Unmask bands the dense
    // end also follows the depth: 0.2 with hardly any cut, 0.26 at -6 dB, 0.32 from -12 dB down.
    const float secondAlpha = (resonance ? 0.22f : 0.2f + 0.12f * std::clamp (-lowest / 12.0f, 0.0f, 1.0f)) * fade;
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (alphaByte (firstAlpha)), 0.0f, zero,
                                             juce::Colours::white.withAlpha (alphaByte (secondAlpha)), 0.0f, gainY (lowest), false));
    g.fillPath (fill);
    g.setColour (juce::Colours::white.withAlpha (alphaByte ((resonance ? 0.85f : 0.9f) * fade)));
    g.strokePath (line, juce::PathStrokeType (resonance ? 1.3f : 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

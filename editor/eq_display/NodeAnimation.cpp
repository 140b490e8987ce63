// The band nodes' motion: restarting nodes of bands that appear, easing frequency, gain
// and steepness, the spring on Q, and the processor's live values of each band.

#include "editor/eq_display/NodeAnimation.h"

#include "editor/eq_display/BandCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Eases the drawn node values towards the band parameters frame by frame and reports whether a
    // redraw is due. The state sits in the model's per-band arrays, apart from qFlash.
    // followBandUse puts the node of a band that comes into use onto its parameters, and
    // animateNodes then moves each node on from wherever it stands, using springQ for Q. Both
    // collect one changed flag over all the bands, so a single moving value is enough for a true
    // result.
    template <typename T>
    bool store (T& slot, T value) noexcept
    {
        if (slot == value)
            return false;
        slot = value;
        return true;
    }
}

NodeAnimation::NodeAnimation (DisplayModel& modelIn, const DisplayInput& inputIn)
    : model (modelIn),
      input (inputIn)
{
}

bool NodeAnimation::followBandUse()
{
    bool changed = false;
    for (int b = 0; b < DisplayModel::numBands; ++b)
    {
        const auto i = (size_t) b;
        const bool used = model.isUsed (b);
        if (used && ! model.usedLastFrame[i] && model.nodeAppear[i] >= 1.0f)
        {
            // A band that (re)appears after it had fully appeared starts from its
            // parameters and fades in; one still fading in keeps its animated node.
            model.nodeFrequency[i] = model.frequency (b);
            model.nodeGain[i] = model.bandGainTarget (b);
            model.nodeQ[i] = model.q (b);
            model.nodeRadius[i] = b == model.selectedBand ? 7.0f : 5.5f;
            model.nodeHighlight[i] = 0.0f;
            model.nodeAppear[i] = 0.0f;
            model.nodeScale[i] = 0.0f;
            changed = true;
        }
        if (! used && model.picked[i])
        {
            model.picked[i] = false;
            changed = true;
        }
        // Written after the tests, so a change from unused to used is seen in a single call.
        model.usedLastFrame[i] = used;
    }
    return changed;
}

bool NodeAnimation::springQ (float step, float& shown, float& velocity, float target) noexcept
{
    // The spring works on logarithms, so both values must be above zero; the negated tests also
    // catch NaN. Otherwise Q jumps to the target with no speed left.
    if (! (shown > 0.0f) || ! (target > 0.0f))
    {
        const bool moved = shown != target || velocity != 0.0f;
        shown = target;
        velocity = 0.0f;
        return moved;
    }
    double y = std::log ((double) shown);
    const double g = std::log ((double) target);
    // Settling needs a small distance and a low speed together, because the spring overshoots and
    // passes the target at speed.
    if (std::abs (g - y) < 2e-4 && std::abs (velocity) < 0.002f)
    {
        const bool moved = shown != target || velocity != 0.0f;
        shown = target;
        velocity = 0.0f;
        return moved;
    }
    // Substeps stay near 1/240 s: a step of 0.02 s gives 5 of 4 ms. Beyond 8 they grow longer, and
    // a zero step still gets one, so the division holds.
    const int n = juce::jlimit (1, 8, (int) std::ceil (240.0f * step));
    const double h = (double) step / n;
    double v = velocity;
    for (int i = 0; i < n; ++i)
    {
        // The position uses the velocity just updated (semi-implicit Euler), which is more stable
        // than stepping both from old values. 32.24 is 2 * 0.62 * 26.
        v += ((g - y) * 26.0 * 26.0 - v * 32.24) * h;
        y += h * v;
    }
    velocity = (float) v;
    shown = (float) std::exp (y);
    return true;
}

bool NodeAnimation::animateNodes (float step)
{
    const int dragBand = input.dragBand;
    // The share of the remaining distance covered in this frame, so the motion does not depend on
    // the frame rate. A step of 0.03 s gives c = 0.63 and s = 0.24.
    const float c = 1.0f - std::exp (-step / 0.03f);
    const float s = 1.0f - std::exp (-step / 0.11f);
    bool changed = false;

    qFlash *= std::exp (-step / 0.16f);
    // From 1 this is reached after about 0.74 s; the cut to zero lets the return value become
    // false.
    if (qFlash < 0.01f)
        qFlash = 0.0f;

    for (int b = 0; b < DisplayModel::numBands; ++b)
    {
        const auto i = (size_t) b;
        const float targetF = model.frequency (b);
        const float targetG = model.bandGainTarget (b);
        const float targetQ = model.q (b);
        const float targetS = (float) slopePositionOf (model.slope (b));

        auto& steepness = model.nodeSteepness[i];
        if (steepness != targetS)
        {
            const float d = targetS - steepness;
            steepness = std::abs (d) < 0.004f ? targetS : steepness + s * d;
            changed = true;
        }

        if (b == dragBand)
        {
            // The |= runs each store whatever changed already holds; a short-circuiting || would
            // skip stores after the first change.
            changed |= store (model.nodeFrequency[i], targetF);
            changed |= store (model.nodeGain[i], targetG);
            changed |= store (model.nodeQ[i], targetQ);
            // Held at rest during the drag, so springQ starts without old speed afterwards.
            model.qVelocity[i] = 0.0f;
        }
        else
        {
            auto& frequency = model.nodeFrequency[i];
            const float before = frequency;
            if (before > 0.0f && targetF > 0.0f)
            {
                // Eased by ratio: from 100 Hz towards 400 Hz, c = 0.5 gives 200 Hz.
                const float l = std::log (targetF / before);
                frequency = std::abs (l) < 2e-4f ? targetF : before * std::exp (c * l);
            }
            else
                frequency = targetF;
            changed |= frequency != before;

            auto& gain = model.nodeGain[i];
            if (gain != targetG)
            {
                const float d = targetG - gain;
                gain = std::abs (d) < 0.004f ? targetG : gain + c * d;
                changed = true;
            }
            changed |= springQ (step, model.nodeQ[i], model.qVelocity[i], targetQ);
        }

        // The processor's live values of the band.
        const auto& live = model.processor.analysis.bands[i];
        const bool used = model.isUsed (b);
        const bool dynamic = (model.dynamicsOn (b) || model.spectralOn (b)) && used
                          && DisplayModel::shapeHasGain (model.effectiveBandType (b));
        changed |= store (model.dynGainOffset[i], dynamic ? live.dynGainDb.load (std::memory_order_relaxed) : 0.0f);

        float stageSum = 0.0f;
        // Read once and capped, so the index stays below maxSpecParts even if the count changes
        // meanwhile.
        const int stages = std::min (live.specCount.load (std::memory_order_relaxed), BandDisplayValues::maxSpecParts);
        for (int j = 0; j < stages; ++j)
            stageSum += (float) (j + 1) * live.specGain[(size_t) j].load (std::memory_order_relaxed);
        changed |= store (model.nodeStageSum[i], stageSum);

        changed |= store (model.modFreqOctaves[i], used ? live.modFreqOct.load (std::memory_order_relaxed) : 0.0f);
        changed |= store (model.modGainOffset[i], used ? live.modGainDb.load (std::memory_order_relaxed) : 0.0f);
        changed |= store (model.modQOctaves[i], used ? live.modQOct.load (std::memory_order_relaxed) : 0.0f);
    }
    return changed || qFlash > 0.0f;
}

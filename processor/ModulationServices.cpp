/*
 * Works out modulation answers on demand from the current parameters, link flags and link sums,
 * and stores nothing. Where a function has two forms, the one taking the processor only passes its
 * pieces on, so a change belongs in the other form. The LFO tests build on each other: running
 * means active, or switched on and read by a link.
 */
#include "processor/ModulationServices.h"

#include "processor/BandServices.h"
#include "processor/ParameterReads.h"
#include "processor/TAVIAudioProcessor.h"

#include <cmath>

float lfoShapeValue (int shape, float x) noexcept
{
    switch (shape)
    {
        case LfoShape::sine:     return std::sin (juce::MathConstants<float>::twoPi * x);
        // Starts at 0 and rises like the sine: 1 at x = 0.25, 0 at 0.5, -1 at 0.75.
        case LfoShape::triangle: return x < 0.25f ? 4.0f * x : (x < 0.75f ? 2.0f - 4.0f * x : 4.0f * x - 4.0f);
        case LfoShape::sawUp:    return 2.0f * x - 1.0f;
        case LfoShape::sawDown:  return 1.0f - 2.0f * x;
        case LfoShape::square:   return x < 0.5f ? 1.0f : -1.0f;
        default:                 return 0.0f;
    }
}

float resonanceReduction (const TAVIAudioProcessor& p) noexcept
{
    return juce::jmax (p.resonance[0].deepestCutDb(), p.resonance[1].deepestCutDb());
}

float unmaskReduction (const TAVIAudioProcessor& p) noexcept
{
    return juce::jmax (p.unmask[0].deepestDipDb(), p.unmask[1].deepestDipDb());
}

bool isLinkTargetBand (const TAVIAudioProcessor& p, int band) noexcept
{
    return isLinkTargetBand (p.params, p.linkSet, band);
}

bool isLinkTargetBand (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    if (! links.targetKnobLinked.load (std::memory_order_relaxed))
        return false;
    // The parameter counts bands from 1, so 12 means index 11; values outside 1..100 are clamped
    // to the nearest band.
    const int target = juce::jlimit (0, 99, truncateToInt (paramValue (params.envelope.targetBand, 1.0f)) - 1);
    return band == target;
}

float modulatedParamValue (const TAVIAudioProcessor& p, int band, int target, float x) noexcept
{
    return modulatedParamValue (p.params, p.modulation.matrix, band, target, x);
}

float modulatedParamValue (const ParameterCache& params, const ModulationMatrix& matrix, int band, int target,
                           float x) noexcept
{
    if (target < 0 || target >= modtarget::count)
        return x;
    const int row = band < 0 || band >= TAVIAudioProcessor::numBands ? ModulationMatrix::globalRow : band;
    const float offset = matrix.linkSums[row][target];
    // Returning early keeps x exact, without rounding from a trip through the normalised range.
    if (offset == 0.0f)
        return x;

    auto* param = params.modTargetParam (band, target);
    if (param == nullptr)
        return x;

    const auto& range = param->getNormalisableRange();
    const float clamped = juce::jlimit (range.start, range.end, x);
    // The offset is added on the 0..1 scale, so its effect in real units follows the range's skew.
    // On a linear range 0..200, x = 50 with offset 0.25 becomes 0.5, which is 100.
    const float normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (clamped) + offset);
    return range.convertFrom0to1 (normalised);
}

bool isBandLfoActive (const TAVIAudioProcessor& p, int band) noexcept
{
    return isBandLfoActive (p.params, p.linkSet, band);
}

bool isBandLfoActive (const ParameterCache& params, const links::LinkSet& links, int band) noexcept
{
    // band is used as an index unchecked, so the caller must pass a valid one.
    const auto& b = params.bands[(size_t) band];
    if (paramValue (b.lfo) < 0.5f)
        return false;
    if (paramValue (b.lfoDepth, 50.0f) <= 0.0f && ! links.lfoDepthLinkTarget[(size_t) band].load (std::memory_order_relaxed))
        return false;
    // Target 1 counts only if the band's filter shape takes a gain; the other targets need no such
    // test.
    if (truncateToInt (paramValue (b.lfoTarget)) != 1)
        return true;
    return bandShapeTakesGain (bandFilterCode (b));
}

bool isBandLfoRunning (const TAVIAudioProcessor& p, int band) noexcept
{
    if (isBandLfoActive (p, band))
        return true;
    // Covers an LFO with zero depth that moves no filter itself but must still advance for the
    // link reading it.
    return paramOn (p.params.bands[(size_t) band].lfo)
        && p.linkSet.lfoLinkSource[(size_t) band].load (std::memory_order_relaxed);
}

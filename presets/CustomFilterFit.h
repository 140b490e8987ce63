#pragma once

#include "presets/CustomFilterStore.h"

/** The smooth curve through a drawn filter's points and the fit that turns it into the
    bank of sections the band plays.

    The audio path never reads the points: it plays the layers and the bank. The fit
    places a low shelf and a high shelf at the ends of the drawn span and a row of bells
    between them, one every sixth of an octave as far as the section budget allows, and
    solves their gains by weighted least squares so that the bank's response in dB
    follows the drawn curve. Message thread; pure functions of their arguments. */

/** The drawn curve in dB at x octaves from the band frequency: a monotone cubic through
    the points, flat beyond the first and the last point. 0 without points. */
float drawnCurveAt (const CustomFilterDef& def, float x) noexcept;

/** The tangent the curve uses at a point: the end segments' slopes at the ends, 0 at a
    local extreme, else the harmonic mean of the slopes either side. */
float drawnCurveTangent (const CustomFilterDef& def, int index) noexcept;

/** Rewrites the definition's bank (count and sections; nothing else) with shelves and
    bells fitted to the drawn curve for a band at bandFrequency, and returns the largest
    error in dB over the drawn span. No points: an empty bank and 0. Layers that leave
    fewer than three of the 32 sections free: an empty bank and 99. */
float fitCustomFilter (CustomFilterDef& def, double sampleRate, double bandFrequency);

/** The numbers the fit works with, for the custom filter editor's readouts and for tests. */
namespace customfit
{
    constexpr double minBandHz = 10.0, maxBandHz = 30000.0;
    constexpr double lowestHz = 15.0, highestFraction = 0.45;     // of the sample rate
    constexpr double minSpanOct = 0.5;
    constexpr int sectionBudget = 32, maxBank = CustomFilterDef::maxSections, minFree = 3;
    constexpr double bellStepOct = 1.0 / 6.0;
    constexpr double bandwidthPerSpacing = 1.6, minBandwidthOct = 0.15, maxBandwidthOct = 3.0;
    constexpr double minBellQ = 0.3, maxBellQ = 12.0, shelfQ = 0.7071;
    constexpr double sampleMarginOct = 1.5, minSampleStepOct = 0.02, maxSampleStepOct = 0.1;
    constexpr int maxSamples = 400;
    constexpr double outsideWeight = 0.35;
    constexpr double linearThresholdDb = 0.25, linearFallbackDb = 3.0;
    constexpr double ridge = 0.001, pivotFloor = 1.0e-12, gainLimitDb = 30.0;
    constexpr int passes = 5;
    constexpr float noRoom = 99.0f;

    /** The Q of a bell whose bandwidth is the given number of octaves. */
    double bellQForBandwidth (double octaves) noexcept;
}

/*
 * Reduces a band's raw parameter values to one integer shape code, then answers from that code
 * alone whether gain matters and which part of the spectrum is meant. Nothing here keeps state,
 * and odd input such as NaN falls through to a defined result.
 */
#include "dsp/eq/BandTypes.h"

#include "dsp/eq/CreativeModelGain.h"

#include <cmath>

bool bandTypeIgnoresGain (int shapeCode) noexcept
{
    // The drawn filter's 160 passes this test too, so it is looked up as model 60.
    if (shapeCode >= BandShape::creativeBase)
        return ! creativeModelTakesGain (shapeCode - BandShape::creativeBase);

    switch (shapeCode)
    {
        case BandShape::lowCut:
        case BandShape::highCut:
        case BandShape::notch:
        case BandShape::bandPass:
        case BandShape::allPass:
            return true;
        default:
            return false;
    }
}

int bandRegion (int shapeCode) noexcept
{
    if (shapeCode >= BandShape::creativeBase)
        return BandRegion::whole;

    switch (shapeCode)
    {
        case BandShape::lowShelf:
        case BandShape::lowCut:
            return BandRegion::below;
        case BandShape::highShelf:
        case BandShape::highCut:
            return BandRegion::above;
        case BandShape::tiltShelf:
        case BandShape::flatTilt:
            return BandRegion::whole;
        // Bell lands here with notch, band pass and all pass, as do negative codes and 10 to 99.
        default:
            return BandRegion::around;
    }
}

float dbToGainAbove (float db, float floorDb) noexcept
{
    if (db > floorDb)   // false for NaN
        return std::pow (10.0f, db * 0.05f);
    return 0.0f;
}

namespace
{
    /** Truncation towards zero that a non-finite or out-of-range value cannot break:
        NaN reads as 0, values past the int range as its ends. */
    int truncateTowardsZero (float v) noexcept
    {
        // Only NaN differs from itself; casting it to int would be undefined.
        if (! (v == v))
            return 0;
        // The largest float below 2^31, so whatever passes both range checks fits the cast.
        if (v >= 2147483520.0f)
            return 2147483647;
        if (v <= -2147483648.0f)
            return -2147483647 - 1;
        return (int) v;
    }
}

int bandShapeCode (float custom, float creativeModel, float type) noexcept
{
    if (custom > 0.5f)
        return BandShape::customFilter;
    int m = truncateTowardsZero (creativeModel);
    // An input of 40.7 truncates to 40, clamps to 35 and gives code 135; -3 becomes 0 and leaves
    // the choice to type.
    m = m < 0 ? 0 : (m > lastCreativeModel ? lastCreativeModel : m);
    if (m > 0)
        return BandShape::creativeBase + m;
    return truncateTowardsZero (type);
}

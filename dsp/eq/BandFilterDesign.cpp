#include "dsp/eq/BandFilterDesign.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeDesign.h"

BiquadCascade designBandFilter (int shapeCode, double sampleRate, double frequency, double gainDb,
                                double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept
{
    // Creative models and the drawn filter design through their own designer; without
    // creative settings there is nothing to design and the band stays flat.
    if (shapeCode >= BandShape::creativeBase)
        return spec != nullptr ? designCreativeFilter (*spec, sampleRate, frequency, gainDb, q) : BiquadCascade {};

    return designBasicBandFilter (shapeCode, sampleRate, frequency, gainDb, q, slopeIndex);
}

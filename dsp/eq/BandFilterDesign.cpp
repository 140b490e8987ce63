#include "dsp/eq/BandFilterDesign.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeDesign.h"

#include <algorithm>
#include <cmath>

BiquadCascade designBandFilter (int shapeCode, double sampleRate, double frequency, double gainDb,
                                double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept
{
    // Creative models and the drawn filter design through their own designer; without
    // creative settings there is nothing to design and the band stays flat.
    if (shapeCode >= BandShape::creativeBase)
        return spec != nullptr ? designCreativeFilter (*spec, sampleRate, frequency, gainDb, q) : BiquadCascade {};

    return designBasicBandFilter (shapeCode, sampleRate, frequency, gainDb, q, slopeIndex);
}

void designBandFilterInto (BiquadCascade& out, BellPlacement& held, int shapeCode, double sampleRate, double frequency,
                           double gainDb, double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept
{
    // A Bell of finite settings below the near-Nyquist fits is one section, as
    // designBasicBandFilter makes it.
    const bool bell = shapeCode == BandShape::bell && std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (frequency)
                      && std::isfinite (gainDb) && std::isfinite (q) && ! (frequency > nearNyquistRatio * sampleRate);
    if (! bell)
    {
        assignCascade (out, designBandFilter (shapeCode, sampleRate, frequency, gainDb, q, slopeIndex, spec));
        return;
    }
    if (held.sampleRate != sampleRate || held.frequency != frequency || held.q != q)
        held = bellPlacement (sampleRate, frequency, q);
    const int used = std::clamp ((int) out.count, 1, BiquadCascade::maxSections);
    for (int i = 1; i < used; ++i)
        out.sections[(size_t) i] = BiquadCoeffs {};
    out.sections[0] = designBellSectionAt (held, gainDb);
    out.count = 1;
}

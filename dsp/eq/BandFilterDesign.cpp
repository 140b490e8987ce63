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

namespace
{
    /** A Bell of finite settings below the near-Nyquist fits is one section, as
        designBasicBandFilter makes it. */
    bool isDesignedAsOneBell (int shapeCode, double sampleRate, double frequency, double gainDb, double q) noexcept
    {
        return shapeCode == BandShape::bell && std::isfinite (sampleRate) && sampleRate > 0.0 && std::isfinite (frequency)
               && std::isfinite (gainDb) && std::isfinite (q) && ! (frequency > nearNyquistRatio * sampleRate);
    }

    /** `out` as the one section, the sections its count used before back to identity. */
    void writeOneSection (BiquadCascade& out, const BiquadCoeffs& section) noexcept
    {
        const int used = std::clamp ((int) out.count, 1, BiquadCascade::maxSections);
        for (int i = 1; i < used; ++i)
            out.sections[(size_t) i] = BiquadCoeffs {};
        out.sections[0] = section;
        out.count = 1;
    }
}

void designBandFilterInto (BiquadCascade& out, BellPlacement& held, int shapeCode, double sampleRate, double frequency,
                           double gainDb, double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept
{
    if (! isDesignedAsOneBell (shapeCode, sampleRate, frequency, gainDb, q))
    {
        assignCascade (out, designBandFilter (shapeCode, sampleRate, frequency, gainDb, q, slopeIndex, spec));
        return;
    }
    if (held.sampleRate != sampleRate || held.frequency != frequency || held.q != q)
        held = bellPlacement (sampleRate, frequency, q);
    writeOneSection (out, designBellSectionAt (held, gainDb));
}

int BellGainMemo::slotOf (double gainDb) noexcept
{
    // Any finite gain to a slot; the slot's own gain decides whether it holds the design.
    const double hundredths = std::clamp (gainDb * 100.0, -1.0e9, 1.0e9) + 1.0e9 + 0.5;
    return (int) ((long long) hundredths % slotCount);
}

void BellGainMemo::place (double sampleRate, double frequency, double q) noexcept
{
    placement = bellPlacement (sampleRate, frequency, q);
    if (++generation == 0)
    {
        // Once in 2^32 placements: no slot of an old generation may pass for this one.
        for (auto& slot : slots)
            slot.generation = 0;
        generation = 1;
    }
}

BiquadCoeffs BellGainMemo::sectionAt (double gainDb) noexcept
{
    auto& slot = slots[(size_t) slotOf (gainDb)];
    if (slot.generation != generation || slot.gainDb != gainDb)
    {
        slot.section = designBellSectionAt (placement, gainDb);
        slot.gainDb = gainDb;
        slot.generation = generation;
    }
    return slot.section;
}

void designBandFilterInto (BiquadCascade& out, BellGainMemo& memo, int shapeCode, double sampleRate, double frequency,
                           double gainDb, double q, int slopeIndex, const CreativeFilterSpec* spec,
                           SeriesBoundMemory* series) noexcept
{
    if (series != nullptr && shapeCode >= BandShape::creativeBase && spec != nullptr)
    {
        assignCascade (out, designCreativeFilter (*spec, sampleRate, frequency, gainDb, q, series));
        return;
    }
    if (! isDesignedAsOneBell (shapeCode, sampleRate, frequency, gainDb, q))
    {
        assignCascade (out, designBandFilter (shapeCode, sampleRate, frequency, gainDb, q, slopeIndex, spec));
        return;
    }
    const auto& held = memo.placement;
    if (held.sampleRate != sampleRate || held.frequency != frequency || held.q != q)
        memo.place (sampleRate, frequency, q);
    writeOneSection (out, memo.sectionAt (gainDb));
}

#pragma once

#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

#include <array>
#include <cstdint>

struct SeriesBoundMemory;

/** Designs one band's filter from its shape code, sample rate, frequency (Hz), gain
    (dB), Q and slope index: basic shape codes through designBasicBandFilter, creative
    shape codes through the creative designer with their model from the
    CreativeFilterSpec. The one place that knows both designers. A pure function: no
    state, no allocation. Never fails: settings that are not finite (or a sample rate
    that is not above 0) give a unity cascade, a creative code without a spec gives a
    flat band, and every returned section is finite and stable. */
BiquadCascade designBandFilter (int shapeCode, double sampleRate, double frequency, double gainDb,
                                double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept;

/** designBandFilter written into `out`, whose sections at and above its count are identity
    (as every design leaves them): only the sections either design uses are written. A Bell
    takes the parts of its design that do not depend on its gain from `held`, made anew
    when its sample rate, frequency or Q is not the one held; so a band whose gain alone
    moves (its dynamics, every sub-block) works out only what the gain changes. The same
    cascade as designBandFilter, bit for bit. */
void designBandFilterInto (BiquadCascade& out, BellPlacement& held, int shapeCode, double sampleRate, double frequency,
                           double gainDb, double q, int slopeIndex, const CreativeFilterSpec* spec) noexcept;

/** A Bell's placement (see BellPlacement) with the sections it gave at the gains it met
    since it was made. A band whose gain alone moves (its dynamics) comes back to the same
    few hundredths of a dB again and again; a slot keeps the last section designed at gains
    of its hundredth, found again only at that very gain, so a design from the memo is the
    one designBellSectionAt gives, bit for bit. */
struct BellGainMemo
{
    static constexpr int slotCount = 64;   // hundredths of a dB, so 0.64 dB apart share a slot

    struct Slot
    {
        double gainDb = 0.0;
        std::uint32_t generation = 0;   // the memo's generation it was designed in; 0 none
        BiquadCoeffs section;
    };

    BellPlacement placement;
    std::uint32_t generation = 1;   // moves on whenever the placement is made anew
    std::array<Slot, slotCount> slots {};

    /** The slot a finite gain in dB belongs to. */
    static int slotOf (double gainDb) noexcept;

    /** The placement made for these settings, and every kept section forgotten. */
    void place (double sampleRate, double frequency, double q) noexcept;

    /** designBellSectionAt (placement, gainDb) for a finite gain, from the slot when it
        holds that very gain in this generation, else designed and kept there. */
    BiquadCoeffs sectionAt (double gainDb) noexcept;
};

/** designBandFilterInto with the Bell's sections taken from (and kept in) `memo`: the same
    cascade, bit for bit. A creative model's bounded series starts its search from (and
    leaves its scale in) `series` when one is given (see SeriesBoundMemory). */
void designBandFilterInto (BiquadCascade& out, BellGainMemo& memo, int shapeCode, double sampleRate, double frequency,
                           double gainDb, double q, int slopeIndex, const CreativeFilterSpec* spec,
                           SeriesBoundMemory* series = nullptr) noexcept;

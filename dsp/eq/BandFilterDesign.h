#pragma once

#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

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

/*
 * Designs a cascade of second-order sections for one creative filter model. designCreativeFilter
 * checks its numbers, cleans the spec, derives the design values from it, and lets the model
 * choose which helper appends sections to a single SectionBuilder. The custom model hands that
 * same builder to designCustomFilter, which adds its layers and then its bank. Whatever was
 * appended leaves through stableResult.
 */
#include "dsp/eq/CreativeDesign.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
    // With this argument order a NaN comes out as lo, and an infinite value as the limit on its
    // side, so a power that overflows still gives a usable frequency.
    double clampd (double v, double lo, double hi) noexcept { return std::min (hi, std::max (lo, v)); }

    // A value that is not a number reads as the control's default.
    double finiteOr (double v, double fallback) noexcept { return std::isfinite (v) ? v : fallback; }
}

// Layers and bank share the builder's limited room and are added in order, so when the cascade
// fills up it is the later entries that are left out.
void designCustomFilter (SectionBuilder& b, const CustomFilterDef& def, double sampleRate, double f0,
                         double gainDb, double q) noexcept
{
    auto appendAll = [&b] (const BiquadCascade& c)
    {
        for (int i = 0; i < c.count && b.cascade.count < BiquadCascade::maxSections; ++i)
            b.append (c.sections[(size_t) i]);
    };

    const int layers = std::min (std::max ((int) def.layerCount, 0), CustomFilterDef::maxLayers);
    for (int i = 0; i < layers; ++i)
    {
        const auto& L = def.layers[(size_t) i];
        const int t = std::min (std::max ((int) L.shape, 0), 9);
        // Position counts octaves from f0: with f0 = 1000, position 1 gives 2000 Hz, and position
        // 6 would give 64000 and is held at 30000.
        const double fi = clampd (f0 * std::pow (2.0, finiteOr (L.position, 0.0)), 10.0, 30000.0);
        const bool gainless = bandTypeIgnoresGain (t);
        // The layer takes a percentage of the band's gain plus an offset of its own: 50 % of 6 dB
        // plus 2 dB gives 5 dB.
        const double gi = gainless ? 0.0 : clampd (finiteOr (L.gainShare, 100.0) * gainDb / 100.0 + finiteOr (L.fixedGain, 0.0),
                                                   -36.0, 36.0);
        // A layer's q multiplies the band's q, so 2 on a band at 0.7 designs at 1.4.
        const double qi = clampd (finiteOr (L.q, 1.0) * q, 0.025, 40.0);
        const int slopeIndex = isCutBandType (t) ? layerSlopeIndex[(size_t) std::min (std::max ((int) L.slope, 0), 17)] : 1;
        appendAll (designBasicBandFilter (t, sampleRate, fi, gi, qi, slopeIndex));
    }

    const int fitted = std::min (std::max ((int) def.bankCount, 0), CustomFilterDef::maxSections);
    // Bank gains are stored as they apply at a band gain of 12 dB. When they follow the band, a
    // stored 8 dB becomes 4 dB at gainDb = 6 and -8 dB at gainDb = -12; otherwise they are used as
    // stored.
    const double scale = def.followBandGain ? gainDb / 12.0 : 1.0;
    for (int j = 0; j < fitted; ++j)
    {
        const auto& S = def.bank[(size_t) j];
        const int t = std::min (std::max ((int) S.type, 0), 2);
        const double fj = clampd (f0 * std::pow (2.0, finiteOr (S.position, 0.0)), 10.0, 30000.0);
        const double gj = clampd (finiteOr (S.gain, 0.0) * scale, -36.0, 36.0);
        const double sq = finiteOr (S.q, 1.0);
        // Unlike a layer's q this one is absolute, so the band's q does not change the bank.
        const double qj = sq < 0.1 ? 0.1 : std::min (sq, 40.0);
        appendAll (designBasicBandFilter (t, sampleRate, fj, gj, qj, 1));
    }
}

//==============================================================================
BiquadCascade designCreativeFilter (const CreativeFilterSpec& specIn, double sampleRate, double frequencyHz, double gainDb,
                                    double q, SeriesBoundMemory* memory) noexcept
{
    BiquadCascade flat;
    // These checks come first because a non-finite value would otherwise run through the whole
    // design.
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (frequencyHz)
        || ! std::isfinite (gainDb) || ! std::isfinite (q))
        return flat;

    // Everything below reads this cleaned copy; specIn must not be used past this point.
    const CreativeFilterSpec spec = sanitisedCreativeSpec (specIn);
    const auto v = creativeDesignValues (spec, sampleRate, frequencyHz, q);
    const double s = v.slope;
    SectionBuilder b (sampleRate, BiquadCascade::maxSections);

    auto butterworth = [&] (int order, bool boost)
    {
        // A first-order prototype has a single real pole and so no resonance to raise; at order 1
        // qFactor has no effect.
        PoleList p = butterworthPoles (order);
        if (boost && order >= 2)
            boostResonance (p, v.qFactor);
        return p;
    };
    // One pole pair per 12 dB of slope: 20 rounds to 2 pairs, order 4, and 3 rounds to none but is
    // lifted to order 2.
    auto evenOrder = [&] (int cap) { return std::min (std::max (2 * nearestInt (s / 12.0), 2), cap); };
    // One pole per 6 dB of slope: 24 gives order 4, and 2 rounds to 0 but is lifted to 1.
    auto butterOrder = [&] (int cap) { return std::min (std::max (nearestInt (s / 6.0), 1), cap); };

    using namespace CreativeModel;
    switch ((int) spec.model)
    {
        case lowPassResonant:
        case highPassResonant:
            appendLowHighPass (b, spec.model == highPassResonant, v.f0, butterworth (butterOrder (64), true));
            break;
        case lowPassMultiResonant:
        case highPassMultiResonant:
            // Here the ripple shapes the resonance in place of qFactor, which these two models do
            // not pass on.
            appendLowHighPass (b, spec.model == highPassMultiResonant, v.f0, chebyshevPoles (evenOrder (64), v.rippleDb));
            break;
        case lowPassXpander:
            appendLowHighPass (b, false, v.f0, butterworth (butterOrder (4), true));
            break;
        case lowPassSallenKey:
            // The order is fixed at 2, so the slope has no say; the xpander case below is likewise
            // fixed at 4.
            appendLowHighPass (b, false, v.f0, butterworth (2, true));
            break;
        case highPassXpander:
            appendLowHighPass (b, true, v.f0, butterworth (butterOrder (4), true));
            break;
        case xpander:
            appendLowHighPass (b, false, v.f0, butterworth (4, true));
            break;
        case bandPassResonant:
        case notchResonant:
            // The cap is half that of the low and high passes, since mapping a prototype onto two
            // band edges doubles its order.
            appendBandPassStop (b, spec.model == notchResonant, v.lowEdge, v.highEdge, butterworth (butterOrder (32), true));
            break;
        case bandPassMultiResonant:
        case notchMultiResonant:
            appendBandPassStop (b, spec.model == notchMultiResonant, v.lowEdge, v.highEdge,
                                chebyshevPoles (evenOrder (32), v.rippleDb));
            break;
        case lowShelfResonant:
        case highShelfResonant:
            appendButterworthShelf (b, spec.model == highShelfResonant, v.f0, gainDb, nearestInt (s / 6.0),
                                    v.poleFactor, v.zeroFactor);
            break;
        case lowShelfEq:
        case highShelfEq:
            appendFreeSlopeShelf (b, spec.model == highShelfEq, v.f0, gainDb, s);
            break;
        case peakResonant:
            // zeroFactor goes before poleFactor here, the reverse of the resonant shelf call
            // above.
            appendShelfPairPeak (b, v.f0, gainDb, v.widthOct, true, s, v.zeroFactor, v.poleFactor);
            break;
        case peakEq:
            appendShelfPairPeak (b, v.f0, gainDb, v.widthOct, false, s, 1.0, 1.0);
            break;
        case phaserNotchResonant:
        case phaserNotchMultiResonant:
            appendSeriesNotches (b, spec.model, spec, v, memory);
            break;
        case phaserTiltResonant:
        case phaserTiltEq:
            appendSeriesPeaks (b, spec.model, spec, v, gainDb, memory);
            break;
        case phaserClassic:
            appendPhaserClassic (b, v);
            break;
        case phaserExtended:
            appendPhaserExtended (b, spec, v, memory);
            break;
        case tilt:
            // Tilts by gainDb around f0: half the gain below, half above.
            appendFreeSlopeShelf (b, true, v.f0, gainDb, s);
            // The shelf lifts only the highs by gainDb, and this lowers everything by half of it:
            // at 6 dB the factor is about 0.708, leaving the lows at -3 dB and the highs at +3 dB.
            scaleCascadeGain (b, std::pow (10.0, -gainDb / 40.0));
            break;
        case gain:
            // No section has been appended at this point, so scaleCascadeGain has to work on an
            // empty cascade.
            scaleCascadeGain (b, std::pow (10.0, gainDb / 20.0));
            break;
        case custom:
            // gainDb and q go in as the caller gave them, not from v; the limits are applied for
            // each layer and bank entry.
            designCustomFilter (b, spec.customFilter, sampleRate, v.f0, gainDb, q);
            break;
        default:
            // Off, models run only by the runtime (20, 21, 26 to 32) and numbers that
            // name no model: a unity cascade.
            break;
    }

    return stableResult (b);
}

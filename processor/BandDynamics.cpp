#include "processor/BandDynamics.h"

#include "processor/BandStage.h"
#include "processor/BandServices.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterReads.h"
#include "processor/AnalysisData.h"
#include "processor/ModulationSources.h"
#include "dsp/eq/BandTypes.h"

#include <cmath>

// Band control: what the band's parameters ask of its detector, dynamics and spectral
// parts, and the sources and display values that come of them.

namespace
{
    constexpr double sqrtTwo = 1.4142135623730951;

    /** The SIDE CHAIN source of a detected level (dB): -60 dB and below at 0, 0 dB and above at 1. */
    float sideChainSource (double levelDb) noexcept
    {
        constexpr double perDb = 1.0 / 60.0;
        return (float) juce::jlimit (0.0, 1.0, (levelDb + 60.0) * perDb);
    }

    /** What a range's reciprocal stands as for the DYNAMICS source: none for a range too
        small to measure a gain against. */
    double reciprocalRange (double rangeDb) noexcept
    {
        const double magnitude = std::abs (rangeDb);
        return magnitude > 0.01 ? 1.0 / magnitude : 0.0;
    }

    /** The DYNAMICS source of a dynamic gain (dB): its share of the range, at most 1. */
    float dynamicsSource (float gainDb, double perRangeDb) noexcept
    {
        return (float) juce::jmin (1.0, std::abs (gainDb) * perRangeDb);
    }
}

namespace
{
    /** The band's spectral parts for one sub-block, and their source and display values. */
    void spectralPartsStep (const BandStageView& view, int band, BandDynamicsState& state, const BandGlideValues& glide,
                            int shape, bool specOn, const float* a, const float* b, int numChannels, int place,
                            int m) noexcept
    {
        auto& s = state.spectral;
        const auto& bp = view.params.bands[(size_t) band];
        auto& display = view.display[(size_t) band];

        SpectralPartsSettings settings;
        settings.on = specOn;
        settings.shape = shape;
        settings.frequency = glide.frequency;
        settings.q = glide.q;
        settings.bandGainDb = glide.gainDb;
        settings.dynamicGainDb = state.bandDynGain;
        settings.density = view.modulated (band, modtarget::spectralDetail, paramValue (bp.specDen, 50.0f));
        settings.amount = juce::jlimit (0.0f, 24.0f, view.modulated (band, modtarget::spectralAmount, paramValue (bp.specAmt, 6.0f)));
        settings.sensitivity = juce::jlimit (0.0f, 100.0f, view.modulated (band, modtarget::spectralSensitivity, paramValue (bp.specSens, 50.0f)));
        settings.speed = juce::jlimit (0.0, 1.0, view.modulated (band, modtarget::spectralSpeed, paramValue (bp.specSpeed, 50.0f)) / 100.0);
        const auto outcome = runSpectralParts (s, settings, a, b, numChannels, place, m, view.sampleRate);

        // Sources and display values, or none once the parts were dropped.
        auto& source = view.modulation.source (band, modsource::spectral);
        if (specOn || ! outcome.idle)
        {
            const double amount = settings.amount;
            const int parts = s.specParts;
            source = amount > 0.01 ? (float) juce::jmin (1.0, -outcome.deepest / amount) : 0.0f;
            for (int i = 0; i < BandSpectralParts::maxParts; ++i)
            {
                display.specFreq[(size_t) i].store (i < parts ? s.specPartFreq[(size_t) i] : 0.0f, std::memory_order_relaxed);
                display.specReduction[(size_t) i].store (i < parts ? s.specPartReduction[(size_t) i] : 0.0f, std::memory_order_relaxed);
                display.specGain[(size_t) i].store (i < parts ? s.specPartGain[(size_t) i] : 0.0f, std::memory_order_relaxed);
            }
            display.specQ.store ((float) (sqrtTwo * s.specPartQ), std::memory_order_relaxed);
            display.specCount.store (parts, std::memory_order_relaxed);
        }
        else
        {
            display.specCount.store (0, std::memory_order_relaxed);
            source = 0.0f;
        }
    }
}

namespace
{
    /** Whether a link moves one of the dynamics settings a held control repeats with. */
    bool heldSettingsLinked (const BandStageView& view, int band) noexcept
    {
        const auto& sums = view.modulation.linkSums[band];
        return sums[modtarget::dynRange] != 0.0f || sums[modtarget::dynAttack] != 0.0f || sums[modtarget::dynRelease] != 0.0f
               || sums[modtarget::dynThreshold] != 0.0f;
    }
}

bool runBandControl (const BandStageView& view, int band, const SubBlockContext& context, BandDynamicsState& state,
                     const BandGlideValues& glide) noexcept
{
    const auto& bp = view.params.bands[(size_t) band];
    auto& display = view.display[(size_t) band];
    auto& sources = view.modulation.modSources[band];
    const int place = bandPlacement (bp);

    // 1.-2. What runs for this band.
    const bool ok = paramOn (bp.used) && paramOn (bp.on, true) && ! isPlacementMuted (view.params, place);
    const int shape = bandFilterCode (bp);
    const bool gainOk = ! bandTypeIgnoresGain (shape);
    const bool dynSwitchedOn = ok && gainOk && paramOn (bp.dyn) && isModuleActive (view.modules, ModuleId::dynamics);
    // A band whose range is 0 cannot move once its gain has come back to 0: its
    // detector rests as if the dynamics were off (unless a link reads its side chain).
    const double rangeDb
        = dynSwitchedOn ? (double) view.modulated (band, modtarget::dynRange, paramValue (bp.dynRange, -6.0f)) : 0.0;
    const bool dynOn = dynSwitchedOn && (rangeDb != 0.0 || state.bandDynGain != 0.0f);
    const bool specOn = ok && gainOk && paramOn (bp.spec) && isModuleActive (view.modules, ModuleId::spectral);
    const bool specRun = specOn || (ok && gainOk && state.spectral.specParts > 0);
    const bool scOnly = ok && ! dynOn && view.links.sideChainLinkSource[(size_t) band].load (std::memory_order_relaxed);
    const bool detecting = dynOn || scOnly;

    state.hold.held = false;
    state.hold.onlyGainMoves = false;
    state.ahead.forget();

    // A band switched off (itself, or its placement's channel) fades out as it played: its
    // dynamic gain and spectral parts stay where they stood until the fade is over (the
    // band then stops, and starts again from rest). Dropped at once, a gain its dynamics
    // held far from the set one, or the spectral bells, stepped under the fade, and the
    // filter rang the step out far above the level on either side of the switch.
    const auto& onFade = view.stage.bandOnRamps[(size_t) band];
    if (! ok && (onFade.isSmoothing() || onFade.getCurrentValue() != 0.0f))
        return true;

    // A new shape that takes no gain has neither dynamics nor spectral parts, but until the
    // band's update hands over to it (at once, or once a running crossfade is over) the
    // band plays the filter it had: its dynamic gain and parts stay as they stood for it.
    // Dropped here, the old filter lost its bells' cuts before it was handed over.
    const int heardShape = view.stage.records[(size_t) band].designedShape;
    if (ok && ! gainOk && heardShape >= 0 && ! bandTypeIgnoresGain (heardShape)
        && (state.bandDynGain != 0.0f || state.spectral.specParts > 0))
        return true;

    // 3.-5. What stops.
    if (! dynOn)
    {
        if (state.bandDynGain != 0.0f || (! detecting && state.follower.meanSquare != 0.0))
        {
            state.bandDynGain = 0.0f;
            if (! detecting)
                resetLevelFollower (state.follower);
            display.dynGainDb.store (0.0f, std::memory_order_relaxed);
        }
        sources[modsource::dynamics] = 0.0f;
    }
    if (! detecting)
        sources[modsource::sideChain] = 0.0f;
    if (! specRun)
    {
        if (state.spectral.specParts != 0 || display.specCount.load (std::memory_order_relaxed) != 0)
        {
            // The old filter of a crossfade under way plays its bells out.
            state.spectral.holdOldBells();
            state.spectral.specParts = 0;
            display.specCount.store (0, std::memory_order_relaxed);
        }
        state.spectral.specMeanValid = false;
        sources[modsource::spectral] = 0.0f;
    }
    if (! detecting && ! specRun)
        return true;

    const double rate = view.sampleRate;
    const int m = context.length;
    const double f = glide.frequency;
    const double q = glide.q;

    // The detector listens to the external side chain or to the band's own input.
    const bool external = isModuleActive (view.modules, ModuleId::sideChain) && paramOn (bp.scExt) && context.sideChain[0] != nullptr;
    const float* a = external ? context.sideChain[0] : context.dry[0];
    const float* b = external ? context.sideChain[1] : context.dry[1];
    const int numChannels = context.numChannels;

    if (detecting)
    {
        auto& follower = state.follower;
        if (paramOn (bp.scFree))
            followFreeRange (follower, rate,
                             view.modulated (band, modtarget::sideChainLow, paramValue (bp.scLo, 10.0f)),
                             view.modulated (band, modtarget::sideChainHigh, paramValue (bp.scHi, 20000.0f)));
        else
            followBandShape (follower, shape, rate, f, q);

        const double level = detectLevel (follower, a, b, numChannels, place, m, f, rate);
        sources[modsource::sideChain] = sideChainSource (level);

        if (dynOn)
        {
            BandDynamicsSettings settings;
            settings.rangeDb = rangeDb;
            settings.attackMs = view.modulated (band, modtarget::dynAttack, paramValue (bp.dynAtt, 10.0f));
            settings.releaseMs = view.modulated (band, modtarget::dynRelease, paramValue (bp.dynRel, 120.0f));
            settings.autoThreshold = paramOn (bp.dynAuto);
            if (! settings.autoThreshold)
                settings.thresholdDb = view.modulated (band, modtarget::dynThreshold, paramValue (bp.dynThr, -24.0f));

            const double perRangeDb = reciprocalRange (settings.rangeDb);
            state.bandDynGain = (float) bandDynamicsStep (follower, level, settings, m / rate);
            display.dynGainDb.store (state.bandDynGain, std::memory_order_relaxed);
            sources[modsource::dynamics] = dynamicsSource (state.bandDynGain, perRangeDb);

            if (! specRun && shape == BandShape::bell && ! paramOn (bp.scFree) && rangeDb != 0.0
                && ! heldSettingsLinked (view, band))
            {
                auto& hold = state.hold;
                hold.held = true;
                hold.settings = settings;
                hold.external = external;
                hold.place = place;
                hold.frequency = f;
                hold.perRangeDb = perRangeDb;
            }
        }
    }

    if (specRun)
        spectralPartsStep (view, band, state, glide, shape, specOn, a, b, numChannels, place, m);
    return false;
}

bool repeatBandControl (const BandStageView& view, int band, const SubBlockContext& context, BandDynamicsState& state) noexcept
{
    const auto& hold = state.hold;
    if (! hold.held || heldSettingsLinked (view, band) || (hold.external && context.sideChain[0] == nullptr))
        return false;

    auto& display = view.display[(size_t) band];
    auto& sources = view.modulation.modSources[band];
    const double rate = view.sampleRate;
    const int m = context.length;
    state.spectral.specMeanValid = false;
    sources[modsource::spectral] = 0.0f;

    // The detection and gain steps of the chunk's later sub-blocks are worked out at the
    // first that repeats (its settings held for them all), and taken up one by one.
    double level = -120.0, gain = 0.0;
    if (! takeDetectionStep (state.follower, state.ahead, context.start, m, level, &gain))
    {
        const float* restA = hold.external ? context.sideChain[0] : context.dryRest[0];
        const float* restB = hold.external ? context.sideChain[1] : context.dryRest[1];
        const int rest = context.restLength;
        if (restA != nullptr && restB != nullptr && rest >= m)
        {
            detectLevelsAhead (state.follower, state.ahead, restA, restB, context.numChannels, hold.place, context.start, rest,
                               BandRecord::subBlock, hold.frequency, rate);
            stepDynamicsAhead (state.follower, state.ahead, hold.settings, rate);
        }
        if (! takeDetectionStep (state.follower, state.ahead, context.start, m, level, &gain))
        {
            const float* a = hold.external ? context.sideChain[0] : context.dry[0];
            const float* b = hold.external ? context.sideChain[1] : context.dry[1];
            level = detectLevel (state.follower, a, b, context.numChannels, hold.place, m, hold.frequency, rate);
            gain = bandDynamicsStep (state.follower, level, hold.settings, m / rate);
        }
    }
    sources[modsource::sideChain] = sideChainSource (level);

    state.bandDynGain = (float) gain;
    display.dynGainDb.store (state.bandDynGain, std::memory_order_relaxed);
    sources[modsource::dynamics] = dynamicsSource (state.bandDynGain, hold.perRangeDb);
    return true;
}

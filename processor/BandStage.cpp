#include "processor/BandStage.h"
#include "processor/InputBound.h"
#include "dsp/eq/CookbookPass.h"

#include "processor/BandServices.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterReads.h"
#include "processor/PhaseModeServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/PhaseRotator.h"

#include <cmath>
#include <cstring>

// The band stage's bookkeeping: which bands take part in a block, their preparation at
// a new rate, their resets, the hand-over at a phase-mode switch, and what the displays
// read of them. The update, the filtering and the stages around the filters have files
// of their own (BandUpdate, BandFiltering, BandSoloAndSaturation).

#include "processor/BandStageShared.h"

using namespace bandstage;

BandStageView bandStageView (TAVIAudioProcessor& p) noexcept
{
    return { p.bandStage, p.params,         p.moduleActive,  p.bandModActive, p.linkSet,   p.modulation.matrix, p.analysis.bands,
             p.road,      p.creativeDelays, p.phaseRotators, p.depthBank,     p.lfoRandom, p.customFilters,     p.sampleRate };
}

void resetBandCreativeStates (const BandStageView& view) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = view.stage.records[(size_t) b];
        if (r.creative == nullptr)
            continue;
        r.creative->current.resetPending = true;
        r.creative->old.resetPending = true;
        resetCreativeStates (view, r, b);
    }
}

void prepareBandStage (const BandStageView& view)
{
    auto& stage = view.stage;
    const double fs = view.sampleRate;

    for (int b = 0; b < numBands; ++b)
    {
        auto& r = stage.records[(size_t) b];
        const auto& params = view.params.bands[(size_t) b];

        // Every state restarts, and every design is made anew at the new rate: a filter,
        // detector or spectral bell designed for the old rate would sound at the wrong
        // frequency.
        clearStates (r.cascadeStates);
        clearStates (r.oldCascadeStates);
        if (r.creative != nullptr)
            r.creative->clear();
        r.bandXfadePos = 1.0f;
        r.bandInterpolate = false;
        r.designedShape = -1;
        r.staticFreq = r.staticGain = r.staticQ = -1.0f;
        resetLevelFollower (r.dynamics.follower);
        r.dynamics.bandDynGain = 0.0f;
        auto& spectral = r.dynamics.spectral;
        spectral.specParts = 0;
        spectral.specMeanValid = false;
        spectral.specPartFreq.fill (0.0f);
        for (auto& follower : spectral.specPartFollowers)
            resetLevelFollower (follower);
        spectral.clearBellStates();
        stage.satActive[(size_t) b] = false;
        stage.satFadeMoved[(size_t) b] = false;
        r.bandLinearPending = false;
        r.bandLinearHoldoff = 0;
        stage.bandInLinearPath[(size_t) b].store (false);
        stage.bandInLinearKernel[(size_t) b].store (false);

        stage.freqGlides[(size_t) b].jumpTo (logFrequencyOf (paramValue (params.freq, 1000.0f)));
        stage.gainGlides[(size_t) b].jumpTo (paramValue (params.gain));
        stage.qGlides[(size_t) b].jumpTo (juce::jmax (0.025f, paramValue (params.q, 1.0f)));

        auto& ramp = stage.bandOnRamps[(size_t) b];
        ramp.reset ((int) std::lround (bandFadeSeconds * fs));
        ramp.setCurrentAndTargetValue (bandIsOn (params) ? 1.0f : 0.0f);
    }

    stage.activeBandCount = 0;
    stage.notAheadCount = -1;
    stage.inputsHeld.fill (false);
    stage.scanHeld.fill (false);
    stage.scanStopped.fill (false);
    stage.targetBand = -1;
    for (auto& o : stage.targetOffsets)
        o = 0.0f;
    stage.soloBand = stage.soloType = stage.soloSlope = -1;
    stage.soloFreq = stage.soloQ = -1.0f;
    stage.soloNarrowBand = stage.soloNarrowType = stage.soloNarrowSlope = -1;
    stage.solo.prepare (fs);
    stage.depthItems.fill ({});
    stage.satMeters.fill (0.0f);
    stage.satTailFadeLeft = 0;
}

void bandScan (const BandStageView& view) noexcept
{
    auto& stage = view.stage;
    const bool bandModule = isModuleActive (view.modules, ModuleId::band);
    stage.activeBandCount = 0;
    stage.notAheadCount = -1;
    const bool switchFadingOut = view.road.reconfigState == ReconfigState::fadingOut;

    // Every band's switches read in one tight pass first: each is a parameter of its own
    // somewhere in memory, and read one band at a time amid the band's other work the
    // waits for them added up to most of the scan.
    // A band whose values did not change since the last scan read them keeps what it read.
    bool bandOn[numBands];
    for (int b = 0; b < numBands; ++b)
    {
        const std::uint32_t changes = view.params.bandChanges[(size_t) b].load (std::memory_order_acquire);
        if (! stage.scanHeld[(size_t) b] || changes != stage.scanChanges[(size_t) b])
        {
            stage.scanOn[(size_t) b] = bandIsOn (view.params.bands[(size_t) b]);
            stage.scanChanges[(size_t) b] = changes;
            stage.scanHeld[(size_t) b] = true;
        }
        bandOn[b] = stage.scanOn[(size_t) b];
    }

    // Phase rotation needs a look at every band only while one turns or fades.
    stage.rotationRuns = false;
    // With the phase module off every angle is 0 (phaseRotationOf checks this first).
    const bool phaseModule = paramOn (view.params.phaseModuleMode) && isModuleActive (view.modules, ModuleId::phase);
    for (int b = 0; b < numBands; ++b)
    {
        const double angle = phaseModule ? phaseRotationOf (view.params, view.modules, b) : 0.0;
        stage.rotationAngles[(size_t) b] = angle;
        stage.rotationRuns = stage.rotationRuns || angle != 0.0 || ! view.phaseRotators[(size_t) b].atRest();
    }

    for (int b = 0; b < numBands; ++b)
    {
        const bool on = bandOn[b];
        if (! on && stage.scanStopped[(size_t) b])
            continue;

        auto& r = stage.records[(size_t) b];
        const auto& params = view.params.bands[(size_t) b];
        auto& ramp = stage.bandOnRamps[(size_t) b];

        if (on || ramp.isSmoothing() || ramp.getCurrentValue() != 0.0f)
        {
            stage.scanStopped[(size_t) b] = false;
            stage.activeBands[(size_t) stage.activeBandCount++] = b;

            if (! r.bandStarted)
            {
                r.bandStarted = true;
                stage.inputsHeld[(size_t) b] = false;
                stage.freqGlides[(size_t) b].jumpTo (logFrequencyOf (paramValue (params.freq, 1000.0f)));
                stage.gainGlides[(size_t) b].jumpTo (paramValue (params.gain));
                stage.qGlides[(size_t) b].jumpTo (juce::jmax (0.025f, paramValue (params.q, 1.0f)));
                clearStates (r.cascadeStates);
                clearStates (r.oldCascadeStates);
                resetCreativeStates (view, r, b);
                r.bandLinearPending = false;
                r.bandLinearHoldoff = 0;
                stage.bandInLinearPath[(size_t) b].store (view.road.linearActive && isBandLinearPhaseEligible (view.params, view.links, b),
                                                          std::memory_order_release);
                r.designedShape = -1;
                r.bandXfadePos = 1.0f;
                r.dynamics.bandDynGain = 0.0f;
                resetLevelFollower (r.dynamics.follower);
                r.dynamics.spectral.specParts = 0;
                r.dynamics.spectral.specMeanValid = false;
                view.display[(size_t) b].dynGainDb.store (0.0f, std::memory_order_relaxed);
                r.lfoSmoothed = 0.0f;
                r.lfoPhase = 0.0;
                r.lfoCycles = 0.0;
                r.lfoLastCycle = -1.0e18;
            }

            // While a phase-mode switch fades out the equaliser plays its old settings
            // out: a band's glides and its on/off fade take the new ones in the switch's
            // silence, with the saturations after them, or the sound of the bands' new
            // settings meets the saturations' old ones (a muted placement lifting a deep
            // cut under a hot saturation).
            if (switchFadingOut)
                continue;

            auto& frequency = stage.freqGlides[(size_t) b];
            auto& gain = stage.gainGlides[(size_t) b];
            auto& q = stage.qGlides[(size_t) b];
            frequency.setFrequencyTarget (frequency.logarithmOf (clampedFrequencyOf (paramValue (params.freq, 1000.0f))),
                                          view.sampleRate);
            gain.setGainTarget (paramValue (params.gain), view.sampleRate);
            q.setQTarget (juce::jmax (0.025f, paramValue (params.q, 1.0f)), view.sampleRate);
            // With every state at rest (a switch's silence) there is nothing to glide from.
            if (stage.statesAtRest)
            {
                frequency.jumpTo (frequency.target);
                gain.jumpTo (gain.target);
                q.jumpTo (q.target);
            }

            // States that no longer run go back to the pool: a band that starts a
            // stateful model again takes a pair anew.
            if (r.creative != nullptr && ! creativeStatesInUse (r))
                giveBackCreativeStates (view, r, b);

            const bool fadeIn = bandModule && on && ! isPlacementMuted (view.params, bandPlacement (params))
                                && ! r.bandLinearPending && r.bandLinearHoldoff < 1;
            if (stage.statesAtRest)
                ramp.setCurrentAndTargetValue (fadeIn ? 1.0f : 0.0f);
            else
                ramp.setTargetValue (fadeIn ? 1.0f : 0.0f);
        }
        else
        {
            // A stopped band designs afresh when it starts again: its creative states
            // go back to the pool until then.
            giveBackCreativeStates (view, r, b);
            stage.scanStopped[(size_t) b] = true;
            if (! r.bandStarted)
                continue;

            auto& display = view.display[(size_t) b];
            display.modFreqOct.store (0.0f, std::memory_order_relaxed);
            display.modGainDb.store (0.0f, std::memory_order_relaxed);
            display.modQOct.store (0.0f, std::memory_order_relaxed);
            display.lfoValue.store (0.0f, std::memory_order_relaxed);
            display.dynGainDb.store (0.0f, std::memory_order_relaxed);
            display.specCount.store (0, std::memory_order_relaxed);
            r.lfoSmoothed = 0.0f;
            auto& sources = view.modulation.modSources[b];
            sources[modsource::dynamics] = sources[modsource::automation] = 0.0f;
            sources[modsource::sideChain] = sources[modsource::spectral] = 0.0f;
            r.bandStarted = false;
        }
    }
}

void designResetAllBands (const BandStageView& view, bool fadeSaturationTails) noexcept
{
    view.stage.inputsHeld.fill (false);   // every band designs afresh at its next control
    view.stage.statesAtRest = true;
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = view.stage.records[(size_t) b];
        clearStates (r.cascadeStates);
        clearStates (r.oldCascadeStates);
        resetCreativeStates (view, r, b);
        designReset (r, view.road, b);
        // The stages after the filters hold the same past: left with it, the solo filter,
        // the rotators, the depth's reflections and the band saturations (whose DC blocks
        // hold the offset a hard-driven asymmetric model puts into its distortion) would
        // play what came before into the silence and out of it.
        view.phaseRotators[(size_t) b].clearStates();
        if (! fadeSaturationTails)
            r.saturation.reset();
    }
    // The saturations run after the switch's fade, so their tails are not silent yet.
    auto& stage = view.stage;
    stage.satTailFadeLength = juce::jmax (1, juce::roundToInt (switchSilenceSeconds * view.sampleRate));
    stage.satTailFadeLeft = fadeSaturationTails ? stage.satTailFadeLength : 0;
    view.stage.solo.clearMemories();
    view.depthBank.clearMemories();
}

void bandsFollowPhaseSwitch (const BandStageView& view) noexcept
{
    auto& stage = view.stage;
    if (! view.road.linearActive)
        for (auto& flag : stage.bandInLinearKernel)
            flag.store (false, std::memory_order_relaxed);
    for (int b = 0; b < numBands; ++b)
    {
        stage.bandInLinearPath[(size_t) b].store (view.road.linearActive && isBandLinearPhaseEligible (view.params, view.links, b),
                                                  std::memory_order_release);
        stage.records[(size_t) b].bandLinearPending = false;
        stage.records[(size_t) b].bandLinearHoldoff = 0;
    }
}


double bandCurrentFrequency (const BandStageState& stage, int band) noexcept
{
    return std::exp (stage.freqGlides[(size_t) band].current);
}

double bandCurrentQ (const BandStageState& stage, int band) noexcept
{
    return stage.qGlides[(size_t) band].current;
}

const DepthItem* bandDepthItems (const BandStageState& stage) noexcept
{
    return stage.depthItems.data();
}

bool bandFadeTargetOn (const BandStageState& stage, int band) noexcept
{
    return stage.bandOnRamps[(size_t) band].getTargetValue() > 0.5f;
}

void sampleStaticResponseDb (const BandStageState& stage, const AudioBlockState& road, int band, float* out256) noexcept
{
    const auto& cascade = stage.records[(size_t) band].bandStaticCascade;
    for (int k = 0; k < AudioBlockState::numLoudnessPoints; ++k)
        out256[k] = (float) cascadeMagnitudeDb (cascade, road.loudnessZ[(size_t) k], road.loudnessZ2[(size_t) k]);
}

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/Biquad.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/CreativeRuntime.h"
#include "processor/BandServices.h"
#include "processor/BandStageShared.h"
#include "processor/InputBound.h"
#include "processor/ModulationServices.h"
#include "processor/PhaseModeServices.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

// The band update of the audio road: how a band's frequency, gain and Q glide, its LFO
// and the target module move them, and when and how its filter is redesigned.

using namespace bandstage;

namespace
{
    /** Whether every section of the cascade passes its input as it is. */
    bool cascadeIsIdentity (const BiquadCascade& cascade) noexcept
    {
        const int count = juce::jlimit (0, (int) BiquadCascade::maxSections, (int) cascade.count);
        for (int i = 0; i < count; ++i)
            if (! (cascade.sections[(size_t) i] == BiquadCoeffs {}))
                return false;
        return true;
    }

    /** The level a designed cascade passes of its input within an octave either side of
        a frequency, in dB over it: its power gain's mean over sixth-octave steps. */
    double cascadeLevelDbAround (const BiquadCascade& cascade, double centre, double sampleRate) noexcept
    {
        constexpr int stepsEachSide = 6;
        const double top = std::min (20000.0, 0.49 * sampleRate);
        double power = 0.0;
        for (int step = -stepsEachSide; step <= stepsEachSide; ++step)
        {
            const double f = juce::jlimit (20.0, top, centre * std::exp2 (step / (double) stepsEachSide));
            power += std::pow (10.0, cascadeMagnitudeDbAt (cascade, f, sampleRate) / 10.0);
        }
        return 10.0 * std::log10 (power / (2 * stepsEachSide + 1));
    }

    /** The order of a move's two fades between the passes that lifts the signal least
        above the louder of its two ends (BandMoveOrder). Per frequency, on a grid of
        sixth octaves from 20 Hz and at the frequencies given (a peak of either design
        may sit between the grid's points), the designs' gains g1 and g2 give: together,
        ((1 - s) g1 + s) (s g2 + 1 - s) along the fade; old out first, 1 between them; new
        in first, g1 g2. Magnitudes bound what the fades' sums can reach whatever the
        phases. Together (as before) unless an order one after the other is clearly
        quieter. */
    BandMoveOrder quietestMoveOrder (const BiquadCascade& from, const BiquadCascade& to, double sampleRate, double f1,
                                     double f2) noexcept
    {
        constexpr int together = (int) BandMoveOrder::together, oldOutFirst = (int) BandMoveOrder::oldOutFirst,
                      newInFirst = (int) BandMoveOrder::newInFirst;
        double worst[3] { 1.0, 1.0, 1.0 };   // by order
        const double top = 0.49 * sampleRate;
        auto look = [&] (double f)
        {
            const double g1 = std::abs (cascadeResponseAt (from, f, sampleRate));
            const double g2 = std::abs (cascadeResponseAt (to, f, sampleRate));
            const double ends = std::max ({ g1, g2, 1.0e-9 });
            constexpr int steps = 8;
            for (int k = 1; k < steps; ++k)
            {
                const double s = k / (double) steps;
                worst[together] = std::max (worst[together], ((1.0 - s) * g1 + s) * (s * g2 + 1.0 - s) / ends);
            }
            worst[oldOutFirst] = std::max (worst[oldOutFirst], 1.0 / ends);
            worst[newInFirst] = std::max (worst[newInFirst], g1 * g2 / ends);
        };
        // Sixth octaves: the designs' own peaks sit at the band frequencies, looked at too.
        for (double f = 20.0; f < top; f *= std::exp2 (1.0 / 6.0))
            look (f);
        for (double f : { f1, f2 })
            if (f > 0.0 && f < top)
                look (f);
        constexpr double clearlyQuieter = 1.0 / 1.12;   // 1 dB
        const int best = worst[oldOutFirst] <= worst[newInFirst] ? oldOutFirst : newInFirst;
        return worst[best] < worst[together] * clearlyQuieter ? (BandMoveOrder) best : BandMoveOrder::together;
    }

    /** Every state finite and within what an accepted input can build. */
    //==============================================================================
    struct BandUpdate
    {
        const BandStageView& view;
        BandStageState& stage;
        const SubBlockContext& context;
        const int band;
        BandRecord& r;
        const ParameterCache::Band& params;

        BandUpdate (const BandStageView& bandView, const SubBlockContext& c, int b) noexcept
            : view (bandView), stage (bandView.stage), context (c), band (b),
              r (bandView.stage.records[(size_t) b]), params (bandView.params.bands[(size_t) b]) {}

        /** Returns true when the band is idle: nothing moved or changed in this call and
            the next call with the same settings would change nothing either. */
        bool run() noexcept
        {
            const int m = context.length;
            linearHandOver (m);

            auto& fg = stage.freqGlides[(size_t) band];
            auto& gg = stage.gainGlides[(size_t) band];
            auto& qg = stage.qGlides[(size_t) band];
            const int shape = bandFilterCode (params);
            // A new shape crossfades from the old filter, which keeps the old values: it
            // starts at its own frequency, gain and Q, not on the way from the old ones,
            // or the crossfade plays designs between the two that neither setting holds.
            if (r.designedShape >= 0 && shape != r.designedShape && r.bandXfadePos >= 1.0f && ! r.silent)
            {
                fg.jumpTo (fg.target);
                gg.jumpTo (gg.target);
                qg.jumpTo (qg.target);
            }
            fg.advance (m);
            gg.advance (m);
            qg.advance (m);
            const double f = fg.exponentOfCurrent(), g = gg.current, q = qg.current;

            const bool takesGain = ! bandTypeIgnoresGain (shape);

            double fOct = 0.0, gDb = 0.0, qOct = 0.0;
            const bool lfoIdle = lfo (shape, takesGain, m, fOct, gDb, qOct);
            const bool targetIdle = targetModule (f, g, q, m, fOct, gDb, qOct);

            auto& display = view.display[(size_t) band];
            display.modFreqOct.store ((float) fOct, std::memory_order_relaxed);
            display.modGainDb.store ((float) gDb, std::memory_order_relaxed);
            display.modQOct.store ((float) qOct, std::memory_order_relaxed);
            display.lfoValue.store (r.lfoSmoothed, std::memory_order_relaxed);

            const double fEff = fOct != 0.0 ? juce::jlimit (10.0, 30000.0, std::exp2 (fOct) * f) : f;
            const double qEff = qOct != 0.0 ? juce::jlimit (0.025, 40.0, std::exp2 (qOct) * q) : q;
            const double gBase = takesGain ? g : 0.0;
            const double gEff = takesGain ? juce::jlimit (-25.0, 25.0, g + r.dynamics.bandDynGain + gDb) : 0.0;

            const bool filterIdle = filterUpdate (shape, f, gBase, q, fEff, gEff, qEff, m);
            return filterIdle && lfoIdle && targetIdle && shape < BandShape::creativeBase && fg.samplesLeft <= 0
                   && gg.samplesLeft <= 0 && qg.samplesLeft <= 0 && linearSettled() && r.bandLinearHoldoff == 0
                   && ! r.bandLinearPending;
        }

        /** In Linear mode a band the kernel's path carries, or one that the kernel neither
            carries nor waits for, stays as it is until its inputs change. */
        bool linearSettled() const noexcept
        {
            return ! view.road.linearActive || stage.bandInLinearPath[(size_t) band].load (std::memory_order_relaxed)
                   || ! stage.bandInLinearKernel[(size_t) band].load (std::memory_order_acquire);
        }

        void linearHandOver (int m) noexcept
        {
            auto& inPath = stage.bandInLinearPath[(size_t) band];
            if (view.road.linearActive)
            {
                auto& ramp = stage.bandOnRamps[(size_t) band];
                if (isBandLinearPhaseEligible (view.params, view.links, band))
                {
                    if (inPath.load (std::memory_order_relaxed))
                        r.bandLinearPending = false;
                    else if (ramp.isSmoothing() || ramp.getCurrentValue() > 0.0f)
                        r.bandLinearPending = true;
                    else
                    {
                        inPath.store (true, std::memory_order_release);
                        r.bandLinearPending = false;
                    }
                }
                else if (inPath.load (std::memory_order_relaxed))
                {
                    // The band leaves the kernel: silent here until the kernel lets it go.
                    inPath.store (false, std::memory_order_release);
                    r.bandLinearPending = false;
                    ramp.setCurrentAndTargetValue (0.0f);
                    clearStates (r.cascadeStates);
                    clearStates (r.oldCascadeStates);
                    resetCreativeStates (view, r, band);
                    designReset (r, view.road, band);
                }

                if (! inPath.load (std::memory_order_relaxed) && stage.bandInLinearKernel[(size_t) band].load (std::memory_order_acquire))
                {
                    r.bandLinearHoldoff = juce::jmax (r.bandLinearHoldoff, (int) (0.025 * view.sampleRate));
                    return;
                }
            }
            if (r.bandLinearHoldoff > 0)
                r.bandLinearHoldoff = juce::jmax (0, r.bandLinearHoldoff - m);
        }

        bool lfo (int shape, bool takesGain, int m, double& fOct, double& gDb, double& qOct) noexcept
        {
            const auto& presence = view.links;
            const bool lfoOn = paramOn (params.lfo);
            const int targetChoice = paramChoice (params.lfoTarget, 0, 2, 0);
            const bool depthLinked = presence.lfoDepthLinkTarget[(size_t) band].load (std::memory_order_relaxed);
            const bool moves = lfoOn && (paramValue (params.lfoDepth, 50.0f) > 0.0f || depthLinked)
                               && (targetChoice != 1 || takesGain);
            juce::ignoreUnused (shape);
            const bool running = moves || (lfoOn && presence.lfoLinkSource[(size_t) band].load (std::memory_order_relaxed));
            const bool applied = moves && view.bandModulation[(size_t) band] != 0;

            // An idle LFO that has fully decayed costs nothing.
            if (! running && r.lfoSmoothed == 0.0f)
            {
                view.modulation.source (band, modsource::automation) = 0.0f;
                return true;
            }

            const double rate = view.sampleRate;
            const double d = m / rate;
            float raw = 0.0f;
            if (running)
            {
                const int lfoShape = paramChoice (params.lfoShape, LfoShape::sine, LfoShape::random, LfoShape::sine);
                const float knobRate = paramValue (params.lfoRate, 1.0f);
                const double hz = juce::jlimit (0.02, 20.0, (double) view.modulated (band, modtarget::lfoRate, knobRate));
                const bool rateLinked = view.modulation.linkSums[band][modtarget::lfoRate] != 0.0f;
                const double mult = rateLinked ? hz / juce::jmax ((double) knobRate, 0.02) : 1.0;
                const auto& t = *context.transport;

                double cycleIndex;
                if (paramOn (params.lfoSync, true))
                {
                    static constexpr double beatCycles[] { 0.125, 0.25, 0.5, 1.0, 2.0 };
                    const int div = paramChoice (params.lfoDiv, 0, 7, 5);
                    const double cycle = div < 5 ? beatCycles[div] : (double) (1 << (div - 5)) * t.beatsPerBar;
                    if (t.hostPlaying && mult == 1.0)
                    {
                        // Locked to the song: the same phase at the same song position.
                        const double x = ((context.start + m * 0.5) / rate * t.tempo / 60.0 + t.hostPosition) / cycle;
                        r.lfoPhase = x - std::floor (x);
                        cycleIndex = std::floor (x);
                    }
                    else
                    {
                        r.lfoPhase += d * t.tempo / 60.0 / cycle * mult;
                        cycleIndex = advanceCycles();
                    }
                }
                else
                {
                    r.lfoPhase += hz * d;
                    cycleIndex = advanceCycles();
                }

                if (lfoShape == LfoShape::random)
                {
                    if (cycleIndex != r.lfoLastCycle)
                    {
                        r.lfoLastCycle = cycleIndex;
                        r.lfoRandomValue = 2.0f * view.lfoRandom.nextFloat() - 1.0f;
                    }
                    raw = r.lfoRandomValue;
                }
                else
                {
                    raw = lfoShapeValue (lfoShape, (float) r.lfoPhase);
                }
                view.display[(size_t) band].lfoPhase.store ((float) r.lfoPhase, std::memory_order_relaxed);
            }

            const double tau = running ? 0.004 : 0.02;
            r.lfoSmoothed += (float) ((1.0 - std::exp (-d / tau)) * (raw - r.lfoSmoothed));
            if (! running && std::abs (r.lfoSmoothed) < 1.0e-5f)
                r.lfoSmoothed = 0.0f;
            view.modulation.source (band, modsource::automation) = r.lfoSmoothed;

            if (running)
            {
                r.lfoDepthHeld = applied ? juce::jlimit (0.0f, 100.0f, view.modulated (band, modtarget::lfoDepth,
                                                                                             paramValue (params.lfoDepth, 50.0f))) / 100.0f
                                         : 0.0f;
                r.lfoTargetHeld = targetChoice;
            }

            const double v = r.lfoDepthHeld * r.lfoSmoothed;
            switch (r.lfoTargetHeld)
            {
                case 0: fOct = 2.0 * v; break;
                case 1: gDb = 12.0 * v; break;
                default: qOct = 2.0 * v; break;
            }
            return false;
        }

        double advanceCycles() noexcept
        {
            if (r.lfoPhase >= 1.0)
            {
                const double whole = std::floor (r.lfoPhase);
                r.lfoCycles += whole;
                r.lfoPhase -= whole;
            }
            return r.lfoCycles;
        }

        bool targetModule (double f, double g, double q, int m, double& fOct, double& gDb, double& qOct) noexcept
        {
            const bool isTarget = isLinkTargetBand (view.params, view.links, band);
            if (stage.targetBand != band)
            {
                if (! isTarget)
                    return true;
                stage.targetBand = band;
                for (auto& o : stage.targetOffsets)
                    o = 0.0f;
            }

            const bool on = isTarget && isModuleActive (view.modules, ModuleId::target);
            const auto& sums = view.modulation.linkSums[ModulationMatrix::globalRow];
            const float goals[3] { sums[modtarget::targetFreq], sums[modtarget::targetGain], sums[modtarget::targetQ] };
            const float c = (float) (1.0 - std::exp (-(m / view.sampleRate) / 0.004));
            for (int k = 0; k < 3; ++k)
            {
                auto& offset = stage.targetOffsets[k];
                offset += c * ((on ? goals[k] : 0.0f) - offset);
                if (! on && std::abs (offset) < 1.0e-6f)
                    offset = 0.0f;
            }

            auto moved = [] (juce::RangedAudioParameter* param, double value, float offset)
            {
                const auto& range = param->getNormalisableRange();
                const float x = juce::jlimit (range.start, range.end, (float) value);
                return (double) range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (x) + offset));
            };
            if (stage.targetOffsets[0] != 0.0f && params.freqParam != nullptr)
                fOct += std::log2 (juce::jmax (1.0, moved (params.freqParam, f, stage.targetOffsets[0])) / juce::jmax (1.0, f));
            if (stage.targetOffsets[1] != 0.0f && params.gainParam != nullptr)
                gDb += moved (params.gainParam, g, stage.targetOffsets[1]) - g;
            if (stage.targetOffsets[2] != 0.0f && params.qParam != nullptr)
                qOct += std::log2 (juce::jmax (0.01, moved (params.qParam, q, stage.targetOffsets[2])) / juce::jmax (0.01, q));

            if (! on && stage.targetOffsets[0] == 0.0f && stage.targetOffsets[1] == 0.0f && stage.targetOffsets[2] == 0.0f)
                stage.targetBand = -1;
            return false;
        }

        /** The stages the band's cascade runs as, just assigned from a design of this
            model: a series of notches', or none. A cascade that goes on from the last
            (no crossfade) but whose stages could not be made, or could be again, meets
            states of the other form: they start from rest. */
        void takeNotchStages (int model) noexcept
        {
            const bool wasActive = r.notchStages.active;
            if (creativeModelRunsNotchStages (model))
                makeNotchStages (r.bandCascade, r.notchStages);
            else
                r.notchStages.active = false;
            if (r.notchStages.active != wasActive)
                clearStates (r.cascadeStates);
        }

        void computeOnValues (int m) noexcept
        {
            auto& ramp = stage.bandOnRamps[(size_t) band];
            if (ramp.isSmoothing())
                for (int j = 0; j < m; ++j)
                    r.onValues[j] = ramp.getNextValue();
            else
                std::fill (r.onValues, r.onValues + m, ramp.getCurrentValue());
            const float first = r.onValues[0], last = r.onValues[m - 1];
            r.silent = first == 0.0f && last == 0.0f && ramp.getTargetValue() == 0.0f;
            r.fullyOn = first == 1.0f && last == 1.0f;
        }

        /** While a change of shape or placement waits for a running crossfade, the
            crossfade's new filter still follows the band's frequency, gain and Q glides in
            its own shape and placement. Held where it stood, a gain lowered meanwhile kept
            its old boost for the rest of the crossfade and then, as the old filter of the
            change that waited, through that one's warm-up and crossfade too. It follows
            only while every other setting it was designed from is still the band's own: a
            filter whose model settings or slope changed meanwhile (a change that waits as
            well) stays as it is, since at the new gain it would play a design no setting
            asks for (a resonant series at its old repeats and Q-Up, taken from +24 dB to
            -4 dB, boosts +58 dB below its lowest peak, where its new settings cut 7 dB).
            Only a move whose sections follow on is taken. */
        void followGlidesWhileWaiting (int shape, const CreativeFilterSpec& spec, std::uint64_t specHash, bool creativeRestarts,
                                       double fEff, double gEff, double qEff) noexcept
        {
            const int runningShape = r.designedShape;
            const bool creative = runningShape >= BandShape::creativeBase;
            if (creativeRestarts || (creative && (shape != runningShape || specHash != r.designedSpecHash))
                || (! creative && slopeKeyFor (runningShape, params, defaultCreativeSpec) != r.designedSlopeKey))
                return;

            // The gain of the running filter's own shape, whichever the waiting one takes.
            double gain = 0.0;
            if (! bandTypeIgnoresGain (runningShape))
                gain = bandTypeIgnoresGain (shape)
                           ? juce::jlimit (-25.0, 25.0, stage.gainGlides[(size_t) band].current + r.dynamics.bandDynGain)
                           : gEff;
            if ((float) fEff == r.designedFreq && (float) gain == r.designedGain && (float) qEff == r.designedQ)
                return;

            BiquadCascade& moved = stage.designScratch;
            designBandFilterInto (moved, r.bellDesigns, runningShape, view.sampleRate, fEff, gain, qEff, r.designedSlopeKey,
                                  creative ? &spec : nullptr, &stage.seriesBounds[(size_t) band]);
            if (moved.count != r.bandCascade.count || ! sectionsFollowOn (r.bandCascade, moved))
                return;
            assignCascade (r.bandPrevCascade, r.bandCascade);
            assignCascade (r.bandCascade, moved);
            takeNotchStages (creative ? spec.model : CreativeModel::off);
            r.bandInterpolate = true;
            if (creative && isStatefulCreativeModel (spec.model) && r.creative != nullptr)
                updateCreativeState (r.creative->current, spec, view.sampleRate, fEff, gain, qEff);
            r.designedFreq = (float) fEff;
            r.designedGain = (float) gain;
            r.designedQ = (float) qEff;
        }

        /** Returns true when the fade stands still and nothing of the design changed. */
        bool filterUpdate (int shape, double f, double gBase, double q, double fEff, double gEff, double qEff, int m) noexcept
        {
            const bool fadeStill = ! stage.bandOnRamps[(size_t) band].isSmoothing();
            const bool wasSilent = r.silent;
            computeOnValues (m);
            if (r.silent)
            {
                r.bandXfadePos = 1.0f;
                return fadeStill;
            }

            // 1. Design inputs. Only a creative band fills settings of its own; the others
            // read the default one in place.
            // (Made only then, in storage nothing clears first: the settings hold a
            // whole drawn filter, and an optional's storage was cleared on every call.)
            static_assert (std::is_trivially_destructible_v<CreativeFilterSpec>);
            alignas (CreativeFilterSpec) unsigned char ownSpecStorage[sizeof (CreativeFilterSpec)];
            const bool creative = shape >= BandShape::creativeBase;
            CreativeFilterSpec* const ownSpec = creative ? new (ownSpecStorage) CreativeFilterSpec (defaultCreativeSpec) : nullptr;
            if (creative)
                fillBandCreativeSpec (view, band, *ownSpec);
            const CreativeFilterSpec& spec = creative ? *ownSpec : defaultCreativeSpec;
            const int slopeKey = slopeKeyFor (shape, params, spec);
            const std::uint64_t specHash = shape >= BandShape::creativeBase ? creativeSpecHash (spec) : 0;
            const int place = bandPlacement (params);

            // 2. Stereo depth of a band placed Stereo.
            const double depth = juce::jlimit (0.0, 1.0, paramValue (params.depth) * 0.01);
            bool depthAsked = false;
            if (place == BandPlace::stereo && context.numChannels == 2 && depth > 0.0)
            {
                if (shape <= BandShape::highShelf && gBase > 0.0)
                {
                    auto& item = stage.depthItems[(size_t) band];
                    item.active = true;
                    item.shape = shape;
                    item.frequency = (float) fEff;
                    item.q = (float) (qEff * 0.7071067811865476);
                    item.gainDb = (float) gBase;
                    item.depth = (float) depth;
                    item.fade = stage.bandOnRamps[(size_t) band].getCurrentValue();
                    stage.depthRequested = depthAsked = true;
                }
                else if ((shape <= BandShape::highShelf && gBase < 0.0) || (shape >= BandShape::lowCut && shape <= BandShape::bandPass))
                {
                    stage.depthAmounts[(size_t) band] = (float) depth;
                    stage.depthRequested = depthAsked = true;
                }
            }

            // 3.-4. Whether anything changed.
            const bool staticStale = shape != r.designedShape || (float) f != r.staticFreq || (float) gBase != r.staticGain
                                     || (float) q != r.staticQ || slopeKey != r.designedSlopeKey || specHash != r.designedSpecHash;
            r.bandInterpolate = false;
            if (shape == r.designedShape && (float) fEff == r.designedFreq && (float) gEff == r.designedGain
                && (float) qEff == r.designedQ && slopeKey == r.designedSlopeKey && place == r.designedPlace
                && specHash == r.designedSpecHash)
                return fadeStill && ! depthAsked && r.bandXfadePos >= 1.0f;

            // 5.-6. A new shape or placement crossfades from the old filter.
            const bool designed = r.designedShape >= 0;
            const bool structural = designed && (shape != r.designedShape
                                                 || ((isCutBandType (shape) || shape >= BandShape::creativeBase) && slopeKey != r.designedSlopeKey));
            const CreativeFilterSpec* specPointer = shape >= BandShape::creativeBase ? &spec : nullptr;
            BiquadCascade& next = stage.designScratch;
            auto& seriesBound = stage.seriesBounds[(size_t) band];
            if (! designed)
                seriesBound.clear();
            designBandFilterInto (next, r.bellDesigns, shape, view.sampleRate, fEff, gEff, qEff, slopeKey, specPointer,
                                  &seriesBound);
            // A move whose sections do not follow on from the old ones (designs that add,
            // drop or reorder sections with their gain or width) has nothing to glide
            // along: the old states fed to unrelated poles ring far above the signal, so
            // it crossfades like a placement change.
            // The same holds for a creative runtime's own sections (its branches, its comb
            // prototype), which the band's cascade does not show. And a creative model's own
            // settings (width, spacing, repeats, slope and the rest) jump where frequency,
            // gain and Q glide: a jump of them regroups or moves resonant sections by
            // octaves, which near the bottom of the range hardly shows in the coefficients.
            const bool statefulCreative = shape >= BandShape::creativeBase && isStatefulCreativeModel (spec.model);
            // A stateful model runs on states from the stage's pool. Should none be ready
            // (more bands switched at once than the timer keeps spare), the band keeps its
            // filter as it is and takes the change once the timer has made them: like a
            // change that waits for a running crossfade, some milliseconds late.
            if (statefulCreative && r.creative == nullptr)
            {
                r.creative = stage.creativeStates.take();
                if (r.creative == nullptr)
                    return false;
            }
            const bool modelSettingsJumped = designed && shape == r.designedShape && shape >= BandShape::creativeBase
                                             && shape < BandShape::customFilter && specHash != r.designedSpecHash;
            const bool creativeRestarts = designed && ! structural
                                          && (modelSettingsJumped
                                              || (statefulCreative
                                                  && ! creativeMoveFollowsOn (r.creative->current, spec, view.sampleRate, fEff, gEff, qEff)));
            const bool placeChanged = designed && (place != r.designedPlace || creativeRestarts
                                                   || (! structural && ! sectionsFollowOn (r.bandCascade, next)));
            // A creative model's resonant sections started afresh ring at their own
            // frequencies with the level of the whole signal they are given, however little
            // of it they pass: like a new shape, the new model runs unheard first and its
            // start rings out under the old one before the crossfade.
            const bool warmsUp = structural || creativeRestarts;

            // A second shape or placement change while a crossfade runs waits for it to
            // finish: swapping the fade's target under way would jump the signal.
            // With every state at rest (a phase-mode switch's silence) neither of its filters
            // has heard anything, and there is no signal to jump: the fade ends here and the
            // change takes its hand-over now. Waiting, it would start only once the fade
            // ends, after the signal's return, and keep the superseded design heard for its
            // warm-up (up to half a second) under the later settings of the other stages.
            if ((structural || placeChanged) && r.bandXfadePos < 1.0f && stage.statesAtRest)
                r.bandXfadePos = 1.0f;
            if ((structural || placeChanged) && r.bandXfadePos < 1.0f)
            {
                followGlidesWhileWaiting (shape, spec, specHash, creativeRestarts, fEff, gEff, qEff);
                return false;
            }

            // A design that passes its input as it is (a drawn filter with nothing drawn:
            // identity sections, no creative runtime, no spectral bells) has no sound to
            // keep while the new one warms up: the new one comes in from the input as it
            // does when the band is switched on, over the band's fade. Held for a warm-up
            // and a crossfade, the change would be heard some 100 ms after the other
            // stages' changes of the same moment.
            const bool oldPassesInput = cascadeIsIdentity (r.bandCascade) && r.dynamics.spectral.specParts == 0
                                        && (r.creative == nullptr || ! isStatefulCreativeModel (r.creative->current.model));

            bool fadeStarted = false;
            if ((structural || placeChanged) && r.bandXfadePos >= 1.0f)
            {
                r.bandOldCascade = r.bandCascade;
                r.oldNotchStages = r.notchStages;
                r.bandOldPlace = r.designedPlace;
                if (r.creative != nullptr)
                {
                    swapCreativeStates (r.creative->current, r.creative->old);
                    r.creative->current.resetPending = true;
                    resetCreativeState (r.creative->current, bandCreativeDelayBuffer (view, band));
                }
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < BandRecord::maxSections; ++s)
                    {
                        r.oldCascadeStates[c][s] = r.cascadeStates[c][s];
                        r.cascadeStates[c][s] = {};
                    }
                r.dynamics.spectral.handBellStatesToOld();
                // A band coming back from silence (its placement muted, or held while the
                // linear-phase kernel lets it go) passed its input while silent, and the
                // design it fell silent with was not heard since: its hand-over starts from
                // the input. Kept as the old filter, that design played from rest through
                // the new one's warm-up and crossfade, at its own level (a resonant series
                // some 30 dB over its input) under settings that no longer ask for it.
                if (wasSilent)
                {
                    r.bandOldCascade.reset();
                    r.oldNotchStages.active = false;
                    if (r.creative != nullptr)
                        r.creative->old.model = 0;
                    r.dynamics.spectral.oldParts = 0;
                }
                const double fadeSeconds = oldPassesInput ? bandFadeSeconds
                                           : warmsUp      ? structuralFadeSeconds
                                                          : placementFadeSeconds;
                r.bandXfadePos = warmsUp && ! oldPassesInput ? -1.0f : 0.0f;
                r.bandXfadeStep = (float) (1.0 / (fadeSeconds * view.sampleRate));
                fadeStarted = true;
                // A move between the passes picks the order of its fades from the two
                // designs where their cascades show all of them (no creative runtime, no
                // spectral bells, no dynamics that may lift them meanwhile).
                const bool crossesPasses = isMidSidePlace (r.bandOldPlace) != isMidSidePlace (place);
                const bool designsKnown = ! statefulCreative
                                          && (r.creative == nullptr || ! isStatefulCreativeModel (r.creative->old.model))
                                          && r.dynamics.spectral.oldParts == 0 && r.dynamics.spectral.specParts == 0
                                          && ! paramOn (params.spec) && ! paramOn (params.dyn);
                r.bandMoveOrder = crossesPasses && designsKnown
                                      ? quietestMoveOrder (r.bandOldCascade, next, view.sampleRate, r.designedFreq, fEff)
                                      : BandMoveOrder::together;
            }

            // 7.-8. The new design. Only the sections either design uses are copied: a
            // dynamic band redesigns every sub-block, and whole cascades are 32 sections.
            const int previousCount = r.bandCascade.count;
            // 9.-10. A continuous move interpolates the coefficients across the sub-block.
            // This also holds while a crossfade runs: its new filter moves smoothly too.
            const bool interpolate = ! fadeStarted && ! structural && ! placeChanged && designed
                                     && next.count == previousCount;
            if (interpolate)
                assignCascade (r.bandPrevCascade, r.bandCascade);
            assignCascade (r.bandCascade, next);
            takeNotchStages (shape >= BandShape::creativeBase ? spec.model : CreativeModel::off);
            if (statefulCreative)
                updateCreativeState (r.creative->current, spec, view.sampleRate, fEff, gEff, qEff);
            else if (r.creative != nullptr)
                r.creative->current.model = 0;
            // A restarted model stays unheard until its start has rung down by some 40 dB,
            // whether a new structure (model, slope, repeats) or new settings of the same
            // one started it: either starts its sections from rest. Given only a shape's
            // warm-up, a comb of a new slope came in ringing.
            // That start rings at its own frequencies, at most at the level the input has
            // there: it has to fall under the old design, which plays that input meanwhile,
            // and no further. An old design that passes the octaves around the new model's
            // frequency at their level or above (a boost or resonant peak there, nothing cut
            // but a narrow dip) hides no more of it by being held longer; held for the
            // warm-up (up to half a second) it kept the superseded sound, some 20 to 30 dB
            // over the new model's, under the later settings of the other stages. Its level
            // is known when its cascade shows all of it (no creative runtime, no spectral
            // bells); else it is taken to cut by the full 40 dB.
            if (fadeStarted && warmsUp && statefulCreative && ! oldPassesInput)
            {
                constexpr double fullRingDownDb = 40.0;
                // At rest (a switch's silence) the filtering ends a restart kept unheard past a
                // shape's warm-up at once, the new model alone from rest: a shorter hold there
                // would turn that into a shape's hand-over, so it keeps the full one.
                const bool oldLevelKnown = ! stage.statesAtRest && ! isStatefulCreativeModel (r.creative->old.model)
                                           && r.dynamics.spectral.oldParts == 0;
                const double oldLevelDb
                    = oldLevelKnown ? cascadeLevelDbAround (r.bandOldCascade, fEff, view.sampleRate) : -fullRingDownDb;
                const double ringDownDb
                    = std::isfinite (oldLevelDb) ? juce::jlimit (0.0, fullRingDownDb, -oldLevelDb) : fullRingDownDb;
                // A pole falling by e in t seconds falls by 20 log10 e dB in t.
                const double ringDownSeconds = ringDownDb / 20.0 * std::log (10.0) * creativeRingSeconds (r.creative->current);
                const double unheard = juce::jlimit (structuralFadeSeconds, longestCreativeWarmUpSeconds, ringDownSeconds);
                r.bandXfadePos = (float) (-unheard / structuralFadeSeconds);
            }
            // A band heard again after silence hands over from its input (above), and its
            // own fade from silence is that hand-over already: it plays the new design as a
            // band switched on with it does, from rest under that fade, however long the
            // design's start rings. A warm-up under the input hid nothing but kept the band
            // passing its whole input, where its settings cut, for some 100 ms after its
            // fade-in; a crossfade from the input on top of the fade held part of it.
            if (fadeStarted && wasSilent)
                r.bandXfadePos = 1.0f;

            r.bandInterpolate = interpolate;
            // Sections a change of count brings in start from rest, and those it drops are
            // left at rest; the ones above both counts are at rest already (a dynamic band
            // comes here every sub-block).
            if (! fadeStarted)
            {
                const int lower = juce::jlimit (0, (int) BandRecord::maxSections, juce::jmin (previousCount, (int) next.count));
                const int upper = juce::jlimit (0, (int) BandRecord::maxSections, juce::jmax (previousCount, (int) next.count));
                for (int c = 0; c < 2; ++c)
                    for (int s = lower; s < upper; ++s)
                        r.cascadeStates[c][s] = {};
            }

            // 11. The unmodulated design that the displays and the automatic gain read.
            if (staticStale)
            {
                if (gEff == gBase && fEff == f && qEff == q)
                    r.bandStaticCascade = r.bandCascade;
                else
                    r.bandStaticCascade = designBandFilter (shape, view.sampleRate, f, gBase, q, slopeKey, specPointer);
                r.staticFreq = (float) f;
                r.staticGain = (float) gBase;
                r.staticQ = (float) q;
                view.road.bandResponseDirty[(size_t) band] = true;
            }

            // 12.
            r.designedShape = shape;
            r.designedFreq = (float) fEff;
            r.designedGain = (float) gEff;
            r.designedQ = (float) qEff;
            r.designedSlopeKey = slopeKey;
            r.designedPlace = place;
            r.designedSpecHash = specHash;
            return false;
        }
    };
}

namespace
{
    /** After a band's control and update: whether nothing of its filter but the gain can
        move before the chunk ends, its other settings held (a Bell, designed, its glides at
        rest, no LFO or target module on it, fully faded in with no crossfade, no stereo
        depth, no linear-phase hand-over). */
    bool onlyGainMoves (const BandStageView& view, int band) noexcept
    {
        const auto& stage = view.stage;
        const auto& r = stage.records[(size_t) band];
        const auto& params = view.params.bands[(size_t) band];
        return bandFilterCode (params) == BandShape::bell && r.designedShape == BandShape::bell && r.creative == nullptr
               && stage.freqGlides[(size_t) band].samplesLeft <= 0 && stage.gainGlides[(size_t) band].samplesLeft <= 0
               && stage.qGlides[(size_t) band].samplesLeft <= 0 && ! paramOn (params.lfo) && r.lfoSmoothed == 0.0f
               && stage.targetBand != band && ! isLinkTargetBand (view.params, view.links, band)
               && ! stage.bandOnRamps[(size_t) band].isSmoothing() && r.fullyOn && ! r.silent && r.bandXfadePos >= 1.0f
               && ! view.road.linearActive && r.bandLinearHoldoff == 0 && ! r.bandLinearPending
               && ! (paramValue (params.depth) > 0.0f);
    }

    /** For such a band in a later sub-block, what its update does there and true: the
        fade values written for the sub-block, and the coefficients standing when the gain
        it now asks for is the one it was designed for, or else the Bell at the new gain
        glided to across the sub-block. False, having done nothing, when the new design
        does not follow on from the old (the update runs and crossfades). */
    bool followGainAlone (const BandStageView& view, const SubBlockContext& context, int band) noexcept
    {
        auto& stage = view.stage;
        auto& r = stage.records[(size_t) band];
        const double g = stage.gainGlides[(size_t) band].current, gDb = 0.0;
        const double gEff = juce::jlimit (-25.0, 25.0, g + r.dynamics.bandDynGain + gDb);
        const bool moved = (float) gEff != r.designedGain;
        if (moved)
        {
            // The design the update makes of the held frequency and Q at this gain.
            BiquadCascade& next = stage.designScratch;
            designBandFilterInto (next, r.bellDesigns, BandShape::bell, view.sampleRate,
                                  stage.freqGlides[(size_t) band].exponentOfCurrent(), gEff, stage.qGlides[(size_t) band].current,
                                  r.designedSlopeKey, nullptr);
            if (next.count != r.bandCascade.count || ! sectionsFollowOn (r.bandCascade, next))
                return false;
            assignCascade (r.bandPrevCascade, r.bandCascade);
            assignCascade (r.bandCascade, next);
            r.designedGain = (float) gEff;
        }
        const int m = context.length;
        std::fill (r.onValues, r.onValues + m, stage.bandOnRamps[(size_t) band].getCurrentValue());
        const float first = r.onValues[0], last = r.onValues[m - 1];
        r.silent = first == 0.0f && last == 0.0f && stage.bandOnRamps[(size_t) band].getTargetValue() == 0.0f;
        r.fullyOn = first == 1.0f && last == 1.0f;
        r.bandInterpolate = moved;
        return true;
    }
}

CreativeDelayBuffer* bandCreativeDelayBuffer (const BandStageView& view, int band) noexcept
{
    CreativeDelayBuffer* const buffer = view.creativeDelays[(size_t) band].get();
    return buffer != nullptr && buffer->sampleRate == view.sampleRate ? buffer : nullptr;
}

void fillBandCreativeSpec (const BandStageView& view, int band, CreativeFilterSpec& spec) noexcept
{
    auto& r = view.stage.records[(size_t) band];
    if (creativeModelIndex (view.params.bands[(size_t) band]) == CreativeModel::custom)
    {
        // Read again only when the editor published since the last clean read; an odd
        // counter is a write in progress, which the last good copy stands in for.
        const std::uint32_t sequence = view.customFilters.getSequence (band);
        if ((! r.drawnFilterHeld || sequence != r.drawnFilterSequence) && (sequence & 1u) == 0
            && view.customFilters.read (band, r.drawnFilter))
        {
            r.drawnFilterSequence = sequence;
            r.drawnFilterHeld = true;
        }
    }
    fillCreativeSpec (view.params.bands[(size_t) band], spec, r.drawnFilter);
}

namespace
{
    std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    std::uint32_t bitsOf (ParameterCache::Value v) noexcept
    {
        return v != nullptr ? bitsOf (v->load (std::memory_order_relaxed)) : 0u;
    }

    // Every value of a band's parameters, in their order in the cache.
    static_assert (offsetof (ParameterCache::Band, freqParam) == BandStageState::BandInputs::valueCount * sizeof (ParameterCache::Value));

    /** What a band's control and update read of its own: all its settings (a tight pass
        of independent loads), its link flags, whether its modulation applies, and the
        sub-block length its fade values were written for. */
    /** The inputs beyond the band's values: its link flags, whether its modulation
        applies, and the sub-block length (into the last four words). */
    void readBandExtras (const BandStageView& view, int band, int length, std::uint32_t* out) noexcept
    {
        const auto& links = view.links;
        out[0] = (links.lfoLinkSource[(size_t) band].load (std::memory_order_relaxed) ? 1u : 0u)
                 | (links.lfoDepthLinkTarget[(size_t) band].load (std::memory_order_relaxed) ? 2u : 0u)
                 | (links.sideChainLinkSource[(size_t) band].load (std::memory_order_relaxed) ? 4u : 0u);
        out[1] = view.bandModulation[(size_t) band];
        out[2] = (std::uint32_t) length;
        out[3] = 0u;
    }

    void readBandInputs (const BandStageView& view, int band, int length, BandStageState::BandInputs& out) noexcept
    {
        const auto& params = view.params.bands[(size_t) band];
        const auto* values = reinterpret_cast<const ParameterCache::Value*> (&params);
        constexpr int n = BandStageState::BandInputs::valueCount;
        for (int k = 0; k < n; ++k)
            out.bits[k] = bitsOf (values[k]);
        readBandExtras (view, band, length, out.bits + n);
    }

    /** Whether the band's inputs stand as held, holding them anew: its values are read
        only when its count of value changes moved since they were. */
    bool bandInputsStand (const BandStageView& view, int band, int length) noexcept
    {
        auto& stage = view.stage;
        auto& held = stage.bandInputs[(size_t) band];
        constexpr int n = BandStageState::BandInputs::valueCount;
        const std::uint32_t changes = view.params.bandChanges[(size_t) band].load (std::memory_order_acquire);
        bool same;
        if (stage.inputsHeld[(size_t) band] && changes == stage.inputChanges[(size_t) band])
        {
            std::uint32_t extras[4];
            readBandExtras (view, band, length, extras);
            same = std::memcmp (extras, held.bits + n, sizeof (extras)) == 0;
            if (! same)
                std::memcpy (held.bits + n, extras, sizeof (extras));
        }
        else
        {
            BandStageState::BandInputs inputs;
            readBandInputs (view, band, length, inputs);
            same = stage.inputsHeld[(size_t) band] && inputs == held;
            held = inputs;
            stage.inputChanges[(size_t) band] = changes;
        }
        stage.inputsHeld[(size_t) band] = true;
        return same;
    }

    /** What every band's control and update read beyond its own settings. */
    void readSharedInputs (const BandStageView& view, const SubBlockContext& context, BandStageState::SharedInputs& out) noexcept
    {
        static_assert (sizeof (ModuleSwitches) == moduleSwitchCount && moduleSwitchCount % 4 == 0);
        std::memcpy (out.bits, view.modules.data(), sizeof (ModuleSwitches));
        auto* rest = out.bits + moduleSwitchCount / 4;
        const auto& g = view.params.globals;
        rest[0] = bitsOf (g.leftOff);
        rest[1] = bitsOf (g.rightOff);
        rest[2] = bitsOf (g.midOff);
        rest[3] = bitsOf (g.sideOff);
        rest[4] = bitsOf (view.params.envelope.targetBand);
        rest[5] = view.links.targetKnobLinked.load (std::memory_order_relaxed) ? 1u : 0u;
        rest[6] = view.road.linearActive ? 1u : 0u;
        rest[7] = (std::uint32_t) context.numChannels;
        std::memcpy (rest + 8, &view.sampleRate, sizeof (double));
        rest[10] = bitsOf (g.phaseMode);   // which bands are eligible for the linear kernel
    }
}

void bandControlAndUpdate (const BandStageView& view, const SubBlockContext& context, bool skipIdle) noexcept
{
    auto& stage = view.stage;
    if (stage.depthRequested)
    {
        stage.depthItems.fill ({});
        stage.depthAmounts.fill (0.0f);
        stage.depthRequested = false;
    }

    // At a chunk's start an idle band whose inputs all stand as its last control and
    // update found them passes by as within a chunk: they would work the same design out
    // again and change nothing.
    bool sharedSame = false;
    if (! skipIdle)
    {
        BandStageState::SharedInputs shared;
        readSharedInputs (view, context, shared);
        sharedSame = shared == stage.sharedInputs;
        if (! sharedSame)
        {
            stage.sharedInputs = shared;
            stage.inputsHeld.fill (false);
        }
    }

    // Within a chunk only the bands that are not idle come round: those the last call
    // left moving (an idle band does not start to move again before the next chunk's
    // first call), as most of them are idle while one moves.
    const int* const from = skipIdle ? stage.movingBands.data() : stage.activeBands.data();
    const int listed = juce::jlimit (0, (int) BandStageState::numBands, skipIdle ? stage.movingBandCount : stage.activeBandCount);
    int order[BandStageState::numBands];
    int ordered = 0;
    for (int i = 0; i < listed; ++i)
    {
        const int b = from[i];
        order[ordered] = b;
        ordered += skipIdle && stage.controlIdle[(size_t) b] ? 0 : 1;
    }

    for (int i = 0; i < ordered; ++i)
    {
        const int b = order[i];
        if (! skipIdle)
        {
            const bool same = bandInputsStand (view, b, context.length);
            if (same && sharedSame && stage.controlIdle[(size_t) b] && stage.targetBand != b
                && ! stage.bandOnRamps[(size_t) b].isSmoothing()
                && stage.freqGlides[(size_t) b].samplesLeft <= 0 && stage.gainGlides[(size_t) b].samplesLeft <= 0
                && stage.qGlides[(size_t) b].samplesLeft <= 0)
                continue;
        }
        auto& r = stage.records[(size_t) b];
        // A band whose dynamics alone move repeats its detector and gain step with what the
        // chunk's first sub-block read, and redesigns only when its gain moved.
        auto& hold = r.dynamics.hold;
        if (skipIdle && hold.onlyGainMoves && context.length > 0 && repeatBandControl (view, b, context, r.dynamics))
        {
            if (! followGainAlone (view, context, b))
            {
                BandUpdate (view, context, b).run();
                hold.onlyGainMoves = onlyGainMoves (view, b);
            }
            stage.controlIdle[(size_t) b] = false;
            continue;
        }
        BandGlideValues glide;
        glide.frequency = stage.freqGlides[(size_t) b].exponentOfCurrent();
        glide.q = stage.qGlides[(size_t) b].current;
        glide.gainDb = stage.gainGlides[(size_t) b].current;
        const bool controlIdle = runBandControl (view, b, context, r.dynamics, glide);
        const bool updateIdle = BandUpdate (view, context, b).run();
        stage.controlIdle[(size_t) b] = controlIdle && updateIdle;
        hold.onlyGainMoves = hold.held && onlyGainMoves (view, b);
    }

    int moving = 0;
    for (int i = 0; i < ordered; ++i)
    {
        const int b = order[i];
        stage.movingBands[(size_t) moving] = b;
        moving += stage.controlIdle[(size_t) b] ? 0 : 1;
    }
    stage.movingBandCount = moving;
}

bool allBandsIdle (const BandStageState& stage) noexcept
{
    for (int i = 0; i < stage.activeBandCount; ++i)
        if (! stage.controlIdle[(size_t) stage.activeBands[(size_t) i]])
            return false;
    return true;
}

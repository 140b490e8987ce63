#include "processor/BandStage.h"
#include "processor/InputBound.h"
#include "dsp/eq/CookbookPass.h"

#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/PhaseRotator.h"

#include <cmath>
#include <cstring>

// The per-band work of the audio road: which bands take part, how their frequency, gain
// and Q move, how their filters are redesigned and crossfaded, how they are filtered,
// faded, handed over to the linear-phase kernel, soloed, phase-rotated and saturated.

namespace
{
    constexpr int numBands = BandStageState::numBands;
    constexpr double structuralFadeSeconds = 0.05;   // old filter alone, then a crossfade of the same length
    constexpr double placementFadeSeconds = 0.02;
    constexpr double bandFadeSeconds = 0.02;

    // The creative filter spec of a band that runs no creative model, made once before any audio runs.
    const CreativeFilterSpec defaultCreativeSpec = [] { CreativeFilterSpec d; initCreativeFilterSpec (d); return d; }();

    enum ModuleId { modulePhase = 2, moduleBand = 3, moduleProcessing = 5, moduleTarget = 12, moduleSaturation = 13 };

    double logFrequencyOf (float hz) noexcept
    {
        return std::log (juce::jlimit (10.0, 30000.0, (double) hz));
    }

    bool bandIsOn (const ParameterCache::Band& b) noexcept
    {
        return paramOn (b.on, true) && paramOn (b.used);
    }

    int slopeKeyFor (int shape, const ParameterCache::Band& b, const CreativeFilterSpec& spec) noexcept
    {
        if (shape >= BandShape::creativeBase)
            return (int) creativeSpecKey (spec);
        if (shape == BandShape::lowCut || shape == BandShape::highCut)
            return clampSlopeIndex (truncateToInt (paramValue (b.slope, 3.0f)));
        return 1;
    }

    void clearStates (SectionState (&states)[2][BandRecord::maxSections]) noexcept
    {
        for (auto& channel : states)
            for (auto& s : channel)
                s = {};
    }

    void designReset (BandRecord& r, AudioBlockState& road, int band) noexcept
    {
        r.designedShape = -1;
        r.bandXfadePos = 1.0f;
        road.bandResponseDirty[(size_t) band] = true;
        r.dynamics.spectral.specParts = 0;
    }

    /** Both creative states of a band cleared with their halves of its delay lines: a
        band that restarts must not replay the echoes or resonance it stopped with. */
    void resetCreativeStates (TAVIAudioProcessor& p, BandRecord& r, int band) noexcept
    {
        CreativeDelayBuffer* const lines = p.creativeDelays[(size_t) band].get();
        resetCreativeState (r.creativeState, lines);
        resetCreativeState (r.oldCreativeState, lines);
    }

    /** The section a fraction w of the way from one design to the next, coefficient by
        coefficient: how a band moves smoothly within a sub-block. */
    BiquadCoeffs interpolateSection (const BiquadCoeffs& from, const BiquadCoeffs& to, double w) noexcept
    {
        return { from.b0 + (to.b0 - from.b0) * w, from.b1 + (to.b1 - from.b1) * w, from.b2 + (to.b2 - from.b2) * w,
                 from.a1 + (to.a1 - from.a1) * w, from.a2 + (to.a2 - from.a2) * w };
    }

    /** Runs one channel's samples through a cascade, optionally moving each coefficient
        linearly from `previous` to `cascade` across the sub-block. */
    void runCascade (const BiquadCascade& cascade, const BiquadCascade* previous, SectionState* states,
                     double* x, int m) noexcept
    {
        const int count = juce::jlimit (0, BiquadCascade::maxSections, (int) cascade.count);
        for (int s = 0; s < count; ++s)
        {
            auto& state = states[s];
            const auto& to = cascade.sections[(size_t) s];
            if (previous != nullptr)
            {
                const auto& from = previous->sections[(size_t) s];
                for (int j = 0; j < m; ++j)
                {
                    const double w = (double) (j + 1) / m;
                    const auto c = interpolateSection (from, to, w);
                    x[j] = processSection (c, state, x[j]);
                }
            }
            else
            {
                for (int j = 0; j < m; ++j)
                    x[j] = processSection (to, state, x[j]);
            }
        }
    }

    /** Both channels of a Stereo band through one cascade at once: two independent
        chains of arithmetic run side by side. */
    void runCascadeStereo (const BiquadCascade& cascade, const BiquadCascade* previous, SectionState* statesA,
                           SectionState* statesB, double* a, double* b, int m) noexcept
    {
        const int count = juce::jlimit (0, BiquadCascade::maxSections, (int) cascade.count);
        for (int s = 0; s < count; ++s)
        {
            auto& sa = statesA[s];
            auto& sb = statesB[s];
            const auto& to = cascade.sections[(size_t) s];
            if (previous != nullptr)
            {
                const auto& from = previous->sections[(size_t) s];
                for (int j = 0; j < m; ++j)
                {
                    const double w = (double) (j + 1) / m;
                    const auto c = interpolateSection (from, to, w);
                    a[j] = processSection (c, sa, a[j]);
                    b[j] = processSection (c, sb, b[j]);
                }
            }
            else
            {
                for (int j = 0; j < m; ++j)
                {
                    a[j] = processSection (to, sa, a[j]);
                    b[j] = processSection (to, sb, b[j]);
                }
            }
        }
    }

    /** Whether a new design can glide from the old one section by section: the same
        number of sections, and every section's poles near its predecessor's. A glide
        step of a continuous design moves the denominators by far less than the bound;
        a design that regroups its poles moves some by much more. */
    bool sectionsFollowOn (const BiquadCascade& from, const BiquadCascade& to) noexcept
    {
        if (from.count != to.count)
            return false;
        constexpr double largestPoleStep = 0.1;
        for (int s = 0; s < to.count; ++s)
        {
            const auto& a = from.sections[(size_t) s];
            const auto& b = to.sections[(size_t) s];
            if (std::abs (a.a1 - b.a1) > largestPoleStep || std::abs (a.a2 - b.a2) > largestPoleStep)
                return false;
        }
        return true;
    }

    /** Every state finite and within what an accepted input can build. */
    bool statesFinite (const SectionState (&states)[2][BandRecord::maxSections], int count) noexcept
    {
        for (const auto& channel : states)
            for (int i = 0; i < count; ++i)
                if (! (std::abs (channel[i].s1) <= maxFilterStateMagnitude) || ! (std::abs (channel[i].s2) <= maxFilterStateMagnitude))
                    return false;
        return true;
    }

    /** One path of a band (its new filter, or the one a crossfade fades out) over the
        saved input pair, by placement. */
    struct PathInput
    {
        const double* in[2];
        int numChannels;
        int m;
    };

    /** The runtime of a stateful creative model on one channel of the band's double
        path: through a float copy on the stack (a sub-block is at most 16 samples). */
    void runCreative (CreativeFilterState& state, CreativeDelayBuffer* buffer, int channel, double* x, int m) noexcept
    {
        float samples[BandRecord::subBlock];
        for (int j = 0; j < m; ++j)
            samples[j] = (float) x[j];
        processCreativeModel (state, channel, samples, m, buffer);
        for (int j = 0; j < m; ++j)
            x[j] = samples[j];
    }

    /** The creative state a path runs instead of its cascade, or none. */
    CreativeFilterState* runningCreative (CreativeFilterState& state) noexcept
    {
        return isStatefulCreativeModel (state.model) ? &state : nullptr;
    }

    void runPath (const PathInput& input, int place, const BiquadCascade& cascade, const BiquadCascade* previous,
                  SectionState (&states)[2][BandRecord::maxSections], BandSpectralParts* bells,
                  CreativeFilterState* creative, CreativeDelayBuffer* buffer,
                  double (&out)[2][BandRecord::subBlock]) noexcept
    {
        const int m = input.m;
        for (int c = 0; c < input.numChannels; ++c)
            std::copy (input.in[c], input.in[c] + m, out[c]);

        // A stateful creative model replaces the band's cascade; its channel index picks
        // its per-channel state (the mid or side signal runs as channel 0).
        auto runOne = [&] (int channel, double* x)
        {
            if (creative != nullptr)
                runCreative (*creative, buffer, channel, x, m);
            else
                runCascade (cascade, previous, states[channel], x, m);
            if (bells != nullptr)
                bells->runBells (channel, x, m);
        };

        if (input.numChannels == 2 && place == 2 && creative != nullptr)
        {
            runOne (0, out[0]);
            runOne (1, out[1]);
        }
        else if (input.numChannels == 2 && place == 2)
        {
            runCascadeStereo (cascade, previous, states[0], states[1], out[0], out[1], m);
            if (bells != nullptr)
            {
                bells->runBells (0, out[0], m);
                bells->runBells (1, out[1], m);
            }
        }
        else if (input.numChannels < 2)
        {
            runOne (0, out[0]);
        }
        else if (place == 0 || place == 1)
        {
            runOne (place, out[place]);
        }
        else
        {
            double mid[BandRecord::subBlock], side[BandRecord::subBlock];
            for (int j = 0; j < m; ++j)
            {
                mid[j] = (out[0][j] + out[1][j]) * 0.5;
                side[j] = (out[0][j] - out[1][j]) * 0.5;
            }
            runOne (0, place == 3 ? mid : side);
            for (int j = 0; j < m; ++j)
            {
                out[0][j] = mid[j] + side[j];
                out[1][j] = mid[j] - side[j];
            }
        }
    }

    //==============================================================================
    struct BandUpdate
    {
        TAVIAudioProcessor& p;
        BandStageState& stage;
        const SubBlockContext& context;
        const int band;
        BandRecord& r;
        const ParameterCache::Band& params;

        BandUpdate (TAVIAudioProcessor& processor, const SubBlockContext& c, int b) noexcept
            : p (processor), stage (processor.bandStage), context (c), band (b),
              r (processor.bandStage.records[(size_t) b]), params (processor.params.bands[(size_t) b]) {}

        void run() noexcept
        {
            const int m = context.length;
            linearHandOver (m);

            auto& fg = stage.freqGlides[(size_t) band];
            auto& gg = stage.gainGlides[(size_t) band];
            auto& qg = stage.qGlides[(size_t) band];
            fg.advance (m);
            gg.advance (m);
            qg.advance (m);
            const double f = std::exp (fg.current), g = gg.current, q = qg.current;

            const int shape = bandFilterCode (p, band);
            const bool takesGain = ! bandTypeIgnoresGain (shape);

            double fOct = 0.0, gDb = 0.0, qOct = 0.0;
            lfo (shape, takesGain, m, fOct, gDb, qOct);
            targetModule (f, g, q, m, fOct, gDb, qOct);

            auto& display = p.analysis.bands[(size_t) band];
            display.modFreqOct.store ((float) fOct, std::memory_order_relaxed);
            display.modGainDb.store ((float) gDb, std::memory_order_relaxed);
            display.modQOct.store ((float) qOct, std::memory_order_relaxed);
            display.lfoValue.store (r.lfoSmoothed, std::memory_order_relaxed);

            const double fEff = fOct != 0.0 ? juce::jlimit (10.0, 30000.0, std::exp2 (fOct) * f) : f;
            const double qEff = qOct != 0.0 ? juce::jlimit (0.025, 40.0, std::exp2 (qOct) * q) : q;
            const double gBase = takesGain ? g : 0.0;
            const double gEff = takesGain ? juce::jlimit (-25.0, 25.0, g + r.dynamics.bandDynGain + gDb) : 0.0;

            filterUpdate (shape, f, gBase, q, fEff, gEff, qEff, m);
        }

        void linearHandOver (int m) noexcept
        {
            auto& inPath = stage.bandInLinearPath[(size_t) band];
            if (p.road.linearActive)
            {
                auto& ramp = stage.bandOnRamps[(size_t) band];
                if (isBandLinearPhaseEligible (p, band))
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
                    resetCreativeStates (p, r, band);
                    designReset (r, p.road, band);
                }

                if (! inPath.load (std::memory_order_relaxed) && stage.bandInLinearKernel[(size_t) band].load (std::memory_order_acquire))
                {
                    r.bandLinearHoldoff = juce::jmax (r.bandLinearHoldoff, (int) (0.025 * p.sampleRate));
                    return;
                }
            }
            if (r.bandLinearHoldoff > 0)
                r.bandLinearHoldoff = juce::jmax (0, r.bandLinearHoldoff - m);
        }

        void lfo (int shape, bool takesGain, int m, double& fOct, double& gDb, double& qOct) noexcept
        {
            const auto& presence = p.linkSet;
            const bool lfoOn = paramOn (params.lfo);
            const int targetChoice = paramChoice (params.lfoTarget, 0, 2, 0);
            const bool depthLinked = presence.lfoDepthLinkTarget[(size_t) band].load (std::memory_order_relaxed);
            const bool moves = lfoOn && (paramValue (params.lfoDepth, 50.0f) > 0.0f || depthLinked)
                               && (targetChoice != 1 || takesGain);
            juce::ignoreUnused (shape);
            const bool running = moves || (lfoOn && presence.lfoLinkSource[(size_t) band].load (std::memory_order_relaxed));
            const bool applied = moves && p.bandModActive[(size_t) band] != 0;

            // An idle LFO that has fully decayed costs nothing.
            if (! running && r.lfoSmoothed == 0.0f)
            {
                p.modulation.matrix.source (band, modsource::automation) = 0.0f;
                return;
            }

            const double rate = p.sampleRate;
            const double d = m / rate;
            float raw = 0.0f;
            if (running)
            {
                const int lfoShape = paramChoice (params.lfoShape, 0, 5, 0);
                const float knobRate = paramValue (params.lfoRate, 1.0f);
                const double hz = juce::jlimit (0.02, 20.0, (double) modulatedParamValue (p, band, modtarget::lfoRate, knobRate));
                const bool rateLinked = p.modulation.matrix.linkSums[band][modtarget::lfoRate] != 0.0f;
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

                if (lfoShape == 5)
                {
                    if (cycleIndex != r.lfoLastCycle)
                    {
                        r.lfoLastCycle = cycleIndex;
                        r.lfoRandomValue = 2.0f * p.lfoRandom.nextFloat() - 1.0f;
                    }
                    raw = r.lfoRandomValue;
                }
                else
                {
                    raw = lfoShapeValue (lfoShape, (float) r.lfoPhase);
                }
                p.analysis.bands[(size_t) band].lfoPhase.store ((float) r.lfoPhase, std::memory_order_relaxed);
            }

            const double tau = running ? 0.004 : 0.02;
            r.lfoSmoothed += (float) ((1.0 - std::exp (-d / tau)) * (raw - r.lfoSmoothed));
            if (! running && std::abs (r.lfoSmoothed) < 1.0e-5f)
                r.lfoSmoothed = 0.0f;
            p.modulation.matrix.source (band, modsource::automation) = r.lfoSmoothed;

            if (running)
            {
                r.lfoDepthHeld = applied ? juce::jlimit (0.0f, 100.0f, modulatedParamValue (p, band, modtarget::lfoDepth,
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

        void targetModule (double f, double g, double q, int m, double& fOct, double& gDb, double& qOct) noexcept
        {
            const bool isTarget = isLinkTargetBand (p, band);
            if (stage.targetBand != band)
            {
                if (! isTarget)
                    return;
                stage.targetBand = band;
                for (auto& o : stage.targetOffsets)
                    o = 0.0f;
            }

            const bool on = isTarget && isModuleActive (p, moduleTarget);
            const auto& sums = p.modulation.matrix.linkSums[ModulationMatrix::globalRow];
            const float goals[3] { sums[modtarget::targetFreq], sums[modtarget::targetGain], sums[modtarget::targetQ] };
            const float c = (float) (1.0 - std::exp (-(m / p.sampleRate) / 0.004));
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

        void filterUpdate (int shape, double f, double gBase, double q, double fEff, double gEff, double qEff, int m) noexcept
        {
            computeOnValues (m);
            if (r.silent)
            {
                r.bandXfadePos = 1.0f;
                return;
            }

            // 1. Design inputs.
            CreativeFilterSpec spec = defaultCreativeSpec;
            if (shape >= BandShape::creativeBase)
                fillBandCreativeSpec (p, band, spec);
            const int slopeKey = slopeKeyFor (shape, params, spec);
            const std::uint64_t specHash = shape >= BandShape::creativeBase ? creativeSpecHash (spec) : 0;
            const int place = paramChoice (params.place, 0, 4, 2);

            // 2. Stereo depth of a band placed Stereo.
            const double depth = juce::jlimit (0.0, 1.0, paramValue (params.depth) * 0.01);
            if (place == 2 && context.numChannels == 2 && depth > 0.0)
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
                    stage.depthRequested = true;
                }
                else if ((shape <= BandShape::highShelf && gBase < 0.0) || (shape >= BandShape::lowCut && shape <= BandShape::bandPass))
                {
                    stage.depthAmounts[(size_t) band] = (float) depth;
                    stage.depthRequested = true;
                }
            }

            // 3.-4. Whether anything changed.
            const bool staticStale = shape != r.designedShape || (float) f != r.staticFreq || (float) gBase != r.staticGain
                                     || (float) q != r.staticQ || slopeKey != r.designedSlopeKey || specHash != r.designedSpecHash;
            r.bandInterpolate = false;
            if (shape == r.designedShape && (float) fEff == r.designedFreq && (float) gEff == r.designedGain
                && (float) qEff == r.designedQ && slopeKey == r.designedSlopeKey && place == r.designedPlace
                && specHash == r.designedSpecHash)
                return;

            // 5.-6. A new shape or placement crossfades from the old filter.
            const bool designed = r.designedShape >= 0;
            const bool structural = designed && (shape != r.designedShape
                                                 || ((isCutBandType (shape) || shape >= BandShape::creativeBase) && slopeKey != r.designedSlopeKey));
            const CreativeFilterSpec* specPointer = shape >= BandShape::creativeBase ? &spec : nullptr;
            const BiquadCascade next = designBandFilter (shape, p.sampleRate, fEff, gEff, qEff, slopeKey, specPointer);
            // A move whose sections do not follow on from the old ones (designs that add,
            // drop or reorder sections with their gain or width) has nothing to glide
            // along: the old states fed to unrelated poles ring far above the signal, so
            // it crossfades like a placement change.
            const bool placeChanged = designed && (place != r.designedPlace
                                                   || (! structural && ! sectionsFollowOn (r.bandCascade, next)));

            // A second shape or placement change while a crossfade runs waits for it to
            // finish: swapping the fade's target under way would jump the signal.
            if ((structural || placeChanged) && r.bandXfadePos < 1.0f)
                return;

            bool fadeStarted = false;
            if ((structural || placeChanged) && r.bandXfadePos >= 1.0f)
            {
                r.bandOldCascade = r.bandCascade;
                r.bandOldPlace = r.designedPlace;
                swapCreativeStates (r.creativeState, r.oldCreativeState);
                r.creativeState.resetPending = true;
                resetCreativeState (r.creativeState, bandCreativeDelayBuffer (p, band));
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < BandRecord::maxSections; ++s)
                    {
                        r.oldCascadeStates[c][s] = r.cascadeStates[c][s];
                        r.cascadeStates[c][s] = {};
                    }
                r.bandXfadePos = structural ? -1.0f : 0.0f;
                r.bandXfadeStep = (float) (1.0 / ((structural ? structuralFadeSeconds : placementFadeSeconds) * p.sampleRate));
                fadeStarted = true;
            }

            // 7.-8. The new design.
            const BiquadCascade previous = r.bandCascade;
            r.bandCascade = next;
            if (shape >= BandShape::creativeBase && isStatefulCreativeModel (spec.model))
                updateCreativeState (r.creativeState, spec, p.sampleRate, fEff, gEff, qEff);
            else
                r.creativeState.model = 0;

            // 9.-10. A continuous move interpolates the coefficients across the sub-block.
            // This also holds while a crossfade runs: its new filter moves smoothly too.
            r.bandInterpolate = ! fadeStarted && ! structural && ! placeChanged && designed
                                && r.bandCascade.count == previous.count;
            if (r.bandInterpolate)
                r.bandPrevCascade = previous;
            if (! fadeStarted)
                for (int c = 0; c < 2; ++c)
                    for (int s = juce::jmax (0, (int) previous.count); s < BandRecord::maxSections; ++s)
                        r.cascadeStates[c][s] = {};

            // 11. The unmodulated design that the displays and the automatic gain read.
            if (staticStale)
            {
                if (gEff == gBase && fEff == f && qEff == q)
                    r.bandStaticCascade = r.bandCascade;
                else
                    r.bandStaticCascade = designBandFilter (shape, p.sampleRate, f, gBase, q, slopeKey, specPointer);
                r.staticFreq = (float) f;
                r.staticGain = (float) gBase;
                r.staticQ = (float) q;
                p.road.bandResponseDirty[(size_t) band] = true;
            }

            // 12.
            r.designedShape = shape;
            r.designedFreq = (float) fEff;
            r.designedGain = (float) gEff;
            r.designedQ = (float) qEff;
            r.designedSlopeKey = slopeKey;
            r.designedPlace = place;
            r.designedSpecHash = specHash;
        }
    };

    //==============================================================================
    void filterOneBand (TAVIAudioProcessor& p, int band, float* const* channels, const SubBlockContext& context) noexcept
    {
        auto& stage = p.bandStage;
        auto& r = stage.records[(size_t) band];
        const int m = context.length;
        const int numChannels = context.numChannels;

        CreativeDelayBuffer* const lines = bandCreativeDelayBuffer (p, band);
        if (r.silent || (p.road.linearActive && stage.bandInLinearPath[(size_t) band].load (std::memory_order_relaxed)))
        {
            clearStates (r.cascadeStates);
            if (r.creativeState.resetPending)
                resetCreativeState (r.creativeState, lines);
            return;
        }

        r.statesDirty = true;
        double input[2][BandRecord::subBlock];
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < m; ++j)
                input[c][j] = channels[c][j];
        const PathInput in { { input[0], input[numChannels > 1 ? 1 : 0] }, numChannels, m };

        double processed[2][BandRecord::subBlock];
        runPath (in, r.designedPlace, r.bandCascade, r.bandInterpolate ? &r.bandPrevCascade : nullptr,
                 r.cascadeStates, &r.dynamics.spectral, runningCreative (r.creativeState), lines, processed);

        // Stereo depth keeps the band's effect on the side and lessens it on the mid.
        const float depthAmount = stage.depthAmounts[(size_t) band];
        if (r.designedPlace == 2 && numChannels == 2 && depthAmount > 0.0f)
            for (int j = 0; j < m; ++j)
            {
                const double c = depthAmount * 0.5 * ((input[0][j] + input[1][j]) - (processed[0][j] + processed[1][j]));
                processed[0][j] += c;
                processed[1][j] += c;
            }

        if (r.bandXfadePos < 1.0f)
        {
            double old[2][BandRecord::subBlock];
            runPath (in, r.bandOldPlace, r.bandOldCascade, nullptr, r.oldCascadeStates, nullptr,
                     runningCreative (r.oldCreativeState), lines, old);
            for (int c = 0; c < numChannels; ++c)
                for (int j = 0; j < m; ++j)
                {
                    const double w = juce::jlimit (0.0, 1.0, (double) r.bandXfadePos + j * (double) r.bandXfadeStep);
                    processed[c][j] = old[c][j] + (processed[c][j] - old[c][j]) * w;
                }
        }

        // A filter that ran away is cleared and the band passes its input for this sub-block.
        if (! statesFinite (r.cascadeStates, r.bandCascade.count)
            || (r.bandXfadePos < 1.0f && ! statesFinite (r.oldCascadeStates, r.bandOldCascade.count)))
        {
            clearStates (r.cascadeStates);
            clearStates (r.oldCascadeStates);
            r.dynamics.spectral.clearBellStates();
            return;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* x = channels[c];
            if (r.fullyOn)
                for (int j = 0; j < m; ++j)
                    x[j] = (float) processed[c][j];
            else
                for (int j = 0; j < m; ++j)
                    x[j] = (float) (input[c][j] + (processed[c][j] - input[c][j]) * r.onValues[j]);
        }
    }

    //==============================================================================
    BiquadCoeffs passSection (bool highPass, double rate, double f, double q) noexcept
    {
        f = juce::jlimit (10.0, 0.49 * rate, f);
        q = juce::jmax (q, 0.01);
        return designCookbookPass (highPass, rate, f, q);
    }
}

//==============================================================================
int soloFilterDesign (int type, double rate, double f, double q, int slopeIndex, BiquadCoeffs* sections) noexcept
{
    const double qq = juce::jmax (q, 0.025);
    int count = 0;
    auto add = [&] (bool highPass, double at, double sectionQ) { sections[count++] = passSection (highPass, rate, at, sectionQ); };

    switch (type)
    {
        case BandShape::lowShelf:
        {
            const double at = f * std::exp2 (0.9 - 0.25 * std::log2 (qq));
            add (false, at, 0.5412);
            add (false, at, 1.3066);
            break;
        }
        case BandShape::highShelf:
        {
            const double at = f / std::exp2 (0.9 - 0.25 * std::log2 (qq));
            add (true, at, 0.5412);
            add (true, at, 1.3066);
            break;
        }
        case BandShape::lowCut: case BandShape::highCut:
        {
            int order = cutSlopeOrders[(size_t) clampSlopeIndex (slopeIndex)];
            if (order < 1)
                order = 2;
            order = juce::jmin (order, 8);
            const bool highPass = type == BandShape::highCut;
            if (order == 1)
                add (highPass, f, 0.7071);
            else
                for (int i = 0; i < juce::jmin (order / 2, 4); ++i)
                    add (highPass, f, 1.0 / (2.0 * std::sin ((2 * i + 1) * juce::MathConstants<double>::pi / (2.0 * order))));
            break;
        }
        case BandShape::tiltShelf: case BandShape::flatTilt:
            break;
        case BandShape::bell: case BandShape::notch: case BandShape::bandPass: case BandShape::allPass:
        {
            const double w = juce::jlimit (0.3, 8.0, 2.6 * std::asinh (1.0 / (2.0 * qq / std::sqrt (2.0))) / std::log (2.0));
            add (true, f * std::exp2 (-w / 2.0), 0.5412);
            add (true, f * std::exp2 (-w / 2.0), 1.3066);
            add (false, f * std::exp2 (w / 2.0), 0.5412);
            add (false, f * std::exp2 (w / 2.0), 1.3066);
            break;
        }
        default:
            break;
    }
    return count;
}

CreativeDelayBuffer* bandCreativeDelayBuffer (TAVIAudioProcessor& p, int band) noexcept
{
    CreativeDelayBuffer* const buffer = p.creativeDelays[(size_t) band].get();
    return buffer != nullptr && buffer->sampleRate == p.sampleRate ? buffer : nullptr;
}

void fillBandCreativeSpec (TAVIAudioProcessor& p, int band, CreativeFilterSpec& spec) noexcept
{
    auto& r = p.bandStage.records[(size_t) band];
    if (creativeModelIndex (p, band) == 60)
    {
        // Read again only when the editor published since the last clean read; an odd
        // counter is a write in progress, which the last good copy stands in for.
        const std::uint32_t sequence = p.customFilters.getSequence (band);
        if ((! r.drawnFilterHeld || sequence != r.drawnFilterSequence) && (sequence & 1u) == 0
            && p.customFilters.read (band, r.drawnFilter))
        {
            r.drawnFilterSequence = sequence;
            r.drawnFilterHeld = true;
        }
    }
    fillCreativeSpec (p, band, spec, r.drawnFilter);
}

void resetBandCreativeStates (TAVIAudioProcessor& p) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = p.bandStage.records[(size_t) b];
        r.creativeState.resetPending = true;
        r.oldCreativeState.resetPending = true;
        resetCreativeStates (p, r, b);
    }
}

void prepareBandStage (TAVIAudioProcessor& p)
{
    auto& stage = p.bandStage;
    const double fs = p.sampleRate;

    for (int b = 0; b < numBands; ++b)
    {
        auto& r = stage.records[(size_t) b];
        const auto& params = p.params.bands[(size_t) b];

        // Every state restarts, and every design is made anew at the new rate: a filter,
        // detector or spectral bell designed for the old rate would sound at the wrong
        // frequency.
        clearStates (r.cascadeStates);
        clearStates (r.oldCascadeStates);
        r.creativeState = {};
        r.oldCreativeState = {};
        r.oldCreativeState.slot = 1;
        r.creativeState.slot = 0;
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
        r.satActive = false;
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
    stage.targetBand = -1;
    for (auto& o : stage.targetOffsets)
        o = 0.0f;
    stage.soloBand = stage.soloType = stage.soloSlope = -1;
    stage.soloFreq = stage.soloQ = -1.0f;
    stage.soloCount = 0;
    for (auto& channel : stage.soloStates)
        for (auto& s : channel)
            s = {};
    stage.depthItems.fill ({});
    stage.satMeters.fill (0.0f);
}

void bandScan (TAVIAudioProcessor& p) noexcept
{
    auto& stage = p.bandStage;
    const bool bandModule = isModuleActive (p, moduleBand);
    stage.activeBandCount = 0;

    // Phase rotation needs a look at every band only while one turns or fades.
    stage.rotationRuns = false;
    for (int b = 0; b < numBands; ++b)
    {
        const double angle = phaseRotationOf (p, b);
        stage.rotationAngles[(size_t) b] = angle;
        stage.rotationRuns = stage.rotationRuns || angle != 0.0 || ! p.phaseRotators[(size_t) b].atRest();
    }

    for (int b = 0; b < numBands; ++b)
    {
        auto& r = stage.records[(size_t) b];
        const auto& params = p.params.bands[(size_t) b];
        auto& ramp = stage.bandOnRamps[(size_t) b];
        const bool on = bandIsOn (params);

        if (on || ramp.isSmoothing() || ramp.getCurrentValue() != 0.0f)
        {
            stage.activeBands[(size_t) stage.activeBandCount++] = b;

            if (! r.bandStarted)
            {
                r.bandStarted = true;
                stage.freqGlides[(size_t) b].jumpTo (logFrequencyOf (paramValue (params.freq, 1000.0f)));
                stage.gainGlides[(size_t) b].jumpTo (paramValue (params.gain));
                stage.qGlides[(size_t) b].jumpTo (juce::jmax (0.025f, paramValue (params.q, 1.0f)));
                clearStates (r.cascadeStates);
                clearStates (r.oldCascadeStates);
                resetCreativeStates (p, r, b);
                r.bandLinearPending = false;
                r.bandLinearHoldoff = 0;
                stage.bandInLinearPath[(size_t) b].store (p.road.linearActive && isBandLinearPhaseEligible (p, b),
                                                          std::memory_order_release);
                r.designedShape = -1;
                r.bandXfadePos = 1.0f;
                r.dynamics.bandDynGain = 0.0f;
                resetLevelFollower (r.dynamics.follower);
                r.dynamics.spectral.specParts = 0;
                r.dynamics.spectral.specMeanValid = false;
                p.analysis.bands[(size_t) b].dynGainDb.store (0.0f, std::memory_order_relaxed);
                r.lfoSmoothed = 0.0f;
                r.lfoPhase = 0.0;
                r.lfoCycles = 0.0;
                r.lfoLastCycle = -1.0e18;
            }

            stage.freqGlides[(size_t) b].setFrequencyTarget (logFrequencyOf (paramValue (params.freq, 1000.0f)), p.sampleRate);
            stage.gainGlides[(size_t) b].setGainTarget (paramValue (params.gain), p.sampleRate);
            stage.qGlides[(size_t) b].setQTarget (juce::jmax (0.025f, paramValue (params.q, 1.0f)), p.sampleRate);

            const bool fadeIn = bandModule && on && ! isPlacementMuted (p, paramChoice (params.place, 0, 4, 2))
                                && ! r.bandLinearPending && r.bandLinearHoldoff < 1;
            ramp.setTargetValue (fadeIn ? 1.0f : 0.0f);
        }
        else if (r.bandStarted)
        {
            auto& display = p.analysis.bands[(size_t) b];
            display.modFreqOct.store (0.0f, std::memory_order_relaxed);
            display.modGainDb.store (0.0f, std::memory_order_relaxed);
            display.modQOct.store (0.0f, std::memory_order_relaxed);
            display.lfoValue.store (0.0f, std::memory_order_relaxed);
            display.dynGainDb.store (0.0f, std::memory_order_relaxed);
            display.specCount.store (0, std::memory_order_relaxed);
            r.lfoSmoothed = 0.0f;
            auto& sources = p.modulation.matrix.modSources[b];
            sources[modsource::dynamics] = sources[modsource::automation] = 0.0f;
            sources[modsource::sideChain] = sources[modsource::spectral] = 0.0f;
            r.bandStarted = false;
        }
    }
}

void bandControlAndUpdate (TAVIAudioProcessor& p, const SubBlockContext& context) noexcept
{
    auto& stage = p.bandStage;
    if (stage.depthRequested)
    {
        stage.depthItems.fill ({});
        stage.depthAmounts.fill (0.0f);
        stage.depthRequested = false;
    }

    for (int i = 0; i < stage.activeBandCount; ++i)
    {
        const int b = stage.activeBands[(size_t) i];
        BandGlideValues glide;
        glide.frequency = std::exp (stage.freqGlides[(size_t) b].current);
        glide.q = stage.qGlides[(size_t) b].current;
        glide.gainDb = stage.gainGlides[(size_t) b].current;
        runBandControl (p, b, context, stage.records[(size_t) b].dynamics, glide);
        BandUpdate (p, context, b).run();
    }
}

void bandFilter (TAVIAudioProcessor& p, float* const* channels, const SubBlockContext& context) noexcept
{
    auto& stage = p.bandStage;
    // Left, Right and Stereo bands first, then Mid and Side bands.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < stage.activeBandCount; ++i)
        {
            const int b = stage.activeBands[(size_t) i];
            const bool midSide = stage.records[(size_t) b].designedPlace >= 3;
            if (midSide == (pass == 1))
                filterOneBand (p, b, channels, context);
        }

    for (int i = 0; i < stage.activeBandCount; ++i)
    {
        auto& r = stage.records[(size_t) stage.activeBands[(size_t) i]];
        if (! r.silent && r.bandXfadePos < 1.0f)
            r.bandXfadePos = juce::jmin (1.0f, r.bandXfadePos + context.length * r.bandXfadeStep);
    }
}

void bandStageSilence (TAVIAudioProcessor& p) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = p.bandStage.records[(size_t) b];
        if (r.statesDirty)
        {
            clearStates (r.cascadeStates);
            clearStates (r.oldCascadeStates);
            r.dynamics.spectral.clearBellStates();
            r.statesDirty = false;
        }
        resetCreativeStates (p, r, b);
        r.bandXfadePos = 1.0f;
    }
}

void bandSoloAndRotation (TAVIAudioProcessor& p, float* const* channels, const SubBlockContext& context) noexcept
{
    auto& stage = p.bandStage;
    const int m = context.length;
    const int numChannels = context.numChannels;
    const double fs = p.sampleRate;

    // Band solo: the first listed band with solo on is heard alone.
    int solo = -1;
    for (int i = 0; i < stage.activeBandCount && solo < 0; ++i)
    {
        const int b = stage.activeBands[(size_t) i];
        const auto& params = p.params.bands[(size_t) b];
        if (paramOn (params.solo) && bandIsOn (params))
            solo = b;
    }
    if (solo < 0)
        stage.soloBand = -1;
    else
    {
        const auto& params = p.params.bands[(size_t) solo];
        const int type = truncateToInt (paramValue (params.type));
        const int slope = truncateToInt (paramValue (params.slope, 3.0f));
        const float freq = paramValue (params.freq, 1000.0f), q = paramValue (params.q, 1.0f);
        if (solo != stage.soloBand || type != stage.soloType || slope != stage.soloSlope || freq != stage.soloFreq || q != stage.soloQ)
        {
            if (solo != stage.soloBand)
                for (auto& channel : stage.soloStates)
                    for (auto& s : channel)
                        s = {};
            stage.soloCount = soloFilterDesign (type, fs, juce::jlimit (10.0, 0.45 * fs, (double) freq), q, slope, stage.soloSections);
            stage.soloBand = solo;
            stage.soloType = type;
            stage.soloSlope = slope;
            stage.soloFreq = freq;
            stage.soloQ = q;
        }
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < m; ++j)
            {
                double x = channels[c][j];
                for (int s = 0; s < stage.soloCount; ++s)
                    x = processSection (stage.soloSections[s], stage.soloStates[c][s], x);
                channels[c][j] = std::isfinite (x) ? (float) x : 0.0f;
            }
        for (auto& channel : stage.soloStates)
            for (auto& s : channel)
                if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
                    s = {};
    }

    // Band phase rotation, with the angles this block's scan decided.
    if (! stage.rotationRuns)
        return;
    for (int b = 0; b < numBands; ++b)
    {
        const double angle = stage.rotationAngles[(size_t) b];
        auto& rotator = p.phaseRotators[(size_t) b];
        if (angle == 0.0 && rotator.atRest())
            continue;

        const auto coeffs = designPhaseRotator (angle, std::exp (stage.freqGlides[(size_t) b].current),
                                                stage.qGlides[(size_t) b].current, fs);
        const int place = paramChoice (p.params.bands[(size_t) b].place, 0, 4, 2);
        const bool on = angle != 0.0;
        if ((place == 3 || place == 4) && numChannels == 2)
        {
            float signal[BandRecord::subBlock], rotated[BandRecord::subBlock];
            for (int j = 0; j < m; ++j)
                signal[j] = rotated[j] = place == 3 ? (channels[0][j] + channels[1][j]) * 0.5f
                                                    : (channels[0][j] - channels[1][j]) * 0.5f;
            float* one[1] { rotated };
            rotator.process (one, 1, m, coeffs, on);
            for (int j = 0; j < m; ++j)
            {
                const float d = rotated[j] - signal[j];
                channels[0][j] += d;
                channels[1][j] += place == 3 ? d : -d;
            }
        }
        else if (place == 4)
        {
            continue;   // a Side band has nothing to turn on one channel
        }
        else if (place == 1 && numChannels == 2)
        {
            float* one[1] { channels[1] };
            rotator.process (one, 1, m, coeffs, on);
        }
        else if (place == 2 && numChannels == 2)
        {
            rotator.process (channels, 2, m, coeffs, on);
        }
        else
        {
            float* one[1] { channels[0] };
            rotator.process (one, 1, m, coeffs, on);
        }
    }
}

double phaseRotationOf (const TAVIAudioProcessor& p, int band) noexcept
{
    const auto& params = p.params.bands[(size_t) band];
    if (! paramOn (p.params.phaseModuleMode) || ! isModuleActive (p, modulePhase) || ! bandIsOn (params)
        || isPlacementMuted (p, paramChoice (params.place, 0, 4, 2)))
        return 0.0;
    return wrapPhaseDegrees (paramValue (params.rotation), paramOn (params.invert));
}

void designResetAllBands (TAVIAudioProcessor& p) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = p.bandStage.records[(size_t) b];
        clearStates (r.cascadeStates);
        clearStates (r.oldCascadeStates);
        resetCreativeStates (p, r, b);
        designReset (r, p.road, b);
    }
}

void bandsFollowPhaseSwitch (TAVIAudioProcessor& p) noexcept
{
    auto& stage = p.bandStage;
    if (! p.road.linearActive)
        for (auto& flag : stage.bandInLinearKernel)
            flag.store (false, std::memory_order_relaxed);
    for (int b = 0; b < numBands; ++b)
    {
        stage.bandInLinearPath[(size_t) b].store (p.road.linearActive && isBandLinearPhaseEligible (p, b),
                                                  std::memory_order_release);
        stage.records[(size_t) b].bandLinearPending = false;
        stage.records[(size_t) b].bandLinearHoldoff = 0;
    }
}

void saturationDriver (TAVIAudioProcessor& p, float* const* channels, int numChannels, int numSamples,
                       float* const* harmonicOut) noexcept
{
    auto& stage = p.bandStage;
    if (paramOn (p.params.globals.bypass))
    {
        for (int b = 0; b < numBands; ++b)
        {
            stage.satMeters[(size_t) b] = 0.0f;
            p.modulation.matrix.source (b, modsource::saturation) = 0.0f;
        }
        return;
    }

    const bool modulesOn = isModuleActive (p, moduleSaturation) && isModuleActive (p, moduleProcessing);
    for (int b = 0; b < numBands; ++b)
    {
        auto& r = stage.records[(size_t) b];
        const auto& params = p.params.bands[(size_t) b];
        if (! (modulesOn && paramOn (params.satOn) && bandIsOn (params)))
        {
            r.satActive = false;
            stage.satMeters[(size_t) b] = 0.0f;
            continue;
        }

        const int shape = bandFilterCode (p, b);
        const int region = bandRegion (shape);
        const int model = paramChoice (params.satModel, 0, 9, 2);
        const double q = stage.qGlides[(size_t) b].current;
        r.saturation.prepare (model, p.sampleRate, region, (float) std::exp (stage.freqGlides[(size_t) b].current),
                              (float) (q > 0.025 ? q : 0.025));

        SaturationBandParams sp;
        sp.model = model;
        sp.driveDb = modulatedParamValue (p, b, modtarget::saturationDrive, paramValue (params.satDrive, 10.0f));
        sp.mix = modulatedParamValue (p, b, modtarget::saturationMix, paramValue (params.satMix, 100.0f)) * 0.01f;
        sp.outputDb = modulatedParamValue (p, b, modtarget::saturationOutput, paramValue (params.satOut));
        if (! r.satActive)
        {
            r.saturation.reset();
            r.satPrevParams = sp;
            r.satActive = true;
        }

        double energy[2] {};
        r.saturation.process (channels, juce::jlimit (1, 2, numChannels), numSamples, r.satPrevParams, sp, harmonicOut,
                              energy);
        r.satPrevParams = sp;
        const double harmonicEnergy = energy[0], totalEnergy = energy[1];

        const double raw = totalEnergy > 1.0e-12
            ? juce::jlimit (0.0, 1.0, (10.0 * std::log10 (harmonicEnergy / totalEnergy + 1.0e-12) + 40.0) / 40.0)
            : 0.0;
        auto& meter = stage.satMeters[(size_t) b];
        meter += (float) ((1.0 - std::exp (-numSamples / (0.03 * p.sampleRate))) * (raw - meter));
        p.modulation.matrix.source (b, modsource::saturation) = meter;
    }
}

void updateSplitGainCurves (TAVIAudioProcessor& p) noexcept
{
    auto& road = p.road;
    constexpr int bins = AudioBlockState::numSplitBins;

    // 1. Only a change of a band that takes part in the split rebuilds the curves.
    std::uint64_t hash = 0x14650fb0739d0383ull;
    auto mix = [&hash] (std::uint64_t word) { hash = (hash ^ word) * 0x100000001b3ull; };
    auto mixFloat = [&mix] (float v) { std::uint32_t bits; std::memcpy (&bits, &v, sizeof bits); mix (bits); };
    mixFloat ((float) p.sampleRate);

    bool uses = false;
    int bands[numBands];
    int bandCount = 0;
    for (int b = 0; b < numBands; ++b)
    {
        const auto& params = p.params.bands[(size_t) b];
        if (! bandIsOn (params) || isPlacementMuted (p, paramChoice (params.place, 0, 4, 2)))
            continue;
        bands[bandCount++] = b;
        const int shape = bandFilterCode (p, b);
        mix ((std::uint64_t) b);
        for (auto* v : { params.freq, params.gain, params.q, params.slope, params.ttMode, params.ttT, params.ttN })
            mixFloat (paramValue (v));
        mix ((std::uint64_t) (std::int64_t) shape);
        if (shape >= BandShape::creativeBase)
        {
            CreativeFilterSpec spec;
            fillBandCreativeSpec (p, b, spec);
            mix (creativeSpecHash (spec));
            mix (creativeSpecKey (spec));
        }
        uses = uses || paramChoice (params.ttMode, 0, 2, 0) != 0 || paramValue (params.ttT) != 0.0f || paramValue (params.ttN) != 0.0f;
    }
    if (! uses)
        hash ^= 1515870810ull;
    if (hash == road.splitCurveHash)
        return;
    road.splitCurveHash = hash;

    // 2. No band asks for the split: both parts pass unchanged.
    if (! uses)
    {
        road.transientCurve.fill (1.0f);
        road.tonalCurve.fill (1.0f);
        return;
    }

    // 3. Each band's response with its extra transient and tonal gains, against its plain one.
    std::array<double, bins> base {}, transient {}, tonal {};
    auto addResponse = [&road] (std::array<double, bins>& sum, const BiquadCascade& cascade)
    {
        for (int k = 0; k < bins; ++k)
        {
            const auto z = road.splitBinZ[(size_t) k];
            const double v = cascadeMagnitudeDb (cascade, z, z * z);
            sum[(size_t) k] += std::isfinite (v) ? juce::jlimit (-200.0, 200.0, v) : -200.0;
        }
    };

    for (int i = 0; i < bandCount; ++i)
    {
        const int b = bands[i];
        const auto& params = p.params.bands[(size_t) b];
        const int shape = bandFilterCode (p, b);
        const bool gainOk = ! bandTypeIgnoresGain (shape);
        const double g = gainOk ? paramValue (params.gain) : 0.0;
        const double f = juce::jlimit (10.0, 30000.0, (double) paramValue (params.freq, 1000.0f));
        CreativeFilterSpec spec;
        fillBandCreativeSpec (p, b, spec);
        const int slope = isCutBandType (shape) ? truncateToInt (paramValue (params.slope, 3.0f)) : 1;
        const double q = juce::jmax (0.025, (double) paramValue (params.q, 1.0f));
        const int mode = paramChoice (params.ttMode, 0, 2, 0);
        const CreativeFilterSpec* specPointer = shape >= BandShape::creativeBase ? &spec : nullptr;

        const auto plain = designBandFilter (shape, p.sampleRate, f, g, q, slope, specPointer);
        addResponse (base, plain);

        auto withExtra = [&] (std::array<double, bins>& sum, float extra)
        {
            if (gainOk && extra != 0.0f)
                addResponse (sum, designBandFilter (shape, p.sampleRate, f, juce::jlimit (-36.0, 36.0, g + extra), q, slope, specPointer));
            else
                addResponse (sum, plain);
        };
        // A band that leaves one part alone keeps its plain response in that part's sum,
        // so the part's map stays at unity there.
        if (mode != 2)
            withExtra (transient, paramValue (params.ttT));
        else
            addResponse (transient, plain);
        if (mode != 1)
            withExtra (tonal, paramValue (params.ttN));
        else
            addResponse (tonal, plain);
    }

    // 4. The curves are the parts' own responses relative to the band's plain response.
    for (int k = 0; k < bins; ++k)
    {
        road.transientCurve[(size_t) k] = std::pow (10.0f, (float) juce::jlimit (-40.0, 40.0, transient[(size_t) k] - base[(size_t) k]) / 20.0f);
        road.tonalCurve[(size_t) k] = std::pow (10.0f, (float) juce::jlimit (-40.0, 40.0, tonal[(size_t) k] - base[(size_t) k]) / 20.0f);
    }
}

double bandCurrentFrequency (const TAVIAudioProcessor& p, int band) noexcept
{
    return std::exp (p.bandStage.freqGlides[(size_t) band].current);
}

double bandCurrentQ (const TAVIAudioProcessor& p, int band) noexcept
{
    return p.bandStage.qGlides[(size_t) band].current;
}

const DepthItem* bandDepthItems (TAVIAudioProcessor& p) noexcept
{
    return p.bandStage.depthItems.data();
}

bool bandFadeTargetOn (const TAVIAudioProcessor& p, int band) noexcept
{
    return p.bandStage.bandOnRamps[(size_t) band].getTargetValue() > 0.5f;
}

void sampleStaticResponseDb (const TAVIAudioProcessor& p, int band, float* out256) noexcept
{
    const auto& cascade = p.bandStage.records[(size_t) band].bandStaticCascade;
    for (int k = 0; k < AudioBlockState::numLoudnessPoints; ++k)
        out256[k] = (float) cascadeMagnitudeDb (cascade, p.road.loudnessZ[(size_t) k], p.road.loudnessZ2[(size_t) k]);
}

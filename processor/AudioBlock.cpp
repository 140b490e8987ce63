#include "processor/TAVIAudioProcessor.h"
#include "processor/InputBound.h"
#include "processor/OutputBound.h"
#include "processor/SampleKernels.h"

#include "processor/AutoGain.h"
#include "processor/BandStage.h"
#include "processor/ProcessorServices.h"
#include "processor/ModAutoLane.h"
#include "processor/Transport.h"
#include "dsp/eq/BandTypes.h"

#include <cfloat>
#include <cmath>

// The audio road of one block: buffer set-up, transport, band scan, input stage, the
// phase-mode engines and their switch fade, the tonal/transient split, the equaliser in
// sub-blocks of 16 samples, the global blocks, the rack, monitoring and the meters.

namespace
{
    constexpr int subBlockSize = AudioBlockState::subBlock;

    // Module ids of the band module strip that the audio road switches on and off.
    enum ModuleId
    {
        moduleDynamics = 0, moduleSideChain = 1, modulePhase = 2, moduleBand = 3, moduleOutput = 4,
        moduleProcessing = 5, moduleHarmonics = 7, moduleResonance = 8, moduleUnmask = 9,
        moduleTonalTransient = 10, moduleEnvelope = 11, moduleTarget = 12, moduleSaturation = 13,
        moduleWidener = 14, moduleSpectral = 15
    };

    float gainAbove (float db, float floorDb) noexcept
    {
        return db > floorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    /** The gain after the dry crossfade f·processed + (1 - f)·dry that turns it into
        f'·gain·processed + (1 - f')·dry with weights summing to 1: gain at f = 1, none at
        f = 0, and never the output gain on the dry part. */
    float processedGain (float gain, float f) noexcept
    {
        if (f >= 1.0f)
            return gain;
        if (f <= 0.0f || ! (gain > 1.0e-6f))
            return 1.0f + (gain - 1.0f) * juce::jmax (0.0f, f);
        return gain / (f + gain * (1.0f - f));
    }

    /** NaN, infinite and absurdly large samples become silence before anything hears them. */
    void cleanSamples (float* samples, int numSamples) noexcept
    {
        samplekernels::zeroBeyondBlock (samples, numSamples, maxInputMagnitude);
    }

    void scaleChannels (float* const* channels, int numChannels, int numSamples, const float* gains) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= gains[i];
    }

    /** Fills `values` with the ramp's next n values. */
    template <typename Ramp>
    void rampValues (Ramp& ramp, float* values, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            values[i] = ramp.getNextValue();
    }

    void toMidSide (float* a, float* b, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float mid = (a[i] + b[i]) * 0.5f, side = (a[i] - b[i]) * 0.5f;
            a[i] = mid;
            b[i] = side;
        }
    }

    void fromMidSide (float* a, float* b, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float left = a[i] + b[i], right = a[i] - b[i];
            a[i] = left;
            b[i] = right;
        }
    }

    /** One chunk of a host block, at most the prepared block size long. */
    class ChunkRoad
    {
    public:
        ChunkRoad (TAVIAudioProcessor& processor, float* const* channels, int numChannels,
                   const float* const* sideChain, int numSamples, int hostOffset) noexcept
            : p (processor), bands (bandStageView (processor)), road (processor.road), n (numSamples),
              numCh (numChannels), offset (hostOffset)
        {
            ch[0] = channels[0];
            ch[1] = numChannels > 1 ? channels[1] : channels[0];
            if (sideChain != nullptr)
            {
                sc[0] = sideChain[0];
                sc[1] = sideChain[1];
            }
            fs = p.sampleRate > 0.0 ? p.sampleRate : 48000.0;
        }

        void run() noexcept
        {
            transportAndModules();
            bandScan (bands);
            globalRampTargets();
            inputStage();
            decodeLinks();
            preEqualiserAnalysis();
            reconfiguration();
            tonalTransientSplit();
            dryPath();
            convolution();
            equaliser();
            resonanceControl();
            unmaskStage();
            saturationStage();
            widenerStage();
            rackStage();
            postRackAnalysis();
            listenMonitoring();
            finalGuard();
            p.analysis.writeMeters (view());
        }

    private:
        TAVIAudioProcessor& p;
        const BandStageView bands;   // what the band stage reads and writes of the processor
        AudioBlockState& road;
        const int n, numCh, offset;
        float* ch[2] {};
        const float* sc[2] {};
        double fs = 48000.0;
        TransportFrame transport;
        bool chunkFiltered = false;
        bool envelopeRead = false;
        bool active[16] {};
        bool bypassed = false;

        ChannelView view() const noexcept { return { ch, numCh, n }; }

        /** Whether one of this block's links reads the source kind. */
        bool linkReads (int kind) const noexcept
        {
            const auto& decoded = p.linkSet.audioLinks;
            for (int i = 0; i < juce::jlimit (0, links::maxLinks, decoded.count); ++i)
                if (decoded.links[(size_t) i].out == kind)
                    return true;
            return false;
        }
        bool hasSideChain() const noexcept { return sc[0] != nullptr; }
        float modulated (int target, float x) const noexcept { return modulatedParamValue (p, -1, target, x); }
        float& globalSource (int kind) noexcept { return p.modulation.matrix.source (ModulationMatrix::globalRow, kind); }

        //==========================================================================
        void transportAndModules() noexcept
        {
            transport = readTransport (p, n, offset);
            evaluateModAutoLanes (p, transport.position);
            for (int id = 0; id < 16; ++id)
                active[id] = isModuleActive (p, id);
            p.modulation.satModuleOn = active[moduleSaturation];
            p.modulation.procModuleOn = active[moduleProcessing];
            bypassed = paramOn (p.params.globals.bypass);
        }

        void globalRampTargets() noexcept
        {
            const float processing = ! bypassed && active[moduleProcessing] ? 1.0f : 0.0f;
            road.processFade.setTargetValue (processing);
            road.processGainFade.setTargetValue (processing);
            road.listenLeftRamp.setTargetValue (p.listenLeft.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
            road.listenRightRamp.setTargetValue (p.listenRight.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
            road.listenMidRamp.setTargetValue (p.listenMid.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
            road.listenSideRamp.setTargetValue (p.listenSide.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
            road.outGainRamp.setTargetValue (active[moduleOutput] ? gainAbove (paramValue (p.params.outGain), -100.0f) : 1.0f);
            road.phaseInvRamp.setTargetValue (phaseInvertTarget());
        }

        float phaseInvertTarget() const noexcept
        {
            return active[modulePhase] && modulated (modtarget::phaseInvert, paramValue (p.params.globals.phaseInvert)) > 0.5f
                       ? -1.0f : 1.0f;
        }

        void inputStage() noexcept
        {
            for (int c = 0; c < numCh; ++c)
                cleanSamples (ch[c], n);

            road.inGainRamp.setTargetValue (gainAbove (paramValue (p.params.inGain), -100.0f));
            if (road.inGainRamp.isSmoothing())
            {
                float gains[subBlockSize];
                for (int start = 0; start < n; start += subBlockSize)
                {
                    const int m = juce::jmin (subBlockSize, n - start);
                    rampValues (road.inGainRamp, gains, m);
                    float* part[2] { ch[0] + start, ch[1] + start };
                    scaleChannels (part, numCh, m, gains);
                }
            }
            else if (road.inGainRamp.getTargetValue() != 1.0f)
            {
                const float g = road.inGainRamp.getTargetValue();
                for (int c = 0; c < numCh; ++c)
                    juce::FloatVectorOperations::multiply (ch[c], g, n);
            }
        }

        void preEqualiserAnalysis() noexcept
        {
            p.analysis.writePreEqualiser (view());

            // The envelope follower runs while a link reads its source; without one it
            // rests at silence, and a link that arrives starts it from there.
            envelopeRead = linkReads (modsource::envelope);
            const auto& e = p.params.envelope;
            EnvelopeSettings settings;
            settings.lowHz = paramValue (e.lo, 20.0f);
            settings.highHz = paramValue (e.hi, 20000.0f);
            settings.attackMs = paramValue (e.attack, 10.0f);
            settings.releaseMs = paramValue (e.release, 150.0f);
            settings.sensitivity = paramValue (e.sensitivity, 50.0f);
            if (envelopeRead)
            {
                p.modulation.envelope.process (ch, numCh, n, fs, settings);
                road.envelopeResting = false;
            }
            else
            {
                if (! road.envelopeResting)
                {
                    p.modulation.envelope.reset();
                    road.envelopeResting = true;
                }
                p.modulation.envelope.designFilters (fs, settings);
            }

            auto& tonality = p.modulation.tonality;
            if (active[moduleHarmonics] && p.linkSet.harmonicsLinkSource.load (std::memory_order_relaxed)
                && paramOn (p.params.spectral.harmonicsOn))
                tonality.process (ch[0], numCh > 1 ? ch[1] : nullptr, n, fs);
            else
                tonality.tonality = 0.0f;
            globalSource (modsource::harmonics) = tonality.tonality;
        }

        //==========================================================================
        void reconfiguration() noexcept
        {
            const auto modes = phaseModesInUse (p);
            const bool linearWanted = modes.linear && p.linearKernelReady.load (std::memory_order_acquire);
            const bool naturalWanted = modes.natural && p.naturalKernelReady.load (std::memory_order_acquire);
            const int fft = linearPhaseLength (linearPhaseResolution (p), fs);
            // A set count matters only while its engine runs (a scan of every band each).
            const int linearSetsWanted = linearWanted ? phaseModeSets (p, true) : road.linearSets;
            const int naturalSetsWanted = naturalWanted ? phaseModeSets (p, false) : road.naturalSets;
            const bool ttWanted = paramOn (p.params.spectral.ttOn);
            const bool ttZeroWanted = ttWanted && isZeroLatencyMode (p);

            const bool pending = linearWanted != road.linearActive || naturalWanted != road.naturalActive
                              || road.ttActive != ttWanted || road.ttZeroLatency != ttZeroWanted
                              || (road.linearActive && linearWanted && (fft != road.linearFftSize || linearSetsWanted != road.linearSets))
                              || (road.naturalActive && naturalWanted && naturalSetsWanted != road.naturalSets);

            if (pending)
            {
                if (road.reconfigState != 1 && road.reconfigLevel > 0.0f)
                    road.reconfigState = 1;

                if (road.reconfigLevel <= 0.0f)
                {
                    // The output is silent: the engines can be switched without a click.
                    road.reconfigState = 3;
                    road.reconfigHold = (int) std::lround (fs * 0.008);
                    road.linearActive = linearWanted;
                    road.naturalActive = naturalWanted;
                    road.linearFftSize = linearWanted ? fft : 0;
                    road.linearSets = linearSetsWanted;
                    road.naturalSets = naturalSetsWanted;
                    if (road.ttActive != ttWanted || road.ttZeroLatency != ttZeroWanted)
                    {
                        road.ttActive = ttWanted;
                        road.ttZeroLatency = ttZeroWanted;
                        p.transientFft.reset();
                        p.transientBank.reset();
                        road.splitCurveHash = 0;
                    }
                    p.linearLatch.store (road.linearActive, std::memory_order_release);
                    switchBandsToPhaseMode();
                    p.linearPhaseEngine.reset();
                    p.naturalPhaseEngine.reset();
                    for (auto& line : road.dryDelayLines)
                        std::fill (line.begin(), line.end(), 0.0f);
                    designResetAllBands (bands);
                }
            }
            else if (road.reconfigState == 1)
            {
                road.reconfigState = 2;
            }

            if (road.reconfigState == 3 && ! newKernelsInUse())
                road.reconfigHold = juce::jmax (road.reconfigHold, 576);
        }

        void switchBandsToPhaseMode() noexcept;
        bool newKernelsInUse() const noexcept;

        /** The reconfiguration fade's gain for the next sample. */
        float nextReconfigGain() noexcept
        {
            const float step = (float) (1.0 / (fs * 0.01));
            switch (road.reconfigState)
            {
                case 1:
                    road.reconfigLevel = juce::jmax (0.0f, road.reconfigLevel - step);
                    break;
                case 3:
                    road.reconfigLevel = 0.0f;
                    if (road.reconfigHold-- <= 1)
                        road.reconfigState = 2;
                    break;
                case 2:
                    road.reconfigLevel = juce::jmin (1.0f, road.reconfigLevel + step);
                    if (road.reconfigLevel >= 1.0f)
                        road.reconfigState = 0;
                    break;
                default:
                    break;
            }
            const float level = road.reconfigLevel;
            return level >= 1.0f ? 1.0f : 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * level);
        }

        void tonalTransientSplit() noexcept
        {
            if (! road.ttActive)
            {
                p.modulation.splitMeter.store (0.0f, std::memory_order_relaxed);
                globalSource (modsource::tonalTransient) = 0.0f;
                return;
            }

            updateSplitGainCurves (bands);
            const auto& s = p.params.spectral;
            const bool soloTransient = paramOn (s.ttSoloT), soloTonal = paramOn (s.ttSoloN);
            TransientSplitParams params;
            params.separation = juce::jlimit (0.0f, 100.0f, modulated (modtarget::splitSeparation, paramValue (s.ttSep, 50.0f))) * 0.01f;
            params.decay = juce::jlimit (0.0f, 100.0f, modulated (modtarget::splitDecay, paramValue (s.ttDecay, 30.0f))) * 0.01f;
            params.smoothingMs = 10.0f;
            params.transientGain = gainAbove (modulated (modtarget::transientOut, paramValue (s.ttOutT)), -100.0f)
                                   * (soloTonal && ! soloTransient ? 0.0f : 1.0f);
            params.tonalGain = gainAbove (modulated (modtarget::tonalOut, paramValue (s.ttOutN)), -100.0f)
                               * (soloTransient && ! soloTonal ? 0.0f : 1.0f);
            params.neutral = bypassed || ! active[moduleTonalTransient] || ! active[moduleProcessing];

            float activity;
            if (road.ttZeroLatency)
            {
                p.transientBank.process (ch, numCh, n, params, road.transientCurve.data(), road.tonalCurve.data());
                activity = p.transientBank.transientShare;
            }
            else
            {
                p.transientFft.process (ch, numCh, n, params, road.transientCurve.data(), road.tonalCurve.data());
                activity = p.transientFft.transientShare;
            }
            p.modulation.splitMeter.store (activity, std::memory_order_relaxed);
            globalSource (modsource::tonalTransient) = activity;
        }

        void dryPath() noexcept
        {
            road.dryDelaySamples = (road.linearActive ? linearPhaseDelay (p, road.linearFftSize, road.linearSets) : 0)
                                 + (road.naturalActive ? 320 * road.naturalSets : 0);
            if (road.dryDelaySamples < 1)
                return;

            const int delay = juce::jmin (road.dryDelaySamples, road.dryMask);
            for (int c = 0; c < numCh; ++c)
            {
                auto& line = road.dryDelayLines[c];
                float* out = road.dryBuffer.getWritePointer (c);
                int pos = road.dryWritePos;
                for (int i = 0; i < n; ++i)
                {
                    line[(size_t) pos] = ch[c][i];
                    out[i] = line[(size_t) ((pos - delay) & road.dryMask)];
                    pos = (pos + 1) & road.dryMask;
                }
            }
            road.dryWritePos = (road.dryWritePos + n) & road.dryMask;
        }

        void convolution() noexcept
        {
            if (road.naturalActive)
                p.naturalPhaseEngine.process (ch, numCh, n);
            if (road.linearActive)
                p.linearPhaseEngine.process (ch, numCh, n);
        }

        void decodeLinks() noexcept
        {
            p.linkSet.decodeLinkSlots();
        }

        //==========================================================================
        void equaliser() noexcept
        {
            SubBlockContext context;
            context.numChannels = numCh;
            context.transport = &transport;

            // When every band is idle at the chunk's first sub-block, the bands filter the
            // whole chunk at once and no band needs control work until the next chunk; the
            // dry signal of the later sub-blocks is then kept aside before filtering.
            chunkFiltered = false;

            for (int start = 0; start < n; start += subBlockSize)
            {
                const int m = juce::jmin (subBlockSize, n - start);
                context.start = start;
                context.length = m;
                float* part[2] { ch[0] + start, ch[1] + start };

                // 1. Sources of this sub-block.
                globalSource (modsource::envelope) = active[moduleEnvelope] && envelopeRead ? p.modulation.envelope.valueForSubBlock (start) : 0.0f;
                globalSource (modsource::link) = juce::jlimit (0.0f, 1.0f,
                    modulated (modtarget::linkDrive, paramValue (p.params.envelope.macro)) * 0.01f);
                p.modulation.matrix.sumLinks (p.linkSet.audioLinks);

                // 2. Dry copy.
                const bool dryHeld = road.dryDelaySamples >= 1 || chunkFiltered;
                for (int c = 0; c < numCh; ++c)
                {
                    const float* source = dryHeld ? road.dryBuffer.getReadPointer (c) + start : part[c];
                    std::copy (source, source + m, road.dryScratch[c]);
                }
                context.dry[0] = road.dryScratch[0];
                context.dry[1] = road.dryScratch[numCh > 1 ? 1 : 0];
                context.sideChain[0] = hasSideChain() ? sc[0] + start : nullptr;
                context.sideChain[1] = hasSideChain() ? sc[1] + start : nullptr;

                // 3. Processing state.
                const bool fading = road.processFade.isSmoothing();
                const bool off = ! fading && road.processFade.getTargetValue() == 0.0f;

                // 4.-5. Band control and update.
                if (! chunkFiltered)   // after an idle chunk's first sub-block no band needs control
                    bandControlAndUpdate (bands, context, start > 0);

                // 6. Automatic gain evaluation.
                const bool autoGainOn = active[moduleOutput] && paramOn (p.params.globals.autoGain)
                                        && road.processFade.getTargetValue() != 0.0f;
                evaluateAutoGain (p, autoGainOn);

                // 7. Filtering, or silence of every band state while the equaliser is off.
                if (off)
                {
                    bandStageSilence (bands);
                    if (p.depthBank.anySectionActive())
                        p.depthBank.reset();
                    if (road.dryDelaySamples >= 1)
                        for (int c = 0; c < numCh; ++c)
                            std::copy (road.dryScratch[c], road.dryScratch[c] + m, part[c]);
                }
                else
                {
                    if (start == 0 && m < n && ! fading && allBandsIdle (p.bandStage))
                        filterIdleChunk (context);
                    if (! chunkFiltered)
                        bandFilter (bands, part, context);
                    if (numCh == 2 && (p.bandStage.depthRequested || p.depthBank.isRendering()))
                        p.depthBank.process (part[0], part[1], m, bandDepthItems (p.bandStage));

                    // 8. Solo and band phase rotation.
                    bandSoloAndRotation (bands, part, context);
                }

                // 9. Polarity of the equaliser output.
                const float invertTarget = phaseInvertTarget();
                if (off)
                    road.phaseInvRamp.setCurrentAndTargetValue (invertTarget);
                else
                {
                    road.phaseInvRamp.setTargetValue (invertTarget);
                    if (road.phaseInvRamp.isSmoothing() || road.phaseInvRamp.getTargetValue() < 0.0f)
                    {
                        float gains[subBlockSize];
                        rampValues (road.phaseInvRamp, gains, m);
                        scaleChannels (part, numCh, m, gains);
                    }
                }

                // 10. Crossfade against the dry signal while processing fades in or out.
                float f[subBlockSize];
                if (fading)
                {
                    rampValues (road.processFade, f, m);
                    for (int c = 0; c < numCh; ++c)
                        for (int i = 0; i < m; ++i)
                            part[c][i] = (part[c][i] - road.dryScratch[c][i]) * f[i] + road.dryScratch[c][i];
                }

                // 11. Loudness measurement of the automatic gain.
                if (autoGainOn && ! off)
                    measureAutoGain (p, part, numCh, m);

                // 12. Output gain, automatic gain and the reconfiguration fade; while none of
                // them moves the gain is one constant (and nothing at all when it is 1).
                // While processing fades the gain reaches the processed part alone, weighing
                // it against the dry part as one crossfade (processedGain): a gain that makes
                // up for the bands' cuts must not reach the dry signal, or switching the
                // processing off or on blasts it by as much.
                if (road.outGainRamp.isSmoothing() || road.autoGainRamp.isSmoothing() || road.processGainFade.isSmoothing()
                    || fading || road.reconfigState != 0 || road.reconfigLevel < 1.0f)
                {
                    float gains[subBlockSize];
                    for (int i = 0; i < m; ++i)
                    {
                        const float out = road.outGainRamp.getNextValue() * road.autoGainRamp.getNextValue();
                        road.processGainFade.getNextValue();
                        gains[i] = processedGain (out, fading ? f[i] : road.processFade.getTargetValue()) * nextReconfigGain();
                    }
                    scaleChannels (part, numCh, m, gains);
                }
                else
                {
                    const float out = road.outGainRamp.getTargetValue() * road.autoGainRamp.getTargetValue();
                    const float g = (out - 1.0f) * road.processGainFade.getTargetValue() + 1.0f;
                    if (g != 1.0f)
                        for (int c = 0; c < numCh; ++c)
                            for (int i = 0; i < m; ++i)
                                part[c][i] *= g;
                }
            }
        }

        /** Filters the whole chunk with the idle bands, keeping the dry signal of the
            sub-blocks after the first in the dry buffer when no dry delay fills it. */
        void filterIdleChunk (const SubBlockContext& first) noexcept
        {
            if (road.dryBuffer.getNumSamples() < n || road.dryBuffer.getNumChannels() < numCh)
                return;
            if (road.dryDelaySamples < 1)
                for (int c = 0; c < numCh; ++c)
                    std::copy (ch[c], ch[c] + n, road.dryBuffer.getWritePointer (c));
            SubBlockContext whole = first;
            whole.start = 0;
            whole.length = n;
            bandFilterIdleChunk (bands, ch, whole);
            chunkFiltered = true;
        }

        //==========================================================================
        void resonanceControl() noexcept
        {
            const auto& s = p.params.spectral;
            const bool on = paramOn (s.resOn) && ! bypassed && active[moduleResonance] && active[moduleProcessing];
            p.modulation.matrix.sumLinks (p.linkSet.audioLinks);

            float amount = on ? juce::jlimit (0.0f, 1.0f, modulated (modtarget::resonanceAmount, paramValue (s.resAmount, 50.0f)) * 0.01f) : 0.0f;
            for (auto& r : p.resonance)
            {
                r.setTiming (paramOn (s.resAuto, true), modulated (modtarget::resonanceAttack, paramValue (s.resAtt, 5.0f)),
                             modulated (modtarget::resonanceRelease, paramValue (s.resRel, 80.0f)));
                r.setRange (modulated (modtarget::resonanceLow, paramValue (s.resLo, 20.0f)),
                            modulated (modtarget::resonanceHigh, paramValue (s.resHi, 20000.0f)));
            }

            const int mode = numCh == 2 ? paramChoice (s.resMode, 0, 2, 0) : 0;
            if (mode != road.resonanceMode)
            {
                if (isSettled (p.resonance[0]) && isSettled (p.resonance[1]))
                {
                    road.resonanceMode = mode;
                    for (auto& r : p.resonance)
                        r.reset();
                }
                amount = 0.0f;
            }

            if (road.resonanceMode == 0 || numCh < 2)
                p.resonance[0].process (ch, numCh, n, amount);
            else if (amount > 0.0f || ! isSettled (p.resonance[0]) || ! isSettled (p.resonance[1]))
            {
                if (road.resonanceMode == 1)
                    toMidSide (ch[0], ch[1], n);
                p.resonance[0].process (&ch[0], 1, n, amount);
                p.resonance[1].process (&ch[1], 1, n, amount);
                if (road.resonanceMode == 1)
                    fromMidSide (ch[0], ch[1], n);
            }

            globalSource (modsource::resonance) = on ? juce::jlimit (0.0f, 1.0f, resonanceReduction (p) / 18.0f) : 0.0f;
        }

        void unmaskStage() noexcept
        {
            const auto& s = p.params.spectral;
            p.analysis.sideChainPresent.store (hasSideChain(), std::memory_order_relaxed);
            const bool on = paramOn (s.maskOn) && ! bypassed && active[moduleUnmask] && active[moduleProcessing];
            p.modulation.matrix.sumLinks (p.linkSet.audioLinks);

            float amount = on ? juce::jlimit (0.0f, 1.0f, modulated (modtarget::unmaskAmount, paramValue (s.maskAmount, 50.0f)) * 0.01f) : 0.0f;
            for (auto& u : p.unmask)
            {
                u.setTiming (paramOn (s.maskAuto, true), modulated (modtarget::unmaskAttack, paramValue (s.maskAtt, 10.0f)),
                             modulated (modtarget::unmaskRelease, paramValue (s.maskRel, 150.0f)));
                u.setRange (modulated (modtarget::unmaskLow, paramValue (s.maskLo, 20.0f)),
                            modulated (modtarget::unmaskHigh, paramValue (s.maskHi, 20000.0f)));
            }

            const int mode = numCh == 2 ? paramChoice (s.maskMode, 0, 2, 0) : 0;
            if (mode != road.unmaskMode)
            {
                if (isSettled (p.unmask[0]) && isSettled (p.unmask[1]))
                {
                    road.unmaskMode = mode;
                    for (auto& u : p.unmask)
                        u.reset();
                }
                amount = 0.0f;
            }

            // The side-chain view shows the main signal before and after unmask.
            auto& captures = p.analysis.unmaskCapture;
            const bool capture = hasSideChain() && p.analysis.scViewOn.load (std::memory_order_relaxed)
                                 && (int) captures[0].size() >= n;
            if (capture)
            {
                std::copy (ch[0], ch[0] + n, captures[0].begin());
                std::copy (ch[numCh > 1 ? 1 : 0], ch[numCh > 1 ? 1 : 0] + n, captures[1].begin());
            }

            const float* sideChain[2] { sc[0], sc[1] };
            if (road.unmaskMode == 0 || numCh < 2)
                p.unmask[0].process (ch, numCh, n, hasSideChain() ? sideChain : nullptr, hasSideChain() ? 2 : 0, amount);
            else if ((amount > 0.0f && hasSideChain()) || ! isSettled (p.unmask[0]) || ! isSettled (p.unmask[1]))
                unmaskInPairs (amount);

            if (capture)
            {
                auto& rings = p.analysis.scRings;
                ringPush (rings[0], sc[0], n);
                ringPush (rings[1], sc[1], n);
                ringPush (rings[2], captures[0].data(), n);
                ringPush (rings[3], captures[1].data(), n);
                ringPush (rings[4], ch[0], n);
                ringPush (rings[5], ch[numCh > 1 ? 1 : 0], n);
            }

            globalSource (modsource::unmask) = on ? juce::jlimit (0.0f, 1.0f, unmaskReduction (p) / 24.0f) : 0.0f;
        }

        /** Mid/side or left/right unmask: each instance takes one main channel and the
            matching side-chain channel, in chunks that fit the side buffers. */
        void unmaskInPairs (float amount) noexcept
        {
            const int mode = road.unmaskMode;
            const int chunk = juce::jmin (256, (int) road.sideBuffers[0].size());
            for (int start = 0; start < n; start += chunk)
            {
                const int m = juce::jmin (chunk, n - start);
                float* a = road.sideBuffers[0].data();
                float* b = road.sideBuffers[1].data();
                for (int i = 0; i < m; ++i)
                {
                    a[i] = hasSideChain() ? sc[0][start + i] : 0.0f;
                    b[i] = hasSideChain() ? sc[1][start + i] : 0.0f;
                }
                if (mode == 1)
                {
                    toMidSide (a, b, m);
                    toMidSide (ch[0] + start, ch[1] + start, m);
                }
                float* main0 = ch[0] + start;
                float* main1 = ch[1] + start;
                const float* side0 = a;
                const float* side1 = b;
                p.unmask[0].process (&main0, 1, m, hasSideChain() ? &side0 : nullptr, hasSideChain() ? 1 : 0, amount);
                p.unmask[1].process (&main1, 1, m, hasSideChain() ? &side1 : nullptr, hasSideChain() ? 1 : 0, amount);
                if (mode == 1)
                    fromMidSide (ch[0] + start, ch[1] + start, m);
            }
        }

        void saturationStage() noexcept
        {
            auto& a = p.analysis;
            auto& harmonics = a.harmonicCapture;
            bool capture = a.satViewOn.load (std::memory_order_relaxed) && ! bypassed
                           && active[moduleSaturation] && active[moduleProcessing]
                           && (int) harmonics[0].size() >= n;
            if (capture)
            {
                capture = false;
                for (int b = 0; b < TAVIAudioProcessor::numBands && ! capture; ++b)
                {
                    const auto& band = p.params.bands[(size_t) b];
                    capture = paramOn (band.satOn) && paramOn (band.used) && paramOn (band.on, true);
                }
            }

            if (! capture)
                return saturationDriver (bands, ch, numCh, n, nullptr);

            ringPushChannel (a.satRings[0], view(), 0);
            ringPushChannel (a.satRings[1], view(), 1);
            std::fill (harmonics[0].begin(), harmonics[0].begin() + n, 0.0f);
            std::fill (harmonics[1].begin(), harmonics[1].begin() + n, 0.0f);
            float* outputs[2] { harmonics[0].data(), harmonics[1].data() };
            saturationDriver (bands, ch, numCh, n, outputs);
            if (numCh < 2)
                std::copy (harmonics[0].begin(), harmonics[0].begin() + n, harmonics[1].begin());
            ringPush (a.satRings[2], harmonics[0].data(), n);
            ringPush (a.satRings[3], harmonics[1].data(), n);
        }

        void widenerStage() noexcept
        {
            if (numCh < 2)
            {
                globalSource (modsource::stereoWidener) = 0.0f;
                return;
            }

            const auto& w = p.params.widener;
            const bool globalOn = paramOn (w.on) && ! bypassed && active[moduleProcessing] && active[moduleWidener];
            const bool bandsMode = paramOn (w.mode);
            const bool scratchFits = (int) road.bandScratch.size() >= 4 * n;

            // The band wideners run as one chain that fades as a whole, side by side with
            // the global widener while both sound (WidenerPaths). While the chain is
            // silent, the band records (a cache line each) are not visited at all.
            auto& paths = road.widenerPaths;
            const bool chainRuns = paths.beginChain (globalOn && bandsMode) && scratchFits;
            const bool globalWanted = globalOn && ! bandsMode;
            if (globalWanted && ! road.globalWidenerActive)
            {
                p.widener.reset();
                road.globalWidenerActive = true;
            }
            paths.keepInput (ch[0], ch[1], n, road.globalWidenerActive);

            const bool bandsLook = chainRuns || ! road.bandWidenersIdle;
            bool anyBandWidener = false;
            for (int b = 0; b < (bandsLook ? TAVIAudioProcessor::numBands : 0); ++b)
            {
                auto& bandWidener = p.widenerBands[(size_t) b];
                if (! chainRuns)
                {
                    bandWidener.active = false;
                    continue;
                }
                const auto& band = p.params.bands[(size_t) b];
                const bool wanted = paramOn (band.used) && paramOn (band.on, true);
                if (! wanted && ! bandWidener.active)
                    continue;

                WidenerParams wp;
                wp.width = juce::jlimit (0.0f, 3.0f, paramValue (band.width, 100.0f) * 0.01f);
                wp.rotation = juce::jlimit (-1.0f, 1.0f, paramValue (band.wRot) * 0.01f);
                wp.pan = juce::jlimit (-1.0f, 1.0f, paramValue (band.wPan) * 0.01f);
                wp.level = gainAbove (paramValue (band.wLevel), -24.0f);
                wp.fxOn = paramOn (band.wFx);
                wp.fxType = paramChoice (band.wFxType, 0, 2, 0);
                wp.fxMix = juce::jlimit (0.0f, 1.0f, paramValue (band.wMix, 100.0f) * 0.01f);
                wp.shiftCents = paramValue (band.wShift, 10.27f);
                wp.tightMs = paramValue (band.wTight, 1000.0f);
                wp.delayMs = paramValue (band.wDelay, 25.95f);
                wp.sizeMs = paramValue (band.wSize, 10.0f);
                wp.warm = paramOn (band.wWarm, true);
                const bool neutral = wp.width == 1.0f && wp.rotation == 0.0f && wp.pan == 0.0f && wp.level == 1.0f
                                     && (! wp.fxOn || wp.fxMix == 0.0f);
                const bool needed = wanted && ! neutral;

                if (! bandWidener.active && needed)
                {
                    bandWidener.start (! paths.chainAtFull());
                    bandWidener.active = true;
                    paths.bandStarted (wp);
                }
                if (! bandWidener.active)
                    continue;

                const int shape = bandFilterCode (p, b);
                bandWidener.setFilter (bandRegion (shape), (float) bandCurrentFrequency (p.bandStage, b),
                                       (float) juce::jmax (bandCurrentQ (p.bandStage, b), 0.025));
                bandWidener.process (ch[0], ch[1], n, wp, needed ? 1.0f : 0.0f, road.bandScratch.data());
                if (! needed && bandWidener.widener.tailLength() == 0)
                    bandWidener.active = false;
                anyBandWidener = anyBandWidener || bandWidener.active;
            }
            if (chainRuns)
                paths.endChain (ch[0], ch[1], n);
            if (chainRuns && paths.chainSilent())
            {
                for (auto& bandWidener : p.widenerBands)
                    bandWidener.active = false;
                anyBandWidener = false;
            }
            if (bandsLook)
                road.bandWidenersIdle = ! anyBandWidener;

            if (road.globalWidenerActive)
            {
                WidenerParams wp;
                wp.width = juce::jlimit (0.0f, 3.0f, modulated (modtarget::widenerWidth, paramValue (w.width, 100.0f)) * 0.01f);
                wp.fxOn = paramOn (w.fx);
                wp.fxType = paramChoice (w.fxType, 0, 2, 0);
                wp.fxMix = juce::jlimit (0.0f, 1.0f, modulated (modtarget::widenerMix, paramValue (w.mix, 100.0f)) * 0.01f);
                wp.shiftCents = paramValue (w.shift, 10.27f);
                wp.tightMs = paramValue (w.tight, 1000.0f);
                wp.delayMs = paramValue (w.delay, 25.95f);
                wp.sizeMs = paramValue (w.size, 10.0f);
                wp.warm = paramOn (w.warm, true);
                wp.rotation = juce::jlimit (-1.0f, 1.0f, modulated (modtarget::widenerRotate, paramValue (w.rotation)) * 0.01f);
                wp.pan = juce::jlimit (-1.0f, 1.0f, modulated (modtarget::widenerPan, paramValue (w.pan)) * 0.01f);
                wp.bassBypass = paramOn (w.bass);
                wp.bassHz = paramValue (w.bassFreq, 150.0f);
                wp.bassGain = gainAbove (paramValue (w.bassGain), -24.0f);
                wp.level = gainAbove (modulated (modtarget::widenerLevel, paramValue (w.level)), -24.0f);
                const bool globalSounds = globalWanted || paths.holdsGlobal();
                paths.runGlobal (p.widener, ch[0], ch[1], n, wp, globalSounds ? 1.0f : 0.0f);
                if (! globalSounds && p.widener.tailLength() == 0)
                    road.globalWidenerActive = false;
            }

            writeWidthScope (p.widthScopeRing, p.widthScopeWritePos, ch[0], ch[1], n);
            // The width meter runs while a link reads it; without one it rests at 0.
            if (linkReads (modsource::stereoWidener))
                p.modulation.width.process (ch[0], ch[1], n, fs);
            else
                p.modulation.width.reset();
            globalSource (modsource::stereoWidener) = p.modulation.width.widthRatio;
        }

        /** Stage 17: the eight rack bays, in order, on the equaliser's output. */
        void rackStage() noexcept
        {
            p.rack.process (ch, numCh, n, p.soloBay.load (std::memory_order_relaxed));
        }

        void postRackAnalysis() noexcept
        {
            p.analysis.writePostRack (view());
            auto& phase = globalSource (modsource::phase);
            phase = p.modulation.correlation.process (ch[0], ch[1], numCh, n, fs,
                                                      p.linkSet.phaseLinkSource.load (std::memory_order_relaxed), phase);
            p.modulation.matrix.publish();
        }

        void listenMonitoring() noexcept
        {
            if (numCh < 2)
                return;

            auto& l = road.listenLeftRamp;
            auto& r = road.listenRightRamp;
            if (l.isSmoothing() || r.isSmoothing() || l.getTargetValue() > 0.0f || r.getTargetValue() > 0.0f)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float lv = l.getNextValue(), rv = r.getNextValue();
                    const float left = ch[0][i], right = ch[1][i];
                    ch[0][i] = left + (1.0f - lv) * rv * (right - left);
                    ch[1][i] = right + (1.0f - rv) * lv * (left - right);
                }
            }

            auto& a = road.listenMidRamp;
            auto& s = road.listenSideRamp;
            if (a.isSmoothing() || s.isSmoothing() || a.getTargetValue() > 0.0f || s.getTargetValue() > 0.0f)
            {
                for (int i = 0; i < n; ++i)
                {
                    const float av = a.getNextValue(), sv = s.getNextValue();
                    const float left = ch[0][i], right = ch[1][i];
                    const float mid = (left + right) * 0.5f, side = (left - right) * 0.5f;
                    ch[0][i] = left + (1.0f - sv) * av * (mid - left) + (1.0f - av) * sv * (side - left);
                    ch[1][i] = right + (1.0f - sv) * av * (mid - right) + (1.0f - av) * sv * (-side - right);
                }
            }
        }

        /** Whatever an engine did, the host and the meters never receive a non-finite sample. */
        void finalGuard() noexcept
        {
            for (int c = 0; c < numCh; ++c)
                samplekernels::zeroBeyondBlock (ch[c], n, maxOutputMagnitude);
        }
    };

    void ChunkRoad::switchBandsToPhaseMode() noexcept
    {
        bandsFollowPhaseSwitch (bands);
    }

    bool ChunkRoad::newKernelsInUse() const noexcept
    {
        // Until an engine plays a kernel of the new configuration the output stays silent.
        const int factor = rateFactor (fs);
        if (road.linearActive && p.linearPhaseEngine.activeIrLength() != (factor * 1024 + road.linearFftSize) * road.linearSets)
            return false;
        if (road.naturalActive && p.naturalPhaseEngine.activeIrLength() != 576 * road.naturalSets)
            return false;
        return true;
    }
}

//==============================================================================
void TAVIAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // 1. Buffer set-up. A buffer without channels has nothing to touch at all.
    const int bufferChannels = buffer.getNumChannels();
    if (bufferChannels <= 0)
        return;

    const int numSamples = buffer.getNumSamples();
    const int inputChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    const int viewChannels = juce::jmax (1, juce::jmin (bufferChannels, inputChannels));
    const int numChannels = juce::jmin (2, viewChannels);

    const float* sideChain[2] {};
    bool hasSideChain = false;
    if (getBusCount (true) > 1)
    {
        if (auto* bus = getBus (true, 1); bus != nullptr && bus->isEnabled())
        {
            const int first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
            const int count = juce::jmin (bus->getNumberOfChannels(), bufferChannels - first);
            if (first >= 0 && count >= 1)
            {
                hasSideChain = true;
                // The side chain is cleaned like the main input: its samples steer detectors.
                for (int c = 0; c < juce::jmin (2, count); ++c)
                    cleanSamples (buffer.getWritePointer (first + c), numSamples);
                sideChain[0] = buffer.getReadPointer (first);
                sideChain[1] = buffer.getReadPointer (count > 1 ? first + 1 : first);
            }
        }
    }

    const int outputChannels = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
    for (int c = inputChannels; c < juce::jmin (outputChannels, bufferChannels); ++c)
        buffer.clear (c, 0, numSamples);

    if (numSamples == 0)
        return;

    float* channels[2] { buffer.getWritePointer (0), buffer.getWritePointer (numChannels > 1 ? 1 : 0) };

    // Without preparation there is nothing sized to process with: clean and pass through.
    if (road.preparedBlockSize <= 0)
    {
        for (int c = 0; c < numChannels; ++c)
            cleanSamples (channels[c], numSamples);
        return;
    }

    // A host block longer than the prepared size runs in chunks of the prepared size, so
    // that nothing is ever reallocated or skipped on the audio thread.
    for (int start = 0; start < numSamples; start += road.preparedBlockSize)
    {
        const int length = juce::jmin (road.preparedBlockSize, numSamples - start);
        float* part[2] { channels[0] + start, channels[1] + start };
        const float* sidePart[2] { hasSideChain ? sideChain[0] + start : nullptr, hasSideChain ? sideChain[1] + start : nullptr };
        ChunkRoad (*this, part, numChannels, hasSideChain ? sidePart : nullptr, length, start).run();
    }
}

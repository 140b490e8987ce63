#include "processor/ChunkRoad.h"

#include "processor/AutoGain.h"

#include <algorithm>
#include <cstring>

// The equaliser in sub-blocks of 16 samples: link sums, band control and update, the
// automatic gain, the band filters (or the whole chunk at once while every band is idle),
// solo and phase rotation, polarity, the processing crossfade against the dry signal and
// the output gain with the reconfiguration fade.

using namespace chunkroad;

namespace
{
    /** A level no band's states are told from rest by: -200 dBFS. */
    constexpr float bandRestLevel = 1.0e-10f;
}

namespace
{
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
}

void ChunkRoad::equaliser() noexcept
{
    SubBlockContext context;
    context.numChannels = numCh;
    context.transport = &transport;

    // When every band is idle at the chunk's first sub-block, the bands filter the
    // whole chunk at once and no band needs control work until the next chunk; the
    // dry signal of the later sub-blocks is then kept aside before filtering.
    chunkFiltered = false;
    // While some band moves, the idle bands ahead of it may run over the whole chunk
    // first (filterIdleLead); the dry signal of the later sub-blocks is then kept aside too.
    bool leadFiltered = false;
    // And the idle bands after the last that moves may run over the whole chunk after
    // its sub-blocks, while all that follows them in a sub-block is a constant gain
    // (idleTrailMayWait); when that stops the trail runs over the sub-blocks so far.
    bool trailHeld = false;
    road.switchFaded = false;
    bandClearFilteredAhead (p.bandStage);
    // The bands' states stay at rest (after a phase-mode switch cleared them) until a
    // chunk brings them a sample above silence.
    if (p.bandStage.statesAtRest)
        for (int c = 0; c < numCh && p.bandStage.statesAtRest; ++c)
            for (int i = 0; i < n && p.bandStage.statesAtRest; ++i)
                p.bandStage.statesAtRest = std::abs (ch[c][i]) < bandRestLevel;

    for (int start = 0; start < n; start += subBlockSize)
    {
        const int m = juce::jmin (subBlockSize, n - start);
        context.start = start;
        context.length = m;
        float* part[2] { ch[0] + start, ch[1] + start };

        // 1. Sources of this sub-block.
        globalSource (modsource::envelope) = active[ModuleId::envelope] && envelopeRead ? p.modulation.envelope.valueForSubBlock (start) : 0.0f;
        globalSource (modsource::link) = juce::jlimit (0.0f, 1.0f,
            modulated (modtarget::linkDrive, paramValue (p.params.envelope.macro)) * 0.01f);
        p.modulation.matrix.sumLinks (p.linkSet.audioLinks);

        // 2. Dry copy.
        const bool dryHeld = road.dryDelaySamples >= 1 || chunkFiltered || leadFiltered;
        for (int c = 0; c < numCh; ++c)
        {
            const float* source = dryHeld ? road.dryBuffer.getReadPointer (c) + start : part[c];
            if (m == subBlockSize)   // a copy of known length, inline rather than a library call
                std::memcpy (road.dryScratch[c], source, subBlockSize * sizeof (float));
            else
                std::copy (source, source + m, road.dryScratch[c]);
        }
        context.dry[0] = road.dryScratch[0];
        context.dry[1] = road.dryScratch[numCh > 1 ? 1 : 0];
        // The later sub-blocks' dry signal stands already in the dry buffer, or after the
        // first sub-block (which may yet run the idle lead over the chunk in place) in the
        // channels, which nothing filters beyond the sub-block at hand.
        const bool restStands = dryHeld || start > 0;
        for (int c = 0; c < 2; ++c)
        {
            const int from = c < numCh ? c : 0;
            context.dryRest[c] = ! restStands ? nullptr
                                 : dryHeld    ? road.dryBuffer.getReadPointer (from) + start
                                              : ch[from] + start;
        }
        context.restLength = restStands ? n - start : 0;
        context.sideChain[0] = hasSideChain() ? sc[0] + start : nullptr;
        context.sideChain[1] = hasSideChain() ? sc[1] + start : nullptr;

        // 3. Processing state.
        const bool fading = road.processFade.isSmoothing();
        const bool off = ! fading && road.processFade.getTargetValue() == 0.0f;

        // 4.-5. Band control and update.
        if (! chunkFiltered)   // after an idle chunk's first sub-block no band needs control
            bandControlAndUpdate (bands, context, start > 0);
        if (trailHeld && ! idleTrailMayWait (off, fading))
        {
            bandFilterIdleTrail (bands, ch, start);
            trailHeld = false;
        }

        // 6. Automatic gain evaluation. While the phase-mode switch fades the processed
        // signal out, holds it silent and fades it in again, the gain neither measures nor
        // moves: what it would hear there is the switch, not the curve (a silent processed
        // signal against the dry program coming back through the new latency lifted it),
        // and the returning program played under that gain for as long as the measurement
        // took to learn it again. It takes up on the returning program where it left off.
        const bool autoGainOn = active[ModuleId::output] && paramOn (p.params.globals.autoGain)
                                && road.processFade.getTargetValue() != 0.0f;
        const bool autoGainHeld = autoGainOn && road.reconfigState != ReconfigState::idle;
        if (! autoGainHeld)
            evaluateAutoGain (p, autoGainOn);
        else if (road.reconfigState == ReconfigState::silentHold)
            dropUnheardAutoGainLift (p);

        // 7. Filtering, or silence of every band state while the equaliser is off.
        float curve[2][subBlockSize];   // the bands' output before the solo filter
        bool soloHeard = false;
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
            if (start == 0 && m < n && ! fading)
            {
                // The solo stage picks its band at this sub-block and keeps it for the
                // chunk, so the trail's look at the bands' solo holds for the chunk too.
                noBandSoloed = true;
                for (int i = 0; i < p.bandStage.activeBandCount && noBandSoloed; ++i)
                    noBandSoloed = ! paramOn (p.params.bands[(size_t) p.bandStage.activeBands[(size_t) i]].solo);
                if (allBandsIdle (p.bandStage))
                    filterIdleChunk (context);
                else
                {
                    leadFiltered = filterIdleLead (context);
                    trailHeld = idleTrailMayWait (off, fading) && bandMarkIdleTrail (bands, numCh) > 0;
                }
            }
            if (! chunkFiltered)
                bandFilter (bands, part, context);
            if (numCh == 2 && (p.bandStage.depthRequested || p.depthBank.isRendering()))
                p.depthBank.process (part[0], part[1], m, bandDepthItems (p.bandStage));

            // 8. Solo and band phase rotation. While a band is heard alone the automatic
            // gain also measures the whole curve, what the bands put out before the solo.
            soloHeard = ! p.bandStage.solo.idle();
            if (autoGainOn)
                for (int c = 0; c < numCh; ++c)
                    std::copy (part[c], part[c] + m, curve[c]);
            bandSoloAndRotation (bands, part, context);
            soloHeard = autoGainOn && (soloHeard || ! p.bandStage.solo.idle());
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
            if (soloHeard)
                for (int c = 0; c < numCh; ++c)
                    for (int i = 0; i < m; ++i)
                        curve[c][i] = (curve[c][i] - road.dryScratch[c][i]) * f[i] + road.dryScratch[c][i];
        }

        // 11. Loudness measurement of the automatic gain.
        if (autoGainOn && ! autoGainHeld && ! off)
        {
            const float* curveParts[2] { curve[0], curve[1] };
            measureAutoGain (p, part, soloHeard ? curveParts : nullptr, numCh, m);
        }

        // 12. Output gain, automatic gain and the reconfiguration fade; while none of
        // them moves the gain is one constant (and nothing at all when it is 1).
        // While processing fades the gain reaches the processed part alone, weighing
        // it against the dry part as one crossfade (processedGain): a gain that makes
        // up for the bands' cuts must not reach the dry signal, or switching the
        // processing off or on blasts it by as much.
        if (road.outGainRamp.isSmoothing() || road.autoGainRamp.isSmoothing() || road.processGainFade.isSmoothing()
            || fading || road.reconfigState != ReconfigState::idle || road.reconfigLevel < 1.0f)
        {
            float gains[subBlockSize];
            const bool keepsSwitchGains = (int) road.switchGains.size() >= start + m;
            for (int i = 0; i < m; ++i)
            {
                const float out = road.outGainRamp.getNextValue() * road.autoGainRamp.getNextValue();
                road.processGainFade.getNextValue();
                const float switchGain = nextReconfigGain();
                gains[i] = processedGain (out, fading ? f[i] : road.processFade.getTargetValue()) * switchGain;
                if (keepsSwitchGains)
                    road.switchGains[(size_t) (start + i)] = switchGain;
                road.switchFaded = road.switchFaded || switchGain < 1.0f;
            }
            scaleChannels (part, numCh, m, gains);
        }
        else
        {
            // The switch's fade ended earlier in the chunk: the rest of it stands at unity.
            if (road.switchFaded && (int) road.switchGains.size() >= start + m)
                std::fill_n (road.switchGains.begin() + start, m, 1.0f);
            const float out = road.outGainRamp.getTargetValue() * road.autoGainRamp.getTargetValue();
            const float g = (out - 1.0f) * road.processGainFade.getTargetValue() + 1.0f;
            if (g != 1.0f)
                for (int c = 0; c < numCh; ++c)
                    for (int i = 0; i < m; ++i)
                        part[c][i] *= g;
        }
    }

    if (trailHeld)
        bandFilterIdleTrail (bands, ch, n);
}

/** Whether the sub-block's steps after the band filters amount to a constant gain at
    most, which the idle trail's filters can run after as well as before: no stereo depth,
    solo, band rotation, polarity turn or flip, processing or reconfiguration fade,
    automatic gain or gain glide. */
bool ChunkRoad::idleTrailMayWait (bool off, bool fading) noexcept
{
    const auto& stage = p.bandStage;
    if (numCh != 2 || off || fading || stage.depthRequested || p.depthBank.isRendering() || ! stage.solo.idle()
        || stage.rotationRuns || road.phaseInvRamp.isSmoothing() || road.phaseInvRamp.getTargetValue() < 0.0f
        || phaseInvertTarget() < 0.0f || road.outGainRamp.isSmoothing() || road.autoGainRamp.isSmoothing()
        || road.processGainFade.isSmoothing() || road.reconfigState != ReconfigState::idle || road.reconfigLevel < 1.0f)
        return false;
    if (active[ModuleId::output] && paramOn (p.params.globals.autoGain) && road.processFade.getTargetValue() != 0.0f)
        return false;
    return noBandSoloed;
}

/** Runs the idle bands ahead of the first that moves over the whole chunk, keeping the
    dry signal of the later sub-blocks in the dry buffer when no dry delay fills it. */
bool ChunkRoad::filterIdleLead (const SubBlockContext& first) noexcept
{
    if (road.dryBuffer.getNumSamples() < n || road.dryBuffer.getNumChannels() < numCh || numCh != 2
        || ! bandHasIdleLead (bands, numCh))
        return false;
    // The dry signal goes aside first: the lead filters the channels in place.
    return bandFilterIdleLead (bands, ch, wholeChunkKeepingDry (first));
}

/** Filters the whole chunk with the idle bands, keeping the dry signal of the
    sub-blocks after the first in the dry buffer when no dry delay fills it. */
void ChunkRoad::filterIdleChunk (const SubBlockContext& first) noexcept
{
    if (road.dryBuffer.getNumSamples() < n || road.dryBuffer.getNumChannels() < numCh)
        return;
    bandFilterIdleChunk (bands, ch, wholeChunkKeepingDry (first));
    chunkFiltered = true;
}

/** Copies the chunk's dry signal into the dry buffer when no dry delay fills it (the
    whole-chunk filters work in place), and gives the first sub-block's context spanning
    the whole chunk. */
SubBlockContext ChunkRoad::wholeChunkKeepingDry (const SubBlockContext& first) noexcept
{
    if (road.dryDelaySamples < 1)
        for (int c = 0; c < numCh; ++c)
            std::copy (ch[c], ch[c] + n, road.dryBuffer.getWritePointer (c));
    SubBlockContext whole = first;
    whole.start = 0;
    whole.length = n;
    return whole;
}

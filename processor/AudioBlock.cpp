#include "processor/ChunkRoad.h"
#include "processor/OutputBound.h"

#include "processor/ModAutoLane.h"
#include "processor/Transport.h"

#include <cfloat>

// The audio road of one block: buffer set-up, then each chunk through the stages in
// their order (ChunkRoad::run): transport, input stage, the phase-mode engines' switch
// fade, band scan, the dry path and the convolutions, the tonal/transient
// split on what they deliver, the equaliser in sub-blocks of 16 samples, the global
// blocks, the rack, monitoring and the meters. The stages' bodies live in the files
// ChunkRoad.h names; here are the road and its bookkeeping.

using namespace chunkroad;

ChunkRoad::ChunkRoad (TAVIAudioProcessor& processor, float* const* channels, int numChannels,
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

void ChunkRoad::run() noexcept
{
    transportAndModules();
    globalRampTargets();
    inputStage();
    decodeLinks();
    preEqualiserAnalysis();
    reconfiguration();
    switchInChunk = road.reconfigState != ReconfigState::idle;
    // The bands read their settings once the phase-mode switch's state is known: while
    // it fades out they keep their old ones.
    bandScan (bands);
    dryPath();
    convolution();
    tonalTransientSplit();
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

bool ChunkRoad::linkReads (int kind) const noexcept
{
    const auto& decoded = p.linkSet.audioLinks;
    for (int i = 0; i < juce::jlimit (0, links::maxLinks, decoded.count); ++i)
        if (decoded.links[(size_t) i].out == kind)
            return true;
    return false;
}

void ChunkRoad::transportAndModules() noexcept
{
    transport = readTransport (p, n, offset);
    evaluateModAutoLanes (p, transport.position);
    for (int id = 0; id < 16; ++id)
        active[id] = isModuleActive (p, id);
    p.modulation.satModuleOn = active[ModuleId::saturation];
    p.modulation.procModuleOn = active[ModuleId::processing];
    bypassed = paramOn (p.params.globals.bypass);
}

void ChunkRoad::globalRampTargets() noexcept
{
    const float processing = ! bypassed && active[ModuleId::processing] ? 1.0f : 0.0f;
    road.processFade.setTargetValue (processing);
    road.processGainFade.setTargetValue (processing);
    road.listenLeftRamp.setTargetValue (p.listenLeft.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    road.listenRightRamp.setTargetValue (p.listenRight.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    road.listenMidRamp.setTargetValue (p.listenMid.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    road.listenSideRamp.setTargetValue (p.listenSide.load (std::memory_order_relaxed) ? 1.0f : 0.0f);
    road.outGainRamp.setTargetValue (active[ModuleId::output] ? juce::jmax (AudioBlockState::minimumGlideGain,
                                                                            gainAbove (paramValue (p.params.outGain), -100.0f))
                                                              : 1.0f);
    road.phaseInvRamp.setTargetValue (phaseInvertTarget());
}

float ChunkRoad::phaseInvertTarget() const noexcept
{
    return active[ModuleId::phase] && modulated (modtarget::phaseInvert, paramValue (p.params.globals.phaseInvert)) > 0.5f
               ? -1.0f : 1.0f;
}

void ChunkRoad::decodeLinks() noexcept
{
    p.linkSet.decodeLinkSlots();
}

/** The eight rack bays, in order, on the equaliser's output. The switch's fades and its
    silence are no part of the program: the compressors' detectors hold through them. Nor
    is the silence the engines it started again deliver, nor their fade-in of the program
    (which a linear-phase kernel's lead lets in somewhat before its latency): through them
    the detectors let none of their reduction go and take deeper reduction at once, and
    from the program's first sample at its level they follow again. A bay that took another
    kind or other settings in the switch holds no reduction that fits the program the
    switch's fade-in brings back: it rises through that fade-in (the rack is told where
    the silence ends). */
void ChunkRoad::rackStage() noexcept
{
    // After the switch, until the program comes out of the restarted engines at its level.
    const int held = switchSamplesInChunk();
    p.rack.process (ch, numCh, n, p.soloBay.load (std::memory_order_relaxed), road.reconfigState == ReconfigState::fadingOut,
                    held, juce::jmax (held, juce::jmin (n, road.switchRefillLeft)), switchSilentSamplesInChunk (held));
    road.switchRefillLeft = juce::jmax (0, road.switchRefillLeft - n);
}

int ChunkRoad::switchSamplesInChunk() const noexcept
{
    int held = 0;
    if (road.reconfigState != ReconfigState::idle)
        held = n;
    else if (switchInChunk)
    {
        // The fade-in ended in this chunk: up to its last sample below unity (the whole
        // chunk when the road kept no gains to tell).
        held = (int) road.switchGains.size() >= n ? 0 : n;
        if (held == 0 && road.switchFaded)
            for (int i = n; i > 0 && held == 0; --i)
                if (road.switchGains[(size_t) (i - 1)] < 1.0f)
                    held = i;
    }
    return held;
}

int ChunkRoad::switchSilentSamplesInChunk (int held) const noexcept
{
    // The fade-out and the silence, up to the fade-in's first sample: the whole of the held
    // samples while the switch has not reached its fade-in, or where the road kept no gains
    // to tell.
    if (held <= 0 || road.reconfigState == ReconfigState::fadingOut || road.reconfigState == ReconfigState::silentHold
        || ! road.switchFaded || (int) road.switchGains.size() < held)
        return held;
    for (int i = held; i > 0; --i)
        if (road.switchGains[(size_t) (i - 1)] <= 0.0f)
            return i;
    return 0;
}

/** Whatever an engine did, the host and the meters never receive a non-finite sample. */
void ChunkRoad::finalGuard() noexcept
{
    for (int c = 0; c < numCh; ++c)
        samplekernels::zeroBeyondBlock (ch[c], n, maxOutputMagnitude);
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

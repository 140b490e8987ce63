#include "dsp/rack/SlotDispatch.h"

#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace
{

    /** Stands in for an engine type the bay has no engine for (every kind has one; this
        is the safety net): the audio passes through, delayed by the latency the bay
        reports for its kind so the host's alignment holds, and the level meters follow it. */
    void passThrough (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                      const RackSlotParams& params) noexcept
    {
        const float inPeak = rackBlockPeak (channels, numChannels, numSamples);

        auto& d = state.standInDelay;
        const int size = (int) d.lines[0].size();
        const int kind = moduleKindOfEngine (params.engineType);
        const int wanted = params.zeroLatency && isLatencyKind (kind)
                             ? 0 : rackKindLatencySamples (kind, state.sampleRate, params.sx1);
        const int delay = std::clamp (wanted, 0, std::max (0, size - 1));
        if (delay != d.delay)
        {
            for (auto& line : d.lines)
                std::fill (line.begin(), line.end(), 0.0f);
            d.delay = delay;
        }

        if (delay > 0 && size > 0)
        {
            const int channelsUsed = std::clamp (numChannels, 1, 2);
            int pos = d.writePos;
            for (int i = 0; i < numSamples; ++i)
            {
                const int readPos = (pos + size - delay) % size;
                for (int c = 0; c < channelsUsed; ++c)
                {
                    auto& line = d.lines[(size_t) c];
                    line[(size_t) pos] = channels[c][i];
                    channels[c][i] = line[(size_t) readPos];
                }
                pos = pos + 1 == size ? 0 : pos + 1;
            }
            d.writePos = pos;
        }

        storeRackLevels (state, 0.0f, inPeak, rackBlockPeak (channels, numChannels, numSamples));
    }

    /** Hands a changed "Rack Zero Delay" to the engines that have a zero-delay path and
        starts the bay from silence in the new mode (each record through
        restartRackUnitForZeroLatency: an engine whose analysis holds in both modes goes
        on from it). */
    void applyZeroLatency (RackSlotState& state, bool zeroLatency) noexcept
    {
        if (zeroLatency == state.zeroLatencyMode.load (std::memory_order_relaxed))
            return;
        state.zeroLatencyMode.store (zeroLatency, std::memory_order_relaxed);
        forEachRecordEngine (state, [zeroLatency] (auto& engine, int) { setRackUnitZeroLatency (engine, zeroLatency); });
        if (state.tone)
            forEachToneEngine (*state.tone, [zeroLatency] (auto& engine, int) { setRackUnitZeroLatency (engine, zeroLatency); });

        // The restart clears the signal path, but the compressors' detectors keep their
        // level: a unit holding loud program down would otherwise pass it at full makeup
        // until its attack caught up again. Silence in still gives silence out at once.
        const float rmsEnvelope = state.rms160.envelope;
        auto& tube = state.tube1b;
        auto& fcA = state.fc670.channel[0];
        auto& fcB = state.fc670.channel[1];
        // The FC-670's previous fraction is the gain it holds, so it makes no thump of its own.
        double* const keptLevels[] { &tube.manEnvelope,       &tube.fixEnvelope,       &tube.reductionDb,
                                     &tube.manReduction,      &tube.fixReduction,      &tube.gain,
                                     &state.gb4k.envelope,    &state.gb4k.reductionDb, &state.gb4k.autoState,
                                     &state.vodidu.envelopeA, &state.vodidu.envelopeB, &fcA.envelopeA,
                                     &fcA.envelopeB,          &fcA.previousFraction,   &fcB.envelopeA,
                                     &fcB.envelopeB,          &fcB.previousFraction };
        double kept[std::size (keptLevels)];
        for (size_t i = 0; i < std::size (keptLevels); ++i)
            kept[i] = *keptLevels[i];
        // Per channel path: the XC-8's detector levels and envelopes (its warmth stage's
        // too), the STARDRIFT's two envelopes and the Dual Comp's envelope and reduction.
        constexpr int pathLevelCount = 9;
        double keptPaths[2][pathLevelCount];
        auto pathLevels = [&state] (int c)
        {
            auto& xc = state.xc8.channel[c];
            auto& sd = state.stardrift.channel[c];
            auto& dc = state.dualComp.channel[c];
            return std::array<double*, pathLevelCount> { &xc.level,     &xc.britLevel,   &xc.envelope1,
                                                         &xc.envelope2, &xc.warmthLevel, &sd.envelopeA,
                                                         &sd.envelopeB, &dc.envelope,    &dc.gainDb };
        };
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < pathLevelCount; ++i)
                keptPaths[c][i] = *pathLevels (c)[(size_t) i];
        const bool tubeSettles = state.tube1b.settleOnStart, fcSettles = state.fc670.settleOnStart,
                   vodiduSettles = state.vodidu.settleOnStart, dualSettles = state.dualComp.settleOnStart,
                   stardriftSettles = state.stardrift.settleOnStart;
        restartSlotEnginesForZeroLatency (state);
        // The channel compressor's detector starts again where the next block's level puts
        // it, as after a kind change inside playing program (from rest it passed loud
        // program at full makeup for its attack time, 30 dB over both settings).
        state.channelComp.settleOnStart = true;
        state.tube1b.settleOnStart = tubeSettles;
        state.fc670.settleOnStart = fcSettles;
        state.vodidu.settleOnStart = vodiduSettles;
        state.dualComp.settleOnStart = dualSettles;
        state.stardrift.settleOnStart = stardriftSettles;
        state.rms160.envelope = rmsEnvelope;
        for (size_t i = 0; i < std::size (keptLevels); ++i)
            *keptLevels[i] = kept[i];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < pathLevelCount; ++i)
                *pathLevels (c)[(size_t) i] = keptPaths[c][i];
    }
}

void runSlotEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* ramp) noexcept
{
    applyZeroLatency (state, params.zeroLatency);

    if (channels == nullptr || numSamples <= 0)
        return;

    // Engine types outside the named ones run the nearest mode of the channel compressor.
    const int type = params.engineType;
    if (type < 0 || type > lastEngineType || type <= EngineType::variMuCompressor)
    {
        processChannelCompressor (state.channelComp, state, channels, numChannels, numSamples, params, ramp,
                                  std::clamp (type, (int) EngineType::vcaCompressor, (int) EngineType::variMuCompressor));
        return;
    }

    const RackBayContext bay (state);
    const bool ran = visitEngineOfType (
        state, type, [&] (auto& engine) { runRackUnit (engine, bay, channels, numChannels, numSamples, params, ramp); });
    if (ran)
        return;

    passThrough (state, channels, numChannels, numSamples, params);
}

void runSlotStandIn (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                     const RackSlotParams& params) noexcept
{
    if (channels != nullptr && numSamples > 0)
        passThrough (state, channels, numChannels, numSamples, params);
}

void runRackUnit (Rms160Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    Rms160Engine::process (e, bay, channels, std::clamp (numChannels, 1, 2), numSamples, params, ramp);
}

void runRackUnit (Gb4kEngine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    float inPeak = 0.0f, outPeak = 0.0f, reduction = 0.0f;
    e.process (channels, numChannels, numSamples, params.gb4k, ramp, bay.sampleRate, &inPeak, &outPeak, &reduction,
               std::clamp (params.mix, 0.0f, 1.0f));
    storeRackLevels (bay, reduction, inPeak, outPeak);
}

void resetRackUnit (Opto2aEngine& e) noexcept
{
    e.markUnprepared();
}
void resetRackUnit (Fet76Engine& e) noexcept
{
    e.markUnprepared();
}
void resetRackUnit (Tl17Engine& e) noexcept
{
    e.markUnprepared();
}

void restartRackUnitForZeroLatency (Opto2aEngine& e) noexcept
{
    // Started from rest, the cell passed loud program some 10 dB over the settled level
    // until it had charged again. A catch still due from a kind change inside playing
    // program stays due: a kind change and the switch of the same moment started the cell
    // from rest without it, the program at the makeup gain (9 to 20 dB over both settings).
    const bool settles = e.settleOnStart;
    if (e.preparedModel < 0)
        e.markUnprepared();
    else
        e.clearAudioPath();
    e.settleOnStart = settles;
}

void restartRackUnitForZeroLatency (Fet76Engine& e) noexcept
{
    // Its design for the rate and model stays valid; only the signal path starts over.
    if (e.preparedModel < 0)
    {
        e.markUnprepared();
        return;
    }
    const auto reduction = e.gr;
    e.clearState();
    e.gr = reduction;
}

void restartRackUnitForZeroLatency (Tl17Engine& e) noexcept
{
    // Started from rest, its reduction passed loud program some 7 dB over the settled level.
    if (e.preparedModel < 0)
    {
        e.markUnprepared();
        return;
    }
    const auto a = e.gr[0], b = e.gr[1];
    e.reset();
    e.gr[0] = a;
    e.gr[1] = b;
}

void resetRackUnit (Gb4kEngine& e) noexcept
{
    if (e.sampleRate > 0.0)
        e.prepare (e.sampleRate);
}

void prepareRackUnit (Rms160Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Rms160Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Gb4kEngine& e, double)
{
    e.resolveKernels();
}
void prepareRackUnitAhead (Gb4kEngine& e, double)
{
    e.resolveKernels();
}

#include "processor/ChunkRoad.h"

#include "processor/PhaseModeServices.h"

#include <algorithm>

// The phase-mode engines of the road: the switch fade that changes them (and the
// tonal/transient engine) without a click, the dry path delayed by their latency, the
// natural- and linear-phase convolutions, and the tonal/transient split on what they
// deliver.

using namespace chunkroad;

namespace
{
    // The natural-phase engine's delay per channel set (its kernel's centre).
    constexpr int naturalPhaseDelayPerSet = 320;
}

void ChunkRoad::reconfiguration() noexcept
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
        if (road.reconfigState != ReconfigState::fadingOut && road.reconfigLevel > 0.0f)
            road.reconfigState = ReconfigState::fadingOut;

        if (road.reconfigLevel <= 0.0f)
        {
            // The output is silent: the engines can be switched without a click.
            road.reconfigState = ReconfigState::silentHold;
            road.reconfigHold = (int) std::lround (fs * switchSilenceSeconds) + splitRefill();
            road.linearActive = linearWanted;
            road.naturalActive = naturalWanted;
            road.linearFftSize = linearWanted ? fft : 0;
            road.linearSets = linearSetsWanted;
            road.naturalSets = naturalSetsWanted;
            if (road.ttActive != ttWanted || road.ttZeroLatency != ttZeroWanted)
            {
                road.ttActive = ttWanted;
                road.ttZeroLatency = ttZeroWanted;
                road.splitCurveHash = 0;
            }
            // The split starts again from silence with the engines it runs on, whether or
            // not it changes engine: the frames it holds are of the old mode's signal, and
            // played out through the switch's silence they would reach the bands, which
            // start again from rest now, and ring on in them once the output opens. The
            // dry path starts again from silence too, its split with it.
            p.transientFft.reset();
            p.transientBank.reset();
            road.drySplitFft.reset();
            road.drySplitBank.reset();
            p.linearLatch.store (road.linearActive, std::memory_order_release);
            switchBandsToPhaseMode();
            p.linearPhaseEngine.reset();
            p.naturalPhaseEngine.reset();
            // They start again at this chunk's first sample: a kernel they take later plays
            // the same input history, so the program comes out of them no later for it.
            road.switchRefillLeft = engineRefill();
            for (auto& line : road.dryDelayLines)
                line.zero();
            designResetAllBands (bands, true);
            road.widenersRestart = true;
        }
    }
    else if (road.reconfigState == ReconfigState::fadingOut)
    {
        road.reconfigState = ReconfigState::fadingIn;
    }

    // Until an engine plays a kernel of the new configuration alone, and until a
    // band-widener chain the settings ask for is heard (bands mode switched on in the
    // silence finds its lines still with the message thread), the output stays silent. A
    // kernel that comes late is taken with a crossfade from the old one, which has played
    // the restarted input all along: let out in that crossfade, the program comes through
    // a kernel of settings no longer held, before the new one has anything to play. Let out
    // before the chain is heard, the program plays unwidened, as loud as all the chain
    // takes from it. The silence lasts at least to this chunk's end: what the engines
    // deliver in it reaches the bands as silence (convolution), and the fade-in starts on
    // what they deliver next.
    if (road.reconfigState == ReconfigState::silentHold
        && (! newKernelsInUse() || enginesCrossfadeFromOldKernels() || bandChainAwaited()))
        road.reconfigHold = juce::jmax (road.reconfigHold, juce::jmax (576, n) + splitRefill());
}

int ChunkRoad::engineRefill() const noexcept
{
    // Started again, an engine fades its input in: the program leaves it at its level a
    // latency after the end of that fade.
    return engineLatency() + engineRamp() + splitRefill();
}

int ChunkRoad::engineRamp() const noexcept
{
    int ramp = 0;
    if (road.linearActive)
        ramp = p.linearPhaseEngine.getRampLength();
    if (road.naturalActive)
        ramp = juce::jmax (ramp, p.naturalPhaseEngine.getRampLength());
    return ramp;
}

int ChunkRoad::engineLatency() const noexcept
{
    return (road.linearActive ? linearPhaseDelay (p, road.linearFftSize, road.linearSets) : 0)
           + (road.naturalActive ? naturalPhaseDelayPerSet * road.naturalSets : 0);
}

int ChunkRoad::splitRefill() const noexcept
{
    // The split's frames run on what the convolutions deliver, which starts again with
    // the new engines: until a whole frame of it has come out, the split would play the
    // start of the new signal after the old one, or after silence, as a step.
    return road.ttActive && ! road.ttZeroLatency ? TransientSplitFft::latencySamples : 0;
}

void ChunkRoad::switchBandsToPhaseMode() noexcept
{
    bandsFollowPhaseSwitch (bands);
}

bool ChunkRoad::enginesCrossfadeFromOldKernels() const noexcept
{
    // A kernel of the old configuration has another length; kernels of the new one that
    // follow each other (the bands automated in the silence) play the same input history.
    auto fromOld = [] (const ConvolutionEngine& e)
    {
        const int fading = e.fadingIrLength();
        return fading > 0 && fading != e.activeIrLength();
    };
    return (road.linearActive && fromOld (p.linearPhaseEngine)) || (road.naturalActive && fromOld (p.naturalPhaseEngine));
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

/** The split runs after the phase-mode delay, on the convolved signal and on the dry
    path, so that its curves (the bands' Transient and Tonal Gains) act on the audio that
    the bands of the same settings filter. Before the delay, a band change would reach the
    split at once and the bands only a latency later, and the two halves of one band's
    gain would meet settings no one ever held. */
void ChunkRoad::tonalTransientSplit() noexcept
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
    params.neutral = bypassed || ! active[ModuleId::tonalTransient] || ! active[ModuleId::processing];

    const float* transientCurve = road.transientCurve.data();
    const float* tonalCurve = road.tonalCurve.data();
    float* dry[2] { road.dryBuffer.getWritePointer (0), road.dryBuffer.getWritePointer (numCh > 1 ? 1 : 0) };
    const bool dryDelayed = road.dryDelaySamples >= 1;
    float activity;
    if (road.ttZeroLatency)
    {
        p.transientBank.process (ch, numCh, n, params, transientCurve, tonalCurve);
        if (dryDelayed)
            road.drySplitBank.process (dry, numCh, n, params, transientCurve, tonalCurve);
        activity = p.transientBank.transientShare;
    }
    else
    {
        p.transientFft.process (ch, numCh, n, params, transientCurve, tonalCurve);
        if (dryDelayed)
            road.drySplitFft.process (dry, numCh, n, params, transientCurve, tonalCurve);
        activity = p.transientFft.transientShare;
    }
    p.modulation.splitMeter.store (activity, std::memory_order_relaxed);
    globalSource (modsource::tonalTransient) = activity;
}

void ChunkRoad::dryPath() noexcept
{
    road.dryDelaySamples = engineLatency();
    if (road.dryDelaySamples < 1)
        return;

    // Output i is the input `delay` samples before it: from the line while i < delay,
    // then from the block itself; the line then keeps the block's last inputs.
    const int delay = juce::jmin (road.dryDelaySamples, road.dryMask);
    const int lineLength = road.dryMask + 1;
    const int fromLine = juce::jmin (n, delay);
    const int kept = juce::jmin (n, lineLength);
    for (int c = 0; c < numCh; ++c)
    {
        float* line = road.dryDelayLines[c].data();
        float* out = road.dryBuffer.getWritePointer (c);
        const float* in = ch[c];

        int read = (road.dryWritePos - delay) & road.dryMask;
        for (int i = 0; i < fromLine;)
        {
            const int part = juce::jmin (fromLine - i, lineLength - read);
            std::copy (line + read, line + read + part, out + i);
            i += part;
            read = (read + part) & road.dryMask;
        }
        std::copy (in, in + (n - fromLine), out + fromLine);

        int write = (road.dryWritePos + n - kept) & road.dryMask;
        for (int i = n - kept; i < n;)
        {
            const int part = juce::jmin (n - i, lineLength - write);
            std::copy (in + i, in + i + part, line + write);
            i += part;
            write = (write + part) & road.dryMask;
        }
    }
    road.dryWritePos = (road.dryWritePos + n) & road.dryMask;
}

void ChunkRoad::convolution() noexcept
{
    // Until an engine plays a kernel of the new configuration alone, what it delivers in
    // the switch's silence is the restarted input through a kernel of settings no longer
    // held, and sooner than the new kernel's latency lets the program out. The bands after
    // the engines (and their saturations, the global blocks, the wideners) would take it
    // into their memories and ring with it once the output opens, before the program has
    // come back: they hear silence in its place. Told before the engines run, so that a
    // kernel taken or a crossfade ended within the chunk counts as still on the old one.
    const bool oldKernelHeard = road.reconfigState == ReconfigState::silentHold && (road.linearActive || road.naturalActive)
                                && (! newKernelsInUse() || enginesCrossfadeFromOldKernels());
    if (road.naturalActive)
        p.naturalPhaseEngine.process (ch, numCh, n);
    if (road.linearActive)
        p.linearPhaseEngine.process (ch, numCh, n);
    if (oldKernelHeard)
        for (int c = 0; c < numCh; ++c)
            std::fill_n (ch[c], n, 0.0f);
}

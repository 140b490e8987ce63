#pragma once

#include "processor/BandStage.h"
#include "processor/InputBound.h"
#include "processor/ModulationServices.h"
#include "processor/ModulationSources.h"
#include "processor/ModuleSwitches.h"
#include "processor/ParameterReads.h"
#include "processor/SampleKernels.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/Transport.h"

#include <cmath>

/** One chunk of a host block, at most the prepared block size long, on its way through
    the audio road. `run` (AudioBlock.cpp) lists the stages in their order; each stage's
    body lives in the file of its part of the road:

        AudioBlock.cpp         the road, transport and module switches, ramp targets, links, rack, final guard
        InputStage.cpp         cleaning, input gain, pre-equaliser analysis, envelope and tonality
        PhaseModeStage.cpp     the phase-mode switch fade, dry path, convolution, tonal/transient split
        EqualiserStage.cpp     the equaliser's sub-blocks: bands, automatic gain, polarity, fades, output gain
        GlobalBlocksStage.cpp  resonance control, unmask, band saturation
        WidenerStage.cpp       the band wideners and the global widener
        MonitorStage.cpp       post-rack analysis and listen monitoring

    Audio thread only; nothing here allocates, locks or waits. */
class ChunkRoad
{
public:
    ChunkRoad (TAVIAudioProcessor& processor, float* const* channels, int numChannels,
               const float* const* sideChain, int numSamples, int hostOffset) noexcept;

    void run() noexcept;

private:
    // The road's own bookkeeping (AudioBlock.cpp).
    void transportAndModules() noexcept;
    void globalRampTargets() noexcept;
    float phaseInvertTarget() const noexcept;
    void decodeLinks() noexcept;
    void rackStage() noexcept;
    void finalGuard() noexcept;

    // Input (InputStage.cpp).
    void inputStage() noexcept;
    void preEqualiserAnalysis() noexcept;

    // Phase modes, the dry path and the tonal/transient split (PhaseModeStage.cpp).
    void reconfiguration() noexcept;
    void switchBandsToPhaseMode() noexcept;
    bool newKernelsInUse() const noexcept;
    /** Whether a running engine still crossfades from a kernel of the old configuration. */
    bool enginesCrossfadeFromOldKernels() const noexcept;
    /** Whether the settings ask for the band-widener chain (the widener on in bands mode). */
    bool bandChainAsked() const noexcept;
    /** Whether a band-widener chain the settings ask for is not yet heard at full. */
    bool bandChainAwaited() const noexcept;
    /** The delay of the phase-mode engines that run: the dry path's, and how long they
        deliver silence after they start again. */
    int engineLatency() const noexcept;
    /** From the engines' restart, the samples until the program comes out of them (and out
        of the split after them) at its level. */
    int engineRefill() const noexcept;
    /** How long the engines fade their input in after they start again. */
    int engineRamp() const noexcept;
    int splitRefill() const noexcept;
    /** The samples at the chunk's start that the switch's fades and silence take. */
    int switchSamplesInChunk() const noexcept;
    /** Of those `held` samples, the ones before the switch's fade-in (its fade-out and its
        silence). */
    int switchSilentSamplesInChunk (int held) const noexcept;
    void dryPath() noexcept;
    void convolution() noexcept;
    void tonalTransientSplit() noexcept;

    // The equaliser in sub-blocks (EqualiserStage.cpp).
    void equaliser() noexcept;
    void filterIdleChunk (const SubBlockContext& first) noexcept;
    bool filterIdleLead (const SubBlockContext& first) noexcept;
    bool idleTrailMayWait (bool off, bool fading) noexcept;
    SubBlockContext wholeChunkKeepingDry (const SubBlockContext& first) noexcept;

    // The global blocks after the bands (GlobalBlocksStage.cpp, WidenerStage.cpp).
    void resonanceControl() noexcept;
    void unmaskStage() noexcept;
    void unmaskInPairs (float amount) noexcept;
    void saturationStage() noexcept;
    void widenerStage() noexcept;
    /** The wideners' lines and the chain's fade from silence, after a phase-mode switch. */
    void restartWideners (bool linesReady) noexcept;
    /** The switch's fade of this block on the widener stage's output, when a widener ran. */
    void followSwitchFade (bool widenersRan) noexcept;
    WidenerParams globalWidenerParams() const noexcept;

    // After the rack (MonitorStage.cpp).
    void postRackAnalysis() noexcept;
    void listenMonitoring() noexcept;

    TAVIAudioProcessor& p;
    const BandStageView bands;   // what the band stage reads and writes of the processor
    AudioBlockState& road;
    const int n, numCh, offset;
    float* ch[2] {};
    const float* sc[2] {};
    double fs = 48000.0;
    TransportFrame transport;
    bool chunkFiltered = false;
    // No band's solo is on: read at the chunk's first sub-block, where the solo stage
    // also looks for the band it plays (idleTrailMayWait).
    bool noBandSoloed = false;
    bool envelopeRead = false;
    bool active[16] {};
    bool bypassed = false;
    bool switchInChunk = false;   // a phase-mode switch was under way when the chunk began

    ChannelView view() const noexcept { return { ch, numCh, n }; }

    /** Whether one of this block's links reads the source kind. */
    bool linkReads (int kind) const noexcept;
    bool hasSideChain() const noexcept { return sc[0] != nullptr; }
    float modulated (int target, float x) const noexcept { return modulatedParamValue (p, -1, target, x); }
    float& globalSource (int kind) noexcept { return p.modulation.matrix.source (ModulationMatrix::globalRow, kind); }

    /** The reconfiguration fade's gain for the next sample. */
    float nextReconfigGain() noexcept
    {
        const float step = (float) (1.0 / (fs * 0.01));
        switch (road.reconfigState)
        {
            case ReconfigState::fadingOut:
                road.reconfigLevel = juce::jmax (0.0f, road.reconfigLevel - step);
                break;
            case ReconfigState::silentHold:
                road.reconfigLevel = 0.0f;
                if (road.reconfigHold-- <= 1)
                    road.reconfigState = ReconfigState::fadingIn;
                break;
            case ReconfigState::fadingIn:
                road.reconfigLevel = juce::jmin (1.0f, road.reconfigLevel + step);
                if (road.reconfigLevel >= 1.0f)
                    road.reconfigState = ReconfigState::idle;
                break;
            default:
                break;
        }
        const float level = road.reconfigLevel;
        return level >= 1.0f ? 1.0f : 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * level);
    }
};

/** Small loops and readings the road's stages share. */
namespace chunkroad
{
    inline constexpr int subBlockSize = AudioBlockState::subBlock;

    /** 10^(dB / 20) above the floor, else 0. */
    inline float gainAbove (float db, float floorDb) noexcept
    {
        return db > floorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    /** NaN, infinite and absurdly large samples become silence before anything hears them. */
    inline void cleanSamples (float* samples, int numSamples) noexcept
    {
        samplekernels::zeroBeyondBlock (samples, numSamples, maxInputMagnitude);
    }

    inline void scaleChannels (float* const* channels, int numChannels, int numSamples, const float* gains) noexcept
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
}

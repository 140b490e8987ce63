#include "processor/TAVIAudioProcessor.h"

#include "dsp/eq/DecibelGlide.h"
#include "dsp/rack_tone/ToneKernelCache.h"
#include "processor/BandStage.h"
#include "processor/ParameterReads.h"
#include "processor/PhaseModeServices.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"

#include <cmath>

// Preparation: every DSP record of the processor brought to a new sample rate and block
// size before audio runs. All allocation of the audio path happens here.

namespace
{
    /** The loudness weight of frequency points spread 10 Hz .. 24 kHz on a log scale: how
        much each part of the spectrum counts when the automatic gain predicts loudness. */
    constexpr float loudnessWeightTable[48] {
        0.0f, 0.0f, 0.0f, 0.0005f, 0.0167f, 0.0592f, 0.1341f, 0.2419f, 0.3758f, 0.5229f, 0.6687f, 0.7976f,
        0.8946f, 0.9563f, 0.989f, 1.0f, 0.9919f, 0.9846f, 0.9826f, 0.9742f, 0.9682f, 0.9681f, 0.9718f, 0.9775f,
        0.9834f, 0.9872f, 0.9867f, 0.9813f, 0.9751f, 0.9761f, 0.9779f, 0.9801f, 0.9836f, 0.9885f, 0.9922f, 0.9909f,
        0.9832f, 0.9772f, 0.9656f, 0.9511f, 0.9354f, 0.9049f, 0.8319f, 0.6924f, 0.4942f, 0.274f, 0.0991f, 0.0f
    };

    int nextPowerOfTwo (int x) noexcept
    {
        int p = 1;
        while (p < x)
            p <<= 1;
        return p;
    }

    /** The K-weighting pre-filter of loudness measurement: a high shelf of about +4 dB. */
    KWeightSection designKWeightShelf (double fs) noexcept
    {
        constexpr double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan (juce::MathConstants<double>::pi * f0 / fs);
        const double vh = std::pow (10.0, gainDb / 20.0);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        KWeightSection s;
        s.b0 = (vh + vb * k / q + k * k) / a0;
        s.b1 = 2.0 * (k * k - vh) / a0;
        s.b2 = (vh - vb * k / q + k * k) / a0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
        return s;
    }

    /** The revised low-frequency B-curve high-pass of loudness measurement. */
    KWeightSection designKWeightHighPass (double fs) noexcept
    {
        constexpr double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan (juce::MathConstants<double>::pi * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        KWeightSection s;
        s.b0 = 1.0; s.b1 = -2.0; s.b2 = 1.0;
        s.a1 = 2.0 * (k * k - 1.0) / a0;
        s.a2 = (1.0 - k / q + k * k) / a0;
        return s;
    }

    float gainOrSilence (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }
}

void TAVIAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports no usable rate still gets a working processor.
    const double fs = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 48000.0;
    const int hostBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);
    const int workBlock = juce::jmax (16, hostBlock);

    {
        // Delay lines sized and timed for another rate are withdrawn from the audio thread
        // (stopped now); the timer builds new ones for this rate. Under convLock, so the
        // timer never builds for a rate that is being replaced.
        const juce::ScopedLock lock (convLock);
        if (! (fs == sampleRate))
            for (auto& lines : creativeDelays)
                lines.unpublish();
        sampleRate = fs;
        // The creative states of the bands that start a stateful model in the first block.
        serviceCreativeStates (*this);
    }
    // Both creative states of every band start clean, with the lines they keep at this rate.
    resetBandCreativeStates (bandStageView (*this));

    road.preparedBlockSize = hostBlock;

    // Stereo depth bank: its tap table and lines at the new rate.
    depthBank.prepare (fs, workBlock);

    // Phase-mode engines and the dry path that runs beside them.
    {
        const juce::ScopedLock lock (convLock);
        // Kernels the timer built for the previous preparation must never reach the
        // engines prepared here.
        kernelTables.generation.fetch_add (1);
        const int rampLength = juce::jmax (1, (int) std::lround (fs * 0.01));
        linearPhaseEngine.setRampLength (rampLength);
        // The input history is kept for the kernel the settings ask for, not the longest
        // one: the timer grows it ahead of a longer kernel's load.
        linearPhaseEngine.prepare (rateFactor (fs) * 264192, linearKernelSamples (*this));
        naturalPhaseEngine.setRampLength (rampLength);
        naturalPhaseEngine.prepare (1152);
        linearKernelLength.store (0);
        for (auto& flag : bandStage.bandInLinearKernel)
            flag.store (false);
        phaseEnginesPrepared = true;

        road.linearActive = road.naturalActive = false;
        road.linearFftSize = 0;
        road.linearSets = road.naturalSets = 1;
        road.ttActive = road.ttZeroLatency = false;
        road.reconfigState = ReconfigState::idle;
        road.reconfigHold = 0;
        road.switchRefillLeft = 0;
        road.reconfigLevel = 1.0f;
        linearKernelReady.store (false);
        naturalKernelReady.store (false);
        linearLatch.store (false);

        road.dryBuffer.setSize (2, hostBlock, false, true, false);
        const int lineLength = nextPowerOfTwo (juce::jmax (8192, 2 * hostBlock) + rateFactor (fs) * 133120 + 640);
        for (auto& line : road.dryDelayLines)
            line.assign ((size_t) lineLength);
        road.dryMask = lineLength - 1;
        road.dryWritePos = 0;
        road.dryDelaySamples = 0;
    }

    // The global bypass fade starts where the switch stands.
    const bool bypassed = paramOn (params.globals.bypass);
    road.processFade.reset (fs, 0.02);
    road.processFade.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);

    // Global blocks.
    for (auto& u : unmask)
        u.prepare (fs);
    road.unmaskMode = paramChoice (params.spectral.maskMode, 0, 2, 0);
    for (auto& r : resonance)
        r.prepare (fs);
    widener.prepare (fs);
    // The band wideners' lines only while the widener runs in bands mode (the timer takes
    // them when it is switched on later); the global widener keeps its lines, so its
    // switch sounds at once.
    const bool bandLines = bandWidenersWanted (*this);
    for (auto& band : widenerBands)
        band.prepare (fs, bandLines);
    bandWidenersHeld = bandLines;
    bandWidenersUnwantedTicks = 0;
    bandWidenersReady.store (bandLines);
    for (auto& rotator : phaseRotators)
        rotator.prepare (fs);

    // Work vectors.
    const auto workLength = (size_t) juce::jmax (4096, hostBlock);
    road.bandScratch.assign (workLength * 4, 0.0f);
    road.widenerPaths.prepare (fs, (int) workLength);
    road.heldWidener.valid = false;
    road.switchGains.assign (workLength, 1.0f);
    road.switchFaded = road.widenersRestart = road.bandChainAwaited = false;
    for (auto& v : road.sideBuffers)
        v.assign (workLength, 0.0f);
    road.splitInput.assign ((size_t) juce::jmax (512, hostBlock), 0.0f);
    analysis.prepare (hostBlock);

    // Each bay's record at the new rate, and the engines of the kind it holds: a song's
    // units sound from the first block, and an empty bay keeps no engine buffers (a unit
    // put in later gets its engines from the timer). What the timer would then hand the
    // bays and bands at its first tick is handed over here, so that a render that starts
    // before that tick (an offline bounce) plays its first blocks as it plays later.
    prepareToneKernels();   // once per process: a zero-delay switch then builds nothing on the audio thread
    if (tapeResponsesWanted (*this))
        tapeResponses::makeNow();   // once per process, before the tape recorders resolve them
    {
        const juce::ScopedLock lock (convLock);
        rack.prepare (fs, hostBlock);
        serviceBeforeFirstBlock (*this);
    }
    road.resonanceMode = paramChoice (params.spectral.resMode, 0, 2, 0);

    // Ramps, each starting at its current target.
    auto setRamp = [fs] (auto& ramp, double seconds, float value)
    {
        ramp.reset (fs, seconds);
        ramp.setCurrentAndTargetValue (value);
    };
    setRamp (road.listenLeftRamp, 0.015, listenLeft.load() ? 1.0f : 0.0f);
    setRamp (road.listenRightRamp, 0.015, listenRight.load() ? 1.0f : 0.0f);
    setRamp (road.listenMidRamp, 0.015, listenMid.load() ? 1.0f : 0.0f);
    setRamp (road.listenSideRamp, 0.015, listenSide.load() ? 1.0f : 0.0f);
    setRamp (road.outGainRamp, DecibelGlide::gainSeconds,
             juce::jmax (AudioBlockState::minimumGlideGain, gainOrSilence (paramValue (params.outGain))));
    setRamp (road.processGainFade, 0.03, bypassed ? 0.0f : 1.0f);
    setRamp (road.inGainRamp, DecibelGlide::gainSeconds,
             juce::jmax (AudioBlockState::minimumGlideGain, gainOrSilence (paramValue (params.inGain))));
    setRamp (road.phaseInvRamp, 0.01, paramOn (params.globals.phaseInvert) ? -1.0f : 1.0f);
    road.autoGainRamp.reset (fs, 0.15);
    road.autoGainRamp.setCurrentAndTargetValue (1.0f);

    // Bands: glides, fades and every design at the new rate.
    prepareBandStage (bandStageView (*this));

    // Tonal/transient split.
    transientFft.prepare (fs);
    transientBank.prepare (fs);
    road.drySplitFft.prepare (fs);
    road.drySplitBank.prepare (fs);
    road.transientCurve.fill (1.0f);
    road.tonalCurve.fill (1.0f);
    road.splitCurveHash = 0;
    for (int l = 0; l < AudioBlockState::numSplitBins; ++l)
    {
        const double f = juce::jmax (5.0, l * fs / 1024.0);
        road.splitBinZ[(size_t) l] = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / fs);
    }

    // Loudness weighting of the automatic gain.
    road.kWeightShelf = designKWeightShelf (fs);
    road.kWeightHighPass = designKWeightHighPass (fs);
    for (auto& channel : road.kWeightStates)
        for (auto& signal : channel)
            for (auto& stage : signal)
                stage = {};
    for (auto& channel : road.kWeightCurveStates)
        for (auto& stage : channel)
            stage = {};
    double weightSum = 0.0;
    for (int m = 0; m < AudioBlockState::numLoudnessPoints; ++m)
    {
        const double x = m / 255.0;
        const double position = x * 47.0;
        const int index = juce::jlimit (0, 46, (int) std::floor (position));
        const double frac = position - index;
        const double weight = loudnessWeightTable[index] + (loudnessWeightTable[index + 1] - loudnessWeightTable[index]) * frac;
        road.loudnessWeights[(size_t) m] = (float) weight;
        weightSum += weight;

        const double f = juce::jmin (10.0 * std::pow (2400.0, x), 0.499 * fs);
        const double w = -juce::MathConstants<double>::twoPi * f / fs;
        road.loudnessZ[(size_t) m] = std::polar (1.0, w);
        road.loudnessZ2[(size_t) m] = std::polar (1.0, 2.0 * w);
    }
    for (auto& w : road.loudnessWeights)
        w = (float) (w / weightSum);

    // Automatic gain restarts from unity.
    road.autoGainWasOn = false;
    road.autoGainStaticDb = road.autoGainTrimDb = 0.0f;
    road.autoGainHold = 0;
    road.autoGainInEnergy = road.autoGainOutEnergy = 0.0;
    road.autoGainSamples = 0;
    road.autoGainInMean = road.autoGainOutMean = road.autoGainTime = 0.0;
    road.autoGainFastIn = road.autoGainFastOut = 0.0;
    road.autoGainCeilingHit = road.autoGainRampShort = false;
    road.autoGainCeilingDb = 36.0f;
    road.autoGainFadeBand = -1;
    road.autoGainRampSteps = false;
    road.autoGainSoloSeen = road.autoGainRampSoloEnd = false;
    road.autoGainSoloEndLeft = 0;
    road.autoGainLeaveCeilingDb = 36.0f;
    road.autoGainLeaveLeft = 0;
    road.autoGainQuickOut = 0.0;
    road.autoGainSoloBand = road.autoGainSoloType = road.autoGainSoloSlope = -1;
    road.autoGainCurveTrimDb = 0.0f;
    road.autoGainCurveEnergy = road.autoGainCurveOutMean = road.autoGainCurveFastOut = 0.0;
    road.bandResponseDirty.fill (true);
    road.bandOnSeen.fill (false);
    road.bandPlacesSeen.fill (-1);
    autoGainDb.store (0.0f);

    // Modulation sources start from rest; the envelope filters are designed for the new
    // rate at the next block.
    modulation.reset();

    // A song that plays in a phase mode has its kernels made here and the road starts in
    // that mode (and with the tonal/transient split it asks for), as the switch would set
    // it in its silence: every engine starts from silence here anyway. Left to the timer,
    // a render that starts before its first tick (an offline bounce) would play its first
    // blocks in the zero-latency form, ahead of the latency reported below, and then fade
    // them out for the switch.
    {
        const auto modes = phaseModesInUse (*this);
        const bool linearOn = modes.linear && buildLinearPhaseKernel (*this);
        if (modes.natural)
            updateNaturalPhaseCorrection (*this, true);
        const bool naturalOn = modes.natural && naturalKernelReady.load();
        const bool splitOn = paramOn (params.spectral.ttOn);
        road.linearActive = linearOn;
        road.naturalActive = naturalOn;
        road.linearFftSize = linearOn ? linearPhaseLength (linearPhaseResolution (*this), fs) : 0;
        road.linearSets = linearOn ? phaseModeSets (*this, true) : 1;
        road.naturalSets = naturalOn ? phaseModeSets (*this, false) : 1;
        road.ttActive = splitOn;
        road.ttZeroLatency = splitOn && isZeroLatencyMode (*this);
        linearLatch.store (linearOn, std::memory_order_release);
        if (linearOn || naturalOn)
        {
            bandsFollowPhaseSwitch (bandStageView (*this));
            designResetAllBands (bandStageView (*this));
        }
    }

    // Latency: the host is told only when it changed.
    updateReportedLatency (*this);
}

#include "processor/TimerTables.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativeRuntime.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotState.h"
#include "processor/BandCreativeSpec.h"
#include "processor/BandServices.h"
#include "processor/ParameterReads.h"
#include "processor/ParameterTreeLock.h"
#include "processor/PhaseModeServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TapeResponses.h"

#include <cmath>
#include <cstring>

// The processor's 30 Hz timer on the message thread: the tables that are too heavy for
// the audio thread (the phase-mode kernels above all) are built here and handed over
// through the convolution engines' impulse-response slots and atomic flags, and the
// latency the host compensates is kept up to date.

namespace
{
    constexpr std::uint64_t hashPrime = 0x100000001b3ull;

    /** A configuration hash: one step per 32-bit word, floats by their bit pattern. */
    struct ConfigHash
    {
        std::uint64_t h;

        void word (std::uint32_t w) noexcept { h = (h ^ (std::uint64_t) w) * hashPrime; }

        void value (float x) noexcept
        {
            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            word (bits);
        }

        void flag (bool on) noexcept { on ? value (1.0f) : word (0); }

        /** A wide value as three 24-bit pieces, each entered as a float. */
        void pieces (std::uint64_t v) noexcept
        {
            value ((float) (v & 0xffffffull));
            value ((float) ((v >> 24) & 0xffffffull));
            value ((float) (v >> 48));
        }
    };

    int mainInputChannels (const TAVIAudioProcessor& p) noexcept
    {
        return p.getBusCount (true) > 0 ? p.getChannelCountOfBus (true, 0) : 0;
    }

    /** The six inputs both kernels share: rate, bus width and the four channel mutes. */
    void mixCommonInputs (const TAVIAudioProcessor& p, ConfigHash& hash) noexcept
    {
        const auto& g = p.params.globals;
        hash.value ((float) p.sampleRate);
        hash.value ((float) mainInputChannels (p));
        hash.value (paramValue (g.leftOff));
        hash.value (paramValue (g.rightOff));
        hash.value (paramValue (g.midOff));
        hash.value (paramValue (g.sideOff));
    }

    /** The band's design inputs as both builders read them. */
    PhaseKernelBand bandDesignInputs (const TAVIAudioProcessor& p, int b, int shape, bool mono)
    {
        const auto& band = p.params.bands[(size_t) b];
        PhaseKernelBand k;
        k.band = b;
        k.placement = mono ? groupStereo : bandPlacement (band);
        k.muted = isPlacementMuted (p, k.placement);
        k.shape = shape;
        const double f = paramValue (band.freq, 1000.0f);
        k.frequency = std::isfinite (f) ? juce::jlimit (10.0, 30000.0, f) : 1000.0;
        k.gainDb = bandTypeIgnoresGain (shape) ? 0.0 : (double) paramValue (band.gain);
        k.q = juce::jmax ((double) paramValue (band.q, 1.0f), 0.025);
        k.slope = isCutBandType (shape) ? clampSlopeIndex (truncateToInt (paramValue (band.slope, 3.0f))) : 1;
        fillCreativeSpec (p, b, k.spec);
        return k;
    }

    /** Loads a kernel set into an engine unless the engine was prepared anew since the
        set was built for it (`currentGeneration` is the preparation now). */
    bool loadIntoEngine (std::uint64_t currentGeneration, ConvolutionEngine& engine, const PhaseKernelSet& set,
                         std::uint64_t generation)
    {
        if (generation != currentGeneration || set.count < 1)
            return false;
        const auto paths = set.paths();
        return engine.loadImpulseResponse (set.routing, paths.data(), set.length);
    }

    /** The linear kernel has been accepted: the band stage learns which bands it carries. */
    void publishLinearKernel (BandStageState& stage, std::atomic<int>& kernelLength, const LinearKernelBuild& build)
    {
        for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
            stage.bandInLinearKernel[(size_t) b].store (build.inKernel[(size_t) b], std::memory_order_release);
        kernelLength.store (build.length, std::memory_order_release);
    }

    /** A refused load leaves the kernel accepted before in charge (see Accepted). */
    void fallBackToAccepted (const PhaseKernelTables::Accepted& accepted, std::uint64_t generation,
                             std::uint64_t& hash, std::atomic<bool>& ready)
    {
        if (ready.load() || ! accepted.valid || accepted.generation != generation)
            return;
        hash = accepted.hash;
        ready.store (true, std::memory_order_release);
    }
}

//==============================================================================
bool loadLinearBuild (TAVIAudioProcessor& p, const LinearKernelBuild& build)
{
    const juce::ScopedLock lock (p.convLock);
    if (! p.phaseEnginesPrepared
        || ! loadIntoEngine (p.kernelTables.generation.load(), p.linearPhaseEngine, build.kernels, build.generation))
        return false;
    publishLinearKernel (p.bandStage, p.linearKernelLength, build);
    return true;
}

std::uint64_t mixBandIntoKernelHash (const TAVIAudioProcessor& p, std::uint64_t h, int b) noexcept
{
    const auto& band = p.params.bands[(size_t) b];
    ConfigHash hash { h };
    hash.value ((float) b);
    hash.value (paramValue (band.type));
    hash.value (paramValue (band.freq, 1000.0f));
    hash.value (paramValue (band.gain));
    hash.value (paramValue (band.q, 1.0f));
    hash.value (paramValue (band.slope, 3.0f));
    hash.value (paramValue (band.place, 2.0f));
    hash.value (paramValue (band.on, 1.0f));
    hash.value ((float) effectiveBandPhaseMode (p, b));
    hash.flag (isBandTimeVarying (p, b));
    for (auto* v : band.creative)
        hash.value (paramValue (v));
    if (paramOn (band.custom))
    {
        CreativeFilterSpec spec;
        fillCreativeSpec (p, b, spec);
        hash.pieces (creativeSpecHash (spec));
        hash.pieces ((std::uint64_t) creativeSpecKey (spec));
    }
    return hash.h;
}

bool isBandInLinearKernelSelection (const TAVIAudioProcessor& p, int b) noexcept
{
    const auto& band = p.params.bands[(size_t) b];
    if (! paramOn (band.on, true))
        return false;
    if (p.linearLatch.load (std::memory_order_acquire))
        return paramOn (band.used) && p.bandStage.bandInLinearPath[(size_t) b].load (std::memory_order_acquire);
    return isBandLinearPhaseEligible (p, b);
}

std::uint64_t linearKernelConfigHash (const TAVIAudioProcessor& p) noexcept
{
    ConfigHash hash { 0x14650fb0739d0383ull };
    mixCommonInputs (p, hash);
    hash.value ((float) linearPhaseResolution (p));
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
        if (isBandInLinearKernelSelection (p, b))
            hash.h = mixBandIntoKernelHash (p, hash.h, b);
    return hash.h;
}

std::uint64_t naturalKernelConfigHash (const TAVIAudioProcessor& p) noexcept
{
    ConfigHash hash { 0x6c62272e07bb0142ull };
    mixCommonInputs (p, hash);
    hash.flag (p.linearLatch.load (std::memory_order_acquire));
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        if (! paramOn (p.params.bands[(size_t) b].used))
            continue;
        hash.h = mixBandIntoKernelHash (p, hash.h, b);
        hash.flag (p.bandStage.bandInLinearPath[(size_t) b].load (std::memory_order_acquire));
    }
    return hash.h;
}

//==============================================================================
std::unique_ptr<LinearKernelJob> makeLinearKernelJob (const TAVIAudioProcessor& p)
{
    auto job = std::make_unique<LinearKernelJob>();
    auto& r = job->request;
    r.sampleRate = p.sampleRate;
    r.length = linearPhaseLength (linearPhaseResolution (p), p.sampleRate);
    r.sets = phaseModeSets (p, true);
    r.rateFactor = rateFactor (p.sampleRate);
    job->generation = p.kernelTables.generation.load();

    const bool mono = mainInputChannels (p) < 2;
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        if (! isBandInLinearKernelSelection (p, b))
            continue;
        job->inKernel[(size_t) b] = true;
        r.bands.push_back (bandDesignInputs (p, b, bandFilterCode (p, b), mono));
    }
    return job;
}

NaturalCorrectionRequest makeNaturalCorrectionRequest (const TAVIAudioProcessor& p)
{
    NaturalCorrectionRequest r;
    r.sampleRate = p.sampleRate;
    r.sets = phaseModeSets (p, false);

    const bool mono = mainInputChannels (p) <= 1;
    const bool latch = p.linearLatch.load (std::memory_order_acquire);
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        const auto& band = p.params.bands[(size_t) b];
        if (! paramOn (band.used) || ! paramOn (band.on, true))
            continue;
        if (latch && p.bandStage.bandInLinearPath[(size_t) b].load (std::memory_order_acquire))
            continue;

        const int shape = bandFilterCode (p, b);
        auto k = bandDesignInputs (p, b, shape, mono);
        if (k.muted)
            continue;
        const bool steepestCut = isCutBandType (shape) && k.slope == 7;   // "96 dB/oct"
        k.corrected = effectiveBandPhaseMode (p, b) == PhaseMode::natural && ! isBandTimeVarying (p, b) && shape < BandShape::creativeBase
                      && ! steepestCut && ! (paramValue (band.depth) > 0.0f);
        r.bands.push_back (std::move (k));
    }
    return r;
}

//==============================================================================
bool buildLinearPhaseKernel (TAVIAudioProcessor& p)
{
    auto& t = p.kernelTables;
    const auto hash = linearKernelConfigHash (p);
    auto job = makeLinearKernelJob (p);
    job->hash = hash;
    auto build = t.linearWorker.buildNow (*job);
    if (build == nullptr || ! loadLinearBuild (p, *build))
        return false;
    t.linearKernelHash = hash;
    t.linearAccepted = { true, hash, build->generation };
    t.linearToLoad.reset();
    p.linearKernelReady.store (true, std::memory_order_release);
    return true;
}

bool buildNaturalPhaseCorrection (TAVIAudioProcessor& p)
{
    auto& t = p.kernelTables;
    const auto generation = t.generation.load();
    PhaseKernelSet kernels;
    if (! buildNaturalPhaseKernels (makeNaturalCorrectionRequest (p), t.correctionGrid, kernels))
        return false;

    // prepareToPlay re-prepares this engine under the same lock: a load never meets it.
    const juce::ScopedLock lock (p.convLock);
    return p.phaseEnginesPrepared && loadIntoEngine (p.kernelTables.generation.load(), p.naturalPhaseEngine, kernels, generation);
}

//==============================================================================
void updateLinearPhaseKernel (TAVIAudioProcessor& p, bool wanted)
{
    auto& t = p.kernelTables;
    if (! wanted)
    {
        p.linearKernelReady.store (false, std::memory_order_release);
        t.linearKernelHash = 0;
        t.linearToLoad.reset();
        return;
    }

    const auto generation = t.generation.load();
    const auto hash = linearKernelConfigHash (p);
    auto isCurrent = [&] { return p.linearKernelReady.load() && t.linearKernelHash == hash; };

    if (auto build = t.linearWorker.takeFinished(); build != nullptr && build->generation == generation)
        t.linearToLoad = std::move (build);
    if (t.linearToLoad != nullptr && t.linearToLoad->generation != generation)
        t.linearToLoad.reset();

    if (isCurrent())
    {
        // What plays is what the settings ask for; a build finished since is older news.
        t.linearToLoad.reset();
        return;
    }

    const bool buildOnHand = t.linearToLoad != nullptr && t.linearToLoad->hash == hash;
    if (! buildOnHand && ! t.linearWorker.isBuilding (hash, generation))
    {
        auto job = makeLinearKernelJob (p);
        job->hash = hash;
        t.linearWorker.submit (std::move (job));
        // Built at once in inline mode: load it on this very tick.
        if (auto build = t.linearWorker.takeFinished(); build != nullptr && build->generation == generation)
            t.linearToLoad = std::move (build);
    }

    // The newest build is loaded even when the settings moved on while it was made: it is
    // closer to them than what plays, and the next build follows on.
    if (t.linearToLoad == nullptr)
        return;
    if (loadLinearBuild (p, *t.linearToLoad))
    {
        t.linearKernelHash = t.linearToLoad->hash;
        t.linearAccepted = { true, t.linearToLoad->hash, generation };
        t.linearToLoad.reset();
        p.linearKernelReady.store (true, std::memory_order_release);
    }
    else
    {
        fallBackToAccepted (t.linearAccepted, generation, t.linearKernelHash, p.linearKernelReady);
    }
}

void updateNaturalPhaseCorrection (TAVIAudioProcessor& p, bool wanted)
{
    auto& t = p.kernelTables;
    if (! wanted)
    {
        p.naturalKernelReady.store (false, std::memory_order_release);
        t.naturalKernelHash = 0;
        return;
    }

    const auto hash = naturalKernelConfigHash (p);
    if (hash == t.naturalKernelHash && p.naturalKernelReady.load())
        return;

    const auto generation = t.generation.load();
    if (buildNaturalPhaseCorrection (p))
    {
        t.naturalKernelHash = hash;
        t.naturalAccepted = { true, hash, generation };
        p.naturalKernelReady.store (true, std::memory_order_release);
    }
    else
    {
        fallBackToAccepted (t.naturalAccepted, generation, t.naturalKernelHash, p.naturalKernelReady);
    }
}

void updateReportedLatency (TAVIAudioProcessor& p)
{
    const int latency = totalLatency (p);
    if (latency == p.reportedLatency)
        return;
    p.reportedLatency = latency;
    if (latency != p.getLatencySamples())
        p.setLatencySamples (latency);
}

//==============================================================================
void buildMm1ZeroDelayKernels (TAVIAudioProcessor& p)
{
    // The MM-1 maximiser plays minimum-phase versions of its three band filters while
    // "Rack Zero Delay" is on. Its prepare has made them (once per rate, for every bay);
    // here they go into the bay's zero-latency convolvers. A refused load is tried again
    // on the next tick, and the engine takes the zero-delay path once all three are in.
    auto& rack = p.rack;
    for (int bay = 0; bay < RackStage::numBays; ++bay)
        if (rack.bayPrepared[(size_t) bay] && rack.bayKindNow (bay) == ModuleKind::mm1 && rack.bayEnginesReady (bay))
            mm1LoadZeroDelayKernels (rack.rackSlots[(size_t) bay].mm1);
}

/** The rack engines' message-thread work: the engines of a kind that arrived in a bay
    (the old kind's given back), a preparation that an engine asked for when it met a
    rate it was not prepared for, and the de-esser's split kernels as "High-Pass" moves.
    Under convLock, so it never meets prepareToPlay's preparation of the bays. */
static void serviceRackBays (TAVIAudioProcessor& p)
{
    auto& rack = p.rack;
    rack.serviceBays();
    for (int bay = 0; bay < RackStage::numBays; ++bay)
    {
        const auto b = (size_t) bay;
        if (! rack.bayPrepared[b] || ! rack.bayEnginesReady (bay))
            continue;
        const int kind = rack.bayKindNow (bay);
        RackSlotParams block;
        defaultSlotParams (block);
        if (isDispatchedKind (kind))
            fillSlotParams (block, kind, rack.params.bays[b], paramOn (p.params.globals.rackZero));
        serviceSlotEngines (rack.rackSlots[b], kind, block);
    }
}

void buildCreativeDelayBuffers (TAVIAudioProcessor& p)
{
    const double rate = p.sampleRate;
    if (! std::isfinite (rate) || ! (rate > 0.0))
        return;

    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        const auto& band = p.params.bands[(size_t) b];
        auto& holder = p.creativeDelays[(size_t) b];
        // A published buffer is the audio thread's until prepareToPlay withdraws it; it
        // is always of the current rate, since prepareToPlay withdraws it under the same
        // lock whenever the rate changes.
        if (holder.isPublished() || ! paramOn (band.used) || paramOn (band.custom))
            continue;
        const int m = truncateToInt (paramValue (band.creative[0]));
        if (m < 0 || ! creativeModelUsesDelayLines (juce::jmin (m, lastCreativeModel)))
            continue;
        if (auto lines = makeCreativeDelayBuffer (juce::jmin (m, lastCreativeModel), rate))
            holder.publish (std::move (lines));
    }
}

void serviceCreativeStates (TAVIAudioProcessor& p)
{
    auto& pool = p.bandStage.creativeStates;
    int wanting = 0;
    for (int b = 0; b < TAVIAudioProcessor::numBands; ++b)
    {
        const auto& band = p.params.bands[(size_t) b];
        // A band switched off runs nothing: it takes its states again when switched on.
        if (paramOn (band.used) && paramOn (band.on, true) && bandFilterCode (band) >= BandShape::creativeBase
            && isStatefulCreativeModel (creativeModelIndex (band)))
            ++wanting;
    }
    // Bands that hold a pair (made and not ready) cover as many of the wanting ones; a
    // band still fading a model out holds one for a moment longer, which the spares cover.
    const int held = pool.madeCount() - pool.readyCount();
    pool.keepReady (juce::jmax (0, wanting - held) + pool.spareCount);
}

bool bandWidenersWanted (const TAVIAudioProcessor& p) noexcept
{
    return paramOn (p.params.widener.on) && paramOn (p.params.widener.mode);
}

void serviceBandWideners (TAVIAudioProcessor& p, bool atOnce)
{
    if (! p.phaseEnginesPrepared)
        return;   // nothing is prepared yet: prepareToPlay takes them if they are wanted
    constexpr int releaseAfterTicks = 10;

    if (bandWidenersWanted (p))
    {
        p.bandWidenersUnwantedTicks = 0;
        if (! p.bandWidenersHeld)
        {
            // The audio thread leaves the band wideners alone until the flag is raised.
            for (auto& band : p.widenerBands)
                band.widener.prepare (p.sampleRate);
            p.bandWidenersHeld = true;
            p.bandWidenersReady.store (true, std::memory_order_seq_cst);
        }
        return;
    }
    if (! p.bandWidenersHeld || (! atOnce && ++p.bandWidenersUnwantedTicks < releaseAfterTicks))
        return;

    p.bandWidenersReady.store (false, std::memory_order_seq_cst);
    if (p.bandWidenersBusy.load (std::memory_order_seq_cst))
        return;   // a block is inside them: the next call gives them back
    for (auto& band : p.widenerBands)
        band.widener.releaseLines();
    p.bandWidenersHeld = false;
}

bool tapeResponsesWanted (const TAVIAudioProcessor& p) noexcept
{
    if (! paramOn (p.params.globals.rackZero) || tapeResponses::ready())
        return false;
    for (int bay = 0; bay < RackStage::numBays; ++bay)
        if (p.rack.bayKindNow (bay) == ModuleKind::ox15)
            return true;
    return false;
}

void serviceBeforeFirstBlock (TAVIAudioProcessor& p)
{
    serviceRackBays (p);
    if (paramOn (p.params.globals.rackZero))
        buildMm1ZeroDelayKernels (p);
    buildCreativeDelayBuffers (p);
}

void requestTapeResponses (TAVIAudioProcessor& p, bool inBackground)
{
    if (! tapeResponsesWanted (p))
        return;
    if (inBackground)
        tapeResponses::requestInBackground();
    else
        tapeResponses::makeNow();
}

/** The rack and band hand-overs apart from the band wideners', which need nothing from
    the others and are needed by none of them. */
static void serviceRackAndBandEngines (TAVIAudioProcessor& p)
{
    serviceRackBays (p);
    if (paramOn (p.params.globals.rackZero))
        buildMm1ZeroDelayKernels (p);
    buildCreativeDelayBuffers (p);
    serviceCreativeStates (p);
}

void serviceRackAndBands (TAVIAudioProcessor& p, bool releaseWidenersAtOnce)
{
    serviceBandWideners (p, releaseWidenersAtOnce);
    serviceRackAndBandEngines (p);
}

void handOverChangedSettings (TAVIAudioProcessor& p, SettingsChange change)
{
    const juce::ScopedLock treeLock (parameterTreeLock (p.parameters));
    requestTapeResponses (p, p.kernelTables.linearWorker.isBackground());

    const juce::ScopedLock lock (p.convLock);
    if (change == SettingsChange::songLoaded)
        serviceRackAndBands (p, true);
    else
        serviceRackAndBandEngines (p);
    if (p.phaseEnginesPrepared)
        p.linearPhaseEngine.reserveHistory (linearKernelSamples (p));
}

void runTimerTick (TAVIAudioProcessor& p)
{
    p.history.noteMessageThread();
    // Inline, like the linear-phase kernel, where the timer's steps must give the same run
    // every time.
    requestTapeResponses (p, p.kernelTables.linearWorker.isBackground());
    {
        // These steps replace buffers that prepareToPlay also replaces.
        const juce::ScopedLock lock (p.convLock);
        serviceRackAndBands (p, false);
        if (! p.phaseEnginesPrepared)
            return;
        // The linear-phase engine's input history for the kernel the settings now ask
        // for, ahead of its build: a longer kernel then meets all the input it would in an
        // engine that kept the longest history from the start.
        p.linearPhaseEngine.reserveHistory (linearKernelSamples (p));
    }

    const auto modes = phaseModesInUse (p);
    updateLinearPhaseKernel (p, modes.linear);
    updateNaturalPhaseCorrection (p, modes.natural);
    updateReportedLatency (p);
}

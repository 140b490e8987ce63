#pragma once

#include "processor/LinearKernelWorker.h"
#include "dsp/eq/CorrectionKernel.h"
#include "dsp/eq/NaturalPhaseKernel.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TAVIAudioProcessor;

/** What the processor's 30 Hz timer keeps between ticks for the two phase-mode kernels:
    the configuration hash of each loaded kernel, the background builder of the linear
    kernel with a finished build waiting to be loaded, the correction grid, and which
    preparation the loaded kernels belong to. Message thread only, except `generation`,
    which prepareToPlay advances under `convLock`. */
struct PhaseKernelTables
{
    std::uint64_t linearKernelHash = 0;      // of the last loaded linear kernel; 0 when none
    std::uint64_t naturalKernelHash = 0;

    LinearKernelWorker linearWorker;
    std::unique_ptr<LinearKernelBuild> linearToLoad;   // built, not yet accepted by the engine

    CorrectionKernelGrid correctionGrid = makeCorrectionKernelGrid();

    /** The newest kernel an engine accepted since its preparation. A refused load means
        that kernel is still waiting in the engine (or fading in), so it is what the audio
        thread will play next; the timer then counts it as loaded instead of waiting for a
        hand-over that cannot happen while the engine is out of the signal path. */
    struct Accepted
    {
        bool valid = false;
        std::uint64_t hash = 0;
        std::uint64_t generation = 0;
    };
    Accepted linearAccepted, naturalAccepted;

    /** Advanced by every prepareToPlay: kernels built before it are never loaded. */
    std::atomic<std::uint64_t> generation { 1 };
};

// --- The timer's steps, in the order timerCallback runs them ---------------------------

/** One tick of the processor's timer: every step below, in order. */
void runTimerTick (TAVIAudioProcessor&);

/** Step 1: the MM-1 maximiser's minimum-phase kernels for "Rack Zero Delay", loaded into
    the zero-latency convolvers of every prepared MM-1 bay. Called with `convLock` held,
    after the bays' requested preparations have run. */
void buildMm1ZeroDelayKernels (TAVIAudioProcessor&);

/** Step 2: the delay lines of bands whose creative model has them, made for the current
    rate and published to the audio thread. Called with `convLock` held, so it never
    overlaps prepareToPlay's freeing of the buffers of an old rate. */
void buildCreativeDelayBuffers (TAVIAudioProcessor&);

/** The band stage's ready creative states: as many as the bands that run a stateful
    creative model and hold none, plus a few spare, the others freed. Called with
    `convLock` held (the timer, a state load, prepareToPlay), one caller at a time. */
void serviceCreativeStates (TAVIAudioProcessor&);

/** Step 5: keeps the linear-phase kernel up to date with its configuration hash. */
void updateLinearPhaseKernel (TAVIAudioProcessor&, bool wanted);

/** Step 6: the same for the natural-phase correction. */
void updateNaturalPhaseCorrection (TAVIAudioProcessor&, bool wanted);

/** The band wideners' delay lines while the widener runs in bands mode: taken for the
    prepared rate when it is switched on, given back a third of a second after it went
    off (at once when `atOnce`, for a state load), so their fade and tails play out. A
    release the audio thread is inside of waits for the next call. Message thread. */
void serviceBandWideners (TAVIAudioProcessor&, bool atOnce = false);

/** Whether the widener runs in bands mode as the parameters stand. */
bool bandWidenersWanted (const TAVIAudioProcessor&) noexcept;

/** Whether "Rack Zero Delay" meets an OX-15 bay while the tape recorder's zero-delay
    responses are not made yet. */
bool tapeResponsesWanted (const TAVIAudioProcessor&) noexcept;

/** The timer's rack and band steps for the settings as they stand, run by prepareToPlay
    (audio stopped, `convLock` held) after the bays are prepared: what the first tick
    would hand over (the engines' own message-thread work, the MM-1's zero-delay
    kernels, the creative bands' delay lines) is there from the first block. */
void serviceBeforeFirstBlock (TAVIAudioProcessor&);

/** The tape recorder's zero-delay responses, when "Rack Zero Delay" meets an OX-15 bay
    before they exist: they take over a second to make, once per process, so they are
    started on a thread of their own (`inBackground`) and the caller goes on; else made
    here. The timer's first step; a state load takes it too. */
void requestTapeResponses (TAVIAudioProcessor&, bool inBackground);

/** The timer's rack and band hand-overs, with `convLock` held: the bays' engines for their
    kinds and the engines' own service work (requested preparations, the de-esser's split
    kernels), the MM-1's zero-delay kernels, the band wideners' lines (given back at once
    when `releaseWidenersAtOnce`), the creative bands' delay lines and states. Run by each
    tick and by a state load while audio may run (setStateInformation, on the loading
    thread), so the blocks between a load and the next tick play the song as they do after
    it. Each hand-over expects one caller at a time (the de-esser's kernel slots, the
    creative state pool, the bays' engine exchange): both callers hold the tree lock as
    well as `convLock`. It never waits for the audio thread: a bay the audio thread is
    inside of is left for the next call. */
void serviceRackAndBands (TAVIAudioProcessor&, bool releaseWidenersAtOnce);

/** What changed the settings outside the timer's tick. */
enum class SettingsChange
{
    songLoaded,    // a whole state taken over (setStateInformation)
    editorChange   // a preset applied, a bay operation made (the message thread)
};

/** The timer's first steps for settings just changed outside its tick, taken now, so that
    the blocks until its next tick play the settings as they do after it: the tape
    responses' start, then with `convLock` the rack and band hand-overs and the linear-phase
    engine's input history. All under the tree lock, then `convLock`, the order of the tick
    and of every caller. A loaded song gives the band wideners' lines back at once; an
    editor change leaves the wideners to the tick, whose count of ticks decides when lines
    no longer wanted go (neither a preset nor a bay changes the widener's settings). The
    phase-mode kernels and the reported latency stay the tick's. Never the audio thread. */
void handOverChangedSettings (TAVIAudioProcessor&, SettingsChange);

/** Step 7 (also prepareToPlay's last step): the host hears of a latency change once. */
void updateReportedLatency (TAVIAudioProcessor&);

// --- Kernel building and change detection ----------------------------------------------

/** Adds one band's inputs to a configuration hash. */
std::uint64_t mixBandIntoKernelHash (const TAVIAudioProcessor&, std::uint64_t hash, int band) noexcept;

/** The configuration hashes that decide when a kernel is rebuilt. */
std::uint64_t linearKernelConfigHash (const TAVIAudioProcessor&) noexcept;
std::uint64_t naturalKernelConfigHash (const TAVIAudioProcessor&) noexcept;

/** The bands the linear kernel carries, for the hash and the builder alike. */
bool isBandInLinearKernelSelection (const TAVIAudioProcessor&, int band) noexcept;

/** Snapshots of the kernels' inputs as the parameters stand now. */
std::unique_ptr<LinearKernelJob> makeLinearKernelJob (const TAVIAudioProcessor&);
NaturalCorrectionRequest makeNaturalCorrectionRequest (const TAVIAudioProcessor&);

/** Builds the linear-phase kernel now, on the calling thread, and loads it: true when
    the engine accepted it (the hash and ready flag are then set). */
bool buildLinearPhaseKernel (TAVIAudioProcessor&);

/** Loads a finished linear build under the engines' lock; on success the band list and
    length are published while the lock still keeps prepareToPlay out. */
bool loadLinearBuild (TAVIAudioProcessor&, const LinearKernelBuild&);

/** Builds and loads the natural-phase correction now: true when the engine accepted it. */
bool buildNaturalPhaseCorrection (TAVIAudioProcessor&);

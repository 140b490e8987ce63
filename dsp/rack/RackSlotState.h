#pragma once

#include <array>
#include <vector>

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackBayContext.h"
#include "dsp/rack/RackUnit.h"
#include "dsp/rack_tone/ToneEngines.h"

#define TAVI_RACK_KIND_ENGINE_HEADERS
#include "dsp/rack/RackKindList.h"
#undef TAVI_RACK_KIND_ENGINE_HEADERS

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

/** One rack bay's record: the state of every engine that the slot dispatch can run, side
    by side, whatever kind the bay holds at the moment, so that switching a bay to another
    kind never allocates; plus the bay's meters and its sample rate. The processor holds
    eight for its whole life. The Saturation and Multiband kinds keep their own records
    (SaturationBay.h, MultibandBay.h).

    The engines of the hardware-style kinds join this record as they are built; until then
    those kinds pass their audio through unchanged. */
struct RackSlotState
{
    RackSlotState() = default;
    /** A record whose tone engines are made only when its bay holds a tone kind. */
    struct WithoutToneEngines {};
    explicit RackSlotState (WithoutToneEngines) noexcept : tone (ToneEnginesHolder::Empty {}) {}
    RackSlotState (const RackSlotState&) = delete;
    RackSlotState& operator= (const RackSlotState&) = delete;

    /** The "Rack Zero Delay" setting the last dispatch saw. The audio thread reads and
        writes it; the timer clears it when it renews the bay's engines, while the audio
        thread may be reading it on the bay's stand-in path. */
    std::atomic<bool> zeroLatencyMode { false };

    // Meters the editor reads while the audio thread writes them.
    std::atomic<float> gainReduction { 0.0f };   // dB, positive = reduction
    std::atomic<float> inputDb { -120.0f };      // peak of the last block
    std::atomic<float> outputDb { -120.0f };

    /** The Dual Comp's per-unit gain-reduction readouts in dB; the editor reads them while
        the audio thread writes them, like the meters above. */
    std::atomic<float> dualReduction[2] { 0.0f, 0.0f };

    /** The rate the bay's engines run at; the processor's prepare sets it. */
    double sampleRate = 48000.0;

    /** The rate the bay was last prepared at (prepareSlotDelay), 0 before the first
        prepare. The unit screen reads it from the message thread while a host may prepare
        again on another. */
    std::atomic<double> preparedRate { 0.0 };

    /** The four modes of the channel compressor share one state. */
    ChannelCompState channelComp;

    /** The tone kinds' engines (dsp/rack_tone), while the bay may run one. */
    ToneEnginesHolder tone;

    // One record per kind kept in the bay's record, in kind order, named as its engine.
#define TAVI_RECORD_OF_KIND(kind, engine, Unit, home, ...) TAVI_RECORD_IN_##home (engine, Unit)
#define TAVI_RECORD_IN_record(engine, Unit) Unit##Engine engine;
#define TAVI_RECORD_IN_tone(engine, Unit)
#define TAVI_RECORD_IN_channel(engine, Unit)
    TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_RECORD_OF_KIND)
#undef TAVI_RECORD_OF_KIND
#undef TAVI_RECORD_IN_record
#undef TAVI_RECORD_IN_tone
#undef TAVI_RECORD_IN_channel

    /** Stands in for the delay of a latency kind whose engine is not part of the bay yet,
        so what plays lines up with the latency reported to the host. Sized by
        prepareSlotDelay; the audio thread only reads and writes it. */
    struct StandInDelay
    {
        std::array<std::vector<float>, 2> lines;
        int writePos = 0;
        int delay = 0;
    } standInDelay;
};

/** Sizes the bay's stand-in delay for the longest latency any kind has at the rate, and
    prepares the engines that design their filters ahead of the audio thread
    (prepareSlotEngines). Message thread (prepare); allocates. */
void prepareSlotDelay (RackSlotState& state, double sampleRate);

/** Designs, for the rate, what the bay's engines must have before their first block:
    the RMS 160's filters, the GB-4K's minimum-phase kernels (looked up once here, so
    the audio thread never waits on the kernel store) and the DL-88's and OX-15's
    convolvers (each engine's prepareRackUnitAhead). Message thread; the processor's
    prepare reaches it through prepareSlotDelay, followed by resetSlotEngines. */
void prepareSlotEngines (RackSlotState& state, double sampleRate);

/** Designs and sizes, for the rate, only what the engines of one kind need before their
    first block (the part of prepareSlotEngines that kind uses). A bay that holds the kind
    runs no other engine, so the others keep no buffers. Message thread; allocates. */
void prepareSlotEnginesForKind (RackSlotState& state, int kind, double sampleRate);

/** Returns every engine of the bay to its state as constructed, giving back the buffers
    its preparations took; the bay's meters, rate and stand-in delay stay. Message thread,
    while the audio thread runs none of the bay's engines. */
void releaseSlotEngines (RackSlotState& state);

/** Returns every engine of the bay to silence without touching its parameters or its
    prepared state (rates, designed kernels), and sets the meters to no reduction and
    -120 dB levels. Runs on every kind change of the bay, every change of "Rack Zero Delay"
    and after each prepare. Never allocates. */
void resetSlotEngines (RackSlotState& state) noexcept;

/** The same for a change of "Rack Zero Delay", after the engines took the new mode: each
    record starts again through restartRackUnitForZeroLatency. Never allocates. */
void restartSlotEnginesForZeroLatency (RackSlotState& state) noexcept;

/** Through a phase-mode switch: the dynamics engines whose detectors would let go in its
    silence hold them (held), and take deeper reduction while the restarted engines deliver
    the program again but let none go (rising). Never allocates. */
void holdSlotDetectors (RackSlotState& state, bool held, bool rising) noexcept;

/** After resetSlotEngines on a kind change while audio plays: the compressors whose
    detectors would otherwise start at rest inside the program (the channel compressor
    kinds, the Tube 1B, the VODIDU) start them where the first block's level puts them, and
    the DS-1's, FC-670's, GB-4K's, Dual Comp's, STARDRIFT's and Opto 2A's reductions catch the
    program's level at once. Never allocates. */
void settleSlotEnginesOnStart (RackSlotState& state) noexcept;

/** An engine back to its state as constructed, its buffers given back (message thread,
    while the audio thread runs none of the bay's engines). */
template<typename Engine>
void renewEngine (Engine& engine)
{
    engine.~Engine();
    ::new (static_cast<void*> (&engine)) Engine {};
}

/** The larger absolute sample of the first one or two channels of a block. */
inline float rackBlockPeak (float* const* channels, int numChannels, int numSamples) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < std::clamp (numChannels, 1, 2); ++c)
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (channels[c][i]));
    return peak;
}

/** Publishes a bay's meters: its gain reduction and its input and output peaks in dB. */
inline void storeRackLevels (const RackBayContext& bay, float gainReduction, float inputPeak, float outputPeak) noexcept
{
    bay.gainReduction.store (gainReduction, std::memory_order_relaxed);
    bay.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    bay.outputDb.store (20.0f * std::log10 (std::max (outputPeak, 1.0e-9f)), std::memory_order_relaxed);
}

/** Runs visit (engine, kind) on each engine record kept in the bay's record itself, in
    kind order. */
template<typename Visit>
void forEachRecordEngine (RackSlotState& state, Visit&& visit)
{
#define TAVI_VISIT_RECORD(kind, engine, Unit, home, ...) TAVI_VISIT_RECORD_IN_##home (kind, engine)
#define TAVI_VISIT_RECORD_IN_record(kind, engine) visit (state.engine, (int) ModuleKind::kind);
#define TAVI_VISIT_RECORD_IN_tone(kind, engine)
#define TAVI_VISIT_RECORD_IN_channel(kind, engine)
    TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_VISIT_RECORD)
#undef TAVI_VISIT_RECORD
#undef TAVI_VISIT_RECORD_IN_record
#undef TAVI_VISIT_RECORD_IN_tone
#undef TAVI_VISIT_RECORD_IN_channel
}

/** Runs visit (engine, kind) on each of a bay's tone engine records, in kind order. */
template<typename Visit>
void forEachToneEngine (ToneEngines& tone, Visit&& visit)
{
#define TAVI_VISIT_TONE(kind, engine, Unit, home, ...) TAVI_VISIT_TONE_IN_##home (kind, engine)
#define TAVI_VISIT_TONE_IN_tone(kind, engine) visit (tone.engine, (int) ModuleKind::kind);
#define TAVI_VISIT_TONE_IN_record(kind, engine)
#define TAVI_VISIT_TONE_IN_channel(kind, engine)
    TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_VISIT_TONE)
#undef TAVI_VISIT_TONE
#undef TAVI_VISIT_TONE_IN_tone
#undef TAVI_VISIT_TONE_IN_record
#undef TAVI_VISIT_TONE_IN_channel
}

/** Runs visit (engine) on the record of one engine type and returns true; false, without
    a visit, for the channel compressor's modes, for a type outside the list and for a
    tone type while the bay has no tone engines. Never allocates. */
template<typename Visit>
bool visitEngineOfType (RackSlotState& state, int engineType, Visit&& visit)
{
    switch (engineType)
    {
#define TAVI_VISIT_TYPE(kind, engine, Unit, home, ...) TAVI_VISIT_TYPE_IN_##home (engine)
#define TAVI_VISIT_TYPE_IN_record(engine)                                                                                        \
    case EngineType::engine:                                                                                                     \
        visit (state.engine);                                                                                                    \
        return true;
#define TAVI_VISIT_TYPE_IN_tone(engine)                                                                                          \
    case EngineType::engine:                                                                                                     \
        if (! state.tone)                                                                                                        \
            return false;                                                                                                        \
        visit (state.tone->engine);                                                                                              \
        return true;
#define TAVI_VISIT_TYPE_IN_channel(engine)
        TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_VISIT_TYPE)
#undef TAVI_VISIT_TYPE
#undef TAVI_VISIT_TYPE_IN_record
#undef TAVI_VISIT_TYPE_IN_tone
#undef TAVI_VISIT_TYPE_IN_channel
        default:
            return false;
    }
}

/** Whether an engine type's record is kept in the bay's tone engines, which a bay holds
    only while it holds a tone kind. */
constexpr bool isToneEngineType (int engineType) noexcept
{
#define TAVI_TONE_TYPE(kind, engine, Unit, home, ...) TAVI_TONE_TYPE_IN_##home (engine)
#define TAVI_TONE_TYPE_IN_tone(engine) engineType == EngineType::engine ||
#define TAVI_TONE_TYPE_IN_record(engine)
#define TAVI_TONE_TYPE_IN_channel(engine)
    return TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_TONE_TYPE) false;
#undef TAVI_TONE_TYPE
#undef TAVI_TONE_TYPE_IN_tone
#undef TAVI_TONE_TYPE_IN_record
#undef TAVI_TONE_TYPE_IN_channel
}

/** Message thread (the processor's timer): runs the preparations the audio thread asked
    of the bay's engines, and whatever else an engine does there (the DS-1 designs its
    split kernels for the bay's current high-pass). `kind` is the bay's kind now; params
    its parameter block. */
void serviceSlotEngines (RackSlotState& state, int kind, const RackSlotParams& params);

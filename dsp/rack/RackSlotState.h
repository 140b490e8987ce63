#pragma once

#include <array>
#include <vector>

#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/Cl13Engine.h"
#include "dsp/rack/Cm5511Engine.h"
#include "dsp/rack/Ds1Engine.h"
#include "dsp/rack/DualCompEngine.h"
#include "dsp/rack/Fc670Engine.h"
#include "dsp/rack/Fet76Engine.h"
#include "dsp/rack/Gb4kEngine.h"
#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/Opto2aEngine.h"
#include "dsp/rack/RackBayContext.h"
#include "dsp/rack/Rms160Engine.h"
#include "dsp/rack/Sk1Engine.h"
#include "dsp/rack/StardriftEngine.h"
#include "dsp/rack/Tl17Engine.h"
#include "dsp/rack/Tube1bEngine.h"
#include "dsp/rack/VodiduEngine.h"
#include "dsp/rack/Xc8Engine.h"
#include "dsp/rack_tone/ToneEngines.h"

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

    /** The "Rack Zero Delay" setting the last dispatch saw. */
    bool zeroLatencyMode = false;

    // Meters the editor reads while the audio thread writes them.
    std::atomic<float> gainReduction { 0.0f };   // dB, positive = reduction
    std::atomic<float> inputDb { -120.0f };      // peak of the last block
    std::atomic<float> outputDb { -120.0f };

    /** The Dual Comp's per-unit gain-reduction readouts in dB; the editor reads them while
        the audio thread writes them, like the meters above. */
    std::atomic<float> dualReduction[2] { 0.0f, 0.0f };

    Gb4kEngine gb4k;

    /** The rate the bay's engines run at; the processor's prepare sets it. */
    double sampleRate = 48000.0;

    /** The rate the bay was last prepared at (prepareSlotDelay), 0 before the first
        prepare. The unit screen reads it from the message thread while a host may prepare
        again on another. */
    std::atomic<double> preparedRate { 0.0 };

    ChannelCompState channelComp;
    Rms160Engine rms160;
    Sk1Engine sk1;
    Tube1bEngine tube1b;
    Opto2aEngine opto2a;
    Fc670Engine fc670;
    Fet76Engine fet76;
    Tl17Engine tl17;

    /** The tone kinds' engines (dsp/rack_tone), while the bay may run one. */
    ToneEnginesHolder tone;
    Cl13Engine cl13;
    Ds1Engine ds1;
    Cm5511Engine cm5511;
    Mm1Engine mm1;

    DualCompEngine dualComp;
    StardriftEngine stardrift;
    VodiduEngine vodidu;
    Xc8Engine xc8;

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
    convolvers (prepareToneEngines). Message thread; the processor's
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
inline void storeRackLevels (RackSlotState& state, float gainReduction, float inputPeak, float outputPeak) noexcept
{
    state.gainReduction.store (gainReduction, std::memory_order_relaxed);
    state.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    state.outputDb.store (20.0f * std::log10 (std::max (outputPeak, 1.0e-9f)), std::memory_order_relaxed);
}

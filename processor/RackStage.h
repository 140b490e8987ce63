#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/rack/MultibandBay.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SaturationBay.h"

#include <array>
#include <atomic>
#include <vector>

/** The rack pass: the eight post-equaliser bays, run in order after the equaliser and its
    global blocks. For each bay it reads the module kind from the bay's "type", resets the
    bay's engines when the kind changes, fades the bay in and out with its IN switch (a
    linear 20 ms fade, also driven by the global "bypass" and by a solo bay), builds the
    bay's parameter block and runs the kind's engine in place.

    The processor owns one RackStage by value. bind and prepare run on the message thread
    while no block is processed; process runs on the audio thread and never allocates.
    The editor reads the bays' meters (atomics inside the three record arrays) directly. */
struct RackStage
{
    static constexpr int numBays = 8;
    static constexpr double inFadeSeconds = 0.02;
    static constexpr int minRampBufferSize = 512;

    RackStage() = default;
    RackStage (const RackStage&) = delete;
    RackStage& operator= (const RackStage&) = delete;

    /** Looks every bay parameter, "bypass" and "rack_zero" up by ID, once. A parameter the
        tree lacks stays null and keeps its default behaviour. */
    void bind (juce::AudioProcessorValueTreeState& tree);

    /** Prepares every bay at the host rate (48000 when not above 0), whatever it holds now,
        so that a module inserted during playback sounds at once; resets the engines and
        sets each IN fade at once to its switch. The ramp buffer holds
        max (512, maxBlockSize) samples; longer blocks are processed in pieces of that size. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Runs the eight bays in place on the first one or two channels. soloBay is the bay
        heard alone (-1 for none; an empty or out-of-range bay counts as none). Does nothing
        before the first prepare. */
    void process (float* const* channels, int numChannels, int numSamples, int soloBay) noexcept;

    /** The latency the bays add at the prepared rate: every bay counts, prepared or not and
        whatever its IN switch; with "Rack Zero Delay" on the latency kinds add nothing. */
    int latencySamples() const noexcept;

    /** A bay's kind as its "type" parameter reads now (0 for a bay outside 0..7). */
    int bayKindNow (int bay) const noexcept;

    /** The SX-1 settings of a bay (0..7; others clamp), shared by the rack pass, the latency
        report and the unit screen. */
    Sx1Params readSx1Params (int bay) const noexcept;

    // --- Records ------------------------------------------------------------------------
    std::array<RackSlotState, numBays> rackSlots;
    std::array<SaturationSlotState, numBays> saturationSlots;
    std::array<MultibandSlotState, numBays> bayUnits;
    std::array<bool, numBays> bayPrepared {};
    std::array<int, numBays> bayKinds {};          // the kind seen by the last pass or prepare
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBays> bayInRamps;
    std::vector<float> rampBuffer;                 // one IN fade value per sample of a piece
    double sampleRate = 44100.0;                   // the rate of the last prepare

    /** The cached parameter values the audio thread reads. */
    struct Bindings
    {
        std::array<BayParamValues, numBays> bays {};
        const std::atomic<float>* bypass = nullptr;
        const std::atomic<float>* rackZero = nullptr;
    } params;

private:
    void processPiece (float* const* channels, int numChannels, int numSamples, int soloBay) noexcept;
    void resetBayForNewKind (int bay) noexcept;
    bool rackZeroOn() const noexcept;
};

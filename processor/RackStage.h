#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/rack/MultibandBay.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SaturationBay.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The rack pass: the eight post-equaliser bays, run in order after the equaliser and its
    global blocks. For each bay it reads the module kind from the bay's "type", resets the
    bay's engines when the kind changes, fades the bay in and out with its IN switch (a
    linear 20 ms fade, also driven by the global "bypass" and by a solo bay), builds the
    bay's parameter block and runs the kind's engine in place.

    A bay's engines take memory only for the kind it holds: prepare sizes the engines of
    each occupied bay's kind, and when a kind changes while audio runs, serviceBays (the
    processor's timer, a state load) gives the old engines' buffers back and prepares the
    new kind's on the message thread, then hands them to the audio thread. Until then the
    bay passes its input delayed by its kind's latency, so what plays always lines up
    with the latency reported to the host, and at the gain the old kind held the program
    at (the hand-over, never above unity), from which the new kind fades in. A change
    another bay makes beside a kind change is heard together with it: while the new kind's
    engines are being prepared the other bays keep the settings they ran on (at most
    kindHoldSeconds) and the rack is silent, and once the engines are here the new kind and
    the others' settings come in together out of that silence, each bay after it as what
    it played before has passed the bays between. Past kindHoldSeconds the others' settings
    go through, and the rack stays silent until each arriving bay is ready, or has waited
    kindHoldSeconds from its own kind change.

    The processor owns one RackStage by value. bind and prepare run on the message thread
    while no block is processed; serviceBays runs on the message thread while audio may
    run; process runs on the audio thread and never allocates, locks or waits.
    The editor reads the bays' meters (atomics inside the three record arrays) directly. */
struct RackStage
{
    static constexpr int numBays = 8;
    static constexpr double inFadeSeconds = 0.02;
    static constexpr int minRampBufferSize = 512;
    /** The longest the other bays keep their settings for a bay waiting for its new kind's
        engines: the message thread's timer brings them within two of its ticks, and a
        fade's time more. Past it their settings go through without the new kind. */
    static constexpr double kindHoldSeconds = 0.1;
    /** Each half of the dip through which a bay arriving in a new kind changes from its
        old sound to its new kind when other bays' changes go with it. */
    static constexpr double dipSeconds = 0.01;

    RackStage() = default;
    RackStage (const RackStage&) = delete;
    RackStage& operator= (const RackStage&) = delete;

    /** Looks every bay parameter, "bypass" and "rack_zero" up by ID, once. A parameter the
        tree lacks stays null and keeps its default behaviour. */
    void bind (juce::AudioProcessorValueTreeState& tree);

    /** Prepares every bay's record at the host rate (48000 when not above 0) and the
        engines of the kind each bay holds now (an empty bay's engines keep no buffers);
        resets the engines and sets each IN fade at once to its switch. The ramp buffer
        holds max (512, maxBlockSize) samples; longer blocks are processed in pieces of
        that size. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Message thread, while audio may run: for each bay whose kind no longer matches the
        engines it holds, gives those engines' buffers back and prepares the kind's
        engines at the prepared rate, then hands them to the audio thread. A bay whose
        engines the audio thread is inside of at that moment is left for the next call.
        Does nothing before the first prepare. Returns true when every bay's engines
        match its kind. */
    bool serviceBays();

    /** Whether the bay's engines are ready for the kind it holds now (always true for
        the empty bay and the kinds with records of their own). */
    bool bayEnginesReady (int bay) const noexcept;

    /** Runs the eight bays in place on the first one or two channels. soloBay is the bay
        heard alone (-1 for none; an empty or out-of-range bay counts as none). While
        keepSettings is set (the road fading out for a phase-mode switch) the bays keep the
        settings they last ran on, and after it each bay until the old road's sound has
        passed the delays up to its output. Through the block's first heldSamples samples
        (those of a phase-mode switch: its fade-out, its silence, its fade-in) the
        compressors' detectors stand still, so that the switch's silence does not release
        them. Up to risingEnd (the engines it started again delivering silence, then fading
        the program in), and at each bay later by the delays of the bays before it, they
        take deeper reduction at once and let none go; from the sample after they follow
        again. The held samples from silentSamples on are the switch's fade-in (all of them
        are its fade-out or silence when it is negative): a bay that took another kind or
        other settings while its detectors held has no reduction that fits the returning
        program, and rises through the fade-in instead (memoryStale). Does nothing before
        the first prepare. */
    void process (float* const* channels, int numChannels, int numSamples, int soloBay, bool keepSettings = false,
                  int heldSamples = 0, int risingEnd = 0, int silentSamples = -1) noexcept;

    /** The latency the bays add at the prepared rate: every bay counts, prepared or not and
        whatever its IN switch; with "Rack Zero Delay" on the latency kinds add nothing. */
    int latencySamples() const noexcept;

    /** A bay's kind as its "type" parameter reads now (0 for a bay outside 0..7). */
    int bayKindNow (int bay) const noexcept;

    /** The SX-1 settings of a bay (0..7; others clamp), shared by the rack pass, the latency
        report and the unit screen. */
    Sx1Params readSx1Params (int bay) const noexcept;
    /** The samples the bay's kind, as the rack now runs it, delays the program by (none for
        a latency kind while "Rack Zero" is on). */
    int bayDelaySamples (int bay, bool zeroDelay) const noexcept;

    // --- Records ------------------------------------------------------------------------
    using NoTone = RackSlotState::WithoutToneEngines;
    std::array<RackSlotState, numBays> rackSlots { RackSlotState (NoTone {}), RackSlotState (NoTone {}),
                                                   RackSlotState (NoTone {}), RackSlotState (NoTone {}),
                                                   RackSlotState (NoTone {}), RackSlotState (NoTone {}),
                                                   RackSlotState (NoTone {}), RackSlotState (NoTone {}) };
    std::array<SaturationSlotState, numBays> saturationSlots;
    std::array<MultibandSlotState, numBays> bayUnits;
    std::array<bool, numBays> bayPrepared {};      // the bay's record is at the prepared rate
    /** The kind whose engines each bay's record holds ready at the prepared rate: 0 for
        none (an empty bay, or the kinds with records of their own), -1 while they are
        being exchanged. The message thread writes it; the audio thread runs a bay's
        engines only while it names the bay's kind. */
    std::array<std::atomic<int>, numBays> engineKind {};
    /** Raised by the audio thread while it is inside a bay's engines; the message thread
        exchanges a bay's engines only while it is down. */
    std::array<std::atomic<bool>, numBays> engineBusy {};
    /** Audio thread: the bay's kind changed since its engines last started from silence. */
    std::array<bool, numBays> engineRestart {};
    std::array<int, numBays> bayKinds {};          // the kind seen by the last pass or prepare
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBays> bayInRamps;
    /** Each bay's gain over its last piece (its output peak over its input peak, at most
        unity): how far the bay held the program down before its kind changed. */
    std::array<float, numBays> bayGains {};
    /** A gain on a bay's dry share from a kind change on: it starts at the gain the old
        kind held the program at and holds while the new kind's engines are prepared; as
        the new kind fades in, the output is this gain times the dry share plus the fade
        times the new kind's output (runBay), and at the fade's end it is unity. Without it the bay would jump from the old kind's
        output to its input, unreduced, and fade in from there: a compressor holding loud
        program down 30 dB would let it through at full level. It never raises the bay's
        output: a bay that raised the program hands over at unity, as its input. */
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBays> handOvers;
    /** The quietest a hand-over starts: a bay that cut the program to nothing hands over
        120 dB down. (A limiter may hold a program that the stages before it lifted far
        over full scale 80 dB and more down: a floor at 60 dB let such a program through
        30 dB over the old kind's level while the new kind's engines were prepared.) */
    static constexpr float minHandOverGain = 1.0e-6f;
    std::vector<float> rampBuffer;                 // one IN fade value per sample of a piece
    std::vector<float> handOverBuffer;             // the output gains of a bay handing over
    /** Samples of the old road's sound still on their way to each bay's output once a
        phase-mode switch's fade-out has ended: the delay of the bays before it and its
        own. The bay keeps the settings it last ran on until they are through, or a bay
        behind a delaying one (the MM-1's linear-phase path holds some eight blocks)
        would give the old road's sound, coming out after the switch's silence, its new
        settings' level. */
    std::array<int, numBays> oldSoundAhead {};
    /** Samples past the last block that each bay's detector still rises after a phase-mode
        switch: the program leaves the restarted engines at its level at the rack's input,
        and reaches a bay only after the delays of the bays before it. */
    std::array<int, numBays> riseCarry {};
    /** The bay took another kind, IN switch or settings while its detectors held through a
        phase-mode switch: what they hold is of another kind's or law's program (or of
        none: a kind starts from rest), and held through the switch's fade-in it would let
        the program back in under it, at the new settings' full makeup. Such a bay's
        detectors rise from the fade-in's first sample until the fade-in has reached its
        input. Cleared by a block with no switch in it. */
    std::array<bool, numBays> memoryStale {};
    /** Set while takeSettings runs for a piece of a phase-mode switch's held samples. */
    bool takingInSwitch = false;
    /** A bay that had to take a new kind while the old road's sound still reaches it (its
        engines were exchanged before it could play its old kind out: in a phase-mode
        switch's fade-out, or after it while that sound is on its way through the delays of
        the bays up to its output, oldSoundAhead) waits for the switch's silence: it passes
        the old road's sound at the gain its old kind held it at (its hand-over, held), and
        its new kind starts from silence and fades in only once that sound has passed. Run,
        the new kind would hold the old road's sound in its delay and play it after the
        silence, or (going out, or raising the program) let it through at its own level: a
        Multiband behind a switched-out MM-1 played the old program 50 dB over it. */
    std::array<bool, numBays> waitsForSilence {};
    /** Audio thread: the bay took a new kind and is not yet heard in it alone (its engines
        are still being prepared, or it fades in, or its hand-over glides). */
    std::array<bool, numBays> kindArriving {};
    /** Audio thread: the bay's settings changed while another bay was arriving in a new
        kind; they are heard together with that kind. */
    std::array<bool, numBays> changeWaits {};
    /** Audio thread: the bay arriving in a new kind comes in at once (no fade) when its
        engines are here, because other bays' changes go with it. */
    std::array<bool, numBays> stepOnArrival {};
    /** Audio thread: the bay arriving in a new kind passes its input at its hand-over level
        while the other bays' changes wait for another arriving bay's engines. */
    std::array<bool, numBays> arrivalHeld {};
    /** Audio thread: the bay's change waited for a bay before it arriving in a new kind and
        goes through at the bottom of that bay's dip: the silence reaches it there, and its
        IN switch, taken with the change, is heard at once as the other changes are, not
        over its fade. Fading in from that silence, a compressor switched on would let a
        rise that a bay before it makes just after pass at its fade's dry share, a level
        neither setting of the switch makes. */
    std::array<bool, numBays> inSwitchAtSilence {};
    /** Audio thread: the bay's IN fade takes the switch at once in its next piece (set as
        a bay with inSwitchAtSilence takes its settings). */
    std::array<bool, numBays> inFadeSteps {};
    /** Samples that a bay whose change waited still keeps its settings for once the bays
        before it came in with their new kinds: what those played before reaches it
        through the delays of the bays between. */
    std::array<int, numBays> settingsWaitAhead {};
    /** Samples the engines of a bay arriving in a new kind have run on a copy of its input
        while it was held: long enough, they are warm (lines full, detectors settled) and
        the kind can be heard at once. */
    std::array<int, numBays> warmSamples {};
    /** Audio thread: the bay arriving in a new kind already fades in on its engines. */
    std::array<bool, numBays> fadingIn {};
    /** Each arriving bay's dip: its old sound fades out over dipSeconds, the other bays'
        waiting changes and its new kind come in at the silence, and its output fades back. */
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBays> arrivalDips;
    bool dipping = false;         // the arriving bays' old sound is going out
    int dipLeft = 0;              // samples to the dip's silence
    int dipBottomLeft = 0;        // samples the silence still lasts
    bool dipBottomHeld = false;   // the silence lasts while a bay before takes its change in
    /** The rack's output while other bays' changes wait for an arriving bay's engines: it
        goes out over dipSeconds, and comes back once the changes and the new kinds are in
        and what the bays played before has left them. */
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> waitMute;
    int waitMuteLeft = 0;                          // samples until the rack silent for a wait is heard again
    /** Past kindHoldSeconds the rack, silent for the wait, stays so while a bay arriving in a
        new kind is not yet ready (its engines here and warm) and has waited less than
        kindHoldSeconds itself. */
    bool silentForArrivals = false;
    /** Audio thread: the samples each bay has been arriving in a new kind for (counted over
        the pieces in which it was arriving). */
    std::array<int, numBays> arrivalSamples {};
    std::array<bool, numBays> arrivalTimed {};     // the bay arrives in the piece being played
    std::vector<float> warmBuffer;                 // the copy of a held bay's input its engines warm on
    int kindHoldSamples = 0;                       // how long the other bays have kept their settings
    bool settingsHeld = false;                     // the other bays keep their settings through this piece
    bool lastAllOut = false;                       // the global bypass seen by the last piece
    bool staggered = false;                        // the bays are going out or in one by one
    double sampleRate = 44100.0;                   // the rate of the last prepare

    /** The bay operations' write generation (odd while one writes), or null. */
    const std::atomic<unsigned>* bayWriteGeneration = nullptr;

    /** What each bay runs on: its kind, IN switch and parameter block as last read whole,
        kept while a bay operation writes. */
    struct HeldBay
    {
        int kind = 0;
        bool on = true;
        RackSlotParams slot {};
        MultibandChoiceParams multiband {};
        SaturationChoiceParams saturation {};
        std::array<float, bayParamSuffixCount> values {};   // the bay's own kind's parameters as read
    };
    using HeldBays = std::array<HeldBay, numBays>;
    /** Made at construction, on the heap: the blocks are large. */
    std::unique_ptr<HeldBays> held = std::make_unique<HeldBays>(), reading = std::make_unique<HeldBays>();

    /** The cached parameter values the audio thread reads. */
    struct Bindings
    {
        std::array<BayParamValues, numBays> bays {};
        const std::atomic<float>* bypass = nullptr;
        const std::atomic<float>* rackZero = nullptr;
    } params;

private:
    /** Reads every bay's settings whole at the start of a piece and decides which bays
        take them (see process). */
    void takeSettings (bool keepSettings) noexcept;
    void readBay (int bay, HeldBay& into, bool zeroDelay) const noexcept;
    /** Whether two readings of a bay in the same kind hold the same values of its parameters. */
    static bool sameOwnValues (const HeldBay& a, const HeldBay& b) noexcept;
    static void copyOwnValues (const HeldBay& from, HeldBay& to) noexcept;
    void processPiece (float* const* channels, int numChannels, int numSamples, int soloBay, bool keepSettings,
                       bool holdDetectors, const std::array<bool, numBays>& detectorsRise) noexcept;
    void resetBayForNewKind (int bay) noexcept;
    /** Whether the bay's kind leaves the piece alone: an empty bay, or one faded out whose
        kind stops while out. */
    bool engineRests (int bay) const noexcept;
    /** Runs the bay's kind on the piece; false while its engines are still being prepared.
        outputGains is set to the gains the bay's output takes while it hands over. */
    bool runBay (int bay, float* const* channels, int numChannels, int numSamples, float target,
                 const float*& outputGains) noexcept;
    void handOver (int bay, float* const* channels, int numChannels, int numSamples, bool engineSounds,
                   const float* outputGains) noexcept;
    void prepareBayEngines (int bay, int kind);
    static int engineKindFor (int kind) noexcept;
    bool rackZeroOn() const noexcept;
};

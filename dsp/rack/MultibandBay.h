#pragma once

#include "dsp/rack/BayParamValues.h"

#include <atomic>

/** The Multiband kind (kind 3, two bays wide): a four-band compressor behind three
    fourth-order Linkwitz-Riley crossovers, with per-band gain, threshold, ratio, knee,
    "bite", attack, release and release mode, band solo and on switches, input and output
    gains and a polarity switch per output channel. The rack pass runs it directly, not
    through the slot dispatch. Detection is always linked across the two channels. */

/** One second-order section, transposed direct form II, single precision. */
struct MultibandSection
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

inline constexpr int multibandBandCount = 4;
inline constexpr int multibandSectionCount = 12;
inline constexpr int multibandEnvelopeStages = 10;   // the smoothed overshoot, then nine bite stages

/** The input the crossovers were fed over the last 85 ms at 48 kHz (43 ms at 96 kHz): a
    power of two, as long as a 10 Hz crossover takes to forget where it started. */
inline constexpr int multibandHistoryLength = 4096;

/** One bay's Multiband state; the processor holds eight beside the bay records. */
struct MultibandSlotState
{
    MultibandSlotState() noexcept = default;
    MultibandSlotState (const MultibandSlotState&) = delete;
    MultibandSlotState& operator= (const MultibandSlotState&) = delete;

    // Meters the editor reads every frame.
    std::atomic<float> bandReduction[multibandBandCount] {};   // dB, the largest of the last block
    std::atomic<float> inputMeter { -120.0f };                 // peak after the input gain, dB
    std::atomic<float> outputMeter { -120.0f };

    double sampleRate = 48000.0;
    float designedCrossover[3] { -1.0f, -1.0f, -1.0f };        // -1 forces a redesign

    /** Per channel: band 1 low-pass x1 twice; band 2 high-pass x1 twice, low-pass x2 twice;
        band 3 high-pass x2 twice, low-pass x3 twice; band 4 high-pass x3 twice. */
    MultibandSection sections[2][multibandSectionCount] {};
    float envelope[multibandBandCount][multibandEnvelopeStages] {};
    int biteStagesUsed[multibandBandCount] { 1, 1, 1, 1 };   // the stage count of the last block

    /** The bay's input per channel, before the input gain, newest at historyPos: a
        redesign of the crossovers runs the new filters over it, so that they go on from
        the state they would hold had they always been set so. */
    float history[2][multibandHistoryLength] {};
    int historyPos = 0;

    /** False after a reset until the first block: that block's envelopes start at the
        reduction its own input calls for. */
    bool started = false;

    /** The detectors' level or reduction law raised at once (the input gain up, a lower
        threshold, another ratio or knee) meets an envelope at its attack, so the louder
        band passes nearly unreduced for the attack time: for 5 ms after such a change the
        envelopes take rises at once. The last block's settings decide it. */
    float lastInputDb = 0.0f;
    float lastThresholdDb[multibandBandCount] {}, lastRatio[multibandBandCount] {}, lastKnee[multibandBandCount] {};
    int catchLeft = 0;

    /** Where each channel's output sign stands, +1 or -1, or on its way between: a phase
        invert switched crosses over through silence in 20 ms, the sign the sine of a
        position moving steadily, so that it leaves and reaches each end level. Flipped at
        once, the output stepped by twice its size in one sample, a click that a bright
        stage after the bay lifted far above the level either side. The first block after
        a reset starts at its switches. */
    float polarity[2] { 1.0f, 1.0f };

    /** How far each band is heard (1) or left out by another band's solo (0), and how
        far its reduction acts (1) or its dynamics are off (0). What makes the bay louder
        moves steadily in 20 ms: a band let back in by a solo, a band's dynamics switched
        off. What makes it quieter acts at once, as an attack would have held the band: a
        band faded out by a solo, or faded under its reduction, would play for the fade
        at settings that changed with the switch, perhaps far louder. Switched at once, a
        solo let go stepped the whole program in within one sample, and the compressors
        after the bay, at their attack, passed the step far over the level they hold it
        at a moment later. The first block after a reset starts at its switches. */
    float heard[multibandBandCount] { 1.0f, 1.0f, 1.0f, 1.0f };
    float acting[multibandBandCount] { 1.0f, 1.0f, 1.0f, 1.0f };

    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the envelopes stand still, so the switch's silence does not release
        them and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the envelopes rise at
        their attack as ever but do not release. */
    bool detectorRising = false;
};

struct MultibandBandParams
{
    float gainDb = 0.0f;
    float thresholdDb = -9.0f;
    float ratio = 2.0f;
    float knee = 0.0f;             // -10..15
    float bite = 1.0f;             // 1..10
    float attackMs = 2.5f;
    float releaseMs = 250.0f;
    int releaseMode = 1;           // 0 "R1", 1 "R2", 2 "Auto"
    bool solo = false;
    bool on = true;
};

/** The per-block settings of a Multiband bay. The defaults are the layout's. */
struct MultibandChoiceParams
{
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    float crossover[3] { 100.0f, 1000.0f, 10000.0f };
    MultibandBandParams band[multibandBandCount];
    bool invertLeft = false;
    bool invertRight = false;
};

/** Redesigns the twelve sections of both channels when a crossover differs from the one
    last designed for (filter states are kept). Called at the start of every block. */
void designMultibandCrossovers (MultibandSlotState& state, const MultibandChoiceParams& params) noexcept;

/** The overshoot in dB (0 or more) of a level over a threshold with a knee, read from the
    fitted curve table relative to the actual threshold. */
float multibandStaticCurve (float thresholdDb, float knee, float levelDb) noexcept;

/** Clears the filters (sections to identity), envelopes and meters and forgets the design. */
void resetMultibandState (MultibandSlotState& state) noexcept;

/** Sets the rate (48000 when not above 0), then resets. */
void prepareMultibandSlot (MultibandSlotState& state, double sampleRate) noexcept;

/** One block in place; ramp is the bay's IN fade, which blends against the incoming
    signal before the input gain. */
void processMultibandChoice (MultibandSlotState& state, float* const* channels, int numChannels, int numSamples,
                             const MultibandChoiceParams& params, const float* ramp) noexcept;

/** The block's settings from the bay's "m_" parameters; a missing parameter keeps its
    default. "m_link" is not read: detection is always linked. */
MultibandChoiceParams& fillMultibandParams (MultibandChoiceParams& out, const BayParamValues& bay) noexcept;

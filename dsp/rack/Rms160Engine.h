#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** The RMS 160 compressor (kind 7): a feed-forward compressor on a true mean-square
    detector with one fixed time constant, a compression knob that removes a fraction of
    the overshoot instead of setting a ratio, and a very gentle colour filter on the audio
    path. It adds no latency. With "SC Filter" on the detector is weighted towards the
    highs (about 3 dB per octave).

    One record per bay inside RackSlotState. prepare designs every coefficient for the
    bay's rate (the processor's prepare, message thread); reset clears the signal memory;
    process runs one block on the audio thread. */
struct Rms160Engine
{
    /** The order of the eight section states of a channel. */
    enum Section { detectorSection, weighting1, weighting2, weighting3, weighting4, dcSection, presenceSection, airSection, sectionCount };

    BiquadCoeffs dcBlock;                 // first-order high-pass of the audio path
    BiquadCoeffs detectorHighPass;        // first-order high-pass of the detector path
    BiquadCoeffs presencePeak;            // colour of the audio path
    BiquadCoeffs airShelf;
    BiquadCoeffs scWeighting[4];          // first-order sections of the detector weighting

    /** Direct form I memories (x1, x2, y1, y2) of each channel's sections. */
    double sectionState[2][sectionCount][4] {};

    float detectorGain = 1.0f;            // linear gain after the weighting
    float attackCoeff = 0.999f, releaseCoeff = 0.999f;
    float envelope = 1.0e-12f;            // smoothed mean square (linear power)
    /** Threshold (dB), makeup (dB) and mix as played: they glide together, so that a jump
        of the threshold does not drop the reduction at once under a new makeup. Taken as
        they are on the first block after a reset. */
    float thresholdNow = 0.0f, makeupNow = 0.0f, mixNow = 0.0f;
    /** The compression amount glides with the makeup: taken at once, a lighter ratio
        dropped the reduction while a makeup lowered 20 dB still stood near its old value. */
    float amountNow = 0.0f;
    bool glidesPrimed = false;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the envelope stands still, so the switch's silence does not release it
        and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the envelope rises at
        its attack as ever but does not release. */
    bool detectorRising = false;

    /** Designs the filters and time constants for a rate. No allocation. */
    void prepare (double sampleRate) noexcept;

    /** Zeroes the sixteen section memories and the envelope; the coefficients stay. */
    void reset() noexcept;

    /** False once any section memory holds an infinity or NaN. */
    bool memoriesFinite() const noexcept;

    /** One block of the bay in place on min (max (numChannels, 1), 2) channels, with the
        common threshold, makeup and mix fields and the kind's sub-block of params. Writes
        the bay's three meters and returns the output level in dB. */
    static float process (Rms160Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};

/** The level in dB the threshold is compared with, for a detector level in dB: the
    measured curve from -55 to +18 dB with straight extensions beyond. */
float rms160DetectorCurve (float levelDb) noexcept;

/** The detector weighting per fitted rate: the gain in dB after the sections, then the
    zero and pole frequencies in Hz of the four first-order sections (z1, p1, .. z4, p4). */
struct Rms160WeightingRow
{
    double rate;
    double gainDb;
    double zp[8];
};
extern const Rms160WeightingRow rms160ScWeighting[6];

/** Index of the weighting row whose rate is nearest the given rate on a log scale (a
    later row only when strictly nearer). */
int rms160WeightingRowFor (double sampleRate) noexcept;

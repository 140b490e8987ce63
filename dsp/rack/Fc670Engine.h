#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/LimiterSections.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** The shape of an FC-670 tone section, as its fitted tables hold it. */
enum Fc670ToneType : int
{
    fc670HighPass = 0,
    fc670Peaking = 1,
    fc670HighShelf = 2,
    fc670LowShelf = 3
};

/** One tone section of an FC-670 model: an `Fc670ToneType` (anything else passes the
    signal), its frequency, Q and gain. */
struct Fc670ToneSection
{
    int type;
    float hz, q, db;
};

/** Designs the section at rate `fs` into `c`; false (and `c` untouched) for a section that
    passes the signal. */
bool designFc670ToneSection (BiquadCoeffs& c, const Fc670ToneSection& t, double fs) noexcept;

/** One FC-670 model ("660", "670", "670 Legacy") as fitted data, shared with the unit
    screen's curve. */
struct Fc670ModelFit
{
    float inputTaper[21];            // dB over the Input knob 0..1
    float outputTaper[21];           // dB over the Output knob 0..1
    Fc670ToneSection tone[6];        // in processing order
    float outputOffsetDb;
    float dcKnob[4], thresholdBase[4], slopeFactor[4], kneeWidth[4];   // over the DC Threshold knob
    float thresholdKnob[5], thresholdOffset[5];                        // over the Threshold knob
    float q0, qG, qB, qA;            // quadratic colour: base, gain term, balance slope, balance magnitude
    float c0, cG;                    // cubic colour: base, gain term
    float thumpBalanceScale, thumpHz, detectorFeedback;
    bool hasSidechainFilter, hasLatVert;
    /** Per "Time Constant" choice: attack and release of envelope A, rise and fall of
        envelope B (ms), and the blend weight of envelope B. */
    float timeConstants[6][5];
};

extern const Fc670ModelFit fc670Models[3];

/** Linear interpolation over a breakpoint list (xs ascending): the first value below the
    first point, the last value beyond the last. */
float lookupBreakpoints (const float* xs, const float* ys, int count, float x) noexcept;

/** The soft knee: the gain-reduction amount in dB for an overshoot over the threshold, a
    quadratic across a knee of `kneeWidth` dB around it; a knee of 1e-6 dB or less is hard. */
double fc670KneeAmount (double over, double kneeWidth) noexcept;

/** One channel's running state. */
struct Fc670Channel
{
    Df1State<double> sidechain;
    Df1State<double> tone[6];
    Df1State<double> fadingTone[6];            // the previous model's sections while they fade out
    double envelopeA = 0.0, envelopeB = 0.0;   // dB of gain reduction
    double previousFraction = 0.0;             // the previous gain-reduction fraction
    double thump = 0.0;                        // the high-passed gain change
    double feedback = 0.0;                     // the thump scaled by the balance, read by the detector next sample
};

/** FC-670 vari-mu limiter (kind 14): a two-channel feedback limiter with a soft knee, two
    blended envelopes, gain-dependent colour, a "thump" from the gain change, six fixed tone
    sections per model, sum/difference ("Lat Vert") and linked detection. No latency. */
struct Fc670Engine
{
    Fc670Channel channel[2];
    BiquadCoeffs toneSections[6];
    BiquadCoeffs fadingSections[6];   // the previous model's, for the crossfade after a change
    int fadeSamples = 0, fadeTotal = 1;
    /** The fading sections play under their own model's output offset (fadingGain, the
        previous model's offset over the new one's): each model's offset makes up for its
        own sections' loss. And at the lower of the two Output knobs (fadingOutputCap, the
        previous model's output gain as the last block played it, lastOutputGain): under
        an Output raised at once with the model (1.0 to 9.5, 29 dB) the old sections, which
        give some noise 9 dB more than the new ones, played their fade at the new gain, 7 dB
        over both settings; at the old one, an Output lowered under a raised Input would
        play the new drive at the old, high gain. */
    double fadingGain = 1.0, fadingOutputCap = 1.0, lastOutputGain = 1.0;
    BiquadCoeffs sidechainHighPass;
    double preparedRate = 0.0;       // 0: not prepared
    int lastModel = -1;
    float lastSidechainFrequency = -1.0f;
    bool sidechainActive = false;
    /** Samples left in which deeper reduction is taken at once instead of at the attack,
        after the model, time constant, detection or side-chain filter changed, or the
        drive into the curve rose; what the last block ran with. */
    int catchSamples = 0;
    /** Set when a kind change starts the unit inside playing program: its first block
        takes the program's reduction at once (a catch), as a model change does. */
    bool settleOnStart = false;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the envelopes stand still, so the switch's silence does not release them
        and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): deeper reduction is
        taken at once and none is let go. */
    bool detectorRising = false;
    int lastTimeConstant = -1;
    bool lastSumDiff = false, lastLinked = true;
    double lastDrive = 0.0, lastSlope = 0.0;
    /** The input gain the last block ran with (0: none yet). A lowered one rescales the
        tone sections' memories, which sit after the curve and hold the hotter past. */
    double lastInputGain = 0.0;

    /** One block in place; writes the bay's three meters and returns the output level in dB. */
    float process (const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                   const RackSlotParams& params, const float* ramp) noexcept;

    /** Clears both channels and forgets the design, so the next block redesigns. */
    void reset() noexcept;
};

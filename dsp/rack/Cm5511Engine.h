#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/Df1Section.h"
#include "dsp/rack/PrepareRequest.h"
#include "dsp/rack/RackSlotParams.h"

#include <vector>

/** CM-5511 tube mastering compressor (kind 43), built from fitted measurements: headroom
    shift, optional mid/side, subsonic and DC filters, a stepped drive into a soft limiter,
    a program-level and a peak detector merged into one gain reduction, stepped output,
    tube saturator, asymmetric clipper and a fitted output kernel that sets the latency
    (29 to 128 samples by rate); mono fold, trim and mix follow. */

/** The six fitted output kernels (static storage: the minimum-phase cache keys on their
    addresses), 512 taps each, the first cm5511KernelLength (index) used. */
const double* cm5511OutputKernel (int rateIndex) noexcept;
int cm5511KernelLength (int rateIndex) noexcept;
int cm5511Latency (int rateIndex) noexcept;

/** The nearest of the six fitted rates on a log scale (48000 when not above 0). */
int cm5511RateIndex (double sampleRate) noexcept;

/** The asymmetric output clipper, shifted so that 0 maps to 0. */
double cm5511Clip (double u) noexcept;

/** The saturator's transfer at amount s (0..1). */
double cm5511Saturate (double y, double s) noexcept;

struct Cm5511Channel
{
    Df1State<double> subsonic, dcBlocker, levelHighPass, sidechain, peakHighPass;
    double levelPower = 0.0, peakPower = 0.0;
    double levelEnvelope = 0.0, slowEnvelope = 0.0, peakEnvelope = 0.0;
    /** The clipped history, mirrored one ring length higher so the kernel reads it in
        one run. */
    double outputRing[1024] {};
    int outputIndex = 0;
    float dryRing[512] {};
    int dryIndex = 0;
};

struct Cm5511Engine
{
    Cm5511Channel channel[2];
    double sampleRate = 0.0;
    int rateIndex = 1;
    int latency = 32;
    int kernelLength = 128;
    bool zeroLatency = false;
    const std::vector<double>* minPhaseKernel = nullptr;
    BiquadCoeffs subsonicHighPass, dcBlocker, levelHighPass, sidechainFilter1, sidechainFilter2, peakHighPass,
                 foldHighPass, foldLowPass;
    Df1State<double> foldState[6];
    /** A new fold (another corner, or the fold switched) starts its sections from rest
        and comes in over 10 ms while the old one, on its own coefficients and memories,
        fades out: run at once on the old corner's memories, a corner moved from 150 to
        32 Hz rang its sections' past at the new, low corner, some 15 dB over the program.
        A corner moved again while the old one still fades keeps the new sections' memories. */
    BiquadCoeffs fadingFoldHighPass, fadingFoldLowPass;
    Df1State<double> fadingFoldState[6];
    bool fadingFoldOn = false;
    int foldFadeLeft = 0;
    double peakPowerCoefficient = 1.0;
    double slowRiseCoefficient = 0.0;
    float foldFrequency = -1.0f;
    double outputGain = 1.0, trimGain = 1.0, headroomGain = 1.0;
    double outputGainTarget = 1.0, trimGainTarget = 1.0, headroomGainTarget = 1.0;
    /** The mix glides with the trim (10 ms), and the trim glides in dB, a lowered one in
        2 ms: a mix raised at once while a trim lowered 18 dB still glided down as a plain
        gain weighed the old, hot trim. A lowered mix falls in 2 ms too: on its 10 ms it
        still weighed the old share of a wet path that a raised input drove at once. */
    double mixNow = 1.0;
    /** A raised "Input" or "Headroom", a lower threshold or another ratio taken at once
        meets the detectors at their attack (up to 35 ms), so the hotter program passed
        their first milliseconds nearly unreduced: for 5 ms after such a change (the last
        block's choices decide it) the detectors' envelopes take rises at once. */
    int lastInput = -1, lastThreshold = -1, lastRatio = -1, lastHeadroom = -1;
    /** "Input" as played: a lowered one at once, a raised one ramped up in decibels over
        5 ms, while the detectors take rises at once. Taken at once, a raise of 11 dB
        passed its first millisecond under the level detector's power average, still
        some 5 dB low (7 dB above both settings). */
    double inputLevel = 1.0, inputRiseTarget = 0.0, inputRiseStep = 1.0;
    int catchLeft = 0;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the detectors stand still, so the switch's silence does not release
        them and the program comes back at the reduction it left with; a pending catch waits
        for the first block after the switch. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the detectors rise at
        their attack as ever but do not release. */
    bool detectorRising = false;
    bool firstBlock = true;
    float gainReduction = 0.0f;
    PrepareRequest prepareRequest;
};

void cm5511ResetChannel (Cm5511Channel& channel) noexcept;

/** Message thread: prepares for a rate (48000 when not above 0), resolving the
    minimum-phase kernel from the cache (which may compute and lock). */
void cm5511Prepare (Cm5511Engine& engine, double sampleRate);

/** Clears the signal history (both channels, the fold states) so a bay switched back
    to this kind starts from silence; the prepared rate and kernels stay. */
void cm5511Reset (Cm5511Engine& engine) noexcept;

/** Message thread: runs a preparation the audio thread asked for. */
void cm5511ServicePrepare (Cm5511Engine& engine);

/** Audio thread: one block in place. An engine not prepared for sampleRate passes its
    input and asks the message thread for the preparation. */
void cm5511Process (Cm5511Engine& engine, float* const* channels, int numChannels, int numSamples,
                    const Cm5511Params& params, const float* ramp, float mix, double sampleRate) noexcept;

#pragma once

#include "dsp/rack/PrepareRequest.h"
#include "dsp/rack/RackSlotParams.h"

#include <atomic>
#include <cmath>
#include <vector>

/** DS-1 de-esser (kind 38): the peak level of a sibilance band above a threshold becomes
    a gain reduction of at most the range, applied to the whole signal or only above the
    split. The audio runs 15 ms late so the reduction may lead it; the zero-delay path
    delays nothing and splits with a minimum-phase filter. */

struct Ds1Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double run (double u) noexcept
    {
        const double y = b0 * u + s1;
        s1 = b1 * u - a1 * y + s2;
        s2 = b2 * u - a2 * y;
        return y;
    }
};

struct Ds1Channel
{
    Ds1Section highPass[2], lowPass[2], lowBand[2];
    std::vector<double> levelWindow;  int levelPos = 0;
    std::vector<double> holdWindow;   int holdPos = 0;
    double smooth[4] {};
    std::vector<double> reductionRing; int reductionPos = 0;
    /** The audio delay ring, mirrored (every value stored again one ring length higher)
        so that the split filter reads its 255 taps without a wrap test. */
    std::vector<float> audioRing;      int audioPos = 0;
    /** Beside each sample of the audio ring, the settings it was analysed under: its wet
        scale (input x output x mix) and dry share (1 - mix). The delayed audio plays at
        the gains its reduction was made for: applied at the output instead, a raised input
        met the old, lighter reduction for the whole delay, and a raised output lifted the
        old, hot input's audio still in the ring. */
    std::vector<double> wetScaleRing, dryShareRing;
    /** And the share of "Split Band" it was analysed under (0 "Wide Band", 1 split, between
        while the switch crosses over): switched at once on the delayed audio, "Split Band"
        let the low band of audio reduced as a whole under "Wide Band" pass unreduced, at
        the old, hot input's scale. */
    std::vector<double> splitShareRing;
    /** And the wet scale of "Split Band"'s shape beside "Wide Band"'s (wetScaleRing): the
        same but while the band switch crosses over, when the shape on its way out keeps
        the scale it had, or the present one when lower. Crossed over under one, present
        scale, "Split Band" to "Wide Band" with an output raised 18 dB at once played the
        unreduced low band of the split, for the crossover's 10 ms, at the new, hot scale. */
    std::vector<double> splitScaleRing;
    double lowBandPeak = 0.0;
};

/** One split-kernel set, made on the message thread for a corner and rate. */
struct Ds1SplitKernel
{
    double half[128] {};        // taps 0..127 of the symmetric 255-tap low pass
    double minPhase[255] {};    // its minimum-phase version
    float corner = -1.0f;
    double rate = 0.0;
};

struct Ds1Engine
{
    Ds1Channel channel[2];
    double sampleRate = 0.0;
    int levelLength = 168, holdLength = 168;
    int delay = 720;
    double smoothing = 0.0;
    float gainReduction = 0.0f;
    int cachedHighPass = -1, cachedLowPass = -1;
    bool zeroLatency = false;
    /** A raised input glides up in dB (15 ms; a lowered one is taken at once), and while
        it rises, and for the hold and level windows and 5 ms after, the reduction's
        smoothers take rises at once: they rise over about 10 ms, longer than a short
        lookahead or none, so a raised input stepped at once passed its first milliseconds
        nearly unreduced. */
    double inGainNow = -1.0;   // below 0 until the first block
    /** The share of "Split Band" as it crosses over (10 ms) between the band switches;
        below 0 until the first block. */
    double splitShareNow = -1.0;
    /** The wet scales of the two band shapes (see splitScaleRing); below 0 until the
        first block. */
    double wideScaleNow = -1.0, splitScaleNow = -1.0;
    int catchLeft = 0;
    /** The last block's settings that shape the reduction or the wet path's level. A
        reduction deepened (range, threshold, mode, band, link) or a louder wet (output,
        mix) taken at once met the smoothers' 10 ms rise, so the first milliseconds of the
        new, louder wet passed under the old, lighter reduction: after any such change
        the smoothers catch as after a raised input. Not finite until the first block. */
    float lastThreshold = NAN, lastRange = NAN, lastHighPass = NAN, lastLowPass = NAN, lastLink = NAN;
    float lastOutput = NAN, lastMix = NAN;
    int lastModes = -1;
    float lastInput = NAN;
    int lastReadBack = -1;
    /** A sample's reduction is made one lookahead after it enters the delay, so the
        audio already in the lookahead when the settings change is reduced under the new
        ones: an input lowered 37 dB at once (or a lighter range, another mode or band)
        let the old, hot input's audio pass under the new, light reduction. For one
        lookahead after a change the reduction played does not fall below what it was at
        the change; the smoothers go on under the new settings meanwhile. */
    int holdLeft = 0;
    double heldReduction[2] {};
    /** Set by the rack when the bay changes to the DS-1 inside playing program: the first
        block catches as a raised input does, so the reduction rises with the band's level
        at once instead of over its smoothing (the program passed unreduced, at the full
        input and output gains, for the first ten milliseconds). A plain reset clears it. */
    bool settleOnStart = false;

    /** Split kernels, handed from the message thread to the audio thread as a triple
        buffer: the timer fills a set that is neither playing nor pending and publishes its
        index in pendingKernel; the audio thread takes it at a block start. Until the first
        set for the engine's rate arrives, "Split Band" acts as "Wide Band". */
    Ds1SplitKernel kernels[3];
    std::atomic<int> pendingKernel { -1 };
    std::atomic<int> playingKernel { -1 };
    float designedCorner = -1.0f;   // message thread only
    double designedRate = 0.0;      // message thread only

    PrepareRequest prepareRequest;
};

/** Message thread: sizes the rings for a rate (48000 when not above 0), resets, forces a
    filter design and drops the split kernels of another rate. Allocates. */
void ds1Prepare (Ds1Engine& engine, double sampleRate);

/** Clears the signal history; coefficients, kernels and the meter stay. */
void ds1Reset (Ds1Engine& engine) noexcept;

/** The level compensation of the band in dB for the ratio low-pass / max (high-pass, 200). */
double ds1BandCompDb (double ratio) noexcept;

/** Message thread: designs the split kernels for a corner at the engine's rate and
    publishes them. Allocates (the minimum-phase construction). */
void ds1DesignSplitKernel (Ds1Engine& engine, double corner);

/** Message thread (the processor's timer): runs an asked-for preparation, then designs
    the split kernels when the high-pass has moved by more than 0.5 Hz or the rate changed. */
void ds1Service (Ds1Engine& engine, const Ds1Params& params);

/** Audio thread: one block in place. An engine not prepared for sampleRate passes its
    input and asks the message thread to prepare it. */
void ds1Process (Ds1Engine& engine, float* const* channels, int numChannels, int numSamples,
                 const Ds1Params& params, const float* ramp, float mix, double sampleRate) noexcept;

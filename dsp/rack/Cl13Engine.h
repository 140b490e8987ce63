#pragma once

#include "dsp/rack/PrepareRequest.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <vector>

/** CL-13 clipper (kind 31): a static clip at the ceiling, hard or soft and reshaped by the
    lift, run at the base rate or four times oversampled through two half-band stages.
    The dry path is delayed by 66 samples so that dry and processed signals line up in the
    mix and the IN fade; the zero-delay path swaps in minimum-phase half-bands and no delay. */

inline constexpr int cl13DryDelay = 66;
inline constexpr int cl13LongTaps = 119;
inline constexpr int cl13ShortTaps = 31;

/** The two linear-phase half-band kernels, 119 and 31 taps (static storage: the
    minimum-phase cache keys on their addresses). */
const double* cl13HalfbandLong() noexcept;
const double* cl13HalfbandShort() noexcept;

struct Cl13Channel
{
    // Rings written at a position that steps down before each write, so the values read
    // from the position upwards run newest first; the mirror copy one ring length higher
    // lets every dot product read without a wrap test.
    double longHistory[120] {};  int longPos = 0;
    double shortHistory[32] {};  int shortPos = 0;
    double shortRing[62] {};     int shortRingPos = 0;
    double longRing[238] {};     int longRingPos = 0;
    double dry[cl13DryDelay] {}; int dryPos = 0;
};

struct Cl13Engine
{
    Cl13Channel channel[2];
    double sampleRate = 0.0;
    double inputGain = 1.0, ceilingGain = 1.0, outputGain = 1.0;
    /** The dry share (1 - mix) and the wet weight (the mix times the ceiling and the
        output gain, which scale the clipped signal) on one curve, the wet weight in
        decibels at the gains' pace. A mix that jumped while the output gain still glided
        would play the old gain at the new mix; a mix on a straight glide of its own still
        weighed a large share of gains that had risen most of their way in decibels. */
    ToneBlendGlide weights;
    bool firstBlock = true;
    float gainReduction = 0.0f;
    bool zeroLatency = false;
    const std::vector<double>* minPhaseLong = nullptr;
    const std::vector<double>* minPhaseShort = nullptr;
    PrepareRequest prepareRequest;
};

/** The static clip: hard clamps to -1..1, soft is sign (x) sqrt (tanh (x^2)); a lift
    exponent c above 1 then maps y to sign (y) (1 - (1 - min (|y|, 1))^c). */
double cl13ClipCurve (double x, bool hard, double c) noexcept;

/** Message thread: fetches the minimum-phase kernels from the cache (which may compute
    and lock), stores the rate (48000 when not above 0) and resets. */
void cl13Prepare (Cl13Engine& engine, double sampleRate);

/** Clears both channels, sets the first-block flag and the meter to 0. */
void cl13Reset (Cl13Engine& engine) noexcept;

/** Polyphase 2x interpolation with the 119-tap or the 31-tap kernel: pushes x and returns
    the two output samples at twice the rate, in order. */
void cl13InterpolateLong (Cl13Channel& ch, const double* h, double x, double& y0, double& y1) noexcept;
void cl13InterpolateShort (Cl13Channel& ch, const double* h, double x, double& y0, double& y1) noexcept;

/** The dot products of the decimator rings (newest first) with a kernel. */
double cl13DecimateShort (const Cl13Channel& ch, const double* h) noexcept;
double cl13DecimateLong (const Cl13Channel& ch, const double* h) noexcept;

/** Audio thread: one block in place. An engine not prepared for sampleRate leaves the
    audio as it is and asks the message thread for the preparation. Raises the two peaks
    (input, processed before the mix) and stores the gain-reduction meter. */
void cl13Process (Cl13Engine& engine, float* const* channels, int numChannels, int numSamples,
                  const Cl13Params& params, const float* ramp, double sampleRate,
                  float& inputPeak, float& outputPeak, float mix) noexcept;

/** Message thread: runs a preparation the audio thread asked for. */
void cl13ServicePrepare (Cl13Engine& engine);

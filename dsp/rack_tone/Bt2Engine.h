#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <cmath>
#include <vector>

/** A filter of order 1 to 4 from an analog prototype by the bilinear transform, run in
    transposed direct form II. An invalid filter passes its input. */
struct AnalogFilter
{
    int order = 0;
    bool valid = false;
    double b[5] {}, a[5] {}, state[4] {};

    /** numerator and denominator hold order + 1 coefficients of s^0..s^order; s maps to
        K (1 - z^-1) / (1 + z^-1). */
    void design (const double* numerator, const double* denominator, int order, double K) noexcept;

    double run (double x) noexcept
    {
        if (! valid)
            return x;
        const double y = b[0] * x + state[0];
        for (int i = 0; i < order - 1; ++i)
            state[i] = b[i + 1] * x - a[i + 1] * y + state[i + 1];
        state[order - 1] = b[order] * x - a[order] * y;
        return y;
    }

    bool finite() const noexcept { return std::isfinite (state[0] + state[1] + state[2] + state[3]); }
    void clear() noexcept { state[0] = state[1] = state[2] = state[3] = 0.0; }
};

/** p[0] + p[1] s + .. + p[n] s^n under s = K (1 - z^-1) / (1 + z^-1), multiplied through
    by (1 + z^-1)^n: n + 1 coefficients of z^0, z^-1, .. z^-n. */
void bilinearPolynomial (const double* p, int n, double K, double* out) noexcept;

/** The modified Bessel function of order 0 (the first 40 terms of its power series). */
double besselI0 (double x) noexcept;

/** A Kaiser-windowed sinc low-pass of 2 halfLength + 1 taps, cut off at 1 / (2 factor) of
    its rate, normalised to unity at DC. Allocates. */
void designKaiserLowpass (std::vector<double>& out, int factor, int halfLength, double beta);

/** The beauty knob (0..1) on the curve grid's beauty axis (0..6.9). */
double bt2BeautyAxis (double beauty) noexcept;

/** Blends the transfer curve (1281 points) for the knobs and type from the curve grid. */
void bt2BuildCurve (float* curve, double beauty, double beast, int type) noexcept;

/** The curve at x by Catmull-Rom interpolation; the ends hold outside -3.2..3.2. */
double bt2CurveAt (const float* curve, double x) noexcept;

/** The minimum-phase version of resampler kernel A (which 1) or B (which 0) for a factor,
    from a process-wide store with its own lock: computed on first request, then kept
    for the life of the process. */
const double* bt2MinPhaseKernel (int factor, int which, const std::vector<double>& kernel);

/** BT-2 latency: 74 below 150 kHz (4x or 2x), 49 from there (1x). */
inline int bt2LatencySamples (double sampleRate) noexcept { return sampleRate > 0.0 && sampleRate >= 150000.0 ? 49 : 74; }

/** One channel's filters and lines. */
struct Bt2Channel
{
    AnalogFilter transformer, preShelf, reliefPre, dcFirst, dcSecond, reliefDe, postShelf;
    std::vector<float> dryLine;
    int dryIndex = 0;
    std::vector<double> wetLine;   // the 1x path's delay
    int wetIndex = 0;

    /** Zeroes the filter states and lines (designs stay). */
    void clear() noexcept;
};

/** The BT-2 tube saturator: an optional input transformer, the drive, a pre-emphasis
    shelf and bass pre-emphasis, a DC blocker, a blended static tube curve at 4x (below
    60 kHz), 2x (below 150 kHz) or 1x, then a second DC blocker, the bass de-emphasis, a
    post shelf and an output gain that undoes the drive. Both channels run in lockstep
    through the resamplers. */
struct Bt2Engine
{
    static constexpr int curvePoints = 1281;

    Bt2Channel channel[2];
    double sampleRate = 0.0;
    int factor = 4, latency = 74;

    std::vector<double> kernelA, kernelB;          // up- and down-sampling, linear phase
    const double* minimumA = nullptr;              // their minimum-phase versions (null at 1x)
    const double* minimumB = nullptr;

    // Resampler lines: both channels interleaved, newest first from the position, each
    // sample written twice so a kernel's window is one contiguous run.
    std::vector<double> upLine, downLine;
    int upLength = 1, upPosition = 0, downLength = 1, downPosition = 0;
    // Kernel A split by phase (tap k, k + factor, ..) and kernel B, for the form in use.
    std::vector<double> phaseTaps;
    std::vector<int> phaseStart, phaseCount;
    std::vector<double> downTaps;
    bool phasesMinimum = false, phasesBuilt = false;

    float curve[curvePoints] {};
    double beauty = 0, beast = 0, pre = 0, post = 0, relief = 0, sensitivity = 0, out = 0;
    double curveBeauty = -1, curveBeast = -1;
    int curveType = -1;
    double designedPre = 1e9, designedPost = 1e9, designedRelief = -1;
    bool lastTransformer = false, transformerInitialised = false;
    bool firstBlock = true;
    double inputGain = 1.0, outputGain = 1.0;
    double playedGain = 0.0;   // the output gain (outputGain / inputGain) the last sub-block played at; 0 = none
    ToneMixGlide mixGlide;
    bool zeroLatency = false;

    /** Designs the kernels, sizes the lines, designs the DC blockers and arms the first
        block. Rates that are not positive count as 48 kHz. Allocates; may take the
        minimum-phase store's lock. */
    void prepare (double rate);

    /** resetSlotEngines: clears both channels and the lines, arms the first block. */
    void reset() noexcept;

    /** The wrapped-engine call: in place, numChannels 1 or 2, mix 0..1. */
    void process (float* const* channels, int numChannels, int numSamples, const Bt2Params& params,
                  const float* inRamp, float mix) noexcept;

private:
    void buildPhases (bool minimum) noexcept;
    void updateDesigns (const Bt2Params& params, int n) noexcept;
};

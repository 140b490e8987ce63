#pragma once

#include "dsp/eq/ConvolutionEngine.h"
#include "dsp/rack/Mm1Tables.h"
#include "dsp/rack/PrepareRequest.h"
#include "dsp/rack/RackSlotParams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** MM-1 mastering maximiser (kind 35): three long linear-phase band filters feed a
    style-dependent compressor stage, mixed in parallel with the unprocessed signal, an
    upward lift for quiet passages and a look-ahead brick-wall limiter under a ceiling of
    0.99994; an output trim follows. With "Rack Zero Delay" on it plays minimum-phase band
    filters and an instantaneous limiter instead, with no added delay. */

inline constexpr double mm1Ceiling = 0.99994;

/** The limiter's look-ahead in samples at a sample rate (48000 when not above 0): a hop of
    max (16, round (256 r)) plus a window of max (64, round (2048 r)), r = rate / 48000. */
int mm1LookaheadSamples (double sampleRate) noexcept;

/** The delay of the linear-phase path in samples: the FIR centre delay round (1200 r),
    the band ring round (12 r), the look-ahead and the convolvers' block of 512. */
int mm1LatencySamples (double sampleRate) noexcept;

/** One compressor detector: a peak follower with hold, a smoothing stage and a
    first-order side-chain shelf. */
struct Mm1Detector
{
    double envelope = 0.0;
    double level = 0.0;
    double shelfIn = 0.0, shelfOut = 0.0;
    int hold = 0;
};

/** A detector's settings, designed once per block from one interpolated style row. */
struct Mm1DetectorSettings
{
    double threshold = 0.0, slope = 0.0, knee = 0.0, range = 0.0;
    double attack = 1.0, release = 1.0, rise = 1.0, fall = 1.0;
    int holdSamples = 0;
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    bool shelfOn = false;
};

/** Designs the detector for a row of 11 values (threshold, ratio, knee, range, attack,
    release, rise, fall, hold in ms, shelf zero and pole in Hz) at a rate. */
Mm1DetectorSettings mm1DesignDetector (const double* row, double sampleRate) noexcept;

/** One detector step: the gain (at most 1) for input x; `reductionDb` receives its gain
    reduction in dB. */
double mm1RunDetector (Mm1Detector& d, const Mm1DetectorSettings& s, double x, double& reductionDb) noexcept;

struct Mm1Engine
{
    Mm1Engine();

    /** The linear-phase path's band filters (full, low, lower), 512 samples late. */
    std::array<ConvolutionEngine, 3> bandFilters { ConvolutionEngine (false), ConvolutionEngine (false), ConvolutionEngine (false) };
    /** The zero-delay path's minimum-phase band filters; the timer loads them. */
    std::array<ConvolutionEngine, 3> zeroDelayFilters { ConvolutionEngine (true), ConvolutionEngine (true), ConvolutionEngine (true) };

    /** Per channel: the chunk's input, and its full, low and lower bands. */
    std::array<std::vector<float>, 2> inputCopy, bands[3];

    Mm1Detector detectors[2];

    // Look-ahead limiter: rings of N (a power of two) samples and the gain window.
    std::vector<double> ringLeft, ringRight, ringMagnitude, ringGain;
    std::vector<double> windowMagnitude, windowGain, anchorGain;
    std::vector<int> anchorPosition;
    int hop = 256, window = 2048, ringMask = 0;
    std::int64_t sampleCounter = 0;

    /** The input, delayed by the latency, for the dry side of the mix and the IN ramp. */
    std::array<std::vector<float>, 2> dryLines;
    int dryWrite = 0, dryLength = 0;

    /** Delays the six band samples (full, low, lower per channel) on the linear-phase
        path so the de-esser's detectors can see ahead of the audio they act on. */
    std::vector<std::array<double, 6>> bandRing;
    int bandRingPosition = 0;

    double sampleRate = 0.0;
    int currentStyle = 0;
    float gainReduction = 0.0f;

    /** "Rack Zero Delay", written by the slot dispatch. */
    bool zeroLatency = false;
    /** Set by the timer once the three zero-delay filters hold their kernels; cleared by
        mm1Prepare. */
    std::atomic<bool> kernelsReady { false };
    /** The kernels of the prepared rate (shared by every bay at that rate), and which
        zero-delay filters the timer has loaded. */
    const Mm1KernelSet* kernels = nullptr;
    int kernelLength = 0;
    bool kernelLoaded[3] { false, false, false };
    /** Samples the zero-delay filters have run with their kernels since the last reset. */
    int zeroDelayWarmth = 0;

    double zeroDelayGain = 1.0;
    double blockMinimumGain = 1.0;
    /** The limiter gain as played, in dB: a raised one glides up (15 ms), a lowered one is
        taken at once. Taken at once, a gain raised under a lift turned down lifted the
        program by the lift's old factor until the lift's glide had come down. */
    double limiterGainDb = 0.0, limiterGain = 1.0;
    bool limiterGainSet = false;   // false: the next block takes its gain at once
    double liftFactor = 1.0;
    double liftEnvelope = 0.0;
    double liftAttack = 1.0, liftRelease = 1.0;

    PrepareRequest prepareRequest;
};

/** Message thread: sizes and fills everything for a rate (48000 when not above 0), loads
    the linear-phase kernels and makes (once per rate, for the whole process) the
    minimum-phase ones the timer loads for the zero-delay path; ends with mm1Reset.
    Allocates. */
void mm1Prepare (Mm1Engine& engine, double sampleRate);

/** Clears the signal history; keeps the prepared rate and the kernels. */
void mm1Reset (Mm1Engine& engine) noexcept;

/** Message thread (the processor's timer): runs a preparation the audio thread asked for. */
void mm1ServicePrepare (Mm1Engine& engine);

/** Message thread (the processor's timer, while "Rack Zero Delay" is on): loads the
    minimum-phase kernels into the zero-delay filters not loaded yet (a refused load is
    tried again on the next call) and sets kernelsReady once all three are in. Leaves an
    engine waiting for its preparation alone. Returns kernelsReady. */
bool mm1LoadZeroDelayKernels (Mm1Engine& engine);

/** Audio thread: one block in place. Raises inputPeak and outputPeak to the block's
    largest input and processed output magnitudes and updates the gain-reduction meter.
    An engine not prepared for sampleRate passes its input and asks the timer for the
    preparation. With "Rack Zero Delay" on and the kernels not loaded yet, the input takes
    the zero-delay limiter undelayed. Never allocates or locks. */
void mm1Process (Mm1Engine& engine, float* const* channels, int numChannels, int numSamples,
                 const Mm1Params& params, const float* ramp, double sampleRate,
                 float& inputPeak, float& outputPeak) noexcept;

/** One sample through the look-ahead limiter; returns 0 for the first look-ahead samples
    after a reset. */
void mm1LimiterPush (Mm1Engine& engine, double left, double right, double ceiling, double& outLeft, double& outRight) noexcept;

/** The gain curve of a window of magnitudes e[0 .. length - 1] into gains[]. */
void mm1LimiterGains (const double* magnitudes, double* gains, int length, double* anchorGains, int* anchorPositions) noexcept;

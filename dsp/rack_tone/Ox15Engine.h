#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Dl88Convolver.h"
#include "dsp/rack_tone/EmbeddedData.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** One 2x resampling stage of the tape recorder: a kernel of n taps used both ways, as
    an interpolator (its even and odd polyphase halves) and as a decimator (all taps, with
    the factor 0.5 that undoes the kernel's gain of about 2). Per channel it keeps the
    low-rate inputs and the high-rate inputs, each ring written twice so that a window of
    consecutive values is contiguous. Sized by allocate; everything else is real-time safe. */
struct Ox15FirStage
{
    int n = 0, h = 0;                       // taps, half length (n + 1) / 2
    std::vector<double> evenReversed, oddReversed, fullReversed;
    std::vector<double> lowHistory[2], highHistory[2];
    int lowPos[2] {}, highPos[2] {};

    /** Room for kernels of up to maxTaps. Allocates. */
    void allocate (int maxTaps);

    /** Takes a kernel of n taps (at most the allocated size) and clears the histories. */
    void setKernel (const float* taps, int count) noexcept;

    void clear() noexcept;

    /** Takes another stage's recent low-rate inputs (a stage of the same kernel length),
        each as shape (u), as if it had interpolated those itself. */
    template<typename Shape>
    void takeLowHistory (const Ox15FirStage& other, Shape&& shape) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            const size_t count = std::min (lowHistory[c].size(), other.lowHistory[c].size());
            for (size_t j = 0; j < count; ++j)
                lowHistory[c][j] = shape (other.lowHistory[c][j]);
            lowPos[c] = other.lowPos[c];
        }
    }

    /** One low-rate sample u of a channel in, two high-rate samples out. */
    void interpolate (int channel, double u, double& first, double& second) noexcept;

    /** A pair of high-rate samples of a channel in, one low-rate sample out; the first of
        the pair is the newest sample the output sees, the second counts from the next pair. */
    double decimate (int channel, double p0, double p1) noexcept;
};

/** The tape recorder's delay at a host rate with its table set: both tape responses' bulk
    delay, the 2x stage and (with a 4x rate set) the 4x stage at the core rate, then twice
    that plus the stage's own delay for each halving of the host rate. It follows the rate
    set the engine actually chooses; 0 when the tables are not valid (the engine then
    passes its input). */
int ox15LatencySamples (const OxtbIndex& tables, double rate) noexcept;
/** The same with the embedded tables. */
int ox15LatencySamples (double rate) noexcept;

/** The B-spline saturation curve of a tape variant at a (odd-symmetric). */
double ox15CurveAt (const OxtbCurve& curve, double a) noexcept;

/** The input monitor's soft clip: samples below 1.2 in magnitude pass untouched, larger
    ones follow the table's cubic Hermite curve (odd-symmetric). */
double ox15TableCurveAt (const OxtbIndex& tables, double a) noexcept;

/** The hiss generator: four xorshift steps summed into a zero-mean, unit-variance value. */
double ox15Noise (std::uint32_t& state) noexcept;

/** The engine's playback variants: the four tape machines, then the input monitor. */
constexpr int ox15TapeVariants = 4;
constexpr int ox15InputMonitor = ox15TapeVariants;
constexpr int ox15Variants = ox15TapeVariants + 1;

/** The minimum-phase copies of the embedded tables' kernels and of every rate set's
    responses, as the zero-delay path plays them. */
struct Ox15MinimumPhase
{
    const float* kernelA = nullptr;
    const float* kernelB = nullptr;
    const float* firstIr[4][ox15Variants] {};
    const float* secondIr[4][ox15TapeVariants] {};
};

/** Builds the minimum-phase copies through the process-wide kernel cache (once; allocates
    and takes the cache's lock: prepareToPlay) and publishes them to the engines. */
void ox15PublishMinimumPhase();

/** The published copies, or none before ox15PublishMinimumPhase ran. Lock-free. */
const Ox15MinimumPhase* ox15MinimumPhase() noexcept;

/** The tape recorder: record path (input stage, record response), the tape's saturation
    at a 2x or 4x rate, the playback response and shaped hiss, in four tape variants and
    an input-monitor variant. Host rates of 120 kHz and up are halved once or twice first.
    The processor prepares it; process never allocates. */
struct Ox15Engine
{
    double hostRate = 0.0, coreRate = 48000.0;
    int decimation = 1, rateSet = 0, latency = 0;
    int variant = -1;
    Dl88Convolver convolvers[3];            // record response, playback response, hiss shaping
    Ox15FirStage firStages[4];
    /** The 4x interpolator of the input monitor's clip (what its clip takes off each 2x
        sample): the monitor's share rides the 4x stage as the input plus this, so that a
        change between the monitor and a tape variant mixes each one's own output and never
        passes the unclipped input past the tape curve. */
    Ox15FirStage clipStage;
    bool clipStageLive = false;   // its history holds the recent clip, else zeros
    std::vector<double> dryDelay[2];
    /** The dry and wet weights (the wet one the mix times the output gain) through the
        same delay as the dry signal: the wet heard at a sample was made from the input a
        latency ago, and the weights set with that input weigh it. */
    std::vector<double> mixDelay, wetDelay;
    int dryPosition = 0;
    double inGain = 1.0, outGain = 1.0, inTarget = 1.0, outTarget = 1.0, smoothing = 0.0;   // gains glide in dB
    bool firstBlock = true;
    /** The mix and the output gain glide on one curve, the wet weight in decibels: on
        curves of their own, an output raised 21 dB on its 10 ms glide over a mix falling
        from 73 % on its own stood near its new value while the mix still stood near its
        old one, and the wet played above both settings. */
    ToneBlendGlide weights;
    std::uint32_t noiseState[2] { 74565u, 2654435769u };   // never reseeded
    float saturationDb = 0.0f;
    bool zeroLatency = false;
    bool minimumPhaseInUse = false;         // zeroLatency with the copies available
    bool prepared = false;

    /** The table set played; prepare points it at the embedded one. */
    const OxtbIndex* tables = nullptr;

    /** Sets up for the host rate (not positive: 48 kHz): the core rate, the rate set, the
        convolvers, stages and the dry delay. Allocates: prepareToPlay only. */
    void prepare (double sampleRate);
    /** The same with another table set (which must outlive the engine). */
    void prepare (double sampleRate, const OxtbIndex& tableSet);

    /** Clears every signal state; the loaded variant stays. */
    void reset() noexcept;

    /** "Rack Zero Delay": minimum-phase stages and responses and no dry delay, or back.
        Looks nothing up under a lock: until the copies are published (the processor's
        timer publishes them when "Rack Zero Delay" meets an OX-15) the engine passes its
        input undelayed, and crosses over from it to the tape path in 20 ms once they are
        there. */
    void setZeroLatency (bool on) noexcept;

    /** Loads tape variant v (0..3 tape, 4 input monitor) into the convolvers. */
    void loadVariant (int v, bool crossfade) noexcept;

    /** One block in place; numChannels 1 or 2. Raises inPeak to the input peak and outPeak
        to the wet peak. The engine runs at the host rate it was prepared for. */
    void process (float* const* channels, int numChannels, int numSamples, const Ox15Params& params,
                  const float* inRamp, float& inPeak, float& outPeak, float mix) noexcept;

private:
    struct LevelState
    {
        double storedInput[2] {};
        double storedOutput[2] {};
        bool second = false;
    } levels[2];

    // The responses of the chosen rate set in use: plain, or minimum-phase copies.
    const float* kernelA = nullptr;
    const float* kernelB = nullptr;
    const float* firstIr[ox15Variants] {};
    const float* secondIr[ox15TapeVariants] {};

    double saturationRatio = 0.0;
    int channelsUsed = 2;
    // While a variant change crossfades the responses, the saturation of the variant left
    // behind fades out with them, so the curve does not jump under a driven signal.
    int fadingFrom = -1;
    double fadeWeight = 1.0;            // the new variant's share, this frame
    bool hissMuted = true;             // "Noise Reduction" on

    void resolveKernels() noexcept;
    bool minimumPending = false;        // zero delay asked for, copies not published yet
    /** The take-up of copies published while the input passed undelayed in their stead:
        the tape path comes in over takeUpSeconds under the undelayed input going out
        (both without delay, so they line up), instead of replacing it at one sample. The
        samples left of it; none when the stand-in did not play last. */
    static constexpr double takeUpSeconds = 0.02;
    bool standInPlayed = false;   // the last block passed its input in the copies' stead
    int takeUpSamples = 0, takeUpLeft = 0;
    void startTakeUp() noexcept;
    void processLevel (int level, const double* x, double* y) noexcept;
    void processCore (const double* x, double* y) noexcept;
    /** The tape stage of one sample at the curve's rate: the new variant's nonlinearity
        weighed by the fade and the old one's by the rest, where a tape variant's is its
        curve of a and the monitor's is a plus its clip share c (zero below the clip). */
    double curve (double a, double c) noexcept;
};

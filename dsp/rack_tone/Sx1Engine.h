#pragma once

#include "dsp/rack/RackSlotParams.h"

#include <complex>
#include <cstdint>
#include <vector>

/** The analysis decimation of the SX-1 at a rate: lround (rate / 24 kHz), or 1 when that
    is below 2. */
int sx1Decimation (double sampleRate) noexcept;

/** The SX-1's delay: the analysis frame and its filter, the minimum S window, one and a
    half crossfades, and 100 ms more with S-range on. Rates of 0 or less count as 48 kHz. */
int sx1LatencySamples (double sampleRate, const Sx1Params& params) noexcept;

/** One analysis frame's decision, kept until the delayed audio has passed it. */
struct Sx1FrameRecord
{
    std::int64_t position = 0;   // host sample at the frame's centre
    double gain = 1.0;           // the S-range gain of its run
    double level = 1.0;          // the S level of the settings that analysed it
    double nonS = 1.0;           // the non-S level of the settings that analysed it
    double sMax = 0.0, sMin = -60.0;   // the S-range of those settings, which decides its run
    double crossfade = 240.0;          // and their crossfade, in samples, for its edges
    int rangeFrames = 0;
    int windowFrames = 1;   // and their window, in frames
    bool sRange = false;
    int run = -1;                // the run of S frames it belongs to, -1 when not S
    bool isS = false, confirmed = false, active = false;
};

/** The SX-1 S / non-S splitter. A mono copy of the signal is decimated to about 24 kHz
    and analysed in 512-sample frames every 32 decimated samples by loudness, brightness
    and noisiness; runs of S frames at least the window long become S passages (with
    S-range on, quiet passages are dropped and loud ones held to S-max), and the delayed
    audio crossfades between the non-S and S levels around them. Its third readout is
    its S activity. Buffers are sized by prepare: call it from the message thread first;
    a later prepare at the same or a lower rate reuses them. */
struct Sx1Engine
{
    static constexpr int frameSize = 512, fftSize = 1024, halfBins = 257;
    static constexpr int recordCount = 16384, recordMask = recordCount - 1;

    double rate = 0.0;
    int decimation = 1, hop = 32;
    double decimatedRate = 48000.0;

    std::complex<double> twiddles[fftSize / 2];
    int bitReverse[fftSize] {};
    std::complex<double> work[fftSize];

    std::vector<double> decimationTaps, decimationRing;
    int decimationPos = 0, decimationCounter = 0;

    double frameRing[frameSize] {};
    int framePos = 0, frameCounter = 0;
    double window[frameSize] {}, windowCorrelation[frameSize] {};
    double lowWeight[halfBins] {}, highWeight[halfBins] {};

    std::vector<Sx1FrameRecord> records;
    std::int64_t lastPushed = -1, lastConfirmed = -1, lastFinished = -1, readCursor = -1;

    std::vector<float> hopPeaks;
    std::int64_t hopCounter = 0;
    float runningPeak = 0.0f;
    int peakSamples = 0;

    std::vector<float> delay[2];
    int delayMask = 0, delayWrite = 0;

    std::int64_t hostCount = 0;

    // Settings of the block.
    double bright = 35.0, loud = -86.0, noise = 45.0, sMax = 0.0, sMin = -60.0;
    int windowFrames = 8, rangeFrames = 0, latency = 0;
    double crossfadeSamples = 240.0;
    bool sRange = false;
    double nonSTarget = 1.0, sTarget = 1.0, nonSGain = 1.0, sGain = 1.0;

    /** The decisions reach the output a delay after the analysis, so a level applied at once
        would play on passages the old settings decided: every frame carries both levels of
        the settings that analysed it, and the delayed audio takes the levels of the frame
        that covers it. nonSNow is the non-S level of the block's settings, due on audio no
        frame has analysed yet; levelCursor is the frame whose non-S level plays. */
    double nonSNow = 1.0;
    std::int64_t levelCursor = -1;
    double lastWeight = 0.0;   // the S weight of the previous sample
    /** The longest crossfade among the frames still to be read, and its newest frame: how
        far the edges of the passages around the read position can reach. */
    double reachCrossfade = 0.0;
    std::int64_t reachFrame = -1;

    /** The delay the audio is read at, and the level of the gap a change of it crosses.
        A setting that moves the latency (the S-range's 100 ms, the window, the crossfade)
        would move the read position at once: lengthened, the delay read back over audio
        already played and played it again (100 ms of it, at the levels its frames were
        decided with, after the stages behind had heard it held down); shortened, it
        stepped over a stretch. The read instead fades out where it stands, moves, and
        fades in once it reads audio not yet played. heardUpTo is the newest input sample
        played out. Rack Zero Delay reads the newest input, with no gap. */
    int readLatency = -1;
    double gapLevel = 1.0;
    std::int64_t heardUpTo = -1;

    bool runRejected = false;
    double runGain = 1.0;
    double activity = 0.0;
    bool firstBlock = true, zeroLatency = false;

    Sx1Engine();

    /** Sets up for a rate (not positive: 48 kHz) and clears every state. Allocates only when
        the rate needs more room than the buffers have. */
    void prepare (double sampleRate);

    /** resetSlotEngines: prepares again at the stored rate (nothing before the first). */
    void reset() noexcept;

    void applyParams (const Sx1Params& params) noexcept;

    /** Whether the last 512 decimated samples are S. */
    bool classifyFrame() noexcept;

    /** Appends a frame's decision and confirms and finishes the frames that now can be. */
    void pushFrame (bool isS) noexcept;

    /** The S weight (0..1), the S-range gain and the S level at a host sample. */
    void membership (std::int64_t position, double& weight, double& gain, double& level) noexcept;
    void membership (std::int64_t position, double& weight, double& gain) noexcept
    {
        double level = 1.0;
        membership (position, weight, gain, level);
    }

    /** The non-S level due at a host sample: that of the frame covering it, or nonSNow
        past the newest frame. */
    double nonSLevelAt (std::int64_t position) noexcept;

    /** The lowest level the audio at a host sample may play at once its frame is decided:
        its settings' non-S level, or, for a frame found S, the lower of that and its S level
        under the S-range gain its passage's peak so far gives. For the read fading out at an
        old, shorter delay over frames not decided yet. */
    double undecidedLevelAt (std::int64_t position) noexcept;

    /** In-place 1,024-point transform; the inverse uses the conjugate twiddles, unscaled. */
    void transform (std::complex<double>* data, bool inverse) const noexcept;

    /** The slot dispatch's call; numChannels 1 or 2, in place; no mix. Raises inPeak to the
        input peak and outPeak to the peak of the levelled signal. */
    void process (float* const* channels, int numChannels, int numSamples, const Sx1Params& params,
                  const float* inRamp, double sampleRate, float& inPeak, float& outPeak) noexcept;

private:
    /** How far a frame's centre lies behind the newest input sample when it is pushed. */
    std::int64_t frameLead() const noexcept { return 264 * (std::int64_t) decimation + (31 * decimation + 1) / 2; }
    Sx1FrameRecord& record (std::int64_t index) noexcept { return records[(size_t) (index & recordMask)]; }
    /** The run of S frames through frame i, counted back at most `frames` frames and
        forward up to the newest, stopping at `frames`. */
    int runThrough (std::int64_t i, int frames) noexcept;
    void confirmFrames() noexcept;
    void finishFrames() noexcept;
};

#pragma once

#include "dsp/eq/ZeroedBuffer.h"
#include "RealFft.h"

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

/** One stored impulse response of a `ConvolutionEngine`, already split into 512-sample
    partitions and transformed.

    Routing 0 is mono (one response for every channel), 1 stereo (one per channel), any
    other value true stereo (four responses: left to left, right to left, left to right,
    right to right). */
struct IrSlot
{
    int routing = 0;
    int partitionCount = 0;
    int length = 0;
    /** Per path: partitionCount x 513 bins, partition u at bins u x 513 .. u x 513 + 512. */
    std::array<std::vector<std::complex<float>>, 4> spectra;
    /** Per path: the response's first 512 samples (zeros past its length), played in
        the time domain in zero-latency mode. */
    std::array<std::vector<float>, 4> firstPartition;
    /** Per path: the first partition reversed (sample 511 first), as the time-domain loop
        reads it, between 16 zeros on either side (tap j at directTapLead + j), and the
        span [directBegin, directEnd) of it that is not zero. */
    static constexpr int directTapLead = 16;
    std::array<std::vector<float>, 4> directTaps;
    std::array<int, 4> directBegin {};
    std::array<int, 4> directEnd {};
};

/** Number of responses a routing carries: 1 for mono, 2 for stereo, 4 otherwise. */
int irPathCount (int routing) noexcept;

/** The response that feeds output channel `out` from input channel `in` (both 0 or 1)
    under a routing, or -1 when that input does not reach that output. */
int irPathFor (int routing, int out, int in) noexcept;

/** Uniformly partitioned convolution of up to two channels in place.

    Responses are loaded by one loader thread (the message thread, or the owner between
    two of its own process calls), transformed into one of three slots and handed to the
    audio thread at the next 512-sample partition boundary, where the output crossfades
    from the previous response over 2048 samples so a kernel change never clicks.

    Hand-over between the loader and the audio thread, without locks:
    - the loader fills only a slot that is neither in the in-use mask that the audio
      thread publishes nor the slot it loaded last, and only while nothing is pending;
      it publishes the slot index through `pendingSlot` once the slot is complete;
    - the audio thread takes the index with an exchange at a boundary (and never while
      a crossfade runs), then publishes in the in-use mask every slot it may read until
      the next boundary. The "slot loaded last" rule covers the moment between taking
      the index and publishing the mask, so a slot is never written while it is read,
      and the three slots are enough: one playing, one fading out, one being filled.

    Zero-latency mode (the default) plays the first partition of the response as a
    direct 512-tap filter, so nothing is delayed (the filter reads the input frame, whose
    two halves hold the partition before and the current one, and skips the partition's
    zero taps at either end); block-latency mode runs every partition
    through the transform and delays the output by exactly 512 samples.

    `prepare` allocates and must not overlap a load or a process call; `process` and
    `reset` neither allocate nor lock. */
class ConvolutionEngine
{
public:
    static constexpr int partitionLength = 512;
    static constexpr int transformSize = 1024;
    static constexpr int binCount = 513;
    static constexpr int slotCount = 3;
    static constexpr int maxChannels = 2;
    static constexpr int crossfadeLength = 2048;
    static constexpr int defaultRampLength = 480;
    /** Samples the input frame keeps readable before and after itself. */
    static constexpr int frameLead = 16;
    static constexpr int frameTrail = 32;

    explicit ConvolutionEngine (bool zeroLatencyMode = true);
    ~ConvolutionEngine();

    ConvolutionEngine (const ConvolutionEngine&) = delete;
    ConvolutionEngine& operator= (const ConvolutionEngine&) = delete;

    /** Length in samples of the fade-in of the input after a reset; set before use. */
    void setRampLength (int samples) noexcept { rampLength = samples; }
    int getRampLength() const noexcept { return rampLength; }

    /** The mode may only be changed before `prepare`. */
    void setZeroLatency (bool shouldBeZeroLatency) noexcept { zeroLatency = shouldBeZeroLatency; }
    bool isZeroLatency() const noexcept { return zeroLatency; }

    /** Sizes everything for responses of up to maxImpulseLength samples (rounded up to
        whole partitions) and empties the slots; the output is silence until a response
        is loaded and taken. Allocates.

        The input history (the spectra the partitions meet) is kept for historyLength
        samples, all of maxImpulseLength when it is below 0. A load of a longer response
        grows it first (see reserveHistory): an owner that knows which responses it will
        load keeps it at the one in use rather than at the longest it may ever take. */
    void prepare (int maxImpulseLength, int historyLength = -1);

    /** Loader thread: makes sure the input history holds at least `length` samples
        (rounded up to whole partitions, held to the capacity) before a response that
        long is taken. A longer history is made here and taken by the audio thread at its
        next partition boundary, with the history it kept until then; a history given up
        that way is freed at the loader's next call. Never shrinks. Returns false, to be
        called again later, while an exchange is under way. A response meets exactly what
        it would meet in an engine that kept the whole capacity whenever, at the
        exchange, the engine has run for no more than its old history since its last
        reset: an owner that reserves a longer response's history ahead of its load (at
        the settings change, or at the reset before it) keeps its output sample for
        sample. Allocates. */
    bool reserveHistory (int length);

    /** Samples of input history the audio thread keeps now (whole partitions). */
    int historyLength() const noexcept { return partitionLength * historyPartitions.load (std::memory_order_relaxed); }

    /** Clears the signal history and restarts the input ramp; keeps the slots, the
        playing response and a crossfade under way. */
    void reset() noexcept;

    /** Copies a response into a free slot and marks it pending for the audio thread.
        `paths` holds irPathCount (routing) pointers, each to at least
        min (max (length, 1), capacity) samples; a null path counts as silence. The
        response is cut to the capacity; a length below 1 keeps the first sample.
        Returns false and changes nothing when the engine was never prepared, a response
        loaded earlier is still pending, no slot is free, or another load is running;
        callers retry later. */
    bool loadImpulseResponse (int routing, const float* const* paths, int length);

    /** Convolves min (2, numChannels) channels in place; further channels are left
        untouched. Any block size is accepted; the partition position carries across
        calls. Does nothing before `prepare`. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Length of the response now playing, 0 until one is taken. */
    int activeIrLength() const noexcept { return activeLength.load(); }
    /** Audio thread: the length of the response the output still crossfades from (the one
        played before the one taken last), or 0 when no crossfade runs. */
    int fadingIrLength() const noexcept
    {
        const int slot = fadingSlot >= 0 ? fadingSlot : directFadingSlot;
        return slot >= 0 ? slots[(size_t) slot].length : 0;
    }

    /** Longest response that fits: 512 x the partition count. */
    int capacity() const noexcept { return fft != nullptr ? partitionLength * partitions : 0; }

private:
    friend struct ConvolutionEngineTestAccess;

    struct ChannelState
    {
        // History partitions x 513 bins: the system commits what the engine's running
        // writes, nothing while it does not run.
        ZeroedBuffer<std::complex<float>> delayLine;
        // 1024: previous partition, then current one, at a 64-byte boundary inside
        // frameStorage with zeros before and after it that the wide loops may read.
        std::vector<float> frameStorage;
        float* inputFrame = nullptr;
        std::vector<float> directOutput;              // 512: the first partition's sums of a run
        std::vector<float> fadingDirectOutput;        // 512: the same for the fading slot
        std::vector<float> delayedOutput;             // 512
        std::vector<float> tailOutput;                // 512
        std::vector<float> fadingTailOutput;          // 512
    };

    void processZeroLatency (float* const* channels, int numChannels, int numSamples) noexcept;
    void processBlockLatency (float* const* channels, int numChannels, int numSamples) noexcept;
    void takePendingSlot() noexcept;
    void takeGrownHistory() noexcept;
    void freeRetiredHistory() noexcept;
    bool reserveRing (int wantedPartitions);
    void pushInputFrame (int numChannels) noexcept;
    /** Convolution of a slot for one output channel from partition `first` on; false
        (and out left untouched) when no partition and no path contributes. */
    bool convolveSlot (int slot, int outChannel, int numChannels, int first, float* out) noexcept;
    /** The first partition's sums of a slot for the `count` outputs from the block
        position on, per output channel, into each channel's directOutput (or
        fadingDirectOutput), from the input frames (the run's inputs already written). */
    void directSums (int slot, int numChannels, int count, bool fading) noexcept;
    float rampGain() const noexcept;
    static int slotBits (int a, int b, int c, int d) noexcept;

    int lastLoadedSlot = -1;            // written only by the loader
    int partitions = 1;                 // capacity = 512 x partitions
    int ring = 1;                       // audio thread: partitions of input history in the delay lines
    int reservedRing = 1;               // loader: the history the audio thread has or is handed
    int channelCount = maxChannels;
    int blockPosition = 0;
    int delayLinePosition = 0;
    int rampPosition = 0;
    int rampLength = defaultRampLength;
    int crossfadePosition = 0;
    int currentSlot = -1;
    int fadingSlot = -1;
    bool zeroLatency = true;
    int directCurrentSlot = -1;
    int directFadingSlot = -1;
    int directCrossfadePosition = 0;
    float outputScale = 1.0f;

    std::unique_ptr<RealFft> fft;        // audio thread's transform
    std::unique_ptr<RealFft> loaderFft;  // the loader's own, so a load never shares buffers with process
    std::array<IrSlot, slotCount> slots;
    std::array<ChannelState, maxChannels> channelStates;

    // A longer input history on its way: the loader fills grownLines and raises
    // historyState to handed; the audio thread takes it at a boundary (adopting, then
    // retired, grownLines then holding the old lines) and the loader frees the old lines
    // and lowers it to idle.
    enum HistoryState : int { historyIdle = 0, historyHanded = 1, historyAdopting = 2, historyRetired = 3 };
    std::array<ZeroedBuffer<std::complex<float>>, maxChannels> grownLines;
    int grownRing = 0;
    std::atomic<int> historyState { historyIdle };
    std::atomic<int> historyPartitions { 1 };

    std::atomic<int> pendingSlot { -1 };
    std::atomic<int> inUseMask { 0 };
    std::atomic<int> activeLength { 0 };
    std::atomic<bool> loadRunning { false };
};

#pragma once

#include <complex>
#include <vector>

/** Zero-latency convolution of one or two channels with a long impulse response.

    Uniformly partitioned in 128-sample partitions: the first partition runs sample by
    sample as a direct FIR, the others in the frequency domain (256-point FFTs once per
    128-sample block, through a frequency-domain delay line). The frequency-domain part
    worked out at the end of block m is exactly the contribution of partitions 1 and up to
    the outputs of block m + 1, so direct part plus tail is the full linear convolution
    with no delay.

    Two response slots: a new response can be loaded while the old one keeps playing, and
    the output moves linearly from one to the other. Allocates only in prepare; load,
    processSample, advance and reset are for the audio thread.

    Spectra and the delay line keep real and imaginary parts in separate arrays so that
    the 129-bin multiply-accumulate of each partition is a plain vectorisable loop. */
class Dl88Convolver
{
public:
    static constexpr int partitionLength = 128;
    static constexpr int fftSize = 256;
    static constexpr int stageCount = 8;
    static constexpr int binCount = 129;

    /** Sizes everything for responses of up to maxLength samples (at least one partition)
        and empties both slots. Allocates; not while the audio thread runs this record. */
    void prepare (int maxLength);

    /** Clears the signal history; the loaded responses stay. */
    void reset();

    /** Loads the response written into stagingLeft (and stagingRight when stereo) into a
        slot: with crossfadeSamples > 0 into the idle slot with a linear crossfade of that
        many frames (a running crossfade is first finished at once), otherwise in place of
        the playing one at once. A response longer than the prepared size is cut. */
    void load (int length, bool stereo, int crossfadeSamples);

    /** Scales the signal history (the input it holds and the tail worked out from it) by
        factor, as if that input had come in at factor times its level. */
    void scaleHistory (float factor) noexcept;

    /** Feeds one input sample of a channel (0 or 1) and returns its output sample. Call it
        for each channel of a frame, then advance once for the frame. */
    float processSample (int channel, float x) noexcept;

    /** Ends one sample frame; every 128th frame runs the block step for channels 0 to
        channels - 1. */
    void advance (int channels) noexcept;

    /** In-place 256-point complex FFT; the inverse scales by 1/256. */
    void transform (std::complex<float>* data, bool inverse) const noexcept;

    int partitions() const noexcept { return partitionCount; }
    int maxLength() const noexcept { return preparedLength; }
    /** Samples each staging buffer holds: partitions x 128. */
    int stagingSize() const noexcept { return partitionCount * partitionLength; }
    float* stagingLeft() noexcept { return staging[0].data(); }
    float* stagingRight() noexcept { return staging[1].data(); }

    int activeSlot() const noexcept { return currentSlot; }
    bool isCrossfading() const noexcept { return crossfading; }
    float fadePosition() const noexcept { return fade; }
    int slotLength (int slot) const noexcept { return slots[slot].length; }
    bool slotStereo (int slot) const noexcept { return slots[slot].stereo; }

private:
    struct Slot
    {
        std::vector<float> reversedTaps[2];     // first partition, last tap first
        std::vector<float> spectraRe[2], spectraIm[2]; // P x 129 each; entry 0 unused
        int length = 0;
        bool stereo = false;
    };

    void computeTail (int slot, int channel) noexcept;
    float directOutput (int slot, int channel) const noexcept;
    void loadChannel (Slot& s, int channel, const float* source, int n, int used) noexcept;

    int partitionCount = 0;
    int preparedLength = 0;
    std::complex<float> twiddles[fftSize / 2] {};
    int bitReverse[fftSize] {};

    Slot slots[2];
    std::vector<float> fdlRe[2], fdlIm[2];   // P x 129: spectra of the last P input blocks
    std::vector<float> inputBlock[2];        // 256: previous block, block being filled
    std::vector<float> ring[2];              // 256: last 128 inputs, each written twice
    std::vector<float> tail[2][2];           // [slot][channel] 128: this block's tail part
    std::vector<float> staging[2];           // P x 128 each

    std::vector<std::complex<float>> work;   // 256
    std::vector<float> accRe, accIm;         // 129

    int fdlPosition = 0;
    int ringPosition = 0;
    int blockSample = 0;
    int currentSlot = 0;
    float fade = 1.0f;
    float fadeStep = 0.0f;
    bool crossfading = false;
};

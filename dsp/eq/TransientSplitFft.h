#pragma once

#include "dsp/eq/DecibelGlide.h"
#include "dsp/eq/TransientSplitParams.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** The tonal/transient split on a short-time spectrum: 1024-point frames every 256
    samples (square-root Hann windows for analysis and synthesis). Each bin's tonal
    estimate is the median of its last nine magnitudes; what rises above it is the
    transient part. The two parts get their own gains per bin and are summed again.
    The output is the input delayed by 1024 samples.

    prepare() allocates and belongs to preparation; reset() and process() run on the
    audio thread and allocate nothing. */
struct TransientSplitFft
{
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = fftSize / 4;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr int historyFrames = 9;
    static constexpr int latencySamples = fftSize;

    void prepare (double newSampleRate);
    void reset() noexcept;

    /** Processes min (max (numChannels, 1), 2) channels in place; either map may be null.
        Does nothing before the first prepare. */
    void process (float* const* channels, int numChannels, int numSamples, const TransientSplitParams& params,
                  const float* transientMap, const float* tonalMap) noexcept;

    /** Energy-weighted share of the transient mask, smoothed over frames. */
    float transientShare = 0.0f;

    /** The smoothed transient mask of a bin at the last frame (0 tonal .. 1 transient). */
    float maskAt (int bin) const noexcept { return smoothedMask.empty() ? 0.0f : smoothedMask[(size_t) bin]; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void processFrame (int numChannels, const TransientSplitParams& params,
                       const float* transientMap, const float* tonalMap) noexcept;

    juce::dsp::FFT fft { fftOrder };
    double sampleRate = 48000.0;
    std::vector<float> window;                     // empty until prepared
    std::array<std::vector<float>, 2> inputRing, outputBuffer, spectrum;
    std::vector<float> history;                    // numBins x historyFrames (a bin's frames side by side)
    std::vector<float> magnitude, hold, smoothedMask, smoothedTransientGain, smoothedTonalGain;
    std::vector<float> medianScratch;
    int writePos = 0, hopCounter = 0, readPos = 0, historyPos = 0, historyCount = 0;
    float synthesisGain = 1.0f;
    // The two parts' output gains glide in decibels over the input and output gains' time,
    // a frame's hop at a time; the bins' gains follow them (and the maps) from there.
    DecibelGlide transientGlide, tonalGlide;
    bool firstFrame = true;
};

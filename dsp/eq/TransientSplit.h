#pragma once

/** Parameters of one block of the tonal/transient split. */
struct TransientSplitParams
{
    float separation = 0.5f;     // 0..1
    float decay = 0.3f;          // 0..1
    float third = 10.0f;
    float transientGain = 1.0f;
    float tonalGain = 1.0f;
    bool passThrough = false;
};

/** The split on a short-time spectrum (adds latency of its own hop).
    Pass-through for now: the signal leaves unchanged and the activity stays 0. */
struct TransientSplitFft
{
    explicit TransientSplitFft (int fftSizeToUse = 1024, double rate = 48000.0) noexcept
        : fftSize (fftSizeToUse), sampleRate (rate) {}

    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void reset() noexcept { activity = 0.0f; }

    /** Splits, applies the per-bin curves (513 gains each) and sums back in place. */
    void process (float* const*, int /*numChannels*/, int /*numSamples*/, const TransientSplitParams&,
                  const float* /*transientCurve*/, const float* /*tonalCurve*/) noexcept {}

    int fftSize;
    double sampleRate;
    float activity = 0.0f;   // smoothed share of transient energy, read after process
};

/** The zero-latency filter-bank form of the split. Pass-through for now. */
struct TransientSplitBank
{
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; reset(); }
    void reset() noexcept { activity = 0.0f; }
    void process (float* const*, int, int, const TransientSplitParams&, const float*, const float*) noexcept {}

    double sampleRate = 48000.0;
    float activity = 0.0f;
};

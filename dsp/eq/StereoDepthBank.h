#pragma once

#include <cmath>

/** One band's request to the stereo depth bank in one sub-block. */
struct StereoDepthItem
{
    bool active = false;
    int kind = 0;            // 0 bell, 1 low shelf, 2 high shelf
    float frequency = 1000.0f, q = 0.7071f, gainDb = 0.0f, depth = 0.0f, fade = 0.0f;
};

/** Pushes boosted bands back into the stereo field. Pass-through for now. */
struct StereoDepthBank
{
    static constexpr int numItems = 100;

    void prepare (double newSampleRate, int /*maxBlock*/) noexcept { sampleRate = newSampleRate; reset(); }
    void reset() noexcept {}
    void process (float* /*left*/, float* /*right*/, int /*numSamples*/, const StereoDepthItem* /*items100*/) noexcept {}

    /** True while any of its per-band sections still runs. */
    bool anySectionActive() const noexcept { return false; }

    double sampleRate = 48000.0;
};

/** The fitted rate whose tap table serves a sample rate: an integer multiple of a fitted
    rate wins (the smaller the multiple the better), otherwise the nearest on a log scale;
    on equal scores the earlier of 48000, 44100, 88200 and 96000 Hz. */
inline double depthTableRateFor (double sampleRate) noexcept
{
    static constexpr double fittedRates[] { 48000.0, 44100.0, 88200.0, 96000.0 };
    double best = fittedRates[0], bestScore = 2.0e9;
    for (double rate : fittedRates)
    {
        const double ratio = sampleRate / rate;
        const double whole = std::round (ratio);
        double score = (whole >= 1.0 && std::abs (ratio - whole) < 1.0e-6) ? whole - 1.0
                                                                             : std::abs (std::log (ratio)) + 100.0;
        if (! (score < 1.0e9))
            score = 1.0e9;
        if (score < bestScore)
        {
            bestScore = score;
            best = rate;
        }
    }
    return best;
}
